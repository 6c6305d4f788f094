// The model session: each load request recorded with full paths and the
// origin its materials are looked for from, the files a change is looked for
// in, and the reload that keeps the last good model.
#include "session/uModelSession.h"

#include "materials/uTextRules.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <tuple>

namespace fs = std::filesystem;

namespace {

class TNoStore : public ITextureStore {
public:
  TImageAnswer LoadTexture(const std::string&, const TImageRequest&) override { return {1, false}; }
  uint32_t EngineImage(const std::string&, const TDefaultImage&) override { return 1; }
  bool TextureHasAlpha(uint32_t) override { return false; }
  void FreeTexture(uint32_t) override {}
};

std::string Box(const std::string& shader, int frames = 1) {
  TMd3Builder box;
  box.AddFrames(frames);
  box.AddSurface("hull").AddShader(shader).AddVertex({0, 0, 0}, 0, 0).AddVertex({1, 0, 0}, 1, 0).AddVertex(
      {0, 1, 0}, 0, 1).AddTriangle(0, 1, 2);
  return box.Build();
}

// A game (pak0.pk3 with a model and a script; a loose script and image in
// etmain/), a map archive and a loose model with its skin.
class Session : public ::testing::Test {
protected:
  void SetUp() override {
    TPk3Builder()
        .Add("models/box/box.md3", Box("models/box/packed"))
        .Add("scripts/packed.shader", "models/box/packed\n{\n  {\n    map models/box/box.tga\n  }\n}\n")
        .Write(Root.Dir() + "game/etmain/pak0.pk3");
    LooseScript = Root.WriteFile("game/etmain/scripts/loose.shader", "models/box/loose\n{\n  {\n    map models/box/box.tga\n  }\n}\n");
    Image = Root.WriteFile("game/etmain/models/box/box.tga", "image bytes");
    TPk3Builder().Add("models/map/m.md3", Box("models/box/loose")).Write(Root.Dir() + "maps/m.pk3");
    ModelFile = Root.WriteFile("work/box.md3", Box("models/box/loose", 3));
    SkinFile = Root.WriteFile("work/box.skin", "hull,models/box/packed\n");
    fs::create_directories(Root.Dir() + "tmp/tmpmap");
    Sess.SetGame({Root.Dir() + "game/"});
  }
  bool Watches(const std::string& path) {
    Sess.Stamp();
    fs::last_write_time(path, fs::last_write_time(path) + std::chrono::seconds(1));
    const std::vector<std::string> changed = Sess.Changed();
    return std::find(changed.begin(), changed.end(), path) != changed.end();
  }

  TTempDir Root;
  TShaderFileObj Materials;
  TSkin Skin;
  TMD3 Model{Materials, Skin};
  TNoStore Store;
  TModelSession Sess{Model, Materials, Skin, Store, Root.Dir() + "tmp/"};
  std::string LooseScript, Image, ModelFile, SkinFile;
};

} // namespace

TEST_F(Session, EachRequestIsRecordedWithFullPathsAndTheOriginOfItsMaterials) {
  // Relative paths are taken from the working folder, as the shell gives them.
  const fs::path was = fs::current_path();
  fs::current_path(Root.Dir());
  struct TCase {
    TLoadRequest Request;
    TLoadRequest Recorded;
    std::string Shown;
    TModelOrigin Origin;
  };
  const std::string dir = Root.Dir();
  const std::vector<TCase> cases = {
      {{TLoadRequest::FromFile, "work/box.md3", {}},
       {TLoadRequest::FromFile, dir + "work/box.md3", {}},
       dir + "work/box.md3",
       {true, false, false, dir + "work/", dir + "work/box.md3", "", ""}},
      {{TLoadRequest::FromGame, "models/box/box.md3", {}},
       {TLoadRequest::FromGame, "models/box/box.md3", {}},
       "pak0.pk3/models/box/box.md3",
       {false, true, false, "", "", "", "models/box/"}},
      {{TLoadRequest::FromMap, "models/map/m.md3", "maps/m.pk3"},
       {TLoadRequest::FromMap, "models/map/m.md3", dir + "maps/m.pk3"},
       "map.pk3/models/map/m.md3",
       {false, false, true, "", "", dir + "maps/m.pk3", "models/map/"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Shown);
    ASSERT_TRUE(Sess.Load(c.Request));
    ASSERT_TRUE(Sess.Request());
    EXPECT_EQ(*Sess.Request(), c.Recorded);
    EXPECT_EQ(Sess.DisplayPathOf(*Sess.Request()), c.Shown);
    const TModelOrigin& origin = Sess.Resolver().Origin;
    EXPECT_EQ(std::tie(origin.FromFile, origin.FromGame, origin.FromMap, origin.ModelDir, origin.ModelDialogFileName,
                       origin.MapArchive, origin.EntryFolder),
              std::tie(c.Origin.FromFile, c.Origin.FromGame, c.Origin.FromMap, c.Origin.ModelDir,
                       c.Origin.ModelDialogFileName, c.Origin.MapArchive, c.Origin.EntryFolder));
  }
  fs::current_path(was);
}

TEST_F(Session, WatchesWhatTheModelWasReadAndResolvedFrom) {
  ASSERT_TRUE(Sess.Load({TLoadRequest::FromFile, ModelFile, {}}));
  Sess.ReadSkin(SkinFile);
  Sess.UpdateMaterials();
  for (const std::string& file : {ModelFile, SkinFile, LooseScript, Image, Root.Dir() + "game/etmain/pak0.pk3"})
    EXPECT_TRUE(Watches(file)) << file;
  Sess.Stamp();
  EXPECT_TRUE(Sess.Changed().empty());
  // A file written beside and renamed over the old one is a change too.
  const std::string written = Root.WriteFile("work/box.md3.new", Box("models/box/loose", 3));
  fs::rename(written, ModelFile);
  EXPECT_EQ(Sess.Changed(), std::vector<std::string>{ModelFile});
  EXPECT_TRUE(Sess.IsModelFile(ModelFile));
  EXPECT_EQ(Sess.Shown(LooseScript), "scripts/loose.shader");
  EXPECT_EQ(Sess.Shown(ModelFile), ModelFile);
  // A model from the game is watched in the archive it is read from.
  ASSERT_TRUE(Sess.Load({TLoadRequest::FromGame, "models/box/box.md3", {}}));
  EXPECT_TRUE(Sess.IsModelFile(Root.Dir() + "game/etmain/pak0.pk3"));
}

TEST_F(Session, AReloadKeepsTheLastGoodModelAndTakesTheNextGoodWrite) {
  ASSERT_TRUE(Sess.Load({TLoadRequest::FromFile, ModelFile, {}}));
  Sess.ReadSkin(SkinFile);
  const std::string whole = Box("models/box/other", 2);
  std::ofstream(ModelFile, std::ios::binary | std::ios::trunc) << whole.substr(0, 40);
  std::string error;
  EXPECT_FALSE(Sess.Reload(true, false, error));
  EXPECT_NE(error.find(ModelFile + " is not a valid MD3 file: "), std::string::npos) << error;
  EXPECT_EQ(Model.Header.NumFrames, 3u);
  ASSERT_TRUE(Sess.Request());

  std::ofstream(ModelFile, std::ios::binary | std::ios::trunc) << whole;
  ASSERT_TRUE(Sess.Reload(true, false, error)) << error;
  EXPECT_EQ(Model.Header.NumFrames, 2u);
  // The skin the user chose is read again over the new model.
  ASSERT_EQ(Skin.size(), 1u);
  EXPECT_EQ(Skin[0].Shader, "models/box/packed");
}

TEST_F(Session, AReloadReadsAChangedScriptAndListsNewOnesOnlyWhenAsked) {
  const auto defined = [](const std::string& name) {
    uint32_t source = 0;
    TETShaders list, map;
    TShaderCatalogue look{list, map, GameShaders};
    return look.FindShader(name, false, source).Found;
  };
  ASSERT_TRUE(defined("models/box/packed"));
  std::ofstream(LooseScript, std::ios::trunc) << "models/box/renamed\n{\n}\n";
  Root.WriteFile("game/etmain/scripts/added.shader", "models/box/added\n{\n}\n");
  std::string error;
  ASSERT_TRUE(Sess.Reload(false, false, error));
  EXPECT_TRUE(defined("models/box/renamed"));
  EXPECT_FALSE(defined("models/box/loose"));
  EXPECT_TRUE(defined("models/box/packed")); // the archive's script, not read again
  EXPECT_FALSE(defined("models/box/added"));
  ASSERT_TRUE(Sess.Reload(false, true, error));
  EXPECT_TRUE(defined("models/box/added"));
}

// The game is read in the order of the engine in force: etmain is Enemy
// Territory 2.60's, where an archive's copy hides the loose one (files.c
// FS_AddGameDirectory adds the folder before its archives); choosing
// ioquake3 (the folder after its archives) or ET: Legacy
// (FS_ReorderLocalFoldersToTop) builds the index and the game's scripts
// again with the loose copy on top, and choosing back restores the first.
TEST_F(Session, ChoosingAnotherEngineReadsTheGameInItsOrder) {
  TPk3Builder().Add("scripts/twin.shader", "models/box/packed_twin\n{\n}\n").Write(Root.Dir() + "game/etmain/pak1.pk3");
  Root.WriteFile("game/etmain/scripts/twin.shader", "models/box/loose_twin\n{\n}\n");
  Sess.SetGame({Root.Dir() + "game/"});
  const auto defined = [this](const std::string& name) {
    uint32_t source = 0;
    return Sess.Catalogue().FindShader(name, false, source).Found;
  };
  struct TCase {
    TEngineChoice Choice;
    std::string Source, Read, Hidden;
  };
  const TCase cases[] = {
      {std::nullopt, "pak1.pk3", "models/box/packed_twin", "models/box/loose_twin"},
      {TEngine::Quake3, "etmain", "models/box/loose_twin", "models/box/packed_twin"},
      {TEngine::ETLegacy, "etmain", "models/box/loose_twin", "models/box/packed_twin"},
      {TEngine::EnemyTerritory, "pak1.pk3", "models/box/packed_twin", "models/box/loose_twin"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Choice ? RulesOf(*c.Choice).Id : "the game's");
    Sess.SetEngineChoice(c.Choice);
    EXPECT_EQ(&Sess.Game().Rules(), &Sess.Rules());
    EXPECT_EQ(Sess.Game().Find("scripts/twin.shader")->Source, c.Source);
    EXPECT_TRUE(defined(c.Read));
    EXPECT_FALSE(defined(c.Hidden));
  }
}
