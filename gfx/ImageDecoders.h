#pragma once
// Image decoders of the texture store. They make no OpenGL call: each turns a
// file's bytes into RGBA pixels, so they run (and are tested) without a
// display. Every file is untrusted: sizes are checked against the bytes
// present and against kMaxImageSide before anything is allocated.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// Width × Height pixels of 4 bytes R, G, B, A, rows without padding, the
// first row being the bottom of the picture as OpenGL expects it.
struct TImagePixels {
  int Width = 0;
  int Height = 0;
  bool HasAlpha = false;
  std::vector<uint8_t> Pixels;
};

// Longest side accepted from any image file.
inline constexpr int kMaxImageSide = 16384;

// Reads a whole file; no value when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadImageFile(const std::string& fileName);

// TGA, uncompressed or run-length encoded, 24 or 32 bits per pixel. Rows are
// taken in file order (the origin bits are not honoured), so a file stored
// bottom row first, the usual TGA layout, comes out the right way up. No
// value for a file too short for its header or its pixels, for another
// depth, and for an empty or oversized picture.
std::optional<TImagePixels> DecodeTGA(std::span<const uint8_t> file);

// JPEG through libjpeg, as 24-bit colour with alpha 255. No value for a file
// the decoder rejects and for an empty or oversized picture.
std::optional<TImagePixels> DecodeJPEG(std::span<const uint8_t> file);

// BMP through Qt's bitmap reader, converted to 24-bit colour with alpha 255.
// A file it cannot read raises std::runtime_error("Bitmap image is not valid").
TImagePixels DecodeBMP(std::span<const uint8_t> file);

// Brightens R, G and B of every pixel by scale in single precision; where the
// brightest channel would pass 255 all three are divided down so that the
// hue stays. Alpha is untouched.
void ScalePixels(TImagePixels& image, float scale);
