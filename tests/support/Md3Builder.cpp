/*
 * Turns a description of frames, tags and surfaces into the bytes of an MD3 file. It goes over the
 * sections twice in the same order: Layout works out the offsets, then Build appends the headers,
 * gaps and records. Nothing corrects an offset afterwards, so a change to what one pass counts
 * must be made in the other too. Records are copied as they lie in memory, so the struct layouts
 * and the host's byte order become those of the file.
 */
#include "tests/support/Md3Builder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <stdexcept>

namespace {

// A name field: the bytes, cut to the field, zero-padded.
template <std::size_t N>
void FillField(char (&field)[N], const std::string& bytes) {
  // A name that fills the whole field is left without a terminating zero.
  std::memset(field, 0, N);
  std::memcpy(field, bytes.data(), std::min(N, bytes.size()));
}

template <typename T>
void Append(std::string& out, const T& record) {
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename T>
void AppendAll(std::string& out, const std::vector<T>& records) {
  out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

// A list shorter than the frame count repeats its last value: two origins over four frames give
// entries 0, 1, 1, 1. The result may refer to the fallback itself, so a temporary passed there
// must be copied from within the same expression.
template <typename T>
const T& EntryOrLast(const std::vector<T>& values, std::size_t index, const T& fallback) {
  if (values.empty()) return fallback;
  return values[std::min(index, values.size() - 1)];
}

// Rounds to the nearest step and clamps, so a quotient of 40000 is stored as 32767 instead of
// wrapping to a negative number.
int16_t ToFixed(float value) {
  return static_cast<int16_t>(std::clamp(std::lround(value / kMD3VertexScale), -32768L, 32767L));
}

// A count set on the surface wins over the model's, and also decides how often a single vertex set
// is repeated.
uint32_t SurfaceFrames(const TMd3SurfaceSpec& s, std::size_t modelFrames) {
  return s.NumFrames.value_or(static_cast<uint32_t>(modelFrames));
}

// As many vertices as texture coordinates means one set, written again for each frame; any other
// number is taken as the complete list. With 3 coordinates and 2 frames, 3 vertices are written as
// 6, while 6 are written as they stand.
uint64_t VertexCount(const TMd3SurfaceSpec& s, std::size_t modelFrames) {
  if (s.Vertices.size() == s.TexCoords.size()) return uint64_t{SurfaceFrames(s, modelFrames)} * s.TexCoords.size();
  return s.Vertices.size();
}

// Must give exactly the bytes WriteSurface appends for the section, or the offsets after it are
// wrong.
uint64_t SectionSize(const TMd3SurfaceSpec& s, TMd3SurfaceSection section, std::size_t modelFrames) {
  switch (section) {
  case TMd3SurfaceSection::Shaders: return s.Shaders.size() * sizeof(TMD3Shader);
  case TMd3SurfaceSection::Triangles: return s.Triangles.size() * sizeof(TMD3Triangle);
  case TMd3SurfaceSection::TexCoords: return s.TexCoords.size() * sizeof(TMD3TexCoord);
  case TMd3SurfaceSection::Vertices: return VertexCount(s, modelFrames) * sizeof(TMD3Vertex);
  }
  return 0;
}

// Lays one surface out from its start; returns its layout with Start 0.
TMd3SurfaceLayout LayoutSurface(const TMd3SurfaceSpec& s, std::size_t modelFrames) {
  TMd3SurfaceLayout layout;
  // Offsets count from the surface's own header, and the gap comes before each section, so with a
  // gap of 4 the first section starts 4 bytes past the header.
  uint64_t position = sizeof(TMD3SurfaceHeader);
  for (const TMd3SurfaceSection section : s.Order) {
    position += s.Gap;
    const auto offset = static_cast<uint32_t>(position);
    switch (section) {
    case TMd3SurfaceSection::Shaders: layout.OfsShaders = offset; break;
    case TMd3SurfaceSection::Triangles: layout.OfsTriangles = offset; break;
    case TMd3SurfaceSection::TexCoords: layout.OfsTexCoords = offset; break;
    case TMd3SurfaceSection::Vertices: layout.OfsVertices = offset; break;
    }
    position += SectionSize(s, section, modelFrames);
  }
  layout.OfsEnd = static_cast<uint32_t>(position);
  return layout;
}

void WriteSurface(std::string& out, const TMd3SurfaceSpec& s, const TMd3SurfaceLayout& layout,
                  std::size_t modelFrames) {
  TMD3SurfaceHeader header{};
  // A shorter ident leaves zero bytes, as the header starts zeroed; a longer one is cut to 4.
  std::memcpy(header.Ident, s.Ident.data(), std::min<std::size_t>(4, s.Ident.size()));
  FillField(header.Name, s.Name);
  header.Flags = s.Flags;
  header.NumFrames = SurfaceFrames(s, modelFrames);
  header.NumShaders = static_cast<uint32_t>(s.Shaders.size());
  // Counts the vertices of one frame, so it comes from the texture coordinates; the vertex list
  // may hold those of all frames.
  header.NumVerts = static_cast<uint32_t>(s.TexCoords.size());
  header.NumTriangles = static_cast<uint32_t>(s.Triangles.size());
  header.OfsTriangles = layout.OfsTriangles;
  header.OfsShaders = layout.OfsShaders;
  header.OfsTexCoords = layout.OfsTexCoords;
  header.OfsVertices = layout.OfsVertices;
  header.OfsEnd = layout.OfsEnd;
  Append(out, header);
  for (const TMd3SurfaceSection section : s.Order) {
    out.append(s.Gap, '\0');
    switch (section) {
    case TMd3SurfaceSection::Shaders: AppendAll(out, s.ShaderRecords()); break;
    case TMd3SurfaceSection::Triangles: AppendAll(out, s.Triangles); break;
    case TMd3SurfaceSection::TexCoords: AppendAll(out, s.TexCoords); break;
    case TMd3SurfaceSection::Vertices:
      if (s.Vertices.size() == s.TexCoords.size()) {
        for (uint32_t f = 0; f < header.NumFrames; ++f) AppendAll(out, s.Vertices);
      } else {
        AppendAll(out, s.Vertices);
      }
      break;
    }
  }
}

} // namespace

TMd3SurfaceSpec& TMd3SurfaceSpec::AddShader(const std::string& name, int32_t shaderIndex) {
  Shaders.push_back({name, shaderIndex});
  return *this;
}

TMd3SurfaceSpec& TMd3SurfaceSpec::AddTriangle(int32_t a, int32_t b, int32_t c) {
  Triangles.push_back({{a, b, c}});
  return *this;
}

// In a complete list the frames follow each other: with 3 texture coordinates, vertex 2 of frame 1
// is entry 1 * 3 + 2 = 5. With a single set the frame is ignored, even one past the end. An index
// outside the list throws.
const TMD3Vertex& TMd3SurfaceSpec::VertexOf(uint64_t f, uint64_t v) const {
  return Vertices.size() == TexCoords.size() ? Vertices.at(v) : Vertices.at(f * TexCoords.size() + v);
}

std::vector<TMD3Shader> TMd3SurfaceSpec::ShaderRecords() const {
  std::vector<TMD3Shader> records;
  for (const TMd3ShaderSpec& wanted : Shaders) {
    TMD3Shader shader{};
    FillField(shader.Name, wanted.Name);
    shader.ShaderIndex = wanted.ShaderIndex;
    records.push_back(shader);
  }
  return records;
}

// Adds one vertex and one texture coordinate, so a surface filled only this way holds a single
// set, the same in each frame. The normal is stored as given, already encoded.
TMd3SurfaceSpec& TMd3SurfaceSpec::AddVertex(TMD3Vec3f position, float s, float t, uint16_t normal) {
  TexCoords.push_back({s, t});
  Vertices.push_back({ToFixed(position.x), ToFixed(position.y), ToFixed(position.z), normal});
  return *this;
}

TMd3Builder& TMd3Builder::AddFrame(const TMd3FrameSpec& frame) {
  Frames.push_back(frame);
  return *this;
}

TMd3Builder& TMd3Builder::AddFrames(int n) {
  for (int k = 0; k < n; ++k) {
    // Numbering goes on from the frames already there, so repeated calls do not repeat names. The
    // third frame is "frame2", with bounds from -3 to 3, origin (2, 0, 0) and radius 3.
    const auto i = static_cast<float>(Frames.size());
    Frames.push_back({"frame" + std::to_string(Frames.size()), {-(i + 1), -(i + 1), -(i + 1)},
                      {i + 1, i + 1, i + 1}, {i, 0, 0}, i + 1});
  }
  return *this;
}

TMd3Builder& TMd3Builder::AddTag(const std::string& name, std::vector<TMD3Vec3f> origins,
                                 std::vector<TMd3Axis> axes) {
  Tags.push_back({name, std::move(origins), std::move(axes)});
  return *this;
}

// Returns the stored surface, not the builder, so chained calls fill it in place and Build has to
// be called on the builder itself.
TMd3SurfaceSpec& TMd3Builder::AddSurface(const std::string& name) {
  Surfaces.emplace_back();
  Surfaces.back().Name = name;
  return Surfaces.back();
}

TMD3Frame TMd3Builder::FrameRecord(std::size_t f) const {
  const TMd3FrameSpec& wanted = Frames.at(f);
  TMD3Frame frame{wanted.MinBounds, wanted.MaxBounds, wanted.LocalOrigin, wanted.Radius, {}};
  FillField(frame.Name, wanted.Name);
  return frame;
}

TMD3Tag TMd3Builder::TagRecord(std::size_t f, std::size_t k) const {
  const TMd3TagSpec& wanted = Tags.at(k);
  TMD3Tag tag{};
  FillField(tag.Name, wanted.Name);
  // Without origins the tag sits at zero in each frame, and without axes it is unrotated.
  tag.Origin = EntryOrLast(wanted.Origins, f, TMD3Vec3f{0, 0, 0});
  const TMd3Axis& axis = EntryOrLast(wanted.Axes, f, kMd3IdentityAxis);
  std::copy(axis.begin(), axis.end(), tag.Axis);
  return tag;
}

TMd3Layout TMd3Builder::Layout() const {
  TMd3Layout layout;
  // Summed in 64 bits; only the offsets stored in the headers are narrowed to 32.
  uint64_t position = sizeof(TMD3FileHeader);
  for (const TMd3Section section : Order) {
    position += Gap;
    switch (section) {
    case TMd3Section::Frames:
      layout.OfsFrames = static_cast<uint32_t>(position);
      position += Frames.size() * sizeof(TMD3Frame);
      break;
    case TMd3Section::Tags:
      layout.OfsTags = static_cast<uint32_t>(position);
      position += Frames.size() * Tags.size() * sizeof(TMD3Tag);
      break;
    case TMd3Section::Surfaces:
      layout.OfsSurfaces = static_cast<uint32_t>(position);
      for (const TMd3SurfaceSpec& s : Surfaces) {
        TMd3SurfaceLayout surface = LayoutSurface(s, Frames.size());
        // Start counts from the beginning of the file, unlike the surface's other offsets. OfsEnd
        // is the surface's full length with its inner gaps, so the next surface follows directly,
        // with no gap between them.
        surface.Start = position;
        position += surface.OfsEnd;
        layout.Surfaces.push_back(surface);
      }
      break;
    }
  }
  layout.FileSize = position;
  return layout;
}

std::string TMd3Builder::Build() const {
  const TMd3Layout layout = Layout();
  std::string out;
  out.reserve(static_cast<std::size_t>(layout.FileSize));

  TMD3FileHeader header{};
  std::memcpy(header.Ident, Ident.data(), std::min<std::size_t>(4, Ident.size()));
  header.Version = Version;
  FillField(header.Name, Name);
  header.Flags = Flags;
  header.NumFrames = static_cast<uint32_t>(Frames.size());
  header.NumTags = static_cast<uint32_t>(Tags.size());
  header.NumSurfaces = static_cast<uint32_t>(Surfaces.size());
  // Written as set; no section of the file goes with it.
  header.NumSkins = NumSkins;
  header.OfsFrames = layout.OfsFrames;
  header.OfsTags = layout.OfsTags;
  header.OfsSurfaces = layout.OfsSurfaces;
  header.OfsEnd = static_cast<uint32_t>(layout.FileSize);
  Append(out, header);

  for (const TMd3Section section : Order) {
    // Matches the gap Layout adds before each section, even an empty one.
    out.append(Gap, '\0');
    switch (section) {
    case TMd3Section::Frames:
      for (std::size_t f = 0; f < Frames.size(); ++f) Append(out, FrameRecord(f));
      break;
    case TMd3Section::Tags:
      // All tags of one frame come before those of the next, so with 3 tags, tag 1 of frame 2 is
      // record 2 * 3 + 1 = 7.
      for (std::size_t f = 0; f < Frames.size(); ++f)
        for (std::size_t k = 0; k < Tags.size(); ++k) Append(out, TagRecord(f, k));
      break;
    case TMd3Section::Surfaces:
      for (std::size_t i = 0; i < Surfaces.size(); ++i) WriteSurface(out, Surfaces[i], layout.Surfaces[i], Frames.size());
      break;
    }
  }
  return out;
}

std::string TMd3Builder::WriteTo(const std::string& path) const {
  const std::string bytes = Build();
  std::ofstream file(path, std::ios::binary | std::ios::trunc);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A file that could not be opened fails the write too, so one check serves for both.
  if (!file) throw std::runtime_error("cannot write " + path);
  return path;
}

// Overwrites four bytes of a built file in the host's byte order, leaving its size and all other
// fields alone. The last position allowed is the size minus 4.
void TMd3Builder::PatchU32(std::string& bytes, uint64_t position, uint32_t value) {
  if (position + sizeof value > bytes.size()) throw std::out_of_range("PatchU32 past the end");
  std::memcpy(bytes.data() + position, &value, sizeof value);
}

// A panel 20 wide and 80 high in the plane x = 0. The last two triangles repeat the first two with
// the opposite winding, so it has a front face towards either side.
TMd3Builder StandingPanel() {
  TMd3Builder panel;
  panel.AddFrames(1);
  panel.AddSurface("panel")
      .AddVertex({0, -10, 0}, 0, 0)
      .AddVertex({0, 10, 0}, 1, 0)
      .AddVertex({0, 10, 80}, 1, 1)
      .AddVertex({0, -10, 80}, 0, 1)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3)
      .AddTriangle(2, 1, 0)
      .AddTriangle(3, 2, 0);
  return panel;
}
