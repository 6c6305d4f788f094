#include "common/FileError.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

void RaiseFileOpenError(const std::string& path, int error) {
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) full = path;
  throw std::runtime_error("Cannot open file \"" + full.string() + "\". " +
                           std::system_category().message(error));
}
