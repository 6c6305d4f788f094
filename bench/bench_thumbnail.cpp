// A file manager's thumbnail: the whole pelorim-cli thumbnail process, as
// the file manager pays for it for every model file it shows, beside the
// whole pelorim-cli info process on the same file, the least a process that
// reads the model costs. The goal: a thumbnail within 3 times info.
//
// The model is a typical one: 2,000 triangles on one surface, its 256 × 256
// image beside it; drawn at 256 pixels.

#include "tests/support/CliRun.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"
#include "tests/support/TgaWriter.h"

#include <benchmark/benchmark.h>

#include <cmath>

namespace {

// A wavy sheet of 25 × 40 squares (2,000 triangles) with its image.
const TTempDir& ModelFolder() {
  static const TTempDir made;
  static const bool written = [] {
    constexpr int kColumns = 25, kRows = 40;
    TMd3Builder model;
    model.AddFrames(1);
    TMd3SurfaceSpec& sheet = model.AddSurface("sheet").AddShader("models/sheet/sheet.tga");
    for (int r = 0; r <= kRows; ++r)
      for (int c = 0; c <= kColumns; ++c)
        sheet.AddVertex({0, c * 2.0f - kColumns, r * 2.0f + 4 * std::sin(c * 0.5f)},
                        static_cast<float>(c) / kColumns, static_cast<float>(r) / kRows,
                        TMD3::EncodeNormal({1, 0, 0}));
    for (int r = 0; r < kRows; ++r)
      for (int c = 0; c < kColumns; ++c) {
        const int v = r * (kColumns + 1) + c;
        sheet.AddTriangle(v, v + 1, v + kColumns + 2).AddTriangle(v, v + kColumns + 2, v + kColumns + 1);
      }
    model.WriteTo(made.Dir() + "sheet.md3");
    std::vector<TRgba> pixels(256 * 256);
    for (std::size_t i = 0; i < pixels.size(); ++i)
      pixels[i] = {static_cast<uint8_t>(i % 256), static_cast<uint8_t>(i / 256), 90, 255};
    made.WriteFile("sheet.tga", UncompressedTga(256, 256, pixels));
    return true;
  }();
  (void)written;
  return made;
}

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

void BM_Info(benchmark::State& state) {
  RunCli(state, {"info", ModelFolder().Dir() + "sheet.md3"});
}
BENCHMARK(BM_Info)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Thumbnail(benchmark::State& state) {
  RunCli(state, {"thumbnail", "-s", "256", ModelFolder().Dir() + "sheet.md3", ModelFolder().Dir() + "t.png"});
}
BENCHMARK(BM_Thumbnail)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
