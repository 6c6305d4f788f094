#pragma once
// Material resolution over a fixture game: the catalogues, a model whose
// surfaces are set up in memory and a texture store.

#include "materials/uMaterials.h"
#include "tests/materials/MaterialsFixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>

// Loads a texture from the file it is given; its image has an alpha channel
// when the file's bytes start with "alpha". The resolver hands over only
// files it found, spelled as on disk, so a file this store cannot open fails
// the test: the window's store would search again ignoring letter case and
// hide a path the resolver got wrong.
class TMemoryStore : public ITextureStore {
public:
  struct TLoad {
    std::string Path;
    float Gamma = 0;
    TImageRequest Request;
  };
  // A file starting "odd" stands for an image whose side is not a power of two.
  TImageAnswer LoadTexture(const std::string& path, const TImageRequest& request) override {
    Loads.push_back({path, request.Gamma, request});
    std::ifstream in(path, std::ios::binary);
    if (!in) {
      ADD_FAILURE() << "the store was given a file it cannot open: " << path;
      return {};
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    if (request.RefuseNonPowerOfTwo && bytes.str().starts_with("odd")) return {0, true};
    FAlpha[++FLast] = bytes.str().starts_with("alpha");
    return {FLast, false};
  }
  uint32_t EngineImage(const std::string& name, const TDefaultImage&) override {
    EngineImages.push_back(name);
    return 1000 + static_cast<uint32_t>(EngineImages.size());
  }
  std::vector<std::string> EngineImages;
  bool TextureHasAlpha(uint32_t id) override { return FAlpha.contains(id) && FAlpha[id]; }
  void FreeTexture(uint32_t id) override { Freed.push_back(id); }

  std::vector<TLoad> Loads;
  std::vector<uint32_t> Freed;

private:
  uint32_t FLast = 0;
  std::map<uint32_t, bool> FAlpha;
};

class TResolutionScene : public TGameFixture {
public:
  TResolutionScene() { Resolver.SetReporting(&Status, &NameFound, &ShaderFile); }

  // A surface naming the given shaders (bytes as stored in the file; 64 or
  // more leave no zero byte).
  void AddSurface(const std::string& name, const std::vector<std::string>& shaders) {
    TSurface surface{};
    name.copy(surface.Name, sizeof surface.Name);
    surface.NumShaders = static_cast<uint32_t>(shaders.size());
    for (const std::string& shader : shaders) {
      TMD3Shader record{};
      shader.copy(record.Name, sizeof record.Name);
      surface.Shaders.push_back(record);
    }
    Model.Header.Surfaces.push_back(surface);
    Model.Header.NumSurfaces = static_cast<uint32_t>(Model.Header.Surfaces.size());
  }

  // The model as loaded from a loose file in Root + "models/".
  void LoadedFromFile() {
    Resolver.Origin.FromFile = true;
    Resolver.Origin.ModelDir = ModelDir();
    Resolver.Origin.ModelDialogFileName = ModelDir() + "model.md3";
  }
  std::string ModelDir() const { return Root.Dir() + "models/"; }

  // Where each stage's image was found, [surface][stage], as it is shown.
  std::vector<std::vector<std::string>> ImageTexts() const {
    std::vector<std::vector<std::string>> texts;
    for (const TSurfaceResolution& surface : Resolver.Resolutions()) {
      texts.emplace_back();
      for (const TStageImageSource& image : surface.Images) texts.back().push_back(StageImageText(image));
    }
    return texts;
  }

  TShaderFileObj Materials;
  TSkin Skin;
  TMD3 Model{Materials, Skin};
  TMemoryStore Store;
  TMaterialEffects Effects;
  TMaterialResolver Resolver{Model, Materials, Skin, Catalogue, Store, RulesOf(TEngine::EnemyTerritory), Effects};
};
