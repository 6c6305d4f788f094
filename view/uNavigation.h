#pragma once
// The view state of the 3D view and every operation that changes it: mouse
// drags, wheel notches, the reset and fit of the view, and the pivot choice.
// The window keeps a TViewState and calls these from its handlers; each
// returns whether the frame is to be drawn.

#include "model/uMD3.h"
#include "math/uCalc.h"
#include "math/uCamera.h"

#include <cstdint>

struct TViewState {
  TVec3 ModelRotation;  // degrees about X, Y, Z
  TVec3 ModelPan;       // applied after the rotation
  TVec3 Pivot;          // applied before the rotation: the negated pivot point
  int32_t ZoomDistance = 500;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
  // Models upright: inside the rotation the model is turned so that its Z
  // axis is up and its X axis (the game's forward) faces the viewer; drags
  // then turn it about the screen's axes as before.
  bool Upright = false;
};

// The view's turns as one matrix (row vectors, see uCalc): a model point v is
// shown at ModelPan + Rx(Ry(Rz(U(v + Pivot)))), where U is the upright turn
// (Z up, X towards the viewer) or nothing, each turn right-handed in degrees.
TMatrix4 ModelTransform(const TViewState& view);

// The picture the upright fit sizes the model into: the projection's vertical
// field of view and the view's width over its height.
struct TViewFrame {
  double FieldOfViewDegrees = 53.130102354156;
  double Aspect = 1.0;
};
// The share of the view's height or width the upright fit gives the model.
inline constexpr double kUprightFill = 0.8;

// The pointer as one movement event over the view reports it.
struct TPointer {
  int32_t X = 0;
  int32_t Y = 0;
  bool Left = false;
  bool Right = false;
  bool Shift = false;
  bool Ctrl = false;
};

// Bounds of the wheel zoom and its step.
inline constexpr int32_t kZoomNearest = 10;
inline constexpr int32_t kZoomFarthest = 5000;
inline constexpr int32_t kZoomStep = 5;

// A pointer movement over the view: drag rules and the last position.
// Ignored entirely (false) while another page than "View" is active.
bool MouseMove(TViewState& view, TCamera& camera, bool viewActive, const TPointer& pointer);

// One wheel notch towards the user (zoom out) or away from the user (zoom in).
bool ZoomOut(TViewState& view, TCamera& camera, bool viewActive);
bool ZoomIn(TViewState& view, TCamera& camera, bool viewActive);

// Rotation, pan, pivot and target back to zero, then FitView.
bool ResetView(TViewState& view, TCamera& camera, const THeader& model, const TViewFrame& frame = {});

// Centres the first frame's bounding box (always holding the origin) and
// places the camera at a distance that shows it: upright, the model is seen
// in three-quarter (as ApplyPreset shows it); otherwise down its Z axis from
// FitDistance of the box's largest extent. False (nothing changed) when the
// model has no frames.
bool FitView(TViewState& view, TCamera& camera, const THeader& model, const TViewFrame& frame = {});

// The distance FitView chooses down the Z axis for a largest extent m.
int32_t FitDistance(float m);

// The camera presets of View > "Camera": the model upright, seen from its
// front (+X), back, left (+Y), right, top, or from the front turned 45
// degrees towards its left and 20 degrees above.
enum class TCameraPreset { Front, Back, Left, Right, Top, ThreeQuarter };

// The rotation (ModelRotation) that shows an upright model as preset does.
TVec3 PresetRotation(TCameraPreset preset);

// The view upright and reset to preset: the first frame's box centred and
// turned, the camera at the distance where every corner of the turned box
// lies within kUprightFill of frame's height and width. False (nothing
// changed) when the model has no frames.
bool ApplyPreset(TViewState& view, TCamera& camera, const THeader& model, TCameraPreset preset,
                 const TViewFrame& frame = {});

// The rotation a reset leaves: the three-quarter view upright, none otherwise.
TVec3 DefaultRotation(const TViewState& view);

// The "Pivot Point" list: "centre" (the middle of the first frame's box, as
// FitView centres it), "origin", then the model's tags.
inline constexpr int kPivotCentre = 0;
inline constexpr int kPivotOrigin = 1;
inline constexpr int kFirstTagPivot = 2;

// The pivot list's selection changed to index: the view turns about that
// point, back at its default rotation and unpanned. An index the list does
// not hold (-1: none; a tag beyond the model's) counts as "origin".
bool ChoosePivot(TViewState& view, const THeader& model, int index);
