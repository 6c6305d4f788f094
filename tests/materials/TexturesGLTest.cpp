// Resolution with the real texture store on a real OpenGL context.

#include "gfx/uTexture.h"
#include "view/uGLTextureStore.h"
#include "tests/materials/ResolutionScene.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/TgaWriter.h"

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <array>

namespace {

// Reads level 0 back from GL as RGBA and returns its first texel. The level must hold at least one
// texel, because four bytes are read without a check. The images passed here are a single colour
// or a single texel, so row order cannot affect the result. The texture stays bound afterwards.
std::array<uint8_t, 4> FirstTexel(uint32_t id) {
  glBindTexture(GL_TEXTURE_2D, id);
  GLint width = 0, height = 0;
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
  glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
  std::vector<uint8_t> texels(static_cast<std::size_t>(width) * height * 4);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
  return {texels[0], texels[1], texels[2], texels[3]};
}

class TexturesGL : public ::testing::Test {
protected:
  // Each test gets its own fixture and so its own context. A fatal failure here makes gtest skip
  // the test body, so no GL call runs without a current context.
  void SetUp() override { ASSERT_TRUE(GL.MakeCurrent()); }
  TOffscreenGL GL;
};

TEST_F(TexturesGL, ImagesFromPak0AreUploadedWithTheGammaAndTheirAlphaChoosesTheBlending) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", "s\n{\n{\nmap textures/rgb.tga\n}\n{\nmap textures/rgba.tga\n}\n}\n")
                      .Add("textures/rgb.tga", SolidTga(2, 2, {100, 150, 200}))
                      .Add("textures/rgba.tga", UncompressedTga(1, 1, {{10, 20, 30, 128}}, true)));
  // The scan has to follow WritePak0, because the script that defines "s" is inside that pak.
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("body", {"s"});
  TObjTexture textures;
  TObjTextureStore store(textures);
  TMaterialResolver resolver(scene.Model, scene.Materials, scene.Skin, scene.Catalogue, store, RulesOf(TEngine::EnemyTerritory));
  // Gamma is applied to the texels when an image is loaded, so it must be set before
  // UpdateMaterials.
  resolver.Gamma = 2.0f;
  resolver.UpdateMaterials();

  const std::vector<TShaderTexture>& stages = scene.Materials[0].Textures;
  ASSERT_EQ(stages.size(), 2u);
  ASSERT_NE(stages[0].TextureId, 0u);
  ASSERT_NE(stages[1].TextureId, 0u);
  // Doubling gives 200, 300, 400. The brightest channel is over 255, so the three are scaled by
  // 255/400 to 127, 191, 255, which keeps the hue where clamping each channel would not. An RGB
  // image reads back with alpha 255.
  EXPECT_EQ(FirstTexel(stages[0].TextureId), (std::array<uint8_t, 4>{127, 191, 255, 255}));
  EXPECT_FALSE(stages[0].HasAlpha);
  EXPECT_EQ(stages[0].BlendSrc, 774);
  EXPECT_EQ(stages[0].BlendDst, 0);
  // Doubling stays below 255 here, so nothing is scaled back. Alpha stays at 128 because gamma
  // leaves it alone.
  EXPECT_EQ(FirstTexel(stages[1].TextureId), (std::array<uint8_t, 4>{20, 40, 60, 128}));
  EXPECT_TRUE(stages[1].HasAlpha);
  EXPECT_EQ(stages[1].BlendSrc, 770);
  EXPECT_EQ(stages[1].BlendDst, 771);
  const std::vector<TStageImageSource>& images = resolver.Resolutions()[0].Images;
  ASSERT_EQ(images.size(), 2u);
  EXPECT_EQ(StageImageText(images[0]), "pak0:textures/rgb.tga");
  EXPECT_EQ(StageImageText(images[1]), "pak0:textures/rgba.tga");

  // The next update deletes them first, so the new gamma reaches the images.
  resolver.Gamma = 1.0f;
  resolver.UpdateMaterials();
  // The id is fetched again through the scene because the update replaced the stage's texture; the
  // ids checked above are stale by now.
  EXPECT_EQ(FirstTexel(scene.Materials[0].Textures[0].TextureId), (std::array<uint8_t, 4>{100, 150, 200, 255}));
  // Two entries rather than four show that the first update's textures left the list.
  EXPECT_EQ(textures.Loaded().size(), 2u);
  // Freed here while the fixture's context still exists.
  textures.FreeAllTextures();
}

TEST_F(TexturesGL, AnimMapFramesBecomeTexturesWithTheGammaAndAreFreedWithTheStages) {
  TResolutionScene scene;
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", "s\n{\n{\nanimmap 2 textures/f1.tga textures/f2.tga\n}\n}\n")
                      .Add("textures/f1.tga", SolidTga(2, 2, {10, 20, 30}))
                      .Add("textures/f2.tga", SolidTga(2, 2, {128, 64, 32})));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("body", {"s"});
  TObjTexture textures;
  TObjTextureStore store(textures);
  TMaterialResolver resolver(scene.Model, scene.Materials, scene.Skin, scene.Catalogue, store, RulesOf(TEngine::EnemyTerritory), scene.Effects);
  resolver.Gamma = 2.0f;
  resolver.UpdateMaterials();

  const TStageEffects* stage = StageEffectsOf(scene.Effects, scene.Materials, 0, 0);
  ASSERT_NE(stage, nullptr);
  // A copy, not a reference: FreeMaterialTextures empties the stage's list, and ids[1] is still
  // needed afterwards to ask GL about the deleted texture.
  const std::vector<uint32_t> ids = stage->AnimMap.TextureIds;
  ASSERT_EQ(ids.size(), 2u);
  // The first frame doubles as the stage's ordinary texture, so both places hold one id and it
  // must be released only once.
  EXPECT_EQ(ids[0], scene.Materials[0].Textures[0].TextureId);
  ASSERT_TRUE(glIsTexture(ids[1]));
  // The brightest channel ends at white.
  EXPECT_EQ(FirstTexel(ids[1]), (std::array<uint8_t, 4>{255, 127, 63, 255}));
  // At 2 frames a second, 0.75 s is 1.5 frames in, which falls in the second frame, index 1.
  EXPECT_EQ(AnimMapTexture(*stage, ids[0], 0.75), ids[1]);

  resolver.FreeMaterialTextures();
  EXPECT_FALSE(glIsTexture(ids[1]));
  // An empty list shows that the shared first frame went too, not just the extra one.
  EXPECT_TRUE(textures.Loaded().empty());
  EXPECT_TRUE(scene.Effects[0].Stages[0].AnimMap.TextureIds.empty());
}

} // namespace

namespace {

// Counts mipmap levels by asking for each width until GL reports 0 for an undefined level. Width
// starts at 1 only to enter the loop. The final query is counted as well, hence the minus one:
// widths 4, 2, 1, 0 make four queries and three levels.
int LevelCount(uint32_t id) {
  glBindTexture(GL_TEXTURE_2D, id);
  int levels = 0;
  for (GLint width = 1; width > 0; ++levels) glGetTexLevelParameteriv(GL_TEXTURE_2D, levels, GL_TEXTURE_WIDTH, &width);
  return levels - 1;
}

} // namespace

// A model writes "models/redArmor", the script "models/RedArmor": the game
// finds it, letter case aside. Its "nomipmaps" keeps the image to one level;
// the image of a shader without it gets the game's mipmaps.
TEST_F(TexturesGL, ShaderNamesMatchIgnoringCaseAndNoMipMapsKeepsOneLevel) {
  TResolutionScene scene;
  // The images are 4 x 4 because a 1 x 1 image has a single level with or without mipmaps and
  // would prove nothing.
  scene.WritePak0(TPk3Builder()
                      .Add("scripts/game.shader", "models/RedArmor\n{\nnoMipMaps\n{\nmap textures/a.tga\n}\n}\n"
                                                  "models/plain\n{\n{\nmap textures/b.tga\n}\n}\n")
                      .Add("textures/a.tga", SolidTga(4, 4, {100, 150, 200}))
                      .Add("textures/b.tga", SolidTga(4, 4, {10, 20, 30})));
  scene.Catalogue.ScanGameShaders();
  scene.AddSurface("armor", {"models/redArmor"});
  scene.AddSurface("plain", {"MODELS/Plain"});
  TObjTexture textures;
  TObjTextureStore store(textures);
  TMaterialResolver resolver(scene.Model, scene.Materials, scene.Skin, scene.Catalogue, store, RulesOf(TEngine::EnemyTerritory), scene.Effects);
  resolver.UpdateMaterials();

  ASSERT_EQ(scene.Materials.size(), 2u);
  for (const TShaderObj& material : scene.Materials) {
    ASSERT_EQ(material.Textures.size(), 1u);
    ASSERT_NE(material.Textures[0].TextureId, 0u);
    // Source is a set of flags, so only this bit is tested. It shows that the name led to a script
    // entry despite the different letter case.
    EXPECT_TRUE(material.Source & sfShader);
  }
  // Materials follow the order of the AddSurface calls: 0 is "armor", 1 is "plain".
  EXPECT_EQ(LevelCount(scene.Materials[0].Textures[0].TextureId), 1);
  EXPECT_EQ(LevelCount(scene.Materials[1].Textures[0].TextureId), 3); // 4 x 4, 2 x 2, 1 x 1
  textures.FreeAllTextures();
}
