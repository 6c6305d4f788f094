/*
 * Drives the view's navigation without a window: each test sets up a view state and a camera,
 * calls one function and compares both afterwards. Dragging turns or pans the model, or orbits the
 * camera; the wheel and fitting set the zoom distance and put the camera on the Z axis at that
 * distance. The pivot is the negated point the model turns about. The returned flag tells whether
 * the call took effect, and several tests start from odd values so that a field left alone can be
 * told from one that was reset.
 */
#include "view/uNavigation.h"

#include "tests/view/render/ModelFixture.h"

#include "tests/support/ViewExpect.h"

#include <gtest/gtest.h>

namespace {

// One pointer move and what it must leave behind. The pointer's flags are, in order, left button,
// right button, shift and ctrl. Dragging left turns by (dY, dX, 0), dragging right by (0, dX,
// -dY), and panning moves by (dX, -dY, 0), since screen y grows downwards.
struct TDragCase {
  const char* Name;
  TPointer Pointer; // moved to from (100, 100)
  TVec3 Rotation;
  TVec3 Pan;
  bool Orbits;
};

// From (100, 100) to (110, 96): dX = 20 * 0.1 = 2, dY = -8 * 0.5 = -4.
const TDragCase kDragCases[] = {
    {"left rotates", {110, 96, true, false, false, false}, {-4, 2, 0}, {0, 0, 0}, false},
    {"left+shift pans", {110, 96, true, false, true, false}, {0, 0, 0}, {2, 4, 0}, false},
    {"left+ctrl orbits", {110, 96, true, false, false, true}, {0, 0, 0}, {0, 0, 0}, true},
    {"shift wins over ctrl", {110, 96, true, false, true, true}, {0, 0, 0}, {2, 4, 0}, false},
    {"right rotates about y and z", {110, 96, false, true, false, false}, {0, 2, 4}, {0, 0, 0}, false},
    {"right ignores shift and ctrl", {110, 96, false, true, true, true}, {0, 2, 4}, {0, 0, 0}, false},
    {"left and right: left rules", {110, 96, true, true, false, false}, {-4, 2, 0}, {0, 0, 0}, false},
    {"no button changes nothing", {110, 96, false, false, true, true}, {0, 0, 0}, {0, 0, 0}, false},
};

TEST(Navigation, MouseMoveRules) {
  for (const TDragCase& c : kDragCases) {
    SCOPED_TRACE(c.Name);
    TViewState view;
    view.LastMouseX = 100;
    view.LastMouseY = 100;
    TCamera camera = ViewCamera();
    camera.Target = Vector(0, 0, -3); // rotations put it back to the origin

    // The move counts as handled even with no button down, because the last position still has to
    // follow the pointer. Otherwise the next drag would start with a jump.
    EXPECT_TRUE(MouseMove(view, camera, true, c.Pointer));

    ExpectVecNear(view.ModelRotation, c.Rotation);
    ExpectVecNear(view.ModelPan, c.Pan);
    EXPECT_EQ(view.LastMouseX, 110);
    EXPECT_EQ(view.LastMouseY, 96);
    const bool rotated = c.Rotation.x != 0 || c.Rotation.y != 0 || c.Rotation.z != 0;
    // Turning the model returns the target to the origin, while panning, orbiting and a move
    // without buttons leave it at z = -3.
    ExpectVecNear(camera.Target, rotated ? Vector(0, 0, 0) : Vector(0, 0, -3));
    if (c.Orbits) {
      // dY = -4 degrees about X first, then dX = 2 about Y, around the target.
      const TVec3 expected = VectorAdd(Vector(0, 0, -3), RotateAround(Vector(0, 0, 500), Vector(0, 0, -3),
                                                                      Vector(-4, 2, 0)));
      // Coordinates near 500 lose several digits in float rotations, so the tolerance is wider
      // than the default.
      ExpectVecNear(camera.Position, expected, 1e-2f);
    } else {
      ExpectVecNear(camera.Position, Vector(0, 0, 500));
    }
  }
}

TEST(Navigation, MouseMoveOnAnotherPageIsIgnored) {
  TViewState view;
  view.LastMouseX = 5;
  view.LastMouseY = 6;
  TCamera camera = ViewCamera();
  EXPECT_FALSE(MouseMove(view, camera, false, {50, 60, true, false, false, false}));
  EXPECT_EQ(view.LastMouseX, 5);
  EXPECT_EQ(view.LastMouseY, 6);
  ExpectVecNear(view.ModelRotation, Vector(0, 0, 0));
  // Back on the page, the first step measures from the old position.
  EXPECT_TRUE(MouseMove(view, camera, true, {50, 60, true, false, false, false}));
  // The ignored move did not store its position, so this step spans (45, 54) pixels from (5, 6).
  // At 0.2 degrees per pixel across and 1 down, that is 9 about Y and 54 about X.
  ExpectVecNear(view.ModelRotation, Vector(54, 9, 0));
}

// A step is 5 units, and the limit is tested on the distance before the step. So 4997 may still go
// out to 5002 and 13 in to 8, while 5000, 5003, 10 and 8 stay put rather than being pulled back to
// the limit.
TEST(Navigation, WheelStepsWithinLimits) {
  struct TCase {
    int32_t From;
    bool Out;
    int32_t To;
  };
  const TCase cases[] = {
      {500, true, 505}, {500, false, 495}, {4995, true, 5000}, {5000, true, 5000}, {5003, true, 5003},
      {4997, true, 5002}, {15, false, 10},  {13, false, 8},     {10, false, 10},  {8, false, 8},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.From << (c.Out ? " out" : " in"));
    TViewState view;
    view.ZoomDistance = c.From;
    TCamera camera = ViewCamera();
    camera.Position = Vector(30, 40, 50); // an orbit is undone by the next step
    const bool drawn = c.Out ? ZoomOut(view, camera, true) : ZoomIn(view, camera, true);
    EXPECT_EQ(view.ZoomDistance, c.To);
    // The result is true exactly when the distance changed. A refused step must also leave an
    // orbited camera where it is.
    EXPECT_EQ(drawn, c.From != c.To);
    ExpectVecNear(camera.Position, drawn ? Vector(0, 0, static_cast<float>(c.To)) : Vector(30, 40, 50));
  }
}

TEST(Navigation, WheelOnAnotherPageDoesNothing) {
  TViewState view;
  TCamera camera = ViewCamera();
  EXPECT_FALSE(ZoomOut(view, camera, false));
  EXPECT_FALSE(ZoomIn(view, camera, false));
  EXPECT_EQ(view.ZoomDistance, 500);
}

TEST(Navigation, FitDistanceRoundsHalfToEven) {
  const std::pair<float, int32_t> cases[] = {{64, 104}, {100, 166}, {256, 448}, {1000, 1994}};
  for (const auto& [m, distance] : cases) EXPECT_EQ(FitDistance(m), distance) << m;
}

TEST(Navigation, FitViewCentresTheBoxHoldingTheOrigin) {
  // First-frame x from 10 to 30: the box starts at the origin, so min x is 0.
  // The second frame lies far away and is not looked at.
  const THeader model = MakeModel(
      2, {MakeSurface({{V(10, -8, 2), V(30, 4, 6)}, {V(900, 900, 900), V(-900, -900, -900)}}, {})});
  TViewState view;
  view.ModelRotation = Vector(1, 2, 3);
  view.ModelPan = Vector(4, 5, 6);
  TCamera camera = ViewCamera();
  camera.Target = Vector(7, 8, 9);

  EXPECT_TRUE(FitView(view, camera, model));

  // The box runs from (0, -8, 0) to (30, 4, 6), so its centre is (15, -2, 3) and the pivot is that
  // negated.
  ExpectVecNear(view.Pivot, Vector(-15, 2, -3));
  ExpectVecNear(view.ModelRotation, Vector(0, 0, 0));
  ExpectVecNear(view.ModelPan, Vector(0, 0, 0));
  // The sides are 30, 12 and 6, and the longest one decides the distance.
  EXPECT_EQ(view.ZoomDistance, FitDistance(30));
  ExpectVecNear(camera.Position, Vector(0, 0, static_cast<float>(FitDistance(30))));
  ExpectVecNear(camera.Target, Vector(7, 8, 9)); // FitView leaves the target
}

// A box without size must not give distance 0, which would put the camera on its own target.
TEST(Navigation, FitViewOfAPointSeesItFromTheNearestWheelDistance) {
  const THeader model = MakeModel(1, {MakeSurface({{V(0, 0, 0)}}, {})});
  TViewState view;
  TCamera camera = ViewCamera();
  EXPECT_TRUE(FitView(view, camera, model));
  EXPECT_EQ(view.ZoomDistance, kZoomNearest);
  ExpectVecNear(camera.Position, Vector(0, 0, kZoomNearest));
}

// With no model there is nothing to fit, so the result is false and the distance and camera
// position stay as they were, still matching each other. Unlike FitView, a reset also puts the
// target back to the origin.
TEST(Navigation, ResetViewWithoutModelZeroesButDoesNotMoveTheCamera) {
  const THeader empty{};
  TViewState view;
  view.ModelRotation = Vector(1, 2, 3);
  view.ModelPan = Vector(4, 5, 6);
  view.Pivot = Vector(7, 8, 9);
  view.ZoomDistance = 321;
  TCamera camera = ViewCamera();
  camera.Position = Vector(1, 1, 321);
  camera.Target = Vector(3, 3, 3);

  EXPECT_FALSE(ResetView(view, camera, empty));

  ExpectVecNear(view.ModelRotation, Vector(0, 0, 0));
  ExpectVecNear(view.ModelPan, Vector(0, 0, 0));
  ExpectVecNear(view.Pivot, Vector(0, 0, 0));
  ExpectVecNear(camera.Target, Vector(0, 0, 0));
  EXPECT_EQ(view.ZoomDistance, 321);
  ExpectVecNear(camera.Position, Vector(1, 1, 321));
}

TEST(Navigation, ChoosePivotTakesTheCentreTheOriginOrATagOfFrameZero) {
  // First-frame box from (0, -8, 0) to (30, 4, 6): its centre is (15, -2, 3).
  THeader model = MakeModel(2, {MakeSurface({{V(10, -8, 2), V(30, 4, 6)}, {V(900, 900, 900), V(-900, -900, -900)}}, {})});
  model.NumTags = 2;
  // Tags are stored frame by frame, so the first two belong to frame 0 and the last two to frame
  // 1. Index kFirstTagPivot + 2 would land on (10, 20, 30) of frame 1 and must fall back to the
  // origin instead.
  model.Tags = {Tag({1, 2, 3}), Tag({4, 5, 6}), Tag({10, 20, 30}), Tag({40, 50, 60})};

  struct TCase {
    int Index;
    bool Upright;
    TVec3 Pivot;
    TVec3 Rotation; // the default view's
  };
  const TVec3 quarter = PresetRotation(TCameraPreset::ThreeQuarter);
  const TCase cases[] = {{kPivotCentre, false, {-15, 2, -3}, {}}, {kPivotCentre, true, {-15, 2, -3}, quarter},
                         {kPivotOrigin, true, {0, 0, 0}, quarter}, {kFirstTagPivot, false, {-1, -2, -3}, {}},
                         {kFirstTagPivot + 1, true, {-4, -5, -6}, quarter}, {kFirstTagPivot + 2, false, {0, 0, 0}, {}},
                         {-1, false, {0, 0, 0}, {}}, {99, false, {0, 0, 0}, {}}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Index);
    TViewState view;
    view.Upright = c.Upright;
    view.ModelRotation = Vector(1, 1, 1);
    view.ModelPan = Vector(2, 2, 2);
    view.Pivot = Vector(9, 9, 9);
    view.ZoomDistance = 77;
    // An index that names no pivot, such as -1 or 99, still counts as a choice: it gives the
    // origin and restores the default rotation and pan.
    EXPECT_TRUE(ChoosePivot(view, model, c.Index));
    ExpectVecNear(view.Pivot, c.Pivot);
    ExpectVecNear(view.ModelRotation, c.Rotation);
    ExpectVecNear(view.ModelPan, Vector(0, 0, 0));
    EXPECT_EQ(view.ZoomDistance, 77);
  }
}

TEST(Navigation, ChoosePivotNeverReadsBeyondTheTags) {
  THeader model = MakeModel(1, {});
  // Index 2 passes a check against NumTags but not one against the table's real size, so both have
  // to be respected.
  model.NumTags = 3; // claims more tags than the table holds
  model.Tags = {Tag({1, 2, 3})};
  TViewState view;
  EXPECT_TRUE(ChoosePivot(view, model, kFirstTagPivot + 2));
  ExpectVecNear(view.Pivot, Vector(0, 0, 0));
}

TEST(Navigation, UprightResetIsTheThreeQuarterPreset) {
  // A box longer along X (the forward axis) than across and up.
  const THeader model = MakeModel(1, {MakeSurface({{V(-60, -3, 0), V(60, 3, 2), V(0, 0, 40)}}, {})});
  const TViewFrame frame{.FieldOfViewDegrees = 53.13, .Aspect = 1.5};
  TViewState reset;
  reset.Upright = true;
  TCamera resetCamera = ViewCamera();
  EXPECT_TRUE(ResetView(reset, resetCamera, model, frame));
  TViewState preset;
  TCamera presetCamera = ViewCamera();
  EXPECT_TRUE(ApplyPreset(preset, presetCamera, model, TCameraPreset::ThreeQuarter, frame));

  // The literal angles keep the comparisons below from passing merely because both views were left
  // untouched.
  ExpectVecNear(reset.ModelRotation, Vector(20, -45, 0));
  ExpectVecNear(reset.Pivot, preset.Pivot);
  ExpectVecNear(reset.ModelRotation, preset.ModelRotation);
  EXPECT_EQ(reset.ZoomDistance, preset.ZoomDistance);
  ExpectVecNear(resetCamera.Position, presetCamera.Position);
  ExpectVecNear(resetCamera.Target, presetCamera.Target);
}

} // namespace
