/*
 * Turns the text of the picture options into sizes, a light and a camera. AddDrawOptions stores
 * each value as it is read and notes which options were given. FinishDrawArgs has to follow when
 * parsing is over, because options may come in any order and --view replaces the whole camera.
 * EngineLight then completes the light from the engine's rules.
 */
#include "cli/CliArgs.h"

#include "cli/CliError.h"

#include <cmath>

bool ParseSize(const std::string& text, int& width, int& height) {
  const std::size_t x = text.find('x');
  if (x == std::string::npos) return false;
  // The first "x" splits the text: "800x600" gives 800 and 600, while "800x600x2" fails because
  // "600x2" is not one number. On failure width and height may already have been changed.
  return ParseNumber(std::string_view(text).substr(0, x), width) &&
         ParseNumber(std::string_view(text).substr(x + 1), height) && width > 0 && height > 0 &&
         width <= kLargestSide && height <= kLargestSide;
}

bool ParseRotation(const std::string& text, TVec3& rotation) {
  float values[3];
  std::string_view rest = text;
  for (int i = 0; i < 3; ++i) {
    // The third number runs to the end of the text, so in "1,2,3,4" it would be "3,4" and fails;
    // "1,2" fails for want of a second comma. The finite test is needed because ParseNumber
    // accepts "inf" and "nan". On failure rotation is left untouched.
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

// A light level 0...255, the same in every channel.
bool ParseLevel(const std::string& text, TFloat3& levels) {
  float level = 0;
  // The range is tested as a negation so that NaN, which fails every comparison, is refused too.
  if (!ParseNumber(text, level) || !(level >= 0 && level <= 255)) return false;
  levels = {level, level, level};
  return true;
}

} // namespace

void AddDrawOptions(TArgParser& parser, TDrawArgs& out) {
  TGameLight& light = out.Light;
  // The game's camera, made when one of its options is given.
  const auto camera = [&out]() -> TGameCamera& {
    // Made once, so that --camera and --angles fill the same camera. The callbacks copy this
    // lambda, which is gone when Parse runs; out is held by reference and must still exist then.
    if (!out.Camera) out.Camera.emplace();
    return *out.Camera;
  };
  parser.Value("--lighting", [&light](const std::string& v) { return ParseSwitch(v, light.On); })
      .Value("--ambient", [&light](const std::string& v) { return light.AmbientGiven = ParseLevel(v, light.Ambient); })
      .Value("--directed",
             [&light](const std::string& v) { return light.DirectedGiven = ParseLevel(v, light.Directed); })
      .Value("--light-dir",
             [&light](const std::string& v) {
               TVec3 toLight;
               // A zero vector points nowhere, so "0,0,0" is refused.
               const bool ok = ParseRotation(v, toLight) && (toLight.x != 0 || toLight.y != 0 || toLight.z != 0);
               light.Direction = toLight;
               light.DirectionGiven = true;
               return ok;
             })
      .Value("--overbright",
             [&light](const std::string& v) {
               light.Overbright = v == "1";
               return v == "0" || v == "1";
             })
      .Value("--camera",
             [&out, camera](const std::string& v) {
               out.EyeGiven = true;
               return ParseRotation(v, camera().Eye);
             })
      .Value("--angles",
             [&out, camera](const std::string& v) {
               out.AnglesGiven = true;
               return ParseRotation(v, camera().Angles);
             })
      .Value("--gun",
             [&out, camera](const std::string& v) {
               // This camera only marks that one was asked for: FinishDrawArgs either replaces it
               // with the test gun's or raises a usage error.
               camera();
               TVec3 gun;
               const bool ok = ParseRotation(v, gun);
               out.Gun = gun;
               return ok;
             })
      .Value("--fov-x",
             [&out, camera](const std::string& v) {
               out.FovGiven = true;
               TGameCamera& game = camera();
               // Both ends are excluded: half of 180 degrees has no finite tangent, and an angle
               // of 0 sees nothing.
               return ParseNumber(v, game.FovX) && game.FovX > 0 && game.FovX < 180;
             })
      .Value("--view", [&out](const std::string& v) {
        out.View = v;
        return v == "testmodel" || v == "testgun";
      });
}

void FinishDrawArgs(TDrawArgs& args) {
  // Tested before the early return, so that --gun without a --view is refused as well.
  if (args.Gun && args.View != "testgun") UsageError("--gun goes with --view testgun");
  if (args.View.empty()) return;
  if (args.EyeGiven || args.AnglesGiven || args.FovGiven) UsageError("--view takes no --camera, --angles or --fov-x");
  // The option's callback lets only two names pass, so what is not "testmodel" is "testgun".
  // Without --gun its vector is zero.
  args.Camera = args.View == "testmodel" ? TestModelCamera() : TestGunCamera(args.Gun.value_or(VectorZero()));
}

TGameLight EngineLight(const TDrawArgs& args, const TEngineRules& rules) {
  // Works on a copy, so args still holds only what the user gave.
  TGameLight light = args.Light;
  TakeEngineLight(light, rules.Light);
  return light;
}
