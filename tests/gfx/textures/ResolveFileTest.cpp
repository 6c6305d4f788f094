/*
 * Checks how TObjTexture::ResolveFile turns a texture name into the path of an existing file. The
 * name is passed in and rewritten in place, so the tests compare both the result and the text left
 * behind. Files are written with the content "x", since only their paths matter here. The table
 * test builds its own folder and store for each case, while the others share the fixture's setup.
 */
#include "gfx/uTexture.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <initializer_list>

namespace {

// Four search folders as the window registers them: the sky folder, the
// textures folder, the program folder and the extraction folder.
void AddWindowFolders(TObjTexture& store, const TTempDir& dir) {
  // Registration order is search order; "first" to "fourth" folder in the cases below count along
  // this list.
  for (const char* folder : {"app/textures/BG/", "app/textures/", "app/", "app/tmp/"}) {
    store.AddSearchFolder(dir.Dir() + folder);
  }
}

class ResolveFileTest : public ::testing::Test {
protected:
  // Dir and Store are already constructed when this body runs, although they are declared further
  // down.
  ResolveFileTest() { AddWindowFolders(Store, Dir); }

  // Takes a copy for ResolveFile to rewrite. The prefix lets one comparison check both the failure
  // and the name it leaves.
  std::string Resolve(std::string name) const {
    return Store.ResolveFile(name) ? name : "not found: " + name;
  }

  TTempDir Dir;
  TObjTexture Store;
};

// Extension outranks folder: a TGA in the fourth folder is chosen before a BMP in the first.
TEST(ResolveFile, WithoutExtensionEveryFolderTriesTgaBeforeBmpBeforeJpg) {
  struct Case {
    const char* name;
    // Paths relative to the case's temporary folder, as is winner.
    std::initializer_list<const char*> files;
    const char* winner;
  } cases[] = {
      {"TGA in the last folder beats BMP and JPG in the first",
       {"app/tmp/models/x/body.tga", "app/textures/BG/models/x/body.bmp",
        "app/textures/BG/models/x/body.jpg"},
       "app/tmp/models/x/body.tga"},
      {"BMP in the third folder beats BMP in the fourth and JPG in the first",
       {"app/models/x/body.BMP", "app/tmp/models/x/body.bmp", "app/textures/BG/models/x/body.jpg"},
       "app/models/x/body.BMP"},
      {"JPG when nothing else exists, first folder first",
       {"app/textures/models/x/body.jpg", "app/tmp/models/x/body.jpg"},
       "app/textures/models/x/body.jpg"},
      {"the exact spelling of the added extension wins",
       {"app/textures/models/x/body.tga", "app/textures/models/x/body.TGA"},
       "app/textures/models/x/body.TGA"},
  };
  for (const Case& c : cases) {
    // A fresh folder for each case, because they all look up the same name: the first case's TGA
    // would otherwise win the second.
    const TTempDir dir;
    TObjTexture store;
    AddWindowFolders(store, dir);
    for (const char* file : c.files) {
      dir.WriteFile(file, "x");
    }
    std::string name = "models/x/body";
    EXPECT_TRUE(store.ResolveFile(name)) << c.name;
    EXPECT_EQ(name, dir.Dir() + c.winner) << c.name;
  }
}

TEST_F(ResolveFileTest, BackslashesBecomeSlashes) {
  Dir.WriteFile("app/textures/models/x/body.tga", "x");
  EXPECT_EQ(Resolve("models\\x\\body"), Dir.Dir() + "app/textures/models/x/body.tga");
  // A name that is not found comes back in its "/" form.
  EXPECT_EQ(Resolve("models\\x\\none"), "not found: models/x/none");
}

TEST_F(ResolveFileTest, AnAddedExtensionIsNotTriedOutsideTheSearchFolders) {
  const std::string outside = Dir.WriteFile("elsewhere/body.tga", "x");
  // Drops the four characters of ".tga".
  const std::string withoutExtension = outside.substr(0, outside.size() - 4);
  EXPECT_EQ(Resolve(withoutExtension), "not found: " + withoutExtension);
  // With its extension the same file is found where it is.
  EXPECT_EQ(Resolve(outside), outside);
  // The result carries the spelling on disk, not the one asked for.
  EXPECT_EQ(Resolve(Dir.Dir() + "elsewhere/BODY.TGA"), outside);
}

TEST_F(ResolveFileTest, NamesWithAnExtensionAreLookedUpInTheFoldersInOrder) {
  Dir.WriteFile("app/body.jpg", "x");
  Dir.WriteFile("app/tmp/body.jpg", "x");
  // Both folders hold the file; "app/" is registered before "app/tmp/".
  EXPECT_EQ(Resolve("body.jpg"), Dir.Dir() + "app/body.jpg");
  EXPECT_EQ(Resolve("BODY.JPG"), Dir.Dir() + "app/body.jpg");
  // An extension is never swapped for another.
  EXPECT_EQ(Resolve("body.tga"), "not found: body.tga");
}

}  // namespace
