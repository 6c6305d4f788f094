// Editing the model (shader names, tags) and writing it as an MD3 file.

#include "common/AsciiCase.h"
#include "model/MD3Files.h"
#include "model/uMD3.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <utility>

namespace {

constexpr char kTagIdent[4] = {'T', 'A', 'G', '3'};
constexpr uint64_t kTagFileHeaderSize = 16;

// The four sections of a surface, in the order they take when their offsets
// do not decide it.
enum class TSection { Shaders, Triangles, TexCoords, Vertices };
constexpr std::array<TSection, 4> kSections = {TSection::Shaders, TSection::Triangles, TSection::TexCoords,
                                               TSection::Vertices};

uint32_t TMD3SurfaceHeader::*OffsetField(TSection section) {
  switch (section) {
  case TSection::Shaders: return &TMD3SurfaceHeader::OfsShaders;
  case TSection::Triangles: return &TMD3SurfaceHeader::OfsTriangles;
  case TSection::TexCoords: return &TMD3SurfaceHeader::OfsTexCoords;
  case TSection::Vertices: break;
  }
  return &TMD3SurfaceHeader::OfsVertices;
}

uint64_t SectionBytes(const TSurface& surface, TSection section) {
  switch (section) {
  case TSection::Shaders: return uint64_t{surface.NumShaders} * sizeof(TMD3Shader);
  case TSection::Triangles: return uint64_t{surface.NumTriangles} * sizeof(TMD3Triangle);
  case TSection::TexCoords: return uint64_t{surface.NumVerts} * sizeof(TMD3TexCoord);
  case TSection::Vertices: break;
  }
  return uint64_t{surface.NumFrames} * surface.NumVerts * sizeof(TMD3Vertex);
}

// The sections in the order the surface's offsets give. An empty section
// takes no bytes, so at its offset it comes before a section starting there:
// that way the offsets of a file without gaps are written as they were read.
std::array<TSection, 4> SectionsInOffsetOrder(const TSurface& surface) {
  std::array<TSection, 4> order = kSections;
  const auto place = [&surface](TSection section) {
    return std::pair{surface.*OffsetField(section), SectionBytes(surface, section) != 0};
  };
  std::stable_sort(order.begin(), order.end(), [&place](TSection a, TSection b) { return place(a) < place(b); });
  return order;
}

uint64_t WrittenSurfaceSize(const TSurface& surface) {
  uint64_t size = sizeof(TMD3SurfaceHeader);
  for (const TSection section : kSections) size += SectionBytes(surface, section);
  return size;
}

uint64_t WrittenTagsOffset(const THeader& header) {
  return sizeof(TMD3FileHeader) + uint64_t{header.NumFrames} * sizeof(TMD3Frame);
}

uint64_t WrittenSurfacesOffset(const THeader& header) {
  return WrittenTagsOffset(header) + uint64_t{header.NumFrames} * header.NumTags * sizeof(TMD3Tag);
}

uint64_t WrittenFileLength(const THeader& header) {
  uint64_t length = WrittenSurfacesOffset(header);
  for (const TSurface& surface : header.Surfaces) length += WrittenSurfaceSize(surface);
  return length;
}

void UpdateSurfaceOffsets(TSurface& surface) {
  uint64_t position = sizeof(TMD3SurfaceHeader);
  for (const TSection section : SectionsInOffsetOrder(surface)) {
    surface.*OffsetField(section) = static_cast<uint32_t>(position);
    position += SectionBytes(surface, section);
  }
  surface.OfsEnd = static_cast<uint32_t>(position);
}

void WriteSurface(TMD3Writer& file, const TSurface& surface) {
  const TMD3SurfaceHeader& header = surface;
  file.Write(&header, sizeof header);
  for (const TSection section : SectionsInOffsetOrder(surface)) {
    switch (section) {
    case TSection::Shaders: file.WriteBlock(surface.Shaders); break;
    case TSection::Triangles: file.WriteBlock(surface.Triangles); break;
    case TSection::TexCoords: file.WriteBlock(FileTexCoords(surface)); break;
    case TSection::Vertices: file.WriteBlock(surface.Vertices); break;
    }
  }
}

// Adding tags must not fail without a word: the user would save a model
// without the tags they added.
[[noreturn]] void RaiseCannotAddTags(uint64_t tags, uint32_t frames, const char* reason) {
  throw std::runtime_error("Cannot add " + std::to_string(tags) + " tags to each of the model's " +
                           std::to_string(frames) + " frames: " + reason);
}
constexpr char kNoMemory[] = "not enough memory";

} // namespace

std::vector<TMD3TexCoord> FileTexCoords(const TSurface& surface) {
  std::vector<TMD3TexCoord> coords = surface.TexCoords;
  const bool known = surface.TexCoordFileT.size() == coords.size();
  for (std::size_t i = 0; i < coords.size(); ++i) {
    const float held = coords[i].t;
    const bool unchanged =
        known && std::bit_cast<uint32_t>(1.0f - surface.TexCoordFileT[i]) == std::bit_cast<uint32_t>(held);
    coords[i].t = unchanged ? surface.TexCoordFileT[i] : 1.0f - held;
  }
  return coords;
}

// ---------------------------------------------------------------------------
// Names

void TMD3::CopyToName64(const std::string& text, char (&destination)[64]) {
  const std::size_t length = std::min(text.size(), sizeof destination);
  std::memcpy(destination, text.data(), length);
  std::memset(destination + length, 0, sizeof destination - length);
}

void TMD3::SetShaderName(int index, const std::string& text) {
  if (Header.NumSurfaces < 1 || index < 0 || static_cast<uint32_t>(index) >= Header.NumSurfaces ||
      static_cast<std::size_t>(index) >= Header.Surfaces.size())
    return;
  TSurface& surface = Header.Surfaces[static_cast<std::size_t>(index)];
  if (surface.NumShaders < 1 || surface.Shaders.empty()) return;
  CopyToName64(text, surface.Shaders[0].Name);
}

// ---------------------------------------------------------------------------
// Tags

bool TMD3::ImportTags(const std::string& path) {
  // 1. An open error goes to the caller.
  TMD3Reader file(path);
  // 2.
  char ident[sizeof kTagIdent] = {};
  if (!file.ReadAt(0, ident, sizeof ident) || std::memcmp(ident, kTagIdent, sizeof ident) != 0) return false;
  // 3. Bytes after the last whole record are not read.
  const uint64_t count = file.Size() < kTagFileHeaderSize ? 0 : (file.Size() - kTagFileHeaderSize) / sizeof(TMD3Tag);
  // 4. The records come from the file; a short read leaves the rest zero.
  std::vector<TMD3Tag> added;
  try {
    added.resize(static_cast<std::size_t>(count));
  } catch (const std::exception&) {
    RaiseCannotAddTags(count, Header.NumFrames, kNoMemory);
  }
  file.ReadAt(kTagFileHeaderSize, added.data(), count * sizeof(TMD3Tag));
  AppendTagsToEveryFrame(added);
  return true; // 5. the file closes as it goes out of scope
}

void TMD3::AddTag(const TMD3Tag& tag) {
  AppendTagsToEveryFrame({tag});
}

TMD3Tag TMD3::StandardTag(const std::string& name, const TMD3Vec3f& origin) {
  TMD3Tag tag{};
  CopyToName64(name, tag.Name);
  tag.Origin = origin;
  tag.Axis[0] = {1, 0, 0};
  tag.Axis[1] = {0, 1, 0};
  tag.Axis[2] = {0, 0, 1};
  return tag;
}

// Tags holds NumTags records for each frame, frame after frame: the new
// records go to the end of every frame's block, so that tag k of frame f
// stays record f x NumTags + k. With one frame they are simply appended.
void TMD3::AppendTagsToEveryFrame(const std::vector<TMD3Tag>& added) {
  const uint64_t oldCount = Header.NumTags;
  const uint64_t newCount = oldCount + added.size();
  if (added.empty()) return;
  if (newCount > UINT32_MAX) RaiseCannotAddTags(added.size(), Header.NumFrames, "a model holds at most 4294967295");
  std::vector<TMD3Tag> tags;
  try {
    tags.reserve(static_cast<std::size_t>(Header.NumFrames * newCount));
  } catch (const std::exception&) { // out of memory, or more than a vector holds
    RaiseCannotAddTags(added.size(), Header.NumFrames, kNoMemory);
  }
  for (uint64_t f = 0; f < Header.NumFrames; ++f) {
    const auto first = Header.Tags.begin() + static_cast<std::ptrdiff_t>(f * oldCount);
    tags.insert(tags.end(), first, first + static_cast<std::ptrdiff_t>(oldCount));
    tags.insert(tags.end(), added.begin(), added.end());
  }
  Header.Tags.swap(tags);
  Header.NumTags = static_cast<uint32_t>(newCount);
}

// ---------------------------------------------------------------------------
// Writing

uint32_t TMD3::FramesOffset() const {
  return sizeof(TMD3FileHeader);
}

uint32_t TMD3::TagsOffset() const {
  return static_cast<uint32_t>(WrittenTagsOffset(Header));
}

uint32_t TMD3::SurfacesOffset() const {
  return static_cast<uint32_t>(WrittenSurfacesOffset(Header));
}

// The game reads a model as its first OfsEnd bytes: the whole file.
uint32_t TMD3::EndOffset() const {
  return static_cast<uint32_t>(WrittenFileLength(Header));
}

void TMD3::UpdateOffsets() {
  for (TSurface& surface : Header.Surfaces) UpdateSurfaceOffsets(surface);
  Header.OfsFrames = FramesOffset();
  Header.OfsTags = TagsOffset();
  Header.OfsSurfaces = SurfacesOffset();
  Header.OfsEnd = EndOffset();
}

TModelFormat TMD3::FormatOfName(const std::string& path) {
  std::string extension = std::filesystem::path(path).extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(), AsciiLower);
  return extension == ".mdc" ? TModelFormat::MDC : TModelFormat::MD3;
}

void TMD3::SaveToFile(const std::string& path) {
  SaveToFile(path, FormatOfName(path));
}

void TMD3::SaveToFile(const std::string& path, TModelFormat format) {
  if (format == TModelFormat::MDC) {
    SaveCompressedToFile(path);
    return;
  }
  // Every offset of the file is 32 bits wide.
  if (WrittenFileLength(Header) > UINT32_MAX) RaiseFileError("write", path, EFBIG);
  // 1.
  UpdateOffsets();
  // 2. The old file stays until the new one is whole.
  TMD3Writer file(path);
  // 3.
  const TMD3FileHeader& header = Header;
  file.Write(&header, sizeof header);
  file.WriteBlock(Header.Frames);
  file.WriteBlock(Header.Tags);
  for (const TSurface& surface : Header.Surfaces) WriteSurface(file, surface);
  // 4.
  file.Commit();
}
