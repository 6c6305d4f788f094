#pragma once
// The game's files as the game reads them: a game folder holds a base folder
// (etmain, or baseq3, baseoa, main for the other games of the engine family)
// and may hold a mod folder beside it. Each of the two folders gives two
// kinds of places to read from: its archives (every *.pk3, and with
// TEngineRules::ReadsPk3Dir every folder NAME.pk3dir, in the game's name
// order: FS_PathCmp, a-z upper-cased, "\" and ":" read as "/", bytes signed;
// a later archive's file replaces an earlier one's) and its loose files. How
// they stack is the engine's TEngineRules::SearchOrder; from the top:
//   ET 2.60:     the mod's archives, the mod's loose files, the base's
//                archives, the base's loose files (files.c FS_AddGameDirectory
//                adds the folder before its archives);
//   ioquake3:    the mod's loose files, the mod's archives, the base's loose
//                files, the base's archives (FS_AddGameDirectory adds the
//                folder after its archives);
//   ET: Legacy:  the mod's loose files, the base's loose files, then every
//                archive as ioquake3 stacks them (FS_ReorderLocalFoldersToTop
//                moves every loose folder but a .pk3dir to the top, keeping
//                their order).
// A name stored twice in one archive is read from its later entry (every
// engine's FS_LoadZipFile puts the later entry first in its hash chain). An
// archive whose file name holds "\" is not read: the engine opens it with
// that "\" turned into a folder separator (FS_BuildOSPath), which names
// another file.
// Names are compared ignoring ASCII letter case, as the game does inside its
// archives (and as Windows does with loose files). One index of the whole
// path is built when the folders are set and again by Refresh when an
// archive was added, removed, replaced, or changed its size or time; looking
// a name up reads nothing from disk.
//
// A damaged archive is skipped (named in Damaged()); an archive that vanished
// since the index was built raises a clear error when an entry of it is taken.

#include "archive/PK3Directory.h"
#include "rules/EngineRules.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

// The base folder a game folder has when nothing else is said.
inline const std::string kDefaultBaseFolder = "etmain";
// The base folders of the engine family, in the order a game folder is tried.
inline const std::vector<std::string> kKnownBaseFolders = {"etmain", "baseq3", "baseoa", "main"};
// The folder of the extraction folder that a map archive is extracted into.
inline const std::string kMapFolder = "tmpmap/";
// How an entry of a map archive is shown ("map.pk3/models/x.md3").
inline const std::string kMapSource = "map.pk3";

struct TGameFolders {
  TGameFolders(std::string gameDir = {}, std::string base = kDefaultBaseFolder, std::string mod = {})
      : GameDir(std::move(gameDir)), Base(std::move(base)), Mod(std::move(mod)) {}
  std::string GameDir; // ending with "/"; empty: no game
  std::string Base;    // a folder name of GameDir
  std::string Mod;     // a folder name of GameDir; empty: none
  bool operator==(const TGameFolders&) const = default;
};

// One file of the search path: the copy the game reads.
struct TSearchEntry {
  std::string Name;       // stored name, "/" separators, with its own letter case
  std::string Source;     // as shown: "pak1.pk3", "etmain" (loose), "mymod/z.pk3", "mymod"
  std::string Archive;    // the archive's full path; empty for a loose file
  std::string File;       // a loose file's full path
  std::string Replaced;   // the Source of the copy this one hides; empty when none
  std::uint32_t Layer = 0;    // the place it is read from, counted from the bottom of the search path
  std::uint32_t Position = 0; // in its layer's listing (an archive's directory order)
  // "<source>/<stored name>", as the file is shown.
  std::string Shown() const { return Source + "/" + Name; }
};

// A picker node of the search path: a stored folder and its files.
struct TSearchFolderNode {
  std::string Folder; // "/" separators, final "/", empty at the root
  std::vector<const TSearchEntry*> Files;
};

// False for names that cannot be a folder of the game folder ("", ".", "..",
// anything with a separator).
bool IsFolderName(std::string_view name);
// True when folder (ending with "/") directly holds a *.pk3 file (any case).
bool HoldsArchives(const std::string& folder);
// The base folder of a game folder: base itself when it holds archives,
// otherwise the first of kKnownBaseFolders that does; none when nothing fits.
std::optional<std::string> FindBaseFolder(const std::string& gameDir, const std::string& base = kDefaultBaseFolder);
// The folders beside the base that hold archives or a "models" folder: the
// mods a user can choose, sorted as folder listings.
std::vector<std::string> ModFolders(const TGameFolders& folders);
// Why folder is refused as the game's folder, one text for the window and
// the command line.
std::string NotGameFolderText(const std::string& folder, const std::string& base = kDefaultBaseFolder);

class TGameSearchPath {
public:
  // The folders in use, and the index built for them as rules' engine reads
  // them (SearchOrder, ReadsPk3Dir). Raises std::invalid_argument for a base
  // or mod that is no plain folder name. Damaged archives are skipped.
  void SetFolders(const TGameFolders& folders, const TEngineRules& rules);
  // The same, read as the engine the game folder belongs to (EngineOfGame).
  void SetFolders(const TGameFolders& folders);
  // The rules the index was built by.
  const TEngineRules& Rules() const { return *FRules; }
  // No game: nothing is found.
  void Clear();
  const TGameFolders& Folders() const { return FFolders; }
  const std::string& GameDir() const { return FFolders.GameDir; }
  bool Empty() const { return FFolders.GameDir.empty(); }
  // The base folder (ending with "/"); empty with no game.
  std::string BaseDir() const;
  // Builds the index again when an archive of the base or mod was added,
  // removed, replaced or changed its size or time (one listing of each folder).
  void Refresh();

  // "Cannot open archive ..." for each archive skipped at the last build.
  const std::vector<std::string>& Damaged() const { return FDamaged; }
  // The archives read, lowest first, as shown.
  const std::vector<std::string>& Sources() const { return FSources; }
  // The full paths of the archives of the base and the mod (.pk3dir folders
  // read as archives included), as last listed.
  std::vector<std::string> Archives() const;

  // The copy the game reads of name (letter case and "\" or "/" ignored).
  const TSearchEntry* Find(std::string_view name) const;
  // The first entry, in listing order, whose name matches mask (MatchesMask);
  // a name without wildcards is looked up as Find does.
  const TSearchEntry* FindFirst(std::string_view mask) const;
  // Every entry matching one of masks, in listing order (folder by folder,
  // each sorted as folder listings are).
  std::vector<const TSearchEntry*> List(const std::vector<std::string>& masks) const;
  // The same, as the picker's tree.
  std::vector<TSearchFolderNode> ListTree(const std::vector<std::string>& masks) const;
  // The files of folder (no final "/") whose names end in extension, as the
  // game lists them (files.c FS_ListFilteredFiles): from the top of the
  // search path down, each place in its own order (an archive's directory
  // order, a loose folder's listing), each name once where it is first
  // listed. An archive lists the folder's files and those of its subfolders
  // one level down; a loose folder (a .pk3dir too) only the folder's own
  // (Sys_ListFiles). Each name is given as the copy the game reads (Find).
  std::vector<const TSearchEntry*> ListAsTheGame(std::string_view folder, std::string_view extension) const;

  // A readable file holding entry's bytes: a loose file is its own; an
  // archive's entry is extracted to tmpDir + its stored name. Raises archive
  // errors (an archive that vanished or no longer holds the entry included).
  std::string Extract(const TSearchEntry& entry, const std::string& tmpDir);
  // Extracts every entry of folder (a stored folder, "/"-terminated) the
  // game reads into tmpDir, each from its own archive; loose files are
  // copied. Returns how many were written.
  std::size_t ExtractFolder(const std::string& folder, const std::string& tmpDir);

private:
  struct TLayerStamp {
    std::string Archive;
    TPK3Directory::TStamp Stamp;
    bool operator==(const TLayerStamp&) const = default;
  };
  void Build();
  // The archives of folder in the game's order, with their stamps now.
  std::vector<TLayerStamp> ArchivesOf(const std::string& folder) const;
  std::vector<TLayerStamp> ArchivesNow() const;
  void AddArchives(const std::string& folder, const std::string& prefix);
  void AddArchive(const std::string& path, const std::string& source);
  // gameFolder: the base's or the mod's own folder, whose archives at the top
  // are not loose files.
  void AddLooseFolder(const std::string& folder, const std::string& source, bool gameFolder);
  void Add(std::string name, const std::string& source, const std::string& archive, std::string file,
           std::uint32_t position);

  TGameFolders FFolders;
  const TEngineRules* FRules = &RulesOf(TEngine::EnemyTerritory);
  TPK3DirectoryCache FArchives;
  // Every entry ever added (a deque: entries stay where they are); FByName
  // holds the position of the one the game reads.
  std::deque<TSearchEntry> FEntries;
  std::unordered_map<std::string, std::size_t> FByName;
  // Where each layer's entries begin in FEntries.
  std::vector<std::size_t> FLayerStarts;
  // The winners in listing order.
  std::vector<const TSearchEntry*> FListed;
  std::vector<TLayerStamp> FStamps;
  std::vector<std::string> FDamaged, FSources;
};
