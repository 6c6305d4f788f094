#pragma once
// The values of pelorim-cli's picture options, read the same way by every
// command that draws.

#include "math/uCalc.h"

#include <charconv>
#include <string>
#include <string_view>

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
