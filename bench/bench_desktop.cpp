// What a desktop asks of Pelorim besides thumbnails (bench_thumbnail): the
// glTF export of an animated player model (the export alone, after its load).

#include "archive/PK3Archive.h"
#include "export/uGltfExport.h"
#include "model/uMD3.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <stdexcept>

namespace {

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
