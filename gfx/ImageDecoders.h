#pragma once
// Image decoders of the texture store. They make no OpenGL call: each turns a
// file's bytes into RGBA pixels, so they run (and are tested) without a
// display. Every file is untrusted: sizes are checked against the bytes
// present, against kMaxImageSide and against kMaxImagePixels before anything
// is allocated, and the work a file can ask for is bounded by its size.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <utility>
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
// Most pixels accepted from any image file: 64 million (64 × 2^20, a picture
// of 8192 × 8192), 256 MiB as RGBA.
inline constexpr std::int64_t kMaxImagePixels = std::int64_t{64} << 20;

// Reads a whole file; no value when it cannot be opened or read.
std::optional<std::vector<uint8_t>> ReadImageFile(const std::string& fileName);

// TGA, uncompressed or run-length encoded, 24 or 32 bits per pixel. Rows are
// taken in file order, the first being the bottom of the picture, as the game
// takes them: it ignores the origin bits of the image descriptor (a file
// that says its rows run top first is drawn upside down by the game, and
// here). No value for a file too short for its header or its pixels, for
// another depth, and for an empty or oversized picture.
std::optional<TImagePixels> DecodeTGA(std::span<const uint8_t> file);

// JPEG through libjpeg, as 24-bit colour with alpha 255. No value for a file
// the decoder rejects, for an empty or oversized picture, and for a file whose
// decoding would cost more than its bytes can justify: data that is missing
// or corrupt (libjpeg's warnings of it count as errors), fewer bytes than the
// 8×8 blocks it claims need (at least one bit each), or scans × blocks beyond
// kMaxJpegScanBlocks (each scan of a progressive file is a pass over its
// blocks) or more than kMaxJpegScans scans.
std::optional<TImagePixels> DecodeJPEG(std::span<const uint8_t> file);

inline constexpr int kMaxJpegScans = 500;
inline constexpr std::uint64_t kMaxJpegScanBlocks = std::uint64_t{32} << 20;

// BMP through Qt's bitmap reader, converted to 24-bit colour with alpha 255.
// A file it cannot read raises std::runtime_error("Bitmap image is not valid").
TImagePixels DecodeBMP(std::span<const uint8_t> file);

// The extension of a file name (from its last ".") in capitals: ".TGA"; empty
// when the last component has none.
std::string UpperExtension(const std::string& fileName);

// A resolved image file decoded by its extension (.tga, .jpg, .bmp in any
// letter case): no value for another extension, a file that cannot be read or
// one its decoder rejects; a BMP file raises as DecodeBMP does.
std::optional<TImagePixels> DecodeImageFile(const std::string& fileName);
// Its width and height, as DecodeImageFile reads them.
std::optional<std::pair<int, int>> ImageFileSize(const std::string& fileName);

// The pixels as the bytes of a PNG file (top row first, as image files
// are), with their alpha when the image has it.
std::vector<uint8_t> EncodePNG(const TImagePixels& image);

// Brightens R, G and B of every pixel by scale in single precision; where the
// brightest channel would pass 255 all three are divided down so that the
// hue stays. Alpha is untouched.
void ScalePixels(TImagePixels& image, float scale);
