#pragma once
// What each game's loader takes of an MD3, the one home of these numbers: the
// warnings of the loader's callers and any check of a model read them here.
// The game a model is judged by is the one its base folder belongs to:
// Enemy Territory for etmain, Quake III for the other bases of the family.

#include "model/uMD3.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

enum class TGame { Quake3, EnemyTerritory };

struct TGameLimits {
  std::string_view Name;         // "Quake III", "Enemy Territory"
  uint32_t VerticesPerSurface;   // more and the renderer refuses the model
  uint32_t TrianglesPerSurface;  // likewise
  uint32_t Surfaces;             // per model
  uint32_t Frames;               // per model
  uint32_t Tags;                 // per frame
  uint32_t ShadersPerSurface;
  uint32_t NameBytes;            // a name field, its closing zero byte included
};

// The base a model opened without a game folder is judged by.
inline constexpr std::string_view kDefaultGameBase = "etmain";

// The game of a base folder, any letter case: baseq3, baseoa and main are
// Quake III's; etmain and every other name Enemy Territory's.
TGame GameOfBase(std::string_view base);

const TGameLimits& GameLimits(TGame game);

// One line per surface with more vertices than the game draws:
// "surface 0 has 1,599 vertices; Quake III draws at most 999".
std::vector<std::string> VertexLimitWarnings(const THeader& model, std::string_view base = kDefaultGameBase);
