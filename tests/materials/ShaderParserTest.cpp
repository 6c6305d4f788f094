/*
 * Checks how shader scripts are read under the rules of three engines, from single words up to the
 * stages, failure text and notes of a whole shader. Rows of TCase go to Check, which writes the
 * script to a file, parses it into a small material table and compares the stages as text. What
 * the stage list does not hold, such as animation frames, deforms and lighting, is read through
 * ReadShaderEffects instead. The scripts share the name s.shader within a test, so each one has to
 * be parsed before the next is written.
 */
#include "materials/uShaderParser.h"
#include "materials/uScriptTokens.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::string_literals;

// The tests tell the engines apart by the addresses of these three objects, as in rules != &Q3, so
// RulesOf has to give each engine an object of its own.
const TEngineRules& ET = RulesOf(TEngine::EnemyTerritory);
const TEngineRules& ETL = RulesOf(TEngine::ETLegacy);
const TEngineRules& Q3 = RulesOf(TEngine::Quake3);

// The fields of a stage the parser sets; defaults are those of a stage of a
// shader without a cull word.
struct TStage {
  std::string Name;
  // The rows expect 0 after cull none and 3 after cull back. 4 remains when no cull word applies,
  // and also after cull front under ET: Legacy.
  int Cull = 4;
  // These are OpenGL blend factors: 1 is GL_ONE, 770 GL_SRC_ALPHA, 771 GL_ONE_MINUS_SRC_ALPHA. The
  // pair 0,0 stands for a stage without a usable blendfunc, which differs from the opaque 1,0 of
  // an implicit stage.
  int BlendSrc = 0, BlendDst = 0;
  // 0 is no alpha test and 3 is GE128; qer_alphafunc greater gives 1.
  int AlphaFunc = 0;
  bool EnvironmentMap = false, Clamp = false, AnimMap = false, VideoMap = false, LightMap = false,
       WhiteImage = false;
};

// Puts the compared fields into one string, so that whole stage lists can be compared at once and
// a mismatch prints readable values. TextureId and HasAlpha are left out because Check tests them
// itself. A field added to TStage has to be added here and in the other overload, or a difference
// in it goes unseen.
std::string Describe(const TShaderTexture& s) {
  return "{\"" + s.Name + "\" cull " + std::to_string(s.Cull) + " blend " + std::to_string(s.BlendSrc) + "," +
         std::to_string(s.BlendDst) + " alpha " + std::to_string(s.AlphaFunc) + " env " +
         std::to_string(s.EnvironmentMap) + " clamp " + std::to_string(s.Clamp) + " anim " +
         std::to_string(s.AnimMap) + " video " + std::to_string(s.VideoMap) + " light " +
         std::to_string(s.LightMap) + " white " + std::to_string(s.WhiteImage) + "}";
}

// Copies the expectation into a TShaderTexture and formats that, so expected and parsed stages
// pass through the same code and can differ only by their values.
std::string Describe(const TStage& s) {
  TShaderTexture t;
  t.Name = s.Name;
  // The cast keeps the low eight bits, so an expected value has to lie within 0 to 255: 259 would
  // be compared as 3.
  t.Cull = static_cast<uint8_t>(s.Cull);
  t.BlendSrc = s.BlendSrc;
  t.BlendDst = s.BlendDst;
  t.AlphaFunc = static_cast<uint8_t>(s.AlphaFunc);
  t.EnvironmentMap = s.EnvironmentMap;
  t.Clamp = s.Clamp;
  t.AnimMap = s.AnimMap;
  t.VideoMap = s.VideoMap;
  t.LightMap = s.LightMap;
  t.WhiteImage = s.WhiteImage;
  return Describe(t);
}

// The one stage of a refused shader: the engine's default image, opaque.
const TStage kDefaultStage{.Name = "*default", .BlendSrc = 1};

// Rows are filled by position, so the order of the fields matters: a row that sets Rules must
// first spell out Failure and Notes, as in "", {}, &ETL. In Stages, {} means no stage, while {{}}
// means one stage with all defaults. When Failure is set, Check ignores Stages.
struct TCase {
  const char* What;
  std::string Script;
  std::vector<TStage> Stages;
  std::string Failure = ""; // why the engine refuses the shader
  std::vector<std::string> Notes = {}; // what the game would warn about
  const TEngineRules* Rules = &ET;
  // The expected return value of ParseShader, which tells whether the file defines the shader. A
  // refused shader is still found, so rows with a Failure keep true.
  bool Found = true;
  // Name and Stem are both offered to the parser, and a definition matching either is taken:
  // textures/a is found for the name textures/a.tga through its stem. Letter case and the
  // direction of slashes do not matter.
  std::string Name = "x";
  std::string Stem = "x";
};

// Several flags are joined so that a parser keeping only some of them fails the comparison of
// Source in Check.
constexpr uint32_t kSource = sfShader | sfGame | sfArchive;

class ShaderParserTest : public ::testing::Test {
protected:
  // Parses the case's script for surface 1 of a two-surface table.
  void Check(const TCase& c) {
    // Adds the row's label to each failure message below; without it a failure in a table would
    // not tell which row caused it.
    SCOPED_TRACE(c.What);
    const std::string path = Dir.WriteFile("s.shader", c.Script);
    // Surface 0 is there to stay empty: a parser that ignored the index and wrote to the first
    // entry would be caught at the end of this method.
    TShaderFileObj materials(2);
    TShaderEffects effects;
    EXPECT_EQ(ParseShader(path, c.Name, c.Stem, 1, kSource, materials, *c.Rules, &effects), c.Found);
    std::vector<std::string> got, expected;
    for (const TShaderTexture& stage : materials[1].Textures) {
      got.push_back(Describe(stage));
      // Parsing reads text and loads no image, so the texture id and the alpha flag must still
      // have their initial values.
      EXPECT_EQ(stage.TextureId, 0u);
      EXPECT_FALSE(stage.HasAlpha);
    }
    // A refused shader keeps none of the stages read before the error. With map a.tga followed by
    // an unknown word, the only stage expected is *default. The conditional yields a temporary
    // vector, which the const reference keeps alive to the end of the method.
    const std::vector<TStage>& stages = c.Failure.empty() ? c.Stages : std::vector<TStage>{kDefaultStage};
    for (const TStage& stage : stages) expected.push_back(Describe(stage));
    EXPECT_EQ(got, expected);
    EXPECT_EQ(materials[1].Failure, c.Failure);
    // Source is set with every stage appended, and only then; the effects
    // line up with the stages.
    EXPECT_EQ(materials[1].Source, stages.empty() ? 0u : kSource);
    EXPECT_EQ(effects.Stages.size(), materials[1].Textures.size());
    EXPECT_EQ(materials[1].Notes, c.Notes);
    EXPECT_TRUE(materials[0].Textures.empty());
  }

  TTempDir Dir;
};

// COM_ParseExt's words: braces are words of their own only when blanks
// stand around them; comments anywhere; a word on the same line stops at LF.
TEST(ScriptTokens, WordsAsTheEnginesTokenizerReadsThem) {
  // Next(true) may go on to a later line, while Next(false) returns an empty word at the line's
  // end and consumes nothing beyond it. Each call moves the reader on, so the expectations below
  // depend on their order.
  TScriptTokens tokens("models/x/y {\n{map a.tga /* c\n d */ b.tga // c }\n\"quoted word\"}\r\nlast");
  EXPECT_EQ(tokens.Next(true), "models/x/y");
  EXPECT_EQ(tokens.Next(false), "{");
  EXPECT_EQ(tokens.Next(false), "");       // the next word is on the next line
  EXPECT_EQ(tokens.Next(true), "{map");    // no blank after the brace: one word
  EXPECT_EQ(tokens.Next(false), "a.tga");
  EXPECT_EQ(tokens.Next(false), "b.tga");  // a comment over lines breaks no line
  EXPECT_EQ(tokens.Next(false), "");       // the "//" comment runs to the line's end
  EXPECT_EQ(tokens.Next(true), "quoted word");
  // The closing quote ends the quoted word, so the brace is a word of its own here although no
  // blank stands before it.
  EXPECT_EQ(tokens.Next(false), "}");
  EXPECT_EQ(tokens.Next(false), "");       // CR is a blank, LF ends the line
  EXPECT_EQ(tokens.Next(true), "last");
  EXPECT_TRUE(tokens.AtEnd() || tokens.Next(true).empty());
  // An overlong word is cut and not refused: of 3000 bytes, kMaxTokenChars - 1 remain.
  EXPECT_EQ(TScriptTokens(std::string(3000, 'm')).Next(true).size(), kMaxTokenChars - 1);
  // ioquake3's COM_Compress cuts comments inside words and takes CR as a line end.
  EXPECT_EQ(CompressedScript("a//b c\nd\re  /*x*/f \"q // r\"\n"), "a\nd\ne f \"q // r\"");
}

TEST(ScriptTokens, DefinedNamesSkipEachBracedSectionAsTheEnginesIndexThem) {
  // ScanAndLoadShaderFiles / BuildShaderChecksumLookup: a word, then
  // SkipBracedSection. One-line stages do not hide the shaders after them.
  EXPECT_EQ(DefinedShaderNames("a {\n{ map x.tga rgbGen identity }\n}\nb { { map y.tga } } c\n{\n}\n"),
            (std::vector<std::string>{"a", "b", "c"}));
  // A name without a brace skips one word only.
  EXPECT_EQ(DefinedShaderNames("stray word\nd\n{\n}\n"), (std::vector<std::string>{"stray", "d"}));
}

// Separates a shader that is not found, which returns false with no failure text, from one that is
// found but broken, which returns true with a failure and the default stage. In the row with {map,
// the word opens a stage by its first byte and map is lost with it, so y.tga is read as a keyword
// and refused.
TEST_F(ShaderParserTest, FindingTheShaderAndItsBraces) {
  const TCase cases[] = {
      {"no word names the shader", "y\n{\n{\nmap a.tga\n}\n}\n", {}, "", {}, &ET, false},
      {"the name as a part of a word is not the name", "x2\n{\n{\nmap a.tga\n}\n}\n", {}, "", {}, &ET, false},
      {"ParseShader: no brace after the name", "x\n", {}, "expecting '{', found ''"},
      {"the name is matched ignoring letter case", "models/RedArmor\n{\n{\nmap a.tga\n}\n}\n",
       {{.Name = "a.tga"}}, "", {}, &ET, true, "models/redArmor", "Models/redarmor"},
      {"the first definition in the file, comments and case dropped",
       "// x\nX // the shader\n{\n{\nmap FIRST.tga\n}\n}\nx\n{\n{\nmap second.tga\n}\n}\n",
       {{.Name = "first.tga"}}},
      {"found by the stem", "textures/a\n{\n{\nmap a.tga\n}\n}\n", {{.Name = "a.tga"}}, "", {}, &ET, true,
       "textures/a.tga", "textures/a"},
      {"found by the stem's slash form", "textures/a\n{\n{\nmap a.tga\n}\n}\n", {{.Name = "a.tga"}}, "", {}, &ET,
       true, "textures\\a.tga", "textures\\a"},
      {"ParseStage: the text ends inside a stage", "x\n{\n{\nmap a.tga\n}\n{\nmap b.tga\n", {},
       "no matching '}' found"},
      {"ParseShader: the text ends in the general section", "x\n{\nimplicitmap a.tga\n", {}, "no concluding '}'"},
      {"the name, its brace and one-line stages may share lines",
       "models/x/y {\n{ map x.tga rgbGen identity }\n{ map y.tga\nblendfunc add }\n}\n",
       {{.Name = "x.tga"}, {.Name = "y.tga", .BlendSrc = 1, .BlendDst = 1}}, "", {}, &ET, true, "models/x/y",
       "models/x/y"},
      {"a shader on one line", "x { cull none { map a.tga } { map b.tga } }",
       {{.Name = "a.tga", .Cull = 0}, {.Name = "b.tga", .Cull = 0}}},
      {"a shader after a one-line shader", "y { { map y.tga } }\nx\n{\n{\nmap b.tga\n}\n}\n", {{.Name = "b.tga"}}},
      {"ParseShader tests a brace by its first byte: the rest of the word is lost",
       "x\n{\n{map y.tga\n}\n}\n", {}, "unknown keyword 'y.tga'"},
      {"a stage without a map has no name", "x\n{\n{\nrgbgen identity\n}\n}\n", {{}}},
      {"/* */ comments between words", "x /* a\n } */ {\n{ /* map no.tga */ map a.tga }\n}\n", {{.Name = "a.tga"}}},
  };
  for (const TCase& c : cases) Check(c);
}

// One unknown word refuses the whole shader, not just its stage. Words are lower-cased before they
// are compared, so normalMap is reported as normalmap. Several rows show a refusal caused by a
// known word that reads fewer parameters than were written: cull takes disable, and front is then
// read as a keyword.
TEST_F(ShaderParserTest, AWordTheEngineDoesNotKnowRefusesTheShader) {
  const TCase cases[] = {
      {"ParseShader (ET): an unknown general word", "x\n{\ndiffusemap a.tga\n{\nmap a.tga\n}\n}\n", {},
       "unknown keyword 'diffusemap'"},
      {"ParseStage (ET): an unknown stage word", "x\n{\n{\nmap a.tga\nnormalMap b.tga\n}\n}\n", {},
       "unknown keyword 'normalmap'"},
      {"ParseStage (ioquake3): an unknown stage word", "x\n{\n{\nmap a.tga\nnormalMap b.tga\n}\n}\n", {},
       "unknown keyword 'normalmap'", {}, &Q3},
      {"ParseStage: a general word inside a stage", "x\n{\n{\nmap a.tga\ncull none\n}\n}\n", {},
       "unknown keyword 'cull'"},
      {"ParseShader: a stage word in the general section", "x\n{\n{\nmap a.tga\n}\nmap b.tga\n}\n", {},
       "unknown keyword 'map'"},
      {"ParseShader: cull reads one word, the next is a keyword", "x\n{\ncull disable front\n{\n}\n}\n", {},
       "unknown keyword 'front'"},
      {"ParseStage: map reads one word", "x\n{\n{\nmap textures/a b.tga\n}\n}\n", {}, "unknown keyword 'b.tga'"},
      {"ParseStage: map without its image", "x\n{\n{\nmap\n}\n}\n", {}, "missing parameter for 'map' keyword"},
      {"ParseShader: a shader without a stage", "x\n{\ncull none\nsurfaceparm nodraw\n}\n", {},
       "the shader has no stage"},
      {"ParseShader: a sky needs no stage", "x\n{\nskyparms env/sky 512 -\n}\n", {}},
      {"ParseShader: a fog needs no stage", "x\n{\nsurfaceparm fog\nfogparms ( 1 0 0 ) 128\n}\n", {}},
      {"ParseShader (ET): fogvars without parentheses", "x\n{\nfogvars 1 0 0 128\n{\n}\n}\n", {},
       "missing parenthesis in 'fogvars'"},
      {"ParseShader (ioquake3): a ninth stage", "x\n{\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n{\n}\n}\n",
       {}, "too many stages (max is 8)", {}, &Q3},
      {"an opening brace only", "x\n{\n{\n{\n{\n", {}, "unknown keyword '{'"},
      {"closing braces only", "x\n}\n}\n}\n", {}, "expecting '{', found '}'"},
  };
  for (const TCase& c : cases) Check(c);
}

// ET 2.60 and ET: Legacy know words ioquake3 does not (tr_shader.c
// ParseShader and ParseStage of each); a subtype they do not know is only
// warned about.
TEST_F(ShaderParserTest, EachEngineKnowsItsOwnWords) {
  // ET and ET: Legacy must accept every script in the table; only the answer of ioquake3 varies.
  // Quake3Notes counts only for scripts ioquake3 accepts.
  struct TWord {
    std::string Script;
    bool KnownToQuake3;
    std::vector<std::string> Quake3Notes = {};
  };
  const TWord words[] = {
      {"x\n{\nnomipmap\nnofog\nallowcompress\nnocompress\n{\nmap a.tga\n}\n}\n", false},
      {"x\n{\nfogvars ( 0 0 0 ) 100\nskyfogvars ( 0 0 0 ) 0.5\nwaterfogvars ( 0 0 0 ) 0\n{\nmap a.tga\n}\n}\n", false},
      {"x\n{\nsunshader sun\nlightgridmulamb 2\nlightgridmuldir 2\ndistancecull 1 2 3\n{\nmap a.tga\n}\n}\n", false},
      {"x\n{\n{\nmap32 a.tga\nmap16 b.tga\nmapnocomp c.tga\n}\n}\n", false},
      {"x\n{\n{\nmap a.tga\nfog on\n}\n}\n", false},
      {"x\n{\n{\nmap a.tga\ntcMod swap\n}\n}\n", true, {"unknown tcMod 'swap'"}},
      {"x\n{\n{\nmap a.tga\ntcGen firerisenv\n}\n}\n", true, {"unknown texgen parm"}},
      {"x\n{\n{\nmap a.tga\nalphaGen normalzfade 1 -1 1\n}\n}\n", false},
      {"x\n{\nqer_editorimage e.tga\nq3map_sun 1 1 1 100 0 90\nsurfaceparm trans\n{\nmap a.tga\n}\n}\n", true},
  };
  for (const TWord& w : words) {
    SCOPED_TRACE(w.Script);
    for (const TEngineRules* rules : {&ET, &ETL, &Q3}) {
      // A new table for each run keeps one engine's failure and notes out of the next engine's
      // result.
      TShaderFileObj materials(1);
      ParseShader(Dir.WriteFile("s.shader", w.Script), "x", "x", 0, kSource, materials, *rules);
      const bool known = rules != &Q3 || w.KnownToQuake3;
      EXPECT_EQ(materials[0].Failure.empty(), known) << rules->Title << ": " << materials[0].Failure;
      if (rules == &Q3 && known) {
        EXPECT_EQ(materials[0].Notes, w.Quake3Notes);
      }
    }
  }
  // A wave of negative frequency is ET's rising flame, elsewhere a wave.
  for (const TEngineRules* rules : {&ET, &ETL, &Q3}) {
    // The last number of the wave, -2, is its frequency and its sign alone selects the flame.
    const TShaderEffects effects = ReadShaderEffects(
        Dir.WriteFile("s.shader", "x\n{\ndeformVertexes wave 10 sin 0 4 0 -2\n{\nmap a.tga\n}\n}\n"), "x", "x", *rules);
    ASSERT_EQ(effects.Deforms.size(), 1u);
    EXPECT_EQ(effects.Deforms[0].FireRise, rules != &Q3) << rules->Title;
  }
  // alphaGen normalzfade is a stage word ioquake3's alphaGen does not know.
  TShaderFileObj materials(1);
  // The refusal names 1 and not normalzfade: the unknown subtype is passed over, and its first
  // parameter is then read as a stage keyword. tcMod swap has no parameters, so in the table above
  // it leaves only a note.
  ParseShader(Dir.WriteFile("s.shader", "x\n{\n{\nmap a.tga\nalphaGen normalzfade 1 -1 1\n}\n}\n"), "x", "x", 0,
              kSource, materials, Q3);
  EXPECT_EQ(materials[0].Failure, "unknown keyword '1'");
}

// ET's implicit shaders (tr_shader.c ParseShader, R_FindShader,
// SetImplicitShaderStages); ioquake3's ParseShader knows no such word.
TEST_F(ShaderParserTest, ImplicitShaders) {
  // An image of - or none at all stands for the shader's own name, and .tga is added only where an
  // extension is missing: x becomes x.tga, models/a.tga stays. Mask and blend turn culling off
  // unless the script set it, so cull back keeps 3. With stages in the script, the implicit one
  // replaces the first: $lightmap gives way to i.tga and b.tga stays second.
  const TCase cases[] = {
      {"implicitMap -: the shader's own image, opaque, one-sided", "models/a\n{\nimplicitMap -\n}\n",
       {{.Name = "models/a.tga", .BlendSrc = 1}}, "", {}, &ET, true, "models/a.tga", "models/a"},
      {"implicitMap without its image is -, .tga added to a name without extension", "x\n{\nimplicitmap\n}\n",
       {{.Name = "x.tga", .BlendSrc = 1}}},
      {"implicitMask: alpha test GE128, two-sided", "x\n{\nimplicitMask textures/m.tga\n}\n",
       {{.Name = "textures/m.tga", .Cull = 0, .BlendSrc = 1, .AlphaFunc = 3}}},
      {"implicitMask keeps the script's cull", "x\n{\ncull back\nimplicitMask -\n}\n",
       {{.Name = "x.tga", .Cull = 3, .BlendSrc = 1, .AlphaFunc = 3}}},
      {"implicitBlend: blended, two-sided", "x\n{\nimplicitBlend textures/b.jpg\n}\n",
       {{.Name = "textures/b.jpg", .Cull = 0, .BlendSrc = 770, .BlendDst = 771}}},
      {"any other implicit word is implicitMap", "x\n{\nimplicitwhatever i\n}\n", {{.Name = "i.tga", .BlendSrc = 1}}},
      {"the implicit stage takes the first stage's place", "x\n{\nimplicitmap i.tga\n{\nmap $lightmap\n}\n{\nmap b.tga\n}\n}\n",
       {{.Name = "i.tga", .BlendSrc = 1}, {.Name = "b.tga"}}},
      {"ET: Legacy reads them as ET does", "x\n{\nimplicitMask -\n}\n",
       {{.Name = "x.tga", .Cull = 0, .BlendSrc = 1, .AlphaFunc = 3}}, "", {}, &ETL},
      {"ioquake3: unknown", "x\n{\nimplicitMap -\n}\n", {}, "unknown keyword 'implicitmap'", {}, &Q3},
  };
  for (const TCase& c : cases) Check(c);
  // The effects draw it: lit, with depth writes; blended or alpha tested.
  const auto effects = [&](const std::string& word) {
    // The lambda returns the stage by value, so it outlives the temporary effects it is taken
    // from. at(0) throws if there is no stage, which fails the test.
    return ReadShaderEffects(Dir.WriteFile("s.shader", "x\n{\n" + word + " -\n}\n"), "x", "x", ET).Stages.at(0);
  };
  for (const char* word : {"implicitMap", "implicitMask", "implicitBlend"}) {
    SCOPED_TRACE(word);
    const TStageEffects stage = effects(word);
    EXPECT_EQ(stage.RgbGen.Kind, ERgbGen::LightingDiffuse);
    EXPECT_TRUE(stage.DepthWrite);
    // The s suffix makes this a comparison of text; two plain C strings would be compared by
    // address. Only implicitBlend counts as blended, although the other two also carry a blend
    // pair, 1,0, which simply replaces what was drawn.
    EXPECT_EQ(stage.BlendFunc, word == "implicitBlend"s);
    EXPECT_EQ(stage.AlphaFunc, word == "implicitMask"s ? kAlphaFuncGE128 : kAlphaFuncNone);
  }
  TShaderEffects blend = ReadShaderEffects(Dir.WriteFile("s.shader", "x\n{\nimplicitBlend -\n}\n"), "x", "x", ET);
  EXPECT_EQ(ShaderSort(blend), kSortSeeThrough);
}

TEST_F(ShaderParserTest, GeneralSection) {
  // A later valid cull replaces an earlier one, while an invalid or missing parameter leaves it
  // alone and adds a note, so none, front and an empty cull end at 0 with two notes. The alpha
  // test is carried from stage to stage: greater gives a.tga 1, b.tga sets 3 itself, and c.tga
  // inherits 3, not 1.
  const TCase cases[] = {
      {"cull none, disable, twosided", "x\n{\ncull back\ncull twosided\n{\n}\n}\n", {{.Name = "", .Cull = 0}}},
      // The game draws only the back sides: the front faces are left out.
      {"cull back, backside, backsided", "x\n{\ncull backSided\n{\n}\n}\n", {{.Name = "", .Cull = 3}}},
      {"cull back after cull none", "x\n{\ncull none\ncull back\n{\n}\n}\n", {{.Name = "", .Cull = 3}}},
      {"the cull is the shader's, wherever it stands", "x\n{\n{\n}\ncull none\n{\n}\n}\n", {{.Name = "", .Cull = 0}, {.Name = "", .Cull = 0}}},
      {"ParseShader (ET): cull front is no cull word",
       "x\n{\ncull none\ncull front\ncull\n{\n}\n}\n",
       {{.Name = "", .Cull = 0}}, "", {"invalid cull parm 'front'", "missing cull parms"}},
      {"ParseShader (ET: Legacy): cull front is the default", "x\n{\ncull front\n{\n}\n}\n", {{}}, "", {}, &ETL},
      {"qer_alphafunc greater carries into every stage unless a stage sets its own; ge128 carries on",
       "x\n{\nqer_alphafunc greater 0.5\n{\nmap a.tga\n}\n{\nmap b.tga\nalphaFunc GE128\n}\n{\nmap c.tga\n}\n}\n",
       {{.Name = "a.tga", .AlphaFunc = 1}, {.Name = "b.tga", .AlphaFunc = 3}, {.Name = "c.tga", .AlphaFunc = 3}}},
      {"qer_alphafunc: the last test that applies wins", "x\n{\nqer_alphafunc lessgequal\n{\n}\n}\n",
       {{.Name = "", .AlphaFunc = 3}}},
      {"qer and q3map words take the rest of their line", "x\n{\nqer_trans 0.5 any words\nq3map_x y z\n{\n}\n}\n",
       {{}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, StageMaps) {
  // An animmap takes its name from the first frame, and without frames the name set by an earlier
  // map stays. A videomap clears no later words: blendfunc on the same line is still read as a
  // keyword.
  const TCase cases[] = {
      {"map takes one word", "x\n{\n{\nmap textures/a.tga // note\n}\n}\n", {{.Name = "textures/a.tga"}}},
      {"a quoted image name", "x\n{\n{\nmap \"textures/a b.tga\"\n}\n}\n", {{.Name = "textures/a b.tga"}}},
      {"clampmap", "x\n{\n{\nclampMap textures/c.tga\n}\n}\n", {{.Name = "textures/c.tga", .Clamp = true}}},
      {"$lightmap", "x\n{\n{\nmap $lightmap\nblendfunc filter\n}\n}\n",
       {{.Name = "$lightmap", .BlendSrc = 774, .LightMap = true}}},
      {"$whiteimage", "x\n{\n{\nmap $whiteimage\n}\n}\n", {{.Name = "$whiteimage", .WhiteImage = true}}},
      {"videomap has no name; the words after it are read", "x\n{\n{\nvideomap video/v.roq blendfunc add\n}\n}\n",
       {{.Name = "", .BlendSrc = 1, .BlendDst = 1, .VideoMap = true}}},
      {"animmap, two-digit frequency, first of two frames", "x\n{\n{\nanimmap 10 a.tga b.tga\n}\n}\n",
       {{.Name = "a.tga", .AnimMap = true}}},
      {"animmap, tabs and two blanks", "x\n{\n{\nanimmap\t100\ta.tga  b.tga\n}\n}\n",
       {{.Name = "a.tga", .AnimMap = true}}},
      {"animmap without frames keeps the name", "x\n{\n{\nmap keep.tga\nanimmap 10\n}\n}\n",
       {{.Name = "keep.tga", .AnimMap = true}}},
      {"ParseStage (ET): mapcomp and map32 are map", "x\n{\n{\nmapcomp c.tga\n}\n{\nmap32 d.tga\n}\n}\n",
       {{.Name = "c.tga"}, {.Name = "d.tga"}}},
      {"tcgen environment", "x\n{\n{\nmap e.tga\ntcGen environment\n}\n}\n",
       {{.Name = "e.tga", .EnvironmentMap = true}}},
      {"alphaFunc with an unknown name", "x\n{\n{\nalphaFunc GE0\n}\n}\n", {{}}, "", {"invalid alphaFunc name 'ge0'"}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, BlendFunctions) {
  // Argument is the text placed after blendfunc and also serves as the row's label.
  struct TBlend {
    std::string Argument;
    int Source, Destination;
    std::vector<std::string> Notes = {};
  };
  // Source and destination accept different names: gl_dst_color is 774 as a source but unknown as
  // a destination, and gl_src_color is the reverse, with 768 as a destination. An unknown name is
  // replaced by 1 in its own place only. A missing word is another matter: the pair stays 0,0,
  // even when the first word was valid.
  const TBlend blends[] = {
      {"add", 1, 1},
      {"filter", 774, 0},
      {"blend", 770, 771},
      {"GL_ONE GL_ONE_MINUS_SRC_ALPHA", 1, 771},
      {"gl_one\tgl_zero", 1, 0},
      {"gl_dst_color gl_dst_alpha", 774, 772},
      {"gl_one_minus_dst_alpha gl_dst_alpha", 773, 772},
      {"gl_dst_alpha gl_one_minus_dst_alpha", 772, 773},
      {"gl_src_alpha_saturate gl_one", 776, 1},
      {"gl_one_minus_dst_color gl_one_minus_src_color", 775, 769},
      // A name the game does not know in its place becomes GL_ONE.
      {"gl_dst_color gl_bogus", 774, 1, {"unknown blend mode 'gl_bogus', substituting GL_ONE"}},
      {"gl_src_color gl_src_color", 1, 768, {"unknown blend mode 'gl_src_color', substituting GL_ONE"}},
      {"gl_src_alpha gl_dst_color", 770, 1, {"unknown blend mode 'gl_dst_color', substituting GL_ONE"}},
      {"gl_src_alpha_saturate gl_src_alpha_saturate", 776, 1,
       {"unknown blend mode 'gl_src_alpha_saturate', substituting GL_ONE"}},
      {"gl_one", 0, 0, {"missing parm for blendFunc"}},
      {"", 0, 0, {"missing parm for blendFunc"}},
  };
  for (const TBlend& b : blends) {
    // The label points into b.Argument, which lives in the table and so outlasts the call. With an
    // empty argument the closing brace on the next line must not be taken as a parameter, or the
    // stage would never end.
    Check({b.Argument.c_str(), "x\n{\n{\nmap a.tga\nblendfunc " + b.Argument + "\n}\n}\n",
           {{.Name = "a.tga", .BlendSrc = b.Source, .BlendDst = b.Destination}}, "", b.Notes});
  }
}

TEST_F(ShaderParserTest, AnimMapKeepsTheEnginesNumberOfImages) {
  // MAX_IMAGE_ANIMATIONS: 16 in ET 2.60 and ET: Legacy, 8 in ioquake3; the
  // images past it are read and dropped.
  std::string frames;
  // Twelve frames lie between the two limits, so one script shows both results: ET keeps all
  // twelve, ioquake3 the first eight.
  for (int i = 1; i <= 12; ++i) frames += " f" + std::to_string(i) + ".tga";
  const std::string path = Dir.WriteFile("s.shader", "x\n{\n{\nanimMap 4" + frames + "\n}\n}\n");
  for (const auto& [rules, count] : {std::pair{&ET, 12u}, std::pair{&ETL, 12u}, std::pair{&Q3, 8u}}) {
    const TShaderEffects effects = ReadShaderEffects(path, "x", "x", *rules);
    ASSERT_EQ(effects.Stages.size(), 1u);
    EXPECT_EQ(effects.Stages[0].AnimMap.Frames.size(), count) << rules->Title;
    // The last name proves that the leading frames are the ones kept: for ioquake3 it is f8.tga.
    EXPECT_EQ(effects.Stages[0].AnimMap.Frames.back(), "f" + std::to_string(count) + ".tga");
  }
  std::string many;
  // Twenty frames go past the larger limit as well, so ET has to stop at 16.
  for (int i = 1; i <= 20; ++i) many += " g" + std::to_string(i) + ".tga";
  EXPECT_EQ(ReadShaderEffects(Dir.WriteFile("s.shader", "x\n{\n{\nanimMap 4" + many + "\n}\n}\n"), "x", "x", ET)
                .Stages.at(0)
                .AnimMap.Frames.size(),
            16u);
}

TEST_F(ShaderParserTest, TheCataloguesDefinitionIsTheOneRead) {
  // The second of two definitions in one file, as the catalogue chose it.
  const std::string path = Dir.WriteFile("s.shader", "x { { map first.tga } }\nother { { map o.tga } }\n"
                                                     "x { { map second.tga } }\n");
  // The number counts all definitions in the file from 0, whatever their names: x is 0, other is 1
  // and the second x is 2. Number 1 belongs to another shader and -1 to none, so both fall back to
  // the first x.
  for (const auto& [definition, name] : {std::pair{2, "second.tga"}, std::pair{0, "first.tga"},
                                         std::pair{1, "first.tga"}, std::pair{-1, "first.tga"}}) {
    TShaderFileObj materials(1);
    EXPECT_TRUE(ParseShader(path, "x", "x", 0, kSource, materials, ET, nullptr, definition));
    ASSERT_EQ(materials[0].Textures.size(), 1u);
    EXPECT_EQ(materials[0].Textures[0].Name, name) << definition;
  }
}

TEST_F(ShaderParserTest, DamagedScriptsAreReadByTheRules) {
  const std::string longName(3'000'000, 'm');
  // The s suffix on the rows with \0 keeps the bytes after it; a plain literal would be cut there
  // when turned into a string, and the parser would never meet the NUL. The unclosed quote
  // swallows both closing braces, so the stage is reported as unfinished.
  const TCase cases[] = {
      {"no line breaks: the word after the brace is a general word", "x { map a.tga }", {}, "unknown keyword 'map'"},
      {"a word keeps its first 1,023 bytes", "x\n{\n{\nmap " + longName + "\n}\n}\n",
       {{.Name = longName.substr(0, kMaxTokenChars - 1)}}},
      {"NUL ends the text inside a stage", "x\n{\n{\nmap a.tga\0\n}\n}\n"s, {}, "no matching '}' found"},
      {"NUL after a stage", "x\n{\n{\nmap a.tga\n}\0\n{\nmap b.tga\n}\n}\n"s, {}, "no concluding '}'"},
      {"bytes of 0x80 and above are kept", "x\n{\n{\nmap \xc9\xff.tga\n}\n}\n", {{.Name = "\xc9\xff.tga"}}},
      {"an unclosed quote runs to the end", "x\n{\n{\nmap \"a.tga\n}\n}\n", {}, "no matching '}' found"},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, AFileThatCannotBeReadRaises) {
  TShaderFileObj materials(1);
  // On Linux this path opens but cannot be read from its start. The parser has to throw here,
  // since returning false would mean that the file was read and does not define the shader.
  EXPECT_THROW(ParseShader("/proc/self/mem", "x", "x", 0, kSource, materials, ET), std::runtime_error);
}

} // namespace
