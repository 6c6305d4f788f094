// Where the program keeps its files: beside itself in a build tree or an
// unpacked copy, in the user's own folders when it is laid out as an
// installation or its folder is read-only; the shipped textures beside it or
// in ../share/pelorim/.

#include "folders/uFolders.h"
#include "tests/support/Environment.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>

namespace fs = std::filesystem;

namespace {

// The folder as an installation leaves bin/: read-only, also for root.
void MakeReadOnly(const std::string& folder) {
  fs::permissions(folder, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                  fs::perm_options::remove);
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace

TEST(Folders, AFolderMarkedReadOnlyIsNotWritableEvenForRoot) {
  TTempDir dir;
  const std::string folder = dir.Dir() + "bin";
  fs::create_directory(folder);
  EXPECT_TRUE(IsWritableFolder(folder));
  MakeReadOnly(folder);
  EXPECT_FALSE(IsWritableFolder(folder));
  EXPECT_FALSE(IsWritableFolder(dir.Dir() + "missing"));
  EXPECT_FALSE(IsWritableFolder(dir.WriteFile("file", "x")));
}

TEST(Folders, UserFoldersTakeAnAbsoluteVariableElseTheHomeFolder) {
  const TEnvironment home("HOME", "/home/someone");
  struct TCase {
    std::optional<std::string> Variable;
    std::string Expected;
  };
  const TCase cases[] = {
      {"/data/config", "/data/config/"},
      {"/data/config/", "/data/config/"},
      {"relative/config", "/home/someone/.config/"}, // not absolute: ignored
      {"", "/home/someone/.config/"},
      {std::nullopt, "/home/someone/.config/"},
  };
  for (const TCase& c : cases) {
    const TEnvironment variable("XDG_CONFIG_HOME", c.Variable);
    EXPECT_EQ(UserFolder("XDG_CONFIG_HOME", ".config"), c.Expected) << c.Variable.value_or("(unset)");
  }
}

TEST(Folders, TexturesAreFoundBesideTheProgramOrInItsShareFolder) {
  TTempDir dir;
  // The build tree: textures beside the program win over an installed copy's.
  fs::create_directories(dir.Dir() + "build/textures/BG");
  EXPECT_EQ(DataFolder(dir.Dir() + "build/"), dir.Dir() + "build/");
  // Installed: bin/ beside share/pelorim/textures.
  fs::create_directories(dir.Dir() + "usr/bin");
  fs::create_directories(dir.Dir() + "usr/share/pelorim/textures/BG");
  EXPECT_EQ(DataFolder(dir.Dir() + "usr/bin/"), dir.Dir() + "usr/share/pelorim/");
  // Neither: the program folder, whose missing textures the window reports.
  fs::create_directories(dir.Dir() + "lone");
  EXPECT_EQ(DataFolder(dir.Dir() + "lone/"), dir.Dir() + "lone/");
}

TEST(Folders, AnInstalledLayoutOrAReadOnlyFolderKeepsSettingsAndExtractionInTheUserFolders) {
  TTempDir dir;
  const TEnvironment config("XDG_CONFIG_HOME", dir.Dir() + "config");
  const TEnvironment cache("XDG_CACHE_HOME", dir.Dir() + "cache");
  struct TCase {
    const char* Name;
    std::vector<std::string> Folders; // made under the case's folder
    const char* Program;              // the program's folder in it
    bool ReadOnly;
    bool UserFolders;
  };
  const TCase cases[] = {
      {"build tree", {"build/textures/BG"}, "build", false, false},
      // Installed, the program's folder writable: root in /usr, a user in ~/.local.
      {"installed, writable", {"usr/bin", "usr/share/pelorim/textures/BG"}, "usr/bin", false, true},
      {"installed, read-only", {"usr/bin", "usr/share/pelorim/textures/BG"}, "usr/bin", true, true},
      // textures beside the program wins over a share folder: an unpacked copy.
      {"unpacked beside a share folder", {"opt/bin/textures/BG", "opt/share/pelorim"}, "opt/bin", false, false},
      {"unpacked, read-only", {"opt/pelorim/textures/BG"}, "opt/pelorim", true, true},
      {"lone folder", {"lone"}, "lone", false, false},
  };
  for (const TCase& c : cases) {
    const std::string root = dir.Dir() + c.Name + "/";
    for (const std::string& folder : c.Folders) fs::create_directories(root + folder);
    const std::string program = root + c.Program + "/";
    if (c.ReadOnly) MakeReadOnly(program);
    EXPECT_EQ(UsesUserFolders(program), c.UserFolders) << c.Name;
    EXPECT_EQ(SettingsFilePath(program, "pelorim.ini"),
              c.UserFolders ? dir.Dir() + "config/pelorim/pelorim.ini" : program + "pelorim.ini")
        << c.Name;
    TExtractionFolder folder;
    const std::string taken = folder.Acquire(program);
    EXPECT_TRUE(folder.Taken()) << c.Name;
    EXPECT_EQ(taken.rfind(c.UserFolders ? dir.Dir() + "cache/pelorim/tmp-" : program + "tmp/", 0), 0u)
        << c.Name << ": " << taken;
    folder.Release();
    if (c.ReadOnly) fs::permissions(program, fs::perms::owner_write, fs::perm_options::add);
  }
}

TEST(Folders, AReadOnlyProgramExtractsIntoAFolderOfItsOwnInTheCacheRemovedAtTheEnd) {
  TTempDir dir;
  const TEnvironment cache("XDG_CACHE_HOME", dir.Dir() + "cache");
  fs::create_directory(dir.Dir() + "bin");
  MakeReadOnly(dir.Dir() + "bin");
  const std::string ours = dir.Dir() + "cache/pelorim/";
  // What earlier runs left: one that ended without tidying up (marked, not
  // held), one still running (held), and a folder the program did not make.
  dir.WriteFile("cache/pelorim/tmp-ended/" + std::string(kExtractionMarker), "");
  dir.WriteFile("cache/pelorim/tmp-ended/models/old.md3", "old");
  TExtractionFolder running; // another copy, still running
  const std::string held = running.Acquire(dir.Dir() + "bin/");
  ASSERT_EQ(held.rfind(ours + "tmp-", 0), 0u) << held;
  const std::string heldName = fs::path(held).parent_path().filename();
  dir.WriteFile("cache/pelorim/tmp-mine/notes.txt", "the user's own");

  {
    TExtractionFolder folder;
    const std::string taken = folder.Acquire(dir.Dir() + "bin/");
    ASSERT_EQ(taken.rfind(ours + "tmp-", 0), 0u) << taken;
    EXPECT_TRUE(fs::exists(taken + kExtractionMarker));
    const std::string own = fs::path(taken).parent_path().filename();
    std::vector<std::string> expected{own, heldName, "tmp-mine"};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(Names(ours), expected);
    EXPECT_TRUE(fs::exists(held + kExtractionMarker));
    EXPECT_TRUE(fs::exists(ours + "tmp-mine/notes.txt"));
    EXPECT_TRUE(Names(dir.Dir() + "bin").empty());
    dir.WriteFile(taken.substr(dir.Dir().size()) + "models/box.md3", "extracted");
  }
  std::vector<std::string> left{heldName, "tmp-mine"};
  std::sort(left.begin(), left.end());
  EXPECT_EQ(Names(ours), left);
}
