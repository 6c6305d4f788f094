#include "common/FileLookup.h"

#include "common/AsciiCase.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

bool IsFolder(const fs::path& path) {
  std::error_code ec;
  return fs::is_directory(path, ec);
}

// path itself when it is of the wanted kind; otherwise the entry of its
// folder that equals its last component ignoring case and is of that kind,
// the first in byte order.
template <class TIsKind>
std::optional<std::string> FindIgnoringCase(const std::string& path, TIsKind isKind) {
  if (isKind(path)) {
    return path;
  }
  const std::size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
  const std::string file = path.substr(folder.size());
  if (file.empty()) {
    return std::nullopt;
  }

  // A folder that cannot be listed, or stops being listable, simply holds no
  // match; the iterator is advanced with error codes so nothing throws.
  std::error_code ec;
  std::optional<std::string> best;
  for (fs::directory_iterator it(folder.empty() ? fs::path(".") : fs::path(folder), ec);
       !ec && it != fs::directory_iterator(); it.increment(ec)) {
    std::string candidate = it->path().filename().string();
    if (EqualIgnoringCase(candidate, file) && (!best || candidate < *best) && isKind(it->path())) {
      best = std::move(candidate);
    }
  }
  if (!best) {
    return std::nullopt;
  }
  return folder + *best;
}

}  // namespace

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
  return FindIgnoringCase(path, IsRegularFile);
}

std::optional<std::string> FindFolderIgnoringCase(const std::string& folder) {
  std::string path = folder;
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  if (path.empty()) return std::nullopt;
  std::optional<std::string> found = FindIgnoringCase(path, IsFolder);
  if (found && found->back() != '/') *found += '/';
  return found;
}
