#include "archive/PK3Tree.h"

#include "archive/PK3Archive.h"

#include <algorithm>

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask) {
  return ListArchiveTree(archive, std::vector<std::string>{mask});
}

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::vector<std::string>& masks) {
  std::vector<TPK3FolderNode> tree;
  TPK3Archive zip(archive, {});
  zip.OpenArchive();
  TPK3Entry entry;
  for (bool found = zip.FindFirst("*", entry); found; found = zip.FindNext(entry)) {
    const std::string name = entry.FullName();
    if (std::none_of(masks.begin(), masks.end(), [&name](const std::string& mask) { return MatchesMask(name, mask); }))
      continue;
    if (tree.empty() || entry.StoredFolder != tree.back().Folder)
      tree.push_back({entry.StoredFolder, {}});
    tree.back().Files.push_back(entry.FileName);
  }
  return tree;
}
