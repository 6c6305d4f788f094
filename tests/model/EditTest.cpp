// Editing the model in memory: shader names, tags from a tag file, tags typed
// in by hand.
#include "tests/model/LoaderFixture.h"

#include <cstring>
#include <functional>
#include <stdexcept>

namespace {

// A tag file: "TAG3", twelve bytes nobody reads, the records, then extra bytes.
std::string TagFile(const std::vector<TMD3Tag>& tags, std::size_t extra = 0, const char* ident = "TAG3") {
  // Takes exactly four characters, so ident must point at four or more.
  std::string bytes(ident, 4);
  bytes.append(12, '\x7F');
  // The records go in as raw memory, so the file has the in-memory layout of TMD3Tag: two tags
  // give 16 + 2 * sizeof(TMD3Tag) bytes before the extra ones.
  bytes.append(reinterpret_cast<const char*>(tags.data()), tags.size() * sizeof(TMD3Tag));
  bytes.append(extra, '\x55');
  return bytes;
}

// The names of the tags, in record order.
std::vector<std::string> TagNames(const THeader& header) {
  std::vector<std::string> names;
  for (const TMD3Tag& tag : header.Tags) names.push_back(NameFromField(tag.Name));
  return names;
}

using Names = std::vector<std::string>;

// The lengths sit around the field size: 63 leaves one zero byte, 64 leaves none, and 70 loses its
// last six characters.
TEST(CopyToName64, CopiesAtMost64BytesAndZeroFillsTheRest) {
  for (const std::size_t length : {0u, 3u, 63u, 64u, 70u}) {
    char field[64];
    // Starts with no zero byte in the field, so a tail that CopyToName64 left unwritten would fail
    // the second check.
    std::memset(field, '\xFF', sizeof field);
    const std::string text(length, 'n');
    TMD3::CopyToName64(text, field);
    const std::size_t kept = std::min<std::size_t>(length, 64);
    EXPECT_EQ(std::string(field, kept), text.substr(0, kept)) << length;
    EXPECT_EQ(std::string(field + kept, 64 - kept), std::string(64 - kept, '\0')) << length;
  }
}

TEST_F(LoaderTest, SetShaderNameReplacesOnlyTheFirstEntrysName) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  TSurface& head = model.Header.Surfaces[1];
  const TMD3Shader second = head.Shaders[1];
  // A value set by hand shows that the edit writes the name alone and doesn't rebuild the entry.
  head.Shaders[0].ShaderIndex = 7;

  // 63 characters is the longest name that still leaves room for a closing zero in the 64-byte
  // field.
  model.SetShaderName(1, std::string(63, 'x'));
  EXPECT_EQ(std::string(head.Shaders[0].Name, 63), std::string(63, 'x'));
  EXPECT_EQ(head.Shaders[0].Name[63], '\0');
  EXPECT_EQ(head.Shaders[0].ShaderIndex, 7);
  EXPECT_EQ(std::memcmp(&head.Shaders[1], &second, sizeof second), 0);

  model.SetShaderName(1, "");
  // The whole field is compared, because clearing just the first byte would leave the rest of the
  // 63 x's behind.
  EXPECT_EQ(std::string(head.Shaders[0].Name, 64), std::string(64, '\0'));
  EXPECT_EQ(NameFromField(model.Header.Surfaces[0].Shaders[0].Name), "textures/body.tga");
}

TEST_F(LoaderTest, SetShaderNameIgnoresSurfacesThatAreNotThere) {
  TMd3Builder b = TwoFramesThreeTags();
  b.AddSurface("bare").AddVertex({0, 0, 0}, 0, 0); // no shader entry
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  const std::string before = NameFromField(model.Header.Surfaces[0].Shaders[0].Name);
  // The model has surfaces 0 to 2. -1 and 3 lie just outside that range, 1000 far outside, and 2
  // exists but has no shader entry to rename.
  for (const int index : {-1, 2, 3, 1000}) model.SetShaderName(index, "renamed");
  EXPECT_EQ(NameFromField(model.Header.Surfaces[0].Shaders[0].Name), before);
  EXPECT_EQ(NameFromField(model.Header.Surfaces[1].Shaders[0].Name), "textures/head.tga");
  EXPECT_TRUE(model.Header.Surfaces[2].Shaders.empty());

  model.Clear(); // no surfaces at all
  // Nothing is left to compare here; the test passes if the call returns without an error.
  model.SetShaderName(0, "renamed");
}

TEST_F(LoaderTest, ImportTagsAddsTheWholeRecordsOfATagFile) {
  // The second name fills all 64 bytes, so its field has no closing zero and reading it back must
  // stop at the field's end.
  const std::vector<TMD3Tag> two = {TMD3::StandardTag("tag_new1", {1, 2, 3}),
                                    TMD3::StandardTag(std::string(64, 'L'), {-4, 5, 6})};
  // TagFile is the result expected from ImportTags, and Added the names it appends. The two are
  // separate: "TAG3abc" is accepted for its first four bytes but is too short to hold a record, so
  // it gives true and no tags. The 50 extra bytes are fewer than one record and must be dropped.
  const struct {
    const char* Case;
    std::string Bytes;
    bool TagFile;
    Names Added;
  } cases[] = {
      {"two records", TagFile(two), true, {"tag_new1", std::string(64, 'L')}},
      {"two records and 50 bytes", TagFile(two, 50), true, {"tag_new1", std::string(64, 'L')}},
      {"header only", TagFile({}), true, {}},
      {"shorter than its header", "TAG3abc", true, {}},
      {"no TAG3", TagFile(two, 0, "TAG2"), false, {}},
      {"empty", "", false, {}},
  };
  TMd3Builder b;
  b.AddFrames(1).AddTag("tag_old", {{9, 9, 9}});
  for (const auto& c : cases) {
    // Loading again in each round brings the model back to tag_old alone, so tags from one case
    // don't count in the next.
    ASSERT_TRUE(model.LoadFromFile(Write(b)));
    EXPECT_EQ(model.ImportTags(WriteBytes(c.Bytes, "tags.tag")), c.TagFile) << c.Case;
    Names expected{"tag_old"};
    expected.insert(expected.end(), c.Added.begin(), c.Added.end());
    EXPECT_EQ(TagNames(model.Header), expected) << c.Case;
    EXPECT_EQ(model.Header.NumTags, expected.size()) << c.Case;
    if (c.Added.size() == 2) {
      // With one frame, tag_old is record 0 and the imported tags are 1 and 2. Comparing the bytes
      // also covers origin and axis, which the name check misses.
      EXPECT_EQ(std::memcmp(&model.Header.Tags[2], &two[1], sizeof(TMD3Tag)), 0) << c.Case;
    }
  }
}

TEST_F(LoaderTest, ImportTagsRaisesTheOpenErrorAndChangesNothing) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags())));
  const std::string missing = dir.Dir() + "missing.tag";
  try {
    model.ImportTags(missing);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), ("Cannot open file \"" + missing + "\". No such file or directory").c_str());
  }
  EXPECT_EQ(model.Header.NumTags, 3u);
  // Three tags in each of two frames make six records.
  EXPECT_EQ(model.Header.Tags.size(), 6u);
}

// Tags holds NumTags records per frame, frame after frame: a new tag joins
// every frame's block, so every other tag keeps its record.
TEST_F(LoaderTest, AddedTagsJoinEveryFramesBlock) {
  TMd3Builder b;
  b.AddFrames(2).AddTag("tag_a", {{1, 0, 0}, {2, 0, 0}});
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  // One record is handed over, yet it must appear in both frames, so NumTags goes from 1 to 2
  // while Tags grows from 2 to 4.
  model.AddTag(TMD3::StandardTag("tag_hand", {0, 0, 7}));
  ASSERT_TRUE(model.ImportTags(WriteBytes(TagFile({TMD3::StandardTag("tag_file", {0, 8, 0})}), "t.tag")));

  EXPECT_EQ(model.Header.NumTags, 3u);
  EXPECT_EQ(TagNames(model.Header), (Names{"tag_a", "tag_hand", "tag_file", "tag_a", "tag_hand", "tag_file"}));
  // A record's index is frame * NumTags + tag, here 1 * 3 + 0. Its x of 2 is frame 1's own origin,
  // which shows that the older record moved along intact.
  EXPECT_EQ(model.Header.Tags[3].Origin.x, 2.0f); // tag_a of frame 1
  EXPECT_EQ(model.Header.Tags[4].Origin.z, 7.0f);
  EXPECT_EQ(model.Header.Tags[5].Origin.y, 8.0f);
}

// A tag the model cannot take is an error that changes nothing, not a
// silent no-change: here the tag count has no room left (no frames, so the
// model holds no tag record at all).
TEST_F(LoaderTest, TagsTheModelCannotTakeRaiseAndChangeNothing) {
  TMd3Builder b;
  b.AddTag("tag_a");
  ASSERT_TRUE(model.LoadFromFile(Write(b)));
  // One more tag would wrap the 32-bit count to 0. It is set after loading, and with no frames it
  // still agrees with an empty Tags.
  model.Header.NumTags = UINT32_MAX;
  const std::string tagFile = WriteBytes(TagFile({TMD3::StandardTag("tag_file", {0, 8, 0})}), "t.tag");
  // Both ways of adding a tag must stop at the same limit with the same message.
  for (const auto& add : std::vector<std::function<void()>>{
           [&] { model.AddTag(TMD3::StandardTag("tag_hand", {0, 0, 7})); }, [&] { model.ImportTags(tagFile); }}) {
    try {
      add();
      // Unlike FAIL, this doesn't leave the test, so the count is still checked and the second way
      // still runs.
      ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& error) {
      EXPECT_STREQ(error.what(), "Cannot add 1 tags to each of the model's 0 frames: a model holds at most 4294967295");
    }
    EXPECT_EQ(model.Header.NumTags, UINT32_MAX);
  }
}

} // namespace
