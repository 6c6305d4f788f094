#pragma once
// What an engine's loader takes of an MD3: the format's own limits (the same
// in every engine) beside the engine's limits from its rule book. The
// warnings of the loader's callers and the check read them here.

#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TGameLimits {
  std::string_view Name;         // "Quake III", "Enemy Territory"
  uint32_t VerticesPerSurface;   // the engine's, from its rule book
  uint32_t TrianglesPerSurface;  // likewise
  uint32_t Surfaces;             // per model: the format's MD3_MAX_SURFACES
  uint32_t Frames;               // per model: MD3_MAX_FRAMES
  uint32_t Tags;                 // per frame: MD3_MAX_TAGS
  uint32_t ShadersPerSurface;    // MD3_MAX_SHADERS
  uint32_t NameBytes;            // a name field, its closing zero byte included (MAX_QPATH)
};

// The limits a model is held to under an engine's rules.
TGameLimits GameLimits(const TEngineRules& rules);

// One line per surface with more vertices than the engine draws:
// "surface 0 has 1,599 vertices; Quake III draws at most 999".
std::vector<std::string> VertexLimitWarnings(const THeader& model, const TEngineRules& rules);
