// UpdateMaterials of a model with 32 surfaces of 3 stages each, whose images
// sit in a game archive of 20,000 entries, next to the floor: decoding and
// uploading the same 96 images alone through the texture store. The update
// should stay within 2x of that floor. Textures are made for real, on an
// offscreen OpenGL context made by TOGL (needs an X display: xvfb-run -a).

#include "gfx/uOpenGL.h"
#include "materials/uMaterials.h"
#include "view/uGLTextureStore.h"
#include "model/uMD3.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <QGuiApplication>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <iostream>
#include <stdexcept>

namespace {

constexpr int kSurfaces = 32;
constexpr int kStages = 3;
constexpr int kOtherEntries = 20000;
constexpr uint16_t kImageSide = 256;

std::string ImageName(int surface, int stage) {
  return "models/bench/s" + std::to_string(surface) + "_" + std::to_string(stage) + ".tga";
}

// A game whose pak0.pk3 holds the shader script, the 96 images (256 x 256,
// 24-bit TGA) and 20,000 other entries; the model loaded from it.
struct TBenchScene {
  TTempDir Dir;
  std::string GameDir = Dir.Dir() + "game/";
  std::string TmpDir = Dir.Dir() + "tmp/";
  TETShaders List, Map, Game;
  TShaderCatalogue Catalogue{List, Map, Game};
  TShaderFileObj Materials;
  TSkin Skin;
  TMD3 Model{Materials, Skin};

  TBenchScene() {
    TPk3Builder pak0;
    std::string script;
    TMd3Builder model;
    model.AddFrames(1);
    for (int s = 0; s < kSurfaces; ++s) {
      script += "models/bench/s" + std::to_string(s) + "\n{\n\tcull none\n";
      for (int j = 0; j < kStages; ++j) script += "\t{\n\t\tmap " + ImageName(s, j) + "\n\t}\n";
      script += "}\n";
      model.AddSurface("surface" + std::to_string(s))
          .AddShader("models/bench/s" + std::to_string(s))
          .AddVertex({0, 0, 0}, 0, 0)
          .AddVertex({1, 0, 0}, 1, 0)
          .AddVertex({0, 1, 0}, 0, 1)
          .AddTriangle(0, 1, 2);
    }
    pak0.Add("scripts/bench.shader", script);
    const int othersPerImage = kOtherEntries / (kSurfaces * kStages);
    int other = 0;
    for (int s = 0; s < kSurfaces; ++s) {
      for (int j = 0; j < kStages; ++j) {
        for (int o = 0; o < othersPerImage; ++o, ++other)
          pak0.Add("textures/other/d" + std::to_string(other % 97) + "/file" + std::to_string(other) + ".jpg",
                   std::string(200, static_cast<char>(other)), TPk3Method::Stored);
        const auto shade = static_cast<uint8_t>(s * 7 + j * 50);
        pak0.Add(ImageName(s, j), SolidTga(kImageSide, kImageSide, {shade, 100, 200}));
      }
    }
    for (; other < kOtherEntries; ++other)
      pak0.Add("textures/other/tail" + std::to_string(other) + ".jpg", "x", TPk3Method::Stored);
    pak0.Write(GameDir + "etmain/pak0.pk3");
    std::filesystem::create_directories(TmpDir);
    Catalogue.Game.SetFolders({GameDir});
    Catalogue.TmpDir = TmpDir;
    Catalogue.ScanGameShaders();
    if (!Model.LoadFromFile(model.WriteTo(Dir.Dir() + "bench.md3"))) throw std::runtime_error("model not loaded");
  }
};

TBenchScene* Scene = nullptr;
TOGL* OGL = nullptr;

void BM_UpdateMaterials(benchmark::State& state) {
  TObjTextureStore store(*OGL->FTextureStore);
  TMaterialResolver resolver(Scene->Model, Scene->Materials, Scene->Skin, Scene->Catalogue, store, RulesOf(TEngine::EnemyTerritory));
  resolver.Origin.FromGame = true;
  resolver.Origin.EntryFolder = "models/bench/";
  for (auto _ : state) {
    resolver.UpdateMaterials();
    if (Scene->Materials.back().Textures.back().TextureId == 0) throw std::logic_error("no texture made");
  }
  resolver.FreeMaterialTextures();
}
BENCHMARK(BM_UpdateMaterials)->Unit(benchmark::kMillisecond);

// The floor: the same images, already extracted, loaded and freed again.
void BM_DecodeAndUploadImages(benchmark::State& state) {
  TObjTexture& textures = *OGL->FTextureStore;
  std::vector<std::string> paths;
  for (int s = 0; s < kSurfaces; ++s)
    for (int j = 0; j < kStages; ++j) paths.push_back(Scene->TmpDir + ImageName(s, j));
  std::vector<uint32_t> ids;
  for (auto _ : state) {
    ids.clear();
    for (const std::string& path : paths) ids.push_back(textures.LoadTexture(path, 1.0f));
    if (ids.back() == 0) throw std::logic_error("no texture made");
    for (const uint32_t id : ids) textures.FreeTexture(id);
  }
}
BENCHMARK(BM_DecodeAndUploadImages)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  QGuiApplication application(argc, argv);
  TOGL ogl;
  ogl.Resize(64, 64);
  ogl.InitContext(nullptr);
  if (!ogl.IsReady() || ogl.LastError() != 0) {
    std::cerr << "bench_materials: no OpenGL context (run under xvfb-run -a)\n";
    return 2;
  }
  ogl.MakeCurrent();
  TBenchScene scene;
  Scene = &scene;
  OGL = &ogl;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
