#pragma once
// An archive's directory kept between look-ups. Material resolution looks an
// archive up once for every stage image; reading a large archive's central
// directory each time costs more than the images. TPK3Directory reads it once
// and answers find-first and extract with the same results as TPK3Archive
// (same first match in directory order, same entries extracted, same safe-name
// rule); TPK3DirectoryCache keeps one per archive while the file is unchanged.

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

  // The full stored name ("/" separators) of the first entry, in directory
  // order, whose name matches mask (MatchesMask); none when no entry does.
  // A mask without "*" or "?" is answered from a name index.
  std::optional<std::string> FindFirst(std::string_view mask) const;
  // Writes every entry matching mask to baseDir + its stored name, as
  // TPK3Archive::ExtractFiles does (folders created, files replaced through a
  // temporary name, read-only entries extracted read-only); raises its errors.
  void ExtractFiles(std::string_view mask, const std::string& baseDir) const;

  // The file's size and modification time when the directory was read.
  struct TStamp {
    std::uintmax_t Size = 0;
    std::int64_t ModifiedNs = 0;
    bool operator==(const TStamp&) const = default;
  };
  const TStamp& Stamp() const { return FStamp; }
  // The stamp of the file now; none when it cannot be read.
  static std::optional<TStamp> StampOf(const std::string& archive);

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
  // Folded name (ASCII lower case, "/" separators) -> positions in FEntries, in order.
  std::unordered_map<std::string, std::vector<std::uint32_t>> FByName;
};

class TPK3DirectoryCache {
public:
  // The directory of archive, read again when the file's size or
  // modification time changed since it was read. Raises the archive errors.
  TPK3Directory& Get(const std::string& archive);
  // Closes every archive.
  void Clear();

private:
  std::map<std::string, std::unique_ptr<TPK3Directory>> FDirectories;
};
