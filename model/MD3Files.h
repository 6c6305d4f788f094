#pragma once
// The model unit's file access: the bounds-checked reader the loader and the
// tag import read through, the writer that saves a file as `cp` would, never
// leaving half of it, and the messages of the errors they raise.

#include "common/FileError.h"

#include <cstdint>
#include <string>
#include <vector>


// A file open for reading: block reads at absolute positions, and the check
// that every section fits in the file before its array is sized.
class TMD3Reader {
public:
  // Raises the open error when the file cannot be opened or is a folder.
  explicit TMD3Reader(const std::string& path);
  ~TMD3Reader();
  TMD3Reader(const TMD3Reader&) = delete;
  TMD3Reader& operator=(const TMD3Reader&) = delete;

  uint64_t Size() const { return FSize; }

  // True when count records of recordSize bytes at position lie inside the
  // file and, together with the sections claimed before, take no more bytes
  // than the file holds. Sections of a model never share bytes, so this bounds
  // what a load allocates by the file's size, whatever the counts claim. An
  // empty section reads nothing, so where its offset points does not matter.
  bool Claim(uint64_t position, uint64_t count, uint64_t recordSize);

  // Reads exactly bytes bytes at position; false on a short read (what was
  // read before it stays in destination).
  bool ReadAt(uint64_t position, void* destination, uint64_t bytes);

  // Claims and reads count records into a vector sized to hold them.
  template <typename T>
  bool ReadBlock(uint64_t position, uint64_t count, std::vector<T>& records) {
    if (!Claim(position, count, sizeof(T))) return false;
    records.resize(static_cast<std::size_t>(count));
    return ReadAt(position, records.data(), count * sizeof(T));
  }

private:
  // A file up to this size is read whole with one read when it is opened, and
  // its sections are copied out of memory: a model of many small sections
  // would otherwise cost one system call each.
  static constexpr uint64_t kWholeFileLimit = 1 << 20;

  int FHandle = -1;
  uint64_t FSize = 0;
  uint64_t FUnclaimed = 0;
  std::vector<char> FWhole; // the file's bytes when it was read whole
};

// A file being written, as `cp` writes one. Where its bytes go depends on
// what path is, after following symbolic links (a link stays a link; its
// file is written; a link to nothing is refused):
// - nothing yet: a new file beside it, which takes its place in one step on
//   Commit; a writer that is not committed removes it.
// - a regular file: refused when the user may not write it. Otherwise the
//   bytes go to a new file beside it, which on Commit is synced and then
//   takes the old file's place, with its owner, group, permission bits and
//   extended attributes (ACLs among them). Where that would change the file
//   for someone - it has other names (hard links), the new file cannot get
//   all of those attributes (another user's file, a sticky shared folder),
//   or no new file can be made in the folder - the old file is rewritten in
//   place instead, from the complete, synced new file (or, without one, from
//   memory): its bytes are copied first and put back should the rewrite stop
//   part-way, so it holds either the old model or the new one.
// - anything else that takes bytes (a device, a named pipe, a pipe named
//   through /proc/self/fd or /dev/stdout): itself, written directly; nothing
//   is made, renamed or removed.
class TMD3Writer {
public:
  // Raises the create error of path when it cannot be written in any of
  // these ways (a folder, a missing folder, a pipe nobody reads, ...).
  explicit TMD3Writer(const std::string& path);
  ~TMD3Writer();
  TMD3Writer(const TMD3Writer&) = delete;
  TMD3Writer& operator=(const TMD3Writer&) = delete;

  // Each raises the write error of path when the bytes cannot be written.
  void Write(const void* data, uint64_t bytes);
  template <typename T>
  void WriteBlock(const std::vector<T>& records) {
    Write(records.data(), records.size() * sizeof(T));
  }
  // Puts the written bytes in path's place.
  void Commit();

private:
  enum class TMode { Replace, InPlace, Direct };
  void Open();
  void Release();
  void OpenExisting(const struct stat& existing);
  void OpenDirect();
  bool MakeTemporary();
  void WriteAll(int handle, const char* data, uint64_t bytes);
  void CommitInPlace();
  int CopyNewBytes(uint64_t size, uint64_t& written);

  std::string FPath;      // as given: the errors name it
  std::string FTarget;    // the file path leads to
  std::string FTemporary; // the new file beside FTarget, when one was made
  TMode FMode = TMode::Replace;
  int FHandle = -1;       // where Write puts the bytes: the new file, or the device or pipe
  int FTargetHandle = -1; // InPlace: the old file
  std::string FBytes;     // InPlace without a new file: the whole file, until Commit
  bool FCommitted = false;
};
