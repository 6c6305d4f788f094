/*
 * Keeps whatever is written to the controls in plain members, for a caller to read back
 * afterwards.
 */
#include "model/MD3LineControls.h"

void TMD3LineList::Clear() {
  Lines.clear();
  Selected = -1;
}

void TMD3LineList::AddLine(const std::string& line) {
  Lines.push_back(line);
}

// An index outside the list, such as 0 when it is empty, drops the selection but leaves EditText
// unchanged.
void TMD3LineList::Select(int index) {
  if (index < 0 || index >= Count()) {
    Selected = -1;
    return;
  }
  Selected = index;
  EditText = Lines[static_cast<std::size_t>(index)];
}

TMD3::TControls TMD3LineControls::Bind() {
  // These pointers lead into this object, so it must outlive their use.
  return {&leName,        &leNumFrames,    &leNumTags,      &leNumSurfaces,  &leNumShaders,
          &leNumVerts,    &leNumTriangles, &cbNamesFrames,  &cbNamesTags,    &cbNamesSurfaces,
          &cbNamesShaders, &cbTagOrigins,  &cbTagAxis,      &cbTagFrameNr,   &cbBBMinFrames,
          &cbBBMaxFrames, &cbOriginFrames, &cbRadiusFrames, &cbShaderTextures, &cbTagPivots};
}
