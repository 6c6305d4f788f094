#include "cli/CliSession.h"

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
    "[--game DIR [--base NAME] [--mod NAME]] [--shader-list FILE]... [--skin FILE] [--gamma G] [--images-beside-model]\n"
    "       (FILE.md3|FILE.mdc | --from-game ENTRY | --from-map ARCHIVE.pk3 ENTRY)";

namespace {

bool ParseGamma(const std::string& text, float& value) {
  const char* end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  return !text.empty() && error == std::errc() && stop == end && std::isfinite(value) && value > 0.0f;
}

// One opening of archive extracting every mask into baseDir.
void ExtractMasks(const std::string& archive, const std::string& baseDir, const std::vector<std::string>& masks) {
  TPK3Archive zip(archive, baseDir);
  zip.OpenArchive();
  for (const std::string& mask : masks) zip.ExtractFiles(mask);
}

} // namespace

int TakeGameOption(const std::vector<std::string>& args, std::size_t& i, std::string& game, std::string& base,
                   std::string& mod, std::string& error) {
  const std::string& arg = args[i];
  std::string* value = arg == "--game" ? &game : arg == "--base" ? &base : arg == "--mod" ? &mod : nullptr;
  if (value == nullptr) return 0;
  if (i + 1 >= args.size()) {
    error = "missing value for " + arg;
    return -1;
  }
  *value = args[++i];
  if (arg != "--game" && !IsFolderName(*value)) {
    error = "invalid value for " + arg + " \"" + *value + "\"";
    return -1;
  }
  return 1;
}

std::optional<std::string> GameBaseOf(const std::string& folder, const std::string& base, std::string& error) {
  const std::string path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::optional<std::string> found = base.empty() ? FindBaseFolder(path) : FindBaseFolder(path, base);
  if (!found || (!base.empty() && *found != base)) {
    error = NotGameFolderText(folder, base.empty() ? kDefaultBaseFolder : base);
    return std::nullopt;
  }
  return found;
}

int TakeMaterialOption(const std::vector<std::string>& args, std::size_t& i, TMaterialArgs& out,
                       std::string& error) {
  if (const int taken = TakeGameOption(args, i, out.Game, out.Base, out.Mod, error); taken != 0) return taken;
  const std::string& arg = args[i];
  // count: how many of the arguments from args[i] on name the model.
  const auto takeSource = [&](TLoadRequest::TKind kind, std::size_t first, std::size_t count) {
    if (out.HasSource) {
      error = "more than one model given";
      return -1;
    }
    if (args.size() < first + count) {
      error = "missing value for " + arg;
      return -1;
    }
    out.HasSource = true;
    out.Source.Kind = kind;
    if (kind == TLoadRequest::FromMap) out.Source.MapArchive = args[first++];
    out.Source.File = args[first];
    i = first;
    return 1;
  };
  if (arg == "--from-game") return takeSource(TLoadRequest::FromGame, i + 1, 1);
  if (arg == "--from-map") return takeSource(TLoadRequest::FromMap, i + 1, 2);
  if (!arg.empty() && arg[0] != '-') return takeSource(TLoadRequest::FromFile, i, 1);
  if (arg == "--images-beside-model") {
    out.ImagesBesideModel = true;
    return 1;
  }
  if (arg != "--shader-list" && arg != "--skin" && arg != "--gamma") return 0;
  if (i + 1 >= args.size()) {
    error = "missing value for " + arg;
    return -1;
  }
  const std::string& value = args[++i];
  if (arg == "--shader-list") out.ShaderList.push_back(value);
  if (arg == "--skin") out.Skin = value;
  if (arg == "--gamma" && !ParseGamma(value, out.Gamma)) {
    error = "invalid value for --gamma \"" + value + "\"";
    return -1;
  }
  return 1;
}

TCliSession::TCliSession(ITextureStore& store) {
  std::string pattern = (fs::temp_directory_path() / "pelorim-cli-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot create a temporary folder");
  FAppDir = pattern + "/";
  FTmpDir = FAppDir + "tmp/";
  fs::create_directories(FTmpDir + kMapFolder);
  FSession = std::make_unique<TModelSession>(Model, Materials, Skin, store, FTmpDir);
  Catalogue().SetReporting(this, &ShaderNameFound, &ShaderFile);
  Resolver().SetReporting(this, &ShaderNameFound, &ShaderFile);
}

TCliSession::~TCliSession() {
  FSession.reset();
  std::error_code error;
  fs::remove_all(FAppDir, error);
}

std::string TCliSession::Shown(const std::string& text) const {
  std::string shown = text;
  for (std::size_t at = shown.find(FTmpDir); at != std::string::npos; at = shown.find(FTmpDir, at))
    shown.replace(at, FTmpDir.size(), "tmp/");
  return shown;
}

int TCliSession::SetGame(const std::string& folder, const std::string& base, const std::string& mod,
                         std::string& error) {
  FSession->SetGame({});
  const std::string path = folder.empty() || folder.back() == '/' ? folder : folder + "/";
  const std::optional<std::string> found = GameBaseOf(folder, base, error);
  if (!found) return 2;
  std::error_code missing;
  if (!mod.empty() && !fs::is_directory(path + mod, missing)) {
    error = "\"" + folder + "\" has no mod folder \"" + mod + "\"";
    return 2;
  }
  FSession->SetGame({path, *found, mod});
  UpdateMaterials();
  return 0;
}

void TCliSession::SetShaderList(const std::vector<std::string>& files) {
  FSession->SetShaderList(files);
  UpdateMaterials();
}

void TCliSession::IndexMapScripts(const std::string& mapArchive) {
  ExtractFromArchive(mapArchive, FTmpDir + kMapFolder, {"scripts/*.shader"});
  Catalogue().ScanMapShaders();
}

bool TCliSession::Load(const TLoadRequest& source) {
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
    Game().Extract(*entry, FTmpDir);
    models.push_back({TLoadRequest::FromGame, entry->Name, {}});
  }
  return models;
}

void TCliSession::ExtractMapModels(const std::string& mapArchive) {
  // Only this map's scripts may be indexed: the previous map's files go.
  FSession->ForgetMap();
  fs::remove_all(FTmpDir + kMapFolder);
  fs::create_directories(FTmpDir + kMapFolder);
  std::vector<std::string> masks = {"scripts/*.shader"};
  masks.insert(masks.end(), kModelMasks.begin(), kModelMasks.end());
  ExtractMasks(mapArchive, FTmpDir + kMapFolder, masks);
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
  if (!fs::is_regular_file(path, error)) throw std::runtime_error("no skin file \"" + path + "\"");
  FSession->ReadSkin(path);
  UpdateMaterials();
}

void TCliSession::UpdateMaterials() {
  FSession->Gamma = Gamma;
  FSession->UpdateMaterials();
  if (ImagesBesideModel && Game().Empty() && Resolver().Origin.FromFile) TakeImagesBesideModel();
}

void TCliSession::TakeImagesBesideModel() {
  // Each surface with its one shader name takes the image that name's file
  // part names in the model's own folder, found as the resolution finds an
  // image without a shader there.
  const std::vector<TSurface>& surfaces = Model.Header.Surfaces;
  bool found = false;
  for (std::size_t i = 0; i < surfaces.size() && i < Materials.size(); ++i) {
    if (surfaces[i].NumShaders != 1 || surfaces[i].Shaders.size() != 1) continue;
    const std::string base = FileNamePart(SlashForm(NameFromField(surfaces[i].Shaders[0].Name)));
    std::string image;
    if (base.empty() || !Resolver().FindTextureFile(static_cast<int>(i), Resolver().Origin.ModelDir + base, image))
      continue;
    Resolver().AddDirectTexture(static_cast<int>(i), image);
    found = true;
  }
  if (found) Resolver().CreateTextures();
}

int TCliSession::Prepare(const TMaterialArgs& args, bool needsGame, std::string& error) {
  if (!args.Game.empty()) {
    if (const int code = SetGame(args.Game, args.Base, args.Mod, error); code != 0) return code;
  } else if (!args.Base.empty() || !args.Mod.empty()) {
    error = "--base and --mod go with --game DIR";
    return 2;
  }
  if (needsGame && Game().Empty()) {
    error = "--from-game and --from-map need the game folder (--game DIR)";
    return 2;
  }
  ImagesBesideModel = args.ImagesBesideModel;
  SetShaderList(args.ShaderList);
  Gamma = args.Gamma;
  return 0;
}

int TCliSession::Open(const TMaterialArgs& args, std::string& error) {
  if (!args.HasSource) {
    error = "no model given";
    return 2;
  }
  if (const int code = Prepare(args, args.Source.Kind != TLoadRequest::FromFile, error); code != 0) return code;
  if (!Load(args.Source)) {
    error = "\"" + args.Source.File + "\" is not a valid MD3 file: " + Model.LoadError();
    return 1;
  }
  if (!args.Skin.empty()) LoadSkin(args.Skin);
  return 0;
}
