#pragma once
// A fresh folder under the system's temporary folder, removed with its
// contents when the object goes away.

#include <filesystem>
#include <string>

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
