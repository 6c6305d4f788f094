/*
 * Tells what a save would cost before anything is written. SaveWarnings runs CheckRecords on the
 * model as if it already had the chosen format, keeps the errors, and for MDC adds the tags whose
 * axis lengths would be lost. EngineOfSavedPath finds an engine from the target's folders, whose
 * rules can then be the ones to judge by.
 */
#include "check/SaveWarnings.h"

#include "check/ModelCheck.h"
#include "common/AsciiCase.h"
#include "model/uMDC.h"

#include <cmath>
#include <filesystem>

namespace {

// An axis whose length is not 1: the tag scales what hangs on it.
bool Scaled(const TMD3Vec3f& axis) {
  const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
  // The tolerance lets rounding pass: a length of 1.0005 is not scaled, 1.01 is.
  return std::fabs(length - 1.0f) > 1e-3f;
}

} // namespace

std::vector<std::string> SaveWarnings(const THeader& model, TModelFormat format, const TEngineRules& rules) {
  std::vector<std::string> warnings;
  // The version follows the target format, not the file the model was read from.
  const TModelFile written{format, format == TModelFormat::MDC ? kMDCVersion : kMD3Version, {}};
  for (const TProblem& problem : CheckRecords(model, written, rules))
    if (problem.Severity == ESeverity::Error) warnings.push_back(problem.Message);
  if (format != TModelFormat::MDC) return warnings;
  for (std::size_t k = 0; k < model.NumTags && k < model.Tags.size(); ++k) {
    bool scaled = false;
    // Tags lie frame after frame, NumTags to a frame: with 3 tags, tag 1 is at 1, 4, 7 and so on.
    // One scaled axis in one frame is enough, and the tag is named once.
    for (std::size_t t = k; t < model.Tags.size() && !scaled; t += model.NumTags)
      for (const TMD3Vec3f& axis : model.Tags[t].Axis) scaled = scaled || Scaled(axis);
    if (scaled)
      warnings.push_back("tag " + std::to_string(k) + " \"" + NameFromField(model.Tags[k].Name) +
                         "\" has scaled axes; an MDC stores a tag's angles only, so the scale is lost");
  }
  return warnings;
}

std::optional<TEngine> EngineOfSavedPath(const std::string& path) {
  namespace fs = std::filesystem;
  // Goes from the innermost folder outward, so the nearest match wins, and stops before the root.
  for (fs::path folder = fs::path(path).parent_path(); folder.has_relative_path() && folder != folder.parent_path();
       folder = folder.parent_path()) {
    const std::string name = folder.filename().string();
    const TEngine engine = EngineOfGame(folder.parent_path().string(), name);
    // EngineOfGame has an answer for every folder, so one other than Quake3 counts only when the
    // folder bears the default base name.
    if (engine == TEngine::Quake3 || EqualIgnoringCase(name, kDefaultGameBase)) return engine;
  }
  return std::nullopt;
}
