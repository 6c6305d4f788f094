/*
 * Searches and extracts files of a ZIP archive through libzip, choosing them by mask. OpenArchive
 * has to succeed first; with nothing open, a search finds nothing and an extraction writes
 * nothing. Both walk the archive's directory by index, drop folders and unsafe names through
 * UsableName, and test the rest with MatchesMask. An extraction collects all its matches before
 * writing, then charges them to one byte budget.
 */
#include "archive/PK3Archive.h"

#include "archive/PK3Entries.h"
#include "common/AsciiCase.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// --- Mask matching ----------------------------------------------------------

// One character of a stored name or mask as the mask rule compares it: a whole
// UTF-8 sequence (a stray byte counts as one character), ASCII letters folded
// to lower case, "\" read as "/".
char32_t NextChar(std::string_view text, std::size_t& pos) {
  // The result serves only for comparison and is no Unicode code point, because the lead byte
  // keeps its marker bits: C3 A9 gives (0xC3 << 6) | 0x29 = 0x30E9. Only ASCII bytes give values
  // below 0x80, so nothing else can pass for a star or separator.
  const auto lead = static_cast<unsigned char>(text[pos++]);
  if (lead < 0x80) {
    if (lead == '\\') return U'/';
    if (lead >= 'A' && lead <= 'Z') return lead - 'A' + 'a';
    return lead;
  }
  const int extra = lead >= 0xF0 ? 3 : lead >= 0xE0 ? 2 : lead >= 0xC0 ? 1 : 0;
  char32_t code = lead;
  for (int i = 0; i < extra && pos < text.size(); ++i) {
    const auto next = static_cast<unsigned char>(text[pos]);
    if ((next & 0xC0) != 0x80) break;
    code = (code << 6) | (next & 0x3F);
    ++pos;
  }
  return code;
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

} // namespace

// --- Free functions --------------------------------------------------------------

bool MatchesMask(std::string_view name, std::string_view mask) {
  // Greedy matching with one remembered star: on a mismatch the last "*" takes
  // one more character and matching resumes after it. Each star only ever
  // moves forward, so there is no exponential backtracking.
  std::size_t n = 0, m = 0;
  // starMask is where the mask goes on after the last star, starName the first character that star
  // has not taken. With name "aab" and mask "*ab", the mask's b meets the second a, so the star
  // takes the first a and "ab" matches from position 1.
  std::size_t starMask = std::string_view::npos, starName = 0;
  while (n < name.size()) {
    if (m < mask.size()) {
      std::size_t maskNext = m;
      const char32_t maskChar = NextChar(mask, maskNext);
      if (maskChar == U'*') {
        starMask = maskNext;
        starName = n;
        m = maskNext;
        continue;
      }
      std::size_t nameNext = n;
      const char32_t nameChar = NextChar(name, nameNext);
      if (maskChar == U'?' || maskChar == nameChar) {
        n = nameNext;
        m = maskNext;
        continue;
      }
    }
    if (starMask == std::string_view::npos) return false;
    NextChar(name, starName);
    n = starName;
    m = starMask;
  }
  // With the name used up, only stars can still match: "a" fits "a**" but not "a?".
  while (m < mask.size()) {
    if (NextChar(mask, m) != U'*') return false;
  }
  return true;
}

// Has to fold as NextChar does: TPK3Directory looks up masks without wildcards by folded name and
// tests the others with MatchesMask, and both must agree on which names are equal.
std::string FoldedName(std::string_view name) {
  std::string folded(name);
  for (char& c : folded) c = c == '\\' ? '/' : AsciiLower(c);
  return folded;
}

bool IsSafeEntryName(std::string_view name) {
  if (name.empty() || IsSeparator(name.front())) return false;
  const bool driveLetter = name.size() >= 2 && name[1] == ':' &&
                           ((name[0] >= 'A' && name[0] <= 'Z') || (name[0] >= 'a' && name[0] <= 'z'));
  if (driveLetter) return false;
  std::size_t start = 0;
  // Whole components are compared, so "a/../b" is refused while "a..b" passes. A final separator
  // gives one last empty component, after which end + 1 exceeds the size and ends the loop.
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !IsSeparator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return false;
    start = end + 1;
  }
  return true;
}

void ExtractFromArchive(const std::string& archive, const std::string& baseDir,
                        std::initializer_list<std::string> masks) {
  // Each mask is its own ExtractFiles call with a fresh budget, so two masks may write up to twice
  // ExtractLimit.
  TPK3Archive zip(archive, baseDir);
  zip.OpenArchive();
  for (const std::string& mask : masks) zip.ExtractFiles(mask);
}

void ExtractEntry(const std::string& archive, const std::string& baseDir, const std::string& entry,
                  std::initializer_list<std::string> before) {
  TPK3Archive zip(archive, baseDir);
  zip.OpenArchive();
  TPK3Entry found;
  if (!zip.FindFirst(entry, found))
    throw std::runtime_error(entry + " is not in " + std::filesystem::path(archive).filename().string());
  for (const std::string& mask : before) zip.ExtractFiles(mask);
  zip.ExtractFiles(entry);
}

// --- TPK3Archive ----------------------------------------------------------------

void TPK3Archive::TZipCloser::operator()(zip* archive) const {
  // Read-only: nothing to write back, so discard rather than close.
  zip_discard(archive);
}

TPK3Archive::TPK3Archive(std::string fileName, std::string baseDir)
    : FileName(std::move(fileName)), BaseDir(std::move(baseDir)) {}

TPK3Archive::~TPK3Archive() = default;

void TPK3Archive::OpenArchive() {
  // Closing first means a failed open leaves nothing open, not the earlier archive.
  CloseArchive();
  if (std::filesystem::path(FileName).filename().empty())
    RaiseArchiveError(FileName, "the name has no file name part");
  std::error_code ec;
  if (!std::filesystem::exists(FileName, ec))
    RaiseArchiveError(FileName, "the file does not exist");
  int code = 0;
  zip* archive = zip_open(FileName.c_str(), ZIP_RDONLY, &code);
  if (archive == nullptr)
    RaiseArchiveError(FileName, "it cannot be read as a ZIP archive (" + ZipErrorText(code) + ")");
  FZip.reset(archive);
}

void TPK3Archive::CloseArchive() { FZip.reset(); }

bool TPK3Archive::FindFirst(const std::string& mask, TPK3Entry& entry) {
  // The mask and the next index are kept in entry, not in the archive object, so several searches
  // can run side by side.
  entry.FMask = mask;
  return FindFrom(0, entry);
}

bool TPK3Archive::FindNext(TPK3Entry& entry) { return FindFrom(entry.FNext, entry); }

bool TPK3Archive::FindFrom(std::uint64_t index, TPK3Entry& entry) {
  if (!FZip) return false;
  const auto count = static_cast<std::uint64_t>(zip_get_num_entries(FZip.get(), 0));
  for (; index < count; ++index) {
    const std::string name = UsableName(index);
    if (name.empty() || !MatchesMask(name, entry.FMask)) continue;
    const std::size_t slash = name.rfind('/');
    entry.StoredFolder = slash == std::string::npos ? std::string() : name.substr(0, slash + 1);
    entry.FileName = name.substr(entry.StoredFolder.size());
    entry.FNext = index + 1;
    return true;
  }
  entry.FNext = count;
  return false;
}

std::string TPK3Archive::UsableName(std::uint64_t index) const { return UsableEntryName(FZip.get(), index); }

void TPK3Archive::ExtractFiles(const std::string& mask) {
  if (!FZip) return;
  // A name stored twice (letter case and "\\" or "/" aside) is written once,
  // from its later entry: the one the engines read (files.c FS_LoadZipFile
  // links it first in its hash chain).
  std::vector<std::pair<std::uint64_t, std::string>> matching;
  std::unordered_map<std::string, std::size_t> byName;
  const auto count = static_cast<std::uint64_t>(zip_get_num_entries(FZip.get(), 0));
  for (std::uint64_t index = 0; index < count; ++index) {
    std::string name = UsableName(index);
    if (name.empty() || !MatchesMask(name, mask)) continue;
    // A repeated name takes the later index and spelling but keeps its first place: a.txt, b.txt,
    // A.TXT yields A.TXT (index 2), then b.txt (index 1).
    const auto [slot, added] = byName.try_emplace(FoldedName(name), matching.size());
    if (added)
      matching.emplace_back(index, std::move(name));
    else
      matching[slot->second] = {index, std::move(name)};
  }
  // The subtraction is unsigned, so it depends on ExtractZipEntry returning no more than the
  // budget it was given; otherwise the budget would wrap to a huge value.
  std::uint64_t budget = ExtractLimit;
  for (const auto& [index, name] : matching) budget -= ExtractEntry(index, name, budget);
}

std::uint64_t TPK3Archive::ExtractEntry(std::uint64_t index, const std::string& name, std::uint64_t budget) {
  return ExtractZipEntry(FZip.get(), FileName, index, name, BaseDir, budget, ExtractLimit);
}
