// pelorim-cli list ARCHIVE [MASK]: the tree the picker builds for an archive,
// one folder node per line (empty for the archive's root), its file nodes
// under it indented by two spaces.
// pelorim-cli list --game DIR [--base NAME] [--mod NAME] [MASK]: the game's
// search path as the picker lists it, one file a line: the entry, the
// archive (or folder) the game reads it from, and what it replaces.
#include "cli/CliError.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"

#include "archive/GameSearchPath.h"
#include "archive/PK3Tree.h"

#include <exception>
#include <iostream>

namespace {

const char* const kUsage = "usage: pelorim-cli list ARCHIVE [MASK]\n"
                           "       pelorim-cli list --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3] [MASK]\n";

void ListGame(const std::string& game, const std::string& base, const std::string& mod,
             const TEngineChoice& engine, const std::vector<std::string>& masks) {
  const std::string dir = game.back() == '/' ? game : game + "/";
  const std::optional<std::string> found = base.empty() ? FindBaseFolder(dir) : FindBaseFolder(dir, base);
  if (!found || (!base.empty() && *found != base))
    throw TCliError(kExitError, NotGameFolderText(game, base.empty() ? kDefaultBaseFolder : base), ECliErrorShown::AsIs);
  TGameSearchPath path;
  // Stacked as the engine in force reads the game: --engine, else the game folder's.
  path.SetFolders({dir, *found, mod}, RulesOf(EngineInForce(engine, dir, *found)));
  for (const std::string& damaged : path.Damaged()) std::cerr << damaged << '\n';
  for (const TSearchEntry* entry : path.List(masks)) {
    std::cout << entry->Name << '\t' << entry->Source;
    if (!entry->Replaced.empty()) std::cout << "\treplaces " << entry->Replaced;
    std::cout << '\n';
  }
}

} // namespace

std::string ListUsage() { return kUsage; }

int RunList(const std::vector<std::string>& args) {
  std::string game, base, mod;
  TEngineChoice engine;
  std::vector<std::string> plain;
  TArgParser parser;
  AddGameOptions(parser, game, base, mod, engine);
  parser
      .Plain([&plain](const std::string& arg) {
        plain.push_back(arg);
        return true;
      })
      .Parse(args);
  const std::size_t maskAt = game.empty() ? 1 : 0;
  if (game.empty() && plain.empty()) UsageError("no archive given");
  if (game.empty() && (!base.empty() || !mod.empty() || engine)) UsageError("--base, --mod and --engine go with --game DIR");
  if (plain.size() > maskAt + 1) UsageError("unexpected argument \"" + plain[maskAt + 1] + "\"");
  // Without a mask, what the model pickers list.
  const std::vector<std::string> masks =
      plain.size() > maskAt ? std::vector<std::string>{plain[maskAt]} : kModelMasks;
  // The archive's and the search path's messages name what failed.
  try {
    if (!game.empty()) {
      ListGame(game, base, mod, engine, masks);
      return kExitDone;
    }
    for (const TPK3FolderNode& folder : ListArchiveTree(plain[0], masks)) {
      std::cout << folder.Folder << '\n';
      for (const std::string& file : folder.Files) std::cout << "  " << file << '\n';
    }
  } catch (const std::exception& failure) {
    throw TCliError(kExitError, failure.what(), ECliErrorShown::AsIs);
  }
  return kExitDone;
}
