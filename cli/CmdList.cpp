// pelorim-cli list ARCHIVE [MASK]: the tree the picker builds for an archive,
// one folder node per line (empty for the archive's root), its file nodes
// under it indented by two spaces.
#include "cli/Commands.h"

#include "archive/PK3Tree.h"

#include <exception>
#include <iostream>

int RunList(const std::vector<std::string>& args) {
  if (args.empty() || args.size() > 2) {
    std::cerr << "usage: pelorim-cli list ARCHIVE [MASK]\n";
    return 2;
  }
  // Without a mask, what the model pickers list.
  const std::vector<std::string> masks = args.size() == 2 ? std::vector<std::string>{args[1]} : kModelMasks;
  try {
    for (const TPK3FolderNode& folder : ListArchiveTree(args[0], masks)) {
      std::cout << folder.Folder << '\n';
      for (const std::string& file : folder.Files) std::cout << "  " << file << '\n';
    }
  } catch (const std::exception& error) {
    std::cerr << error.what() << '\n';
    return 2;
  }
  return 0;
}
