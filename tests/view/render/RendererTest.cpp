#include "tests/view/render/RenderFixture.h"

#include <GL/gl.h>

#include <array>
#include <optional>
#include <utility>


namespace {

using TRenderer = TRenderTest;

TEST_F(TRenderer, UntexturedModelIsWhiteOnBlackAndBackFacesAreCulled) {
  struct TCase {
    const char* Name;
    std::vector<TMD3Triangle> Triangles;
    TRgb Inside;
  };
  const TCase cases[] = {
      {"clockwise fronts are drawn", ClockwiseSquare(), kWhite},
      {"counter-clockwise backs are culled", CounterClockwiseSquare(), kBlack},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, c.Triangles)});
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 50, 50, c.Inside));
    EXPECT_TRUE(PixelIs(picture, 40, 60, c.Inside));
    EXPECT_TRUE(PixelIs(picture, 5, 5, kBlack));
    EXPECT_TRUE(PixelIs(picture, 90, 50, kBlack));
  }
}

TEST_F(TRenderer, NothingIsDrawnWhileAnotherPageIsActive) {
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  Draw();
  FModel = THeader{};
  EXPECT_TRUE(PixelIs(Draw(false), 50, 50, kWhite)); // the old picture stays
}

TEST_F(TRenderer, TagAxesAndOriginShowWithShowTags) {
  // One tag at the origin whose axes point right, up and left.
  FModel = MakeModel(1, {});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0})};
  FShowTags = true;

  // Never lit: the same colours with "Lighting" on or off, overbright too.
  for (const bool lighting : {false, true}) {
    SCOPED_TRACE(lighting ? "lighting on" : "lighting off");
    FLighting = lighting;
    FLight.Overbright = lighting;
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 50, 50, {255, 255, 0}));
    EXPECT_TRUE(PixelIs(picture, 55, 50, {255, 0, 0}));
    EXPECT_TRUE(PixelIs(picture, 50, 45, {0, 255, 0}));
    EXPECT_TRUE(PixelIs(picture, 45, 50, {0, 0, 255}));
    EXPECT_TRUE(PixelIs(picture, 55, 55, kBlack));
  }
  FLight.Overbright = false;

  // Without "Show Tags" neither axes nor origin are drawn.
  FShowTags = false;
  FLighting = false;
  const QImage hidden = Draw();
  EXPECT_TRUE(PixelIs(hidden, 50, 50, kBlack));
  EXPECT_TRUE(PixelIs(hidden, 55, 50, kBlack));
}

// The axes are a share of the frame's box, whatever the model's size, so
// that they stay inside the view it is fitted to; a tag scaled in the file
// shows its scale.
TEST_F(TRenderer, TagAxesFollowTheModelsSize) {
  FModel = MakeModel(1, {});
  FModel.Frames[0].MinBounds = {-50, -20, -20};
  FModel.Frames[0].MaxBounds = {50, 20, 20};
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 0, 0}, {1, 0, 0}, {0, 2, 0}, {0, 0, 1})};
  FShowTags = true;
  QImage picture = Draw();
  // 15 units: a share of the 100-unit box; the second axis twice as long.
  EXPECT_TRUE(PixelIs(picture, 63, 50, {255, 0, 0}));
  EXPECT_TRUE(PixelIs(picture, 68, 50, kBlack));
  EXPECT_TRUE(PixelIs(picture, 50, 24, {0, 255, 0}));
  EXPECT_TRUE(PixelIs(picture, 50, 16, kBlack));

  // A small model's axes are short.
  FModel.Frames[0].MinBounds = {-10, -4, -4};
  FModel.Frames[0].MaxBounds = {10, 4, 4};
  picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 52, 50, {255, 0, 0}));
  EXPECT_TRUE(PixelIs(picture, 56, 50, kBlack));
}

TEST_F(TRenderer, TagAxesShowThroughTheModel) {
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20, 10)}, ClockwiseSquare())});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 0, 0})};
  FShowTags = true;
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 50, 50, {255, 255, 0}));
  EXPECT_TRUE(PixelIs(picture, 40, 60, kWhite));
}

TEST_F(TRenderer, FramesMoveGeometryAndTagsAndPlaybackBlendsBetweenThem) {
  // Frame 0: the square on the left, the tag above on the right with its
  // first axis along X; frame 1: the square on the right, the tag below with
  // that axis along Y.
  FModel = MakeModel(2, {MakeSurface({SquareCorners(-40, -10, -20, 10), SquareCorners(20, -10, 40, 10)},
                                     ClockwiseSquare())});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({30, 30, 0}), Tag({30, -30, 0}, {0, 1, 0}, {-1, 0, 0})};
  FShowTags = true;

  struct TCase {
    const char* Name;
    int32_t Frame, Next;
    float Fraction;
    std::vector<std::pair<QPoint, TRgb>> Probes;
  };
  const TRgb red{255, 0, 0};
  const TCase cases[] = {
      {"frame 0", 0, 1, 0, {{{20, 50}, kWhite}, {{80, 50}, kBlack}, {{85, 20}, red}, {{85, 80}, kBlack}}},
      {"frame 1", 1, 0, 0, {{{20, 50}, kBlack}, {{80, 50}, kWhite}, {{80, 75}, red}, {{85, 20}, kBlack}}},
      // Halfway the square spans -10 ... 10; the tag sits at (30, 0) with its
      // first axis halfway between X and Y, renormalised to 10 units.
      {"halfway from 0 to 1",
       0,
       1,
       0.5f,
       {{{20, 50}, kBlack}, {{45, 50}, kWhite}, {{55, 55}, kWhite}, {{85, 45}, red}, {{86, 44}, red},
        {{87, 50}, kBlack}, {{85, 20}, kBlack}}},
      // A next frame the surface does not hold is not blended in.
      {"towards a frame beyond the tables", 0, 5, 0.5f, {{{20, 50}, kWhite}, {{85, 20}, red}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FFrame = c.Frame;
    FNextFrame = c.Next;
    FFraction = c.Fraction;
    const QImage picture = Draw();
    for (const auto& [at, colour] : c.Probes) EXPECT_TRUE(PixelIs(picture, at.x(), at.y(), colour));
  }
}

TEST_F(TRenderer, OutOfRangeIndicesAreNeverRead) {
  // Upper-right triangle valid; the lower-left one names vertex 9 of 4.
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, {{{0, 1, 2}}, {{0, 2, 9}}})});
  QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 60, 40, kWhite));
  EXPECT_TRUE(PixelIs(picture, 40, 60, kBlack));

  // A negative index, and a vertex count larger than the table holds.
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, {{{0, 1, 2}}, {{0, 2, -1}}})});
  FModel.Surfaces[0].NumVerts = 5;
  FModel.Surfaces[0].Triangles.push_back({{0, 2, 4}});
  FModel.Surfaces[0].NumTriangles = 3;
  picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 60, 40, kWhite));
  EXPECT_TRUE(PixelIs(picture, 40, 60, kBlack));

  // A current frame beyond the surface's own frames and the tag table: the
  // surface and the axes are left out, the origin is still drawn.
  FModel = MakeModel(3, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 30, 0})};
  FShowTags = true;
  for (const int32_t frame : {1, 2, -1}) {
    SCOPED_TRACE(frame);
    FFrame = frame;
    picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 40, 60, kBlack));
    EXPECT_TRUE(PixelIs(picture, 55, 20, kBlack));
    EXPECT_TRUE(PixelIs(picture, 50, 50, {255, 255, 0}));
  }
}

TShaderTexture Stage(GLuint texture, GLenum blendSrc, GLenum blendDst) {
  TShaderTexture stage;
  stage.TextureId = texture;
  stage.BlendSrc = static_cast<int32_t>(blendSrc);
  stage.BlendDst = static_cast<int32_t>(blendDst);
  return stage;
}

TEST_F(TRenderer, SurfacesBeyondTheMaterialsAreWhite) {
  FUnits = 4;
  const GLuint blue = SolidTexture(FOGL, {0, 0, 100});
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-40, -10, -20, 10)}, ClockwiseSquare()),
                         MakeSurface({SquareCorners(20, -10, 40, 10)}, ClockwiseSquare())});
  FMaterials = {TShaderObj{sfShader, {Stage(blue, GL_ONE, GL_ZERO)}, {}, {}}};
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 20, 50, {0, 0, 100}));
  EXPECT_TRUE(PixelIs(picture, 80, 50, kWhite));
}

TEST_F(TRenderer, LightingShadesTheWhiteBasePass) {
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  // Normals packed as latitude 0, longitude 128: pointing away from the
  // light, so the game's ambient level alone.
  for (TMD3Vertex& vertex : FModel.Surfaces[0].Vertices) vertex.Normal = 128;
  FLighting = true;
  EXPECT_TRUE(PixelIs(Draw(), 50, 50, {182, 182, 182}, 1));
}

} // namespace

namespace {

// A blended surface of one model in front of an opaque surface of a model
// placed with it (a fin of a player's legs before its torso): the blended
// one must land on the opaque one, whichever model it belongs to.
TEST_F(TRenderer, BlendedSurfaceOfOneModelLandsOnAnOpaqueOneOfAnother) {
  FUnits = 4;
  const GLuint red = SolidTexture(FOGL, {255, 0, 0});
  const GLuint blue = SolidTexture(FOGL, {0, 0, 200});
  TStageEffects additive;
  additive.BlendFunc = true;

  // The main model: an additive red square in front.
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-10, -10, 10, 10, 10)}, ClockwiseSquare())});
  FMaterials = {TShaderObj{sfShader, {Stage(red, GL_ONE, GL_ONE)}, {}, {}}};
  FEffects.assign(1, TShaderEffects{});
  FEffects[0].Stages = {additive};
  // The placed model: an opaque blue square behind it.
  const THeader back = MakeModel(1, {MakeSurface({SquareCorners(-30, -30, 30, 30)}, ClockwiseSquare())});
  const TShaderFileObj backMaterials = {TShaderObj{sfShader, {Stage(blue, GL_ONE, GL_ZERO)}, {}, {}}};
  FItems = {Item(back, backMaterials)};

  const QImage picture = Draw();
  // All surfaces of the frame are sorted together: the opaque square first,
  // the additive one over it.
  EXPECT_TRUE(PixelIs(picture, 50, 50, {255, 0, 200}));
  EXPECT_TRUE(PixelIs(picture, 75, 50, {0, 0, 200}));
}

} // namespace

namespace {

// The game's camera: a square in the model's Y-Z plane (Y from -40 to -20,
// Z from 20 to 40, facing both ways), seen with a horizontal field of view
// of 90 degrees in the square picture from 100 units away, lands where the
// game's projection puts it: pixel (50.5 - 0.505 y', 50.5 - 0.505 z') for
// the eye's own left y' and up z'.
TEST_F(TRenderer, TheGamesCameraPutsTheModelWhereTheGamesProjectionDoes) {
  FModel = MakeModel(1, {MakeSurface({{V(0, -20, 40), V(0, -40, 40), V(0, -40, 20), V(0, -20, 20)}},
                                     {{{0, 1, 2}}, {{0, 2, 3}}, {{2, 1, 0}}, {{3, 2, 0}}})});
  struct TCase {
    const char* Name;
    TGameCamera Camera;
    QPoint Inside;
    std::vector<QPoint> Outside;
  };
  const TCase cases[] = {
      // The square's middle (-30, 30) lies 30 right of the eye's axis and 30 up.
      {"from (-100, 0, 0), angles 0", {.Eye = {-100, 0, 0}}, {65, 35}, {{35, 35}, {65, 65}, {55, 35}, {75, 35}}},
      // Yawed right by atan(30 / 100) the eye looks straight below the
      // middle, which stands 30 up at 104.4 units: pixel (50.5, 36).
      {"yaw -16.7", {.Eye = {-100, 0, 0}, .Angles = {0, -16.699244f, 0}}, {50, 36}, {{35, 36}, {66, 36}, {50, 50}}},
      // A horizontal field of 53.13 degrees doubles the picture's scale:
      // the middle at 50.5 + 1.01 × 30.
      {"fov-x 53.13", {.Eye = {-100, 0, 0}, .FovX = 53.130102f}, {80, 20}, {{65, 20}, {96, 20}, {80, 36}}},
      {"the test-model view looks back from +X", TestModelCamera(), {35, 35}, {{65, 35}}},
      {"the test-gun view of a gun 100 ahead", TestGunCamera({100, 0, 0}), {65, 35}, {{35, 35}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FGameCamera = c.Camera;
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, c.Inside.x(), c.Inside.y(), kWhite));
    for (const QPoint& at : c.Outside) EXPECT_TRUE(PixelIs(picture, at.x(), at.y(), kBlack));
  }
}

} // namespace

namespace {

// One square of a player-like set of models (legs, torso, head, weapon), all
// covering the picture's middle at their own depth, with a one-stage material.
struct TLayer {
  TRgb Colour;
  uint8_t Alpha = 255;
  GLenum Src = GL_ONE, Dst = GL_ZERO;
  float Z = 0;
  std::optional<float> Sort;  // an explicit "sort" of the shader
};

TLayer Opaque(TRgb colour, float z, std::optional<float> sort = std::nullopt) {
  return {colour, 255, GL_ONE, GL_ZERO, z, sort};
}
TLayer Additive(TRgb colour, float z, std::optional<float> sort = std::nullopt) {
  return {colour, 255, GL_ONE, GL_ONE, z, sort};
}
TLayer HalfBlended(TRgb colour, float z) { return {colour, 128, GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, z, {}}; }

// The surfaces of every model of a frame are drawn in one order: the game's
// sort of their shaders (an explicit sort, else blended after opaque), then
// the order of the models, then of their surfaces. Where a blended surface of
// one model overlaps a surface of another, the picture shows that order.
TEST_F(TRenderer, PlacedModelsAreDrawnInOneSortOfAllTheirSurfaces) {
  FUnits = 4;
  constexpr TRgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 200};
  struct TCase {
    const char* Name;
    std::vector<std::pair<std::size_t, TLayer>> Layers;  // model (0 legs … 3 weapon) and its square
    TRgb Middle;
  };
  const TCase cases[] = {
      // Drawn in the models' order, the red fin would keep the weapon out
      // or be covered by it.
      {"the weapon's opaque square goes before the torso's additive fin in front of it",
       {{1, Additive(red, 10)}, {3, Opaque(blue, 0)}},
       {255, 0, 200}},
      {"the legs' blended square lands on the head's opaque one behind it",
       {{0, HalfBlended(red, 10)}, {2, Opaque(blue, 0)}},
       {128, 0, 100}},
      // Blend0 (9) before an explicit additive sort (10), whichever model
      // comes first: green halfway over black, then red added.
      {"a lower sort of a later model is drawn first",
       {{1, Additive(red, 10, kSortAdditive)}, {3, HalfBlended(green, 5)}},
       {255, 128, 0}},
      // Equal sorts keep the models' order: red halfway, then green halfway.
      {"equal sorts keep the models' order",
       {{1, HalfBlended(red, 10)}, {3, HalfBlended(green, 5)}},
       {64, 128, 0}},
      {"equal sorts keep the models' order, the front one first",
       {{1, HalfBlended(green, 5)}, {3, HalfBlended(red, 10)}},
       {128, 64, 0}},
      // The sort is the shader's, not whether it blends: an opaque weapon
      // sorted after the fin is drawn over it where it lies behind, as the
      // fin writes no depth.
      {"an explicit sort puts an opaque square after a blended one",
       {{1, Additive(red, 10)}, {3, Opaque(blue, 0, kSortAdditive + 6)}},
       {0, 0, 200}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    // Each model is built away from the others and placed back over the
    // middle by its matrix, as a part is placed on its tags.
    std::array<THeader, 4> models;
    std::array<TShaderFileObj, 4> materials;
    std::array<TMaterialEffects, 4> effects;
    for (std::size_t k = 0; k < models.size(); ++k) models[k] = MakeModel(1, {});
    for (const auto& [k, layer] : c.Layers) {
      const float dx = 100.0f * static_cast<float>(k);
      models[k] = MakeModel(1, {MakeSurface({SquareCorners(dx - 20, -20, dx + 20, 20, layer.Z)}, ClockwiseSquare())});
      materials[k] = {TShaderObj{sfShader, {Stage(SolidTexture(FOGL, layer.Colour, layer.Alpha), layer.Src, layer.Dst)}, {}, {}}};
      TStageEffects stage;
      stage.BlendFunc = layer.Src != GL_ONE || layer.Dst != GL_ZERO;
      effects[k].assign(1, TShaderEffects{});
      effects[k][0].Stages = {stage};
      effects[k][0].Sort = layer.Sort;
    }
    FModel = models[0];
    FMaterials = materials[0];
    FEffects = effects[0];
    FItems.clear();
    for (std::size_t k = 1; k < models.size(); ++k) {
      TDrawItem item = Item(models[k], materials[k]);
      item.Effects = &effects[k];
      item.Matrix[12] = -100.0f * static_cast<float>(k);
      FItems.push_back(item);
    }
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 50, 50, c.Middle));
    EXPECT_TRUE(PixelIs(picture, 5, 5, kBlack));
  }
}

} // namespace
