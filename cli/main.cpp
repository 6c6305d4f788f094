#include "cli/CliError.h"
#include "cli/Commands.h"

#include <algorithm>
#include <csignal>
#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

void PrintUsage(std::ostream& out) {
  out << "usage:\n"
         "  pelorim-cli info [--json] FILE.md3|FILE.mdc\n"
         "  pelorim-cli list ARCHIVE [MASK]\n"
         "  pelorim-cli list --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3] [MASK]\n"
         "  pelorim-cli shot -o OUT.png [--size WxH] [--frame N] [--lighting on|off]\n"
         "                   [--tags on|off] [--sky on|off] [--rotation X,Y,Z] MODEL-OPTIONS\n"
         "  pelorim-cli shaders [--json] [--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--map ARCHIVE.pk3] [--shader-list FILE]... [NAME...]\n"
         "  pelorim-cli materials [--json] [--strict] MODEL-OPTIONS\n"
         "  pelorim-cli materials --all [--json] [--strict] --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3]\n"
         "                   [--map ARCHIVE.pk3]... [--shader-list FILE]...\n"
         "  pelorim-cli shot --all -o FOLDER [shot options] --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3] [--map ARCHIVE.pk3]...\n"
         "  pelorim-cli check [--json] [--strict] MODEL-OPTIONS\n"
         "  pelorim-cli check --all [--json] [--strict] --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3]\n"
         "                   [--map ARCHIVE.pk3]... [--shader-list FILE]...\n"
         "  pelorim-cli edit IN.md3|IN.mdc -o OUT.md3 [--rename-shader SURFACE=NAME]...\n"
         "                   [--add-tags FILE.tag] [--add-tag NAME=X,Y,Z]...\n"
         "  pelorim-cli thumbnail [-s SIZE] INPUT OUTPUT.png\n"
         "  pelorim-cli export [--fps N] -o OUT.glb|OUT.gltf MODEL-OPTIONS\n"
         "  pelorim-cli player [--json] [--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--skin NAME] [--torso ANIM] [--legs ANIM] [--time SECONDS]\n"
         "                   [--weapon NAME] [-o OUT.png [--size WxH] [--rotation X,Y,Z] [--sky on|off]]\n"
         "                   (FOLDER | --from-game models/players/NAME)\n"
         "MODEL-OPTIONS: [--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--shader-list FILE]... [--skin FILE] [--gamma G]\n"
         "               (FILE.md3|FILE.mdc | --from-game ENTRY | --from-map ARCHIVE.pk3 ENTRY)\n";
}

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
