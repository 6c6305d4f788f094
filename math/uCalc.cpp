#include "math/uCalc.h"

#include <cmath>

// Both constants are the single-precision roundings of the exact ratios.
const float DEG2RAD = static_cast<float>(3.14159265358979323846264338327950288L / 180.0L);
const float RAD2DEG = static_cast<float>(180.0L / 3.14159265358979323846264338327950288L);

TVec3 Vector(float x, float y, float z) { return TVec3{x, y, z}; }

TVec3 VectorZero() { return TVec3{0.0f, 0.0f, 0.0f}; }

TVec3 VectorAdd(const TVec3& a, const TVec3& b) { return TVec3{a.x + b.x, a.y + b.y, a.z + b.z}; }

TVec3 VectorSub(const TVec3& a, const TVec3& b) { return TVec3{a.x - b.x, a.y - b.y, a.z - b.z}; }

TVec3 VectorScale(const TVec3& v, float s) { return TVec3{v.x * s, v.y * s, v.z * s}; }

// The squared length is summed as z² + x², then + y². An exact 1/√L is used
// where a fast approximation would do: its error lies well within the
// tolerance callers may rely on (1.5 × 2⁻¹² relative).
TVec3 VectorNormalize(const TVec3& v) {
  float lengthSquared = v.z * v.z + v.x * v.x;
  lengthSquared = lengthSquared + v.y * v.y;
  if (lengthSquared == 0.0f) {
    return v;
  }
  const float inverse = 1.0f / std::sqrt(lengthSquared);
  return VectorScale(v, inverse);
}

TVec3 VectorCross(const TVec3& a, const TVec3& b) {
  return TVec3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

void SinCosDeg(float angle, float& sine, float& cosine) {
  const long double radians = static_cast<long double>(angle) * static_cast<long double>(DEG2RAD);
  sine = static_cast<float>(std::sin(radians));
  cosine = static_cast<float>(std::cos(radians));
}

long double ArcTan2(long double y, long double x) { return std::atan2(y, x); }

float FieldOfView(float size, float distance) {
  const long double half = static_cast<long double>(size) / 2.0L;
  const float doubled = static_cast<float>(2.0L * ArcTan2(half, distance));
  return doubled * RAD2DEG;
}

TMatrix4 Matrix(float m0, float m1, float m2, float m3, float m4, float m5, float m6, float m7,
                float m8, float m9, float m10, float m11, float m12, float m13, float m14,
                float m15) {
  return TMatrix4{{m0, m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15}};
}

TMatrix4 MatrixMultiply(const TMatrix4& a, const TMatrix4& b) {
  TMatrix4 p;
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      float sum = 0.0f;
      for (int k = 0; k < 4; ++k) {
        sum += a.m[4 * i + k] * b.m[4 * k + j];
      }
      p.m[4 * i + j] = sum;
    }
  }
  return p;
}

TVec3 TransformPoint(const TVec3& v, const TMatrix4& m) {
  const float* e = m.m;
  return TVec3{v.x * e[0] + v.y * e[4] + v.z * e[8] + e[12],
               v.x * e[1] + v.y * e[5] + v.z * e[9] + e[13],
               v.x * e[2] + v.y * e[6] + v.z * e[10] + e[14]};
}

TMatrix4 RotationX(float angle) {
  float s = 0.0f;
  float c = 0.0f;
  SinCosDeg(angle, s, c);
  return Matrix(1, 0, 0, 0, 0, c, -s, 0, 0, s, c, 0, 0, 0, 0, 1);
}

TMatrix4 RotationY(float angle) {
  float s = 0.0f;
  float c = 0.0f;
  SinCosDeg(angle, s, c);
  return Matrix(c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1);
}

TMatrix4 RotationZ(float angle) {
  float s = 0.0f;
  float c = 0.0f;
  SinCosDeg(angle, s, c);
  return Matrix(c, -s, 0, 0, s, c, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
}

// Applied to a row vector, X·Y·Z turns about X first, then Y, then Z, each by
// the negative of the angle in the right-handed sense; the camera's orbit
// depends on these signs. The result stays relative to q.
TVec3 RotateAround(const TVec3& p, const TVec3& q, const TVec3& r) {
  const TMatrix4 rotation =
      MatrixMultiply(MatrixMultiply(RotationX(r.x), RotationY(r.y)), RotationZ(r.z));
  return TransformPoint(VectorSub(p, q), rotation);
}

TMatrix4 MatrixIdentity() { return Matrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1); }

TMatrix4 Translation(const TVec3& offset) {
  TMatrix4 m = MatrixIdentity();
  m.m[12] = offset.x;
  m.m[13] = offset.y;
  m.m[14] = offset.z;
  return m;
}

TMatrix4 Turn(float degrees, const TVec3& axis) {
  float s = 0.0f;
  float c = 0.0f;
  SinCosDeg(degrees, s, c);
  const float x = axis.x, y = axis.y, z = axis.z, k = 1.0f - c;
  // Row i is where the unit vector along axis i goes.
  return Matrix(x * x * k + c, y * x * k + z * s, z * x * k - y * s, 0,  //
                x * y * k - z * s, y * y * k + c, z * y * k + x * s, 0,  //
                x * z * k + y * s, y * z * k - x * s, z * z * k + c, 0,  //
                0, 0, 0, 1);
}

TMatrix4 LookAt(const TVec3& eye, const TVec3& target, const TVec3& up) {
  const TVec3 forward = VectorNormalize(VectorSub(target, eye));
  const TVec3 side = VectorNormalize(VectorCross(forward, up));
  const TVec3 upright = VectorCross(side, forward);
  // Columns: side, up and backward, the eye's axes in the world.
  const TMatrix4 rotation = Matrix(side.x, upright.x, -forward.x, 0, side.y, upright.y, -forward.y, 0, side.z,
                                   upright.z, -forward.z, 0, 0, 0, 0, 1);
  return MatrixMultiply(Translation(VectorScale(eye, -1.0f)), rotation);
}

TVec3 TransformDirection(const TVec3& v, const TMatrix4& m) {
  const float* e = m.m;
  return TVec3{v.x * e[0] + v.y * e[4] + v.z * e[8], v.x * e[1] + v.y * e[5] + v.z * e[9],
               v.x * e[2] + v.y * e[6] + v.z * e[10]};
}

TVec3 DirectionInSource(const TVec3& v, const TMatrix4& m) {
  const float* e = m.m;
  return TVec3{v.x * e[0] + v.y * e[1] + v.z * e[2], v.x * e[4] + v.y * e[5] + v.z * e[6],
               v.x * e[8] + v.y * e[9] + v.z * e[10]};
}

TVec3 OriginInSource(const TMatrix4& m) {
  return VectorScale(DirectionInSource(Vector(m.m[12], m.m[13], m.m[14]), m), -1.0f);
}
