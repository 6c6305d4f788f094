#pragma once
// PK3 (ZIP) archive access. The program never reads an entry into memory: it
// finds entries by a name mask and extracts them as files under a base folder,
// keeping each entry's stored folder, and then works on the extracted files.
//
// One use of an archive: set FileName and BaseDir, OpenArchive, find or
// extract, close. The archive closes when the object goes away, so a local
// TPK3Archive is closed on every way out, errors included.
//
// Errors (open, extract) are raised as std::runtime_error whose text names the
// archive; callers let them reach the application's error display.
//
// What an archive can cost is capped: one ExtractFiles call writes at most
// ExtractLimit bytes (1 GiB) in all. An entry whose declared size is larger,
// or larger than what the call may still write, is not extracted: the call
// raises an error naming the entry and the archive. No entry is ever written
// beyond the size it declares, however much its compressed data unpacks to.
//
// Stored names that are absolute (leading separator or drive letter) or have a
// ".." component are treated as absent: never found, listed or extracted, so
// nothing is ever written outside BaseDir. Folder entries are not files.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>

struct zip;

// The most one ExtractFiles call writes.
inline constexpr std::uint64_t kMaxExtractBytes = std::uint64_t{1} << 30;

// The mask rule for stored names: letter case ignored (ASCII), "*" any run of
// characters including separators, "?" exactly one character, "\" and "/" the
// same separator; the whole name must match. Runs in O(name × mask) at worst.
bool MatchesMask(std::string_view name, std::string_view mask);

// A stored name as the game compares names (files.c FS_FilenameCompare):
// ASCII letters lower-cased, "\\" read as "/". Names with equal folded forms
// name the same file.
std::string FoldedName(std::string_view name);

// False for names that must be treated as absent (see above).
bool IsSafeEntryName(std::string_view name);

// A found entry: its stored folder with "/" separators and a final "/" (empty
// at the archive's root) and its file name. FullName() is the stored name.
struct TPK3Entry {
  std::string FileName;
  std::string StoredFolder;
  std::string FullName() const { return StoredFolder + FileName; }

private:
  friend class TPK3Archive;
  std::string FMask;       // the mask FindFirst was given, for FindNext
  std::uint64_t FNext = 0; // directory index where FindNext goes on
};

class TPK3Archive {
public:
  std::string FileName; // the archive's full path
  std::string BaseDir;  // the extraction folder, ending with "/"
  std::uint64_t ExtractLimit = kMaxExtractBytes; // bytes one ExtractFiles call may write

  TPK3Archive() = default;
  TPK3Archive(std::string fileName, std::string baseDir);
  ~TPK3Archive();
  TPK3Archive(const TPK3Archive&) = delete;
  TPK3Archive& operator=(const TPK3Archive&) = delete;

  // Closes any archive still open, then opens FileName for reading. Raises an
  // error naming the path when it has no file name part, does not exist or is
  // not a readable ZIP archive.
  void OpenArchive();
  // Harmless when nothing is open.
  void CloseArchive();
  bool IsOpen() const { return FZip != nullptr; }

  // The first entry, in the archive's directory order, whose stored name
  // matches mask; false when none does (or nothing is open).
  bool FindFirst(const std::string& mask, TPK3Entry& entry);
  // The next matching entry after entry, in the same order; false at the end.
  bool FindNext(TPK3Entry& entry);

  // Writes every entry matching mask to BaseDir + stored folder + file name,
  // creating folders and replacing existing files, read-only ones too. Each
  // file is written beside its target under a temporary name and renamed over
  // it, so a failed extraction never leaves a partial file. An entry marked
  // read-only in the archive is extracted read-only. Matching nothing writes
  // nothing. Entries past ExtractLimit raise an error (see above); the
  // entries extracted before stay.
  void ExtractFiles(const std::string& mask);

private:
  struct TZipCloser {
    void operator()(zip* archive) const;
  };

  bool FindFrom(std::uint64_t index, TPK3Entry& entry);
  // The stored name with "/" separators, or empty for folders and unsafe names.
  std::string UsableName(std::uint64_t index) const;
  // Extracts one entry if its declared size fits budget; returns the bytes written.
  std::uint64_t ExtractEntry(std::uint64_t index, const std::string& name, std::uint64_t budget);

  std::unique_ptr<zip, TZipCloser> FZip;
};

// One extraction use: opens archive, extracts the masks in order into baseDir,
// closes (also when an error is raised).
void ExtractFromArchive(const std::string& archive, const std::string& baseDir,
                        std::initializer_list<std::string> masks);
// The extraction of an entry the user picked or named: the masks in before
// (a map's scripts), then entry. Raises "<entry> is not in <archive's file
// name>" when the archive holds no such entry, before anything is extracted.
void ExtractEntry(const std::string& archive, const std::string& baseDir, const std::string& entry,
                  std::initializer_list<std::string> before = {});
