#pragma once
// One model session: where the model is loaded from (a file, the game's
// search path, a map archive), the game folder in use with the shader
// catalogue, the user's shader list, the skin, the material resolution and
// where the shown model came from. The window and every pelorim-cli command
// load and resolve through it, so both take the same steps; a reload runs the
// recorded request again, and the files it read are stamped so that a change
// on disk can be noticed.

#include "archive/PK3Directory.h"
#include "materials/uMaterials.h"
#include "materials/uShaderCatalogue.h"
#include "model/uMD3.h"
#include "rules/EngineRules.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Where a model is loaded from, as the three load commands take it.
struct TLoadRequest {
  enum TKind { FromFile, FromGame, FromMap } Kind = FromFile;
  std::string File;       // FromFile: the model file; otherwise the archive entry
  std::string MapArchive; // FromMap: the map archive
  bool operator==(const TLoadRequest&) const = default;
};

class TModelSession {
public:
  // tmpDir: the extraction folder ("/"-terminated, its "tmpmap/" made).
  // model, materials, skin: the tables resolved (the program-wide ones).
  TModelSession(TMD3& model, TShaderFileObj& materials, TSkin& skin, ITextureStore& store, const std::string& tmpDir);
  // Frees the textures and empties the three catalogues.
  ~TModelSession();
  TModelSession(const TModelSession&) = delete;
  TModelSession& operator=(const TModelSession&) = delete;

  const std::string& TmpDir() const { return FTmpDir; }
  TShaderCatalogue& Catalogue() { return FCatalogue; }
  TGameSearchPath& Game() { return FCatalogue.Game; }
  const TGameSearchPath& Game() const { return FCatalogue.Game; }
  TMaterialResolver& Resolver() { return *FResolver; }
  // Images are brightened by this factor at the next material update.
  float Gamma = 1.0f;
  // And halved this many times (View > "Texture Detail"), and also looked
  // for by their bare file names beside the model (View > "Find Images
  // Beside the Model"); see TMaterialResolver.
  int Picmip = 0;
  bool ImagesBesideModel = false;

  // The game's search path over folders (checked by the caller; the game
  // folder made absolute) and its shader scripts indexed; no game when
  // folders has no game folder.
  void SetGame(const TGameFolders& folders);
  // The engine whose rules the model is drawn and judged by: the user's
  // choice, else the one the game folder belongs to (no game: ET 2.60).
  // The search path is ordered by it: with a game set, a choice that changes
  // the engine builds the game's index again and indexes its scripts (the
  // caller then updates the materials).
  void SetEngineChoice(const TEngineChoice& choice);
  const TEngineChoice& EngineChoice() const { return FEngineChoice; }
  TEngine Engine() const;
  const TEngineRules& Rules() const { return RulesOf(Engine()); }
  // The shader-list catalogue from these files, in order.
  void SetShaderList(const std::vector<std::string>& files);
  // No map archive's scripts in the catalogue.
  void ForgetMap();

  // The load command's reading: the map catalogue emptied, the model's file
  // taken out of the game or the map archive (the map's scripts indexed),
  // the model read and, when it is valid, the request and the model's origin
  // recorded. False when the file is no valid model (Model.LoadError()
  // says why). Raises file and archive errors. Paths are made absolute.
  bool Load(const TLoadRequest& request);
  // Load, for a model whose file is already where Load takes it out to.
  bool LoadExtracted(const TLoadRequest& request);
  // The file Load reads for the request (an extracted one for an entry).
  std::string FileOf(const TLoadRequest& request) const;
  // What leName shows for a model of this request: the file, or
  // "<archive>/<entry>".
  std::string DisplayPathOf(const TLoadRequest& request) const;
  // The request of the shown model; none when the model came otherwise (a
  // player's part) or nothing is loaded.
  const std::optional<TLoadRequest>& Request() const { return FRequest; }
  // A model loaded by other means: its materials are looked for from origin.
  void SetOrigin(const TModelOrigin& origin);
  // No model: nothing to reload, nothing watched.
  void Forget();

  // The skin's entries read from path (recorded for a reload); the caller
  // updates the materials. Raises the file's read errors.
  void ReadSkin(const std::string& path);
  void ClearSkin();
  const std::string& SkinFile() const { return FSkinFile; }

  // Resolves every surface's material with Gamma. True when the textures
  // were created (see TMaterialResolver::UpdateMaterials).
  bool UpdateMaterials();

  // Seeing edits: what the model was read from and resolved with. The files
  // (the model's file or its archive, the skin, the shader list, the loose
  // shader scripts and images, the archives of the game) are stamped by
  // Stamp; Changed names those whose identity, size or time differ since.
  void Stamp();
  std::vector<std::string> Changed() const;
  // How a watched file is shown: relative to the game folder when it is in
  // it, else as it is.
  std::string Shown(const std::string& path) const;
  // Runs the recorded request again without giving up the shown model
  // unless the new one is valid: the game's scripts (those unchanged are not
  // read again) and the shader list, then, when reloadModel, the model
  // (checked first into a model of its own, so that a half-written file
  // keeps the last good one), then the skin. relistGame: the game's folders
  // are listed again first, for files added since. False with error set
  // when the model could not be read. The caller runs the material update.
  bool Reload(bool reloadModel, bool relistGame, std::string& error);
  // Whether path is the model's own file (or archive) among the watched ones.
  bool IsModelFile(const std::string& path) const;

private:
  std::vector<std::string> Watched() const;

  TMD3& FModel;
  TSkin& FSkin;
  std::string FTmpDir;
  TShaderCatalogue FCatalogue{ListShaders, MapShaders, GameShaders};
  std::unique_ptr<TMaterialResolver> FResolver;
  std::optional<TLoadRequest> FRequest;
  TEngineChoice FEngineChoice;
  std::vector<std::string> FShaderList;
  std::string FSkinFile;
  std::map<std::string, std::optional<TPK3Directory::TStamp>> FStamps;
};
