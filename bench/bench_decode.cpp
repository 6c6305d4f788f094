// What a JPEG's header can make the decoder spend: files that claim far more
// than they hold must be refused in about the time their bytes take to read,
// not the time (and memory) of the picture they claim. Beside them, the
// legitimate work the caps still allow: a full progressive picture at the
// scan budget, and a large baseline picture.

#include "gfx/ImageDecoders.h"
#include "tests/support/JpegWriter.h"

#include <benchmark/benchmark.h>

#include <span>
#include <string>
#include <vector>

namespace {

std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// A small picture whose frame header claims width × height.
std::string Claiming(uint16_t width, uint16_t height) {
  std::string file = TwoBandJpeg(16, 8, 250, 0, 0, 0, 0, 250);
  const std::size_t frame = file.find("\xff\xc0");
  file[frame + 5] = static_cast<char>(height >> 8);
  file[frame + 6] = static_cast<char>(height & 0xff);
  file[frame + 7] = static_cast<char>(width >> 8);
  file[frame + 8] = static_cast<char>(width & 0xff);
  return file;
}

void Decode(benchmark::State& state, const std::string& file, bool expected) {
  for (auto _ : state) {
    const bool decoded = DecodeJPEG(Bytes(file)).has_value();
    if (decoded != expected) state.SkipWithError("unexpected result");
    benchmark::DoNotOptimize(decoded);
  }
  state.counters["file_bytes"] = static_cast<double>(file.size());
}

// About 700 bytes claiming 16384 × 16384 (over the pixel cap) and 8192 × 8192
// (a million blocks in a few hundred bytes), and 2048 × 2048, whose data run out.
void BM_ClaimedSize(benchmark::State& state) {
  const auto side = static_cast<uint16_t>(state.range(0));
  Decode(state, Claiming(side, side), false);
}
BENCHMARK(BM_ClaimedSize)->Arg(16384)->Arg(8192)->Arg(2048)->Unit(benchmark::kMillisecond);

// 442 scans over 98,301 blocks: refused once the scans pass the budget.
void BM_ScansOverBudget(benchmark::State& state) {
  Decode(state, EmptyProgressiveGreyJpeg(651, 151, 6), false);
}
BENCHMARK(BM_ScansOverBudget)->Unit(benchmark::kMillisecond);

// 64 scans over the same blocks: within the budget, decoded (6.3 million pixels).
void BM_ScansWithinBudget(benchmark::State& state) {
  Decode(state, EmptyProgressiveGreyJpeg(651, 151, 0), true);
}
BENCHMARK(BM_ScansWithinBudget)->Unit(benchmark::kMillisecond);

// A real baseline picture of 2048 × 2048, for scale.
void BM_Baseline2048(benchmark::State& state) {
  std::vector<uint8_t> rgb(std::size_t{2048} * 2048 * 3);
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<uint8_t>(i * 7 / 3);
  Decode(state, JpegFile(2048, 2048, rgb), true);
}
BENCHMARK(BM_Baseline2048)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
