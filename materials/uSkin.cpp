#include "materials/uSkin.h"

#include "common/AsciiCase.h"
#include "materials/uScriptTokens.h"
#include "materials/uTextRules.h"

#include <algorithm>

namespace {

bool IsBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

// The words of a skin (tr_image.c CommaParse): like the shader tokenizer's,
// but line breaks mean nothing and a comma also ends a word; the comma
// itself is left for the caller to step over.
class TSkinWords {
public:
  explicit TSkinWords(std::string_view text) : FText(text) {}

  std::string Next() {
    std::string word;
    for (;;) {
      while (FAt < FText.size() && IsBlank(FText[FAt])) ++FAt;
      const std::string_view rest = FText.substr(FAt);
      if (rest.starts_with("//")) {
        while (FAt < FText.size() && FText[FAt] != '\n') ++FAt;
      } else if (rest.starts_with("/*")) {
        const std::size_t end = FText.find("*/", FAt + 2);
        FAt = end == std::string_view::npos ? FText.size() : end + 2;
      } else {
        break;
      }
    }
    if (FAt >= FText.size()) return word;
    const auto keep = [&word](char c) {
      if (word.size() < kMaxTokenChars - 1) word += c;
    };
    if (FText[FAt] == '"') {
      for (++FAt; FAt < FText.size() && FText[FAt] != '"'; ++FAt) keep(FText[FAt]);
      if (FAt < FText.size()) ++FAt;
      return word;
    }
    // A word takes at least its first byte, a comma included.
    do {
      keep(FText[FAt]);
      ++FAt;
    } while (FAt < FText.size() && !IsBlank(FText[FAt]) && FText[FAt] != ',');
    return word;
  }
  // Steps over a comma right after the last word.
  void SkipComma() {
    if (FAt < FText.size() && FText[FAt] == ',') ++FAt;
  }
  bool AtEnd() const { return FAt >= FText.size(); }

private:
  std::string_view FText;
  std::size_t FAt = 0;
};

// MAX_QPATH: a surface name keeps its first 63 bytes.
constexpr std::size_t kMaxSurfaceName = 63;

bool IsTagLine(std::string_view word, TSkinTagLines rule) {
  switch (rule) {
  case TSkinTagLines::ContainingTag: return word.find("tag_") != std::string_view::npos;
  case TSkinTagLines::StartingTagOrMd3: break;
  }
  return word.size() >= 4 && EqualIgnoringCase(word.substr(0, 4), "tag_");
}

} // namespace

void ReadSkinFile(const std::string& path, TSkin& skin, const TEngineRules& rules) {
  skin.clear();
  const std::string text = ReadText(path);
  TSkinWords words(text);
  while (!words.AtEnd()) {
    const std::string surface = words.Next();
    if (surface.empty()) break;
    words.SkipComma();
    if (IsTagLine(surface, rules.SkinTagLines)) continue;
    const std::string shader = words.Next();
    // ET: "md3_<part>,<model>" names a model to attach, no surface.
    if (rules.SkinTagLines == TSkinTagLines::StartingTagOrMd3 && surface.size() >= 4 &&
        EqualIgnoringCase(std::string_view(surface).substr(0, 4), "md3_"))
      continue;
    skin.push_back(TSkinRec{LowerCase(std::string_view(surface).substr(0, kMaxSurfaceName)), LowerCase(shader)});
  }
}

std::string SurfaceNameAsLoaded(std::string_view name) {
  std::string loaded = LowerCase(name);
  if (loaded.size() > 2 && loaded[loaded.size() - 2] == '_') loaded.resize(loaded.size() - 2);
  return loaded;
}

const TSkinRec* FindSkinEntry(const TSkin& skin, const std::string& surfaceName) {
  const std::string name = SurfaceNameAsLoaded(surfaceName);
  const auto entry =
      std::find_if(skin.begin(), skin.end(), [&](const TSkinRec& rec) { return rec.Surface == name; });
  return entry == skin.end() ? nullptr : &*entry;
}
