// pelorim-cli info as a modder runs it: a process on a file, its output and
// its exit code.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

namespace {

// Runs the info command as a separate process and checks its exit code, its error text and its
// output, as plain text and as JSON. Each test builds its models in a temporary folder of its own,
// writes them there and names them on the command line. RunCli puts "info" ahead of the arguments,
// so a test passes only options and a path. JSON output is parsed with Qt, and Strings turns its
// arrays into lists that one expectation can compare.
TCliRun RunCli(const TTempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "info");
  return RunProgram(PELORIM_CLI, dir, args);
}

// A value that is missing or not an array gives an empty list, and an element that is not a string
// gives an empty string, so a number in the JSON does not pass for its text.
QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& v : value.toArray()) list << v.toString();
  return list;
}

TMd3Builder Sample() {
  TMd3Builder b;
  // The name holds what JSON has to escape or convert: a quote, a backslash, a control character
  // and a byte above 127. 0xE9 is an accented e in Latin-1, and the JSON test expects it as the
  // UTF-8 pair C3 A9.
  b.Name = "models/\"odd\\name\x01\xE9";
  b.Flags = 0x2A;
  b.AddFrames(2);
  b.AddTag("tag_head", {{0, 0, 10}, {0, 0, 12}});
  // The chain ends on the surface, so the last assignment sets the surface's Flags, not the
  // model's set above. The two values differ, which shows a mix-up of the two fields.
  b.AddSurface("body")
      .AddShader("textures/body.tga")
      .AddShader("textures/glow")
      .AddVertex({0, 0, 0}, 0, 0)
      .AddVertex({1, 0, 0}, 1, 0)
      .AddVertex({0, 1, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .Flags = 0xBEEF;
  return b;
}

TEST(CliInfo, JsonHoldsTheHeaderListsAndSurfaces) {
  TTempDir dir;
  const TCliRun run = RunCli(dir, {"--json", Sample().WriteTo(dir.Dir() + "m.md3")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error);
  // The parse is checked before any value is read: a name that was badly escaped fails here, with
  // the whole output shown, and not as a row of empty values below.
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out;
  const QJsonObject o = doc.object();

  const QStringList keys{"ident",    "version", "name",   "flags",   "engine", "rules", "numFrames",  "numTags",
                         "numSurfaces", "frames", "bbMin",  "bbMax",   "origins",    "radius",
                         "tagNames", "tagOrigins", "tagAxis", "tagPivots", "warnings", "surfaces"};
  // QJsonObject returns its keys in sorted order, whatever order the program wrote them in.
  // Comparing the whole list fails on an extra key as well as on a missing one.
  QStringList sortedKeys = keys;
  sortedKeys.sort();
  EXPECT_EQ(o.keys(), sortedKeys);

  EXPECT_EQ(o["ident"].toString(), "IDP3");
  EXPECT_EQ(o["version"].toInt(), 15);
  EXPECT_EQ(o["name"].toString(), QString::fromUtf8("models/\"odd\\name\x01\xC3\xA9"));
  EXPECT_EQ(o["flags"].toString(), "0000002Ah");
  // Without a game folder the model is drawn and judged by Enemy Territory 2.60.
  EXPECT_EQ(o["engine"].toString(), "et");
  EXPECT_EQ(o["rules"].toString(), "Enemy Territory 2.60");
  EXPECT_EQ(o["numFrames"].toInt(), 2);
  EXPECT_EQ(o["numTags"].toInt(), 1);
  EXPECT_EQ(o["numSurfaces"].toInt(), 1);
  EXPECT_EQ(Strings(o["frames"]), (QStringList{"0: frame0", "1: frame1"}));
  // The builder gives frame f bounds of f + 1 to each side, the origin f on x and the radius f +
  // 1, so frames listed in the wrong order would show.
  EXPECT_EQ(Strings(o["bbMin"]), (QStringList{"-1  -1  -1", "-2  -2  -2"}));
  EXPECT_EQ(Strings(o["bbMax"]), (QStringList{"1  1  1", "2  2  2"}));
  EXPECT_EQ(Strings(o["origins"]), (QStringList{"0  0  0", "1  0  0"}));
  EXPECT_EQ(Strings(o["radius"]), (QStringList{"1", "2"}));
  EXPECT_EQ(Strings(o["tagNames"]), (QStringList{"tag_head"}));
  EXPECT_EQ(Strings(o["tagOrigins"]), (QStringList{"0  0  10", "0  0  12"}));
  // There is one line for each tag in each frame: 1 tag in 2 frames makes 2.
  EXPECT_EQ(Strings(o["tagAxis"]).size(), 2);
  EXPECT_EQ(Strings(o["tagPivots"]), (QStringList{"tag_head", "origin"}));

  const QJsonArray surfaces = o["surfaces"].toArray();
  ASSERT_EQ(surfaces.size(), 1);
  const QJsonObject s = surfaces[0].toObject();
  EXPECT_EQ(s.keys(), (QStringList{"flags", "name", "numFrames", "numShaders", "numTriangles", "numVerts", "shaders"}));
  EXPECT_EQ(s["name"].toString(), "body");
  EXPECT_EQ(s["flags"].toString(), "0000BEEFh");
  EXPECT_EQ(s["numFrames"].toInt(), 2);
  EXPECT_EQ(s["numShaders"].toInt(), 2);
  EXPECT_EQ(s["numVerts"].toInt(), 3);
  EXPECT_EQ(s["numTriangles"].toInt(), 1);
  EXPECT_EQ(Strings(s["shaders"]), (QStringList{"textures/body.tga", "textures/glow"}));
}

TEST(CliInfo, SaysWhichSurfacesHaveMoreVerticesThanTheGameDraws) {
  // Without a game folder a model is judged by Enemy Territory 2.60: it stops
  // the game at 1,025 vertices (RB_CHECKOVERFLOW).
  TTempDir dir;
  TMd3Builder b;
  b.AddFrames(1);
  b.AddSurface("small").AddVertex({0, 0, 0}, 0, 0).AddVertex({1, 0, 0}, 1, 0).AddVertex({0, 1, 0}, 0, 1).AddTriangle(0, 1, 2);
  TMd3SurfaceSpec& big = b.AddSurface("big");
  // The vertices lie on a grid 40 wide: v = 41 becomes (1, 1), as v / 40 is divided in whole
  // numbers before the cast. 1,599 is over the limit, while surface 0 stays under it, so the
  // warning has to name surface 1.
  for (int v = 0; v < 1599; ++v) big.AddVertex({static_cast<float>(v % 40), static_cast<float>(v / 40), 0}, 0, 0);
  big.AddTriangle(0, 1, 2);
  const std::string model = b.WriteTo(dir.Dir() + "big.md3");
  const char* expected = "surface 1 has 1,599 vertices; Enemy Territory draws at most 1,024";

  const TCliRun text = RunCli(dir, {model});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  EXPECT_NE(text.Out.find(std::string("  Warning   ") + expected + "\n"), std::string::npos) << text.Out;
  const TCliRun json = RunCli(dir, {"--json", model});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  // The whole list is compared, so the small surface must add no warning of its own.
  EXPECT_EQ(Strings(QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object()["warnings"]),
            QStringList{expected});
  // A model within the limits has none.
  EXPECT_EQ(Strings(QJsonDocument::fromJson(QByteArray::fromStdString(
                        RunCli(dir, {"--json", Sample().WriteTo(dir.Dir() + "m.md3")}).Out)).object()["warnings"]),
            QStringList{});
}

TEST(CliInfo, AModelIsJudgedByTheGameOfItsGameFolder) {
  TTempDir dir;
  TMd3Builder b;
  b.AddFrames(1);
  TMd3SurfaceSpec& dense = b.AddSurface("dense");
  // 1,000 vertices lie between the two limits, over Quake III's 999 and under Enemy Territory's
  // 1,024, so the warning alone tells which rules were used.
  for (int v = 0; v < 1000; ++v) dense.AddVertex({static_cast<float>(v % 40), static_cast<float>(v / 40), 0}, 0, 0);
  dense.AddTriangle(0, 1, 2);
  // The model lies inside a Quake III folder, yet the first case below expects no warning: the
  // rules follow the options, not the place of the model.
  const std::string model = dir.WriteFile("q3/baseq3/models/dense.md3", b.Build());
  TPk3Builder().Add("readme.txt", "q3\n").Write(dir.Dir() + "q3/baseq3/pak0.pk3");
  TPk3Builder().Add("readme.txt", "et\n").Write(dir.Dir() + "both/etmain/pak0.pk3");
  TPk3Builder().Add("readme.txt", "q3\n").Write(dir.Dir() + "both/baseq3/pak0.pk3");
  const QStringList quake3{"surface 0 has 1,000 vertices; Quake III draws at most 999"};
  struct TCase {
    std::vector<std::string> Game; // the game options
    QStringList Warnings;
  };
  const TCase cases[] = {
      {{}, {}},                                         // Enemy Territory draws it
      {{"--game", dir.Dir() + "q3"}, quake3},           // the game folder's only base
      {{"--game", dir.Dir() + "both"}, {}},             // etmain first
      {{"--game", dir.Dir() + "both", "--base", "baseq3"}, quake3},
      {{"--engine", "q3"}, quake3},                     // the rules chosen over the game's
      {{"--game", dir.Dir() + "q3", "--engine", "etl"}, {}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.Game));
    std::vector<std::string> args{"--json"};
    // The options go between --json and the model's path, which stays the last argument.
    args.insert(args.end(), c.Game.begin(), c.Game.end());
    args.push_back(model);
    const TCliRun run = RunCli(dir, args);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(Strings(QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object()["warnings"]), c.Warnings);
  }
  // An engine that is none of the three is a usage error.
  EXPECT_EQ(RunCli(dir, {"--engine", "quake", model}).ExitCode, 2);
  // A folder without that base is refused, as everywhere --game is taken.
  const TCliRun refused = RunCli(dir, {"--json", "--game", dir.Dir() + "q3", "--base", "etmain", model});
  EXPECT_EQ(refused.ExitCode, 2);
  EXPECT_NE(refused.Err.find("is not a game folder"), std::string::npos) << refused.Err;
  EXPECT_EQ(RunCli(dir, {"--base", "baseq3", model}).ExitCode, 2) << "a base without a game folder";
}

TEST(CliInfo, PlainTextShowsThePages) {
  TTempDir dir;
  const TCliRun run = RunCli(dir, {Sample().WriteTo(dir.Dir() + "m.md3")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  // Fragments are searched for, so new lines elsewhere in the output do not break the test. Each
  // one ends with its line break, which fixes the end of the line, and those with leading spaces
  // fix the indent too.
  for (const char* expected : {"General\n", "  Flags     0000002Ah\n", "Animation\n", "  1: frame1\n",
                               "Tags\n", "  Frame 1: frame1\n", "      Origin  0  0  12\n",
                               "  Pivots  tag_head, origin\n", "Surfaces\n", "    Shader       textures/glow\n"})
    EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
}

// Single-precision values widened to double carry digits nobody reads: the
// text rounds them to three decimals, the JSON keeps the pages' lines.
TEST(CliInfo, TextRoundsNumbersAndJsonKeepsThemWhole) {
  TTempDir dir;
  TMd3Builder b = Sample();
  b.Frames[0].Radius = 18.6466808f;
  b.Frames[0].MinBounds = {-0.1f, 0, 2.5f};
  // The second value is a tiny negative number such as a rotation leaves behind. In the text it
  // must round to "0", without a minus sign.
  b.Tags[0].Origins[0] = {0.1f, -4.371139e-8f, 10};
  const std::string model = b.WriteTo(dir.Dir() + "m.md3");

  const TCliRun text = RunCli(dir, {model});
  ASSERT_EQ(text.ExitCode, 0) << text.Err;
  for (const char* expected : {"    BoundingSphere Radius  18.647\n", "    BoundingBox Min.       -0.1  0  2.5\n",
                               "      Origin  0.1  0  10\n", "      Axis    (1  0  0)    (0  1  0)    (0  0  1)\n"})
    EXPECT_NE(text.Out.find(expected), std::string::npos) << expected << "\n" << text.Out;
  // This searches the whole text, so it also catches the -0.1 of the bounds if that were printed
  // unrounded.
  EXPECT_EQ(text.Out.find("0.100000001490116"), std::string::npos) << text.Out;

  const TCliRun json = RunCli(dir, {"--json", model});
  ASSERT_EQ(json.ExitCode, 0) << json.Err;
  const QJsonObject o = QJsonDocument::fromJson(QByteArray::fromStdString(json.Out)).object();
  // The JSON carries fifteen significant digits of the widened float: 18.6466808f gives
  // 18.6466808319092, where the text above shows 18.647.
  EXPECT_EQ(Strings(o["radius"]).value(0), "18.6466808319092");
  EXPECT_EQ(Strings(o["tagOrigins"]).value(0), "0.100000001490116  -4.37113882867379E-8  10");
}

TEST(CliInfo, ExitCodesTellInvalidFromUnopenable) {
  TTempDir dir;
  const std::string invalid = dir.WriteFile("bad.md3", "IDP2 and some bytes that are not a model");
  const TCliRun bad = RunCli(dir, {"--json", invalid});
  // Exit code 1 is for a file that was read but is no model; 2 is for a file that cannot be opened
  // and for wrong usage.
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Err, "not a valid MD3 file: " + invalid +
                         ": it does not start with \"IDP3\" (nor \"IDPC\", a compressed model)\n");
  // Even with --json the error goes to the error stream alone, so a script that parses the output
  // gets no half-written document.
  EXPECT_EQ(bad.Out, "");

  const std::string missing = dir.Dir() + "missing.md3";
  const TCliRun gone = RunCli(dir, {missing});
  EXPECT_EQ(gone.ExitCode, 2);
  EXPECT_EQ(gone.Err, "Cannot open file \"" + missing + "\". No such file or directory\n");

  // A call without a file counts as wrong usage.
  EXPECT_EQ(RunCli(dir, {}).ExitCode, 2);
}

} // namespace
