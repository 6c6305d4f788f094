// pelorim-cli list, run as a process.
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace {

// ExitCode stays -1 when the process could not be started or did not exit normally; real exit
// codes are 0 to 255.
struct TRun {
  int ExitCode = -1;
  std::string Out;
  std::string Err;
};

// A popen pipe carries only standard output, so errors go through a file. The shell parses args,
// so callers quote paths and masks themselves; unquoted, *.SKIN could be expanded before the
// program sees it.
TRun RunCli(const TTempDir& dir, const std::string& args) {
  const std::string errFile = dir.Dir() + "stderr.txt";
  const std::string command = std::string("'") + PELORIM_CLI + "' " + args + " 2>'" + errFile + "'";
  TRun run;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return run;
  char buffer[4096];
  std::size_t got;
  while ((got = fread(buffer, 1, sizeof buffer, pipe)) > 0) run.Out.append(buffer, got);
  // pclose waits for the process to end, so the error file is complete when it is read below.
  const int status = pclose(pipe);
  run.ExitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::ifstream err(errFile);
  std::ostringstream text;
  text << err.rdbuf();
  run.Err = text.str();
  return run;
}

class ListCommandTest : public ::testing::Test {
protected:
  void SetUp() override {
    Archive = Dir.Dir() + "map.pk3";
    TPk3Builder()
        .Add("root.md3", "r")
        .Add("models/a/x.MD3", "x")
        .Add("models/a/w.md3", "w")
        .Add("models/b/y.md3", "y")
        .Add("models/a/z.md3", "z")
        .Add("models/a/head.skin", "s")
        .Write(Archive);
  }
  TTempDir Dir;
  std::string Archive;
};

TEST_F(ListCommandTest, PrintsThePickerTree) {
  const TRun run = RunCli(Dir, "list '" + Archive + "'");
  EXPECT_EQ(run.ExitCode, 0) << run.Err;
  // The empty first line is the root folder's name. Files sort without regard to case (w, x.MD3,
  // z), and head.skin is absent because no mask was given.
  EXPECT_EQ(run.Out,
            "\n"
            "  root.md3\n"
            "models/a/\n"
            "  w.md3\n"
            "  x.MD3\n"
            "  z.md3\n"
            "models/b/\n"
            "  y.md3\n");
}

TEST_F(ListCommandTest, TakesAMask) {
  EXPECT_EQ(RunCli(Dir, "list '" + Archive + "' '*.SKIN'").Out, "models/a/\n  head.skin\n");
  // A mask without matches is not an error: exit code 0 and no output, unlike the 2 for an archive
  // that can't be opened.
  const TRun none = RunCli(Dir, "list '" + Archive + "' '*.tga'");
  EXPECT_EQ(none.ExitCode, 0);
  EXPECT_EQ(none.Out, "");
}

TEST_F(ListCommandTest, ExitsWithTwoAndTheErrorWhenTheArchiveCannotBeOpened) {
  const std::string missing = Dir.Dir() + "missing.pk3";
  const TRun run = RunCli(Dir, "list '" + missing + "'");
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  EXPECT_NE(run.Err.find(missing), std::string::npos) << run.Err;

  // Leaving out the archive argument ends with the same code.
  EXPECT_EQ(RunCli(Dir, "list").ExitCode, 2);
}

} // namespace
