// The settings file as the window reads pelorim.ini at start-up. The values
// taken from it must be usable: a finite gamma and no empty shader-list item.
#include "app/uSettings.h"
#include "fuzz/FuzzTarget.h"

#include <cmath>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  CSimpleIniA ini;
  ini.SetUnicode(true);
  LoadSettingsText(ini, std::string(reinterpret_cast<const char*>(data), size));
  const TStoredSettings stored = ReadStoredSettings(ini);
  if (!std::isfinite(stored.Gamma)) Violated("a gamma that is not a finite number was taken");
  for (const std::string& item : stored.ShaderList)
    if (item.empty()) Violated("an empty shader-list item was taken");
  return 0;
}
