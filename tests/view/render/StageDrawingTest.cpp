// How the stages of a material are drawn, read back from real frames: each
// case is a few squares facing the camera with their stages and effects, and
// the colours expected at chosen pixels.

#include "materials/uShaderParser.h"
#include "tests/support/TempDir.h"
#include "tests/view/render/RenderFixture.h"

#include <GL/gl.h>

#include <map>
#include <optional>
#include <tuple>

namespace {

// The images the cases draw with, made in the context before each case.
enum class ETex {
  None, Red, Blue, White, Grey, Lime, GreenHalf, GreenLow, GreenClear, Dusk, RedBlue, WhiteSmooth, RedOverBlue, Checker
};

const std::map<ETex, TRgba> kTexels = {
    {ETex::Red, {255, 0, 0, 255}},       {ETex::Blue, {0, 0, 200, 255}},  {ETex::White, {255, 255, 255, 255}},
    {ETex::Grey, {200, 200, 200, 255}},  {ETex::Lime, {128, 255, 0, 255}}, {ETex::GreenHalf, {0, 255, 0, 128}},
    {ETex::GreenLow, {0, 255, 0, 100}},  {ETex::GreenClear, {0, 255, 0, 0}}, {ETex::Dusk, {40, 80, 120, 255}},
};
// RedBlue: two texels side by side, red where s < 0.5, blue beyond.
// WhiteSmooth: one white texel filtered linearly, as the program's images
// are, so that what lies beyond its edge shows.
const std::vector<TRgba> kRedBlue = {{255, 0, 0, 255}, {0, 0, 200, 255}};
// RedOverBlue: one column, red on top of blue (rows bottom first).
const std::vector<TRgba> kRedOverBlue = {{0, 0, 200, 255}, {255, 0, 0, 255}};
// Checker: 64 x 64 single texels of black and white, loaded through the
// texture store as every image of a model is.
std::string CheckerTga() {
  std::vector<TRgba> texels;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) texels.push_back((x + y) % 2 == 0 ? TRgba{255, 255, 255, 255} : TRgba{0, 0, 0, 255});
  return UncompressedTga(64, 64, texels);
}

// A stage: its record as material resolution leaves it, its effects.
struct TStageFixture {
  ETex Texture = ETex::None;
  TShaderTexture Record;
  TStageEffects Effects;

  // An alphaFunc line of the stage: the record shows it, the drawing uses it.
  TStageFixture& AlphaFunc(uint8_t code) {
    Record.AlphaFunc = code;
    Effects.AlphaFunc = code;
    return *this;
  }
  // The record's code without a line of the stage's own: carried on from an
  // earlier stage, or from qer_alphaFunc.
  TStageFixture& RecordedAlphaFunc(uint8_t code) {
    Record.AlphaFunc = code;
    return *this;
  }
  TStageFixture& Cull(uint8_t code) {
    Record.Cull = code;
    return *this;
  }
  // A stage naming an image that was not found.
  TStageFixture& Missing() {
    Record.Name = "textures/missing.tga";
    Texture = ETex::None;
    return *this;
  }
  TStageFixture& Clamped() {
    Record.Clamp = true;
    return *this;
  }
  TStageFixture& DepthWrite() {
    Effects.DepthWrite = true;
    return *this;
  }
  TStageFixture& RgbGen(ERgbGen kind) {
    Effects.RgbGen.Kind = kind;
    return *this;
  }
  template <class F>
  TStageFixture& With(F change) {
    change(Effects);
    return *this;
  }
  // animMap: the frames' images at a frequency; the first is the stage's.
  TStageFixture& AnimMap(float frequency, std::vector<ETex> frames) {
    Effects.AnimMap.Frequency = frequency;
    for (std::size_t i = 0; i < frames.size(); ++i) Effects.AnimMap.Frames.push_back("frame" + std::to_string(i));
    Texture = frames.front();
    AnimFrames = std::move(frames);
    return *this;
  }
  std::vector<ETex> AnimFrames;
};

TWave Wave(EWaveFunc func, float base, float amplitude, float phase, float frequency) {
  return {func, base, amplitude, phase, frequency};
}

TTcMod TcMod(ETcMod kind, float s, float t) {
  TTcMod mod;
  mod.Kind = kind;
  mod.S = s;
  mod.T = t;
  return mod;
}

// A stage without blendfunc: texture creation leaves the filter factors of an
// image without alpha in its record.
TStageFixture Opaque(ETex texture) {
  TStageFixture stage;
  stage.Texture = texture;
  stage.Record.BlendSrc = GL_DST_COLOR;
  stage.Record.BlendDst = GL_ZERO;
  return stage;
}

TStageFixture Blended(ETex texture, GLenum source, GLenum destination) {
  TStageFixture stage;
  stage.Texture = texture;
  stage.Record.BlendSrc = static_cast<int32_t>(source);
  stage.Record.BlendDst = static_cast<int32_t>(destination);
  stage.Effects.BlendFunc = true;
  return stage;
}
TStageFixture Add(ETex texture) { return Blended(texture, GL_ONE, GL_ONE); }
TStageFixture Filter(ETex texture) { return Blended(texture, GL_DST_COLOR, GL_ZERO); }
TStageFixture Blend(ETex texture) { return Blended(texture, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA); }

TStageFixture LightMap() {
  TStageFixture stage = Filter(ETex::None);
  stage.Record.Name = "$lightmap";
  stage.Record.LightMap = true;
  return stage;
}

// A square facing the camera at depth z, texture coordinates running from
// (0, 0) at its upper left to (1, 1) at its lower right.
struct TBox {
  float X0, Y0, X1, Y1, Z;
  std::vector<TStageFixture> Stages;
  bool Scripted = true;  // false: an image found without a shader, no effects record
  uint16_t Normal = 0;   // packed: 0 faces the camera, 128 faces away
  std::vector<TDeform> Deforms;
  bool Reversed = false;     // its corners run counter-clockwise on the screen: its back side shows
  bool NothingFound = false; // neither a shader nor an image was found for it
  bool FacingX = false;      // in the plane x = 0 facing +x (X0..X1 along y, Y0..Y1 along z)
};

TBox Back(std::vector<TStageFixture> stages) { return {-30, -30, 30, 30, 0, std::move(stages), true, 0, {}}; }
TBox Front(std::vector<TStageFixture> stages) { return {-10, -10, 10, 10, 10, std::move(stages), true, 0, {}}; }

struct TProbe {
  int X, Y;
  TRgb Colour;
};

// Pixels: (50, 50) is inside both boxes, (75, 50) inside the back box only,
// (5, 5) the background.
struct TPixelCase {
  const char* Name;
  std::vector<TBox> Boxes;
  std::vector<TProbe> Probes;
  TRgb Background = kBlack;
  bool Lighting = false;
  double Time = 0; // the shader clock
  TGameLight Light{}; // the levels, the direction, overbright (On follows Lighting)
  bool Upright = false; // the view with Z up and X towards the viewer
};

class TStageDrawing : public TRenderTest {
protected:
  void Build(const TPixelCase& c) {
    std::vector<TSurface> surfaces;
    FMaterials.clear();
    FEffects.clear();
    for (const TBox& box : c.Boxes) {
      const std::vector<TMD3Vertex> corners =
          box.FacingX ? std::vector<TMD3Vertex>{V(0, box.X0, box.Y1), V(0, box.X1, box.Y1), V(0, box.X1, box.Y0),
                                                V(0, box.X0, box.Y0)}
                      : SquareCorners(box.X0, box.Y0, box.X1, box.Y1, box.Z);
      TSurface surface = MakeSurface({corners}, box.Reversed ? CounterClockwiseSquare() : ClockwiseSquare());
      surface.TexCoords = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
      for (TMD3Vertex& vertex : surface.Vertices) vertex.Normal = box.Normal;
      surfaces.push_back(surface);
      TShaderObj material{sfShader, {}, {}, {}};
      TShaderEffects effects;
      effects.Deforms = box.Deforms;
      for (const TStageFixture& stage : box.Stages) {
        TShaderTexture record = stage.Record;
        record.TextureId = Texture(stage.Texture);
        material.Textures.push_back(record);
        effects.Stages.push_back(stage.Effects);
        for (const ETex frame : stage.AnimFrames) effects.Stages.back().AnimMap.TextureIds.push_back(Texture(frame));
      }
      if (!box.Scripted) {
        material.Source = sfTexture;
        effects.Stages.clear();
      }
      if (box.NothingFound) {
        material = TShaderObj{};
        effects = TShaderEffects{};
        effects.LookedUp = true;
      }
      FMaterials.push_back(material);
      FEffects.push_back(effects);
    }
    FModel = MakeModel(1, surfaces);
    FLighting = c.Lighting;
    FLight = c.Light;
    FTime = c.Time;
    FView.Upright = c.Upright;
    FOGL.MakeCurrent();
    glClearColor(c.Background.R / 255.0f, c.Background.G / 255.0f, c.Background.B / 255.0f, 0.0f);
  }

  GLuint Texture(ETex texture) {
    if (texture == ETex::None) return 0;
    auto [it, made] = FTextures.try_emplace(texture, 0);
    if (made)
      it->second = texture == ETex::RedBlue       ? MakeTexture(FOGL, 2, 1, kRedBlue)
                   : texture == ETex::RedOverBlue ? MakeTexture(FOGL, 1, 2, kRedOverBlue)
                   : texture == ETex::WhiteSmooth ? MakeTexture(FOGL, 1, 1, {{255, 255, 255, 255}})
                   : texture == ETex::Checker
                       ? FOGL.FTextureStore->LoadTexture(FFiles.WriteFile("checker.tga", CheckerTga()), 1.0f)
                       : MakeTexture(FOGL, 1, 1, {kTexels.at(texture)});
    if (made && texture == ETex::WhiteSmooth) {
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
      glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    }
    return it->second;
  }

  void Check(const TPixelCase& c) {
    SCOPED_TRACE(c.Name);
    Build(c);
    const QImage picture = Draw();
    for (const TProbe& probe : c.Probes) EXPECT_TRUE(PixelIs(picture, probe.X, probe.Y, probe.Colour));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
  }

  std::map<ETex, GLuint> FTextures;
  TTempDir FFiles;
};

constexpr TRgb kRed{255, 0, 0}, kBlue{0, 0, 200}, kRedAndBlue{255, 0, 200};
// The game's ambient level alone (150 + 32) on a surface facing away from
// the light.
constexpr TRgb kUnlitSide{182, 182, 182};

// The moving materials the table looks at, at several moments each.
std::vector<TBox> Scrolling() {
  return {Back({Opaque(ETex::RedBlue).With([](TStageEffects& e) { e.TcMods.push_back(TcMod(ETcMod::Scroll, 0.25f, 0)); })})};
}
std::vector<TBox> Pulsing() {
  return {Back({Opaque(ETex::White).With([](TStageEffects& e) {
    e.RgbGen.Kind = ERgbGen::Wave;
    e.RgbGen.Wave = Wave(EWaveFunc::Sin, 0.5f, 0.5f, 0, 1);
  })})};
}
std::vector<TBox> Flickering() { return {Back({Opaque(ETex::Red).AnimMap(2, {ETex::Red, ETex::Blue, ETex::Lime})})}; }
std::vector<TBox> Blinking() {
  return {Back({Opaque(ETex::Red)}), Front({Blend(ETex::Blue).With([](TStageEffects& e) {
            e.AlphaGen.Kind = EAlphaGen::Wave;
            e.AlphaGen.Wave = Wave(EWaveFunc::Square, 0, 1, 0, 1);
          })})};
}

TEST_F(TStageDrawing, StagesCompositeAsTheGameDrawsThem) {
  const TPixelCase cases[] = {
      {"an additive box over an opaque box",
       {Back({Opaque(ETex::Red)}), Front({Add(ETex::Blue)})},
       {{50, 50, kRedAndBlue}, {75, 50, kRed}, {5, 5, kBlack}}},
      {"the additive surface listed before the opaque one still lands on it",
       {Front({Add(ETex::Blue)}), Back({Opaque(ETex::Red)})},
       {{50, 50, kRedAndBlue}, {75, 50, kRed}}},
      {"an opaque stage and an additive stage add up",
       {Back({Opaque(ETex::Red), Add(ETex::Blue)})},
       {{50, 50, kRedAndBlue}, {5, 5, kBlack}}},
      {"an additive shell over the background",
       {Front({Add(ETex::Blue)})},
       {{50, 50, {128, 0, 200}}, {5, 5, {128, 0, 0}}},
       {128, 0, 0}},
      {"blend by the image's alpha",
       {Back({Opaque(ETex::Red)}), Front({Blend(ETex::GreenHalf)})},
       {{50, 50, {127, 128, 0}}, {75, 50, kRed}}},
      {"a filter multiplies what is behind",
       {Back({Opaque(ETex::Grey)}), Front({Filter(ETex::Lime)})},
       {{50, 50, {100, 200, 0}}, {75, 50, {200, 200, 200}}}},
      {"a stage without blendfunc is opaque whatever factors its record holds",
       {Front({Opaque(ETex::Blue)})},
       {{50, 50, kBlue}, {5, 5, {128, 0, 0}}},
       {128, 0, 0}},
      {"a $lightmap stage leaves the picture as it is",
       {Back({Opaque(ETex::Red), LightMap()})},
       {{50, 50, kRed}}},
      {"alphaFunc GE128 drops texels below a half",
       {Back({Opaque(ETex::Red)}), Front({Opaque(ETex::GreenLow).AlphaFunc(3)})},
       {{50, 50, kRed}}},
      {"alphaFunc LT128 keeps them",
       {Back({Opaque(ETex::Red)}), Front({Opaque(ETex::GreenLow).AlphaFunc(2)})},
       {{50, 50, {0, 255, 0}}}},
      {"alphaFunc GT0 keeps them too",
       {Back({Opaque(ETex::Red)}), Front({Opaque(ETex::GreenLow).AlphaFunc(1)})},
       {{50, 50, {0, 255, 0}}}},
      {"a blended stage with depthWrite keeps later blended surfaces behind it out",
       {Front({Add(ETex::Blue).DepthWrite()}), Back({Add(ETex::Red)})},
       {{50, 50, kBlue}, {75, 50, kRed}}},
      {"without depthWrite they show through",
       {Front({Add(ETex::Blue)}), Back({Add(ETex::Red)})},
       {{50, 50, kRedAndBlue}, {75, 50, kRed}}},
      {"lighting shades an image found without a shader",
       {{-30, -30, 30, 30, 0, {Opaque(ETex::White)}, false, 128, {}}},
       {{50, 50, kUnlitSide}},
       kBlack,
       true},
      {"lighting shades a stage with rgbGen lightingDiffuse",
       {{-30, -30, 30, 30, 0, {Opaque(ETex::White).RgbGen(ERgbGen::LightingDiffuse)}, true, 128, {}}},
       {{50, 50, kUnlitSide}},
       kBlack,
       true},
      // Half of the ambient-lit white over half of the red behind it.
      {"a lit stage keeps its alphaGen",
       {Back({Opaque(ETex::Red)}),
        {-10, -10, 10, 10, 10,
         {Blend(ETex::White).RgbGen(ERgbGen::LightingDiffuse).With([](TStageEffects& e) {
           e.AlphaGen.Kind = EAlphaGen::Const;
           e.AlphaGen.Const = 0.5f;
         })},
         true, 128, {}}},
       {{50, 50, {218, 91, 91}}, {75, 50, kRed}},
       kBlack,
       true},
      {"a stage whose colour does not come from lighting is not shaded",
       {{-30, -30, 30, 30, 0, {Opaque(ETex::White)}, true, 128, {}}},
       {{50, 50, kWhite}},
       kBlack,
       true},
      // (35, 50) lies at s = 0.25 of the back box, (65, 50) at s = 0.75.
      {"the image as it is", {Back({Opaque(ETex::RedBlue)})}, {{35, 50, kRed}, {65, 50, kBlue}}},
      {"tcMod scroll 0.25 0 after 2 s swaps the halves",
       Scrolling(),
       {{35, 50, kBlue}, {65, 50, kRed}},
       kBlack, false, 2.0},
      {"tcMod scroll after 4 s is back where it started",
       Scrolling(),
       {{35, 50, kRed}, {65, 50, kBlue}},
       kBlack, false, 4.0},
      // (28, 50) lies at s = 0.13, (43, 50) at s = 0.38: doubled, 0.27 and 0.77.
      {"tcMod scale 2 1 repeats the image twice",
       {Back({Opaque(ETex::RedBlue).With([](TStageEffects& e) {
         e.TcMods.push_back(TcMod(ETcMod::Scale, 2, 1));
       })})},
       {{28, 50, kRed}, {43, 50, kBlue}}},
      // (35, 50) and (65, 50) lie at s = 0.25 and 0.75, scaled to 0.75 and
      // 2.25: past the middle of the one texel, and far beyond the image. A
      // clampMap stretches the image's edge; no border colour blends in.
      {"clampMap stretches the image's edge",
       {Back({Opaque(ETex::WhiteSmooth).Clamped().With([](TStageEffects& e) {
         e.TcMods.push_back(TcMod(ETcMod::Scale, 3, 3));
       })})},
       {{65, 50, kWhite}, {35, 50, kWhite}}},
      {"rgbGen wave sin 0.5 0.5 at its crest",
       Pulsing(),
       {{50, 50, kWhite}},
       {128, 0, 0}, false, 0.25},
      {"rgbGen wave sin 0.5 0.5 in its trough",
       Pulsing(),
       {{50, 50, kBlack}, {5, 5, {128, 0, 0}}},
       {128, 0, 0}, false, 0.75},
      {"rgbGen const",
       {Back({Opaque(ETex::White).With([](TStageEffects& e) {
         e.RgbGen.Kind = ERgbGen::Const;
         e.RgbGen.Const = {0.5f, 0.25f, 1};
       })})},
       {{50, 50, {128, 64, 255}}}},
      {"animMap at 2 frames a second: the first frame at 0.4 s",
       Flickering(),
       {{50, 50, kRed}},
       kBlack, false, 0.4},
      {"the second at 0.6 s",
       Flickering(),
       {{50, 50, kBlue}},
       kBlack, false, 0.6},
      {"the third at 1.2 s",
       Flickering(),
       {{50, 50, {128, 255, 0}}},
       kBlack, false, 1.2},
      {"and the first again at 1.6 s",
       Flickering(),
       {{50, 50, kRed}},
       kBlack, false, 1.6},
      {"alphaGen wave square, on",
       Blinking(),
       {{50, 50, kBlue}},
       kBlack, false, 0.25},
      {"alphaGen wave square, off",
       Blinking(),
       {{50, 50, kRed}},
       kBlack, false, 0.75},
      {"deformVertexes move shifts the surface by the wave",
       {{-10, -10, 10, 10, 0, {Opaque(ETex::Red)}, true, 0,
         {{.Kind = EDeform::Move, .Wave = Wave(EWaveFunc::Sin, 0, 20, 0, 1), .Move = {1, 0, 0}}}}},
       {{50, 50, kBlack}, {65, 50, kRed}, {35, 50, kBlack}},
       kBlack, false, 0.25},
  };
  for (const TPixelCase& c : cases) Check(c);
}

// The game's rules where its picture differed: factors naming the frame's
// alpha (the game's frame has none: it reads 1), shaders that failed, cull
// words, the alpha test of a stage's own, mipmaps, the environment map.
TEST_F(TStageDrawing, TheGamesRulesForFactorsFailuresCullingAlphaAndTextures) {
  constexpr TRgb kDefaultGrey{32, 32, 32};
  const TRgb dusk{40, 80, 120};
  // dst × (200 / 255) + dst × 1 over the dusk colour.
  const TRgb brightened{71, 143, 214};
  const auto reversed = [](TStageFixture stage) {
    return TBox{-30, -30, 30, 30, 0, {std::move(stage)}, true, 0, {}, true};
  };
  const auto scaled = [](TStageEffects& e) { e.TcMods.push_back(TcMod(ETcMod::Scale, 8, 8)); };
  const auto environment = [](TStageEffects& e) { e.TcGen.Kind = ETcGen::Environment; };
  const uint16_t towardsX = TMD3::EncodeNormal({1, 0, 0});
  const TPixelCase cases[] = {
      {"blendFunc GL_DST_COLOR GL_DST_ALPHA brightens what is behind",
       {Back({Opaque(ETex::Dusk)}), Front({Blended(ETex::Grey, GL_DST_COLOR, GL_DST_ALPHA)})},
       {{50, 50, brightened}, {75, 50, dusk}}},
      {"GL_ONE_MINUS_DST_ALPHA keeps nothing of what is behind",
       {Back({Opaque(ETex::Dusk)}), Front({Blended(ETex::Grey, GL_ONE, GL_ONE_MINUS_DST_ALPHA)})},
       {{50, 50, {200, 200, 200}}}},
      // "gl_dst_color gl_bogus": the parser records GL_ONE for the unknown name.
      {"an unknown destination factor draws as GL_ONE",
       {Back({Opaque(ETex::Dusk)}), Front({Blended(ETex::Grey, GL_DST_COLOR, GL_ONE)})},
       {{50, 50, brightened}}},
      // 60 pixels over 16 texels: (21, 50) lies on the white frame, (35, 50)
      // and (50, 50) inside it.
      {"a stage whose image is missing: the default image over the whole surface",
       {Back({Opaque(ETex::Red), Opaque(ETex::Red).Missing()})},
       {{50, 50, kDefaultGrey}, {35, 50, kDefaultGrey}, {21, 50, kWhite}, {50, 21, kWhite}, {5, 5, kBlack}}},
      {"neither a shader nor an image: the default image",
       {{-30, -30, 30, 30, 0, {}, true, 0, {}, false, true}},
       {{50, 50, kDefaultGrey}, {21, 50, kWhite}}},
      {"no cull word: the front side is drawn", {Back({Opaque(ETex::Red)})}, {{50, 50, kRed}}},
      {"no cull word: the back side is not", {reversed(Opaque(ETex::Red))}, {{50, 50, kBlack}}},
      // "cull back": the record leaves the front faces out.
      {"cull back: the front side is not drawn", {Back({Opaque(ETex::Red).Cull(kCullFront)})}, {{50, 50, kBlack}}},
      {"cull back: the back side is", {reversed(Opaque(ETex::Red).Cull(kCullFront))}, {{50, 50, kRed}}},
      // "cull front" is no word of the game: the record keeps the default.
      {"cull front: as the default", {reversed(Opaque(ETex::Red).Cull(kCullBack))}, {{50, 50, kBlack}}},
      {"cull none: the front side", {Back({Opaque(ETex::Red).Cull(kCullNone)})}, {{50, 50, kRed}}},
      {"cull none: and the back side", {reversed(Opaque(ETex::Red).Cull(kCullNone))}, {{50, 50, kRed}}},
      // The first stage's alphaFunc GE128 drops its texels of alpha 100; the
      // second stage's record carries the code on, but the stage has no
      // alphaFunc line: the game adds its green.
      {"alphaFunc applies to its own stage only",
       {Back({Opaque(ETex::Red)}),
        Front({Opaque(ETex::GreenLow).AlphaFunc(kAlphaFuncGE128), Add(ETex::GreenLow).RecordedAlphaFunc(kAlphaFuncGE128)})},
       {{50, 50, {255, 255, 0}}, {75, 50, kRed}}},
      // "qer_alphaFunc greater 0.5": both records show GT0; the game draws
      // the texels of alpha 0 all the same.
      {"qer_alphaFunc is an editor hint",
       {Back({Opaque(ETex::Red)}),
        Front({Opaque(ETex::GreenClear).RecordedAlphaFunc(kAlphaFuncGT0), Add(ETex::Blue).RecordedAlphaFunc(kAlphaFuncGT0)})},
       {{50, 50, {0, 255, 200}}, {75, 50, kRed}}},
      // 512 texels over 60 pixels: the mipmaps below the first level, all
      // the mean of black and white (510 / 4 truncated), not the aliased
      // texels of the first level.
      {"a minified checkerboard is its mipmaps' grey",
       {Back({Opaque(ETex::Checker).With(scaled)})},
       {{35, 50, {127, 127, 127}}, {50, 50, {127, 127, 127}}, {64, 42, {127, 127, 127}}, {50, 71, {127, 127, 127}}}},
      // Seen from +x at 100: at height z the game's t is 0.5 - 0.5 z / |eye - p|,
      // the image's upper half above the middle (red), its lower half below.
      {"tcGen environment: the image's top above, its bottom below",
       {{-30, -30, 30, 30, 0, {Opaque(ETex::RedOverBlue).With(environment)}, true, towardsX, {}, false, false, true}},
       {{50, 25, kRed}, {50, 75, kBlue}, {35, 30, kRed}, {65, 70, kBlue}},
       kBlack, false, 0, {}, true},
      // Modifiers work on the game's t, which runs down from the image's top
      // row: halved, the box shows the image's upper half (red) throughout;
      // scrolled a quarter, its top quarter and bottom quarter show red.
      {"tcMod scale in t: the image's top half fills the surface",
       {Back({Opaque(ETex::RedOverBlue).With([](TStageEffects& e) { e.TcMods.push_back(TcMod(ETcMod::Scale, 1, 0.5f)); })})},
       {{50, 27, kRed}, {50, 73, kRed}}},
      {"tcMod scroll in t: the game's direction",
       {Back({Opaque(ETex::RedOverBlue).With([](TStageEffects& e) { e.TcMods.push_back(TcMod(ETcMod::Scroll, 0, 0.25f)); })})},
       {{50, 25, kRed}, {50, 50, kBlue}, {50, 75, kRed}},
       kBlack, false, 1},
  };
  for (const TPixelCase& c : cases) Check(c);
}

// Enemy Territory's default image (2.60 and ET: Legacy, tr_image.c
// R_CreateDefaultImage): 16 x 16 black framed by two texels of orange
// (255, 128, 0), drawn where a stage's image is missing and for a shader the
// engine refused (tr_shader.c R_FindShader, shader.defaultShader).
TEST_F(TStageDrawing, EnemyTerritorysDefaultImageIsBlackInAnOrangeFrame) {
  constexpr TRgb kOrange{255, 128, 0};
  for (const TEngine engine : {TEngine::EnemyTerritory, TEngine::ETLegacy}) {
    FDefaultImage = RulesOf(engine).DefaultImage;
    // 60 pixels over 16 texels: (21, 50) and (25, 50) lie on the two-texel
    // frame, (35, 50) and (50, 50) inside it.
    const std::vector<TProbe> box = {{50, 50, kBlack}, {35, 50, kBlack}, {21, 50, kOrange}, {25, 50, kOrange},
                                     {50, 22, kOrange}};
    Check({"a stage whose image is missing", {Back({Opaque(ETex::Red), Opaque(ETex::Red).Missing()})}, box,
           kBlue});
    Build({"a shader the engine refused", {Back({Opaque(ETex::Red)})}, {}, kBlue});
    FMaterials[0].Failure = "unknown keyword";
    const QImage picture = Draw();
    for (const TProbe& probe : box) EXPECT_TRUE(PixelIs(picture, probe.X, probe.Y, probe.Colour));
  }
}

// The game's light, worked out from its formula: level = ambient where
// n·l ≤ 0, else min(255, trunc(ambient + (n·l) × directed)), with n the
// vertex normal and l the unit direction towards the light in the model's
// axes (the world's, the model standing at rest).
// The one stage of an ET implicit shader as ET's reader makes it
// (tr_shader.c ParseShader, SetImplicitShaderStages), drawn with texture.
TStageFixture Implicit(const std::string& word, ETex texture) {
  const TTempDir dir;
  TShaderFileObj materials(1);
  TShaderEffects effects;
  ParseShader(dir.WriteFile("s.shader", "x\n{\n" + word + " -\n}\n"), "x", "x", 0, sfShader, materials,
              RulesOf(TEngine::EnemyTerritory), &effects);
  TStageFixture stage;
  stage.Texture = texture;
  stage.Record = materials[0].Textures.at(0);
  stage.Effects = effects.Stages.at(0);
  return stage;
}

// A box over the red back one, facing away from the light (lit by the
// ambient 182 alone), its corners reversed when its back side is to show.
TBox ImplicitBox(const std::string& word, ETex texture, bool reversed = false) {
  TBox box{-10, -10, 10, 10, 10, {Implicit(word, texture)}, true, 128, {}};
  box.Reversed = reversed;
  return box;
}

// ET's implicit shaders drawn: lit by the game's light; implicitMask cut at
// alpha 128, implicitBlend blended by its alpha; mask and blend two-sided.
TEST_F(TStageDrawing, ETsImplicitShaders) {
  const TPixelCase cases[] = {
      {"implicitMap: opaque and lit", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitMap", ETex::White)},
       {{50, 50, kUnlitSide}, {75, 50, kRed}}, kBlack, true},
      {"implicitMap: one-sided", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitMap", ETex::White, true)},
       {{50, 50, kRed}}, kBlack, true},
      {"implicitMask: alpha below 128 is cut", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitMask", ETex::GreenLow)},
       {{50, 50, kRed}}, kBlack, true},
      {"implicitMask: alpha 128 stays, lit", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitMask", ETex::GreenHalf)},
       {{50, 50, {0, 182, 0}}}, kBlack, true},
      {"implicitMask: two-sided", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitMask", ETex::GreenHalf, true)},
       {{50, 50, {0, 182, 0}}}, kBlack, true},
      // Half of the lit green over half of the red behind it.
      {"implicitBlend: blended over the opaque box",
       {Back({Opaque(ETex::Red)}), ImplicitBox("implicitBlend", ETex::GreenHalf)},
       {{50, 50, {127, 91, 0}}, {75, 50, kRed}}, kBlack, true},
      {"implicitBlend: two-sided", {Back({Opaque(ETex::Red)}), ImplicitBox("implicitBlend", ETex::GreenHalf, true)},
       {{50, 50, {127, 91, 0}}}, kBlack, true},
  };
  for (const TPixelCase& c : cases) Check(c);
}

TGameLight Light(float ambient, float directed, TVec3 direction, bool overbright = false) {
  TGameLight light;
  light.Ambient = {ambient, ambient, ambient};
  light.Directed = {directed, directed, directed};
  light.AmbientGiven = light.DirectedGiven = true;
  light.Direction = direction;
  light.Overbright = overbright;
  return light;
}

int Level(float ambient, float directed, TVec3 direction, uint16_t packed) {
  const TMD3Normal n = TMD3::DecodeNormal(packed);
  const TVec3 l = VectorNormalize(direction);
  const float incoming = n.x * l.x + n.y * l.y + n.z * l.z;
  return incoming <= 0 ? static_cast<int>(ambient) : std::min(255, static_cast<int>(ambient + incoming * directed));
}

TBox LitBox(uint16_t normal, std::vector<TStageFixture> stages) {
  return {-30, -30, 30, 30, 0, std::move(stages), true, normal, {}};
}

TStageFixture LitWhite() { return Opaque(ETex::White).RgbGen(ERgbGen::LightingDiffuse); }

TEST_F(TStageDrawing, TheGamesLightOnAModel) {
  // Packed normals: 0 faces the camera (+Z), 64 points along +X (latitude
  // 0, longitude a quarter turn), 128 faces away.
  const TVec3 towardsCamera{0, 0, 1}, slanted{1, 0, 1}, along{1, 0, 0};
  const auto grey = [](int level) { return TRgb{level, level, level}; };
  const TPixelCase cases[] = {
      {"the light straight on: ambient + directed",
       {LitBox(0, {LitWhite()})}, {{50, 50, grey(Level(60, 100, towardsCamera, 0))}}, kBlack, true, 0,
       Light(60, 100, towardsCamera)},
      {"at 45 degrees: ambient + 0.707 × directed, truncated",
       {LitBox(0, {LitWhite()})}, {{50, 50, grey(Level(60, 100, slanted, 0))}}, kBlack, true, 0,
       Light(60, 100, slanted)},
      {"a normal along X under a light along X",
       {LitBox(64, {LitWhite()})}, {{50, 50, grey(Level(40, 150, along, 64))}}, kBlack, true, 0,
       Light(40, 150, along)},
      {"facing away: the ambient level alone",
       {LitBox(128, {LitWhite()})}, {{50, 50, grey(90)}}, kBlack, true, 0, Light(90, 150, towardsCamera)},
      {"clamped at 255",
       {LitBox(0, {LitWhite()})}, {{50, 50, kWhite}}, kBlack, true, 0, Light(200, 200, towardsCamera)},
      {"Quake III's light: ambient 182, directed 150 from (0.45, 0.3, 0.9), straight from n·l",
       {LitBox(0, {LitWhite()})}, {{50, 50, grey(Level(182, 150, {0.45f, 0.3f, 0.9f}, 0))}}, kBlack, true},
      {"an image found without a shader is lit as lightingDiffuse",
       {{-30, -30, 30, 30, 0, {Opaque(ETex::Grey)}, false, 0, {}}},
       {{50, 50, grey(Level(60, 100, towardsCamera, 0) * 200 / 255)}}, kBlack, true, 0,
       Light(60, 100, towardsCamera)},
      {"Lighting off: lightingDiffuse draws the image as it is",
       {LitBox(128, {Opaque(ETex::Grey).RgbGen(ERgbGen::LightingDiffuse)})}, {{50, 50, {200, 200, 200}}}},
  };
  for (const TPixelCase& c : cases) Check(c);
}

// Enemy Territory's light of a model without a world (tr_light.c
// R_SetupEntityLighting with RF_MINLIGHT): ambient (96, 96, 128), directed
// (255, 232, 224) from (-1, 1, 1.25); a vertex takes entry trunc(N × n·l) of
// a table of N steps (tr_shade_calc.c RB_CalcDiffuseColor), entry 0 at or
// below 0, entry N - 1 from N on; entry i = min(255, trunc(ambient + d × directed))
// per channel, d the sum of i steps of 1/(N - 1) in single precision.
TRgb TableLevel(const TEngineRules& rules, TVec3 direction, uint16_t packed) {
  const TEntityLight& e = rules.Light;
  const TMD3Normal n = TMD3::DecodeNormal(packed);
  const TVec3 l = VectorNormalize(direction);
  const int steps = e.TableSteps;
  const int dp = static_cast<int>(static_cast<float>(steps) * (n.x * l.x + n.y * l.y + n.z * l.z));
  const int entry = dp <= 0 ? 0 : dp >= steps ? steps - 1 : dp;
  float d = 0;
  for (int i = 0; i < entry; ++i) d += 1.0f / static_cast<float>(steps - 1);
  const auto channel = [&](int c) {
    const float value = e.Ambient[c] + d * e.Directed[c];
    return value > 255.0f ? 255 : static_cast<int>(value);
  };
  return {channel(0), channel(1), channel(2)};
}

TGameLight EngineLightOf(const TEngineRules& rules, std::optional<TVec3> direction = std::nullopt) {
  TGameLight light;
  if (direction) {
    light.Direction = *direction;
    light.DirectionGiven = true;
  }
  TakeEngineLight(light, rules.Light);
  return light;
}

TEST_F(TStageDrawing, EnemyTerritorysLightTakesItsTableOfSteps) {
  const TEngineRules& et = RulesOf(TEngine::EnemyTerritory);
  const TEngineRules& etl = RulesOf(TEngine::ETLegacy);
  const TVec3 etDirection{-1, 1, 1.25f}, grazing{4, 0, 1};
  // The table gives green 250 facing the camera, where n·l straight would
  // give 249; ET 2.60's 16 steps and ET: Legacy's 64 take entries 9 levels
  // apart at a grazing light.
  const TRgb facing = TableLevel(et, etDirection, 0);
  ASSERT_EQ(std::tie(facing.R, facing.G, facing.B), std::make_tuple(255, 250, 255));
  ASSERT_GE(TableLevel(etl, grazing, 0).R - TableLevel(et, grazing, 0).R, 9);
  const TPixelCase cases[] = {
      {"ET 2.60 facing the camera under its own light", {LitBox(0, {LitWhite()})},
       {{50, 50, TableLevel(et, etDirection, 0)}}, kBlack, true, 0, EngineLightOf(et)},
      {"ET 2.60 facing away: entry 0, the ambient (96, 96, 128)", {LitBox(128, {LitWhite()})},
       {{50, 50, {96, 96, 128}}}, kBlack, true, 0, EngineLightOf(et)},
      {"ET 2.60 under a grazing light: entry 3 of 16", {LitBox(0, {LitWhite()})},
       {{50, 50, TableLevel(et, grazing, 0)}}, kBlack, true, 0, EngineLightOf(et, grazing)},
      {"ET: Legacy under a grazing light: entry 15 of 64", {LitBox(0, {LitWhite()})},
       {{50, 50, TableLevel(etl, grazing, 0)}}, kBlack, true, 0, EngineLightOf(etl, grazing)},
  };
  for (const TPixelCase& c : cases) Check(c);
}

TEST_F(TStageDrawing, TurningTheModelTurnsItUnderTheFixedLight) {
  // A normal along the model's X under a light along the world's X: lit at
  // rest; turned a quarter about the view's Z, the normal points along the
  // world's Y, square to the light.
  const TPixelCase lit{"at rest", {LitBox(64, {LitWhite()})}, {{50, 50, {199, 199, 199}}}, kBlack, true, 0,
                       Light(100, 100, {1, 0, 0})};
  Check(lit);
  FView.ModelRotation = Vector(0, 0, 90);
  TPixelCase turned = lit;
  turned.Name = "turned";
  turned.Probes = {{50, 50, {100, 100, 100}}};
  Check(turned);
}

TEST_F(TStageDrawing, SpecularAlphaFollowsTheGamesFixedLightLitOrNot) {
  // A white stage blended over red by alphaGen lightingSpecular: alpha from
  // the light at (−960, 1980, 96) reflected towards the eye, 100 units in
  // front of the model. Normal 0 reflects it far from the eye (alpha about
  // 0); packed (82, 31) reflects it straight back (alpha about 1).
  const auto specular = [](ERgbGen rgb) {
    return Blend(ETex::White).RgbGen(rgb).With([](TStageEffects& e) { e.AlphaGen.Kind = EAlphaGen::LightingSpecular; });
  };
  const auto alphaAt = [](uint16_t packed) {
    const TMD3Normal n = TMD3::DecodeNormal(packed);
    return SpecularAlpha({0, 0, 10}, {n.x, n.y, n.z}, {0, 0, 100});
  };
  constexpr uint16_t kAway = 0, kBack = 82 << 8 | 31;
  ASSERT_LT(alphaAt(kAway), 0.01f);
  ASSERT_GT(alphaAt(kBack), 0.95f);
  const auto over = [&](uint16_t packed, int white) {
    const float a = alphaAt(packed);
    return TRgb{static_cast<int>(std::lround(white * a + 255 * (1 - a))), static_cast<int>(std::lround(white * a)),
                static_cast<int>(std::lround(white * a))};
  };
  const TGameLight straight = Light(60, 100, {0, 0, 1});
  for (const bool lighting : {false, true}) {
    for (const uint16_t packed : {kAway, kBack}) {
      const TBox front{-1, -1, 1, 1, 10, {specular(ERgbGen::LightingDiffuse)}, true, packed, {}};
      // Lit, the colour is the diffuse level of the normal; unlit, white.
      const int white = lighting ? Level(60, 100, {0, 0, 1}, packed) : 255;
      Check({lighting ? "lit" : "unlit", {Back({Opaque(ETex::Red)}), front}, {{50, 50, over(packed, white)}}, kBlack,
             lighting, 0, straight});
    }
  }
}

TEST_F(TStageDrawing, OverbrightHalvesTheGamesLightAndDoublesTheFrame) {
  const auto identity = [](ETex texture) { return Opaque(texture).RgbGen(ERgbGen::Identity); };
  const TGameLight overbright = Light(0, 0, {0, 0, 1}, true);
  TGameLight defaults;
  defaults.Overbright = true;
  const TPixelCase cases[] = {
      // No rgbGen on an opaque stage: identityLighting, halved, then doubled.
      {"a stage without rgbGen looks as without overbright",
       {Back({Opaque(ETex::Grey)})}, {{50, 50, {200, 200, 200}}, {5, 5, {255, 0, 0}}}, {128, 0, 0}, false, 0,
       overbright},
      {"rgbGen identity is not halved, so doubled it clamps",
       {Back({identity(ETex::Grey)})}, {{50, 50, kWhite}}, kBlack, false, 0, overbright},
      {"an additive stage without rgbGen is halved too",
       {Front({Add(ETex::Lime)})}, {{50, 50, {128, 255, 0}}}, kBlack, false, 0, overbright},
      // The halved grey behind, filtered unhalved, doubled: as without overbright.
      {"a filter (its source not one) is not",
       {Back({Opaque(ETex::Grey)}), Front({Filter(ETex::Lime)})}, {{50, 50, {100, 200, 0}}}, kBlack, false, 0,
       overbright},
      // The defaults halved: ambient 91, doubled back to 182.
      {"the light's defaults are halved",
       {LitBox(128, {LitWhite()})}, {{50, 50, kUnlitSide}}, kBlack, true, 0, defaults},
  };
  for (const TPixelCase& c : cases) Check(c);
}

} // namespace
