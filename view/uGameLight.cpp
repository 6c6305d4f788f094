/*
 * Works out a model's light as bytes per channel. TakeEngineLight fills in what the user did not
 * give, so it must run before AmbientLevel and DirectedLevel for the engine's values to count.
 * Those levels then go into TDiffuseLight, which builds any table once and answers each n·l from
 * it.
 */
#include "view/uGameLight.h"

#include <algorithm>
#include <cmath>

void TakeEngineLight(TGameLight& light, const TEntityLight& engine) {
  if (!light.AmbientGiven) light.Ambient = {engine.Ambient[0], engine.Ambient[1], engine.Ambient[2]};
  if (!light.DirectedGiven) light.Directed = {engine.Directed[0], engine.Directed[1], engine.Directed[2]};
  if (!light.DirectionGiven) light.Direction = Vector(engine.Direction[0], engine.Direction[1], engine.Direction[2]);
  light.TableSteps = engine.TableSteps;
}

float IdentityLight(const TGameLight& light) { return light.Overbright ? 0.5f : 1.0f; }

namespace {

TFloat3 Scaled(const TFloat3& levels, float scale) { return {levels[0] * scale, levels[1] * scale, levels[2] * scale}; }

uint8_t Level(float value) {
  // Truncated as the game converts, kept within a byte (NaN gives 0).
  return value > 0 ? static_cast<uint8_t>(std::min(255.0f, std::trunc(value))) : 0;
}

TRgbLevel Levels(const TFloat3& ambient, float share, const TFloat3& directed) {
  return {Level(ambient[0] + share * directed[0]), Level(ambient[1] + share * directed[1]),
          Level(ambient[2] + share * directed[2])};
}

} // namespace

TFloat3 AmbientLevel(const TGameLight& light) {
  // With overbright on, an engine level of 182 becomes 91, while a given 182 stays 182.
  return light.AmbientGiven ? light.Ambient : Scaled(light.Ambient, IdentityLight(light));
}

TFloat3 DirectedLevel(const TGameLight& light) {
  return light.DirectedGiven ? light.Directed : Scaled(light.Directed, IdentityLight(light));
}

TDiffuseLight::TDiffuseLight(const TFloat3& ambient, const TFloat3& directed, int tableSteps)
    : FAmbient(ambient), FDirected(directed) {
  // One step would divide by zero below; the table stays empty and At computes directly.
  if (tableSteps < 2) return;
  // The share grows by adding one step at a time, as the engine adds it.
  const float step = 1.0f / static_cast<float>(tableSteps - 1);
  float share = 0.0f;
  for (int i = 0; i < tableSteps; ++i, share += step) FTable.push_back(Levels(ambient, share, directed));
}

TRgbLevel TDiffuseLight::At(float incoming) const {
  if (FTable.empty()) return incoming > 0 ? Levels(FAmbient, incoming, FDirected) : Levels(FAmbient, 0, FDirected);
  // With 5 steps, ambient 100 and directed 80, incoming 0.625 scales to 3.125 and reads entry 3:
  // share 0.75, level 160, where direct calculation gives 150.
  const float scaled = static_cast<float>(FTable.size()) * incoming;
  // Truncated towards zero as the engine converts; NaN reads entry 0.
  if (!(scaled >= 1.0f)) return FTable.front();
  // Incoming 1 scales to the table's size, one past its last entry.
  if (scaled >= static_cast<float>(FTable.size())) return FTable.back();
  return FTable[static_cast<std::size_t>(scaled)];
}
