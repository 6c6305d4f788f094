#include "gfx/EngineImages.h"

#include <algorithm>

namespace {

TImagePixels Filled(int width, int height, std::array<uint8_t, 4> rgba) {
  TImagePixels image;
  image.Width = width;
  image.Height = height;
  image.HasAlpha = rgba[3] != 255;
  image.Pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 4);
  for (std::size_t i = 0; i < image.Pixels.size(); i += 4) std::copy(rgba.begin(), rgba.end(), image.Pixels.begin() + i);
  return image;
}

// A centred inverse-square blob, 16 × 16 (tr_image.c R_CreateDlightImage).
TImagePixels DlightImage() {
  constexpr int kSide = 16;
  TImagePixels image = Filled(kSide, kSide, {0, 0, 0, 255});
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const float dx = kSide / 2 - 0.5f - static_cast<float>(x), dy = kSide / 2 - 0.5f - static_cast<float>(y);
      const int b = static_cast<int>(4000 / (dx * dx + dy * dy));
      const uint8_t level = b > 255 ? 255 : b < 75 ? 0 : static_cast<uint8_t>(b);
      // The engine's rows run from the top; the blob is symmetric, so the
      // order does not show.
      std::fill_n(image.Pixels.begin() + (y * kSide + x) * 4, 3, level);
    }
  return image;
}

} // namespace

TImagePixels BoxImagePixels(const TBoxImage& box) {
  const int side = std::max(1, box.Size);
  TImagePixels image = Filled(side, side, box.Fill);
  image.HasAlpha = box.Fill[3] != 255 || box.Border[3] != 255;
  for (int y = 0; y < side; ++y)
    for (int x = 0; x < side; ++x) {
      const int edge = std::min({x, y, side - 1 - x, side - 1 - y});
      if (edge < box.BorderWidth)
        std::copy(box.Border.begin(), box.Border.end(), image.Pixels.begin() + (y * side + x) * 4);
    }
  return image;
}

std::optional<TImagePixels> EngineImagePixels(std::string_view name, const TBoxImage& defaultImage) {
  // The sizes and levels of R_CreateBuiltinImages; identityLight is 1
  // without overbright bits, so its images are white.
  if (name == "*default") return BoxImagePixels(defaultImage);
  if (name == "*white" || name == "*identityLight") return Filled(8, 8, {255, 255, 255, 255});
  if (name == "*scratch") return Filled(16, 16, {255, 255, 255, 255});
  if (name == "*dlight") return DlightImage();
  return std::nullopt;
}
