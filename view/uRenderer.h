#pragma once
// The model renderer: DrawFrame draws one complete image of the 3D view —
// the background (sky box or clear colour), every surface of the frame's
// draw items (the model, a player's other parts, its weapon) sorted together
// as the game sorts them, each stage of their materials a pass of its own
// under the game's light, the tag axes and the origin — and presents it. It
// is the only drawing path of the view.

#include "gfx/uOpenGL.h"
#include "materials/uShaderEffects.h"
#include "math/uGameCamera.h"
#include "model/uMD3.h"
#include "view/uBackground.h"
#include "view/uFramePose.h"
#include "view/uGameLight.h"
#include "view/uNavigation.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// The effects table of a model drawn without shader effects.
inline const TMaterialEffects kNoMaterialEffects;

// One model drawn in a frame: its records, its materials and effects (one
// entry per surface, at its index), the moment it shows, and the matrix that
// takes its points into the world (a player's part on the tags of the parts
// below it), column by column as OpenGL takes it.
struct TDrawItem {
  const THeader* Model = nullptr;
  const TShaderFileObj* Materials = nullptr;
  const TMaterialEffects* Effects = &kNoMaterialEffects;
  TFramePose Pose;
  std::array<float, 16> Matrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// View > "Wireframe", "Normals" (short lines along each vertex normal of
// the shown moment) and "Bounding Box" (the shown frame's box as its header
// gives it): drawn over the shaded model of every item, unlit.
struct TOverlays {
  bool Wireframe = false;
  bool Normals = false;
  bool BoundingBox = false;
};
// The overlays' colours, 0…255.
inline constexpr std::array<uint8_t, 3> kWireframeColour{0, 204, 255};
inline constexpr std::array<uint8_t, 3> kNormalsColour{255, 0, 255};
inline constexpr std::array<uint8_t, 3> kBoundingBoxColour{255, 153, 0};
// A normal's line is this share of the largest extent of its frame's box.
inline constexpr float kNormalShare = 0.08f;
// A tag's axes are this share of it (each axis as long as the file makes it).
inline constexpr float kTagAxisShare = 0.15f;

// Everything one frame depends on, handed in by the window (or by
// pelorim-cli) at each call.
struct TFrameInputs {
  std::span<const TDrawItem> Items;
  // The item whose tags and origin "Show Tags" shows (none when beyond Items).
  std::size_t TaggedItem = 0;
  // The viewer's camera and view state place the world, unless the game's
  // camera is given: then the world is seen from it as the game sees it.
  const TViewState& View;
  const TGameCamera* GameCamera = nullptr;
  double ShaderTime = 0;        // the shader clock, in seconds
  TGameLight Light;             // "Lighting", the levels, overbright
  // The engine's default image, drawn for a shader that failed.
  TDefaultImage DefaultImage = RulesOf(TEngine::EnemyTerritory).DefaultImage;
  bool ShowTags = false;        // "Show Tags"
  int32_t TextureUnitCount = 0; // GL_MAX_TEXTURE_UNITS_ARB as read at the first show
  bool ViewActive = false;      // the "View" page is the active page
  TOverlays Overlays{};
  TBackground Background{};
  bool Present = true;          // the frame goes to the view's window (not for a saved picture)
};

// Draws and presents one frame; nothing unless the view is active and the
// context is ready.
void DrawFrame(TOGL& ogl, const TFrameInputs& inputs);
