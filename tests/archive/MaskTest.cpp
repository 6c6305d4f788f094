/*
 * Fixes the rules for matching entry names against wildcard masks and for telling which names may
 * be extracted. A table feeds one parameterised test, so a new matching rule needs just another
 * row. Separate tests cover the cost of masks with many stars and the names IsSafeEntryName
 * accepts or refuses.
 */
#include "archive/PK3Archive.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct TMaskCase {
  const char* Name;
  const char* Mask;
  bool Matches;
};

class MaskTest : public ::testing::TestWithParam<TMaskCase> {};

TEST_P(MaskTest, MatchesTheWholeStoredName) {
  const TMaskCase& c = GetParam();
  EXPECT_EQ(MatchesMask(c.Name, c.Mask), c.Matches) << '"' << c.Name << "\" vs \"" << c.Mask << '"';
}

// In the row "abcabd" against "*abd", the star first stops at the leading "ab", fails on "c"
// against "d", and has to move on to the second "ab".
INSTANTIATE_TEST_SUITE_P(
    Table, MaskTest,
    ::testing::Values(
        // letter case is ignored
        TMaskCase{"models/mapobjects/box.md3", "*.MD3", true},
        TMaskCase{"MODELS/BOX.MD3", "models/box.md3", true},
        TMaskCase{"models/skins/head.SKIN", "*.skin", true},
        // the whole name must match
        TMaskCase{"models/box.md3.bak", "*.MD3", false},
        TMaskCase{"models/box.md3", "box.md3", false},
        TMaskCase{"models/box.md3", "models/box.md", false},
        TMaskCase{"other/scripts/a.shader", "scripts/*.shader", false},
        // "*" runs across separators, and "\" is "/"
        TMaskCase{"scripts/sub/a.shader", "scripts\\*.shader", true},
        TMaskCase{"models\\mapobjects\\box.md3", "models/mapobjects/box.md3", true},
        TMaskCase{"models/mapobjects/box.md3", "models\\mapobjects\\box.md3", true},
        TMaskCase{"", "*", true},
        TMaskCase{"abc", "abc**", true},
        TMaskCase{"abcabd", "*abd", true},
        TMaskCase{"a/b/c.tga", "a*b*c.tga", true},
        TMaskCase{"a/b/c.jpg", "a*b*c.tga", false},
        // "?" is exactly one character, also one that takes several bytes
        TMaskCase{"x.md3", "?.md3", true},
        TMaskCase{"xy.md3", "?.md3", false},
        TMaskCase{".md3", "?.md3", false},
        TMaskCase{"\xC3\xA9.md3", "?.md3", true},
        TMaskCase{"a/b", "a?b", true},
        // other characters are plain
        TMaskCase{"[a].md3", "[a].md3", true},
        TMaskCase{"a.md3", "[a].md3", false}));

TEST(MaskPerformanceTest, ManyStarsDoNotBacktrackExponentially) {
  // Exponential backtracking would not finish this in any reasonable time.
  const std::string name(4000, 'a');
  std::string mask;
  for (int i = 0; i < 60; ++i) mask += "*a";
  // The name holds no "b", so every placement of the stars fails, which is the worst case for
  // backtracking.
  EXPECT_FALSE(MatchesMask(name, mask + "*b"));
  // Sixty letters satisfy the "*a" pairs and the last star takes the other 3940.
  EXPECT_TRUE(MatchesMask(name, mask + "*"));
}

TEST(SafeNameTest, AbsoluteNamesAndParentStepsAreUnsafe) {
  // Refused are a ".." step with either separator, a leading separator, a single letter with a
  // colon, and the empty name.
  for (const char* name : {"../evil.md3", "models/../../evil.md3", "a/..", "..\\evil.md3", "/abs.md3",
                           "\\abs.md3", "C:/x.md3", "c:x.md3", ""})
    EXPECT_FALSE(IsSafeEntryName(name)) << name;
  // Near misses: dots count only when ".." is the whole step, and "ab:" is too long for a drive
  // letter.
  for (const char* name : {"models/box.md3", "box.md3", "..a/b.md3", "a../b.md3", "a/...md3", "ab:c.md3"})
    EXPECT_TRUE(IsSafeEntryName(name)) << name;
}

} // namespace
