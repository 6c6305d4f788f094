#pragma once
// The model unit's file access: the bounds-checked reader the loader and the
// tag import read through, the writer that replaces a file only once all of
// it is written, and the messages of the errors they raise.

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
  int FHandle = -1;
  uint64_t FSize = 0;
  uint64_t FUnclaimed = 0;
};

// A file being written: the bytes go to a new file beside path, which takes
// path's place in one step on Commit. Until then an existing file at path
// stays as it was, and a writer that is not committed removes its file.
class TMD3Writer {
public:
  // Raises the create error when the file beside path cannot be made.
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
  // Puts the written file in path's place.
  void Commit();

private:
  std::string FPath;
  std::string FTemporary;
  int FHandle = -1;
  bool FCommitted = false;
};
