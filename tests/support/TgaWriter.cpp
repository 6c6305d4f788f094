/*
 * Builds TGA images as byte strings. UncompressedTga and RleTga turn pixels into a body, and
 * TgaFile puts the 18-byte header before it. Pixels are taken row by row in the order given,
 * without flipping.
 */
#include "tests/support/TgaWriter.h"

#include <stdexcept>

namespace {

// TGA stores numbers low byte first: 300 becomes 0x2C, 0x01.
void AppendLittle16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

void AppendPixel(std::string& out, const TRgba& p, bool withAlpha) {
  out.push_back(static_cast<char>(p.B));
  out.push_back(static_cast<char>(p.G));
  out.push_back(static_cast<char>(p.R));
  if (withAlpha) out.push_back(static_cast<char>(p.A));
}

// Alpha counts only when it is written; otherwise pixels that differ in alpha alone can share a
// run.
bool SamePixel(const TRgba& a, const TRgba& b, bool withAlpha) {
  return a.R == b.R && a.G == b.G && a.B == b.B && (!withAlpha || a.A == b.A);
}

}  // namespace

// The body is appended unchecked, so an image ID or colour map announced in the header must
// already be at its front.
std::string TgaFile(const TTgaHeader& header, std::string_view body) {
  std::string out;
  out.push_back(static_cast<char>(header.IdLength));
  out.push_back(static_cast<char>(header.ColourMapType));
  out.push_back(static_cast<char>(header.ImageType));
  AppendLittle16(out, header.ColourMapFirst);
  AppendLittle16(out, header.ColourMapLength);
  out.push_back(static_cast<char>(header.ColourMapEntryBits));
  AppendLittle16(out, 0);  // x origin
  AppendLittle16(out, 0);  // y origin
  AppendLittle16(out, header.Width);
  AppendLittle16(out, header.Height);
  out.push_back(static_cast<char>(header.Depth));
  out.push_back(static_cast<char>(header.Descriptor));
  out.append(body);
  return out;
}

std::string UncompressedTga(uint16_t width, uint16_t height, const std::vector<TRgba>& pixels,
                            bool withAlpha) {
  if (pixels.size() != static_cast<std::size_t>(width) * height) {
    throw std::invalid_argument("UncompressedTga: pixel count does not match the size");
  }
  std::string body;
  body.reserve(pixels.size() * (withAlpha ? 4 : 3));
  for (const TRgba& p : pixels) {
    AppendPixel(body, p, withAlpha);
  }
  TTgaHeader header;
  header.Width = width;
  header.Height = height;
  header.Depth = withAlpha ? 32 : 24;
  return TgaFile(header, body);
}

std::string RleTga(uint16_t width, uint16_t height, const std::vector<TRgba>& pixels,
                   bool withAlpha) {
  if (pixels.size() != static_cast<std::size_t>(width) * height) {
    throw std::invalid_argument("RleTga: pixel count does not match the size");
  }
  // A packet's header byte keeps its length minus one in seven bits, so 128 pixels are the most it
  // can hold.
  constexpr std::size_t kMaxPacket = 128;
  std::string body;
  // x starts again at 0 for each row, so no packet crosses the end of a row.
  for (std::size_t row = 0; row < height; ++row) {
    const TRgba* line = pixels.data() + row * width;
    std::size_t x = 0;
    while (x < width) {
      std::size_t run = 1;
      while (x + run < width && run < kMaxPacket && SamePixel(line[x + run], line[x], withAlpha)) ++run;
      if (run >= 2) {
        // The high bit marks a run: five equal pixels give 0x84 and then the pixel once.
        body.push_back(static_cast<char>(0x80 | (run - 1)));
        AppendPixel(body, line[x], withAlpha);
        x += run;
        continue;
      }
      // A raw packet ends where a run of two equal pixels starts.
      std::size_t count = 1;
      // For the row A B C C, the count stops at 2 because the third and fourth pixels match. That
      // writes header 0x01 with A and B, and the next round writes 0x81 with C.
      while (x + count < width && count < kMaxPacket &&
             !(x + count + 1 < width && SamePixel(line[x + count], line[x + count + 1], withAlpha))) {
        ++count;
      }
      body.push_back(static_cast<char>(count - 1));
      for (std::size_t i = 0; i < count; ++i) AppendPixel(body, line[x + i], withAlpha);
      x += count;
    }
  }
  TTgaHeader header;
  header.ImageType = 10;
  header.Width = width;
  header.Height = height;
  header.Depth = withAlpha ? 32 : 24;
  return TgaFile(header, body);
}

std::string SolidTga(uint16_t width, uint16_t height, TRgba colour) {
  return UncompressedTga(width, height,
                         std::vector<TRgba>(static_cast<std::size_t>(width) * height, colour));
}
