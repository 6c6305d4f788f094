/*
 * Gives path-taking readers a memory file or a temporary folder to open, and turns a broken rule
 * into an abort. Both constructors end the process through Violated when memfd_create or mkdtemp
 * fails, so the other methods use FHandle and FDir unchecked. Removing folder contents ignores
 * errors.
 */
#include "fuzz/FuzzFiles.h"
#include "fuzz/FuzzTarget.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <sys/mman.h>
#include <unistd.h>

namespace fs = std::filesystem;

void Violated(const char* rule) {
  std::fprintf(stderr, "fuzz target: %s\n", rule);
  std::abort();
}

TMemoryFile::TMemoryFile(const char* name) {
  FHandle = memfd_create(name, MFD_CLOEXEC);
  if (FHandle < 0) Violated("no in-memory file");
  FPath = "/proc/self/fd/" + std::to_string(FHandle);
}

TMemoryFile::~TMemoryFile() {
  close(FHandle);
}

// Emptying first keeps a long input's tail from outliving a shorter one. pwrite may stop early:
// with 6 of 10 bytes written, the next pass writes 4 at offset 6.
void TMemoryFile::Assign(const uint8_t* data, std::size_t size) {
  if (ftruncate(FHandle, 0) != 0) Violated("cannot empty the in-memory file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t written = pwrite(FHandle, data + done, size - done, static_cast<off_t>(done));
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) Violated("cannot fill the in-memory file");
    done += static_cast<std::size_t>(written);
  }
}

TScratchFolder::TScratchFolder() {
  std::error_code error;
  const fs::path base = fs::is_directory("/dev/shm", error) ? fs::path("/dev/shm") : fs::temp_directory_path();
  std::string pattern = (base / "pelorim-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) Violated("no scratch folder");
  FDir = pattern + "/";
}

TScratchFolder::~TScratchFolder() {
  std::error_code error;
  fs::remove_all(FDir, error);
}

void TScratchFolder::Empty() const {
  std::error_code error;
  for (const fs::directory_entry& entry : fs::directory_iterator(FDir, error)) fs::remove_all(entry.path(), error);
}
