// Draws the six sky-box images the program ships in textures/BG/: a clear sky
// from a deep blue zenith through light blue to a pale horizon, over a muted
// ground. Run once by hand; the images are committed.
//
//   cmake --build build --target pelorim_make_sky
//   build/pelorim_make_sky textures/BG
//
// Every texel's colour is a function of the elevation of the direction from
// the box's centre through that texel, using the box's own shape (sides
// 20000/7 wide, 10000/7 high, cut at the eye's height). Neighbouring faces
// therefore agree along their shared edges whichever way the box turns or
// mirrors each image, and the horizon lies exactly at the vertical middle of
// the side images. Edge texels sit on the edges themselves, so the texture's
// clamped edges join without a step.

#include "tests/support/TgaWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr int kSize = 256;
constexpr double kHalfWidth = 20000.0 / 7.0;   // half the box's horizontal extent
constexpr double kHalfHeight = 10000.0 / 7.0;  // half its vertical extent

struct TColour {
  double R, G, B;
};

TColour Mix(const TColour& a, const TColour& b, double w) {
  return {a.R + (b.R - a.R) * w, a.G + (b.G - a.G) * w, a.B + (b.B - a.B) * w};
}

double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

const TColour kHorizon{226, 234, 240};
const TColour kMidSky{120, 180, 245};
const TColour kZenith{38, 86, 166};
const TColour kNearGround{118, 122, 100};
const TColour kFarGround{84, 88, 72};

// sin(elevation) → colour. The sky is a quadratic Bézier from the pale horizon
// through a clear light blue to the deep zenith; the ground fades in over the
// first few degrees below the horizon and darkens towards the nadir.
TColour SkyColour(double sineOfElevation) {
  if (sineOfElevation >= 0) {
    const double w = 1 - (1 - sineOfElevation) * (1 - sineOfElevation);
    const TColour a = Mix(kHorizon, kMidSky, w);
    const TColour b = Mix(kMidSky, kZenith, w);
    return Mix(a, b, w);
  }
  const double g = -sineOfElevation;
  const TColour ground = Mix(kNearGround, kFarGround, g);
  return Mix(kHorizon, ground, SmoothStep(0.0, 0.06, g));
}

TColour ColourToward(double x, double y, double z) {
  return SkyColour(y / std::sqrt(x * x + y * y + z * z));
}

uint8_t Channel(double value) {
  return static_cast<uint8_t>(std::clamp(std::nearbyint(value), 0.0, 255.0));
}

// s across the image, t up it, both 0 … 1 at the image's edges.
template <class TPoint>
std::vector<TRgba> DrawFace(TPoint pointAt) {
  std::vector<TRgba> pixels;
  pixels.reserve(kSize * kSize);
  for (int row = 0; row < kSize; ++row) {  // bottom row first, as TGA stores it
    const double t = static_cast<double>(row) / (kSize - 1);
    for (int column = 0; column < kSize; ++column) {
      const double s = static_cast<double>(column) / (kSize - 1);
      double x = 0, y = 0, z = 0;
      pointAt(s, t, x, y, z);
      const TColour c = ColourToward(x, y, z);
      pixels.push_back(TRgba{Channel(c.R), Channel(c.G), Channel(c.B), 255});
    }
  }
  return pixels;
}

// A side face: s runs along the wall, t from the floor to the ceiling.
std::vector<TRgba> SideFace() {
  return DrawFace([](double s, double t, double& x, double& y, double& z) {
    x = kHalfWidth * (2 * s - 1);
    y = kHalfHeight * (2 * t - 1);
    z = kHalfWidth;
  });
}

// The top or bottom face: the colour depends on the distance from its centre.
std::vector<TRgba> CapFace(double height) {
  return DrawFace([height](double s, double t, double& x, double& y, double& z) {
    x = kHalfWidth * (2 * s - 1);
    y = height;
    z = kHalfWidth * (2 * t - 1);
  });
}

bool WriteImage(const std::string& folder, const char* face, const std::vector<TRgba>& pixels) {
  const std::string path = folder + "/sky" + face + ".tga";
  std::ofstream out(path, std::ios::binary);
  const std::string bytes = UncompressedTga(kSize, kSize, pixels);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) {
    std::fprintf(stderr, "cannot write %s\n", path.c_str());
    return false;
  }
  std::printf("%s\n", path.c_str());
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
    return 2;
  }
  const std::string folder = argv[1];
  const std::vector<TRgba> side = SideFace();
  bool ok = true;
  for (const char* face : {"Left", "Right", "Front", "Back"}) {
    ok = WriteImage(folder, face, side) && ok;
  }
  ok = WriteImage(folder, "Top", CapFace(kHalfHeight)) && ok;
  ok = WriteImage(folder, "Bottom", CapFace(-kHalfHeight)) && ok;
  return ok ? 0 : 1;
}
