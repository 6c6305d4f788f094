#include "archive/PK3Directory.h"

#include "archive/PK3Archive.h"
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

// The archive rules this file shares with TPK3Archive, restated for reading
// entries by their index: which stored names are usable, the error texts,
// and how an entry is written out. They must stay the same as there.

namespace {

[[noreturn]] void RaiseArchiveError(const std::string& archive, const std::string& reason) {
  throw std::runtime_error("Cannot open archive \"" + archive + "\": " + reason);
}

[[noreturn]] void RaiseExtractError(const std::string& archive, const std::string& entry,
                                    const std::string& reason) {
  throw std::runtime_error("Cannot extract \"" + entry + "\" from archive \"" + archive + "\": " + reason);
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

// The stored name with "/" separators, or empty for folders and unsafe names.
// Names without the UTF-8 flag are in the DOS character set (CP437).
std::string UsableName(zip* archive, std::uint64_t index) {
  const char* stored = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (stored == nullptr) return {};
  std::string name = stored;
  for (char& c : name)
    if (c == '\\') c = '/';
  if (name.empty() || name.back() == '/' || !IsSafeEntryName(name)) return {};
  return name;
}

// A stored name or a mask without wildcards as the mask rule compares it:
// ASCII letters folded, "\" read as "/". Two names match exactly when their
// keys are equal.
std::string NameKey(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = c == '\\' ? '/' : AsciiLower(c);
  return key;
}

bool IsWildcardMask(std::string_view mask) { return mask.find_first_of("*?") != std::string_view::npos; }

bool IsReadOnly(zip* archive, std::uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  const zip_uint32_t unixMode = attributes >> 16;
  if (system == ZIP_OPSYS_UNIX && unixMode != 0) return (unixMode & S_IWUSR) == 0;
  return (attributes & 0x01) != 0; // the DOS read-only attribute
}

struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A file written under a temporary name beside its target. Unless Commit()
// renames it over the target, it is removed again.
class TPendingFile {
public:
  explicit TPendingFile(const std::string& target) : FTarget(target) {
    const std::filesystem::path path(target);
    FTemp = (path.parent_path() / ("." + path.filename().string() + ".part-XXXXXX")).string();
    FFd = mkstemp(FTemp.data());
    if (FFd < 0) FTemp.clear();
  }
  ~TPendingFile() {
    if (FFd >= 0) close(FFd);
    if (!FTemp.empty()) unlink(FTemp.c_str());
  }
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }

  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      const ssize_t written = ::write(FFd, data, size);
      if (written < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      data += written;
      size -= static_cast<std::size_t>(written);
    }
    return true;
  }

  bool Commit(mode_t mode) {
    if (fchmod(FFd, mode) != 0) return false;
    const int fd = FFd;
    FFd = -1;
    if (close(fd) != 0) return false;
    if (std::rename(FTemp.c_str(), FTarget.c_str()) != 0) return false;
    FTemp.clear();
    return true;
  }

private:
  std::string FTarget;
  std::string FTemp;
  int FFd = -1;
};

void ExtractEntry(zip* archive, const std::string& archiveName, std::uint64_t index, const std::string& name,
                  const std::string& baseDir) {
  const std::string target = baseDir + name;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  if (ec) RaiseExtractError(archiveName, name, "cannot create its folder: " + ec.message());

  TPendingFile out(target);
  if (!out.IsOpen()) RaiseExtractError(archiveName, name, std::strerror(errno));

  std::unique_ptr<zip_file_t, TZipFileCloser> in(zip_fopen_index(archive, index, 0));
  if (!in) RaiseExtractError(archiveName, name, zip_strerror(archive));
  std::vector<char> buffer(64 * 1024);
  for (;;) {
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) RaiseExtractError(archiveName, name, zip_file_strerror(in.get()));
    if (got == 0) break;
    if (!out.Write(buffer.data(), static_cast<std::size_t>(got)))
      RaiseExtractError(archiveName, name, std::strerror(errno));
  }
  const mode_t mode = IsReadOnly(archive, index) ? 0444 : 0644;
  if (!out.Commit(mode)) RaiseExtractError(archiveName, name, std::strerror(errno));
}

} // namespace

// ---------------------------------------------------------------------------

void TPK3Directory::TZipCloser::operator()(zip* archive) const {
  // Read-only: nothing to write back, so discard rather than close.
  zip_discard(archive);
}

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
    std::string name = UsableName(opened, index);
    if (name.empty()) continue;
    FByName[NameKey(name)].push_back(static_cast<std::uint32_t>(FEntries.size()));
    FEntries.emplace_back(index, std::move(name));
  }
}

TPK3Directory::~TPK3Directory() = default;

std::vector<std::uint64_t> TPK3Directory::Matching(std::string_view mask, bool firstOnly) const {
  std::vector<std::uint64_t> positions;
  if (IsWildcardMask(mask)) {
    for (std::uint64_t i = 0; i < FEntries.size() && !(firstOnly && !positions.empty()); ++i)
      if (MatchesMask(FEntries[i].second, mask)) positions.push_back(i);
  } else if (const auto found = FByName.find(NameKey(mask)); found != FByName.end()) {
    positions.assign(found->second.begin(), firstOnly ? found->second.begin() + 1 : found->second.end());
  }
  return positions;
}

std::optional<std::string> TPK3Directory::FindFirst(std::string_view mask) const {
  const std::vector<std::uint64_t> positions = Matching(mask, true);
  if (positions.empty()) return std::nullopt;
  return FEntries[positions.front()].second;
}

void TPK3Directory::ExtractFiles(std::string_view mask, const std::string& baseDir) {
  for (const std::uint64_t position : Matching(mask, false)) {
    const auto& [index, name] = FEntries[position];
    const std::string target = baseDir + name;
    const auto written = FWritten.find(target);
    if (written != FWritten.end() && StampOf(target) == written->second) continue;
    ExtractEntry(FZip.get(), FFileName, index, name, baseDir);
    if (const std::optional<TStamp> stamp = StampOf(target)) FWritten[target] = *stamp;
  }
}

// ---------------------------------------------------------------------------

TPK3Directory& TPK3DirectoryCache::Get(const std::string& archive) {
  TSlot& slot = FDirectories[archive];
  slot.Used = true;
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
  std::erase_if(FDirectories, [](const auto& item) { return !item.second.Used; });
  for (auto& [archive, slot] : FDirectories) slot.Used = false;
}

void TPK3DirectoryCache::Clear() { FDirectories.clear(); }
