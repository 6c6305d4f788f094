/*
 * Checks the reading of shader scripts into effect records and the formulas that turn those
 * records into vertices, texture coordinates, colours and draw order. The reading tests write a
 * small script to a temporary directory, read it back and compare the result as text, so that one
 * expected string covers a whole record. They also hold the effects reader against the stage
 * parser, because effects are matched to a material's stages by position. The formula tests need
 * no script for the most part: they build records by hand and evaluate them at chosen times,
 * against values that can be worked out on paper. Tests that depend on an engine take its settings
 * from RulesOf.
 */
#include "materials/uShaderEffects.h"
#include "materials/uShaderParser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

namespace {

// ---------------------------------------------------------------- describing

std::string Num(float v) {
  // Default stream formatting gives at most six significant digits and no trailing zeros, so 0.1f
  // becomes "0.1" and 10 becomes "10". The expected strings rely on this: numbers there must be
  // written in their shortest form.
  std::ostringstream out;
  out << v;
  return out.str();
}

// TableSize is left out, so two waves that differ only in their table give the same text. The
// table size has its own checks in WavesAreSampledFromTheEnginesTables.
std::string Describe(const TWave& w) {
  return std::string(NameOf(w.Func)) + "(" + Num(w.Base) + " " + Num(w.Amplitude) + " " +
         Num(w.Phase) + " " + Num(w.Frequency) + ")";
}

std::string Describe(const TFloat3& v) { return "(" + Num(v[0]) + " " + Num(v[1]) + " " + Num(v[2]) + ")"; }

// The parts of a stage's record that differ from a stage without effect lines.
std::string Describe(const TStageEffects& s) {
  std::string text;
  // The separator depends on whether text is still empty, so parts can be skipped freely without
  // leaving a stray "; " at the front.
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  if (s.TcGen.Kind != ETcGen::Base) add(std::string("tcgen ") + NameOf(s.TcGen.Kind));
  // Appends to text directly instead of calling add, which would put "; " before the vectors. This
  // works because Vector is not Base: the line above has just added "tcgen vector", and nothing
  // else has been written yet.
  if (s.TcGen.Kind == ETcGen::Vector) text += " " + Describe(s.TcGen.S) + " " + Describe(s.TcGen.T);
  // The modifiers are written in their stored order, since the order changes the result: scaling
  // before scrolling is not the same as scrolling before scaling.
  for (const TTcMod& m : s.TcMods) {
    std::string part = NameOf(m.Kind);
    switch (m.Kind) {
    case ETcMod::Scroll:
    case ETcMod::Scale: part += " " + Num(m.S) + " " + Num(m.T); break;
    case ETcMod::Rotate: part += " " + Num(m.Degrees); break;
    case ETcMod::Stretch:
    case ETcMod::Turb: part += " " + Describe(m.Wave); break;
    case ETcMod::Transform:
      // The order is that of the script's words, so "transform 1 2 3 4 5 6" comes back unchanged
      // only if the reader put each number in the right field.
      for (const float v : {m.M00, m.M01, m.M10, m.M11, m.T0, m.T1}) part += " " + Num(v);
      break;
    case ETcMod::Swap:
      break;
    }
    add(part);
  }
  // Default means that no rgbGen was recorded. An explicit "rgbGen identity" is a different kind
  // and is printed, although it may colour the stage in the same way.
  if (s.RgbGen.Kind != ERgbGen::Default) {
    std::string part = std::string("rgb ") + NameOf(s.RgbGen.Kind);
    if (s.RgbGen.Kind == ERgbGen::Const) part += " " + Describe(s.RgbGen.Const);
    if (s.RgbGen.Kind == ERgbGen::Wave) part += " " + Describe(s.RgbGen.Wave);
    add(part);
  }
  if (s.AlphaGen.Kind != EAlphaGen::Default) {
    std::string part = std::string("alpha ") + NameOf(s.AlphaGen.Kind);
    if (s.AlphaGen.Kind == EAlphaGen::Const) part += " " + Num(s.AlphaGen.Const);
    if (s.AlphaGen.Kind == EAlphaGen::Wave) part += " " + Describe(s.AlphaGen.Wave);
    add(part);
  }
  if (!s.AnimMap.Frames.empty()) {
    std::string frames;
    for (const std::string& f : s.AnimMap.Frames) frames += (frames.empty() ? "" : " ") + f;
    add("animmap " + Num(s.AnimMap.Frequency) + " [" + frames + "]");
  }
  if (s.BlendFunc) add("blend");
  if (s.DepthWrite) add("depthwrite");
  if (s.DepthFuncEqual) add("depthequal");
  return text;
}

// Covers the shader-wide record only. The stages are not part of the text, so a test that cares
// about both must describe them separately.
std::string Describe(const TShaderEffects& e) {
  std::string text;
  const auto add = [&text](const std::string& part) { text += (text.empty() ? "" : "; ") + part; };
  for (const TDeform& d : e.Deforms) {
    std::string part = std::string("deform ") + NameOf(d.Kind);
    // Spread is printed as stored, not as written in the script: a division of 100 is held as
    // 1/100 = 0.01, and a division of 0 as 100.
    if (d.Kind == EDeform::Wave) part += " " + Num(d.Spread) + " " + Describe(d.Wave);
    // A normal deformation has no wave function in the script; its two numbers are held in the
    // wave's Amplitude and Frequency, so only those are printed.
    if (d.Kind == EDeform::Normal) part += " " + Num(d.Wave.Amplitude) + " " + Num(d.Wave.Frequency);
    if (d.Kind == EDeform::Bulge) part += " " + Num(d.BulgeWidth) + " " + Num(d.BulgeHeight) + " " + Num(d.BulgeSpeed);
    if (d.Kind == EDeform::Move) part += " " + Describe(d.Move) + " " + Describe(d.Wave);
    add(part);
  }
  // Sort is optional and prints nothing when unset. That is how the "sort 0" and bare "sort" cases
  // show that no value was recorded.
  if (e.Sort) add("sort " + Num(*e.Sort));
  if (e.PolygonOffset) add("polygonoffset");
  return text;
}

// Gives the reading tests a directory of their own and a short way to read one shader from a
// script held in a string. Results are those of the Enemy Territory rules, so expectations such as
// the limit of three deformations are tied to that engine.
class ShaderEffectsTest : public ::testing::Test {
protected:
  TShaderEffects Read(const std::string& script, const std::string& name = "x") {
    return ReadShaderEffects(Dir.WriteFile("s.shader", script), name, name, RulesOf(TEngine::EnemyTerritory));
  }
  // GoogleTest builds a new fixture object for each test, so scripts written by one test are not
  // seen by another.
  TTempDir Dir;
};

// ---------------------------------------------------------------- reading

TEST_F(ShaderEffectsTest, EachKeywordLineGivesItsRecord) {
  // An empty expectation stands for two outcomes: the line was ignored, or the whole shader was
  // refused. Both leave one stage without effects, so this test does not tell them apart.
  struct TCase {
    const char* Line;
    std::string Stage;        // the stage's record when the line is inside a stage
    std::string Shader = "";  // the shader's record when the line is in the general section
  };
  // Several cases pin down how bad input is read. Numbers that are not finite or overflow become
  // 0, missing ones also count as 0, and "0.5x" gives its leading 0.5. An unknown wave name falls
  // back to sin, while an unknown rgbGen leaves the default. Keywords match in either case, and
  // file names come back in lower case.
  const TCase cases[] = {
      {"tcMod scroll 0.5 -1", "scroll 0.5 -1"},
      {"TCMOD Scale 2 3", "scale 2 3"},
      {"tcmod rotate 30", "rotate 30"},
      {"tcMod stretch sin 1 0.5 0.25 2", "stretch sin(1 0.5 0.25 2)"},
      {"tcMod turb 0 0.1 0.2 0.5", "turb sin(0 0.1 0.2 0.5)"},
      {"tcMod transform 1 2 3 4 5 6", "transform 1 2 3 4 5 6"},
      {"tcMod entityTranslate", ""},
      {"tcMod scroll", "scroll 0 0"},
      {"tcGen environment", "tcgen environment"},
      {"texgen environment", "tcgen environment"},
      {"tcGen vector ( 0.1 0 0 ) ( 0 0.2 0 )", "tcgen vector (0.1 0 0) (0 0.2 0)"},
      // ParseVector wants the parentheses as words: the words after it are
      // no keywords, and the shader is refused.
      {"tcGen vector (1 2 3) (4 5 6)", ""},
      {"tcGen lightmap", ""},
      {"rgbGen identity", "rgb identity"},
      {"rgbGen identityLighting", "rgb identityLighting"},
      {"rgbGen entity", "rgb identity"},
      {"rgbGen oneMinusEntity", "rgb oneMinusEntity"},
      {"rgbGen const ( 1 0.5 0 )", "rgb const (1 0.5 0)"},
      {"rgbGen wave sin 0.5 0.5 0 1", "rgb wave sin(0.5 0.5 0 1)"},
      {"rgbGen wave inverseSawtooth 0 1 0 2", "rgb wave inversesawtooth(0 1 0 2)"},
      {"rgbGen wave noise 0 1 0 2", "rgb wave noise(0 1 0 2)"},
      {"rgbGen wave zigzag 0 1 0 2", "rgb wave sin(0 1 0 2)"},
      {"rgbGen vertex", "rgb vertex"},
      {"rgbGen exactVertex", "rgb exactVertex"},
      {"rgbGen oneMinusVertex", "rgb oneMinusVertex"},
      {"rgbGen lightingDiffuse", "rgb lightingDiffuse"},
      {"rgbGen sparkle", ""},
      {"alphaGen const 0.25", "alpha const 0.25"},
      {"alphaGen wave square 0 1 0 1", "alpha wave square(0 1 0 1)"},
      {"alphaGen vertex", "alpha vertex"},
      {"alphaGen oneMinusVertex", "alpha oneMinusVertex"},
      {"alphaGen lightingSpecular", "alpha lightingSpecular"},
      {"alphaGen portal 256", ""},
      {"animMap 10 a.tga b.tga c.tga", "animmap 10 [a.tga b.tga c.tga]"},
      {"animMap 2 1 2 3 4 5 6 7 8 9 10", "animmap 2 [1 2 3 4 5 6 7 8 9 10]"},
      {"animMap\t5\tA.TGA\tb.tga", "animmap 5 [a.tga b.tga]"},
      {"blendFunc add", "blend"},
      {"blendfunc GL_ONE GL_ZERO", ""},
      {"blendfunc gl_one gl_one", "blend"},
      {"depthWrite", "depthwrite"},
      {"depthFunc equal", "depthequal"},
      {"depthFunc lequal", ""},
      {"tcmod scroll 1 2 // tcmod rotate 5", "scroll 1 2"},
      {"tcmod scroll nan inf", "scroll 0 0"},
      {"tcmod scroll 1e999 -1e999", "scroll 0 0"},
      {"tcmod scroll +2 0.5x", "scroll 2 0.5"},
      {"tcmod scale .5 -.25", "scale 0.5 -0.25"},
      {"rgbgen wave", "rgb wave sin(0 0 0 0)"},
      {"surfaceparm trans", ""},
      // The general section's keywords are no stage keywords.
      {"deformVertexes wave 100 sin 0 3 0 0.5", "", "deform wave 0.01 sin(0 3 0 0.5)"},
      {"deformVertexes wave 0 sin 0 3 0 0.5", "", "deform wave 100 sin(0 3 0 0.5)"},
      {"deformVertexes normal 0.5 2", "", "deform normal 0.5 2"},
      {"deformVertexes bulge 3 4 5", "", "deform bulge 3 4 5"},
      {"deformVertexes move 0 0 8 sin 0 1 0 0.5", "", "deform move (0 0 8) sin(0 1 0 0.5)"},
      // The move vector is three words without parentheses: "(" reads as 0
      // and the wave's words fall one place later, leaving words over.
      {"deformVertexes move ( 1 2 3 ) triangle 0 1 0 1", "", ""},
      {"deformVertexes autoSprite", "", "deform autosprite"},
      {"deformVertexes autosprite2", "", "deform autosprite2"},
      {"deformVertexes projectionShadow", "", ""},
      {"sort additive", "", "sort 10"},
      {"sort seeThrough", "", "sort 5"},
      {"sort 7.5", "", "sort 7.5"},
      {"sort 0", "", ""},
      {"sort", "", ""},
      {"polygonOffset", "", "polygonoffset"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Line);
    // The line is tried in both places, first inside a stage and then in the general section. The
    // newline after it matters: tcMod takes the rest of its line, so a closing brace on the same
    // line would be swallowed and the stage would not end there.
    const TShaderEffects inStage = Read("x\n{\n{\nmap a.tga\n" + std::string(c.Line) + "\n}\n}\n");
    // ASSERT rather than EXPECT, because the next line indexes the stage and must not run when the
    // list is empty.
    ASSERT_EQ(inStage.Stages.size(), 1u);
    EXPECT_EQ(Describe(inStage.Stages[0]), c.Stage);
    // Also checks that a stage line leaves no trace in the shader's own record; the last check of
    // the loop does the same the other way round.
    EXPECT_EQ(Describe(inStage), "");
    const TShaderEffects inGeneral = Read("x\n{\n" + std::string(c.Line) + "\n{\nmap a.tga\n}\n}\n");
    ASSERT_EQ(inGeneral.Stages.size(), 1u);
    EXPECT_EQ(Describe(inGeneral), c.Shader);
    EXPECT_EQ(Describe(inGeneral.Stages[0]), "");
  }
}

TEST_F(ShaderEffectsTest, SeveralLinesAddUpInOrder) {
  // Shows the ways in which repeated lines combine. Deformations and tcMod lines are appended, the
  // former up to the limit, so autosprite2 is dropped. For sort and rgbGen the later line replaces
  // the earlier one: "sort banner" gives 6 instead of 9, and const takes the place of vertex.
  const TShaderEffects e = Read("x\n{\ndeformvertexes bulge 1 2 3\ndeformvertexes normal 1 2\n"
                                "deformvertexes autosprite\ndeformvertexes autosprite2\nsort 9\nsort banner\n{\n"
                                "tcmod scale 2 2\ntcmod scroll 1 0\nrgbgen vertex\nrgbgen const ( 0 1 0 )\n}\n}\n");
  // The game keeps three deformations; the last sort given wins.
  EXPECT_EQ(Describe(e), "deform bulge 1 2 3; deform normal 1 2; deform autosprite; sort 6");
  ASSERT_EQ(e.Stages.size(), 1u);
  EXPECT_EQ(Describe(e.Stages[0]), "scale 2 2; scroll 1 0; rgb const (0 1 0)");
}

// Every script, read by the stage parser and by the effects reader: the
// same stages in the same order, each carrying its own tcMod scale marker.
TEST_F(ShaderEffectsTest, StagesLineUpWithTheStageParser) {
  struct TCase {
    const char* What;
    std::string Script;
    // A list holding one empty string means one stage without effects, which is not the same as an
    // empty list, meaning no stage at all.
    std::vector<std::string> Stages; // each stage's record, in order
  };
  // A refused shader has the one stage of the default image, without effects.
  const TCase cases[] = {
      {"plain stages", "x\n{\n{\ntcmod scale 1 1\n}\n{\ntcmod scale 2 2\n}\n}\n", {"scale 1 1", "scale 2 2"}},
      {"an implicitmap stage in the first stage's place, keeping its modifiers",
       "x\n{\nimplicitmap a.tga\n{\ntcmod scale 2 2\n}\n{\ntcmod scale 3 3\n}\n}\n",
       {"scale 2 2; rgb lightingDiffuse; depthwrite", "scale 3 3"}},
      {"a stage word between stages refuses the shader",
       "x\n{\n{\ntcmod scale 1 1\n}\ntcmod scale 9 9\n{\ntcmod scale 2 2\n}\n}\n", {""}},
      {"words after a stage's brace are the stage's", "x\n{\n{ tcmod scale 9 9\ntcmod scale 1 1\n}\n}\n",
       {"scale 9 9; scale 1 1"}},
      {"tcMod takes the rest of its line", "x\n{\n{\ntcmod scale 1 1 } tcmod scale 9 9\n}\n}\n", {"scale 1 1"}},
      {"one-line stages", "x { { map a.tga tcmod scale 1 1\n} { tcmod scale 2 2\n} }", {"scale 1 1", "scale 2 2"}},
      {"the file ends inside a stage", "x\n{\n{\ntcmod scale 1 1\n}\n{\ntcmod scale 2 2\n", {""}},
      {"a general line ending with a brace", "x\n{\ncull none {\ntcmod scale 1 1\n}\n}\n", {"scale 1 1"}},
      {"a later shader is not read", "x\n{\n{\ntcmod scale 1 1\n}\n}\ny\n{\n{\ntcmod scale 2 2\n}\n}\n", {"scale 1 1"}},
      {"no block after the name", "x\n", {""}},
      {"only general keywords", "x\n{\ncull none\n}\n", {""}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    const std::string path = Dir.WriteFile("s.shader", c.Script);
    // One material for the parser to fill. Its Textures hold one entry per stage, and that count
    // is what the effects have to agree with.
    TShaderFileObj materials(1);
    // Both readers get the same path, names and engine rules. If they disagreed about where a
    // stage starts or whether a shader is refused, effects would be drawn on the wrong stage or
    // dropped.
    ParseShader(path, "x", "x", 0, 0, materials, RulesOf(TEngine::EnemyTerritory));
    const TShaderEffects effects = ReadShaderEffects(path, "x", "x", RulesOf(TEngine::EnemyTerritory));
    std::vector<std::string> got;
    for (const TStageEffects& stage : effects.Stages) got.push_back(Describe(stage));
    // The count alone would not notice two stages that changed places; comparing the markers below
    // does. Nothing is indexed by stage here, so EXPECT is enough and the second check still runs
    // after a failure of the first.
    EXPECT_EQ(materials[0].Textures.size(), effects.Stages.size());
    EXPECT_EQ(got, c.Stages);
  }
}

TEST_F(ShaderEffectsTest, AShaderNotFoundHasNoEffectsAndAMissingFileRaises) {
  // The script defines only y while Read asks for x. The empty stage list sets this apart from a
  // shader that was found but refused, which has one stage.
  EXPECT_TRUE(Read("y\n{\n{\ntcmod scale 1 1\n}\n}\n").Stages.empty());
  EXPECT_THROW(ReadShaderEffects(Dir.Dir() + "missing.shader", "x", "x", RulesOf(TEngine::EnemyTerritory)),
               std::runtime_error);
}

TEST(ShaderEffectsTable, IsUsedOnlyWhenItLinesUpWithTheMaterials) {
  // Material 0 has two stages in both tables and so matches. Material 1 has one texture but three
  // effect stages, a mismatch that must switch its effects off.
  TShaderFileObj materials(2);
  materials[0].Textures.resize(2);
  materials[1].Textures.resize(1);
  TMaterialEffects effects(2);
  effects[0].Stages.resize(2);
  effects[0].Stages[1].DepthWrite = true;
  effects[1].Stages.resize(3); // left from another model
  EXPECT_TRUE(StageEffectsOf(effects, materials, 0, 1)->DepthWrite);
  // Stage 2 is one past the end of a material that does match.
  EXPECT_EQ(StageEffectsOf(effects, materials, 0, 2), nullptr);
  // Stage 0 exists on both sides here, yet the result is null because the counts 1 and 3 differ:
  // the whole material is rejected, not just the surplus stages.
  EXPECT_EQ(StageEffectsOf(effects, materials, 1, 0), nullptr);
  // Index 2 lies past both tables, and the line after it has effects but no materials. Both give
  // null rather than an out-of-range read.
  EXPECT_EQ(StageEffectsOf(effects, materials, 2, 0), nullptr);
  EXPECT_EQ(StageEffectsOf(effects, {}, 0, 0), nullptr);
}

// ---------------------------------------------------------------- formulas

constexpr float kNear = 1e-4f;

// The value is Base + Amplitude × f(x), where x is the fraction of Phase + Time × Frequency. For
// the fourth case, 0.25 + 0.5 × 1 = 0.75 is the sine's trough, giving 0.5 − 0.5 = 0.
TEST(ShaderEffectFormulas, WavesAtChosenTimes) {
  struct TCase {
    TWave Wave;
    double Time;
    float Value;
  };
  using enum EWaveFunc;
  // These waves leave TableSize at its default, which must give the exact function. A 4,096-entry
  // table would turn 0.3 into 1228/4096 = 0.2998, too far from 0.3 for kNear.
  const TCase cases[] = {
      {{Sin, 0.5f, 0.5f, 0, 1}, 0, 0.5f},
      {{Sin, 0.5f, 0.5f, 0, 1}, 0.25, 1},       // crest
      {{Sin, 0.5f, 0.5f, 0, 1}, 0.75, 0},       // trough
      {{Sin, 0.5f, 0.5f, 0.25f, 1}, 0.5, 0},    // the phase shifts the wave
      {{Sin, 0, 1, 0, 2}, 0.125, 1},            // frequency in cycles per second
      {{Square, 0, 1, 0, 1}, 0.2, 1},
      {{Square, 0, 1, 0, 1}, 0.7, -1},
      {{Square, 0, 1, 0, 1}, 1.2, 1},
      {{Triangle, 0, 1, 0, 1}, 0.125, 0.5f},
      {{Triangle, 0, 1, 0, 1}, 0.25, 1},
      {{Triangle, 0, 1, 0, 1}, 0.5, 0},
      {{Triangle, 0, 1, 0, 1}, 0.75, -1},
      {{Triangle, 0, 1, 0, 1}, 0.875, -0.5f},
      {{Sawtooth, 0, 1, 0, 1}, 0.3, 0.3f},
      {{Sawtooth, 0, 1, 0, 1}, 2.3, 0.3f},
      {{Sawtooth, 0, 1, 0, 1}, -0.25, 0.75f},   // the fractional part of a negative argument
      {{InverseSawtooth, 0, 1, 0, 1}, 0.3, 0.7f},
      {{Sawtooth, 2, 3, 0.5f, 0}, 100, 3.5f},   // without a frequency time does not matter
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(Describe(c.Wave) + " at " + std::to_string(c.Time));
    EXPECT_NEAR(WaveValue(c.Wave, c.Time), c.Value, kNear);
  }
}

// tr_shade_calc.c WAVEVALUE: the function is read from the renderer's table
// (tr_init.c), table[(int)(x × size) & (size − 1)], of 4,096 entries in ET
// 2.60 and ET: Legacy and 1,024 in ioquake3 (FUNCTABLE_SIZE).
TEST(ShaderEffectFormulas, WavesAreSampledFromTheEnginesTables) {
  struct TCase {
    EWaveFunc Func;
    double X;
    float Quake3, EnemyTerritory;
  };
  using enum EWaveFunc;
  // For the sawtooth, 0.7 × 1024 = 716.8 is cut to entry 716, and 716/1024 = 0.69921875; with
  // 4,096 entries it is 2867/4096 = 0.69995117. The sine entries span a full turn in size − 1
  // steps, so entry 1 of 4,096 is sin(2π/4095) = 0.00153435. The triangle agrees in both tables
  // because 307/1024 equals 1228/4096.
  const TCase cases[] = {
      {Sin, 0.0004, 0.0f, 0.0015343549f},                 // exactly: 0.0025133
      {Sin, -0.25, -0.9999894f, -0.99999934f},            // a negative index wraps round
      {Sawtooth, 0.7, 0.69921875f, 0.699951171875f},
      {Triangle, 0.3, 0.80078125f, 0.80078125f},
      {Square, 0.4999, 1.0f, 1.0f},
  };
  for (const TCase& c : cases) {
    // ET: Legacy shares Enemy Territory's column, as their tables have the same size.
    for (const auto& [engine, expected] : {std::pair{TEngine::Quake3, c.Quake3}, std::pair{TEngine::EnemyTerritory, c.EnemyTerritory},
                                           std::pair{TEngine::ETLegacy, c.EnemyTerritory}}) {
      // With base 0, amplitude 1, phase 0 and frequency 1 the result is the bare table entry, and
      // the time passed in is the table argument itself.
      const TWave wave{.Func = c.Func, .Base = 0, .Amplitude = 1, .Phase = 0, .Frequency = 1,
                       .TableSize = RulesOf(engine).WaveTableSize};
      // The tolerance is far below kNear on purpose: at −0.25 the two sine tables differ by only
      // about 0.00001, which kNear would let through.
      EXPECT_NEAR(WaveValue(wave, c.X), expected, 1e-7f) << NameOf(c.Func) << " " << c.X << " " << RulesOf(engine).Title;
    }
  }
  // The reader gives every wave its engine's table.
  const TTempDir dir;
  // Puts a wave in three different places, a deformation, an rgbGen and a tcMod, since each is
  // read from its own kind of line and needs the table size set.
  const std::string path = dir.WriteFile("s.shader", "x\n{\ndeformVertexes wave 10 sin 0 1 0 1\n{\nrgbGen wave sin 0 1 0 1\n"
                                                     "tcMod turb 0 1 0 1\n}\n}\n");
  for (const TEngine engine : Engines()) {
    const TShaderEffects effects = ReadShaderEffects(path, "x", "x", RulesOf(engine));
    ASSERT_EQ(effects.Stages.size(), 1u);
    // A missing deformation makes at() throw, which fails the test instead of reading past the
    // end.
    EXPECT_EQ(effects.Deforms.at(0).Wave.TableSize, RulesOf(engine).WaveTableSize);
    EXPECT_EQ(effects.Stages[0].RgbGen.Wave.TableSize, RulesOf(engine).WaveTableSize);
    EXPECT_EQ(effects.Stages[0].TcMods.at(0).Wave.TableSize, RulesOf(engine).WaveTableSize);
  }
}

TEST(ShaderEffectFormulas, NoiseIsSmoothBoundedAndTheSameEveryTime) {
  float previous = Noise4(0, 0, 0, 0);
  // The extremes start at the opposite ends of the allowed range, so the first sample replaces
  // both.
  float lowest = 1, highest = -1;
  for (int i = 1; i <= 4000; ++i) {
    // Steps of 0.01 up to 40 cross forty lattice cells with a hundred samples in each, fine enough
    // for a jump at a cell border to break the limit below.
    const float t = static_cast<float>(i) * 0.01f;
    const float v = Noise4(0, 0, 0, t);
    ASSERT_LE(std::fabs(v), 1.0f);
    ASSERT_LT(std::fabs(v - previous), 0.05f) << t; // no jumps
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
    previous = v;
  }
  // A function that is constantly 0 would pass the bound and smoothness checks; these two make
  // sure that the noise really varies, and to both sides.
  EXPECT_LT(lowest, -0.2f);
  EXPECT_GT(highest, 0.2f);
  // On the lattice the value is the table's; far coordinates wrap onto it.
  EXPECT_EQ(Noise4(0, 0, 0, 3), Noise4(0, 0, 0, 3 + 256));
  // Noise scales the phase along with the time: (1 + 0.5) × 2 = 3. The other wave functions use
  // Phase + Time × Frequency, which would give 2.5 here, so the two must not be merged.
  EXPECT_EQ(WaveValue({EWaveFunc::Noise, 1, 2, 0.5f, 2}, 1.0), 1 + 2 * Noise4(0, 0, 0, 3));
  // Coordinates that are not finite count as 0, while 1e30 is finite and is used as it is. A NaN
  // result would fail this check, since NaN does not equal itself.
  EXPECT_EQ(Noise4(NAN, INFINITY, -INFINITY, 1e30f), Noise4(0, 0, 0, 1e30f));
}

TEST(ShaderEffectFormulas, TextureCoordinateModifiersAtChosenTimes) {
  struct TCase {
    const char* What;
    std::vector<TTcMod> Mods;
    double Time;
    TFloat2 St, Expected;
    // Comes last and has a default, so that only the case that depends on the vertex position has
    // to give one.
    TFloat3 Position{};
  };
  const auto mod = [](ETcMod kind, float s = 0, float t = 0, float degrees = 0, TWave wave = {}) {
    TTcMod m;
    m.Kind = kind, m.S = s, m.T = t, m.Degrees = degrees, m.Wave = wave;
    return m;
  };
  const auto scroll = [&](float s, float t) { return mod(ETcMod::Scroll, s, t); };
  const auto scale = [&](float s, float t) { return mod(ETcMod::Scale, s, t); };
  const auto rotate = [&](float degrees) { return mod(ETcMod::Rotate, 0, 0, degrees); };
  const auto stretch = [&](TWave wave) { return mod(ETcMod::Stretch, 0, 0, 0, wave); };
  const auto turb = [&](float amp, float phase, float freq) {
    return mod(ETcMod::Turb, 0, 0, 0, {EWaveFunc::Sin, 0, amp, phase, freq});
  };
  TTcMod transform = mod(ETcMod::Transform);
  // Six different numbers show which factor goes where. For (1, 1), s is M00 + M10 + T0 = 1 + 3 +
  // 5 = 9 and t is M01 + M11 + T1 = 2 + 4 + 6 = 12; swapping M01 and M10 would give 8 and 13.
  transform.M00 = 1, transform.M01 = 2, transform.M10 = 3, transform.M11 = 4, transform.T0 = 5, transform.T1 = 6;
  // Scrolling −0.25 for 0.5 s is an offset of −0.125, whose fraction counts upwards as 0.875, so t
  // becomes 0.2 + 0.875 = 1.075. Stretching divides by the wave: with 2, s goes from 1 to 0.5 +
  // 0.5/2 = 0.75. In turb 1,024 units make one cycle, so x = 256 adds a quarter cycle to s (+0.1)
  // and y = 768 three quarters to t (−0.1).
  const TCase cases[] = {
      {"scroll at 0", {scroll(0.5f, -0.25f)}, 0, {0.1f, 0.2f}, {0.1f, 0.2f}},
      {"scroll at 0.5 s", {scroll(0.5f, -0.25f)}, 0.5, {0.1f, 0.2f}, {0.35f, 1.075f}},
      {"scroll keeps only the fraction of its offset", {scroll(0.5f, 0)}, 3.5, {0.1f, 0.2f}, {0.85f, 0.2f}},
      {"scale", {scale(2, 0.5f)}, 7, {0.3f, 0.4f}, {0.6f, 0.2f}},
      {"scale then scroll", {scale(2, 2), scroll(0.25f, 0)}, 1, {0.25f, 0.25f}, {0.75f, 0.5f}},
      {"scroll then scale", {scroll(0.25f, 0), scale(2, 2)}, 1, {0.25f, 0.25f}, {1, 0.5f}},
      {"rotate: the centre stays", {rotate(90)}, 1, {0.5f, 0.5f}, {0.5f, 0.5f}},
      {"rotate 90 degrees a second, 1 s", {rotate(90)}, 1, {1, 0.5f}, {0.5f, 0}},
      {"rotate a full turn", {rotate(90)}, 4, {1, 0.5f}, {1, 0.5f}},
      {"stretch by 2: halves about the centre", {stretch({EWaveFunc::Sin, 2, 0, 0, 1})}, 0, {1, 0}, {0.75f, 0.25f}},
      {"stretch by 0 leaves the coordinates", {stretch({EWaveFunc::Sin, 0, 0, 0, 1})}, 0, {1, 0}, {1, 0}},
      {"turb at the origin, quarter period", {turb(0.1f, 0, 1)}, 0.25, {0.5f, 0.5f}, {0.6f, 0.6f}},
      {"turb follows the position", {turb(0.1f, 0, 1)}, 0, {0.5f, 0.5f}, {0.6f, 0.4f}, {256, 768, 0}},
      {"transform", {transform}, 0, {1, 1}, {9, 12}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    // ApplyTcMods changes the coordinates in place, so it works on a copy of the constant case.
    // The final 1 is the number of vertices.
    TFloat2 st = c.St;
    ApplyTcMods(c.Mods, c.Time, c.Position.data(), st.data(), 1);
    EXPECT_NEAR(st[0], c.Expected[0], kNear);
    EXPECT_NEAR(st[1], c.Expected[1], kNear);
  }
}

TEST(ShaderEffectFormulas, GeneratedTextureCoordinates) {
  // Two vertices, with three floats each for position and normal and two for the coordinates. The
  // second one catches a wrong stride.
  const float xyz[] = {0, 0, 0, 1, 2, 3};
  const float normal[] = {1, 0, 0, 0, 0, 1};
  const float base[] = {0.1f, 0.2f, 0.3f, 0.4f};
  float st[4];
  // The model's own t is held flipped; generated, it is the game's.
  GenerateTexCoords({}, {}, xyz, normal, base, st, 2);
  EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{0.1f, 1 - 0.2f, 0.3f, 1 - 0.4f}));
  // Vector coordinates are dot products with the position: for (1, 2, 3), s is 1 and t is 0.5 × 2
  // + 0.5 × 3 = 2.5.
  GenerateTexCoords({.Kind = ETcGen::Vector, .S = {1, 0, 0}, .T = {0, 0.5f, 0.5f}}, {}, xyz, normal, base, st, 2);
  EXPECT_EQ(std::vector<float>(st, st + 4), (std::vector<float>{0, 0, 1, 2.5f}));
  // Environment: looking straight at a face reflects back to the centre; a
  // viewer above the face's normal reflects down: the game's t is
  // 0.5 − 0.5 r.z, below the image's middle.
  const float one[] = {0, 0, 0};
  const float facing[] = {1, 0, 0};
  GenerateTexCoords({.Kind = ETcGen::Environment}, {10, 0, 0}, one, facing, base, st, 1);
  EXPECT_NEAR(st[0], 0.5f, kNear);
  EXPECT_NEAR(st[1], 0.5f, kNear);
  // The viewer stands 45 degrees above the normal, so v.z = √0.5 and r.z = −√0.5. That puts t at
  // 0.5 + 0.3536 = 0.8536, while s stays in the middle because nothing points along y.
  GenerateTexCoords({.Kind = ETcGen::Environment}, {10, 0, 10}, one, facing, base, st, 1);
  EXPECT_NEAR(st[0], 0.5f, kNear);
  EXPECT_NEAR(st[1], 0.5f + 0.5f * std::sqrt(0.5f), kNear); // r = (v.x, 0, −v.z)
}

// Builds a deformation from the fields the cases vary. With the default spread of 0 the position
// has no influence on the phase, so expected values follow from the time alone.
TDeform Deform(EDeform kind, TWave wave = {}, TFloat3 move = {}, float spread = 0) {
  TDeform d;
  d.Kind = kind, d.Wave = wave, d.Move = move, d.Spread = spread;
  return d;
}

// ET's rising flame: a wave of negative frequency (RB_CalcDeformVertexes).
TDeform FireRise(TWave wave) {
  TDeform d = Deform(EDeform::Wave, wave);
  // Sets the flag by hand, as these tests bypass the script reader. The sign of the frequency does
  // not run the wave backwards: at 0.1 s the expected height is 1 + 2 = 3, where a phase of −0.1
  // would land in the square's lower half and give −1.
  d.FireRise = true;
  return d;
}

// The phase is s × width + time × speed, and height scales its sine along the normal: 0.5 × 2 +
// 0.5 × 1 = 1.5 gives 3 × sin(1.5).
TDeform Bulge(float width, float height, float speed) {
  TDeform d = Deform(EDeform::Bulge);
  d.BulgeWidth = width, d.BulgeHeight = height, d.BulgeSpeed = speed;
  return d;
}

TEST(ShaderEffectFormulas, DeformationsAtChosenTimes) {
  struct TCase {
    const char* What;
    TDeform Deform;
    double Time;
    TFloat3 Position, Normal;
    TFloat2 St;
    TFloat3 Expected;
  };
  // The move is the vector times the wave: 4 × 2 at the crest lifts z from 1 to 9. For the shifted
  // phase, (10 + 10 + 5) × 0.01 = 0.25 joins the time's 0.1, so z rises by 0.35. The flame ignores
  // the normal's x of 0.6 and moves only in z, by 0.8 × 3.
  const TCase cases[] = {
      {"move at the crest", Deform(EDeform::Move, {EWaveFunc::Sin, 0, 2, 0, 1}, {0, 0, 4}), 0.25,
       {1, 1, 1}, {1, 0, 0}, {}, {1, 1, 9}},
      {"move at the trough", Deform(EDeform::Move, {EWaveFunc::Sin, 0, 2, 0, 1}, {0, 0, 4}), 0.75,
       {1, 1, 1}, {1, 0, 0}, {}, {1, 1, -7}},
      {"wave along the normal", Deform(EDeform::Wave, {EWaveFunc::Square, 1, 2, 0, 1}), 0.1,
       {1, 1, 1}, {0, 1, 0}, {}, {1, 4, 1}},
      {"wave: the position shifts the phase",
       Deform(EDeform::Wave, {EWaveFunc::Sawtooth, 0, 1, 0, 1}, {}, 0.01f), 0.1, {10, 10, 5},
       {0, 0, 1}, {}, {10, 10, 5.35f}},
      {"wave without a frequency ignores the spread",
       Deform(EDeform::Wave, {EWaveFunc::Sawtooth, 0, 1, 0.5f, 0}, {}, 0.01f), 3, {10, 10, 5},
       {0, 0, 1}, {}, {10, 10, 5.5f}},
      {"bulge", Bulge(2, 3, 1), 0.5, {0, 0, 0},
       {1, 0, 0}, {0.5f, 0}, {3 * std::sin(1.5f), 0, 0}},
      // RB_CalcDeformVertexes (ET): up by the wave times the normal's z.
      {"ET's rising flame goes up along the world's up", FireRise({EWaveFunc::Square, 1, 2, 0, -1}), 0.1,
       {1, 1, 1}, {0.6f, 0, 0.8f}, {}, {1, 1, 1 + 0.8f * 3}},
      {"it does not move a vertex whose normal faces down",
       FireRise({EWaveFunc::Square, 1, 2, 0, -1}), 0.1, {1, 1, 1}, {0, 0, -1}, {}, {1, 1, 1}},
      {"a frequency below -999 makes it fall", FireRise({EWaveFunc::Square, 1, 2, 0, -1000}), 0.1,
       {1, 1, 1}, {0, 0, 1}, {}, {1, 1, -2}},
      {"autosprite is left to the view", Deform(EDeform::AutoSprite), 1, {1, 2, 3}, {1, 0, 0}, {}, {1, 2, 3}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFloat3 position = c.Position, normal = c.Normal;
    TFloat2 st = c.St;
    ApplyDeform(c.Deform, c.Time, position.data(), normal.data(), st.data(), 1);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(position[static_cast<std::size_t>(k)], c.Expected[static_cast<std::size_t>(k)], kNear);
    // Compared exactly: the kinds in this table may move the vertex but must leave its normal
    // untouched.
    EXPECT_EQ(normal, c.Normal);
  }
  // normal: the normal is perturbed, stays unit length, the position stays.
  TFloat3 position{3, 4, 5}, normal{0, 0, 1};
  // Passes no texture coordinates, which this kind can do without. A bulge could not, since it
  // takes its phase from s.
  ApplyDeform(Deform(EDeform::Normal, {.Amplitude = 0.5f, .Frequency = 1}), 0.3, position.data(),
              normal.data(), nullptr, 1);
  EXPECT_EQ(position, (TFloat3{3, 4, 5}));
  EXPECT_NE(normal, (TFloat3{0, 0, 1}));
  EXPECT_NEAR(std::hypot(normal[0], normal[1], normal[2]), 1.0f, kNear);
}

TEST(ShaderEffectFormulas, SpritesFaceTheViewer) {
  // A quad in the x-y plane, seen along −y: it turns into the x-z plane.
  float xyz[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
  float st[8] = {};
  // The first two arguments span the sprite: the first corner lands at the centre plus both of
  // them times r. The texture coordinates, all 0 before, are rewritten to the corners of the image
  // in the same order.
  AutoSprite({-1, 0, 0}, {0, 0, 1}, xyz, st, 4);
  // The corners lie √2 from the centre, and the factor 0.707 makes r about 0.99985. Plain 1 would
  // miss by more than kNear.
  const float r = std::sqrt(2.0f) * 0.707f;
  const std::vector<float> expected = {-r, 0, r, r, 0, r, r, 0, -r, -r, 0, -r};
  for (std::size_t i = 0; i < 12; ++i) EXPECT_NEAR(xyz[i], expected[i], kNear) << i;
  EXPECT_EQ(std::vector<float>(st, st + 8), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));
  // autosprite2: a long quad along x keeps its length and turns its width
  // across the view direction.
  float beam[] = {0, -1, 0, 10, -1, 0, 10, 1, 0, 0, 1, 0};
  const uint32_t indices[] = {0, 1, 2, 0, 2, 3};
  // Takes the view direction, the indices with their count of triangles, and the positions with
  // their count of vertices. The quad is 10 long and 2 wide, so its short edges are the ones that
  // turn.
  AutoSprite2({0, -1, 0}, indices, 2, beam, 4);
  for (int c = 0; c < 4; ++c) {
    EXPECT_NEAR(beam[3 * c + 1], 0, kNear) << c; // no width along the view
    // Only the distance of 1 from the beam's axis is checked, as which edge ends up on top does
    // not matter here.
    EXPECT_NEAR(std::fabs(beam[3 * c + 2]), 1, kNear) << c;
  }
  EXPECT_NEAR(beam[0], 0, kNear);
  EXPECT_NEAR(beam[3], 10, kNear);
}

TEST(ShaderEffectFormulas, ColoursAndAlphas) {
  using enum EWaveFunc;
  EXPECT_EQ(RgbGenColour({}, 5), (TFloat3{1, 1, 1}));
  const auto rgb = [](ERgbGen kind, TFloat3 colour = {}, TWave wave = {}) {
    return TRgbGen{.Kind = kind, .Const = colour, .Wave = wave};
  };
  const auto alpha = [](EAlphaGen kind, float value = 0, TWave wave = {}) {
    return TAlphaGen{.Kind = kind, .Const = value, .Wave = wave};
  };
  EXPECT_EQ(RgbGenColour(rgb(ERgbGen::IdentityLighting), 5), (TFloat3{1, 1, 1}));
  // The function is given no vertex colour and answers as if it were white, so one minus it is
  // black.
  EXPECT_EQ(RgbGenColour(rgb(ERgbGen::OneMinusVertex), 5), (TFloat3{0, 0, 0}));
  // Each channel is limited to 0 to 1 on its own: 2 becomes 1, −1 becomes 0 and 0.5 stays.
  EXPECT_EQ(RgbGenColour(rgb(ERgbGen::Const, {0.5f, 2, -1}), 5), (TFloat3{0.5f, 1, 0}));
  const TRgbGen pulse = rgb(ERgbGen::Wave, {}, {Sin, 0.5f, 1, 0, 1});
  EXPECT_EQ(RgbGenColour(pulse, 0.25), (TFloat3{1, 1, 1})); // 1.5 clamped
  EXPECT_EQ(RgbGenColour(pulse, 0.75), (TFloat3{0, 0, 0})); // −0.5 clamped
  EXPECT_NEAR(RgbGenColour(pulse, 0)[1], 0.5f, kNear);
  EXPECT_EQ(AlphaGenValue({}, 1), 1);
  EXPECT_EQ(AlphaGenValue(alpha(EAlphaGen::Const, 0.25f), 1), 0.25f);
  // The square wave is 1 in the first half of its period and −1 in the second, and alpha is
  // clamped like the colours, so 0.75 gives 0.
  EXPECT_EQ(AlphaGenValue(alpha(EAlphaGen::Wave, 0, {Square, 0, 1, 0, 1}), 0.25), 1);
  EXPECT_EQ(AlphaGenValue(alpha(EAlphaGen::Wave, 0, {Square, 0, 1, 0, 1}), 0.75), 0);
  EXPECT_EQ(AlphaGenValue(alpha(EAlphaGen::OneMinusVertex), 1), 0);
  // Specular: the mirror direction of the light is bright, the far side dark.
  const TFloat3 toLight = {-960, 1980, 96};
  const float length = std::hypot(toLight[0], toLight[1], toLight[2]);
  // The normal points straight at the light, so the light is mirrored back along its own direction
  // and a viewer on that line sees full brightness.
  const TFloat3 normal = {toLight[0] / length, toLight[1] / length, toLight[2] / length};
  EXPECT_NEAR(SpecularAlpha({0, 0, 0}, normal, toLight), 1, kNear);
  EXPECT_EQ(SpecularAlpha({0, 0, 0}, normal, {-toLight[0], -toLight[1], -toLight[2]}), 0);
  // The viewer sits on the vertex itself, which leaves no direction to normalize. The result has
  // to be 0, not NaN.
  EXPECT_EQ(SpecularAlpha({0, 0, 0}, normal, {0, 0, 0}), 0);
}

TEST(ShaderEffectFormulas, AnimMapFramesAtChosenTimes) {
  TStageEffects stage;
  // The third frame has texture id 0, which stands for a frame without a texture.
  stage.AnimMap = {.Frequency = 4, .Frames = {"a", "b", "c"}, .TextureIds = {11, 12, 0}};
  struct TCase {
    double Time;
    std::size_t Frame;
    uint32_t Texture;
  };
  // Four frames a second make each last 0.25 s, and the index wraps at three: 0.6 × 4 = 2.4 gives
  // frame 2, 0.75 × 4 = 3 gives frame 0, and 400 mod 3 gives frame 1. Negative and non-finite
  // times show the first frame, so the index stays in range.
  const TCase cases[] = {{0, 0, 11}, {0.24, 0, 11}, {0.25, 1, 12}, {0.6, 2, 11}, {0.75, 0, 11},
                         {100, 1, 12}, {-1, 0, 11}, {INFINITY, 0, 11}, {NAN, 0, 11}};
  for (const TCase& c : cases) {
    EXPECT_EQ(AnimMapFrame(stage.AnimMap, c.Time), c.Frame) << c.Time;
    // A frame without a texture shows the stage's own.
    EXPECT_EQ(AnimMapTexture(stage, 11, c.Time), c.Texture) << c.Time;
  }
  // Without an animMap the stage's own texture comes back.
  EXPECT_EQ(AnimMapTexture(TStageEffects{}, 7, 3), 7u);
}

TEST(ShaderEffectFormulas, SortAndWhetherTheShaderMoves) {
  // The flags are added one after another and none is taken back, so each new result also shows
  // which rule wins: an explicit sort beats polygonOffset, which beats the sort derived from the
  // first stage.
  TShaderEffects e;
  e.Stages.resize(2);
  EXPECT_EQ(ShaderSort(e), kSortOpaque);
  e.Stages[1].BlendFunc = true; // only a blended first stage changes the sort
  EXPECT_EQ(ShaderSort(e), kSortOpaque);
  e.Stages[0].BlendFunc = true;
  EXPECT_EQ(ShaderSort(e), kSortBlend0);
  e.Stages[0].DepthWrite = true;
  EXPECT_EQ(ShaderSort(e), kSortSeeThrough);
  e.PolygonOffset = true;
  EXPECT_EQ(ShaderSort(e), kSortDecal);
  e.Sort = 2.0f;
  EXPECT_EQ(ShaderSort(e), 2.0f);

  // Blending, depth writes and sorting do not make a shader move. This also sets the starting
  // point for the last check, where only a deformation is added.
  EXPECT_FALSE(ShaderAnimates(e));
  const auto moves = [](const std::string& stageLine) {
    TTempDir dir;
    return ShaderAnimates(ReadShaderEffects(dir.WriteFile("s.shader", "x\n{\n{\n" + stageLine + "\n}\n}\n"), "x", "x",
                                            RulesOf(TEngine::EnemyTerritory)));
  };
  EXPECT_TRUE(moves("tcmod scroll 0 1"));
  EXPECT_TRUE(moves("tcmod rotate 5"));
  EXPECT_TRUE(moves("rgbgen wave sin 0 1 0 1"));
  EXPECT_TRUE(moves("alphagen wave sin 0 1 0 1"));
  EXPECT_TRUE(moves("animmap 1 a.tga b.tga"));
  // One frame can never change, so the frequency alone does not count. The cases below are alike:
  // a scale is fixed, a scroll speed of 0 goes nowhere and a wave of frequency 0 is constant.
  // Treating them as moving would only cost redraws.
  EXPECT_FALSE(moves("animmap 1 a.tga"));
  EXPECT_FALSE(moves("tcmod scale 2 2"));
  EXPECT_FALSE(moves("tcmod scroll 0 0"));
  EXPECT_FALSE(moves("rgbgen wave sin 0 1 0 0"));
  e.Deforms.push_back(Deform(EDeform::Move, {EWaveFunc::Sin, 0, 1, 0, 1}, {0, 0, 1}));
  EXPECT_TRUE(ShaderAnimates(e));
}

} // namespace
