/*
 * Gives each loader test a fresh model, the controls it reports to and a folder for its input. A
 * test describes a model with the builder or as plain bytes, writes it to the folder and passes
 * the returned path to the model. It can then check the model's header directly, or use
 * ExpectEmpty to check header and controls together.
 */
#pragma once
// A model with its own tables and every control bound to a line collector,
// and the files it loads written into a temporary folder.

#include "model/MD3LineControls.h"
#include "model/uMD3.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class LoaderTest : public ::testing::Test {
protected:
  // Binding waits for the constructor body because lists is declared after model and doesn't exist
  // yet when model is built.
  LoaderTest() { model.SetControls(lists.Bind()); }

  std::string Write(const TMd3Builder& builder, const std::string& name = "model.md3") const {
    return builder.WriteTo(dir.Dir() + name);
  }
  std::string WriteBytes(const std::string& bytes, const std::string& name = "model.md3") const {
    return dir.WriteFile(name, bytes);
  }

  // The state Clear leaves: no records, text boxes empty or "0", lists empty.
  void ExpectEmpty() const {
    // Counts and vectors are separate fields, so both are checked; either could be left stale
    // alone.
    EXPECT_EQ(model.Header.NumFrames, 0u);
    EXPECT_EQ(model.Header.NumTags, 0u);
    EXPECT_EQ(model.Header.NumSurfaces, 0u);
    EXPECT_TRUE(model.Header.Frames.empty());
    EXPECT_TRUE(model.Header.Tags.empty());
    EXPECT_TRUE(model.Header.Surfaces.empty());
    EXPECT_EQ(lists.leName.Text, "");
    for (const TMD3TextLine* box : NumberBoxes(lists)) EXPECT_EQ(box->Text, "0");
    for (const TMD3LineList* list : AllLists(lists)) {
      EXPECT_TRUE(list->Lines.empty());
      EXPECT_EQ(list->EditText, "");
    }
  }

  // leName is left out because its empty state is "", not "0". The pointers are valid only as long
  // as c.
  static std::vector<const TMD3TextLine*> NumberBoxes(const TMD3LineControls& c) {
    return {&c.leNumFrames, &c.leNumTags, &c.leNumSurfaces, &c.leNumShaders, &c.leNumVerts, &c.leNumTriangles};
  }
  // A list control missing here is not checked by ExpectEmpty.
  static std::vector<const TMD3LineList*> AllLists(const TMD3LineControls& c) {
    return {&c.cbNamesFrames, &c.cbNamesTags,    &c.cbNamesSurfaces, &c.cbNamesShaders, &c.cbTagOrigins,
            &c.cbTagAxis,     &c.cbTagFrameNr,   &c.cbBBMinFrames,   &c.cbBBMaxFrames,  &c.cbOriginFrames,
            &c.cbRadiusFrames, &c.cbShaderTextures, &c.cbTagPivots};
  }

  // Two frames, three tags (tag_b turned a quarter about z), two surfaces.
  static TMd3Builder TwoFramesThreeTags() {
    TMd3Builder b;
    b.Name = "models/test.md3";
    b.AddFrames(2);
    // One origin per frame, so a test can tell the two frames' records apart.
    b.AddTag("tag_a", {{1, 2, 3}, {4, 5, 6}});
    b.AddTag("tag_b", {{7, 8, 9}}, {{{{0, 1, 0}, {-1, 0, 0}, {0, 0, 1}}}});
    b.AddTag("tag_c");
    b.AddSurface("body")
        .AddShader("textures/body.tga")
        .AddVertex({0, 0, 0}, 0, 0)
        .AddVertex({1, 0, 0}, 1, 0)
        .AddVertex({0, 1, 0}, 0, 0.25f)
        .AddTriangle(0, 1, 2);
    // Two shader entries let a test change the first and see that the second stays. The four
    // vertices form a square cut into two triangles along 0-2.
    b.AddSurface("head")
        .AddShader("textures/head.tga")
        .AddShader("textures/head_glow.tga", 3)
        .AddVertex({0, 0, 1}, 0, 0)
        .AddVertex({1, 0, 1}, 1, 0)
        .AddVertex({1, 1, 1}, 1, 1)
        .AddVertex({0, 1, 1}, 0, 1)
        .AddTriangle(0, 1, 2)
        .AddTriangle(0, 2, 3);
    return b;
  }

  TTempDir dir;
  TShaderFileObj materials;
  TSkin skin;
  // Built from materials and skin, so those must be declared before it; they are then also
  // destroyed after it.
  TMD3 model{materials, skin};
  TMD3LineControls lists;
};
