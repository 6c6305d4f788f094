#pragma once
// The view state of the 3D view and every operation that changes it: mouse
// drags, wheel notches, the reset and fit of the view, and the pivot choice.
// The window keeps a TViewState and calls these from its handlers; each
// returns whether the frame is to be drawn.

#include "model/uMD3.h"
#include "view/uCalc.h"
#include "view/uCamera.h"

#include <cstdint>

struct TViewState {
  TVec3 ModelRotation;  // degrees about X, Y, Z
  TVec3 ModelPan;       // applied after the rotation
  TVec3 Pivot;          // applied before the rotation: the negated pivot point
  int32_t ZoomDistance = 500;
  int32_t LastMouseX = 0;
  int32_t LastMouseY = 0;
};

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
bool ResetView(TViewState& view, TCamera& camera, const THeader& model);

// Centres the first frame's bounding box (always holding the origin) and
// places the camera at a distance that shows it. False (nothing changed)
// when the model has no frames.
bool FitView(TViewState& view, TCamera& camera, const THeader& model);

// The distance FitView chooses for a largest extent m.
int32_t FitDistance(float m);

// The pivot list's selection changed to index (-1: none; NumTags or more:
// "origin").
bool ChoosePivot(TViewState& view, const THeader& model, int index);
