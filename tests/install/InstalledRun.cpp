/*
 * Spawns a program on a model, polls the cache until an extraction folder holding tmpmap shows up,
 * the program exits or 30 seconds pass, then terminates and reaps whatever still runs.
 */
#include "tests/install/InstalledRun.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>

#include <spawn.h>
#include <sys/wait.h>

namespace fs = std::filesystem;

extern char** environ;

TStartedWindow StartUntilExtracting(const std::string& program, const std::string& model, const std::string& cache) {
  std::string programArg = program, modelArg = model;
  char* argv[] = {programArg.data(), modelArg.data(), nullptr};
  pid_t pid = 0;
  // A failed spawn returns Ended false too; only the empty Extraction tells.
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv, environ) != 0) return {};
  const auto extraction = [&]() -> std::string {
    // The cache may not exist yet: with an error code, opening it yields no entries instead of
    // throwing.
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(cache, error))
      if (fs::exists(entry.path() / ".pelorim-tmp")) return entry.path();
    return {};
  };
  const auto made = [&] {
    const std::string folder = extraction();
    return !folder.empty() && fs::is_directory(folder + "/tmpmap");
  };
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  int status = 0;
  TStartedWindow run;
  while (!made() && std::chrono::steady_clock::now() < deadline && !run.Ended) {
    // WNOHANG returns 0 while the child runs; its pid means it was reaped, so it must not be
    // signalled below.
    run.Ended = waitpid(pid, &status, WNOHANG) == pid;
    std::this_thread::sleep_for(std::chrono::milliseconds(20)); // polling, not timing
  }
  // Looked up afresh, so a marked folder still lacking tmpmap at the deadline is reported.
  run.Extraction = extraction();
  if (!run.Ended) {
    kill(pid, SIGTERM);
    waitpid(pid, &status, 0);
  }
  return run;
}

std::vector<std::string> Names(const std::string& folder) {
  std::vector<std::string> names;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}
