// Writing the model: the offsets as written, byte-for-byte round trips of the
// layouts real models use, files with gaps written without them, and saves
// that fail without touching the file they were to replace.
#include "tests/model/LoaderFixture.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <stdexcept>

#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

uint32_t U32At(const std::string& bytes, std::size_t position) {
  uint32_t value = 0;
  std::memcpy(&value, bytes.data() + position, sizeof value);
  return value;
}

float FloatOfBits(uint32_t bits) {
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

std::vector<std::string> FolderEntries(const TTempDir& dir) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir.Path())) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

using TMd3Order = std::array<TMd3SurfaceSection, 4>;
constexpr TMd3Order kTrianglesFirst = {TMd3SurfaceSection::Triangles, TMd3SurfaceSection::Shaders,
                                       TMd3SurfaceSection::TexCoords, TMd3SurfaceSection::Vertices};

// One frame, two tags, one surface.
TMd3Builder OneFrameTwoTags() {
  TMd3Builder b;
  b.AddFrames(1).AddTag("tag_a", {{1, 2, 3}}).AddTag("tag_b");
  b.AddSurface("body").AddShader("textures/body").AddVertex({0, 0, 0}, 0, 0).AddVertex({1, 0, 0}, 1, 0)
      .AddVertex({0, 1, 0}, 0, 1).AddTriangle(0, 1, 2);
  return b;
}

class WriterTest : public LoaderTest {
protected:
  // Loads the file of builder, saves it and returns the saved bytes.
  std::string LoadAndSave(const TMd3Builder& builder) {
    EXPECT_TRUE(model.LoadFromFile(Write(builder, "in.md3")));
    const std::string out = dir.Dir() + "out.md3";
    model.SaveToFile(out);
    return ReadFileBytes(out);
  }
};

TEST_F(WriterTest, OffsetsOfAOneFrameModelWithTwoTags) {
  const std::string saved = LoadAndSave(OneFrameTwoTags());
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsFrames)), 108u);
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsTags)), 164u);
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsSurfaces)), 388u);
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsEnd)), saved.size()); // the game reads this many bytes
  EXPECT_EQ(saved.substr(388, 4 + 5), std::string("IDP3body", 8) + '\0');  // the surface header
  EXPECT_EQ(saved.size(), 388u + 108 + 68 + 12 + 3 * 8 + 3 * 8);
  EXPECT_EQ(model.EndOffset(), saved.size());
}

TEST_F(WriterTest, OffsetsOfATwoFrameModelWithThreeTags) {
  TMd3Builder b = TwoFramesThreeTags();
  const std::string saved = LoadAndSave(b);
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsTags)), 108u + 112);
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsSurfaces)), 108u + 112 + 672);
  EXPECT_EQ(saved.substr(220, 5), "tag_a");
  EXPECT_EQ(saved.substr(220 + 5 * 112, 5), "tag_c"); // six records, frame 1's last
  EXPECT_EQ(U32At(saved, offsetof(TMD3FileHeader, OfsEnd)), saved.size());
}

// Saved without edits, a file without gaps comes back byte for byte: the
// section order of each surface, the offsets of empty sections, and texture
// coordinates whose t does not survive 1 - (1 - t).
TEST_F(WriterTest, UneditedModelsComeBackByteForByte) {
  TMd3Builder exporter = TwoFramesThreeTags();
  exporter.Name = "models/x.md3";
  exporter.Version = 99;
  exporter.Flags = 0x12345678;
  exporter.NumSkins = 3;
  exporter.Surfaces[0].Ident = "ABCD";
  exporter.Surfaces[0].Flags = 0xBEEF;

  TMd3Builder trianglesFirst = exporter;
  for (TMd3SurfaceSpec& s : trianglesFirst.Surfaces) s.Order = kTrianglesFirst;

  TMd3Builder emptySections;
  emptySections.AddFrames(1);
  emptySections.AddSurface("no shader").AddVertex({0, 0, 0}, 0, 0).AddTriangle(0, 0, 0).Order = kTrianglesFirst;
  emptySections.AddSurface("no triangle").AddShader("s").AddVertex({0, 0, 0}, 0, 0).Order = kTrianglesFirst;
  emptySections.AddSurface("no vertex").AddShader("s").AddTriangle(0, 1, 2);
  emptySections.AddSurface("nothing");

  TMd3Builder verticesFirst = exporter;
  verticesFirst.Surfaces[1].Order = {TMd3SurfaceSection::Vertices, TMd3SurfaceSection::TexCoords,
                                     TMd3SurfaceSection::Triangles, TMd3SurfaceSection::Shaders};

  TMd3Builder oddBits;
  oddBits.AddFrames(1);
  TMd3SurfaceSpec& odd = oddBits.AddSurface("odd");
  for (const uint32_t bits : {0x2EDBE6FFu /* 1e-10 */, 0x80000000u /* -0 */, 0x7F812345u /* signalling NaN */,
                              0x3E99999Au /* 0.3 */, 0x33800001u /* just above 2^-24 */})
    odd.AddVertex({0, 0, 0}, 0.5f, FloatOfBits(bits));

  TMd3Builder ownFrames = exporter;
  ownFrames.Surfaces[1].NumFrames = 1; // the model has two

  TMd3Builder noFramesNoSurfaces;
  noFramesNoSurfaces.AddTag("tag");

  const struct {
    const char* Case;
    const TMd3Builder& Model;
  } cases[] = {
      {"shaders first", exporter},           {"triangles first", trianglesFirst},
      {"empty sections", emptySections},     {"vertices first", verticesFirst},
      {"odd texture coordinates", oddBits},  {"surface with its own frames", ownFrames},
      {"no frames or surfaces", noFramesNoSurfaces},
  };
  for (const auto& c : cases) EXPECT_EQ(LoadAndSave(c.Model), c.Model.Build()) << c.Case;
}

// Gaps and a header whose sections come in another order are not kept: the
// model is written as a file without gaps would hold it, its offsets
// describing what is written.
TEST_F(WriterTest, FileWithGapsIsWrittenWithoutThem) {
  TMd3Builder gapless = TwoFramesThreeTags();
  for (TMd3SurfaceSpec& s : gapless.Surfaces) s.Order = kTrianglesFirst;
  TMd3Builder gaps = gapless;
  gaps.Gap = 12;
  gaps.Order = {TMd3Section::Surfaces, TMd3Section::Tags, TMd3Section::Frames};
  for (TMd3SurfaceSpec& s : gaps.Surfaces) s.Gap = 4;
  const std::string saved = LoadAndSave(gaps);
  EXPECT_EQ(saved, gapless.Build());
  ASSERT_TRUE(model.LoadFromFile(dir.Dir() + "out.md3"));
  EXPECT_EQ(model.Header.Surfaces[1].OfsTriangles, 108u);
}

TEST_F(WriterTest, EditsAreWrittenAndTheFileKeepsItsPermissions) {
  const std::string path = Write(TwoFramesThreeTags(), "model.md3");
  fs::permissions(path, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  ASSERT_TRUE(model.LoadFromFile(path));
  model.SetShaderName(1, "textures/renamed");
  model.AddTag(TMD3::StandardTag("tag_new", {0, 0, 0}));
  model.SaveToFile(path); // over the file it came from

  EXPECT_EQ(fs::status(path).permissions(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"model.md3"}));
  ASSERT_TRUE(model.LoadFromFile(path));
  EXPECT_EQ(NameFromField(model.Header.Surfaces[1].Shaders[0].Name), "textures/renamed");
  EXPECT_EQ(lists.cbNamesTags.Lines, (std::vector<std::string>{"tag_a", "tag_b", "tag_c", "tag_new"}));
  EXPECT_EQ(lists.cbTagOrigins.Lines.size(), 8u);
  EXPECT_EQ(lists.cbTagOrigins.Lines[4], "4  5  6"); // tag_a of frame 1
}

// A write that fails (here: the process may write no file over 256 bytes)
// is reported, and the file that was there stays as it was.
TEST_F(WriterTest, FailedWriteReportsTheErrorAndLeavesTheOldFile) {
  const std::string path = WriteBytes("the old model", "model.md3");
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));

  std::string message;
  try {
    const TFileSizeLimit limit(256);
    model.SaveToFile(path);
  } catch (const std::runtime_error& error) {
    message = error.what();
  }

  EXPECT_EQ(message, "Cannot write file \"" + path + "\". File too large");
  EXPECT_EQ(ReadFileBytes(path), "the old model");
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"model.md3", "source.md3"}));
}

TEST_F(WriterTest, PlacesThatCannotTakeTheFileAreReported) {
  ASSERT_TRUE(model.LoadFromFile(Write(OneFrameTwoTags(), "source.md3")));
  WriteBytes("kept", "folder/inside");
  ASSERT_EQ(::mkfifo((dir.Dir() + "pipe").c_str(), 0644), 0);
  fs::create_symlink("pipe", dir.Path() / "to-pipe");
  fs::create_symlink("round", dir.Path() / "round");
  fs::create_symlink("nothing/new.md3", dir.Path() / "dangling.md3");
  const struct {
    std::string Path;
    std::string Message;
  } cases[] = {
      {dir.Dir() + "missing/out.md3",
       "Cannot create file \"" + dir.Dir() + "missing/out.md3\". No such file or directory"},
      {dir.Dir() + "folder", "Cannot create file \"" + dir.Dir() + "folder\". Is a directory"},
      // Nobody reads the pipe: an error at once, not a program that waits.
      {dir.Dir() + "to-pipe", "Cannot create file \"" + dir.Dir() + "to-pipe\". No such device or address"},
      {dir.Dir() + "round", "Cannot create file \"" + dir.Dir() + "round\". Too many levels of symbolic links"},
      // As `cp` does, a link to nothing makes no file where it points.
      {dir.Dir() + "dangling.md3",
       "Cannot create file \"" + dir.Dir() + "dangling.md3\". Not writing through a dangling symbolic link"},
  };
  for (const auto& c : cases) {
    try {
      model.SaveToFile(c.Path);
      ADD_FAILURE() << "no error for " << c.Path;
    } catch (const std::runtime_error& error) {
      EXPECT_EQ(error.what(), c.Message);
    }
  }
  EXPECT_EQ(FolderEntries(dir),
            (std::vector<std::string>{"dangling.md3", "folder", "pipe", "round", "source.md3", "to-pipe"}));
  EXPECT_EQ(ReadFileBytes(dir.Dir() + "folder/inside"), "kept");
  EXPECT_TRUE(fs::is_fifo(dir.Path() / "pipe"));
}

// ---------------------------------------------------------------------------
// Targets that are not a plain file: what a save writes, and what it leaves.

// A symbolic link is followed to the file it leads to, which the save
// replaces as it replaces any file (the new file made beside it); the link
// stays as it was.
TEST_F(WriterTest, LinksLeadTheSaveToTheirFileAndStayLinks) {
  ASSERT_TRUE(model.LoadFromFile(Write(OneFrameTwoTags(), "source.md3")));
  const std::string expected = OneFrameTwoTags().Build();
  WriteBytes("old", "models/target.md3");
  WriteBytes("old", "elsewhere/far.md3");
  fs::permissions(dir.Path() / "elsewhere/far.md3", fs::perms::owner_read | fs::perms::owner_write);
  const struct {
    const char* Link;
    std::string LinkTarget; // as stored in the link
    std::string File;       // the file written
  } cases[] = {
      {"relative.md3", "models/target.md3", "models/target.md3"},
      {"absolute.md3", dir.Dir() + "elsewhere/far.md3", "elsewhere/far.md3"},
      {"chain.md3", "relative.md3", "models/target.md3"},
      {"models/up.md3", "../elsewhere/far.md3", "elsewhere/far.md3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Link);
    fs::create_symlink(c.LinkTarget, dir.Path() / c.Link);
    model.SaveToFile(dir.Dir() + c.Link);
    EXPECT_TRUE(fs::is_symlink(dir.Path() / c.Link));
    EXPECT_EQ(fs::read_symlink(dir.Path() / c.Link), c.LinkTarget);
    EXPECT_EQ(ReadFileBytes(dir.Path() / c.File), expected);
  }
  EXPECT_EQ(fs::status(dir.Path() / "elsewhere/far.md3").permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"absolute.md3", "chain.md3", "elsewhere", "models",
                                                          "relative.md3", "source.md3"}));
  std::vector<std::string> models;
  for (const auto& entry : fs::directory_iterator(dir.Path() / "models")) models.push_back(entry.path().filename());
  std::sort(models.begin(), models.end());
  EXPECT_EQ(models, (std::vector<std::string>{"target.md3", "up.md3"}));
}

// The bytes a pipe received until its last writer closed it.
std::string Drain(int reader) {
  std::string received;
  char buffer[4096];
  for (ssize_t got; (got = ::read(reader, buffer, sizeof buffer)) > 0;) received.append(buffer, std::size_t(got));
  ::close(reader);
  return received;
}

// A named pipe takes the file's bytes as they are written: no file is made
// beside it and it stays a pipe.
TEST_F(WriterTest, PipeIsWrittenDirectly) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  const std::string pipe = dir.Dir() + "pipe";
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  // Opened for reading first, so that the save finds a reader.
  const int reader = ::open(pipe.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC); // not the program's too
  ASSERT_GE(reader, 0);
  // A writer of the test's own until the save is done, so that the reader
  // never sees the end of the bytes before the save has opened the pipe.
  const int holder = ::open(pipe.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(holder, 0);
  std::string received;
  std::thread drain([reader, &received] {
    ::fcntl(reader, F_SETFL, 0); // waits for the bytes from here on
    received = Drain(reader);
  });
  model.SaveToFile(pipe);
  ::close(holder);
  drain.join();
  EXPECT_EQ(received, TwoFramesThreeTags().Build());
  EXPECT_TRUE(fs::is_fifo(pipe));
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"pipe", "source.md3"}));
}

// /proc/self/fd/N of an unnamed pipe is a link whose text ("pipe:[N]") is
// no path: the save writes into the pipe the system finds there.
TEST_F(WriterTest, PipeNamedThroughProcSelfFdIsWrittenDirectly) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  int ends[2];
  ASSERT_EQ(::pipe2(ends, O_CLOEXEC), 0);
  std::string received;
  std::thread drain([reader = ends[0], &received] { received = Drain(reader); });
  model.SaveToFile("/proc/self/fd/" + std::to_string(ends[1]));
  ::close(ends[1]);
  drain.join();
  EXPECT_EQ(received, TwoFramesThreeTags().Build());
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"source.md3"}));
}

// As root a save could replace a device node with a plain file; a private
// node of the null device shows that it is written into instead.
TEST_F(WriterTest, DeviceIsWrittenDirectly) {
  if (::geteuid() != 0) GTEST_SKIP() << "making a device node needs root";
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  const std::string node = dir.Dir() + "null";
  ASSERT_EQ(::mknod(node.c_str(), S_IFCHR | 0666, makedev(1, 3)), 0);
  fs::create_symlink("null", dir.Path() / "to-null");
  for (const char* target : {"null", "to-null"}) {
    SCOPED_TRACE(target);
    model.SaveToFile(dir.Dir() + target);
    struct stat info {};
    ASSERT_EQ(::stat(node.c_str(), &info), 0);
    EXPECT_TRUE(S_ISCHR(info.st_mode));
    EXPECT_EQ(info.st_rdev, makedev(1, 3));
  }
  EXPECT_TRUE(fs::is_symlink(dir.Path() / "to-null"));
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"null", "source.md3", "to-null"}));
}

// The file that replaces an existing one keeps its owner (where the user may
// give it: root may give any) and its permission bits, set-group-ID included.
TEST_F(WriterTest, ReplacedFileKeepsItsOwnerAndPermissionBits) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving a file to another user needs root";
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  const std::string path = WriteBytes("old", "theirs.md3");
  ASSERT_EQ(::chown(path.c_str(), 4321, 8765), 0);
  ASSERT_EQ(::chmod(path.c_str(), 02640), 0);
  model.SaveToFile(path);
  struct stat info {};
  ASSERT_EQ(::stat(path.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, 4321u);
  EXPECT_EQ(info.st_gid, 8765u);
  EXPECT_EQ(info.st_mode & 07777, 02640u);
  EXPECT_EQ(ReadFileBytes(path), TwoFramesThreeTags().Build());
}

// Every name of a hard-linked file shows the saved model: the file itself
// is rewritten (the same inode), and nothing is left beside it.
TEST_F(WriterTest, HardLinkedFileIsRewrittenUnderEveryName) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  const std::string path = WriteBytes("the old model, longer than nothing", "model.md3");
  const std::string other = dir.Dir() + "other-name.md3";
  ASSERT_EQ(::link(path.c_str(), other.c_str()), 0);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  model.SaveToFile(path);

  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(after.st_nlink, 2u);
  EXPECT_EQ(ReadFileBytes(path), TwoFramesThreeTags().Build());
  EXPECT_EQ(ReadFileBytes(other), TwoFramesThreeTags().Build());
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"model.md3", "other-name.md3", "source.md3"}));
}

// A POSIX access ACL as the kernel stores it: owner rw, user uid rw, group
// r, mask rw, others nothing.
std::string AclWithUser(uint32_t uid) {
  std::string acl;
  const auto put = [&acl](uint32_t value, std::size_t bytes) { acl.append(reinterpret_cast<const char*>(&value), bytes); };
  put(2, 4); // version
  const struct {
    uint16_t Tag, Perm;
    uint32_t Id;
  } entries[] = {{0x01, 6, 0xFFFFFFFF}, {0x02, 6, uid}, {0x04, 4, 0xFFFFFFFF}, {0x10, 6, 0xFFFFFFFF}, {0x20, 0, 0xFFFFFFFF}};
  for (const auto& e : entries) {
    put(e.Tag, 2);
    put(e.Perm, 2);
    put(e.Id, 4);
  }
  return acl;
}

std::string Attribute(const std::string& path, const char* name) {
  std::string value(256, '\0');
  const ssize_t got = ::getxattr(path.c_str(), name, value.data(), value.size());
  return got < 0 ? std::string("(none)") : value.substr(0, std::size_t(got));
}

// The replaced file keeps the user attributes and the ACL of the old one,
// and gets none that the folder would give a new file.
TEST_F(WriterTest, ReplacedFileKeepsItsExtendedAttributesAndAcl) {
  ASSERT_TRUE(model.LoadFromFile(Write(TwoFramesThreeTags(), "source.md3")));
  const std::string path = WriteBytes("old", "model.md3");
  if (::setxattr(path.c_str(), "user.origin", "sculpted", 8, 0) != 0)
    GTEST_SKIP() << "this file system keeps no user attributes: " << std::strerror(errno);
  const std::string acl = AclWithUser(4321);
  if (::setxattr(path.c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0) != 0)
    GTEST_SKIP() << "this file system keeps no ACLs: " << std::strerror(errno);
  struct stat before {};
  ASSERT_EQ(::stat(path.c_str(), &before), 0);

  model.SaveToFile(path);

  EXPECT_EQ(ReadFileBytes(path), TwoFramesThreeTags().Build());
  EXPECT_EQ(Attribute(path, "user.origin"), "sculpted");
  EXPECT_EQ(Attribute(path, "system.posix_acl_access"), acl);
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  EXPECT_EQ(after.st_mode, before.st_mode);
  EXPECT_EQ(FolderEntries(dir), (std::vector<std::string>{"model.md3", "source.md3"}));
}

// The temporary file's name is cut so that it stays a valid file name
// beside a target whose name is as long as a name may be.
TEST_F(WriterTest, LongestNamesAreSaved) {
  ASSERT_TRUE(model.LoadFromFile(Write(OneFrameTwoTags(), "source.md3")));
  const std::string expected = OneFrameTwoTags().Build();
  for (std::size_t length = 249; length <= 255; ++length) {
    const std::string name = std::string(length - 4, 'n') + ".md3";
    model.SaveToFile(dir.Dir() + name); // made
    model.SaveToFile(dir.Dir() + name); // replaced
    EXPECT_EQ(ReadFileBytes(dir.Path() / name), expected) << length;
  }
  EXPECT_EQ(FolderEntries(dir).size(), 8u);
}

} // namespace
