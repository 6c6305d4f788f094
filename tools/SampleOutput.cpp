/*
 * Collects files in memory, then writes them out loose or packed into .pk3 archives. Put files a
 * path into one of two maps by looking for an archive folder in it, PutTree feeds it a whole
 * source folder, and Write, called last, clears the owned folders and stores both maps. A later
 * Put at the same path replaces the earlier bytes.
 */
#include "tools/SampleOutput.h"

#include "tests/support/Pk3Builder.h"

#include <algorithm>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

namespace {

// A bare ".pk3" does not count: at least one character must precede the ending.
bool IsArchiveName(const std::string& component) {
  return component.size() > 4 && component.ends_with(".pk3");
}

std::pair<std::string, std::string> SplitFolder(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  if (slash == std::string::npos) return {"", name};
  return {name.substr(0, slash + 1), name.substr(slash + 1)};
}

void WriteWholeFile(const fs::path& path, const std::string& bytes) {
  fs::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // Buffered bytes may fail only when flushed; a file that could not be opened also ends up here.
  if (!out.flush()) throw std::runtime_error("cannot write " + path.string());
}

} // namespace

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path.string());
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void TSampleOutput::Put(const std::string& relative, std::string bytes) {
  std::size_t start = 0;
  while (start < relative.size()) {
    const std::size_t slash = relative.find('/', start);
    // The last component is not tested: "a/b.pk3" stays a loose file, while "a/b.pk3/c" becomes
    // entry "c" of "a/b.pk3".
    if (slash == std::string::npos) break;
    if (IsArchiveName(relative.substr(start, slash - start))) {
      FArchives[relative.substr(0, slash)][relative.substr(slash + 1)] = std::move(bytes);
      return;
    }
    start = slash + 1;
  }
  FLoose[relative] = std::move(bytes);
}

void TSampleOutput::PutTree(const fs::path& folder) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder))
    if (entry.is_regular_file()) files.push_back(entry.path());
  std::sort(files.begin(), files.end());
  for (const fs::path& file : files) Put(file.lexically_relative(folder).generic_string(), ReadWholeFile(file));
}

void TSampleOutput::Write(const fs::path& root, std::initializer_list<const char*> owned) const {
  for (const char* folder : owned) fs::remove_all(root / folder);
  for (const auto& [relative, bytes] : FLoose) WriteWholeFile(root / relative, bytes);
  for (const auto& [archive, entries] : FArchives) {
    std::vector<std::pair<std::string, std::string>> names;
    for (const auto& [name, bytes] : entries) names.push_back(SplitFolder(name));
    // Pairs keep a folder's files together; by full name "a/b/x" would fall between "a/a" and
    // "a/c".
    std::sort(names.begin(), names.end());
    TPk3Builder builder;
    for (const auto& [folder, file] : names) builder.Add(folder + file, entries.at(folder + file));
    builder.Write((root / archive).string());
  }
}
