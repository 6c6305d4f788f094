// The Debian package as scripts/package makes it: what it holds and says
// about itself (dpkg-deb), and, on a machine that may be changed, what apt
// makes of it: installed, started from a terminal and from its menu entry's
// command, the desktop's caches brought up to date, then removed without a
// trace.

#include "tests/install/InstalledRun.h"
#include "tests/support/CliRun.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <sstream>

#include <unistd.h>

namespace fs = std::filesystem;

namespace {

const std::string kDebName = std::string("pelorim_") + PELORIM_VERSION + "_amd64.deb";

// The package made by CPack from the build, into dir; "" when it failed.
std::string MakePackage(const TTempDir& dir) {
  const TCliRun run = RunProgram(CPACK_COMMAND, dir, {"--config", PELORIM_BUILD_DIR "/CPackConfig.cmake", "-B", dir.Dir()});
  EXPECT_EQ(run.ExitCode, 0) << run.Out << run.Err;
  const std::string deb = dir.Dir() + kDebName;
  return fs::is_regular_file(deb) ? deb : std::string();
}

// The files (not folders) the package holds, as absolute paths.
std::set<std::string> PackageFiles(const TTempDir& dir, const std::string& deb) {
  const TCliRun list = RunProgram("/usr/bin/dpkg-deb", dir, {"--contents", deb});
  EXPECT_EQ(list.ExitCode, 0) << list.Err;
  std::set<std::string> files;
  std::istringstream lines(list.Out);
  for (std::string line; std::getline(lines, line);) {
    // "-rw-r--r-- root/root  1234 2025-01-01 00:00 ./usr/bin/pelorim"
    const std::size_t path = line.find(" ./");
    if (line.starts_with('-') && path != std::string::npos) files.insert(line.substr(path + 2));
  }
  return files;
}

std::string Field(const TTempDir& dir, const std::string& deb, const std::string& field) {
  return RunProgram("/usr/bin/dpkg-deb", dir, {"--field", deb, field}).Out;
}

} // namespace

TEST(Package, HoldsBothProgramsTheirDataDesktopFilesAndManualPagesAndNamesItsLibraries) {
  TTempDir dir;
  const std::string deb = MakePackage(dir);
  ASSERT_NE(deb, "");
  const std::set<std::string> files = PackageFiles(dir, deb);
  for (const char* file :
       {"/usr/bin/pelorim", "/usr/bin/pelorim-cli", "/usr/share/pelorim/textures/BG/skyTop.tga",
        "/usr/share/pelorim/sample/game/etmain/pak0.pk3", "/usr/share/pelorim/sample/shaderlist/sample_list.shader",
        "/usr/share/applications/org.pelorim.Pelorim.desktop", "/usr/share/mime/packages/org.pelorim.Pelorim.xml",
        "/usr/share/thumbnailers/org.pelorim.Pelorim.thumbnailer",
        "/usr/share/icons/hicolor/scalable/apps/org.pelorim.Pelorim.svg",
        "/usr/share/metainfo/org.pelorim.Pelorim.metainfo.xml", "/usr/share/man/man1/pelorim.1.gz",
        "/usr/share/man/man1/pelorim-cli.1.gz"})
    EXPECT_EQ(files.count(file), 1u) << file;
  for (const std::string& file : files) EXPECT_TRUE(file.starts_with("/usr/")) << file;

  EXPECT_EQ(Field(dir, deb, "Package"), "pelorim\n");
  EXPECT_EQ(Field(dir, deb, "Version"), std::string(PELORIM_VERSION) + "\n");
  EXPECT_EQ(Field(dir, deb, "Architecture"), "amd64\n");
  // Worked out from the programs' libraries, and Qt's platform plugins.
  const std::string depends = Field(dir, deb, "Depends");
  for (const char* library : {"libqt6widgets6", "libqt6opengl6", "libzip4", "libjpeg62-turbo", "libglu1-mesa",
                              "libsimpleini1", "qt6-qpa-plugins"})
    EXPECT_NE(depends.find(library), std::string::npos) << library << " not in " << depends;
  // The desktop's caches follow the package's files in and out.
  const TCliRun triggers = RunProgram("/usr/bin/dpkg-deb", dir, {"--info", deb, "triggers"});
  EXPECT_EQ(triggers.ExitCode, 0) << triggers.Err;
  EXPECT_NE(triggers.Out.find("activate-noawait /usr/share/mime/packages"), std::string::npos) << triggers.Out;
  EXPECT_NE(triggers.Out.find("activate-noawait /usr/share/applications"), std::string::npos) << triggers.Out;
}

// Changes the machine's own /usr: only where the machine is meant to be
// thrown away afterwards, and as root.
TEST(Package, AptInstallsItStartsAndAptRemoveLeavesNothingBehind) {
  const char* disposable = std::getenv("PELORIM_DISPOSABLE_MACHINE");
  if (geteuid() != 0 || disposable == nullptr || std::string(disposable) != "1")
    GTEST_SKIP() << "installs into /usr: runs only as root with PELORIM_DISPOSABLE_MACHINE=1";
  TTempDir dir;
  const std::string deb = MakePackage(dir);
  ASSERT_NE(deb, "");
  const std::set<std::string> files = PackageFiles(dir, deb);
  setenv("DEBIAN_FRONTEND", "noninteractive", 1);
  const TCliRun install = RunProgram("/usr/bin/apt-get", dir, {"install", "-y", deb});
  ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
  for (const std::string& file : files) EXPECT_TRUE(fs::is_regular_file(file)) << file;

  // The desktop knows the file types and which program opens them.
  EXPECT_TRUE(fs::is_regular_file("/usr/share/mime/model/x-md3.xml"));
  EXPECT_NE(ReadFileBytes("/usr/share/applications/mimeinfo.cache").find("model/x-md3=org.pelorim.Pelorim.desktop"),
            std::string::npos);
  // From a terminal, and as the menu entry runs it ("pelorim %f", by PATH),
  // each with its files in the user's folders.
  fs::create_directory(dir.Dir() + "home");
  setenv("HOME", (dir.Dir() + "home").c_str(), 1);
  setenv("XDG_CACHE_HOME", (dir.Dir() + "cache").c_str(), 1);
  setenv("XDG_CONFIG_HOME", (dir.Dir() + "config").c_str(), 1);
  dir.WriteFile("config/pelorim/pelorim.ini", "[Game]\nGameDir=/usr/share/pelorim/sample/game/\n");
  const std::string urn = "/usr/share/pelorim/sample/models/urn/urn.md3";
  const TCliRun info = RunProgram("/usr/bin/pelorim-cli", dir, {"info", urn});
  EXPECT_EQ(info.ExitCode, 0) << info.Err;
  for (const std::string& program : {std::string("/usr/bin/pelorim"), std::string("pelorim")}) {
    const TStartedWindow run = StartUntilExtracting(program, urn, dir.Dir() + "cache/pelorim");
    EXPECT_FALSE(run.Ended) << program << ": the program ended by itself";
    EXPECT_NE(run.Extraction, "") << program;
  }

  const TCliRun remove = RunProgram("/usr/bin/apt-get", dir, {"remove", "-y", "pelorim"});
  ASSERT_EQ(remove.ExitCode, 0) << remove.Out << remove.Err;
  for (const std::string& file : files) EXPECT_FALSE(fs::exists(file)) << file;
  EXPECT_FALSE(fs::exists("/usr/share/pelorim"));
  EXPECT_FALSE(fs::exists("/usr/share/mime/model/x-md3.xml"));
  EXPECT_EQ(ReadFileBytes("/usr/share/applications/mimeinfo.cache").find("org.pelorim.Pelorim"), std::string::npos);
}
