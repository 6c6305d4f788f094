/*
 * Copies single entries out of an open ZIP archive to disk under a size cap, so that a target path
 * receives either the finished file or nothing new. ExtractZipEntry checks the declared size
 * before it touches the disk, then streams the data through a TPendingFile and commits it last.
 * Failures are thrown, and unwinding closes the entry and deletes the partial file.
 */
#include "archive/PK3Entries.h"

#include "archive/PK3Archive.h"

#include <zip.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace {

// --- Errors -------------------------------------------------------------------

[[noreturn]] void RaiseExtractError(const std::string& archive, const std::string& entry,
                                    const std::string& reason) {
  throw std::runtime_error("Cannot extract \"" + entry + "\" from archive \"" + archive +
                           "\": " + reason);
}

// A byte count as the errors show it: whole GiB or MiB where it is one, else bytes.
std::string LimitText(std::uint64_t bytes) {
  // Zero is a multiple of everything, so without the nonzero test it would read "0 GiB". GiB goes
  // first because whole GiB are also whole MiB: 2147483648 gives "2 GiB", while 1610612736 (1.5
  // GiB) gives "1536 MiB".
  if (bytes != 0 && bytes % (std::uint64_t{1} << 30) == 0) return std::to_string(bytes >> 30) + " GiB";
  if (bytes != 0 && bytes % (std::uint64_t{1} << 20) == 0) return std::to_string(bytes >> 20) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// --- Extraction helpers --------------------------------------------------------

struct TZipFileCloser {
  void operator()(zip_file_t* file) const { zip_fclose(file); }
};

// A file written under a temporary name beside its target. Unless Commit()
// renames it over the target, it is removed again. The temporary name has a
// length of its own, so it fits wherever the target's name fits, even a name
// of the longest length the file system allows.
class TPendingFile {
public:
  explicit TPendingFile(const std::string& target) : FTarget(target) {
    const std::filesystem::path path(target);
    // The same folder means the same file system, which rename() needs to replace the target in
    // one step.
    FTemp = (path.parent_path() / ".pelorim-part-XXXXXX").string();
    // mkstemp overwrites the X's in FTemp itself, so FTemp then names the file really created.
    FFd = mkstemp(FTemp.data());
    // An empty FTemp tells the destructor that there is nothing to unlink.
    if (FFd < 0) FTemp.clear();
  }
  ~TPendingFile() {
    if (FFd >= 0) close(FFd);
    if (!FTemp.empty()) unlink(FTemp.c_str());
  }
  // A copy would close the same descriptor and unlink the same name a second time.
  TPendingFile(const TPendingFile&) = delete;
  TPendingFile& operator=(const TPendingFile&) = delete;

  bool IsOpen() const { return FFd >= 0; }

  bool Write(const char* data, std::size_t size) {
    while (size > 0) {
      // write() may take only part of the data, so the loop moves on by what was accepted; a call
      // interrupted by a signal is repeated.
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

  // Sets the file's permissions, closes it and renames it over the target.
  bool Commit(mode_t mode) {
    // The mode is set before the rename, so the target never appears with mkstemp's owner-only
    // permissions.
    if (fchmod(FFd, mode) != 0) return false;
    const int fd = FFd;
    // Cleared before close(), so that the destructor can't close the descriptor again, even when
    // close() reports an error.
    FFd = -1;
    if (close(fd) != 0) return false;
    if (std::rename(FTemp.c_str(), FTarget.c_str()) != 0) return false;
    // The temporary name no longer exists; clearing it keeps the destructor from unlinking.
    FTemp.clear();
    return true;
  }

private:
  std::string FTarget;
  std::string FTemp;
  int FFd = -1;
};

bool IsReadOnly(zip* archive, std::uint64_t index) {
  zip_uint8_t system = 0;
  zip_uint32_t attributes = 0;
  if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) != 0) return false;
  // Unix systems keep the file mode in the upper 16 bits: 0x81240000 gives octal 100444, which has
  // no owner write bit and so counts as read-only. A zero mode says nothing, and the DOS bit
  // decides.
  const zip_uint32_t unixMode = attributes >> 16;
  if (system == ZIP_OPSYS_UNIX && unixMode != 0) return (unixMode & S_IWUSR) == 0;
  return (attributes & 0x01) != 0; // the DOS read-only attribute
}

} // namespace

void RaiseArchiveError(const std::string& archive, const std::string& reason) {
  throw std::runtime_error("Cannot open archive \"" + archive + "\": " + reason);
}

std::string ZipErrorText(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  // Copied into a string first, because zip_error_fini frees the text that zip_error_strerror may
  // point to.
  std::string text = zip_error_strerror(&error);
  zip_error_fini(&error);
  return text;
}

std::string UsableEntryName(zip* archive, std::uint64_t index) {
  const char* stored = zip_get_name(archive, index, ZIP_FL_ENC_STRICT);
  if (stored == nullptr) return {};
  std::string name = stored;
  for (char& c : name)
    if (c == '\\') c = '/';
  // Tested after the backslashes are turned, so "maps\" is also recognised as a folder.
  if (name.empty() || name.back() == '/' || !IsSafeEntryName(name)) return {};
  return name;
}

std::uint64_t ExtractZipEntry(zip* archive, const std::string& archiveName, std::uint64_t index,
                              const std::string& name, const std::string& baseDir, std::uint64_t budget,
                              std::uint64_t limit) {
  zip_stat_t stat;
  zip_stat_init(&stat);
  if (zip_stat_index(archive, index, 0, &stat) != 0 || (stat.valid & ZIP_STAT_SIZE) == 0)
    RaiseExtractError(archiveName, name, zip_strerror(archive));
  const std::uint64_t declared = stat.size;
  // budget shrinks as an extraction goes on while limit stays fixed, which picks the message. With
  // limit 4 GiB and budget 1 GiB, a 5 GiB entry is too large by itself, but a 2 GiB one only
  // exceeds the total.
  if (declared > budget)
    RaiseExtractError(archiveName, name,
                      declared > limit ? "it is larger than " + LimitText(limit)
                                       : "the extraction would write more than " + LimitText(limit) + " in all");

  const std::string target = baseDir + name;
  std::error_code ec;
  std::filesystem::create_directories(std::filesystem::path(target).parent_path(), ec);
  if (ec) RaiseExtractError(archiveName, name, "cannot create its folder: " + ec.message());

  TPendingFile out(target);
  if (!out.IsOpen()) RaiseExtractError(archiveName, name, std::strerror(errno));

  std::unique_ptr<zip_file_t, TZipFileCloser> in(zip_fopen_index(archive, index, 0));
  if (!in) RaiseExtractError(archiveName, name, zip_strerror(archive));
  std::vector<char> buffer(64 * 1024);
  std::uint64_t written = 0;
  for (;;) {
    const zip_int64_t got = zip_fread(in.get(), buffer.data(), buffer.size());
    if (got < 0) RaiseExtractError(archiveName, name, zip_file_strerror(in.get()));
    if (got == 0) break;
    // written never exceeds declared, so the unsigned subtraction can't wrap. With 100000 declared
    // and 65536 written, a further read may bring at most 34464 bytes.
    if (static_cast<std::uint64_t>(got) > declared - written)
      RaiseExtractError(archiveName, name, "it holds more data than it declares");
    if (!out.Write(buffer.data(), static_cast<std::size_t>(got)))
      RaiseExtractError(archiveName, name, std::strerror(errno));
    written += static_cast<std::uint64_t>(got);
  }
  const mode_t mode = IsReadOnly(archive, index) ? 0444 : 0644;
  if (!out.Commit(mode)) RaiseExtractError(archiveName, name, std::strerror(errno));
  return written;
}
