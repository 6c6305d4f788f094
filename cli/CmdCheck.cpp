// pelorim-cli check: what the game will do with a model — each thing it
// refuses, shows otherwise than meant, or remarks on — from the model's
// records, the materials the window would resolve and its level-of-detail
// siblings.

#include "check/ModelCheck.h"
#include "cli/CliAll.h"
#include "cli/CliGL.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "gfx/ImageDecoders.h"
#include "materials/uMaterialSummary.h"

#include <QGuiApplication>

#include <exception>
#include <filesystem>
#include <iostream>
#include <map>
#include <optional>
#include <sstream>

namespace fs = std::filesystem;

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

void Append(std::vector<TProblem>& to, std::vector<TProblem> more) {
  for (TProblem& p : more) to.push_back(std::move(p));
}

// The texture store of the session handing every image on to the real one,
// keeping the size of each image it made a texture of. Made before the
// textured session, it outlives the session's freeing of its textures.
class TMeasuringStore : public ITextureStore {
public:
  void HandOnTo(ITextureStore& store) { FStore = &store; }
  uint32_t LoadTexture(const std::string& path, float gamma, bool mipmaps) override {
    const uint32_t id = FStore->LoadTexture(path, gamma, mipmaps);
    if (id != 0)
      if (const std::optional<TImagePixels> image = DecodeImageFile(path)) FSizes[id] = {image->Width, image->Height};
    return id;
  }
  bool TextureHasAlpha(uint32_t id) override { return FStore->TextureHasAlpha(id); }
  void FreeTexture(uint32_t id) override {
    FSizes.erase(id);
    FStore->FreeTexture(id);
  }

  // The size of every stage image of the materials that was measured.
  std::vector<TStageImageSize> StageSizes(const TShaderFileObj& materials) const {
    std::vector<TStageImageSize> sizes;
    for (std::size_t i = 0; i < materials.size(); ++i)
      for (std::size_t j = 0; j < materials[i].Textures.size(); ++j) {
        const TShaderTexture& stage = materials[i].Textures[j];
        const auto found = FSizes.find(stage.TextureId);
        if (stage.TextureId != 0 && found != FSizes.end())
          sizes.push_back({i, j, stage.Name, found->second.first, found->second.second});
      }
    return sizes;
  }

private:
  ITextureStore* FStore = nullptr;
  std::map<uint32_t, std::pair<int, int>> FSizes;
};

// Where a sibling of the model is read from, when there is one: beside a
// model file, or in the game's search path beside a game entry.
std::optional<std::string> SiblingFile(TCliSession& session, const TLoadRequest& source, const std::string& sibling) {
  if (source.Kind == TLoadRequest::FromFile) {
    std::error_code error;
    if (fs::is_regular_file(sibling, error)) return sibling;
    return std::nullopt;
  }
  if (source.Kind == TLoadRequest::FromGame)
    if (const TSearchEntry* entry = session.Game().Find(sibling)) return session.Game().Extract(*entry, session.TmpDir());
  return std::nullopt;
}

std::vector<TProblem> CheckLodSiblings(TCliSession& session, const TLoadRequest& source, std::string_view base) {
  std::vector<TProblem> problems;
  for (const std::string& sibling : LodSiblingPaths(source.File)) {
    const std::optional<std::string> file = SiblingFile(session, source, sibling);
    if (!file) continue;
    TShaderFileObj materials;
    TSkin skin;
    TMD3 model(materials, skin);
    const std::string shown = source.Kind == TLoadRequest::FromFile ? sibling : session.DisplayPathOf({source.Kind, sibling, {}});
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

// The session's base folder, or the one a model without a game is judged by.
std::string BaseOf(TCliSession& session) {
  return session.Game().Empty() ? std::string(kDefaultGameBase) : session.Game().Folders().Base;
}

// Every problem of the loaded model. lookedUp: there was a game, a shader
// list or a map to find materials in; without, a surface without a material
// says nothing about the game.
std::vector<TProblem> ProblemsOfLoaded(TCliSession& session, const TMeasuringStore& images,
                                       const TLoadRequest& source, bool lookedUp) {
  const std::string base = BaseOf(session);
  std::vector<TProblem> problems = CheckRecords(Model.Header, base);
  Append(problems, CheckMaterials(Model.Header, Materials, lookedUp, base));
  Append(problems, CheckImageSizes(Model.Header, images.StageSizes(Materials), base));
  Append(problems, CheckLodSiblings(session, source, base));
  Append(problems, CheckPlayerPartTags(Model.Header, source.File, base));
  return problems;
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
  TMeasuringStore measuring;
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
    game = GameLimits(GameOfBase(BaseOf(session))).Name;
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

  TMeasuringStore measuring;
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
    const std::string_view game = GameLimits(GameOfBase(BaseOf(session))).Name;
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
