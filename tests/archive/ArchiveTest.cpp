/*
 * Checks finding, extracting and listing entries of zip-format archives, and the errors raised for
 * damaged, oversized or unopenable ones, against archives built on disk in temporary folders. A
 * typical test builds an archive, gives its path and an output folder to TPK3Archive, calls
 * OpenArchive, then searches through FindAll or extracts and compares what FilesUnder and
 * ReadFileBytes find on disk. ExtractFromArchive, TPK3Directory and ListArchiveTree take the path
 * themselves and need no separate opening. Where an archive must contradict itself, the finished
 * bytes are patched and written back before it is opened.
 */
#include "archive/PK3Archive.h"
#include "archive/PK3Directory.h"
#include "archive/PK3Tree.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Every regular file under root, relative to it, sorted.
std::vector<std::string> FilesUnder(const fs::path& root) {
  std::vector<std::string> files;
  // A root that was never created counts as empty. The iterator below would throw on it, and a
  // case in which nothing is extracted could not be compared with an empty list.
  if (!fs::exists(root)) return files;
  for (const auto& item : fs::recursive_directory_iterator(root))
    if (item.is_regular_file()) files.push_back(fs::relative(item.path(), root).string());
  // Directory iteration has no fixed order, so without the sort the comparisons with literal lists
  // would depend on the file system.
  std::sort(files.begin(), files.end());
  return files;
}

// Collects folder and file name of each match in the order the search gives them. FindFirst starts
// a new search, so several masks can be tried one after another on the same open archive.
std::vector<std::pair<std::string, std::string>> FindAll(TPK3Archive& zip, const std::string& mask) {
  std::vector<std::pair<std::string, std::string>> found;
  TPK3Entry entry;
  for (bool ok = zip.FindFirst(mask, entry); ok; ok = zip.FindNext(entry))
    found.emplace_back(entry.StoredFolder, entry.FileName);
  return found;
}

// Counts this process's open descriptors through Linux's /proc. The iterator holds the listed
// folder open while it counts, so the number includes that descriptor too. Only the difference
// between two calls means something.
int OpenDescriptors() {
  int count = 0;
  for ([[maybe_unused]] const auto& item : fs::directory_iterator("/proc/self/fd")) ++count;
  return count;
}

using TFound = std::vector<std::pair<std::string, std::string>>;

// A game-like archive: entries at the root, stored and deflated entries, one
// folder's entries not next to each other, both cases of extension, a folder
// entry, a name stored with "\" separators.
class ArchiveTest : public ::testing::Test {
protected:
  // Runs before each test on a new fixture object, so tests share no files. Base is only named
  // here, not created: extraction has to make it.
  void SetUp() override {
    Archive = Dir.Dir() + "pak0.pk3";
    Base = Dir.Dir() + "tmp/";
    TPk3Builder()
        .Add("root.md3", "ROOT", TPk3Method::Stored)
        .AddFolder("models/")
        .Add("models/a/x.MD3", "X-deflated-X-deflated-X-deflated")
        .Add("models/b/y.md3", "Y", TPk3Method::Stored)
        .Add("models/a/z.md3", "Z-z-z-z-z-z-z-z-z")
        .Add("scripts/test.shader", "shader text")
        .Add("maps\\old\\m.md3", "M")
        .Write(Archive);
  }

  TTempDir Dir;
  std::string Archive;
  // Ends in a slash because the tests append relative names to it directly.
  std::string Base;
};

TEST_F(ArchiveTest, FindsMatchesInDirectoryOrderWithFolderAndFileName) {
  TPK3Archive zip(Archive, Base);
  zip.OpenArchive();
  // The upper-case mask also finds lower-case extensions, "*" reaches across folder separators,
  // and the name stored with backslashes comes back with slashes.
  EXPECT_EQ(FindAll(zip, "*.MD3"), (TFound{{"", "root.md3"},
                                           {"models/a/", "x.MD3"},
                                           {"models/b/", "y.md3"},
                                           {"models/a/", "z.md3"},
                                           {"maps/old/", "m.md3"}}));
  // Backslashes in a mask work as separators too.
  EXPECT_EQ(FindAll(zip, "models\\a\\*"), (TFound{{"models/a/", "x.MD3"}, {"models/a/", "z.md3"}}));
  // The folder entry is not a file.
  EXPECT_EQ(FindAll(zip, "models*").size(), 3u);
  EXPECT_TRUE(FindAll(zip, "*.tga").empty());

  TPK3Entry entry;
  ASSERT_TRUE(zip.FindFirst("models/b/y.md3", entry));
  EXPECT_EQ(entry.FullName(), "models/b/y.md3");
  // The mask names a single entry, so the search is already used up. Asking again past the end
  // must keep returning false.
  EXPECT_FALSE(zip.FindNext(entry));
  EXPECT_FALSE(zip.FindNext(entry));
}

TEST_F(ArchiveTest, ExtractsMatchesWithTheirFoldersStoredOrDeflated) {
  TPK3Archive zip(Archive, Base);
  zip.OpenArchive();
  zip.ExtractFiles("*.md3");
  EXPECT_EQ(FilesUnder(Base), (std::vector<std::string>{"maps/old/m.md3", "models/a/x.MD3", "models/a/z.md3",
                                                        "models/b/y.md3", "root.md3"}));
  EXPECT_EQ(ReadFileBytes(Base + "root.md3"), "ROOT");
  EXPECT_EQ(ReadFileBytes(Base + "models/a/x.MD3"), "X-deflated-X-deflated-X-deflated");
  EXPECT_EQ(ReadFileBytes(Base + "models/b/y.md3"), "Y");
  EXPECT_EQ(ReadFileBytes(Base + "maps/old/m.md3"), "M");

  // A mask without matches is no error and leaves the five files extracted before in place.
  zip.ExtractFiles("nothing/*");
  EXPECT_EQ(FilesUnder(Base).size(), 5u);
}

TEST_F(ArchiveTest, ExtractionReplacesExistingAndReadOnlyFiles) {
  const fs::path target = Base + "models/b/y.md3";
  Dir.WriteFile("tmp/models/b/y.md3", "old contents");
  // With no write permission left, an ordinary user cannot open the file for writing, so
  // overwriting it in place would fail. The extraction has to replace the file itself.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  ExtractFromArchive(Archive, Base, {"models/b/y.md3"});
  EXPECT_EQ(ReadFileBytes(target), "Y");
  EXPECT_EQ(FilesUnder(Base + "models/b"), std::vector<std::string>{"y.md3"}); // no leftovers
}

TEST(ArchiveAttributesTest, ReadOnlyEntriesAreExtractedReadOnlyAndReplacedAgain) {
  TTempDir dir;
  const std::string archive = dir.Dir() + "ro.pk3";
  TPk3Builder().Add(TPk3EntrySpec{"locked.md3", "L", TPk3Method::Stored, false, true}).Write(archive);
  const fs::path target = dir.Path() / "out" / "locked.md3";

  ExtractFromArchive(archive, dir.Dir() + "out/", {"*"});
  // Only the owner's write bit is looked at; the other permission bits are left out of the
  // comparison.
  EXPECT_EQ((fs::status(target).permissions() & fs::perms::owner_write), fs::perms::none);
  // The second run meets the read-only file that the first one left.
  ExtractFromArchive(archive, dir.Dir() + "out/", {"*"});
  EXPECT_EQ(ReadFileBytes(target), "L");
}

TEST(ArchiveAttributesTest, AFailedExtractionLeavesNoPartialFileAndClosesTheArchive) {
  TTempDir dir;
  const std::string archive = dir.Dir() + "broken.pk3";
  const std::string payload = "PAYLOAD-THAT-WILL-BE-DAMAGED";
  // Stored, not deflated, so the payload stands in the archive byte for byte and can be searched
  // for. The intact entry comes first and is extracted before the damaged one fails.
  TPk3Builder().Add("good.md3", "G", TPk3Method::Stored).Add("bad.md3", payload, TPk3Method::Stored).Write(archive);
  // Damage the stored bytes so that the checksum no longer fits.
  std::string bytes = ReadFileBytes(archive);
  const auto at = bytes.find(payload);
  ASSERT_NE(at, std::string::npos);
  // Turns the "L" of "PAYLOAD" (0x4C) into "l" (0x6C). The length stays the same, so the sizes
  // still agree and just the checksum gives the damage away.
  bytes[at + 3] ^= 0x20;
  dir.WriteFile("broken.pk3", bytes);
  dir.WriteFile("out/bad.md3", "previous");

  const int descriptors = OpenDescriptors();
  try {
    ExtractFromArchive(archive, dir.Dir() + "out/", {"*.md3"});
    FAIL() << "a damaged entry must raise an error";
  } catch (const std::runtime_error& error) {
    EXPECT_NE(std::string(error.what()).find("bad.md3"), std::string::npos) << error.what();
    EXPECT_NE(std::string(error.what()).find(archive), std::string::npos) << error.what();
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
  // The entry extracted before the error stays, and no temporary file is left beside it.
  EXPECT_EQ(FilesUnder(dir.Path() / "out"), (std::vector<std::string>{"bad.md3", "good.md3"}));
  // The earlier file survives, so the new contents may not touch it before they have been checked.
  EXPECT_EQ(ReadFileBytes(dir.Path() / "out" / "bad.md3"), "previous");
}

// Every truncation of a small archive and a damaged byte at every position:
// open, find and extract either work or raise an error naming the archive,
// and write nothing outside the extraction folder.
TEST(ArchiveDamageTest, DamagedArchivesGiveAnErrorOrFewerEntriesNeverACrash) {
  TTempDir dir;
  std::string text;
  // Since 7 and 26 share no factor, this runs through the whole alphabet (a, h, o, v, c, ...) and
  // repeats every 26 characters. Such text packs small, which keeps down the number of positions
  // tried below.
  for (int i = 0; i < 600; ++i) text += static_cast<char>('a' + i * 7 % 26);
  TPk3Builder()
      .Add("models/a/x.md3", text)
      .Add("models/a/y.md3", "YYYY", TPk3Method::Stored)
      .AddFolder("models/b/")
      .Add("scripts/s.shader", text.substr(0, 200))
      .Add("root.md3", text.substr(0, 50))
      .Write(dir.Dir() + "good.pk3");
  const std::string good = ReadFileBytes(dir.Path() / "good.pk3");

  // A fresh folder each time: replacing files would make the file system
  // flush them, which costs far more than the reading under test.
  const auto tryArchive = [](const std::string& bytes, const std::string& how) {
    TTempDir work;
    const std::string archive = work.WriteFile("damaged.pk3", bytes);
    // Only std::runtime_error counts as a proper refusal. An exception of another type leaves the
    // lambda and fails the test.
    try {
      TPK3Archive zip(archive, work.Dir() + "out/");
      zip.OpenArchive();
      TPK3Entry entry;
      for (bool found = zip.FindFirst("*", entry); found; found = zip.FindNext(entry))
        EXPECT_TRUE(IsSafeEntryName(entry.FullName())) << how;
      zip.ExtractFiles("*.md3");
      zip.ExtractFiles("scripts/*.shader");
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(archive), std::string::npos) << how << ": " << error.what();
    }
    // Lists from the folder above "out/", so a file written next to the extraction folder is
    // noticed as well.
    for (const std::string& file : FilesUnder(work.Path()))
      EXPECT_TRUE(file == "damaged.pk3" || file.rfind("out/", 0) == 0) << how << ": " << file;
  };
  // Runs from an empty file up to one byte short of the whole archive.
  for (std::size_t size = 0; size < good.size(); ++size) tryArchive(good.substr(0, size), "cut to " + std::to_string(size));
  for (std::size_t at = 0; at < good.size(); ++at) {
    std::string bytes = good;
    // XOR with a value other than zero changes the byte whatever it was, so no round tests an
    // undamaged archive.
    bytes[at] = static_cast<char>(bytes[at] ^ 0xA5);
    tryArchive(bytes, "byte " + std::to_string(at) + " damaged");
  }
}

// Sets the uncompressed size an archive's local and central headers declare
// for the entry stored under name.
void DeclareSize(std::string& archive, const std::string& name, uint32_t size) {
  // Zip numbers are little-endian: 3000000000 is 0xB2D05E00 and is written as 00 5E D0 B2.
  const auto patch = [&archive, size](std::size_t at) {
    for (int i = 0; i < 4; ++i) archive[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  // Offsets are counted from the first byte of the header's signature.
  struct THeaderKind {
    const char* signature;
    std::size_t sizeField, nameLengthField, nameField;
  };
  // A zip file holds the size twice, in the local header before the data and in the central
  // directory at the end. Both are patched so that they agree with each other and only the data
  // contradicts them.
  for (const THeaderKind kind : {THeaderKind{"PK\x03\x04", 22, 26, 30}, THeaderKind{"PK\x01\x02", 24, 28, 46}}) {
    for (auto at = archive.find(kind.signature); at != std::string::npos; at = archive.find(kind.signature, at + 4)) {
      // The cast keeps a byte of 0x80 or more from turning negative and spoiling the length.
      const std::size_t length = static_cast<unsigned char>(archive[at + kind.nameLengthField]) |
                                 static_cast<unsigned char>(archive[at + kind.nameLengthField + 1]) << 8;
      // Compares the whole stored name, which also passes over signature bytes that merely happen
      // to occur in the data.
      if (archive.compare(at + kind.nameField, length, name) == 0) patch(at + kind.sizeField);
    }
  }
}

// What one extraction may cost: entries larger than the limit, or than what
// is left of it, raise an error naming them and are not written; an entry
// never gets more bytes than it declares.
TEST(ArchiveCapsTest, ExtractionWritesNoMoreThanTheLimitOrThanAnEntryDeclares) {
  const std::string kilobyte(1024, 'k');
  struct Case {
    const char* name;
    std::uint64_t limit; // 0: the program's own limit
    std::vector<std::pair<std::string, uint32_t>> declared; // entry, size patched in
    std::vector<std::string> written; // files in the extraction folder afterwards
    const char* failing;              // the entry the error names, or nullptr
    const char* reason;
  };
  // Each entry unpacks to 1024 bytes, 3072 in all. With a limit of 2500, two entries use 2048 and
  // leave 452, too little for c.md3. With 1000, even a.md3 is too large. In the last two cases
  // a.md3 is written before b.md3 fails.
  const Case cases[] = {
      {"exactly the limit", 3072, {}, {"a.md3", "b.md3", "c.md3"}, nullptr, ""},
      {"the last entry past the limit", 2500, {}, {"a.md3", "b.md3"}, "c.md3", "would write more than 2500 bytes in all"},
      {"an entry larger than the limit", 1000, {}, {}, "a.md3", "larger than 1000 bytes"},
      {"an entry declaring 3 GB", 0, {{"b.md3", 3000000000u}}, {"a.md3"}, "b.md3", "larger than 1 GiB"},
      {"an entry unpacking to more than it declares", 0, {{"b.md3", 10}}, {"a.md3"}, "b.md3",
       "more data than it declares"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TTempDir dir;
    TPk3Builder().Add("a.md3", kilobyte).Add("b.md3", kilobyte).Add("c.md3", kilobyte, TPk3Method::Stored).Write(dir.Dir() + "caps.pk3");
    std::string bytes = ReadFileBytes(dir.Path() / "caps.pk3");
    for (const auto& [entry, size] : c.declared) DeclareSize(bytes, entry, size);
    const std::string archive = dir.WriteFile("caps.pk3", bytes);

    // The archive's own extraction and the cached directory's are capped alike.
    const std::function<void(const std::string&)> readers[] = {
        [&](const std::string& out) {
          TPK3Archive zip(archive, out);
          if (c.limit != 0) zip.ExtractLimit = c.limit;
          zip.OpenArchive();
          zip.ExtractFiles("*");
        },
        [&](const std::string& out) {
          TPK3Directory directory(archive);
          if (c.limit != 0) directory.ExtractLimit = c.limit;
          directory.ExtractFiles("*", out);
        }};
    for (std::size_t reader = 0; reader < std::size(readers); ++reader) {
      SCOPED_TRACE(reader == 0 ? "archive" : "cached directory");
      // Each reader gets its own folder, so files from the first cannot make the second look
      // right.
      const std::string out = "out" + std::to_string(reader);
      try {
        readers[reader](dir.Dir() + out + "/");
        EXPECT_EQ(c.failing, nullptr) << "no error";
      } catch (const std::runtime_error& error) {
        // Must come before the prefix is built: making a std::string from a null pointer is
        // undefined.
        ASSERT_NE(c.failing, nullptr) << error.what();
        const std::string prefix = "Cannot extract \"" + std::string(c.failing) + "\" from archive \"" + archive + "\": ";
        EXPECT_EQ(std::string(error.what()).rfind(prefix, 0), 0u) << error.what();
        EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos) << error.what();
      }
      EXPECT_EQ(FilesUnder(dir.Path() / out), c.written);
      for (const std::string& file : c.written) EXPECT_EQ(ReadFileBytes(dir.Path() / out / file), kilobyte);
    }
  }
}

// Names up to the longest a file system allows are extracted: the temporary
// name written first must not be longer than the entry's own.
TEST(ArchiveCapsTest, EntriesWithTheLongestNamesAreExtracted) {
  for (const std::size_t length : {243u, 250u, 255u}) {
    TTempDir dir;
    // The length counts the last path component alone, extension included: 255 gives 251 times "n"
    // plus ".md3". Linux file systems commonly allow 255 bytes per component.
    const std::string name = "models/" + std::string(length - 4, 'n') + ".md3";
    TPk3Builder().Add(name, "long").Write(dir.Dir() + "long.pk3");
    ExtractFromArchive(dir.Dir() + "long.pk3", dir.Dir() + "out/", {"*"});
    EXPECT_EQ(ReadFileBytes(dir.Path() / "out" / name), "long") << length;
    EXPECT_EQ(FilesUnder(dir.Path() / "out"), std::vector<std::string>{name}) << length;
  }
}

TEST(ArchiveNamesTest, DosNamesAreConvertedAndUtf8NamesKept) {
  TTempDir dir;
  const std::string archive = dir.Dir() + "names.pk3";
  TPk3Builder()
      .Add("models/\x82t\x82.md3", "cp437") // "é" in the DOS character set
      .Add("\x82\x82.md3", "unflagged")
      .Add(TPk3EntrySpec{"utf8/\xC3\xA9t\xC3\xA9.md3", "utf8", TPk3Method::Deflated, true})
      .Write(archive);
  // libzip writes no unflagged name that reads as valid UTF-8, so put the
  // UTF-8 bytes of "é" in place of the second name's first two bytes: without
  // the flag they still mean two DOS characters.
  std::string bytes = ReadFileBytes(archive);
  // The name stands in both the local header and the central directory, so the loop runs until no
  // copy is left. Two bytes replace two, which keeps the name lengths and offsets valid.
  for (auto at = bytes.find("\x82\x82.md3"); at != std::string::npos; at = bytes.find("\x82\x82.md3"))
    bytes.replace(at, 2, "\xC3\xA9");
  dir.WriteFile("names.pk3", bytes);

  TPK3Archive zip(archive, dir.Dir() + "out/");
  zip.OpenArchive();
  EXPECT_EQ(FindAll(zip, "*.md3"), (TFound{{"models/", "\xC3\xA9t\xC3\xA9.md3"},
                                          {"", "\xE2\x94\x9C\xE2\x8C\x90.md3"}, // "├⌐"
                                          {"utf8/", "\xC3\xA9t\xC3\xA9.md3"}}));
  // Each "?" has to match "é", which is two bytes in UTF-8, so masks compare characters and not
  // bytes.
  zip.ExtractFiles("models/?t?.md3");
  EXPECT_EQ(ReadFileBytes(dir.Path() / "out" / "models" / "\xC3\xA9t\xC3\xA9.md3"), "cp437");
}

TEST(ArchiveNamesTest, UnsafeNamesAreAbsent) {
  TTempDir dir;
  const std::string archive = dir.Dir() + "evil.pk3";
  TPk3Builder()
      .Add("../evil.md3", "E1")
      .Add("/abs.md3", "E2")
      .Add("C:/x.md3", "E3")
      .Add("models/../../evil2.md3", "E4")
      .Add("..\\evil3.md3", "E5")
      .Add("models/safe.md3", "S")
      .Write(archive);
  // Lies two levels down so that a name climbing out, such as "../evil.md3" to "deep/evil.md3",
  // would still land under dir and show in the listing below.
  const std::string base = dir.Dir() + "deep/tmp/";

  TPK3Archive zip(archive, base);
  zip.OpenArchive();
  EXPECT_EQ(FindAll(zip, "*"), (TFound{{"models/", "safe.md3"}}));
  zip.ExtractFiles("*");
  EXPECT_EQ(FilesUnder(dir.Path()), (std::vector<std::string>{"deep/tmp/models/safe.md3", "evil.pk3"}));
  EXPECT_EQ(ListArchiveTree(archive, "*").size(), 1u);
}

TEST(ArchiveOpenTest, OpenErrorsNameThePath) {
  TTempDir dir;
  TPk3Builder().Add("a.md3", std::string(2000, 'a')).Write(dir.Dir() + "good.pk3");
  const std::string good = ReadFileBytes(dir.Path() / "good.pk3");
  dir.WriteFile("garbage.pk3", "this is not a zip archive at all");
  // The record that ends a zip file and leads to its directory takes at least 22 bytes, so cutting
  // 30 removes it.
  dir.WriteFile("cut.pk3", good.substr(0, good.size() - 30));
  dir.WriteFile("empty.pk3", "");
  fs::create_directories(dir.Path() / "folder.pk3");

  for (const std::string& path : {dir.Dir() + "missing.pk3", dir.Dir() + "garbage.pk3", dir.Dir() + "cut.pk3",
                                  dir.Dir() + "empty.pk3", dir.Dir() + "folder.pk3", dir.Dir(), std::string()}) {
    TPK3Archive zip(path, dir.Dir());
    try {
      zip.OpenArchive();
      // Unlike FAIL, this does not leave the test, so the remaining paths are still tried.
      ADD_FAILURE() << "opened " << path;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find("\"" + path + "\""), std::string::npos) << error.what();
    }
    EXPECT_FALSE(zip.IsOpen());
    TPK3Entry entry;
    // After a failed open, a search finds nothing instead of raising an error.
    EXPECT_FALSE(zip.FindFirst("*", entry));
  }
}

TEST(ArchiveOpenTest, OpenClosesThePreviousArchiveAndCloseIsHarmless) {
  TTempDir dir;
  TPk3Builder().Add("first.md3", "1").Write(dir.Dir() + "first.pk3");
  TPk3Builder().Add("second.md3", "2").Write(dir.Dir() + "second.pk3");
  const int descriptors = OpenDescriptors();
  {
    TPK3Archive zip(dir.Dir() + "first.pk3", dir.Dir());
    zip.CloseArchive();
    zip.OpenArchive();
    // The new name takes effect with the next OpenArchive, which also has to close the first
    // archive. Otherwise the count below would be two higher, not one.
    zip.FileName = dir.Dir() + "second.pk3";
    zip.OpenArchive();
    EXPECT_EQ(FindAll(zip, "*"), (TFound{{"", "second.md3"}}));
    EXPECT_EQ(OpenDescriptors(), descriptors + 1);
    zip.CloseArchive();
    zip.CloseArchive();
    EXPECT_FALSE(zip.IsOpen());
    // Left open so that the end of the block, where zip is destroyed, has to close it.
    zip.OpenArchive();
  }
  EXPECT_EQ(OpenDescriptors(), descriptors);
}

TEST_F(ArchiveTest, TreeHoldsEachFolderOnceWithAllItsFilesSorted) {
  const std::vector<TPK3FolderNode> tree = ListArchiveTree(Archive, "*.MD3");
  // Five files match but lie in four folders. The nodes are sorted by folder, the root's empty
  // name first, and "models/" gets none because it directly holds no match.
  ASSERT_EQ(tree.size(), 4u);
  EXPECT_EQ(tree[0].Folder, "");
  EXPECT_EQ(tree[0].Files, std::vector<std::string>{"root.md3"});
  EXPECT_EQ(tree[1].Folder, "maps/old/");
  EXPECT_EQ(tree[2].Folder, "models/a/");
  EXPECT_EQ(tree[2].Files, (std::vector<std::string>{"x.MD3", "z.md3"})); // not next to each other in the archive
  EXPECT_EQ(tree[3].Folder, "models/b/");

  const std::vector<TPK3FolderNode> both = ListArchiveTree(Archive, "models/a/*");
  ASSERT_EQ(both.size(), 1u);
  EXPECT_EQ(both[0].Files, (std::vector<std::string>{"x.MD3", "z.md3"}));
  EXPECT_TRUE(ListArchiveTree(Archive, "*.skin").empty());
  // An archive that cannot be opened raises an error, unlike a mask without matches, which gives
  // an empty tree.
  EXPECT_THROW(ListArchiveTree(Dir.Dir() + "missing.pk3", "*"), std::runtime_error);
}

} // namespace
