#include "cli/CliArgs.h"

#include <algorithm>
#include <cmath>
#include <iterator>

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  return ParseNumber(std::string_view(text).substr(0, x), width) &&
         ParseNumber(std::string_view(text).substr(x + 1), height) && width > 0 && height > 0 &&
         width <= kLargestSide && height <= kLargestSide;
}

bool ParseRotation(const std::string& text, TVec3& rotation) {
  float values[3];
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = i < 2 ? rest.find(',') : rest.size();
    if (comma == std::string_view::npos || !ParseNumber(rest.substr(0, comma), values[i]) || !std::isfinite(values[i]))
      return false;
    rest = i < 2 ? rest.substr(comma + 1) : std::string_view();
  }
  rotation = Vector(values[0], values[1], values[2]);
  return true;
}

bool ParseSwitch(const std::string& text, bool& value) {
  if (text != "on" && text != "off") return false;
  value = text == "on";
  return true;
}

const char* const kDrawOptionsUsage =
    "[--lighting on|off] [--ambient A] [--directed D] [--light-dir X,Y,Z] [--overbright 0|1]\n"
    "       [--camera X,Y,Z] [--angles PITCH,YAW,ROLL] [--fov-x F] [--view testmodel|testgun [--gun X,Y,Z]]";

namespace {

// A light level 0...255.
bool ParseLevel(const std::string& text, float& level) {
  return ParseNumber(text, level) && level >= 0 && level <= 255;
}

} // namespace

int TakeDrawOption(const std::vector<std::string>& args, std::size_t& i, TDrawArgs& out, std::string& error) {
  static const char* const kOptions[] = {"--lighting", "--ambient", "--directed", "--light-dir", "--overbright",
                                         "--camera",   "--angles",  "--fov-x",    "--view",      "--gun"};
  const std::string& arg = args[i];
  if (std::find(std::begin(kOptions), std::end(kOptions), arg) == std::end(kOptions)) return 0;
  if (i + 1 >= args.size()) {
    error = "missing value for " + arg;
    return -1;
  }
  const std::string& value = args[++i];
  TGameLight& light = out.Light;
  TVec3 vector;
  bool ok = true;
  if (arg == "--lighting") {
    ok = ParseSwitch(value, light.On);
  } else if (arg == "--ambient") {
    ok = light.AmbientGiven = ParseLevel(value, light.Ambient);
  } else if (arg == "--directed") {
    ok = light.DirectedGiven = ParseLevel(value, light.Directed);
  } else if (arg == "--light-dir") {
    ok = ParseRotation(value, vector) && (vector.x != 0 || vector.y != 0 || vector.z != 0);
    light.Direction = vector;
  } else if (arg == "--overbright") {
    ok = value == "0" || value == "1";
    light.Overbright = value == "1";
  } else if (arg == "--camera" || arg == "--angles" || arg == "--gun") {
    ok = ParseRotation(value, vector);
    if (!out.Camera) out.Camera.emplace();
    if (arg == "--camera") out.Camera->Eye = vector, out.EyeGiven = true;
    else if (arg == "--angles") out.Camera->Angles = vector, out.AnglesGiven = true;
    else out.Gun = vector;
  } else if (arg == "--fov-x") {
    if (!out.Camera) out.Camera.emplace();
    ok = ParseNumber(value, out.Camera->FovX) && out.Camera->FovX > 0 && out.Camera->FovX < 180;
    out.FovGiven = true;
  } else {
    ok = value == "testmodel" || value == "testgun";
    out.View = value;
  }
  if (!ok) {
    error = "invalid value for " + arg + " \"" + value + "\"";
    return -1;
  }
  return 1;
}

std::string FinishDrawArgs(TDrawArgs& args) {
  if (args.Gun && args.View != "testgun") return "--gun goes with --view testgun";
  if (args.View.empty()) return {};
  if (args.EyeGiven || args.AnglesGiven || args.FovGiven) return "--view takes no --camera, --angles or --fov-x";
  args.Camera = args.View == "testmodel" ? TestModelCamera() : TestGunCamera(args.Gun.value_or(VectorZero()));
  return {};
}
