#include "model/GameLimits.h"

#include "common/AsciiCase.h"
#include "model/NumberFormat.h"

#include <array>

namespace {

// Both games share the format's limits (MD3_MAX_SURFACES, MD3_MAX_FRAMES,
// MD3_MAX_TAGS, MD3_MAX_SHADERS, MAX_QPATH); their renderers differ in how
// much of a surface they take at once. Quake III's tesselator holds 1000
// vertices and 6000 indexes and refuses a surface that would fill them;
// Enemy Territory's holds 1025 and 6150 and refuses one that would overflow.
constexpr TGameLimits kQuake3{"Quake III", 999, 1999, 32, 1024, 16, 256, 64};
constexpr TGameLimits kEnemyTerritory{"Enemy Territory", 1025, 2050, 32, 1024, 16, 256, 64};

constexpr std::array<std::string_view, 3> kQuake3Bases = {"baseq3", "baseoa", "main"};

} // namespace

TGame GameOfBase(std::string_view base) {
  for (std::string_view quake3 : kQuake3Bases)
    if (EqualIgnoringCase(base, quake3)) return TGame::Quake3;
  return TGame::EnemyTerritory;
}

const TGameLimits& GameLimits(TGame game) { return game == TGame::Quake3 ? kQuake3 : kEnemyTerritory; }

std::vector<std::string> VertexLimitWarnings(const THeader& model, std::string_view base) {
  const TGameLimits& limits = GameLimits(GameOfBase(base));
  std::vector<std::string> warnings;
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i)
    if (model.Surfaces[i].NumVerts > limits.VerticesPerSurface)
      warnings.push_back("surface " + std::to_string(i) + " has " + FormatCount(model.Surfaces[i].NumVerts) +
                         " vertices; " + std::string(limits.Name) + " draws at most " +
                         FormatCount(limits.VerticesPerSurface));
  return warnings;
}
