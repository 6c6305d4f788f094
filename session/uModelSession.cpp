/*
 * Turns a load request into a model on disk, reads it, and keeps what is needed to do so again. A
 * request passes from extraction through FileOf to LoadExtracted, which records it with the
 * model's origin once the model has been read. The engine in force is worked out from the user's
 * choice and the game folder, and it orders the search path and sets the rules for skins and
 * materials. Stamp and Changed compare the files behind the result, and Reload goes through the
 * same steps after an edit. UpdateMaterials is left to the caller.
 */
#include "session/uModelSession.h"

#include "archive/PK3Archive.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Taken out along with a map's model, since ScanMapShaders runs straight after the extraction in
// both Load and Reload.
const std::string kMapScripts = "scripts/*.shader";

// An empty path means "none" and stays empty. Otherwise "." and ".." are folded as text, without
// following symbolic links: "/games/et/../q3" becomes "/games/q3".
std::string Absolute(const std::string& path) {
  return path.empty() ? path : fs::absolute(path).lexically_normal().string();
}

// An empty head matches nothing, so with no game folder set Shown leaves a path as it is instead
// of treating it as inside the game.
bool StartsWith(const std::string& text, const std::string& head) {
  return !head.empty() && text.compare(0, head.size(), head) == 0;
}

} // namespace

TModelSession::TModelSession(TMD3& model, TShaderFileObj& materials, TSkin& skin, ITextureStore& store,
                             const std::string& tmpDir)
    : FModel(model), FSkin(skin), FTmpDir(tmpDir) {
  FCatalogue.TmpDir = FTmpDir;
  // With no choice made and no game set yet, Rules() falls back to the base "etmain" and so to
  // Enemy Territory; UpdateMaterials hands over the current rules later.
  FResolver = std::make_unique<TMaterialResolver>(model, materials, skin, FCatalogue, store, Rules());
}

TModelSession::~TModelSession() {
  FResolver->FreeMaterialTextures();
  FCatalogue.ClearGameShaders();
  FCatalogue.ClearMapShaders();
  FCatalogue.ClearListShaders();
}

// ---------------------------------------------------------------------------
// The game, the shader list, the map

TEngine TModelSession::Engine() const {
  // Worked out at each call, not cached. Without a user's choice, and unless the base is a Quake
  // III one, this looks at the game folder on disk, so the answer follows what the folder holds
  // now.
  const TGameSearchPath& game = Game();
  return EngineInForce(FEngineChoice, game.GameDir(), game.Empty() ? kDefaultGameBase : game.Folders().Base);
}

void TModelSession::SetGame(const TGameFolders& folders) {
  FCatalogue.ClearGameShaders();
  if (folders.GameDir.empty()) {
    FCatalogue.Game.Clear();
    return;
  }
  // The same folder however it was named, so that what it resolves is
  // recorded with full paths.
  std::string root = Absolute(folders.GameDir);
  // The closing slash keeps a prefix test on the folder exact: without it "/games/etl/x" would
  // count as inside "/games/et".
  if (root.back() != '/') root += '/';
  // Ordered as the engine in force for these folders reads them.
  FCatalogue.Game.SetFolders({root, folders.Base, folders.Mod},
                             RulesOf(EngineInForce(FEngineChoice, root, folders.Base)));
  FCatalogue.ScanGameShaders();
}

void TModelSession::SetEngineChoice(const TEngineChoice& choice) {
  // Taken before the choice is stored, because Engine() reads FEngineChoice. Choosing ET: Legacy
  // by hand for a folder already recognised as such therefore rebuilds nothing.
  const TEngine before = Engine();
  FEngineChoice = choice;
  // Another engine stacks the game's files in another order.
  if (FCatalogue.Game.Empty() || Engine() == before) return;
  // A copy, because SetGame clears and refills the search path these folders come from.
  const TGameFolders folders = FCatalogue.Game.Folders();
  SetGame(folders);
}

void TModelSession::SetShaderList(const std::vector<std::string>& files) {
  // Kept as given for Reload, which rebuilds the catalogue from it, and for Watched, which makes
  // the paths absolute.
  FShaderList = files;
  FCatalogue.RebuildShaderList(files);
}

void TModelSession::ForgetMap() { FCatalogue.ClearMapShaders(); }

// ---------------------------------------------------------------------------
// Loading

std::string TModelSession::FileOf(const TLoadRequest& request) const {
  switch (request.Kind) {
  case TLoadRequest::FromGame: {
    const TSearchEntry* found = FCatalogue.Game.Find(request.File);
    // A loose file is read where it lies. An archived entry, or one not found, is named in the
    // extraction folder: with "/tmp/s/", "models/a.md3" gives "/tmp/s/models/a.md3".
    return found && found->Archive.empty() ? found->File : FTmpDir + request.File;
  }
  case TLoadRequest::FromMap:
    return FTmpDir + kMapFolder + request.File;
  case TLoadRequest::FromFile:
    break;
  }
  return request.File;
}

std::string TModelSession::DisplayPathOf(const TLoadRequest& request) const {
  switch (request.Kind) {
  case TLoadRequest::FromGame:
    if (const TSearchEntry* entry = FCatalogue.Game.Find(request.File)) return entry->Shown();
    // An entry no longer in the search path still gets a name, such as "etmain/models/a.md3", so
    // that messages can mention it.
    return FCatalogue.Game.Folders().Base + "/" + request.File;
  case TLoadRequest::FromMap:
    return kMapSource + "/" + request.File;
  case TLoadRequest::FromFile:
    break;
  }
  return request.File;
}

bool TModelSession::Load(const TLoadRequest& request) {
  // Done for every kind of request, so that a map's scripts do not carry over to a model from
  // elsewhere.
  FCatalogue.ClearMapShaders();
  switch (request.Kind) {
  case TLoadRequest::FromFile:
    break;
  case TLoadRequest::FromGame: {
    // As the game folder was listed: an archive gone since says so when
    // the entry is taken out of it.
    const TSearchEntry* entry = FCatalogue.Game.Find(request.File);
    if (!entry) throw std::runtime_error(request.File + " is not in the game");
    FCatalogue.Game.Extract(*entry, FTmpDir);
    break;
  }
  case TLoadRequest::FromMap:
    ExtractEntry(request.MapArchive, FTmpDir + kMapFolder, request.File, {kMapScripts});
    FCatalogue.ScanMapShaders();
    break;
  }
  return LoadExtracted(request);
}

// Works on a copy whose paths are made absolute, as Watched and IsModelFile use the recorded ones
// directly. An empty MapArchive stays empty.
bool TModelSession::LoadExtracted(const TLoadRequest& given) {
  TLoadRequest request = given;
  if (request.Kind == TLoadRequest::FromFile) request.File = Absolute(request.File);
  request.MapArchive = Absolute(request.MapArchive);
  // Returning here leaves the earlier request, origin and skin path as they were; they are
  // replaced together only after a successful read.
  if (!FModel.LoadFromFile(FileOf(request))) return false;
  TModelOrigin origin;
  switch (request.Kind) {
  case TLoadRequest::FromFile:
    origin.FromFile = true;
    origin.ModelDialogFileName = request.File;
    origin.ModelDir = FolderPart(request.File);
    break;
  case TLoadRequest::FromGame:
    origin.FromGame = true;
    origin.EntryFolder = FolderPart(request.File);
    break;
  case TLoadRequest::FromMap:
    origin.FromMap = true;
    origin.MapArchive = request.MapArchive;
    origin.EntryFolder = FolderPart(request.File);
    break;
  }
  FResolver->Origin = origin;
  FRequest = request;
  // The loader emptied the skin.
  FSkinFile.clear();
  return true;
}

void TModelSession::SetOrigin(const TModelOrigin& origin) {
  // Without a request, Reload skips its model step and IsModelFile answers false for any path.
  FRequest.reset();
  FResolver->Origin = origin;
}

void TModelSession::Forget() {
  FRequest.reset();
  FStamps.clear();
}

// ---------------------------------------------------------------------------
// Skin and materials

void TModelSession::ReadSkin(const std::string& path) {
  FSkin.clear();
  // Recorded before the read, so if reading raises, the skin is left empty but a later Reload
  // tries the same file again.
  FSkinFile = Absolute(path);
  ReadSkinFile(path, FSkin, Rules());
}

void TModelSession::ClearSkin() {
  FSkin.clear();
  FSkinFile.clear();
}

bool TModelSession::UpdateMaterials() {
  // The resolver holds its own copies of these settings, so a new engine choice, Gamma or Picmip
  // has no effect on it until this call.
  FResolver->SetRules(Rules());
  FResolver->Gamma = Gamma;
  FResolver->Picmip = Picmip;
  FResolver->ImagesBesideModel = ImagesBesideModel;
  return FResolver->UpdateMaterials();
}

// ---------------------------------------------------------------------------
// Seeing edits

std::vector<std::string> TModelSession::Watched() const {
  std::vector<std::string> files;
  const auto add = [&](const std::string& path) {
    // What the program took out into its own folder is no one's edit.
    if (!path.empty() && !StartsWith(path, FTmpDir)) files.push_back(path);
  };
  if (FRequest) {
    switch (FRequest->Kind) {
    case TLoadRequest::FromFile: add(FRequest->File); break;
    case TLoadRequest::FromMap: add(FRequest->MapArchive); break;
    case TLoadRequest::FromGame:
      if (const TSearchEntry* entry = FCatalogue.Game.Find(FRequest->File))
        add(entry->Archive.empty() ? entry->File : entry->Archive);
      break;
    }
  }
  add(FSkinFile);
  for (const std::string& list : FShaderList) add(Absolute(list));
  // A script inside an archive has no file of its own to stamp; the game's archives are added
  // below.
  for (const TETShader& script : FCatalogue.Catalogue(ckGame))
    if (!script.InArchive) add(script.Path);
  for (const std::string& image : FResolver->ImageFiles()) add(image);
  for (const std::string& archive : FCatalogue.Game.Archives()) add(archive);
  // std::unique drops only neighbouring duplicates, hence the sort. A file can come in twice, for
  // instance a model's archive that is also listed among the game's.
  std::sort(files.begin(), files.end());
  files.erase(std::unique(files.begin(), files.end()), files.end());
  return files;
}

void TModelSession::Stamp() {
  FStamps.clear();
  for (const std::string& file : Watched()) FStamps[file] = TPK3Directory::StampOf(file);
}

// Checks only the files known at the last Stamp and does not renew their stamps, so a changed file
// is reported again until Stamp is called.
std::vector<std::string> TModelSession::Changed() const {
  std::vector<std::string> changed;
  for (const auto& [file, stamp] : FStamps)
    if (TPK3Directory::StampOf(file) != stamp) changed.push_back(file);
  return changed;
}

std::string TModelSession::Shown(const std::string& path) const {
  const std::string& game = FCatalogue.Game.GameDir();
  if (StartsWith(path, game)) {
    // Inside the base or mod folder, as the game names its files.
    const std::string rest = path.substr(game.size());
    // With the game in "/games/et/" and the base "etmain", "/games/et/etmain/scripts/a.shader" is
    // shown as "scripts/a.shader", and "/games/et/notes.txt" as "notes.txt". The added slash keeps
    // a folder "et" from matching "etmain/".
    for (const std::string& folder : {FCatalogue.Game.Folders().Base, FCatalogue.Game.Folders().Mod})
      if (!folder.empty() && StartsWith(rest, folder + "/")) return rest.substr(folder.size() + 1);
    return rest;
  }
  return path;
}

// An exact text comparison, so path must be spelled as Watched lists it. The file picked for each
// kind has to stay the same in both methods.
bool TModelSession::IsModelFile(const std::string& path) const {
  if (!FRequest) return false;
  switch (FRequest->Kind) {
  case TLoadRequest::FromFile: return path == FRequest->File;
  case TLoadRequest::FromMap: return path == FRequest->MapArchive;
  case TLoadRequest::FromGame:
    if (const TSearchEntry* entry = FCatalogue.Game.Find(FRequest->File))
      return path == (entry->Archive.empty() ? entry->File : entry->Archive);
    return false;
  }
  return false;
}

bool TModelSession::Reload(bool reloadModel, bool relistGame, std::string& error) {
  // 1. The game's scripts (only what changed is read again) and the list.
  if (!FCatalogue.Game.Empty()) {
    if (relistGame) {
      const TGameFolders folders = FCatalogue.Game.Folders();
      FCatalogue.Game.SetFolders(folders, Rules());
    }
    FCatalogue.ClearGameShaders();
    FCatalogue.ScanGameShaders();
  }
  FCatalogue.RebuildShaderList(FShaderList);
  // 2. The model, checked before the shown one goes.
  if (reloadModel && FRequest) {
    const TLoadRequest request = *FRequest;
    const std::string shown = DisplayPathOf(request);
    // Saved because LoadExtracted clears FSkinFile, while a reload is meant to keep the skin.
    const std::string skinFile = FSkinFile;
    try {
      if (request.Kind == TLoadRequest::FromGame) {
        FCatalogue.Game.Refresh();
        // Looked up after Refresh, so the entry reflects the archives as they are now.
        const TSearchEntry* entry = FCatalogue.Game.Find(request.File);
        if (!entry) throw std::runtime_error(request.File + " is not in the game");
        FCatalogue.Game.Extract(*entry, FTmpDir);
      } else if (request.Kind == TLoadRequest::FromMap) {
        FCatalogue.ClearMapShaders();
        ExtractEntry(request.MapArchive, FTmpDir + kMapFolder, request.File, {kMapScripts});
        FCatalogue.ScanMapShaders();
      }
      TShaderFileObj materials;
      TSkin skin;
      // Has its own materials and skin, because loading empties the skin it is given; a file that
      // fails here leaves the shown model and its skin untouched.
      TMD3 check{materials, skin};
      if (!check.LoadFromFile(FileOf(request))) {
        error = shown + " is not a valid MD3 file: " + check.LoadError();
        return false;
      }
      // Reads the file a second time, now into the shown model, and can still fail if the file
      // changed in between.
      if (!LoadExtracted(request)) {
        error = shown + " is not a valid MD3 file: " + FModel.LoadError();
        return false;
      }
      FSkinFile = skinFile;
    } catch (const std::exception& failure) {
      error = failure.what();
      return false;
    }
  }
  // 3. The skin, when there is one.
  if (!FSkinFile.empty()) {
    // Emptied even when the file is gone. FSkinFile is kept, so the skin comes back at the first
    // Reload after the file does.
    FSkin.clear();
    std::error_code missing;
    if (fs::is_regular_file(FSkinFile, missing)) ReadSkinFile(FSkinFile, FSkin, Rules());
  }
  return true;
}
