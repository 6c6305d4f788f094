#pragma once
// Pixels of a picture read back from a real frame, checked against the
// colour a case works out, within a small tolerance for rounding.

#include <QColor>
#include <QImage>
#include <QPoint>

#include <gtest/gtest.h>

#include <cstdlib>

struct TRgb {
  int R, G, B;
};
inline constexpr TRgb kBlack{0, 0, 0};
inline constexpr TRgb kWhite{255, 255, 255};

inline ::testing::AssertionResult PixelIs(const QImage& image, QPoint at, TRgb expected, int tolerance = 2) {
  const QColor c = image.pixelColor(at);
  if (std::abs(c.red() - expected.R) <= tolerance && std::abs(c.green() - expected.G) <= tolerance &&
      std::abs(c.blue() - expected.B) <= tolerance)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel (" << at.x() << ", " << at.y() << ") is (" << c.red() << ", "
                                       << c.green() << ", " << c.blue() << "), expected (" << expected.R << ", "
                                       << expected.G << ", " << expected.B << ")";
}

inline ::testing::AssertionResult PixelIs(const QImage& image, int x, int y, TRgb expected, int tolerance = 2) {
  return PixelIs(image, QPoint(x, y), expected, tolerance);
}
