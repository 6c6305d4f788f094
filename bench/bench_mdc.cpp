// The game's compressed models: decoding one next to plain-reading its
// bytes and loading the MD3 it stands for, and encoding one (choosing the
// base frames, compressing every vertex and tag) next to its decoding. The
// model: 300 frames of two surfaces of 600 vertices that move a little each
// frame (a base frame every 40 or so), and four tags.

#include "model/uMD3.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <string>

namespace {

constexpr int kFrames = 300;
constexpr int kVerts = 600;

TMd3Builder Animated() {
  TMd3Builder b;
  b.AddFrames(kFrames);
  for (const char* tag : {"tag_flash", "tag_brass", "tag_left", "tag_right"}) {
    std::vector<TMD3Vec3f> origins;
    for (int f = 0; f < kFrames; ++f) origins.push_back({f * 0.1f, 1, 2});
    b.AddTag(tag, origins);
  }
  for (const char* name : {"body", "arm"}) {
    TMd3SurfaceSpec& s = b.AddSurface(name).AddShader(std::string("models/") + name);
    for (int v = 0; v < kVerts; ++v) s.TexCoords.push_back({v / float(kVerts), 0.5f});
    for (int f = 0; f < kFrames; ++f)
      for (int v = 0; v < kVerts; ++v) {
        const double a = v * 0.37 + f * 0.05;
        s.Vertices.push_back({static_cast<int16_t>(std::lround(std::cos(a) * 2000 + f * 10)),
                              static_cast<int16_t>(std::lround(std::sin(a) * 2000)),
                              static_cast<int16_t>(v % 97 * 20), static_cast<uint16_t>(v * 131 + f * 7)});
      }
    for (int t = 0; t + 2 < kVerts; t += 3) s.AddTriangle(t, t + 1, t + 2);
  }
  return b;
}

struct TFiles {
  TTempDir Dir;
  std::string Md3, Mdc;
  TFiles() {
    Md3 = Animated().WriteTo(Dir.Dir() + "animated.md3");
    TShaderFileObj materials;
    TSkin skin;
    TMD3 model(materials, skin);
    model.LoadFromFile(Md3);
    Mdc = Dir.Dir() + "animated.mdc";
    model.SaveToFile(Mdc);
  }
};

const TFiles& Files() {
  static const TFiles files;
  return files;
}

void Load(benchmark::State& state, const std::string& path) {
  TShaderFileObj materials;
  TSkin skin;
  TMD3 model(materials, skin);
  for (auto _ : state)
    if (!model.LoadFromFile(path)) state.SkipWithError("not loaded");
  state.counters["file_bytes"] = static_cast<double>(ReadFileBytes(path).size());
}

// The compressed file's bytes, read whole: what a load cannot do faster.
void BM_ReadMdcBytes(benchmark::State& state) {
  const std::string& path = Files().Mdc;
  for (auto _ : state) benchmark::DoNotOptimize(ReadFileBytes(path));
}
BENCHMARK(BM_ReadMdcBytes)->Unit(benchmark::kMillisecond);

void BM_DecodeMdc(benchmark::State& state) {
  Load(state, Files().Mdc);
}
BENCHMARK(BM_DecodeMdc)->Unit(benchmark::kMillisecond);

void BM_LoadMd3(benchmark::State& state) {
  Load(state, Files().Md3);
}
BENCHMARK(BM_LoadMd3)->Unit(benchmark::kMillisecond);

// Encoding the MD3 into the compressed form, written where bytes cost nothing.
void BM_EncodeMdc(benchmark::State& state) {
  TShaderFileObj materials;
  TSkin skin;
  TMD3 model(materials, skin);
  model.LoadFromFile(Files().Md3);
  for (auto _ : state) model.SaveToFile("/dev/null", TModelFormat::MDC);
}
BENCHMARK(BM_EncodeMdc)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
