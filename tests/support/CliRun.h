#pragma once
// Runs a program as a modder would run pelorim-cli: a process with its
// arguments, its output and error text caught in files of a test folder.

#include "tests/support/TempDir.h"

#include <string>
#include <vector>

struct TCliRun {
  int ExitCode = -1; // 128 + the signal when it was killed
  std::string Out, Err;
};

// Runs program with args (after the program's own name); its standard
// output and error go to "stdout" and "stderr" in dir.
TCliRun RunProgram(const std::string& program, const TTempDir& dir, const std::vector<std::string>& args);
