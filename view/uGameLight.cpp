#include "view/uGameLight.h"

#include <algorithm>
#include <cmath>

float IdentityLight(const TGameLight& light) { return light.Overbright ? 0.5f : 1.0f; }

float AmbientLevel(const TGameLight& light) {
  return light.AmbientGiven ? light.Ambient : light.Ambient * IdentityLight(light);
}

float DirectedLevel(const TGameLight& light) {
  return light.DirectedGiven ? light.Directed : light.Directed * IdentityLight(light);
}

namespace {
uint8_t Level(float value) {
  // Truncated as the game converts, kept within a byte (NaN gives 0).
  return value > 0 ? static_cast<uint8_t>(std::min(255.0f, std::trunc(value))) : 0;
}
} // namespace

uint8_t DiffuseLevel(float ambient, float directed, const TFloat3& towardsLight, const float* normal) {
  const float incoming = normal[0] * towardsLight[0] + normal[1] * towardsLight[1] + normal[2] * towardsLight[2];
  if (!(incoming > 0)) return Level(ambient);
  return Level(ambient + incoming * directed);
}
