#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.

#include <csignal>
#include <filesystem>
#include <string>

#include <sys/resource.h>

class TTempDir {
public:
  TTempDir();
  ~TTempDir();
  TTempDir(const TTempDir&) = delete;
  TTempDir& operator=(const TTempDir&) = delete;

  const std::filesystem::path& Path() const { return FPath; }
  // The folder as the program writes folders: with a trailing "/".
  std::string Dir() const { return FPath.string() + "/"; }
  // Writes bytes to a file under the folder (creating subfolders) and returns its path.
  std::string WriteFile(const std::string& relative, const std::string& bytes) const;

private:
  std::filesystem::path FPath;
};

// A whole file's bytes; empty when it cannot be read.
std::string ReadFileBytes(const std::filesystem::path& path);

// While it lives, no file of this process may grow past bytes (writes past it
// fail with "File too large" instead of raising SIGXFSZ): a real write error
// on a real file system.
class TFileSizeLimit {
public:
  explicit TFileSizeLimit(rlim_t bytes);
  ~TFileSizeLimit();
  TFileSizeLimit(const TFileSizeLimit&) = delete;
  TFileSizeLimit& operator=(const TFileSizeLimit&) = delete;

private:
  rlimit FOld{};
  void (*FOldHandler)(int) = nullptr;
};
