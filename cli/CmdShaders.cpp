// pelorim-cli shaders: the shader catalogues as the window builds them — which
// file defines a shader name, which one wins, and the stages it parses to.

#include "cli/CliError.h"
#include "cli/CliJson.h"
#include "cli/CliSession.h"
#include "cli/Commands.h"
#include "materials/uShaderParser.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"

#include <exception>
#include <iostream>
#include <optional>

namespace {

// Fills a session's shader catalogues from the game, the listed files and a map archive, then
// lists them or looks names up in them. RunShaders sets the sources up first, since Entries and
// LookUp read what is there at that moment. Both learn which file was used from lines the
// catalogue leaves in the session's ShaderFile, so each clears it before asking. ShadersJson and
// PrintText share the results and take a null lookup list to mean that no names were asked.
const char* const kUsage =
    "usage: pelorim-cli shaders [--json] [--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--map ARCHIVE.pk3] [--shader-list FILE]...\n"
    "                           [NAME...]\n";

struct TShadersArgs {
  bool Json = false;
  std::string Game, Base, Mod;
  TEngineChoice Engine;
  std::string Map;
  std::vector<std::string> ShaderList;
  std::vector<std::string> Names;
};

TShadersArgs ParseShadersArgs(const std::vector<std::string>& args) {
  TShadersArgs parsed;
  TArgParser parser;
  AddGameOptions(parser, parsed.Game, parsed.Base, parsed.Mod, parsed.Engine);
  parser.Flag("--json", [&parsed] { parsed.Json = true; })
      .Value("--map",
             [&parsed](const std::string& map) {
               // Any text is accepted; an empty one later counts as no map given.
               parsed.Map = map;
               return true;
             })
      .Value("--shader-list",
             [&parsed](const std::string& file) {
               // The option may be repeated, and the files keep the order they were given in.
               parsed.ShaderList.push_back(file);
               return true;
             })
      .Plain([&parsed](const std::string& name) {
        parsed.Names.push_back(name);
        return true;
      })
      .Parse(args);
  return parsed;
}

// File points into the session's catalogue, so an entry is good only while the session lives and
// its catalogues stay unchanged. Report is a copy and outlasts the next clearing of ShaderFile.
struct TFileEntry {
  const char* Catalogue;
  const TETShader* File;
  std::string Report;
};

// Gives the stage's numbers raw and then the marks that are set, in the table's order. A clamped
// stage named textures/a with cull 0, blend 1 and 0 and alphaFunc 0 reads "textures/a  cull 0
// blend 1,0  alphaFunc 0 clamp".
std::string StageText(const TShaderTexture& t) {
  std::string flags;
  const std::pair<bool, const char*> marks[] = {{t.EnvironmentMap, " environment"}, {t.Clamp, " clamp"},
                                                {t.AnimMap, " animMap"},          {t.VideoMap, " videoMap"},
                                                {t.LightMap, " lightmap"},        {t.WhiteImage, " whiteimage"}};
  for (const auto& [set, mark] : marks)
    if (set) flags += mark;
  return (t.Name.empty() ? std::string("(no map)") : ShownName(t.Name)) + "  cull " + std::to_string(t.Cull) +
         "  blend " + std::to_string(t.BlendSrc) + "," + std::to_string(t.BlendDst) + "  alphaFunc " +
         std::to_string(t.AlphaFunc) + flags;
}

// For a name that is not found, Stages stays empty and Name still holds the text as it was asked,
// before lower-casing.
struct TLookup {
  std::string Name;
  bool Found = false;
  std::string NameFound;
  std::string File;
  std::vector<TShaderTexture> Stages;
};

// A name looked up as resolution looks up a surface's shader name:
// lower-cased, and without its extension when it has one.
TLookup LookUp(TCliSession& session, const std::string& asked) {
  TLookup lookup;
  lookup.Name = asked;
  const std::string name = LowerCase(asked);
  // Taken from the file name alone, so that a dot in a folder's name is not mistaken for the start
  // of an extension.
  const std::string ext = ExtensionOf(FileNamePart(name));
  // Cuts off as many characters as the extension has: with ".tga", the 16 of "textures/foo.tga"
  // become the 12 of "textures/foo". Without an extension, stem equals name.
  const std::string stem = name.substr(0, name.size() - ext.size());
  TShaderCatalogue& catalogue = session.Catalogue();
  // Both hold lines left by earlier calls. Cleared here, their last line after the search can only
  // belong to this name.
  session.ShaderNameFound.Clear();
  session.ShaderFile.Clear();
  uint32_t source = 0;
  const TShaderCatalogue::TFound found = catalogue.FindShader(ext.empty() ? name : stem, true, source, &session.Rules());
  lookup.Found = found.Found;
  if (found.Found) {
    // Besides returning the path, this call leaves the line in session.ShaderFile that is read
    // below, so it is needed even where the path is not.
    const std::string path = catalogue.ShaderFileOf(found.Catalogue, found.FileIndex);
    // A single slot, which ParseShader is told to fill by the index 0. With an empty path nothing
    // is parsed, and the name counts as found but has no stages.
    TShaderFileObj stages(1);
    if (!path.empty()) ParseShader(path, name, stem, 0, source, stages, session.Rules(), nullptr, found.NameIndex);
    lookup.Stages = stages[0].Textures;
  }
  if (!session.ShaderNameFound.Lines.empty()) lookup.NameFound = session.ShaderNameFound.Lines.back();
  if (!session.ShaderFile.Lines.empty()) lookup.File = session.ShaderFile.Lines.back();
  return lookup;
}

// Lists the files catalogue by catalogue, list, map and then game, keeping each one's own order.
std::vector<TFileEntry> Entries(TCliSession& session) {
  std::vector<TFileEntry> entries;
  TShaderCatalogue& catalogue = session.Catalogue();
  const std::pair<TCatalogueKind, const char*> kinds[] = {{ckList, "list"}, {ckMap, "map"}, {ckGame, "game"}};
  for (const auto& [kind, label] : kinds) {
    const TETShaders& files = catalogue.Catalogue(kind);
    for (std::size_t i = 0; i < files.size(); ++i) {
      session.ShaderFile.Clear();
      // Called for the line it leaves in session.ShaderFile; the path it returns is not used. If
      // no line appears, the report stays empty.
      catalogue.ShaderFileOf(kind, static_cast<int>(i));
      entries.push_back({label, &files[i], session.ShaderFile.Lines.empty() ? "" : session.ShaderFile.Lines.back()});
    }
  }
  return entries;
}

std::vector<std::string> Shown(const std::vector<std::string>& names) {
  std::vector<std::string> shown;
  for (const std::string& name : names) shown.push_back(ShownName(name));
  return shown;
}

// The files and totals are always written; the "lookups" key is there only when names were asked,
// so a reader can tell no question from no result.
QJsonObject ShadersJson(TCliSession& session, const std::vector<TFileEntry>& entries,
                        const std::vector<TLookup>* lookups) {
  QJsonArray files;
  for (const TFileEntry& e : entries)
    files.append(QJsonObject{{"catalogue", JsonText(e.Catalogue)},
                             {"fileName", JsonText(ShownName(e.File->FileName))},
                             {"inArchive", e.File->InArchive},
                             {"report", JsonText(ShownName(session.Shown(e.Report)))},
                             {"shaders", JsonTexts(Shown(e.File->ShaderNames))}});
  QJsonObject object{{"files", files},
                     {"shaderFileCount", JsonInteger(session.Catalogue().ShaderFileCount)},
                     {"shaderCount", JsonInteger(session.Catalogue().ShaderCount)}};
  if (lookups != nullptr) {
    QJsonArray asked;
    for (const TLookup& l : *lookups) {
      QJsonArray stages;
      for (const TShaderTexture& stage : l.Stages) stages.append(StageJson(stage));
      asked.append(QJsonObject{{"name", JsonText(ShownName(l.Name))},
                               {"found", l.Found},
                               {"shaderNameFound", JsonText(ShownName(l.NameFound))},
                               {"shaderFile", JsonText(ShownName(session.Shown(l.File)))},
                               {"stages", stages}});
    }
    object["lookups"] = asked;
  }
  return object;
}

// Prints either the full listing or the lookups, never both, unlike the JSON, which keeps the
// files beside the lookups.
void PrintText(TCliSession& session, const std::vector<TFileEntry>& entries, const std::vector<TLookup>* lookups) {
  if (lookups == nullptr) {
    for (const TFileEntry& e : entries) {
      std::cout << e.Catalogue << "  " << ShownName(session.Shown(e.Report)) << "\n";
      for (const std::string& name : e.File->ShaderNames) std::cout << "  " << ShownName(name) << "\n";
    }
    std::cout << "Total shaderfiles/shaders found: " << session.Catalogue().ShaderFileCount << " / "
              << session.Catalogue().ShaderCount << "\n";
    return;
  }
  for (const TLookup& l : *lookups) {
    // A name that is not found is an answer, not an error: the rest are still printed and the
    // command ends with kExitDone.
    if (!l.Found) {
      std::cout << ShownName(l.Name) << ": not found\n";
      continue;
    }
    std::cout << ShownName(l.Name) << ": " << ShownName(l.NameFound) << " in " << ShownName(session.Shown(l.File)) << "\n";
    // Says so outright, because a shader can be found and still give no stages.
    if (l.Stages.empty()) std::cout << "  no stages\n";
    for (std::size_t j = 0; j < l.Stages.size(); ++j) std::cout << "  stage " << j << ": " << StageText(l.Stages[j]) << "\n";
  }
}

} // namespace

std::string ShadersUsage() { return kUsage; }

int RunShaders(const std::vector<std::string>& args) {
  const TShadersArgs parsed = ParseShadersArgs(args);
  // Declared before the session that is built on it, so it is destroyed after it.
  TNoTextures noTextures;
  // Kept outside the try block for the handler, which needs it to word the error; it is still
  // empty if making the session is what failed.
  std::optional<TCliSession> session;
  try {
    session.emplace(noTextures);
    session->SetEngineChoice(parsed.Engine);
    if (!parsed.Game.empty()) session->SetGame(parsed.Game, parsed.Base, parsed.Mod, parsed.Engine);
    session->SetShaderList(parsed.ShaderList);
    if (!parsed.Map.empty()) session->IndexMapScripts(parsed.Map);
    // Gathered before the lookups, whose calls clear session.ShaderFile; the entries have copied
    // their reports by then.
    const std::vector<TFileEntry> entries = Entries(*session);
    std::vector<TLookup> lookups;
    for (const std::string& name : parsed.Names) lookups.push_back(LookUp(*session, name));
    // Null, not an empty list, is what tells the printers that no names were given.
    const std::vector<TLookup>* asked = parsed.Names.empty() ? nullptr : &lookups;
    if (parsed.Json)
      PrintJson(ShadersJson(*session, entries, asked));
    else
      PrintText(*session, entries, asked);
  } catch (const std::exception& e) {
    // Passes the error's text through the session when there is one, and unchanged when there is
    // none.
    throw ShownError(e, [&session](const std::string& text) { return session ? session->Shown(text) : text; });
  }
  return kExitDone;
}
