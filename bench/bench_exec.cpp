// The executor's dispatch: loops of arithmetic and stack instructions, and of
// additions through the operator built-in, run by the executor against the
// same loops as plain C++ in the same run. The "ratio" counter is executor
// time / C++ time.
// bench-libs: qlsession
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "script/assembler.h"
#include "script/executor.h"
#include "script/operators.h"
#include "session/session.h"
#include "values/heap.h"
#include "values/value.h"

namespace {

constexpr DWORD kLoops = 1000000;

// The runtime alone: the loops call only what they install.
ql::session::Options bareRuntime() {
  ql::session::Options o;
  o.language = false;
  o.sends = false;
  return o;
}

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
  ql::session::Session session(bareRuntime());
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
}

// Per turn: the script's "sum = sum + 3" through the addition built-in (a
// result slot, two accumulators, the call, the store), then the loop test
// (11 instructions).
const char* kAddLoop =
    "handler add\n"
    "ENTER 0\nDROP -14\n"
    "PUSHNB 0\nPOPLT -10\n"
    "top:\n"
    "DROP -10\nPUSHLT -10\nPUSHNB 3\nPUSHSPADDR 20\nCALLBIP 72\nPOPLT -10\n"
    "INCLD -14\nPUSHID 1000000\nPUSHLD -14\nGED\nJFW top\n"
    "PUSHLD -8\nRETD\n";

LONG cppAddLoop(DWORD n) {
  volatile int64_t sum = 0;
  volatile DWORD i = 0;
  do {
    sum = sum + 3;
    i = i + 1;
  } while (!(static_cast<int32_t>(i) >= static_cast<int32_t>(n)));
  return static_cast<LONG>(sum);
}

void BM_ExecutorAdditionBuiltinLoop(benchmark::State& state) {
  ql::session::Session session(bareRuntime());
  ql::script::installOperators();
  ql::script::AssembledBlock block = ql::script::assemble(kAddLoop);
  WORD status = 0;
  WORD seg = PLREGISTERBLOCK(block.bytes.data(), static_cast<DWORD>(block.bytes.size()), &status);
  DWORD code = PLHANDLERADDRESS(seg, 0);
  double execTotal = 0, cppTotal = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    LONG expect = cppAddLoop(kLoops);
    auto t1 = std::chrono::steady_clock::now();
    PLEXECRECORD rec{};
    VALUE r = PLEXECUTE(&rec, code);
    auto t2 = std::chrono::steady_clock::now();
    if (static_cast<LONG>(r) != expect) state.SkipWithError("the loop computed another sum");
    cppTotal += std::chrono::duration<double>(t1 - t0).count();
    execTotal += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(std::chrono::duration<double>(t2 - t1).count());
  }
  state.counters["ratio"] = cppTotal > 0 ? execTotal / cppTotal : 0;
  state.SetItemsProcessed(state.iterations() * kLoops);
  PLUNREGISTERBLOCK(seg);
}

}  // namespace

BENCHMARK(BM_ExecutorAdditionBuiltinLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ExecutorArithmeticLoop)->UseManualTime()->Unit(benchmark::kMillisecond);
