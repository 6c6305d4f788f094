// The game's search path over real archives written by libzip, loose files
// and a mod folder; pelorim-cli list --game over the same folder.
#include "archive/GameSearchPath.h"
#include "tests/support/CliRun.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// game/etmain: pak0.pk3, PAK1.pk3 (a patch), pakx.pk3 and pak_x.pk3 (the
// game sorts "_" after the letters), loose files; game/mymod: z.pk3 and
// loose files.
class SearchPathTest : public ::testing::Test {
protected:
  void SetUp() override {
    TPk3Builder()
        .Add("models/a.md3", "pak0 a")
        .Add("models/b.md3", "pak0 b")
        .Add("models/c.md3", "pak0 c")
        .Add("models/d.md3", "pak0 d")
        .Add("Models/Case.MD3", "pak0 case")
        .Add("models/only0.md3", "pak0 only")
        .Add("../escape.md3", "outside")
        .Write(Base() + "pak0.pk3");
    TPk3Builder().Add("models/a.md3", "pak1 a").Add("models/case.md3", "pak1 case").Write(Base() + "PAK1.pk3");
    TPk3Builder().Add("models/d.md3", "pakx d").Write(Base() + "pakx.pk3");
    TPk3Builder().Add("models/d.md3", "pak_x d").Write(Base() + "pak_x.pk3");
    Dir.WriteFile("game/etmain/models/b.md3", "loose b");
    Dir.WriteFile("game/etmain/readme.txt", "loose");
    TPk3Builder().Add("models/c.md3", "mod c").Write(Game() + "mymod/z.pk3");
    Dir.WriteFile("game/mymod/models/a.md3", "mod a");
  }
  std::string Game() const { return Dir.Dir() + "game/"; }
  std::string Base() const { return Game() + "etmain/"; }

  TTempDir Dir;
  TGameSearchPath Path;
};

TEST_F(SearchPathTest, EachNameIsReadFromTheLastPlaceTheGameReads) {
  struct TCase {
    std::string Mod, Name, Source, Replaced, Bytes;
  };
  const TCase cases[] = {
      {"", "models/a.md3", "PAK1.pk3", "pak0.pk3", "pak1 a"},              // a later archive
      {"", "models/b.md3", "etmain", "pak0.pk3", "loose b"},               // a loose file
      {"", "models/d.md3", "pak_x.pk3", "pakx.pk3", "pak_x d"},            // the game's name order
      {"", "MODELS/CASE.md3", "PAK1.pk3", "pak0.pk3", "pak1 case"},        // letter case ignored
      {"", "models\\only0.md3", "pak0.pk3", "", "pak0 only"},              // "\" as "/"
      {"mymod", "models/a.md3", "mymod", "PAK1.pk3", "mod a"},            // the mod's loose file
      {"mymod", "models/c.md3", "mymod/z.pk3", "pak0.pk3", "mod c"},      // the mod's archive
      {"mymod", "models/b.md3", "etmain", "pak0.pk3", "loose b"},          // the base under the mod
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Mod + " " + c.Name);
    Path.SetFolders({Game(), "etmain", c.Mod});
    const TSearchEntry* entry = Path.Find(c.Name);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Source, c.Source);
    EXPECT_EQ(entry->Replaced, c.Replaced);
    EXPECT_EQ(ReadAll(Path.Extract(*entry, Dir.Dir() + "tmp/")), c.Bytes);
  }
  EXPECT_TRUE(Path.Damaged().empty());
  // Unsafe stored names are absent; lookups of nothing find nothing.
  EXPECT_EQ(Path.Find("../escape.md3"), nullptr);
  EXPECT_EQ(Path.Find("models/none.md3"), nullptr);
  EXPECT_EQ(Path.FindFirst("models/only*")->Name, "models/only0.md3");
}

TEST_F(SearchPathTest, TheTreeListsEachFileOnceWithItsArchive) {
  Path.SetFolders({Game(), "etmain", "mymod"});
  std::vector<std::string> lines;
  for (const TSearchFolderNode& folder : Path.ListTree({"*.md3"}))
    for (const TSearchEntry* file : folder.Files) lines.push_back(file->Shown());
  EXPECT_EQ(lines, (std::vector<std::string>{"mymod/models/a.md3", "etmain/models/b.md3", "mymod/z.pk3/models/c.md3",
                                             "PAK1.pk3/models/case.md3", "pak_x.pk3/models/d.md3",
                                             "pak0.pk3/models/only0.md3"}));
}

TEST_F(SearchPathTest, ADamagedArchiveIsSkippedAndAVanishedOneIsAClearError) {
  Dir.WriteFile("game/etmain/pak2.pk3", "not a zip archive");
  Path.SetFolders({Game()});
  ASSERT_EQ(Path.Damaged().size(), 1u);
  EXPECT_NE(Path.Damaged()[0].find("pak2.pk3"), std::string::npos);
  const TSearchEntry* entry = Path.Find("models/a.md3");
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->Source, "PAK1.pk3");

  std::filesystem::remove(Base() + "PAK1.pk3");
  try {
    Path.Extract(*entry, Dir.Dir() + "tmp/");
    FAIL() << "no error for a vanished archive";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("PAK1.pk3"), std::string::npos) << error.what();
  }
  // Read again, the game has what is left.
  Path.Refresh();
  EXPECT_EQ(Path.Find("models/a.md3")->Source, "pak0.pk3");
}

TEST_F(SearchPathTest, BaseAndModFolders) {
  EXPECT_EQ(FindBaseFolder(Game()), "etmain");
  TPk3Builder().Add("models/q.md3", "q").Write(Dir.Dir() + "q3/baseq3/pak0.pk3");
  EXPECT_EQ(FindBaseFolder(Dir.Dir() + "q3/"), "baseq3");
  std::filesystem::create_directories(Dir.Dir() + "empty/etmain");
  EXPECT_EQ(FindBaseFolder(Dir.Dir() + "empty/"), std::nullopt);
  std::filesystem::create_directories(Game() + "screenshots");
  Dir.WriteFile("game/othermod/models/x.md3", "x");
  EXPECT_EQ(ModFolders({Game()}), (std::vector<std::string>{"mymod", "othermod"}));
  for (const char* name : {"", ".", "..", "a/b", "a\\b"}) EXPECT_FALSE(IsFolderName(name)) << name;
  EXPECT_THROW(Path.SetFolders({Game(), "etmain", ".."}), std::invalid_argument);
}

TEST_F(SearchPathTest, ListCommandShowsTheSearchPath) {
  const TCliRun run = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "--mod", "mymod", "models/?.md3"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "models/a.md3\tmymod\treplaces PAK1.pk3\n"
                     "models/b.md3\tetmain\treplaces pak0.pk3\n"
                     "models/c.md3\tmymod/z.pk3\treplaces pak0.pk3\n"
                     "models/d.md3\tpak_x.pk3\treplaces pakx.pk3\n");
  const TCliRun noBase = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "--base", "baseq3"});
  EXPECT_EQ(noBase.ExitCode, 2);
  EXPECT_NE(noBase.Err.find("is not a game folder"), std::string::npos) << noBase.Err;
}

} // namespace
