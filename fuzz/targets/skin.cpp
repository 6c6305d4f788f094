// The skin reader, by each engine's rules: every entry has a surface name,
// and its surface name and shader are lower-cased.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "materials/uSkin.h"

#include <string>

namespace {

void CheckText(const std::string& text) {
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') Violated("a skin entry was not lower-cased");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.skin");
  file.Assign(data, size);
  for (const TEngine engine : Engines()) {
    TSkin skin;
    ReadSkinFile(file.Path(), skin, RulesOf(engine));
    for (const TSkinRec& entry : skin) {
      if (entry.Surface.empty()) Violated("a skin entry has no surface");
      CheckText(entry.Surface);
      CheckText(entry.Shader);
    }
  }
  return 0;
}
