#pragma once
// Builds the bytes of TGA files for tests and for the sky-image and sample-game
// generators.
// Returned as std::string so they go straight to TTempDir::WriteFile.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

struct TTgaHeader {
  uint8_t IdLength = 0;
  uint8_t ColourMapType = 0;
  uint8_t ImageType = 2;  // 2 uncompressed true colour, 10 run-length encoded
  uint16_t ColourMapFirst = 0;
  uint16_t ColourMapLength = 0;
  uint8_t ColourMapEntryBits = 0;
  uint16_t Width = 0;
  uint16_t Height = 0;
  uint8_t Depth = 24;
  uint8_t Descriptor = 0;  // 0: origin at the lower left
};

struct TRgba {
  uint8_t R = 0, G = 0, B = 0, A = 255;
};

// The 18 header bytes followed by body exactly as given.
std::string TgaFile(const TTgaHeader& header, std::string_view body);

// An uncompressed 24-bit file (32-bit with alpha) of width × height pixels,
// given as R, G, B, A rows bottom first and stored B, G, R(, A) as TGA does.
std::string UncompressedTga(uint16_t width, uint16_t height, const std::vector<TRgba>& pixels,
                            bool withAlpha = false);

// The same picture run-length encoded (image type 10): runs of two or more
// equal pixels become run packets, everything else raw packets; no packet
// crosses a row.
std::string RleTga(uint16_t width, uint16_t height, const std::vector<TRgba>& pixels,
                   bool withAlpha = false);

// An uncompressed 24-bit file of one colour.
std::string SolidTga(uint16_t width, uint16_t height, TRgba colour);
