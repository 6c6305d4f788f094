/*
 * Sets an engine's per-surface limits beside the format's fixed ones, and words a warning for each
 * surface over the engine's vertex limit.
 */
#include "model/GameLimits.h"

#include "model/NumberFormat.h"

TGameLimits GameLimits(const TEngineRules& rules) {
  // Filled by position, so the order must match the fields of TGameLimits.
  return {rules.Name, rules.VerticesPerSurface, rules.TrianglesPerSurface, 32, 1024, 16, 256, rules.PathBytes};
}

std::vector<std::string> VertexLimitWarnings(const THeader& model, const TEngineRules& rules) {
  std::vector<std::string> warnings;
  // A surface exactly at the limit gets no warning.
  for (std::size_t i = 0; i < model.Surfaces.size(); ++i)
    if (model.Surfaces[i].NumVerts > rules.VerticesPerSurface)
      warnings.push_back("surface " + std::to_string(i) + " has " + FormatCount(model.Surfaces[i].NumVerts) +
                         " vertices; " + std::string(rules.Name) + " draws at most " +
                         FormatCount(rules.VerticesPerSurface));
  return warnings;
}
