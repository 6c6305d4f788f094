/*
 * Gives tests a folder of their own, plain file reading and writing, and a file size limit. The
 * limit and the signal handler belong to the whole process, so TFileSizeLimit objects must end in
 * reverse order of their creation.
 */
#include "tests/support/TempDir.h"

#include <fstream>
#include <random>
#include <sstream>
#include <stdexcept>

TTempDir::TTempDir() {
  std::random_device rd;
  const auto base = std::filesystem::temp_directory_path();
  for (int attempt = 0; attempt < 100; ++attempt) {
    auto candidate = base / ("pelorim-test-" + std::to_string(rd()));
    // Returns false when the folder already exists, so another's folder is not taken over and a
    // new number is tried.
    if (std::filesystem::create_directory(candidate)) {
      FPath = candidate;
      return;
    }
  }
  throw std::runtime_error("cannot create a temporary folder");
}

TTempDir::~TTempDir() {
  std::error_code ec;
  std::filesystem::remove_all(FPath, ec);
}

std::string TTempDir::WriteFile(const std::string& relative, const std::string& bytes) const {
  const auto path = FPath / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream out(path, std::ios::binary);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path.string();
}

std::string ReadFileBytes(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

TFileSizeLimit::TFileSizeLimit(rlim_t bytes) {
  if (getrlimit(RLIMIT_FSIZE, &FOld) != 0) throw std::runtime_error("cannot read the file size limit");
  // Only the soft limit is lowered; keeping the hard one lets the destructor raise it again
  // without privileges.
  rlimit small = FOld;
  small.rlim_cur = bytes;
  FOldHandler = std::signal(SIGXFSZ, SIG_IGN);
  if (setrlimit(RLIMIT_FSIZE, &small) != 0) throw std::runtime_error("cannot set the file size limit");
}

TFileSizeLimit::~TFileSizeLimit() {
  setrlimit(RLIMIT_FSIZE, &FOld);
  std::signal(SIGXFSZ, FOldHandler);
}
