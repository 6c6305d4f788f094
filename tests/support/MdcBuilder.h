#pragma once
// Encodes a model described by an MD3 builder in the game's compressed form
// ("IDPC"), so that a test can load both files and compare them. Each
// surface stores its base frames whole and every other frame as offsets from
// the last base frame before it; a frame whose vertices moved too far for an
// offset byte becomes a base frame of its own. Normals become the nearest
// entry of the normal table, tags their short origin and angles.
//
//   TMdcBuilder mdc(md3);           // frame 0 the one base frame
//   mdc.BaseFrames = {0, 2};        // or several
//   const std::string path = dir.WriteFile("m.mdc", mdc.Build());
//
// The file is laid out header, frames, tag names, tags, surfaces; in a
// surface: header, shaders, triangles, texture coordinates, base frames,
// compressed frames, the frames' base indexes, their compressed indexes.
// Layout() gives every position, so a test can damage any offset or index
// (TMd3Builder::PatchU32, PatchI16).

#include "model/uMDC.h"
#include "tests/support/Md3Builder.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

struct TMdcSurfaceLayout {
  uint64_t Start = 0;
  uint32_t NumBaseFrames = 0, NumCompFrames = 0;
  // As written into the surface header, from the surface's start.
  uint32_t OfsShaders = 0, OfsTriangles = 0, OfsSt = 0, OfsXyzNormals = 0, OfsXyzCompressed = 0,
           OfsFrameBaseFrames = 0, OfsFrameCompFrames = 0, OfsEnd = 0;
};

struct TMdcLayout {
  uint32_t OfsFrames = 0, OfsTagNames = 0, OfsTags = 0, OfsSurfaces = 0;
  std::vector<TMdcSurfaceLayout> Surfaces;
  uint64_t FileSize = 0;
};

class TMdcBuilder {
public:
  explicit TMdcBuilder(TMd3Builder source) : Source(std::move(source)) {}

  TMd3Builder Source; // the model: its names, frames, tags and surfaces
  uint32_t Version = 2;
  // Frames stored whole in every surface (frame 0 always is).
  std::set<uint32_t> BaseFrames{0};
  // A frame whose vertices are exactly its base frame's is stored as that
  // base frame (no compressed block), as a model of many still frames can be.
  bool ShareUnchangedFrames = false;
  // Surface header ident bytes: the game stores a number of its own here.
  std::string SurfaceIdent = std::string("\x07\0\0\0", 4);

  TMdcLayout Layout() const;
  std::string Build() const;

  static void PatchI16(std::string& bytes, uint64_t position, int16_t value);
};

// The compressed tag nearest to an MD3 tag whose axes are a rotation
// (forward, left, up).
TMDCTag EncodeMDCTag(const TMD3Tag& tag);
