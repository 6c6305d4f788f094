#include "cli/CliArgs.h"

#include <cmath>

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
