#pragma once
// JPEG files for the tests, compressed by libjpeg from RGB pixels.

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
