#pragma once
// The game's light on a model: the entity light of a model seen without a
// map's light grid (an ambient level, a directed level and a direction),
// and the overbright setting that halves the game's light and doubles the
// finished frame. Pure arithmetic, no OpenGL.

#include "materials/uShaderEffects.h"
#include "math/uCalc.h"

#include <cstdint>

// What the user chose for the light; the levels are 0…255.
struct TGameLight {
  bool On = true;      // "Lighting"
  // The game's defaults: 150 and the minimum 32 it adds to a model's ambient.
  float Ambient = 182; // with overbright, the default is halved
  float Directed = 150;
  // The direction towards the light, in the world's axes (the model's own at
  // rest); normalised where it is used.
  TVec3 Direction{0.45f, 0.3f, 0.9f};
  bool Overbright = false; // one overbright bit: the game's light halved, the frame doubled
  bool AmbientGiven = false, DirectedGiven = false; // levels set by the user are used as given
};

// identityLight: 1, or 0.5 with one overbright bit.
float IdentityLight(const TGameLight& light);
// The levels the game uses: the defaults scaled by identityLight, levels
// the user gave as they are.
float AmbientLevel(const TGameLight& light);
float DirectedLevel(const TGameLight& light);

// The game's diffuse level of one vertex, 0…255: the ambient level where
// n·l ≤ 0, else min(255, trunc(ambient + (n·l) × directed)). normal and
// towardsLight (unit) in the same axes.
uint8_t DiffuseLevel(float ambient, float directed, const TFloat3& towardsLight, const float* normal);
