/*
 * Turns a camera's eye and angles into a row-vector view matrix, and its horizontal field of view
 * into an OpenGL-style projection. GameViewMatrix takes its rotation from GameViewAxes, and
 * GameProjection its vertical extent from GameFovY. Points go through the view matrix first, then
 * the projection.
 */
#include "math/uGameCamera.h"

#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;
}

void GameViewAxes(const TVec3& angles, TVec3& forward, TVec3& left, TVec3& up) {
  float sp = 0, cp = 0, sy = 0, cy = 0, sr = 0, cr = 0;
  SinCosDeg(angles.x, sp, cp);
  SinCosDeg(angles.y, sy, cy);
  SinCosDeg(angles.z, sr, cr);
  forward = Vector(cp * cy, cp * sy, -sp);
  // The game derives "right"; left is its negative.
  left = Vector(sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp);
  up = Vector(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);
}

TMatrix4 GameViewMatrix(const TGameCamera& camera) {
  TVec3 forward, left, up;
  GameViewAxes(camera.Angles, forward, left, up);
  // Eye x = −left·p, y = up·p, z = −forward·p, after moving the eye to the origin.
  const TMatrix4 rotation = Matrix(-left.x, up.x, -forward.x, 0, -left.y, up.y, -forward.y, 0, -left.z, up.z,
                                   -forward.z, 0, 0, 0, 0, 1);
  // The move stands first, so the rotation acts on p − Eye.
  return MatrixMultiply(Translation(VectorScale(camera.Eye, -1.0f)), rotation);
}

float GameFovY(float fovX, int width, int height) {
  // Dividing by 360 halves the angle and converts it to radians in one step: 90 degrees at 640 ×
  // 480 gives 2·atan(0.75 · 1), about 73.74 degrees.
  const double halfX = static_cast<double>(fovX) * kPi / 360.0;
  return static_cast<float>(2.0 * std::atan(static_cast<double>(height) / width * std::tan(halfX)) * 180.0 / kPi);
}

TMatrix4 GameProjection(float fovX, int width, int height) {
  const double farPlane = kGameFar;
  const double xMax = kGameNear * std::tan(static_cast<double>(fovX) * kPi / 360.0);
  const double yMax = kGameNear * std::tan(static_cast<double>(GameFovY(fovX, width, height)) * kPi / 360.0);
  const double depth = farPlane - kGameNear;
  // Starts all zero, and m[15] must stay so: with m[11] at −1, w becomes −z, the distance ahead.
  TMatrix4 p;
  p.m[0] = static_cast<float>(kGameNear / xMax);
  p.m[5] = static_cast<float>(kGameNear / yMax);
  p.m[10] = static_cast<float>(-(farPlane + kGameNear) / depth);
  p.m[11] = -1.0f;
  p.m[14] = static_cast<float>(-2.0 * farPlane * kGameNear / depth);
  return p;
}

TGameCamera TestModelCamera() { return {.Eye = Vector(100, 0, 0), .Angles = Vector(0, 180, 0), .FovX = 90}; }

TGameCamera TestGunCamera(const TVec3& gun) { return {.Eye = VectorScale(gun, -1.0f), .Angles = VectorZero(), .FovX = 90}; }
