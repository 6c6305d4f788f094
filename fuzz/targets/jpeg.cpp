// The JPEG decoder: a picture it returns is within the caps and holds exactly
// the pixels its size claims; libFuzzer's time and memory limits catch work
// out of proportion to the input.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "gfx/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (const auto image = DecodeJPEG({data, size})) CheckPicture(*image);
  return 0;
}
