// The matrices the view is drawn with: the viewer's look-at and turns, and
// the game's camera, each checked on points whose images are known.

#include "math/uGameCamera.h"

#include "tests/support/ViewExpect.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A point through a projection: normalised device coordinates.
TVec3 Project(const TVec3& eye, const TMatrix4& p) {
  const float w = eye.x * p.m[3] + eye.y * p.m[7] + eye.z * p.m[11] + p.m[15];
  return VectorScale(TransformPoint(eye, p), 1.0f / w);
}

TEST(Matrices, TurnsAreRightHandedAndLookAtPutsTheTargetAheadOfTheEye) {
  // A quarter turn about Z takes X to Y; about X takes Y to Z; about Y, Z to X.
  ExpectVecNear(TransformPoint(Vector(1, 0, 0), Turn(90, Vector(0, 0, 1))), Vector(0, 1, 0));
  ExpectVecNear(TransformPoint(Vector(0, 1, 0), Turn(90, Vector(1, 0, 0))), Vector(0, 0, 1));
  ExpectVecNear(TransformPoint(Vector(0, 0, 1), Turn(90, Vector(0, 1, 0))), Vector(1, 0, 0));
  // Applied first to last: a move, then a turn.
  const TMatrix4 both = MatrixMultiply(Translation(Vector(1, 0, 0)), Turn(90, Vector(0, 0, 1)));
  ExpectVecNear(TransformPoint(Vector(0, 0, 0), both), Vector(0, 1, 0));

  // The eye on +X looking at the origin with Z up: the target straight
  // ahead (−Z of the eye), the world's +Y to the eye's right, +Z up.
  const TMatrix4 look = LookAt(Vector(10, 0, 0), VectorZero(), Vector(0, 0, 1));
  ExpectVecNear(TransformPoint(VectorZero(), look), Vector(0, 0, -10));
  ExpectVecNear(TransformPoint(Vector(0, 1, 0), look), Vector(1, 0, -10));
  ExpectVecNear(TransformPoint(Vector(0, 0, 1), look), Vector(0, 1, -10));
  // And back: the eye and the view's directions in the source space.
  ExpectVecNear(OriginInSource(look), Vector(10, 0, 0));
  ExpectVecNear(DirectionInSource(Vector(0, 0, -1), look), Vector(-1, 0, 0));
}

TEST(GameCamera, AnglesFollowTheGamesConvention) {
  struct TCase {
    const char* Name;
    TVec3 Angles, Forward, Left, Up;
  };
  const TCase cases[] = {
      {"angles 0: X forward, Y left, Z up", {0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
      {"yaw 90 turns left", {0, 90, 0}, {0, 1, 0}, {-1, 0, 0}, {0, 0, 1}},
      {"pitch 90 looks down", {90, 0, 0}, {0, 0, -1}, {0, 1, 0}, {1, 0, 0}},
      {"roll 90 leans right", {0, 0, 90}, {1, 0, 0}, {0, 0, 1}, {0, -1, 0}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    TVec3 forward, left, up;
    GameViewAxes(c.Angles, forward, left, up);
    ExpectVecNear(forward, c.Forward);
    ExpectVecNear(left, c.Left);
    ExpectVecNear(up, c.Up);
  }
}

TEST(GameCamera, ViewAndProjectionPlacePointsAsTheGamesDo) {
  // Horizontal 90 degrees: a point as far to the side as ahead lies on the
  // picture's edge; vertically the 4:3 picture reaches 3/4 of that.
  EXPECT_NEAR(GameFovY(90, 640, 480), 2 * std::atan(0.75) * 180 / 3.14159265, 1e-4);
  const TGameCamera camera{.Eye = Vector(-100, 0, 0), .Angles = VectorZero(), .FovX = 90};
  const TMatrix4 view = GameViewMatrix(camera);
  const TMatrix4 projection = GameProjection(camera.FovX, 640, 480);
  struct TCase {
    TVec3 Point, Device;
  };
  const TCase cases[] = {
      {{0, 0, 0}, {0, 0, 0}},     // ahead: the centre
      {{0, -100, 0}, {1, 0, 0}},  // right (−Y) as far as ahead: the right edge
      {{0, 100, 0}, {-1, 0, 0}},  // left
      {{0, 0, 75}, {0, 1, 0}},    // up, three quarters: the top edge
      {{0, 50, -37.5f}, {-0.5f, -0.5f, 0}},
  };
  for (const TCase& c : cases) {
    const TVec3 device = Project(TransformPoint(c.Point, view), projection);
    EXPECT_NEAR(device.x, c.Device.x, 1e-4);
    EXPECT_NEAR(device.y, c.Device.y, 1e-4);
  }
  // The near plane at 4, the far one at kGameFar.
  EXPECT_NEAR(Project(Vector(0, 0, -4), projection).z, -1, 1e-4);
  EXPECT_NEAR(Project(Vector(0, 0, -kGameFar), projection).z, 1, 1e-3);
}

TEST(GameCamera, TestModelAndTestGunViews) {
  const TGameCamera model = TestModelCamera();
  ExpectVecNear(model.Eye, Vector(100, 0, 0));
  // Looking back at the origin: straight ahead, 100 away.
  ExpectVecNear(TransformPoint(VectorZero(), GameViewMatrix(model)), Vector(0, 0, -100));
  EXPECT_EQ(model.FovX, 90);
  const TGameCamera gun = TestGunCamera(Vector(10, -5, 3));
  ExpectVecNear(gun.Eye, Vector(-10, 5, -3));
  ExpectVecNear(gun.Angles, VectorZero());
  // The gun's origin stands 10 ahead, 5 to the right, 3 up.
  ExpectVecNear(TransformPoint(VectorZero(), GameViewMatrix(gun)), Vector(5, 3, -10));
}

} // namespace
