#include "materials/uSkin.h"
#include "materials/uTextRules.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <stdexcept>

namespace {

using Lines = std::vector<std::string>;

TEST(TextRules, TrimDropsEveryCharacterUpTo32AndLowerCaseOnlyAsciiLetters) {
  EXPECT_EQ(Trim(std::string("\x01\t \r\n a b \x1f\x20", 12)), "a b");
  EXPECT_EQ(Trim(std::string("\0x\0", 3)), "x");
  EXPECT_EQ(Trim("  "), "");
  // Bytes of 0x80 and above are not blanks, and keep their case.
  EXPECT_EQ(Trim("\xa0x\xa0"), "\xa0x\xa0");
  EXPECT_EQ(LowerCase("ABC xyz-\xc9\xe9[@]"), "abc xyz-\xc9\xe9[@]");
}

TEST(TextRules, SplitLinesEndsLinesAtCrLfAndCrLfAndTheTextAtNul) {
  struct TCase {
    std::string Bytes;
    Lines Expected;
  };
  const TCase cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\n", {"a"}},
      {"a\n\n", {"a", ""}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"a\n\rb", {"a", "", "b"}},
      {"a\r\r\nb", {"a", "", "b"}},
      {std::string("a\nb\0c\nd", 7), {"a", "b"}},
      {std::string("\0a", 2), {}},
      {"\xff\xfe\n\x80", {"\xff\xfe", "\x80"}},
  };
  for (const TCase& c : cases) EXPECT_EQ(SplitLines(c.Bytes), c.Expected) << testing::PrintToString(c.Bytes);
}

TEST(TextRules, ReadTextLinesRaisesTheOpenErrorNamingTheFile) {
  const TTempDir dir;
  EXPECT_EQ(ReadTextLines(dir.WriteFile("a.txt", "x\r\ny")), (Lines{"x", "y"}));
  struct TCase {
    std::string Path;
    std::string Reason;
  };
  const TCase cases[] = {
      {dir.Dir() + "missing.txt", "No such file or directory"},
      {dir.Dir(), "Is a directory"},
      // Exists and opens, but reading fails.
      {"/proc/self/mem", "Input/output error"},
  };
  for (const TCase& c : cases) {
    try {
      ReadTextLines(c.Path);
      ADD_FAILURE() << c.Path;
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot open file \"" + std::filesystem::absolute(c.Path).string() + "\". " + c.Reason);
    }
  }
}

TEST(TextRules, ListFilesSortedTakesTheExtensionInAnyCaseSortedByLowerCaseThenBytes) {
  const TTempDir dir;
  for (const char* name : {"b.shader", "A.SHADER", "a.Shader", "c.shader.bak", "shader", "x.shaders", ".shader",
                           "\xe9.shader", "Z.shader", "sub.shader/inner.shader"})
    dir.WriteFile(std::string("Scripts/") + name, "x");
  std::filesystem::create_directory(dir.Path() / "Scripts" / "empty.shader");
  std::filesystem::create_symlink(dir.Path() / "Scripts" / "b.shader", dir.Path() / "Scripts" / "link.shader");
  const Lines expected = {".shader", "A.SHADER", "a.Shader", "b.shader", "link.shader", "Z.shader", "\xe9.shader"};
  // The folder's last component is found ignoring case; the parents are not.
  EXPECT_EQ(ListFilesSorted(dir.Dir() + "Scripts/", ".shader"), expected);
  EXPECT_EQ(ListFilesSorted(dir.Dir() + "scripts/", ".shader"), expected);
  EXPECT_EQ(ListFilesSorted(dir.Dir() + "scripts", ".SHADER"), expected);
  EXPECT_EQ(ListFilesSorted(dir.Dir() + "missing/", ".shader"), Lines{});
}

TEST(TextRules, FileNamePartFolderPartAndExtensionSplitAtEitherSeparator) {
  struct TCase {
    std::string Path, File, Folder, Extension;
  };
  const TCase cases[] = {
      {"textures/a/b.tga", "b.tga", "textures/a/", ".tga"},
      {"textures\\a\\b.TGA", "b.TGA", "textures\\a\\", ".TGA"},
      {"models/x.y/body", "body", "models/x.y/", ""},
      {"a.b.c", "a.b.c", "", ".c"},
      {"dir/", "", "dir/", ""},
      {"name.", "name.", "", "."},
      {".hidden", ".hidden", "", ".hidden"},
      {"", "", "", ""},
  };
  for (const TCase& c : cases) {
    EXPECT_EQ(FileNamePart(c.Path), c.File) << c.Path;
    EXPECT_EQ(FolderPart(c.Path), c.Folder) << c.Path;
    EXPECT_EQ(ExtensionOf(c.Path), c.Extension) << c.Path;
  }
}

// ---------------------------------------------------------------------------
// Skins

// tr_image.c RE_RegisterSkin over CommaParse: words split by blanks or a
// comma, comments, quoted words; a surface word, then its shader word.
TEST(Skin, EntriesAreReadAsTheEnginesSkinParserReadsThem) {
  const TTempDir dir;
  const std::string path = dir.WriteFile("x.skin",
                                         "h_Head, Models/Players/Head.TGA\r\n"
                                         "// a comment, with a comma\n"
                                         "body /* old, gone */ \"textures/a b.tga\"\n"
                                         "u_torso textures/t.tga\n"
                                         "h_head,second\n"
                                         "caf\xc9,\xc9T\xc9\n"
                                         "last,");
  TSkin skin{{"stale", "entry"}};
  ReadSkinFile(path, skin, RulesOf(TEngine::EnemyTerritory));
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"h_head", "models/players/head.tga"}, {"body", "textures/a b.tga"}, {"u_torso", "textures/t.tga"},
      {"h_head", "second"},                  {"caf\xc9", "\xc9t\xc9"},   {"last", ""},
  };
  ASSERT_EQ(skin.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(skin[i].Surface, expected[i].first) << i;
    EXPECT_EQ(skin[i].Shader, expected[i].second) << i;
  }
  // The first entry for a surface wins.
  ASSERT_NE(FindSkinEntry(skin, "h_head"), nullptr);
  EXPECT_EQ(FindSkinEntry(skin, "h_head")->Shader, "models/players/head.tga");
  EXPECT_EQ(FindSkinEntry(skin, "missing"), nullptr);
}

// A tag's line names no surface: ioquake3 skips a surface word holding
// "tag_" anywhere (as written); ET 2.60 and ET: Legacy one beginning with
// "tag_" in any case, and an "md3_" word with the model it names. Only the
// tag's own word is skipped: the word after it is read as the next surface,
// and a word that begins at a comma keeps the comma (CommaParse).
TEST(Skin, TagLinesAreSkippedByEachEnginesRule) {
  const TTempDir dir;
  const std::string path = dir.WriteFile("x.skin", "tag_head,\nh_tag_x,a.tga\nTAG_weapon,\nmd3_hat,models/hat.md3\nb,b.tga\n");
  const auto surfaces = [&](TEngine engine) {
    TSkin skin;
    ReadSkinFile(path, skin, RulesOf(engine));
    std::vector<std::string> names;
    for (const TSkinRec& entry : skin) names.push_back(entry.Surface + "=" + entry.Shader);
    return names;
  };
  EXPECT_EQ(surfaces(TEngine::Quake3),
            (std::vector<std::string>{"a.tga=tag_weapon", ",=md3_hat", ",models/hat.md3=b", ",b.tga="}));
  EXPECT_EQ(surfaces(TEngine::EnemyTerritory), (std::vector<std::string>{"h_tag_x=a.tga", "b=b.tga"}));
  EXPECT_EQ(surfaces(TEngine::ETLegacy), surfaces(TEngine::EnemyTerritory));
}

// tr_model.c R_LoadMD3 lower-cases a surface's name and drops a closing "_"
// and one character before a skin is matched against it.
TEST(Skin, SurfacesAreMatchedByTheirNamesAsTheLoadersKeepThem) {
  const TSkin skin{{"gun", "gun.tga"}, {"h_head", "head.tga"}, {"a", "a.tga"}};
  const std::pair<const char*, const char*> cases[] = {
      {"gun_1", "gun.tga"}, {"GUN_X", "gun.tga"}, {"gun", "gun.tga"}, {"h_head", "head.tga"},
      {"H_HEAD", "head.tga"}, {"gun_12", nullptr}, {"a_", nullptr}, {"_1", nullptr}};
  for (const auto& [surface, shader] : cases) {
    const TSkinRec* entry = FindSkinEntry(skin, surface);
    EXPECT_EQ(entry ? entry->Shader : "(none)", shader ? shader : "(none)") << surface;
  }
  EXPECT_EQ(SurfaceNameAsLoaded("Gun_1"), "gun");
  EXPECT_EQ(SurfaceNameAsLoaded("a_"), "a_");
}

TEST(Skin, AFileThatCannotBeReadLeavesTheSkinEmptyAndRaises) {
  TSkin skin{{"stale", "entry"}};
  EXPECT_THROW(ReadSkinFile("/proc/self/mem", skin, RulesOf(TEngine::Quake3)), std::runtime_error);
  EXPECT_TRUE(skin.empty());
}

} // namespace
