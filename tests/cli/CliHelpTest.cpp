// pelorim-cli COMMAND --help: each command explains its own arguments on
// standard output and ends with success, wherever --help (or -h) stands and
// whatever else is given; without it a wrong argument still fails.

#include "tests/support/CliRun.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// Runs the built pelorim-cli through RunProgram and judges it by its exit code, standard output
// and standard error. Asked for help, it has to answer on standard output with code 0; given a
// wrong argument, it has to leave standard output empty, explain itself on standard error and
// return 2. Tables of argument lists drive the loops, so a new case is usually a new row. The last
// test starts the program through env instead, to take the display settings away from it.
TEST(CliHelp, EveryCommandPrintsItsOwnUsageOnStandardOutput) {
  const struct {
    std::vector<std::string> Args;
    const char* Usage; // the start of its usage
  } cases[] = {
      {{"info", "--help"}, "usage: pelorim-cli info "},
      {{"list", "--help"}, "usage: pelorim-cli list "},
      {{"shot", "--help"}, "usage: pelorim-cli shot "},
      {{"shaders", "--help"}, "usage: pelorim-cli shaders "},
      {{"materials", "--help"}, "usage: pelorim-cli materials "},
      {{"check", "--help"}, "usage: pelorim-cli check "},
      {{"edit", "--help"}, "usage: pelorim-cli edit "},
      {{"thumbnail", "--help"}, "usage: pelorim-cli thumbnail "},
      {{"export", "--help"}, "usage: pelorim-cli export "},
      {{"player", "--help"}, "usage: pelorim-cli player "},
      {{"export", "-o", "out.glb", "missing.md3", "-h"}, "usage: pelorim-cli export "},
      {{"shot", "--size", "nonsense", "--help"}, "usage: pelorim-cli shot "},
  };
  for (const auto& c : cases) {
    // Names the failing row by its first and last words, such as "export -h".
    SCOPED_TRACE(c.Args[0] + " " + c.Args.back());
    const TCliRun run = RunProgram(PELORIM_CLI, c.Args);
    // An unfinished run has no exit code worth comparing. ASSERT also ends the whole test here, so
    // later rows are not run.
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 0);
    // The expected text stops after the command's name and a space, so the arguments behind it may
    // change without touching the table.
    EXPECT_TRUE(run.Out.starts_with(c.Usage)) << run.Out;
    EXPECT_EQ(run.Out.back(), '\n');
    EXPECT_EQ(run.Err, "");
  }
}

TEST(CliHelp, WithoutHelpAWrongArgumentStillFailsWithTheUsageOnStandardError) {
  const TCliRun run = RunProgram(PELORIM_CLI, {"export", "--nonsense"});
  ASSERT_TRUE(run.Finished);
  EXPECT_EQ(run.ExitCode, 2);
  EXPECT_EQ(run.Out, "");
  // Message and usage are searched for as one string, so they must be adjacent, with a single line
  // break between them.
  EXPECT_NE(run.Err.find("unexpected argument \"--nonsense\"\nusage: pelorim-cli export "), std::string::npos) << run.Err;
}

TEST(CliHelp, EveryUsageErrorNamesTheCommandAndItsUsageAndExitsTwo) {
  const struct {
    std::vector<std::string> Args;
    std::string Message;
  } cases[] = {
      {{"info", "--game"}, "missing value for --game"},
      {{"info", "a.md3", "b.md3"}, "unexpected argument \"b.md3\""},
      {{"list"}, "no archive given"},
      {{"shaders", "--bogus"}, "unexpected argument \"--bogus\""},
      {{"shot", "-o", "x.png", "--size", "0x5", "a.md3"}, "invalid value for --size \"0x5\""},
      {{"materials", "--map", "m.pk3", "a.md3"}, "--map goes with --all (one model: --from-map ARCHIVE.pk3 ENTRY)"},
      {{"check", "a.md3", "b.md3"}, "more than one model given"},
      {{"export", "-o", "x.glb", "--from-map", "m.pk3"}, "missing value for --from-map"},
      {{"player", "--view", "testgun", "--gun", "1,2", "folder"}, "invalid value for --gun \"1,2\""},
      {{"edit", "a.md3"}, "IN.md3 and -o OUT.md3 are needed"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0] + ": " + c.Message);
    const TCliRun run = RunProgram(PELORIM_CLI, c.Args);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_EQ(run.Out, "");
    // For the row {"list"} standard error must begin with "pelorim-cli list: no archive given", a
    // line break and "usage: pelorim-cli list "; nothing may be written before that.
    EXPECT_TRUE(run.Err.starts_with("pelorim-cli " + c.Args[0] + ": " + c.Message + "\nusage: pelorim-cli " + c.Args[0] + " "))
        << run.Err;
  }
}

// pelorim-cli --help: every command with every option its own --help gives,
// and where to ask for one command's.
TEST(CliHelp, TheProgramsHelpListsEveryCommandsOptions) {
  const TCliRun help = RunProgram(PELORIM_CLI, {"--help"});
  ASSERT_TRUE(help.Finished);
  EXPECT_EQ(help.ExitCode, 0);
  EXPECT_NE(help.Out.find("pelorim-cli COMMAND --help"), std::string::npos) << help.Out;
  for (const char* command : {"info", "list", "shot", "shaders", "materials", "check", "edit", "thumbnail", "export",
                              "player"}) {
    SCOPED_TRACE(command);
    const TCliRun own = RunProgram(PELORIM_CLI, {command, "--help"});
    // The empty string is found in any text, so without this a command that printed nothing would
    // pass the search below.
    ASSERT_FALSE(own.Out.empty());
    EXPECT_NE(help.Out.find(own.Out), std::string::npos) << help.Out;
  }
}

// A command that draws, run where there is no display, names itself in the
// way to run it headless.
TEST(CliHelp, ADrawingCommandWithoutADisplayNamesItself) {
  TTempDir dir;
  const std::string model = dir.WriteFile("m.md3", "not read before the display is looked for");
  const struct {
    std::vector<std::string> Args;
    const char* Hint;
  } cases[] = {
      {{"shot", "-o", dir.Dir() + "out.png", model}, "xvfb-run -a pelorim-cli shot ..."},
      {{"thumbnail", model, dir.Dir() + "out.png"}, "xvfb-run -a pelorim-cli thumbnail ..."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Args[0]);
    // env removes these variables for the program it starts, not for the test itself.
    // QT_QPA_PLATFORM goes too, since it could select a Qt platform that needs no display, and the
    // failure under test would not occur.
    std::vector<std::string> args{"-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "QT_QPA_PLATFORM", PELORIM_CLI};
    args.insert(args.end(), c.Args.begin(), c.Args.end());
    const TCliRun run = RunProgram("/usr/bin/env", args);
    ASSERT_TRUE(run.Finished);
    EXPECT_EQ(run.ExitCode, 2);
    EXPECT_NE(run.Err.find(c.Hint), std::string::npos) << run.Err;
  }
}
