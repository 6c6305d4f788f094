#include "gfx/ImageDecoders.h"
#include "gfx/uTexture.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace {

using TTexel = std::array<uint8_t, 4>;

struct TFace {
  TImagePixels Image;
  TTexel At(int x, int row) const {
    const std::size_t at = (static_cast<std::size_t>(row) * Image.Width + x) * 4;
    return {Image.Pixels[at], Image.Pixels[at + 1], Image.Pixels[at + 2], Image.Pixels[at + 3]};
  }
};

// The six images the program ships, found as the sky box asks for them:
// "sky" + face name, no extension, in the textures/BG/ search folder.
std::map<std::string, TFace> LoadShippedSky() {
  TObjTexture store;
  store.AddSearchFolder(std::string(PELORIM_SOURCE_DIR) + "/textures/BG/");
  std::map<std::string, TFace> faces;
  for (const char* face : {"Left", "Right", "Bottom", "Top", "Front", "Back"}) {
    std::string name = std::string("sky") + face;
    EXPECT_TRUE(store.ResolveFile(name)) << face;
    const auto bytes = ReadImageFile(name);
    EXPECT_TRUE(bytes) << name;
    auto image = bytes ? DecodeTGA(*bytes) : std::nullopt;
    EXPECT_TRUE(image) << name;
    if (image) {
      faces[face] = TFace{std::move(*image)};
    }
  }
  return faces;
}

TEST(ShippedSky, SixOpaqueSquareImagesFoundByTheirBoxNames) {
  const auto faces = LoadShippedSky();
  ASSERT_EQ(faces.size(), 6u);
  for (const auto& [name, face] : faces) {
    EXPECT_EQ(face.Image.Width, 256) << name;
    EXPECT_EQ(face.Image.Height, 256) << name;
    EXPECT_FALSE(face.Image.HasAlpha) << name;
  }
}

// Sides meet sides along their vertical edges and the top and bottom along
// their upper and lower rows; every image is symmetric, so the edges must
// match whichever way the box turns or mirrors them.
TEST(ShippedSky, FacesMeetWithoutASeam) {
  const auto faces = LoadShippedSky();
  ASSERT_EQ(faces.size(), 6u);
  const TFace& side = faces.at("Left");
  const TFace& top = faces.at("Top");
  const TFace& bottom = faces.at("Bottom");
  for (const char* other : {"Right", "Front", "Back"}) {
    EXPECT_EQ(faces.at(other).Image.Pixels, side.Image.Pixels) << other;
  }
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(side.At(0, i), side.At(255, i)) << "side edges, row " << i;
    for (const auto& [x, row] : {std::pair{i, 0}, std::pair{i, 255}, std::pair{0, i}, std::pair{255, i}}) {
      EXPECT_EQ(top.At(x, row), side.At(i, 255)) << "top edge at " << x << "," << row;
      EXPECT_EQ(bottom.At(x, row), side.At(i, 0)) << "bottom edge at " << x << "," << row;
    }
  }
}

TEST(ShippedSky, SkyAboveTheMiddleGroundBelow) {
  const auto faces = LoadShippedSky();
  ASSERT_EQ(faces.size(), 6u);
  const TFace& side = faces.at("Left");
  const auto isBlue = [](const TTexel& t) { return t[2] > t[1] && t[1] > t[0]; };
  const auto isMuted = [](const TTexel& t) { return t[2] < t[0] && t[0] < 160; };
  for (int x : {0, 128, 255}) {
    EXPECT_TRUE(isBlue(side.At(x, 128))) << x;  // just above the cut height
    EXPECT_TRUE(isMuted(side.At(x, 100))) << x;  // some degrees below it
  }
  EXPECT_TRUE(isBlue(faces.at("Top").At(128, 128)));
  EXPECT_TRUE(isMuted(faces.at("Bottom").At(128, 128)));
}

}  // namespace
