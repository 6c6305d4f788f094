/*
 * Keeps three catalogues of shader scripts, each script with the names it defines, and finds the
 * script that defines a given shader. The scans and the list rebuild enter scripts through
 * AddShaderFile, which has IndexShaderFile read the names from the file PathOf leads to; the game
 * scan can also reuse names read earlier. FindShader searches list, map and game in that order and
 * returns indexes into a catalogue, which ShaderFileOf turns into a path. Those indexes hold only
 * until that catalogue is cleared or rebuilt.
 */
#include "materials/uShaderCatalogue.h"

#include "common/AsciiCase.h"
#include "common/FileLookup.h"
#include "materials/uShaderParser.h"
#include "materials/uTextRules.h"

#include <algorithm>
#include <filesystem>

TETShaders ListShaders, MapShaders, GameShaders;

namespace {

const std::string kShaderExtension = ".shader";

} // namespace

TShaderCatalogue::TShaderCatalogue(TETShaders& list, TETShaders& map, TETShaders& game)
    : FList(list), FMap(map), FGame(game) {}

void TShaderCatalogue::SetReporting(IStatusLine* status, IMD3List* shaderNameFound, IMD3List* shaderFile) {
  FStatus = status;
  FShaderNameFound = shaderNameFound;
  FShaderFile = shaderFile;
}

// Null for a kind other than these three. The methods that need a real catalogue return early on
// it, while Catalogue puts an empty one in its place.
TETShaders* TShaderCatalogue::CatalogueOrNull(TCatalogueKind c) const {
  switch (c) {
  case ckList: return &FList;
  case ckMap: return &FMap;
  case ckGame: return &FGame;
  default: return nullptr;
  }
}

const TETShaders& TShaderCatalogue::Catalogue(TCatalogueKind c) const {
  // Static, because the method returns a reference that must outlive the call.
  static const TETShaders kNoCatalogue;
  const TETShaders* catalogue = CatalogueOrNull(c);
  return catalogue ? *catalogue : kNoCatalogue;
}

// ---------------------------------------------------------------------------
// Clearing and scanning

void TShaderCatalogue::ClearGameShaders() {
  // The two totals go with the entries, since both belong to the game catalogue alone.
  // FArchiveScripts is kept, so that the next scan can reuse the names of unchanged archives.
  FGame.clear();
  ShaderFileCount = 0;
  ShaderCount = 0;
}

void TShaderCatalogue::ClearMapShaders() { FMap.clear(); }

void TShaderCatalogue::ClearListShaders() { FList.clear(); }

void TShaderCatalogue::AddFolderScripts(const std::string& folder, TCatalogueKind c, bool inArchive) {
  // A name already in the catalogue keeps its entry and is not read again; clear the catalogue
  // first to pick up changed files.
  for (const std::string& name : ListFilesSorted(folder, kShaderExtension))
    if (!HasShaderFile(c, name)) AddShaderFile(c, name, inArchive);
}

// Appends to the game catalogue without emptying it, so ClearGameShaders has to come before a
// repeated scan, else the scripts are entered and counted twice.
void TShaderCatalogue::ScanGameShaders() {
  // 1.
  ReportStatus(FStatus, "Checking for shader-files in game-directory...");
  Game.Refresh();
  // 2. The scripts as the game lists scripts/ (tr_shader.c ScanAndLoadShaderFiles):
  // an archive's scripts/*.shader and scripts/*/*.shader, a loose folder's
  // scripts/*.shader, from the top of the search path down.
  const std::vector<const TSearchEntry*> scripts = Game.ListAsTheGame("scripts", kShaderExtension);
  // 3. The game joins them in the reverse of its listing.
  ReportStatus(FStatus, "Checking for shader-files in the game's archives...");
  // The order of FGame is the order of the joined text, and both look-ups depend on it: for
  // scripts listed as A, B the catalogue holds B, A, and a plain search meets B's definitions
  // first.
  for (auto it = scripts.rbegin(); it != scripts.rend(); ++it) {
    const TSearchEntry& entry = **it;
    // An archive's script is taken out and read once while the archive is
    // the same file of the same size and time; loose scripts are read each
    // time (they are what is being edited).
    const std::optional<TPK3Directory::TStamp> stamp =
        entry.Archive.empty() ? std::nullopt : TPK3Directory::StampOf(entry.Archive);
    // The archive is part of the key because two archives may hold a script of the same name.
    const std::string key = entry.Archive + '\n' + entry.Name;
    if (const auto known = FArchiveScripts.find(key);
        stamp && known != FArchiveScripts.end() && known->second.Stamp == *stamp) {
      // This path goes round AddShaderFile and IndexShaderFile, so it raises both totals itself.
      // The entry also takes over the earlier extracted path, so that file has to stay in the
      // temporary folder.
      ++ShaderFileCount;
      ShaderCount += static_cast<int32_t>(known->second.Names.size());
      FGame.push_back(TETShader{true, FileNamePart(entry.Name), known->second.Names, known->second.Path, entry.Source});
      continue;
    }
    const std::string path = Game.Extract(entry, TmpDir);
    AddShaderFile(ckGame, FileNamePart(entry.Name), !entry.Archive.empty(), path, entry.Source);
    // The last entry of FGame is the one AddShaderFile has just appended and indexed, so its names
    // are complete here. A loose script has no stamp and is not remembered.
    if (stamp) FArchiveScripts[key] = TArchiveScript{*stamp, path, FGame.back().ShaderNames};
  }
  // 4.
  ReportStatus(FStatus, "Total shaderfiles/shaders found: " + std::to_string(ShaderFileCount) + " / " +
            std::to_string(ShaderCount));
}

void TShaderCatalogue::ScanMapShaders() {
  // 1.
  ReportStatus(FStatus, "Checking for shader-files in Map.pk3...");
  // 2.
  AddFolderScripts(TmpDir + kMapFolder + "scripts/", ckMap, true);
  // 3.
  ReportStatus(FStatus, "");
}

// The order of items is kept, and it decides which file wins when two define the same shader.
// Paths without a file are left out, as are repeats, which are recognised only in the same letter
// case.
void TShaderCatalogue::RebuildShaderList(const std::vector<std::string>& items) {
  // 1.
  ReportStatus(FStatus, "");
  ClearListShaders();
  // 2.
  for (const std::string& path : items)
    if (FindFileIgnoringCase(path) && !HasShaderFile(ckList, path)) AddShaderFile(ckList, path, false);
}

// ---------------------------------------------------------------------------
// Entries

bool TShaderCatalogue::HasShaderFile(TCatalogueKind c, const std::string& fileName) const {
  const TETShaders& catalogue = Catalogue(c);
  return std::any_of(catalogue.begin(), catalogue.end(),
                     [&](const TETShader& entry) { return entry.FileName == fileName; });
}

void TShaderCatalogue::AddShaderFile(TCatalogueKind c, const std::string& fileName, bool inArchive,
                                     const std::string& path, const std::string& source) {
  TETShaders* catalogue = CatalogueOrNull(c);
  if (!catalogue) return;
  if (c == ckGame) ++ShaderFileCount;
  catalogue->push_back(TETShader{inArchive, fileName, {}, path, source});
  // The result is not needed: when the file is not found, the entry stays in the catalogue with no
  // names.
  IndexShaderFile(c, static_cast<int>(catalogue->size()) - 1);
}

std::string TShaderCatalogue::PathOf(TCatalogueKind c, int index) const {
  const TETShaders* catalogue = CatalogueOrNull(c);
  if (!catalogue || index < 0 || static_cast<std::size_t>(index) >= catalogue->size()) return {};
  const TETShader& entry = (*catalogue)[static_cast<std::size_t>(index)];
  // The "scripts" folders are found ignoring letter case, as they are listed.
  const auto scripts = [](const std::string& folder) {
    // A folder that is not found is passed on as written, so the resulting path need not exist;
    // IndexShaderFile checks for the file itself.
    return FindFolderIgnoringCase(folder).value_or(folder);
  };
  switch (c) {
  case ckList: return entry.FileName;
  case ckMap: return scripts(TmpDir + kMapFolder + "scripts/") + entry.FileName;
  default:
    // The game scan stores the path it got from Extract; the folder rules below serve entries
    // added without a path.
    if (!entry.Path.empty()) return entry.Path;
    return entry.InArchive ? scripts(TmpDir + "scripts/") + entry.FileName
                           : scripts(Game.BaseDir() + "scripts/") + entry.FileName;
  }
}

bool TShaderCatalogue::IndexShaderFile(TCatalogueKind c, int index) {
  // 1.
  TETShaders* catalogue = CatalogueOrNull(c);
  // The sign is tested before the cast, which would turn -1 into a huge index.
  if (!catalogue || index < 0 || static_cast<std::size_t>(index) >= catalogue->size()) return false;
  const std::string path = PathOf(c, index);
  const std::optional<std::string> file = path.empty() ? std::nullopt : FindFileIgnoringCase(path);
  if (!file) return false;
  // 2.
  TETShader& entry = (*catalogue)[static_cast<std::size_t>(index)];
  entry.ShaderNames.clear();
  // 3, 4. The names as the engines index the shader text: a word, then the
  // braced section after it skipped.
  entry.ShaderNames = DefinedShaderNames(ReadText(*file));
  // Adds without taking off an earlier count, so a game entry is to be indexed once between two
  // clearings.
  if (c == ckGame) ShaderCount += static_cast<int32_t>(entry.ShaderNames.size());
  // 5.
  return true;
}

// ---------------------------------------------------------------------------
// Look-ups

TShaderCatalogue::TFound TShaderCatalogue::FindShader(const std::string& name, bool report, uint32_t& source,
                                                     const TEngineRules* rules) {
  // 1.
  TFound found;
  const std::string slashed = SlashForm(name);
  // Letter case does not matter, as in the game.
  const auto matches = [&](const std::string& defined) {
    return EqualIgnoringCase(defined, name) || EqualIgnoringCase(defined, slashed);
  };
  // The bits are added to source, so those set by the caller remain. The reported name is the
  // spelling that matched, the given one or its slashed form, not the script's own letter case.
  const auto hit = [&](TCatalogueKind c, std::size_t file, std::size_t n) {
    // 3.
    source |= static_cast<uint32_t>(sfShader) | static_cast<uint32_t>(c);
    if (report) ReportLine(FShaderNameFound, Latin1ToUtf8(EqualIgnoringCase(Catalogue(c)[file].ShaderNames[n], name) ? name : slashed));
    return TFound{true, c, static_cast<int>(file), static_cast<int>(n)};
  };
  // 2.
  for (const TCatalogueKind c : {ckList, ckMap, ckGame}) {
    const TETShaders& catalogue = Catalogue(c);
    // Only the game catalogue follows the engine's bucket order, and only when rules are given;
    // the list and map catalogues take the first match.
    if (c == ckGame && rules && rules->DuplicateShaders == TDuplicateShaders::HashBucketChain) {
      if (const std::optional<std::pair<std::size_t, std::size_t>> chosen = FindInHashChain(name, *rules))
        return hit(c, chosen->first, chosen->second);
      // The game catalogue is the last one searched, so a miss here leads to the empty report
      // line, which keeps the list at one line per look-up.
      continue;
    }
    for (std::size_t file = 0; file < catalogue.size(); ++file) {
      const std::vector<std::string>& names = catalogue[file].ShaderNames;
      for (std::size_t n = 0; n < names.size(); ++n)
        if (matches(names[n])) return hit(c, file, n);
    }
  }
  // 4.
  if (report) ReportLine(FShaderNameFound, "");
  return found;
}

std::optional<std::pair<std::size_t, std::size_t>> TShaderCatalogue::FindInHashChain(const std::string& name,
                                                                                     const TEngineRules& rules) const {
  // tr_shader.c BuildShaderChecksumLookup links every name of the joined
  // text into its hash bucket: the bucket's first name is its head, each
  // later one is put right after the head. FindShaderInShaderText walks the
  // bucket from the head: the first definition wins when it is the
  // bucket's first name, else the last one.
  const std::string slashed = SlashForm(name);
  const uint32_t bucket = ShaderNameHash(slashed, rules);
  bool head = true;
  // Example: names y, x1, x2 in one bucket, where x1 and x2 define the same shader, are chained as
  // y, x2, x1, so x2 is found. In the order x1, y, x2 the chain is x1, x2, y, and x1 is found.
  std::optional<std::pair<std::size_t, std::size_t>> last;
  for (std::size_t file = 0; file < FGame.size(); ++file) {
    const std::vector<std::string>& names = FGame[file].ShaderNames;
    for (std::size_t n = 0; n < names.size(); ++n) {
      // Names of other buckets are passed before head is touched, so head tells whether this
      // bucket, not the catalogue, has had a name yet.
      if (ShaderNameHash(names[n], rules) != bucket) continue;
      const bool matches = EqualIgnoringCase(names[n], name) || EqualIgnoringCase(names[n], slashed);
      if (head && matches) return std::pair{file, n};
      head = false;
      if (matches) last = std::pair{file, n};
    }
  }
  return last;
}

// Writes one line on every path through it, an empty one when there is no path, so that the list
// stays in step with the surfaces.
std::string TShaderCatalogue::ShaderFileOf(TCatalogueKind c, int fileIndex) {
  const std::string path = PathOf(c, fileIndex);
  if (path.empty()) {
    ReportLine(FShaderFile, "");
    return path;
  }
  // A path that is not empty shows that PathOf accepted the kind and the index, so the entry
  // exists.
  const TETShader& entry = Catalogue(c)[static_cast<std::size_t>(fileIndex)];
  switch (c) {
  case ckList: ReportLine(FShaderFile, "(Shaderlist) " + FileNamePart(path)); break;
  case ckMap: ReportLine(FShaderFile, "(map.pk3) scripts/" + entry.FileName); break;
  // A script from an archive is shown by its source, because its path leads to the extracted copy;
  // a loose one is shown by its full path.
  default: ReportLine(FShaderFile, entry.InArchive ? "(" + entry.Source + ") scripts/" + entry.FileName : path); break;
  }
  return path;
}
