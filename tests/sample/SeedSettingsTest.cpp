// scripts/seed-settings, run as scripts/run runs it: the first start of a
// build gets settings that point at the sample game; settings that are there
// already stay as they are, byte for byte.

#include "tests/support/TempDir.h"
#include "tools/SampleOutput.h"

#include <SimpleIni.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

extern char** environ;

namespace fs = std::filesystem;

namespace {

int SeedSettings(const std::string& buildDir) {
  std::string script = PELORIM_SOURCE_DIR "/scripts/seed-settings", dir = buildDir;
  char* argv[] = {script.data(), dir.data(), nullptr};
  pid_t pid = 0;
  if (posix_spawn(&pid, script.c_str(), nullptr, nullptr, argv, environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> FilesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  return names;
}

// A build folder whose sample is the one this build made.
void LinkSample(const TTempDir& build) {
  fs::create_directory_symlink(PELORIM_SAMPLE_DIR, build.Path() / "sample");
}

TEST(SeedSettings, WithoutSettingsWritesTheSampleGameAndShaderList) {
  TTempDir build;
  LinkSample(build);
  ASSERT_EQ(SeedSettings(build.Dir()), 0);

  const std::string real = fs::canonical(build.Path()).string();
  CSimpleIniA ini; // read as the program reads its settings
  ini.SetUnicode(true);
  ASSERT_EQ(ini.LoadFile((build.Path() / "pelorim.ini").c_str()), SI_OK);
  const std::string gameDir = ini.GetValue("Game", "GameDir", "");
  EXPECT_EQ(gameDir, real + "/sample/game/");
  EXPECT_TRUE(fs::is_regular_file(gameDir + "etmain/pak0.pk3"));
  const std::string shaderList = ini.GetValue("ShaderList", "ShaderList0", "");
  EXPECT_EQ(shaderList, real + "/sample/shaderlist/sample_list.shader");
  EXPECT_TRUE(fs::is_regular_file(shaderList));
  // Nothing else is left behind.
  std::vector<std::string> files = FilesIn(build.Path());
  std::sort(files.begin(), files.end());
  EXPECT_EQ(files, (std::vector<std::string>{"pelorim.ini", "sample"}));
}

TEST(SeedSettings, ExistingSettingsStayByteForByte) {
  const std::vector<std::string> contents = {
      "",
      "[Game]\r\nGameDir=/games/et/\r\n[Texturing]\r\nGamma=1.5\r\n",
      std::string("not an ini \xff\0 at all", 20),
  };
  for (const std::string& content : contents) {
    TTempDir build;
    LinkSample(build);
    const std::string settings = build.WriteFile("pelorim.ini", content);
    ASSERT_EQ(SeedSettings(build.Dir()), 0);
    EXPECT_EQ(ReadWholeFile(settings), content);
    EXPECT_EQ(FilesIn(build.Path()).size(), 2u);
  }
}

} // namespace
