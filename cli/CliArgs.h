#pragma once
// The values of pelorim-cli's picture options, read the same way by every
// command that draws.

#include "cli/ArgParser.h"
#include "math/uCalc.h"
#include "math/uGameCamera.h"
#include "view/uGameLight.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The largest width or height of a drawn picture.
inline constexpr int kLargestSide = 16384;

// The whole text is one number of type T.
template <class T>
bool ParseNumber(std::string_view text, T& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return !text.empty() && error == std::errc() && end == text.data() + text.size();
}

// "WxH", each side from 1 to kLargestSide.
bool ParseSize(const std::string& text, int& width, int& height);
// "X,Y,Z": three finite numbers.
bool ParseRotation(const std::string& text, TVec3& rotation);
// "on" or "off".
bool ParseSwitch(const std::string& text, bool& value);

// The light and the camera of a drawn picture: --lighting, --ambient,
// --directed, --light-dir, --overbright; --camera, --angles, --fov-x, --view,
// --gun.
struct TDrawArgs {
  TGameLight Light;
  // The game's camera, when one of its options is given (no fitting then).
  std::optional<TGameCamera> Camera;
  std::string View;      // "testmodel" or "testgun"
  std::optional<TVec3> Gun;
  bool EyeGiven = false, AnglesGiven = false, FovGiven = false;
};
extern const char* const kDrawOptionsUsage;

// The light and camera options into out.
void AddDrawOptions(TArgParser& parser, TDrawArgs& out);
// Once every option is read: the camera they make; a usage error when they
// do not go together.
void FinishDrawArgs(TDrawArgs& args);
// The light given, the engine's for the rest.
TGameLight EngineLight(const TDrawArgs& args, const TEngineRules& rules);
