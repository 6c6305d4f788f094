#pragma once
// Pictures for the sample game, drawn in code: a floating-point canvas with a
// few drawing helpers and tileable noise, and the file formats the game uses.

#include <cstdint>
#include <string>
#include <vector>

struct TColour {
  double R = 0, G = 0, B = 0, A = 1;
};
TColour Rgb(int r, int g, int b); // from 0–255 values
TColour Mix(const TColour& a, const TColour& b, double w);
TColour Scaled(const TColour& c, double factor); // colour only, alpha kept

double SmoothStep(double edge0, double edge1, double x);

// Width × height pixels; (0, 0) is the top left of the picture.
class TCanvas {
public:
  TCanvas(int width, int height, TColour fill = {});

  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  TColour& At(int x, int y); // wraps around both edges
  const TColour& At(int x, int y) const;

  // Calls paint(x, y, pixel) for every pixel: x, y are the pixel's centre
  // in [0, 1), so one picture can be drawn at any size.
  template <class TPaint>
  void Paint(TPaint paint);
  // Lays colour over the pixels by coverage(x, y) in [0, 1] times its alpha.
  template <class TCoverage>
  void Cover(const TColour& colour, TCoverage coverage);

private:
  int FWidth, FHeight;
  std::vector<TColour> FPixels;
};

// Value noise in [0, 1] over a grid of cellsX × cellsY cells per unit of x
// and y, so that it tiles with period 1 in both.
double Noise(double x, double y, int cellsX, int cellsY, uint32_t seed);
// A sum of octaves of Noise, each twice as fine and half as strong, in [0, 1].
double Fractal(double x, double y, int cellsX, int cellsY, int octaves, uint32_t seed);
// A repeatable random number in [0, 1) for integer coordinates.
double Hash(int x, int y, uint32_t seed);

// Coverage helpers with one pixel of soft edge, for Cover. Coordinates are
// the canvas's own (0 … 1 across each side); pixelSize is one pixel there.
double DiscCoverage(double x, double y, double cx, double cy, double rx, double ry, double pixelSize);
double RectCoverage(double x, double y, double x0, double y0, double x1, double y1, double pixelSize);
// Inside the polygon given by (x, y) corner pairs.
double PolygonCoverage(double x, double y, const std::vector<double>& corners, double pixelSize);

// File bytes. TGA with alpha keeps the canvas's alpha; without, drops it.
std::string TgaRaw(const TCanvas& canvas, bool withAlpha);
std::string TgaRunLength(const TCanvas& canvas, bool withAlpha);
std::string Jpeg(const TCanvas& canvas);

// ---------------------------------------------------------------------------

template <class TPaint>
void TCanvas::Paint(TPaint paint) {
  for (int y = 0; y < FHeight; ++y)
    for (int x = 0; x < FWidth; ++x)
      paint((x + 0.5) / FWidth, (y + 0.5) / FHeight, At(x, y));
}

template <class TCoverage>
void TCanvas::Cover(const TColour& colour, TCoverage coverage) {
  Paint([&](double x, double y, TColour& pixel) {
    const double w = coverage(x, y) * colour.A;
    if (w <= 0) return;
    pixel = {pixel.R + (colour.R - pixel.R) * w, pixel.G + (colour.G - pixel.G) * w,
             pixel.B + (colour.B - pixel.B) * w, pixel.A + (1 - pixel.A) * w};
  });
}
