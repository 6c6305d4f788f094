#pragma once
// Files for the fuzz targets whose readers take a path: the input lives in
// memory (or on tmpfs), so a target runs thousands of inputs a second and
// never wears the disk.

#include <cstddef>
#include <cstdint>
#include <string>

// A file in memory (memfd_create). Path() opens like a file on disk
// ("/proc/self/fd/N"), as a regular file of exactly the bytes last assigned.
class TMemoryFile {
public:
  explicit TMemoryFile(const char* name);
  ~TMemoryFile();
  TMemoryFile(const TMemoryFile&) = delete;
  TMemoryFile& operator=(const TMemoryFile&) = delete;

  // Replaces the file's contents with size bytes of data.
  void Assign(const uint8_t* data, std::size_t size);
  const std::string& Path() const { return FPath; }

private:
  int FHandle = -1;
  std::string FPath;
};

// A fresh folder on tmpfs (/dev/shm, else the system's temporary folder),
// removed with everything in it when the object goes away.
class TScratchFolder {
public:
  TScratchFolder();
  ~TScratchFolder();
  TScratchFolder(const TScratchFolder&) = delete;
  TScratchFolder& operator=(const TScratchFolder&) = delete;

  // The folder, with a final "/".
  const std::string& Dir() const { return FDir; }
  // Removes everything inside the folder.
  void Empty() const;

private:
  std::string FDir;
};
