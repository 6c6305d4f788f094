#include "gfx/uTexture.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/OffscreenGL.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QBuffer>
#include <QImage>

#include <GL/gl.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>

namespace {

// A real OpenGL context (compatibility profile) current for every test.
class TextureStoreTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(GL.MakeCurrent());
    for (const char* folder : {"app/textures/BG/", "app/textures/", "app/", "app/tmp/"}) {
      Store.AddSearchFolder(Dir.Dir() + folder);
    }
  }

  void TearDown() override { Store.FreeAllTextures(); }

  struct TLevel {
    int Width = 0, Height = 0, InternalFormat = 0;
  };

  static TLevel BoundLevel(int level) {
    TLevel result;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &result.Width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &result.Height);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_INTERNAL_FORMAT, &result.InternalFormat);
    return result;
  }

  static TLevel Level(uint32_t id, int level) {
    glBindTexture(GL_TEXTURE_2D, id);
    return BoundLevel(level);
  }

  // The first texel of level 0 as R, G, B, A.
  static std::array<uint8_t, 4> FirstTexel(uint32_t id) {
    const TLevel level = Level(id, 0);
    std::vector<uint8_t> texels(static_cast<std::size_t>(level.Width) * level.Height * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    return {texels[0], texels[1], texels[2], texels[3]};
  }

  TTempDir Dir;
  TOffscreenGL GL;
  TObjTexture Store;
};

// Every image gets the game's levels, its sides rounded down to powers of
// two (100 x 60 gives 64 x 32, then 32 x 16 ... 1 x 1), sampled trilinearly.
TEST_F(TextureStoreTest, EveryImageGetsTheGamesMipmapsSampledTrilinearly) {
  QImage picture(100, 60, QImage::Format_RGB32);
  picture.fill(qRgb(0, 200, 0));
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  picture.save(&buffer, "BMP");
  const std::string tga = Dir.WriteFile("app/textures/pic.tga", SolidTga(100, 60, {1, 2, 3}));
  Dir.WriteFile("app/a.jpg", TwoBandJpeg(100, 60, 0, 200, 0, 0, 200, 0));
  Dir.WriteFile("app/b.bmp", bmp.toStdString());
  const std::pair<const char*, GLint> cases[] = {{"pic", GL_RGBA}, {"a", GL_RGB}, {"b", GL_RGB}};
  for (const auto& [name, format] : cases) {
    glDisable(GL_TEXTURE_2D);
    const uint32_t id = Store.LoadTexture(name, 1.0f);
    ASSERT_NE(id, 0u) << name;
    GLint bound = 0;
    glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    EXPECT_EQ(static_cast<uint32_t>(bound), id) << name;
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D)) << name;
    for (int level = 0; level < 7; ++level) {
      const TLevel got = BoundLevel(level);
      EXPECT_EQ(got.Width, std::max(1, 64 >> level)) << name << " level " << level;
      EXPECT_EQ(got.Height, std::max(1, 32 >> level)) << name << " level " << level;
      EXPECT_EQ(got.InternalFormat, format) << name;
    }
    GLint minFilter = 0, magFilter = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
    glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, &magFilter);
    EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_LINEAR) << name;
    EXPECT_EQ(magFilter, GL_LINEAR) << name;
  }
  EXPECT_EQ(FirstTexel(Store.LoadTexture("pic", 1.0f)), (std::array<uint8_t, 4>{1, 2, 3, 255}));
  EXPECT_EQ(Store.Loaded()[0].Name, tga);
  EXPECT_FALSE(Store.TextureHasAlpha(Store.LoadTexture("a", 1.0f)));
}

// "nomipmaps": one level at the file's own size, filtered linearly.
TEST_F(TextureStoreTest, WithoutMipmapsOneLevelOfItsOwnSize) {
  Dir.WriteFile("app/textures/pic.tga", SolidTga(100, 60, {1, 2, 3}));
  const uint32_t id = Store.LoadTexture("pic", 1.0f, {.Mipmaps = false});
  ASSERT_NE(id, 0u);
  const TLevel level = BoundLevel(0);
  EXPECT_EQ(level.Width, 100);
  EXPECT_EQ(level.Height, 60);
  EXPECT_EQ(level.InternalFormat, GL_RGBA);
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR);
  EXPECT_EQ(FirstTexel(id), (std::array<uint8_t, 4>{1, 2, 3, 255}));
}

// The engine's default image (tr_image.c R_CreateDefaultImage): ioquake3's
// 16 x 16 texels of 32 (alpha too) framed by one texel of white; Enemy
// Territory's (2.60 and ET: Legacy) black, alpha 0, framed by two texels of
// orange (255, 128, 0).
TEST_F(TextureStoreTest, TheDefaultImageIsTheEnginesBox) {
  struct TCase {
    const char* Engine;
    TBoxImage Look;
    std::array<uint8_t, 4> Edge, Inside;
    std::pair<int, int> InnerEdge; // a texel of the border's second ring
  };
  const TCase cases[] = {
      {"ioquake3", {16, {32, 32, 32, 32}, {255, 255, 255, 255}, 1}, {255, 255, 255, 255}, {32, 32, 32, 32}, {1, 7}},
      {"Enemy Territory", {16, {0, 0, 0, 0}, {255, 128, 0, 255}, 2}, {255, 128, 0, 255}, {0, 0, 0, 0}, {1, 7}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Engine);
    const uint32_t id = Store.DefaultImage(c.Look);
    ASSERT_NE(id, 0u);
    EXPECT_EQ(Store.EngineImage("*default", c.Look), id);
    EXPECT_TRUE(Store.Loaded().empty()); // not a file: no cache entry
    glBindTexture(GL_TEXTURE_2D, id);
    std::vector<uint8_t> texels(16 * 16 * 4);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
    const auto texel = [&](int x, int y) {
      const std::size_t at = static_cast<std::size_t>(y * 16 + x) * 4;
      return std::array<uint8_t, 4>{texels[at], texels[at + 1], texels[at + 2], texels[at + 3]};
    };
    for (const auto& [x, y] : {std::pair{0, 0}, {15, 7}, {7, 0}, {0, 15}, {15, 15}}) EXPECT_EQ(texel(x, y), c.Edge);
    for (const auto& [x, y] : {std::pair{7, 7}, {4, 11}}) EXPECT_EQ(texel(x, y), c.Inside);
    EXPECT_EQ(texel(c.InnerEdge.first, c.InnerEdge.second), c.Look.BorderWidth == 2 ? c.Edge : c.Inside);
    EXPECT_EQ(BoundLevel(4).Width, 1);
  }
  const uint32_t id = Store.DefaultImage(cases[0].Look);
  Store.FreeAllTextures();
  EXPECT_FALSE(glIsTexture(id));
  EXPECT_NE(Store.DefaultImage(cases[0].Look), 0u);
}

// The engines' own images by name (tr_image.c R_CreateBuiltinImages):
// "*white" is 8 x 8 white; a name they do not make gives nothing.
TEST_F(TextureStoreTest, TheEnginesOwnImagesAreMadeByName) {
  const uint32_t white = Store.EngineImage("*white", {});
  ASSERT_NE(white, 0u);
  EXPECT_EQ(Level(white, 0).Width, 8);
  EXPECT_EQ(FirstTexel(white), (std::array<uint8_t, 4>{255, 255, 255, 255}));
  EXPECT_EQ(Store.EngineImage("*white", {}), white);
  EXPECT_EQ(Store.EngineImage("*nothing", {}), 0u);
  Store.FreeTexture(white); // not a file's texture: stays
  EXPECT_TRUE(glIsTexture(white));
}

// Per engine (tr_image.c): Enemy Territory 2.60 refuses an image whose side
// is not a power of two (CHECKPOWEROF2 in R_FindImageFile); r_picmip halves
// an image after its sides are made powers of two (Upload32); the
// minification filter is r_textureMode's.
TEST_F(TextureStoreTest, TheEnginesOptionsRefuseHalveAndFilter) {
  Dir.WriteFile("app/textures/odd.tga", SolidTga(12, 8, {1, 2, 3}));
  Dir.WriteFile("app/textures/even.tga", SolidTga(16, 8, {1, 2, 3}));
  EXPECT_EQ(Store.LoadTexture("odd", 1.0f, {.RefuseNonPowerOfTwo = true}), 0u);
  EXPECT_TRUE(Store.LastRefused());
  EXPECT_TRUE(Store.Loaded().empty());
  // Resampled by the others: 12 x 8 becomes 8 x 8.
  const uint32_t resampled = Store.LoadTexture("odd", 1.0f);
  EXPECT_FALSE(Store.LastRefused());
  EXPECT_EQ(Level(resampled, 0).Width, 8);
  const uint32_t halved = Store.LoadTexture("even", 1.0f, {.MinFilter = GL_LINEAR_MIPMAP_NEAREST, .Picmip = 1});
  ASSERT_NE(halved, 0u);
  EXPECT_EQ(Level(halved, 0).Width, 8);
  EXPECT_EQ(Level(halved, 0).Height, 4);
  EXPECT_EQ(Level(halved, 3).Width, 1);
  GLint minFilter = 0;
  glGetTexParameteriv(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, &minFilter);
  EXPECT_EQ(minFilter, GL_LINEAR_MIPMAP_NEAREST);
}

TEST_F(TextureStoreTest, TheLookupOrderDecidesWhichFileBecomesTheTexture) {
  // A TGA in the extraction folder comes before a BMP in the sky folder.
  const std::string tga = Dir.WriteFile("app/tmp/models/x/body.tga", SolidTga(8, 5, {9, 9, 9}));
  Dir.WriteFile("app/textures/BG/models/x/body.bmp", "not even a bitmap");
  const uint32_t id = Store.LoadTexture("models/x/body", 1.0f);
  ASSERT_NE(id, 0u);
  EXPECT_EQ(Level(id, 0).Width, 8);
  EXPECT_EQ(Store.Loaded().at(0).Name, tga);
}

// The material resolver hands over names as spelled on disk, but shader and
// skin texts were written for a file system that ignores case: the store finds
// the file whatever the letter case of its name, given whole or in a search
// folder, and decodes it.
TEST_F(TextureStoreTest, AnImageIsFoundInAnotherLetterCase) {
  struct Case {
    const char* file;
    std::string asked;
  } cases[] = {
      {"app/tmp/models/x/Body.tga", "models/x/BODY.TGA"},
      {"app/tmp/models/x/skin.JPG", Dir.Dir() + "app/tmp/models/x/Skin.jpg"},
      {"app/textures/face.Tga", "FACE"},
  };
  int side = 2;
  for (const Case& c : cases) {
    const bool jpeg = std::string(c.file).ends_with("JPG");
    const std::string file = Dir.WriteFile(
        c.file, jpeg ? JpegFile(side, side, std::vector<uint8_t>(side * side * 3, 9))
                     : SolidTga(static_cast<uint16_t>(side), static_cast<uint16_t>(side), {9, 9, 9}));
    const uint32_t id = Store.LoadTexture(c.asked, 1.0f);
    ASSERT_NE(id, 0u) << c.asked;
    EXPECT_EQ(Level(id, 0).Width, side) << c.asked;
    EXPECT_EQ(Store.Loaded().back().Name, file) << c.asked;
    side *= 2;
  }
}

TEST_F(TextureStoreTest, TheCacheIsKeyedByTheResolvedName) {
  const std::string file = Dir.WriteFile("app/textures/pic.tga", SolidTga(4, 4, {1, 2, 3}));
  const uint32_t first = Store.LoadTexture("pic", 1.0f);
  ASSERT_NE(first, 0u);
  // Loading again decodes nothing: the changed file is not read.
  Dir.WriteFile("app/textures/pic.tga", SolidTga(8, 8, {1, 2, 3}));
  EXPECT_EQ(Store.LoadTexture("pic", 1.0f), first);
  EXPECT_EQ(Store.LoadTexture(file, 1.0f), first);
  EXPECT_EQ(Store.Loaded().size(), 1u);
  EXPECT_EQ(Level(first, 0).Width, 4);
  // Letter case is resolved to the file's own name, so it shares the entry.
  EXPECT_EQ(Store.LoadTexture(Dir.Dir() + "app/textures/PIC.TGA", 1.0f), first);
  // Another way of writing the same path is another key: a second texture.
  const uint32_t second = Store.LoadTexture(Dir.Dir() + "app//textures/pic.tga", 1.0f);
  EXPECT_NE(second, 0u);
  EXPECT_NE(second, first);
  EXPECT_EQ(Store.Loaded().size(), 2u);
  EXPECT_EQ(Level(second, 0).Width, 8);
}

TEST_F(TextureStoreTest, TheScaleBrightensOnlyWhatThisCallDecodes) {
  Dir.WriteFile("app/a.tga", SolidTga(1, 1, {100, 50, 25}));
  Dir.WriteFile("app/b.tga", SolidTga(1, 1, {128, 64, 32}));
  const uint32_t a = Store.LoadTexture("a", -2.0f);
  EXPECT_EQ(FirstTexel(a), (std::array<uint8_t, 4>{200, 100, 50, 255}));
  // A cached name keeps the texture made with the earlier factor.
  EXPECT_EQ(Store.LoadTexture("a", 1.0f), a);
  EXPECT_EQ(FirstTexel(a), (std::array<uint8_t, 4>{200, 100, 50, 255}));
  EXPECT_EQ(FirstTexel(Store.LoadTexture("b", 1.0f)), (std::array<uint8_t, 4>{128, 64, 32, 255}));
}

TEST_F(TextureStoreTest, FreeingRemovesEntriesAndTheirTextures) {
  Dir.WriteFile("app/a.tga", SolidTga(2, 2, {1, 1, 1}));
  Dir.WriteFile("app/b.tga", SolidTga(2, 2, {2, 2, 2}));
  Dir.WriteFile("app/c.tga", SolidTga(2, 2, {3, 3, 3}));
  const uint32_t a = Store.LoadTexture("a", 1.0f);
  const uint32_t b = Store.LoadTexture("b", 1.0f);
  const uint32_t c = Store.LoadTexture("c", 1.0f);

  Store.FreeTexture(0);
  Store.FreeTexture(c + b + a + 1000);  // not in the cache
  ASSERT_EQ(Store.Loaded().size(), 3u);

  Store.FreeTexture(b);
  ASSERT_EQ(Store.Loaded().size(), 2u);
  EXPECT_EQ(Store.Loaded()[0].TextureId, a);
  EXPECT_EQ(Store.Loaded()[1].TextureId, c);
  EXPECT_FALSE(glIsTexture(b));
  EXPECT_TRUE(glIsTexture(a));

  // After FreeAllTextures a name is decoded from its file again.
  Dir.WriteFile("app/a.tga", SolidTga(8, 2, {1, 1, 1}));
  Store.FreeAllTextures();
  EXPECT_TRUE(Store.Loaded().empty());
  EXPECT_FALSE(glIsTexture(a));
  EXPECT_FALSE(glIsTexture(c));
  EXPECT_EQ(Store.Folders().size(), 4u);
  const uint32_t again = Store.LoadTexture("a", 1.0f);
  ASSERT_NE(again, 0u);
  EXPECT_EQ(Level(again, 0).Width, 8);
}

TEST_F(TextureStoreTest, AlphaFollowsTheDecoder) {
  Dir.WriteFile("app/rgba.tga", UncompressedTga(1, 1, {{1, 2, 3, 255}}, true));
  Dir.WriteFile("app/rgb.tga", SolidTga(1, 1, {1, 2, 3}));
  const uint32_t rgba = Store.LoadTexture("rgba", 1.0f);
  const uint32_t rgb = Store.LoadTexture("rgb", 1.0f);
  EXPECT_TRUE(Store.TextureHasAlpha(rgba));  // 32 bits count as alpha, even when opaque
  EXPECT_FALSE(Store.TextureHasAlpha(rgb));
  EXPECT_FALSE(Store.TextureHasAlpha(0));
  EXPECT_FALSE(Store.TextureHasAlpha(rgba + rgb + 1000));
}

TEST_F(TextureStoreTest, FailuresGiveZeroAndLeaveTheCacheAlone) {
  Dir.WriteFile("app/short.tga", SolidTga(4, 4, {1, 2, 3}).substr(0, 30));
  Dir.WriteFile("app/broken.jpg", std::string(100, 'j'));
  Dir.WriteFile("app/pic.raw", SolidTga(1, 1, {1, 2, 3}));
  Dir.WriteFile("app/pic.png", SolidTga(1, 1, {1, 2, 3}));
  for (const char* name : {"missing", "short", "broken", "pic.raw", "pic.png", "short.jpg"}) {
    EXPECT_EQ(Store.LoadTexture(name, 1.0f), 0u) << name;
  }
  EXPECT_TRUE(Store.Loaded().empty());
}

TEST_F(TextureStoreTest, AnUnreadableBitmapRaisesItsError) {
  Dir.WriteFile("app/bad.bmp", "BM this is not a bitmap");
  try {
    Store.LoadTexture("bad", 1.0f);
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "Bitmap image is not valid");
  }
  EXPECT_TRUE(Store.Loaded().empty());
}

}  // namespace
