#include "materials/uShaderParser.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::string_literals;

// The fields of a stage the parser sets; defaults are a stage's reset values
// under the general section's start values.
struct TStage {
  std::string Name;
  int Cull = 4;
  int BlendSrc = 0, BlendDst = 0;
  int AlphaFunc = 0;
  bool EnvironmentMap = false, Clamp = false, AnimMap = false, VideoMap = false, LightMap = false,
       WhiteImage = false;
};

std::string Describe(const TShaderTexture& s) {
  return "{\"" + s.Name + "\" cull " + std::to_string(s.Cull) + " blend " + std::to_string(s.BlendSrc) + "," +
         std::to_string(s.BlendDst) + " alpha " + std::to_string(s.AlphaFunc) + " env " +
         std::to_string(s.EnvironmentMap) + " clamp " + std::to_string(s.Clamp) + " anim " +
         std::to_string(s.AnimMap) + " video " + std::to_string(s.VideoMap) + " light " +
         std::to_string(s.LightMap) + " white " + std::to_string(s.WhiteImage) + "}";
}

std::string Describe(const TStage& s) {
  TShaderTexture t;
  t.Name = s.Name;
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

struct TCase {
  const char* What;
  std::string Script;
  std::vector<TStage> Stages;
  bool Found = true;
  std::string Name = "x";
  std::string Stem = "x";
  std::vector<std::string> Notes = {}; // what the game would warn about
};

constexpr uint32_t kSource = sfShader | sfGame | sfArchive;

class ShaderParserTest : public ::testing::Test {
protected:
  // Parses the case's script for surface 1 of a two-surface table.
  void Check(const TCase& c) {
    SCOPED_TRACE(c.What);
    const std::string path = Dir.WriteFile("s.shader", c.Script);
    TShaderFileObj materials(2);
    EXPECT_EQ(ParseShader(path, c.Name, c.Stem, 1, kSource, materials), c.Found);
    std::vector<std::string> got, expected;
    for (const TShaderTexture& stage : materials[1].Textures) {
      got.push_back(Describe(stage));
      EXPECT_EQ(stage.TextureId, 0u);
      EXPECT_FALSE(stage.HasAlpha);
    }
    for (const TStage& stage : c.Stages) expected.push_back(Describe(stage));
    EXPECT_EQ(got, expected);
    // Source is set with every stage appended, and only then.
    EXPECT_EQ(materials[1].Source, c.Stages.empty() ? 0u : kSource);
    EXPECT_EQ(materials[1].Notes, c.Notes);
    EXPECT_TRUE(materials[0].Textures.empty());
  }

  TTempDir Dir;
};

TEST_F(ShaderParserTest, FindingTheShaderAndItsEnd) {
  const TCase cases[] = {
      {"no line names the shader", "y\n{\n{\nmap a.tga\n}\n}\n", {}, false},
      {"the name as a part of a line is not the name", "x2\n{\n{\nmap a.tga\n}\n}\n", {}, false},
      {"no block after the name", "x\n", {}},
      {"the name is matched ignoring letter case", "models/RedArmor\n{\n{\nmap a.tga\n}\n}\n",
       {{.Name = "a.tga"}}, true, "models/redArmor", "Models/redarmor"},
      {"first matching line wins, comments and case dropped",
       "// x\nX // the shader\n{\n{\nmap FIRST.tga\n}\n}\nx\n{\n{\nmap second.tga\n}\n}\n",
       {{.Name = "first.tga"}}},
      {"found by the stem", "textures/a\n{\n{\nmap a.tga\n}\n}\n", {{.Name = "a.tga"}}, true, "textures/a.tga",
       "textures/a"},
      {"found by the stem's slash form", "textures/a\n{\n{\nmap a.tga\n}\n}\n", {{.Name = "a.tga"}}, true,
       "textures\\a.tga", "textures\\a"},
      {"file ends inside a stage: completed stages stay", "x\n{\n{\nmap a.tga\n}\n{\nmap b.tga\n", {{.Name = "a.tga"}}},
      {"file ends in the general section", "x\n{\nimplicitmap a.tga\n", {}},
      {"text after a stage's opening brace is ignored", "x\n{\n{ map ignored.tga\n}\n}\n", {{}}},
      {"lines between stages are skipped untested", "x\n{\n{\n}\ncull none\nmap z.tga\n{\nmap b.tga\n}\n}\n",
       {{}, {.Name = "b.tga"}}},
      {"a stage without a map has no name", "x\n{\n{\nrgbgen identity\n}\n}\n", {{}}},
      {"a line ending the general section is tested too", "x\n{\ncull back {\nmap a.tga\n}\n}\n",
       {{.Name = "a.tga", .Cull = 3}}},
      {"the braces count on the line a blendfunc text replaces",
       "x\n{\n{\nmap a.tga\n} blendfunc add\nmap b.tga\n}\n}\n", {{.Name = "b.tga", .BlendSrc = 1, .BlendDst = 1}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, GeneralSection) {
  const TCase cases[] = {
      {"only general keywords: no stage", "x\n{\ncull none\nsurfaceparm nodraw\n}\n", {}},
      {"implicitmap - names the stage after the shader", "models/a\n{\nimplicitMap -\n}\n",
       {{.Name = "models/a.tga", .BlendSrc = 774}}, true, "models/a.tga", "models/a"},
      {"implicitmask - with the alpha test", "x\n{\nimplicitmask -\n}\n",
       {{.Name = "x", .BlendSrc = 770, .BlendDst = 771, .AlphaFunc = 1}}},
      {"implicitmap with a path, then the stages",
       "x\n{\nimplicitmap textures/i.tga\n{\nmap $lightmap\n}\n}\n",
       {{.Name = "textures/i.tga", .BlendSrc = 774}, {.Name = "$lightmap", .LightMap = true}}},
      {"cull none, disable, twosided", "x\n{\ncull back\ncull twosided\n{\n}\n}\n", {{.Name = "", .Cull = 0}}},
      {"disable wins over front on one line", "x\n{\ncull disable front\n{\n}\n}\n", {{.Name = "", .Cull = 0}}},
      // The game draws only the back sides: the front faces are left out.
      {"cull back, backside, backsided", "x\n{\ncull backSided\n{\n}\n}\n", {{.Name = "", .Cull = 3}}},
      {"cull back after cull none", "x\n{\ncull none\ncull back\n{\n}\n}\n", {{.Name = "", .Cull = 3}}},
      {"front is no cull word of the game, inside longer words neither", "x\n{\nxcullx frontier\n{\n}\n}\n",
       {{.Name = "", .Cull = 4}}},
      {"cull without a known word changes nothing, with the game's warnings",
       "x\n{\ncull none\ncull front\ncull\n{\n}\n}\n",
       {{.Name = "", .Cull = 0}},
       true, "x", "x", {"invalid cull parm 'front'", "missing cull parms"}},
      {"cull inside a stage is no stage keyword", "x\n{\n{\ncull none\n}\n}\n", {{}}},
      {"qer_alphafunc greater carries into every stage unless a stage sets its own; ge128 carries on",
       "x\n{\nqer_alphafunc greater 0.5\n{\nmap a.tga\n}\n{\nmap b.tga\nalphaFunc GE128\n}\n{\nmap c.tga\n}\n}\n",
       {{.Name = "a.tga", .AlphaFunc = 1}, {.Name = "b.tga", .AlphaFunc = 3}, {.Name = "c.tga", .AlphaFunc = 3}}},
      {"qer_alphafunc: the last test that applies wins", "x\n{\nqer_alphafunc lessgequal\n{\n}\n}\n",
       {{.Name = "", .AlphaFunc = 3}}},
      {"qer_alphafunc looks only after the keyword", "x\n{\nless qer_alphafunc\n{\n}\n}\n", {{}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, StageMaps) {
  const TCase cases[] = {
      {"map takes the rest of the line", "x\n{\n{\nmap textures/a b.tga // note\n}\n}\n",
       {{.Name = "textures/a b.tga"}}},
      {"clampmap", "x\n{\n{\nclampMap textures/c.tga\n}\n}\n", {{.Name = "textures/c.tga", .Clamp = true}}},
      {"$lightmap", "x\n{\n{\nmap $lightmap\nblendfunc filter\n}\n}\n",
       {{.Name = "$lightmap", .BlendSrc = 774, .LightMap = true}}},
      {"$whiteimage", "x\n{\n{\nmap $whiteimage\n}\n}\n", {{.Name = "$whiteimage", .WhiteImage = true}}},
      {"videomap has no name, and nothing else is tested on its line",
       "x\n{\n{\nvideomap video/v.roq blendfunc add\n}\n}\n", {{.Name = "", .VideoMap = true}}},
      {"a map keyword inside a longer word", "x\n{\n{\nmap a.tga\nnomipmaps\n}\n}\n", {{.Name = "s"}}},
      {"animmap, two-digit frequency, first of two frames", "x\n{\n{\nanimmap 10 a.tga b.tga\n}\n}\n",
       {{.Name = "a.tga", .AnimMap = true}}},
      {"animmap, one-digit frequency, one frame", "x\n{\n{\nanimMap 5 only.tga\n}\n}\n",
       {{.Name = "only.tga", .AnimMap = true}}},
      {"animmap, three digits and tabs", "x\n{\n{\nanimmap\t100\ta.tga\tb.tga\n}\n}\n",
       {{.Name = "a.tga", .AnimMap = true}}},
      {"animmap, two blanks before the first frame", "x\n{\n{\nanimmap 10  a.tga b.tga\n}\n}\n",
       {{.Name = "", .AnimMap = true}}},
      {"animmap without frames keeps the name", "x\n{\n{\nmap keep.tga\nanimmap 10\n}\n}\n",
       {{.Name = "keep.tga", .AnimMap = true}}},
      {"animmap goes on with the other keywords", "x\n{\n{\nanimmap 1 a.tga blendfunc add\n}\n}\n",
       {{.Name = "a.tga", .BlendSrc = 1, .BlendDst = 1, .AnimMap = true}}},
      {"tcgen environment", "x\n{\n{\nmap e.tga\ntcGen environment\n}\n}\n",
       {{.Name = "e.tga", .EnvironmentMap = true}}},
      {"tcgen alone is not enough", "x\n{\n{\ntcgen vector\n}\n}\n", {{}}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, BlendFunctions) {
  struct TBlend {
    std::string Argument;
    int Source, Destination;
    std::vector<std::string> Notes = {};
  };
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
      {"gl_one", 774, 0},
      {"", 774, 0},
  };
  for (const TBlend& b : blends) {
    Check({b.Argument.c_str(), "x\n{\n{\nmap a.tga\nblendfunc " + b.Argument + "\n}\n}\n",
           {{.Name = "a.tga", .BlendSrc = b.Source, .BlendDst = b.Destination}}, true, "x", "x", b.Notes});
  }
}

TEST_F(ShaderParserTest, DamagedScriptsAreReadByTheRules) {
  const std::string longLine(3'000'000, 'm');
  const TCase cases[] = {
      {"no line breaks", "x { map a.tga }", {}, false},
      {"one long line after the name", "x\n{\n{\nmap " + longLine + "\n}\n}\n", {{.Name = longLine}}},
      {"NUL ends the text inside a stage", "x\n{\n{\nmap a.tga\0\n}\n}\n"s, {}},
      {"NUL after a stage", "x\n{\n{\nmap a.tga\n}\0\n{\nmap b.tga\n}\n}\n"s, {{.Name = "a.tga"}}},
      {"bytes of 0x80 and above are kept", "x\n{\n{\nmap \xc9\xff.tga\n}\n}\n", {{.Name = "\xc9\xff.tga"}}},
      {"closing braces only", "x\n}\n}\n}\n", {}},
      {"opening braces only", "x\n{\n{\n{\n{\n", {}},
  };
  for (const TCase& c : cases) Check(c);
}

TEST_F(ShaderParserTest, AFileThatCannotBeReadRaises) {
  TShaderFileObj materials(1);
  EXPECT_THROW(ParseShader("/proc/self/mem", "x", "x", 0, kSource, materials), std::runtime_error);
}

} // namespace
