/*
 * Turns the MD3 model held in Source into the bytes of an MDC file. Encode first decides for each
 * surface and frame whether the vertices are stored whole, shared with an earlier frame or packed
 * as offsets; LayoutOf then derives every position from the sizes of those results, and Build
 * writes the records in that same order. Layout and Build both encode from scratch, so their
 * positions agree only while the builder's fields stay unchanged between the two calls. A section
 * added or moved must change in the layout functions and in Build together.
 */
#include "tests/support/MdcBuilder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

namespace {

// The record's memory goes out as it is, so T must be trivially copyable and laid out exactly as
// the file wants it, byte order included.
template <typename T>
void Append(std::string& out, const T& record) {
  out.append(reinterpret_cast<const char*>(&record), sizeof record);
}

template <typename T>
void AppendAll(std::string& out, const std::vector<T>& records) {
  out.append(reinterpret_cast<const char*>(records.data()), records.size() * sizeof(T));
}

constexpr double kRadian = 180.0 / std::numbers::pi;

// The index of the table normal nearest to a packed MD3 normal.
uint32_t NearestNormal(uint16_t packed) {
  const TMD3Normal n = TMD3::DecodeNormal(packed);
  uint32_t best = 0;
  // The dot product of two unit vectors is not below -1, so entry 0 replaces this start value at
  // once and best is a real match from then on.
  float bestDot = -2;
  for (uint32_t i = 0; i < 256; ++i) {
    const TMD3Normal t = MDCNormal(static_cast<uint8_t>(i));
    const float dot = n.x * t.x + n.y * t.y + n.z * t.z;
    // The larger the dot product, the smaller the angle between the two normals. With the strict
    // comparison the lowest index wins a tie.
    if (dot > bestDot) {
      bestDot = dot;
      best = i;
    }
  }
  return best;
}

// The offset byte that moves base nearest to wanted (1/64 units), or -1 when
// no byte reaches it.
int OffsetByte(int16_t base, int16_t wanted) {
  // The difference is taken as int, so two far apart int16_t values cannot overflow it. The vertex
  // scale turns it into model units, the division into whole offset steps, rounded to the nearest.
  const long steps = std::lround((wanted - base) * kMD3VertexScale / kMDCOffsetStep);
  const long byte = steps + kMDCOffsetZero;
  return byte < 0 || byte > 255 ? -1 : static_cast<int>(byte);
}

// One surface's frames as the compressed form stores them.
struct TEncodedSurface {
  std::vector<TMD3Vertex> Base;
  std::vector<uint32_t> Compressed;
  std::vector<int16_t> BaseOfFrame, CompOfFrame;
  uint32_t NumBaseFrames = 0, NumCompFrames = 0;
};

bool SameVertex(const TMD3Vertex& a, const TMD3Vertex& b) {
  return a.x == b.x && a.y == b.y && a.z == b.z && a.Normal == b.Normal;
}

// With BaseFrames {0, 2}, four frames, sharing off and all offsets in range, frames 0 and 2 become
// base frames 0 and 1, and frames 1 and 3 become compressed blocks 0 and 1. BaseOfFrame is then 0,
// 0, 1, 1, and CompOfFrame is none, 0, none, 1. Both lists get one entry per frame on each path
// through the loop.
TEncodedSurface Encode(const TMd3SurfaceSpec& s, uint32_t frames, const TMdcBuilder& b) {
  TEncodedSurface out;
  const std::size_t verts = s.TexCoords.size();
  // -1 means that no base frame exists yet. It keeps mayCompress false for frame 0, which is
  // therefore stored whole even when BaseFrames does not name it.
  int16_t base = -1;
  uint32_t baseFrame = 0;
  for (uint32_t f = 0; f < frames; ++f) {
    const bool mayCompress = base >= 0 && !b.BaseFrames.contains(f);
    bool unchanged = mayCompress && b.ShareUnchangedFrames;
    // Compares with the current base frame, not with the frame just before. One differing position
    // or normal ends the loop and sends the frame on to compression.
    for (std::size_t v = 0; unchanged && v < verts; ++v) unchanged = SameVertex(s.VertexOf(baseFrame, v), s.VertexOf(f, v));
    if (unchanged) {
      out.BaseOfFrame.push_back(base);
      out.CompOfFrame.push_back(kMDCNoCompFrame);
      continue;
    }
    std::vector<uint32_t> words(verts);
    bool fits = mayCompress;
    // One vertex out of reach is enough to give up the whole frame. The words go to out.Compressed
    // only after the loop, so a failed attempt leaves nothing behind.
    for (std::size_t v = 0; fits && v < verts; ++v) {
      const TMD3Vertex& from = s.VertexOf(baseFrame, v);
      const TMD3Vertex& to = s.VertexOf(f, v);
      const int x = OffsetByte(from.x, to.x), y = OffsetByte(from.y, to.y), z = OffsetByte(from.z, to.z);
      fits = x >= 0 && y >= 0 && z >= 0;
      // x sits in the lowest byte and the normal's index in the highest: offsets 1, 2, 3 and
      // normal 4 give 0x04030201. A -1 would fill the word with ones, but fits is false by then
      // and the words are dropped.
      words[v] = uint32_t(x) | uint32_t(y) << 8 | uint32_t(z) << 16 | NearestNormal(to.Normal) << 24;
    }
    if (fits) {
      out.BaseOfFrame.push_back(base);
      out.CompOfFrame.push_back(static_cast<int16_t>(out.NumCompFrames++));
      out.Compressed.insert(out.Compressed.end(), words.begin(), words.end());
      continue;
    }
    // base counts the stored base frames, while baseFrame is the model's frame number that
    // VertexOf needs. In the example above, frame 2 sets base to 1 and baseFrame to 2.
    base = static_cast<int16_t>(out.NumBaseFrames++);
    baseFrame = f;
    out.BaseOfFrame.push_back(base);
    out.CompOfFrame.push_back(kMDCNoCompFrame);
    for (std::size_t v = 0; v < verts; ++v) out.Base.push_back(s.VertexOf(f, v));
  }
  return out;
}

// Offsets count from the surface's own header, and their order must be the order of the appends in
// Build. An empty section takes no bytes and so shares its offset with the section after it.
TMdcSurfaceLayout LayoutSurface(const TMd3SurfaceSpec& s, const TEncodedSurface& e, uint32_t frames) {
  TMdcSurfaceLayout layout;
  layout.NumBaseFrames = e.NumBaseFrames;
  layout.NumCompFrames = e.NumCompFrames;
  uint64_t position = sizeof(TMDCSurfaceHeader);
  const auto place = [&position](uint32_t& offset, uint64_t bytes) {
    offset = static_cast<uint32_t>(position);
    position += bytes;
  };
  place(layout.OfsShaders, s.Shaders.size() * sizeof(TMD3Shader));
  place(layout.OfsTriangles, s.Triangles.size() * sizeof(TMD3Triangle));
  place(layout.OfsSt, s.TexCoords.size() * sizeof(TMD3TexCoord));
  place(layout.OfsXyzNormals, e.Base.size() * sizeof(TMD3Vertex));
  place(layout.OfsXyzCompressed, e.Compressed.size() * sizeof(uint32_t));
  place(layout.OfsFrameBaseFrames, uint64_t{frames} * sizeof(int16_t));
  place(layout.OfsFrameCompFrames, uint64_t{frames} * sizeof(int16_t));
  layout.OfsEnd = static_cast<uint32_t>(position);
  return layout;
}

// The model's frame count applies to every surface here, whatever a surface's own NumFrames says,
// because the index lists need one entry for each frame of the model.
std::vector<TEncodedSurface> EncodeSurfaces(const TMdcBuilder& b) {
  std::vector<TEncodedSurface> surfaces;
  for (const TMd3SurfaceSpec& s : b.Source.Surfaces)
    surfaces.push_back(Encode(s, static_cast<uint32_t>(b.Source.Frames.size()), b));
  return surfaces;
}

TMdcLayout LayoutOf(const TMdcBuilder& b, const std::vector<TEncodedSurface>& encoded) {
  const uint64_t frames = b.Source.Frames.size(), tags = b.Source.Tags.size();
  TMdcLayout layout;
  uint64_t position = sizeof(TMDCFileHeader);
  layout.OfsFrames = static_cast<uint32_t>(position);
  position += frames * sizeof(TMD3Frame);
  layout.OfsTagNames = static_cast<uint32_t>(position);
  position += tags * sizeof(TMDCTagName);
  layout.OfsTags = static_cast<uint32_t>(position);
  position += frames * tags * sizeof(TMDCTag);
  layout.OfsSurfaces = static_cast<uint32_t>(position);
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    TMdcSurfaceLayout surface = LayoutSurface(b.Source.Surfaces[i], encoded[i], static_cast<uint32_t>(frames));
    // OfsEnd is also the surface's size, so adding it gives the start of the next surface, or the
    // end of the file after the last one.
    surface.Start = position;
    position += surface.OfsEnd;
    layout.Surfaces.push_back(surface);
  }
  layout.FileSize = position;
  return layout;
}

} // namespace

TMDCTag EncodeMDCTag(const TMD3Tag& tag) {
  // Rounds to the nearest step and holds the result in the int16_t range, so 40000 becomes 32767
  // instead of wrapping to a negative number.
  const auto fixed = [](double value) {
    return static_cast<int16_t>(std::clamp(std::lround(value), -32768L, 32767L));
  };
  const TMD3Vec3f &forward = tag.Axis[0], &left = tag.Axis[1], &up = tag.Axis[2];
  // The angles are read off the axes: for forward (0, 1, 0), left (-1, 0, 0) and up (0, 0, 1),
  // pitch and roll are 0 and yaw is 90 degrees. Pitch is positive when forward points down, hence
  // the minus sign.
  const double pitch = std::atan2(-forward.z, std::hypot(forward.x, forward.y));
  const double yaw = std::atan2(forward.y, forward.x);
  // left.z and up.z both carry the cosine of the pitch as a factor. It cancels in atan2, which
  // leaves the roll alone.
  const double roll = std::atan2(left.z, up.z);
  TMDCTag out{};
  out.Xyz[0] = fixed(tag.Origin.x / kMD3VertexScale);
  out.Xyz[1] = fixed(tag.Origin.y / kMD3VertexScale);
  out.Xyz[2] = fixed(tag.Origin.z / kMD3VertexScale);
  out.Angles[0] = fixed(pitch * kRadian / kMDCAngleStep);
  out.Angles[1] = fixed(yaw * kRadian / kMDCAngleStep);
  out.Angles[2] = fixed(roll * kRadian / kMDCAngleStep);
  return out;
}

TMdcLayout TMdcBuilder::Layout() const {
  return LayoutOf(*this, EncodeSurfaces(*this));
}

std::string TMdcBuilder::Build() const {
  // Encoded once and used for both the layout and the data, so the offsets in the headers fit the
  // bytes that follow.
  const std::vector<TEncodedSurface> encoded = EncodeSurfaces(*this);
  const TMdcLayout layout = LayoutOf(*this, encoded);
  const TMd3Builder& md3 = Source;
  const auto frames = static_cast<uint32_t>(md3.Frames.size());
  std::string out;

  TMDCFileHeader header{};
  std::memcpy(header.Ident, kMDCIdent, sizeof header.Ident);
  header.Version = Version;
  // The header starts zeroed, so a short name is padded with zero bytes; a name of the field's
  // size or longer is cut and leaves no zero byte.
  std::memcpy(header.Name, md3.Name.data(), std::min(md3.Name.size(), sizeof header.Name));
  header.Flags = md3.Flags;
  header.NumFrames = frames;
  header.NumTags = static_cast<uint32_t>(md3.Tags.size());
  header.NumSurfaces = static_cast<uint32_t>(md3.Surfaces.size());
  header.NumSkins = md3.NumSkins;
  header.OfsFrames = layout.OfsFrames;
  header.OfsTagNames = layout.OfsTagNames;
  header.OfsTags = layout.OfsTags;
  header.OfsSurfaces = layout.OfsSurfaces;
  header.OfsEnd = static_cast<uint32_t>(layout.FileSize);
  Append(out, header);

  for (uint32_t f = 0; f < frames; ++f) Append(out, md3.FrameRecord(f));
  for (std::size_t k = 0; k < md3.Tags.size(); ++k) {
    TMDCTagName name{};
    std::memcpy(name.Name, md3.TagRecord(0, k).Name, sizeof name.Name);
    Append(out, name);
  }
  // All tags of frame 0 come first, then those of frame 1: tag k of frame f is record f * NumTags
  // + k.
  for (uint32_t f = 0; f < frames; ++f)
    for (std::size_t k = 0; k < md3.Tags.size(); ++k) Append(out, EncodeMDCTag(md3.TagRecord(f, k)));

  for (std::size_t i = 0; i < md3.Surfaces.size(); ++i) {
    const TMd3SurfaceSpec& s = md3.Surfaces[i];
    const TEncodedSurface& e = encoded[i];
    const TMdcSurfaceLayout& l = layout.Surfaces[i];
    TMDCSurfaceHeader sh{};
    std::memcpy(sh.Ident, SurfaceIdent.data(), std::min<std::size_t>(4, SurfaceIdent.size()));
    std::memcpy(sh.Name, s.Name.data(), std::min(s.Name.size(), sizeof sh.Name));
    sh.Flags = s.Flags;
    sh.NumCompFrames = e.NumCompFrames;
    sh.NumBaseFrames = e.NumBaseFrames;
    sh.NumShaders = static_cast<uint32_t>(s.Shaders.size());
    sh.NumVerts = static_cast<uint32_t>(s.TexCoords.size());
    sh.NumTriangles = static_cast<uint32_t>(s.Triangles.size());
    sh.OfsTriangles = l.OfsTriangles;
    sh.OfsShaders = l.OfsShaders;
    sh.OfsSt = l.OfsSt;
    sh.OfsXyzNormals = l.OfsXyzNormals;
    sh.OfsXyzCompressed = l.OfsXyzCompressed;
    sh.OfsFrameBaseFrames = l.OfsFrameBaseFrames;
    sh.OfsFrameCompFrames = l.OfsFrameCompFrames;
    sh.OfsEnd = l.OfsEnd;
    Append(out, sh);
    AppendAll(out, s.ShaderRecords());
    AppendAll(out, s.Triangles);
    AppendAll(out, s.TexCoords);
    AppendAll(out, e.Base);
    AppendAll(out, e.Compressed);
    AppendAll(out, e.BaseOfFrame);
    AppendAll(out, e.CompOfFrame);
  }
  return out;
}

void TMdcBuilder::PatchI16(std::string& bytes, uint64_t position, int16_t value) {
  // Checked before the copy, so a refused patch changes nothing. In a string of 10 bytes, 8 is the
  // last position accepted.
  if (position + sizeof value > bytes.size()) throw std::out_of_range("PatchI16 past the end");
  std::memcpy(bytes.data() + position, &value, sizeof value);
}
