// Global memory allocation against malloc/free on small blocks.
// bench-libs: qlplatform
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>

#include "platform/kernel.h"

namespace {

constexpr int kBatch = 1000;

// One iteration runs a batch of GlobalAlloc/Lock/Unlock/Free cycles and a batch
// of malloc/free cycles of the same size; the counter is the ratio of their times.
void BM_GlobalSmallBlockCycle(benchmark::State& state) {
  const auto size = static_cast<DWORD>(state.range(0));
  using clock = std::chrono::steady_clock;
  clock::duration globalTime{}, mallocTime{};
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < kBatch; ++i) {
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
      auto* p = static_cast<char*>(GlobalLock(h));
      p[0] = static_cast<char>(i);
      benchmark::DoNotOptimize(p);
      GlobalUnlock(h);
      GlobalFree(h);
    }
    auto t1 = clock::now();
    for (int i = 0; i < kBatch; ++i) {
      auto* p = static_cast<char*>(std::malloc(size));
      p[0] = static_cast<char>(i);
      benchmark::DoNotOptimize(p);
      std::free(p);
    }
    auto t2 = clock::now();
    globalTime += t1 - t0;
    mallocTime += t2 - t1;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (mallocTime.count() > 0)
    state.counters["ratio_to_malloc"] =
        static_cast<double>(globalTime.count()) / static_cast<double>(mallocTime.count());
}
BENCHMARK(BM_GlobalSmallBlockCycle)->Arg(16)->Arg(64)->Arg(256);

// Many live blocks at once: allocate a batch, lock each, free them all.
void BM_GlobalManyLive(benchmark::State& state) {
  using clock = std::chrono::steady_clock;
  clock::duration globalTime{}, mallocTime{};
  static HGLOBAL handles[kBatch];
  static void* ptrs[kBatch];
  for (auto _ : state) {
    auto t0 = clock::now();
    for (int i = 0; i < kBatch; ++i) handles[i] = GlobalAlloc(GMEM_MOVEABLE, 48);
    for (int i = 0; i < kBatch; ++i) {
      benchmark::DoNotOptimize(GlobalLock(handles[i]));
      GlobalUnlock(handles[i]);
    }
    for (int i = 0; i < kBatch; ++i) GlobalFree(handles[i]);
    auto t1 = clock::now();
    for (int i = 0; i < kBatch; ++i) ptrs[i] = std::malloc(48);
    for (int i = 0; i < kBatch; ++i) benchmark::DoNotOptimize(ptrs[i]);
    for (int i = 0; i < kBatch; ++i) std::free(ptrs[i]);
    auto t2 = clock::now();
    globalTime += t1 - t0;
    mallocTime += t2 - t1;
  }
  state.SetItemsProcessed(state.iterations() * kBatch);
  if (mallocTime.count() > 0)
    state.counters["ratio_to_malloc"] =
        static_cast<double>(globalTime.count()) / static_cast<double>(mallocTime.count());
}
BENCHMARK(BM_GlobalManyLive);

}  // namespace
