#include "app/uFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

std::string IncludeTrailingSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

bool EmptyFolder(const std::string& folder) {
  std::error_code error;
  // The folder itself is not followed either: a link in its place is left alone.
  fs::path self = folder;
  if (!self.has_filename()) self = self.parent_path();
  if (!fs::is_directory(fs::symlink_status(self, error))) return false;
  // List first, then delete, so the listing never sees a folder change under it.
  std::vector<fs::path> entries;
  for (fs::directory_iterator it(self, error), end; !error && it != end; it.increment(error))
    entries.push_back(it->path());
  if (error) return false;
  bool emptied = true;
  for (const fs::path& entry : entries) {
    fs::remove_all(entry, error);
    if (error) emptied = false;
  }
  return emptied;
}
