// pelorim-cli check: what the game will do with a model — each thing it
// refuses, shows otherwise than meant, or remarks on — from the model's
// records, the materials the window would resolve and its level-of-detail
// siblings.

#include "check/ModelProblems.h"
#include "cli/CliAll.h"
#include "cli/CliError.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "gfx/ImageDecoders.h"
#include "materials/uMaterialSummary.h"
#include "materials/uTextRules.h"

#include <exception>
#include <iostream>
#include <optional>

namespace {

QJsonObject JsonProblem(const TProblem& p) {
  QJsonObject object{{"severity", JsonText(std::string(SeverityName(p.Severity)))},
                     {"code", JsonText(p.Code)},
                     {"message", JsonText(ShownName(p.Message))}};
  if (p.Surface >= 0) object["surface"] = JsonInteger(p.Surface);
  if (p.Frame >= 0) object["frame"] = JsonInteger(p.Frame);
  if (p.Tag >= 0) object["tag"] = JsonInteger(p.Tag);
  return object;
}

std::string CountText(const std::vector<TProblem>& problems) {
  return Counted(CountProblems(problems, ESeverity::Error), "error", "errors") + ", " +
         Counted(CountProblems(problems, ESeverity::Warning), "warning", "warnings") + ", " +
         Counted(CountProblems(problems, ESeverity::Note), "note", "notes");
}

// The model's JSON object: the model, the rules that judged it, the counts
// and the problems.
QJsonObject JsonReport(const std::string& model, const TEngineRules& rules, const std::vector<TProblem>& problems) {
  QJsonArray list;
  for (const TProblem& p : problems) list.append(JsonProblem(p));
  return {{"model", JsonText(model)},
          {"game", JsonText(std::string(rules.Name))},
          {"rules", JsonText(std::string(rules.Title))},
          {"engine", JsonText(std::string(rules.Id))},
          {"errors", JsonInteger(CountProblems(problems, ESeverity::Error))},
          {"warnings", JsonInteger(CountProblems(problems, ESeverity::Warning))},
          {"notes", JsonInteger(CountProblems(problems, ESeverity::Note))},
          {"problems", list}};
}

void PrintProblems(const std::vector<TProblem>& problems) {
  for (const TProblem& p : problems)
    std::cout << SeverityName(p.Severity) << " " << p.Code << ": " << ShownName(p.Message) << "\n";
}

// Where the model was loaded from, for the files the check reads beside it.
TCheckedPlace PlaceOf(TCliSession& session, const TLoadRequest& source) {
  return {.Kind = source.Kind == TLoadRequest::FromFile   ? TCheckedPlace::File
                  : source.Kind == TLoadRequest::FromGame ? TCheckedPlace::GameEntry
                                                          : TCheckedPlace::MapEntry,
          .Path = source.File,
          .Game = &session.Game(),
          .TmpDir = session.TmpDir()};
}

// A player part of a game with Quake III's players is drawn with the skin
// the game gives it by default, "<part>_default.skin" beside it
// (cg_players.c CG_RegisterClientSkin with the skin "default"): checked as
// the game draws it, unless a skin was given. True when one was applied.
bool ApplyDefaultSkin(TCliSession& session, const TLoadRequest& source) {
  if (!session.Rules().Quake3Players) return false;
  const std::string part = PlayerPartOfPath(source.File);
  if (part.empty()) return false;
  const std::optional<TBesideFile> skin =
      FileBeside(PlaceOf(session, source), FolderPart(source.File) + part + "_default.skin");
  if (!skin) return false;
  session.LoadSkin(skin->File);
  return true;
}

// Every problem of the loaded model. lookedUp: there was a game, a shader
// list or a map to find materials in; without, a surface without a material
// says nothing about the game.
std::vector<TProblem> ProblemsOfLoaded(TCliSession& session, const TMeasuringStore& images,
                                       const TLoadRequest& source, bool lookedUp) {
  const TModelCheckInput input{.Engine = session.Engine(),
                               .File = ModelFileOf(Model),
                               .LookedUp = lookedUp,
                               .Place = PlaceOf(session, source),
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
int RunAll(const TReportArgs& args) {
  TMeasuringStore measuring(ImageFileSize);
  TTexturedSession textured;
  measuring.HandOnTo(textured.Store);
  QJsonArray objects;
  TTotals totals;
  const TEngineRules* rules = nullptr;
  try {
    if (std::string error; !textured.Make(64, 64, error, &measuring)) throw TCliError(kExitError, error);
    textured.Session->Prepare(args.Model, true);
    TCliSession& session = *textured.Session;
    rules = &session.Rules();
    ForEachModel(session, args.All.Maps, [&](const TLoadRequest& source, const std::string& failure) {
      const std::string shown = session.DisplayPathOf(source);
      ++totals.Models;
      if (!failure.empty()) {
        ++totals.Invalid;
        if (args.Json)
          objects.append(QJsonObject{{"model", JsonText(shown)}, {"error", JsonText(failure)}});
        else
          std::cout << "Model " << shown << ": not loaded: " << failure << "\n";
        return;
      }
      const bool skinned = ApplyDefaultSkin(session, source);
      const std::vector<TProblem> problems = ProblemsOfLoaded(session, measuring, source, true);
      if (skinned) session.Session().ClearSkin();
      totals.Add(problems);
      if (args.Json) {
        objects.append(JsonReport(shown, *rules, problems));
      } else if (!problems.empty()) {
        std::cout << "Model " << shown << "\n";
        PrintProblems(problems);
      }
    });
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  if (args.Json) {
    const QJsonObject summary{{"models", JsonInteger(totals.Models)},
                              {"game", JsonText(std::string(rules->Name))},
                              {"rules", JsonText(std::string(rules->Title))},
                              {"engine", JsonText(std::string(rules->Id))},
                              {"errors", JsonInteger(totals.Errors)},     {"warnings", JsonInteger(totals.Warnings)},
                              {"notes", JsonInteger(totals.Notes)},       {"invalidModels", JsonInteger(totals.Invalid)}};
    PrintJson({{"models", objects}, {"summary", summary}});
  } else {
    std::cout << Counted(totals.Models, "model", "models") << " checked for " << rules->Title << ": "
              << Counted(totals.Errors, "error", "errors") << ", " << Counted(totals.Warnings, "warning", "warnings")
              << ", " << Counted(totals.Notes, "note", "notes");
    if (totals.Invalid != 0) std::cout << "; " << Counted(totals.Invalid, "model", "models") << " not loaded";
    std::cout << "\n";
  }
  if (totals.Errors != 0 || totals.Invalid != 0) return kExitProblems;
  return args.Strict && totals.Warnings != 0 ? kExitProblems : kExitDone;
}

} // namespace

std::string CheckUsage() {
  return std::string("usage: pelorim-cli check [--json] [--strict] ") + kMaterialOptionsUsage +
         "\n       pelorim-cli check [--json] [--strict] " + kAllOptionsUsage + "\n";
}

int RunCheck(const std::vector<std::string>& args) {
  const TReportArgs parsed = ParseReportArgs(args);
  const TGuiToolkit toolkit("check");

  if (parsed.All.All) return RunAll(parsed);

  TMeasuringStore measuring(ImageFileSize);
  TTexturedSession textured;
  measuring.HandOnTo(textured.Store);
  std::vector<TProblem> problems;
  try {
    if (std::string error; !textured.Make(64, 64, error, &measuring)) throw TCliError(kExitError, error);
    textured.Session->Open(parsed.Model);
    TCliSession& session = *textured.Session;
    const bool lookedUp = !session.Game().Empty() || !parsed.Model.ShaderList.empty() ||
                          parsed.Model.Source.Kind == TLoadRequest::FromMap || parsed.Model.ImagesBesideModel;
    if (parsed.Model.Skin.empty()) ApplyDefaultSkin(session, parsed.Model.Source);
    problems = ProblemsOfLoaded(session, measuring, parsed.Model.Source, lookedUp);
    if (parsed.Json) {
      PrintJson(JsonReport(session.DisplayPath, session.Rules(), problems));
    } else {
      std::cout << "Model " << session.DisplayPath << " (checked for " << session.Rules().Title << ")\n";
      PrintProblems(problems);
      std::cout << CountText(problems) << "\n";
    }
  } catch (const std::exception& e) {
    throw ShownError(e, [&textured](const std::string& text) { return textured.Shown(text); });
  }
  if (CountProblems(problems, ESeverity::Error) != 0) return kExitProblems;
  return parsed.Strict && CountProblems(problems, ESeverity::Warning) != 0 ? kExitProblems : kExitDone;
}
