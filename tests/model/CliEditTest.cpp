// pelorim-cli edit as a modder runs it on a model, checked with pelorim-cli
// info; and the mistakes that end it with nothing written.

#include "model/uMD3.h"
#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>

#include <gtest/gtest.h>

#include <filesystem>

namespace {

TCliRun Edit(const TTempDir& dir, std::vector<std::string> args) {
  args.insert(args.begin(), "edit");
  return RunProgram(PELORIM_CLI, dir, args);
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
      {{in, "-o"}, 2, "pelorim-cli edit: -o needs a value\n"},
      {{invalid, "-o", out}, 1, "not a valid MD3 file: " + invalid + "\n"},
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

} // namespace
