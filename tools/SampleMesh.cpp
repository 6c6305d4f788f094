/*
 * Builds textured triangle meshes from boxes and turned profiles, moves them by rigid placements
 * and packs animated models into MD3 structures. A shape adds its vertices first and its triangles
 * by index afterwards, because a triangle is oriented from the normals already stored at its
 * corners. Spheres, cylinders and capsules are profiles handed to Lathe, and Append joins finished
 * parts into one mesh. Writing runs one way: meshes become packed surfaces, the frame bounds are
 * read back from those surfaces, and the file is saved last, so an inconsistent model raises its
 * exception before the save begins.
 */
#include "tools/SampleMesh.h"

#include "model/uMD3.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <stdexcept>

TV operator+(const TV& a, const TV& b) {
  return {a.x + b.x, a.y + b.y, a.z + b.z};
}

TV operator-(const TV& a, const TV& b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}

TV operator*(const TV& v, double s) {
  return {v.x * s, v.y * s, v.z * s};
}

double Dot(const TV& a, const TV& b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}

TV Cross(const TV& a, const TV& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

double Length(const TV& v) {
  return std::sqrt(Dot(v, v));
}

TV Normalized(const TV& v) {
  const double length = Length(v);
  return length > 0 ? v * (1 / length) : TV{};
}

// ---------------------------------------------------------------------------

TV TPlacement::Point(const TV& p) const {
  return Origin + Direction(p);
}

// Leaves Origin out, since normals and offsets between points must turn without being shifted.
TV TPlacement::Direction(const TV& d) const {
  return X * d.x + Y * d.y + Z * d.z;
}

TPlacement Translation(const TV& offset) {
  TPlacement p;
  p.Origin = offset;
  return p;
}

namespace {

constexpr double kPi = std::numbers::pi;

double Radians(double degrees) {
  return degrees * kPi / 180;
}

} // namespace

// Each axis is set to where the turn carries it, and the axis turned about keeps its default. At
// 90 degrees Y becomes (0, 0, 1) and Z becomes (0, -1, 0).
TPlacement RotationX(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  TPlacement p;
  p.Y = {0, c, s};
  p.Z = {0, -s, c};
  return p;
}

TPlacement RotationY(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  TPlacement p;
  p.X = {c, 0, -s};
  p.Z = {s, 0, c};
  return p;
}

TPlacement RotationZ(double degrees) {
  const double c = std::cos(Radians(degrees)), s = std::sin(Radians(degrees));
  TPlacement p;
  p.X = {c, s, 0};
  p.Y = {-s, c, 0};
  return p;
}

// The order matters: Translation({5, 0, 0}) * RotationZ(90) takes (1, 0, 0) to (5, 1, 0), while
// the factors exchanged take it to (0, 6, 0).
TPlacement operator*(const TPlacement& outer, const TPlacement& inner) {
  TPlacement p;
  p.X = outer.Direction(inner.X);
  p.Y = outer.Direction(inner.Y);
  p.Z = outer.Direction(inner.Z);
  p.Origin = outer.Point(inner.Origin);
  return p;
}

// ---------------------------------------------------------------------------

int32_t TMesh::AddVertex(const TV& position, const TV& normal, double s, double t) {
  Vertices.push_back({position, Normalized(normal), s, t});
  return static_cast<int32_t>(Vertices.size() - 1);
}

void TMesh::AddTriangle(int32_t a, int32_t b, int32_t c) {
  // at() throws std::out_of_range for an index not yet added; a negative one converts to a huge
  // value and fails the same way.
  const TMeshVertex& va = Vertices.at(static_cast<std::size_t>(a));
  const TMeshVertex& vb = Vertices.at(static_cast<std::size_t>(b));
  const TMeshVertex& vc = Vertices.at(static_cast<std::size_t>(c));
  // The cross product is as long as twice the triangle's area. For (0,0,0), (1,0,0), (0,1,0) with
  // normals along +Z it is (0,0,1), its dot product with the summed normals is 3, and b and c
  // change places.
  const TV area = Cross(vb.Position - va.Position, vc.Position - va.Position);
  if (Length(area) < 1e-9) return;
  // Front faces run clockwise, so their right-hand normal points inwards.
  if (Dot(area, va.Normal + vb.Normal + vc.Normal) > 0) std::swap(b, c);
  Triangles.push_back({a, b, c});
}

// The diagonal runs from a to c and each half is judged on its own. Where two neighbouring corners
// coincide, as at a pole of a lathe, one half is dropped and the other still closes the surface.
void TMesh::AddQuad(int32_t a, int32_t b, int32_t c, int32_t d) {
  AddTriangle(a, b, c);
  AddTriangle(a, c, d);
}

// other must be a different mesh, because its vertices are read while Vertices grows.
void TMesh::Append(const TMesh& other, const TPlacement& where) {
  // Taken before anything is added: with 4 vertices already present, the triangle {0, 1, 2} of
  // other becomes {4, 5, 6}.
  const auto first = static_cast<int32_t>(Vertices.size());
  for (const TMeshVertex& v : other.Vertices)
    Vertices.push_back({where.Point(v.Position), Normalized(where.Direction(v.Normal)), v.S, v.T});
  // Triangles are copied without being oriented again. A rotation keeps them facing outwards, but
  // a mirroring placement would turn them inside out.
  for (const auto& t : other.Triangles) Triangles.push_back({t[0] + first, t[1] + first, t[2] + first});
}

// ---------------------------------------------------------------------------
// Shapes

TMesh Box(const TV& low, const TV& high, double unitsPerRepeat) {
  TMesh mesh;
  const TV size = high - low;
  // Each face: its outward normal, its corner at (s, t) = (0, 0), and the
  // directions in which s and t grow (t upwards on the sides).
  struct TFace {
    TV Normal, Corner, U, V;
  };
  const TFace faces[] = {
      {{1, 0, 0}, {high.x, low.y, low.z}, {0, size.y, 0}, {0, 0, size.z}},
      {{-1, 0, 0}, {low.x, high.y, low.z}, {0, -size.y, 0}, {0, 0, size.z}},
      {{0, 1, 0}, {high.x, high.y, low.z}, {-size.x, 0, 0}, {0, 0, size.z}},
      {{0, -1, 0}, {low.x, low.y, low.z}, {size.x, 0, 0}, {0, 0, size.z}},
      {{0, 0, 1}, {low.x, low.y, high.z}, {size.x, 0, 0}, {0, size.y, 0}},
      {{0, 0, -1}, {low.x, high.y, low.z}, {size.x, 0, 0}, {0, -size.y, 0}},
  };
  for (const TFace& f : faces) {
    // A face 32 units wide with 16 units per repeat gets su = 2, so the picture shows twice across
    // it.
    const double su = Length(f.U) / unitsPerRepeat, sv = Length(f.V) / unitsPerRepeat;
    // Every face has its own four vertices, because corners shared between faces could not keep
    // separate normals and texture coordinates.
    const int32_t a = mesh.AddVertex(f.Corner, f.Normal, 0, 0);
    const int32_t b = mesh.AddVertex(f.Corner + f.U, f.Normal, su, 0);
    const int32_t c = mesh.AddVertex(f.Corner + f.U + f.V, f.Normal, su, sv);
    const int32_t d = mesh.AddVertex(f.Corner + f.V, f.Normal, 0, sv);
    mesh.AddQuad(a, b, c, d);
  }
  return mesh;
}

std::vector<TProfilePoint> ProfileByLength(std::vector<TProfilePoint> profile, double t0, double t1) {
  std::vector<double> along(profile.size(), 0.0);
  for (std::size_t i = 1; i < profile.size(); ++i)
    along[i] = along[i - 1] + std::hypot(profile[i].R - profile[i - 1].R, profile[i].Z - profile[i - 1].Z);
  // A profile that is empty or has no length divides by 1 instead of 0, which leaves every point
  // at t0.
  const double total = along.empty() || along.back() <= 0 ? 1 : along.back();
  for (std::size_t i = 0; i < profile.size(); ++i) profile[i].T = t0 + (t1 - t0) * along[i] / total;
  return profile;
}

namespace {

// The outward normal, in the (r, z) plane, of the profile segment a → b.
std::array<double, 2> SegmentNormal(const TProfilePoint& a, const TProfilePoint& b) {
  // The segment is turned a quarter clockwise in the (r, z) plane: going up gives (1, 0), away
  // from the axis, and going outwards gives (0, -1), downwards. A profile running down therefore
  // faces inwards, as an inner wall needs. The points must differ, or the length is 0; Lathe
  // checks that with SamePlace.
  const double dr = b.R - a.R, dz = b.Z - a.Z;
  const double length = std::hypot(dr, dz);
  return {dz / length, -dr / length};
}

bool SamePlace(const TProfilePoint& a, const TProfilePoint& b) {
  return std::hypot(a.R - b.R, a.Z - b.Z) < 1e-9;
}

} // namespace

TMesh Lathe(const std::vector<TProfilePoint>& profile, int segments, double sRepeat) {
  TMesh mesh;
  // Each stretch between two profile points gets its own two rings, so a
  // sharp edge (a repeated point) keeps both normals; elsewhere the normals
  // at a shared point are averaged and the shape is smooth.
  for (std::size_t i = 0; i + 1 < profile.size(); ++i) {
    const TProfilePoint& a = profile[i];
    const TProfilePoint& b = profile[i + 1];
    if (SamePlace(a, b)) continue;
    const auto own = SegmentNormal(a, b);
    const auto smooth = [&](std::size_t at, std::size_t other) {
      // The normal at profile point at, shared with the stretch towards other.
      if (other >= profile.size() || SamePlace(profile[at], profile[other])) return own;
      const auto n = other < at ? SegmentNormal(profile[other], profile[at])
                                : SegmentNormal(profile[at], profile[other]);
      const double nr = own[0] + n[0], nz = own[1] + n[1];
      const double length = std::hypot(nr, nz);
      return std::array<double, 2>{nr / length, nz / length};
    };
    // At a pole the surface faces straight along the axis.
    const auto pole = [&own](const TProfilePoint& p, std::array<double, 2> n) {
      return p.R < 1e-9 ? std::array<double, 2>{0, own[1] >= 0 ? 1.0 : -1.0} : n;
    };
    // The first point has no stretch before it and the last none after it, so both keep the normal
    // of their own stretch.
    const auto na = pole(a, i == 0 ? own : smooth(i, i - 1));
    const auto nb = pole(b, smooth(i + 1, i + 2));
    const auto first = static_cast<int32_t>(mesh.Vertices.size());
    // One step more than segments: the last pair of vertices lies on the first but carries s =
    // sRepeat instead of 0, so the texture does not run backwards across the seam. With 12
    // segments a stretch has 26 vertices.
    for (int k = 0; k <= segments; ++k) {
      const double s = static_cast<double>(k) / segments;
      const double angle = kPi + 2 * kPi * s;
      const double c = std::cos(angle), sn = std::sin(angle);
      mesh.AddVertex({a.R * c, a.R * sn, a.Z}, {na[0] * c, na[0] * sn, na[1]}, s * sRepeat, a.T);
      mesh.AddVertex({b.R * c, b.R * sn, b.Z}, {nb[0] * c, nb[0] * sn, nb[1]}, s * sRepeat, b.T);
    }
    for (int k = 0; k < segments; ++k) {
      // Vertices alternate between the rings of a and b, so p and p + 2 are neighbours on a's
      // ring, and p + 1 and p + 3 on b's.
      const int32_t p = first + 2 * k;
      mesh.AddQuad(p, p + 2, p + 3, p + 1);
    }
  }
  return mesh;
}

TMesh Sphere(double r, int rings, int segments) {
  std::vector<TProfilePoint> profile;
  for (int i = 0; i <= rings; ++i) {
    const double a = -kPi / 2 + kPi * i / rings;
    profile.push_back({r * std::cos(a), r * std::sin(a), static_cast<double>(i) / rings});
  }
  // The cosine of ±90 degrees comes out as a tiny nonzero number in floating point, so both ends
  // are put exactly on the axis.
  profile.front().R = profile.back().R = 0;
  return Lathe(profile, segments);
}

// The repeated points keep the rims sharp, and z0 must lie below z1 for the normals to point
// outwards. With r = 3 and a height of 4 the distances are 0, 3, 3, 7, 7, 10, so the side takes t
// from 0.3 to 0.7.
TMesh Cylinder(double r, double z0, double z1, int segments) {
  return Lathe(ProfileByLength({{0, z0}, {r, z0}, {r, z0}, {r, z1}, {r, z1}, {0, z1}}), segments);
}

// The round ends reach r beyond a and b. The two points must differ: without an axis all three
// directions of the placement are zero and the whole rod collapses onto a.
TMesh Capsule(const TV& a, const TV& b, double r, int segments) {
  const double length = Length(b - a);
  std::vector<TProfilePoint> profile;
  const int capRings = 4;
  for (int i = 0; i <= capRings; ++i) {
    const double angle = -kPi / 2 + kPi / 2 * i / capRings;
    profile.push_back({r * std::cos(angle), r * std::sin(angle)});
  }
  // The straight side needs no points of its own; it is the stretch from the last point of the
  // lower cap to the first of this one.
  for (int i = 0; i <= capRings; ++i) {
    const double angle = kPi / 2 * i / capRings;
    profile.push_back({r * std::cos(angle), length + r * std::sin(angle)});
  }
  profile.front().R = profile.back().R = 0;
  // Built along +Z from the origin, then turned onto a → b.
  const TV axis = Normalized(b - a);
  // The helper must not be nearly parallel to the axis, or their cross product would be too short
  // to give a reliable direction.
  const TV helper = std::abs(axis.z) < 0.9 ? TV{0, 0, 1} : TV{1, 0, 0};
  // The axes are built right-handed so that the placement does not mirror the mesh. For a rod
  // along +X, X becomes (0, 1, 0), Y (0, 0, 1) and Z (1, 0, 0).
  TPlacement where;
  where.Z = axis;
  where.X = Normalized(Cross(helper, axis));
  where.Y = Cross(axis, where.X);
  where.Origin = a;
  TMesh mesh;
  mesh.Append(Lathe(ProfileByLength(profile), segments), where);
  return mesh;
}

// ---------------------------------------------------------------------------
// Writing

uint16_t PackNormal(const TV& n) {
  const TV d = Normalized(n);
  // The zero vector shares the code 0 with straight up, +Z.
  if (Length(d) == 0) return 0;
  const double step = 2 * kPi / 255;
  // Here longitude is the angle away from +Z and latitude the angle around Z from +X. The clamp
  // keeps a rounding excess over 1 from making acos return NaN.
  const double longitude = std::acos(std::clamp(d.z, -1.0, 1.0));
  double latitude = std::atan2(d.y, d.x);
  if (latitude < 0) latitude += 2 * kPi;
  // Rounding can reach 255, a full turn, which wraps to 0. For +Y both angles are 63.75 steps,
  // round to 64 and pack as 64 * 256 + 64 = 16448.
  const auto lat = static_cast<unsigned>(std::lround(latitude / step)) % 255;
  const auto lng = static_cast<unsigned>(std::lround(longitude / step));
  return static_cast<uint16_t>(lat << 8 | lng);
}

namespace {

[[noreturn]] void Fail(const std::string& model, const std::string& what) {
  throw std::runtime_error(model + ": " + what);
}

int16_t Fixed(double coordinate, const std::string& model) {
  const double steps = std::nearbyint(coordinate / kMD3VertexScale);
  // The test is written as a negation so that NaN fails too. In steps of 1/64, 16.5 is stored as
  // 1056, while 512 would need 32768, one more than an int16_t holds.
  if (!(steps >= INT16_MIN && steps <= INT16_MAX)) Fail(model, "a vertex lies outside the range an MD3 holds");
  return static_cast<int16_t>(steps);
}

TMD3Vec3f Vec3f(const TV& v) {
  return {static_cast<float>(v.x), static_cast<float>(v.y), static_cast<float>(v.z)};
}

TSurface MakeSurface(const TSampleSurface& source, std::size_t frameCount, const std::string& model) {
  if (source.Frames.size() != frameCount) Fail(model, "surface " + source.Name + " has the wrong frame count");
  // Names the frame that supplies the triangles and texture coordinates for the whole surface. It
  // exists because WriteModel rejects a model without frames before calling this.
  const TMesh& first = source.Frames.front();
  TSurface surface{};
  std::copy_n(kMD3Ident, 4, surface.Ident);
  TMD3::CopyToName64(source.Name, surface.Name);
  surface.NumFrames = static_cast<uint32_t>(frameCount);
  surface.NumShaders = 1;
  surface.NumVerts = static_cast<uint32_t>(first.Vertices.size());
  surface.NumTriangles = static_cast<uint32_t>(first.Triangles.size());
  TMD3Shader shader{};
  TMD3::CopyToName64(source.Shader, shader.Name);
  surface.Shaders.push_back(shader);
  for (const auto& t : first.Triangles) surface.Triangles.push_back({{t[0], t[1], t[2]}});
  // The loader holds t flipped, so TexCoords takes the picture's own t.
  for (const TMeshVertex& v : first.Vertices)
    surface.TexCoords.push_back({static_cast<float>(v.S), static_cast<float>(v.T)});
  // Vertices go in frame after frame, the layout MakeFrame indexes. The triangle lists must match
  // exactly, so a triangle that loses its area or is flipped in just one frame also makes the
  // surface fail.
  for (const TMesh& frame : source.Frames) {
    if (frame.Vertices.size() != first.Vertices.size() || frame.Triangles != first.Triangles)
      Fail(model, "surface " + source.Name + " changes its triangles between frames");
    for (const TMeshVertex& v : frame.Vertices)
      surface.Vertices.push_back({Fixed(v.Position.x, model), Fixed(v.Position.y, model),
                                  Fixed(v.Position.z, model), PackNormal(v.Normal)});
  }
  return surface;
}

// The bounds and radius of frame f over every surface, as stored (1/64 steps).
TMD3Frame MakeFrame(const THeader& header, std::size_t f, const std::string& name) {
  TMD3Frame frame{};
  bool any = false;
  TV low, high;
  double radius = 0;
  for (const TSurface& surface : header.Surfaces) {
    for (uint32_t v = 0; v < surface.NumVerts; ++v) {
      // With 24 vertices per frame, vertex 3 of frame 2 is entry 2 * 24 + 3 = 51.
      const TMD3Vertex& stored = surface.Vertices[f * surface.NumVerts + v];
      const double scale = kMD3VertexScale;
      const TV p{stored.x * scale, stored.y * scale, stored.z * scale};
      // The first point starts the box; starting from zero would pull the origin into the bounds
      // of a model that lies away from it.
      low = any ? TV{std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)} : p;
      high = any ? TV{std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)} : p;
      // Measured from the model's origin, not from the middle of the box.
      radius = std::max(radius, Length(p));
      any = true;
    }
  }
  frame.MinBounds = Vec3f(low);
  frame.MaxBounds = Vec3f(high);
  frame.Radius = static_cast<float>(radius);
  // A longer name is cut to the field's size, and one that fills the field leaves no room for a
  // terminating zero.
  std::copy_n(name.data(), std::min(name.size(), sizeof frame.Name), frame.Name);
  return frame;
}

} // namespace

void WriteModel(const TSampleModel& model, const std::string& path) {
  const std::size_t frames = model.FrameNames.size();
  if (frames == 0 || model.Surfaces.empty()) Fail(model.Name, "a model needs frames and surfaces");
  // Both are declared before md3, so they are destroyed after it.
  TShaderFileObj materials;
  TSkin skin;
  TMD3 md3(materials, skin);
  THeader& header = md3.Header;
  std::copy_n(kMD3Ident, 4, header.Ident);
  header.Version = 15;
  TMD3::CopyToName64(model.Name, header.Name);
  header.NumFrames = static_cast<uint32_t>(frames);
  header.NumTags = static_cast<uint32_t>(model.Tags.size());
  header.NumSurfaces = static_cast<uint32_t>(model.Surfaces.size());
  // All surfaces must be in the header before the first MakeFrame call, which takes its bounds
  // from their packed vertices.
  for (const TSampleSurface& surface : model.Surfaces) header.Surfaces.push_back(MakeSurface(surface, frames, model.Name));
  for (std::size_t f = 0; f < frames; ++f) {
    header.Frames.push_back(MakeFrame(header, f, model.FrameNames[f]));
    // Tags are stored frame by frame, all tags of one frame together: with 3 tags, the second tag
    // of frame 2 is record 7, counting from 0.
    for (const TSampleTag& tag : model.Tags) {
      if (tag.Frames.size() != frames) Fail(model.Name, "tag " + tag.Name + " has the wrong frame count");
      const TPlacement& at = tag.Frames[f];
      TMD3Tag record{};
      TMD3::CopyToName64(tag.Name, record.Name);
      record.Origin = Vec3f(at.Origin);
      record.Axis[0] = Vec3f(at.X);
      record.Axis[1] = Vec3f(at.Y);
      record.Axis[2] = Vec3f(at.Z);
      header.Tags.push_back(record);
    }
  }
  md3.SaveToFile(path);
}
