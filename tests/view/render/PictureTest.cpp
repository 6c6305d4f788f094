// The background's text and a transparent picture's matte: no display needed.
#include "view/uPicture.h"

#include <gtest/gtest.h>

// Names match in lower case only, while hex digits may be of either case. A colour is exactly '#'
// and six digits; signs are refused, although common number parsers would accept one in front of
// digits.
TEST(Background, TextReadsAndWritesBack) {
  const struct {
    const char* Text;
    std::optional<TBackground> Expected;
  } cases[] = {
      {"sky", TBackground{}},
      {"checkerboard", TBackground{EBackground::Checkerboard, {}}},
      {"#0a78C8", TBackground{EBackground::Colour, {10, 120, 200}}},
      {"#000000", TBackground{EBackground::Colour, {0, 0, 0}}},
      {"", std::nullopt},
      {"Sky", std::nullopt},
      {"#0a78c", std::nullopt},
      {"#0a78c8f", std::nullopt},
      {"#0a-8c8", std::nullopt},
      {"#+a78c8", std::nullopt},
      {"0a78c8a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    const std::optional<TBackground> parsed = ParseBackground(c.Text);
    // This stops the test on a mismatch, since the lines below read both values.
    ASSERT_EQ(parsed.has_value(), c.Expected.has_value());
    if (!parsed) continue;
    EXPECT_EQ(parsed->Kind, c.Expected->Kind);
    EXPECT_EQ(parsed->Colour, c.Expected->Colour);
    // Writing a background as text and reading it again must keep its colour.
    EXPECT_EQ(ParseBackground(BackgroundText(*parsed))->Colour, parsed->Colour);
  }
  EXPECT_EQ(BackgroundText({EBackground::Colour, {10, 120, 200}}), "#0a78c8");
}

// Alpha is 255 minus how much brighter the pixel is over white than over black, and the colour is
// the black picture's divided by that alpha. For the half red, green differs by 127, so alpha is
// 128 and red is 128 * 255 / 128 = 255. The glow differs by 191, which gives alpha 64 and full
// white.
TEST(Picture, MatteTakesOutWhatTheBackgroundAdded) {
  // Each pixel drawn over black and over white, and the pixel without the
  // background.
  const struct {
    const char* What;
    QRgb OnBlack, OnWhite, Matte;
  } cases[] = {
      {"nothing drawn", qRgb(0, 0, 0), qRgb(255, 255, 255), qRgba(0, 0, 0, 0)},
      {"opaque", qRgb(10, 200, 30), qRgb(10, 200, 30), qRgba(10, 200, 30, 255)},
      {"half of a red over the background", qRgb(128, 0, 0), qRgb(255, 127, 127), qRgba(255, 0, 0, 128)},
      {"added glow", qRgb(64, 64, 64), qRgb(255, 255, 255), qRgba(255, 255, 255, 64)},
  };
  QImage black(4, 1, QImage::Format_RGB32), white(4, 1, QImage::Format_RGB32);
  for (int x = 0; x < 4; ++x) {
    black.setPixel(x, 0, cases[x].OnBlack);
    white.setPixel(x, 0, cases[x].OnWhite);
  }
  const QImage matte = MatteFromBlackAndWhite(black, white);
  ASSERT_EQ(matte.size(), black.size());
  for (int x = 0; x < 4; ++x) EXPECT_EQ(matte.pixel(x, 0), cases[x].Matte) << cases[x].What << std::hex << " " << matte.pixel(x, 0);
  // Pictures of different sizes cannot be compared pixel by pixel and give a null image.
  EXPECT_TRUE(MatteFromBlackAndWhite(black, QImage(3, 1, QImage::Format_RGB32)).isNull());
}
