#pragma once
// The error raised when a file that should be read cannot be opened. Its text
// names the file by its absolute path and gives the system's reason:
//   Cannot open file "/full/path". No such file or directory

#include <string>

[[noreturn]] void RaiseFileOpenError(const std::string& path, int error);
