// bench-libs: ql30bas
//
// Script heap: 1,000,000 small strings allocated in frames, with the
// collections that growth brings, against malloc/free of the same sizes in
// the same run. The "ratio" counter is heap time / malloc time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <vector>

#include "values/heap.h"

namespace {

constexpr int kFrames = 50;
constexpr int kPerFrame = 20000;  // 1,000,000 strings in all

HEAP* g_heap = nullptr;
std::vector<void*> g_live;  // objects of the top frame the client still sees
long g_collections = 0;

// The client marks every eighth object it holds and sweeps the top frame.
uintptr_t benchCallback(UINT code, uintptr_t, uintptr_t) {
  if (code != 0 || !g_heap) return 0;
  ++g_collections;
  std::vector<void*> kept;
  kept.reserve(g_live.size() / 8 + 1);
  for (size_t i = 0; i < g_live.size(); i += 8) {
    HEAPMARKFRAME(g_heap, g_live[i]);
    kept.push_back(g_live[i]);
  }
  HEAPSWEEPFRAME(g_heap, g_heap->nFrames - 1u);
  g_live.swap(kept);
  return 0;
}

// String sizes: text of 1 to 40 characters plus length word and zero.
std::vector<UINT> makeSizes() {
  std::vector<UINT> sizes(static_cast<size_t>(kFrames) * kPerFrame);
  uint32_t x = 12345;
  for (UINT& s : sizes) {
    x = x * 1103515245u + 12345u;
    s = 1 + (x >> 16) % 40 + 3;
  }
  return sizes;
}

void BM_HeapStringsInFrames(benchmark::State& state) {
  static const std::vector<UINT> sizes = makeSizes();
  g_heap = HEAPREGISTER(benchCallback);
  std::vector<void*> ptrs(kPerFrame);
  double heapTotal = 0, mallocTotal = 0;
  g_collections = 0;
  for (auto _ : state) {
    // Bound: malloc and free of the same sizes, a frame's worth at a time.
    auto t0 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      const UINT* sz = &sizes[static_cast<size_t>(f) * kPerFrame];
      for (int i = 0; i < kPerFrame; ++i) ptrs[i] = std::malloc(sz[i]);
      benchmark::DoNotOptimize(ptrs.data());
      for (int i = 0; i < kPerFrame; ++i) std::free(ptrs[i]);
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int f = 0; f < kFrames; ++f) {
      HEAPCREATEFRAME(g_heap, 0);
      UINT frame = g_heap->nFrames - 1u;
      const UINT* sz = &sizes[static_cast<size_t>(f) * kPerFrame];
      g_live.clear();
      for (int i = 0; i < kPerFrame; ++i) {
        void* p = HEAPALLOC(g_heap, frame, 9, sz[i]);
        if (!p) {
          state.SkipWithError("heap allocation failed");
          break;
        }
        g_live.push_back(p);
      }
      benchmark::DoNotOptimize(g_live.data());
      HEAPRELEASEFRAME(g_heap);
    }
    auto t2 = std::chrono::steady_clock::now();
    double m = std::chrono::duration<double>(t1 - t0).count();
    double h = std::chrono::duration<double>(t2 - t1).count();
    mallocTotal += m;
    heapTotal += h;
    state.SetIterationTime(h);
  }
  state.counters["ratio"] = mallocTotal > 0 ? heapTotal / mallocTotal : 0;
  state.counters["collections/iter"] =
      benchmark::Counter(static_cast<double>(g_collections) / static_cast<double>(state.iterations()));
  state.counters["malloc_ms/iter"] = mallocTotal * 1e3 / static_cast<double>(state.iterations());
  state.SetItemsProcessed(state.iterations() * kFrames * kPerFrame);
  HEAPDEREGISTER(g_heap);
  g_heap = nullptr;
}
BENCHMARK(BM_HeapStringsInFrames)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
