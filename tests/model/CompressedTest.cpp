// The game's compressed models: the normal table, the tag angles and the
// compressed vertex as the format defines them; whole models encoded by the
// tests' own encoder, loaded and compared with the MD3 they came from within
// the format's precision; and the MD3 a compressed model is saved as.
#include "model/uMDC.h"
#include "tests/model/LoaderFixture.h"
#include "tests/support/MdcBuilder.h"

#include <cmath>
#include <cstring>
#include <numbers>

namespace {

using Lines = std::vector<std::string>;

constexpr double kDegree = std::numbers::pi / 180.0;

void ExpectVector(const TMD3Vec3f& actual, double x, double y, double z, double tolerance, const char* what) {
  EXPECT_NEAR(actual.x, x, tolerance) << what;
  EXPECT_NEAR(actual.y, y, tolerance) << what;
  EXPECT_NEAR(actual.z, z, tolerance) << what;
}

void ExpectNormal(const TMD3Normal& n, double x, double y, double z) {
  ExpectVector({n.x, n.y, n.z}, x, y, z, 1e-6, "normal");
}

TEST(CompressedFormat, NormalTableRingsRunEquatorSouthNorthFromXTowardsY) {
  const double c1 = std::cos(11.25 * kDegree), s1 = std::sin(11.25 * kDegree);
  const double c7 = std::cos(78.75 * kDegree), s7 = std::sin(78.75 * kDegree);
  ExpectNormal(MDCNormal(0), 1, 0, 0);   // the equator: 32 directions
  ExpectNormal(MDCNormal(8), 0, 1, 0);   // a quarter turn on
  ExpectNormal(MDCNormal(16), -1, 0, 0);
  ExpectNormal(MDCNormal(31), std::cos(348.75 * kDegree), std::sin(348.75 * kDegree), 0);
  ExpectNormal(MDCNormal(32), c1, 0, -s1); // first southern ring, 28 directions
  ExpectNormal(MDCNormal(39), 0, c1, -s1);
  ExpectNormal(MDCNormal(60), std::cos(22.5 * kDegree), 0, -std::sin(22.5 * kDegree));
  ExpectNormal(MDCNormal(143), 0, -c7, -s7); // last southern ring: 4 directions
  ExpectNormal(MDCNormal(144), c1, 0, s1);   // first northern ring
  ExpectNormal(MDCNormal(255), 0, -c7, s7);
}

TEST(CompressedFormat, EncodeNormalIsTheInverseOfDecodeNormal) {
  EXPECT_EQ(TMD3::EncodeNormal({0, 0, 1}), 0);
  // Within half a step (0.71 degrees) of the way down, where no pair is exact.
  const TMD3Normal down = TMD3::DecodeNormal(TMD3::EncodeNormal({0, 0, -1}));
  EXPECT_LT(down.z, -std::cos(0.71 * kDegree));
  EXPECT_EQ(TMD3::EncodeNormal({0, 1, 0}), 0x4040);
  EXPECT_EQ(TMD3::EncodeNormal({1, -1e-7f, 0}), 0x0040); // just below a whole turn is 0 again
  // Away from the poles, where the latitude is lost, each pair comes back.
  for (uint32_t lat = 0; lat < 255; ++lat)
    for (uint32_t lng = 1; lng < 128; ++lng) {
      const auto packed = static_cast<uint16_t>(lat << 8 | lng);
      ASSERT_EQ(TMD3::EncodeNormal(TMD3::DecodeNormal(packed)), packed) << lat << " " << lng;
    }
}

TEST(CompressedFormat, TagAnglesGiveForwardLeftAndUp) {
  const char name[64] = "tag_x";
  const struct {
    const char* Case;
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
  ExpectVector(turned.Origin, 1, -0.5, 0.015625, 0, "origin");
  ExpectVector(turned.Axis[0], std::cos(p) * std::cos(y), std::cos(p) * std::sin(y), -std::sin(p), step, "forward");
  ExpectVector(turned.Axis[1], std::sin(r) * std::sin(p) * std::cos(y) - std::cos(r) * std::sin(y),
               std::sin(r) * std::sin(p) * std::sin(y) + std::cos(r) * std::cos(y), std::sin(r) * std::cos(p), step,
               "left");
  ExpectVector(turned.Axis[2], std::cos(r) * std::sin(p) * std::cos(y) + std::sin(r) * std::sin(y),
               std::cos(r) * std::sin(p) * std::sin(y) - std::sin(r) * std::cos(y), std::cos(r) * std::cos(p), step,
               "up");
}

TEST(CompressedFormat, CompressedVertexMovesTheBaseVertexOnTheGrid) {
  const TMD3Vertex base{100, -200, 32700, 0x1234};
  // x unmoved (127), y 127 steps back, z 128 steps on, normal 8 (+Y).
  const TMD3Vertex moved = DecodeMDCVertex(base, 127u | 0u << 8 | 255u << 16 | 8u << 24);
  EXPECT_EQ(moved.x, 100);
  EXPECT_EQ(moved.y, -200 - 406); // -127 x 0.05 units = -406.4 sixty-fourths
  EXPECT_EQ(moved.z, 32767);      // 32700 + 409.6 is past the grid's end
  EXPECT_EQ(moved.Normal, 0x4040);
  const TMD3Vertex small = DecodeMDCVertex(base, 128u | 126u << 8 | 132u << 16);
  EXPECT_EQ(small.x, 103); // 3.2 sixty-fourths, rounded
  EXPECT_EQ(small.y, -203);
  EXPECT_EQ(small.z, 32716);
  EXPECT_EQ(small.Normal, TMD3::EncodeNormal({1, 0, 0}));
}

// ---------------------------------------------------------------------------
// Whole models

TMd3Axis Turned(double pitch, double yaw, double roll) {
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
  b.AddTag("tag_flash", {{1, 2, 3}, {1.5f, 2, 3}, {2, -1, 0.25f}, {0, 0, 0}, {-3, 4, 5}},
           {kMd3IdentityAxis, Turned(30, 60, 45), Turned(-45, 0, 0), Turned(0, -170, 10), Turned(5, 5, 5)});
  b.AddTag("tag_brass", {{0, 0, 8}});
  TMd3SurfaceSpec& body = b.AddSurface("body");
  body.AddShader("models/weapons2/moving/body").AddShader("models/weapons2/moving/glow", 2);
  const TMD3Vec3f corners[] = {{0, 0, 0}, {4, 0, 0}, {4, 4, 2}, {0, 4, -2}};
  for (const TMD3Vec3f& c : corners) body.TexCoords.push_back({c.x / 4, 0.3f + c.y / 8});
  for (int f = 0; f < 5; ++f) {
    const float drift = f == 4 ? 20.0f : 0.3f * f;
    for (int v = 0; v < 4; ++v) {
      const TMD3Vec3f& c = corners[v];
      const double turn = (f * 40 + v * 70) * kDegree;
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

class CompressedModel : public LoaderTest {
protected:
  // Loads the MD3 the compressed file was made from into reference.
  void LoadReference(const TMd3Builder& source) {
    ASSERT_TRUE(reference.LoadFromFile(Write(source, "reference.md3")));
  }

  // The compressed model against its MD3: header, frames, shaders, triangles
  // and texture coordinates the same; positions within an offset step's
  // rounding, normals within the table's reach, tags within their steps.
  // exact: every frame was stored whole, so the vertices are the MD3's.
  void ExpectDecodedFrom(bool exact) const {
    const THeader &h = model.Header, &r = reference.Header;
    EXPECT_EQ(std::string(h.Ident, 4), "IDP3");
    EXPECT_EQ(h.Version, kMD3Version);
    EXPECT_EQ(NameFromField(h.Name), NameFromField(r.Name));
    EXPECT_EQ(h.Flags, r.Flags);
    ASSERT_EQ(h.NumFrames, r.NumFrames);
    ASSERT_EQ(h.NumTags, r.NumTags);
    ASSERT_EQ(h.NumSurfaces, r.NumSurfaces);
    ASSERT_EQ(h.Frames.size(), r.Frames.size());
    EXPECT_EQ(std::memcmp(h.Frames.data(), r.Frames.data(), h.Frames.size() * sizeof(TMD3Frame)), 0);
    ASSERT_EQ(h.Tags.size(), r.Tags.size());
    for (std::size_t i = 0; i < h.Tags.size(); ++i) {
      SCOPED_TRACE("tag record " + std::to_string(i));
      EXPECT_EQ(NameFromField(h.Tags[i].Name), NameFromField(r.Tags[i].Name));
      const TMD3Vec3f& o = r.Tags[i].Origin;
      ExpectVector(h.Tags[i].Origin, o.x, o.y, o.z, 0.5 / 64, "origin");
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
      EXPECT_EQ(std::memcmp(got.Triangles.data(), want.Triangles.data(), got.Triangles.size() * 12), 0);
      ASSERT_EQ(got.TexCoords.size(), want.TexCoords.size());
      EXPECT_EQ(std::memcmp(got.TexCoords.data(), want.TexCoords.data(), got.TexCoords.size() * 8), 0);
      EXPECT_EQ(got.TexCoordFileT, want.TexCoordFileT);
      ASSERT_EQ(got.Vertices.size(), want.Vertices.size());
      for (std::size_t v = 0; v < got.Vertices.size(); ++v) {
        const TMD3Vertex &a = got.Vertices[v], &b = want.Vertices[v];
        const int slack = exact ? 0 : 2; // half an offset step, 1.6 sixty-fourths, then the grid
        EXPECT_LE(std::abs(a.x - b.x), slack) << "vertex " << v;
        EXPECT_LE(std::abs(a.y - b.y), slack) << "vertex " << v;
        EXPECT_LE(std::abs(a.z - b.z), slack) << "vertex " << v;
        const TMD3Normal na = TMD3::DecodeNormal(a.Normal), nb = TMD3::DecodeNormal(b.Normal);
        if (exact) {
          EXPECT_EQ(a.Normal, b.Normal) << "vertex " << v;
        }
        // The table's northernmost ring lies 11.25 degrees from the pole.
        EXPECT_GT(na.x * nb.x + na.y * nb.y + na.z * nb.z, std::cos(12.5 * kDegree)) << "vertex " << v;
      }
    }
  }

  TShaderFileObj referenceMaterials;
  TSkin referenceSkin;
  TMD3 reference{referenceMaterials, referenceSkin};
};

TEST_F(CompressedModel, LoadsAsTheMd3ItWasMadeFrom) {
  TMd3Builder twoSurfaces = TwoFramesThreeTags();
  TMd3Builder noFrames = MovingModel();
  noFrames.Frames.clear();
  for (TMd3SurfaceSpec& s : noFrames.Surfaces) s.Vertices.resize(s.TexCoords.size());
  TMd3Builder noSurfaces = MovingModel();
  noSurfaces.Surfaces.clear();

  TMdcBuilder compressed(MovingModel()); // frames 1-3 compressed, 4 too far: a base frame
  TMdcBuilder baseOnly(MovingModel());
  baseOnly.BaseFrames = {0, 1, 2, 3, 4};
  TMdcBuilder twoBases(MovingModel());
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
      {"no frames", TMdcBuilder(noFrames), true, 0, 0},
      {"no surfaces", TMdcBuilder(noSurfaces), true, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const TMdcLayout layout = c.File.Layout();
    if (!layout.Surfaces.empty()) {
      EXPECT_EQ(layout.Surfaces[0].NumBaseFrames, c.BaseFrames);
      EXPECT_EQ(layout.Surfaces[0].NumCompFrames, c.CompFrames);
    }
    LoadReference(c.File.Source);
    ASSERT_TRUE(model.LoadFromFile(WriteBytes(c.File.Build(), "model.mdc")));
    EXPECT_EQ(std::string(model.FileIdent, 4), "IDPC");
    EXPECT_EQ(model.FileVersion, 2u);
    ExpectDecodedFrom(c.Exact);
  }
}

// The pages show a compressed model as they show its MD3.
TEST_F(CompressedModel, FillsTheListsAsItsMd3Does) {
  TMD3LineControls md3Lists;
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
  for (int v = 0; v < 50; ++v) s.AddVertex({v * 0.5f, -v * 0.25f, 1}, 0, 0, static_cast<uint16_t>(v * 300));
  TMdcBuilder shared(still);
  shared.ShareUnchangedFrames = true;
  EXPECT_EQ(shared.Layout().Surfaces[0].NumBaseFrames, 1u);
  EXPECT_EQ(shared.Layout().Surfaces[0].NumCompFrames, 0u);
  LoadReference(still);
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(shared.Build(), "still.mdc")));
  ExpectDecodedFrom(true);
}

// Saved, a compressed model is the MD3 it decodes to: loaded again it is
// the same model to the bit, and a second save writes the same bytes.
TEST_F(CompressedModel, SavesAsTheMd3ItDecodesTo) {
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(TMdcBuilder(MovingModel()).Build(), "moving.mdc")));
  const THeader decoded = model.Header;
  const std::string out = dir.Dir() + "moving.md3";
  model.SaveToFile(out);
  const std::string saved = ReadFileBytes(out);
  ASSERT_EQ(saved.substr(0, 4), "IDP3");

  ASSERT_TRUE(model.LoadFromFile(out));
  EXPECT_EQ(std::string(model.FileIdent, 4), "IDP3");
  EXPECT_EQ(model.FileVersion, kMD3Version);
  const THeader& h = model.Header;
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

} // namespace
