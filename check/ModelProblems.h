#pragma once
// Every problem of one loaded model, gathered in one order for pelorim-cli
// check and the window's Problems page: its file and records, its materials
// and their images, the spellings the game reads otherwise, its levels of
// detail as the engine walks them, and a player part's tags and animations.

#include "check/ModelCheck.h"
#include "materials/uMaterials.h"

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class TGameSearchPath;

// Where the model was loaded from, for the files the check reads beside it
// (level-of-detail siblings, a player's animation.cfg).
struct TCheckedPlace {
  enum TKind { File, GameEntry, MapEntry } Kind = File;
  std::string Path;                // the model file, or its entry
  TGameSearchPath* Game = nullptr; // GameEntry: the search path holding it
  std::string TmpDir;              // GameEntry: where entries are extracted
};

// A file beside the model (path as the model's own is given), readable
// here, and how it is shown.
struct TBesideFile {
  std::string File, Shown;
};
// None when there is no such file (or the model came from a map archive).
std::optional<TBesideFile> FileBeside(const TCheckedPlace& place, const std::string& path);

// The path the game asks for the model by: the entry of an archive's model;
// for a loose file, its path from its folder named "models" on (empty when
// it has none).
std::string GamePathOf(const TCheckedPlace& place);

struct TModelCheckInput {
  TEngine Engine = TEngine::EnemyTerritory; // the engine whose rules the model is judged by
  TModelFile File;      // the format and version read (its game path comes from Place)
  bool LookedUp = false; // there was a game, a shader list or a map to find materials in
  TCheckedPlace Place;
  const TSkin* Skin = nullptr;
  std::vector<TStageImageSize> Images;                   // see TMeasuringStore
  std::vector<TSurfaceResolution> Resolutions;           // TMaterialResolver::Resolutions
};

// The format and version of the file a model was read from.
TModelFile ModelFileOf(const TMD3& read);

std::vector<TProblem> CheckModel(const THeader& model, const TShaderFileObj& materials,
                                 const TModelCheckInput& input);

// The texture store material resolution loads through, handing every image
// on to the real store and keeping the size of each image it made a texture
// of. Measure reads an image file's width and height.
class TMeasuringStore : public ITextureStore {
public:
  using TMeasure = std::function<std::optional<std::pair<int, int>>(const std::string& path)>;
  // The real store may be made after this one (HandOnTo), which must then
  // outlive every texture loaded through it: the texture owner frees them
  // through this store.
  explicit TMeasuringStore(TMeasure measure) : FMeasure(std::move(measure)) {}
  void HandOnTo(ITextureStore& store) { FStore = &store; }

  TImageAnswer LoadTexture(const std::string& path, const TImageRequest& request) override;
  uint32_t EngineImage(const std::string& name, const TDefaultImage& defaultImage) override {
    return FStore->EngineImage(name, defaultImage);
  }
  bool TextureHasAlpha(uint32_t id) override { return FStore->TextureHasAlpha(id); }
  void FreeTexture(uint32_t id) override;

  // The size of every stage image of the materials that was measured.
  std::vector<TStageImageSize> StageSizes(const TShaderFileObj& materials) const;

private:
  ITextureStore* FStore = nullptr;
  TMeasure FMeasure;
  std::map<uint32_t, std::pair<int, int>> FSizes;
};
