#pragma once
// The look-at camera of the 3D view.

#include "math/uCalc.h"

class TCamera {
public:
  TCamera();

  void ResetCamera();
  TVec3 ViewDirection() const;
  void OrbitTarget(const TVec3& angles);
  TVec3 StrafePoint(float amount) const;
  TVec3 RisePoint(float amount) const;

  TVec3 Position;
  TVec3 Target;
  TVec3 Up;
  float MouseScaleX = 0.1f;
  float MouseScaleY = 0.5f;
};
