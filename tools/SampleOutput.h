#pragma once
// The sample game's files as they will lie on disk. A path through a folder
// whose name ends in ".pk3" ("game/etmain/pak0.pk3/scripts/x.shader") is an
// entry of that archive; every other path is a loose file. The hand-written
// files come from a source tree laid out the same way.

#include <filesystem>
#include <map>
#include <string>

class TSampleOutput {
public:
  // relative: "/"-separated, below the output folder.
  void Put(const std::string& relative, std::string bytes);
  // Puts every file below folder at its path relative to folder.
  void PutTree(const std::filesystem::path& folder);
  // Writes everything below root: the archives with their entries grouped
  // by folder, so each folder is one node of the picker's tree. The folders
  // named in owned are removed first, so nothing of an earlier run stays.
  void Write(const std::filesystem::path& root, std::initializer_list<const char*> owned) const;

private:
  std::map<std::string, std::string> FLoose;                       // path → bytes
  std::map<std::string, std::map<std::string, std::string>> FArchives; // archive → entry → bytes
};

// The whole file, or std::runtime_error naming it.
std::string ReadWholeFile(const std::filesystem::path& path);
