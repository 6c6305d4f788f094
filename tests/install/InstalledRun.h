#pragma once
// An installed Pelorim run as a desktop runs it: the window started on a
// model, watched until it has made its extraction folder, then ended.

#include <string>
#include <vector>

struct TStartedWindow {
  std::string Extraction; // the run's extraction folder, "" when none appeared
  bool Ended = false;     // the program ended by itself
};

// Starts program (a path, or a name looked up on PATH as a menu entry's
// command is) with model, and waits until its extraction folder appears in
// cache: the marker first, then the folders in it. Then ends it.
TStartedWindow StartUntilExtracting(const std::string& program, const std::string& model, const std::string& cache);

// The names in folder, sorted.
std::vector<std::string> Names(const std::string& folder);
