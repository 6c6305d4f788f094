#include "archive/PK3Tree.h"

#include "archive/PK3Archive.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <map>

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask) {
  const auto before = [](const std::string& a, const std::string& b) { return ListedBefore(a, b); };
  std::map<std::string, std::vector<std::string>, decltype(before)> folders(before);
  TPK3Archive zip(archive, {});
  zip.OpenArchive();
  TPK3Entry entry;
  for (bool found = zip.FindFirst(mask, entry); found; found = zip.FindNext(entry))
    folders[entry.StoredFolder].push_back(entry.FileName);
  std::vector<TPK3FolderNode> tree;
  for (auto& [folder, files] : folders) {
    std::sort(files.begin(), files.end(), before);
    tree.push_back({folder, std::move(files)});
  }
  return tree;
}
