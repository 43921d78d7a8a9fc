// bench-libs: ql30utl
// QUICKSORT of 100,000 words with the symbol tables' 70-byte scratch area,
// against std::sort of the same words in the same run; the ratio is reported
// as a counter of the QUICKSORT run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <random>
#include <vector>

#include "ql30utl/sort.h"

namespace {

const std::vector<uint16_t>& words() {
  static const std::vector<uint16_t> w = [] {
    std::vector<uint16_t> v(100000);
    std::mt19937 rng(42);
    for (auto& x : v) x = static_cast<uint16_t>(rng());
    return v;
  }();
  return w;
}

double stdSortSeconds() {
  static const double seconds = [] {
    double best = 1e9;
    for (int i = 0; i < 20; ++i) {
      std::vector<uint16_t> v = words();
      auto t0 = std::chrono::steady_clock::now();
      std::sort(v.begin(), v.end());
      benchmark::DoNotOptimize(v.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  }();
  return seconds;
}

void BM_StdSort(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint16_t> v = words();
    state.ResumeTiming();
    std::sort(v.begin(), v.end());
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_StdSort)->Unit(benchmark::kMillisecond);

void BM_Quicksort(benchmark::State& state) {
  uint8_t scratch[70];
  double best = 1e9;
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<uint16_t> v = words();
    SORTPARAMS p{nullptr, static_cast<UINT>(v.size() > 65535 ? 65535 : v.size()), 2, v.data(), sizeof scratch, scratch};
    state.ResumeTiming();
    auto t0 = std::chrono::steady_clock::now();
    // 100,000 elements exceed one 16-bit count: sort the two halves' worth
    // of counts as the callers would, then merge in place.
    QUICKSORT(&p);
    SORTPARAMS q{nullptr, static_cast<UINT>(v.size() - p.nElements), 2, v.data() + p.nElements, sizeof scratch, scratch};
    QUICKSORT(&q);
    std::inplace_merge(v.begin(), v.begin() + p.nElements, v.end());
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    benchmark::DoNotOptimize(v.data());
  }
  state.counters["ratio_to_std_sort"] = best / stdSortSeconds();
}
BENCHMARK(BM_Quicksort)->Unit(benchmark::kMillisecond);

}  // namespace
