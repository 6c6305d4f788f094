#pragma once
// The settings file: reading it, writing it back, and the values the window
// takes from it. Standard library and SimpleIni only, so that the reading can
// be tried without a window (the settings file is outside input).

#include <SimpleIni.h>

#include <string>
#include <vector>

inline constexpr const char* kShaderListSection = "ShaderList";
inline constexpr const char* kRecentSection = "Recent";
// How many model files File > Recent Files keeps.
inline constexpr int kMaxRecentFiles = 8;

// The file's text into ini (which the caller has set up for UTF-8).
void LoadSettingsText(CSimpleIniA& ini, const std::string& text);
// A missing file, or anything but a file, reads as empty.
void LoadSettingsFile(CSimpleIniA& ini, const std::string& path);
// The settings go to a file beside the old one, which then replaces it in
// one step: a crash while writing leaves the old settings whole. The file's
// folder is made when missing (the user's configuration folder). Raises
// std::runtime_error("Unable to write to <path>") when that fails.
void SaveSettingsFile(const CSimpleIniA& ini, const std::string& path);

// What the file holds for the window, before the window checks the game
// folder and fills its lists.
struct TStoredSettings {
  std::string GameDir;                 // [Game] GameDir, empty when missing
  std::string GameBase;                // [Game] Base, the game's base folder; "etmain" when missing
  std::string GameMod;                 // [Game] Mod, the mod folder; empty when none
  std::string GameRules;               // [Game] Rules: "et", "etl" or "q3"; anything else: from the game folder
  std::vector<std::string> ShaderList; // every non-empty value of [ShaderList], in file order
  float Gamma = 1.0f;                  // [Texturing] Gamma, see ParseGamma
  std::vector<std::string> RecentFiles; // [Recent] File0, File1, ...: non-empty, at most kMaxRecentFiles
  bool Upright = true;                 // [View] Upright: "0" turns it off
  bool Lighting = true;                // [View] Lighting: "0" turns it off
  bool Overbright = false;             // [View] Overbright: "1" turns it on
  bool Wireframe = false;              // [View] Wireframe: "1" turns it on
  bool Normals = false;                // [View] Normals: "1" turns it on
  bool BoundingBox = false;            // [View] BoundingBox: "1" turns it on
  bool ImagesBesideModel = false;      // [View] ImagesBesideModel: "1" turns it on
  int TextureDetail = 0;               // [View] TextureDetail: the picmip "0" to "3"; anything else is 0
  std::string Background;              // [View] Background: "sky", "checkerboard" or "#rrggbb" (the window reads it)
  std::string WindowGeometry;          // [Window] Geometry: the toolkit's geometry in base64
  int Page = -1;                       // [Window] Page: the page last shown; -1 when missing or no number
};
TStoredSettings ReadStoredSettings(const CSimpleIniA& ini);

// A gamma value: the whole text a decimal number with "." as separator, a
// leading "+" or "-" allowed. Anything else, and a number a float cannot hold
// (beyond its range, infinities, NaN), is not a number and gives 1.0.
float ParseGamma(const std::string& text);
