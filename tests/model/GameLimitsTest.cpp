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

TEST(GameLimits, EachBaseFolderIsJudgedByItsGame) {
  EXPECT_EQ(GameOfBase("etmain"), TGame::EnemyTerritory);
  EXPECT_EQ(GameOfBase(kDefaultGameBase), TGame::EnemyTerritory);
  for (const char* quake3 : {"baseq3", "BaseQ3", "baseoa", "main"}) EXPECT_EQ(GameOfBase(quake3), TGame::Quake3) << quake3;
  EXPECT_EQ(GameOfBase("mymod"), TGame::EnemyTerritory);
  // The renderers' own limits: Quake III refuses a surface from 1000
  // vertices on, Enemy Territory above 1025.
  EXPECT_EQ(GameLimits(TGame::Quake3).VerticesPerSurface, 999u);
  EXPECT_EQ(GameLimits(TGame::EnemyTerritory).VerticesPerSurface, 1025u);
  EXPECT_EQ(GameLimits(TGame::Quake3).NameBytes, 64u);
}

struct TLimitCase {
  const char* Base;
  std::vector<uint32_t> Vertices;
  std::vector<std::string> Expected;
};

TEST(GameLimits, SurfacesWithMoreVerticesThanTheGameDrawsAreNamed) {
  const std::vector<TLimitCase> cases = {
      {"baseq3", {1599, 999, 1000}, {"surface 0 has 1,599 vertices; Quake III draws at most 999",
                                     "surface 2 has 1,000 vertices; Quake III draws at most 999"}},
      {"etmain", {1599, 999, 1025, 1026}, {"surface 0 has 1,599 vertices; Enemy Territory draws at most 1,025",
                                           "surface 3 has 1,026 vertices; Enemy Territory draws at most 1,025"}},
      {"etmain", {1025, 3}, {}},
      {"baseoa", {}, {}},
  };
  for (const TLimitCase& c : cases)
    EXPECT_EQ(VertexLimitWarnings(WithSurfaces(c.Vertices), c.Base), c.Expected) << c.Base;
  EXPECT_EQ(VertexLimitWarnings(WithSurfaces({1100})),
            std::vector<std::string>{"surface 0 has 1,100 vertices; Enemy Territory draws at most 1,025"})
      << "without a game folder the model is judged by Enemy Territory";
}

} // namespace
