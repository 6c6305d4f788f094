#include "gfx/ImageMipmaps.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

// The rows in the other order: the game's image rows run from the top, the
// buffer's from the bottom.
void FlipRows(TImagePixels& image) {
  const std::size_t rowBytes = static_cast<std::size_t>(image.Width) * 4;
  uint8_t* pixels = image.Pixels.data();
  for (int top = 0, bottom = image.Height - 1; top < bottom; ++top, --bottom)
    std::swap_ranges(pixels + top * rowBytes, pixels + (top + 1) * rowBytes, pixels + bottom * rowBytes);
}

// The game's resampling to another size: each texel the truncated mean of
// four, taken at a quarter and three quarters of the step on each axis.
// Rows count from the top, as the game's do.
TImagePixels Resample(const TImagePixels& in, int width, int height) {
  TImagePixels out;
  out.Width = width;
  out.Height = height;
  out.HasAlpha = in.HasAlpha;
  out.Pixels.resize(static_cast<std::size_t>(width) * height * 4);
  const uint32_t step = static_cast<uint32_t>(in.Width) * 0x10000u / static_cast<uint32_t>(width);
  std::vector<std::size_t> column1(static_cast<std::size_t>(width)), column2(static_cast<std::size_t>(width));
  for (uint32_t i = 0, a = step >> 2, b = 3 * (step >> 2); i < static_cast<uint32_t>(width); ++i, a += step, b += step) {
    column1[i] = a >> 16;
    column2[i] = b >> 16;
  }
  const auto texel = [&](std::size_t row, std::size_t column) {
    return in.Pixels.data() + (row * static_cast<std::size_t>(in.Width) + column) * 4;
  };
  uint8_t* target = out.Pixels.data();
  for (int i = 0; i < height; ++i) {
    const auto row1 = static_cast<std::size_t>((i + 0.25) * in.Height / height);
    const auto row2 = static_cast<std::size_t>((i + 0.75) * in.Height / height);
    for (std::size_t j = 0; j < static_cast<std::size_t>(width); ++j, target += 4) {
      const uint8_t* p[4] = {texel(row1, column1[j]), texel(row1, column2[j]), texel(row2, column1[j]),
                             texel(row2, column2[j])};
      for (int k = 0; k < 4; ++k) target[k] = static_cast<uint8_t>((p[0][k] + p[1][k] + p[2][k] + p[3][k]) >> 2);
    }
  }
  return out;
}

// The next level: the truncated mean of 2 × 2 texels, or of 2 along the
// longer side once the other is 1.
TImagePixels HalfSize(const TImagePixels& in) {
  TImagePixels out;
  out.HasAlpha = in.HasAlpha;
  const std::size_t row = static_cast<std::size_t>(in.Width) * 4;
  if (in.Width == 1 || in.Height == 1) {
    const int count = std::max(in.Width, in.Height) / 2;
    out.Width = in.Width == 1 ? 1 : count;
    out.Height = in.Height == 1 ? 1 : count;
    out.Pixels.resize(static_cast<std::size_t>(count) * 4);
    for (std::size_t i = 0; i < static_cast<std::size_t>(count) * 4; ++i) {
      const std::size_t first = (i / 4) * 8 + i % 4;
      out.Pixels[i] = static_cast<uint8_t>((in.Pixels[first] + in.Pixels[first + 4]) >> 1);
    }
    return out;
  }
  out.Width = in.Width / 2;
  out.Height = in.Height / 2;
  out.Pixels.resize(static_cast<std::size_t>(out.Width) * out.Height * 4);
  uint8_t* target = out.Pixels.data();
  for (int y = 0; y < out.Height; ++y) {
    const uint8_t* source = in.Pixels.data() + static_cast<std::size_t>(2 * y) * row;
    for (int x = 0; x < out.Width; ++x, source += 8, target += 4)
      for (int k = 0; k < 4; ++k)
        target[k] = static_cast<uint8_t>((source[k] + source[4 + k] + source[row + k] + source[row + 4 + k]) >> 2);
  }
  return out;
}

} // namespace

int GamePowerOfTwo(int side) {
  int power = 1;
  while (power * 2 <= side) power *= 2;
  return power;
}

std::vector<TImagePixels> GameMipLevels(const TImagePixels& image, int picmip) {
  std::vector<TImagePixels> levels;
  if (image.Width <= 0 || image.Height <= 0) return levels;
  const int width = GamePowerOfTwo(image.Width), height = GamePowerOfTwo(image.Height);
  if (width == image.Width && height == image.Height) {
    levels.push_back(image);
  } else {
    TImagePixels topFirst = image;
    FlipRows(topFirst);
    levels.push_back(Resample(topFirst, width, height));
    FlipRows(levels.back());
  }
  while (levels.back().Width > 1 || levels.back().Height > 1) levels.push_back(HalfSize(levels.back()));
  // Each level halves both sides (down to 1), so dropping the first picmip
  // levels leaves what the engine uploads.
  const std::size_t dropped = std::min(static_cast<std::size_t>(std::max(0, picmip)), levels.size() - 1);
  levels.erase(levels.begin(), levels.begin() + static_cast<std::ptrdiff_t>(dropped));
  return levels;
}
