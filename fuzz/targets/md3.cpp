// The model loader (MD3 and the compressed form, chosen by the ident) with
// all twenty controls bound, as the window binds them.
// After every input the model either matches its counts everywhere (arrays
// and list lines) or is empty as after Clear; a model that loaded is saved
// and loaded again, and must come back with the same counts.
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"
#include "model/MD3LineControls.h"
#include "model/uMD3.h"

#include <stdexcept>

namespace {

void CheckCounts(const TMD3& model, const TMD3LineControls& lists) {
  const THeader& h = model.Header;
  if (h.Frames.size() != h.NumFrames || h.Tags.size() != uint64_t{h.NumFrames} * h.NumTags ||
      h.Surfaces.size() != h.NumSurfaces)
    Violated("model arrays differ from the header's counts");
  if (lists.cbNamesFrames.Count() != static_cast<int>(h.NumFrames) ||
      lists.cbNamesSurfaces.Count() != static_cast<int>(h.NumSurfaces))
    Violated("list lines differ from the header's counts");
  for (const TSurface& s : h.Surfaces) {
    if (s.Shaders.size() != s.NumShaders || s.Triangles.size() != s.NumTriangles ||
        s.TexCoords.size() != s.NumVerts || s.TexCoordFileT.size() != s.NumVerts ||
        s.Vertices.size() != uint64_t{s.NumFrames} * s.NumVerts)
      Violated("surface arrays differ from the surface's counts");
  }
}

void CheckEmpty(const TMD3& model, const TMD3LineControls& lists) {
  const THeader& h = model.Header;
  if (h.NumFrames || h.NumTags || h.NumSurfaces || !h.Frames.empty() || !h.Tags.empty() || !h.Surfaces.empty())
    Violated("a failed load left records behind");
  if (lists.cbNamesFrames.Count() || lists.cbNamesTags.Count() || lists.cbNamesSurfaces.Count() ||
      lists.cbNamesShaders.Count())
    Violated("a failed load left list lines behind");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.md3");
  static TScratchFolder scratch;
  static TShaderFileObj materials;
  static TSkin skin;
  static TMD3LineControls lists;
  static TMD3 model(materials, skin);
  static const bool bound = (model.SetControls(lists.Bind()), true);
  (void)bound;

  file.Assign(data, size);
  if (!model.LoadFromFile(file.Path())) {
    CheckEmpty(model, lists);
    return 0;
  }
  CheckCounts(model, lists);

  const THeader before = model.Header;
  const std::string saved = scratch.Dir() + "saved.md3";
  try {
    model.SaveToFile(saved);
  } catch (const std::runtime_error&) {
    return 0; // a model needing offsets past 4 GiB cannot be written; the error says so
  }
  if (!model.LoadFromFile(saved)) Violated("a saved model does not load again");
  CheckCounts(model, lists);
  const THeader& after = model.Header;
  if (after.NumFrames != before.NumFrames || after.NumTags != before.NumTags ||
      after.NumSurfaces != before.NumSurfaces)
    Violated("a saved model loads with other counts");
  for (std::size_t i = 0; i < after.Surfaces.size(); ++i)
    if (after.Surfaces[i].Vertices.size() != before.Surfaces[i].Vertices.size() ||
        after.Surfaces[i].Triangles.size() != before.Surfaces[i].Triangles.size())
      Violated("a saved surface loads with other counts");
  return 0;
}
