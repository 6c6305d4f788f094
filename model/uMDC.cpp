// Reading the compressed form into the model's MD3 records: the same steps,
// checks and list lines as an MD3 load, with the tags and the frames of each
// surface decoded on the way.

#include "model/uMDC.h"

#include "model/GameLimits.h"
#include "model/MD3Files.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numbers>

namespace {

// The engine whose loader compressed models are written for.
const TEngineRules& MDCGame() { return RulesOf(TEngine::EnemyTerritory); }

// Tags of all frames together, as many as the game's frames of its most
// tags. Each 12-byte compressed tag becomes a 112-byte one and lines on the
// pages, so a forged file of many tags is refused before any is read.
uint64_t MostMDCTags() { return uint64_t{GameLimits(MDCGame()).Frames} * GameLimits(MDCGame()).Tags; }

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

void DecodeMDCFrames(const TMDCStoredSurface& stored, TMD3Vertex* frames) {
  const uint64_t verts = stored.NumVerts;
  const TVertexDecoder decode;
  for (std::size_t f = 0; f < stored.BaseOfFrame.size(); ++f) {
    const TMD3Vertex* from = stored.BaseFrames.data() + static_cast<uint64_t>(stored.BaseOfFrame[f]) * verts;
    TMD3Vertex* to = frames + f * verts;
    const int compFrame = stored.CompOfFrame[f];
    if (stored.NumCompFrames == 0 || compFrame < 0) {
      std::copy_n(from, verts, to);
      continue;
    }
    const uint32_t* words = stored.CompFrames.data() + static_cast<uint64_t>(compFrame) * verts;
    for (uint64_t v = 0; v < verts; ++v) to[v] = decode(from[v], words[v]);
  }
}

namespace {

// One table entry for each packed MD3 normal: the nearest, found once.
const std::array<uint8_t, 65536>& NearestNormals() {
  static const std::array<uint8_t, 65536> table = [] {
    std::array<uint8_t, 65536> nearest{};
    const std::array<TMD3Normal, 256>& normals = NormalTable();
    for (uint32_t packed = 0; packed < nearest.size(); ++packed) {
      const TMD3Normal n = TMD3::DecodeNormal(static_cast<uint16_t>(packed));
      float best = -2;
      for (std::size_t i = 0; i < normals.size(); ++i) {
        const float dot = n.x * normals[i].x + n.y * normals[i].y + n.z * normals[i].z;
        if (dot > best) {
          best = dot;
          nearest[packed] = static_cast<uint8_t>(i);
        }
      }
    }
    return nearest;
  }();
  return table;
}

// The offset byte nearest to each move of -kMDCMostOffset ... kMDCMostOffset.
const std::array<uint8_t, 2 * kMDCMostOffset + 1>& OffsetBytes() {
  static const std::array<uint8_t, 2 * kMDCMostOffset + 1> table = [] {
    constexpr double kGridSteps = kMDCOffsetStep / kMD3VertexScale;
    std::array<uint8_t, 2 * kMDCMostOffset + 1> bytes{};
    for (int move = -kMDCMostOffset; move <= kMDCMostOffset; ++move)
      bytes[static_cast<std::size_t>(move + kMDCMostOffset)] =
          static_cast<uint8_t>(kMDCOffsetZero + std::lround(move / kGridSteps));
    return bytes;
  }();
  return table;
}

double Degrees(double radians) {
  return radians / kDegree;
}

bool ToShort(double value, int16_t& out) {
  if (!(std::abs(value) <= 32767)) return false; // NaN too
  out = static_cast<int16_t>(std::lround(value));
  return true;
}

} // namespace

uint8_t NearestMDCNormal(uint16_t packed) {
  return NearestNormals()[packed];
}

bool CompressMDCVertex(const TMD3Vertex& base, const TMD3Vertex& vertex, uint32_t& word) {
  const std::array<uint8_t, 2 * kMDCMostOffset + 1>& bytes = OffsetBytes();
  const int moves[3] = {vertex.x - base.x, vertex.y - base.y, vertex.z - base.z};
  uint32_t packed = uint32_t{NearestNormals()[vertex.Normal]} << 24;
  for (int axis = 0; axis < 3; ++axis) {
    if (moves[axis] < -kMDCMostOffset || moves[axis] > kMDCMostOffset) return false;
    packed |= uint32_t{bytes[static_cast<std::size_t>(moves[axis] + kMDCMostOffset)]} << (8 * axis);
  }
  word = packed;
  return true;
}

bool CompressMDCTag(const TMD3Tag& tag, TMDCTag& compressed) {
  const float origin[3] = {tag.Origin.x, tag.Origin.y, tag.Origin.z};
  for (int axis = 0; axis < 3; ++axis)
    if (!ToShort(origin[axis] / kMD3VertexScale, compressed.Xyz[axis])) return false;
  // The angles DecodeMDCTag turns into these axes: pitch from forward's
  // height, yaw from its heading, roll from the heights of left and up;
  // looking straight up or down, yaw is 0 and roll comes from left and up.
  const TMD3Vec3f& forward = tag.Axis[0];
  const TMD3Vec3f& left = tag.Axis[1];
  const TMD3Vec3f& up = tag.Axis[2];
  const double pitch = -std::asin(std::clamp(static_cast<double>(forward.z), -1.0, 1.0));
  double yaw = 0, roll = 0;
  if (std::hypot(forward.x, forward.y) > 1e-6) {
    yaw = std::atan2(forward.y, forward.x);
    roll = std::atan2(left.z, up.z);
  } else {
    roll = std::atan2(-up.y, left.y);
  }
  const double angles[3] = {pitch, yaw, roll};
  for (int i = 0; i < 3; ++i)
    if (!ToShort(Degrees(angles[i]) / kMDCAngleStep, compressed.Angles[i])) compressed.Angles[i] = 0;
  return true;
}

// ---------------------------------------------------------------------------
// Loading

bool TMD3::ReadCompressedModel(TMD3Reader& file) {
  TMDCFileHeader header{};
  if (!ReadCompressedHeader(file, header)) return Refuse("the file is shorter than a compressed model header");
  // As the game reads them.
  if (header.Version != kMDCVersion)
    return Refuse("it is version " + std::to_string(header.Version) + "; compressed models are version " +
                  std::to_string(kMDCVersion));
  if (header.NumFrames == 0) return Refuse("it has no frames");
  if (uint64_t{header.NumFrames} * header.NumTags > MostMDCTags())
    return Refuse("it holds " + std::to_string(uint64_t{header.NumFrames} * header.NumTags) +
                  " tags; a compressed model holds at most " + std::to_string(MostMDCTags()));
  ShowHeaderCounts();
  if (!ReadFrames(file)) return RefuseSection("the frames");
  ListFrames();
  const uint64_t size = file.Size();
  uint64_t decodedLeft = size > UINT64_MAX / kMDCMaxExpansion ? UINT64_MAX : size * kMDCMaxExpansion;
  FStoredMDC = std::make_shared<TMDCStored>();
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
  std::vector<TMDCTag>& tags = FStoredMDC->Tags;
  if (!file.ReadBlock(header.OfsTagNames, Header.NumTags, names)) return false;
  if (!file.ReadBlock(header.OfsTags, uint64_t{Header.NumFrames} * Header.NumTags, tags)) return false;
  if (!TakeDecoded(decodedLeft, tags.size(), sizeof(TMD3Tag)))
    return Refuse("it would decode to more than " + std::to_string(kMDCMaxExpansion) + " times its size");
  FStoredMDC->NumTags = Header.NumTags;
  Header.Tags.resize(tags.size());
  for (std::size_t i = 0; i < tags.size(); ++i) Header.Tags[i] = DecodeMDCTag(tags[i], names[i % names.size()].Name);
  return true;
}

bool TMD3::ReadCompressedSurfaces(TMD3Reader& file, uint64_t first, uint64_t& decodedLeft) {
  if (!file.Claim(first, Header.NumSurfaces, sizeof(TMDCSurfaceHeader))) return false;
  Header.Surfaces.resize(Header.NumSurfaces);
  FStoredMDC->Surfaces.resize(Header.NumSurfaces);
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

  TMDCStoredSurface& stored = FStoredMDC->Surfaces[static_cast<std::size_t>(&surface - Header.Surfaces.data())];
  std::copy_n(header.Ident, sizeof header.Ident, stored.Ident);
  stored.NumVerts = header.NumVerts;
  stored.NumBaseFrames = header.NumBaseFrames;
  stored.NumCompFrames = header.NumCompFrames;
  const uint64_t verts = header.NumVerts;
  if (!file.ReadBlock(start + header.OfsXyzNormals, verts * header.NumBaseFrames, stored.BaseFrames) ||
      !file.ReadBlock(start + header.OfsXyzCompressed, verts * header.NumCompFrames, stored.CompFrames) ||
      !file.ReadBlock(start + header.OfsFrameBaseFrames, Header.NumFrames, stored.BaseOfFrame) ||
      !file.ReadBlock(start + header.OfsFrameCompFrames, Header.NumFrames, stored.CompOfFrame))
    return RefuseSection("the vertices of " + SurfaceName(surface));

  // Every frame starts from a stored base frame and takes its offsets from a
  // stored compressed block, or none.
  for (uint64_t f = 0; f < Header.NumFrames; ++f) {
    const int baseFrame = stored.BaseOfFrame[f], compFrame = stored.CompOfFrame[f];
    if (baseFrame < 0 || static_cast<uint64_t>(baseFrame) >= header.NumBaseFrames)
      return Refuse("frame " + std::to_string(f) + " of " + SurfaceName(surface) + " names a base frame it does not hold");
    if (header.NumCompFrames > 0 && compFrame >= 0 && static_cast<uint64_t>(compFrame) >= header.NumCompFrames)
      return Refuse("frame " + std::to_string(f) + " of " + SurfaceName(surface) +
                    " names a compressed frame it does not hold");
  }

  if (!TakeDecoded(decodedLeft, Header.NumFrames * verts, sizeof(TMD3Vertex)))
    return Refuse("it would decode to more than " + std::to_string(kMDCMaxExpansion) + " times its size");
  surface.Vertices.resize(static_cast<std::size_t>(Header.NumFrames * verts));
  DecodeMDCFrames(stored, surface.Vertices.data());
  return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

[[noreturn]] void RefuseToWrite(const std::string& path, const std::string& reason) {
  RaiseFileError("write", path, reason);
}

// The game's limits on what it reads, checked before anything is written.
void CheckCompressible(const THeader& header, const std::string& path) {
  if (header.NumFrames == 0) RefuseToWrite(path, "The game reads no compressed model without frames");
  if (header.NumFrames > kMDCMostFrames)
    RefuseToWrite(path, "A compressed model holds at most " + std::to_string(kMDCMostFrames) + " frames, not " +
                            std::to_string(header.NumFrames));
  if (uint64_t{header.NumFrames} * header.NumTags > MostMDCTags())
    RefuseToWrite(path, "A compressed model holds at most " + std::to_string(MostMDCTags()) + " tags in all frames, not " +
                            std::to_string(uint64_t{header.NumFrames} * header.NumTags));
  const TEngineRules& game = MDCGame();
  for (const TSurface& surface : header.Surfaces) {
    const std::string name = "Surface \"" + NameFromField(surface.Name) + "\"";
    if (surface.NumVerts > game.LoadedVerticesPerSurface)
      RefuseToWrite(path, name + " has " + std::to_string(surface.NumVerts) + " vertices; the game reads at most " +
                              std::to_string(game.LoadedVerticesPerSurface));
    if (surface.NumTriangles > game.LoadedTrianglesPerSurface)
      RefuseToWrite(path, name + " has " + std::to_string(surface.NumTriangles) +
                              " triangles; the game reads at most " + std::to_string(game.LoadedTrianglesPerSurface));
  }
}

// A surface's frames as stored vertices from its MD3 ones; base: the base
// frames, chosen for the whole model.
TMDCStoredSurface CompressSurface(const TSurface& surface, const std::vector<uint32_t>& base) {
  TMDCStoredSurface stored;
  std::copy_n(kMDCSurfaceIdent, sizeof kMDCSurfaceIdent, stored.Ident);
  const uint64_t verts = surface.NumVerts;
  stored.NumVerts = surface.NumVerts;
  stored.NumBaseFrames = static_cast<uint32_t>(base.size());
  stored.NumCompFrames = surface.NumFrames - stored.NumBaseFrames;
  stored.BaseFrames.reserve(verts * stored.NumBaseFrames);
  stored.CompFrames.resize(verts * stored.NumCompFrames);
  stored.BaseOfFrame.resize(surface.NumFrames);
  stored.CompOfFrame.resize(surface.NumFrames);
  std::size_t next = 0;     // the next base frame
  uint32_t comp = 0;        // the next compressed block
  for (uint32_t f = 0; f < surface.NumFrames; ++f) {
    const TMD3Vertex* frame = surface.Vertices.data() + f * verts;
    if (next < base.size() && base[next] == f) {
      stored.BaseFrames.insert(stored.BaseFrames.end(), frame, frame + verts);
      stored.BaseOfFrame[f] = static_cast<int16_t>(next++);
      stored.CompOfFrame[f] = kMDCNoCompFrame;
      continue;
    }
    const TMD3Vertex* from = surface.Vertices.data() + uint64_t{base[next - 1]} * verts;
    uint32_t* words = stored.CompFrames.data() + uint64_t{comp} * verts;
    for (uint64_t v = 0; v < verts; ++v) CompressMDCVertex(from[v], frame[v], words[v]);
    stored.BaseOfFrame[f] = static_cast<int16_t>(next - 1);
    stored.CompOfFrame[f] = static_cast<int16_t>(comp++);
  }
  return stored;
}

bool FitsCompressed(const TSurface& surface, uint32_t frame, uint32_t base) {
  const uint64_t verts = surface.NumVerts;
  const TMD3Vertex* from = surface.Vertices.data() + base * verts;
  const TMD3Vertex* to = surface.Vertices.data() + frame * verts;
  uint32_t word = 0;
  for (uint64_t v = 0; v < verts; ++v)
    if (!CompressMDCVertex(from[v], to[v], word)) return false;
  return true;
}

// The stored form of a surface when it still decodes to the surface's frames.
const TMDCStoredSurface* Unchanged(const TMDCStored* stored, std::size_t index, const TSurface& surface) {
  if (stored == nullptr || index >= stored->Surfaces.size()) return nullptr;
  const TMDCStoredSurface& kept = stored->Surfaces[index];
  if (kept.NumVerts != surface.NumVerts || kept.BaseOfFrame.size() != surface.NumFrames) return nullptr;
  std::vector<TMD3Vertex> frames(surface.Vertices.size());
  DecodeMDCFrames(kept, frames.data());
  const bool same = std::memcmp(frames.data(), surface.Vertices.data(), frames.size() * sizeof(TMD3Vertex)) == 0;
  return same ? &kept : nullptr;
}

} // namespace

void TMD3::SaveCompressedToFile(const std::string& path) {
  CheckCompressible(Header, path);
  const uint32_t frames = Header.NumFrames, tagCount = Header.NumTags;

  // The tags: as read while they decode to the model's tags, else compressed.
  std::vector<TMDCTag> tags(Header.Tags.size());
  for (uint32_t f = 0; f < frames; ++f)
    for (uint32_t k = 0; k < tagCount; ++k) {
      const TMD3Tag& tag = Header.Tags[uint64_t{f} * tagCount + k];
      TMDCTag& out = tags[uint64_t{f} * tagCount + k];
      if (FStoredMDC && k < FStoredMDC->NumTags && uint64_t{f} * FStoredMDC->NumTags + k < FStoredMDC->Tags.size()) {
        const TMDCTag& kept = FStoredMDC->Tags[uint64_t{f} * FStoredMDC->NumTags + k];
        const TMD3Tag decoded = DecodeMDCTag(kept, tag.Name);
        if (std::memcmp(&decoded, &tag, sizeof tag) == 0) {
          out = kept;
          continue;
        }
      }
      if (!CompressMDCTag(tag, out))
        RefuseToWrite(path, "Tag \"" + NameFromField(tag.Name) + "\" of frame " + std::to_string(f) +
                                " lies beyond what a compressed tag holds (512 units from the origin)");
    }

  // The surfaces: as read while unchanged; the others share base frames, so
  // that surfaces meeting at an edge move alike: frame 0, and each frame
  // that some surface cannot reach from the last one by compressed moves.
  std::vector<TMDCStoredSurface> surfaces(Header.Surfaces.size());
  std::vector<const TSurface*> changed;
  for (std::size_t i = 0; i < Header.Surfaces.size(); ++i) {
    if (const TMDCStoredSurface* kept = Unchanged(FStoredMDC.get(), i, Header.Surfaces[i]))
      surfaces[i] = *kept;
    else
      changed.push_back(&Header.Surfaces[i]);
  }
  std::vector<uint32_t> base{0};
  for (uint32_t f = 1; f < frames && !changed.empty(); ++f)
    if (!std::all_of(changed.begin(), changed.end(),
                     [&](const TSurface* surface) { return FitsCompressed(*surface, f, base.back()); }))
      base.push_back(f);
  for (std::size_t i = 0; i < Header.Surfaces.size(); ++i)
    if (std::find(changed.begin(), changed.end(), &Header.Surfaces[i]) != changed.end())
      surfaces[i] = CompressSurface(Header.Surfaces[i], base);

  // The layout of the game's tools: header, frames, tag names, tags, then
  // each surface: its header, triangles, shaders, texture coordinates, base
  // frames, compressed frames, each frame's base frame and compressed block.
  TMDCFileHeader header{};
  std::copy_n(kMDCIdent, sizeof kMDCIdent, header.Ident);
  header.Version = kMDCVersion;
  std::memcpy(header.Name, Header.Name, sizeof header.Name);
  header.Flags = Header.Flags;
  header.NumFrames = frames;
  header.NumTags = tagCount;
  header.NumSurfaces = static_cast<uint32_t>(Header.Surfaces.size());
  header.NumSkins = Header.NumSkins;
  uint64_t at = sizeof header;
  header.OfsFrames = static_cast<uint32_t>(at);
  at += uint64_t{frames} * sizeof(TMD3Frame);
  header.OfsTagNames = static_cast<uint32_t>(at);
  at += uint64_t{tagCount} * sizeof(TMDCTagName);
  header.OfsTags = static_cast<uint32_t>(at);
  at += tags.size() * sizeof(TMDCTag);
  header.OfsSurfaces = static_cast<uint32_t>(at);
  std::vector<TMDCSurfaceHeader> surfaceHeaders(surfaces.size());
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const TSurface& surface = Header.Surfaces[i];
    const TMDCStoredSurface& stored = surfaces[i];
    TMDCSurfaceHeader& s = surfaceHeaders[i];
    std::copy_n(stored.Ident, sizeof s.Ident, s.Ident);
    std::memcpy(s.Name, surface.Name, sizeof s.Name);
    s.Flags = surface.Flags;
    s.NumCompFrames = stored.NumCompFrames;
    s.NumBaseFrames = stored.NumBaseFrames;
    s.NumShaders = surface.NumShaders;
    s.NumVerts = surface.NumVerts;
    s.NumTriangles = surface.NumTriangles;
    uint64_t offset = sizeof s;
    const auto place = [&offset](uint32_t& field, uint64_t bytes) {
      field = static_cast<uint32_t>(std::min<uint64_t>(offset, UINT32_MAX));
      offset += bytes;
    };
    place(s.OfsTriangles, surface.Triangles.size() * sizeof(TMD3Triangle));
    place(s.OfsShaders, surface.Shaders.size() * sizeof(TMD3Shader));
    place(s.OfsSt, surface.TexCoords.size() * sizeof(TMD3TexCoord));
    place(s.OfsXyzNormals, stored.BaseFrames.size() * sizeof(TMD3Vertex));
    place(s.OfsXyzCompressed, stored.CompFrames.size() * sizeof(uint32_t));
    place(s.OfsFrameBaseFrames, stored.BaseOfFrame.size() * sizeof(int16_t));
    place(s.OfsFrameCompFrames, stored.CompOfFrame.size() * sizeof(int16_t));
    place(s.OfsEnd, 0);
    at += offset;
  }
  // The game reads offsets as signed 32-bit numbers.
  if (at > INT32_MAX) RaiseFileError("write", path, EFBIG);
  header.OfsEnd = static_cast<uint32_t>(at);

  TMD3Writer file(path);
  file.Write(&header, sizeof header);
  file.WriteBlock(Header.Frames);
  std::vector<TMDCTagName> names(tagCount);
  for (uint32_t k = 0; k < tagCount; ++k) std::memcpy(names[k].Name, Header.Tags[k].Name, sizeof names[k].Name);
  file.WriteBlock(names);
  file.WriteBlock(tags);
  for (std::size_t i = 0; i < surfaces.size(); ++i) {
    const TSurface& surface = Header.Surfaces[i];
    file.Write(&surfaceHeaders[i], sizeof surfaceHeaders[i]);
    file.WriteBlock(surface.Triangles);
    file.WriteBlock(surface.Shaders);
    file.WriteBlock(FileTexCoords(surface));
    file.WriteBlock(surfaces[i].BaseFrames);
    file.WriteBlock(surfaces[i].CompFrames);
    file.WriteBlock(surfaces[i].BaseOfFrame);
    file.WriteBlock(surfaces[i].CompOfFrame);
  }
  file.Commit();
}
