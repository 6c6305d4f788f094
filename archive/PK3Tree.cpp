#include "archive/PK3Tree.h"

#include "archive/PK3Archive.h"

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask) {
  std::vector<TPK3FolderNode> tree;
  TPK3Archive zip(archive, {});
  zip.OpenArchive();
  TPK3Entry entry;
  for (bool found = zip.FindFirst(mask, entry); found; found = zip.FindNext(entry)) {
    if (tree.empty() || entry.StoredFolder != tree.back().Folder)
      tree.push_back({entry.StoredFolder, {}});
    tree.back().Files.push_back(entry.FileName);
  }
  return tree;
}
