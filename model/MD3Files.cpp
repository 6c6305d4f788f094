#include "model/MD3Files.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <new>
#include <optional>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>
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
// The new bytes are copied into an old file in pieces of this size.
constexpr std::size_t kCopyPiece = 1 << 20;
// Why a link to nothing is not written through, as `cp` refuses it.
constexpr char kDanglingLink[] = "Not writing through a dangling symbolic link";

// The file path leads to: each symbolic link followed, relative ones from
// their own folder.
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

// The names of a file's extended attributes; none where the file system
// keeps none; nullopt when they cannot be read.
std::optional<std::vector<std::string>> AttributeNames(int handle) {
  for (;;) {
    const ssize_t size = ::flistxattr(handle, nullptr, 0);
    if (size < 0) return errno == ENOTSUP ? std::optional(std::vector<std::string>()) : std::nullopt;
    std::string list(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::flistxattr(handle, list.data(), list.size());
    if (got < 0 && errno == ERANGE) continue; // an attribute came meanwhile
    if (got < 0) return std::nullopt;
    std::vector<std::string> names;
    for (std::size_t at = 0; at < static_cast<std::size_t>(got);) {
      names.emplace_back(list.c_str() + at);
      at += names.back().size() + 1;
    }
    return names;
  }
}

std::optional<std::string> AttributeValue(int handle, const std::string& name) {
  for (;;) {
    const ssize_t size = ::fgetxattr(handle, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    std::string value(static_cast<std::size_t>(size), '\0');
    const ssize_t got = ::fgetxattr(handle, name.c_str(), value.data(), value.size());
    if (got < 0 && errno == ERANGE) continue;
    if (got < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(got));
    return value;
  }
}

// Gives the new file exactly the old one's extended attributes (user
// attributes, ACLs, ...): those the folder gave it and the old file lacks go.
// False when one cannot be given (a security label, a trusted attribute).
bool CopyAttributes(int from, int to) {
  const auto names = AttributeNames(from);
  const auto present = AttributeNames(to);
  if (!names || !present) return false;
  for (const std::string& name : *present)
    if (std::find(names->begin(), names->end(), name) == names->end() && ::fremovexattr(to, name.c_str()) != 0)
      return false;
  for (const std::string& name : *names) {
    const auto value = AttributeValue(from, name);
    if (!value) return false;
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0 && AttributeValue(to, name) != value)
      return false;
  }
  return true;
}

// The new file takes the old one's owner and group, extended attributes and
// permission bits (last: a change of owner clears some of them). False when
// the user may not give it all of these.
bool GiveAttributes(int handle, int old, const struct stat& info) {
  bool given = ::fchown(handle, info.st_uid, info.st_gid) == 0;
  given = CopyAttributes(old, handle) && given;
  return ::fchmod(handle, info.st_mode & 07777) == 0 && given;
}

// The bits a new file gets: what the process' file mode mask allows of read
// and write for all.
int GiveNewFileMode(int handle) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return ::fchmod(handle, 0666 & ~mask) == 0 ? 0 : errno;
}

// Writes bytes at position; 0, or the error. written grows by what was written.
int WriteAt(int handle, const char* data, uint64_t bytes, uint64_t position, uint64_t& written) {
  while (bytes > 0) {
    const ssize_t put = ::pwrite(handle, data, bytes, static_cast<off_t>(position));
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) return errno;
    if (put == 0) return ENOSPC;
    data += put;
    position += static_cast<uint64_t>(put);
    bytes -= static_cast<uint64_t>(put);
    written += static_cast<uint64_t>(put);
  }
  return 0;
}

// Reads bytes at position; 0, or the error (a short file is EIO).
int ReadAt(int handle, char* data, uint64_t bytes, uint64_t position) {
  while (bytes > 0) {
    const ssize_t got = ::pread(handle, data, bytes, static_cast<off_t>(position));
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return errno;
    if (got == 0) return EIO;
    data += got;
    position += static_cast<uint64_t>(got);
    bytes -= static_cast<uint64_t>(got);
  }
  return 0;
}

} // namespace

TMD3Writer::TMD3Writer(const std::string& path) : FPath(path), FTarget(path) {
  try {
    Open();
  } catch (...) {
    Release(); // a constructor that fails has no destructor run
    throw;
  }
}

void TMD3Writer::Open() {
  // Followed by the system, which knows links such as /proc/self/fd/1 that
  // name a pipe rather than a path.
  struct stat info {};
  if (::stat(FPath.c_str(), &info) != 0) {
    const int error = errno;
    struct stat link {};
    if (error == ENOENT && ::lstat(FPath.c_str(), &link) == 0 && S_ISLNK(link.st_mode))
      RaiseFileError("create", FPath, kDanglingLink);
    if (error != ENOENT) RaiseFileError("create", FPath, error);
    if (!MakeTemporary()) RaiseFileError("create", FPath, errno);
    if (const int failed = GiveNewFileMode(FHandle); failed != 0) RaiseFileError("create", FPath, failed);
    return;
  }
  if (S_ISDIR(info.st_mode)) RaiseFileError("create", FPath, EISDIR);
  if (S_ISREG(info.st_mode))
    OpenExisting(info);
  else
    OpenDirect();
}

bool TMD3Writer::MakeTemporary() {
  std::string name = TemporaryName(FTarget);
  FHandle = ::mkostemp(name.data(), O_CLOEXEC);
  if (FHandle < 0) return false;
  FTemporary = std::move(name);
  return true;
}

void TMD3Writer::OpenExisting(const struct stat& existing) {
  FTarget = FollowLinks(FPath);
  // A link only the system can follow (the /proc/self/fd name of a file that
  // has no other name left) is written through, in place.
  struct stat reached {};
  const bool named = ::stat(FTarget.c_str(), &reached) == 0 && reached.st_dev == existing.st_dev &&
                     reached.st_ino == existing.st_ino;
  if (!named) FTarget = FPath;
  // Opened for writing as `cp` opens it, so that a file the user may not
  // write is refused; for reading too, to keep its bytes while it is rewritten.
  constexpr int kFlags = O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
  FTargetHandle = ::open(FTarget.c_str(), O_RDWR | kFlags);
  if (FTargetHandle < 0 && errno == EACCES) FTargetHandle = ::open(FTarget.c_str(), O_WRONLY | kFlags);
  if (FTargetHandle < 0) RaiseFileError("create", FPath, errno);

  bool inPlace = !named || existing.st_nlink > 1;
  if (named) {
    if (!MakeTemporary()) {
      if (errno != EACCES && errno != EPERM) RaiseFileError("create", FPath, errno);
      inPlace = true; // a folder the user may not write
    } else if (!GiveAttributes(FHandle, FTargetHandle, existing)) {
      inPlace = true;
    }
  }
  if (!inPlace) {
    ::close(FTargetHandle);
    FTargetHandle = -1;
    return;
  }
  // Rewriting in place keeps the old bytes to put back, so it must read them.
  if ((::fcntl(FTargetHandle, F_GETFL) & O_ACCMODE) != O_RDWR) RaiseFileError("create", FPath, EACCES);
  FMode = TMode::InPlace;
}

void TMD3Writer::OpenDirect() {
  // Without waiting: a named pipe that nobody reads is an error, not a
  // program that hangs. Once open, writes wait as usual.
  FHandle = ::open(FPath.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (FHandle < 0) RaiseFileError("create", FPath, errno);
  const int flags = ::fcntl(FHandle, F_GETFL);
  if (flags < 0 || ::fcntl(FHandle, F_SETFL, flags & ~O_NONBLOCK) != 0) RaiseFileError("create", FPath, errno);
  FMode = TMode::Direct;
}

TMD3Writer::~TMD3Writer() {
  Release();
}

void TMD3Writer::Release() {
  if (FHandle >= 0) ::close(FHandle);
  if (FTargetHandle >= 0) ::close(FTargetHandle);
  FHandle = FTargetHandle = -1;
  if (!FTemporary.empty() && !(FMode == TMode::Replace && FCommitted)) ::unlink(FTemporary.c_str());
  FTemporary.clear();
}

void TMD3Writer::Write(const void* data, uint64_t bytes) {
  const auto* in = static_cast<const char*>(data);
  if (FHandle >= 0) {
    WriteAll(FHandle, in, bytes);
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

void TMD3Writer::WriteAll(int handle, const char* in, uint64_t bytes) {
  while (bytes > 0) {
    const ssize_t put = ::write(handle, in, bytes);
    if (put < 0 && errno == EINTR) continue;
    if (put < 0) RaiseFileError("write", FPath, errno);
    if (put == 0) RaiseFileError("write", FPath, ENOSPC);
    in += put;
    bytes -= static_cast<uint64_t>(put);
  }
}

void TMD3Writer::Commit() {
  // On the disk before it takes the old file's place or is copied into it: a
  // crash right after must not leave an empty model behind. A device or a
  // pipe keeps no file to sync.
  if (FMode != TMode::Direct && FHandle >= 0 && ::fsync(FHandle) != 0) RaiseFileError("write", FPath, errno);
  if (FMode == TMode::InPlace) CommitInPlace();
  const int closed = FHandle >= 0 ? ::close(FHandle) : 0;
  FHandle = -1;
  if (closed != 0) RaiseFileError("write", FPath, errno);
  if (FMode == TMode::Replace && ::rename(FTemporary.c_str(), FTarget.c_str()) != 0)
    RaiseFileError("write", FPath, errno);
  FCommitted = true;
}

// The one way that changes the old file: its bytes are kept first and put
// back should the rewrite stop part-way, and the space is reserved first, so
// a full disk or a file-size limit mostly stops it before it starts.
void TMD3Writer::CommitInPlace() {
  struct stat info {};
  if (::fstat(FTargetHandle, &info) != 0) RaiseFileError("write", FPath, errno);
  uint64_t size = FBytes.size();
  if (FHandle >= 0) {
    struct stat written {};
    if (::fstat(FHandle, &written) != 0) RaiseFileError("write", FPath, errno);
    size = static_cast<uint64_t>(written.st_size);
  }
  std::string old;
  try {
    old.resize(static_cast<std::size_t>(info.st_size));
  } catch (const std::exception&) {
    RaiseFileError("write", FPath, ENOMEM);
  }
  if (const int error = ReadAt(FTargetHandle, old.data(), old.size(), 0); error != 0)
    RaiseFileError("write", FPath, error);

  const int reserved = size == 0 ? 0 : ::posix_fallocate(FTargetHandle, 0, static_cast<off_t>(size));
  // A file system that cannot reserve is written all the same.
  if (reserved != 0 && reserved != EOPNOTSUPP && reserved != EINVAL) {
    (void)::ftruncate(FTargetHandle, info.st_size); // reserving may have lengthened it
    RaiseFileError("write", FPath, reserved);
  }
  uint64_t written = 0;
  int error = CopyNewBytes(size, written);
  if (error == 0 && ::ftruncate(FTargetHandle, static_cast<off_t>(size)) != 0) error = errno;
  if (error == 0 && ::fsync(FTargetHandle) != 0) error = errno;
  if (error != 0) {
    // Only the bytes written over need to come back; the length, too.
    uint64_t restored = 0;
    (void)WriteAt(FTargetHandle, old.data(), std::min<uint64_t>(written, old.size()), 0, restored);
    (void)::ftruncate(FTargetHandle, info.st_size);
    (void)::fsync(FTargetHandle);
    RaiseFileError("write", FPath, error);
  }
  const int closed = ::close(FTargetHandle);
  FTargetHandle = -1;
  if (closed != 0) RaiseFileError("write", FPath, errno);
}

// The new bytes, from memory or from the new file, into the old file from
// its start; 0, or the error. written: how many were written.
int TMD3Writer::CopyNewBytes(uint64_t size, uint64_t& written) {
  if (FHandle < 0) return WriteAt(FTargetHandle, FBytes.data(), size, 0, written);
  std::vector<char> piece(std::min<uint64_t>(size, kCopyPiece));
  for (uint64_t at = 0; at < size;) {
    const uint64_t bytes = std::min<uint64_t>(size - at, piece.size());
    if (const int error = ReadAt(FHandle, piece.data(), bytes, at); error != 0) return error;
    if (const int error = WriteAt(FTargetHandle, piece.data(), bytes, at, written); error != 0) return error;
    at += bytes;
  }
  return 0;
}
