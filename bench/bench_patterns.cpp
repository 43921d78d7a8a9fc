// bench-libs: ql30bas
// Locking and unlocking a cached brush while a page's worth of other
// combinations is cached (the step every object's drawing takes), against a
// plain search of the same number of keys in a vector. The "ratio" counter is
// cache time over the plain search's.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "render/patterns.h"

namespace {

using Clock = std::chrono::steady_clock;

void BM_LockCachedBrush(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<HBRUSH> held;
  for (int i = 0; i < n; ++i) held.push_back(LOCKPATTERN(static_cast<BYTE>(i % 128 + 1), RGB(i, 0, 0), RGB(0, 0, 255)));
  struct Key {
    BYTE pattern;
    COLORREF fore, back;
    WORD binding;
  };
  std::vector<Key> keys;
  for (int i = 0; i < n; ++i) keys.push_back({static_cast<BYTE>(i % 128 + 1), RGB(i, 0, 0), RGB(0, 0, 255), 0});
  const BYTE wantP = static_cast<BYTE>((n - 1) % 128 + 1);
  const COLORREF wantF = RGB(n - 1, 0, 0);
  Clock::duration cacheTime{}, plainTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (int k = 0; k < 100; ++k) {
      HBRUSH b = LOCKPATTERN(wantP, wantF, RGB(0, 0, 255));
      UNLOCKPATTERN(wantP, b);
    }
    auto t1 = Clock::now();
    size_t found = 0;
    for (int k = 0; k < 100; ++k)
      for (size_t i = 0; i < keys.size(); ++i) {
        const Key& e = keys[i];
        if (e.pattern == wantP && e.fore == wantF && e.back == RGB(0, 0, 255) && e.binding == 0) {
          found += i;
          break;
        }
      }
    benchmark::DoNotOptimize(found);
    auto t2 = Clock::now();
    cacheTime += t1 - t0;
    plainTime += t2 - t1;
  }
  for (int i = 0; i < n; ++i) UNLOCKPATTERN(static_cast<BYTE>(i % 128 + 1), held[i]);
  state.SetItemsProcessed(state.iterations() * 100);
  state.counters["ratio"] = plainTime.count() ? static_cast<double>(cacheTime.count()) / plainTime.count() : 0;
}
BENCHMARK(BM_LockCachedBrush)->Arg(16)->Arg(128);

}  // namespace
