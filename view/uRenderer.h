#pragma once
// The model renderer: DrawFrame draws one complete image of the 3D view —
// the background (sky box or clear colour), the model's surfaces at the
// current frame with each stage of their material as a pass of its own, the
// tag axes and the origin — and presents it. It is the only drawing path of
// the view.

#include "gfx/uOpenGL.h"
#include "materials/uShaderEffects.h"
#include "model/uMD3.h"
#include "view/uFramePose.h"
#include "view/uNavigation.h"

#include <array>
#include <cstdint>
#include <span>

// The effects table of a frame drawn without shader effects.
inline const TMaterialEffects kNoMaterialEffects;

// A further model drawn in the same frame, placed in the main model's space
// (a player's upper part on its lower part's tag): its own materials, effects
// and moment. Matrix takes its points into the main model's space, given
// column by column as OpenGL takes it.
struct TPlacedModel {
  const THeader* Model = nullptr;
  const TShaderFileObj* Materials = nullptr;
  const TMaterialEffects* Effects = &kNoMaterialEffects;
  TFramePose Pose;
  std::array<float, 16> Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Everything one frame depends on, handed in by the window (or by
// pelorim-cli shot) at each call.
struct TFrameInputs {
  const THeader& Model;
  const TShaderFileObj& Materials; // one entry per surface, at its index
  // The shader effects read beside Materials; a surface whose entry is not
  // aligned with its stages is drawn without effects.
  const TMaterialEffects& Effects = kNoMaterialEffects;
  const TViewState& View;
  int32_t CurrentFrame = 0;
  // While playback interpolates: the frame it moves to next and how far the
  // moment lies towards it (0 draws CurrentFrame as stored).
  int32_t NextFrame = 0;
  float FrameFraction = 0;
  double ShaderTime = 0;           // the shader clock, in seconds
  bool Lighting = false;           // the "Lighting" view option
  bool ShowTags = false;           // "Show Tags"
  int32_t TextureUnitCount = 0;    // GL_MAX_TEXTURE_UNITS_ARB as read at the first show
  bool ViewActive = false;         // the "View" page is the active page
  // Takes the model's points, its tags and its origin into the space the
  // view shows (a player's part placed on the parts below it), column by
  // column as OpenGL takes it.
  std::array<float, 16> ModelMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
  // Drawn after the model's own surfaces, in order, each with its own
  // matrix into the view's space; tags and the origin remain the model's own.
  std::span<const TPlacedModel> Placed = {};
};

// Draws and presents one frame; nothing unless the view is active and the
// context is ready.
void DrawFrame(TOGL& ogl, const TFrameInputs& inputs);

// The light, the material and the lighting model; lighting switched on or
// off. Expects the modelview matrix at identity. Nothing while the context
// is not ready.
void SetupLighting(const TOGL& ogl, bool lighting);
