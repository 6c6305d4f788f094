#include "cli/CliError.h"
#include "cli/Commands.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

struct TCommand {
  const char* Name;
  int (*Run)(const std::vector<std::string>& args);
  std::string (*Usage)();
};

const TCommand kCommands[] = {
    {"info", RunInfo, InfoUsage},
    {"list", RunList, ListUsage},
    {"shot", RunShot, ShotUsage},
    {"shaders", RunShaders, ShadersUsage},
    {"materials", RunMaterials, MaterialsUsage},
    {"check", RunCheck, CheckUsage},
    {"edit", RunEdit, EditUsage},
    {"thumbnail", RunThumbnail, ThumbnailUsage},
    {"export", RunExport, ExportUsage},
    {"player", RunPlayer, PlayerUsage},
};

// Every command with all of its options, each as its own --help gives them.
void PrintUsage(std::ostream& out) {
  out << "usage: pelorim-cli COMMAND [OPTIONS...]\nCommands:";
  for (const TCommand& command : kCommands) out << " " << command.Name;
  out << "\npelorim-cli COMMAND --help shows one command's options; all of them follow.\n";
  for (const TCommand& command : kCommands) out << "\n" << command.Usage();
}

bool IsHelp(const std::string& arg) { return arg == "--help" || arg == "-h"; }

// Runs the command and says its failure, the one place that does: the exit
// code of its run or of its error.
int RunCommand(const TCommand& command, const std::vector<std::string>& args) {
  int code = kExitDone;
  try {
    code = command.Run(args);
  } catch (const std::exception& e) {
    const TCliError error = ShownError(e, [](const std::string& text) { return text; });
    if (error.Shown != ECliErrorShown::AsIs) std::cerr << "pelorim-cli " << command.Name << ": ";
    std::cerr << error.what() << '\n';
    if (error.Shown == ECliErrorShown::WithUsage) std::cerr << command.Usage();
    return error.Code;
  }
  // What could not be written is a failure too (a full disk, a closed pipe).
  return std::cout.flush() ? code : kExitError;
}

} // namespace

int main(int argc, char** argv) {
  // A file-size limit or a pipe whose reader went away makes a write fail
  // with its error, which the command reports; these signals would instead
  // end the program half-way through a save.
  std::signal(SIGXFSZ, SIG_IGN);
  std::signal(SIGPIPE, SIG_IGN);
  if (argc < 2) {
    PrintUsage(std::cerr);
    return kExitError;
  }
  const std::string command = argv[1];
  const std::vector<std::string> args(argv + 2, argv + argc);
  for (const TCommand& known : kCommands) {
    if (command != known.Name) continue;
    // Asked for help anywhere among its arguments, a command only explains itself.
    if (std::any_of(args.begin(), args.end(), IsHelp)) {
      std::cout << known.Usage();
      return std::cout.flush() ? kExitDone : kExitError;
    }
    return RunCommand(known, args);
  }
  if (IsHelp(command)) {
    PrintUsage(std::cout);
    return kExitDone;
  }
  std::cerr << "pelorim-cli: unknown command \"" << command << "\"\n";
  PrintUsage(std::cerr);
  return kExitError;
}
