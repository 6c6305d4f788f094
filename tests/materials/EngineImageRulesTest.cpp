// How each engine finds, makes and refuses a stage's image, and what a
// refusal does to the shader: the rules of tr_image.c and tr_shader.c.

#include "tests/materials/ResolutionScene.h"
#include "materials/uMaterialSummary.h"
#include "tests/support/Pk3Builder.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

std::string Shader(const std::string& name, const std::string& maps) {
  std::string text = name + "\n{\n";
  std::string rest = maps;
  for (std::size_t at = 0; !rest.empty(); rest = at == std::string::npos ? "" : rest.substr(at + 1)) {
    at = rest.find(' ');
    text += "{\nmap " + rest.substr(0, at) + "\n}\n";
  }
  return text + "}\n";
}

// One surface naming shader "s" whose stages map the given names, over a
// pak0 holding files, resolved by engine.
struct TEngineScene : TResolutionScene {
  TEngineScene(TEngine engine, const std::string& maps, const std::vector<std::pair<std::string, std::string>>& files) {
    TPk3Builder pak0;
    pak0.Add("scripts/game.shader", Shader("s", maps));
    for (const auto& [name, bytes] : files) pak0.Add(name, bytes);
    WritePak0(pak0);
    Catalogue.ScanGameShaders();
    AddSurface("body", {"s"});
    Resolver.SetRules(RulesOf(engine));
    Resolver.UpdateMaterials();
  }
};

const TEngine kEngines[] = {TEngine::EnemyTerritory, TEngine::ETLegacy, TEngine::Quake3};

// The name an image is asked for by (tr_image.c R_LoadImage): Enemy
// Territory 2.60 tries ".tga" then the same as ".jpg", any other name as
// written; ioquake3 the name, then the stem in every other format; ET: Legacy
// the stem in every format. A ".jpg" asked with only the ".tga" there, and a
// name without an extension, differ.
TEST(EngineImageRules, TheNamesAnImageIsAskedByFollowTheEngine) {
  struct TCase {
    const char* Map;
    const char* File;
    bool FoundBy[3]; // ET 2.60, ET: Legacy, ioquake3
  };
  const TCase cases[] = {
      {"t/a.tga", "t/a.jpg", {true, true, true}},
      {"t/a.jpg", "t/a.tga", {false, true, true}},
      {"t/a", "t/a.tga", {false, true, true}},
      {"t/a.png", "t/a.tga", {false, true, true}},
      {"t/a.xyz", "t/a.xyz.tga", {false, false, true}},
      {"t/a.tga", "t/a.bmp", {false, true, true}},
  };
  for (const TCase& c : cases)
    for (std::size_t e = 0; e < std::size(kEngines); ++e) {
      SCOPED_TRACE(std::string(c.Map) + " with " + c.File + " under " + std::string(RulesOf(kEngines[e]).Name));
      TEngineScene scene(kEngines[e], c.Map, {{c.File, "image"}});
      const TShaderObj& material = scene.Materials[0];
      ASSERT_EQ(material.Textures.size(), 1u);
      EXPECT_EQ(material.Textures[0].TextureId != 0, c.FoundBy[e]);
      EXPECT_EQ(scene.ImageTexts(), (std::vector<Lines>{{c.FoundBy[e] ? "pak0:" + std::string(c.File) : ""}}));
      // tr_shader.c ParseStage: a stage whose image is not found fails the
      // whole shader, which R_FindShader then draws as its default shader.
      EXPECT_EQ(material.Failure.empty(), c.FoundBy[e]);
      EXPECT_EQ(DrawnWithDefaultImage(material, true), !c.FoundBy[e]);
    }
}

// tr_shader.c ParseStage: the first stage whose image is missing fails the
// shader; the message names the image.
TEST(EngineImageRules, AMissingImageFailsItsShader) {
  TEngineScene scene(TEngine::EnemyTerritory, "t/here.tga t/gone.tga t/also.tga", {{"t/here.tga", "image"}});
  EXPECT_EQ(scene.Materials[0].Failure, "image 't/gone.tga' not found");
  EXPECT_NE(scene.Materials[0].Textures[0].TextureId, 0u);
}

// The engines' own images (tr_image.c R_CreateBuiltinImages) are found by
// name before any file: "*white" in both, "$whiteimage" as "*white"; no file
// is looked for and the shader does not fail.
TEST(EngineImageRules, TheEnginesOwnImagesAreMadeNotLookedFor) {
  for (TEngine engine : kEngines) {
    SCOPED_TRACE(std::string(RulesOf(engine).Name));
    TEngineScene scene(engine, "*white *default $whiteimage", {});
    EXPECT_EQ(scene.Store.EngineImages, (Lines{"*white", "*default", "*white"}));
    EXPECT_TRUE(scene.Store.Loads.empty());
    EXPECT_EQ(scene.ImageTexts(), (std::vector<Lines>{{"engine:*white", "engine:*default", "engine:$whiteimage"}}));
    EXPECT_TRUE(scene.Materials[0].Failure.empty());
    for (const TShaderTexture& stage : scene.Materials[0].Textures) EXPECT_NE(stage.TextureId, 0u);
    EXPECT_FALSE(DrawnWithDefaultImage(scene.Materials[0], true));
  }
}

// Enemy Territory 2.60 refuses an image whose side is not a power of two
// (tr_image.c R_FindImageFile, CHECKPOWEROF2): the stage, so its shader,
// fails; ET: Legacy and ioquake3 resample it. The request carries each
// engine's filter (r_textureMode's default, tr_init.c R_Register).
TEST(EngineImageRules, ETRefusesAnImageWhoseSideIsNotAPowerOfTwo) {
  struct TCase {
    TEngine Engine;
    bool Refused;
    uint32_t MinFilter;
  };
  const TCase cases[] = {{TEngine::EnemyTerritory, true, 0x2701},
                         {TEngine::ETLegacy, false, 0x2701},
                         {TEngine::Quake3, false, 0x2703}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(std::string(RulesOf(c.Engine).Name));
    TEngineScene scene(c.Engine, "t/odd.tga", {{"t/odd.tga", "odd 12 x 8"}});
    ASSERT_EQ(scene.Store.Loads.size(), 1u);
    EXPECT_EQ(scene.Store.Loads[0].Request.RefuseNonPowerOfTwo, c.Refused);
    EXPECT_EQ(scene.Store.Loads[0].Request.MinFilter, c.MinFilter);
    EXPECT_EQ(scene.Resolver.Resolutions()[0].Images[0].Refused, c.Refused);
    EXPECT_EQ(scene.Materials[0].Textures[0].TextureId == 0, c.Refused);
    EXPECT_EQ(scene.Materials[0].Failure,
              c.Refused ? "image 't/odd.tga' has a side that is not a power of two: Enemy Territory refuses it"
                        : "");
  }
}

// r_picmip halves every image of a shader (tr_image.c Upload32), except those
// of a shader that says "nopicmip" or "nomipmaps" (tr_shader.c ParseShader).
TEST(EngineImageRules, TextureDetailHalvesImagesThatAllowIt) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", Shader("a", "t/a.tga") + "b\n{\nnopicmip\n{\nmap t/b.tga\n}\n}\n" +
                                                      "c\n{\nnomipmaps\n{\nmap t/c.tga\n}\n}\n")
                      .Add("t/a.tga", "a").Add("t/b.tga", "b").Add("t/c.tga", "c"));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("a", {"a"});
  scene.AddSurface("b", {"b"});
  scene.AddSurface("c", {"c"});
  scene.Resolver.Picmip = 1;
  scene.Resolver.UpdateMaterials();
  ASSERT_EQ(scene.Store.Loads.size(), 3u);
  EXPECT_EQ(scene.Store.Loads[0].Request.Picmip, 1);
  EXPECT_EQ(scene.Store.Loads[1].Request.Picmip, 0);
  EXPECT_EQ(scene.Store.Loads[2].Request.Picmip, 0);
  EXPECT_FALSE(scene.Store.Loads[2].Request.Mipmaps);
}

// Neither engine looks for an image by its bare file name beside the model
// or in the base folder: only when asked for, and an image found only so is
// marked as one the game does not find.
TEST(EngineImageRules, ImagesBesideTheModelOnlyWhenAskedFor) {
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked ? "asked for" : "by default");
    TResolutionScene scene;
    scene.WritePak0(TPk3Builder().Add("scripts/game.shader", Shader("s", "t/beside.tga t/both.tga"))
                        .Add("t/both.tga", "pak0"));
    scene.Catalogue.ScanGameShaders();
    scene.Root.WriteFile("models/beside.tga", "model");
    scene.Root.WriteFile("models/both.tga", "model");
    scene.LoadedFromFile();
    scene.AddSurface("body", {"s"});
    scene.Resolver.ImagesBesideModel = asked;
    scene.Resolver.UpdateMaterials();
    const std::vector<TStageImageSource>& images = scene.Resolver.Resolutions()[0].Images;
    ASSERT_EQ(images.size(), 2u);
    EXPECT_EQ(scene.ImageTexts(), (std::vector<Lines>{asked ? Lines{"model:beside.tga", "model:both.tga"}
                                                            : Lines{"", "pak0:t/both.tga"}}));
    EXPECT_EQ(images[0].HiddenFromGame, asked);
    EXPECT_FALSE(images[1].HiddenFromGame); // the game has its own copy
    EXPECT_EQ(scene.Materials[0].Failure.empty(), asked);
  }
}

} // namespace
