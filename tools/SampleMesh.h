#pragma once
// Geometry for the sample game's models, built in code and written as MD3
// files with the program's own writer.
//
// Models follow the game's conventions: Z is up, X forward, Y to the model's
// left, one unit about an inch. A triangle is front-facing when it runs
// clockwise seen from outside (the viewer culls the other side), so
// TMesh::AddTriangle orients every triangle by its vertices' normals and the
// shapes below never need to care about winding.

#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct TV {
  double x = 0, y = 0, z = 0;
};
TV operator+(const TV& a, const TV& b);
TV operator-(const TV& a, const TV& b);
TV operator*(const TV& v, double s);
double Dot(const TV& a, const TV& b);
TV Cross(const TV& a, const TV& b);
double Length(const TV& v);
TV Normalized(const TV& v); // the zero vector stays zero

// A rigid placement: a point p goes to Origin + X·p.x + Y·p.y + Z·p.z. The
// three axes are also what a tag stores.
struct TPlacement {
  TV X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  TV Origin;

  TV Point(const TV& p) const;
  TV Direction(const TV& d) const;
};
TPlacement Translation(const TV& offset);
// Right-handed rotations in degrees about the placement's own axes.
TPlacement RotationX(double degrees);
TPlacement RotationY(double degrees);
TPlacement RotationZ(double degrees);
// outer ∘ inner: first inner, then outer.
TPlacement operator*(const TPlacement& outer, const TPlacement& inner);

struct TMeshVertex {
  TV Position;
  TV Normal;
  double S = 0, T = 0; // T runs up the picture: 0 is its bottom row
};

class TMesh {
public:
  std::vector<TMeshVertex> Vertices;
  std::vector<std::array<int32_t, 3>> Triangles;

  int32_t AddVertex(const TV& position, const TV& normal, double s, double t);
  // Stores the triangle so that it faces where its vertices' normals point;
  // a triangle without area is dropped.
  void AddTriangle(int32_t a, int32_t b, int32_t c);
  // Two triangles over the corners a, b, c, d in order around the quad.
  void AddQuad(int32_t a, int32_t b, int32_t c, int32_t d);
  // Appends other moved by where.
  void Append(const TMesh& other, const TPlacement& where = {});
};

// An axis-aligned box from low to high. Each face is mapped on its own, one
// texture repeat every unitsPerRepeat units, upright on the sides.
TMesh Box(const TV& low, const TV& high, double unitsPerRepeat);

// A point of a lathe profile: radius and height, and the texture's t there.
// Two points in a row at the same place make a sharp edge.
struct TProfilePoint {
  double R = 0, Z = 0, T = 0;
};
// Fills in T by the distance along the profile, from t0 at its start to t1
// at its end.
std::vector<TProfilePoint> ProfileByLength(std::vector<TProfilePoint> profile, double t0 = 0,
                                           double t1 = 1);
// The profile turned about the Z axis in segments steps. s runs from 0 to
// sRepeat around, starting at the back (-X), so the middle of the picture
// faces forward (+X) and its seam is behind. Points of radius 0 close the
// shape (a pole).
TMesh Lathe(const std::vector<TProfilePoint>& profile, int segments, double sRepeat = 1);
// A sphere of radius r around the origin, rings × segments.
TMesh Sphere(double r, int rings, int segments);
// A capped cylinder along Z from z0 to z1.
TMesh Cylinder(double r, double z0, double z1, int segments);
// A rod of radius r from a to b: a cylinder with rounded ends.
TMesh Capsule(const TV& a, const TV& b, double r, int segments);
// A grid of (columns+1) × (rows+1) points from position(u, v), u and v each in
// [0, 1]; normals from the neighbouring points; s = u, t = v.
template <class TPositionOf>
TMesh Grid(int columns, int rows, TPositionOf position);

// ---------------------------------------------------------------------------
// Models

// A surface: one mesh per frame, all with the same vertices in the same order
// and the same triangles (only positions and normals move).
struct TSampleSurface {
  std::string Name;
  std::string Shader; // the one shader entry's name; may be empty
  std::vector<TMesh> Frames;
};

struct TSampleTag {
  std::string Name;
  std::vector<TPlacement> Frames;
};

struct TSampleModel {
  std::string Name;
  std::vector<std::string> FrameNames;
  std::vector<TSampleSurface> Surfaces;
  std::vector<TSampleTag> Tags;
};

// The packed normal whose decoding (high byte latitude, low byte longitude,
// both in steps of 2π/255) comes closest to the direction n.
uint16_t PackNormal(const TV& n);

// Writes the model with TMD3::SaveToFile. Raises std::runtime_error when the
// model is not consistent (frame counts, topology, a position outside the
// ±512 units the format holds) or the file cannot be written.
void WriteModel(const TSampleModel& model, const std::string& path);

// ---------------------------------------------------------------------------

template <class TPositionOf>
TMesh Grid(int columns, int rows, TPositionOf position) {
  TMesh mesh;
  const auto at = [&](int i, int j) {
    return position(static_cast<double>(i) / columns, static_cast<double>(j) / rows);
  };
  for (int j = 0; j <= rows; ++j) {
    for (int i = 0; i <= columns; ++i) {
      const TV du = at(i < columns ? i + 1 : i, j) - at(i > 0 ? i - 1 : i, j);
      const TV dv = at(i, j < rows ? j + 1 : j) - at(i, j > 0 ? j - 1 : j);
      mesh.AddVertex(at(i, j), Normalized(Cross(du, dv)), static_cast<double>(i) / columns,
                     static_cast<double>(j) / rows);
    }
  }
  for (int j = 0; j < rows; ++j) {
    for (int i = 0; i < columns; ++i) {
      const int32_t a = j * (columns + 1) + i;
      mesh.AddQuad(a, a + 1, a + columns + 2, a + columns + 1);
    }
  }
  return mesh;
}
