#pragma once
// An archive's directory kept between look-ups. Material resolution looks an
// archive up once for every stage image; reading a large archive's central
// directory each time costs more than the images. TPK3Directory reads it once
// and answers find-first and extract as the game reads the archive: the first
// matching name in directory order, and of a name stored twice (letter case
// and "\" or "/" aside) its later entry, the one every engine reads
// (files.c FS_LoadZipFile); the same safe-name rule as TPK3Archive.
// TPK3DirectoryCache keeps one per archive while the file is unchanged.

#include "archive/PK3Archive.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

struct zip;

class TPK3Directory {
public:
  // Opens archive read-only and reads its directory; raises the archive
  // errors of TPK3Archive::OpenArchive. The archive stays open until the
  // object goes away.
  explicit TPK3Directory(const std::string& archive);
  ~TPK3Directory();
  TPK3Directory(const TPK3Directory&) = delete;
  TPK3Directory& operator=(const TPK3Directory&) = delete;

  const std::string& FileName() const { return FFileName; }
  // The usable entries' stored names ("/" separators), in directory order.
  std::size_t EntryCount() const { return FEntries.size(); }
  const std::string& EntryName(std::size_t position) const { return FEntries[position].second; }

  // The full stored name ("/" separators) of the first name, in directory
  // order, that matches mask (MatchesMask), as its later entry spells it when
  // it is stored twice; none when no entry matches. A mask without "*" or
  // "?" is answered from a name index.
  std::optional<std::string> FindFirst(std::string_view mask) const;
  // Writes every name matching mask, from its later entry when it is stored
  // twice, to baseDir + its stored name, as TPK3Archive::ExtractFiles does (folders created, files replaced through a
  // temporary name, read-only entries extracted read-only); raises its errors.
  // A file this directory wrote before and that is still the same file, of
  // the same size and modification time, already holds the entry's bytes and
  // is not written again.
  // Capped as the archive's own extraction: at most ExtractLimit bytes per
  // call, no entry beyond its declared size.
  void ExtractFiles(std::string_view mask, const std::string& baseDir);
  std::uint64_t ExtractLimit = kMaxExtractBytes;

  // The file's identity, size and modification time when the directory was read.
  struct TStamp {
    std::uint64_t Device = 0, Inode = 0;
    std::uintmax_t Size = 0;
    std::int64_t ModifiedNs = 0;
    bool operator==(const TStamp&) const = default;
  };
  const TStamp& Stamp() const { return FStamp; }
  // The stamp of a file now; none when it cannot be read.
  static std::optional<TStamp> StampOf(const std::string& path);

private:
  struct TZipCloser {
    void operator()(zip* archive) const;
  };
  // Positions in FEntries of the entries matching mask, in directory order
  // (all of them, or only the first).
  std::vector<std::uint64_t> Matching(std::string_view mask, bool firstOnly) const;

  std::string FFileName;
  TStamp FStamp;
  std::unique_ptr<zip, TZipCloser> FZip;
  // Usable entries in directory order: their index in the archive and stored name.
  std::vector<std::pair<std::uint64_t, std::string>> FEntries;
  // Folded name (ASCII lower case, "/" separators) -> positions in FEntries,
  // in order; built at the first look-up (ByName).
  const std::unordered_map<std::string, std::vector<std::uint32_t>>& ByName() const;
  mutable std::unordered_map<std::string, std::vector<std::uint32_t>> FByName;
  // The files extracted so far, with their stamps right after writing.
  std::unordered_map<std::string, TStamp> FWritten;
};

class TPK3DirectoryCache {
public:
  // The directory of archive, read again when the file was replaced or its
  // size or modification time changed since it was read. Raises the archive
  // errors (and keeps nothing of an archive that fails).
  TPK3Directory& Get(const std::string& archive);
  // Closes the archives not asked for since the last call.
  void DropUnused();
  // Closes every archive.
  void Clear();

private:
  struct TSlot {
    std::unique_ptr<TPK3Directory> Directory;
    bool Used = false;
  };
  std::map<std::string, TSlot> FDirectories;
};
