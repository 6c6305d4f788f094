#include "model/MD3Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// Reading

TMD3Reader::TMD3Reader(const std::string& path) {
  // Opened without waiting, so that a named pipe or a device cannot block
  // the program here; only a regular file is read.
  FHandle = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (FHandle < 0) RaiseFileError("open", path, errno);
  struct stat info {};
  std::string reason;
  if (::fstat(FHandle, &info) != 0)
    reason = std::system_category().message(errno);
  else if (S_ISDIR(info.st_mode))
    reason = std::system_category().message(EISDIR);
  else if (!S_ISREG(info.st_mode))
    reason = "Not a regular file";
  if (!reason.empty()) {
    ::close(FHandle);
    RaiseFileError("open", path, reason);
  }
  FSize = static_cast<uint64_t>(info.st_size);
  FUnclaimed = FSize;
  if (FSize > 0 && FSize <= kWholeFileLimit) {
    std::vector<char> whole(static_cast<std::size_t>(FSize));
    // A file that changed size meanwhile is read section by section instead.
    if (ReadAt(0, whole.data(), FSize)) FWhole = std::move(whole);
  }
}

TMD3Reader::~TMD3Reader() {
  ::close(FHandle);
}

bool TMD3Reader::Claim(uint64_t position, uint64_t count, uint64_t recordSize) {
  if (count == 0) return true;
  if (position > FSize || count > (FSize - position) / recordSize) return false;
  const uint64_t bytes = count * recordSize;
  if (bytes > FUnclaimed) return false;
  FUnclaimed -= bytes;
  return true;
}

bool TMD3Reader::ReadAt(uint64_t position, void* destination, uint64_t bytes) {
  auto* out = static_cast<char*>(destination);
  if (bytes == 0) return true; // an empty section reads nothing, wherever it points
  if (!FWhole.empty()) {
    if (position > FWhole.size() || bytes > FWhole.size() - position) return false;
    std::memcpy(out, FWhole.data() + position, static_cast<std::size_t>(bytes));
    return true;
  }
  while (bytes > 0) {
    const ssize_t got = ::pread(FHandle, out, bytes, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    out += got;
    position += static_cast<uint64_t>(got);
    bytes -= static_cast<uint64_t>(got);
  }
  return true;
}

// ---------------------------------------------------------------------------
// Writing

namespace {

// The temporary file is the target's name (cut where the two together would
// be longer than a file name may be) with this, the X's made unique.
constexpr char kTemporarySuffix[] = ".XXXXXX";
constexpr std::size_t kLongestName = NAME_MAX;
// Links on the way to a file, as many as the system itself follows.
constexpr int kMostLinks = 40;

// The file path leads to: each symbolic link followed, relative ones from
// their own folder. A link to nothing gives the path the file is made at.
std::string FollowLinks(const std::string& path) {
  std::filesystem::path current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current.string();
    std::error_code error;
    const std::filesystem::path target = std::filesystem::read_symlink(current, error);
    if (error) RaiseFileError("create", path, error.value());
    current = current.parent_path() / target; // an absolute target replaces the folder
  }
  RaiseFileError("create", path, ELOOP);
}

std::string TemporaryName(const std::string& target) {
  const std::filesystem::path full(target);
  std::string name = full.filename().string();
  name.resize(std::min(name.size(), kLongestName - (sizeof kTemporarySuffix - 1)));
  return (full.parent_path() / (name + kTemporarySuffix)).string();
}

// The new file takes the old one's owner where the user may give it (or at
// least its group), then its permission bits, which a change of owner clears
// in part; a file where there was none the usual bits (what the process'
// file mode mask allows of read and write for all). 0, or the error.
int GiveAttributes(int handle, const struct stat* old) {
  mode_t mode = 0;
  if (old != nullptr) {
    if (::fchown(handle, old->st_uid, old->st_gid) != 0) (void)::fchown(handle, static_cast<uid_t>(-1), old->st_gid);
    mode = old->st_mode & 07777;
  } else {
    const mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  return ::fchmod(handle, mode) == 0 ? 0 : errno;
}

} // namespace

TMD3Writer::TMD3Writer(const std::string& path) : FPath(path), FTarget(FollowLinks(path)) {
  struct stat info {};
  const bool exists = ::stat(FTarget.c_str(), &info) == 0;
  if (exists && S_ISDIR(info.st_mode)) RaiseFileError("create", FPath, EISDIR);
  if (exists && !S_ISREG(info.st_mode)) {
    OpenDirect();
    return;
  }
  FTemporary = TemporaryName(FTarget);
  FHandle = ::mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FHandle < 0) {
    const int error = errno;
    if (exists && (error == EACCES || error == EPERM) && OpenInPlace()) return;
    RaiseFileError("create", FPath, error);
  }
  if (const int error = GiveAttributes(FHandle, exists ? &info : nullptr); error != 0) {
    ::close(FHandle);
    ::unlink(FTemporary.c_str());
    RaiseFileError("create", FPath, error);
  }
}

bool TMD3Writer::OpenInPlace() {
  const int handle = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  struct stat info {};
  if (handle < 0) return false;
  if (::fstat(handle, &info) != 0 || !S_ISREG(info.st_mode)) {
    ::close(handle);
    return false;
  }
  FHandle = handle;
  FMode = TMode::InPlace;
  return true;
}

void TMD3Writer::OpenDirect() {
  // Without waiting: a named pipe that nobody reads is an error, not a
  // program that hangs. Once open, writes wait as usual.
  FHandle = ::open(FTarget.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (FHandle < 0) RaiseFileError("create", FPath, errno);
  const int flags = ::fcntl(FHandle, F_GETFL);
  if (flags < 0 || ::fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) != 0) {
    const int error = errno;
    ::close(FHandle);
    RaiseFileError("create", FPath, error);
  }
  FMode = TMode::Direct;
}

TMD3Writer::~TMD3Writer() {
  if (FHandle >= 0) ::close(FHandle);
  if (FMode == TMode::Replace && !FCommitted) ::unlink(FTemporary.c_str());
}

void TMD3Writer::Write(const void* data, uint64_t bytes) {
  const auto* in = static_cast<const char*>(data);
  if (FMode != TMode::InPlace) {
    WriteAll(in, bytes);
    return;
  }
  try {
    FBytes.append(in, bytes);
  } catch (const std::bad_alloc&) {
    RaiseFileError("write", FPath, ENOMEM);
  } catch (const std::length_error&) {
    RaiseFileError("write", FPath, ENOMEM);
  }
}

void TMD3Writer::WriteAll(const char* in, uint64_t bytes) {
  while (bytes > 0) {
    const ssize_t put = ::write(FHandle, in, bytes);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) RaiseFileError("write", FPath, errno);
    if (put == 0) RaiseFileError("write", FPath, ENOSPC);
    in += put;
    bytes -= static_cast<uint64_t>(put);
  }
}

void TMD3Writer::Commit() {
  if (FMode == TMode::InPlace) CommitInPlace();
  // On the disk before it takes the old file's place: a crash right after the
  // rename must not leave an empty model behind. A device or a pipe keeps
  // no file to sync.
  if (FMode != TMode::Direct && ::fsync(FHandle) != 0) RaiseFileError("write", FPath, errno);
  const int closed = ::close(FHandle);
  FHandle = -1;
  if (closed != 0) RaiseFileError("write", FPath, errno);
  if (FMode == TMode::Replace && ::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    RaiseFileError("write", FPath, errno);
  FCommitted = true;
}

// The one way that changes the old file before all is written: the space is
// reserved first, so a full disk or a file-size limit leaves it as it was.
void TMD3Writer::CommitInPlace() {
  struct stat info {};
  if (::fstat(FHandle, &info) != 0) RaiseFileError("write", FPath, errno);
  const auto size = static_cast<off_t>(FBytes.size());
  const int reserved = FBytes.empty() ? 0 : ::posix_fallocate(FHandle, 0, size);
  // A file system that cannot reserve is written all the same.
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    (void)::ftruncate(FHandle, info.st_size); // reserving may have lengthened it
    RaiseFileError("write", FPath, reserved);
  }
  WriteAll(FBytes.data(), FBytes.size());
  if (::ftruncate(FHandle, size) != 0) RaiseFileError("write", FPath, errno);
}
