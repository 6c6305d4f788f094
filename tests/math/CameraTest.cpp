#include "math/uCamera.h"

#include "tests/support/ViewExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectResetState(const TCamera& camera) {
  ExpectVecNear(camera.Position, Vector(0, 1, 0), 0);
  ExpectVecNear(camera.Target, Vector(0, 1, 1), 0);
  ExpectVecNear(camera.Up, Vector(0, 1, 0), 0);
  EXPECT_EQ(camera.MouseScaleX, 0.1f);
  EXPECT_EQ(camera.MouseScaleY, 0.5f);
}

TEST(Camera, ResetCameraRestoresEveryField) {
  TCamera camera;
  ExpectResetState(camera);  // a new camera starts reset
  camera.Position = Vector(5, 6, 7);
  camera.Target = Vector(1, 2, 3);
  camera.Up = Vector(1, 0, 0);
  camera.MouseScaleX = 3;
  camera.MouseScaleY = 4;
  camera.ResetCamera();
  ExpectResetState(camera);
}

TEST(Camera, ViewDirectionIsNormalised) {
  ExpectVecNear(ViewCamera().ViewDirection(), Vector(0, 0, -1), 1e-6f);
  TCamera camera;
  camera.Position = Vector(0, 0, 0);
  camera.Target = Vector(30, 0, 40);
  ExpectVecNear(camera.ViewDirection(), Vector(0.6f, 0, 0.8f), 1e-4f);
}

TEST(Camera, StrafeAndRiseFromTheDefaultViewMoveAlongScreenAxes) {
  const TCamera camera = ViewCamera();
  // Panning uses the negated pointer steps: the model follows the pointer to
  // the right and, as screen Y grows downwards, down.
  ExpectVecNear(VectorSub(camera.StrafePoint(-7), camera.Position), Vector(7, 0, 0), 1e-5f);
  ExpectVecNear(VectorSub(camera.RisePoint(-3), camera.Position), Vector(0, -3, 0), 1e-5f);
  ExpectVecNear(camera.Position, Vector(0, 0, 500), 0);  // the camera itself stays
}

TEST(Camera, OrbitTurnsThePositionAboutTheTarget) {
  TCamera camera = ViewCamera();
  camera.Target = Vector(0, 0, 100);
  camera.OrbitTarget(Vector(0, 90, 0));
  ExpectVecNear(camera.Position, Vector(-400, 0, 100), 1e-3f);
  ExpectVecNear(camera.Target, Vector(0, 0, 100), 0);
  ExpectVecNear(camera.Up, Vector(0, 1, 0), 0);
}

TEST(Camera, StepsShrinkWhenTheViewLeansAwayFromUp) {
  TCamera camera = ViewCamera();
  camera.OrbitTarget(Vector(45, 0, 0));
  ExpectVecNear(camera.Position, Vector(0, 353.55339f, 353.55339f), 1e-3f);
  const float sin45 = std::sqrt(0.5f);
  const TVec3 strafe = VectorSub(camera.StrafePoint(10), camera.Position);
  ExpectVecNear(strafe, Vector(-10 * sin45, 0, 0), 1e-3f);
  const TVec3 rise = VectorSub(camera.RisePoint(10), camera.Position);
  // view × (Up × view) has length sin 45° as well, pointing up the screen.
  ExpectVecNear(rise, Vector(0, 5, -5), 1e-3f);
}

}  // namespace
