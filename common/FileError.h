#pragma once
// The errors raised when a file cannot be opened, created or written. Their
// text names the file by its absolute path and gives the reason:
//   Cannot open file "/full/path". No such file or directory

#include <string>

// action: "open", "create" or "write"; reason: the system's text for error.
[[noreturn]] void RaiseFileError(const char* action, const std::string& path, int error);
[[noreturn]] void RaiseFileError(const char* action, const std::string& path, const std::string& reason);
