#pragma once
// The game's own camera: an eye, the game's view angles and a horizontal
// field of view, turned into the view and projection matrices the game's
// renderer builds, so that a picture can be held against the game's.
// Positions are in the model's axes: X forward, Y left, Z up.

#include "math/uCalc.h"

struct TGameCamera {
  TVec3 Eye{0, 0, 0};
  TVec3 Angles{0, 0, 0}; // pitch (down positive), yaw (left positive), roll, in degrees
  float FovX = 90.0f;    // horizontal field of view, degrees
};

// The game's near plane. Its far plane follows the map, never nearer than
// 2048; a model has no map, so it lies where the viewer's does, beyond the
// sky box's corners.
inline constexpr float kGameNear = 4.0f;
inline constexpr float kGameFar = 5000.0f;

// The game's unit view axes of the angles: forward, left and up.
void GameViewAxes(const TVec3& angles, TVec3& forward, TVec3& left, TVec3& up);
// The world → eye matrix: the eye's axes (forward, left, up) turned into
// OpenGL's (−Z, −X, +Y).
TMatrix4 GameViewMatrix(const TGameCamera& camera);
// The vertical field of view, degrees, for a picture of width × height:
// 2·atan((height / width)·tan(FovX / 2)).
float GameFovY(float fovX, int width, int height);
// The game's perspective for a picture of width × height.
TMatrix4 GameProjection(float fovX, int width, int height);

// The game's test-model view: the eye 100 units out along X, looking back.
TGameCamera TestModelCamera();
// The game's test-gun view: the gun at gun in the eye's axes, angles 0.
TGameCamera TestGunCamera(const TVec3& gun);
