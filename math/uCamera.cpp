#include "math/uCamera.h"

TCamera::TCamera() { ResetCamera(); }

void TCamera::ResetCamera() {
  Position = Vector(0.0f, 1.0f, 0.0f);
  Target = Vector(0.0f, 1.0f, 1.0f);
  Up = Vector(0.0f, 1.0f, 0.0f);
  MouseScaleX = 0.1f;
  MouseScaleY = 0.5f;
}

TVec3 TCamera::ViewDirection() const { return VectorNormalize(VectorSub(Target, Position)); }

void TCamera::OrbitTarget(const TVec3& angles) {
  Position = VectorAdd(Target, RotateAround(Position, Target, angles));
}

// The cross products are left unnormalised on purpose: once the view leans
// away from Up the steps shrink with the sine of the angle between them.
TVec3 TCamera::StrafePoint(float amount) const {
  const TVec3 side = VectorCross(Up, ViewDirection());
  return VectorAdd(Position, VectorScale(side, amount));
}

TVec3 TCamera::RisePoint(float amount) const {
  const TVec3 view = ViewDirection();
  const TVec3 rise = VectorCross(view, VectorCross(Up, view));
  return VectorAdd(Position, VectorScale(rise, amount));
}
