#include "model/GameLimits.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A model whose surfaces claim these vertex counts (the check reads the
// counts, as the game's loader does).
THeader WithSurfaces(const std::vector<uint32_t>& vertexCounts) {
  THeader model{};
  for (uint32_t count : vertexCounts) {
    TSurface surface{};
    surface.NumVerts = count;
    model.Surfaces.push_back(surface);
  }
  model.NumSurfaces = static_cast<uint32_t>(model.Surfaces.size());
  return model;
}

struct TLimitCase {
  TEngine Engine;
  std::vector<uint32_t> Vertices;
  std::vector<std::string> Expected;
};

// ioquake3 refuses a surface from SHADER_MAX_VERTEXES 1000 on (tr_model.c
// R_LoadMD3, ">="); ET 2.60 stops the game at 1025 (RB_CHECKOVERFLOW, ">=");
// ET: Legacy stops the game at SHADER_MAX_VERTEXES 10000 (RB_CHECKOVERFLOW, ">=").
TEST(GameLimits, SurfacesWithMoreVerticesThanTheEngineDrawsAreNamed) {
  const std::vector<TLimitCase> cases = {
      {TEngine::Quake3, {1599, 999, 1000}, {"surface 0 has 1,599 vertices; Quake III draws at most 999",
                                            "surface 2 has 1,000 vertices; Quake III draws at most 999"}},
      {TEngine::EnemyTerritory, {1599, 1024, 1025}, {"surface 0 has 1,599 vertices; Enemy Territory draws at most 1,024",
                                                     "surface 2 has 1,025 vertices; Enemy Territory draws at most 1,024"}},
      {TEngine::ETLegacy, {9999, 10000}, {"surface 1 has 10,000 vertices; ET: Legacy draws at most 9,999"}},
      {TEngine::EnemyTerritory, {1024, 3}, {}},
  };
  for (const TLimitCase& c : cases)
    EXPECT_EQ(VertexLimitWarnings(WithSurfaces(c.Vertices), RulesOf(c.Engine)), c.Expected) << RulesOf(c.Engine).Id;
}

} // namespace
