/*
 * Parses the game and material options that commands share, and drives one TModelSession inside a
 * temporary folder of its own. Open is the whole path: Prepare sets engine, game, shader list and
 * gamma, then Load reads the model and LoadSkin adds the skin. Commands that go through many
 * models call Prepare once, extract in bulk and then use LoadExtracted. Gamma, Picmip and
 * ImagesBesideModel are plain fields that reach the session only in UpdateMaterials, so a change
 * to them shows after the next update.
 */
#include "cli/CliSession.h"

#include "cli/CliError.h"

#include "archive/PK3Archive.h"
#include "archive/PK3Tree.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"
#include "model/uMD3.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

const char* const kMaterialOptionsUsage =
    "[--game DIR [--base NAME] [--mod NAME]] [--engine et|etl|q3] [--shader-list FILE]... [--skin FILE] [--gamma G] [--images-beside-model]\n"
    "       (FILE.md3|FILE.mdc | --from-game ENTRY | --from-map ARCHIVE.pk3 ENTRY)";

namespace {

bool ParseGamma(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // The whole text must be used up, so "1.2x" is refused, and the finite test is needed because
  // from_chars also reads "inf" and "nan". Refused text may already have changed value: "1.2x"
  // leaves 1.2 there, so it counts only when the result is true.
  return !text.empty() && error == std::errc() && stop == end && std::isfinite(value) && value > 0.0f;
}

// One opening of archive extracting every mask into baseDir.
void ExtractMasks(const std::string& archive, const std::string& baseDir, const std::vector<std::string>& masks) {
  TPK3Archive zip(archive, baseDir);
  zip.OpenArchive();
  for (const std::string& mask : masks) zip.ExtractFiles(mask);
}

} // namespace

// The handlers hold references to the four targets, which must therefore outlive the parsing. A
// handler that returns false refuses its value, but the target has been overwritten by then.
void AddGameOptions(TArgParser& parser, std::string& game, std::string& base, std::string& mod,
                    TEngineChoice& engine) {
  parser
      .Value("--engine",
             [&engine](const std::string& value) {
               engine = EngineWithId(value);
               return engine.has_value();
             })
      .Value("--game",
             [&game](const std::string& value) {
               game = value;
               return true;
             })
      .Value("--base", [&base](const std::string& value) { return IsFolderName(base = value); })
      .Value("--mod", [&mod](const std::string& value) { return IsFolderName(mod = value); });
}

std::optional<std::string> GameBaseOf(const std::string& folder, const std::string& base, std::string& error) {
  // An empty folder stays empty, because adding the slash would turn it into the root folder "/".
  const std::string path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::optional<std::string> found = base.empty() ? FindBaseFolder(path) : FindBaseFolder(path, base);
  // A base given by name must be the very one found; any other answer counts as none, so the
  // caller never gets a base it did not ask for.
  if (!found || (!base.empty() && *found != base)) {
    error = NotGameFolderText(folder, base.empty() ? kDefaultBaseFolder : base);
    return std::nullopt;
  }
  return found;
}

void AddMaterialOptions(TArgParser& parser, TMaterialArgs& out) {
  AddGameOptions(parser, out.Game, out.Base, out.Mod, out.Engine);
  // The model: a file, an entry of the game or one of a map archive.
  const auto source = [&out](TLoadRequest::TKind kind, std::span<const std::string> names) {
    // The three ways to name a model share this handler and its HasSource flag, so a second model
    // is refused whichever forms are mixed.
    if (out.HasSource) UsageError("more than one model given");
    out.HasSource = true;
    out.Source.Kind = kind;
    // With two names the first is the archive and the last the entry: "--from-map a.pk3
    // models/x.md3" gives MapArchive "a.pk3" and File "models/x.md3". With one name, names.back()
    // is that name and MapArchive is emptied.
    out.Source.MapArchive = kind == TLoadRequest::FromMap ? names[0] : std::string();
    out.Source.File = names.back();
    return true;
  };
  parser.Values("--from-game", 1, [source](std::span<const std::string> v) { return source(TLoadRequest::FromGame, v); })
      .Values("--from-map", 2, [source](std::span<const std::string> v) { return source(TLoadRequest::FromMap, v); })
      .Plain([source](const std::string& file) { return source(TLoadRequest::FromFile, {&file, 1}); })
      .Flag("--images-beside-model", [&out] { out.ImagesBesideModel = true; })
      .Value("--shader-list", [&out](const std::string& file) {
        out.ShaderList.push_back(file);
        return true;
      })
      .Value("--skin", [&out](const std::string& file) {
        out.Skin = file;
        return true;
      })
      .Value("--gamma", [&out](const std::string& value) { return ParseGamma(value, out.Gamma); });
}

TCliSession::TCliSession(ITextureStore& store) {
  // mkdtemp replaces the X's in this string itself, so afterwards pattern holds the real folder
  // name.
  std::string pattern = (fs::temp_directory_path() / "pelorim-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  FAppDir = pattern + "/";
  FTmpDir = FAppDir + "tmp/";
  // This makes "tmp/" and the map folder in one go, before the session is given the path.
  fs::create_directories(FTmpDir + kMapFolder);
  FSession = std::make_unique<TModelSession>(Model, Materials, Skin, store, FTmpDir);
  // The catalogue and the resolver get the addresses of this object and its two lists, so the
  // object must stay where it is while the session lives.
  Catalogue().SetReporting(this, &ShaderNameFound, &ShaderFile);
  Resolver().SetReporting(this, &ShaderNameFound, &ShaderFile);
}

TCliSession::~TCliSession() {
  // The session goes first, while its folder and the report lists still exist.
  FSession.reset();
  std::error_code error;
  // The error_code form keeps a failed removal from throwing, which in a destructor would end the
  // program.
  fs::remove_all(FAppDir, error);
}

std::string TCliSession::Shown(const std::string& text) const {
  std::string shown = text;
  // Every occurrence is replaced: "/tmp/pelorim-cli-Ab12Cd/tmp/a.md3" becomes "tmp/a.md3". Each
  // replacement shortens the text, so the loop ends.
  for (std::size_t at = shown.find(FTmpDir); at != std::string::npos; at = shown.find(FTmpDir, at))
    shown.replace(at, FTmpDir.size(), "tmp/");
  return shown;
}

void TCliSession::SetGame(const std::string& folder, const std::string& base, const std::string& mod,
                          const TEngineChoice& engine) {
  // The old game is dropped before anything is checked; this is why a throw below leaves no game
  // set. The new one is set only once base and mod have both passed.
  FSession->SetGame({});
  FSession->SetEngineChoice(engine);
  const std::string path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  std::string error;
  const std::optional<std::string> found = GameBaseOf(folder, base, error);
  if (!found) throw TCliError(kExitError, error);
  std::error_code missing;
  // With the error_code form a mod folder that does not exist gives false instead of an exception,
  // so the user sees the message below.
  if (!mod.empty() && !fs::is_directory(path + mod, missing))
    throw TCliError(kExitError, "\"" + folder + "\" has no mod folder \"" + mod + "\"");
  FSession->SetGame({path, *found, mod});
  UpdateMaterials();
}

void TCliSession::SetShaderList(const std::vector<std::string>& files) {
  FSession->SetShaderList(files);
  UpdateMaterials();
}

// No material update runs here; the scripts take effect with the next load or UpdateMaterials.
void TCliSession::IndexMapScripts(const std::string& mapArchive) {
  ExtractFromArchive(mapArchive, FTmpDir + kMapFolder, {"scripts/*.shader"});
  Catalogue().ScanMapShaders();
}

bool TCliSession::Load(const TLoadRequest& source) {
  // On false the materials are not updated here and DisplayPath still names the model before.
  if (!FSession->Load(source)) return false;
  DisplayPath = DisplayPathOf(source);
  UpdateMaterials();
  return true;
}

bool TCliSession::LoadExtracted(const TLoadRequest& source) {
  if (!FSession->LoadExtracted(source)) return false;
  DisplayPath = DisplayPathOf(source);
  UpdateMaterials();
  return true;
}

std::vector<TLoadRequest> TCliSession::ExtractGameModels() {
  Game().Refresh();
  std::vector<TLoadRequest> models;
  for (const TSearchEntry* entry : Game().List(kModelMasks)) {
    // Each entry is extracted as it is listed, so the returned requests can go straight to
    // LoadExtracted.
    Game().Extract(*entry, FTmpDir);
    models.push_back({TLoadRequest::FromGame, entry->Name, {}});
  }
  return models;
}

void TCliSession::ExtractMapModels(const std::string& mapArchive) {
  // Only this map's scripts may be indexed: the previous map's files go.
  FSession->ForgetMap();
  fs::remove_all(FTmpDir + kMapFolder);
  // remove_all took the folder itself as well, so it is made anew for the extraction.
  fs::create_directories(FTmpDir + kMapFolder);
  std::vector<std::string> masks = {"scripts/*.shader"};
  masks.insert(masks.end(), kModelMasks.begin(), kModelMasks.end());
  ExtractMasks(mapArchive, FTmpDir + kMapFolder, masks);
  // The scan has to follow the extraction, which puts this map's scripts in place.
  Catalogue().ScanMapShaders();
}

std::vector<TLoadRequest> ModelsOf(const std::string& archive, TLoadRequest::TKind kind) {
  std::vector<TLoadRequest> models;
  for (const TPK3FolderNode& node : ListArchiveTree(archive, kModelMasks))
    for (const std::string& file : node.Files)
      models.push_back({kind, node.Folder + file, kind == TLoadRequest::FromMap ? archive : std::string()});
  return models;
}

void TCliSession::LoadSkin(const std::string& path) {
  std::error_code error;
  // A folder or an unreadable path gets the same message as a missing file.
  if (!fs::is_regular_file(path, error)) throw std::runtime_error("no skin file \"" + path + "\"");
  FSession->ReadSkin(path);
  UpdateMaterials();
}

void TCliSession::UpdateMaterials() {
  FSession->Gamma = Gamma;
  FSession->Picmip = Picmip;
  FSession->ImagesBesideModel = ImagesBesideModel;
  FSession->UpdateMaterials();
  // This runs after the session's own update and adds to its result, only for a model opened as a
  // file with no game set.
  if (ImagesBesideModel && Game().Empty() && Resolver().Origin.FromFile) TakeImagesBesideModel();
}

void TCliSession::TakeImagesBesideModel() {
  // Each surface with its one shader name takes the image that name's file
  // part names in the model's own folder, found as the resolution finds an
  // image without a shader there.
  const std::vector<TSurface>& surfaces = Model.Header.Surfaces;
  bool found = false;
  // Both bounds are needed, since Materials may hold fewer entries than the model has surfaces.
  for (std::size_t i = 0; i < surfaces.size() && i < Materials.size(); ++i) {
    if (surfaces[i].NumShaders != 1 || surfaces[i].Shaders.size() != 1) continue;
    // A shader name "models/weapons/gun" gives "gun", which is looked for as ModelDir + "gun". A
    // name with no file part is skipped, or the search would be for the folder itself.
    const std::string base = FileNamePart(SlashForm(NameFromField(surfaces[i].Shaders[0].Name)));
    std::string image;
    if (base.empty() || !Resolver().FindTextureFile(static_cast<int>(i), Resolver().Origin.ModelDir + base, image))
      continue;
    Resolver().AddDirectTexture(static_cast<int>(i), image);
    found = true;
  }
  // The textures are created once, after all images are known, and not at all when none was found.
  if (found) Resolver().CreateTextures();
}

void TCliSession::Prepare(const TMaterialArgs& args, bool needsGame) {
  // Set here as well as in SetGame, because without --game SetGame is never called.
  SetEngineChoice(args.Engine);
  if (!args.Game.empty()) {
    SetGame(args.Game, args.Base, args.Mod, args.Engine);
  } else if (!args.Base.empty() || !args.Mod.empty()) {
    throw TCliError(kExitError, "--base and --mod go with --game DIR");
  }
  if (needsGame && Game().Empty())
    throw TCliError(kExitError, "--from-game and --from-map need the game folder (--game DIR)");
  // This has to precede SetShaderList, whose material update already uses it. Gamma is set after
  // that update and reaches the session with the next one, normally that of the load.
  ImagesBesideModel = args.ImagesBesideModel;
  SetShaderList(args.ShaderList);
  Gamma = args.Gamma;
}

void TCliSession::Open(const TMaterialArgs& args) {
  if (!args.HasSource) throw TCliError(kExitError, "no model given");
  Prepare(args, args.Source.Kind != TLoadRequest::FromFile);
  // Only a false result gives the invalid-model exit code; file and archive errors pass through as
  // their own exceptions.
  if (!Load(args.Source))
    throw TCliError(kExitInvalidModel,
                    "\"" + args.Source.File + "\" is not a valid MD3 file: " + Model.LoadError());
  // The skin follows the load and brings a second material update, which applies its entries to
  // the loaded model.
  if (!args.Skin.empty()) LoadSkin(args.Skin);
}
