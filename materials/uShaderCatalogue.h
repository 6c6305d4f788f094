#pragma once
// The shader catalogue: for every shader script file of the user's shader
// list, of the map archive and of the game, the names of the shaders it
// defines. Lookups search ListShaders, MapShaders, GameShaders in this order;
// the first match wins.

#include "archive/GameSearchPath.h"
#include "materials/uReporting.h"
#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include "archive/PK3Directory.h"

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

struct TETShader {
  TETShader(bool inArchive = false, std::string fileName = {}, std::vector<std::string> shaderNames = {},
            std::string path = {}, std::string source = {})
      : InArchive(inArchive), FileName(std::move(fileName)), ShaderNames(std::move(shaderNames)),
        Path(std::move(path)), Source(std::move(source)) {}

  bool InArchive = false;   // taken out of an archive into the extraction folder
  std::string FileName;     // bare file name (list catalogue: the full path as the list holds it)
  std::vector<std::string> ShaderNames; // in file order, with the file's case
  std::string Path;         // game catalogue: where the file is read from
  std::string Source;       // game catalogue: the archive (or folder) it came from, as shown
};
using TETShaders = std::vector<TETShader>;

// The program-wide catalogues.
extern TETShaders ListShaders, MapShaders, GameShaders;

// A catalogue is named by the source bits of a hit in it.
enum TCatalogueKind : uint32_t {
  ckNone = 0,
  ckList = sfShaderList,
  ckMap = sfArchive,
  ckGame = sfGame | sfArchive,
};

class TShaderCatalogue {
public:
  TShaderCatalogue(TETShaders& list, TETShaders& map, TETShaders& game);

  // The game's search path: every lookup of the game's files goes through it.
  TGameSearchPath Game;
  std::string TmpDir;  // FTmpDir, ending with "/"
  // Kept with the game catalogue: files added to it, shader names indexed
  // into it (duplicates included).
  int32_t ShaderFileCount = 0, ShaderCount = 0;

  // Where progress and the report lines go; any may be null (skipped).
  // shaderNameFound and shaderFile are the Surfaces page's cbShaderNameFound
  // and cbShaderFile.
  void SetReporting(IStatusLine* status, IMD3List* shaderNameFound, IMD3List* shaderFile);

  // Empties the game catalogue and zeroes both counters.
  void ClearGameShaders();
  // Every script the game lists in scripts/ (TGameSearchPath::ListAsTheGame:
  // scripts/*.shader, and in an archive scripts/*/*.shader too), each name
  // once (the copy the game reads; archive entries extracted into TmpDir +
  // their stored name),
  // in the order the game joins them: it reads the scripts in the reverse of
  // its listing and takes a shader's first definition, so a script of an
  // earlier archive is searched before one of a later archive, and within one
  // archive a later entry before an earlier one. An archive's scripts are
  // read again only when the archive changed. With the status lines and
  // the closing count line. Raises the file-open error of a script that
  // cannot be read and the archive's errors; what was added stays. The
  // caller runs the material update when it returns normally.
  void ScanGameShaders();
  void ClearMapShaders();
  // The scripts in TmpDir + "tmpmap/scripts/" (the map load extracted them).
  void ScanMapShaders();
  void ClearListShaders();
  // Clears the status line and ListShaders, then adds every item whose file
  // exists, each path once. The window then selects the list's last item,
  // clears the status line and updates the materials.
  void RebuildShaderList(const std::vector<std::string>& items);

  // True when an entry of catalogue c has fileName as its FileName.
  bool HasShaderFile(TCatalogueKind c, const std::string& fileName) const;
  // Appends an entry and indexes it (the game catalogue counts the file first).
  // path and source: see TETShader.
  void AddShaderFile(TCatalogueKind c, const std::string& fileName, bool inArchive, const std::string& path = {},
                     const std::string& source = {});
  // Reads the names the entry's file defines. False when the index is out of
  // range or the path is empty or names no file; raises the file-open error
  // when the file exists but cannot be read.
  bool IndexShaderFile(TCatalogueKind c, int index);
  // The path of an entry: list: FileName; map: TmpDir + "tmpmap/scripts/" +
  // FileName; game: its Path (without one, TmpDir + "scripts/" + FileName
  // from an archive, the base folder's "scripts/" + FileName otherwise).
  // Empty for no entry.
  std::string PathOf(TCatalogueKind c, int index) const;

  struct TFound {
    bool Found = false;
    TCatalogueKind Catalogue = ckNone;
    int FileIndex = -1;
    int NameIndex = -1;
  };
  // The first catalogue name equal to name or to its slash form, ignoring
  // the case of A-Z as the game does; in the game catalogue, the definition
  // the engine's rules choose among several of that name (rules given and
  // rules->DuplicateShaders). On a match
  // sfShader and the catalogue's bits are ORed into source. With report set,
  // one line goes to cbShaderNameFound: the name as matched, or "" when none.
  TFound FindShader(const std::string& name, bool report, uint32_t& source, const TEngineRules* rules = nullptr);
  // The entry's path (PathOf); appends its line to cbShaderFile ("" for no
  // catalogue or no such entry, with an empty path).
  std::string ShaderFileOf(TCatalogueKind c, int fileIndex);

  // The catalogue c names (an empty one for ckNone).
  const TETShaders& Catalogue(TCatalogueKind c) const;

private:
  TETShaders* CatalogueOrNull(TCatalogueKind c) const;
  // The game catalogue's definition of name (file, name index) by ET's
  // hash chains; none when the chain holds none of that name.
  std::optional<std::pair<std::size_t, std::size_t>> FindInHashChain(const std::string& name,
                                                                     const TEngineRules& rules) const;
  void AddFolderScripts(const std::string& folder, TCatalogueKind c, bool inArchive);

  TETShaders& FList;
  TETShaders& FMap;
  TETShaders& FGame;
  IStatusLine* FStatus = nullptr;
  IMD3List* FShaderNameFound = nullptr;
  IMD3List* FShaderFile = nullptr;
  // The scripts of the game's archives as last taken out and read, by
  // archive and entry, with the archive's stamp then: a scan after a loose
  // script changed reads no archive.
  struct TArchiveScript {
    TPK3Directory::TStamp Stamp;
    std::string Path;
    std::vector<std::string> Names;
  };
  std::unordered_map<std::string, TArchiveScript> FArchiveScripts;
};
// SetGameDir itself is the window's (it shows leGameDir); it runs
// ClearGameShaders and ScanGameShaders.
