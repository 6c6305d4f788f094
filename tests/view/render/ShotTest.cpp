// pelorim-cli shot run as a program, as modders run it: exit codes, the
// picture's size and what it shows.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QImage>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

struct TRun {
  int ExitCode = -1;
  std::string Errors;
};

TRun RunShot(const QStringList& args) {
  std::vector<std::string> words{"shot"};
  for (const QString& arg : args) words.push_back(arg.toStdString());
  const TCliRun ran = RunProgram(PELORIM_CLI, words);
  EXPECT_TRUE(ran.Finished) << "pelorim-cli shot " << args.join(' ').toStdString() << " did not finish";
  return {ran.ExitCode, ran.Err};
}

// A square of 40 units around the origin, front side to the default camera,
// and one tag; its surface names shader when one is given.
std::string SquareModel(const TTempDir& dir, const std::string& shader = {}) {
  TMd3Builder builder;
  builder.AddFrames(2).AddTag("tag_a");
  TMd3SurfaceSpec& surface = builder.AddSurface("square");
  if (!shader.empty()) surface.AddShader(shader);
  surface.AddVertex({-20, 20, 0}, 0, 0)
      .AddVertex({20, 20, 0}, 1, 0)
      .AddVertex({20, -20, 0}, 1, 1)
      .AddVertex({-20, -20, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
  return builder.WriteTo(dir.Dir() + (shader.empty() ? "square.md3" : "shaded.md3"));
}

bool IsColour(const QImage& image, int x, int y, QRgb colour) {
  return (image.pixel(x, y) & 0xffffff) == (colour & 0xffffff);
}

TEST(Shot, DrawsTheFittedModelWithTagsAndOriginWhenAsked) {
  TTempDir dir;
  const QString model = QString::fromStdString(SquareModel(dir));
  const QString out = QString::fromStdString(dir.Dir() + "out.png");

  struct TCase {
    QStringList Options;
    int Width, Height;
    QRgb Centre;
  };
  const QStringList plain{"--sky", "off", "--lighting", "off", "--upright", "off"};
  const TCase cases[] = {
      {plain + QStringList{"--tags", "off"}, 640, 480, 0xffffff},
      {plain + QStringList{"--size", "101x101", "--tags", "off"}, 101, 101, 0xffffff},
      // A picture shows the model: tags and origin only when asked.
      {plain + QStringList{"--size", "101x101", "--frame", "1"}, 101, 101, 0xffffff},
      {plain + QStringList{"--size", "101x101", "--frame", "1", "--tags", "on"}, 101, 101, 0xffff00}, // the origin dot
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options.join(' ').toStdString());
    const TRun run = RunShot(QStringList{model, "-o", out} + c.Options);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage picture(out);
    ASSERT_EQ(picture.width(), c.Width);
    ASSERT_EQ(picture.height(), c.Height);
    EXPECT_TRUE(IsColour(picture, c.Width / 2, c.Height / 2, c.Centre));
    EXPECT_TRUE(IsColour(picture, c.Width / 2 + 5, c.Height / 2 + 5, 0xffffff));
    EXPECT_TRUE(IsColour(picture, 2, 2, 0x000000));
  }
}

TEST(Shot, ModelsStandUprightInThreeQuarterUnlessTurnedOff) {
  TTempDir dir;
  const QString model = QString::fromStdString(StandingPanel().WriteTo(dir.Dir() + "panel.md3"));
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  const QStringList plain{model, "-o", out, "--sky", "off", "--lighting", "off", "--tags", "off", "--size", "200x200"};

  // Upright (the default), in three-quarter as the window shows it: a tall
  // bar reaching to about 80 % of the picture.
  TRun run = RunShot(plain);
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  QImage picture(out);
  EXPECT_TRUE(IsColour(picture, 100, 100, 0xffffff));
  EXPECT_TRUE(IsColour(picture, 100, 100 - 60, 0xffffff));
  EXPECT_TRUE(IsColour(picture, 100, 100 + 60, 0xffffff));
  EXPECT_TRUE(IsColour(picture, 100, 100 - 90, 0x000000)); // the top stays inside the picture
  EXPECT_TRUE(IsColour(picture, 100, 100 + 90, 0x000000));
  EXPECT_TRUE(IsColour(picture, 100 + 40, 100, 0x000000)); // narrow: 20 of 80

  // Off: seen down the Z axis, the panel is an edge through the centre.
  run = RunShot(plain + QStringList{"--upright", "off"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  picture = QImage(out);
  EXPECT_TRUE(IsColour(picture, 100, 100 - 30, 0x000000));
  EXPECT_TRUE(IsColour(picture, 100, 100 + 30, 0x000000));
}

TEST(Shot, OverlaysAndBackgrounds) {
  // The square seen down its Z axis, every normal along +X, its header's
  // box from (-30, -30, 0) to (30, 30, 0).
  TTempDir dir;
  TMd3Builder builder;
  builder.AddFrames(1);
  builder.Frames[0].MinBounds = {-30, -30, 0};
  builder.Frames[0].MaxBounds = {30, 30, 0};
  builder.AddSurface("square")
      .AddVertex({-20, 20, 0}, 0, 0, 64)
      .AddVertex({20, 20, 0}, 1, 0, 64)
      .AddVertex({20, -20, 0}, 1, 1, 64)
      .AddVertex({-20, -20, 0}, 0, 1, 64)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3);
  const QString model = QString::fromStdString(builder.WriteTo(dir.Dir() + "square.md3"));
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  // 200 by 200, fitted at 64: 3.125 pixels a unit from the middle.
  const auto at = [](float x, float y) { return QPoint(100 + static_cast<int>(x * 3.125f), 100 - static_cast<int>(y * 3.125f)); };
  struct TCase {
    QStringList Options;
    QPoint Probe;
    QRgb Colour; // with its alpha
  };
  const TCase cases[] = {
      {{}, at(0, 0), qRgba(255, 255, 255, 255)},
      {{"--wireframe", "on"}, at(0, 0), qRgba(0, 204, 255, 255)},      // the shared diagonal
      {{"--normals", "on"}, at(22.4f, 20), qRgba(255, 0, 255, 255)},  // 8 % of the box's 60 along +X
      {{"--bbox", "on"}, at(30, 0), qRgba(255, 153, 0, 255)},
      {{"--background", "#204060"}, QPoint(2, 2), qRgba(0x20, 0x40, 0x60, 255)},
      {{"--background", "transparent"}, QPoint(2, 2), qRgba(0, 0, 0, 0)},
      {{"--background", "transparent"}, at(10, 10), qRgba(255, 255, 255, 255)},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options.join(' ').toStdString());
    const TRun run = RunShot(QStringList{model, "-o", out, "--size", "200x200", "--sky", "off", "--lighting", "off",
                                        "--upright", "off", "--tags", "off"} + c.Options);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage picture = QImage(out).convertToFormat(QImage::Format_ARGB32);
    // A one-pixel line may land beside the point worked out.
    bool found = false;
    for (int dy = -2; dy <= 2 && !found; ++dy)
      for (int dx = -2; dx <= 2 && !found; ++dx) found = picture.pixel(c.Probe + QPoint(dx, dy)) == c.Colour;
    EXPECT_TRUE(found) << std::hex << picture.pixel(c.Probe);
  }
}

TEST(Shot, ShowsTheProgramsSkyByDefault) {
  TTempDir dir;
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  const TRun run = RunShot({QString::fromStdString(SquareModel(dir)), "-o", out, "--size", "101x101"});
  ASSERT_EQ(run.ExitCode, 0) << run.Errors;
  const QImage picture(out);
  EXPECT_FALSE(IsColour(picture, 2, 2, 0x000000));
}

TEST(Shot, TimeSetsTheShaderClock) {
  // A white image whose brightness follows a sine of one cycle a second:
  // full at 0.25 s, none at 0.75 s.
  TTempDir dir;
  const QString model = QString::fromStdString(SquareModel(dir, "models/pulse"));
  // The game's archive holds the script and its image.
  TPk3Builder()
      .Add("scripts/pulse.shader", "models/pulse\n{\n{\nmap pulse.tga\nrgbGen wave sin 0.5 0.5 0 1\n}\n}\n")
      .Add("pulse.tga", UncompressedTga(1, 1, {{255, 255, 255, 255}}))
      .Write(dir.Dir() + "game/etmain/pak0.pk3");
  const QString out = QString::fromStdString(dir.Dir() + "out.png");

  struct TCase {
    QStringList Time;
    QRgb Centre;
  };
  const TCase cases[] = {{{}, 0x808080}, {{"--time", "0.25"}, 0xffffff}, {{"--time", "0.75"}, 0x000000},
                         {{"--time", "1.25"}, 0xffffff}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Time.join(' ').toStdString());
    const TRun run = RunShot(QStringList{model, "-o", out, "--size", "101x101", "--sky", "off", "--tags", "off",
                                        "--lighting", "off", "--upright", "off", "--game",
                                        QString::fromStdString(dir.Dir() + "game")} +
                             c.Time);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QColor centre = QImage(out).pixelColor(50, 50);
    const QColor expected(c.Centre);
    EXPECT_NEAR(centre.red(), expected.red(), 1);
    EXPECT_NEAR(centre.green(), expected.green(), 1);
    EXPECT_NEAR(centre.blue(), expected.blue(), 1);
  }
}

TEST(Shot, ExitCodes) {
  TTempDir dir;
  const QString model = QString::fromStdString(SquareModel(dir));
  const QString garbage = QString::fromStdString(dir.WriteFile("bad.md3", "not a model at all"));
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  struct TCase {
    QStringList Args;
    int ExitCode;
  };
  const TCase cases[] = {
      {{garbage, "-o", out}, 1},
      {{QString::fromStdString(dir.Dir() + "missing.md3"), "-o", out}, 2},
      {{model}, 2},
      {{model, "-o", out, "--size", "10by10"}, 2},
      {{model, "-o", out, "--lighting", "maybe"}, 2},
      {{model, "-o", out, "--upright", "yes"}, 2},
      {{model, "-o", out, "--frame", "2"}, 2},
      {{model, "-o", out, "--time", "soon"}, 2},
      {{model, "-o", out, "--time", "-1"}, 2},
      {{model, "-o", QString::fromStdString(dir.Dir() + "no/such/folder/out.png")}, 2},
      {{model, "-o", out, "--ambient", "256"}, 2},
      {{model, "-o", out, "--directed", "-1"}, 2},
      {{model, "-o", out, "--light-dir", "0,0,0"}, 2},
      {{model, "-o", out, "--overbright", "2"}, 2},
      {{model, "-o", out, "--camera", "1,2"}, 2},
      {{model, "-o", out, "--fov-x", "180"}, 2},
      {{model, "-o", out, "--view", "side"}, 2},
      {{model, "-o", out, "--view", "testmodel", "--angles", "0,0,0"}, 2},
      {{model, "-o", out, "--gun", "1,2,3"}, 2},
      {{model, "-o", out, "--camera", "0,0,100", "--rotation", "0,90,0"}, 2},
      {{model, "-o", out, "--wireframe", "yes"}, 2},
      {{model, "-o", out, "--background", "checkerboard"}, 2},
      {{model, "-o", out, "--background", "#12345"}, 2},
      {{model, "-o", out, "--background", "#12345g"}, 2},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Args.join(' ').toStdString());
    const TRun run = RunShot(c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode);
    EXPECT_FALSE(run.Errors.empty());
  }
}

TEST(Shot, TheGamesCameraAndViews) {
  // The 40-unit square in the X-Y plane, seen from 100 above it looking
  // down (pitch 90) with a horizontal field of 90 degrees: 20 units are a
  // fifth of the half picture, 10 of its 50 pixels. With the game's camera
  // the model is neither fitted nor stood upright.
  TTempDir dir;
  const QString model = QString::fromStdString(SquareModel(dir));
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  struct TCase {
    QStringList Options;
    std::vector<std::pair<QPoint, QRgb>> Probes;
  };
  const TCase cases[] = {
      {{"--camera", "0,0,100", "--angles", "90,0,0"}, {{{50, 50}, 0xffffff}, {{57, 43}, 0xffffff}, {{50, 35}, 0x000000}}},
      // Half the field: twice the scale, the corner 20 pixels out.
      {{"--camera", "0,0,100", "--angles", "90,0,0", "--fov-x", "53.130102"},
       {{{50, 50}, 0xffffff}, {{50, 35}, 0xffffff}, {{50, 27}, 0x000000}}},
      // The test-model view sees the square edge on from +X.
      {{"--view", "testmodel"}, {{{50, 20}, 0x000000}, {{20, 50}, 0x000000}}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Options.join(' ').toStdString());
    const TRun run = RunShot(QStringList{model, "-o", out, "--size", "101x101", "--sky", "off", "--tags", "off",
                                        "--lighting", "off"} +
                             c.Options);
    ASSERT_EQ(run.ExitCode, 0) << run.Errors;
    const QImage picture(out);
    for (const auto& [at, colour] : c.Probes) EXPECT_TRUE(IsColour(picture, at.x(), at.y(), colour)) << at.x() << "," << at.y();
  }
}

// Squares of 30 units in the plane x = 0, facing +X (towards the game's
// test-model view), side by side from Y0 to Y1, each a surface of its own.
struct TFacingSquare {
  const char* Surface;
  const char* Shader;
  float Y0, Y1;
};

std::string FacingSquares(const std::vector<TFacingSquare>& squares) {
  constexpr uint16_t kTowardsX = 64;
  TMd3Builder builder;
  builder.AddFrames(1);
  for (const TFacingSquare& square : squares)
    builder.AddSurface(square.Surface)
        .AddShader(square.Shader)
        .AddVertex({0, square.Y0, -15}, 0, 1, kTowardsX)
        .AddVertex({0, square.Y1, -15}, 1, 1, kTowardsX)
        .AddVertex({0, square.Y1, 15}, 1, 0, kTowardsX)
        .AddVertex({0, square.Y0, 15}, 0, 0, kTowardsX)
        .AddTriangle(0, 2, 1)
        .AddTriangle(0, 3, 2);
  return builder.Build();
}

// The entry of dir's game/baseoa/ drawn at 640 x 480 from the game's
// test-model view, as the game's renderer drew it for comparison.
::testing::AssertionResult TestModelView(const TTempDir& dir, const QString& entry, QImage& picture) {
  const QString out = QString::fromStdString(dir.Dir() + "out.png");
  const TRun run = RunShot({"-o", out, "--size", "640x480", "--sky", "off", "--tags", "off", "--view", "testmodel",
                            "--game", QString::fromStdString(dir.Dir() + "game"), "--base", "baseoa", "--from-game",
                            entry});
  if (run.ExitCode != 0) return ::testing::AssertionFailure() << "exit code " << run.ExitCode << ": " << run.Errors;
  picture = QImage(out);
  return ::testing::AssertionSuccess();
}

// What the game's own renderer (an ioquake3 build's classic OpenGL renderer,
// 640 x 480, cg_fov 90, its test-model view) showed of three squares facing
// the viewer, one shader each, from an archive of the game: "GL_DST_COLOR
// GL_DST_ALPHA" over a colour brightened to (71, 142, 214), a stage whose
// image is missing drawn as the default image (grey 32 inside a white
// frame), and a shader named with capitals in the model found in lower case
// in the script. The squares' edges fell on the same pixels.
TEST(Shot, PixelsTheGamesRendererShowedInItsTestModelView) {
  TTempDir dir;
  const std::vector<TFacingSquare> squares = {{"q_dst", "models/pelorim/dstalpha", -45, -15},
                                              {"q_missing", "models/pelorim/missing", -15, 15},
                                              {"q_caps", "models/Pelorim/CapsName", 15, 45}};
  const std::string shaders = R"(models/pelorim/dstalpha
{
	cull none
	{
		map $whiteimage
		rgbGen const ( 0.157 0.314 0.471 )
	}
	{
		map $whiteimage
		blendFunc GL_DST_COLOR GL_DST_ALPHA
		rgbGen const ( 0.784 0.784 0.784 )
	}
}
models/pelorim/missing
{
	cull none
	{
		map textures/pelorim/nosuchimage.tga
	}
}
models/pelorim/capsname
{
	cull none
	{
		map $whiteimage
		rgbGen const ( 0.2 0.8 0.4 )
	}
}
)";
  TPk3Builder()
      .Add("models/pelorim/test.md3", FacingSquares(squares))
      .Add("scripts/pelorimtest.shader", shaders)
      .Write(dir.Dir() + "game/baseoa/zz_pelorim.pk3");
  QImage picture;
  ASSERT_TRUE(TestModelView(dir, "models/pelorim/test.md3", picture));
  const struct {
    int X, Y;
    int R, G, B;
  } seen[] = {{220, 240, 71, 142, 214}, {176, 192, 71, 142, 214}, {300, 240, 32, 32, 32}, {320, 220, 32, 32, 32},
              {274, 240, 255, 255, 255}, {410, 240, 51, 204, 102}, {463, 287, 51, 204, 102}};
  for (const auto& p : seen) {
    const QRgb pixel = picture.pixel(p.X, p.Y);
    EXPECT_NEAR(qRed(pixel), p.R, 1) << p.X << "," << p.Y;
    EXPECT_NEAR(qGreen(pixel), p.G, 1) << p.X << "," << p.Y;
    EXPECT_NEAR(qBlue(pixel), p.B, 1) << p.X << "," << p.Y;
  }
  // Just outside the first square's corner: nothing of the model.
  EXPECT_TRUE(IsColour(picture, 175, 192, 0x000000));
}

// The same view of four squares drawn with one image, red over blue (64 x 64,
// rows stored bottom first): as it is; "tcMod scale 1 0.5", the game's t
// halved, red throughout; "tcGen environment", red above and blue below;
// "cull back", nothing of its front. The game's renderer showed these
// colours at these pixels (the environment map's blend between the two
// halves, sampled from the game's smaller picmip level, is left out).
TEST(Shot, ImagesAndCullingAsTheGamesRendererShowedThem) {
  TTempDir dir;
  const std::vector<TFacingSquare> squares = {{"q_plain", "models/pelorim/plain", -60, -30},
                                              {"q_scaled", "models/pelorim/scaled", -30, 0},
                                              {"q_env", "models/pelorim/env", 0, 30},
                                              {"q_cull", "models/pelorim/cullback", 30, 60}};
  std::vector<TRgba> texels;
  for (int row = 0; row < 64; ++row)
    for (int column = 0; column < 64; ++column)
      texels.push_back(row < 32 ? TRgba{0, 0, 200, 255} : TRgba{255, 0, 0, 255});
  const std::string shaders = R"(models/pelorim/plain
{
	cull none
	{
		map textures/pelorim/redblue.tga
		rgbGen identity
	}
}
models/pelorim/scaled
{
	cull none
	{
		map textures/pelorim/redblue.tga
		rgbGen identity
		tcMod scale 1 0.5
	}
}
models/pelorim/env
{
	cull none
	{
		map textures/pelorim/redblue.tga
		rgbGen identity
		tcGen environment
	}
}
models/pelorim/cullback
{
	cull back
	{
		map textures/pelorim/redblue.tga
		rgbGen identity
	}
}
)";
  TPk3Builder()
      .Add("models/pelorim/test2.md3", FacingSquares(squares))
      .Add("textures/pelorim/redblue.tga", UncompressedTga(64, 64, texels))
      .Add("scripts/pelorimtest2.shader", shaders)
      .Write(dir.Dir() + "game/baseoa/zz_pelorim2.pk3");
  QImage picture;
  ASSERT_TRUE(TestModelView(dir, "models/pelorim/test2.md3", picture));
  constexpr QRgb kRed = 0xff0000, kBlue = 0x0000c8, kNothing = 0x000000;
  const struct {
    int X, Y;
    QRgb Colour;
  } seen[] = {{176, 200, kRed}, {176, 280, kBlue}, {272, 200, kRed}, {272, 280, kRed},
              {368, 200, kRed}, {368, 280, kBlue}, {464, 240, kNothing}};
  for (const auto& p : seen) EXPECT_TRUE(IsColour(picture, p.X, p.Y, p.Colour)) << p.X << "," << p.Y;
}

} // namespace
