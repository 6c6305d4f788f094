// The check's verdicts on records it is handed, where no command can make
// them: a shader the engine refused.

#include "check/ModelCheck.h"

#include <gtest/gtest.h>

namespace {

// A shader the engine refused (materials' Failure) is drawn as the default
// image alone (tr_shader.c: a shader that fails to parse becomes the
// default shader): one warning saying so, nothing about its stages.
TEST(ModelCheck, ARefusedShaderIsDrawnWithTheDefaultImage) {
  THeader model{};
  model.Surfaces.resize(1);
  TMD3::CopyToName64("body", model.Surfaces[0].Name);
  model.Surfaces[0].Shaders.resize(1);
  TMD3::CopyToName64("models/box/skin", model.Surfaces[0].Shaders[0].Name);
  TShaderFileObj materials(1);
  materials[0].Failure = "unknown keyword 'diffusemap'";
  materials[0].Textures.push_back(TShaderTexture{.Name = "models/box/gone.tga"});
  const std::vector<TProblem> problems = CheckMaterials(model, materials, true, RulesOf(TEngine::Quake3));
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_EQ(problems[0].Code, "shader-refused");
  EXPECT_EQ(problems[0].Severity, ESeverity::Warning);
  EXPECT_EQ(problems[0].Surface, 0);
  EXPECT_EQ(problems[0].Message, "surface 0 \"body\": Quake III refuses its shader \"models/box/skin\" (unknown "
                                 "keyword 'diffusemap') and draws the surface with its default image");
}

} // namespace
