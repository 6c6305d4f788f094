#pragma once
// The one ASCII case fold: only the letters A-Z change. Names in game files
// are bytes, so letters outside ASCII keep their case, whatever the locale.

inline char AsciiLower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}
