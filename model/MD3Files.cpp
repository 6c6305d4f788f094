#include "model/MD3Files.h"

#include <cerrno>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include <fcntl.h>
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

// The permissions the written file gets: those of the file it replaces, so a
// save changes the model and nothing else about the file; for a new file the
// usual ones (what the process' file mode mask allows of read and write for all).
mode_t ModeFor(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) return info.st_mode & 07777;
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

} // namespace

TMD3Writer::TMD3Writer(const std::string& path) : FPath(path), FTemporary(path + ".XXXXXX") {
  const mode_t mode = ModeFor(path);
  FHandle = ::mkostemp(FTemporary.data(), O_CLOEXEC);
  if (FHandle < 0) RaiseFileError("create", path, errno);
  if (::fchmod(FHandle, mode) != 0) {
    const int error = errno;
    ::close(FHandle);
    ::unlink(FTemporary.c_str());
    RaiseFileError("create", path, error);
  }
}

TMD3Writer::~TMD3Writer() {
  if (FHandle >= 0) ::close(FHandle);
  if (!FCommitted) ::unlink(FTemporary.c_str());
}

void TMD3Writer::Write(const void* data, uint64_t bytes) {
  const auto* in = static_cast<const char*>(data);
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
  // On the disk before it takes the old file's place: a crash right after the
  // rename must not leave an empty model behind.
  if (::fsync(FHandle) != 0) RaiseFileError("write", FPath, errno);
  const int closed = ::close(FHandle);
  FHandle = -1;
  if (closed != 0) RaiseFileError("write", FPath, errno);
  if (::rename(FTemporary.c_str(), FPath.c_str()) != 0) RaiseFileError("write", FPath, errno);
  FCommitted = true;
}
