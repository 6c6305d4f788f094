// The BMP decoder: a picture it returns is within the caps and holds exactly
// the pixels its size claims; a file it cannot read raises its error.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "gfx/ImageDecoders.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  try {
    CheckPicture(DecodeBMP({data, size}));
  } catch (const std::runtime_error&) {
  }
  return 0;
}
