#pragma once
// The picker's tree of an archive's entries, shared by the picker dialog and
// pelorim-cli list.

#include <string>
#include <vector>

// A folder node: an entry's stored folder ("/" separators, final "/", empty at
// the archive's root) and the file names under it.
struct TPK3FolderNode {
  std::string Folder;
  std::vector<std::string> Files;
};

// Opens archive, walks the entries matching mask and closes it again (also on
// error). Each stored folder is one node holding all its files, wherever they
// stand in the archive; folders and the files in each are sorted as folder
// listings are (ListedBefore). Archive errors are raised as from
// TPK3Archive::OpenArchive.
std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask);
// The same walk for the entries matching any of masks.
std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::vector<std::string>& masks);

// The entries the model pickers list: plain and compressed models.
inline const std::vector<std::string> kModelMasks = {"*.MD3", "*.MDC"};
