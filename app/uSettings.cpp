/*
 * Loads the settings file into an ini object, writes such an object back through a temporary file,
 * and turns its entries into a TStoredSettings. Reading reports no errors: a missing entry gets
 * its default, and switches and numbers that do not parse fall back one by one, so a bad entry
 * costs just itself. Saving does report failure, by throwing.
 */
#include "app/uSettings.h"

#include "archive/GameSearchPath.h"

#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <string_view>
#include <system_error>

namespace fs = std::filesystem;

void LoadSettingsText(CSimpleIniA& ini, const std::string& text) {
  ini.LoadData(text);
}

void LoadSettingsFile(CSimpleIniA& ini, const std::string& path) {
  std::error_code error;
  if (!fs::is_regular_file(path, error)) return;
  // A file that exists but cannot be opened yields no characters and so loads as empty text.
  std::ifstream in(path, std::ios::binary);
  LoadSettingsText(ini, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
}

void SaveSettingsFile(const CSimpleIniA& ini, const std::string& path) {
  const std::string temporary = path + ".tmp";
  // Each step below reuses error. A folder that cannot be made shows up as a failing SaveFile.
  std::error_code error;
  // The user's configuration folder may not exist yet.
  if (const fs::path folder = fs::path(path).parent_path(); !folder.empty()) fs::create_directories(folder, error);
  // SimpleIni reports failure with negative codes; false leaves out the UTF-8 signature.
  if (ini.SaveFile(temporary.c_str(), false) >= 0) {
    fs::rename(temporary, path, error);
    if (!error) return;
  }
  // A failed write and a failed rename both end here, and the partial file is removed before the
  // throw.
  fs::remove(temporary, error);
  throw std::runtime_error("Unable to write to " + path);
}

TStoredSettings ReadStoredSettings(const CSimpleIniA& ini) {
  TStoredSettings settings;
  settings.GameDir = ini.GetValue("Game", "GameDir", "");
  settings.GameBase = ini.GetValue("Game", "Base", kDefaultBaseFolder.c_str());
  if (!IsFolderName(settings.GameBase)) settings.GameBase = kDefaultBaseFolder;
  settings.GameMod = ini.GetValue("Game", "Mod", "");
  if (!IsFolderName(settings.GameMod)) settings.GameMod.clear();
  settings.GameRules = ini.GetValue("Game", "Rules", "");
  CSimpleIniA::TNamesDepend keys;
  if (ini.GetAllKeys(kShaderListSection, keys)) {
    // GetAllKeys does not promise file order, so the keys are sorted back into it.
    keys.sort(CSimpleIniA::Entry::LoadOrder());
    for (const CSimpleIniA::Entry& key : keys) {
      const std::string value = ini.GetValue(kShaderListSection, key.pItem, "");
      if (!value.empty()) settings.ShaderList.push_back(value);
    }
  }
  settings.Gamma = ParseGamma(ini.GetValue("Texturing", "Gamma", ""));
  for (int i = 0; i < kMaxRecentFiles; ++i) {
    const std::string key = "File" + std::to_string(i);
    // Gaps close up: with File0 and File2 set and File1 empty, the list has two entries, at 0 and
    // 1.
    const std::string value = ini.GetValue(kRecentSection, key.c_str(), "");
    if (!value.empty()) settings.RecentFiles.push_back(value);
  }
  // A switch leaves its default on one exact text; anything else, such as "yes", keeps the
  // default.
  settings.Upright = std::string_view(ini.GetValue("View", "Upright", "1")) != "0";
  settings.Lighting = std::string_view(ini.GetValue("View", "Lighting", "1")) != "0";
  settings.Overbright = std::string_view(ini.GetValue("View", "Overbright", "0")) == "1";
  settings.Wireframe = std::string_view(ini.GetValue("View", "Wireframe", "0")) == "1";
  settings.Normals = std::string_view(ini.GetValue("View", "Normals", "0")) == "1";
  settings.BoundingBox = std::string_view(ini.GetValue("View", "BoundingBox", "0")) == "1";
  settings.ImagesBesideModel = std::string_view(ini.GetValue("View", "ImagesBesideModel", "0")) == "1";
  const std::string_view detail = ini.GetValue("View", "TextureDetail", "0");
  // "2" gives 2, while "12", "4" and an empty value give 0.
  settings.TextureDetail = detail.size() == 1 && detail[0] >= '0' && detail[0] <= '3' ? detail[0] - '0' : 0;
  settings.Background = ini.GetValue("View", "Background", "sky");
  settings.WindowGeometry = ini.GetValue("Window", "Geometry", "");
  const std::string_view page = ini.GetValue("Window", "Page", "");
  int number = -1;
  const auto [stop, error] = std::from_chars(page.data(), page.data() + page.size(), number);
  // The whole text must be a number: "3" gives page 3, but "3x" stops early and "-2" is negative,
  // so both leave -1.
  if (error == std::errc() && stop == page.data() + page.size() && number >= 0) settings.Page = number;
  return settings;
}

float ParseGamma(const std::string& text) {
  // from_chars takes a "-" but no "+"; a "+" before the number is its sign too.
  std::string_view number = text;
  // "+2.2" is read as "2.2"; "+-1" keeps its plus, fails to parse and gives 1.0.
  if (number.size() > 1 && number[0] == '+' && number[1] != '+' && number[1] != '-') number.remove_prefix(1);
  double value = 0.0;
  const char* end = number.data() + number.size();
  // from_chars ignores the locale. It also accepts "inf" and "nan", which the range check below
  // turns into 1.0.
  const auto [stop, error] = std::from_chars(number.data(), end, value);
  if (number.empty() || error != std::errc() || stop != end) return 1.0f;
  // Only a value inside the float range converts to a float.
  if (!std::isfinite(value) || std::fabs(value) > std::numeric_limits<float>::max()) return 1.0f;
  return static_cast<float>(value);
}
