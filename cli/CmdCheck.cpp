// pelorim-cli check: what the game will do with a model — each thing it
// refuses, shows otherwise than meant, or remarks on — from the model's
// records, the materials the window would resolve and its level-of-detail
// siblings.

#include "check/ModelProblems.h"
#include "cli/CliAll.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "gfx/ImageDecoders.h"
#include "materials/uMaterialSummary.h"

#include <QGuiApplication>

#include <exception>
#include <iostream>
#include <optional>
#include <sstream>

namespace {

struct TCheckArgs {
  bool Json = false;
  bool Strict = false;
  TMaterialArgs Model;
  TAllArgs All;
};

std::optional<TCheckArgs> ParseCheckArgs(const std::vector<std::string>& args, std::string& error) {
  TCheckArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      parsed.Json = true;
    } else if (args[i] == "--strict") {
      parsed.Strict = true;
    } else {
      int taken = TakeAllOption(args, i, parsed.All, error);
      if (taken == 0) taken = TakeMaterialOption(args, i, parsed.Model, error);
      if (taken < 0) return std::nullopt;
      if (taken == 0) {
        error = "unexpected argument \"" + args[i] + "\"";
        return std::nullopt;
      }
    }
  }
  error = CheckAllArgs(parsed.All, parsed.Model);
  if (error.empty() && !parsed.All.All && !parsed.Model.HasSource) error = "no model given";
  if (!error.empty()) return std::nullopt;
  return parsed;
}

std::string JsonProblem(const TProblem& p) {
  std::string text = "{\"severity\": " + JsonString(std::string(SeverityName(p.Severity))) +
                     ", \"code\": " + JsonString(p.Code) + ", \"message\": " + JsonString(ShownName(p.Message));
  if (p.Surface >= 0) text += ", \"surface\": " + std::to_string(p.Surface);
  if (p.Frame >= 0) text += ", \"frame\": " + std::to_string(p.Frame);
  if (p.Tag >= 0) text += ", \"tag\": " + std::to_string(p.Tag);
  return text + "}";
}

std::string CountText(const std::vector<TProblem>& problems) {
  return Counted(CountProblems(problems, ESeverity::Error), "error", "errors") + ", " +
         Counted(CountProblems(problems, ESeverity::Warning), "warning", "warnings") + ", " +
         Counted(CountProblems(problems, ESeverity::Note), "note", "notes");
}

// The model's JSON object, without a final line break.
std::string JsonReport(const std::string& model, std::string_view game, const std::vector<TProblem>& problems) {
  std::ostringstream out;
  out << "{\n  \"model\": " << JsonString(model) << ",\n  \"game\": " << JsonString(std::string(game))
      << ",\n  \"errors\": " << CountProblems(problems, ESeverity::Error)
      << ",\n  \"warnings\": " << CountProblems(problems, ESeverity::Warning)
      << ",\n  \"notes\": " << CountProblems(problems, ESeverity::Note) << ",\n  \"problems\": [";
  for (std::size_t i = 0; i < problems.size(); ++i) out << (i ? ",\n    " : "\n    ") << JsonProblem(problems[i]);
  out << (problems.empty() ? "]\n" : "\n  ]\n") << "}";
  return out.str();
}

void PrintProblems(const std::vector<TProblem>& problems) {
  for (const TProblem& p : problems)
    std::cout << SeverityName(p.Severity) << " " << p.Code << ": " << ShownName(p.Message) << "\n";
}

// Every problem of the loaded model. lookedUp: there was a game, a shader
// list or a map to find materials in; without, a surface without a material
// says nothing about the game.
std::vector<TProblem> ProblemsOfLoaded(TCliSession& session, const TMeasuringStore& images,
                                       const TLoadRequest& source, bool lookedUp) {
  const TModelCheckInput input{
      .Base = JudgedBase(session.Game()),
      .LookedUp = lookedUp,
      .Place = {.Kind = source.Kind == TLoadRequest::FromFile   ? TCheckedPlace::File
                        : source.Kind == TLoadRequest::FromGame ? TCheckedPlace::GameEntry
                                                                : TCheckedPlace::MapEntry,
                .Path = source.File,
                .Game = &session.Game(),
                .TmpDir = session.TmpDir()},
      .Skin = &Skin,
      .Images = images.StageSizes(Materials),
      .Resolutions = session.Resolver().Resolutions()};
  return CheckModel(Model.Header, Materials, input);
}

struct TTotals {
  std::size_t Models = 0, Invalid = 0, Errors = 0, Warnings = 0, Notes = 0;
  void Add(const std::vector<TProblem>& problems) {
    Errors += CountProblems(problems, ESeverity::Error);
    Warnings += CountProblems(problems, ESeverity::Warning);
    Notes += CountProblems(problems, ESeverity::Note);
  }
};

// Every model of the game and the map archives, each as the single-model
// command checks it: the models with problems, then the whole game's count.
// A model that cannot be read counts as an error, the game refusing it too.
int RunAll(const TCheckArgs& args) {
  TMeasuringStore measuring(ImageFileSize);
  TTexturedSession textured;
  measuring.HandOnTo(textured.Store);
  std::vector<std::string> objects;
  TTotals totals;
  std::string game;
  try {
    std::string error;
    const int code = textured.Make(64, 64, error, &measuring) ? textured.Session->Prepare(args.Model, true, error) : 2;
    if (code != 0) {
      std::cerr << "pelorim-cli check: " << textured.Shown(error) << "\n";
      return code;
    }
    TCliSession& session = *textured.Session;
    game = GameLimits(GameOfBase(JudgedBase(session.Game()))).Name;
    ForEachModel(session, args.All.Maps, [&](const TLoadRequest& source, const std::string& failure) {
      const std::string shown = session.DisplayPathOf(source);
      ++totals.Models;
      if (!failure.empty()) {
        ++totals.Invalid;
        if (args.Json)
          objects.push_back("{\"model\": " + JsonString(shown) + ", \"error\": " + JsonString(failure) + "}");
        else
          std::cout << "Model " << shown << ": not loaded: " << failure << "\n";
        return;
      }
      const std::vector<TProblem> problems = ProblemsOfLoaded(session, measuring, source, true);
      totals.Add(problems);
      if (args.Json) {
        objects.push_back(JsonReport(shown, game, problems));
      } else if (!problems.empty()) {
        std::cout << "Model " << shown << "\n";
        PrintProblems(problems);
      }
    });
  } catch (const std::exception& e) {
    std::cerr << "pelorim-cli check: " << textured.Shown(e.what()) << "\n";
    return 2;
  }
  if (args.Json) {
    std::cout << "{\"models\": [";
    for (std::size_t i = 0; i < objects.size(); ++i) std::cout << (i ? ",\n" : "\n") << objects[i];
    std::cout << "],\n\"summary\": {\"models\": " << totals.Models << ", \"game\": " << JsonString(game)
              << ", \"errors\": " << totals.Errors << ", \"warnings\": " << totals.Warnings
              << ", \"notes\": " << totals.Notes << ", \"invalidModels\": " << totals.Invalid << "}}\n";
  } else {
    std::cout << Counted(totals.Models, "model", "models") << " checked for " << game << ": "
              << Counted(totals.Errors, "error", "errors") << ", " << Counted(totals.Warnings, "warning", "warnings")
              << ", " << Counted(totals.Notes, "note", "notes");
    if (totals.Invalid != 0) std::cout << "; " << Counted(totals.Invalid, "model", "models") << " not loaded";
    std::cout << "\n";
  }
  if (!std::cout.flush()) return 2;
  if (totals.Errors != 0 || totals.Invalid != 0) return 3;
  if (args.Strict && totals.Warnings != 0) return 3;
  return 0;
}

} // namespace

std::string CheckUsage() {
  return std::string("usage: pelorim-cli check [--json] [--strict] ") + kMaterialOptionsUsage +
         "\n       pelorim-cli check [--json] [--strict] " + kAllOptionsUsage + "\n";
}

int RunCheck(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<TCheckArgs> parsed = ParseCheckArgs(args, error);
  if (!parsed) {
    std::cerr << "pelorim-cli check: " << error << "\n" << CheckUsage();
    return 2;
  }
  if (!HasDisplay()) {
    std::cerr << "pelorim-cli check: needs an X display (on a headless machine: xvfb-run -a pelorim-cli ...)\n";
    return 2;
  }
  int argc = 1;
  char name[] = "pelorim-cli";
  char* argv[] = {name, nullptr};
  QGuiApplication application(argc, argv);

  if (parsed->All.All) return RunAll(*parsed);

  TMeasuringStore measuring(ImageFileSize);
  TTexturedSession textured;
  measuring.HandOnTo(textured.Store);
  std::vector<TProblem> problems;
  try {
    const int code = textured.Make(64, 64, error, &measuring) ? textured.Session->Open(parsed->Model, error) : 2;
    if (code != 0) {
      std::cerr << "pelorim-cli check: " << textured.Shown(error) << "\n";
      return code;
    }
    TCliSession& session = *textured.Session;
    const bool lookedUp = !session.Game().Empty() || !parsed->Model.ShaderList.empty() ||
                          parsed->Model.Source.Kind == TLoadRequest::FromMap || parsed->Model.ImagesBesideModel;
    problems = ProblemsOfLoaded(session, measuring, parsed->Model.Source, lookedUp);
    const std::string_view game = GameLimits(GameOfBase(JudgedBase(session.Game()))).Name;
    if (parsed->Json) {
      std::cout << JsonReport(session.DisplayPath, game, problems) << "\n";
    } else {
      std::cout << "Model " << session.DisplayPath << " (checked for " << game << ")\n";
      PrintProblems(problems);
      std::cout << CountText(problems) << "\n";
    }
  } catch (const std::exception& e) {
    std::cerr << "pelorim-cli check: " << textured.Shown(e.what()) << "\n";
    return 2;
  }
  if (!std::cout.flush()) return 2;
  if (CountProblems(problems, ESeverity::Error) != 0) return 3;
  if (parsed->Strict && CountProblems(problems, ESeverity::Warning) != 0) return 3;
  return 0;
}
