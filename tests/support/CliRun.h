#pragma once
// Runs a program as a modder would run pelorim-cli: a process with its
// arguments, its output and error text caught in files of a test folder,
// and, where a test needs them, the limits a user's shell may set.

#include "tests/support/TempDir.h"

#include <optional>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/types.h>

struct TCliRun {
  int ExitCode = -1; // 128 + the signal when it was killed; 127 when it could not be started
  // Whether it ended by itself, exiting within the time limit: false when it
  // was killed by a signal, or had to be killed because it went on too long
  // (ExitCode then -1), or could not be waited for.
  bool Finished = false;
  std::string Out, Err;
};

// What the process runs under. It starts with every signal's default
// action, whatever this process ignores, so it must deal with them itself.
struct TRunLimits {
  rlim_t FileSize = RLIM_INFINITY; // the largest file it may write (ulimit -f)
  rlim_t Memory = RLIM_INFINITY;   // its address space (ulimit -v)
  // The user (and group of the same number) it runs as; only root may ask.
  std::optional<uid_t> User = std::nullopt;
  // How long it may run before it is killed: a program that hangs fails the
  // test instead of holding it up (far beyond any run's time, not a speed goal).
  int Seconds = 600;
};

// Runs program with args (after the program's own name); its standard
// output and error go to "stdout" and "stderr" in dir.
TCliRun RunProgram(const std::string& program, const TTempDir& dir, const std::vector<std::string>& args,
                   const TRunLimits& limits = {});
// The same with the two files in a folder of its own, removed afterwards.
TCliRun RunProgram(const std::string& program, const std::vector<std::string>& args, const TRunLimits& limits = {});
