/*
 * Checks which file on disk FindFileIgnoringCase returns for a path whose last component may
 * differ in case, and when it returns nothing, against real files in a temporary folder made for
 * each test.
 */
#include "common/FileLookup.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TEST(FindFileIgnoringCase, MatchesTheLastComponentIgnoringCase) {
  const TTempDir dir;
  dir.WriteFile("Models/body.tga", "a");
  const std::string folder = dir.Dir() + "Models/";
  EXPECT_EQ(FindFileIgnoringCase(folder + "body.tga"), folder + "body.tga");
  EXPECT_EQ(FindFileIgnoringCase(folder + "BODY.TGA"), folder + "body.tga");
  EXPECT_EQ(FindFileIgnoringCase(folder + "Body.Tga"), folder + "body.tga");
  // Only the last component: the folder must be spelt as it is.
  EXPECT_FALSE(FindFileIgnoringCase(dir.Dir() + "models/body.tga"));
  // One letter short of body.tga: a prefix is not a match.
  EXPECT_FALSE(FindFileIgnoringCase(folder + "body.tg"));
  EXPECT_FALSE(FindFileIgnoringCase(dir.Dir() + "Missing/body.tga"));
}

TEST(FindFileIgnoringCase, TheExactSpellingWinsThenByteOrder) {
  const TTempDir dir;
  // Three names differing only in case need a case-sensitive file system.
  dir.WriteFile("sky.TGA", "upper");
  dir.WriteFile("sky.tga", "lower");
  dir.WriteFile("sky.Tga", "mixed");
  EXPECT_EQ(FindFileIgnoringCase(dir.Dir() + "sky.tga"), dir.Dir() + "sky.tga");
  EXPECT_EQ(FindFileIgnoringCase(dir.Dir() + "sky.Tga"), dir.Dir() + "sky.Tga");
  // No exact match here, so the lowest bytes win: 'T' sorts before 't', then "TGA" before "Tga" as
  // 'G' precedes 'g'.
  EXPECT_EQ(FindFileIgnoringCase(dir.Dir() + "SKY.tga"), dir.Dir() + "sky.TGA");
}

TEST(FindFileIgnoringCase, FoldersAreNotFiles) {
  const TTempDir dir;
  std::filesystem::create_directories(dir.Path() / "skin.tga");
  EXPECT_FALSE(FindFileIgnoringCase(dir.Dir() + "skin.tga"));
  EXPECT_FALSE(FindFileIgnoringCase(dir.Dir() + "SKIN.TGA"));
  // The trailing slash leaves no file name to match.
  EXPECT_FALSE(FindFileIgnoringCase(dir.Dir()));
}

}  // namespace
