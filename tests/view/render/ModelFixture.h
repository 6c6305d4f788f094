#pragma once
// Models built in memory, record by record, for the view's tests: what the
// loader would hold after reading a file.

#include "model/uMD3.h"

#include <cmath>
#include <cstdint>
#include <vector>

// A vertex at a position in model units (stored in 1/64 steps).
inline TMD3Vertex V(float x, float y, float z, uint16_t normal = 0) {
  const auto stored = [](float c) { return static_cast<int16_t>(std::lround(c / kMD3VertexScale)); };
  return {stored(x), stored(y), stored(z), normal};
}

// One surface: the vertices of each of its frames (all the same count),
// its triangles, and texture coordinate (0.5, 0.5) for every vertex.
inline TSurface MakeSurface(const std::vector<std::vector<TMD3Vertex>>& frames,
                            const std::vector<TMD3Triangle>& triangles) {
  TSurface surface{};
  surface.NumFrames = static_cast<uint32_t>(frames.size());
  surface.NumVerts = frames.empty() ? 0 : static_cast<uint32_t>(frames[0].size());
  surface.NumTriangles = static_cast<uint32_t>(triangles.size());
  surface.Triangles = triangles;
  surface.TexCoords.assign(surface.NumVerts, TMD3TexCoord{0.5f, 0.5f});
  for (const auto& frame : frames) surface.Vertices.insert(surface.Vertices.end(), frame.begin(), frame.end());
  return surface;
}

inline THeader MakeModel(uint32_t frames, const std::vector<TSurface>& surfaces) {
  THeader model{};
  model.NumFrames = frames;
  model.Frames.resize(frames);
  model.NumSurfaces = static_cast<uint32_t>(surfaces.size());
  model.Surfaces = surfaces;
  return model;
}

// A tag record at origin with the given axes.
inline TMD3Tag Tag(TMD3Vec3f origin, TMD3Vec3f a0 = {1, 0, 0}, TMD3Vec3f a1 = {0, 1, 0},
                   TMD3Vec3f a2 = {0, 0, 1}) {
  TMD3Tag tag{};
  tag.Origin = origin;
  tag.Axis[0] = a0;
  tag.Axis[1] = a1;
  tag.Axis[2] = a2;
  return tag;
}
