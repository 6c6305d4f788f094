// The game's search path over real archives written by libzip, loose files
// and a mod folder, as each engine stacks them; pelorim-cli list --game over
// the same folder.
#include "archive/GameSearchPath.h"
#include "archive/PK3Directory.h"
#include "rules/EngineRules.h"
#include "tests/support/CliRun.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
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
        .Add("models/c.md3", "pak0 c")
        .Add("models/d.md3", "pak0 d")
        .Add("Models/Case.MD3", "pak0 case")
        .Add("models/only0.md3", "pak0 only")
        .Add("../escape.md3", "outside")
        .Write(Base() + "pak0.pk3");
    TPk3Builder().Add("models/a.md3", "pak1 a").Add("models/case.md3", "pak1 case").Write(Base() + "PAK1.pk3");
    TPk3Builder().Add("models/d.md3", "pakx d").Write(Base() + "pakx.pk3");
    TPk3Builder().Add("models/d.md3", "pak_x d").Write(Base() + "pak_x.pk3");
    Dir.WriteFile("game/etmain/readme.txt", "loose");
    TPk3Builder().Add("models/c.md3", "mod c").Write(Game() + "mymod/z.pk3");
    Dir.WriteFile("game/mymod/models/Loose.MD3", "mod loose");
  }
  std::string Game() const { return Dir.Dir() + "game/"; }
  std::string Base() const { return Game() + "etmain/"; }

  TTempDir Dir;
  TGameSearchPath Path;
};

// What every engine reads alike: a later archive over an earlier one, the
// game's name order, names compared ignoring case and "\" against "/" inside
// archives and out (files.c FS_FilenameCompare; loose files as on Windows),
// the mod over the base.
TEST_F(SearchPathTest, EachNameIsReadFromTheLastPlaceTheGameReads) {
  struct TCase {
    std::string Mod, Name, Source, Replaced, Bytes;
  };
  const TCase cases[] = {
      {"", "models/a.md3", "PAK1.pk3", "pak0.pk3", "pak1 a"},              // a later archive
      {"", "models/d.md3", "pak_x.pk3", "pakx.pk3", "pak_x d"},            // the game's name order
      {"", "MODELS/CASE.md3", "PAK1.pk3", "pak0.pk3", "pak1 case"},        // letter case ignored
      {"", "models\\only0.md3", "pak0.pk3", "", "pak0 only"},              // "\" as "/"
      {"mymod", "models/loose.md3", "mymod", "", "mod loose"},            // a loose file in other letter case
      {"mymod", "models/c.md3", "mymod/z.pk3", "pak0.pk3", "mod c"},      // the mod's archive
  };
  for (const TEngine engine : Engines()) {
    for (const TCase& c : cases) {
      SCOPED_TRACE(std::string(RulesOf(engine).Id) + " " + c.Mod + " " + c.Name);
      Path.SetFolders({Game(), "etmain", c.Mod}, RulesOf(engine));
      const TSearchEntry* entry = Path.Find(c.Name);
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Source, c.Source);
      EXPECT_EQ(entry->Replaced, c.Replaced);
      EXPECT_EQ(ReadAll(Path.Extract(*entry, Dir.Dir() + "tmp/")), c.Bytes);
    }
  }
  EXPECT_TRUE(Path.Damaged().empty());
  // Unsafe stored names are absent; lookups of nothing find nothing.
  EXPECT_EQ(Path.Find("../escape.md3"), nullptr);
  EXPECT_EQ(Path.Find("models/none.md3"), nullptr);
  EXPECT_EQ(Path.FindFirst("models/only*")->Name, "models/only0.md3");
}

// The four places a name can be read from, and the order each engine stacks
// them in, from the top:
//   ET 2.60: FS_AddGameDirectory puts the folder on the search path, then
//            each archive above it; the mod's folder is added after the base.
//   ioquake3: FS_AddGameDirectory puts the archives first, then the folder
//            above them.
//   ET: Legacy: as ioquake3, then FS_ReorderLocalFoldersToTop moves every
//            loose folder (mod first) above every archive.
// A name stored in each pair of places shows which of the two wins, what it
// replaces, whose bytes are read, and the picker's and list's line.
TEST_F(SearchPathTest, EachEngineStacksArchivesAndLooseFilesInItsOwnOrder) {
  struct TPlace {
    std::string Source; // as shown
    std::string Path;   // an archive, or a loose folder ending with "/"
  };
  const std::map<std::string, TPlace> places = {
      {"BA", {"pk.pk3", Base() + "pk.pk3"}},
      {"BL", {"etmain", Base()}},
      {"MA", {"mymod/pk.pk3", Game() + "mymod/pk.pk3"}},
      {"ML", {"mymod", Game() + "mymod/"}},
  };
  const std::map<TEngine, std::vector<std::string>> topDown = {
      {TEngine::EnemyTerritory, {"MA", "ML", "BA", "BL"}},
      {TEngine::Quake3, {"ML", "MA", "BL", "BA"}},
      {TEngine::ETLegacy, {"ML", "BL", "MA", "BA"}},
  };
  // One name for each pair of places, in both.
  std::map<std::string, TPk3Builder> archives;
  std::vector<std::pair<std::string, std::string>> pairs;
  for (auto a = places.begin(); a != places.end(); ++a) {
    for (auto b = std::next(a); b != places.end(); ++b) {
      pairs.emplace_back(a->first, b->first);
      const std::string name = "models/" + a->first + "_" + b->first + ".md3";
      for (const std::string& place : {a->first, b->first}) {
        if (place.back() == 'L')
          Dir.WriteFile(places.at(place).Path.substr(Dir.Dir().size()) + name, place);
        else
          archives[place].Add(name, place);
      }
    }
  }
  for (const auto& [place, archive] : archives) archive.Write(places.at(place).Path);

  for (const auto& [engine, order] : topDown) {
    Path.SetFolders({Game(), "etmain", "mymod"}, RulesOf(engine));
    for (const auto& [a, b] : pairs) {
      SCOPED_TRACE(std::string(RulesOf(engine).Id) + " " + a + " " + b);
      const std::string& winner = std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b) ? a : b;
      const std::string& loser = winner == a ? b : a;
      const TSearchEntry* entry = Path.Find("models/" + a + "_" + b + ".md3");
      ASSERT_NE(entry, nullptr);
      EXPECT_EQ(entry->Source, places.at(winner).Source);
      EXPECT_EQ(entry->Replaced, places.at(loser).Source);
      EXPECT_EQ(ReadAll(Path.Extract(*entry, Dir.Dir() + "tmp/")), winner);
    }
  }
  // Without a mod, the base alone.
  Path.SetFolders({Game(), "etmain"}, RulesOf(TEngine::EnemyTerritory));
  EXPECT_EQ(Path.Find("models/BA_BL.md3")->Source, "pk.pk3");
  Path.SetFolders({Game(), "etmain"}, RulesOf(TEngine::Quake3));
  EXPECT_EQ(Path.Find("models/BA_BL.md3")->Source, "etmain");
  // Without rules, the engine the game folder belongs to: etmain is ET 2.60's,
  // and ET: Legacy's when it has its "legacy" folder.
  Path.SetFolders({Game(), "etmain"});
  EXPECT_EQ(Path.Rules().Engine, TEngine::EnemyTerritory);
  EXPECT_EQ(Path.Find("models/BA_BL.md3")->Source, "pk.pk3");
  std::filesystem::create_directories(Game() + "legacy");
  Path.SetFolders({Game(), "etmain"});
  EXPECT_EQ(Path.Find("models/BA_BL.md3")->Source, "etmain");
}

// Every engine's FS_LoadZipFile links each entry at the head of its hash
// chain, so of a name stored twice in one archive the later entry is found
// first and read; the name is listed once and replaces nothing of its own
// archive. The archive's own readers (a map archive's) take the same entry.
TEST_F(SearchPathTest, ANameStoredTwiceInOneArchiveIsReadFromItsLaterEntry) {
  TPk3Builder()
      .Add("models/twice.md3", "first")
      .Add("models/other.md3", "other")
      .Add("models/twice.md3", "second")
      .Add("models/Twice.MD3", "third, other letter case")
      .Write(Base() + "pak2.pk3");
  for (const TEngine engine : Engines()) {
    SCOPED_TRACE(RulesOf(engine).Id);
    Path.SetFolders({Game()}, RulesOf(engine));
    const TSearchEntry* entry = Path.Find("models/twice.md3");
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->Name, "models/Twice.MD3");
    EXPECT_EQ(entry->Replaced, "");
    EXPECT_EQ(ReadAll(Path.Extract(*entry, Dir.Dir() + "tmp/")), "third, other letter case");
    EXPECT_EQ(Path.List({"models/t*"}).size(), 1u);
  }
  TPK3Directory directory(Base() + "pak2.pk3");
  EXPECT_EQ(directory.FindFirst("models/twice.md3"), "models/Twice.MD3");
  EXPECT_EQ(directory.FindFirst("models/t*"), "models/Twice.MD3");
  directory.ExtractFiles("models/*", Dir.Dir() + "directory/");
  ExtractFromArchive(Base() + "pak2.pk3", Dir.Dir() + "archive/", {"models/TWICE.md3"});
  for (const char* folder : {"directory/", "archive/"}) {
    SCOPED_TRACE(folder);
    EXPECT_EQ(ReadAll(Dir.Dir() + folder + "models/Twice.MD3"), "third, other letter case");
    EXPECT_FALSE(std::filesystem::exists(Dir.Dir() + folder + "models/twice.md3"));
  }
  // Two exact copies: the later one's bytes.
  TPk3Builder().Add("models/same.md3", "first").Add("models/same.md3", "second").Write(Dir.Dir() + "same.pk3");
  TPK3Directory same(Dir.Dir() + "same.pk3");
  same.ExtractFiles("models/same.md3", Dir.Dir() + "same/");
  EXPECT_EQ(ReadAll(Dir.Dir() + "same/models/same.md3"), "second");
}

// The game's order of a folder's archives is files.c paksort over FS_PathCmp:
// a-z upper-cased (so "_" after the letters), "\" and ":" read as "/", and the
// bytes compared as signed chars, so that a name with a byte above 127 sorts
// before every ASCII name (and is read first, under the others). An archive
// whose name holds "\" is not read: FS_BuildOSPath turns it into a folder
// separator and FS_LoadZipFile opens another file. A loose file whose name
// holds "\" is not found for the same reason.
TEST_F(SearchPathTest, ArchivesAreReadInTheGamesNameOrderAndNamesWithBackslashAreSkipped) {
  TPk3Builder().Add("models/d.md3", "high byte d").Add("models/high.md3", "high").Write(Base() + "\xc3\xa9t\xc3\xa9.pk3");
  TPk3Builder().Add("models/d.md3", "colon d").Write(Base() + "pak:.pk3");
  TPk3Builder().Add("models/backslash.md3", "backslash").Write(Base() + "back\\slash.pk3");
  Dir.WriteFile("game/etmain/models/loose\\name.md3", "loose backslash");
  Path.SetFolders({Game()}, RulesOf(TEngine::Quake3));
  EXPECT_EQ(Path.Sources(), (std::vector<std::string>{"\xc3\xa9t\xc3\xa9.pk3", "pak:.pk3", "pak0.pk3", "PAK1.pk3",
                                                      "pakx.pk3", "pak_x.pk3", "etmain"}));
  EXPECT_EQ(Path.Find("models/d.md3")->Source, "pak_x.pk3");
  EXPECT_EQ(Path.Find("models/high.md3")->Source, "\xc3\xa9t\xc3\xa9.pk3");
  EXPECT_EQ(Path.Find("models/backslash.md3"), nullptr);
  EXPECT_EQ(Path.Find("models/loose/name.md3"), nullptr);
  EXPECT_TRUE(Path.Damaged().empty());
}

// ioquake3's FS_AddGameDirectory (and ET: Legacy's, which leaves them among
// the archives in FS_ReorderLocalFoldersToTop) reads a folder NAME.pk3dir as
// an archive, in the archives' name order; ET 2.60 knows no such folder and
// sees only loose files under it.
TEST_F(SearchPathTest, APk3dirFolderIsReadAsAnArchiveWhereTheEngineDoes) {
  // Between pak0.pk3 and PAK1.pk3 in the name order.
  Dir.WriteFile("game/etmain/pak0a.pk3dir/models/only0.md3", "pk3dir only");
  Dir.WriteFile("game/etmain/pak0a.pk3dir/models/a.md3", "pk3dir a");
  Dir.WriteFile("game/etmain/pak0a.pk3dir/scripts/dir.shader", "dir");
  Dir.WriteFile("game/etmain/pak0a.pk3dir/scripts/sub/deeper.shader", "deeper");
  struct TCase {
    TEngine Engine;
    std::string Only0, A;
  };
  const TCase cases[] = {
      {TEngine::Quake3, "pak0a.pk3dir", "PAK1.pk3"},
      {TEngine::ETLegacy, "pak0a.pk3dir", "PAK1.pk3"},
      {TEngine::EnemyTerritory, "pak0.pk3", "PAK1.pk3"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(RulesOf(c.Engine).Id);
    Path.SetFolders({Game()}, RulesOf(c.Engine));
    ASSERT_EQ(RulesOf(c.Engine).ReadsPk3Dir, c.Only0 == "pak0a.pk3dir");
    const TSearchEntry* only0 = Path.Find("models/only0.md3");
    ASSERT_NE(only0, nullptr);
    EXPECT_EQ(only0->Source, c.Only0);
    EXPECT_EQ(Path.Find("models/a.md3")->Source, c.A);
    EXPECT_EQ(ReadAll(Path.Extract(*only0, Dir.Dir() + "tmp/")), c.Only0 == "pak0.pk3" ? "pak0 only" : "pk3dir only");
    // Read as an archive, its files are not loose files of etmain as well.
    EXPECT_EQ(Path.Find("pak0a.pk3dir/models/only0.md3") != nullptr, !RulesOf(c.Engine).ReadsPk3Dir);
    // Listed as a loose folder is: its scripts/ only, not one folder deeper.
    std::vector<std::string> scripts;
    for (const TSearchEntry* script : Path.ListAsTheGame("scripts", ".shader")) scripts.push_back(script->Name);
    EXPECT_EQ(scripts, RulesOf(c.Engine).ReadsPk3Dir ? std::vector<std::string>{"scripts/dir.shader"}
                                                    : std::vector<std::string>{});
  }
}

// The renderer lists "scripts" with the extension ".shader" (tr_shader.c
// ScanAndLoadShaderFiles → files.c FS_ListFilteredFiles): from
// the top of the search path down, each name once; in an archive the
// folder's files and those one folder deeper (the depth test
// "depth - pathDepth > 2"), in a loose folder only the folder's own
// (Sys_ListFiles without subfolders). A name is given as the copy the game
// reads, though it is listed where it is first seen.
TEST_F(SearchPathTest, ScriptsAreListedAsTheGameListsThem) {
  TPk3Builder()
      .Add("scripts/b.shader", "pak b")
      .Add("scripts/sub/deep.shader", "pak deep")
      .Add("scripts/sub/deeper/deepest.shader", "too deep")
      .Add("SCRIPTS/Upper.SHADER", "upper")
      .Add("scripts/notes.txt", "no script")
      .Add("scripts/a.shader", "pak a")
      .Write(Base() + "pak2.pk3");
  Dir.WriteFile("game/etmain/scripts/a.shader", "loose a");
  Dir.WriteFile("game/etmain/scripts/c.shader", "loose c");
  Dir.WriteFile("game/etmain/scripts/sub/loose_sub.shader", "not listed");
  Dir.WriteFile("game/mymod/scripts/m.shader", "mod m");
  struct TCase {
    TEngine Engine;
    std::vector<std::string> Listed; // shown, in listing order
  };
  const TCase cases[] = {
      // The mod's loose folder, pak2 over etmain's loose files.
      {TEngine::EnemyTerritory,
       {"mymod/scripts/m.shader", "pak2.pk3/scripts/b.shader", "pak2.pk3/scripts/sub/deep.shader",
        "pak2.pk3/SCRIPTS/Upper.SHADER", "pak2.pk3/scripts/a.shader", "etmain/scripts/c.shader"}},
      // The loose folders over pak2: etmain's a.shader is listed and read first.
      {TEngine::Quake3,
       {"mymod/scripts/m.shader", "etmain/scripts/a.shader", "etmain/scripts/c.shader", "pak2.pk3/scripts/b.shader",
        "pak2.pk3/scripts/sub/deep.shader", "pak2.pk3/SCRIPTS/Upper.SHADER"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(RulesOf(c.Engine).Id);
    Path.SetFolders({Game(), "etmain", "mymod"}, RulesOf(c.Engine));
    std::vector<std::string> listed;
    for (const TSearchEntry* script : Path.ListAsTheGame("scripts", ".shader")) listed.push_back(script->Shown());
    EXPECT_EQ(listed, c.Listed);
  }
}

TEST_F(SearchPathTest, TheTreeListsEachFileOnceWithItsArchive) {
  Dir.WriteFile("game/etmain/models/b.md3", "loose b");
  Path.SetFolders({Game(), "etmain", "mymod"});
  std::vector<std::string> lines;
  for (const TSearchFolderNode& folder : Path.ListTree({"*.md3"}))
    for (const TSearchEntry* file : folder.Files) lines.push_back(file->Shown());
  EXPECT_EQ(lines, (std::vector<std::string>{"PAK1.pk3/models/a.md3", "etmain/models/b.md3", "mymod/z.pk3/models/c.md3",
                                             "PAK1.pk3/models/case.md3", "pak_x.pk3/models/d.md3",
                                             "mymod/models/Loose.MD3", "pak0.pk3/models/only0.md3"}));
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

// pelorim-cli list --game reads the game as its own engine does: etmain is
// Enemy Territory 2.60's (pak0's b.md3 over the loose one), and ET: Legacy's
// once the folder has ET: Legacy's "legacy" folder (the loose one on top),
// unless --engine says otherwise.
TEST_F(SearchPathTest, ListCommandShowsTheSearchPath) {
  TPk3Builder().Add("models/b.md3", "pak b").Write(Base() + "pakb.pk3");
  Dir.WriteFile("game/etmain/models/b.md3", "loose b");
  const TCliRun run = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "--mod", "mymod", "models/?.md3"});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out, "models/a.md3\tPAK1.pk3\treplaces pak0.pk3\n"
                     "models/b.md3\tpakb.pk3\treplaces etmain\n"
                     "models/c.md3\tmymod/z.pk3\treplaces pak0.pk3\n"
                     "models/d.md3\tpak_x.pk3\treplaces pakx.pk3\n");
  std::filesystem::create_directories(Game() + "legacy");
  const TCliRun legacy = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "models/b.md3"});
  EXPECT_EQ(legacy.ExitCode, 0) << legacy.Err;
  EXPECT_EQ(legacy.Out, "models/b.md3\tetmain\treplaces pakb.pk3\n");
  // --engine chooses the rules over the game folder's.
  const TCliRun chosen = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "--engine", "et", "models/b.md3"});
  EXPECT_EQ(chosen.Out, "models/b.md3\tpakb.pk3\treplaces etmain\n") << chosen.Err;
  const TCliRun noBase = RunProgram(PELORIM_CLI, Dir, {"list", "--game", Game(), "--base", "baseq3"});
  EXPECT_EQ(noBase.ExitCode, 2);
  EXPECT_NE(noBase.Err.find("is not a game folder"), std::string::npos) << noBase.Err;
}

} // namespace
