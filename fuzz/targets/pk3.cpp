// PK3 listing and extraction as the program runs them: the picker's tree of
// every entry, then the map load's "scripts/*.shader" and a full extraction.
// After every input nothing may have been written outside the extraction
// folder (two canary levels above it stay as they were), and the files
// written stay within the cap.
#include "archive/PK3Archive.h"
#include "archive/PK3Tree.h"
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// Smaller than the program's cap, so that a run keeps tmpfs small; the rule
// checked is the same.
constexpr std::uint64_t kFuzzExtractLimit = std::uint64_t{16} << 20;

// The one entry a folder may hold, or a violation.
void CheckOnlyChild(const fs::path& folder, const char* child) {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder, error))
    if (entry.path().filename() != child) Violated("an entry was written outside the extraction folder");
}

std::uint64_t BytesUnder(const fs::path& folder) {
  std::uint64_t total = 0;
  std::error_code error;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder, error))
    if (entry.is_regular_file(error)) total += entry.file_size(error);
  return total;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static TMemoryFile file("fuzz.pk3");
  static TScratchFolder scratch;
  file.Assign(data, size);
  scratch.Empty();
  const fs::path root = scratch.Dir();
  const fs::path base = root / "outer" / "tmp";
  fs::create_directories(base);

  try {
    (void)ListArchiveTree(file.Path(), "*");
  } catch (const std::runtime_error&) {
    return 0; // not an archive: reported, nothing else to do
  }
  TPK3Archive archive(file.Path(), base.string() + "/");
  archive.ExtractLimit = kFuzzExtractLimit;
  for (const char* mask : {"scripts/*.shader", "*"}) {
    try {
      archive.OpenArchive();
      archive.ExtractFiles(mask);
    } catch (const std::runtime_error&) {
    }
    archive.CloseArchive();
  }
  CheckOnlyChild(root, "outer");
  CheckOnlyChild(root / "outer", "tmp");
  // Each call may write up to the cap; the second replaces files of the first.
  if (BytesUnder(base) > 2 * kFuzzExtractLimit) Violated("extraction wrote more than the cap");
  return 0;
}
