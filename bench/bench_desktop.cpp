// What a desktop asks of Pelorim: a file manager's thumbnail of a model (the
// whole pelorim-cli process, as the file manager pays for it, next to the
// same process drawing the same picture without the sky) and the glTF export
// of an animated player model (the export alone, after its load).

#include "archive/PK3Archive.h"
#include "export/uGltfExport.h"
#include "model/uMD3.h"
#include "tests/support/CliRun.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

const std::string kUrn = PELORIM_SAMPLE_DIR "/models/urn/urn.md3";

void RunCli(benchmark::State& state, const std::vector<std::string>& args) {
  TTempDir dir;
  for (auto _ : state) {
    const TCliRun run = RunProgram(PELORIM_CLI, dir, args);
    if (run.ExitCode != 0) {
      state.SkipWithError(run.Err.c_str());
      return;
    }
  }
}

void BM_Thumbnail(benchmark::State& state) {
  RunCli(state, {"thumbnail", "-s", "256", kUrn, TTempDir().Dir() + "t.png"});
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ShotWithoutSky(benchmark::State& state) {
  RunCli(state, {"shot", "--size", "256x256", "--sky", "off", "--tags", "off", "-o", TTempDir().Dir() + "t.png", kUrn});
}
BENCHMARK(BM_ShotWithoutSky)->Unit(benchmark::kMillisecond)->UseRealTime();

// The sample game's upper body: its frames as morph targets, its tags as
// animated nodes.
void BM_ExportPlayer(benchmark::State& state) {
  TTempDir dir;
  const std::string entry = "models/players/sample/upper.md3";
  ExtractFromArchive(PELORIM_SAMPLE_DIR "/game/etmain/pak0.pk3", dir.Dir(), {entry});
  if (!Model.LoadFromFile(dir.Dir() + entry)) throw std::runtime_error("no model");
  state.counters["frames"] = static_cast<double>(Model.Header.NumFrames);
  const TShaderFileObj none;
  const TMaterialEffects noEffects;
  for (auto _ : state)
    ExportGltf({.Model = Model.Header, .Materials = none, .Effects = noEffects, .StagePng = {}}, dir.Dir() + "x.glb");
}
BENCHMARK(BM_ExportPlayer)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
