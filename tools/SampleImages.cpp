/*
 * Turns procedural drawing into the bytes of TGA and JPEG files. Colours stay floating point and
 * unclamped while a canvas is painted; they are rounded to bytes only when one of the three file
 * functions runs. Noise and canvas access both wrap at their edges, which lets a picture built
 * from them tile. The coverage functions return a weight from 0 to 1 for blending a shape over
 * existing pixels. None of it keeps state between calls, so equal arguments give equal pictures.
 */
#include "tools/SampleImages.h"

#include "tests/support/JpegWriter.h"
#include "tests/support/TgaWriter.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

TColour Rgb(int r, int g, int b) {
  return {r / 255.0, g / 255.0, b / 255.0, 1};
}

TColour Mix(const TColour& a, const TColour& b, double w) {
  return {a.R + (b.R - a.R) * w, a.G + (b.G - a.G) * w, a.B + (b.B - a.B) * w, a.A + (b.A - a.A) * w};
}

TColour Scaled(const TColour& c, double factor) {
  return {c.R * factor, c.G * factor, c.B * factor, c.A};
}

// Edges given in descending order produce a falling step; equal edges would divide by zero.
double SmoothStep(double edge0, double edge1, double x) {
  const double t = std::clamp((x - edge0) / (edge1 - edge0), 0.0, 1.0);
  return t * t * (3 - 2 * t);
}

TCanvas::TCanvas(int width, int height, TColour fill)
    : FWidth(width), FHeight(height), FPixels(static_cast<std::size_t>(width) * height, fill) {}

// The remainder of a negative number is negative in C++, hence the added side and second
// remainder: at width 256, x = -1 becomes -1, then 255.
TColour& TCanvas::At(int x, int y) {
  x = ((x % FWidth) + FWidth) % FWidth;
  y = ((y % FHeight) + FHeight) % FHeight;
  return FPixels[static_cast<std::size_t>(y) * FWidth + x];
}

const TColour& TCanvas::At(int x, int y) const {
  return const_cast<TCanvas*>(this)->At(x, y);
}

// ---------------------------------------------------------------------------

double Hash(int x, int y, uint32_t seed) {
  // Unsigned arithmetic makes overflow wrap by definition, and negative coordinates convert
  // predictably too.
  uint32_t h = seed * 0x9E3779B9u ^ static_cast<uint32_t>(x) * 0x85EBCA6Bu ^ static_cast<uint32_t>(y) * 0xC2B2AE35u;
  h ^= h >> 16;
  h *= 0x7FEB352Du;
  h ^= h >> 15;
  h *= 0x846CA68Bu;
  h ^= h >> 16;
  // Keeping 24 bits and dividing by 2^24 holds the result below 1.
  return (h & 0xFFFFFF) / static_cast<double>(0x1000000);
}

double Noise(double x, double y, int cellsX, int cellsY, uint32_t seed) {
  x *= cellsX;
  y *= cellsY;
  const double fx = std::floor(x), fy = std::floor(y);
  const int x0 = static_cast<int>(fx), y0 = static_cast<int>(fy);
  // Wrapped corners make the noise tile: with cellsX = 4, x = 0.9 lies at 3.6, between corners 3
  // and 4, and corner 4 reads the same value as corner 0.
  const auto corner = [&](int cx, int cy) {
    return Hash(((cx % cellsX) + cellsX) % cellsX, ((cy % cellsY) + cellsY) % cellsY, seed);
  };
  const double u = SmoothStep(0, 1, x - fx), v = SmoothStep(0, 1, y - fy);
  const double top = corner(x0, y0) + (corner(x0 + 1, y0) - corner(x0, y0)) * u;
  const double bottom = corner(x0, y0 + 1) + (corner(x0 + 1, y0 + 1) - corner(x0, y0 + 1)) * u;
  return top + (bottom - top) * v;
}

double Fractal(double x, double y, int cellsX, int cellsY, int octaves, uint32_t seed) {
  double sum = 0, weight = 0, strength = 1;
  for (int i = 0; i < octaves; ++i) {
    // A different seed per octave keeps the layers from repeating each other's corner values.
    sum += Noise(x, y, cellsX, cellsY, seed + static_cast<uint32_t>(i) * 101) * strength;
    weight += strength;
    cellsX *= 2;
    cellsY *= 2;
    strength /= 2;
  }
  // Dividing by the summed strengths restores the 0 to 1 range; three octaves weigh 1 + 0.5 + 0.25
  // = 1.75. At least one octave is needed.
  return sum / weight;
}

// ---------------------------------------------------------------------------

double DiscCoverage(double x, double y, double cx, double cy, double rx, double ry, double pixelSize) {
  // d is 1 on the rim. Scaling 1 - d by the smaller radius gives the distance to it, exact for
  // circles and approximate for ellipses.
  const double d = std::hypot((x - cx) / rx, (y - cy) / ry);
  return std::clamp(0.5 + (1 - d) * std::min(rx, ry) / pixelSize, 0.0, 1.0);
}

double RectCoverage(double x, double y, double x0, double y0, double x1, double y1, double pixelSize) {
  // Distance to the nearest side, negative outside; a point on the side gets coverage 0.5.
  const double inside = std::min({x - x0, x1 - x, y - y0, y1 - y});
  return std::clamp(0.5 + inside / pixelSize, 0.0, 1.0);
}

double PolygonCoverage(double x, double y, const std::vector<double>& corners, double pixelSize) {
  const std::size_t n = corners.size() / 2;
  bool inside = false;
  double nearest = 1e9;
  for (std::size_t i = 0, j = n - 1; i < n; j = i++) {
    const double xi = corners[2 * i], yi = corners[2 * i + 1];
    const double xj = corners[2 * j], yj = corners[2 * j + 1];
    // Even-odd rule: each edge crossed to the right of the point flips the state. The first test
    // also skips horizontal edges, so the division never meets a zero height.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) inside = !inside;
    const double ex = xj - xi, ey = yj - yi;
    // Clamping keeps the nearest point on the edge itself, not on its extension.
    const double t = std::clamp(((x - xi) * ex + (y - yi) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
    nearest = std::min(nearest, std::hypot(x - xi - ex * t, y - yi - ey * t));
  }
  return std::clamp(0.5 + (inside ? nearest : -nearest) / pixelSize, 0.0, 1.0);
}

// ---------------------------------------------------------------------------

namespace {

// Clamping comes before the cast because converting an out-of-range double to an integer is
// undefined.
uint8_t Byte(double value) {
  return static_cast<uint8_t>(std::clamp(std::nearbyint(value * 255), 0.0, 255.0));
}

// TGA rows go bottom first.
std::vector<TRgba> BottomUp(const TCanvas& canvas) {
  std::vector<TRgba> pixels;
  pixels.reserve(static_cast<std::size_t>(canvas.Width()) * canvas.Height());
  for (int y = canvas.Height() - 1; y >= 0; --y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const TColour& c = canvas.At(x, y);
      pixels.push_back({Byte(c.R), Byte(c.G), Byte(c.B), Byte(c.A)});
    }
  }
  return pixels;
}

uint16_t Side(int value) {
  // Checked before narrowing, since 65536 would otherwise become 0.
  if (value <= 0 || value > UINT16_MAX) throw std::invalid_argument("picture side out of range");
  return static_cast<uint16_t>(value);
}

} // namespace

std::string TgaRaw(const TCanvas& canvas, bool withAlpha) {
  return UncompressedTga(Side(canvas.Width()), Side(canvas.Height()), BottomUp(canvas), withAlpha);
}

std::string TgaRunLength(const TCanvas& canvas, bool withAlpha) {
  return RleTga(Side(canvas.Width()), Side(canvas.Height()), BottomUp(canvas), withAlpha);
}

// Rows go top first here, unlike the TGA functions, and alpha is dropped without blending.
std::string Jpeg(const TCanvas& canvas) {
  std::vector<uint8_t> rgb;
  rgb.reserve(static_cast<std::size_t>(canvas.Width()) * canvas.Height() * 3);
  for (int y = 0; y < canvas.Height(); ++y) {
    for (int x = 0; x < canvas.Width(); ++x) {
      const TColour& c = canvas.At(x, y);
      rgb.insert(rgb.end(), {Byte(c.R), Byte(c.G), Byte(c.B)});
    }
  }
  return JpegFile(canvas.Width(), canvas.Height(), rgb);
}
