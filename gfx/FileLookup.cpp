/*
 * Resolves a path whose last component may differ in letter case from the name on disk. The exact
 * path is tried first; failing that, its folder, used as given, is listed and searched.
 */
#include "gfx/FileLookup.h"

#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// With the error code, a path that cannot be examined counts as no file instead of throwing.
bool IsRegularFile(const fs::path& path) {
  std::error_code ec;
  return fs::is_regular_file(path, ec);
}

char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool EqualIgnoringAsciiCase(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) {
    return false;
  }
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (AsciiLower(a[i]) != AsciiLower(b[i])) {
      return false;
    }
  }
  return true;
}

}  // namespace

std::optional<std::string> FindFileIgnoringCase(const std::string& path) {
  if (IsRegularFile(path)) {
    return path;
  }
  const std::size_t slash = path.rfind('/');
  // The slash stays with the folder: "a/B.tga" splits into "a/" and "B.tga", which join again
  // unchanged.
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
    // Listing order is unspecified, so the smallest name in byte order wins: "A.tga" beats
    // "a.tga".
    if (EqualIgnoringAsciiCase(candidate, file) && (!best || candidate < *best) &&
        IsRegularFile(it->path())) {
      best = std::move(candidate);
    }
  }
  if (!best) {
    return std::nullopt;
  }
  return folder + *best;
}
