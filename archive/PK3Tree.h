#pragma once
// The picker's tree of an archive's entries, shared by the picker dialog and
// pelorim-cli list.

#include <string>
#include <vector>

// A folder node: an entry's stored folder ("/" separators, final "/", empty at
// the archive's root) and the file names under it, in archive order.
struct TPK3FolderNode {
  std::string Folder;
  std::vector<std::string> Files;
};

// Opens archive, walks the entries matching mask in directory order and closes
// it again (also on error). A folder node is opened for the first entry and
// whenever the stored folder differs from the previous entry's (exact
// comparison), so entries of one folder that are not next to each other give
// several nodes with the same text. Archive errors are raised as from
// TPK3Archive::OpenArchive.
std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::string& mask);
// The same walk for the entries matching any of masks.
std::vector<TPK3FolderNode> ListArchiveTree(const std::string& archive, const std::vector<std::string>& masks);

// The entries the model pickers list: plain and compressed models.
inline const std::vector<std::string> kModelMasks = {"*.MD3", "*.MDC"};
