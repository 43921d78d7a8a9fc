// The executor's dispatch: a loop of arithmetic and stack instructions run by
// the executor, against the same loop as plain C++ in the same run. The
// "ratio" counter is executor time / C++ time.
// bench-libs: qlscript
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "script/assembler.h"
#include "script/executor.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

constexpr DWORD kLoops = 1000000;

// Per turn: three increments of locals, two pushes, a compare and a
// conditional jump (7 instructions).
const char* kLoop =
    "handler loop\n"
    "ENTER 0\nDROP -8\n"
    "top:\n"
    "INCLD -4\nINCLD -4\nINCLD -8\n"
    "PUSHID 1000000\nPUSHLD -8\nGED\n"
    "JFW top\n"
    "PUSHLD -4\nRETD\n";

DWORD cppLoop(DWORD n) {
  volatile DWORD sum = 0, i = 0;  // kept in memory, as the locals of the handler are
  do {
    sum = sum + 2;
    i = i + 1;
  } while (!(static_cast<int32_t>(i) >= static_cast<int32_t>(n)));
  return sum;
}

void BM_ExecutorArithmeticLoop(benchmark::State& state) {
  HEAP* heap = HEAPREGISTER(PLCALLBACK);
  PLCONTEXT ctx{};
  ctx.lpHeap = heap;
  ctx.err.vMessage = VALUE_EMPTY;
  ctx.vCurPage = ctx.vCurBkgnd = ctx.vDateFormat = ctx.vTimeFormat = VALUE_NULLREF;
  VALUEINIT(&ctx);
  PLRUNTIMEINIT(&ctx);
  ql::script::AssembledBlock block = ql::script::assemble(kLoop);
  WORD status = 0;
  WORD seg = PLREGISTERBLOCK(block.bytes.data(), static_cast<DWORD>(block.bytes.size()), &status);
  DWORD code = PLHANDLERADDRESS(seg, 0);
  double execTotal = 0, cppTotal = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    DWORD expect = cppLoop(kLoops);
    auto t1 = std::chrono::steady_clock::now();
    PLEXECRECORD rec{};
    VALUE r = PLEXECUTE(&rec, code);
    auto t2 = std::chrono::steady_clock::now();
    if (r != expect) state.SkipWithError("the loop computed another sum");
    double c = std::chrono::duration<double>(t1 - t0).count();
    double e = std::chrono::duration<double>(t2 - t1).count();
    cppTotal += c;
    execTotal += e;
    state.SetIterationTime(e);
  }
  state.counters["ratio"] = cppTotal > 0 ? execTotal / cppTotal : 0;
  state.counters["instructions/iter"] = 7.0 * kLoops;
  state.SetItemsProcessed(state.iterations() * 7 * kLoops);
  PLUNREGISTERBLOCK(seg);
  PLRUNTIMEEXIT();
  HEAPDEREGISTER(heap);
}

}  // namespace

BENCHMARK(BM_ExecutorArithmeticLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
