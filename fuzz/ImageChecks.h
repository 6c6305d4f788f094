/*
 * Aborts through Violated when a decoded picture breaks the size caps or its buffer length
 * disagrees.
 */
#pragma once
// What every decoded picture must satisfy, whatever the file claimed.

#include "fuzz/FuzzTarget.h"
#include "gfx/ImageDecoders.h"

#include <cstdint>

inline void CheckPicture(const TImagePixels& image) {
  if (image.Width <= 0 || image.Height <= 0 || image.Width > kMaxImageSide || image.Height > kMaxImageSide ||
      std::int64_t{image.Width} * image.Height > kMaxImagePixels)
    Violated("a picture outside the caps was returned");
  // Both sides are above 0 here, so the casts are exact; 3 x 2 needs 24 elements.
  if (image.Pixels.size() != std::size_t{4} * static_cast<std::size_t>(image.Width) * static_cast<std::size_t>(image.Height))
    Violated("a picture holds other than Width x Height pixels");
}
