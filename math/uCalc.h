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
