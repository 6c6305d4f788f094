#pragma once
// A real OpenGL context drawing offscreen at 101 x 101 pixels, with the
// camera 100 units in front of the origin: the view shows 50 units to each
// side, so a model point (x, y, 0) lands near pixel (50 + x, 50 - y) of the
// picture (top row first), and the origin exactly on pixel (50, 50).

#include "gfx/uOpenGL.h"
#include "gfx/uSkyBox.h"
#include "tests/support/Pixels.h"
#include "tests/support/TgaWriter.h"
#include "tests/view/render/ModelFixture.h"
#include "view/uRenderer.h"

#include <GL/gl.h>

#include <QImage>

#include <optional>
#include <vector>

#include <gtest/gtest.h>

class TRenderTest : public ::testing::Test {
protected:
  static constexpr int kSize = 101;

  void SetUp() override {
    FOGL.Resize(kSize, kSize);
    FOGL.InitContext(nullptr);
    ASSERT_TRUE(FOGL.IsReady());
    FUnits = FOGL.ReadTextureUnits();
    FOGL.FCamera->Position = Vector(0, 0, 100);
    FOGL.FCamera->Target = VectorZero();
  }

  // The frame of FModel and FItems; nothing drawn unless active.
  QImage Draw(bool active = true) {
    FItems.insert(FItems.begin(), TDrawItem{.Model = &FModel, .Materials = &FMaterials, .Effects = &FEffects, .Pose = {FFrame, FNextFrame, FFraction}});
    TGameLight light = FLight;
    light.On = FLighting;
    DrawFrame(FOGL, {.Items = FItems,
                     .View = FView,
                     .GameCamera = FGameCamera ? &*FGameCamera : nullptr,
                     .ShaderTime = FTime,
                     .Light = light,
                     .DefaultImage = FDefaultImage,
                     .ShowTags = FShowTags,
                     .TextureUnitCount = FUnits,
                     .ViewActive = active});
    FItems.erase(FItems.begin());
    return FOGL.ReadFrame();
  }

  TOGL FOGL;
  THeader FModel{};
  TShaderFileObj FMaterials;
  TMaterialEffects FEffects;
  TViewState FView;
  int32_t FFrame = 0;
  int32_t FNextFrame = 0;
  float FFraction = 0;
  double FTime = 0;
  bool FLighting = false;
  TGameLight FLight;                    // its levels and overbright; On follows FLighting
  // The engine's default image: ioquake3's grey unless a test asks for another.
  TDefaultImage FDefaultImage = RulesOf(TEngine::Quake3).DefaultImage;
  std::optional<TGameCamera> FGameCamera;
  // Models drawn after FModel, in the same frame.
  std::vector<TDrawItem> FItems;
  bool FShowTags = false;
  int32_t FUnits = 0;
};

// A model drawn in the same frame as the fixture's, without effects.
inline TDrawItem Item(const THeader& model, const TShaderFileObj& materials) {
  TDrawItem item;
  item.Model = &model;
  item.Materials = &materials;
  return item;
}


// A square from (x0, y0) to (x1, y1) at z, as two triangles whose corners run
// clockwise on the screen (the front faces) or counter-clockwise.
inline std::vector<TMD3Vertex> SquareCorners(float x0, float y0, float x1, float y1, float z = 0) {
  return {V(x0, y1, z), V(x1, y1, z), V(x1, y0, z), V(x0, y0, z)};
}
inline std::vector<TMD3Triangle> ClockwiseSquare() { return {{{0, 1, 2}}, {{0, 2, 3}}}; }
inline std::vector<TMD3Triangle> CounterClockwiseSquare() { return {{{2, 1, 0}}, {{3, 2, 0}}}; }

// A texture made directly in the context, bottom row first as OpenGL takes
// it, sampled without filtering; with alpha when any pixel is not opaque.
inline GLuint MakeTexture(TOGL& ogl, int width, int height, const std::vector<TRgba>& pixels) {
  ogl.MakeCurrent();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, width, height, 0, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  return name;
}

// A 1 x 1 texture of one colour.
inline GLuint SolidTexture(TOGL& ogl, TRgb colour, uint8_t alpha = 255) {
  return MakeTexture(ogl, 1, 1,
                     {{static_cast<uint8_t>(colour.R), static_cast<uint8_t>(colour.G), static_cast<uint8_t>(colour.B), alpha}});
}
