// Pelorim installed with cmake --install into a prefix that is then made
// read-only, its programs run with a home folder of their own: the files a
// desktop needs, valid for its tools; the thumbnailer run as a file manager
// runs it; the window starting from the read-only prefix. And installed as
// root into /usr or by a user into ~/.local, writable: still nothing of the
// program's in bin/.

#include "tests/install/InstalledRun.h"
#include "tests/support/CliRun.h"
#include "tests/support/Environment.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QImage>
#include <QMimeDatabase>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace {

// Every folder and file under root loses (or gets back) its write bits.
void SetWritable(const fs::path& root, bool writable) {
  const auto bits = fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write;
  const auto change = [&](const fs::path& path) {
    fs::permissions(path, writable ? fs::perms::owner_write : bits,
                    writable ? fs::perm_options::add : fs::perm_options::remove);
  };
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(root)) change(entry.path());
  change(root);
}

// A line "Key=value" of a desktop file.
std::string DesktopValue(const std::string& file, const std::string& key) {
  std::istringstream lines(ReadFileBytes(file));
  for (std::string line; std::getline(lines, line);)
    if (line.starts_with(key + "=")) return line.substr(key.size() + 1);
  return {};
}

std::vector<std::string> Words(const std::string& text) {
  std::istringstream in(text);
  std::vector<std::string> words;
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

// A lit square standing in the Y-Z plane, facing the camera of the upright
// view, seen from both sides; its shader names the image "crate.tga" beside it.
std::string WriteCrate(const TTempDir& dir, const std::string& relative) {
  const uint16_t kFacingForward = TMD3::EncodeNormal({1, 0, 0});
  TMd3Builder model;
  model.AddFrames(1);
  model.AddSurface("crate")
      .AddShader("models/crate/crate.tga")
      .AddVertex({0, -20, -20}, 0, 0, kFacingForward)
      .AddVertex({0, 20, -20}, 1, 0, kFacingForward)
      .AddVertex({0, 20, 20}, 1, 1, kFacingForward)
      .AddVertex({0, -20, 20}, 0, 1, kFacingForward)
      .AddTriangle(0, 1, 2)
      .AddTriangle(0, 2, 3)
      .AddTriangle(0, 2, 1)
      .AddTriangle(0, 3, 2);
  return dir.WriteFile(relative, model.Build());
}

class Installed : public ::testing::Test {
protected:
  void SetUp() override {
    Prefix = Dir.Dir() + "prefix";
    const TCliRun install = RunProgram(CMAKE_COMMAND, Dir, {"--install", PELORIM_BUILD_DIR, "--prefix", Prefix});
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    SetWritable(Prefix, false);
    fs::create_directory(Dir.Dir() + "home");
    setenv("HOME", (Dir.Dir() + "home").c_str(), 1);
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_DATA_HOME"}) unsetenv(name);
  }
  void TearDown() override {
    if (fs::exists(Prefix)) SetWritable(Prefix, true);
  }

  std::string Share(const std::string& relative) const { return Prefix + "/share/" + relative; }

  TTempDir Dir;
  std::string Prefix;
};

} // namespace

TEST_F(Installed, PutsEveryFileWhereTheDesktopLooksAndItsToolsAcceptThem) {
  for (const std::string& file :
       {Prefix + "/bin/pelorim", Prefix + "/bin/pelorim-cli", Share("applications/org.pelorim.Pelorim.desktop"),
        Share("mime/packages/org.pelorim.Pelorim.xml"), Share("thumbnailers/org.pelorim.Pelorim.thumbnailer"),
        Share("icons/hicolor/scalable/apps/org.pelorim.Pelorim.svg"),
        Share("metainfo/org.pelorim.Pelorim.metainfo.xml")})
    EXPECT_TRUE(fs::is_regular_file(file)) << file;
  for (const char* side : {"Left", "Right", "Bottom", "Top", "Front", "Back"})
    EXPECT_TRUE(fs::is_regular_file(Share(std::string("pelorim/textures/BG/sky") + side + ".tga"))) << side;
  EXPECT_TRUE(ReadFileBytes(Share("icons/hicolor/scalable/apps/org.pelorim.Pelorim.svg")).starts_with("<?xml"));

  const std::string entry = Share("applications/org.pelorim.Pelorim.desktop");
  TCliRun check = RunProgram("/usr/bin/desktop-file-validate", Dir, {entry});
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  EXPECT_EQ(check.Out + check.Err, "");
  EXPECT_EQ(DesktopValue(entry, "Exec"), "pelorim %f");
  EXPECT_EQ(DesktopValue(entry, "Categories"), "Graphics;3DGraphics;Viewer;");

  check = RunProgram("/usr/bin/appstreamcli", Dir,
                     {"validate", "--no-net", "--no-color", Share("metainfo/org.pelorim.Pelorim.metainfo.xml")});
  EXPECT_EQ(check.ExitCode, 0) << check.Out << check.Err;

  // The MIME package compiled as a desktop compiles it, then asked about a
  // file by its name and by its first bytes.
  const std::string mime = Dir.Dir() + "data/mime/";
  fs::create_directories(mime + "packages");
  fs::copy_file(Share("mime/packages/org.pelorim.Pelorim.xml"), mime + "packages/org.pelorim.Pelorim.xml");
  fs::copy_file("/usr/share/mime/packages/freedesktop.org.xml", mime + "packages/freedesktop.org.xml");
  check = RunProgram("/usr/bin/update-mime-database", Dir, {mime});
  ASSERT_EQ(check.ExitCode, 0) << check.Out << check.Err;
  setenv("XDG_DATA_DIRS", (Dir.Dir() + "data").c_str(), 1);
  setenv("XDG_DATA_HOME", (Dir.Dir() + "data").c_str(), 1);
  const QMimeDatabase types;
  const auto typeOf = [&](const std::string& name, const std::string& bytes) {
    return types.mimeTypeForFile(QString::fromStdString(Dir.WriteFile(name, bytes))).name().toStdString();
  };
  EXPECT_EQ(typeOf("a.md3", "whatever"), "model/x-md3");
  EXPECT_EQ(typeOf("b.MDC", "whatever"), "model/x-mdc");
  EXPECT_EQ(typeOf("renamed.bin", "IDP3\x0f\0\0\0" + std::string(200, '\0')), "model/x-md3");
  EXPECT_EQ(typeOf("renamed2.bin", "IDPC\x02\0\0\0" + std::string(200, '\0')), "model/x-mdc");
}

TEST_F(Installed, ThumbnailerDrawsTheModelTexturedFromItsFolderOrWhiteAndRefusesBadFiles) {
  const std::string entry = Share("thumbnailers/org.pelorim.Pelorim.thumbnailer");
  EXPECT_EQ(DesktopValue(entry, "MimeType"), "model/x-md3;model/x-mdc;");
  const std::vector<std::string> exec = Words(DesktopValue(entry, "Exec"));
  ASSERT_EQ(exec.size(), 6u);
  ASSERT_EQ(exec[0], "pelorim-cli");
  // As a file manager runs it: %s the size, %i the file, %o the picture.
  const auto thumbnail = [&](const std::string& input, const std::string& output) {
    std::vector<std::string> args;
    for (std::size_t i = 1; i < exec.size(); ++i)
      args.push_back(exec[i] == "%s" ? "128" : exec[i] == "%i" ? input : exec[i] == "%o" ? output : exec[i]);
    return RunProgram(Prefix + "/bin/" + exec[0], Dir, args);
  };

  WriteCrate(Dir, "textured/crate.md3");
  Dir.WriteFile("textured/crate.tga", SolidTga(2, 2, {220, 30, 30, 255}));
  WriteCrate(Dir, "plain/crate.md3");
  struct TCase {
    std::string Model;
    bool Red;
  };
  for (const TCase& c : {TCase{"textured/crate.md3", true}, TCase{"plain/crate.md3", false}}) {
    const std::string out = Dir.Dir() + c.Model + ".png";
    const TCliRun run = thumbnail(Dir.Dir() + c.Model, out);
    ASSERT_EQ(run.ExitCode, 0) << run.Err;
    const QImage picture(QString::fromStdString(out));
    ASSERT_EQ(picture.size(), QSize(128, 128)) << c.Model;
    // File managers draw their own background behind the model.
    EXPECT_TRUE(picture.hasAlphaChannel()) << c.Model;
    for (const QPoint corner : {QPoint(0, 0), QPoint(127, 0), QPoint(0, 127), QPoint(127, 127)})
      EXPECT_EQ(picture.pixelColor(corner).alpha(), 0) << c.Model << " " << corner.x() << "," << corner.y();
    const QColor centre = picture.pixelColor(64, 64);
    EXPECT_EQ(centre.alpha(), 255) << c.Model;
    if (c.Red) {
      EXPECT_GT(centre.red(), 2 * centre.green()) << c.Model;
    } else {
      // White under Enemy Territory's light: never below its ambient (96, 96, 128).
      EXPECT_GE(centre.red(), 96) << c.Model;
      EXPECT_GE(centre.green(), 96) << c.Model;
      EXPECT_GE(centre.blue(), 128) << c.Model;
    }
  }

  // Sizes a file manager cannot mean, and missing files: a usage error.
  const std::string crate = Dir.Dir() + "plain/crate.md3", out = Dir.Dir() + "usage.png";
  for (const std::vector<std::string>& args : {std::vector<std::string>{"thumbnail", "-s", "0", crate, out},
                                               {"thumbnail", "-s", "12px", crate, out},
                                               {"thumbnail", "-s", "5000", crate, out},
                                               {"thumbnail", crate},
                                               {"thumbnail", "-s"}}) {
    const TCliRun run = RunProgram(Prefix + "/bin/pelorim-cli", Dir, args);
    EXPECT_EQ(run.ExitCode, 2) << args.back();
    EXPECT_NE(run.Err.find("usage: pelorim-cli thumbnail"), std::string::npos) << run.Err;
  }
  EXPECT_FALSE(fs::exists(out));

  // Damaged files, a folder and a pipe nobody writes to: an error, no picture.
  const std::string pipe = Dir.Dir() + "pipe.md3";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0644), 0);
  for (const std::string& bad : {Dir.WriteFile("junk.md3", "IDP3 and then nothing"), Dir.WriteFile("empty.md3", ""),
                                 Dir.Dir() + "plain", pipe, Dir.Dir() + "missing.md3"}) {
    const std::string out = Dir.Dir() + "bad.png";
    const TCliRun run = thumbnail(bad, out);
    EXPECT_NE(run.ExitCode, 0) << bad;
    EXPECT_FALSE(fs::exists(out)) << bad;
  }
}

TEST_F(Installed, WindowStartsFromTheReadOnlyPrefixWithItsFoldersInTheHomeFolder) {
  const std::string home = Dir.Dir() + "home/";
  // A stored game folder, so that no question opens at the start.
  fs::create_directory(Dir.Dir() + "game");
  Dir.WriteFile("home/.config/pelorim/pelorim.ini", "[Game]\nGameDir=" + Dir.Dir() + "game/\n");
  const TStartedWindow run = StartUntilExtracting(Prefix + "/bin/pelorim", WriteCrate(Dir, "crate.md3"), home + ".cache/pelorim");
  EXPECT_FALSE(run.Ended) << "the program ended by itself";
  EXPECT_TRUE(fs::is_directory(run.Extraction + "/tmpmap")) << run.Extraction;
  // Nothing was made beside the program.
  EXPECT_EQ(Names(Prefix + "/bin"), (std::vector<std::string>{"pelorim", "pelorim-cli"}));
}

// Installed as root installs into /usr and a user into ~/.local: the program
// may write into its bin/ folder, and still keeps nothing there.
TEST(InstalledWritable, RootAndHomeInstallsKeepSettingsAndExtractionInTheUserFolders) {
  TTempDir dir;
  const TEnvironment home("HOME", dir.Dir() + "home");
  const TEnvironment config("XDG_CONFIG_HOME", dir.Dir() + "config");
  const TEnvironment cache("XDG_CACHE_HOME", dir.Dir() + "cache");
  const std::string model = WriteCrate(dir, "crate.md3");
  for (const std::string& prefix : {dir.Dir() + "usr", dir.Dir() + "home/.local"}) {
    const TCliRun install = RunProgram(CMAKE_COMMAND, dir, {"--install", PELORIM_BUILD_DIR, "--prefix", prefix});
    ASSERT_EQ(install.ExitCode, 0) << install.Out << install.Err;
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/pelorim/sample/game/etmain/pak0.pk3")) << prefix;
    EXPECT_TRUE(fs::is_regular_file(prefix + "/share/pelorim/sample/shaderlist/sample_list.shader")) << prefix;
    // The settings it reads: a game folder, so that no question opens.
    dir.WriteFile("config/pelorim/pelorim.ini", "[Game]\nGameDir=" + prefix + "/share/pelorim/sample/game/\n");
    const TStartedWindow run = StartUntilExtracting(prefix + "/bin/pelorim", model, dir.Dir() + "cache/pelorim");
    EXPECT_FALSE(run.Ended) << prefix << ": the program ended by itself";
    EXPECT_TRUE(fs::is_directory(run.Extraction + "/tmpmap")) << prefix << ": " << run.Extraction;
    const TCliRun thumbnail = RunProgram(prefix + "/bin/pelorim-cli", dir, {"thumbnail", "-s", "32", model, dir.Dir() + "t.png"});
    EXPECT_EQ(thumbnail.ExitCode, 0) << thumbnail.Err;
    EXPECT_EQ(Names(prefix + "/bin"), (std::vector<std::string>{"pelorim", "pelorim-cli"})) << prefix;
  }
}
