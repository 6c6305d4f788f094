// Seeing an edit of one loose shader script: the game's scripts read again
// and the model's materials resolved again, next to the first resolution
// after the game folder is taken (every archive's scripts taken out and
// read). The reload should take at most half the time of the first: it reads
// the changed script alone, never the archives.

#include "session/uModelSession.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace {

constexpr int kArchives = 4;
constexpr int kScriptsPerArchive = 60;
constexpr int kShadersPerScript = 40;
constexpr int kSurfaces = 16;

// Resolution without textures: what is measured is finding the materials.
class TNoTextures : public ITextureStore {
public:
  TImageAnswer LoadTexture(const std::string&, const TImageRequest&) override { return {}; }
  uint32_t EngineImage(const std::string&, const TDefaultImage&) override { return 0; }
  bool TextureHasAlpha(uint32_t) override { return false; }
  void FreeTexture(uint32_t) override {}
};

std::string ScriptText(const std::string& prefix, int shaders, const std::string& image) {
  std::string text;
  for (int n = 0; n < shaders; ++n)
    text += prefix + std::to_string(n) + "\n{\n\tcull none\n\t{\n\t\tmap " + image + "\n\t\tblendfunc add\n\t}\n}\n";
  return text;
}

// A game of four archives of 60 scripts each, a loose script defining the
// model's shaders, and the model with 16 surfaces in a work folder.
struct TReloadScene {
  TTempDir Dir;
  std::string GameDir = Dir.Dir() + "game/";
  std::string TmpDir = Dir.Dir() + "tmp/";
  std::string LooseScript = GameDir + "etmain/scripts/mine.shader";
  std::string ModelFile = Dir.Dir() + "work/mine.md3";

  TReloadScene() {
    for (int a = 0; a < kArchives; ++a) {
      TPk3Builder pak;
      for (int s = 0; s < kScriptsPerArchive; ++s) {
        const std::string prefix = "textures/a" + std::to_string(a) + "s" + std::to_string(s) + "/x";
        pak.Add("scripts/a" + std::to_string(a) + "_" + std::to_string(s) + ".shader",
                ScriptText(prefix, kShadersPerScript, "textures/common/x.tga"));
      }
      pak.Write(GameDir + "etmain/pak" + std::to_string(a) + ".pk3");
    }
    WriteLooseScript(0);
    TMd3Builder model;
    model.AddFrames(1);
    for (int s = 0; s < kSurfaces; ++s)
      model.AddSurface("surface" + std::to_string(s))
          .AddShader("models/mine/s" + std::to_string(s))
          .AddVertex({0, 0, 0}, 0, 0)
          .AddVertex({1, 0, 0}, 1, 0)
          .AddVertex({0, 1, 0}, 0, 1)
          .AddTriangle(0, 1, 2);
    Dir.WriteFile("work/mine.md3", model.Build());
    std::filesystem::create_directories(TmpDir + kMapFolder);
  }
  // The edit: the same shaders with another image.
  void WriteLooseScript(int edit) const {
    std::filesystem::create_directories(GameDir + "etmain/scripts");
    std::ofstream(LooseScript, std::ios::trunc)
        << ScriptText("models/mine/s", kSurfaces, "models/mine/edit" + std::to_string(edit) + ".tga");
  }
};

struct TOpenSession {
  TShaderFileObj Materials;
  TSkin Skin;
  TMD3 Model{Materials, Skin};
  TNoTextures Store;
  TModelSession Session;

  explicit TOpenSession(const TReloadScene& scene) : Session(Model, Materials, Skin, Store, scene.TmpDir) {
    Session.SetGame({scene.GameDir});
    if (!Session.Load({TLoadRequest::FromFile, scene.ModelFile, {}})) throw std::runtime_error("bench model");
    Session.UpdateMaterials();
  }
};

TReloadScene& Scene() {
  static TReloadScene scene;
  return scene;
}

void BM_FirstUpdateMaterials(benchmark::State& state) {
  for (auto _ : state) {
    TOpenSession open(Scene());
    benchmark::DoNotOptimize(open.Materials.data());
  }
}
BENCHMARK(BM_FirstUpdateMaterials)->Unit(benchmark::kMillisecond);

void BM_ReloadAfterOneLooseScriptChanged(benchmark::State& state) {
  TOpenSession open(Scene());
  int edit = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Scene().WriteLooseScript(++edit);
    state.ResumeTiming();
    std::string error;
    if (!open.Session.Reload(false, false, error)) throw std::runtime_error(error);
    open.Session.UpdateMaterials();
    benchmark::DoNotOptimize(open.Materials.data());
  }
  if (open.Materials.at(0).Textures.at(0).Name != "models/mine/edit" + std::to_string(edit) + ".tga")
    throw std::runtime_error("the edit was not read");
}
BENCHMARK(BM_ReloadAfterOneLooseScriptChanged)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
