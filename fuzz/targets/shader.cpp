// A shader script as the program meets it: indexed as a shader-list file,
// then the first shaders it names parsed into a surface's stages by each
// engine's rules, with their effects read from the same words, and one name
// it may not hold. A parse that finds nothing appends nothing; every stage
// appended is marked with the source given and has exactly one effects
// record; a refused shader has its one default stage.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "materials/uShaderCatalogue.h"
#include "materials/uShaderParser.h"

#include <algorithm>
#include <stdexcept>
#include <string>

namespace {

void Parse(const std::string& path, const std::string& name, const std::string& stem, int definition) {
  for (const TEngine engine : Engines()) {
    TShaderFileObj materials(1);
    TShaderEffects effects;
    const bool found = ParseShader(path, name, stem, 0, sfShaderList | sfShader, materials, RulesOf(engine), &effects,
                                   definition);
    if (!found && !materials[0].Textures.empty()) Violated("a shader not found appended stages");
    if (!materials[0].Textures.empty() && materials[0].Source != (sfShaderList | sfShader))
      Violated("stages were appended without their source");
    if (found && effects.Stages.size() != materials[0].Textures.size())
      Violated("the effects are not aligned with the stages");
    if (!materials[0].Failure.empty() &&
        (materials[0].Textures.size() != 1 || materials[0].Textures[0].Name != kDefaultImageStage))
      Violated("a refused shader is not drawn with the default image alone");
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.shader");
  file.Assign(data, size);
  TETShaders list, map, game;
  TShaderCatalogue catalogue(list, map, game);
  try {
    catalogue.AddShaderFile(ckList, file.Path(), false);
  } catch (const std::runtime_error&) {
    Violated("an in-memory script could not be read");
  }
  if (list.size() != 1) Violated("the script was not added to the catalogue");
  const std::vector<std::string>& names = list[0].ShaderNames;
  for (std::size_t i = 0; i < std::min<std::size_t>(names.size(), 4); ++i) {
    const std::string& name = names[i];
    const std::size_t dot = name.rfind('.');
    Parse(file.Path(), name, dot == std::string::npos ? name : name.substr(0, dot), static_cast<int>(i));
  }
  Parse(file.Path(), "textures/fuzz/absent.tga", "textures/fuzz/absent", -1);
  return 0;
}
