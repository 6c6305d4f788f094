/*
 * Turns a surface's stored frames into flat arrays ready to draw, and places a tag between two
 * frames. Load comes first: it fixes the vertex count, fills positions, normals, base coordinates
 * and triangles, then applies the deformations. TexCoords and Colours work from what Load left, so
 * they see the deformed shape and can be called once per stage. TagAt stands apart and reads the
 * model's tag table directly.
 */
#include "view/uSurfaceArrays.h"

#include "math/uCalc.h"
#include "view/uGameLight.h"

#include <algorithm>
#include <cmath>

namespace {

void Normalise(float* v) {
  const TVec3 unit = VectorNormalize(Vector(v[0], v[1], v[2]));
  v[0] = unit.x;
  v[1] = unit.y;
  v[2] = unit.z;
}

// Clamps to 0…1 and rounds to the nearest byte, so 0.5 gives 128 (127.5 rounded up).
uint8_t ColourByte(float c) {
  // NaN ends at 0 like anything below the range.
  return static_cast<uint8_t>(std::lround(255.0f * (c > 0 ? std::min(c, 1.0f) : 0.0f)));
}

// True when the frame's first count vertices lie in the table. With 100 vertices a frame, frame 2
// and count 80, the table must hold at least 280.
bool FrameHeld(const TSurface& surface, int32_t frame, std::size_t count) {
  return frame >= 0 && static_cast<uint32_t>(frame) < surface.NumFrames &&
         static_cast<std::size_t>(surface.NumVerts) * static_cast<std::size_t>(frame) + count <= surface.Vertices.size();
}

} // namespace

bool TSurfaceArrays::Load(const TSurface& surface, const TFramePose& pose, const TShaderEffects* effects, double time,
                          const TViewInModel& view) {
  // Emptied before any check, so a failed load leaves no vertices or triangles of the previous
  // surface.
  FCount = 0;
  FIndices.clear();
  if (pose.Frame < 0 || static_cast<uint32_t>(pose.Frame) >= surface.NumFrames) return false;
  const std::size_t frameStart = static_cast<std::size_t>(surface.NumVerts) * static_cast<std::size_t>(pose.Frame);
  // Keeps the subtraction below from wrapping round. A table of 250 vertices at 100 a frame leaves
  // frame 2 only 50.
  if (frameStart >= surface.Vertices.size()) return false;
  // The vertices every table holds: a vertex number beyond them is never read.
  FCount = std::min({static_cast<std::size_t>(surface.NumVerts), surface.Vertices.size() - frameStart,
                     surface.TexCoords.size()});
  // The order matters: the triangles are checked against FCount, and the deformations move the
  // loaded positions and may replace the triangle list.
  LoadFrame(surface, pose);
  LoadTriangles(surface);
  if (effects != nullptr) Deform(surface, *effects, time, view);
  return !FIndices.empty();
}

// Positions, normals and base texture coordinates. Between two frames the
// game blends positions and normals linearly and renormalises the normals.
void TSurfaceArrays::LoadFrame(const TSurface& surface, const TFramePose& pose) {
  FPositions.resize(3 * FCount);
  FNormals.resize(3 * FCount);
  FBaseSt.resize(2 * FCount);
  const TMD3Vertex* current = surface.Vertices.data() + static_cast<std::size_t>(surface.NumVerts) * pose.Frame;
  // The next frame must hold all FCount vertices; otherwise the current frame is shown unblended.
  // A fraction of 0 also skips the blend.
  const bool blend = pose.Fraction > 0 && FrameHeld(surface, pose.NextFrame, FCount);
  const TMD3Vertex* next =
      blend ? surface.Vertices.data() + static_cast<std::size_t>(surface.NumVerts) * pose.NextFrame : current;
  const float f = blend ? pose.Fraction : 0.0f;
  float* position = FPositions.data();
  float* normal = FNormals.data();
  for (std::size_t v = 0; v < FCount; ++v, position += 3, normal += 3) {
    const TMD3Vertex& a = current[v];
    const TMD3Normal na = TMD3::DecodeNormal(a.Normal);
    if (!blend) {
      position[0] = a.x * kMD3VertexScale;
      position[1] = a.y * kMD3VertexScale;
      position[2] = a.z * kMD3VertexScale;
      normal[0] = na.x;
      normal[1] = na.y;
      normal[2] = na.z;
      continue;
    }
    const TMD3Vertex& b = next[v];
    const TMD3Normal nb = TMD3::DecodeNormal(b.Normal);
    // Blended in stored units and scaled once at the end: 100 towards 200 at fraction 0.25 is 125
    // before scaling.
    position[0] = (a.x + (b.x - a.x) * f) * kMD3VertexScale;
    position[1] = (a.y + (b.y - a.y) * f) * kMD3VertexScale;
    position[2] = (a.z + (b.z - a.z) * f) * kMD3VertexScale;
    normal[0] = na.x + (nb.x - na.x) * f;
    normal[1] = na.y + (nb.y - na.y) * f;
    normal[2] = na.z + (nb.z - na.z) * f;
    // A blend of two unit normals is shorter than either: halfway between two at right angles the
    // length is about 0.71.
    Normalise(normal);
  }
  for (std::size_t v = 0; v < FCount; ++v) {
    FBaseSt[2 * v] = surface.TexCoords[v].s;
    FBaseSt[2 * v + 1] = surface.TexCoords[v].t;
  }
}

// The triangles whose three corners are among the vertices loaded.
void TSurfaceArrays::LoadTriangles(const TSurface& surface) {
  // The surface's count may exceed its table, so the smaller one bounds the loop.
  const std::size_t triangles = std::min<std::size_t>(surface.NumTriangles, surface.Triangles.size());
  for (std::size_t k = 0; k < triangles; ++k) {
    const auto& corners = surface.Triangles[k].Indexes;
    if (std::all_of(std::begin(corners), std::end(corners),
                    [this](int32_t v) { return v >= 0 && static_cast<std::size_t>(v) < FCount; }))
      FIndices.insert(FIndices.end(), std::begin(corners), std::end(corners));
  }
}

// The deformations run in the shader's order, each on the result of the one before. Neither sprite
// kind is handed the normals, which stay as they were.
void TSurfaceArrays::Deform(const TSurface& surface, const TShaderEffects& effects, double time,
                            const TViewInModel& view) {
  for (const TDeform& deform : effects.Deforms) {
    switch (deform.Kind) {
    case EDeform::AutoSprite: {
      // Every quad becomes a square facing the viewer, drawn as two
      // triangles of its own; a last incomplete quad is left out.
      AutoSprite(view.Left, view.Up, FPositions.data(), FBaseSt.data(), FCount);
      // The loaded triangles are dropped, since the quads are taken from vertex order alone, four
      // at a time. With 10 vertices, quads start at 0 and 4, and vertices 8 and 9 go undrawn.
      FIndices.clear();
      for (uint32_t q = 0; q + 4 <= FCount; q += 4) FIndices.insert(FIndices.end(), {q, q + 1, q + 3, q + 3, q + 1, q + 2});
      break;
    }
    case EDeform::AutoSprite2: {
      // The stored list tells which way each quad's edges run; its numbers
      // are only compared, never used to read.
      FStoredIndices.clear();
      const std::size_t triangles = std::min<std::size_t>(surface.NumTriangles, surface.Triangles.size());
      for (std::size_t k = 0; k < triangles; ++k)
        for (const int32_t v : surface.Triangles[k].Indexes) FStoredIndices.push_back(static_cast<uint32_t>(v));
      // Only positions are handed over for change; FIndices still holds the triangles to draw.
      AutoSprite2(view.Forward, FStoredIndices.data(), FStoredIndices.size() / 3, FPositions.data(), FCount);
      break;
    }
    default:
      ApplyDeform(deform, time, FPositions.data(), FNormals.data(), FBaseSt.data(), FCount);
      break;
    }
  }
}

// The pointer leads into this object's own arrays: use it before the next call or Load, which may
// overwrite or move them.
const float* TSurfaceArrays::TexCoords(const TTcGen& gen, const std::vector<TTcMod>& mods, double time,
                                       const TViewInModel& view) {
  if (gen.Kind == ETcGen::Base && mods.empty()) return FBaseSt.data();
  FSt.resize(2 * FCount);
  GenerateTexCoords(gen, view.Eye, FPositions.data(), FNormals.data(), FBaseSt.data(), FSt.data(), FCount);
  ApplyTcMods(mods, time, FPositions.data(), FSt.data(), FCount);
  // Back to t held flipped, as the images are stored.
  for (std::size_t v = 0; v < FCount; ++v) FSt[2 * v + 1] = 1.0f - FSt[2 * v + 1];
  return FSt.data();
}

// One buffer serves every stage, so a stage's colours must be used before the next call.
const uint8_t* TSurfaceArrays::Colours(const TVertexColouring& colouring) {
  FColours.resize(4 * FCount);
  uint8_t* colour = FColours.data();
  const uint8_t r = ColourByte(colouring.Rgb[0]), g = ColourByte(colouring.Rgb[1]), b = ColourByte(colouring.Rgb[2]);
  const uint8_t alpha = ColourByte(colouring.Alpha);
  for (std::size_t v = 0; v < FCount; ++v, colour += 4) {
    const float* p = &FPositions[3 * v];
    const float* n = &FNormals[3 * v];
    if (colouring.Diffuse != nullptr) {
      const TFloat3& l = colouring.TowardsLight;
      // The dot product of the normal and the direction towards the light is the cosine of the
      // angle between them, for unit vectors: 1 facing the light, 0 edge-on, negative when turned
      // away.
      const TRgbLevel rgb = colouring.Diffuse->At(n[0] * l[0] + n[1] * l[1] + n[2] * l[2]);
      std::copy(rgb.begin(), rgb.end(), colour);
    } else {
      colour[0] = r;
      colour[1] = g;
      colour[2] = b;
    }
    // Specular alpha depends on position and normal, so it is worked out per vertex, whichever way
    // rgb was chosen.
    colour[3] = colouring.Specular ? ColourByte(SpecularAlpha({p[0], p[1], p[2]}, {n[0], n[1], n[2]}, colouring.Eye))
                                   : alpha;
  }
  return FColours.data();
}

bool TagAt(const THeader& model, uint32_t k, const TFramePose& pose, TMD3Tag& tag) {
  // Tags are stored frame by frame: with 3 tags a frame, tag 1 of frame 2 is entry 7. The 64-bit
  // product cannot overflow, but a negative frame must be ruled out before the call.
  const auto index = [&](int32_t frame) { return static_cast<uint64_t>(frame) * model.NumTags + k; };
  // Without the test on k, a number past the last tag would read a tag of the following frame. On
  // false, tag is left untouched.
  if (pose.Frame < 0 || k >= model.NumTags || index(pose.Frame) >= model.Tags.size()) return false;
  tag = model.Tags[index(pose.Frame)];
  // Having no usable next frame is no failure: the current frame's tag stands as stored.
  if (!(pose.Fraction > 0) || pose.NextFrame < 0 || index(pose.NextFrame) >= model.Tags.size()) return true;
  const TMD3Tag& next = model.Tags[index(pose.NextFrame)];
  const float f = pose.Fraction;
  const auto blend = [f](TMD3Vec3f& a, const TMD3Vec3f& b) {
    a.x += (b.x - a.x) * f;
    a.y += (b.y - a.y) * f;
    a.z += (b.z - a.z) * f;
  };
  blend(tag.Origin, next.Origin);
  // Each axis is blended and brought back to unit length on its own: halfway from (1, 0, 0) to (0,
  // 1, 0) gives (0.5, 0.5, 0), then about (0.71, 0.71, 0).
  for (int axis = 0; axis < 3; ++axis) {
    blend(tag.Axis[axis], next.Axis[axis]);
    float v[3] = {tag.Axis[axis].x, tag.Axis[axis].y, tag.Axis[axis].z};
    Normalise(v);
    tag.Axis[axis] = {v[0], v[1], v[2]};
  }
  return true;
}
