/*
 * Runs a command over all models of a game and of the given map archives, and reads the arguments
 * that ask for it. ParseReportArgs puts several groups of options into one parser and checks how
 * they go together once all are read. ForEachModel lists everything first to know the total, then
 * loads the models one by one and reports each to visit, failed ones included.
 */
#include "cli/CliAll.h"

#include "cli/CliError.h"

#include <exception>
#include <iostream>

#include <unistd.h>

const char* const kAllOptionsUsage = "--all --game DIR [--base NAME] [--mod NAME] [--engine et|etl|q3] [--map ARCHIVE.pk3]... [--shader-list FILE]... [--gamma G]";

void AddAllOptions(TArgParser& parser, TAllArgs& out) {
  // The callbacks hold out by reference, so it must still exist when Parse runs.
  parser.Flag("--all", [&out] { out.All = true; }).Value("--map", [&out](const std::string& map) {
    out.Maps.push_back(map);
    return true;
  });
}

void CheckAllArgs(const TAllArgs& all, const TMaterialArgs& model) {
  if (!all.All) {
    if (!all.Maps.empty()) UsageError("--map goes with --all (one model: --from-map ARCHIVE.pk3 ENTRY)");
    if (!model.HasSource) UsageError("no model given");
    return;
  }
  if (model.HasSource) UsageError("--all takes no model");
  if (!model.Skin.empty()) UsageError("--all takes no skin");
  if (model.Game.empty()) UsageError("--all needs the game folder (--game DIR)");
}

TReportArgs ParseReportArgs(const std::vector<std::string>& args) {
  TReportArgs parsed;
  TArgParser parser;
  parser.Flag("--json", [&parsed] { parsed.Json = true; }).Flag("--strict", [&parsed] { parsed.Strict = true; });
  AddAllOptions(parser, parsed.All);
  AddMaterialOptions(parser, parsed.Model);
  parser.Parse(args);
  CheckAllArgs(parsed.All, parsed.Model);
  return parsed;
}

namespace {

// "[#####.....] 3/12 models/x/y.md3" redrawn in place on standard error, only
// when a person is watching it.
class TProgressBar {
public:
  // Redrawing by carriage return makes sense only on a terminal; with standard error sent to a
  // file, Show does nothing.
  explicit TProgressBar(std::size_t total) : FTotal(total), FShown(isatty(STDERR_FILENO) == 1) {}
  // Ends the bar's line, so that what is printed next starts on a fresh one.
  ~TProgressBar() {
    if (FShown && FDrawn) std::cerr << "\n" << std::flush;
  }
  TProgressBar(const TProgressBar&) = delete;
  TProgressBar& operator=(const TProgressBar&) = delete;

  void Show(std::size_t done, const std::string& name) {
    if (!FShown) return;
    constexpr std::size_t kWidth = 30, kNameWidth = 40;
    // With 3 of 12 done, 3 * 30 / 12 fills 7 of 30 places; a total of 0 shows a full bar instead
    // of dividing by zero. done must not exceed FTotal, or kWidth - filled would wrap around.
    const std::size_t filled = FTotal == 0 ? kWidth : done * kWidth / FTotal;
    // A long name keeps its end: three dots and the last 37 characters. Padding to 40 overwrites
    // what a longer name left from the draw before.
    std::string shownName = name.size() > kNameWidth ? "..." + name.substr(name.size() - (kNameWidth - 3)) : name;
    shownName.resize(kNameWidth, ' ');
    std::cerr << "\r[" << std::string(filled, '#') << std::string(kWidth - filled, '.') << "] " << done << "/" << FTotal
              << " " << shownName << std::flush;
    FDrawn = true;
  }

private:
  std::size_t FTotal;
  bool FShown;
  bool FDrawn = false;
};

} // namespace

void ForEachModel(TCliSession& session, const std::vector<std::string>& maps,
                  const std::function<void(const TLoadRequest&, const std::string& failure)>& visit) {
  std::vector<TLoadRequest> gameModels = session.ExtractGameModels();
  std::vector<std::vector<TLoadRequest>> mapModels;
  std::size_t total = gameModels.size();
  for (const std::string& map : maps) {
    // Empty lists are kept too, so that mapModels[m] belongs to maps[m].
    mapModels.push_back(ModelsOf(map, TLoadRequest::FromMap));
    total += mapModels.back().size();
  }
  TProgressBar progress(total);
  std::size_t done = 0;
  const auto handle = [&](const TLoadRequest& source) {
    progress.Show(done, source.File);
    std::string failure;
    try {
      // A model that fails to load becomes a text for visit and the run goes on; an exception from
      // visit itself is outside the try and ends it.
      if (!session.LoadExtracted(source)) failure = "not a valid MD3 file";
    } catch (const std::exception& e) {
      failure = session.Shown(e.what());
    }
    visit(source, failure);
    progress.Show(++done, source.File);
  };
  for (const TLoadRequest& source : gameModels) handle(source);
  for (std::size_t m = 0; m < maps.size(); ++m) {
    if (mapModels[m].empty()) continue;
    // Must come before handle, which loads from the extracted files. An archive without models is
    // skipped.
    session.ExtractMapModels(maps[m]);
    for (const TLoadRequest& source : mapModels[m]) handle(source);
  }
}
