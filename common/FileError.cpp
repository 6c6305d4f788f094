/*
 * Throws a std::runtime_error naming the file and the reason; the overload taking an error number
 * looks up the system's text and passes it on.
 */
#include "common/FileError.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

void RaiseFileError(const char* action, const std::string& path, int error) {
  RaiseFileError(action, path, std::system_category().message(error));
}

void RaiseFileError(const char* action, const std::string& path, const std::string& reason) {
  // With an error code, a failed lookup does not throw in place of the file's own error; the path
  // is then shown as given.
  std::error_code ec;
  std::filesystem::path full = std::filesystem::absolute(path, ec);
  if (ec) full = path;
  throw std::runtime_error(std::string("Cannot ") + action + " file \"" + full.string() + "\". " + reason);
}
