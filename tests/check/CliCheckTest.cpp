// pelorim-cli check as a modder runs it: one small model per problem the
// check reports, each found with its code, severity and place, each engine's
// verdict where they differ (the engine function named), and the exit codes a
// script relies on.

#include "rules/EngineRules.h"
#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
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

// The game folder of each engine's rule book: ET 2.60 for etmain, ET: Legacy
// for etmain beside a "legacy" folder, ioquake3 for baseq3.
std::vector<std::string> InGameOf(const TTempDir& dir, TEngine engine, const TMd3Builder& model) {
  if (engine == TEngine::ETLegacy) dir.WriteFile("game/legacy/.keep", "");
  return InGame(dir, engine == TEngine::Quake3 ? "baseq3" : "etmain", model);
}

std::vector<std::string> AsFile(const TTempDir& dir, const TMd3Builder& model) {
  return {model.WriteTo(dir.Dir() + "box.md3")};
}

// A model file with a level-of-detail sibling beside it.
std::vector<std::string> WithSibling(const TTempDir& dir, const std::string& siblingBytes) {
  dir.WriteFile("box_1.md3", siblingBytes);
  return AsFile(dir, Sound());
}

// A Quake III player's legs of one frame with tag_torso, beside an
// animation.cfg whose first animation is firstLine and whose others each
// show frame 0.
std::vector<std::string> PlayerLegs(const TTempDir& dir, const std::string& firstLine) {
  std::string cfg = "sex m\n" + firstLine;
  for (int i = 1; i < 25; ++i) cfg += "0 1 0 15\n";
  dir.WriteFile("game/baseq3/models/players/visor/animation.cfg", cfg);
  TMd3Builder legs = Sound();
  legs.Tags[0].Name = "tag_torso";
  dir.WriteFile("game/baseq3/models/players/visor/lower.md3", legs.Build());
  std::vector<std::string> args = InGame(dir, "baseq3", Sound());
  args.back() = "models/players/visor/lower.md3";
  return args;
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

TMd3Builder WithTriangles(int count) {
  TMd3Builder model = Sound();
  for (int i = 1; i < count; ++i) model.Surfaces[0].AddTriangle(0, 1, 2);
  return model;
}

// One model per problem code, each judged by the engine named (the game its
// message names).
const TCase kCases[] = {
    {"no-frames", "error", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames.clear();
       return AsFile(d, m);
     }},
    // R_LoadMD3: "has wrong version (%i should be %i)", in every engine.
    {"wrong-version", "error", "", -1, "Quake III",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Version = 16;
       return InGame(d, "baseq3", m);
     }},
    {"name-too-long", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Name = std::string(64, 'b');
       return AsFile(d, m);
     }},
    {"name-too-long", "warning", "tag", 0, "Quake III",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Name = "tag_" + std::string(60, 'h');
       return InGame(d, "baseq3", m);
     }},
    {"frame-bounds", "warning", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].MaxBounds.x = 5;
       return AsFile(d, m);
     }},
    {"frame-radius", "warning", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].Radius = 12;
       return AsFile(d, m);
     }},
    // ET's R_LoadMD3 takes a radius of exactly 1 for 256, bounds 128 … -128.
    {"culling-replaced", "warning", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].Radius = 1;
       return AsFile(d, m);
     }},
    // RB_SurfaceMesh copies the indexes as they are: within the tesselator's
    // SHADER_MAX_VERTEXES they name a stray vertex, past it the game can crash.
    {"index-out-of-range", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].AddTriangle(0, 1, 3);
       return AsFile(d, m);
     }},
    {"index-out-of-range", "error", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].AddTriangle(0, 1, 1025);
       return AsFile(d, m);
     }},
    {"not-finite", "warning", "frame", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Frames[0].Radius = std::numeric_limits<float>::quiet_NaN();
       return AsFile(d, m);
     }},
    {"not-finite", "warning", "tag", 0, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Origins = {{0, std::numeric_limits<float>::infinity(), 0}};
       return AsFile(d, m);
     }},
    {"empty-surface", "warning", "surface", 1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.AddSurface("nothing").AddShader("models/box/skin");
       return AsFile(d, m);
     }},
    {"degenerate-triangles", "note", "surface", 0, "Enemy Territory",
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
    // tr_shader.c ParseStage: a stage whose image is not found fails its
    // shader, and the surface gets the default image.
    {"shader-refused", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) { return InGame(d, "etmain", Sound(), "{\nmap models/box/gone.tga\n}\n"); }},
    // ET 2.60 R_FindImageFile: "Image not power of 2 scaled", no image: the
    // stage, so its shader, fails and the default image is drawn.
    {"shader-refused", "warning", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       d.WriteFile("game/etmain/models/box/odd.tga", SolidTga(3, 4, {100, 150, 200, 255}));
       return InGame(d, "etmain", Sound(), "{\nmap models/box/odd.tga\n}\n");
     }},
    // ioquake3 Upload32 resamples it to the powers of two below its sides.
    {"image-not-power-of-two", "warning", "surface", 0, "Quake III",
     [](const TTempDir& d) {
       d.WriteFile("game/baseq3/models/box/skin.tga", SolidTga(3, 4, {100, 150, 200, 255}));
       return InGame(d, "baseq3", Sound());
     }},
    // Upload32 halves a power of two until the graphics card takes it.
    // (Enemy Territory reads pak0's skin.tga over a loose one: files.c
    // FS_AddGameDirectory puts a folder's archives above its loose files.)
    {"image-too-large", "note", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) {
       d.WriteFile("game/etmain/models/box/big.tga", SolidTga(4096, 2, {100, 150, 200, 255}));
       return InGame(d, "etmain", Sound(), "{\nmap models/box/big.tga\n}\n");
     }},
    // ResampleTexture: "max width" past 2048 texels a row.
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
    {"animation-frames", "warning", "", -1, "Quake III", [](const TTempDir& d) { return PlayerLegs(d, "0 5 0 15\n"); }},
    {"animation-cfg-damaged", "warning", "", -1, "Quake III", [](const TTempDir& d) { return PlayerLegs(d, "0 x\n"); }},
    {"shader-keyword", "note", "surface", 0, "Enemy Territory",
     [](const TTempDir& d) { return InGame(d, "etmain", Sound(), "cull sideways\n{\nmap models/box/skin.tga\n}\n"); }},
    {"player-tag-missing", "warning", "", -1, "Quake III",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Tags[0].Name = "tag_torso";
       d.WriteFile("game/baseq3/models/players/visor/upper.md3", m.Build());
       std::vector<std::string> args = InGame(d, "baseq3", Sound());
       args.back() = "models/players/visor/upper.md3";
       return args;
     }},
    {"lod-surfaces", "warning", "", -1, "Enemy Territory",
     [](const TTempDir& d) {
       TMd3Builder m = Sound();
       m.Surfaces[0].Name = "torso";
       return WithSibling(d, m.Build());
     }},
    // RE_RegisterModel: the lowest level found fails, no level is loaded.
    {"lod-refused", "error", "", -1, "Enemy Territory",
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
    EXPECT_EQ(run.Json["rules"].toString(), "Enemy Territory 2.60");
    EXPECT_EQ(run.Json["engine"].toString(), "et");
  }
}

// Runs check --json with these arguments.
TRun Check(const std::vector<std::string>& modelArgs) {
  std::vector<std::string> args = {"check", "--json"};
  args.insert(args.end(), modelArgs.begin(), modelArgs.end());
  return RunCli(args);
}

// The problems of one code.
std::vector<QJsonObject> ProblemsOf(const TRun& run, const QString& code) {
  std::vector<QJsonObject> found;
  for (const QJsonValue& value : run.Json["problems"].toArray())
    if (value.toObject()["code"].toString() == code) found.push_back(value.toObject());
  return found;
}

// Each engine's limits on a surface, one below, at and one above:
// - ioquake3 R_LoadMD3 refuses SHADER_MAX_VERTEXES 1000 or SHADER_MAX_INDEXES
//   6000 / 3 triangles (">="), returning false;
// - ET 2.60 R_LoadMD3 takes up to 1,025 vertices and 2,050 triangles (">",
//   ri.Error ERR_DROP past them); RB_CHECKOVERFLOW stops the game at 1,025
//   and 2,050 (">=");
// - ET: Legacy the same with SHADER_MAX_VERTEXES 10000 (Ren_Drop).
TEST(CliCheck, EachEnginesSurfaceLimits) {
  struct TLimit {
    TEngine Engine;
    const char* Code;
    int Count;
    const char* Verdict; // "" no problem, else a part of the error's sentence
  };
  const TLimit limits[] = {
      {TEngine::Quake3, "too-many-vertices", 999, ""},
      {TEngine::Quake3, "too-many-vertices", 1000, "Quake III refuses the model: its loader takes at most 999 vertices"},
      {TEngine::Quake3, "too-many-triangles", 1999, ""},
      {TEngine::Quake3, "too-many-triangles", 2000, "Quake III refuses the model: its loader takes at most 1,999 triangles"},
      {TEngine::EnemyTerritory, "too-many-vertices", 1024, ""},
      {TEngine::EnemyTerritory, "too-many-vertices", 1025, "Enemy Territory stops the game when it draws this surface"},
      {TEngine::EnemyTerritory, "too-many-vertices", 1026, "Enemy Territory stops the game when it loads the model"},
      {TEngine::EnemyTerritory, "too-many-triangles", 2049, ""},
      {TEngine::EnemyTerritory, "too-many-triangles", 2050, "Enemy Territory stops the game when it draws this surface"},
      {TEngine::EnemyTerritory, "too-many-triangles", 2051, "Enemy Territory stops the game when it loads the model"},
      {TEngine::ETLegacy, "too-many-vertices", 9999, ""},
      {TEngine::ETLegacy, "too-many-vertices", 10000, "ET: Legacy stops the game when it draws this surface"},
      {TEngine::ETLegacy, "too-many-vertices", 10001, "ET: Legacy stops the game when it loads the model"},
      {TEngine::ETLegacy, "too-many-triangles", 19999, ""},
      {TEngine::ETLegacy, "too-many-triangles", 20000, "ET: Legacy stops the game when it draws this surface"},
      {TEngine::ETLegacy, "too-many-triangles", 20001, "ET: Legacy stops the game when it loads the model"},
  };
  for (const TLimit& limit : limits) {
    SCOPED_TRACE(std::string(RulesOf(limit.Engine).Id) + " " + limit.Code + " " + std::to_string(limit.Count));
    TTempDir dir;
    const bool vertices = std::string(limit.Code) == "too-many-vertices";
    const TRun run = Check(InGameOf(dir, limit.Engine, vertices ? WithVertices(limit.Count) : WithTriangles(limit.Count)));
    EXPECT_EQ(run.Json["engine"].toString().toStdString(), RulesOf(limit.Engine).Id) << run.Out << run.Errors;
    const std::vector<QJsonObject> found = ProblemsOf(run, limit.Code);
    if (!*limit.Verdict) {
      EXPECT_TRUE(found.empty()) << run.Out;
      continue;
    }
    ASSERT_EQ(found.size(), 1u) << run.Out;
    EXPECT_EQ(found[0]["severity"].toString(), "error");
    EXPECT_TRUE(found[0]["message"].toString().contains(limit.Verdict)) << run.Out;
    EXPECT_EQ(run.ExitCode, 3);
  }
}

// No engine's loader checks MD3_MAX_SURFACES, MD3_MAX_FRAMES, MD3_MAX_TAGS or
// MD3_MAX_SHADERS: a model past them is sound to every engine.
TEST(CliCheck, TheFormatsOwnCountsAreNoEnginesLimit) {
  TMd3Builder m = Sound();
  for (int i = 0; i < 32; ++i) m.Surfaces.push_back(m.Surfaces[0]);
  for (int i = 0; i < 1024; ++i) m.AddFrame(m.Frames[0]);
  for (int i = 0; i < 16; ++i) m.AddTag("tag_" + std::to_string(i));
  for (int i = 0; i < 256; ++i) m.Surfaces[0].AddShader("models/box/skin");
  for (TEngine engine : Engines()) {
    TTempDir dir;
    const TRun run = Check(InGameOf(dir, engine, m));
    EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Errors;
    EXPECT_EQ(run.Json["errors"].toInt(-1), 0) << run.Out;
    for (const char* code : {"too-many-surfaces", "too-many-frames", "too-many-tags", "too-many-shaders"})
      EXPECT_TRUE(ProblemsOf(run, code).empty()) << run.Out;
  }
}

// RE_RegisterModel: "Model name exceeds MAX_QPATH" for a path of 64
// characters or more, in every engine.
TEST(CliCheck, AModelPathOfMaxQpathIsRefused) {
  for (const std::size_t length : {63u, 64u}) {
    TTempDir dir;
    const std::string entry = "models/" + std::string(length - 11, 'p') + ".md3";
    ASSERT_EQ(entry.size(), length);
    std::vector<std::string> args = InGame(dir, "etmain", Sound());
    TPk3Builder().Add(entry, Sound().Build()).Write(dir.Dir() + "game/etmain/pak1.pk3");
    args.back() = entry;
    const TRun run = Check(args);
    const std::vector<QJsonObject> found = ProblemsOf(run, "path-too-long");
    EXPECT_EQ(found.size(), length == 64 ? 1u : 0u) << run.Out << run.Errors;
    if (!found.empty()) {
      EXPECT_EQ(found[0]["severity"].toString(), "error");
    }
  }
}

// ioquake3 has no MDC loader (its modelLoaders are iqm, mdr and md3); the
// Enemy Territory engines read it.
TEST(CliCheck, AnMdcUnderQuakeIIIIsRefused) {
  for (TEngine engine : Engines()) {
    TTempDir dir;
    std::vector<std::string> args = InGameOf(dir, engine, Sound());
    TPk3Builder().Add("models/box/boxc.mdc", TMdcBuilder(Sound()).Build()).Write(dir.Dir() + "game/" +
        (engine == TEngine::Quake3 ? "baseq3" : "etmain") + "/pak1.pk3");
    args.back() = "models/box/boxc.mdc";
    const TRun run = Check(args);
    EXPECT_EQ(ProblemsOf(run, "mdc-not-read").size(), engine == TEngine::Quake3 ? 1u : 0u) << run.Out << run.Errors;
    EXPECT_EQ(run.ExitCode, engine == TEngine::Quake3 ? 3 : 0) << run.Out;
  }
}

// ET 2.60 RE_RegisterModel tries NAME.mdc before NAME.md3 whichever was
// asked: an .mdc beside the checked .md3 is what the game draws. ET: Legacy
// tries the .md3 first.
TEST(CliCheck, AnMdcBesideTheMd3) {
  for (TEngine engine : {TEngine::EnemyTerritory, TEngine::ETLegacy}) {
    TTempDir dir;
    std::vector<std::string> args = InGameOf(dir, engine, Sound());
    TPk3Builder().Add("models/box/box.mdc", TMdcBuilder(Sound()).Build()).Write(dir.Dir() + "game/etmain/pak1.pk3");
    const TRun run = Check(args);
    const std::vector<QJsonObject> found = ProblemsOf(run, "lod-other-file");
    ASSERT_EQ(found.size(), engine == TEngine::EnemyTerritory ? 1u : 0u) << run.Out << run.Errors;
    if (!found.empty()) {
      EXPECT_EQ(found[0]["severity"].toString(), "warning");
      EXPECT_TRUE(found[0]["message"].toString().contains("box.mdc")) << run.Out;
    }
  }
}

// Levels of detail as RE_RegisterModel walks them: a gap between levels
// leaves the game without a model for the missing one; the levels' surface
// names are compared as R_LoadMD3 keeps them (lower-cased, "_N" cut), and
// their tags not at all (R_LerpTag reads the nearest level).
TEST(CliCheck, LevelsOfDetail) {
  {
    TTempDir dir;
    dir.WriteFile("box_2.md3", Sound().Build());
    const TRun run = Check(AsFile(dir, Sound()));
    const std::vector<QJsonObject> found = ProblemsOf(run, "lod-gap");
    ASSERT_EQ(found.size(), 1u) << run.Out;
    EXPECT_EQ(found[0]["severity"].toString(), "error");
  }
  {
    TTempDir dir;
    TMd3Builder level = Sound();
    level.Surfaces[0].Name = "BODY_1";
    level.Tags.clear();
    const TRun run = Check(WithSibling(dir, level.Build()));
    EXPECT_EQ(run.ExitCode, 0) << run.Out;
    EXPECT_TRUE(run.Json["problems"].toArray().isEmpty()) << run.Out;
  }
}

// ET's R_FindShader turns "\" into "/" (COM_FixPath): the script is found.
// ioquake3 compares the name as written and finds no script by it.
TEST(CliCheck, ABackslashedShaderName) {
  for (TEngine engine : Engines()) {
    TTempDir dir;
    TMd3Builder m = Sound();
    m.Surfaces[0].Shaders[0].Name = "models\\box\\skin";
    const TRun run = Check(InGameOf(dir, engine, m));
    const std::vector<QJsonObject> found = ProblemsOf(run, "shader-name-backslash");
    EXPECT_EQ(found.size(), engine == TEngine::Quake3 ? 1u : 0u) << RulesOf(engine).Id << run.Out << run.Errors;
    if (!found.empty()) {
      EXPECT_EQ(found[0]["severity"].toString(), "warning");
    }
  }
}

// A Quake III player part is drawn with "<part>_default.skin" beside it
// (cg_players.c CG_RegisterClientSkin): checked with it, a surface the model
// names no shader for is found; without it, it is not.
TEST(CliCheck, APlayerPartIsCheckedWithItsDefaultSkin) {
  for (const bool withSkin : {false, true}) {
    TTempDir dir;
    TMd3Builder head = Sound();
    head.Surfaces[0].Shaders[0].Name = "models/players/visor/nowhere";
    dir.WriteFile("game/baseq3/models/players/visor/head.md3", head.Build());
    if (withSkin) dir.WriteFile("game/baseq3/models/players/visor/head_default.skin", "body,models/box/skin\n");
    std::vector<std::string> args = InGame(dir, "baseq3", Sound());
    args.back() = "models/players/visor/head.md3";
    const TRun run = Check(args);
    EXPECT_EQ(ProblemsOf(run, "shader-not-found").size(), withSkin ? 0u : 1u) << run.Out << run.Errors;

    const TRun all = RunCli({"check", "--all", "--json", "--game", dir.Dir() + "game"});
    EXPECT_EQ(all.Json["summary"].toObject()["warnings"].toInt(-1), withSkin ? 0 : 1) << all.Out << all.Errors;
  }
}

// A radius read from the file is a single-precision value: the text says it
// as a person reads it, not with the digits its widening adds.
TEST(CliCheck, TextSaysNumbersAsAPersonReadsThem) {
  TTempDir dir;
  TMd3Builder model = Sound();
  model.Frames[0].Radius = 12.3456789f;
  const TRun run = RunCli({"check", AsFile(dir, model)[0]});
  EXPECT_EQ(run.ExitCode, 0);
  EXPECT_NE(run.Out.find("warning frame-radius: frame 0's radius 12.346 does not reach"), std::string::npos) << run.Out;
}

TEST(CliCheck, ExitCodes) {
  TTempDir dir;
  TMd3Builder duplicate = Sound();
  duplicate.AddTag("tag_head");
  const std::string warned = duplicate.WriteTo(dir.Dir() + "warned.md3");
  const std::string sound = Sound().WriteTo(dir.Dir() + "sound.md3");
  const std::string broken = dir.WriteFile("broken.md3", "IDP3 and nothing more");

  EXPECT_EQ(RunCli({"check", sound}).ExitCode, 0);
  EXPECT_EQ(RunCli({"check", warned}).ExitCode, 0);
  EXPECT_EQ(RunCli({"check", "--strict", warned}).ExitCode, 3);
  EXPECT_EQ(RunCli({"check", broken}).ExitCode, 1);
  EXPECT_EQ(RunCli({"check"}).ExitCode, 2);
  EXPECT_EQ(RunCli({"check", "--bogus", sound}).ExitCode, 2);

  // Plain text: the rules that judged, one line per problem with its
  // severity and code, and the count.
  const TRun text = RunCli({"check", warned});
  EXPECT_EQ(text.Out.rfind("Model " + warned + " (checked for Enemy Territory 2.60)\n", 0), 0u) << text.Out;
  EXPECT_NE(text.Out.find("\nwarning duplicate-tag: tag 1 \"tag_head\" has the name of tag 0"), std::string::npos)
      << text.Out;
  EXPECT_NE(text.Out.find("0 errors, 1 warning, 0 notes"), std::string::npos) << text.Out;
}

// --all: every model of the game's search path checked as alone, each with
// its own problems, and the whole game's count; a model the game cannot read
// counts against it (a name filling its field is a warning: the engine
// reads on past it).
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
  EXPECT_EQ(summary["errors"].toInt(), 0);
  EXPECT_EQ(summary["warnings"].toInt(), 1);
  EXPECT_EQ(summary["rules"].toString(), "Enemy Territory 2.60");
  EXPECT_EQ(summary["engine"].toString(), "et");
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
  EXPECT_NE(text.Out.find("3 models checked for Enemy Territory 2.60: 0 errors, 1 warning, 0 notes; 1 model not loaded"),
            std::string::npos)
      << text.Out;
}

} // namespace
