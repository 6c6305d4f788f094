#pragma once
// The images an engine makes itself rather than reading them from a file
// (tr_image.c R_CreateBuiltinImages): its default image, a box that shows
// the mapping where an image is missing, and the plain images its shaders
// may name ("*white" and the others). Pixels only, no OpenGL.

#include "gfx/ImageDecoders.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

// A square filled with one colour inside a border of another.
struct TBoxImage {
  int Size = 16;
  std::array<uint8_t, 4> Fill{32, 32, 32, 32};
  std::array<uint8_t, 4> Border{255, 255, 255, 255};
  int BorderWidth = 1;
  bool operator==(const TBoxImage&) const = default;
};

// The pixels of a box image (rows from the bottom, as every image here).
TImagePixels BoxImagePixels(const TBoxImage& box);

// The pixels of the engine's image of that name: "*default" (the given
// box), "*white", "*identityLight", "*scratch", "*dlight". No value for any
// other name: "*fog" too, which is not made here.
std::optional<TImagePixels> EngineImagePixels(std::string_view name, const TBoxImage& defaultImage);
