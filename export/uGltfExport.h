#pragma once
// The loaded model as glTF 2.0, for Blender and any other glTF tool: one mesh
// with a primitive per surface, frame 0 as the base and every further frame
// a morph target, an animation stepping through the frames, the tags as
// nodes moved per frame, and a material per surface from its first textured
// stage. Quake's Z-up axes become glTF's Y-up ones.

#include "materials/uShaderEffects.h"
#include "model/uMD3.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The alpha an exported image carries: its file's own, or one made from each
// pixel's brightness (AlphaFromBrightness), for an additive stage exported as
// a blended, glowing one.
enum class EStageAlpha { AsFile, FromBrightness };

// The image of a textured stage as PNG bytes with the alpha asked for; empty
// when there is none to give.
using TStagePng = std::function<std::vector<uint8_t>(const TShaderTexture& stage, EStageAlpha alpha)>;

// Sets the alpha of each of count RGBA pixels to its brightest colour channel:
// added onto what is behind, a dark pixel changes nothing and a bright one
// covers it, as a blend with this alpha nearly does.
void AlphaFromBrightness(uint8_t* rgba, std::size_t count);

struct TGltfExport {
  const THeader& Model;
  // One entry per surface, as material resolution leaves them; a surface
  // without one gets a plain white material.
  const TShaderFileObj& Materials;
  // The stages' effects, one entry per surface as material resolution leaves
  // them: whether a stage has a blendFunc, which alone makes it see-through.
  const TMaterialEffects& Effects;
  TStagePng StagePng;
  // Frames per second of the animation (the View's rate); above 0 when the
  // model has more than one frame.
  int32_t FramesPerSecond = 20;
};

// Writes the model to path: binary glTF when its extension is ".glb" (in any
// letter case), else glTF JSON with its buffer embedded. Raises
// std::runtime_error for a model without surfaces, and the file errors of
// model/MD3Files.h when the file cannot be made; an existing file at path
// stays whole until the new one is.
void ExportGltf(const TGltfExport& in, const std::string& path);

// A point or direction of the model's Z-up space in glTF's Y-up space: the
// turn a glTF importer for a Z-up program undoes, so the model arrives there
// with its own coordinates.
inline void ToGltfAxes(float x, float y, float z, float out[3]) {
  out[0] = x;
  out[1] = z;
  out[2] = -y;
}
