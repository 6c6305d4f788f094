// Reading the compressed form into the model's MD3 records: the same steps,
// checks and list lines as an MD3 load, with the tags and the frames of each
// surface decoded on the way.

#include "model/uMDC.h"

#include "model/MD3Files.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr double kDegree = std::numbers::pi / 180.0;

// The table's rings, in index order: latitude step i and direction count.
struct TNormalRing {
  int Latitude;
  int Directions;
};

constexpr std::array<TNormalRing, 15> NormalRings() {
  std::array<TNormalRing, 15> rings{};
  rings[0] = {0, 32};
  for (int i = 1; i <= 7; ++i) {
    rings[static_cast<std::size_t>(i)] = {-i, 32 - 4 * i};
    rings[static_cast<std::size_t>(7 + i)] = {i, 32 - 4 * i};
  }
  return rings;
}

std::array<TMD3Normal, 256> MakeNormalTable() {
  std::array<TMD3Normal, 256> table{};
  std::size_t index = 0;
  for (const TNormalRing& ring : NormalRings()) {
    const double latitude = ring.Latitude * 11.25 * kDegree;
    for (int k = 0; k < ring.Directions; ++k) {
      const double turn = k * 360.0 / ring.Directions * kDegree;
      table[index++] = {static_cast<float>(std::cos(latitude) * std::cos(turn)),
                        static_cast<float>(std::cos(latitude) * std::sin(turn)),
                        static_cast<float>(std::sin(latitude))};
    }
  }
  return table;
}

const std::array<TMD3Normal, 256>& NormalTable() {
  static const std::array<TMD3Normal, 256> table = MakeNormalTable();
  return table;
}

// Each table normal as the packed pair an MD3 vertex holds.
const std::array<uint16_t, 256>& PackedNormalTable() {
  static const std::array<uint16_t, 256> packed = [] {
    std::array<uint16_t, 256> table{};
    for (std::size_t i = 0; i < table.size(); ++i) table[i] = TMD3::EncodeNormal(NormalTable()[i]);
    return table;
  }();
  return packed;
}

// What each offset byte moves a coordinate by, in 1/64 units on the grid.
const std::array<int32_t, 256>& GridOffsets() {
  static const std::array<int32_t, 256> offsets = [] {
    constexpr double kGridSteps = kMDCOffsetStep / kMD3VertexScale; // 3.2: never halfway between two steps
    std::array<int32_t, 256> table{};
    for (std::size_t b = 0; b < table.size(); ++b)
      table[b] = static_cast<int32_t>(std::lround((static_cast<int>(b) - kMDCOffsetZero) * kGridSteps));
    return table;
  }();
  return offsets;
}

// The rule of a compressed vertex with its tables at hand: a model of many
// frames decodes every vertex of each, so nothing is worked out per vertex.
class TVertexDecoder {
public:
  TMD3Vertex operator()(const TMD3Vertex& base, uint32_t word) const {
    return {Move(base.x, word & 0xFF), Move(base.y, (word >> 8) & 0xFF), Move(base.z, (word >> 16) & 0xFF),
            FNormals[word >> 24]};
  }

private:
  int16_t Move(int16_t base, uint32_t offsetByte) const {
    const int32_t moved = base + FOffsets[offsetByte];
    return static_cast<int16_t>(std::clamp(moved, int32_t{-32768}, int32_t{32767}));
  }

  const std::array<int32_t, 256>& FOffsets = GridOffsets();
  const std::array<uint16_t, 256>& FNormals = PackedNormalTable();
};

TMD3Vec3f Vector(double x, double y, double z) {
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

// Takes count records of size bytes from what decoding may still allocate.
bool TakeDecoded(uint64_t& decodedLeft, uint64_t count, uint64_t size) {
  if (count > decodedLeft / size) return false;
  decodedLeft -= count * size;
  return true;
}

} // namespace

TMD3Normal MDCNormal(uint8_t index) {
  return NormalTable()[index];
}

TMD3Vertex DecodeMDCVertex(const TMD3Vertex& base, uint32_t word) {
  return TVertexDecoder()(base, word);
}

TMD3Tag DecodeMDCTag(const TMDCTag& stored, const char (&name)[64]) {
  TMD3Tag tag{};
  std::memcpy(tag.Name, name, sizeof tag.Name);
  tag.Origin = {stored.Xyz[0] * kMD3VertexScale, stored.Xyz[1] * kMD3VertexScale, stored.Xyz[2] * kMD3VertexScale};
  const double p = stored.Angles[0] * kMDCAngleStep * kDegree;
  const double y = stored.Angles[1] * kMDCAngleStep * kDegree;
  const double r = stored.Angles[2] * kMDCAngleStep * kDegree;
  const double sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y), sr = std::sin(r),
               cr = std::cos(r);
  tag.Axis[0] = Vector(cp * cy, cp * sy, -sp);                                    // forward
  tag.Axis[1] = Vector(sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp);   // left: the negated right
  tag.Axis[2] = Vector(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp);   // up
  return tag;
}

// ---------------------------------------------------------------------------
// Loading

bool TMD3::ReadCompressedModel(TMD3Reader& file) {
  TMDCFileHeader header{};
  if (!ReadCompressedHeader(file, header)) return Refuse("the file is shorter than a compressed model header");
  ShowHeaderCounts();
  if (!ReadFrames(file)) return RefuseSection("the frames");
  ListFrames();
  const uint64_t size = file.Size();
  uint64_t decodedLeft = size > UINT64_MAX / kMDCMaxExpansion ? UINT64_MAX : size * kMDCMaxExpansion;
  if (!ReadCompressedTags(file, header, decodedLeft)) return RefuseSection("the tags");
  ListTags();
  AddOriginPivot();
  if (!ReadCompressedSurfaces(file, header.OfsSurfaces, decodedLeft)) return RefuseSection("the surfaces");
  ListSurfaces();
  // The offsets of the MD3 the model is now, as a save would write it.
  UpdateOffsets();
  return true;
}

// The header, and the MD3 header the rest of the program sees.
bool TMD3::ReadCompressedHeader(TMD3Reader& file, TMDCFileHeader& header) {
  if (!file.Claim(0, 1, sizeof header) || !file.ReadAt(0, &header, sizeof header)) return false;
  std::copy_n(kMD3Ident, sizeof kMD3Ident, Header.Ident);
  Header.Version = kMD3Version;
  std::memcpy(Header.Name, header.Name, sizeof Header.Name);
  Header.Flags = header.Flags;
  Header.NumFrames = header.NumFrames;
  Header.NumTags = header.NumTags;
  Header.NumSurfaces = header.NumSurfaces;
  Header.NumSkins = header.NumSkins;
  Header.OfsFrames = header.OfsFrames; // the frames are MD3 frame records
  std::copy_n(header.Ident, sizeof header.Ident, FileIdent);
  FileVersion = header.Version;
  return true;
}

// The names once, the compressed tags of every frame, decoded frame-major.
bool TMD3::ReadCompressedTags(TMD3Reader& file, const TMDCFileHeader& header, uint64_t& decodedLeft) {
  if (Header.NumTags == 0) return true;
  std::vector<TMDCTagName> names;
  std::vector<TMDCTag> tags;
  if (!file.ReadBlock(header.OfsTagNames, Header.NumTags, names)) return false;
  if (!file.ReadBlock(header.OfsTags, uint64_t{Header.NumFrames} * Header.NumTags, tags)) return false;
  if (!TakeDecoded(decodedLeft, tags.size(), sizeof(TMD3Tag)))
    return Refuse("it would decode to more than " + std::to_string(kMDCMaxExpansion) + " times its size");
  Header.Tags.resize(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) Header.Tags[i] = DecodeMDCTag(tags[i], names[i % names.size()].Name);
  return true;
}

bool TMD3::ReadCompressedSurfaces(TMD3Reader& file, uint64_t first, uint64_t& decodedLeft) {
  if (!file.Claim(first, Header.NumSurfaces, sizeof(TMDCSurfaceHeader))) return false;
  Header.Surfaces.resize(Header.NumSurfaces);
  uint64_t start = first;
  for (TSurface& surface : Header.Surfaces) {
    uint64_t next = 0;
    if (!ReadCompressedSurface(file, surface, start, decodedLeft, next)) return false;
    start = next;
  }
  return true;
}

bool TMD3::ReadCompressedSurface(TMD3Reader& file, TSurface& surface, uint64_t start, uint64_t& decodedLeft,
                                 uint64_t& next) {
  // The header (its bytes were claimed with the surface count), held as the
  // MD3 surface header with one vertex frame per model frame.
  TMDCSurfaceHeader header{};
  if (!file.ReadAt(start, &header, sizeof header)) return false;
  next = start + header.OfsEnd;
  std::copy_n(kMD3Ident, sizeof kMD3Ident, surface.Ident);
  std::memcpy(surface.Name, header.Name, sizeof surface.Name);
  surface.Flags = header.Flags;
  surface.NumFrames = Header.NumFrames;
  surface.NumShaders = header.NumShaders;
  surface.NumVerts = header.NumVerts;
  surface.NumTriangles = header.NumTriangles;
  surface.OfsShaders = header.OfsShaders;
  surface.OfsTriangles = header.OfsTriangles;
  surface.OfsTexCoords = header.OfsSt;
  if (!ReadSurfaceElements(file, surface, start)) return false;
  // Until UpdateOffsets lays the MD3 out, equal offsets: its usual order.
  surface.OfsShaders = surface.OfsTriangles = surface.OfsTexCoords = surface.OfsVertices = 0;

  const uint64_t verts = header.NumVerts;
  std::vector<TMD3Vertex> base;
  std::vector<uint32_t> compressed;
  std::vector<int16_t> baseOfFrame, compOfFrame;
  if (!file.ReadBlock(start + header.OfsXyzNormals, verts * header.NumBaseFrames, base) ||
      !file.ReadBlock(start + header.OfsXyzCompressed, verts * header.NumCompFrames, compressed) ||
      !file.ReadBlock(start + header.OfsFrameBaseFrames, Header.NumFrames, baseOfFrame) ||
      !file.ReadBlock(start + header.OfsFrameCompFrames, Header.NumFrames, compOfFrame))
    return RefuseSection("the vertices of " + SurfaceName(surface));

  // Every frame starts from a stored base frame and takes its offsets from a
  // stored compressed block, or none.
  for (uint64_t f = 0; f < Header.NumFrames; ++f) {
    const int baseFrame = baseOfFrame[f], compFrame = compOfFrame[f];
    if (baseFrame < 0 || static_cast<uint64_t>(baseFrame) >= header.NumBaseFrames)
      return Refuse("frame " + std::to_string(f) + " of " + SurfaceName(surface) + " names a base frame it does not hold");
    if (compFrame != kMDCNoCompFrame && (compFrame < 0 || static_cast<uint64_t>(compFrame) >= header.NumCompFrames))
      return Refuse("frame " + std::to_string(f) + " of " + SurfaceName(surface) +
                    " names a compressed frame it does not hold");
  }

  if (!TakeDecoded(decodedLeft, Header.NumFrames * verts, sizeof(TMD3Vertex)))
    return Refuse("it would decode to more than " + std::to_string(kMDCMaxExpansion) + " times its size");
  surface.Vertices.resize(static_cast<std::size_t>(Header.NumFrames * verts));
  const TVertexDecoder decode;
  for (uint64_t f = 0; f < Header.NumFrames; ++f) {
    const int baseFrame = baseOfFrame[f], compFrame = compOfFrame[f];
    const TMD3Vertex* from = base.data() + baseFrame * verts;
    TMD3Vertex* to = surface.Vertices.data() + f * verts;
    if (compFrame == kMDCNoCompFrame) {
      std::copy_n(from, verts, to);
      continue;
    }
    const uint32_t* words = compressed.data() + compFrame * verts;
    for (uint64_t v = 0; v < verts; ++v) to[v] = decode(from[v], words[v]);
  }
  return true;
}
