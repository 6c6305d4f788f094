#pragma once
// JPEG files for the tests and the fuzz seeds, compressed by libjpeg from
// pixels or written byte by byte.

#include <cstdint>
#include <string>
#include <vector>

// rgb: width × height pixels of R, G, B, top row first (as JPEG stores them).
std::string JpegFile(int width, int height, const std::vector<uint8_t>& rgb);

// A picture whose upper half is one colour and lower half another.
std::string TwoBandJpeg(int width, int height, uint8_t topR, uint8_t topG, uint8_t topB,
                        uint8_t bottomR, uint8_t bottomG, uint8_t bottomB);

// A grey progressive JPEG whose AC coefficients are each sent in one first
// scan and refinementBits refinement scans: 1 + 63 × (1 + refinementBits) scans.
std::string ProgressiveGreyJpeg(int width, int height, int refinementBits);

// A grey progressive JPEG written byte by byte, every coefficient zero (a
// flat mid-grey picture), of widthBlocks × heightBlocks blocks of 8 × 8: a DC
// scan, then each AC coefficient in one first scan and refinementBits
// refinement scans. Each AC scan codes its blocks as runs of 32767 empty
// blocks, so widthBlocks × heightBlocks must be a multiple of 32767; any size
// and scan count is then cheap to make, unlike with the encoder.
std::string EmptyProgressiveGreyJpeg(int widthBlocks, int heightBlocks, int refinementBits);
