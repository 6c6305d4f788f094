#pragma once
// Shared checks for vector results and the camera the window places.

#include "math/uCamera.h"

#include <gtest/gtest.h>

inline void ExpectVecNear(const TVec3& actual, const TVec3& expected, float tolerance = 1e-4f) {
  EXPECT_NEAR(actual.x, expected.x, tolerance);
  EXPECT_NEAR(actual.y, expected.y, tolerance);
  EXPECT_NEAR(actual.z, expected.z, tolerance);
}

// The camera as the window places it at its first show: on the Z axis at
// 500, looking at the origin.
inline TCamera ViewCamera() {
  TCamera camera;
  camera.Position = Vector(0, 0, 500);
  camera.Target = VectorZero();
  return camera;
}
