#include "materials/uMaterials.h"

#include "archive/PK3Archive.h"
#include "common/FileLookup.h"
#include "materials/uShaderParser.h"
#include "materials/uSkin.h"
#include "materials/uTextRules.h"

#include <algorithm>

namespace {

// Only a surface that names exactly one shader gets a material.
bool HasOneShader(const TSurface& surface) {
  return surface.NumShaders == 1 && surface.Shaders.size() == 1;
}

// The relative paths an image is looked for in an archive: the name itself,
// then its stem with ".tga", ".jpg" and ".bmp".
std::vector<std::string> ArchiveLookups(const std::string& rel) {
  const std::string stem = rel.substr(0, rel.size() - ExtensionOf(rel).size());
  return {rel, stem + ".tga", stem + ".jpg", stem + ".bmp"};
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
                                     TShaderCatalogue& catalogue, ITextureStore& store, TMaterialEffects& effects)
    : FModel(model), FMaterials(materials), FEffects(effects), FSkin(skin), FCatalogue(catalogue), FStore(store) {}

void TMaterialResolver::SetReporting(IStatusLine* status, IMD3List* shaderNameFound, IMD3List* shaderFile) {
  FStatus = status;
  FShaderNameFound = shaderNameFound;
  FShaderFile = shaderFile;
}

std::string StageImageText(const TStageImageSource& image) {
  using EKind = TStageImageSource::EKind;
  switch (image.Kind) {
  case EKind::None: return "";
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
    if (ExtensionOf(candidate).empty() && FCatalogue.FindShader(candidate, false, source, Rules).Found) {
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
  const TShaderCatalogue::TFound shader = FCatalogue.FindShader(stem, true, source, Rules);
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
  if (!ParseShader(*file, name, stem, i, source, FMaterials, *Rules, &FEffects[static_cast<std::size_t>(i)],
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
  // 2. Only names carrying the model's own folder; base has no folder part,
  // so nothing outside that folder is looked at.
  if (Origin.FromFile && !Origin.ModelDir.empty() && dir == Origin.ModelDir) {
    for (const char* added : {"", ".tga", ".jpg", ".bmp"}) {
      if (FindFileIgnoringCase(Origin.ModelDir + base + added)) {
        foundName = base + added;
        source |= sfTexture;
        return true;
      }
    }
  }
  const std::vector<std::string> lookups = ArchiveLookups(p);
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
    const bool mipmaps = effects == nullptr || !effects->NoMipMaps;
    for (std::size_t j = 0; j < stages.size(); ++j) {
      CreateStageTexture(stages[j], images[j], mipmaps);
      if (effects) CreateAnimMapTextures(stages[j], effects->Stages[j], mipmaps);
    }
  }
  // 3, 4. The caller shows the selected surface and draws the view.
  // 5.
  ReportStatus(FStatus, "");
}

void TMaterialResolver::CreateStageTexture(TShaderTexture& stage, TStageImageSource& image, bool mipmaps) {
  // 1.
  stage.TextureId = 0;
  stage.HasAlpha = false;
  // 2.
  if (stage.LightMap || stage.WhiteImage) {
    ReportStatus(FStatus, "");
    return;
  }
  // 3 to 7.
  const std::optional<uint32_t> id = LoadImageNamed(stage.Name, image, mipmaps);
  if (!id) return;
  stage.TextureId = *id;
  stage.HasAlpha = FStore.TextureHasAlpha(stage.TextureId);
  if (stage.BlendSrc == kBlendZero && stage.BlendDst == kBlendZero) {
    stage.BlendSrc = stage.HasAlpha ? kBlendSrcAlpha : kBlendDstColor;
    stage.BlendDst = stage.HasAlpha ? kBlendOneMinusSrcAlpha : kBlendZero;
  }
}

std::optional<uint32_t> TMaterialResolver::LoadImageNamed(const std::string& name, TStageImageSource& image,
                                                          bool mipmaps) {
  const std::string rel = SlashForm(name);
  const std::string base = FileNamePart(rel);
  // 3, 4. Only the bare file name, in the model's folder and the game's
  // etmain/; base has no folder part, so nothing outside them is looked at.
  std::string folder;
  std::optional<std::string> foundName;
  using EKind = TStageImageSource::EKind;
  const auto inFolder = [&](const std::string& in, EKind kind) {
    // The store is given the file as it is spelled on disk: it must not
    // have to search again ignoring case.
    const std::optional<std::string> file = FindFileIgnoringCase(in + base);
    if (!file) return;
    folder = in;
    foundName = FileNamePart(*file);
    image = {kind, "", base, *foundName};
  };
  const std::string& dialogName = Origin.ModelDialogFileName;
  if (!dialogName.empty()) inFolder(dialogName.substr(0, dialogName.rfind('/') + 1), EKind::ModelFolder);
  if (!foundName && !FCatalogue.Game.Empty()) inFolder(FCatalogue.Game.BaseDir(), EKind::GameFolder);
  // 5, 6. Entries are extracted under the extraction folder with their
  // stored (always safe) names.
  const auto fromArchive = [&](const std::string& archive, const std::string& extractTo) {
    const std::optional<TArchiveEntry> entry = FindFirstEntry(archive, ArchiveLookups(rel));
    if (!entry) return;
    FArchives.Get(archive).ExtractFiles(entry->Stored, extractTo);
    folder = extractTo;
    foundName = entry->Stored;
    image = {EKind::MapArchive, "", entry->Lookup, entry->Stored};
  };
  if (!foundName && !Origin.MapArchive.empty())
    fromArchive(Origin.MapArchive, FCatalogue.TmpDir + kMapFolder);
  // The game's copy, in an archive or a loose file read where it lies.
  for (const std::string& lookup : ArchiveLookups(rel)) {
    if (foundName) break;
    const TSearchEntry* entry = FCatalogue.Game.FindFirst(lookup);
    if (!entry) continue;
    const std::string file = FCatalogue.Game.Extract(*entry, FCatalogue.TmpDir);
    folder = file.substr(0, file.size() - entry->Name.size());
    foundName = entry->Name;
    image = {EKind::GameFiles, entry->Archive.empty() ? std::string() : entry->Source, lookup, entry->Name};
  }
  // 7.
  if (!foundName) return std::nullopt;
  FImageFiles.push_back(folder + *foundName);
  return FStore.LoadTexture(folder + *foundName, Gamma, mipmaps);
}

void TMaterialResolver::CreateAnimMapTextures(const TShaderTexture& stage, TStageEffects& effects, bool mipmaps) {
  TAnimMap& anim = effects.AnimMap;
  anim.TextureIds.assign(anim.Frames.size(), 0);
  if (anim.Frames.empty()) return;
  anim.TextureIds[0] = stage.TextureId;
  for (std::size_t k = 1; k < anim.Frames.size(); ++k) {
    const std::string& frame = anim.Frames[k];
    TStageImageSource image;
    if (frame != "$lightmap" && frame != "$whiteimage") anim.TextureIds[k] = LoadImageNamed(frame, image, mipmaps).value_or(0);
  }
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
