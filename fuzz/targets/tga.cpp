// The TGA decoder: a picture it returns is within the caps and holds exactly
// the pixels its size claims.
#include "fuzz/FuzzTarget.h"
#include "fuzz/ImageChecks.h"
#include "gfx/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (const auto image = DecodeTGA({data, size})) CheckPicture(*image);
  return 0;
}
