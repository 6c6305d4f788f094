// pelorim-cli edit IN.md3|IN.mdc -o OUT.md3|OUT.mdc [--rename-shader SURFACE=NAME]...
//                  [--add-tags FILE.tag] [--add-tag NAME=X,Y,Z]...
// Loads IN with the window's loader, applies the window's editing operations
// in the order given and writes the model with its writer: as the game's
// compressed form when OUT ends in ".mdc", else as an MD3 (so either form
// converts to the other). Nothing is written unless every operation succeeds.

#include "check/SaveWarnings.h"
#include "cli/ArgParser.h"
#include "cli/CliError.h"
#include "cli/Commands.h"
#include "model/NumberFormat.h"
#include "model/uMD3.h"

#include <algorithm>
#include <charconv>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <variant>

namespace {

const char* const kEditUsage =
    "usage: pelorim-cli edit IN.md3|IN.mdc -o OUT.md3|OUT.mdc [--rename-shader SURFACE=NAME]...\n"
    "                        [--add-tags FILE.tag] [--add-tag NAME=X,Y,Z]...\n"
    "  SURFACE is a surface's number counted from 0 when it is a number, else its name\n"
    "  OUT is written compressed when its name ends in .mdc\n";

// An edit that cannot be made: exit code 2, nothing written, said as it is.
[[noreturn]] void EditError(const std::string& message) {
  throw TCliError(kExitError, message, ECliErrorShown::AsIs);
}

struct TRenameShader {
  std::string Surface, Name;
};
struct TAddTags {
  std::string File;
};
struct TAddTag {
  std::string Name;
  TMD3Vec3f Origin;
};
using TEditOperation = std::variant<TRenameShader, TAddTags, TAddTag>;

struct TEditArgs {
  std::string In, Out;
  std::vector<TEditOperation> Operations;
};

TMD3Vec3f ParseOrigin(const std::string& text) {
  float xyz[3] = {};
  std::size_t start = 0;
  for (int i = 0; i < 3; ++i) {
    const std::size_t comma = i < 2 ? text.find(',', start) : text.size();
    if (comma == std::string::npos) UsageError("not three numbers X,Y,Z: \"" + text + "\"");
    const std::string part = text.substr(start, comma - start);
    const std::optional<float> value = ParseDecimal(part);
    if (!value) UsageError("not a number: \"" + part + "\"");
    xyz[i] = *value;
    start = comma + 1;
  }
  return {xyz[0], xyz[1], xyz[2]};
}

// "KEY=VALUE" split at the first "=" (a surface name) or the last one (a tag
// name, before numbers that never hold one).
std::pair<std::string, std::string> SplitAssignment(const std::string& option, const std::string& text, bool last) {
  const std::size_t equals = last ? text.rfind('=') : text.find('=');
  if (equals == std::string::npos) UsageError(option + " needs KEY=VALUE, not \"" + text + "\"");
  return {text.substr(0, equals), text.substr(equals + 1)};
}

TEditArgs ParseEditArgs(const std::vector<std::string>& args) {
  TEditArgs parsed;
  TArgParser()
      .Value("-o",
             [&parsed](const std::string& out) {
               if (!parsed.Out.empty()) UsageError("unexpected argument \"-o\"");
               return !(parsed.Out = out).empty();
             })
      .Value("--rename-shader",
             [&parsed](const std::string& v) {
               auto [surface, name] = SplitAssignment("--rename-shader", v, false);
               parsed.Operations.emplace_back(TRenameShader{surface, name});
               return true;
             })
      .Value("--add-tags",
             [&parsed](const std::string& file) {
               parsed.Operations.emplace_back(TAddTags{file});
               return true;
             })
      .Value("--add-tag",
             [&parsed](const std::string& v) {
               auto [name, origin] = SplitAssignment("--add-tag", v, true);
               parsed.Operations.emplace_back(TAddTag{name, ParseOrigin(origin)});
               return true;
             })
      .Plain([&parsed](const std::string& in) {
        if (!parsed.In.empty()) return false;
        parsed.In = in;
        return true;
      })
      .Parse(args);
  if (parsed.In.empty() || parsed.Out.empty()) UsageError("IN.md3 and -o OUT.md3 are needed");
  return parsed;
}

bool IsNumber(const std::string& text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The surface of that number when surface is a number, else the first one
// of that name.
int FindSurface(const THeader& header, const std::string& surface) {
  if (IsNumber(surface)) {
    std::size_t number = 0;
    const auto [stop, error] = std::from_chars(surface.data(), surface.data() + surface.size(), number);
    if (error == std::errc() && number < header.Surfaces.size()) return static_cast<int>(number);
  } else {
    for (std::size_t i = 0; i < header.Surfaces.size(); ++i)
      if (NameFromField(header.Surfaces[i].Name) == surface) return static_cast<int>(i);
  }
  EditError("no surface \"" + surface + "\"");
}

void Apply(TMD3& model, const TRenameShader& rename) {
  const int index = FindSurface(model.Header, rename.Surface);
  if (model.Header.Surfaces[static_cast<std::size_t>(index)].Shaders.empty())
    EditError("surface \"" + rename.Surface + "\" has no shader entry");
  // A longer name would fill the field without its closing zero, or be cut.
  if (rename.Name.size() > TMD3::MaxNameBytes)
    EditError("shader name \"" + rename.Name + "\" is " + std::to_string(rename.Name.size()) +
                     " bytes long; a shader name holds at most " + std::to_string(TMD3::MaxNameBytes));
  model.SetShaderName(index, rename.Name);
}

void Apply(TMD3& model, const TAddTags& add) {
  if (!model.ImportTags(add.File)) EditError("not a tag file: " + add.File);
}

void Apply(TMD3& model, const TAddTag& add) {
  model.AddTag(TMD3::StandardTag(add.Name, add.Origin));
}

} // namespace

std::string EditUsage() { return kEditUsage; }

int RunEdit(const std::vector<std::string>& args) {
  const TEditArgs parsed = ParseEditArgs(args);
  TShaderFileObj materials;
  TSkin skin;
  TMD3 model(materials, skin);
  // The loader's and the writer's messages name their file.
  bool loaded = false;
  try {
    loaded = model.LoadFromFile(parsed.In);
    if (loaded) {
      for (const TEditOperation& operation : parsed.Operations)
        std::visit([&model](const auto& op) { Apply(model, op); }, operation);
      // What the game the file lands in will refuse, said before writing.
      const TModelFormat format = TMD3::FormatOfName(parsed.Out);
      const TEngineRules& rules = RulesOf(EngineOfSavedPath(parsed.Out).value_or(TEngine::EnemyTerritory));
      for (const std::string& warning : SaveWarnings(model.Header, format, rules))
        std::cerr << "warning: " << warning << " (" << rules.Title << ")\n";
      model.SaveToFile(parsed.Out, format);
    }
  } catch (const TCliError&) {
    throw;
  } catch (const std::runtime_error& error) {
    EditError(error.what());
  }
  if (!loaded)
    throw TCliError(kExitInvalidModel, "not a valid MD3 file: " + parsed.In + ": " + model.LoadError(),
                    ECliErrorShown::AsIs);
  return kExitDone;
}
