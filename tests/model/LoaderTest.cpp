/*
 * Loads small models built in memory and checks what a successful load leaves behind, both in the
 * records of the header and in the text controls bound to the model. A test fills a TMd3Builder,
 * writes its bytes to a file, calls LoadFromFile and compares the header or the lists with
 * expected values. The model, controls, materials and skin come from the fixture, and each load
 * replaces what the one before it left there, so results needed later must be copied first. The
 * later tests cover clearing, files that cannot be opened and controls that are not bound.
 */
#include "tests/model/LoaderFixture.h"

#include <cstddef>
#include <cstring>
#include <stdexcept>

#include <sys/stat.h>

namespace {

using Lines = std::vector<std::string>;

// An axis line holds three bracketed rows, with two spaces between the numbers and four between
// the rows. The comparisons are exact, so the spacing is part of what is tested.
const std::string kIdentityAxisLine = "(1  0  0)    (0  1  0)    (0  0  1)";
const std::string kTurnedAxisLine = "(0  1  0)    (-1  0  0)    (0  0  1)";

TEST_F(LoaderTest, FillsEveryListLineOfAModel) {
  TMd3Builder b = TwoFramesThreeTags();
  b.Version = 99; // only the ident is checked
  ASSERT_TRUE(model.LoadFromFile(Write(b)));

  EXPECT_EQ(lists.leName.Text, "models/test.md3");
  EXPECT_EQ(lists.leNumFrames.Text, "2");
  EXPECT_EQ(lists.leNumTags.Text, "3");
  EXPECT_EQ(lists.leNumSurfaces.Text, "2");
  // The last surface's counts; the shader box is the Surfaces page's.
  EXPECT_EQ(lists.leNumVerts.Text, "4");
  EXPECT_EQ(lists.leNumTriangles.Text, "2");
  // The last surface has two shaders, as HoldsTheRecordsOfTheFile checks, so 0 here shows that the
  // load does not copy that count into the box.
  EXPECT_EQ(lists.leNumShaders.Text, "0");

  EXPECT_EQ(lists.cbNamesFrames.Lines, (Lines{"0: frame0", "1: frame1"}));
  // Both frame lists carry the same labels, number and name, so a line index means the same frame
  // in either.
  EXPECT_EQ(lists.cbTagFrameNr.Lines, lists.cbNamesFrames.Lines);
  EXPECT_EQ(lists.cbBBMinFrames.Lines, (Lines{"-1  -1  -1", "-2  -2  -2"}));
  EXPECT_EQ(lists.cbBBMaxFrames.Lines, (Lines{"1  1  1", "2  2  2"}));
  EXPECT_EQ(lists.cbOriginFrames.Lines, (Lines{"0  0  0", "1  0  0"}));
  EXPECT_EQ(lists.cbRadiusFrames.Lines, (Lines{"1", "2"}));

  // Names of frame 0's tags; origins and axes of every tag of every frame, frame-major.
  EXPECT_EQ(lists.cbNamesTags.Lines, (Lines{"tag_a", "tag_b", "tag_c"}));
  EXPECT_EQ(lists.cbTagOrigins.Lines,
            (Lines{"1  2  3", "7  8  9", "0  0  0", "4  5  6", "7  8  9", "0  0  0"}));
  EXPECT_EQ(lists.cbTagAxis.Lines, (Lines{kIdentityAxisLine, kTurnedAxisLine, kIdentityAxisLine, kIdentityAxisLine,
                                          kTurnedAxisLine, kIdentityAxisLine}));
  EXPECT_EQ(lists.cbTagPivots.Lines, (Lines{"tag_a", "tag_b", "tag_c", "origin"}));
  // The extra "origin" line comes after the tags, so its index equals the tag count, here 3, and
  // it is the line selected after a load.
  EXPECT_EQ(lists.cbTagPivots.Selected, 3);
  EXPECT_EQ(lists.cbTagPivots.EditText, "origin");

  EXPECT_EQ(lists.cbNamesSurfaces.Lines, (Lines{"body", "head"}));
  EXPECT_TRUE(lists.cbNamesShaders.Lines.empty());
  EXPECT_TRUE(lists.cbShaderTextures.Lines.empty());

  // The pivot list is left out because it selects its last line, and the two shader lists because
  // they are empty.
  for (const TMD3LineList* list :
       {&lists.cbNamesFrames, &lists.cbTagFrameNr, &lists.cbBBMinFrames, &lists.cbBBMaxFrames, &lists.cbOriginFrames,
        &lists.cbRadiusFrames, &lists.cbNamesTags, &lists.cbTagOrigins, &lists.cbTagAxis, &lists.cbNamesSurfaces})
    EXPECT_EQ(list->Selected, 0);
  // Selecting a line must also put its text in the edit field, which is checked here on one list.
  EXPECT_EQ(lists.cbBBMinFrames.EditText, "-1  -1  -1");
}

TEST_F(LoaderTest, HoldsTheRecordsOfTheFile) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  const THeader& h = model.Header;
  EXPECT_TRUE(model.IsMD3());
  ASSERT_EQ(h.Frames.size(), 2u);
  ASSERT_EQ(h.Tags.size(), 6u);
  ASSERT_EQ(h.Surfaces.size(), 2u);
  // Index 3 is frame 1 * 3 tags + tag 0, and index 4 below is tag_b of the same frame, whose
  // second axis row starts with -1.
  EXPECT_EQ(NameFromField(h.Tags[3].Name), "tag_a");
  EXPECT_FLOAT_EQ(h.Tags[3].Origin.y, 5.0f);
  EXPECT_FLOAT_EQ(h.Tags[4].Axis[1].x, -1.0f);

  const TSurface& head = h.Surfaces[1];
  EXPECT_EQ(NameFromField(head.Name), "head");
  ASSERT_EQ(head.Shaders.size(), 2u);
  EXPECT_EQ(NameFromField(head.Shaders[1].Name), "textures/head_glow.tga");
  EXPECT_EQ(head.Shaders[1].ShaderIndex, 3);
  ASSERT_EQ(head.Triangles.size(), 2u);
  EXPECT_EQ(head.Triangles[1].Indexes[2], 3);
  EXPECT_EQ(head.TexCoords.size(), 4u);
  ASSERT_EQ(head.Vertices.size(), 8u); // two frames of four
  // The index is frame 1 * 4 vertices + 2. Positions are 16-bit integers in steps of 1/64, so a
  // coordinate of 1 is held as 64.
  EXPECT_EQ(head.Vertices[6].x, 64);   // frame 1, vertex 2 at (1, 1, 1)
  EXPECT_EQ(head.Vertices[6].z, 64);
}

TEST_F(LoaderTest, HoldsTextureCoordinateTFlipped) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  const TSurface& body = model.Header.Surfaces[0];
  EXPECT_FLOAT_EQ(body.TexCoords[1].s, 1.0f);
  EXPECT_FLOAT_EQ(body.TexCoords[1].t, 1.0f); // 0 in the file
  EXPECT_FLOAT_EQ(body.TexCoords[2].s, 0.0f);
  EXPECT_FLOAT_EQ(body.TexCoords[2].t, 0.75f); // 0.25 in the file
}

// A float is widened to double and written with up to 15 significant digits, without trailing
// zeros, so 0.1f shows its rounding error. Small values get an exponent without padding, as in
// E-8, while 1e15f is 999999986991104, whose 15 digits still fit without one.
TEST_F(LoaderTest, WritesNumbersInTheGeneralFormat) {
  TMd3Builder b;
  b.AddFrame({"f", {0.1f, -4.371139e-8f, 12.5f}, {1e-5f, 0, -3}, {0.25f, 1e15f, 100}, 27.75f});
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  EXPECT_EQ(lists.cbBBMinFrames.Lines, (Lines{"0.100000001490116  -4.37113882867379E-8  12.5"}));
  EXPECT_EQ(lists.cbBBMaxFrames.Lines, (Lines{"9.99999974737875E-6  0  -3"}));
  EXPECT_EQ(lists.cbOriginFrames.Lines, (Lines{"0.25  999999986991104  100"}));
  EXPECT_EQ(lists.cbRadiusFrames.Lines, (Lines{"27.75"}));
}

TEST_F(LoaderTest, FrameNumberListIsEnabledOnlyForTwoOrMoreFrames) {
  const struct {
    int Frames;
    bool Enabled;
  } cases[] = {{0, false}, {1, false}, {2, true}, {5, true}};
  for (const auto& c : cases) {
    TMd3Builder b;
    b.AddFrames(c.Frames).AddTag("tag");
    ASSERT_TRUE(model.LoadFromFile(Write(b)));
    EXPECT_EQ(lists.cbTagFrameNr.Enabled, c.Enabled) << c.Frames << " frames";
    EXPECT_EQ(lists.cbTagFrameNr.Count(), c.Frames);
    EXPECT_EQ(lists.cbTagFrameNr.Selected, c.Frames > 0 ? 0 : -1);
  }
}

TEST_F(LoaderTest, ModelWithoutTagsOnlyHasTheOriginPivot) {
  TMd3Builder b;
  b.AddFrames(2).AddSurface("s").AddVertex({0, 0, 0}, 0, 0);
  // With no tags the surfaces start where the tags would.
  ASSERT_EQ(b.Layout().OfsTags, b.Layout().OfsSurfaces);
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  EXPECT_EQ(lists.leNumTags.Text, "0");
  EXPECT_TRUE(model.Header.Tags.empty());
  EXPECT_TRUE(lists.cbNamesTags.Lines.empty());
  EXPECT_TRUE(lists.cbTagOrigins.Lines.empty());
  EXPECT_TRUE(lists.cbTagAxis.Lines.empty());
  // The origin line does not depend on the tags. With none before it, it moves to index 0, and the
  // selection follows.
  EXPECT_EQ(lists.cbTagPivots.Lines, (Lines{"origin"}));
  EXPECT_EQ(lists.cbTagPivots.Selected, 0);
  EXPECT_EQ(lists.cbNamesSurfaces.Lines, (Lines{"s"}));
}

TEST_F(LoaderTest, ModelWithoutSurfacesLoads) {
  TMd3Builder b;
  b.AddFrames(1).AddTag("tag");
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  EXPECT_TRUE(model.Header.Surfaces.empty());
  EXPECT_TRUE(lists.cbNamesSurfaces.Lines.empty());
  EXPECT_EQ(lists.cbNamesSurfaces.Selected, -1);
  // With no last surface to take counts from, the box must read 0 and not stay blank.
  EXPECT_EQ(lists.leNumVerts.Text, "0");
  EXPECT_EQ(lists.cbTagPivots.Lines, (Lines{"tag", "origin"}));
}

// A section with nothing in it is never read, so an offset past the end of the
// file does not matter there.
TEST_F(LoaderTest, EmptySectionsMayPointAnywhere) {
  // The header says one tag, but 0 frames * 1 tag makes 0 records, so the tag section is empty
  // although the count box below shows 1.
  TMd3Builder noFrames;
  noFrames.AddTag("tag"); // tags of no frame
  noFrames.AddSurface("s").AddVertex({0, 0, 0}, 0, 0);
  std::string bytes = noFrames.Build();
  for (const std::size_t field : {offsetof(TMD3FileHeader, OfsFrames), offsetof(TMD3FileHeader, OfsTags)})
    TMd3Builder::PatchU32(bytes, field, 0xFFFFFF00u);
  // The surface has no shaders and no triangles, so those two offsets may be spoiled. It does have
  // a vertex, so the offset of its texture coordinates is left intact.
  const uint64_t surface = noFrames.Layout().Surfaces[0].Start;
  for (const std::size_t field : {offsetof(TMD3SurfaceHeader, OfsShaders), offsetof(TMD3SurfaceHeader, OfsTriangles)})
    TMd3Builder::PatchU32(bytes, surface + field, 0xFFFFFF00u);
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(bytes)));
  EXPECT_EQ(lists.leNumTags.Text, "1");
  EXPECT_EQ(model.Header.Surfaces.size(), 1u);

  TMd3Builder noSurfaces;
  noSurfaces.AddFrames(1);
  bytes = noSurfaces.Build();
  TMd3Builder::PatchU32(bytes, offsetof(TMD3FileHeader, OfsSurfaces), 0xFFFFFF00u);
  ASSERT_TRUE(model.LoadFromFile(WriteBytes(bytes)));
  EXPECT_EQ(lists.cbNamesFrames.Lines, (Lines{"0: frame0"}));
}

// The size of a vertex array comes from the frame count of its surface, not from that of the
// model. The model has two frames here, one surface has three and the other has one.
TEST_F(LoaderTest, SurfaceKeepsItsOwnFrameCount) {
  TMd3Builder b;
  b.AddFrames(2);
  TMd3SurfaceSpec& three = b.AddSurface("three");
  three.NumFrames = 3;
  three.TexCoords = {{0, 0}, {1, 1}};
  // The vertices go in frame by frame with x set to the frame and y to the vertex, so a record
  // tells where it belongs. Index 5 is 2 * 2 + 1, which must read back as x 2 and y 1.
  for (int16_t f = 0; f < 3; ++f)
    for (int16_t v = 0; v < 2; ++v) three.Vertices.push_back({f, v, 0, 0});
  TMd3SurfaceSpec& one = b.AddSurface("one");
  one.NumFrames = 1;
  one.AddVertex({1, 1, 1}, 0, 0);
  ASSERT_TRUE(model.LoadFromFile(Write(b)));

  const TSurface& s3 = model.Header.Surfaces[0];
  EXPECT_EQ(s3.NumFrames, 3u);
  ASSERT_EQ(s3.Vertices.size(), 6u);
  EXPECT_EQ(s3.Vertices[5].x, 2); // frame 2, vertex 1
  EXPECT_EQ(s3.Vertices[5].y, 1);
  EXPECT_EQ(model.Header.Surfaces[1].Vertices.size(), 1u);
  EXPECT_EQ(model.Header.Frames.size(), 2u);
}

// The same model is written twice, once in the default layout and once with its sections reordered
// and gaps between them. A loader that assumed sections follow one another would read wrong
// records from the second file.
TEST_F(LoaderTest, FindsSectionsByTheirOffsetsInAnyOrder) {
  const TMd3Builder plain = TwoFramesThreeTags();
  TMd3Builder shuffled = plain;
  shuffled.Order = {TMd3Section::Surfaces, TMd3Section::Frames, TMd3Section::Tags};
  shuffled.Gap = 12;
  for (TMd3SurfaceSpec& s : shuffled.Surfaces) {
    s.Order = {TMd3SurfaceSection::Vertices, TMd3SurfaceSection::Triangles, TMd3SurfaceSection::TexCoords,
               TMd3SurfaceSection::Shaders};
    s.Gap = 4;
  }
  // Makes sure the new order took effect; otherwise the test would compare two files of the same
  // layout and prove nothing.
  ASSERT_GT(shuffled.Layout().OfsFrames, shuffled.Layout().OfsSurfaces);

  ASSERT_TRUE(model.LoadFromFile(Write(plain, "plain.md3")));
  // Both are copies, because the next load overwrites the header and the bound lists.
  const THeader expected = model.Header;
  const TMD3LineControls plainLists = lists;
  ASSERT_TRUE(model.LoadFromFile(Write(shuffled, "shuffled.md3")));
  const THeader& actual = model.Header;

  // The sizes are compared first, so memcmp cannot run past the shorter array. The a[0] inside
  // sizeof is not evaluated, which makes it harmless for an empty array.
  auto sameBytes = [](const auto& a, const auto& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(a[0])) == 0;
  };
  EXPECT_TRUE(sameBytes(actual.Frames, expected.Frames));
  EXPECT_TRUE(sameBytes(actual.Tags, expected.Tags));
  ASSERT_EQ(actual.Surfaces.size(), expected.Surfaces.size());
  for (std::size_t i = 0; i < actual.Surfaces.size(); ++i) {
    EXPECT_TRUE(sameBytes(actual.Surfaces[i].Shaders, expected.Surfaces[i].Shaders));
    EXPECT_TRUE(sameBytes(actual.Surfaces[i].Triangles, expected.Surfaces[i].Triangles));
    EXPECT_TRUE(sameBytes(actual.Surfaces[i].TexCoords, expected.Surfaces[i].TexCoords));
    EXPECT_TRUE(sameBytes(actual.Surfaces[i].Vertices, expected.Surfaces[i].Vertices));
  }
  const auto shuffledLists = AllLists(lists);
  const auto plainListsAll = AllLists(plainLists);
  for (std::size_t i = 0; i < shuffledLists.size(); ++i) EXPECT_EQ(shuffledLists[i]->Lines, plainListsAll[i]->Lines);
}

// Frame names have 16 bytes and the others 64. A name that fills its field has no terminator, so
// reading it must stop at the field's length or it would run on into the next field.
TEST_F(LoaderTest, NamesFillingTheirFieldHaveNoZeroByte) {
  TMd3Builder b;
  b.Name = std::string(64, 'N');
  b.AddFrame({std::string(16, 'F')});
  b.AddTag(std::string(64, 'T'));
  b.AddSurface(std::string(64, 'S')).AddShader(std::string(64, 'H'));
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  EXPECT_EQ(lists.leName.Text, std::string(64, 'N'));
  EXPECT_EQ(lists.cbNamesFrames.Lines, (Lines{"0: " + std::string(16, 'F')}));
  EXPECT_EQ(lists.cbNamesTags.Lines, (Lines{std::string(64, 'T')}));
  EXPECT_EQ(lists.cbNamesSurfaces.Lines, (Lines{std::string(64, 'S')}));
  EXPECT_EQ(NameFromField(model.Header.Surfaces[0].Shaders[0].Name), std::string(64, 'H'));
}

// The controls hold UTF-8, so byte E9 is shown as C3 A9, while the header keeps the single byte of
// the file. The letters after the escapes are not hex digits, which would otherwise become part of
// the escape.
TEST_F(LoaderTest, ShowsNameBytesAsLatin1AndKeepsTheBytes) {
  TMd3Builder b;
  b.AddFrames(1).AddTag("t\xE9te");
  b.AddSurface("\xC6on");
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  EXPECT_EQ(lists.cbNamesTags.Lines, (Lines{"t\xC3\xA9te"}));
  EXPECT_EQ(lists.cbNamesSurfaces.Lines, (Lines{"\xC3\x86on"}));
  EXPECT_EQ(NameFromField(model.Header.Tags[0].Name), "t\xE9te");
  EXPECT_EQ(NameFromField(model.Header.Surfaces[0].Name), "\xC6on");
}

TEST_F(LoaderTest, SecondLoadLeavesNothingOfTheFirst) {
  TMd3Builder second;
  second.AddFrames(1).AddSurface("only").AddShader("x").AddVertex({0, 0, 0}, 0, 0);
  const std::string secondPath = Write(second, "second.md3");

  // A load into untouched controls gives the expected state. The fixture's controls are bound
  // again afterwards, and they take the larger model first so that any leftover line or selection
  // would differ.
  TMD3LineControls fresh;
  model.SetControls(fresh.Bind());
  ASSERT_TRUE(model.LoadFromFile(secondPath));
  model.SetControls(lists.Bind());

  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  ASSERT_TRUE(model.LoadFromFile(secondPath));
  const auto after = AllLists(lists);
  const auto expected = AllLists(fresh);
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i]->Lines, expected[i]->Lines) << "list " << i;
    EXPECT_EQ(after[i]->Selected, expected[i]->Selected) << "list " << i;
  }
  EXPECT_TRUE(model.Header.Tags.empty());
  EXPECT_EQ(model.Header.Surfaces.size(), 1u);
}

// The materials and the skin live outside the model, which is constructed with them, yet a load
// empties both. FreeData by itself must empty the materials too.
TEST_F(LoaderTest, LoadEmptiesSkinAndMaterials) {
  materials.resize(2);
  materials[0].Textures.resize(1);
  skin.push_back({"body", "textures/x"});
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  EXPECT_TRUE(materials.empty());
  EXPECT_TRUE(skin.empty());

  materials.resize(1);
  model.FreeData();
  EXPECT_TRUE(materials.empty());
}

TEST_F(LoaderTest, ClearEmptiesModelAndControls) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  // A load leaves these three controls empty or at 0, so they are filled by hand; otherwise the
  // test would pass even if Clear ignored them.
  lists.cbNamesShaders.AddLine("textures/body.tga");
  lists.cbShaderTextures.AddLine("stage");
  lists.leNumShaders.Text = "1";
  model.Clear();
  ExpectEmpty();
}

// A path that cannot be opened as a regular file raises an error, whereas bad content makes
// LoadFromFile return false. In both cases the previous model is gone.
TEST_F(LoaderTest, OpenFailureRaisesAfterClearing) {
  const std::string folder = dir.Dir() + "folder.md3";
  std::filesystem::create_directory(folder);
  // Nothing ever writes into the pipe: a loader that waited for it would hang.
  const std::string pipe = dir.Dir() + "pipe.md3";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  // The device matters because it never reports an end, so reading it to the end would not finish.
  // It has to be refused by its file type.
  const std::pair<std::string, std::string> cases[] = {
      {dir.Dir() + "missing.md3", "No such file or directory"},
      {folder, "Is a directory"},
      {pipe, "Not a regular file"},
      {"/dev/zero", "Not a regular file"},
  };
  for (const auto& [path, reason] : cases) {
    // Loaded again for every path, so that ExpectEmpty has something to find if the failed load
    // did not clear the model.
    ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
    try {
      model.LoadFromFile(path);
      ADD_FAILURE() << "no error raised for " << path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Cannot open file \"" + path + "\". " + reason);
    }
    ExpectEmpty();
  }
}

TEST_F(LoaderTest, UnboundControlsAreSkipped) {
  TMD3 bare(materials, skin);
  ASSERT_TRUE(bare.LoadFromFile(Write(TwoFramesThreeTags())));
  EXPECT_EQ(bare.Header.Surfaces.size(), 2u);
  bare.Clear();
  // The ident is right but the header is cut off after it, so this is a false result and not an
  // exception, even with no controls bound.
  EXPECT_FALSE(bare.LoadFromFile(WriteBytes("IDP3")));

  // The frame and tag lists follow their name list: without it they stay empty.
  TMD3LineList bbMin, tagOrigins, pivots, frameNr;
  // The name lists of frames and tags stay unbound on purpose. The pivot list still gets its
  // origin line, but no tag names.
  TMD3::TControls some;
  some.cbBBMinFrames = &bbMin;
  some.cbTagOrigins = &tagOrigins;
  some.cbTagPivots = &pivots;
  some.cbTagFrameNr = &frameNr;
  bare.SetControls(some);
  ASSERT_TRUE(bare.LoadFromFile(Write(TwoFramesThreeTags())));
  EXPECT_TRUE(bbMin.Lines.empty());
  EXPECT_TRUE(frameNr.Lines.empty());
  EXPECT_TRUE(tagOrigins.Lines.empty());
  EXPECT_EQ(pivots.Lines, (Lines{"origin"}));
}

} // namespace
