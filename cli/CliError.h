#pragma once
// The one way a pelorim-cli command fails: it throws a TCliError, and main
// says it ("pelorim-cli COMMAND: message", the command's usage after a
// wrong argument) and ends with its exit code.

#include <exception>
#include <stdexcept>
#include <string>

// The exit codes every command keeps to.
inline constexpr int kExitDone = 0;
// The model is no valid MD3 file (or, for a whole game, some model could not
// be drawn).
inline constexpr int kExitInvalidModel = 1;
// A usage, file, archive or OpenGL error.
inline constexpr int kExitError = 2;
// The check or --strict found what it looks for.
inline constexpr int kExitProblems = 3;

// How main says an error.
enum class ECliErrorShown {
  Prefixed,  // "pelorim-cli COMMAND: message"
  WithUsage, // the same, then the command's usage
  AsIs,      // the message alone: a file or model error that names its file
};

class TCliError : public std::runtime_error {
public:
  TCliError(int code, const std::string& message, ECliErrorShown shown = ECliErrorShown::Prefixed)
      : std::runtime_error(message), Code(code), Shown(shown) {}
  int Code;
  ECliErrorShown Shown;
};

// A wrong argument: exit code 2 with the command's usage.
[[noreturn]] inline void UsageError(const std::string& message) {
  throw TCliError(kExitError, message, ECliErrorShown::WithUsage);
}

// Any failure as this program's error, its text passed through show (which
// writes a session's private folder as "tmp/"); a TCliError keeps its code
// and the way it is said, anything else is an error of exit code 2.
template <class TShow>
TCliError ShownError(const std::exception& e, const TShow& show) {
  if (const auto* known = dynamic_cast<const TCliError*>(&e)) return TCliError(known->Code, show(known->what()), known->Shown);
  return TCliError(kExitError, show(e.what()));
}
