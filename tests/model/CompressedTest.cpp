// The game's compressed models: the normal table, the tag angles and the
// compressed vertex as the format defines them; whole models encoded by the
// tests' own encoder, loaded and compared with the MD3 they came from within
// the format's precision; and the MD3 a compressed model is saved as.
#include "model/uMDC.h"
#include "tests/model/LoaderFixture.h"
#include "tests/support/MdcBuilder.h"

#include <cmath>
#include <array>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <numbers>

namespace {

using Lines = std::vector<std::string>;

constexpr double kDegree = std::numbers::pi / 180.0;

// Each component is compared on its own, so the tolerance bounds each axis and not the distance. A
// tolerance of 0 asks for equal values.
void ExpectVector(const TMD3Vec3f& actual, double x, double y, double z, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, x, tolerance) << what;
  EXPECT_NEAR(actual.y, y, tolerance) << what;
  EXPECT_NEAR(actual.z, z, tolerance) << what;
}

void ExpectNormal(const TMD3Normal& n, double x, double y, double z) {
  ExpectVector({n.x, n.y, n.z}, x, y, z, 1e-6, "normal");
}

TEST(CompressedFormat, NormalTableRingsRunEquatorSouthNorthFromXTowardsY) {
  // Rings lie 11.25 degrees apart, so c1 and s1 belong to the first ring off the equator and c7
  // and s7 to the seventh, at 78.75 degrees.
  const double c1 = std::cos(11.25 * kDegree), s1 = std::sin(11.25 * kDegree);
  const double c7 = std::cos(78.75 * kDegree), s7 = std::sin(78.75 * kDegree);
  ExpectNormal(MDCNormal(0), 1, 0, 0);   // the equator: 32 directions
  ExpectNormal(MDCNormal(8), 0, 1, 0);   // a quarter turn on
  ExpectNormal(MDCNormal(16), -1, 0, 0);
  ExpectNormal(MDCNormal(31), std::cos(348.75 * kDegree), std::sin(348.75 * kDegree), 0);
  ExpectNormal(MDCNormal(32), c1, 0, -s1); // first southern ring, 28 directions
  // A ring of 28 directions reaches its quarter turn after 7 of them: 32 + 7 = 39.
  ExpectNormal(MDCNormal(39), 0, c1, -s1);
  ExpectNormal(MDCNormal(60), std::cos(22.5 * kDegree), 0, -std::sin(22.5 * kDegree));
  // The seven southern rings hold 28 + 24 + 20 + 16 + 12 + 8 + 4 = 112 directions, so they end at
  // 32 + 112 - 1 = 143 and the north starts at 144. The last ring starts at 140, which puts 143 at
  // three quarters of a turn, towards -Y.
  ExpectNormal(MDCNormal(143), 0, -c7, -s7); // last southern ring: 4 directions
  ExpectNormal(MDCNormal(144), c1, 0, s1);   // first northern ring
  ExpectNormal(MDCNormal(255), 0, -c7, s7);
}

TEST(CompressedFormat, EncodeNormalIsTheInverseOfDecodeNormal) {
  EXPECT_EQ(TMD3::EncodeNormal({0, 0, 1}), 0);
  // Within half a step (0.71 degrees) of the way down, where no pair is exact.
  const TMD3Normal down = TMD3::DecodeNormal(TMD3::EncodeNormal({0, 0, -1}));
  EXPECT_LT(down.z, -std::cos(0.71 * kDegree));
  // A whole turn has 255 steps, so a quarter is 63.75 and rounds to 64, 0x40. The high byte is the
  // turn about z and the low byte the angle from +Z; for +Y both are a quarter.
  EXPECT_EQ(TMD3::EncodeNormal({0, 1, 0}), 0x4040);
  EXPECT_EQ(TMD3::EncodeNormal({1, -1e-7f, 0}), 0x0040); // just below a whole turn is 0 again
  // Away from the poles, where the latitude is lost, each pair comes back.
  for (uint32_t lat = 0; lat < 255; ++lat)
    for (uint32_t lng = 1; lng < 128; ++lng) {
      // The ranges leave out pairs that share a direction with another: a low byte of 0 is the
      // pole whatever the high byte, one of 128 or more is past the far pole, and a high byte of
      // 255 is the same turn as 0.
      const auto packed = static_cast<uint16_t>(lat << 8 | lng);
      ASSERT_EQ(TMD3::EncodeNormal(TMD3::DecodeNormal(packed)), packed) << lat << " " << lng;
    }
}

TEST(CompressedFormat, TagAnglesGiveForwardLeftAndUp) {
  const char name[64] = "tag_x";
  const struct {
    const char* Case;
    // The position comes first, in sixty-fourths of a unit, then pitch, yaw and roll. 32700 steps
    // make a whole turn, so 8175 is 90 degrees and -16350 is -180.
    TMDCTag Stored;
    TMd3Axis Axis;
  } cases[] = {
      {"no turn", {{0, 0, 0}, {0, 0, 0}}, kMd3IdentityAxis},
      {"yaw 90", {{0, 0, 0}, {0, 8175, 0}}, {{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}},
      {"pitch 90", {{0, 0, 0}, {8175, 0, 0}}, {{{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}}},
      {"roll 90", {{0, 0, 0}, {0, 0, 8175}}, {{{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}}},
      {"yaw -180", {{0, 0, 0}, {0, -16350, 0}}, {{{-1, 0, 0}, {0, -1, 0}, {0, 0, 1}}}},
  };
  for (const auto& c : cases) {
    const TMD3Tag tag = DecodeMDCTag(c.Stored, name);
    EXPECT_EQ(NameFromField(tag.Name), "tag_x");
    for (int i = 0; i < 3; ++i) ExpectVector(tag.Axis[i], c.Axis[i].x, c.Axis[i].y, c.Axis[i].z, 1e-6, c.Case);
  }
  // Pitch 30, yaw 60, roll 42 (2725, 5450 and 3815 steps) by the formulas.
  const double p = 30 * kDegree, y = 60 * kDegree, r = 42 * kDegree;
  const TMD3Tag turned = DecodeMDCTag({{64, -32, 1}, {2725, 5450, 3815}}, name);
  const double step = 1e-6;
  // 64, -32 and 1 sixty-fourths are 1, -0.5 and 0.015625, which a float holds exactly, so no
  // tolerance is needed.
  ExpectVector(turned.Origin, 1, -0.5, 0.015625, 0, "origin");
  // With three different angles, none of them a quarter turn, no term of the formulas drops out. A
  // wrong sign or order of rotation that the cases above might hide shows here.
  ExpectVector(turned.Axis[0], std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p), step, "forward");
  ExpectVector(turned.Axis[1], std::sin(r) * std::sin(p) * std::cos(y) - std::cos(r) * std::sin(y),
               std::sin(r) * std::sin(p) * std::sin(y) + std::cos(r) * std::cos(y), std::sin(r) * std::cos(p), step,
               "left");
  ExpectVector(turned.Axis[2], std::cos(r) * std::sin(p) * std::cos(y) + std::sin(r) * std::sin(y),
               std::cos(r) * std::sin(p) * std::sin(y) - std::sin(r) * std::cos(y), std::cos(r) * std::cos(p), step,
               "up");
}

TEST(CompressedFormat, CompressedVertexMovesTheBaseVertexOnTheGrid) {
  // z lies close to the largest 16-bit value, so that a move upwards runs past the end and has to
  // stop at 32767 and not wrap round.
  const TMD3Vertex base{100, -200, 32700, 0x1234};
  // x unmoved (127), y 127 steps back, z 128 steps on, normal 8 (+Y).
  const TMD3Vertex moved = DecodeMDCVertex(base, 127u | 0u << 8 | 255u << 16 | 8u << 24);
  EXPECT_EQ(moved.x, 100);
  EXPECT_EQ(moved.y, -200 - 406); // -127 x 0.05 units = -406.4 sixty-fourths
  EXPECT_EQ(moved.z, 32767);      // 32700 + 409.6 is past the grid's end
  EXPECT_EQ(moved.Normal, 0x4040);
  // The low byte moves x, the next y, the third z, and the top byte picks the normal. 127 means no
  // move, and a step is 0.05 units or 3.2 sixty-fourths: z = 132 is 5 steps, 16 sixty-fourths, so
  // 32700 becomes 32716.
  const TMD3Vertex small = DecodeMDCVertex(base, 128u | 126u << 8 | 132u << 16);
  EXPECT_EQ(small.x, 103); // 3.2 sixty-fourths, rounded
  EXPECT_EQ(small.y, -203);
  EXPECT_EQ(small.z, 32716);
  // The top byte is 0 here, which is the table's first direction, +X. It replaces the base
  // vertex's normal and is not an offset to it.
  EXPECT_EQ(small.Normal, TMD3::EncodeNormal({1, 0, 0}));
}

// ---------------------------------------------------------------------------
// Whole models

TMd3Axis Turned(double pitch, double yaw, double roll) {
  // The rows are forward, left and up by the same formulas as in the tag angle test. The models
  // keep these axes as floats, so an encoder has to find the angles again from the matrix.
  const double p = pitch * kDegree, y = yaw * kDegree, r = roll * kDegree;
  const auto v = [](double a, double b, double c) {
    return TMD3Vec3f{static_cast<float>(a), static_cast<float>(b), static_cast<float>(c)};
  };
  const double sp = std::sin(p), cp = std::cos(p), sy = std::sin(y), cy = std::cos(y), sr = std::sin(r),
               cr = std::cos(r);
  return {v(cp * cy, cp * sy, -sp), v(sr * sp * cy - cr * sy, sr * sp * sy + cr * cy, sr * cp),
          v(cr * sp * cy + sr * sy, cr * sp * sy - sr * cy, cr * cp)};
}

// Five frames of a body that drifts a little each frame and jumps far in
// the last; two tags that move and turn; a second surface that stays still.
TMd3Builder MovingModel() {
  TMd3Builder b;
  b.Name = "models/weapons2/moving.mdc";
  b.Flags = 0x20;
  b.AddFrames(5);
  // All the origins are multiples of 1/64, the step in which a compressed tag stores them. The
  // axes take in negative pitch, a yaw near half a turn and small angles on all three.
  b.AddTag("tag_flash", {{1, 2, 3}, {1.5f, 2, 3}, {2, -1, 0.25f}, {0, 0, 0}, {-3, 4, 5}},
           {kMd3IdentityAxis, Turned(30, 60, 45), Turned(-45, 0, 0), Turned(0, -170, 10), Turned(5, 5, 5)});
  // One origin serves all five frames: the list test below finds 0 0 8 in the last frame too.
  b.AddTag("tag_brass", {{0, 0, 8}});
  TMd3SurfaceSpec& body = b.AddSurface("body");
  body.AddShader("models/weapons2/moving/body").AddShader("models/weapons2/moving/glow", 2);
  const TMD3Vec3f corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 2}, {0, 4, -2}};
  // Texture coordinates belong to a vertex and not to a frame, so the four are added once, while
  // the loop below adds 4 vertices for each of 5 frames, 20 in all.
  for (const TMD3Vec3f& c : corners) body.TexCoords.push_back({c.x / 4, 0.3f + c.y / 8});
  for (int f = 0; f < 5; ++f) {
    // An offset byte reaches 127 x 0.05 = 6.35 units down. Frame 3 has moved 0.9 in x and 1.8 in
    // y, well within that; frame 4 moves 20 and 40, so it cannot be an offset from frame 0.
    const float drift = f == 4 ? 20.0f : 0.3f * f;
    for (int v = 0; v < 4; ++v) {
      const TMD3Vec3f& c = corners[v];
      const double turn = (f * 40 + v * 70) * kDegree;
      // 0.6 and 0.8 make a vector of length 1, about 53 degrees above the equator. The normal
      // turns 40 degrees a frame and 70 a vertex, so frames do not share normals by accident.
      const uint16_t normal = TMD3::EncodeNormal({static_cast<float>(std::cos(turn) * 0.6),
                                                  static_cast<float>(std::sin(turn) * 0.6), 0.8f});
      body.Vertices.push_back({static_cast<int16_t>(std::lround((c.x + drift) * 64)),
                               static_cast<int16_t>(std::lround((c.y - drift * 2) * 64)),
                               static_cast<int16_t>(std::lround((c.z + drift / 3) * 64)), normal});
    }
  }
  body.AddTriangle(0, 1, 2).AddTriangle(0, 2, 3);
  b.AddSurface("stand").AddShader("models/weapons2/moving/stand").AddVertex({0, 0, -1}, 0, 0, 0x0080)
      .AddVertex({1, 0, -1}, 1, 0, 0x0080).AddVertex({0, 1, -1}, 0, 1, 0x0080).AddTriangle(0, 1, 2);
  return b;
}

// Adds a second loader, reference, beside the model of the base fixture. It has materials and a
// skin of its own, so loading one model leaves the other as it is.
class CompressedModel : public LoaderTest {
protected:
  // Loads the MD3 the compressed file was made from into reference.
  void LoadReference(const TMd3Builder& source) {
    // A failed ASSERT returns from this helper only; the test that called it goes on.
    ASSERT_TRUE(reference.LoadFromFile(Write(source, "reference.md3")));
  }

  // The compressed model against its MD3: header, frames, shaders, triangles
  // and texture coordinates the same; positions within an offset step's
  // rounding, normals within the table's reach, tags within their steps.
  // exact: every frame was stored whole, so the vertices are the MD3's.
  void ExpectDecodedFrom(bool exact) const {
    const THeader &h = model.Header, &r = reference.Header;
    // The decoded header carries the MD3 ident and version. What the file itself said stays in
    // FileIdent and FileVersion, which the tests check separately.
    EXPECT_EQ(std::string(h.Ident, 4), "IDP3");
    EXPECT_EQ(h.Version, kMD3Version);
    EXPECT_EQ(NameFromField(h.Name), NameFromField(r.Name));
    EXPECT_EQ(h.Flags, r.Flags);
    // The counts use ASSERT because the loops below index both models with the same number and
    // would run past the shorter one.
    ASSERT_EQ(h.NumFrames, r.NumFrames);
    ASSERT_EQ(h.NumTags, r.NumTags);
    ASSERT_EQ(h.NumSurfaces, r.NumSurfaces);
    ASSERT_EQ(h.Frames.size(), r.Frames.size());
    // Frame records are compared byte by byte: bounds, origin, radius and name must come through
    // the compressed form unchanged.
    EXPECT_EQ(std::memcmp(h.Frames.data(), r.Frames.data(), h.Frames.size() * sizeof(TMD3Frame)), 0);
    ASSERT_EQ(h.Tags.size(), r.Tags.size());
    for (std::size_t i = 0; i < h.Tags.size(); ++i) {
      SCOPED_TRACE("tag record " + std::to_string(i));
      EXPECT_EQ(NameFromField(h.Tags[i].Name), NameFromField(r.Tags[i].Name));
      const TMD3Vec3f& o = r.Tags[i].Origin;
      // An origin is rounded to the nearest sixty-fourth, so it is off by at most half of one.
      ExpectVector(h.Tags[i].Origin, o.x, o.y, o.z, 0.5 / 64, "origin");
      // An angle step is 360 / 32700 degrees, about 0.00019 radians. Rounding loses at most half
      // of that for each of three angles, which stays below 5e-4.
      for (int a = 0; a < 3; ++a)
        ExpectVector(h.Tags[i].Axis[a], r.Tags[i].Axis[a].x, r.Tags[i].Axis[a].y, r.Tags[i].Axis[a].z, 5e-4, "axis");
    }
    for (std::size_t s = 0; s < h.Surfaces.size(); ++s) {
      SCOPED_TRACE("surface " + std::to_string(s));
      const TSurface &got = h.Surfaces[s], &want = r.Surfaces[s];
      EXPECT_EQ(std::string(got.Ident, 4), "IDP3");
      EXPECT_EQ(NameFromField(got.Name), NameFromField(want.Name));
      EXPECT_EQ(got.Flags, want.Flags);
      EXPECT_EQ(got.NumFrames, h.NumFrames);
      ASSERT_EQ(got.Shaders.size(), want.Shaders.size());
      EXPECT_EQ(std::memcmp(got.Shaders.data(), want.Shaders.data(), got.Shaders.size() * sizeof(TMD3Shader)), 0);
      ASSERT_EQ(got.Triangles.size(), want.Triangles.size());
      // A triangle is three 32-bit indexes, 12 bytes, and a texture coordinate two floats, 8
      // bytes.
      EXPECT_EQ(std::memcmp(got.Triangles.data(), want.Triangles.data(), got.Triangles.size() * 12), 0);
      ASSERT_EQ(got.TexCoords.size(), want.TexCoords.size());
      EXPECT_EQ(std::memcmp(got.TexCoords.data(), want.TexCoords.data(), got.TexCoords.size() * 8), 0);
      EXPECT_EQ(got.TexCoordFileT, want.TexCoordFileT);
      ASSERT_EQ(got.Vertices.size(), want.Vertices.size());
      for (std::size_t v = 0; v < got.Vertices.size(); ++v) {
        const TMD3Vertex &a = got.Vertices[v], &b = want.Vertices[v];
        // An error of up to 1.6 rounds to at most 2, as both positions are whole sixty-fourths.
        const int slack = exact ? 0 : 2; // half an offset step, 1.6 sixty-fourths, then the grid
        EXPECT_LE(std::abs(a.x - b.x), slack) << "vertex " << v;
        EXPECT_LE(std::abs(a.y - b.y), slack) << "vertex " << v;
        EXPECT_LE(std::abs(a.z - b.z), slack) << "vertex " << v;
        // Packed normals are decoded first, because two nearly equal directions can have very
        // different bytes. The product of two unit vectors is the cosine of the angle between
        // them, so a larger value means a closer match.
        const TMD3Normal na = TMD3::DecodeNormal(a.Normal), nb = TMD3::DecodeNormal(b.Normal);
        if (exact) {
          EXPECT_EQ(a.Normal, b.Normal) << "vertex " << v;
        }
        // The table's northernmost ring lies 11.25 degrees from the pole.
        EXPECT_GT(na.x * nb.x + na.y * nb.y + na.z * nb.z, std::cos(12.5 * kDegree)) << "vertex " << v;
      }
    }
  }

  // These two stand before reference because its initialiser takes them: members are built in the
  // order of declaration and destroyed in reverse.
  TShaderFileObj referenceMaterials;
  TSkin referenceSkin;
  TMD3 reference{referenceMaterials, referenceSkin};
};

TEST_F(CompressedModel, LoadsAsTheMd3ItWasMadeFrom) {
  TMd3Builder twoSurfaces = TwoFramesThreeTags();
  TMd3Builder noSurfaces = MovingModel();
  // Without surfaces the model still has its five frames and two tags, so the header and tag
  // checks keep their work.
  noSurfaces.Surfaces.clear();

  TMdcBuilder compressed(MovingModel()); // frames 1-3 compressed, 4 too far: a base frame
  TMdcBuilder baseOnly(MovingModel());
  baseOnly.BaseFrames = {0, 1, 2, 3, 4};
  TMdcBuilder twoBases(MovingModel());
  // Frames 1 and 3 become offsets from the base frames 0 and 2. Frame 4 is too far from either and
  // is added as a third base frame, hence 3 and 2 in the table.
  twoBases.BaseFrames = {0, 2};
  const struct {
    const char* Case;
    TMdcBuilder File;
    bool Exact;
    uint32_t BaseFrames, CompFrames; // of the first surface
  } cases[] = {
      {"compressed frames", compressed, false, 2, 3},
      {"base frames only", baseOnly, true, 5, 0},
      {"several base frames", twoBases, false, 3, 2},
      {"still frames", TMdcBuilder(twoSurfaces), false, 1, 1},
      {"no surfaces", TMdcBuilder(noSurfaces), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TMdcLayout layout = c.File.Layout();
    // The layout is checked first, so a case cannot pass with another mix of frames than its name
    // says. The model without surfaces has no entry to look at.
    if (!layout.Surfaces.empty()) {
      EXPECT_EQ(layout.Surfaces[0].NumBaseFrames, c.BaseFrames);
      EXPECT_EQ(layout.Surfaces[0].NumCompFrames, c.CompFrames);
    }
    LoadReference(c.File.Source);
    // The same two loaders serve every case, so anything left over from the model before would
    // show in the comparison.
    ASSERT_TRUE(model.LoadFromFile(WriteBytes(c.File.Build(), "model.mdc")));
    EXPECT_EQ(std::string(model.FileIdent, 4), "IDPC");
    EXPECT_EQ(model.FileVersion, 2u);
    ExpectDecodedFrom(c.Exact);
  }
}

// The pages show a compressed model as they show its MD3.
TEST_F(CompressedModel, FillsTheListsAsItsMd3Does) {
  TMD3LineControls md3Lists;
  // The reference gets its own set of lists, bound before the load that is to fill them.
  reference.SetControls(md3Lists.Bind());
  LoadReference(MovingModel());
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(TMdcBuilder(MovingModel()).Build(), "moving.mdc")));
  EXPECT_EQ(lists.leName.Text, "models/weapons2/moving.mdc");
  const std::vector<std::pair<const TMD3TextLine*, const TMD3TextLine*>> boxes = {
      {&lists.leNumFrames, &md3Lists.leNumFrames}, {&lists.leNumTags, &md3Lists.leNumTags},
      {&lists.leNumSurfaces, &md3Lists.leNumSurfaces}, {&lists.leNumVerts, &md3Lists.leNumVerts},
      {&lists.leNumTriangles, &md3Lists.leNumTriangles}};
  for (const auto& [got, want] : boxes) EXPECT_EQ(got->Text, want->Text);
  const std::vector<std::pair<const TMD3LineList*, const TMD3LineList*>> pages = {
      {&lists.cbNamesFrames, &md3Lists.cbNamesFrames}, {&lists.cbTagFrameNr, &md3Lists.cbTagFrameNr},
      {&lists.cbBBMinFrames, &md3Lists.cbBBMinFrames}, {&lists.cbRadiusFrames, &md3Lists.cbRadiusFrames},
      {&lists.cbNamesTags, &md3Lists.cbNamesTags},     {&lists.cbTagPivots, &md3Lists.cbTagPivots},
      {&lists.cbNamesSurfaces, &md3Lists.cbNamesSurfaces}};
  // Both the lines and the selected entry must agree. Tag origins and axes are not among these
  // pages; they are checked by single lines below.
  for (const auto& [got, want] : pages) {
    EXPECT_EQ(got->Lines, want->Lines);
    EXPECT_EQ(got->Selected, want->Selected);
  }
  EXPECT_EQ(lists.cbTagOrigins.Lines.size(), 10u);
  EXPECT_EQ(lists.cbTagOrigins.Lines[0], "1  2  3");
  EXPECT_EQ(lists.cbTagOrigins.Lines[9], "0  0  8");
  EXPECT_EQ(lists.cbTagAxis.Lines[1], "(1  0  0)    (0  1  0)    (0  0  1)");
  EXPECT_TRUE(lists.cbTagFrameNr.Enabled);
}

// A model of many still frames may store them all as one: each decodes to it.
TEST_F(CompressedModel, FramesMayShareABaseFrame) {
  TMd3Builder still;
  still.AddFrames(20);
  TMd3SurfaceSpec& s = still.AddSurface("still");
  // The positions are multiples of 1/64 and so lie exactly on the vertex grid. The largest normal,
  // 49 x 300 = 14700, fits its 16 bits.
  for (int v = 0; v < 50; ++v) s.AddVertex({v * 0.5f, -v * 0.25f, 1}, 0, 0, static_cast<uint16_t>(v * 300));
  TMdcBuilder shared(still);
  shared.ShareUnchangedFrames = true;
  // One stored frame stands for all 20, with no compressed frame beside it. The loader must
  // therefore follow the index of each frame and not expect a base frame for each.
  EXPECT_EQ(shared.Layout().Surfaces[0].NumBaseFrames, 1u);
  EXPECT_EQ(shared.Layout().Surfaces[0].NumCompFrames, 0u);
  LoadReference(still);
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(shared.Build(), "still.mdc")));
  // The comparison is exact, as a base frame keeps vertices and normals whole.
  ExpectDecodedFrom(true);
}

// Saved, a compressed model is the MD3 it decodes to: loaded again it is
// the same model to the bit, and a second save writes the same bytes.
TEST_F(CompressedModel, SavesAsTheMd3ItDecodesTo) {
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(TMdcBuilder(MovingModel()).Build(), "moving.mdc")));
  // This has to be a copy: loading the saved file below replaces model.Header.
  const THeader decoded = model.Header;
  const std::string out = dir.Dir() + "moving.md3";
  // The name ends in .md3, and a model that came from a compressed file is then written as a plain
  // one.
  model.SaveToFile(out);
  const std::string saved = ReadFileBytes(out);
  ASSERT_EQ(saved.substr(0, 4), "IDP3");

  ASSERT_TRUE(model.LoadFromFile(out));
  EXPECT_EQ(std::string(model.FileIdent, 4), "IDP3");
  EXPECT_EQ(model.FileVersion, kMD3Version);
  const THeader& h = model.Header;
  // The cast narrows the comparison to the plain header record. The whole THeader also holds
  // vectors, whose addresses differ between two equal models.
  EXPECT_EQ(std::memcmp(static_cast<const TMD3FileHeader*>(&h), static_cast<const TMD3FileHeader*>(&decoded),
                        sizeof(TMD3FileHeader)),
            0);
  ASSERT_EQ(h.Tags.size(), decoded.Tags.size());
  EXPECT_EQ(std::memcmp(h.Tags.data(), decoded.Tags.data(), h.Tags.size() * sizeof(TMD3Tag)), 0);
  ASSERT_EQ(h.Surfaces.size(), decoded.Surfaces.size());
  for (std::size_t s = 0; s < h.Surfaces.size(); ++s) {
    const TSurface &a = h.Surfaces[s], &b = decoded.Surfaces[s];
    EXPECT_EQ(std::memcmp(static_cast<const TMD3SurfaceHeader*>(&a), static_cast<const TMD3SurfaceHeader*>(&b),
                          sizeof(TMD3SurfaceHeader)),
              0);
    ASSERT_EQ(a.Vertices.size(), b.Vertices.size());
    EXPECT_EQ(std::memcmp(a.Vertices.data(), b.Vertices.data(), a.Vertices.size() * sizeof(TMD3Vertex)), 0);
  }
  model.SaveToFile(dir.Dir() + "again.md3");
  EXPECT_EQ(ReadFileBytes(dir.Dir() + "again.md3"), saved);
}

// ---------------------------------------------------------------------------
// Writing the compressed form

// A decoder of the tests' own, by the format's description and the game's
// arithmetic: positions in model units as floats, normals from the rings.
struct TReadBack {
  uint32_t Version = 0, NumFrames = 0, NumTags = 0;
  std::vector<std::string> TagNames;
  std::vector<TMDCTag> Tags;
  struct TSurfaceBack {
    uint32_t NumBaseFrames = 0, NumCompFrames = 0;
    // One entry for each frame: which base frame it uses and which compressed frame adds its
    // offsets. A negative entry in the second means the frame is its base frame as it stands.
    std::vector<int16_t> BaseOfFrame, CompOfFrame;
    std::vector<std::array<double, 6>> Vertices; // frame-major: x y z, normal x y z
  };
  std::vector<TSurfaceBack> Surfaces;
};

// Copies the bytes out, so the position need not be aligned for T. A read past the end records a
// failure and gives a zero value, which lets the decoder go on without touching memory outside the
// string.
template <typename T>
T At(const std::string& bytes, uint64_t position) {
  T value{};
  EXPECT_LE(position + sizeof value, bytes.size());
  if (position + sizeof value <= bytes.size()) std::memcpy(&value, bytes.data() + position, sizeof value);
  return value;
}

// Walks the rings in table order, equator, south, north, until the index falls within one. Index
// 39 is past the equator's 32, so start is 32 and the ring has 28 directions: 39 - 32 = 7 of 28 is
// a quarter turn at -11.25 degrees. The rings hold 256 directions together, so each byte finds its
// ring.
std::array<double, 3> RingNormal(uint8_t index) {
  int ring = 0, start = 0, directions = 32;
  const int order[15] = {0, -1, -2, -3, -4, -5, -6, -7, 1, 2, 3, 4, 5, 6, 7};
  for (int i = 0; i < 15; ++i) {
    directions = 32 - 4 * std::abs(order[i]);
    if (index < start + directions) {
      ring = order[i];
      break;
    }
    start += directions;
  }
  const double lat = ring * 11.25 * kDegree, lng = (index - start) * 2 * std::numbers::pi / directions;
  return {std::cos(lat) * std::cos(lng), std::cos(lat) * std::sin(lng), std::sin(lat)};
}

// Failures are recorded with EXPECT, since GoogleTest's ASSERT cannot be used in a function that
// returns a value.
TReadBack ReadBack(const std::string& bytes) {
  TReadBack back;
  EXPECT_EQ(bytes.substr(0, 4), "IDPC");
  back.Version = At<uint32_t>(bytes, 4);
  back.NumFrames = At<uint32_t>(bytes, 76);
  back.NumTags = At<uint32_t>(bytes, 80);
  const uint32_t surfaces = At<uint32_t>(bytes, 84), ofsTagNames = At<uint32_t>(bytes, 96),
                 ofsTags = At<uint32_t>(bytes, 100), ofsSurfaces = At<uint32_t>(bytes, 104);
  EXPECT_EQ(At<uint32_t>(bytes, 108), bytes.size()); // the end
  // Names are stored once for the model, 64 bytes each, while the tag records below repeat for
  // each frame. c_str cuts the name at its first zero byte.
  for (uint32_t k = 0; k < back.NumTags; ++k) back.TagNames.push_back(bytes.substr(ofsTagNames + 64 * k, 64).c_str());
  for (uint64_t i = 0; i < uint64_t{back.NumFrames} * back.NumTags; ++i) back.Tags.push_back(At<TMDCTag>(bytes, ofsTags + 12 * i));
  uint64_t start = ofsSurfaces;
  for (uint32_t s = 0; s < surfaces; ++s) {
    TReadBack::TSurfaceBack surface;
    // Reads the surface's 32-bit fields by number, past the 4 bytes of ident and 64 of name. It
    // takes start by reference; all the offsets read here count from the surface's own start, not
    // from the file's.
    const auto field = [&](int index) { return At<uint32_t>(bytes, start + 68 + 4 * index); };
    surface.NumCompFrames = field(1);
    surface.NumBaseFrames = field(2);
    const uint32_t verts = field(4), ofsXyz = field(9), ofsComp = field(10), ofsBase = field(11),
                   ofsCompIdx = field(12), ofsEnd = field(13);
    for (uint32_t f = 0; f < back.NumFrames; ++f) {
      surface.BaseOfFrame.push_back(At<int16_t>(bytes, start + ofsBase + 2 * f));
      surface.CompOfFrame.push_back(At<int16_t>(bytes, start + ofsCompIdx + 2 * f));
      for (uint32_t v = 0; v < verts; ++v) {
        // The entry is a number among the stored base frames, not a frame of the animation: with
        // base frames 0 and 4, frame 4 has the entry 1. Frames with the same entry read the same
        // 8-byte vertices.
        const auto base = At<TMD3Vertex>(bytes, start + ofsXyz + 8 * (static_cast<uint64_t>(surface.BaseOfFrame[f]) * verts + v));
        std::array<double, 6> out{base.x / 64.0, base.y / 64.0, base.z / 64.0};
        const TMD3Normal n = TMD3::DecodeNormal(base.Normal);
        out[3] = n.x, out[4] = n.y, out[5] = n.z;
        // The table entry counts only if the surface has compressed frames at all; otherwise the
        // base vertex is the result.
        if (surface.NumCompFrames > 0 && surface.CompOfFrame[f] >= 0) {
          const auto word = At<uint32_t>(bytes, start + ofsComp + 4 * (uint64_t{uint16_t(surface.CompOfFrame[f])} * verts + v));
          // A byte of 132 adds (132 - 127) x 0.05 = 0.25 units. The sum stays a double and is not
          // rounded to the sixty-fourth grid, unlike the vertices that the loader gives.
          for (int a = 0; a < 3; ++a) out[a] += ((word >> (8 * a) & 0xFF) - 127.0) * 0.05;
          const auto normal = RingNormal(static_cast<uint8_t>(word >> 24));
          out[3] = normal[0], out[4] = normal[1], out[5] = normal[2];
        }
        surface.Vertices.push_back(out);
      }
    }
    back.Surfaces.push_back(surface);
    // The last field is the size of the whole surface, so adding it leads to the next one.
    start += ofsEnd;
  }
  return back;
}

// Each fixture saved as an MDC decodes, with Pelorim's reader and with the
// tests' own decoder, to the MD3 it came from within the format's precision.
TEST_F(CompressedModel, WritesModelsThatDecodeToTheirMd3) {
  TMd3Builder still;
  still.AddFrames(1).AddTag("tag_top", {{0, 0, 9.5f}});
  still.AddSurface("block").AddShader("models/mapobjects/block").AddVertex({0, 0, 0}, 0, 0, 0x4040)
      .AddVertex({16, 0, 0}, 1, 0).AddVertex({0, 16, 4}, 0, 1, 0x2080).AddTriangle(0, 1, 2);
  const struct {
    const char* Case;
    TMd3Builder Source;
    std::vector<int16_t> BaseOfFrame; // of each surface
    // A single frame leaves nothing to store as offsets, so only the animated models have to come
    // out smaller than their MD3.
    bool Smaller;
  } cases[] = {
      {"static, one tag", still, {0}, false},
      {"animated beyond the compressed range, turning tags, two surfaces", MovingModel(), {0, 0, 0, 0, 1}, true},
      {"several surfaces and tags", TwoFramesThreeTags(), {0, 0}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    LoadReference(c.Source);
    const std::string md3 = Write(c.Source, "source.md3");
    // The source is loaded twice: reference keeps it for the comparison, while model is saved and
    // then replaced by what the saved file decodes to.
    ASSERT_TRUE(model.LoadFromFile(md3));
    const std::string out = dir.Dir() + "saved.mdc";
    model.SaveToFile(out);
    const std::string bytes = ReadFileBytes(out);
    if (c.Smaller) {
      EXPECT_LT(bytes.size(), ReadFileBytes(md3).size());
    }

    ASSERT_TRUE(model.LoadFromFile(out)) << model.LoadError();
    EXPECT_EQ(std::string(model.FileIdent, 4), "IDPC");
    ExpectDecodedFrom(false);

    const TReadBack back = ReadBack(bytes);
    const THeader& r = reference.Header;
    EXPECT_EQ(back.Version, 2u);
    ASSERT_EQ(back.NumFrames, r.NumFrames);
    ASSERT_EQ(back.Tags.size(), r.Tags.size());
    for (uint32_t k = 0; k < back.NumTags; ++k) EXPECT_EQ(back.TagNames[k], NameFromField(r.Tags[k].Name));
    for (std::size_t i = 0; i < back.Tags.size(); ++i) {
      const TMDCTag& t = back.Tags[i];
      // The stored whole numbers are checked here, before any reader turns them into origins and
      // axes.
      ExpectVector({t.Xyz[0] / 64.f, t.Xyz[1] / 64.f, t.Xyz[2] / 64.f}, r.Tags[i].Origin.x, r.Tags[i].Origin.y,
                   r.Tags[i].Origin.z, 0.5 / 64, "tag origin");
      // Forward by the game's angle formula.
      const double p = t.Angles[0] * 360.0 / 32700 * kDegree, y = t.Angles[1] * 360.0 / 32700 * kDegree;
      const TMD3Vec3f& f = r.Tags[i].Axis[0];
      ExpectVector({float(std::cos(p) * std::cos(y)), float(std::cos(p) * std::sin(y)), float(-std::sin(p))}, f.x,
                   f.y, f.z, 1e-3, "tag forward");
    }
    ASSERT_EQ(back.Surfaces.size(), r.Surfaces.size());
    for (std::size_t s = 0; s < back.Surfaces.size(); ++s) {
      const TSurface& want = r.Surfaces[s];
      // The same list is expected for each surface. The second surface of the moving model never
      // moves, yet its frame 4 is a base frame as well, because the first surface needs one there.
      EXPECT_EQ(back.Surfaces[s].BaseOfFrame, c.BaseOfFrame);
      ASSERT_EQ(back.Surfaces[s].Vertices.size(), want.Vertices.size());
      for (std::size_t v = 0; v < want.Vertices.size(); ++v) {
        const std::array<double, 6>& got = back.Surfaces[s].Vertices[v];
        const TMD3Vertex& w = want.Vertices[v];
        const TMD3Normal n = TMD3::DecodeNormal(w.Normal);
        // Rounding to steps of 0.05 is off by at most 0.025; the rest allows for floating-point
        // arithmetic.
        EXPECT_NEAR(got[0], w.x / 64.0, 0.0251) << v;
        EXPECT_NEAR(got[1], w.y / 64.0, 0.0251) << v;
        EXPECT_NEAR(got[2], w.z / 64.0, 0.0251) << v;
        EXPECT_GT(got[3] * n.x + got[4] * n.y + got[5] * n.z, std::cos(12.5 * kDegree)) << v;
      }
    }
  }
}

// A model read from an MDC keeps its base and compressed frames as read
// (here a choice the writer would not make: frame 2 a base frame too, and
// still frames sharing their base frame); unchanged, it saves byte for
// byte; after an edit, the frames and old tags stay and the new tag is added.
TEST_F(CompressedModel, ResavedModelKeepsItsFramesAsRead) {
  TMd3Builder source = MovingModel();
  TMdcBuilder chosen(source);
  // Frame 4 is too far for an offset in any case; frame 2 could have been one, which makes the
  // choice recognisable after a save.
  chosen.BaseFrames = {0, 2, 4};
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(chosen.Build(), "chosen.mdc")));
  const std::string first = dir.Dir() + "first.mdc", second = dir.Dir() + "second.mdc";
  model.SaveToFile(first);
  const TReadBack kept = ReadBack(ReadFileBytes(first));
  for (const auto& surface : kept.Surfaces) {
    // Frames 0, 2 and 4 are the base frames 0, 1 and 2. Frame 3 uses base frame 1 with the second
    // set of offsets, and a whole frame has -1 in its place.
    EXPECT_EQ(surface.BaseOfFrame, (std::vector<int16_t>{0, 0, 1, 1, 2}));
    EXPECT_EQ(surface.CompOfFrame, (std::vector<int16_t>{-1, 0, -1, 1, -1}));
  }

  ASSERT_TRUE(model.LoadFromFile(first));
  model.SaveToFile(second);
  // Loading and saving again must change nothing: a second round of encoding would otherwise add
  // its own rounding each time.
  EXPECT_EQ(ReadFileBytes(second), ReadFileBytes(first));

  const std::vector<TMDCTag> oldTags = kept.Tags;
  model.AddTag(TMD3::StandardTag("tag_new", {1, 2, 3}));
  model.SaveToFile(second);
  const TReadBack edited = ReadBack(ReadFileBytes(second));
  EXPECT_EQ(edited.Surfaces[0].BaseOfFrame, kept.Surfaces[0].BaseOfFrame);
  EXPECT_EQ(edited.TagNames, (std::vector<std::string>{"tag_flash", "tag_brass", "tag_new"}));
  // A third tag widens the step between frames from 2 records to 3: tag_brass of frame 1 moves
  // from record 3 to record 4. The bytes must be equal, so the old angles are kept and not worked
  // out again from the axes.
  for (uint32_t f = 0; f < edited.NumFrames; ++f)
    for (uint32_t k = 0; k < 2; ++k)
      EXPECT_EQ(std::memcmp(&edited.Tags[f * 3 + k], &oldTags[f * 2 + k], sizeof(TMDCTag)), 0) << f << " " << k;
  // Record 2 is the new tag in frame 0; its x of 1 unit is stored as 64 sixty-fourths.
  EXPECT_EQ(edited.Tags[2].Xyz[0], 64);
}

// A model the game would not read as an MDC is refused, and nothing written.
TEST_F(CompressedModel, ModelsTheGameWouldRefuseAreNotWritten) {
  TMd3Builder noFrames = MovingModel();
  noFrames.Frames.clear();
  // The vertices are cut to one for each texture coordinate, a single frame's worth, since the
  // frames they belonged to are gone.
  for (TMd3SurfaceSpec& s : noFrames.Surfaces) s.Vertices.resize(s.TexCoords.size());
  TMd3Builder manyVertices;
  manyVertices.AddFrames(1);
  TMd3SurfaceSpec& big = manyVertices.AddSurface("big");
  // 1026 is the first count over the limit of 1025 named in the message.
  for (int v = 0; v < 1026; ++v) big.AddVertex({float(v % 40), float(v / 40), 0}, 0, 0);
  TMd3Builder farTag;
  // 600 units are 38400 sixty-fourths, more than the 32767 a signed 16-bit number holds. Only
  // frame 1 is out of range, so the message has to name that frame.
  farTag.AddFrames(2).AddTag("tag_far", {{0, 0, 0}, {600, 0, 0}});
  const struct {
    const char* Case;
    TMd3Builder Source;
    std::string Reason;
  } cases[] = {
      {"no frames", noFrames, "The game reads no compressed model without frames"},
      {"1026 vertices", manyVertices, "Surface \"big\" has 1026 vertices; the game reads at most 1025"},
      {"a tag 600 units away", farTag,
       "Tag \"tag_far\" of frame 1 lies beyond what a compressed tag holds (512 units from the origin)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    // Each of these loads as an MD3; it is the save in the compressed form that has to refuse it.
    ASSERT_TRUE(model.LoadFromFile(Write(c.Source, "source.md3")));
    const std::string out = dir.Dir() + "refused.mdc";
    // The exception is caught by hand so that its full text can be compared. A save that returns
    // normally reaches ADD_FAILURE.
    try {
      model.SaveToFile(out);
      ADD_FAILURE() << "saved";
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), "Cannot write file \"" + out + "\". " + c.Reason);
    }
    // Not even an empty file may be left. The cases share one file name, so a file left by one
    // would also fail those after it.
    EXPECT_FALSE(std::filesystem::exists(out));
  }
}

} // namespace
