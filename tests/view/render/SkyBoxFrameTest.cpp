#include "tests/view/render/RenderFixture.h"

#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <GL/gl.h>

#include <filesystem>

namespace {

constexpr const char* kFaces[6] = {"Left", "Right", "Bottom", "Top", "Front", "Back"};

class TSkyFrame : public TRenderTest {
protected:
  void SetUp() override {
    TRenderTest::SetUp();
    FOGL.FTextureStore->AddSearchFolder(FDir.Dir());
  }

  // Six 4 x 4 faces: the lower two rows in lower[i], the upper two in upper[i].
  void WriteFaces(const TRgb (&lower)[6], const TRgb (&upper)[6]) {
    for (int face = 0; face < 6; ++face) {
      std::vector<TRgba> pixels;
      for (int row = 0; row < 4; ++row) {
        const TRgb& c = row < 2 ? lower[face] : upper[face];
        for (int column = 0; column < 4; ++column)
          pixels.push_back({static_cast<uint8_t>(c.R), static_cast<uint8_t>(c.G), static_cast<uint8_t>(c.B), 255});
      }
      FDir.WriteFile(std::string("sky") + kFaces[face] + ".tga", UncompressedTga(4, 4, pixels));
    }
  }

  void WriteSolidFaces(const TRgb (&colours)[6]) { WriteFaces(colours, colours); }

  bool LoadAndShow() {
    const bool loaded = FOGL.FSkyBox->LoadSkyBox("sky");
    FOGL.FSkyBox->SetShown(loaded);
    return loaded;
  }

  TTempDir FDir;
};

constexpr TRgb kFaceColours[6] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {200, 200, 0}, {0, 200, 200}, {200, 0, 200}};

TEST_F(TSkyFrame, SkyIsDrawnBehindTheModel) {
  WriteSolidFaces(kFaceColours);
  ASSERT_TRUE(LoadAndShow());
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 50, 50, kWhite));
  // Looking down -Z the Back face fills the background.
  EXPECT_TRUE(PixelIs(picture, 5, 5, kFaceColours[5]));
  EXPECT_TRUE(PixelIs(picture, 95, 95, kFaceColours[5]));
  EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

TEST_F(TSkyFrame, BoxIsCentredOnTheEye) {
  WriteSolidFaces(kFaceColours);
  ASSERT_TRUE(LoadAndShow());
  // The eye at (500, 0, 0) looking down -X sees the Left face at
  // x = 500 - 2857.1428, 2857.1428 units away.
  FOGL.FCamera->Position = Vector(500, 0, 0);
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 50, 50, kFaceColours[0]));

  FOGL.MakeCurrent();
  GLfloat depth = 0;
  glReadPixels(50, 50, 1, 1, GL_DEPTH_COMPONENT, GL_FLOAT, &depth);
  const double n = 1.0, f = 5000.0;
  const double distance = n * f / (f - depth * (f - n));
  EXPECT_NEAR(distance, 20000.0 / 7.0, 1.0);
}

TEST_F(TSkyFrame, HorizonOfTheSidesLiesAtTheEyeHeight) {
  const TRgb lower[6] = {{0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}};
  const TRgb upper[6] = {{0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}};
  WriteFaces(lower, upper);
  ASSERT_TRUE(LoadAndShow());
  FOGL.FCamera->Position = Vector(0, 40, 0); // the horizon follows the eye
  FOGL.FCamera->Target = Vector(0, 40, -1);
  for (const auto& [x, z] : {std::pair{0.0f, -1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {-1.0f, 0.0f}}) {
    SCOPED_TRACE(testing::Message() << x << ", " << z);
    FOGL.FCamera->Target = Vector(x, 40, z);
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 50, 20, upper[0]));
    EXPECT_TRUE(PixelIs(picture, 50, 80, lower[0]));
  }
}

// Under the game's camera the world stands on Z: the sky's horizon lies
// level at the eye's height whichever way the eye looks.
TEST_F(TSkyFrame, UnderTheGamesCameraTheHorizonIsLevel) {
  const TRgb lower[6] = {{0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}, {0, 0, 200}};
  const TRgb upper[6] = {{0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}, {0, 200, 0}};
  WriteFaces(lower, upper);
  ASSERT_TRUE(LoadAndShow());
  // A field of 90 degrees: the sides reach 25 pixels above and below the
  // middle, where the horizon lies.
  for (const float yaw : {0.0f, 90.0f, 180.0f, 270.0f}) {
    SCOPED_TRACE(testing::Message() << "yaw " << yaw);
    FGameCamera = TGameCamera{.Eye = Vector(100, -30, 40), .Angles = Vector(0, yaw, 0), .FovX = 90};
    const QImage picture = Draw();
    for (const int x : {20, 50, 80}) {
      EXPECT_TRUE(PixelIs(picture, x, 35, upper[0])) << x;
      EXPECT_TRUE(PixelIs(picture, x, 65, lower[0])) << x;
    }
  }
}

// Each face lies where the game puts the image of its name (tr_sky.c
// MakeSkyVec with sky_texorder: rt towards +X, lf -X, bk +Y, ft -Y, up +Z,
// dn -Z).
TEST_F(TSkyFrame, UnderTheGamesCameraEachFaceLiesWhereTheGamesDoes) {
  WriteSolidFaces(kFaceColours);
  ASSERT_TRUE(LoadAndShow());
  const struct {
    float Pitch, Yaw;
    int Face;
  } views[] = {{0, 0, 1}, {0, 180, 0}, {0, 90, 5}, {0, 270, 4}, {-90, 0, 3}, {90, 0, 2}};
  for (const auto& view : views) {
    SCOPED_TRACE(testing::Message() << "pitch " << view.Pitch << ", yaw " << view.Yaw);
    FGameCamera = TGameCamera{.Eye = Vector(0, 0, 0), .Angles = Vector(view.Pitch, view.Yaw, 0), .FovX = 60};
    EXPECT_TRUE(PixelIs(Draw(), 50, 50, kFaceColours[view.Face]));
  }
}

TEST_F(TSkyFrame, FiveOfSixFacesGiveNoSkyAndABlackBackground) {
  WriteSolidFaces(kFaceColours);
  std::filesystem::remove(FDir.Path() / "skyTop.tga");
  EXPECT_FALSE(LoadAndShow());
  EXPECT_FALSE(FOGL.FSkyBox->IsShown());
  EXPECT_EQ(FOGL.FSkyBox->List(), 0u);
  EXPECT_TRUE(FOGL.FTextureStore->Loaded().empty()); // the three faces loaded first are released
  for (const TSkyBox::TTexture& face : FOGL.FSkyBox->Faces()) {
    EXPECT_EQ(face.TextureId, 0);
    EXPECT_TRUE(face.Name.empty());
  }
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 50, 50, kWhite));
  EXPECT_TRUE(PixelIs(picture, 5, 5, kBlack));
}

TEST_F(TSkyFrame, AnUnreadableFaceImageRaisesItsErrorWithNothingHeld) {
  WriteSolidFaces(kFaceColours);
  std::filesystem::remove(FDir.Path() / "skyTop.tga");
  FDir.WriteFile("skyTop.bmp", "BM not a bitmap");
  EXPECT_THROW(FOGL.FSkyBox->LoadSkyBox("sky"), std::runtime_error);
  EXPECT_FALSE(FOGL.FSkyBox->IsShown());
  EXPECT_TRUE(FOGL.FTextureStore->Loaded().empty());
  for (const TSkyBox::TTexture& face : FOGL.FSkyBox->Faces()) EXPECT_EQ(face.TextureId, 0);
}

} // namespace
