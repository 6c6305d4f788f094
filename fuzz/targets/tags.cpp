// The tag file import into a model of three frames and one tag. Afterwards
// Tags holds NumFrames x NumTags records and every frame's block starts with
// the model's own tag; a refused file changes nothing.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "model/uMD3.h"

#include <cstring>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.tag");
  static TShaderFileObj materials;
  static TSkin skin;
  TMD3 model(materials, skin);
  model.Header.NumFrames = 3;
  model.Header.Frames.resize(3);
  model.AddTag(TMD3::StandardTag("tag_own", {1, 2, 3}));

  file.Assign(data, size);
  const bool imported = model.ImportTags(file.Path());
  const THeader& h = model.Header;
  if (h.Tags.size() != uint64_t{h.NumFrames} * h.NumTags) Violated("Tags differs from NumFrames x NumTags");
  if (!imported && h.NumTags != 1) Violated("a refused tag file changed the model");
  for (uint32_t f = 0; f < h.NumFrames; ++f) {
    const TMD3Tag& first = h.Tags[uint64_t{f} * h.NumTags];
    if (std::strcmp(first.Name, "tag_own") != 0) Violated("a frame's own tag was moved or overwritten");
    for (uint32_t k = 1; k < h.NumTags; ++k)
      if (std::memcmp(&h.Tags[uint64_t{f} * h.NumTags + k], &h.Tags[k], sizeof(TMD3Tag)) != 0)
        Violated("frames got different imported tags");
  }
  return 0;
}
