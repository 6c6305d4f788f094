// Indexing a game folder of several archives (TGameSearchPath::SetFolders:
// every archive's directory read, later archives replacing earlier files,
// the loose files listed), next to the floor: libzip opening the same
// archives and reading every entry's name once. The index should stay within
// 1.2x of that floor.
//
// The game is generated once: 8 archives of 1,250 entries each (10,000 in
// all, a quarter of each patch archive replacing files of the first), 20 KB
// each, stored (about 200 MB), and a few loose files.

#include "archive/GameSearchPath.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <zip.h>

#include <filesystem>
#include <memory>
#include <random>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kArchives = 8;
constexpr int kEntriesPerArchive = 1250;
constexpr std::size_t kEntrySize = 20000;

struct TBenchGame {
  TTempDir Dir;
  std::string GameDir = Dir.Dir() + "game/";
  std::vector<std::string> Archives;

  TBenchGame() {
    std::mt19937 random(11);
    std::string filler(kEntrySize, '\0');
    for (char& c : filler) c = static_cast<char>(random());
    for (int a = 0; a < kArchives; ++a) {
      TPk3Builder archive;
      for (int e = 0; e < kEntriesPerArchive; ++e) {
        // A quarter of each later archive patches files of the first.
        const int n = a > 0 && e % 4 == 0 ? e : a * kEntriesPerArchive + e;
        filler[static_cast<std::size_t>(a * kEntriesPerArchive + e) % kEntrySize] ^= 1;
        archive.Add("models/d" + std::to_string(n % 89) + "/file" + std::to_string(n) + ".md3", filler,
                    TPk3Method::Stored);
      }
      Archives.push_back(GameDir + "etmain/pak" + std::to_string(a) + ".pk3");
      archive.Write(Archives.back());
    }
    for (int l = 0; l < 20; ++l)
      Dir.WriteFile("game/etmain/models/loose/l" + std::to_string(l) + ".md3", "loose");
  }
};

TBenchGame& Game() {
  static TBenchGame game;
  return game;
}

void BM_IndexSearchPath(benchmark::State& state) {
  TBenchGame& game = Game();
  for (auto _ : state) {
    TGameSearchPath path;
    path.SetFolders({game.GameDir});
    benchmark::DoNotOptimize(path.Find("models/d0/file0.md3"));
  }
}
BENCHMARK(BM_IndexSearchPath)->Unit(benchmark::kMillisecond);

void BM_LibzipListing(benchmark::State& state) {
  TBenchGame& game = Game();
  for (auto _ : state) {
    std::size_t names = 0;
    for (const std::string& archive : game.Archives) {
      int code = 0;
      std::unique_ptr<zip, decltype(&zip_discard)> opened(zip_open(archive.c_str(), ZIP_RDONLY, &code), zip_discard);
      if (!opened) throw std::runtime_error("cannot open " + archive);
      const zip_int64_t count = zip_get_num_entries(opened.get(), 0);
      for (zip_int64_t i = 0; i < count; ++i) names += zip_get_name(opened.get(), static_cast<zip_uint64_t>(i), 0) != nullptr;
    }
    benchmark::DoNotOptimize(names);
  }
}
BENCHMARK(BM_LibzipListing)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
