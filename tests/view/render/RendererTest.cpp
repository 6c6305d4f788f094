#include "tests/view/render/RenderFixture.h"

#include <GL/gl.h>

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>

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
  DrawFrame(FOGL, {.Model = FModel, .Materials = FMaterials, .View = FView, .TextureUnitCount = FUnits,
                   .ViewActive = false});
  EXPECT_TRUE(PixelIs(FOGL.ReadFrame(), 50, 50, kWhite)); // the old picture stays
}

TEST_F(TRenderer, TagAxesAndOriginShowWithShowTags) {
  // One tag at the origin whose axes point right, up and left.
  FModel = MakeModel(1, {});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {-1, 0, 0})};
  FShowTags = true;

  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 50, 50, {255, 255, 0}));
  EXPECT_TRUE(PixelIs(picture, 55, 50, {255, 0, 0}));
  EXPECT_TRUE(PixelIs(picture, 50, 45, {0, 255, 0}));
  EXPECT_TRUE(PixelIs(picture, 45, 50, {0, 0, 255}));
  EXPECT_TRUE(PixelIs(picture, 55, 55, kBlack));

  // With lighting on they take the lit material's grey instead.
  FLighting = true;
  const QColor lit = Draw().pixelColor(55, 50);
  EXPECT_EQ(lit.red(), lit.green());
  EXPECT_EQ(lit.green(), lit.blue());

  // Without "Show Tags" neither axes nor origin are drawn.
  FShowTags = false;
  FLighting = false;
  const QImage hidden = Draw();
  EXPECT_TRUE(PixelIs(hidden, 50, 50, kBlack));
  EXPECT_TRUE(PixelIs(hidden, 55, 50, kBlack));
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

TEST_F(TRenderer, AFrameChangeMovesGeometryAndTags) {
  FModel = MakeModel(2, {MakeSurface({SquareCorners(-40, -10, -20, 10), SquareCorners(20, -10, 40, 10)},
                                     ClockwiseSquare())});
  FModel.NumTags = 1;
  FModel.Tags = {Tag({0, 30, 0}), Tag({0, -30, 0})};
  FShowTags = true;

  struct TCase {
    int32_t Frame;
    TRgb Left, Right, Upper, Lower;
  };
  const TRgb red{255, 0, 0};
  const TCase cases[] = {{0, kWhite, kBlack, red, kBlack}, {1, kBlack, kWhite, kBlack, red}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Frame);
    FFrame = c.Frame;
    const QImage picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 20, 50, c.Left));
    EXPECT_TRUE(PixelIs(picture, 80, 50, c.Right));
    EXPECT_TRUE(PixelIs(picture, 55, 20, c.Upper)); // red axis of the tag at y = 30
    EXPECT_TRUE(PixelIs(picture, 55, 80, c.Lower)); // ... and at y = -30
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

// A 1 x 1 texture of one colour, made directly in the context.
GLuint SolidTexture(TOGL& ogl, TRgb colour) {
  ogl.MakeCurrent();
  GLuint name = 0;
  glGenTextures(1, &name);
  glBindTexture(GL_TEXTURE_2D, name);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
  const GLubyte pixel[3] = {static_cast<GLubyte>(colour.R), static_cast<GLubyte>(colour.G),
                            static_cast<GLubyte>(colour.B)};
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGB, 1, 1, 0, GL_RGB, GL_UNSIGNED_BYTE, pixel);
  return name;
}

TShaderTexture Stage(GLuint texture, GLenum blendSrc, GLenum blendDst) {
  TShaderTexture stage;
  stage.TextureId = texture;
  stage.BlendSrc = static_cast<int32_t>(blendSrc);
  stage.BlendDst = static_cast<int32_t>(blendDst);
  return stage;
}

TEST_F(TRenderer, StagesShareTheUnitsOfFourUnitContexts) {
  FUnits = 4;
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  const GLuint white = SolidTexture(FOGL, kWhite);
  const GLuint blue = SolidTexture(FOGL, {0, 0, 100});
  QOpenGLExtraFunctions* gl = FOGL.Context()->extraFunctions();
  GLuint query = 0;
  gl->glGenQueries(1, &query);

  struct TCase {
    const char* Name;
    std::vector<TShaderTexture> Stages;
    TRgb Inside;
    int Passes; // times the surface's triangles are sent
  };
  const TCase cases[] = {
      // Base pass and three stages fill the four units at the third stage:
      // drawn once with the third stage's additive blend over the red
      // background, and nothing is drawn after the loop.
      {"base and three stages",
       {Stage(white, GL_ZERO, GL_ONE), Stage(white, GL_ZERO, GL_ONE), Stage(blue, GL_ONE, GL_ONE)},
       {128, 0, 100},
       1},
      // Base pass and two stages: drawn after the loop with blending off.
      {"base and two stages", {Stage(white, GL_ONE, GL_ONE), Stage(blue, GL_ONE, GL_ONE)}, {0, 0, 100}, 1},
      // One stage more than the units hold: once per full set, once more for
      // the rest (which the depth test then keeps off the picture).
      {"base and four stages",
       {Stage(white, GL_ZERO, GL_ONE), Stage(white, GL_ZERO, GL_ONE), Stage(blue, GL_ONE, GL_ONE),
        Stage(white, GL_ONE, GL_ONE)},
       {128, 0, 100},
       2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMaterials = {TShaderObj{sfShader, c.Stages}};
    FOGL.MakeCurrent();
    glClearColor(0.5f, 0.0f, 0.0f, 0.0f); // a background that blending shows
    gl->glBeginQuery(GL_PRIMITIVES_GENERATED, query);
    const QImage picture = Draw();
    gl->glEndQuery(GL_PRIMITIVES_GENERATED);
    GLuint primitives = 0;
    gl->glGetQueryObjectuiv(query, GL_QUERY_RESULT, &primitives);
    EXPECT_EQ(primitives, static_cast<GLuint>(2 * c.Passes));
    EXPECT_TRUE(PixelIs(picture, 50, 50, c.Inside));
    EXPECT_TRUE(PixelIs(picture, 5, 5, {128, 0, 0}));
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR)); // no call OpenGL rejects
  }
  gl->glDeleteQueries(1, &query);
}

TShaderTexture AlphaStage(GLuint texture, uint8_t alphaFunc, bool hasAlpha) {
  TShaderTexture stage = Stage(texture, GL_ONE, GL_ZERO);
  stage.AlphaFunc = alphaFunc;
  stage.HasAlpha = hasAlpha;
  return stage;
}

TEST_F(TRenderer, AlphaStagesDecideTheBasePassAndTheUnitMode) {
  FUnits = 4;
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  const GLuint green = SolidTexture(FOGL, {0, 255, 0});
  struct TCase {
    const char* Name;
    TShaderTexture Stage;
    TRgb Inside;
  };
  const TCase cases[] = {
      // White base pass, the stage on unit 1 multiplied in.
      {"no alpha: base pass, modulated", AlphaStage(green, 0, false), {0, 255, 0}},
      // A texture with alpha goes on a later unit added, not multiplied.
      {"alpha without a test: base pass, added", AlphaStage(green, 0, true), kWhite},
      // An alpha-tested stage with alpha replaces the base pass on unit 0.
      {"alpha test and alpha: no base pass", AlphaStage(green, 3, true), {0, 255, 0}},
      // ... and its test (alpha < 0.5) then rejects the opaque texture.
      {"alpha below a half: nothing passes", AlphaStage(green, 2, true), kBlack},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    FMaterials = {TShaderObj{sfShader, {c.Stage}}};
    EXPECT_TRUE(PixelIs(Draw(), 50, 50, c.Inside));
  }
}

TEST_F(TRenderer, TheAlphaTestCarriesFromSurfaceToSurfaceWithinAFrame) {
  FUnits = 4;
  const GLuint opaque = SolidTexture(FOGL, kWhite);
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-40, -10, -20, 10)}, ClockwiseSquare()),
                         MakeSurface({SquareCorners(20, -10, 40, 10)}, ClockwiseSquare())});
  // Passing only alpha below a half hides the opaque surface that asks for
  // it and the surface without stages drawn after it; a surface without
  // stages drawn first is white, in this frame and the next.
  const TShaderObj lessThanHalf{sfShader, {AlphaStage(opaque, 2, false)}};
  const TShaderObj noStages{sfShader, {}};
  FMaterials = {lessThanHalf, noStages};
  QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 20, 50, kBlack));
  EXPECT_TRUE(PixelIs(picture, 80, 50, kBlack));
  FMaterials = {noStages, lessThanHalf};
  for (int frame = 0; frame < 2; ++frame) {
    picture = Draw();
    EXPECT_TRUE(PixelIs(picture, 20, 50, kWhite));
    EXPECT_TRUE(PixelIs(picture, 80, 50, kBlack));
  }
}

TEST_F(TRenderer, SurfacesBeyondTheMaterialsAreWhite) {
  FUnits = 4;
  const GLuint blue = SolidTexture(FOGL, {0, 0, 100});
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-40, -10, -20, 10)}, ClockwiseSquare()),
                         MakeSurface({SquareCorners(20, -10, 40, 10)}, ClockwiseSquare())});
  FMaterials = {TShaderObj{sfShader, {Stage(blue, GL_ONE, GL_ZERO)}}};
  const QImage picture = Draw();
  EXPECT_TRUE(PixelIs(picture, 20, 50, {0, 0, 100}));
  EXPECT_TRUE(PixelIs(picture, 80, 50, kWhite));
}

TEST_F(TRenderer, LightingShadesTheWhiteBasePass) {
  FModel = MakeModel(1, {MakeSurface({SquareCorners(-20, -20, 20, 20)}, ClockwiseSquare())});
  // Normals packed as latitude 0, longitude 128: pointing away from the light.
  for (TMD3Vertex& vertex : FModel.Surfaces[0].Vertices) vertex.Normal = 128;
  FLighting = true;
  const QColor lit = Draw().pixelColor(50, 50);
  EXPECT_LT(lit.red(), 128);
  EXPECT_EQ(lit.red(), lit.blue());
}

} // namespace
