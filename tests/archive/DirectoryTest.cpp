/*
 * Runs TPK3Directory and TPK3Archive side by side on the same archive and requires the same finds,
 * extracted files and error texts. The fixture writes that archive into a temporary folder for
 * each test, filled with duplicate, escaping and non-ASCII names. Further tests cover what a
 * directory object remembers about files it wrote, and when TPK3DirectoryCache has to read an
 * archive again. Those tests change files on disk between calls, so the order of their steps
 * matters.
 */
#include "archive/PK3Archive.h"
#include "archive/PK3Directory.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Every regular file under root with its bytes and whether it is writable.
std::map<std::string, std::pair<std::string, bool>> FilesUnder(const fs::path& root) {
  std::map<std::string, std::pair<std::string, bool>> files;
  // Iterating a missing folder would throw. A mask that extracts nothing may leave no folder
  // behind, so that counts as an empty result.
  if (!fs::exists(root)) return files;
  for (const auto& item : fs::recursive_directory_iterator(root)) {
    if (!item.is_regular_file()) continue;
    std::ifstream in(item.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const bool writable = (fs::status(item.path()).permissions() & fs::perms::owner_write) != fs::perms::none;
    // Keys are relative to root so that trees under different bases compare equal: a0/root.tga and
    // d0/root.tga both become root.tga.
    files[fs::relative(item.path(), root).string()] = {bytes.str(), writable};
  }
  return files;
}

// Turns the outcome into text, so that success on one side and an error on the other compare as
// different. Exceptions not derived from std::runtime_error pass through and fail the test.
std::string ErrorOf(const std::function<void()>& action) {
  try {
    action();
  } catch (const std::runtime_error& e) {
    return e.what();
  }
  return "no error";
}

class DirectoryTest : public ::testing::Test {
protected:
  void SetUp() override {
    Archive = Dir.Dir() + "pak0.pk3";
    // The first two entries name one file once letter case and backslashes are folded, with
    // different contents to tell the copies apart. Byte \x81 is ü in code page 437; the masks
    // below ask for that name in UTF-8.
    TPk3Builder()
        .Add("textures/a/Wall.TGA", "wall", TPk3Method::Stored)
        .Add("Textures\\A\\wall.tga", "second wall")
        .Add("textures/a/floor.jpg", "floor")
        .AddFolder("textures/b/")
        .Add("textures/b/x.tga", "x")
        .Add("../escape.tga", "outside")
        .Add("/absolute.tga", "outside")
        .Add("c:/drive.tga", "outside")
        .Add(TPk3EntrySpec{"textures/\xc3\xa9t\xc3\xa9.tga", "utf8", TPk3Method::Deflated, true})
        .Add(TPk3EntrySpec{"textures/\x81t\x81.tga", "cp437", TPk3Method::Deflated, false})
        .Add(TPk3EntrySpec{"textures/ro.tga", "read-only", TPk3Method::Stored, false, true})
        .Add("odd*name?.tga", "literal wildcards")
        .Add("root.tga", "root")
        .Write(Archive);
  }

  TTempDir Dir;
  std::string Archive;
};

TEST_F(DirectoryTest, FindsAndExtractsWhatTheArchiveItselfDoes) {
  const char* masks[] = {
      "textures/a/wall.tga", "TEXTURES\\A\\WALL.TGA", "textures/a/wall.jpg", "textures/a/floor.jpg",
      "textures/b/", "textures/b", "textures/b/x.tga", "*.tga", "textures/*", "*/x.tga",
      "textures/a/?all.tga", "../escape.tga", "/absolute.tga", "c:/drive.tga", "*escape*",
      "textures/\xc3\xa9t\xc3\xa9.tga", "textures/\xc3\x89t\xc3\x89.tga", "textures/\xc3\xa9t\xc3\xa9*",
      "textures/\xc3\xbct\xc3\xbc.tga", "textures/ro.tga", "odd*name?.tga", "odd", "root.tga", "ROOT.TGA",
      "", "*",
  };
  TPK3Archive zip(Archive, Dir.Dir() + "by-archive/");
  zip.OpenArchive();
  TPK3Directory directory(Archive);
  int index = 0;
  for (const char* mask : masks) {
    SCOPED_TRACE(mask);
    TPK3Entry entry;
    const bool found = zip.FindFirst(mask, entry);
    const std::optional<std::string> first = directory.FindFirst(mask);
    // Stops the test on a mismatch, because the next step dereferences first.
    ASSERT_EQ(first.has_value(), found);
    // The same name; of a name stored twice the directory gives the later
    // entry's spelling, the copy both extract.
    if (found) {
      EXPECT_EQ(FoldedName(*first), FoldedName(entry.FullName()));
    }

    // Each mask gets fresh folders, so files from an earlier mask can't hide a difference. They
    // sit directly in the temporary folder: if ../escape.tga were followed, it would land where
    // the check after the loop looks.
    const std::string archiveBase = Dir.Dir() + "a" + std::to_string(index) + "/";
    const std::string directoryBase = Dir.Dir() + "d" + std::to_string(index++) + "/";
    zip.BaseDir = archiveBase;
    zip.ExtractFiles(mask);
    directory.ExtractFiles(mask, directoryBase);
    EXPECT_EQ(FilesUnder(directoryBase), FilesUnder(archiveBase));
  }
  // Nothing was written outside the extraction folders.
  EXPECT_FALSE(fs::exists(Dir.Path() / "escape.tga"));
}

TEST_F(DirectoryTest, AFileItWroteIsWrittenAgainOnlyWhenItChanged) {
  TPK3Directory directory(Archive);
  const std::string base = Dir.Dir() + "out/";
  const std::string target = base + "root.tga";
  directory.ExtractFiles("root.tga", base);
  // The inode tells a skipped write from a repeated one; the bytes would be the same either way.
  const auto inode = [&] { return TPK3Directory::StampOf(target).value().Inode; };
  const std::uint64_t first = inode();
  directory.ExtractFiles("root.tga", base);
  EXPECT_EQ(inode(), first);
  // Changed in place, replaced, or removed: extracted again.
  std::ofstream(target, std::ios::binary | std::ios::app) << "changed";
  directory.ExtractFiles("root.tga", base);
  EXPECT_EQ(FilesUnder(base).at("root.tga").first, "root");
  Dir.WriteFile("out/root.tga", "stale");
  // The mask's letter case differs from the stored name, yet the same file root.tga has to be
  // restored.
  directory.ExtractFiles("ROOT.TGA", base);
  EXPECT_EQ(FilesUnder(base).at("root.tga").first, "root");
  fs::remove(target);
  directory.ExtractFiles("root.tga", base);
  EXPECT_EQ(FilesUnder(base).at("root.tga").first, "root");
  // Written by another directory of the same archive: not known to this one.
  // (A file is always replaced through a new one, so a rewrite changes the inode.)
  TPK3Directory other(Archive);
  other.ExtractFiles("root.tga", base);
  const std::uint64_t byOther = inode();
  directory.ExtractFiles("root.tga", base);
  EXPECT_NE(inode(), byOther);
}

TEST_F(DirectoryTest, OpenErrorsAreTheArchiveErrors) {
  const std::string notZip = Dir.WriteFile("bad.pk3", "not a zip");
  for (const std::string& path : {Dir.Dir() + "missing.pk3", notZip, Dir.Dir()}) {
    SCOPED_TRACE(path);
    TPK3Archive zip(path, Dir.Dir());
    // The braces matter: TPK3Directory(path); would declare a variable named path instead of
    // opening the archive. The directory opens in its constructor, the archive in OpenArchive, so
    // each lambda wraps the step that can throw.
    EXPECT_EQ(ErrorOf([&] { TPK3Directory{path}; }), ErrorOf([&] { zip.OpenArchive(); }));
  }
}

TEST_F(DirectoryTest, TheCacheKeepsADirectoryWhileItsFileIsUnchanged) {
  TPK3DirectoryCache cache;
  // Equal addresses show that the second call returned the same object rather than a new one.
  const TPK3Directory* first = &cache.Get(Archive);
  EXPECT_EQ(&cache.Get(Archive), first);
  EXPECT_TRUE(cache.Get(Archive).FindFirst("root.tga"));

  TPk3Builder().Add("new.tga", "new content, new size").Write(Archive);
  EXPECT_FALSE(cache.Get(Archive).FindFirst("root.tga"));
  EXPECT_TRUE(cache.Get(Archive).FindFirst("new.tga"));

  // Same size, later modification time.
  TPk3Builder().Add("old.tga", "new content, new size").Write(Archive);
  // Name and content lengths match the previous archive, so only the time can give the change
  // away. It is set explicitly because two quick writes may share a timestamp; UTIME_OMIT leaves
  // the access time alone.
  const timespec times[2] = {{0, UTIME_OMIT}, {2'000'000'000, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, Archive.c_str(), times, 0), 0);
  EXPECT_TRUE(cache.Get(Archive).FindFirst("old.tga"));

  // A failed lookup must leave the cache usable: the same path has to work again once the file is
  // back.
  fs::remove(Archive);
  EXPECT_THROW(cache.Get(Archive), std::runtime_error);
  TPk3Builder().Add("back.tga", "b").Write(Archive);
  EXPECT_TRUE(cache.Get(Archive).FindFirst("back.tga"));
}

} // namespace
