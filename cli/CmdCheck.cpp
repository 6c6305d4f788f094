// pelorim-cli check: what the game will do with a model — each thing it
// refuses, shows otherwise than meant, or remarks on — from the model's
// records, the materials the window would resolve and its level-of-detail
// siblings.

#include "check/ModelCheck.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "materials/uMaterialSummary.h"

#include <QGuiApplication>

#include <exception>
#include <filesystem>
#include <iostream>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

namespace {

struct TCheckArgs {
  bool Json = false;
  bool Strict = false;
  TMaterialArgs Model;
};

std::optional<TCheckArgs> ParseCheckArgs(const std::vector<std::string>& args, std::string& error) {
  TCheckArgs parsed;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--json") {
      parsed.Json = true;
    } else if (args[i] == "--strict") {
      parsed.Strict = true;
    } else {
      const int taken = TakeMaterialOption(args, i, parsed.Model, error);
      if (taken < 0) return std::nullopt;
      if (taken == 0) {
        error = "unexpected argument \"" + args[i] + "\"";
        return std::nullopt;
      }
    }
  }
  if (!parsed.Model.HasSource) {
    error = "no model given";
    return std::nullopt;
  }
  return parsed;
}

void Append(std::vector<TProblem>& to, std::vector<TProblem> more) {
  for (TProblem& p : more) to.push_back(std::move(p));
}

// Where a sibling of the model is read from, when there is one: beside a
// model file, or in the game's search path beside a game entry.
std::optional<std::string> SiblingFile(TCliSession& session, const TModelSource& source, const std::string& sibling) {
  if (source.Kind == TModelSource::FromFile) {
    std::error_code error;
    if (fs::is_regular_file(sibling, error)) return sibling;
    return std::nullopt;
  }
  if (source.Kind == TModelSource::FromGame)
    if (const TSearchEntry* entry = session.Game().Find(sibling)) return session.Game().Extract(*entry, session.TmpDir());
  return std::nullopt;
}

std::vector<TProblem> CheckLodSiblings(TCliSession& session, const TModelSource& source, std::string_view base) {
  std::vector<TProblem> problems;
  for (const std::string& sibling : LodSiblingPaths(source.File)) {
    const std::optional<std::string> file = SiblingFile(session, source, sibling);
    if (!file) continue;
    TShaderFileObj materials;
    TSkin skin;
    TMD3 model(materials, skin);
    const std::string shown = source.Kind == TModelSource::FromFile ? sibling : session.DisplayPathOf({source.Kind, sibling, {}});
    if (!model.LoadFromFile(*file)) {
      problems.push_back({ESeverity::Warning, "lod-unreadable",
                          "the level of detail \"" + shown + "\" is not a valid MD3 file: " + model.LoadError() + "; " +
                              std::string(GameLimits(GameOfBase(base)).Name) + " refuses the model"});
      continue;
    }
    Append(problems, CheckLodSibling(Model.Header, model.Header, shown, base));
  }
  return problems;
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

void Print(bool json, const std::string& model, std::string_view game, const std::vector<TProblem>& problems) {
  if (json) {
    std::cout << "{\n  \"model\": " << JsonString(model) << ",\n  \"game\": " << JsonString(std::string(game))
              << ",\n  \"errors\": " << CountProblems(problems, ESeverity::Error)
              << ",\n  \"warnings\": " << CountProblems(problems, ESeverity::Warning)
              << ",\n  \"notes\": " << CountProblems(problems, ESeverity::Note) << ",\n  \"problems\": [";
    for (std::size_t i = 0; i < problems.size(); ++i) std::cout << (i ? ",\n    " : "\n    ") << JsonProblem(problems[i]);
    std::cout << (problems.empty() ? "]\n" : "\n  ]\n") << "}\n";
    return;
  }
  std::cout << "Model " << model << " (checked for " << game << ")\n";
  for (const TProblem& p : problems)
    std::cout << SeverityName(p.Severity) << " " << p.Code << ": " << ShownName(p.Message) << "\n";
  std::cout << CountText(problems) << "\n";
}

} // namespace

int RunCheck(const std::vector<std::string>& args) {
  std::string error;
  const std::optional<TCheckArgs> parsed = ParseCheckArgs(args, error);
  if (!parsed) {
    std::cerr << "pelorim-cli check: " << error << "\nusage: pelorim-cli check [--json] [--strict] "
              << kMaterialOptionsUsage << "\n";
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

  TTexturedSession textured;
  std::vector<TProblem> problems;
  std::string base(kDefaultGameBase);
  try {
    const int code = textured.Make(64, 64, error) ? textured.Session->Open(parsed->Model, error) : 2;
    if (code != 0) {
      std::cerr << "pelorim-cli check: " << textured.Shown(error) << "\n";
      return code;
    }
    TCliSession& session = *textured.Session;
    if (!session.Game().Empty()) base = session.Game().Folders().Base;
    // Without a game folder or a shader list nothing was looked up, so a
    // surface without a material says nothing about the game.
    const bool lookedUp = !session.Game().Empty() || !parsed->Model.ShaderList.empty() ||
                          parsed->Model.Source.Kind == TModelSource::FromMap || parsed->Model.ImagesBesideModel;
    Append(problems, CheckRecords(Model.Header, base));
    Append(problems, CheckMaterials(Model.Header, Materials, lookedUp, base));
    Append(problems, CheckLodSiblings(session, parsed->Model.Source, base));
    Print(parsed->Json, session.DisplayPath, GameLimits(GameOfBase(base)).Name, problems);
  } catch (const std::exception& e) {
    std::cerr << "pelorim-cli check: " << textured.Shown(e.what()) << "\n";
    return 2;
  }
  if (!std::cout.flush()) return 2;
  if (CountProblems(problems, ESeverity::Error) != 0) return 3;
  if (parsed->Strict && CountProblems(problems, ESeverity::Warning) != 0) return 3;
  return 0;
}
