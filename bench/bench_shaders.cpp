// Indexing the game's shader scripts with ScanGameShaders, next to the floor:
// extracting the same scripts with libzip alone and reading each once. The
// scan should stay within 1.2x of that floor. Also a 10 MB script indexed on
// its own, which should take well under a second. And reading one shader's
// stages out of a 5 MB script of effect shaders, with and without its
// effects: reading the effects should add little to the stage parser.
//
// The game's pak0.pk3 is generated once: 80 scripts defining 3,000 shaders
// in all, spread among 20,000 other entries of 15 KB (about 300 MB, stored).

#include "materials/uShaderCatalogue.h"
#include "materials/uShaderEffects.h"
#include "materials/uShaderParser.h"
#include "materials/uTextRules.h"
#include "tests/support/Pk3Builder.h"
#include "tests/support/TempDir.h"

#include <benchmark/benchmark.h>

#include <zip.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <stdexcept>

namespace {

constexpr int kScripts = 80;
constexpr int kShaders = 3000;
constexpr int kOtherEntries = 20000;
constexpr std::size_t kOtherSize = 15000;

std::string ShaderText(int i) {
  const std::string name = "textures/bench/s" + std::to_string(i);
  return name + "\n{\n\tqer_editorimage " + name + ".tga\n\tsurfaceparm nomarks // no decals\n\t{\n\t\tmap " + name +
         ".tga\n\t\trgbGen identity\n\t}\n\t{\n\t\tmap $lightmap\n\t\tblendFunc GL_DST_COLOR GL_ZERO\n\t}\n}\n\n";
}

struct TBenchGame {
  TTempDir Dir;
  std::string GameDir = Dir.Dir() + "game/";
  std::string TmpDir = Dir.Dir() + "tmp/";

  TBenchGame() {
    std::mt19937 random(7);
    std::string filler(kOtherSize, '\0');
    for (char& c : filler) c = static_cast<char>(random());
    TPk3Builder pak0;
    const int othersPerScript = kOtherEntries / kScripts;
    int shader = 0;
    for (int s = 0; s < kScripts; ++s) {
      for (int o = 0; o < othersPerScript; ++o) {
        const int n = s * othersPerScript + o;
        filler[static_cast<std::size_t>(n) % kOtherSize] ^= 1; // no two entries alike
        pak0.Add("textures/other/d" + std::to_string(n % 97) + "/file" + std::to_string(n) + ".jpg", filler,
                 TPk3Method::Stored);
      }
      std::string script;
      for (const int end = (s + 1) * kShaders / kScripts; shader < end; ++shader) script += ShaderText(shader);
      pak0.Add("scripts/bench" + std::to_string(s) + ".shader", script);
    }
    pak0.Write(GameDir + "etmain/pak0.pk3");
    std::filesystem::create_directories(TmpDir);
  }
};

const TBenchGame& Game() {
  static const TBenchGame game;
  return game;
}

void BM_ScanGameShaders(benchmark::State& state) {
  const TBenchGame& game = Game();
  TETShaders list, map, shaders;
  TShaderCatalogue catalogue(list, map, shaders);
  catalogue.Game.SetFolders({game.GameDir});
  catalogue.TmpDir = game.TmpDir + "scan/";
  for (auto _ : state) {
    catalogue.ClearGameShaders();
    catalogue.ScanGameShaders();
    if (catalogue.ShaderCount != kShaders) throw std::logic_error("the scan missed shaders");
  }
}
BENCHMARK(BM_ScanGameShaders)->Unit(benchmark::kMillisecond);

struct TZipDiscard {
  void operator()(zip_t* archive) const { zip_discard(archive); }
};

// The floor: libzip alone finds the scripts, writes each to a file, and the
// files are read back once.
void BM_ExtractScriptsWithLibzip(benchmark::State& state) {
  const TBenchGame& game = Game();
  const std::string folder = game.TmpDir + "floor/";
  std::filesystem::create_directories(folder + "scripts/");
  std::vector<char> buffer(64 * 1024);
  for (auto _ : state) {
    int code = 0;
    const std::unique_ptr<zip_t, TZipDiscard> archive(
        zip_open((game.GameDir + "etmain/pak0.pk3").c_str(), ZIP_RDONLY, &code));
    if (!archive) throw std::runtime_error("cannot open pak0.pk3");
    std::vector<std::string> written;
    const zip_int64_t count = zip_get_num_entries(archive.get(), 0);
    for (zip_int64_t i = 0; i < count; ++i) {
      const std::string_view name = zip_get_name(archive.get(), static_cast<zip_uint64_t>(i), 0);
      if (!name.starts_with("scripts/") || !name.ends_with(".shader")) continue;
      zip_file_t* in = zip_fopen_index(archive.get(), static_cast<zip_uint64_t>(i), 0);
      std::ofstream out(folder + std::string(name), std::ios::binary);
      for (zip_int64_t got; (got = zip_fread(in, buffer.data(), buffer.size())) > 0;)
        out.write(buffer.data(), got);
      zip_fclose(in);
      written.push_back(folder + std::string(name));
    }
    std::size_t bytes = 0;
    for (const std::string& path : written) {
      std::ifstream in(path, std::ios::binary);
      std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      bytes += text.size();
    }
    benchmark::DoNotOptimize(bytes);
  }
}
BENCHMARK(BM_ExtractScriptsWithLibzip)->Unit(benchmark::kMillisecond);

// A 10 MB script: shader definitions one after the other (arg 0), or the
// same bytes without a single line break (arg 1).
void BM_IndexLargeScript(benchmark::State& state) {
  static const TTempDir dir;
  std::string text;
  for (int i = 0; text.size() < 10'000'000; ++i) text += ShaderText(i);
  if (state.range(0) == 1) std::erase(text, '\n');
  const std::string path = dir.Dir() + "large" + std::to_string(state.range(0)) + ".shader";
  std::ofstream(path, std::ios::binary) << text;
  TETShaders list{{false, path, {}}}, map, game;
  TShaderCatalogue catalogue(list, map, game);
  for (auto _ : state) {
    if (!catalogue.IndexShaderFile(ckList, 0)) throw std::runtime_error("cannot index " + path);
    benchmark::DoNotOptimize(list[0].ShaderNames.size());
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}
BENCHMARK(BM_IndexLargeScript)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

std::string EffectShaderText(int i) {
  const std::string name = "textures/bench/fx" + std::to_string(i);
  return name + "\n{\n\tdeformVertexes wave 100 sin 0 2 0 0.5\n\tsort additive\n\t{\n\t\tanimMap 8 " + name +
         "a.tga " + name + "b.tga " + name + "c.tga\n\t\tblendFunc add\n\t\trgbGen wave sin 0.5 0.5 0 1\n"
         "\t\ttcMod scroll 0.5 0\n\t\ttcMod rotate 30\n\t}\n\t{\n\t\tmap " + name +
         ".tga\n\t\ttcGen environment\n\t\talphaGen const 0.5\n\t\tblendFunc blend\n\t}\n}\n\n";
}

// The last shader of the script (arg 1: with its effects; arg 0: the stage
// parser alone), so that every line is read.
void BM_ReadShaderEffects(benchmark::State& state) {
  static const TTempDir dir;
  static const std::pair<std::string, int> script = [] {
    std::string text;
    int count = 0;
    while (text.size() < 5'000'000) text += EffectShaderText(count++);
    const std::string path = dir.Dir() + "effects.shader";
    std::ofstream(path, std::ios::binary) << text;
    return std::pair(path, count);
  }();
  const std::string name = "textures/bench/fx" + std::to_string(script.second - 1);
  for (auto _ : state) {
    if (state.range(0) == 1) {
      const TShaderEffects effects = ReadShaderEffects(script.first, name, name, RulesOf(TEngine::EnemyTerritory));
      if (effects.Stages.size() != 2) throw std::logic_error("the effects reader missed stages");
    } else {
      TShaderFileObj stages(1);
      if (!ParseShader(script.first, name, name, 0, 0, stages, RulesOf(TEngine::EnemyTerritory)) || stages[0].Textures.size() != 2)
        throw std::logic_error("the stage parser missed stages");
    }
  }
}
BENCHMARK(BM_ReadShaderEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
