/*
 * Turns the outcome of a material update into counts and short texts. One test on a stage and one
 * on a material decide what is missing, and both the default-image decision and the totals rest on
 * them. Nothing here changes a material or keeps state.
 */
#include "materials/uMaterialSummary.h"

#include <algorithm>

std::string Counted(std::size_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

bool StageImageMissing(const TShaderTexture& stage) {
  // The engines' own images ("*white") are made, never missing.
  return stage.TextureId == 0 && !stage.Name.empty() && !stage.Name.starts_with('*') && stage.Name != "$lightmap" &&
         stage.Name != "$whiteimage";
}

bool NothingFound(const TShaderObj& material) {
  // Other source bits, such as sfSkin alone, do not count as a find; a single stage does, even
  // with its image missing.
  return (material.Source & (sfShader | sfTexture)) == 0 && material.Textures.empty();
}

bool DrawnWithDefaultImage(const TShaderObj& material, bool lookedUp) {
  return !material.Failure.empty() || (lookedUp && NothingFound(material)) ||
         std::any_of(material.Textures.begin(), material.Textures.end(), StageImageMissing);
}

std::string RefusalLine(const TShaderObj& material) {
  return material.Failure.empty() ? std::string() : material.Failure + ": the game draws the default image";
}

TMaterialCount CountMaterials(const TShaderFileObj& materials, std::size_t surfaces) {
  TMaterialCount count;
  count.Surfaces = surfaces;
  for (std::size_t i = 0; i < surfaces; ++i) {
    // The size test must come first, as it keeps materials[i] within range. A material counted
    // here has no stages, so it adds nothing to ImagesMissing.
    if (i >= materials.size() || NothingFound(materials[i])) ++count.NothingFound;
    if (i >= materials.size()) continue;
    for (const TShaderTexture& stage : materials[i].Textures)
      if (StageImageMissing(stage)) ++count.ImagesMissing;
  }
  return count;
}

std::string MaterialSummary(const TMaterialCount& count) {
  if (count.Surfaces == 0) return {};
  std::string text = Counted(count.Surfaces, "surface", "surfaces") + ": ";
  if (count.AllFound()) return text + "every material found";
  std::string parts;
  if (count.NothingFound != 0) parts = Counted(count.NothingFound, "shader not found", "shaders not found");
  // The comma needs a first part: 3 surfaces with only 2 missing images give "3 surfaces: 2 images
  // missing".
  if (count.ImagesMissing != 0)
    parts += (parts.empty() ? "" : ", ") + Counted(count.ImagesMissing, "image missing", "images missing");
  return text + parts;
}
