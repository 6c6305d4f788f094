#pragma once
// The picture levels an image is uploaded with, made as the game makes them:
// its sides rounded down to powers of two by the game's resampling, then
// each smaller level the truncated mean of 2 × 2 texels of the one above
// (of 2 texels once one side is 1), down to 1 × 1.

#include "gfx/ImageDecoders.h"

#include <vector>

// Level 0 first. An empty image gives no levels. picmip: the first levels
// the engine drops (r_picmip, tr_image.c Upload32: the sides shifted right
// that many times, never below 1, reached by the same halving).
std::vector<TImagePixels> GameMipLevels(const TImagePixels& image, int picmip = 0);

// The power of two the game gives a side: the largest one not above it.
int GamePowerOfTwo(int side);
