/*
 * Keeps an archive open with its list of usable names, so that repeated look-ups and extractions
 * need not read the directory again. Look-ups and extractions both go through Matching, which
 * turns a mask into positions in that list. File stamps decide what can be reused: the cache
 * compares them to see whether an archive changed, and ExtractFiles to see whether a file it wrote
 * is still untouched.
 */
#include "archive/PK3Directory.h"

#include "archive/PK3Archive.h"
#include "archive/PK3Entries.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_set>

namespace {

bool IsWildcardMask(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

} // namespace

// ---------------------------------------------------------------------------

void TPK3Directory::TZipCloser::operator()(zip* archive) const {
  // Read-only: nothing to write back, so discard rather than close.
  zip_discard(archive);
}

// Device and inode reveal a file renamed over the old one even when size and time are equal. The
// time is one number of nanoseconds: 5 s and 20 ns give 5,000,000,020.
std::optional<TPK3Directory::TStamp> TPK3Directory::StampOf(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return std::nullopt;
  return TStamp{static_cast<std::uint64_t>(info.st_dev), static_cast<std::uint64_t>(info.st_ino),
                static_cast<std::uintmax_t>(info.st_size),
                static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

TPK3Directory::TPK3Directory(const std::string& archive) : FFileName(archive) {
  if (std::filesystem::path(archive).filename().empty())
    RaiseArchiveError(archive, "the name has no file name part");
  // Taken before the archive is opened: if the file is replaced in between, the stamp is the old
  // one and the cache's next Get reads the archive again. Taken afterwards, it could hide the
  // change.
  const std::optional<TStamp> stamp = StampOf(archive);
  if (!stamp) RaiseArchiveError(archive, "the file does not exist");
  FStamp = *stamp;
  int code = 0;
  zip* opened = zip_open(archive.c_str(), ZIP_RDONLY, &code);
  if (opened == nullptr)
    RaiseArchiveError(archive, "it cannot be read as a ZIP archive (" + ZipErrorText(code) + ")");
  FZip.reset(opened);

  const auto count = static_cast<std::uint64_t>(zip_get_num_entries(opened, 0));
  for (std::uint64_t index = 0; index < count; ++index) {
    std::string name = UsableEntryName(opened, index);
    if (name.empty()) continue;
    // The archive index is stored because skipped entries shift positions: if entry 0 is a folder
    // and entry 1 is a.tga, position 0 holds index 1.
    FEntries.emplace_back(index, std::move(name));
  }
}

TPK3Directory::~TPK3Directory() = default;

const std::unordered_map<std::string, std::vector<std::uint32_t>>& TPK3Directory::ByName() const {
  // Built at the first look-up by name: reading a directory only to list it
  // (the game's search path) does not pay for it.
  if (FByName.empty())
    for (std::size_t i = 0; i < FEntries.size(); ++i)
      FByName[FoldedName(FEntries[i].second)].push_back(static_cast<std::uint32_t>(i));
  return FByName;
}

std::vector<std::uint64_t> TPK3Directory::Matching(std::string_view mask, bool firstOnly) const {
  // A name stored twice is read from its later entry, as the engines read it
  // (FS_LoadZipFile links the later entry first in its hash chain): each
  // matching name stands for its last entry, taken once.
  const auto& byName = ByName();
  std::vector<std::uint64_t> positions;
  if (IsWildcardMask(mask)) {
    std::unordered_set<std::uint32_t> taken;
    // Names come in the order of their first occurrence, each as its last entry. For a.tga, b.tga,
    // A.TGA and mask "*.tga" the result is positions 2, 1; the third entry leads to 2 again and is
    // not taken twice.
    for (std::uint64_t i = 0; i < FEntries.size() && !(firstOnly && !positions.empty()); ++i) {
      if (!MatchesMask(FEntries[i].second, mask)) continue;
      const std::uint32_t read = byName.at(FoldedName(FEntries[i].second)).back();
      if (taken.insert(read).second) positions.push_back(read);
    }
  } else if (const auto found = byName.find(FoldedName(mask)); found != byName.end()) {
    positions.push_back(found->second.back());
  }
  return positions;
}

std::optional<std::string> TPK3Directory::FindFirst(std::string_view mask) const {
  const std::vector<std::uint64_t> positions = Matching(mask, true);
  if (positions.empty()) return std::nullopt;
  return FEntries[positions.front()].second;
}

void TPK3Directory::ExtractFiles(std::string_view mask, const std::string& baseDir) {
  // The same caps as one extraction of the archive itself.
  std::uint64_t budget = ExtractLimit;
  for (const std::uint64_t position : Matching(mask, false)) {
    const auto& [index, name] = FEntries[position];
    const std::string target = baseDir + name;
    const auto written = FWritten.find(target);
    // A deleted file has no stamp, which never equals the stored one, so it is written again. A
    // skipped file uses none of the budget.
    if (written != FWritten.end() && StampOf(target) == written->second) continue;
    budget -= ExtractZipEntry(FZip.get(), FFileName, index, name, baseDir, budget, ExtractLimit);
    if (const std::optional<TStamp> stamp = StampOf(target)) FWritten[target] = *stamp;
  }
}

// ---------------------------------------------------------------------------

TPK3Directory& TPK3DirectoryCache::Get(const std::string& archive) {
  TSlot& slot = FDirectories[archive];
  slot.Used = true;
  // A vanished archive also counts as changed, and the constructor below then raises the error.
  // Dropping the directory drops its FWritten too, so files extracted from the old archive are not
  // taken for current ones. References returned earlier for this archive end here.
  if (slot.Directory && TPK3Directory::StampOf(archive) != slot.Directory->Stamp()) slot.Directory.reset();
  if (!slot.Directory) {
    try {
      slot.Directory = std::make_unique<TPK3Directory>(archive);
    } catch (...) {
      FDirectories.erase(archive);
      throw;
    }
  }
  return *slot.Directory;
}

void TPK3DirectoryCache::DropUnused() {
  // Used is cleared only after the removal, so an archive stays open as long as Get asks for it
  // between one call and the next.
  std::erase_if(FDirectories, [](const auto& item) { return !item.second.Used; });
  for (auto& [archive, slot] : FDirectories) slot.Used = false;
}

void TPK3DirectoryCache::Clear() { FDirectories.clear(); }
