/*
 * Turns the backdrop choice into settings text and back, rewriting colours in lower case: #FF8000
 * is read as 255, 128, 0 and written as #ff8000.
 */
#include "view/uBackground.h"

#include <charconv>
#include <cstdio>

std::optional<TBackground> ParseBackground(const std::string& text) {
  if (text == "sky") return TBackground{};
  if (text == "checkerboard") return TBackground{EBackground::Checkerboard, {}};
  // The exact length keeps all three digit pairs read below inside the text.
  if (text.size() != 7 || text[0] != '#') return std::nullopt;
  TBackground background{EBackground::Colour, {}};
  for (std::size_t i = 0; i < 3; ++i) {
    const char* first = text.data() + 1 + 2 * i;
    // A pair like "1g" converts without error after one digit, so the stop position is checked
    // too.
    const auto [stop, error] = std::from_chars(first, first + 2, background.Colour[i], 16);
    if (error != std::errc() || stop != first + 2) return std::nullopt;
  }
  return background;
}

std::string BackgroundText(const TBackground& background) {
  switch (background.Kind) {
  case EBackground::Sky: return "sky";
  case EBackground::Checkerboard: return "checkerboard";
  case EBackground::Colour: break;
  }
  char text[8];
  std::snprintf(text, sizeof text, "#%02x%02x%02x", background.Colour[0], background.Colour[1], background.Colour[2]);
  return text;
}
