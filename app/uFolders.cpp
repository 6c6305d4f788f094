#include "app/uFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>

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
    if (it->path().filename() != kExtractionMarker) entries.push_back(it->path());
  if (error) return false;
  bool emptied = true;
  for (const fs::path& entry : entries) {
    fs::remove_all(entry, error);
    if (error) emptied = false;
  }
  return emptied;
}

TExtractionFolder::~TExtractionFolder() {
  Release();
}

std::string TExtractionFolder::Acquire(const std::string& appDir) {
  Release();
  const std::string shared = appDir + "tmp";
  std::error_code error;
  // Made now, or made by an earlier run and held by no running copy.
  if (fs::create_directory(shared, error) ? Take(shared, true)
                                          : fs::is_directory(fs::symlink_status(shared, error)) && Take(shared, false))
    return FDir;
  // Someone else's "tmp", or another copy's: a folder of this run's own.
  std::string own = appDir + "tmp-XXXXXX";
  if (mkdtemp(own.data()) != nullptr && Take(own, true)) return FDir;
  return shared + "/";
}

bool TExtractionFolder::Take(const std::string& folder, bool made) {
  const std::string marker = folder + "/" + kExtractionMarker;
  const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (made ? O_CREAT | O_EXCL : 0);
  const int lock = ::open(marker.c_str(), flags, 0644);
  if (lock < 0) return false;
  if (::flock(lock, LOCK_EX | LOCK_NB) != 0) {
    ::close(lock);
    return false;
  }
  FLock = lock;
  FDir = folder + "/";
  // What an earlier run left goes.
  if (!made) EmptyFolder(FDir);
  return true;
}

void TExtractionFolder::Release() {
  if (FLock < 0) return;
  std::error_code error;
  if (EmptyFolder(FDir)) {
    fs::remove(FDir + kExtractionMarker, error);
    fs::remove(FDir, error);
  }
  ::close(FLock);
  FLock = -1;
  FDir.clear();
}
