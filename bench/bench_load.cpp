// Loading a large model with TMD3::LoadFromFile next to a plain read of the
// same file into memory: the loader should reach at least half the plain
// read's throughput, with and without controls collecting its lines.
// A compressed model of many frames, whose every vertex of every frame is
// decoded, should load within three times the plain read of its bytes.

#include "model/MD3LineControls.h"
#include "model/uMD3.h"
#include "tests/support/Md3Builder.h"
#include "tests/support/MdcBuilder.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kFrames = 40;
constexpr int kSurfaces = 32;
constexpr int kVertsPerSurface = 4096; // a 64 x 64 grid
constexpr int kGrid = 64;

// 32 surfaces x 4096 vertices x 40 frames, with tags: about 42 MB.
TMd3Builder LargeModel() {
  TMd3Builder b;
  b.Name = "models/bench/large.md3";
  b.AddFrames(kFrames);
  for (const char* tag : {"tag_head", "tag_weapon", "tag_torso", "tag_legs"})
    b.AddTag(tag, {{1, 2, 3}, {4, 5, 6}});
  for (int s = 0; s < kSurfaces; ++s) {
    TMd3SurfaceSpec& surface = b.AddSurface("surface" + std::to_string(s));
    surface.AddShader("models/bench/skin" + std::to_string(s) + ".tga");
    for (int v = 0; v < kVertsPerSurface; ++v)
      surface.TexCoords.push_back({float(v % kGrid) / kGrid, float(v / kGrid) / kGrid});
    for (int f = 0; f < kFrames; ++f)
      for (int v = 0; v < kVertsPerSurface; ++v)
        surface.Vertices.push_back({int16_t(v % kGrid * 64), int16_t(v / kGrid * 64), int16_t(f * 16 + s),
                                    uint16_t(v * 7 + f)});
    for (int y = 0; y + 1 < kGrid; ++y)
      for (int x = 0; x + 1 < kGrid; ++x) {
        const int i = y * kGrid + x;
        surface.AddTriangle(i, i + 1, i + kGrid).AddTriangle(i + 1, i + kGrid + 1, i + kGrid);
      }
  }
  return b;
}

const std::string& LargeModelPath() {
  static const TTempDir dir;
  static const std::string path = LargeModel().WriteTo(dir.Dir() + "large.md3");
  return path;
}

// 300 frames of a 32 x 32 grid (1,024 vertices) that ripples within a few
// units of its first frame: one base frame, 299 compressed ones; about 1.3 MB.
constexpr int kCompressedFrames = 300;
constexpr int kCompressedGrid = 32;

TMdcBuilder CompressedModel() {
  TMd3Builder b;
  b.Name = "models/bench/ripple.mdc";
  b.AddFrames(kCompressedFrames);
  b.AddTag("tag_top", {{0, 0, 8}});
  TMd3SurfaceSpec& surface = b.AddSurface("ripple");
  surface.AddShader("models/bench/ripple");
  for (int v = 0; v < kCompressedGrid * kCompressedGrid; ++v)
    surface.TexCoords.push_back(
        {float(v % kCompressedGrid) / kCompressedGrid, float(v / kCompressedGrid) / kCompressedGrid});
  for (int f = 0; f < kCompressedFrames; ++f)
    for (int v = 0; v < kCompressedGrid * kCompressedGrid; ++v) {
      const double wave = 2.0 * std::sin(f * 0.1 + v * 0.3);
      surface.Vertices.push_back({int16_t(v % kCompressedGrid * 64), int16_t(v / kCompressedGrid * 64),
                                  int16_t(std::lround(wave * 64)), uint16_t((f * 3 + v) % 128 + 64 * 256)});
    }
  for (int y = 0; y + 1 < kCompressedGrid; ++y)
    for (int x = 0; x + 1 < kCompressedGrid; ++x) {
      const int i = y * kCompressedGrid + x;
      surface.AddTriangle(i, i + 1, i + kCompressedGrid)
          .AddTriangle(i + 1, i + kCompressedGrid + 1, i + kCompressedGrid);
    }
  return TMdcBuilder(b);
}

const std::string& CompressedModelPath() {
  static const TTempDir dir;
  static const std::string path = dir.WriteFile("ripple.mdc", CompressedModel().Build());
  return path;
}

// Real-sized models, 10 KB to 500 KB: a few surfaces of a few hundred
// vertices, some tags, tens of frames, each section small, as game models are.
const std::vector<std::string>& SmallModelPaths() {
  static const TTempDir dir;
  static const std::vector<std::string> paths = [] {
    std::vector<std::string> made;
    const struct {
      int Surfaces, Verts, Frames;
    } sizes[] = {{2, 40, 10}, {3, 100, 20}, {4, 150, 30}, {6, 200, 35}, {6, 240, 40}};
    for (const auto& size : sizes) {
      TMd3Builder b;
      b.Name = "models/bench/small.md3";
      b.AddFrames(size.Frames);
      for (const char* tag : {"tag_head", "tag_weapon", "tag_torso"}) b.AddTag(tag, {{1, 2, 3}});
      for (int s = 0; s < size.Surfaces; ++s) {
        TMd3SurfaceSpec& surface = b.AddSurface("surface" + std::to_string(s));
        surface.AddShader("models/bench/skin" + std::to_string(s) + ".tga");
        for (int v = 0; v < size.Verts; ++v) surface.TexCoords.push_back({float(v % 10) / 10, float(v / 10) / 10});
        for (int f = 0; f < size.Frames; ++f)
          for (int v = 0; v < size.Verts; ++v)
            surface.Vertices.push_back({int16_t(v * 3), int16_t(f * 5), int16_t(s), uint16_t(v + f)});
        for (int v = 0; v + 2 < size.Verts; ++v) surface.AddTriangle(v, v + 1, v + 2);
      }
      made.push_back(dir.WriteFile("small" + std::to_string(made.size()) + ".md3", b.Build()));
    }
    return made;
  }();
  return paths;
}

int64_t SmallModelBytes() {
  int64_t bytes = 0;
  for (const std::string& path : SmallModelPaths()) bytes += static_cast<int64_t>(std::filesystem::file_size(path));
  return bytes;
}

void SetThroughput(benchmark::State& state, const std::string& path = LargeModelPath()) {
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(std::filesystem::file_size(path)));
}

void ReadWhole(const std::string& path) {
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::ifstream file(path, std::ios::binary);
  std::vector<char> bytes(size);
  file.read(bytes.data(), static_cast<std::streamsize>(size));
  if (!file) throw std::runtime_error("short read");
  benchmark::DoNotOptimize(bytes.data());
}

// Each benchmark makes its file before it starts timing.
void BM_PlainRead(benchmark::State& state) {
  const std::string& path = LargeModelPath();
  for (auto _ : state) ReadWhole(path);
  SetThroughput(state);
}

void BM_PlainReadCompressed(benchmark::State& state) {
  const std::string& path = CompressedModelPath();
  for (auto _ : state) ReadWhole(path);
  SetThroughput(state, path);
}

// Loads path over and over into one model, its lines collected or not.
void LoadRepeatedly(benchmark::State& state, const std::string& path, bool collecting) {
  TShaderFileObj materials;
  TSkin skin;
  TMD3 model(materials, skin);
  TMD3LineControls lists;
  if (collecting) model.SetControls(lists.Bind());
  for (auto _ : state)
    if (!model.LoadFromFile(path)) throw std::runtime_error("load failed");
  SetThroughput(state, path);
}

void BM_PlainReadSmallFiles(benchmark::State& state) {
  for (auto _ : state)
    for (const std::string& path : SmallModelPaths()) ReadWhole(path);
  state.SetBytesProcessed(state.iterations() * SmallModelBytes());
}

void BM_LoadSmallFiles(benchmark::State& state) {
  TShaderFileObj materials;
  TSkin skin;
  TMD3 model(materials, skin);
  for (auto _ : state)
    for (const std::string& path : SmallModelPaths())
      if (!model.LoadFromFile(path)) throw std::runtime_error("load failed");
  state.SetBytesProcessed(state.iterations() * SmallModelBytes());
}

void BM_LoadCompressed(benchmark::State& state) {
  LoadRepeatedly(state, CompressedModelPath(), false);
}

// The same read into one buffer kept across iterations: the copy out of the
// page cache alone, without fresh memory to fault in.
void BM_PlainReadWarmBuffer(benchmark::State& state) {
  const std::string& path = LargeModelPath();
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::vector<char> bytes(size);
  for (auto _ : state) {
    std::ifstream file(path, std::ios::binary);
    file.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!file) throw std::runtime_error("short read");
    benchmark::DoNotOptimize(bytes.data());
  }
  SetThroughput(state);
}

void BM_LoadFromFile(benchmark::State& state) {
  LoadRepeatedly(state, LargeModelPath(), false);
}

void BM_LoadFromFileCollecting(benchmark::State& state) {
  LoadRepeatedly(state, LargeModelPath(), true);
}

BENCHMARK(BM_PlainRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadWarmBuffer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromFile)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadFromFileCollecting)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LoadCompressed)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PlainReadSmallFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LoadSmallFiles)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
