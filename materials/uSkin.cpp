#include "materials/uSkin.h"

#include "materials/uTextRules.h"

#include <algorithm>

namespace {

// One skin line "surface,shader" as an entry.
TSkinRec SkinEntry(const std::string& line, std::size_t comma) {
  TSkinRec entry;
  entry.Surface = Trim(LowerCase(std::string_view(line).substr(0, comma)));
  // Quotes go after trimming, so blanks inside them stay.
  entry.Shader = Trim(LowerCase(std::string_view(line).substr(comma + 1)));
  std::erase(entry.Shader, '"');
  return entry;
}

} // namespace

void ReadSkinFile(const std::string& path, TSkin& skin) {
  skin.clear();
  for (const std::string& line : ReadTextLines(path)) {
    const std::size_t comma = line.find(',');
    if (!line.empty() && comma != std::string::npos) skin.push_back(SkinEntry(line, comma));
  }
}

const TSkinRec* FindSkinEntry(const TSkin& skin, const std::string& lowerSurfaceName) {
  const auto entry = std::find_if(skin.begin(), skin.end(),
                                  [&](const TSkinRec& rec) { return rec.Surface == lowerSurfaceName; });
  return entry == skin.end() ? nullptr : &*entry;
}
