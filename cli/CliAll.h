#pragma once
// --all: every model of a game in one run, each handled as the single-model
// command handles it. The game's models come first (its whole search path,
// each model once), then each map archive's, each in the picker's sorted order; one OpenGL context,
// one catalogue, and the models of each archive extracted at one opening.

#include "cli/CliSession.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

struct TAllArgs {
  bool All = false;
  std::vector<std::string> Maps; // --map ARCHIVE.pk3, in order
};
extern const char* const kAllOptionsUsage;

// --all and --map ARCHIVE.pk3 into out.
void AddAllOptions(TArgParser& parser, TAllArgs& out);
// A usage error when these do not go together: --map only with --all, and
// --all with no model, no skin and the game folder; without --all, a model.
void CheckAllArgs(const TAllArgs& all, const TMaterialArgs& model);

// The arguments of a command that reports on a model or, with --all, on
// every model of a game: [--json] [--strict], --all/--map and the material
// options (materials, check).
struct TReportArgs {
  bool Json = false;
  bool Strict = false;
  TMaterialArgs Model;
  TAllArgs All;
};
// Raises a usage error for arguments that are wrong or do not go together.
TReportArgs ParseReportArgs(const std::vector<std::string>& args);

// Loads every model in turn (the session prepared for the game) and calls
// visit with its source and why it could not be loaded (empty when it was).
// A progress bar goes to standard error when that is a terminal. Archive
// errors in listing or extracting a whole archive are raised.
void ForEachModel(TCliSession& session, const std::vector<std::string>& maps,
                  const std::function<void(const TLoadRequest&, const std::string& failure)>& visit);
