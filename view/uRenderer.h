#pragma once
// The model renderer: DrawFrame draws one complete image of the 3D view —
// the model's surfaces at the current frame with their stages on the texture
// units, the tag axes, the origin and the sky box — and presents it. It is
// the only drawing path of the view.

#include "gfx/uOpenGL.h"
#include "model/uMD3.h"
#include "view/uNavigation.h"

#include <cstdint>

// Everything one frame depends on, handed in by the window (or by
// pelorim-cli shot) at each call.
struct TFrameInputs {
  const THeader& Model;
  const TShaderFileObj& Materials; // one entry per surface, at its index
  const TViewState& View;
  int32_t CurrentFrame = 0;
  bool Lighting = false;           // the "Lighting" view option
  bool ShowTags = false;           // "Show Tags"
  int32_t TextureUnitCount = 0;    // GL_MAX_TEXTURE_UNITS_ARB as read at the first show
  bool ViewActive = false;         // the "View" page is the active page
};

// Draws and presents one frame; nothing unless the view is active and the
// context is ready.
void DrawFrame(TOGL& ogl, const TFrameInputs& inputs);

// The light, the material and the lighting model; lighting switched on or
// off. Expects the modelview matrix at identity. Nothing while the context
// is not ready.
void SetupLighting(const TOGL& ogl, bool lighting);
