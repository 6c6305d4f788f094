// pelorim-cli check as a modder runs it: one small model per problem the
// check reports, each found with its code, severity and place, and the exit
// codes a script relies on.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>

namespace {

struct TRun {
  int ExitCode = -1;
  QJsonObject Json;
  std::string Out, Errors;
};

TRun RunCli(const std::vector<std::string>& args) {
  const TCliRun ran = RunProgram(PELORIM_CLI, args);
  EXPECT_TRUE(ran.Finished);
  TRun run{ran.ExitCode, {}, ran.Out, ran.Err};
  run.Json = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
  return run;
}

// A model the game takes as it is: one frame whose box and sphere hold its
// one surface, a triangle of it, one tag.
TMd3Builder Sound() {
  TMd3Builder model;
  model.AddFrame({"frame0", {-16, -16, -16}, {16, 16, 16}, {0, 0, 0}, 28});
  model.AddTag("tag_head", {{0, 0, 8}});
  model.AddSurface("body")
      .AddShader("models/box/skin")
      .AddVertex({-10, 10, 0}, 0, 0)
      .AddVertex({10, 10, 0}, 1, 0)
      .AddVertex({10, -10, 0}, 1, 1)
      .AddTriangle(0, 1, 2);
  return model;
}

// A game folder of base with the model as models/box/box.md3, a script
// defining models/box/skin as the given shader body, and its image.
std::vector<std::string> InGame(const TTempDir& dir, const std::string& base, const TMd3Builder& model,
                                const std::string& shaderBody = "{\nmap models/box/skin.tga\n}\n") {
  TPk3Builder()
      .Add("models/box/box.md3", model.Build())
      .Add("scripts/box.shader", "models/box/skin\n{\n" + shaderBody + "}\n")
      .Add("models/box/skin.tga", SolidTga(2, 2, {100, 150, 200, 255}))
      .Write(dir.Dir() + "game/" + base + "/pak0.pk3");
  return {"--game", dir.Dir() + "game", "--from-game", "models/box/box.md3"};
}

std::vector<std::string> AsFile(const TTempDir& dir, const TMd3Builder& model) {
  return {model.WriteTo(dir.Dir() + "box.md3")};
}

// A model file with a level-of-detail sibling beside it.
std::vector<std::string> WithSibling(const TTempDir& dir, const std::string& siblingBytes) {
  dir.WriteFile("box_1.md3", siblingBytes);
  return AsFile(dir, Sound());
}

// A player's legs of one frame with tag_torso, beside an animation.cfg whose
// first animation is firstLine and whose others each show frame 0.
std::vector<std::string> PlayerLegs(const TTempDir& dir, const std::string& firstLine) {
  std::string cfg = "sex m\n" + firstLine;
  for (int i = 1; i < 25; ++i) cfg += "0 1 0 15\n";
  dir.WriteFile("models/players/visor/animation.cfg", cfg);
  TMd3Builder legs = Sound();
  legs.Tags[0].Name = "tag_torso";
  return {legs.WriteTo(dir.Dir() + "models/players/visor/lower.md3")};
}

struct TCase {
  const char* Code;
  const char* Severity;
  const char* Where; // "surface", "frame", "tag", or "" for the whole model
  int Index;
  const char* Game; // the game the message names
  std::function<std::vector<std::string>(const TTempDir&)> Make;
};

TMd3Builder WithVertices(int count) {
  TMd3Builder model = Sound();
  for (int i = 3; i < count; ++i) model.Surfaces[0].AddVertex({0, 0, 0}, 0, 0);
  return model;
}

const TCase kCases[] = {
    {"too-many-vertices", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) { return AsFile(d, WithVertices(1026)); }},
    {"too-many-vertices", "error", "surface", 0, "Quake III",
     [](const TTempDir& d) { return InGame(d, "baseq3", WithVertices(1000)); }},
    {"too-many-triangles", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       for (int i = 0; i < 2050; ++i) m.Surfaces[0].AddTriangle(0, 1, 2);
       return AsFile(d, m);
     }},
    {"too-many-surfaces", "error", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       for (int i = 0; i < 32; ++i) m.Surfaces.push_back(m.Surfaces[0]);
       return AsFile(d, m);
     }},
    {"too-many-frames", "error", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       for (int i = 0; i < 1024; ++i) m.AddFrame(m.Frames[0]);
       return AsFile(d, m);
     }},
    {"too-many-tags", "error", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       for (int i = 0; i < 16; ++i) m.AddTag("tag_" + std::to_string(i));
       return AsFile(d, m);
     }},
    {"too-many-shaders", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       for (int i = 0; i < 256; ++i) m.Surfaces[0].AddShader("models/box/skin");
       return AsFile(d, m);
     }},
    {"no-frames", "error", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames.clear();
       return AsFile(d, m);
     }},
    {"name-too-long", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Name = std::string(64, 'b');
       return AsFile(d, m);
     }},
    {"name-too-long", "error", "tag", 0, "Quake III",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Name = "tag_" + std::string(60, 'h');
       return InGame(d, "baseq3", m);
     }},
    {"frame-bounds", "error", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].MaxBounds.x = 5;
       return AsFile(d, m);
     }},
    {"frame-radius", "error", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].Radius = 12;
       return AsFile(d, m);
     }},
    {"index-out-of-range", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].AddTriangle(0, 1, 3);
       return AsFile(d, m);
     }},
    {"not-finite", "error", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].Radius = std::numeric_limits<float>::quiet_NaN();
       return AsFile(d, m);
     }},
    {"not-finite", "error", "tag", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Origins = {{0, std::numeric_limits<float>::infinity(), 0}};
       return AsFile(d, m);
     }},
    {"empty-surface", "error", "surface", 1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.AddSurface("nothing").AddShader("models/box/skin");
       return AsFile(d, m);
     }},
    {"degenerate-triangles", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].AddTriangle(0, 2, 2);
       return AsFile(d, m);
     }},
    {"duplicate-tag", "warning", "tag", 1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.AddTag("tag_head");
       return AsFile(d, m);
     }},
    {"shader-not-found", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Shaders[0].Name = "models/box/nowhere";
       return InGame(d, "etmain", m);
     }},
    {"image-missing", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) { return InGame(d, "etmain", Sound(), "{\nmap models/box/gone.tga\n}\n"); }},
    {"image-not-power-of-two", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       d.WriteFile("game/etmain/models/box/skin.tga", SolidTga(3, 4, {100, 150, 200, 255}));
       return InGame(d, "etmain", Sound());
     }},
    {"image-too-large", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       d.WriteFile("game/etmain/models/box/skin.tga", SolidTga(4096, 2, {100, 150, 200, 255}));
       return InGame(d, "etmain", Sound());
     }},
    {"image-too-large", "error", "surface", 0, "Quake III",
     [](const TTempDir& d) {
       d.WriteFile("game/baseq3/models/box/skin.tga", SolidTga(4100, 1, {100, 150, 200, 255}));
       return InGame(d, "baseq3", Sound());
     }},
    {"image-name-case", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       d.WriteFile("game/etmain/models/box/loose.tga", SolidTga(2, 2, {100, 150, 200, 255}));
       TMd3Builder m = Sound();
       m.Surfaces[0].Shaders[0].Name = "models/box/Loose";
       return InGame(d, "etmain", m);
     }},
    {"shader-name-backslash", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Shaders[0].Name = "models\\box\\skin";
       return InGame(d, "etmain", m);
     }},
    {"animation-frames", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) { return PlayerLegs(d, "0 5 0 15\n"); }},
    {"animation-cfg-damaged", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) { return PlayerLegs(d, "0 x\n"); }},
    {"shader-keyword", "note", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) { return InGame(d, "etmain", Sound(), "cull sideways\n{\nmap models/box/skin.tga\n}\n"); }},
    {"player-tag-missing", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Name = "tag_torso";
       return std::vector<std::string>{d.WriteFile("models/players/visor/upper.md3", m.Build())};
     }},
    {"lod-surfaces", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Name = "torso";
       return WithSibling(d, m.Build());
     }},
    {"lod-tags", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags.clear();
       return WithSibling(d, m.Build());
     }},
    {"lod-unreadable", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) { return WithSibling(d, "IDP3 but cut short"); }},
};

// The first problem of this code at this place, or an empty object.
QJsonObject FindProblem(const QJsonObject& report, const TCase& c) {
  for (const QJsonValue& value : report["problems"].toArray()) {
    const QJsonObject p = value.toObject();
    if (p["code"].toString() != c.Code) continue;
    const bool placed = *c.Where ? p[c.Where].toInt(-1) == c.Index
                                 : !p.contains("surface") && !p.contains("frame") && !p.contains("tag");
    if (placed) return p;
  }
  return {};
}

TEST(CliCheck, EachProblemIsReportedWithItsCodeAndPlace) {
  for (const TCase& c : kCases) {
    SCOPED_TRACE(std::string(c.Code) + " at " + c.Where + " " + std::to_string(c.Index));
    TTempDir dir;
    std::vector<std::string> args = {"check", "--json"};
    for (const std::string& arg : c.Make(dir)) args.push_back(arg);
    const TRun run = RunCli(args);
    ASSERT_TRUE(run.Json.contains("problems")) << run.Out << run.Errors;
    const QJsonObject problem = FindProblem(run.Json, c);
    ASSERT_FALSE(problem.isEmpty()) << run.Out;
    EXPECT_EQ(problem["severity"].toString().toStdString(), c.Severity);
    EXPECT_TRUE(problem["message"].toString().contains(c.Game)) << problem["message"].toString().toStdString();
    EXPECT_EQ(run.Json["game"].toString().toStdString(), c.Game);
    EXPECT_EQ(run.ExitCode, std::string(c.Severity) == "error" ? 3 : 0);
  }
}

TEST(CliCheck, ASoundModelHasNoProblems) {
  // As made, and naming a loose image in capitals that its file has too.
  TMd3Builder capitals = Sound();
  capitals.Surfaces[0].Shaders[0].Name = "models/box/Loose";
  for (const TMd3Builder& model : {Sound(), capitals}) {
    TTempDir dir;
    dir.WriteFile("game/etmain/models/box/Loose.tga", SolidTga(2, 2, {100, 150, 200, 255}));
    std::vector<std::string> args = {"check", "--json", "--strict"};
    for (const std::string& arg : InGame(dir, "etmain", model)) args.push_back(arg);
    const TRun run = RunCli(args);
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Errors;
    EXPECT_TRUE(run.Json["problems"].toArray().isEmpty()) << run.Out;
    EXPECT_EQ(run.Json["errors"].toInt(-1), 0);
  }
}

// Where the two games of the family judge a surface differently, the other
// game's verdict comes as a note: Quake III's renderer refuses 1,000
// vertices, Enemy Territory's takes them.
TEST(CliCheck, TheOtherGamesVerdictIsANote) {
  TTempDir dir;
  const TRun et = RunCli({"check", "--json", AsFile(dir, WithVertices(1000))[0]});
  EXPECT_EQ(et.ExitCode, 0) << et.Out;
  const QJsonArray etProblems = et.Json["problems"].toArray();
  ASSERT_EQ(etProblems.size(), 1) << et.Out;
  EXPECT_EQ(etProblems[0].toObject()["severity"].toString(), "note");
  EXPECT_EQ(etProblems[0].toObject()["code"].toString(), "too-many-vertices");
  EXPECT_TRUE(etProblems[0].toObject()["message"].toString().contains("Quake III would refuse"));

  TTempDir q3Dir;
  std::vector<std::string> args = {"check", "--json"};
  for (const std::string& arg : InGame(q3Dir, "baseq3", WithVertices(1000))) args.push_back(arg);
  const TRun q3 = RunCli(args);
  EXPECT_EQ(q3.ExitCode, 3);
  const QJsonArray q3Problems = q3.Json["problems"].toArray();
  ASSERT_EQ(q3Problems.size(), 2) << q3.Out;
  EXPECT_EQ(q3Problems[1].toObject()["severity"].toString(), "note");
  EXPECT_TRUE(q3Problems[1].toObject()["message"].toString().contains("Enemy Territory would take it"));
}

// A radius read from the file is a single-precision value: the text says it
// as a person reads it, not with the digits its widening adds.
TEST(CliCheck, TextSaysNumbersAsAPersonReadsThem) {
  TTempDir dir;
  TMd3Builder model = Sound();
  model.Frames[0].Radius = 12.3456789f;
  const TRun run = RunCli({"check", AsFile(dir, model)[0]});
  EXPECT_EQ(run.ExitCode, 3);
  EXPECT_NE(run.Out.find("error frame-radius: frame 0's radius 12.346 does not reach"), std::string::npos) << run.Out;
}

TEST(CliCheck, ExitCodes) {
  TTempDir dir;
  TMd3Builder degenerate = Sound();
  degenerate.Surfaces[0].AddTriangle(1, 1, 2);
  const std::string warned = degenerate.WriteTo(dir.Dir() + "warned.md3");
  const std::string sound = Sound().WriteTo(dir.Dir() + "sound.md3");
  const std::string broken = dir.WriteFile("broken.md3", "IDP3 and nothing more");

  EXPECT_EQ(RunCli({"check", sound}).ExitCode, 0);
  EXPECT_EQ(RunCli({"check", warned}).ExitCode, 0);
  EXPECT_EQ(RunCli({"check", "--strict", warned}).ExitCode, 3);
  EXPECT_EQ(RunCli({"check", broken}).ExitCode, 1);
  EXPECT_EQ(RunCli({"check"}).ExitCode, 2);
  EXPECT_EQ(RunCli({"check", "--bogus", sound}).ExitCode, 2);

  // Plain text: one line per problem, with its severity and code, and the count.
  const TRun text = RunCli({"check", warned});
  EXPECT_NE(text.Out.find("\nwarning degenerate-triangles: surface 0 \"body\" has 1 triangle"), std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("0 errors, 1 warning, 0 notes"), std::string::npos) << text.Out;
}

// --all: every model of the game's search path checked as alone, each with
// its own problems, and the whole game's count; a model the game cannot read
// counts against it.
TEST(CliCheck, AllChecksEveryModelOfTheGame) {
  TTempDir dir;
  TMd3Builder tooLong = Sound();
  tooLong.Surfaces[0].Name = std::string(64, 'l');
  TPk3Builder()
      .Add("models/a/sound.md3", Sound().Build())
      .Add("models/a/long.md3", tooLong.Build())
      .Add("models/a/broken.md3", "IDP3 cut short")
      .Add("scripts/box.shader", "models/box/skin\n{\n{\nmap models/box/skin.tga\n}\n}\n")
      .Add("models/box/skin.tga", SolidTga(2, 2, {100, 150, 200, 255}))
      .Write(dir.Dir() + "game/etmain/pak0.pk3");
  const TRun run = RunCli({"check", "--all", "--json", "--game", dir.Dir() + "game"});
  EXPECT_EQ(run.ExitCode, 3) << run.Out << run.Errors;
  const QJsonObject summary = run.Json["summary"].toObject();
  EXPECT_EQ(summary["models"].toInt(), 3) << run.Out;
  EXPECT_EQ(summary["invalidModels"].toInt(), 1);
  EXPECT_EQ(summary["errors"].toInt(), 1);
  EXPECT_EQ(summary["warnings"].toInt(), 0);
  bool foundLong = false;
  for (const QJsonValue& value : run.Json["models"].toArray()) {
    const QJsonObject model = value.toObject();
    if (!model["model"].toString().endsWith("models/a/long.md3")) continue;
    foundLong = true;
    const QJsonArray problems = model["problems"].toArray();
    ASSERT_EQ(problems.size(), 1);
    EXPECT_EQ(problems[0].toObject()["code"].toString(), "name-too-long");
    EXPECT_EQ(problems[0].toObject()["surface"].toInt(-1), 0);
  }
  EXPECT_TRUE(foundLong) << run.Out;

  const TRun text = RunCli({"check", "--all", "--game", dir.Dir() + "game"});
  EXPECT_NE(text.Out.find("3 models checked for Enemy Territory: 1 error, 0 warnings, 0 notes; 1 model not loaded"),
            std::string::npos)
      << text.Out;
}

} // namespace
