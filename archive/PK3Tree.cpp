/*
 * Turns an archive's flat run of entries into sorted folder nodes for display. The walk collects
 * file names in a map keyed by stored folder, which gathers entries scattered through the archive;
 * the map is then emptied into a vector in its own order.
 */
#include "archive/PK3Tree.h"

#include "archive/PK3Archive.h"
#include "common/AsciiCase.h"

#include <algorithm>
#include <map>

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask) {
  return ListArchiveTree(archive, std::vector<std::string>{mask});
}

std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::vector<std::string>& masks) {
  const auto before = [](const std::string& a, const std::string& b) { return ListedBefore(a, b); };
  // The comparison also decides identity: folders of which neither sorts before the other share
  // one node.
  std::map<std::string, std::vector<std::string>, decltype(before)> folders(before);
  TPK3Archive zip(archive, {});
  zip.OpenArchive();
  TPK3Entry entry;
  for (bool found = zip.FindFirst("*", entry); found; found = zip.FindNext(entry)) {
    const std::string name = entry.FullName();
    // With no masks none_of is true for every entry, so the tree comes back empty.
    if (std::none_of(masks.begin(), masks.end(), [&name](const std::string& mask) { return MatchesMask(name, mask); }))
      continue;
    folders[entry.StoredFolder].push_back(entry.FileName);
  }
  std::vector<TPK3FolderNode> tree;
  for (auto& [folder, files] : folders) {
    // The map orders only its keys; each file list still stands in archive order until sorted
    // here.
    std::sort(files.begin(), files.end(), before);
    tree.push_back({folder, std::move(files)});
  }
  return tree;
}
