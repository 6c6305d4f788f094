#pragma once
// View > "Background": what the view shows behind the model, and its text in
// the settings and on pelorim-cli's command line.

#include <array>
#include <cstdint>
#include <optional>
#include <string>

// What is behind the model: the sky box (black when its images are
// missing), one colour, or a checkerboard of light and dark grey squares.
enum class EBackground { Sky, Colour, Checkerboard };
struct TBackground {
  EBackground Kind = EBackground::Sky;
  std::array<uint8_t, 3> Colour{0, 0, 0}; // for EBackground::Colour
};
// The checkerboard's squares: their side in pixels and their two greys.
inline constexpr int kCheckerSquare = 16;
inline constexpr uint8_t kCheckerLight = 204;
inline constexpr uint8_t kCheckerDark = 153;

// "sky", "checkerboard" or "#RRGGBB" (hex digits in either case); nothing
// for any other text.
std::optional<TBackground> ParseBackground(const std::string& text);
// The text ParseBackground reads back ("#rrggbb" for a colour).
std::string BackgroundText(const TBackground& background);
