#pragma once
// Vectors, 4x4 matrices and rotations in degrees, all in single precision
// (the arc tangent works in extended precision). Pure functions.

struct TVec3 {
  float x = 0, y = 0, z = 0;
};

// m[4*i + j] is row i, column j.
struct TMatrix4 {
  float m[16] = {};
};

extern const float DEG2RAD; // pi/180 in single precision
extern const float RAD2DEG; // 180/pi in single precision

TVec3 Vector(float x, float y, float z);
TVec3 VectorZero();
TVec3 VectorAdd(const TVec3& a, const TVec3& b);
TVec3 VectorSub(const TVec3& a, const TVec3& b);
TVec3 VectorScale(const TVec3& v, float s);
TVec3 VectorNormalize(const TVec3& v);
TVec3 VectorCross(const TVec3& a, const TVec3& b);
void SinCosDeg(float angle, float& sine, float& cosine);
long double ArcTan2(long double y, long double x);
float FieldOfView(float size, float distance);
TMatrix4 Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                float m15);
TMatrix4 MatrixMultiply(const TMatrix4& a, const TMatrix4& b);
TVec3 TransformPoint(const TVec3& v, const TMatrix4& m);
TMatrix4 RotationX(float angle);
TMatrix4 RotationY(float angle);
TMatrix4 RotationZ(float angle);
TVec3 RotateAround(const TVec3& p, const TVec3& q, const TVec3& r);

// Matrices that carry a row vector: p' = p·M, so MatrixMultiply(A, B) applies
// A first; m[12..14] hold the translation. Their m is laid out as OpenGL
// takes a matrix (glLoadMatrixf).
TMatrix4 MatrixIdentity();
TMatrix4 Translation(const TVec3& offset);
// The right-handed turn by degrees about a unit axis, as glRotatef turns.
TMatrix4 Turn(float degrees, const TVec3& axis);
// gluLookAt's matrix: eye at the origin looking down −Z with up along +Y.
TMatrix4 LookAt(const TVec3& eye, const TVec3& target, const TVec3& up);
// A direction carried by the matrix's rotation part only.
TVec3 TransformDirection(const TVec3& v, const TMatrix4& m);
// The direction v of the matrix's image space in its source space, for a
// matrix whose rotation part is orthonormal (turns and moves only).
TVec3 DirectionInSource(const TVec3& v, const TMatrix4& m);
// The source-space point that the matrix carries to the origin, for a
// matrix of turns and moves only.
TVec3 OriginInSource(const TMatrix4& m);
