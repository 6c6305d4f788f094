// pelorim-cli info as a modder runs it: a process on a file, its output and
// its exit code.

#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <fstream>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>

extern char** environ;

namespace {

struct TRun {
  int ExitCode = -1;
  std::string Out, Err;
};

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

TRun RunCli(const TTempDir& dir, const std::vector<std::string>& args) {
  const std::string outPath = dir.Dir() + "stdout", errPath = dir.Dir() + "stderr";
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  std::vector<std::string> all{PELORIM_CLI, "info"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  TRun run;
  if (posix_spawn(&pid, PELORIM_CLI, &actions, nullptr, argv.data(), environ) == 0) {
    int status = 0;
    waitpid(pid, &status, 0);
    run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  }
  posix_spawn_file_actions_destroy(&actions);
  run.Out = ReadAll(outPath);
  run.Err = ReadAll(errPath);
  return run;
}

QStringList Strings(const QJsonValue& value) {
  QStringList list;
  for (const QJsonValue& v : value.toArray()) list << v.toString();
  return list;
}

TMd3Builder Sample() {
  TMd3Builder b;
  b.Name = "models/\"odd\\name\x01\xE9";
  b.Flags = 0x2A;
  b.AddFrames(2);
  b.AddTag("tag_head", {{0, 0, 10}, {0, 0, 12}});
  b.AddSurface("body")
      .AddShader("textures/body.tga")
      .AddShader("textures/glow")
      .AddVertex({0, 0, 0}, 0, 0)
      .AddVertex({1, 0, 0}, 1, 0)
      .AddVertex({0, 1, 0}, 0, 1)
      .AddTriangle(0, 1, 2)
      .Flags = 0xBEEF;
  return b;
}

TEST(CliInfo, JsonHoldsTheHeaderListsAndSurfaces) {
  TTempDir dir;
  const TRun run = RunCli(dir, {"--json", Sample().WriteTo(dir.Dir() + "m.md3")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  QJsonParseError error{};
  const QJsonDocument doc = QJsonDocument::fromJson(QByteArray::fromStdString(run.Out), &error);
  ASSERT_EQ(error.error, QJsonParseError::NoError) << run.Out;
  const QJsonObject o = doc.object();

  const QStringList keys{"ident",    "version", "name",   "flags",   "numFrames",  "numTags",
                         "numSurfaces", "frames", "bbMin",  "bbMax",   "origins",    "radius",
                         "tagNames", "tagOrigins", "tagAxis", "tagPivots", "surfaces"};
  QStringList sortedKeys = keys;
  sortedKeys.sort();
  EXPECT_EQ(o.keys(), sortedKeys);

  EXPECT_EQ(o["ident"].toString(), "IDP3");
  EXPECT_EQ(o["version"].toInt(), 15);
  EXPECT_EQ(o["name"].toString(), QString::fromUtf8("models/\"odd\\name\x01\xC3\xA9"));
  EXPECT_EQ(o["flags"].toString(), "0000002Ah");
  EXPECT_EQ(o["numFrames"].toInt(), 2);
  EXPECT_EQ(o["numTags"].toInt(), 1);
  EXPECT_EQ(o["numSurfaces"].toInt(), 1);
  EXPECT_EQ(Strings(o["frames"]), (QStringList{"0: frame0", "1: frame1"}));
  EXPECT_EQ(Strings(o["bbMin"]), (QStringList{"-1  -1  -1", "-2  -2  -2"}));
  EXPECT_EQ(Strings(o["bbMax"]), (QStringList{"1  1  1", "2  2  2"}));
  EXPECT_EQ(Strings(o["origins"]), (QStringList{"0  0  0", "1  0  0"}));
  EXPECT_EQ(Strings(o["radius"]), (QStringList{"1", "2"}));
  EXPECT_EQ(Strings(o["tagNames"]), (QStringList{"tag_head"}));
  EXPECT_EQ(Strings(o["tagOrigins"]), (QStringList{"0  0  10", "0  0  12"}));
  EXPECT_EQ(Strings(o["tagAxis"]).size(), 2);
  EXPECT_EQ(Strings(o["tagPivots"]), (QStringList{"tag_head", "origin"}));

  const QJsonArray surfaces = o["surfaces"].toArray();
  ASSERT_EQ(surfaces.size(), 1);
  const QJsonObject s = surfaces[0].toObject();
  EXPECT_EQ(s.keys(), (QStringList{"flags", "name", "numFrames", "numShaders", "numTriangles", "numVerts", "shaders"}));
  EXPECT_EQ(s["name"].toString(), "body");
  EXPECT_EQ(s["flags"].toString(), "0000BEEFh");
  EXPECT_EQ(s["numFrames"].toInt(), 2);
  EXPECT_EQ(s["numShaders"].toInt(), 2);
  EXPECT_EQ(s["numVerts"].toInt(), 3);
  EXPECT_EQ(s["numTriangles"].toInt(), 1);
  EXPECT_EQ(Strings(s["shaders"]), (QStringList{"textures/body.tga", "textures/glow"}));
}

TEST(CliInfo, PlainTextShowsThePages) {
  TTempDir dir;
  const TRun run = RunCli(dir, {Sample().WriteTo(dir.Dir() + "m.md3")});
  ASSERT_EQ(run.ExitCode, 0) << run.Err;
  for (const char* expected : {"General\n", "  Flags     0000002Ah\n", "Animation\n", "  1: frame1\n",
                               "Tags\n", "  Frame 1: frame1\n", "      Origin  0  0  12\n",
                               "  Pivots  tag_head, origin\n", "Surfaces\n", "    Shader       textures/glow\n"})
    EXPECT_NE(run.Out.find(expected), std::string::npos) << expected << "\n" << run.Out;
}

TEST(CliInfo, ExitCodesTellInvalidFromUnopenable) {
  TTempDir dir;
  const std::string invalid = dir.WriteFile("bad.md3", "IDP2 and some bytes that are not a model");
  const TRun bad = RunCli(dir, {"--json", invalid});
  EXPECT_EQ(bad.ExitCode, 1);
  EXPECT_EQ(bad.Err, "not a valid MD3 file: " + invalid + "\n");
  EXPECT_EQ(bad.Out, "");

  const std::string missing = dir.Dir() + "missing.md3";
  const TRun gone = RunCli(dir, {missing});
  EXPECT_EQ(gone.ExitCode, 2);
  EXPECT_EQ(gone.Err, "Cannot open file \"" + missing + "\". No such file or directory\n");

  EXPECT_EQ(RunCli(dir, {}).ExitCode, 2);
}

} // namespace
