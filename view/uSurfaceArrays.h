#pragma once
// The arrays a surface is drawn from at one moment: positions and normals
// (between two stored frames while playback interpolates, moved by the
// shader's vertex deformations), the triangles whose corners the surface's
// tables hold, and per stage the texture coordinates and colours its effects
// give at the shader clock, and the colours of its light. The arrays are reused from surface to surface and
// from frame to frame: once they have grown to the largest surface, drawing
// allocates nothing. No OpenGL here.

#include "materials/uShaderEffects.h"
#include "model/uMD3.h"
#include "view/uFramePose.h"
#include "view/uGameLight.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// The viewer in the model's own coordinates (unit directions).
struct TViewInModel {
  TFloat3 Eye{0, 0, 0};
  TFloat3 Left{-1, 0, 0};
  TFloat3 Up{0, 1, 0};
  TFloat3 Forward{0, 0, -1};
};

// How a stage colours each vertex.
struct TVertexColouring {
  TFloat3 Rgb{1, 1, 1};          // 0…1, the same for every vertex unless Diffuse
  const TDiffuseLight* Diffuse = nullptr; // rgb: the game's diffuse colour at the vertex
  TFloat3 TowardsLight{0, 0, 1}; // unit, in the model's axes
  float Alpha = 1;               // 0…1, the same for every vertex unless Specular
  bool Specular = false;         // alpha: the game's specular alpha as seen from Eye
  TFloat3 Eye{0, 0, 0};          // the viewer, in the model's axes
};

class TSurfaceArrays {
public:
  // Positions and normals of surface at pose, deformed by the shader's
  // deformations at time; the triangles to draw. False when there is
  // nothing to draw: the current frame is beyond the surface's own frames,
  // or no triangle has all three corners in its tables. A next frame beyond
  // them is not blended in.
  bool Load(const TSurface& surface, const TFramePose& pose, const TShaderEffects* effects, double time,
            const TViewInModel& view);

  std::size_t VertexCount() const { return FCount; }
  const float* Positions() const { return FPositions.data(); }
  const float* Normals() const { return FNormals.data(); }
  const std::vector<uint32_t>& Indices() const { return FIndices; }

  // Texture coordinates (two floats per vertex) of a stage: generated, then
  // modified in order in the game's coordinates, then held with t flipped as
  // the surface's own. The surface's own coordinates when neither applies.
  const float* TexCoords(const TTcGen& gen, const std::vector<TTcMod>& mods, double time, const TViewInModel& view);

  // A colour per vertex (four bytes each), as the stage's colouring says.
  const uint8_t* Colours(const TVertexColouring& colouring);

private:
  void LoadFrame(const TSurface& surface, const TFramePose& pose);
  void LoadTriangles(const TSurface& surface);
  void Deform(const TSurface& surface, const TShaderEffects& effects, double time, const TViewInModel& view);

  std::size_t FCount = 0;
  std::vector<float> FPositions, FNormals; // three per vertex
  std::vector<float> FBaseSt, FSt;         // two per vertex
  std::vector<uint8_t> FColours;           // four per vertex
  std::vector<uint32_t> FIndices;          // three per triangle drawn
  std::vector<uint32_t> FStoredIndices;    // the surface's triangle list as stored, for autosprite2
};

// Tag k at pose: origin and axes of the current frame, blended towards the
// next frame's by the fraction (axes renormalised), as the game places an
// attachment between frames. False when the tag table does not hold tag k
// of the current frame.
bool TagAt(const THeader& model, uint32_t k, const TFramePose& pose, TMD3Tag& tag);
