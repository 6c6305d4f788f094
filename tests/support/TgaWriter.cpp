#include "tests/support/TgaWriter.h"

#include <stdexcept>

namespace {

void AppendLittle16(std::string& out, uint16_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>(value >> 8));
}

}  // namespace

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
    body.push_back(static_cast<char>(p.B));
    body.push_back(static_cast<char>(p.G));
    body.push_back(static_cast<char>(p.R));
    if (withAlpha) {
      body.push_back(static_cast<char>(p.A));
    }
  }
  TTgaHeader header;
  header.Width = width;
  header.Height = height;
  header.Depth = withAlpha ? 32 : 24;
  return TgaFile(header, body);
}

std::string SolidTga(uint16_t width, uint16_t height, TRgba colour) {
  return UncompressedTga(width, height,
                         std::vector<TRgba>(static_cast<std::size_t>(width) * height, colour));
}
