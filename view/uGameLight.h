#pragma once
// The game's light on a model: the entity light of a model seen without a
// map's light grid (ambient and directed levels per channel and a
// direction, as the engine in force sets them), and the overbright setting
// that halves the game's light and doubles the finished frame. Pure
// arithmetic, no OpenGL.

#include "materials/uShaderEffects.h"
#include "math/uCalc.h"
#include "rules/EngineRules.h"

#include <array>
#include <cstdint>
#include <vector>

// What the user chose for the light over the engine's; the levels are 0…255.
struct TGameLight {
  bool On = true;      // "Lighting"
  TFloat3 Ambient{182, 182, 182};
  TFloat3 Directed{150, 150, 150};
  // The direction towards the light, in the world's axes (the model's own at
  // rest); normalised where it is used.
  TVec3 Direction{0.45f, 0.3f, 0.9f};
  int TableSteps = 0;      // see TEntityLight
  bool Overbright = false; // one overbright bit: the game's light halved, the frame doubled
  // Set by the user (--ambient, --directed, --light-dir): kept over the
  // engine's, and levels used as given.
  bool AmbientGiven = false, DirectedGiven = false, DirectionGiven = false;
};

// The engine's light (TEngineRules::Light) for everything the user did not give.
void TakeEngineLight(TGameLight& light, const TEntityLight& engine);

// identityLight: 1, or 0.5 with one overbright bit.
float IdentityLight(const TGameLight& light);
// The levels the game uses: the engine's scaled by identityLight, levels
// the user gave as they are.
TFloat3 AmbientLevel(const TGameLight& light);
TFloat3 DirectedLevel(const TGameLight& light);

using TRgbLevel = std::array<uint8_t, 3>;

// The game's diffuse colour of a vertex from n·l, per channel:
//  - with a table of N steps (tr_light.c R_SetupEntityLighting, tr_shade_calc.c
//    RB_CalcDiffuseColor): entry i = min(255, trunc(ambient + d_i × directed)),
//    d_i the sum of i steps of 1/(N − 1) in single precision, taken at
//    trunc(N × n·l): entry 0 when that is ≤ 0, entry N − 1 when it is ≥ N;
//  - without (ioquake3): the ambient level where n·l ≤ 0, else
//    min(255, trunc(ambient + n·l × directed)).
class TDiffuseLight {
public:
  TDiffuseLight() = default;
  TDiffuseLight(const TFloat3& ambient, const TFloat3& directed, int tableSteps);
  TRgbLevel At(float incoming) const;

private:
  TFloat3 FAmbient{0, 0, 0}, FDirected{0, 0, 0};
  std::vector<TRgbLevel> FTable;
};
