#include "materials/uShaderCatalogue.h"
#include "materials/uShaderParser.h"
#include "tests/materials/MaterialsFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using namespace std::string_literals;
using Names = std::vector<std::string>;

class ShaderCatalogueTest : public ::testing::Test, protected TGameFixture {};

// The names as the engines index their shader text (ScanAndLoadShaderFiles,
// BuildShaderChecksumLookup): a word, then SkipBracedSection from the word
// after it; a word not followed by a brace takes the next word with it.
TEST_F(ShaderCatalogueTest, IndexingTakesEachWordBeforeABracedSection) {
  struct TCase {
    const char* What;
    std::string Script;
    Names Expected;
  };
  const TCase cases[] = {
      {"names before and after a block", "a\n{\n  map x.tga\n  {\n  }\n}\nb\n", {"a", "b"}},
      {"comments dropped", "a // the first\n// b\n/* c\n{ } */{\n}\n", {"a"}},
      {"a name and its brace on one line", "name {\ninside\n}\nnext\n", {"name", "next"}},
      {"one-line stages", "a { { map x.tga } }\nb { cull none { map y.tga blendfunc add } }\nc\n{\n}\n",
       {"a", "b", "c"}},
      {"a brace as a name: the depth goes below zero and runs to the end", "}\nx\n{\ny\n}\nz\n", {"}", "{", "}"}},
      {"a word without a brace takes the next with it; quotes dropped, case and bytes kept",
       "\t\"q/n\" \x01\nTextures/Caps\n caf\xe9 \n", {"q/n", "caf\xe9"}},
      {"CR, CR LF, and NUL ending the text", "a\r{\r\n}\rb\0c\n"s, {"a", "b"}},
      {"a comment begins a word only", "textures/x//y\n", {"textures/x//y"}},
      {"no line breaks", "a { map b } c", {"a", "c"}},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    List.push_back(TETShader{false, Root.WriteFile("list.shader", c.Script), {"stale"}});
    EXPECT_TRUE(Catalogue.IndexShaderFile(ckList, static_cast<int>(List.size()) - 1));
    EXPECT_EQ(List.back().ShaderNames, c.Expected);
  }
  // Only the game catalogue counts names.
  EXPECT_EQ(Catalogue.ShaderCount, 0);
}

// tr_shader.c generateHashValue: sum of lower-cased letters × (place + 119)
// up to a "." (the engines' chars are signed), "\\" as "/"; ET: Legacy and
// ioquake3 fold the sum (hash ^ hash >> 10 ^ hash >> 20); 4,096 buckets in
// ET 2.60 and ET: Legacy, 2,048 in ioquake3 (MAX_SHADERTEXT_HASH).
TEST(ShaderNameHash, IsEachEnginesHash) {
  const TEngineRules& et = RulesOf(TEngine::EnemyTerritory);
  EXPECT_EQ(ShaderNameHash("x", et), 1992u);      // 120 × 119 = 14280
  EXPECT_EQ(ShaderNameHash("X.tga", et), 1992u);
  EXPECT_EQ(ShaderNameHash("\xc9", et), 1647u);   // -55 × 119 = -6545
  EXPECT_EQ(ShaderNameHash("a\\b", et), ShaderNameHash("a/b", et));
  EXPECT_EQ(ShaderNameHash("x", RulesOf(TEngine::ETLegacy)), 1989u); // 14280 ^ 13
  EXPECT_EQ(ShaderNameHash("x", RulesOf(TEngine::Quake3)), 1989u);
  EXPECT_EQ(ShaderNameHash("o/ajqa", et), ShaderNameHash("dup/a", et));
}

TEST_F(ShaderCatalogueTest, IndexingFailsForNoEntryAndNoFile) {
  List.push_back(TETShader{false, Root.Dir() + "missing.shader", {"stale"}});
  List.push_back(TETShader{false, "", {}});
  EXPECT_FALSE(Catalogue.IndexShaderFile(ckList, 0));
  EXPECT_EQ(List[0].ShaderNames, Names{"stale"});
  EXPECT_FALSE(Catalogue.IndexShaderFile(ckList, 1));
  EXPECT_FALSE(Catalogue.IndexShaderFile(ckList, 2));
  EXPECT_FALSE(Catalogue.IndexShaderFile(ckList, -1));
  EXPECT_FALSE(Catalogue.IndexShaderFile(ckNone, 0));
  // A file that exists but cannot be read raises the open error.
  List.push_back(TETShader{false, "/proc/self/mem", {}});
  EXPECT_THROW(Catalogue.IndexShaderFile(ckList, 2), std::runtime_error);
}

TEST_F(ShaderCatalogueTest, FindShaderSearchesListMapGameInOrderAndReportsWhereItFoundTheName) {
  UseGame();
  List = {{false, "/home/user/my.shader", {"shared", "Caps"}}};
  Map = {{true, "map.shader", {"m/one", "shared"}}};
  Game = {{false, "folder.shader", {"g/folder"}},
          {true, "pak.shader", {"g/pak", "m/one", "textures/slash/name", "caf\xe9", "models/redarmor"}, "", "pak0.pk3"}};
  struct TCase {
    std::string Name;
    TCatalogueKind Catalogue;
    int File, Index;
    std::string NameLine, FileLine, Path;
  };
  const std::string gameScripts = GameDir() + "etmain/scripts/";
  const TCase cases[] = {
      {"shared", ckList, 0, 0, "shared", "(Shaderlist) my.shader", "/home/user/my.shader"},
      // Letter case does not matter, either way round, as in the game; only
      // A-Z fold.
      {"caps", ckList, 0, 1, "caps", "(Shaderlist) my.shader", "/home/user/my.shader"},
      {"Models\\redArmor", ckGame, 1, 4, "Models/redArmor", "(pak0.pk3) scripts/pak.shader",
       TmpDir() + "scripts/pak.shader"},
      {"CAF\xc9", ckNone, -1, -1, "", "", ""},
      {"m/one", ckMap, 0, 0, "m/one", "(map.pk3) scripts/map.shader", TmpDir() + "tmpmap/scripts/map.shader"},
      {"g/folder", ckGame, 0, 0, "g/folder", gameScripts + "folder.shader", gameScripts + "folder.shader"},
      {"g/pak", ckGame, 1, 0, "g/pak", "(pak0.pk3) scripts/pak.shader", TmpDir() + "scripts/pak.shader"},
      {"textures\\slash\\name", ckGame, 1, 2, "textures/slash/name", "(pak0.pk3) scripts/pak.shader",
       TmpDir() + "scripts/pak.shader"},
      {"caf\xe9", ckGame, 1, 3, "caf\xc3\xa9", "(pak0.pk3) scripts/pak.shader", TmpDir() + "scripts/pak.shader"},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Name);
    NameFound.Lines.clear();
    ShaderFile.Lines.clear();
    uint32_t source = sfSkin;
    const TShaderCatalogue::TFound found = Catalogue.FindShader(c.Name, true, source);
    EXPECT_EQ(found.Found, c.Catalogue != ckNone);
    EXPECT_EQ(found.Catalogue, c.Catalogue);
    EXPECT_EQ(found.FileIndex, c.File);
    EXPECT_EQ(found.NameIndex, c.Index);
    EXPECT_EQ(source, c.Catalogue == ckNone ? sfSkin : (sfSkin | sfShader | c.Catalogue));
    EXPECT_EQ(NameFound.Lines, Names{c.NameLine});
    EXPECT_EQ(Catalogue.ShaderFileOf(found.Catalogue, found.FileIndex), c.Path);
    EXPECT_EQ(ShaderFile.Lines, Names{c.FileLine});
  }
  // Without the report flag nothing is written.
  NameFound.Lines.clear();
  uint32_t source = 0;
  EXPECT_TRUE(Catalogue.FindShader("g/pak", false, source).Found);
  EXPECT_FALSE(Catalogue.FindShader("nothing", false, source).Found);
  EXPECT_TRUE(NameFound.Lines.empty());
}

TEST_F(ShaderCatalogueTest, ScanGameShadersTakesEveryScriptOfTheSearchPathInTheOrderTheGameJoinsThem) {
  WriteFolderScript("b.shader", "b1 { }\nb2\n{\n}\n");
  WriteFolderScript("A.SHADER", "a1\n");
  WriteFolderScript("common.shader", "from_folder\n");
  WriteFolderScript("notes.txt", "not_a_script\n");
  // Left by an earlier extraction: not the game's, not listed.
  Root.WriteFile("tmp/scripts/stale.shader", "stale1\n");
  TPk3Builder()
      .Add("scripts/patched.shader", "old_patch\n")
      .Add("scripts/twice.shader", "twice\n")
      .Write(GameDir() + "etmain/pak1.pk3");
  WritePak0(TPk3Builder()
                .Add("scripts/common.shader", "from_pak\n")
                .Add("scripts\\pak.SHADER", "p1 { }\np2 { }\np3 { }\n")
                .Add("scripts/PATCHED.shader", "first\n")
                .Add("scripts/sub/deep.shader", "deep\n")
                .Add("other/scripts/x.shader", "other\n")
                .Add("textures/x.tga", "image"));
  Catalogue.ScanGameShaders();

  struct TEntry {
    std::string FileName;
    bool InArchive;
    Names ShaderNames;
    std::string Source;
  };
  // Enemy Territory lists the top of its search path first (pak1, pak0,
  // then the loose files under them: files.c FS_AddGameDirectory), each in
  // its own order, an archive's scripts/*/*.shader too (FS_ListFilteredFiles),
  // and joins the scripts in the reverse of that; pak0's common.shader hides
  // the loose one.
  const TEntry expected[] = {
      {"b.shader", false, {"b1", "b2"}, "etmain"},
      {"A.SHADER", false, {"a1"}, "etmain"},
      {"deep.shader", true, {"deep"}, "pak0.pk3"},
      {"pak.SHADER", true, {"p1", "p2", "p3"}, "pak0.pk3"},
      {"common.shader", true, {"from_pak"}, "pak0.pk3"},
      {"twice.shader", true, {"twice"}, "pak1.pk3"},
      {"patched.shader", true, {"old_patch"}, "pak1.pk3"},
  };
  ASSERT_EQ(Game.size(), std::size(expected));
  for (std::size_t i = 0; i < Game.size(); ++i) {
    EXPECT_EQ(Game[i].FileName, expected[i].FileName);
    EXPECT_EQ(Game[i].InArchive, expected[i].InArchive) << Game[i].FileName;
    EXPECT_EQ(Game[i].ShaderNames, expected[i].ShaderNames) << Game[i].FileName;
    EXPECT_EQ(Game[i].Source, expected[i].Source) << Game[i].FileName;
  }
  EXPECT_EQ(Catalogue.ShaderFileCount, 7);
  EXPECT_EQ(Catalogue.ShaderCount, 10);
  EXPECT_EQ(Status.Lines, (Names{"Checking for shader-files in game-directory...",
                                 "Checking for shader-files in the game's archives...",
                                 "Total shaderfiles/shaders found: 7 / 10"}));
  // Only what is read is extracted; a loose script is read where it lies.
  EXPECT_TRUE(std::filesystem::exists(TmpDir() + "scripts/sub/deep.shader"));
  EXPECT_FALSE(std::filesystem::exists(TmpDir() + "scripts/PATCHED.shader"));
  EXPECT_FALSE(std::filesystem::exists(TmpDir() + "other/scripts/x.shader"));
  EXPECT_EQ(Catalogue.PathOf(ckGame, 0), GameDir() + "etmain/scripts/b.shader");
  ShaderFile.Lines.clear();
  Catalogue.ShaderFileOf(ckGame, 5);
  EXPECT_EQ(ShaderFile.Lines, Names{"(pak1.pk3) scripts/twice.shader"});

  Catalogue.ClearGameShaders();
  EXPECT_TRUE(Game.empty());
  EXPECT_EQ(Catalogue.ShaderFileCount, 0);
  EXPECT_EQ(Catalogue.ShaderCount, 0);
}

TEST_F(ShaderCatalogueTest, AShaderDefinedInTwoScriptsIsTakenAsTheGameTakesIt) {
  // The game joins its scripts in the reverse of its listing and takes the
  // first definition: a script of the earlier archive wins over another
  // script of a later one, and within one script the first definition wins.
  TPk3Builder().Add("scripts/later.shader", "shared\n{\n}\n").Write(GameDir() + "etmain/pak1.pk3");
  WritePak0(TPk3Builder().Add("scripts/earlier.shader", "shared\n{\n}\nshared\n{\n}\n"));
  Catalogue.ScanGameShaders();
  uint32_t source = 0;
  const TShaderCatalogue::TFound found = Catalogue.FindShader("shared", false, source);
  ASSERT_TRUE(found.Found);
  EXPECT_EQ(Game[static_cast<std::size_t>(found.FileIndex)].FileName, "earlier.shader");
  EXPECT_EQ(found.NameIndex, 0);
}

TEST_F(ShaderCatalogueTest, ScanGameShadersOfAGameWithoutScriptsCountsNothing) {
  WritePak0(TPk3Builder().Add("textures/x.tga", "image"));
  Catalogue.ScanGameShaders();
  EXPECT_TRUE(Game.empty());
  EXPECT_EQ(Status.Lines.back(), "Total shaderfiles/shaders found: 0 / 0");
}

TEST_F(ShaderCatalogueTest, ADamagedArchiveIsSkippedAndNamedTheOthersStillRead) {
  WriteFolderScript("a.shader", "a1\n");
  TPk3Builder().Add("scripts/good.shader", "g1\n").Write(GameDir() + "etmain/pak1.pk3");
  Root.WriteFile("game/etmain/pak0.pk3", "not a zip archive");
  UseGame();
  Catalogue.ScanGameShaders();
  // Joined in the reverse of Enemy Territory's listing: pak1 over the loose folder.
  ASSERT_EQ(Game.size(), 2u);
  EXPECT_EQ(Game[0].FileName, "a.shader");
  EXPECT_EQ(Game[1].FileName, "good.shader");
  ASSERT_EQ(Catalogue.Game.Damaged().size(), 1u);
  EXPECT_NE(Catalogue.Game.Damaged()[0].find("pak0.pk3"), std::string::npos);
}

TEST_F(ShaderCatalogueTest, ScanMapShadersIndexesTheExtractedMapScripts) {
  Root.WriteFile("tmp/tmpmap/scripts/m2.shader", "m2\n");
  Root.WriteFile("tmp/tmpmap/scripts/m1.shader", "m1a\n{\n}\nm1b\n");
  Catalogue.ScanMapShaders();
  ASSERT_EQ(Map.size(), 2u);
  EXPECT_EQ(Map[0].FileName, "m1.shader");
  EXPECT_TRUE(Map[0].InArchive);
  EXPECT_EQ(Map[0].ShaderNames, (Names{"m1a", "m1b"}));
  EXPECT_EQ(Map[1].ShaderNames, Names{"m2"});
  // Only the game catalogue is counted.
  EXPECT_EQ(Catalogue.ShaderFileCount, 0);
  EXPECT_EQ(Catalogue.ShaderCount, 0);
  EXPECT_EQ(Status.Lines, (Names{"Checking for shader-files in Map.pk3...", ""}));
  // Scanning again adds no file twice.
  Catalogue.ScanMapShaders();
  EXPECT_EQ(Map.size(), 2u);
}

TEST_F(ShaderCatalogueTest, RebuildShaderListTakesEachExistingPathOnce) {
  const std::string a = Root.WriteFile("user/a.shader", "a\n");
  const std::string b = Root.WriteFile("user/b.shader", "b\n");
  List = {{false, "old", {}}};
  Catalogue.RebuildShaderList({a, Root.Dir() + "user/missing.shader", a, b});
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[0].FileName, a);
  EXPECT_EQ(List[0].ShaderNames, Names{"a"});
  EXPECT_EQ(List[1].FileName, b);
  EXPECT_FALSE(List[1].InArchive);
  EXPECT_EQ(Status.Lines, Names{""});

  Catalogue.RebuildShaderList({});
  EXPECT_TRUE(List.empty());

  // A file that cannot be read ends the rebuild with the open error; what
  // was added stays.
  EXPECT_THROW(Catalogue.RebuildShaderList({a, "/proc/self/mem", b}), std::runtime_error);
  ASSERT_EQ(List.size(), 2u);
  EXPECT_EQ(List[0].FileName, a);
}

TEST_F(ShaderCatalogueTest, HugeAndUnbalancedScriptsAreIndexedByTheRules) {
  const std::string oneLine(10'000'000, 'n');
  std::string closing;
  for (int i = 0; i < 200'000; ++i) closing += "}\n";
  std::string opening;
  for (int i = 0; i < 200'000; ++i) opening += "{ name\n";
  List = {{false, Root.WriteFile("one.shader", oneLine), {}},
          {false, Root.WriteFile("closing.shader", closing + "lost\n"), {}},
          {false, Root.WriteFile("opening.shader", "first\n" + opening + "lost\n"), {}}};
  for (int i = 0; i < 3; ++i) EXPECT_TRUE(Catalogue.IndexShaderFile(ckList, i));
  // A word keeps its first 1,023 bytes (MAX_TOKEN_CHARS); a closing brace
  // is a name whose section runs to the end.
  EXPECT_EQ(List[0].ShaderNames, Names{oneLine.substr(0, 1023)});
  EXPECT_EQ(List[1].ShaderNames, Names{"}"});
  EXPECT_EQ(List[2].ShaderNames, Names{"first"});
}

} // namespace
