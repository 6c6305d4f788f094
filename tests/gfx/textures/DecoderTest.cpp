#include "gfx/ImageDecoders.h"
#include "gfx/ImageMipmaps.h"
#include "tests/support/BmpWriter.h"
#include "tests/support/JpegWriter.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QImage>

#include <gtest/gtest.h>

#include <array>
#include <stdexcept>

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

using TPixel = std::array<uint8_t, 4>;

TPixel PixelAt(const TImagePixels& image, int x, int row) {
  const std::size_t at = (static_cast<std::size_t>(row) * image.Width + x) * 4;
  return {image.Pixels[at], image.Pixels[at + 1], image.Pixels[at + 2], image.Pixels[at + 3]};
}

std::string Pixel24(uint8_t b, uint8_t g, uint8_t r) { return {char(b), char(g), char(r)}; }

TTgaHeader Header(uint16_t width, uint16_t height, uint8_t depth, uint8_t imageType = 2) {
  TTgaHeader header;
  header.Width = width;
  header.Height = height;
  header.Depth = depth;
  header.ImageType = imageType;
  return header;
}

// ---------------------------------------------------------------- TGA

TEST(DecodeTGA, StoresBgrAsRgbaWithAlphaOnlyFor32Bits) {
  struct Case {
    uint8_t depth;
    TPixel first;
    bool alpha;
  } cases[] = {{32, {30, 20, 10, 40}, true}, {24, {30, 20, 10, 255}, false}};
  for (const Case& c : cases) {
    const int p = c.depth / 8;
    std::string body;
    for (int k = 0; k < 4; ++k) {
      for (int i = 0; i < p; ++i) {
        body.push_back(static_cast<char>(10 * (i + 1) + k));  // pixel k: 10+k, 20+k, 30+k(, 40+k)
      }
    }
    const auto image = DecodeTGA(Bytes(TgaFile(Header(2, 2, c.depth), body)));
    ASSERT_TRUE(image) << int(c.depth);
    EXPECT_EQ(image->Width, 2);
    EXPECT_EQ(image->Height, 2);
    EXPECT_EQ(image->HasAlpha, c.alpha);
    EXPECT_EQ(PixelAt(*image, 0, 0), c.first);
    // Rows keep the file's order: the last stored pixel is the last in the buffer.
    const TPixel last{33, 23, 13, c.alpha ? uint8_t(43) : uint8_t(255)};
    EXPECT_EQ(PixelAt(*image, 1, 1), last);
  }
}

TEST(DecodeTGA, OriginBitsAreIgnoredAsTheGameIgnoresThem) {
  // The file's pixels 1, 2 (first row) and 3, 4 (second row); the buffer as
  // the picture is seen: bottom row first, each row from the left. The game
  // takes the file's first row as the bottom whatever the descriptor says.
  const std::string stored = Pixel24(1, 1, 1) + Pixel24(2, 2, 2) + Pixel24(3, 3, 3) + Pixel24(4, 4, 4);
  const std::string runs = "\x03" + stored;
  struct Case {
    uint8_t descriptor;
    uint8_t imageType;
    std::array<uint8_t, 4> buffer;  // the first byte of buffer pixels 0 .. 3
  } cases[] = {
      {0x00, 2, {1, 2, 3, 4}},   // lower left: the file's order
      {0x20, 2, {1, 2, 3, 4}},   // "upper left": drawn upside down, as in the game
      {0x10, 2, {1, 2, 3, 4}},   // "lower right"
      {0x30, 2, {1, 2, 3, 4}},   // "upper right"
      {0x28, 10, {1, 2, 3, 4}},  // run-length encoded, alpha bits beside the origin
  };
  for (const Case& c : cases) {
    TTgaHeader header = Header(2, 2, 24, c.imageType);
    header.Descriptor = c.descriptor;
    const auto image = DecodeTGA(Bytes(TgaFile(header, c.imageType == 2 ? stored : runs)));
    ASSERT_TRUE(image) << int(c.descriptor);
    const std::array<uint8_t, 4> buffer = {PixelAt(*image, 0, 0)[0], PixelAt(*image, 1, 0)[0],
                                           PixelAt(*image, 0, 1)[0], PixelAt(*image, 1, 1)[0]};
    EXPECT_EQ(buffer, c.buffer) << "descriptor " << int(c.descriptor);
  }
}

TEST(DecodeTGA, RunLengthPacketsRepeatOrCopy) {
  const std::string a = Pixel24(1, 2, 3), b = Pixel24(4, 5, 6), c = Pixel24(7, 8, 9),
                    d = Pixel24(10, 11, 12), e = Pixel24(13, 14, 15);
  // 0x83: one pixel stored four times; 0x03: four pixels one after the other.
  const std::string body = "\x83" + a + "\x03" + b + c + d + e;
  const auto image = DecodeTGA(Bytes(TgaFile(Header(4, 2, 24, 10), body)));
  ASSERT_TRUE(image);
  for (int x = 0; x < 4; ++x) {
    EXPECT_EQ(PixelAt(*image, x, 0), (TPixel{3, 2, 1, 255})) << x;
  }
  EXPECT_EQ(PixelAt(*image, 0, 1), (TPixel{6, 5, 4, 255}));
  EXPECT_EQ(PixelAt(*image, 1, 1), (TPixel{9, 8, 7, 255}));
  EXPECT_EQ(PixelAt(*image, 2, 1), (TPixel{12, 11, 10, 255}));
  EXPECT_EQ(PixelAt(*image, 3, 1), (TPixel{15, 14, 13, 255}));
}

TEST(DecodeTGA, PacketsRunningPastThePictureStoreOnlyItsPixels) {
  struct Case {
    const char* name;
    std::string body;
  } cases[] = {
      {"repeat", "\x83" + Pixel24(1, 2, 3)},
      {"copy", "\x03" + Pixel24(1, 2, 3) + Pixel24(1, 2, 3) + Pixel24(1, 2, 3) + Pixel24(9, 9, 9)},
  };
  for (const Case& c : cases) {
    const auto image = DecodeTGA(Bytes(TgaFile(Header(3, 1, 24, 10), c.body)));
    ASSERT_TRUE(image) << c.name;
    ASSERT_EQ(image->Pixels.size(), 3u * 4) << c.name;
    for (int x = 0; x < 3; ++x) {
      EXPECT_EQ(PixelAt(*image, x, 0), (TPixel{3, 2, 1, 255})) << c.name;
    }
  }
}

TEST(DecodeTGA, SkipsTheIdFieldAndAColourMapOnlyWhenTheMapTypeIsOne) {
  const std::string pixel = Pixel24(10, 20, 30);
  struct Case {
    const char* name;
    uint8_t idLength, mapType;
    uint16_t mapLength;
    uint8_t mapBits;
    std::size_t skipped;  // bytes between header and pixels
  } cases[] = {
      {"id field", 5, 0, 0, 0, 5},
      {"colour map 3 x 24 bits", 2, 1, 3, 24, 2 + 9},
      {"colour map 3 x 15 bits, rounded down", 0, 1, 3, 15, 5},
      {"map fields without a map", 0, 0, 3, 24, 0},
  };
  for (const Case& c : cases) {
    TTgaHeader header = Header(1, 1, 24);
    header.IdLength = c.idLength;
    header.ColourMapType = c.mapType;
    header.ColourMapLength = c.mapLength;
    header.ColourMapEntryBits = c.mapBits;
    const auto image = DecodeTGA(Bytes(TgaFile(header, std::string(c.skipped, '\x7f') + pixel)));
    ASSERT_TRUE(image) << c.name;
    EXPECT_EQ(PixelAt(*image, 0, 0), (TPixel{30, 20, 10, 255})) << c.name;
  }
}

TEST(DecodeTGA, RefusesDamagedOrUnsupportedFiles) {
  const std::string px = Pixel24(1, 2, 3);
  TTgaHeader withId = Header(1, 1, 24);
  withId.IdLength = 200;
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"shorter than the header", TgaFile(Header(1, 1, 24), "").substr(0, 17)},
      {"uncompressed one byte short", TgaFile(Header(2, 1, 24), px + px.substr(0, 2))},
      {"id field past the end", TgaFile(withId, px)},
      {"run-length packet missing", TgaFile(Header(2, 1, 24, 10), "\x80" + px)},
      {"run-length pixel cut", TgaFile(Header(2, 1, 24, 10), "\x81" + px.substr(0, 2))},
      {"run-length literal cut", TgaFile(Header(2, 1, 24, 10), "\x01" + px + px.substr(0, 1))},
      {"8 bits", TgaFile(Header(1, 1, 8), px)},
      {"16 bits", TgaFile(Header(1, 1, 16), px)},
      {"zero width", TgaFile(Header(0, 1, 24), px)},
      {"zero height", TgaFile(Header(1, 0, 24), px)},
      {"wider than the cap", TgaFile(Header(kMaxImageSide + 1, 1, 24),
                                     std::string((kMaxImageSide + 1) * 3, '\0'))},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeTGA(Bytes(c.file))) << c.name;
  }
}

TEST(DecodeTGA, AbsurdSizesFailBeforeAnythingIsAllocated) {
  // 65535 × 65535 pixels would need 16 GiB; the few bytes present decide first.
  EXPECT_FALSE(DecodeTGA(Bytes(TgaFile(Header(65535, 65535, 32), Pixel24(1, 2, 3)))));
  EXPECT_FALSE(DecodeTGA(Bytes(TgaFile(Header(16384, 16384, 32, 10), "\xff" + Pixel24(1, 2, 3) + "x"))));
  // One row more than 64 million pixels, every one of them present as runs.
  std::string runs;
  for (std::size_t k = 0; k < (8193u * 8192u + 127) / 128; ++k) runs += "\xff" + Pixel24(1, 2, 3);
  EXPECT_FALSE(DecodeTGA(Bytes(TgaFile(Header(8192, 8193, 24, 10), runs))));
}

// ---------------------------------------------------------------- JPEG

TEST(DecodeJPEG, DecodesRgbWithTheBottomRowFirst) {
  const std::string file = TwoBandJpeg(16, 8, 250, 0, 0, 0, 0, 250);  // red over blue
  const auto image = DecodeJPEG(Bytes(file));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->Width, 16);
  EXPECT_EQ(image->Height, 8);
  EXPECT_FALSE(image->HasAlpha);
  const TPixel bottom = PixelAt(*image, 8, 0);
  const TPixel top = PixelAt(*image, 8, 7);
  EXPECT_LT(bottom[0], 40);
  EXPECT_GT(bottom[2], 210);
  EXPECT_GT(top[0], 210);
  EXPECT_LT(top[2], 40);
  EXPECT_EQ(bottom[3], 255);
  EXPECT_EQ(top[3], 255);
}

TEST(DecodeJPEG, DamagedFilesGiveNothing) {
  const std::string good = TwoBandJpeg(16, 8, 250, 0, 0, 0, 0, 250);
  std::string badMarker = good;
  badMarker[1] = '\x00';
  // The coded data start after the last header segment, the scan's.
  const std::size_t data = good.rfind("\xff\xda") + 14;
  std::string endInData = good;
  endInData.insert(data + 20, "\xff\xd9");
  struct Case {
    const char* name;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"not a JPEG", std::string(200, 'x')},
      {"bad start marker", badMarker},
      {"cut inside the header", good.substr(0, 40)},
      {"cut inside the data", good.substr(0, data + 20)},
      {"an end marker inside the data", endInData},
      {"a TGA", SolidTga(2, 2, {1, 2, 3})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(DecodeJPEG(Bytes(c.file))) << c.name;
  }
}

// The header's size is a claim: a few bytes must not make the decoder
// allocate and work for a picture they cannot hold.
TEST(DecodeJPEG, SizesTheFileCannotHoldAreRefused) {
  const std::string small = TwoBandJpeg(16, 8, 250, 0, 0, 0, 0, 250);
  // The frame header: FF C0, length, precision, then height and width.
  const std::size_t frame = small.find("\xff\xc0");
  ASSERT_NE(frame, std::string::npos);
  const auto claiming = [&](uint16_t width, uint16_t height) {
    std::string file = small;
    file[frame + 5] = static_cast<char>(height >> 8);
    file[frame + 6] = static_cast<char>(height & 0xff);
    file[frame + 7] = static_cast<char>(width >> 8);
    file[frame + 8] = static_cast<char>(width & 0xff);
    return file;
  };
  ASSERT_TRUE(DecodeJPEG(Bytes(claiming(16, 8))));
  EXPECT_FALSE(DecodeJPEG(Bytes(claiming(16384, 16384))));  // over 64 million pixels
  EXPECT_FALSE(DecodeJPEG(Bytes(claiming(8192, 8192))));    // a million blocks in a few hundred bytes
  EXPECT_FALSE(DecodeJPEG(Bytes(claiming(64, 64))));        // blocks enough, but the data run out
}

TEST(DecodeJPEG, ProgressiveFilesWithEndlessScansAreRefused) {
  const auto fewScans = DecodeJPEG(Bytes(ProgressiveGreyJpeg(16, 16, 0)));  // 64 scans
  ASSERT_TRUE(fewScans);
  EXPECT_EQ(fewScans->Width, 16);
  EXPECT_FALSE(DecodeJPEG(Bytes(ProgressiveGreyJpeg(16, 16, 9))));  // 631 scans
}

TEST(DecodeJPEG, ScansTimesBlocksAreBounded) {
  // 651 × 151 blocks, 5208 × 1208 pixels: 64 scans decode; 442 scans, each
  // cheap in bytes but a pass over every block, are refused. A third of the
  // blocks takes the 442 scans.
  const auto fewScans = DecodeJPEG(Bytes(EmptyProgressiveGreyJpeg(651, 151, 0)));
  ASSERT_TRUE(fewScans);
  EXPECT_EQ(fewScans->Width, 5208);
  EXPECT_EQ(PixelAt(*fewScans, 100, 100), (TPixel{128, 128, 128, 255}));
  EXPECT_FALSE(DecodeJPEG(Bytes(EmptyProgressiveGreyJpeg(651, 151, 6))));
  EXPECT_TRUE(DecodeJPEG(Bytes(EmptyProgressiveGreyJpeg(217, 151, 6))));
}

// ---------------------------------------------------------------- BMP

TEST(DecodeBMP, DecodesTwentyFourBitsWithTheBottomRowFirst) {
  QImage picture(3, 2, QImage::Format_RGB32);
  picture.setPixel(0, 0, qRgb(10, 20, 30));  // top left
  picture.setPixel(1, 0, qRgb(40, 50, 60));
  picture.setPixel(2, 0, qRgb(70, 80, 90));
  picture.setPixel(0, 1, qRgb(100, 110, 120));  // bottom left
  picture.setPixel(1, 1, qRgb(130, 140, 150));
  picture.setPixel(2, 1, qRgb(160, 170, 180));
  const TImagePixels image = DecodeBMP(Bytes(BmpFile(picture)));
  EXPECT_EQ(image.Width, 3);
  EXPECT_EQ(image.Height, 2);
  EXPECT_FALSE(image.HasAlpha);
  EXPECT_EQ(PixelAt(image, 0, 0), (TPixel{100, 110, 120, 255}));
  EXPECT_EQ(PixelAt(image, 2, 0), (TPixel{160, 170, 180, 255}));
  EXPECT_EQ(PixelAt(image, 0, 1), (TPixel{10, 20, 30, 255}));
  EXPECT_EQ(PixelAt(image, 2, 1), (TPixel{70, 80, 90, 255}));
}

TEST(DecodeBMP, PalettedPicturesComeOutAsColour) {
  QImage picture(2, 1, QImage::Format_Indexed8);
  picture.setColorTable({qRgb(200, 0, 0), qRgb(0, 0, 200)});
  picture.setPixel(0, 0, 1);
  picture.setPixel(1, 0, 0);
  const TImagePixels image = DecodeBMP(Bytes(BmpFile(picture)));
  EXPECT_EQ(PixelAt(image, 0, 0), (TPixel{0, 0, 200, 255}));
  EXPECT_EQ(PixelAt(image, 1, 0), (TPixel{200, 0, 0, 255}));
}

// A bitmap file of a 40-byte info header, an optional palette and the given
// pixel bytes; height < 0 stores the rows top to bottom.
std::string BmpOf(int32_t width, int32_t height, uint16_t bits, uint32_t compression, const std::string& palette,
                  const std::string& pixels) {
  std::string file = "BM";
  const auto put = [&file](uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
      file.push_back(static_cast<char>(value >> (8 * i)));
    }
  };
  const uint32_t offset = 14 + 40 + static_cast<uint32_t>(palette.size());
  put(offset + static_cast<uint32_t>(pixels.size()), 4);
  put(0, 4);
  put(offset, 4);
  put(40, 4);
  put(static_cast<uint32_t>(width), 4);
  put(static_cast<uint32_t>(height), 4);
  put(1, 2);
  put(bits, 2);
  put(compression, 4);
  put(static_cast<uint32_t>(pixels.size()), 4);
  put(2835, 4);
  put(2835, 4);
  put(static_cast<uint32_t>(palette.size() / 4), 4);
  put(0, 4);
  return file + palette + pixels;
}

TEST(DecodeBMP, RunLengthFilesMayBeFarSmallerThanTheirPicture) {
  // Two RLE8 runs of 255 pixels of colour 1, end of line, end of bitmap.
  const std::string palette("\0\0\0\0\0\0\xC8\0", 8);
  const std::string runs("\xFF\x01\xFF\x01\0\0\0\x01", 8);
  const TImagePixels image = DecodeBMP(Bytes(BmpOf(510, 300, 8, 1, palette, runs)));
  EXPECT_EQ(image.Width, 510);
  EXPECT_EQ(image.Height, 300);
  EXPECT_EQ(PixelAt(image, 509, 0), (TPixel{200, 0, 0, 255}));
}

TEST(DecodeBMP, UnreadableFilesRaiseTheBitmapError) {
  std::string cut = BmpFile(QImage(4, 4, QImage::Format_RGB32));
  cut.resize(30);
  // Files that end before the rows they claim, which the toolkit would show
  // with the missing rows black.
  std::string shortRows = BmpFile(QImage(4, 4, QImage::Format_RGB32));
  shortRows.pop_back();
  const std::string oneRowOfMany = BmpOf(80, 16000, 24, 0, "", std::string(240, '\x07'));
  const std::string topDownTruncated = BmpOf(80, -16000, 24, 0, "", std::string(1, '\x07'));
  const std::string palettedShort = BmpOf(100, 100, 8, 0, std::string(1024, '\0'), std::string(5000, '\x01'));
  for (const std::string& file : {std::string(), std::string("BM not really"), cut, shortRows, oneRowOfMany,
                                  topDownTruncated, palettedShort}) {
    try {
      DecodeBMP(Bytes(file));
      ADD_FAILURE() << "no error for a file of " << file.size() << " bytes";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Bitmap image is not valid");
    }
  }
}

// ---------------------------------------------------------------- scaling

TEST(ScalePixels, BrightensKeepingTheHueAndTruncating) {
  struct Case {
    TPixel before;
    float scale;
    TPixel after;
  } cases[] = {
      {{100, 50, 25, 7}, 2.0f, {200, 100, 50, 7}},
      {{200, 100, 50, 7}, 2.0f, {255, 127, 63, 7}},
      {{128, 64, 32, 7}, 2.0f, {255, 127, 63, 7}},
      {{169, 1, 0, 7}, 2.0f, {255, 1, 0, 7}},
      {{150, 150, 21, 7}, 2.0f, {255, 255, 35, 7}},
      {{255, 255, 255, 0}, 2.0f, {255, 255, 255, 0}},
      {{0, 0, 0, 255}, 2.0f, {0, 0, 0, 255}},
      {{100, 50, 25, 7}, 0.5f, {50, 25, 12, 7}},
      {{100, 50, 25, 7}, 0.0f, {0, 0, 0, 7}},
  };
  for (const Case& c : cases) {
    TImagePixels image;
    image.Width = image.Height = 1;
    image.Pixels.assign(c.before.begin(), c.before.end());
    ScalePixels(image, c.scale);
    EXPECT_EQ(PixelAt(image, 0, 0), c.after) << int(c.before[0]) << " x " << c.scale;
  }
}

// Whatever the factor, a pixel pushed past white keeps its brightest channel
// at exactly 255.
TEST(ScalePixels, TheBrightestChannelEndsAtWhite) {
  for (const float scale : {1.1f, 1.5f, 2.0f, 2.5f, 3.0f}) {
    for (int value = 1; value < 256; ++value) {
      if (value * scale <= 255.0f) continue;
      TImagePixels image;
      image.Width = image.Height = 1;
      image.Pixels = {uint8_t(value), uint8_t(value / 2), uint8_t(value / 4), 9};
      ScalePixels(image, scale);
      ASSERT_EQ(image.Pixels[0], 255) << value << " x " << scale;
    }
  }
}

// ---------------------------------------------------------------- files

TEST(ReadImageFile, ReadsEveryByteOrNothing) {
  const TTempDir dir;
  const std::string bytes("\x00\x01\xff\x10", 4);
  const auto read = ReadImageFile(dir.WriteFile("a.bin", bytes));
  ASSERT_TRUE(read);
  EXPECT_EQ(std::string(read->begin(), read->end()), bytes);
  EXPECT_FALSE(ReadImageFile(dir.Dir() + "missing.tga"));
}

}  // namespace

namespace {

TImagePixels Grey(int width, int height, std::vector<uint8_t> values) {
  TImagePixels image{width, height, false, {}};
  for (const uint8_t v : values) image.Pixels.insert(image.Pixels.end(), {v, v, v, 255});
  return image;
}

} // namespace

TEST(GameMipLevels, HalvesByTheTruncatedMeanDownToOneTexel) {
  // A 4 x 4 checkerboard of single texels: each smaller level is the mean of
  // two black and two white texels, 510 / 4 truncated.
  std::vector<uint8_t> board;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) board.push_back((x + y) % 2 == 0 ? 255 : 0);
  const std::vector<TImagePixels> levels = GameMipLevels(Grey(4, 4, board));
  ASSERT_EQ(levels.size(), 3u);
  EXPECT_EQ(levels[0].Pixels, Grey(4, 4, board).Pixels);
  EXPECT_EQ(levels[1].Pixels, Grey(2, 2, {127, 127, 127, 127}).Pixels);
  EXPECT_EQ(levels[2].Pixels, Grey(1, 1, {127}).Pixels);
}

TEST(GameMipLevels, SidesAreRoundedDownToPowersOfTwoByTheGamesResampling) {
  EXPECT_EQ(GamePowerOfTwo(100), 64);
  EXPECT_EQ(GamePowerOfTwo(64), 64);
  EXPECT_EQ(GamePowerOfTwo(1), 1);
  // 3 x 1 to 2 x 1: texels (0 + 100) / 2 and (100 + 200) / 2, sampled at a
  // quarter and three quarters of each step; then their mean.
  const std::vector<TImagePixels> levels = GameMipLevels(Grey(3, 1, {0, 100, 200}));
  ASSERT_EQ(levels.size(), 2u);
  EXPECT_EQ(levels[0].Width, 2);
  EXPECT_EQ(levels[0].Pixels, Grey(2, 1, {50, 150}).Pixels);
  EXPECT_EQ(levels[1].Pixels, Grey(1, 1, {100}).Pixels);
  // A column of 1 x 4 halves along its length.
  EXPECT_EQ(GameMipLevels(Grey(1, 4, {0, 10, 20, 30}))[1].Pixels, Grey(1, 2, {5, 25}).Pixels);
}
