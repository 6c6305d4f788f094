// The levels of detail as each engine's RE_RegisterModel walks them: the
// names it tries in its order, the level it stops at, and the table of
// levels the game switches between.

#include "model/LevelsOfDetail.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <map>

namespace {

TMd3Builder Box(const std::string& surface = "body") {
  TMd3Builder model;
  model.AddFrame({"frame0", {-16, -16, -16}, {16, 16, 16}, {0, 0, 0}, 28});
  model.AddSurface(surface)
      .AddShader("models/box/skin")
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddTriangle(0, 1, 2);
  return model;
}

TMd3Builder WrongVersion() {
  TMd3Builder model = Box();
  model.Version = 16;
  return model;
}

// A game of named files, each written into dir; the finder answers for a
// name in any letter case, as the game's file system does.
class TGame {
public:
  void Add(const std::string& name, const std::string& bytes) {
    const std::string file = FDir.WriteFile("f" + std::to_string(FFiles.size()), bytes);
    FFiles[name] = file;
  }
  TFindFile Finder() const {
    return [this](const std::string& name) -> std::optional<TFoundFile> {
      for (const auto& [stored, file] : FFiles)
        if (stored.size() == name.size() && std::equal(stored.begin(), stored.end(), name.begin(), [](char a, char b) {
              return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
            }))
          return TFoundFile{file, stored};
      return std::nullopt;
    };
  }
  TLevelsOfDetail Walk(TEngine engine, const std::string& name = "models/box/box.md3") const {
    return WalkLevelsOfDetail(name, RulesOf(engine), Finder());
  }

private:
  TTempDir FDir;
  std::map<std::string, std::string> FFiles;
};

// The file each level draws, by the name it was found under; "-" where the
// engine holds no usable model.
std::vector<std::string> LevelNames(const TLevelsOfDetail& walk) {
  std::vector<std::string> names;
  for (std::size_t i = 0; i < walk.Levels.size(); ++i)
    names.push_back(walk.Drawn(i) ? walk.Drawn(i)->Found.Shown : "-");
  return names;
}

// ET 2.60 RE_RegisterModel: "_3" to the model's own, each level's name cut
// at the last dot, ".mdc" tried before ".md3" whichever was asked;
// ET: Legacy the ".md3" first; ioquake3 R_RegisterMD3: "_2" up, the name cut
// at its first dot, only the asked extension.
TEST(LevelsOfDetail, NamesAreTriedInTheEnginesOrder) {
  const auto names = [](TEngine engine, const std::string& name, int level) {
    return LevelFileNames(name, level, RulesOf(engine));
  };
  using L = std::vector<std::string>;
  EXPECT_EQ(names(TEngine::EnemyTerritory, "models/a.b/box.md3", 1), (L{"models/a.b/box_1.mdc", "models/a.b/box_1.md3"}));
  EXPECT_EQ(names(TEngine::EnemyTerritory, "models/box.mdc", 0), (L{"models/box.mdc", "models/box.md3"}));
  EXPECT_EQ(names(TEngine::EnemyTerritory, "models/box.md3", 0), (L{"models/box.mdc", "models/box.md3"}));
  EXPECT_EQ(names(TEngine::ETLegacy, "models/box.mdc", 3), (L{"models/box_3.md3", "models/box_3.mdc"}));
  EXPECT_EQ(names(TEngine::Quake3, "models/box.md3", 2), (L{"models/box_2.md3"}));
  EXPECT_EQ(names(TEngine::Quake3, "models/a.b/box.md3", 1), (L{"models/a_1.b/box.md3"}));
  EXPECT_EQ(RulesOf(TEngine::EnemyTerritory).LodLevels, 3); // MD3_MAX_LODS 4
  EXPECT_EQ(RulesOf(TEngine::Quake3).LodLevels, 2);         // MD3_MAX_LODS 3
}

TEST(LevelsOfDetail, TheLevelsFoundAreDrawnNearestFirst) {
  TGame game;
  game.Add("models/box/box.md3", Box().Build());
  game.Add("models/box/box_1.md3", Box().Build());
  game.Add("models/box/box_2.md3", Box().Build());
  for (TEngine engine : Engines()) {
    const TLevelsOfDetail walk = game.Walk(engine);
    EXPECT_FALSE(walk.Refused);
    EXPECT_EQ(LevelNames(walk),
              (std::vector<std::string>{"models/box/box.md3", "models/box/box_1.md3", "models/box/box_2.md3"}));
  }
}

// ET 2.60 tries NAME.mdc first, at the model's own level too: an .mdc beside
// the .md3 asked for is what the game draws; ET: Legacy takes the .md3.
TEST(LevelsOfDetail, AnMdcBesideTheMd3) {
  TGame game;
  game.Add("models/box/box.md3", Box().Build());
  game.Add("models/box/box.mdc", TMdcBuilder(Box("other")).Build());
  EXPECT_EQ(LevelNames(game.Walk(TEngine::EnemyTerritory)), (std::vector<std::string>{"models/box/box.mdc"}));
  EXPECT_EQ(LevelNames(game.Walk(TEngine::ETLegacy)), (std::vector<std::string>{"models/box/box.md3"}));
  EXPECT_EQ(LevelNames(game.Walk(TEngine::Quake3)), (std::vector<std::string>{"models/box/box.md3"}));
}

// RE_RegisterModel / R_RegisterMD3 stop at the first level that fails.
TEST(LevelsOfDetail, AFailingLevelStopsTheWalk) {
  // A failing _1 after a loaded _2: the levels from 1 on hold what the
  // failed load left (a wrong version: nothing) and the game has no model
  // to draw near by.
  {
    TGame game;
    game.Add("models/box/box.md3", Box().Build());
    game.Add("models/box/box_1.md3", WrongVersion().Build());
    game.Add("models/box/box_2.md3", Box().Build());
    for (TEngine engine : Engines()) {
      const TLevelsOfDetail walk = game.Walk(engine);
      EXPECT_FALSE(walk.Refused);
      ASSERT_EQ(walk.Files.size(), 2u);
      EXPECT_EQ(walk.Files[1].Failure, "it is version 16; the loader reads only version 15");
      EXPECT_EQ(LevelNames(walk), (std::vector<std::string>{"-", "-"}));
    }
  }
  // A failing lowest level leaves no level loaded: the model is refused.
  {
    TGame game;
    game.Add("models/box/box.md3", Box().Build());
    game.Add("models/box/box_1.md3", WrongVersion().Build());
    for (TEngine engine : Engines()) EXPECT_TRUE(game.Walk(engine).Refused) << RulesOf(engine).Id;
  }
  // The model's own file failing after a loaded level: ET refuses the model
  // ("if lod == 0 goto fail"); ioquake3 keeps the model with one level, the
  // nearest, which holds nothing (its md3[0] was never set).
  {
    TGame game;
    game.Add("models/box/box.md3", WrongVersion().Build());
    game.Add("models/box/box_1.md3", Box().Build());
    EXPECT_TRUE(game.Walk(TEngine::EnemyTerritory).Refused);
    EXPECT_TRUE(game.Walk(TEngine::ETLegacy).Refused);
    const TLevelsOfDetail q3 = game.Walk(TEngine::Quake3);
    EXPECT_FALSE(q3.Refused);
    EXPECT_EQ(LevelNames(q3), (std::vector<std::string>{"-"}));
  }
}

// A level missing between two found ones: the game counts its levels from
// the model's own file and holds no model for the missing one.
TEST(LevelsOfDetail, AMissingLevelBetweenFoundOnesIsAGap) {
  TGame game;
  game.Add("models/box/box.md3", Box().Build());
  game.Add("models/box/box_2.md3", Box().Build());
  EXPECT_EQ(LevelNames(game.Walk(TEngine::EnemyTerritory)), (std::vector<std::string>{"models/box/box.md3", "-"}));
}

// ET's "unknown fileid" refuses the model at any level; ioquake3 keeps the
// verdict of the level before and counts a level it holds nothing for.
TEST(LevelsOfDetail, AFileOfAnotherFormat) {
  TGame game;
  game.Add("models/box/box.md3", Box().Build());
  game.Add("models/box/box_1.md3", "IDP2 something else");
  game.Add("models/box/box_2.md3", Box().Build());
  EXPECT_TRUE(game.Walk(TEngine::EnemyTerritory).Refused);
  EXPECT_EQ(LevelNames(game.Walk(TEngine::Quake3)),
            (std::vector<std::string>{"models/box/box.md3", "-", "models/box/box_2.md3"}));
}

// ioquake3 has no MDC loader; a level of too many vertices fails its
// R_LoadMD3 (">="), while ET's loader takes it (and stops the game, ERR_DROP).
TEST(LevelsOfDetail, LoaderFailures) {
  const TEngineRules& q3 = RulesOf(TEngine::Quake3);
  const TEngineRules& et = RulesOf(TEngine::EnemyTerritory);
  THeader model{};
  model.Frames.resize(1);
  model.Surfaces.resize(1);
  model.Surfaces[0].NumVerts = 1000;
  EXPECT_EQ(LoaderFailure(model, TModelFormat::MD3, 15, q3), "surface 0 has 1,000 vertices; the loader takes at most 999");
  EXPECT_EQ(LoaderFailure(model, TModelFormat::MD3, 15, et), "");
  EXPECT_EQ(LoaderFailure(model, TModelFormat::MDC, 2, q3), "it is an MDC, and the engine has no MDC loader");
  model.Frames.clear();
  EXPECT_EQ(LoaderFailure(model, TModelFormat::MD3, 15, et), "it has no frames");
}

// Surface names as R_LoadMD3 keeps them: lower-cased, "_X" cut.
TEST(LevelsOfDetail, LoadedSurfaceNames) {
  EXPECT_EQ(LoadedSurfaceName("Body_1"), "body");
  EXPECT_EQ(LoadedSurfaceName("arm_l"), "arm");
  EXPECT_EQ(LoadedSurfaceName("a_1"), "a");
  EXPECT_EQ(LoadedSurfaceName("_1"), "_1");
  EXPECT_EQ(LoadedSurfaceName("body"), "body");
}

} // namespace
