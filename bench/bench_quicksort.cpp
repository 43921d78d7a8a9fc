// bench-libs: ql30utl
// QUICKSORT of 65,535 words and of 65,535 word-keyed 4-byte records with the
// symbol tables' 70-byte scratch area, against std::sort of the same elements
// timed alternately in the same loop; the ratio of the best of each is
// reported as a counter.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "ql30utl/sort.h"

namespace {

// 65,535 words: the most one 16-bit count sorts in one call.
const std::vector<uint16_t>& words() {
  static const std::vector<uint16_t> w = [] {
    std::vector<uint16_t> v(65535);
    std::mt19937 rng(42);
    for (auto& x : v) x = static_cast<uint16_t>(rng());
    return v;
  }();
  return w;
}

double secondsOf(const std::function<void(std::vector<uint16_t>&)>& sort) {
  std::vector<uint16_t> v = words();
  auto t0 = std::chrono::steady_clock::now();
  sort(v);
  double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  benchmark::DoNotOptimize(v.data());
  return t;
}

void quickSortWords(std::vector<uint16_t>& v) {
  uint8_t scratch[70];
  SORTPARAMS p{nullptr, static_cast<UINT>(v.size()), 2, v.data(), sizeof scratch, scratch};
  QUICKSORT(&p);
}

void stdSortWords(std::vector<uint16_t>& v) { std::sort(v.begin(), v.end()); }

// Each iteration times both sorts of fresh copies, one after the other, so
// that both see the same machine; the ratio is of the best of each.
void BM_Quicksort(benchmark::State& state) {
  double bestQuick = 1e9, bestStd = 1e9;
  for (auto _ : state) {
    bestQuick = std::min(bestQuick, secondsOf(quickSortWords));
    bestStd = std::min(bestStd, secondsOf(stdSortWords));
  }
  state.counters["ratio_to_std_sort"] = bestQuick / bestStd;
}
BENCHMARK(BM_Quicksort)->Unit(benchmark::kMillisecond);

// 4-byte records ordered by their first word, as the symbol tables sort.
void BM_QuicksortPairs(benchmark::State& state) {
  std::vector<uint32_t> base(65535);
  std::mt19937 rng(7);
  for (auto& x : base) x = rng();
  auto low = [](uint32_t a, uint32_t b) { return (a & 0xFFFF) < (b & 0xFFFF); };
  double bestQuick = 1e9, bestStd = 1e9;
  for (auto _ : state) {
    std::vector<uint32_t> v = base;
    uint8_t scratch[70];
    SORTPARAMS p{nullptr, static_cast<UINT>(v.size()), 4, v.data(), sizeof scratch, scratch};
    auto t0 = std::chrono::steady_clock::now();
    QUICKSORT(&p);
    auto t1 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(v.data());
    v = base;
    auto t2 = std::chrono::steady_clock::now();
    std::sort(v.begin(), v.end(), low);
    auto t3 = std::chrono::steady_clock::now();
    benchmark::DoNotOptimize(v.data());
    bestQuick = std::min(bestQuick, std::chrono::duration<double>(t1 - t0).count());
    bestStd = std::min(bestStd, std::chrono::duration<double>(t3 - t2).count());
  }
  state.counters["ratio_to_std_sort"] = bestQuick / bestStd;
}
BENCHMARK(BM_QuicksortPairs)->Unit(benchmark::kMillisecond);

}  // namespace
