// The skin reader: every entry's surface name is trimmed and lower-cased, and
// its shader lower-cased and free of double quotes (blanks that stood inside
// quotes stay).
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "materials/uSkin.h"

#include <string>

namespace {

void CheckText(const std::string& text, bool trimmed) {
  if (trimmed && !text.empty() && (static_cast<unsigned char>(text.front()) <= 32 || static_cast<unsigned char>(text.back()) <= 32))
    Violated("a skin entry was not trimmed");
  for (const char c : text)
    if (c >= 'A' && c <= 'Z') Violated("a skin entry was not lower-cased");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.skin");
  file.Assign(data, size);
  TSkin skin;
  ReadSkinFile(file.Path(), skin);
  for (const TSkinRec& entry : skin) {
    CheckText(entry.Surface, true);
    CheckText(entry.Shader, false);
    if (entry.Shader.find('"') != std::string::npos) Violated("a skin shader kept a double quote");
  }
  return 0;
}
