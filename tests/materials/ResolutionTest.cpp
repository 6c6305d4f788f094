#include "tests/materials/ResolutionScene.h"
#include "materials/uMaterialSummary.h"
#include "materials/uShaderParser.h"
#include "materials/uTextRules.h"
#include "tests/support/Pk3Builder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

using Lines = std::vector<std::string>;

constexpr uint32_t kFromGame = sfShader | sfGame | sfArchive;

std::string Stage(const std::string& map) { return "{\nmap " + map + "\n}\n"; }

std::string Shader(const std::string& name, const std::string& body) { return name + "\n{\n" + body + "}\n"; }

TEST(Resolution, StageImagesAreTakenFromTheModelFolderTheGameFolderTheMapArchiveThenPak0) {
  struct TCase {
    const char* What;
    bool InModelFolder, InGameFolder, InMap, InPak0;
    std::string Image;  // where CreateTextures found it
    std::string Loaded; // the path handed to the store, under the fixture's root
  };
  const TCase cases[] = {
      {"everywhere", true, true, true, true, "model:img.tga", "models/img.tga"},
      {"not beside the model", false, true, true, true, "game:img.tga", "game/etmain/img.tga"},
      {"only in the archives", false, false, true, true, "map:textures/t/img.tga", "tmp/tmpmap/textures/t/img.tga"},
      {"only in pak0", false, false, false, true, "pak0:textures/t/img.tga", "tmp/textures/t/img.tga"},
      {"nowhere", false, false, false, false, "", ""},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TResolutionScene scene;
    TPk3Builder pak0;
    pak0.Add("scripts/game.shader", Shader("textures/t/s", Stage("textures/t/img.tga")));
    if (c.InPak0) pak0.Add("textures/t/img.tga", "pak0");
    scene.WritePak0(pak0);
    scene.Catalogue.ScanGameShaders();
    if (c.InModelFolder) scene.Root.WriteFile("models/img.tga", "model");
    if (c.InGameFolder) scene.Root.WriteFile("game/etmain/img.tga", "game");
    if (c.InMap) {
      TPk3Builder().Add("textures/t/img.tga", "map").Write(scene.Root.Dir() + "maps/map.pk3");
      scene.Resolver.Origin.MapArchive = scene.Root.Dir() + "maps/map.pk3";
    }
    scene.LoadedFromFile();
    scene.Resolver.ImagesBesideModel = true; // View > "Find Images Beside the Model"
    scene.AddSurface("body", {"textures/t/s"});
    scene.Resolver.UpdateMaterials();

    ASSERT_EQ(scene.Materials.size(), 1u);
    ASSERT_EQ(scene.Materials[0].Textures.size(), 1u);
    EXPECT_EQ(scene.Materials[0].Source, kFromGame);
    EXPECT_EQ(scene.ImageTexts(), std::vector<Lines>{{c.Image}});
    const TShaderTexture& stage = scene.Materials[0].Textures[0];
    if (c.Loaded.empty()) {
      EXPECT_TRUE(scene.Store.Loads.empty());
      EXPECT_EQ(stage.TextureId, 0u);
      // Without an image the blend factors stay unset.
      EXPECT_EQ(stage.BlendSrc, 0);
      EXPECT_EQ(stage.BlendDst, 0);
    } else {
      ASSERT_EQ(scene.Store.Loads.size(), 1u);
      EXPECT_EQ(scene.Store.Loads[0].Path, scene.Root.Dir() + c.Loaded);
      EXPECT_NE(stage.TextureId, 0u);
    }
  }
}

TEST(Resolution, EachSurfaceRecordsItsNameSkinScriptAndWhereEachImageWasFound) {
  using EKind = TStageImageSource::EKind;
  TResolutionScene scene;
  // Every stored spelling differs from the name looked up, so that a record
  // mixing them up shows.
  const std::string script = scene.WriteFolderScript(
      "a.shader", Shader("textures/t/scripted", Stage("textures/t/scr.tga") + Stage("textures/m/map.tga") +
                                                    Stage("$lightmap")) +
                      Shader("textures/s/skinned", Stage("textures/s/loose.tga") + Stage("x.tga")));
  scene.Root.WriteFile("game/etmain/textures/s/Loose.tga", "loose");
  scene.Root.WriteFile("game/etmain/X.tga", "base folder");
  scene.WritePak0(TPk3Builder().Add("textures/t/Scr.tga", "pak0").Add("Textures/T/PIC.jpg", "pak0"));
  scene.Catalogue.ScanGameShaders();
  scene.Root.WriteFile("models/Beside.TGA", "model");
  TPk3Builder().Add("textures/m/Map.tga", "map").Write(scene.Root.Dir() + "maps/map.pk3");
  scene.Resolver.Origin.MapArchive = scene.Root.Dir() + "maps/map.pk3";
  scene.LoadedFromFile();
  scene.Resolver.ImagesBesideModel = true; // View > "Find Images Beside the Model"
  scene.Skin = {{"skinned", "textures/s/skinned"}};
  scene.AddSurface("scripted", {"textures/t/scripted"});
  scene.AddSurface("skinned", {"textures/t/scripted"});
  scene.AddSurface("beside", {scene.ModelDir() + "beside"});
  scene.AddSurface("direct", {"Textures/T/Pic"});
  scene.AddSurface("two", {"textures/t/scripted", "textures/t/scripted"});
  scene.Resolver.UpdateMaterials();

  struct TImage {
    EKind Kind;
    std::string Archive, Name, Stored, Text;
    bool HiddenFromGame = false; // found only beside the model
  };
  struct TExpected {
    std::string ChosenName, SkinEntry, ShaderFile;
    std::vector<TImage> Images;
  };
  const TExpected expected[] = {
      {"textures/t/scripted",
       "",
       script,
       {{EKind::GameFiles, "pak0.pk3", "textures/t/scr.tga", "textures/t/Scr.tga", "pak0:textures/t/Scr.tga"},
        {EKind::MapArchive, "", "textures/m/map.tga", "textures/m/Map.tga", "map:textures/m/Map.tga"},
        {EKind::None, "", "", "", ""}}},
      {"textures/s/skinned",
       "textures/s/skinned",
       script,
       {{EKind::GameFiles, "", "textures/s/loose.tga", "textures/s/Loose.tga", "game:textures/s/Loose.tga"},
        {EKind::GameFolder, "", "x.tga", "X.tga", "game:x.tga"}}},
      {LowerCase(scene.ModelDir() + "beside"),
       "",
       "",
       {{EKind::ModelFolder, "", "beside.tga", "Beside.TGA", "model:beside.tga", true}}},
      {"textures/t/pic",
       "",
       "",
       {{EKind::GameFiles, "pak0.pk3", "textures/t/pic.jpg", "Textures/T/PIC.jpg", "pak0:Textures/T/PIC.jpg"}}},
      {"", "", "", {}},
  };
  const std::vector<TSurfaceResolution>& records = scene.Resolver.Resolutions();
  ASSERT_EQ(records.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    const TSurfaceResolution& r = records[i];
    EXPECT_EQ(r.ChosenName, expected[i].ChosenName);
    EXPECT_EQ(r.SkinEntry, expected[i].SkinEntry);
    EXPECT_EQ(r.ShaderFile, expected[i].ShaderFile);
    ASSERT_EQ(r.Images.size(), expected[i].Images.size());
    for (std::size_t j = 0; j < r.Images.size(); ++j) {
      SCOPED_TRACE(j);
      const TImage& e = expected[i].Images[j];
      EXPECT_EQ(r.Images[j], (TStageImageSource{e.Kind, e.Archive, e.Name, e.Stored, e.HiddenFromGame}));
      EXPECT_EQ(StageImageText(r.Images[j]), e.Text);
    }
  }
}

TEST(Resolution, AnImageIsFoundWithoutItsOwnCaseAndExtensionInTheArchives) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", Shader("s", Stage("Textures/T/Img.tga") + Stage("x.tga")))
                      .Add("textures/t/img.jpg", "jpeg")
                      .Add("X.TGA", "upper"));
  scene.Catalogue.ScanGameShaders();
  scene.Root.WriteFile("game/etmain/X.tga", "game");
  scene.AddSurface("body", {"s"});
  scene.Resolver.UpdateMaterials();
  // Shader texts are lower-cased; names are looked up ignoring case, and the
  // store (which opens what it is given, no other spelling) is given the
  // file as it is spelled. Enemy Territory's archives come before the loose
  // files of their folder (files.c FS_AddGameDirectory).
  EXPECT_EQ(scene.ImageTexts(), (std::vector<Lines>{{"pak0:textures/t/img.jpg", "pak0:X.TGA"}}));
  ASSERT_EQ(scene.Store.Loads.size(), 2u);
  EXPECT_EQ(scene.Store.Loads[0].Path, scene.TmpDir() + "textures/t/img.jpg");
  EXPECT_EQ(scene.Store.Loads[1].Path, scene.TmpDir() + "X.TGA");
  EXPECT_NE(scene.Materials[0].Textures[1].TextureId, 0u);
}

TEST(Resolution, TheShaderNameComesFromTheSurfaceTheModelOrTheSkin) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", Shader("models/box/body", Stage("named.tga")) +
                                                      Shader("models/box/lid", Stage("lid.tga")) +
                                                      Shader("textures/other", Stage("other.tga")) +
                                                      Shader("textures/skinned", Stage("skinned.tga")) +
                                                      Shader("textures/withext", Stage("ext.tga")))
                      .Add("textures/direct/pic.jpg", "alpha direct"));
  scene.Catalogue.ScanGameShaders();
  scene.Resolver.Origin.FromGame = true;
  scene.Resolver.Origin.EntryFolder = "models/box/";
  scene.Skin = {{"lid", "textures/skinned"}, {"gone", ""}};
  scene.AddSurface("Body", {"textures/other"});            // a shader named after the surface wins
  scene.AddSurface("lid", {"textures/other"});             // the skin wins over that too
  scene.AddSurface("plain", {"TEXTURES/OTHER"});           // the model's name, lower-cased
  scene.AddSurface("two", {"textures/other", "textures/other"});
  scene.AddSurface("none", {});
  scene.AddSurface("ext", {"textures/withext.tga"});       // looked up without its extension
  scene.AddSurface("direct", {"textures/direct/pic.tga"}); // no shader: the image itself
  scene.AddSurface("gone", {"textures/other"});            // the skin names no shader
  scene.AddSurface("missing", {"textures/missing"});
  scene.NameFound.Lines = {"stale"};
  scene.ShaderFile.Lines = {"stale"};
  ASSERT_TRUE(scene.Resolver.UpdateMaterials()); // the window shows what was found

  const std::string game = "(pak0.pk3) scripts/game.shader";
  EXPECT_EQ(scene.NameFound.Lines, (Lines{"models/box/body", "textures/skinned", "textures/other", "", "",
                                          "textures/withext", "", "", ""}));
  EXPECT_EQ(scene.ShaderFile.Lines, (Lines{game, game, game, "", "", game, "", "", ""}));
  EXPECT_EQ(scene.ShaderFile.Selected, 0);
  struct TExpected {
    uint32_t Source;
    Lines Stages;
    Lines Images;
  };
  const TExpected expected[] = {
      {kFromGame | sfSurfaceName, {"named.tga"}, {""}},
      {kFromGame | sfSurfaceName | sfSkin, {"skinned.tga"}, {""}},
      {kFromGame, {"other.tga"}, {""}},
      {0, {}, {}},
      {0, {}, {}},
      {kFromGame, {"ext.tga"}, {""}},
      {sfTexture | sfGame | sfArchive, {"textures/direct/pic.jpg"}, {"pak0:textures/direct/pic.jpg"}},
      {0, {}, {}},
      {0, {}, {}},
  };
  ASSERT_EQ(scene.Materials.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(scene.Materials[i].Source, expected[i].Source);
    Lines stages;
    for (const TShaderTexture& stage : scene.Materials[i].Textures) stages.push_back(stage.Name);
    EXPECT_EQ(stages, expected[i].Stages);
    EXPECT_EQ(scene.ImageTexts()[i], expected[i].Images);
  }
  // An image found without a shader draws with (774, 0), alpha or not.
  const TShaderTexture& direct = scene.Materials[6].Textures[0];
  EXPECT_TRUE(direct.HasAlpha);
  EXPECT_EQ(direct.BlendSrc, 774);
  EXPECT_EQ(direct.BlendDst, 0);
}

TEST(Resolution, AnImageBesideALooseModelIsFoundOnlyForNamesCarryingItsFolder) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder().Add("scripts/game.shader", Shader("s", Stage("x.tga"))));
  scene.Catalogue.ScanGameShaders();
  scene.Root.WriteFile("models/pic.tga", "model");
  scene.LoadedFromFile();
  scene.Resolver.ImagesBesideModel = true; // View > "Find Images Beside the Model"
  scene.AddSurface("full", {scene.ModelDir() + "pic"});
  scene.AddSurface("bare", {"pic"});
  scene.Resolver.UpdateMaterials();
  EXPECT_EQ(scene.Materials[0].Source, sfTexture);
  ASSERT_EQ(scene.Materials[0].Textures.size(), 1u);
  EXPECT_EQ(scene.Materials[0].Textures[0].Name, "pic.tga");
  EXPECT_EQ(scene.ImageTexts()[0], Lines{"model:pic.tga"});
  EXPECT_EQ(scene.Materials[1].Source, 0u);
  EXPECT_TRUE(scene.Materials[1].Textures.empty());
}

TEST(Resolution, WithoutAGameCatalogueNothingIsResolved) {
  TResolutionScene scene;
  const std::string list = scene.Root.WriteFile("user/list.shader", Shader("textures/other", Stage("x.tga")));
  scene.Catalogue.RebuildShaderList({list});
  scene.Root.WriteFile("models/x.tga", "model");
  scene.LoadedFromFile();
  scene.Skin = {{"body", "textures/other"}};
  scene.AddSurface("body", {"textures/other"});
  scene.NameFound.Lines = {"stale"};
  scene.Status.Lines.clear();
  EXPECT_FALSE(scene.Resolver.UpdateMaterials()); // nothing for the window to show: Lighting stays as it is
  ASSERT_EQ(scene.Materials.size(), 1u);
  EXPECT_TRUE(scene.Materials[0].Textures.empty());
  EXPECT_EQ(scene.Materials[0].Source, 0u);
  EXPECT_TRUE(scene.NameFound.Lines.empty());
  EXPECT_TRUE(scene.ShaderFile.Lines.empty());
  EXPECT_TRUE(scene.Store.Loads.empty());
  EXPECT_EQ(scene.Status.Lines, Lines{""});
}

TEST(Resolution, TexturesAreLoadedWithTheGammaAndGiveBlendFactorsByTheirAlpha) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader",
                           Shader("s", "cull none\n" + Stage("alpha.tga") + Stage("opaque.tga") +
                                           "{\nmap opaque.tga\nblendfunc add\n}\n" + Stage("$lightmap") +
                                           Stage("$whiteimage") + "{\nvideomap v.roq\n}\n" + Stage("missing.tga")))
                      .Add("alpha.tga", "alpha")
                      .Add("opaque.tga", "opaque"));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("body", {"s"});
  scene.Resolver.Gamma = 2.5f;
  scene.Status.Lines.clear();
  scene.Resolver.UpdateMaterials();

  struct TExpected {
    bool Textured, HasAlpha;
    int BlendSrc, BlendDst;
  };
  const TExpected expected[] = {
      {true, true, 770, 771}, {true, false, 774, 0}, {true, false, 1, 1}, {false, false, 0, 0},
      {true, false, 774, 0},  {false, false, 0, 0},  {false, false, 0, 0}, // $whiteimage: the engine's "*white"

  };
  const std::vector<TShaderTexture>& stages = scene.Materials[0].Textures;
  ASSERT_EQ(stages.size(), std::size(expected));
  for (std::size_t j = 0; j < stages.size(); ++j) {
    SCOPED_TRACE(j);
    EXPECT_EQ(stages[j].TextureId != 0, expected[j].Textured);
    EXPECT_EQ(stages[j].HasAlpha, expected[j].HasAlpha);
    EXPECT_EQ(stages[j].BlendSrc, expected[j].BlendSrc);
    EXPECT_EQ(stages[j].BlendDst, expected[j].BlendDst);
    EXPECT_EQ(stages[j].Cull, 0);
  }
  EXPECT_TRUE(stages[3].LightMap);
  ASSERT_EQ(scene.Store.Loads.size(), 3u);
  for (const TMemoryStore::TLoad& load : scene.Store.Loads) EXPECT_EQ(load.Gamma, 2.5f);
  // "$lightmap" clears the status line; "$whiteimage" is the engine's "*white".
  EXPECT_EQ(scene.Status.Lines, (Lines{"", "Updating shaders & textures...", "", "Creating textures...", "", ""}));

  // The next update frees the textures of this one first.
  std::vector<uint32_t> ids;
  for (const TShaderTexture& stage : stages)
    if (stage.TextureId != 0) ids.push_back(stage.TextureId);
  scene.Resolver.UpdateMaterials();
  EXPECT_EQ(scene.Store.Freed, ids);
}

TEST(Resolution, AnImageFoundWithoutAShaderKeepsThePathItWasLookedForBy) {
  // The archives store other spellings; the stage is named by the path that
  // was looked for, and its image is extracted by the stored name.
  for (const bool inMap : {true, false}) {
    SCOPED_TRACE(inMap ? "map archive" : "game archive");
    TResolutionScene scene;
    TPk3Builder images;
    images.Add("Textures/Direct/PIC.JPG", "jpeg");
    scene.WritePak0(TPk3Builder(inMap ? TPk3Builder() : images).Add("scripts/game.shader", Shader("s", Stage("x.tga"))));
    if (inMap) {
      images.Write(scene.Root.Dir() + "maps/map.pk3");
      scene.Resolver.Origin.MapArchive = scene.Root.Dir() + "maps/map.pk3";
    }
    scene.Catalogue.ScanGameShaders();
    scene.AddSurface("direct", {"textures/direct/pic.tga"});
    scene.Resolver.UpdateMaterials();
    ASSERT_EQ(scene.Materials[0].Textures.size(), 1u);
    EXPECT_EQ(scene.Materials[0].Textures[0].Name, "textures/direct/pic.jpg");
    EXPECT_EQ(scene.ImageTexts()[0],
              Lines{std::string(inMap ? "map:" : "pak0:") + "Textures/Direct/PIC.JPG"});
    ASSERT_EQ(scene.Store.Loads.size(), 1u);
    EXPECT_EQ(scene.Store.Loads[0].Path,
              scene.TmpDir() + (inMap ? "tmpmap/" : "") + "Textures/Direct/PIC.JPG");
  }
}

TEST(Resolution, EffectsAreReadBesideTheStagesAndAnimMapFramesGetTextures) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader",
                           Shader("s", "deformvertexes move 0 0 1 sin 0 1 0 1\n{\nanimmap 4 f1.tga f2.tga f3.tga f1.tga\n"
                                       "blendfunc add\n}\n{\nmap f2.tga\ntcmod scroll 1 0\n}\n"))
                      .Add("f1.tga", "one")
                      .Add("f2.tga", "two")
                      .Add("direct.tga", "direct"));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("body", {"s"});
  scene.AddSurface("direct", {"direct"});
  scene.Resolver.UpdateMaterials();

  ASSERT_EQ(scene.Effects.size(), 2u);
  const TShaderEffects& effects = scene.Effects[0];
  ASSERT_EQ(effects.Stages.size(), 2u);
  EXPECT_EQ(effects.Deforms.size(), 1u);
  EXPECT_EQ(effects.Stages[1].TcMods.size(), 1u);
  EXPECT_EQ(ShaderSort(effects), kSortBlend0);
  // Every frame is looked up by the stage images' rules; one is missing.
  const TAnimMap& anim = effects.Stages[0].AnimMap;
  const uint32_t first = scene.Materials[0].Textures[0].TextureId;
  ASSERT_NE(first, 0u);
  ASSERT_EQ(anim.TextureIds.size(), 4u);
  EXPECT_EQ(anim.TextureIds[0], first);
  EXPECT_NE(anim.TextureIds[1], 0u);
  EXPECT_EQ(anim.TextureIds[2], 0u);
  EXPECT_NE(anim.TextureIds[3], 0u);
  EXPECT_EQ(AnimMapTexture(effects.Stages[0], first, 0.3), anim.TextureIds[1]);
  EXPECT_EQ(AnimMapTexture(effects.Stages[0], first, 0.5), first); // no image for the third frame
  ASSERT_EQ(scene.Store.Loads.size(), 5u); // f1, f2, f1 again, the second stage's f2, direct
  EXPECT_EQ(scene.Store.Loads[2].Path, scene.TmpDir() + "f1.tga");
  // An image without a shader has no effects.
  ASSERT_EQ(scene.Materials[1].Textures.size(), 1u);
  EXPECT_EQ(ShaderEffectsOf(scene.Effects, scene.Materials, 1), nullptr);

  // The next update frees the frames with the stage textures.
  std::vector<uint32_t> expected;
  for (const TShaderObj& material : scene.Materials)
    for (const TShaderTexture& stage : material.Textures) expected.push_back(stage.TextureId);
  expected.push_back(anim.TextureIds[1]);
  expected.push_back(anim.TextureIds[3]);
  scene.Resolver.UpdateMaterials();
  EXPECT_EQ(scene.Store.Freed, expected);
  // A model without surfaces leaves an empty table.
  scene.Model.Header.Surfaces.clear();
  scene.Resolver.UpdateMaterials();
  EXPECT_TRUE(scene.Effects.empty());
}

TEST(Resolution, AShaderFileThatNoLongerNamesTheShaderIsReported) {
  TResolutionScene scene;
  const std::string list = scene.Root.WriteFile("user/list.shader", Shader("textures/other", Stage("x.tga")));
  scene.WritePak0(TPk3Builder().Add("scripts/game.shader", Shader("s", Stage("x.tga"))));
  scene.Catalogue.ScanGameShaders();
  scene.Catalogue.RebuildShaderList({list});
  scene.Root.WriteFile("user/list.shader", "changed\n");
  scene.AddSurface("body", {"textures/other"});
  scene.Resolver.UpdateMaterials();
  EXPECT_TRUE(scene.Materials[0].Textures.empty());
  EXPECT_NE(std::find(scene.Status.Lines.begin(), scene.Status.Lines.end(), "Shader not found: textures/other"),
            scene.Status.Lines.end());
  EXPECT_EQ(scene.ShaderFile.Lines, Lines{"(Shaderlist) list.shader"});

  // A script that cannot be read ends the update with the open error.
  scene.List = {{false, "/proc/self/mem", {"textures/other"}}};
  EXPECT_THROW(scene.Resolver.UpdateMaterials(), std::runtime_error);
}

TEST(Resolution, ImageNamesNeverReachOutsideTheGameTheModelFolderAndTmp) {
  TResolutionScene scene;
  scene.Root.WriteFile("outside/secret.tga", "secret");
  const std::string absolute = scene.Root.Dir() + "outside/secret.tga";
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader",
                           Shader("s", Stage("../outside/secret.tga") + Stage("../../outside/secret.tga") +
                                           Stage(absolute) + Stage("../escape.tga") + Stage("..") + Stage(".")) +
                               Shader("m", Stage("textures/*")))
                      .Add("../escape.tga", "unsafe")
                      .Add("textures/a.tga", "a")
                      .Add("textures/b.tga", "b"));
  scene.Catalogue.ScanGameShaders();
  scene.LoadedFromFile();
  scene.Resolver.ImagesBesideModel = true;
  // ioquake3 asks for "textures/*" as "textures/*.tga" (R_LoadImage).
  scene.Resolver.SetRules(RulesOf(TEngine::Quake3));
  fs::create_directories(scene.ModelDir());
  scene.AddSurface("body", {"s"});
  scene.AddSurface("named", {"../outside/secret.tga"});
  scene.AddSurface("absolute", {absolute});
  scene.AddSurface("mask", {"m"});
  scene.Resolver.UpdateMaterials();

  // Nothing outside the game is read or extracted. A name with a wildcard
  // is no mask to the engine (R_FindImageFile finds no file of that name):
  // its shader is refused and drawn with the default image.
  EXPECT_EQ(scene.ImageTexts()[3], (Lines{"engine:*default"}));
  EXPECT_TRUE(scene.Store.Loads.empty());
  EXPECT_FALSE(fs::exists(scene.TmpDir() + "textures/a.tga"));
  EXPECT_FALSE(fs::exists(scene.Root.Path() / "escape.tga"));
  EXPECT_FALSE(fs::exists(scene.TmpDir() + "escape.tga"));
  EXPECT_TRUE(scene.Materials[1].Textures.empty());
  EXPECT_TRUE(scene.Materials[2].Textures.empty());
}

TEST(Resolution, AnArchiveThatCannotBeOpenedEndsTheUpdate) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder().Add("scripts/game.shader", Shader("s", Stage("x.tga"))));
  scene.Catalogue.ScanGameShaders();
  scene.Resolver.Origin.MapArchive = scene.Root.WriteFile("maps/bad.pk3", "not a zip");
  scene.AddSurface("body", {"s"});
  EXPECT_THROW(scene.Resolver.UpdateMaterials(), std::runtime_error);
  // Once it is an archive again, the next update reads it.
  TPk3Builder().Add("x.tga", "map").Write(scene.Resolver.Origin.MapArchive);
  scene.Resolver.UpdateMaterials();
  EXPECT_EQ(scene.ImageTexts()[0], Lines{"map:x.tga"});
}

} // namespace

namespace {

// The surfaces' materials resolved by the engine's rules.
std::vector<std::string> StageNames(const TShaderObj& material) {
  std::vector<std::string> names;
  for (const TShaderTexture& stage : material.Textures) names.push_back(stage.Name);
  return names;
}

} // namespace

// tr_shader.c ParseShader of each engine: a word it does not know (here
// ET's implicitMap, unknown to ioquake3) refuses the shader, which the
// engine draws with its default image; the reason is kept for the pages.
TEST(Resolution, AShaderTheEngineRefusesIsDrawnWithItsDefaultImage) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", "models/a/implicit\n{\nimplicitMask -\n}\n"
                                                  "models/a/diffuse { diffusemap d.tga { map d.tga } }\n")
                      .Add("models/a/implicit.tga", "alpha")
                      .Add("d.tga", "d"));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("implicit", {"models/a/implicit"});
  scene.AddSurface("diffuse", {"models/a/diffuse.tga"});
  struct TCase {
    TEngine Engine;
    std::vector<std::string> Implicit;
    std::string ImplicitFailure;
  };
  const TCase cases[] = {
      {TEngine::EnemyTerritory, {"models/a/implicit.tga"}, ""},
      {TEngine::ETLegacy, {"models/a/implicit.tga"}, ""},
      {TEngine::Quake3, {"*default"}, "unknown keyword 'implicitmask'"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(RulesOf(c.Engine).Title);
    scene.Resolver.SetRules(RulesOf(c.Engine));
    scene.Resolver.UpdateMaterials();
    EXPECT_EQ(StageNames(scene.Materials[0]), c.Implicit);
    EXPECT_EQ(scene.Materials[0].Failure, c.ImplicitFailure);
    EXPECT_EQ(StageNames(scene.Materials[1]), std::vector<std::string>{"*default"});
    EXPECT_EQ(scene.Materials[1].Failure, "unknown keyword 'diffusemap'");
    EXPECT_EQ(RefusalLine(scene.Materials[1]), "unknown keyword 'diffusemap': the game draws the default image");
    // The refused shader was found: its source says so, and it is drawn
    // with the default image.
    EXPECT_EQ(scene.Materials[1].Source, uint32_t(sfShader | sfGame | sfArchive));
    EXPECT_TRUE(DrawnWithDefaultImage(scene.Materials[1], true));
    EXPECT_EQ(ShaderEffectsOf(scene.Effects, scene.Materials, 1)->Stages.size(), 1u);
  }
}

// A shader defined twice in the game's scripts: ioquake3 takes the first
// definition of its joined text (FindShaderInShaderText); ET 2.60 and ET:
// Legacy walk the name's hash bucket, whose later definitions are linked
// right after its first name (BuildShaderChecksumLookup): the first wins
// when it heads the bucket, else the last. "o/ajqa" shares "dup/a"'s bucket
// in ET 2.60's hash only, "o/alyx" in ET: Legacy's folded one only.
TEST(Resolution, AShaderDefinedTwiceIsTakenByEachEnginesRule) {
  const auto resolve = [](const std::string& head, TEngine engine) {
    TResolutionScene scene;
    scene.WritePak0(TPk3Builder()
                        .Add("scripts/a.shader", "dup/a { { map second.tga } }\ndup/a { { map third.tga } }\n")
                        .Add("scripts/b.shader", head + " { { map h.tga } }\ndup/a { { map first.tga } }\n"));
    scene.Catalogue.ScanGameShaders();
    scene.AddSurface("body", {"dup/a"});
    scene.Resolver.SetRules(RulesOf(engine));
    scene.Resolver.UpdateMaterials();
    return scene.Materials[0].Textures.at(0).Name;
  };
  // The game joins the scripts in the reverse of its listing: b.shader's
  // text comes first, so the definitions stand in the order first, second,
  // third.
  EXPECT_EQ(resolve("other", TEngine::Quake3), "first.tga");
  EXPECT_EQ(resolve("other", TEngine::EnemyTerritory), "first.tga");
  EXPECT_EQ(resolve("o/ajqa", TEngine::Quake3), "first.tga");
  EXPECT_EQ(resolve("o/ajqa", TEngine::EnemyTerritory), "third.tga");
  EXPECT_EQ(resolve("o/ajqa", TEngine::ETLegacy), "first.tga");
  EXPECT_EQ(resolve("o/alyx", TEngine::ETLegacy), "third.tga");
  EXPECT_EQ(resolve("o/alyx", TEngine::EnemyTerritory), "first.tga");
}

// tr_model.c R_LoadMD3: "gun_1" is the surface "gun" to a skin.
TEST(Resolution, ASkinNamesASurfaceAsTheLoaderKeepsIt) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder().Add("scripts/game.shader", "skinned { { map s.tga } }\n").Add("s.tga", "s"));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("Gun_1", {"unknown"});
  scene.Skin = {{"gun", "skinned"}};
  scene.Resolver.UpdateMaterials();
  EXPECT_EQ(StageNames(scene.Materials[0]), std::vector<std::string>{"s.tga"});
  EXPECT_EQ(scene.Materials[0].Source & sfSkin, uint32_t(sfSkin));
}
