// pelorim-cli list ARCHIVE [MASK]: the tree the picker builds for an archive,
// one folder node per line (empty for the archive's root), its file nodes
// under it indented by two spaces.
// pelorim-cli list --game DIR [--base NAME] [--mod NAME] [MASK]: the game's
// search path as the picker lists it, one file a line: the entry, the
// archive (or folder) the game reads it from, and what it replaces.
#include "cli/CliSession.h"
#include "cli/Commands.h"

#include "archive/GameSearchPath.h"
#include "archive/PK3Tree.h"

#include <exception>
#include <iostream>

namespace {

const char* const kUsage = "usage: pelorim-cli list ARCHIVE [MASK]\n"
                           "       pelorim-cli list --game DIR [--base NAME] [--mod NAME] [MASK]\n";

int ListGame(const std::string& game, const std::string& base, const std::string& mod,
             const std::vector<std::string>& masks) {
  const std::string dir = game.back() == '/' ? game : game + "/";
  const std::optional<std::string> found = base.empty() ? FindBaseFolder(dir) : FindBaseFolder(dir, base);
  if (!found || (!base.empty() && *found != base)) {
    std::cerr << NotGameFolderText(game, base.empty() ? kDefaultBaseFolder : base) << '\n';
    return 2;
  }
  TGameSearchPath path;
  path.SetFolders({dir, *found, mod});
  for (const std::string& damaged : path.Damaged()) std::cerr << damaged << '\n';
  for (const TSearchEntry* entry : path.List(masks)) {
    std::cout << entry->Name << '\t' << entry->Source;
    if (!entry->Replaced.empty()) std::cout << "\treplaces " << entry->Replaced;
    std::cout << '\n';
  }
  return 0;
}

} // namespace

std::string ListUsage() { return kUsage; }

int RunList(const std::vector<std::string>& args) {
  std::string game, base, mod, error;
  std::vector<std::string> plain;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const int taken = TakeGameOption(args, i, game, base, mod, error);
    if (taken < 0) {
      std::cerr << error << '\n' << ListUsage();
      return 2;
    }
    if (taken == 0) plain.push_back(args[i]);
  }
  const std::size_t maskAt = game.empty() ? 1 : 0;
  if ((game.empty() && (plain.empty() || !base.empty() || !mod.empty())) || plain.size() > maskAt + 1) {
    std::cerr << ListUsage();
    return 2;
  }
  // Without a mask, what the model pickers list.
  const std::vector<std::string> masks =
      plain.size() > maskAt ? std::vector<std::string>{plain[maskAt]} : kModelMasks;
  try {
    if (!game.empty()) return ListGame(game, base, mod, masks);
    for (const TPK3FolderNode& folder : ListArchiveTree(plain[0], masks)) {
      std::cout << folder.Folder << '\n';
      for (const std::string& file : folder.Files) std::cout << "  " << file << '\n';
    }
  } catch (const std::exception& failure) {
    std::cerr << failure.what() << '\n';
    return 2;
  }
  return 0;
}
