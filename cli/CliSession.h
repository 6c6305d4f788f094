#pragma once
// The model session of the window, without the window: a
// private program folder (its "tmp/" and "tmp/tmpmap/" for extraction,
// removed again at the end), the shader catalogue of a game's search path, a map
// archive and a shader list, the three loads as the load commands run them,
// skins and the material update.
//
// The model, Materials and Skin are the program-wide ones; the catalogues
// are ListShaders, MapShaders and GameShaders.

#include "cli/ArgParser.h"
#include "materials/uMaterials.h"
#include "materials/uShaderCatalogue.h"
#include "model/MD3LineControls.h"
#include "session/uModelSession.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

// The options every command that loads a model with its materials takes:
// --game DIR [--base NAME] [--mod NAME], --shader-list FILE (repeated), --skin FILE, --gamma G,
// --images-beside-model,
// --from-game ENTRY, --from-map ARCHIVE.pk3 ENTRY (or a model file).
struct TMaterialArgs {
  std::string Game;
  std::string Base; // empty: etmain, or the first of the engine family's base folders the game has
  std::string Mod;
  TEngineChoice Engine; // --engine; none: the game folder's
  std::vector<std::string> ShaderList;
  std::string Skin;
  float Gamma = 1.0f;
  TLoadRequest Source;
  bool HasSource = false;
  // --images-beside-model: a stage's image is also looked for by its bare
  // file name beside the model and in the game's base folder, where the
  // engines do not look; and without a game folder (where nothing is
  // resolved) a model file's surfaces still take the image their shader
  // name names from the model's own folder (thumbnails, export).
  bool ImagesBesideModel = false;
};
extern const char* const kMaterialOptionsUsage;

// The models of an archive as the picker lists them (plain and compressed,
// in its sorted order), as sources of this kind. Raises archive errors.
std::vector<TLoadRequest> ModelsOf(const std::string& archive, TLoadRequest::TKind kind);

// --game DIR, --base NAME, --mod NAME and --engine et|etl|q3 into game,
// base, mod (the base and the mod names of a folder) and engine.
void AddGameOptions(TArgParser& parser, std::string& game, std::string& base, std::string& mod,
                    TEngineChoice& engine);

// The base folder that --game folder with --base base names (base empty:
// etmain or the first of the engine family's base folders the game has);
// none, with error set, when the folder has no such base holding archives.
std::optional<std::string> GameBaseOf(const std::string& folder, const std::string& base, std::string& error);

// The material options into out; a plain argument is the model file.
void AddMaterialOptions(TArgParser& parser, TMaterialArgs& out);

class TCliSession : private IStatusLine {
public:
  // store: where stage images are loaded (a store that loads nothing when
  // only the catalogues are wanted).
  explicit TCliSession(ITextureStore& store);
  ~TCliSession() override;
  TCliSession(const TCliSession&) = delete;
  TCliSession& operator=(const TCliSession&) = delete;

  // The private program folder's "tmp/"; error paths are shown without it.
  const std::string& TmpDir() const { return FTmpDir; }
  // text with the private folder written as "tmp/".
  std::string Shown(const std::string& text) const;

  // As the window: the game's search path and its catalogue. Raises an
  // error (leaving no game) when the folder has no base folder with archives
  // (base given: that one; empty: etmain or another of the engine family) or
  // the mod is no folder of it; raises script and archive errors.
  // engine: the rules chosen; none, the game folder's.
  void SetGame(const std::string& folder, const std::string& base, const std::string& mod,
               const TEngineChoice& engine);
  // The rules chosen without a game folder.
  void SetEngineChoice(const TEngineChoice& engine) { FSession->SetEngineChoice(engine); }
  TGameSearchPath& Game() { return FSession->Game(); }
  // The engine whose rules apply, and its rule book.
  TEngine Engine() const { return FSession->Engine(); }
  const TEngineRules& Rules() const { return FSession->Rules(); }
  // The shader-list catalogue from these files, in order.
  void SetShaderList(const std::vector<std::string>& files);
  // The map archive's scripts extracted and indexed as the map load does.
  void IndexMapScripts(const std::string& mapArchive);
  // The load command of the request, its tail's material update included.
  // False when the file is not a valid MD3 file; raises file and archive
  // errors. FromGame and FromMap need the game folder.
  bool Load(const TLoadRequest& source);
  // The load of a model whose file is already where Load extracts it (and,
  // from a map, with the map's scripts indexed).
  bool LoadExtracted(const TLoadRequest& source);
  // What leName shows for a model of this request: "<archive>/<entry>".
  std::string DisplayPathOf(const TLoadRequest& source) const { return FSession->DisplayPathOf(source); }
  // Every model of the game's search path, each once, in the picker's order,
  // all extracted; needs the game folder.
  std::vector<TLoadRequest> ExtractGameModels();
  // A map archive's scripts and models extracted with one opening and its
  // scripts indexed, in place of the previous map's.
  void ExtractMapModels(const std::string& mapArchive);
  // LoadSkin: the skin's entries, then a material update.
  void LoadSkin(const std::string& path);
  void UpdateMaterials();
  // In order, what the window would run: the game folder, the shader list,
  // the gamma, the load, the skin. Raises a TCliError: exit code 1 not a
  // valid MD3 file, 2 a file, archive or usage error.
  void Open(const TMaterialArgs& args);
  // Open's first steps, before the load: the game folder (an error when
  // needsGame and there is none), the shader list, the gamma.
  void Prepare(const TMaterialArgs& args, bool needsGame);

  float Gamma = 1.0f;
  // See TMaterialArgs::ImagesBesideModel.
  bool ImagesBesideModel = false;
  // --picmip: every image that allows it halved this many times.
  int Picmip = 0;
  // leName after the load.
  std::string DisplayPath;
  TModelSession& Session() { return *FSession; }
  TShaderCatalogue& Catalogue() { return FSession->Catalogue(); }
  TMaterialResolver& Resolver() { return FSession->Resolver(); }
  // The Surfaces page's two report lists.
  TMD3LineList ShaderNameFound, ShaderFile;

private:
  void SetStatusText(const std::string&) override {}
  void TakeImagesBesideModel();

  std::string FAppDir;
  std::string FTmpDir;
  std::unique_ptr<TModelSession> FSession;
};

// A texture store that loads nothing: every stage stays untextured.
class TNoTextures : public ITextureStore {
public:
  TImageAnswer LoadTexture(const std::string&, const TImageRequest&) override { return {}; }
  uint32_t EngineImage(const std::string&, const TDefaultImage&) override { return 0; }
  bool TextureHasAlpha(uint32_t) override { return false; }
  void FreeTexture(uint32_t) override {}
};
