#pragma once
// Where a drawn moment lies between the model's stored frames.

#include <cstdint>

struct TFramePose {
  int32_t Frame = 0;     // the current frame
  int32_t NextFrame = 0; // the frame playback moves to next
  float Fraction = 0;    // 0 at Frame, towards 1 at NextFrame
};
