// pelorim-cli edit as a modder runs it on a model, checked with pelorim-cli
// info; the mistakes that end it with nothing written; a compressed model
// converted; and the places a save may be sent to, under the limits a
// user's shell may set, with the real program in its own process.

#include "model/uMD3.h"
#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

TCliRun Edit(const TTempDir& dir, std::vector<std::string> args, const TRunLimits& limits = {}) {
  args.insert(args.begin(), "edit");
  return RunProgram(PELORIM_CLI, dir, args, limits);
}

QJsonObject Info(const TTempDir& dir, const std::string& path) {
  const TCliRun run = RunProgram(PELORIM_CLI, dir, {"info", "--json", path});
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  return QJsonDocument::fromJson(QByteArray::fromStdString(run.Out)).object();
}

QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& v : value.toArray()) list << v.toString();
  return list;
}

QStringList Shaders(const QJsonObject& info, int surface) {
  return Strings(info["surfaces"].toArray()[surface].toObject()["shaders"]);
}

std::string Model(const TTempDir& dir) {
  TMd3Builder b;
  b.AddFrames(2).AddTag("tag_head");
  b.AddSurface("body").AddShader("textures/body").AddShader("textures/glow").AddVertex({0, 0, 0}, 0, 0);
  b.AddSurface("legs").AddShader("textures/legs").AddVertex({0, 0, 0}, 0, 0);
  b.AddSurface("bare").AddVertex({0, 0, 0}, 0, 0);
  return b.WriteTo(dir.Dir() + "in.md3");
}

std::string TagFile(const TTempDir& dir) {
  const TMD3Tag tag = TMD3::StandardTag("tag_file", {0, 0, 4});
  return dir.WriteFile("extra.tag", std::string("TAG3", 4) + std::string(12, '\0') +
                                        std::string(reinterpret_cast<const char*>(&tag), sizeof tag));
}

TEST(CliEdit, RenamesShadersAndAddsTagsInTheOrderGiven) {
  TTempDir dir;
  const std::string in = Model(dir), out = dir.Dir() + "out.md3";
  const TCliRun run = Edit(dir, {in, "-o", out, "--rename-shader", "body=textures/first", "--add-tag",
                                 "tag_hand= 1.5 ,-2,1e2", "--add-tags", TagFile(dir), "--rename-shader",
                                 "body=textures/new", "--rename-shader", "1=textures/one", "--add-tag",
                                 "tag_zero=0,0,0"});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(run.Out + run.Err, "");

  const QJsonObject info = Info(dir, out);
  EXPECT_EQ(Shaders(info, 0), (QStringList{"textures/new", "textures/glow"}));
  EXPECT_EQ(Shaders(info, 1), (QStringList{"textures/one"})); // a number counts surfaces from 0
  EXPECT_EQ(Strings(info["tagNames"]), (QStringList{"tag_head", "tag_hand", "tag_file", "tag_zero"}));
  EXPECT_EQ(Strings(info["tagOrigins"]), (QStringList{"0  0  0", "1.5  -2  100", "0  0  4", "0  0  0",
                                                       "0  0  0", "1.5  -2  100", "0  0  4", "0  0  0"}));
  EXPECT_EQ(Strings(info["tagAxis"])[1], "(1  0  0)    (0  1  0)    (0  0  1)");

  // The output may be the input.
  ASSERT_EQ(Edit(dir, {out, "--rename-shader", "legs=textures/again", "-o", out}).ExitCode, 0);
  EXPECT_EQ(Shaders(Info(dir, out), 1), (QStringList{"textures/again"}));
}

TEST(CliEdit, MistakesEndTheCommandWithNothingWritten) {
  TTempDir dir;
  const std::string in = Model(dir), out = dir.Dir() + "out.md3";
  const std::string invalid = dir.WriteFile("bad.md3", "IDP2 not a model");
  const struct {
    std::vector<std::string> Args;
    int ExitCode;
    std::string Err;
  } cases[] = {
      {{in, "-o", out, "--rename-shader", "arms=x"}, 2, "no surface \"arms\"\n"},
      {{in, "-o", out, "--rename-shader", "3=x"}, 2, "no surface \"3\"\n"},
      {{in, "-o", out, "--rename-shader", "bare=x"}, 2, "surface \"bare\" has no shader entry\n"},
      {{in, "-o", out, "--rename-shader", "body=" + std::string(64, 'n')},
       2, "shader name \"" + std::string(64, 'n') + "\" is 64 bytes long; a shader name holds at most 63\n"},
      {{in, "-o", out, "--add-tags", in}, 2, "not a tag file: " + in + "\n"},
      {{in, "-o", out, "--add-tags", dir.Dir() + "none.tag"},
       2, "Cannot open file \"" + dir.Dir() + "none.tag\". No such file or directory\n"},
      {{in, "-o", out, "--add-tag", "t=1,5"}, 2, "pelorim-cli edit: not three numbers X,Y,Z: \"1,5\"\n"},
      {{in, "-o", out, "--add-tag", "t=1,5,x"}, 2, "pelorim-cli edit: not a number: \"x\"\n"},
      {{in, "-o", out, "--rename-shader", "body"},
       2, "pelorim-cli edit: --rename-shader needs KEY=VALUE, not \"body\"\n"},
      {{in, "--add-tag", "t=1,2,3"}, 2, "pelorim-cli edit: IN.md3 and -o OUT.md3 are needed\n"},
      {{in, "-o"}, 2, "pelorim-cli edit: missing value for -o\n"},
      {{invalid, "-o", out}, 1, "not a valid MD3 file: " + invalid + ": it does not start with \"IDP3\" (nor \"IDPC\", a compressed model)\n"},
      {{in, "-o", dir.Dir() + "no/out.md3"},
       2, "Cannot create file \"" + dir.Dir() + "no/out.md3\". No such file or directory\n"},
  };
  for (const auto& c : cases) {
    const TCliRun run = Edit(dir, c.Args);
    EXPECT_EQ(run.ExitCode, c.ExitCode) << c.Err;
    EXPECT_EQ(run.Err.substr(0, c.Err.size()), c.Err);
    EXPECT_FALSE(std::filesystem::exists(out)) << c.Err;
  }
}

// ---------------------------------------------------------------------------
// A compressed model in, an MD3 out

TEST(CliEdit, ConvertsACompressedModelToTheMd3ItDecodesTo) {
  TTempDir dir;
  TMd3Builder source;
  source.AddFrames(3).AddTag("tag_flash", {{1, 2, 3}, {1, 2, 4}, {0.5f, 0, 0}});
  TMd3SurfaceSpec& body = source.AddSurface("body").AddShader("models/weapons2/gun/body");
  body.TexCoords = {{0, 0}, {1, 0}, {0, 1}};
  for (int f = 0; f < 3; ++f)
    for (int v = 0; v < 3; ++v) body.Vertices.push_back({int16_t(v * 64 + f * 10), int16_t(f), 0, 0});
  body.AddTriangle(0, 1, 2);
  const std::string in = dir.WriteFile("gun.mdc", TMdcBuilder(source).Build());
  const std::string out = dir.Dir() + "gun.md3";

  const QJsonObject compressed = Info(dir, in);
  EXPECT_EQ(compressed["ident"].toString(), "IDPC");
  EXPECT_EQ(compressed["version"].toInt(), 2);
  const TCliRun run = Edit(dir, {in, "-o", out});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  const QJsonObject converted = Info(dir, out);
  EXPECT_EQ(converted["ident"].toString(), "IDP3");
  EXPECT_EQ(converted["version"].toInt(), 15);
  for (const char* key : {"numFrames", "numTags", "numSurfaces", "frames", "tagNames", "tagOrigins", "tagAxis",
                          "surfaces"})
    EXPECT_EQ(converted[key], compressed[key]) << key;
  EXPECT_EQ(Strings(converted["tagOrigins"]), (QStringList{"1  2  3", "1  2  4", "0.5  0  0"}));
}

// ---------------------------------------------------------------------------
// Where a save goes

std::vector<std::string> Entries(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The bytes edit writes for the model of Model(dir), saved where nothing is in the way.
std::string SavedBytes(const TTempDir& dir, const std::string& in) {
  const std::string free = dir.Dir() + "free.md3";
  EXPECT_EQ(Edit(dir, {in, "-o", free}).ExitCode, 0);
  std::string bytes = ReadFileBytes(free);
  fs::remove(free);
  return bytes;
}

// A size limit (ulimit -f) makes the write fail: the program says so, exits
// with 2 and leaves the old file and no temporary one.
TEST(CliEditTargets, FileSizeLimitFailsTheSaveAndLeavesNothingBehind) {
  TTempDir dir;
  const std::string in = Model(dir);
  ASSERT_GT(fs::file_size(in), 300u);
  const std::string fresh = dir.Dir() + "fresh.md3", old = dir.WriteFile("old.md3", "the old model");
  for (const std::string& out : {fresh, old}) {
    const TCliRun run = Edit(dir, {in, "-o", out}, {.FileSize = 300});
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "Cannot write file \"" + out + "\". File too large\n");
  }
  EXPECT_EQ(ReadFileBytes(old), "the old model");
  EXPECT_EQ(Entries(dir.Path()), (std::vector<std::string>{"in.md3", "old.md3", "stderr", "stdout"}));
}

// Where no new file can be made beside it, a file the user may write is
// rewritten in place (the same file, no temporary one); one the user may
// not write, or a new one, cannot be saved. As root the folder would not
// stop the program, so it runs as an ordinary user then.
TEST(CliEditTargets, WritableFileInALockedFolderIsRewrittenInPlace) {
  TTempDir dir;
  const std::string in = Model(dir);
  const std::string expected = SavedBytes(dir, in);
  const fs::path locked = dir.Path() / "locked";
  const std::string target = dir.WriteFile("locked/target.md3", "old"),
                    readOnly = dir.WriteFile("locked/read-only.md3", "old"), fresh = (locked / "new.md3").string();
  const std::string longer(expected.size() * 2, 'o');
  const std::string longerPath = dir.WriteFile("locked/longer.md3", longer);
  for (const std::string& path : {target, longerPath})
    fs::permissions(path, fs::perms::all & ~fs::perms::owner_exec & ~fs::perms::group_exec & ~fs::perms::others_exec);
  TRunLimits user;
  if (::geteuid() == 0) {
    user.User = 65534; // nobody: the folder (root's, 0755) is not theirs
  } else {
    fs::permissions(readOnly, fs::perms::owner_read);
    fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  }
  struct stat before {};
  ASSERT_EQ(::stat(target.c_str(), &before), 0);

  // Under a size limit too small for the model the old bytes stay: the
  // space is reserved before anything is written.
  TRunLimits limited = user;
  limited.FileSize = 300;
  TCliRun run = Edit(dir, {in, "-o", target}, limited);
  if (run.ExitCode == 127) GTEST_SKIP() << "cannot run the program as another user here: " << run.Err;
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Cannot write file \"" + target + "\". File too large\n");
  EXPECT_EQ(ReadFileBytes(target), "old");

  // An old file longer than the model needs no more space, so the limit
  // stops the rewrite part-way: the bytes written over are put back.
  run = Edit(dir, {in, "-o", longerPath}, limited);
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Cannot write file \"" + longerPath + "\". File too large\n");
  EXPECT_EQ(ReadFileBytes(longerPath), longer);

  run = Edit(dir, {in, "-o", target}, user);
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  EXPECT_EQ(ReadFileBytes(target), expected);
  struct stat after {};
  ASSERT_EQ(::stat(target.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);

  for (const std::string& refused : {readOnly, fresh}) {
    run = Edit(dir, {in, "-o", refused}, user);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Err, "Cannot create file \"" + refused + "\". Permission denied\n");
  }
  EXPECT_EQ(ReadFileBytes(readOnly), "old");
  fs::permissions(locked, fs::perms::owner_all);
  EXPECT_EQ(Entries(locked), (std::vector<std::string>{"longer.md3", "read-only.md3", "target.md3"}));
}

// A file the user may not write (0444) in a folder they may write is
// refused, as `cp` refuses it, and stays as it was. As root the mode would
// not stop the program, so it runs as an ordinary user then.
TEST(CliEditTargets, ReadOnlyFileIsRefused) {
  TTempDir dir;
  const std::string in = Model(dir);
  const fs::path open = dir.Path() / "open";
  const std::string target = dir.WriteFile("open/read-only.md3", "old");
  fs::permissions(open, fs::perms::all);
  TRunLimits user;
  if (::geteuid() == 0) {
    user.User = 65534;
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0); // their own file: only its mode says no
  }
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  const TCliRun run = Edit(dir, {in, "-o", target}, user);
  if (run.ExitCode == 127) GTEST_SKIP() << "cannot run the program as another user here: " << run.Err;
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Cannot create file \"" + target + "\". Permission denied\n");
  EXPECT_EQ(ReadFileBytes(target), "old");
  EXPECT_EQ(Entries(open), (std::vector<std::string>{"read-only.md3"}));
}

// Files the user may write but that belong to others: the save rewrites
// them in place, as `cp` does, so their owner, group, attributes and inode
// stay - in a sticky shared folder (where the user could not rename over
// them) and in an ordinary one. Runs as nobody, so it needs root.
TEST(CliEditTargets, FilesOfOthersKeepTheirOwnerGroupAndAttributes) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of other users and a drop to another user need root";
  TTempDir dir;
  const std::string in = Model(dir);
  const std::string expected = SavedBytes(dir, in);
  const struct {
    const char* Case;
    const char* Folder;
    fs::perms FolderMode;
    uid_t Owner;
    gid_t Group;
  } cases[] = {
      {"someone else's file in a sticky shared folder", "sticky", fs::perms::all | fs::perms::sticky_bit, 4321, 4321},
      {"root's file of a group, in an open folder", "open", fs::perms::all, 0, 4321},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Case);
    const std::string target = dir.WriteFile(std::string(c.Folder) + "/theirs.md3", "the old model");
    fs::permissions(dir.Path() / c.Folder, c.FolderMode);
    ASSERT_EQ(::chown(target.c_str(), c.Owner, c.Group), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const bool attributes = ::setxattr(target.c_str(), "user.origin", "sculpted", 8, 0) == 0;
    struct stat before {};
    ASSERT_EQ(::stat(target.c_str(), &before), 0);

    const TCliRun run = Edit(dir, {in, "-o", target}, {.User = 65534});
    if (run.ExitCode == 127) GTEST_SKIP() << "cannot run the program as another user here: " << run.Err;
    EXPECT_EQ(run.ExitCode, 0) << run.Err;

    EXPECT_EQ(ReadFileBytes(target), expected);
    struct stat after {};
    ASSERT_EQ(::stat(target.c_str(), &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_uid, c.Owner);
    EXPECT_EQ(after.st_gid, c.Group);
    EXPECT_EQ(after.st_mode, before.st_mode);
    if (attributes) {
      char value[16] = {};
      EXPECT_EQ(::getxattr(target.c_str(), "user.origin", value, sizeof value), 8);
      EXPECT_STREQ(value, "sculpted");
    }
    EXPECT_EQ(Entries(dir.Path() / c.Folder), (std::vector<std::string>{"theirs.md3"}));
  }
}

// -o /dev/stdout (and /proc/self/fd/1) with the output piped on: the model
// goes into the pipe.
TEST(CliEditTargets, StandardOutputPipeTakesTheModel) {
  TTempDir dir;
  const std::string in = Model(dir);
  const std::string expected = SavedBytes(dir, in);
  for (const char* name : {"/dev/stdout", "/proc/self/fd/1"}) {
    SCOPED_TRACE(name);
    const std::string out = dir.Dir() + "piped.md3";
    const TCliRun run = RunProgram("/bin/sh", dir,
                                   {"-c", "\"$0\" edit \"$1\" -o \"$2\" | cat > \"$3\"", PELORIM_CLI, in, name, out});
    EXPECT_EQ(run.ExitCode, 0) << run.Err;
    EXPECT_EQ(run.Err, "");
    EXPECT_EQ(ReadFileBytes(out), expected);
  }
}

// A pipe whose reader goes away half-way: the write fails with its error
// instead of the signal ending the program.
TEST(CliEditTargets, PipeWhoseReaderLeavesFailsTheSave) {
  TTempDir dir;
  TMd3Builder big;
  big.AddFrames(1000).AddTag("tag_a"); // 168 KB: more than a pipe holds
  const std::string in = big.WriteTo(dir.Dir() + "big.md3");
  const std::string pipe = dir.Dir() + "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // not the program's too
  ASSERT_GE(reader, 0);
  // The reader takes the first byte the program writes, then leaves.
  std::thread leave([reader] {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    char byte;
    while (::read(reader, &byte, 1) != 1 && std::chrono::steady_clock::now() < end)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ::close(reader);
  });
  const TCliRun run = Edit(dir, {in, "-o", pipe});
  leave.join();
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Cannot write file \"" + pipe + "\". Broken pipe\n");
  EXPECT_TRUE(fs::is_fifo(pipe));
}

// Tags that would not fit into memory for every frame end the command:
// nothing is written, instead of a model saved without them.
TEST(CliEdit, TagsTooManyForMemoryEndTheCommandWithNothingWritten) {
  TTempDir dir;
  TMd3Builder many;
  many.AddFrames(10000).AddTag("tag_a");
  const std::string in = many.WriteTo(dir.Dir() + "many.md3"), out = dir.Dir() + "out.md3";
  const TMD3Tag tag = TMD3::StandardTag("tag_file", {0, 0, 4});
  std::string tags = std::string("TAG3", 4) + std::string(12, '\0');
  for (int i = 0; i < 2000; ++i) tags.append(reinterpret_cast<const char*>(&tag), sizeof tag);
  const std::string tagFile = dir.WriteFile("many.tag", tags);

  // 10000 frames x 2001 tags x 112 bytes: 2.2 GB, in 1 GiB of address space.
  const TCliRun run = Edit(dir, {in, "-o", out, "--add-tags", tagFile}, {.Memory = rlim_t{1} << 30});
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Err, "Cannot add 2000 tags to each of the model's 10000 frames: not enough memory\n");
  EXPECT_FALSE(fs::exists(out));
}

} // namespace

namespace {

// A save the engine of the game it lands in will refuse is named before the
// file is written: an MDC in a Quake III base (ioquake3 has no MDC loader);
// the same file in etmain is Enemy Territory's to read. An MDC keeps a tag's
// angles only (R_LoadMDC reads them as pitch, yaw, roll): a scaled axis is
// lost, and said so.
TEST(CliEdit, WarnsOfWhatTheGameWillRefuseBeforeWriting) {
  TTempDir dir;
  TMd3Builder b;
  b.AddFrames(1).AddTag("tag_big", {{0, 0, 0}}, {{{{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}}});
  b.AddSurface("body").AddShader("textures/body").AddVertex({0, 0, 0}, 0, 0).AddVertex({1, 0, 0}, 1, 0)
      .AddVertex({0, 1, 0}, 0, 1).AddTriangle(0, 1, 2);
  const std::string in = b.WriteTo(dir.Dir() + "in.md3");
  fs::create_directories(dir.Dir() + "game/baseq3/models");
  fs::create_directories(dir.Dir() + "game/etmain/models");

  const TCliRun q3 = Edit(dir, {in, "-o", dir.Dir() + "game/baseq3/models/box.mdc"});
  EXPECT_EQ(q3.ExitCode, 0) << q3.Err;
  EXPECT_NE(q3.Err.find("warning: the model is an MDC; Quake III has no MDC loader and refuses it (Quake III (ioquake3))"),
            std::string::npos)
      << q3.Err;
  EXPECT_NE(q3.Err.find("warning: tag 0 \"tag_big\" has scaled axes; an MDC stores a tag's angles only, so the scale "
                        "is lost"),
            std::string::npos)
      << q3.Err;
  EXPECT_TRUE(fs::exists(dir.Dir() + "game/baseq3/models/box.mdc"));

  const TCliRun et = Edit(dir, {in, "-o", dir.Dir() + "game/etmain/models/box.mdc"});
  EXPECT_EQ(et.Err.find("no MDC loader"), std::string::npos) << et.Err;
  const TCliRun md3 = Edit(dir, {in, "-o", dir.Dir() + "game/baseq3/models/box.md3"});
  EXPECT_EQ(md3.Out + md3.Err, "");
}

} // namespace
