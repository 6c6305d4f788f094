#include "folders/uFolders.h"

#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

std::string IncludeTrailingSlash(const std::string& folder) {
  if (folder.empty() || folder.back() == '/') return folder;
  return folder + '/';
}

namespace {

bool InGroup(gid_t group) {
  if (group == ::getegid()) return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0) return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int listed = ::getgroups(count, groups.data());
  for (int i = 0; i < listed; ++i)
    if (groups[static_cast<std::size_t>(i)] == group) return true;
  return false;
}

bool IsRealFolder(const std::string& path) {
  std::error_code error;
  return fs::is_directory(fs::symlink_status(path, error));
}

} // namespace

bool IsWritableFolder(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) return false;
  // The file system's answer: a read-only mount, access control lists.
  if (::faccessat(AT_FDCWD, folder.c_str(), W_OK | X_OK, AT_EACCESS) != 0) return false;
  // The permission bits of the class the user falls in, as for anyone else.
  if (info.st_uid == ::geteuid()) return (info.st_mode & S_IWUSR) != 0;
  if (InGroup(info.st_gid)) return (info.st_mode & S_IWGRP) != 0;
  return (info.st_mode & S_IWOTH) != 0;
}

std::string UserFolder(const char* variable, const char* fallback) {
  const char* value = std::getenv(variable);
  if (value != nullptr && value[0] == '/') return IncludeTrailingSlash(value);
  std::string home;
  if (const char* env = std::getenv("HOME"); env != nullptr && env[0] != '\0') home = env;
  else if (const passwd* user = ::getpwuid(::geteuid()); user != nullptr && user->pw_dir != nullptr) home = user->pw_dir;
  // Never a folder relative to wherever the program was started.
  if (home.empty() || home[0] != '/') home = "/";
  return IncludeTrailingSlash(home) + fallback + "/";
}

std::string DataFolder(const std::string& appDir) {
  std::error_code error;
  if (fs::is_directory(appDir + "textures", error)) return appDir;
  const std::string shared = (fs::path(appDir) / "../share/pelorim/").lexically_normal().string();
  if (fs::is_directory(shared + "textures", error)) return shared;
  return appDir;
}

bool IsInstalledCopy(const std::string& appDir) {
  std::error_code error;
  return !fs::exists(fs::symlink_status(appDir + "textures", error)) &&
         fs::is_directory(fs::path(appDir) / "../share/pelorim", error);
}

bool UsesUserFolders(const std::string& appDir) {
  return IsInstalledCopy(appDir) || !IsWritableFolder(appDir);
}

std::string SettingsFilePath(const std::string& appDir, const std::string& fileName) {
  if (!UsesUserFolders(appDir)) return appDir + fileName;
  return UserFolder("XDG_CONFIG_HOME", ".config") + "pelorim/" + fileName;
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
  if (UsesUserFolders(appDir)) {
    const std::string cache = UserFolder("XDG_CACHE_HOME", ".cache") + "pelorim";
    if (TakeOwn(cache)) return FDir;
    return cache + "/tmp/";
  }
  const std::string shared = appDir + "tmp";
  std::error_code error;
  // Made now, or made by an earlier run and held by no running copy.
  if (fs::create_directory(shared, error) ? Take(shared, true)
                                          : IsRealFolder(shared) && Take(shared, false))
    return FDir;
  // Someone else's "tmp", or another copy's: a folder of this run's own.
  if (TakeOwn(appDir)) return FDir;
  return shared + "/";
}

bool TExtractionFolder::TakeOwn(const std::string& parent) {
  std::error_code error;
  // The cache folder is made when missing; a program folder exists already.
  fs::create_directories(parent, error);
  if (!IsRealFolder(parent)) return false;
  // What a run that ended without removing its folder left: marked, and no
  // longer locked by anyone.
  std::vector<std::string> leftOver;
  for (fs::directory_iterator it(parent, error), end; !error && it != end; it.increment(error))
    if (it->path().filename().string().starts_with("tmp-") && IsRealFolder(it->path().string()))
      leftOver.push_back(it->path().string());
  for (const std::string& folder : leftOver) {
    TExtractionFolder earlier;
    if (earlier.Take(folder, false)) earlier.Release();
  }
  std::string own = IncludeTrailingSlash(parent) + "tmp-XXXXXX";
  return mkdtemp(own.data()) != nullptr && Take(own, true);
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
