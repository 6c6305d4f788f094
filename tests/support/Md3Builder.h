#pragma once
// Builds MD3 files byte for byte as a test needs them. By default the file is
// laid out as a model exporter writes it (header, frames, tags, surfaces; in a
// surface: header, shaders, triangles, texture coordinates, vertices) with
// every count and offset filled in. Tests then change what they need: section
// order and gaps, a surface's own frame count, names that fill their field
// without a zero byte, or the bytes themselves (truncate the string, or patch a
// field with PatchU32 at a position from Layout()).
//
//   TMd3Builder b;
//   b.AddFrames(2).AddTag("tag_head", {{0, 0, 10}, {0, 0, 12}});
//   b.AddSurface("body").AddShader("textures/x.tga")
//       .AddVertex({0, 0, 0}, 0, 0).AddVertex({1, 0, 0}, 1, 0).AddVertex({0, 1, 0}, 0, 1)
//       .AddTriangle(0, 1, 2);
//   const std::string path = b.WriteTo(dir.Dir() + "m.md3");

#include "model/uMD3.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

using TMd3Axis = std::array<TMD3Vec3f, 3>;
inline constexpr TMd3Axis kMd3IdentityAxis = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}};

// The sections after the file header, and after a surface header.
enum class TMd3Section { Frames, Tags, Surfaces };
enum class TMd3SurfaceSection { Shaders, Triangles, TexCoords, Vertices };

struct TMd3FrameSpec {
  std::string Name; // bytes; 16 or more leave no zero byte in the field
  TMD3Vec3f MinBounds{-1, -1, -1};
  TMD3Vec3f MaxBounds{1, 1, 1};
  TMD3Vec3f LocalOrigin{0, 0, 0};
  float Radius = 1.0f;
};

struct TMd3TagSpec {
  std::string Name; // bytes; 64 or more leave no zero byte
  // The tag's value in frame f is entry f; a shorter list repeats its last
  // entry, an empty one gives (0, 0, 0) and the identity axes.
  std::vector<TMD3Vec3f> Origins;
  std::vector<TMd3Axis> Axes;
};

struct TMd3ShaderSpec {
  std::string Name; // bytes; 64 or more leave no zero byte
  int32_t ShaderIndex = 0;
};

struct TMd3SurfaceSpec {
  std::string Ident = "IDP3";
  std::string Name; // bytes; 64 or more leave no zero byte
  uint32_t Flags = 0;
  // Vertex frames of this surface; without a value, the model's frame count.
  std::optional<uint32_t> NumFrames;
  std::vector<TMd3ShaderSpec> Shaders;
  std::vector<TMD3Triangle> Triangles;
  // As stored in the file (t not flipped); NumVerts is their number.
  std::vector<TMD3TexCoord> TexCoords;
  // Frame-major. When it holds exactly NumVerts entries they are written for
  // every frame; any other number is written as it is.
  std::vector<TMD3Vertex> Vertices;
  std::array<TMd3SurfaceSection, 4> Order{TMd3SurfaceSection::Shaders, TMd3SurfaceSection::Triangles,
                                          TMd3SurfaceSection::TexCoords, TMd3SurfaceSection::Vertices};
  uint32_t Gap = 0; // zero bytes written before each section

  TMd3SurfaceSpec& AddShader(const std::string& name, int32_t shaderIndex = 0);
  TMd3SurfaceSpec& AddTriangle(int32_t a, int32_t b, int32_t c);
  // One vertex at position (model units, stored as 1/64 steps) with its
  // texture coordinate as in the file and its packed normal.
  TMd3SurfaceSpec& AddVertex(TMD3Vec3f position, float s, float t, uint16_t normal = 0);
  // Vertex v of frame f as written.
  const TMD3Vertex& VertexOf(uint64_t f, uint64_t v) const;
  // The shader entries as written.
  std::vector<TMD3Shader> ShaderRecords() const;
};

// Where Build() put things: absolute positions in the file, and each surface's
// offsets as written into its header (relative to its start).
struct TMd3SurfaceLayout {
  uint64_t Start = 0;
  uint32_t OfsShaders = 0, OfsTriangles = 0, OfsTexCoords = 0, OfsVertices = 0, OfsEnd = 0;
};
struct TMd3Layout {
  uint32_t OfsFrames = 0, OfsTags = 0, OfsSurfaces = 0;
  std::vector<TMd3SurfaceLayout> Surfaces;
  uint64_t FileSize = 0;
};

class TMd3Builder {
public:
  std::string Ident = "IDP3";
  uint32_t Version = 15;
  std::string Name; // bytes; 64 or more leave no zero byte
  uint32_t Flags = 0;
  uint32_t NumSkins = 0;
  std::vector<TMd3FrameSpec> Frames;
  std::vector<TMd3TagSpec> Tags; // NumTags = Tags.size(), written for every frame
  std::vector<TMd3SurfaceSpec> Surfaces;
  std::array<TMd3Section, 3> Order{TMd3Section::Frames, TMd3Section::Tags, TMd3Section::Surfaces};
  uint32_t Gap = 0; // zero bytes written before each section

  TMd3Builder& AddFrame(const TMd3FrameSpec& frame);
  // n frames named "frame0", "frame1", ...; frame i has bounds -(i+1) .. i+1
  // on every axis, origin (i, 0, 0) and radius i + 1.
  TMd3Builder& AddFrames(int n);
  TMd3Builder& AddTag(const std::string& name, std::vector<TMD3Vec3f> origins = {},
                      std::vector<TMd3Axis> axes = {});
  // The new surface, to be filled in place (valid until the next AddSurface).
  TMd3SurfaceSpec& AddSurface(const std::string& name);

  // Frame f, and tag k of frame f, as written.
  TMD3Frame FrameRecord(std::size_t f) const;
  TMD3Tag TagRecord(std::size_t f, std::size_t k) const;

  TMd3Layout Layout() const;
  std::string Build() const;
  // Writes Build() to path and returns path.
  std::string WriteTo(const std::string& path) const;

  // Overwrites the little-endian 32-bit value at position (e.g.
  // offsetof(TMD3FileHeader, NumFrames), or a surface's Start + offsetof(...)).
  static void PatchU32(std::string& bytes, uint64_t position, uint32_t value);
};

// A model that stands: a panel 20 units wide and 80 high on the origin in
// the Y-Z plane, facing the game's forward (X), drawn from both sides.
TMd3Builder StandingPanel();
