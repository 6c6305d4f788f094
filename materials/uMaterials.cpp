#include "materials/uMaterials.h"

#include "archive/PK3Archive.h"
#include "common/FileLookup.h"
#include "materials/uMaterialSummary.h"
#include "materials/uShaderParser.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"

#include "common/AsciiCase.h"

#include <algorithm>
#include <span>

namespace {

// Only a surface that names exactly one shader gets a material.
bool HasOneShader(const TSurface& surface) {
  return surface.NumShaders == 1 && surface.Shaders.size() == 1;
}

// The formats an engine reads that this program decodes, in the order each
// engine tries them (ioquake3 tr_image.c imageLoaders: tga, jpg, jpeg, png,
// pcx, bmp; ET: Legacy tr_common.c imageLoaders: png, tga, jpg, jpeg, pcx,
// bmp). PNG and PCX are not read here.
constexpr const char* kEngineFormats[] = {".tga", ".jpg", ".jpeg", ".bmp"};
// Every extension ioquake3 has a loader for: a name with one of them is
// stripped before the other formats are tried.
constexpr const char* kQuake3Loaders[] = {".tga", ".jpg", ".jpeg", ".png", ".pcx", ".bmp"};
// The formats Enemy Territory 2.60 picks by the extension asked
// (tr_image.c R_LoadImage).
constexpr const char* kEnemyTerritoryFormats[] = {".tga", ".jpg", ".bmp", ".pcx"};

bool OneOf(const std::string& extension, std::span<const char* const> formats) {
  return std::any_of(formats.begin(), formats.end(),
                     [&](const char* format) { return EqualIgnoringCase(extension, format); });
}

// The names a stage's image is asked for by, in order (tr_image.c
// R_LoadImage). A name in another letter case (Enemy Territory's retry with
// the extension in capitals, R_FindImageFile) is found by every lookup anyway.
std::vector<std::string> ImageLookups(const std::string& rel, TImageNames names) {
  const std::string extension = ExtensionOf(rel);
  const std::string stem = rel.substr(0, rel.size() - extension.size());
  std::vector<std::string> lookups;
  switch (names) {
  case TImageNames::TgaThenJpg:
    // ".tga" then the same as ".jpg"; ".jpg", ".bmp", ".pcx" as written;
    // nothing for any other name, nor for one shorter than "x.tga".
    if (rel.size() < 5 || !OneOf(extension, kEnemyTerritoryFormats)) break;
    lookups.push_back(rel);
    if (EqualIgnoringCase(extension, ".tga")) lookups.push_back(stem + ".jpg");
    break;
  case TImageNames::EveryFormat:
    // The name, then the stem in every other format; a name whose extension
    // no loader takes keeps it and gets each format added.
    if (OneOf(extension, kQuake3Loaders)) {
      lookups.push_back(rel);
      for (const char* format : kEngineFormats)
        if (!EqualIgnoringCase(extension, format)) lookups.push_back(stem + format);
    } else {
      for (const char* format : kEngineFormats) lookups.push_back(rel + format);
    }
    break;
  case TImageNames::StemInEveryFormat:
    for (const char* format : kEngineFormats) lookups.push_back(stem + format);
    break;
  }
  return lookups;
}

// The names the image of a shader that does not exist is asked for by
// (tr_shader.c R_FindShader's implicit shader): Enemy Territory 2.60 adds
// ".tga" to a name without an extension; ioquake3 asks for the name without
// its extension.
std::vector<std::string> ImplicitImageLookups(const std::string& rel, TImageNames names) {
  const std::string extension = ExtensionOf(rel);
  if (names == TImageNames::TgaThenJpg) return ImageLookups(extension.empty() ? rel + ".tga" : rel, names);
  return ImageLookups(rel.substr(0, rel.size() - extension.size()), names);
}

// The engine's own image a stage names ("*white", "$whiteimage"), as the
// image the store makes: ParseStage takes "$whiteimage" as "*white" and
// "$dlight" as "*dlight".
std::optional<std::string> EngineImageName(const std::string& name, const TEngineRules& rules) {
  if (name == "$lightmap") return std::nullopt;
  const auto& images = rules.BuiltInImages;
  if (std::find(images.begin(), images.end(), name) == images.end()) return std::nullopt;
  if (name == "$whiteimage") return std::string("*white");
  if (name == "$dlight") return std::string("*dlight");
  return name;
}

void ClearList(IMD3List* list) {
  if (list) list->Clear();
}

// Closes, when an update ends whichever way, the archives it did not look in.
struct TDropUnusedArchives {
  TPK3DirectoryCache& Archives;
  ~TDropUnusedArchives() { Archives.DropUnused(); }
};

} // namespace

TMaterialResolver::TMaterialResolver(const TMD3& model, TShaderFileObj& materials, const TSkin& skin,
                                     TShaderCatalogue& catalogue, ITextureStore& store, const TEngineRules& rules,
                                     TMaterialEffects& effects)
    : FModel(model), FMaterials(materials), FEffects(effects), FSkin(skin), FCatalogue(catalogue), FStore(store),
      FRules(&rules) {}

void TMaterialResolver::SetReporting(IStatusLine* status, IMD3List* shaderNameFound, IMD3List* shaderFile) {
  FStatus = status;
  FShaderNameFound = shaderNameFound;
  FShaderFile = shaderFile;
}

std::string StageImageText(const TStageImageSource& image) {
  using EKind = TStageImageSource::EKind;
  switch (image.Kind) {
  case EKind::None: return "";
  case EKind::Engine: return "engine:" + image.Name;
  case EKind::ModelFolder: return "model:" + image.Name;
  case EKind::GameFolder: return "game:" + image.Name;
  case EKind::MapArchive: return "map:" + image.Stored;
  case EKind::GameFiles:
    return (image.Archive.empty() ? std::string("game") : image.Archive.substr(0, image.Archive.size() - 4)) + ":" +
           image.Stored;
  }
  return "";
}

// ---------------------------------------------------------------------------
// UpdateMaterials

bool TMaterialResolver::UpdateMaterials() {
  const TDropUnusedArchives dropUnused{FArchives};
  // 1.
  ReportStatus(FStatus, "");
  FreeMaterialTextures();
  ClearList(FShaderFile);
  ClearList(FShaderNameFound);
  const std::size_t surfaces = FModel.Header.Surfaces.size();
  FMaterials.assign(surfaces, TShaderObj{});
  FEffects.assign(surfaces, TShaderEffects{});
  FResolutions.assign(surfaces, {});
  // 2. Without a game catalogue nothing is resolved.
  if (surfaces == 0 || FCatalogue.Catalogue(ckGame).empty()) return false;
  // 3.
  ReportStatus(FStatus, "Updating shaders & textures...");
  // 4. One line per surface in each report list.
  for (std::size_t i = 0; i < surfaces; ++i) ResolveSurface(static_cast<int>(i));
  // 5.
  ReportStatus(FStatus, "");
  if (FShaderFile) FShaderFile->Select(0);
  // 6.
  CreateTextures();
  return true;
}

void TMaterialResolver::ResolveSurface(int i) {
  const TSurface& surface = FModel.Header.Surfaces[static_cast<std::size_t>(i)];
  if (!HasOneShader(surface)) {
    ReportLine(FShaderNameFound, "");
    ReportLine(FShaderFile, "");
    return;
  }
  // 1.
  FEffects[static_cast<std::size_t>(i)].LookedUp = true;
  TSurfaceResolution& record = FResolutions[static_cast<std::size_t>(i)];
  uint32_t source = 0;
  const std::string s = LowerCase(NameFromField(surface.Name));
  std::string name;
  // 2. A shader named after the model's folder and the surface.
  if (!s.empty()) {
    const std::string& folder = Origin.FromFile                     ? Origin.ModelDir
                                : Origin.FromGame || Origin.FromMap ? Origin.EntryFolder
                                                                    : std::string();
    const std::string candidate = folder + s;
    if (ExtensionOf(candidate).empty() && FCatalogue.FindShader(candidate, false, source, &Rules()).Found) {
      source |= sfSurfaceName;
      name = candidate;
    }
  }
  // 3.
  if (source == 0) name = LowerCase(NameFromField(surface.Shaders.front().Name));
  // 4.
  std::string ext = ExtensionOf(name);
  // 5. The skin overrides both.
  if (const TSkinRec* entry = FindSkinEntry(FSkin, s)) {
    source |= sfSkin;
    name = entry->Shader;
    record.SkinEntry = entry->Shader;
    ext = ExtensionOf(name);
  }
  // 6. Without an extension the stem is the name itself.
  record.ChosenName = name;
  const std::string stem = name.substr(0, name.size() - ext.size());
  const TShaderCatalogue::TFound shader = FCatalogue.FindShader(stem, true, source, &Rules());
  std::string& path = record.ShaderFile;
  if (shader.Found) {
    path = FCatalogue.ShaderFileOf(shader.Catalogue, shader.FileIndex);
  } else {
    std::string foundName;
    if (FindTextureFile(i, name, foundName)) {
      AddDirectTexture(i, foundName);
      FMaterials[static_cast<std::size_t>(i)].Source |= source;
    } else if ((source & sfSkin) != 0 && !ext.empty()) {
      // A skin naming an image the game does not have: the surface shows
      // that image's stage, missing, as a script's stage whose image is missing.
      AddDirectTexture(i, name);
      FMaterials[static_cast<std::size_t>(i)].Source |= source;
    }
    ReportLine(FShaderFile, "");
  }
  // 7.
  const std::optional<std::string> file = path.empty() ? std::nullopt : FindFileIgnoringCase(path);
  if (!file) return;
  FMaterials[static_cast<std::size_t>(i)].Textures.clear();
  if (!ParseShader(*file, name, stem, i, source, FMaterials, Rules(), &FEffects[static_cast<std::size_t>(i)],
                   shader.NameIndex))
    ReportStatus(FStatus, "Shader not found: " + Latin1ToUtf8(name));
  FEffects[static_cast<std::size_t>(i)].LookedUp = true;
}

bool TMaterialResolver::FindTextureFile(int surface, const std::string& name, std::string& foundName) {
  uint32_t& source = FMaterials.at(static_cast<std::size_t>(surface)).Source;
  // 1.
  const std::string p = SlashForm(name);
  const std::string dir = FolderPart(p);
  const std::string base = FileNamePart(p);
  // 2. Only when asked for, and only names carrying the model's own folder;
  // base has no folder part, so nothing outside that folder is looked at.
  if (ImagesBesideModel && Origin.FromFile && !Origin.ModelDir.empty() && dir == Origin.ModelDir) {
    for (const char* added : {"", ".tga", ".jpg", ".bmp"}) {
      if (FindFileIgnoringCase(Origin.ModelDir + base + added)) {
        foundName = base + added;
        source |= sfTexture;
        return true;
      }
    }
  }
  const std::vector<std::string> lookups = ImplicitImageLookups(p, Rules().ImageNames);
  // 3. Nothing is extracted here.
  if (!Origin.MapArchive.empty()) {
    if (const std::optional<TArchiveEntry> entry = FindFirstEntry(Origin.MapArchive, lookups)) {
      foundName = entry->Lookup;
      source |= sfTexture | sfArchive;
      return true;
    }
  }
  // 4.
  for (const std::string& lookup : lookups) {
    if (FCatalogue.Game.FindFirst(lookup)) {
      foundName = lookup;
      source |= sfTexture | sfGame | sfArchive;
      return true;
    }
  }
  return false;
}

void TMaterialResolver::AddDirectTexture(int surface, const std::string& foundName) {
  TShaderTexture stage;
  stage.Name = foundName;
  stage.Cull = kCullBack;
  stage.BlendSrc = kBlendDstColor;
  stage.BlendDst = kBlendZero;
  FMaterials.at(static_cast<std::size_t>(surface)).Textures.push_back(stage);
}

std::optional<TMaterialResolver::TArchiveEntry> TMaterialResolver::FindFirstEntry(
    const std::string& archive, const std::vector<std::string>& lookups) {
  const TPK3Directory& directory = FArchives.Get(archive);
  for (const std::string& lookup : lookups)
    if (std::optional<std::string> stored = directory.FindFirst(lookup)) return TArchiveEntry{lookup, std::move(*stored)};
  return std::nullopt;
}

// ---------------------------------------------------------------------------
// Textures

void TMaterialResolver::CreateTextures() {
  // 1.
  ReportStatus(FStatus, "Creating textures...");
  FreeMaterialTextures();
  FResolutions.resize(FMaterials.size());
  for (TSurfaceResolution& resolution : FResolutions) resolution.Images.clear();
  FImageFiles.clear();
  // 2.
  const std::size_t surfaces = std::min(FMaterials.size(), FModel.Header.Surfaces.size());
  for (std::size_t i = 0; i < surfaces; ++i) {
    if (!HasOneShader(FModel.Header.Surfaces[i])) continue;
    std::vector<TShaderTexture>& stages = FMaterials[i].Textures;
    std::vector<TStageImageSource>& images = FResolutions[i].Images;
    images.assign(stages.size(), {});
    TShaderEffects* effects = i < FEffects.size() && FEffects[i].Stages.size() == stages.size() ? &FEffects[i] : nullptr;
    TImageRequest request;
    request.Gamma = Gamma;
    request.Mipmaps = effects == nullptr || !effects->NoMipMaps;
    request.Picmip = effects != nullptr && effects->NoPicMip ? 0 : Picmip;
    request.RefuseNonPowerOfTwo = Rules().RefusesNonPowerOfTwo;
    request.MinFilter = Rules().TextureMinFilter;
    for (std::size_t j = 0; j < stages.size(); ++j) {
      CreateStageTexture(stages[j], images[j], request);
      const bool framesFound = effects == nullptr || CreateAnimMapTextures(stages[j], effects->Stages[j], request);
      // The first stage whose image the engine cannot load fails the shader
      // (a videoMap plays into an image of its own).
      const bool missing = images[j].Kind != TStageImageSource::EKind::Engine && StageImageMissing(stages[j]) &&
                           !stages[j].VideoMap;
      if ((missing || !framesFound) && FMaterials[i].Failure.empty())
        FailShader(i, stages[j].Name, images[j].Refused);
    }
  }
  // 3, 4. The caller shows the selected surface and draws the view.
  // 5.
  ReportStatus(FStatus, "");
}

void TMaterialResolver::FailShader(std::size_t i, const std::string& image, bool refused) {
  const std::string shown = "image '" + image + "'";
  // The reason alone: whoever shows it adds what the game draws instead.
  FMaterials[i].Failure = refused ? shown + " has a side that is not a power of two: " + std::string(Rules().Name) +
                                        " refuses it"
                                  : shown + " not found";
}

void TMaterialResolver::CreateStageTexture(TShaderTexture& stage, TStageImageSource& image,
                                           const TImageRequest& request) {
  // 1.
  stage.TextureId = 0;
  stage.HasAlpha = false;
  // 2. A model has no lightmap.
  if (stage.LightMap) {
    ReportStatus(FStatus, "");
    return;
  }
  // 3 to 7.
  const std::optional<TImageAnswer> answer = LoadImageNamed(stage.Name, image, request);
  if (!answer) return;
  stage.TextureId = answer->Id;
  stage.HasAlpha = FStore.TextureHasAlpha(stage.TextureId);
  if (stage.BlendSrc == kBlendZero && stage.BlendDst == kBlendZero) {
    stage.BlendSrc = stage.HasAlpha ? kBlendSrcAlpha : kBlendDstColor;
    stage.BlendDst = stage.HasAlpha ? kBlendOneMinusSrcAlpha : kBlendZero;
  }
}

std::optional<TImageAnswer> TMaterialResolver::LoadImageNamed(const std::string& name, TStageImageSource& image,
                                                              const TImageRequest& request) {
  using EKind = TStageImageSource::EKind;
  // The engine's own images are made, never looked for.
  if (const std::optional<std::string> engineImage = EngineImageName(name, Rules())) {
    image = {EKind::Engine, "", name, *engineImage};
    return TImageAnswer{FStore.EngineImage(*engineImage, Rules().DefaultImage), false};
  }
  const std::string rel = SlashForm(name);
  const std::vector<std::string> lookups = ImageLookups(rel, Rules().ImageNames);
  // 5, 6. Where the engine looks: the map archive of the load, then the
  // game's copy, in an archive or a loose file read where it lies.
  std::optional<TArchiveEntry> mapEntry;
  if (!Origin.MapArchive.empty()) mapEntry = FindFirstEntry(Origin.MapArchive, lookups);
  const TSearchEntry* gameEntry = nullptr;
  std::string gameLookup;
  for (const std::string& lookup : lookups) {
    if (mapEntry || gameEntry) break;
    gameEntry = FCatalogue.Game.FindFirst(lookup);
    gameLookup = lookup;
  }
  // 3, 4. Only when asked for: the bare file name, in the model's folder and
  // the game's base folder; base has no folder part, so nothing outside them
  // is looked at. Such a find comes first.
  std::string file;
  const std::string base = FileNamePart(rel);
  const auto inFolder = [&](const std::string& in, EKind kind) {
    // The store is given the file as it is spelled on disk: it must not
    // have to search again ignoring case.
    if (!file.empty()) return;
    const std::optional<std::string> found = FindFileIgnoringCase(in + base);
    if (!found) return;
    file = *found;
    image = {kind, "", base, FileNamePart(*found)};
    image.HiddenFromGame = !mapEntry && gameEntry == nullptr;
  };
  if (ImagesBesideModel) {
    const std::string& dialogName = Origin.ModelDialogFileName;
    if (!dialogName.empty()) inFolder(dialogName.substr(0, dialogName.rfind('/') + 1), EKind::ModelFolder);
    if (!FCatalogue.Game.Empty()) inFolder(FCatalogue.Game.BaseDir(), EKind::GameFolder);
  }
  // Entries are extracted under the extraction folder with their stored
  // (always safe) names.
  if (file.empty() && mapEntry) {
    const std::string extractTo = FCatalogue.TmpDir + kMapFolder;
    FArchives.Get(Origin.MapArchive).ExtractFiles(mapEntry->Stored, extractTo);
    file = extractTo + mapEntry->Stored;
    image = {EKind::MapArchive, "", mapEntry->Lookup, mapEntry->Stored};
  } else if (file.empty() && gameEntry != nullptr) {
    file = FCatalogue.Game.Extract(*gameEntry, FCatalogue.TmpDir);
    image = {EKind::GameFiles, gameEntry->Archive.empty() ? std::string() : gameEntry->Source, gameLookup,
             gameEntry->Name};
  }
  // 7.
  if (file.empty()) return std::nullopt;
  FImageFiles.push_back(file);
  const TImageAnswer answer = FStore.LoadTexture(file, request);
  image.Refused = answer.Refused;
  return answer;
}

bool TMaterialResolver::CreateAnimMapTextures(const TShaderTexture& stage, TStageEffects& effects,
                                              const TImageRequest& request) {
  TAnimMap& anim = effects.AnimMap;
  anim.TextureIds.assign(anim.Frames.size(), 0);
  if (anim.Frames.empty()) return true;
  anim.TextureIds[0] = stage.TextureId;
  bool allFound = true;
  for (std::size_t k = 1; k < anim.Frames.size(); ++k) {
    const std::string& frame = anim.Frames[k];
    TStageImageSource image;
    if (frame == "$lightmap") continue;
    const std::optional<TImageAnswer> answer = LoadImageNamed(frame, image, request);
    anim.TextureIds[k] = answer ? answer->Id : 0;
    if (!answer || answer->Refused) allFound = false;
  }
  return allFound;
}

void TMaterialResolver::FreeMaterialTextures() {
  for (TShaderObj& material : FMaterials) {
    for (TShaderTexture& stage : material.Textures) {
      if (stage.TextureId != 0) FStore.FreeTexture(stage.TextureId);
      stage.TextureId = 0;
    }
  }
  // The other animMap frames; the first is the stage's own texture.
  for (TShaderEffects& shader : FEffects) {
    for (TStageEffects& stage : shader.Stages) {
      std::vector<uint32_t>& ids = stage.AnimMap.TextureIds;
      for (std::size_t k = 1; k < ids.size(); ++k)
        if (ids[k] != 0) FStore.FreeTexture(ids[k]);
      ids.clear();
    }
  }
}
