// bench-libs: qlsession
//
// Lists and arrays against std::vector in the same run: pushing and reading
// 1,000,000 list elements (in lists of 10,000, the count being 16 bits), and
// filling a 1000 x 1000 array of values. The "ratio" counter is our time /
// std::vector's time for the same work.
#include <benchmark/benchmark.h>

#include <chrono>
#include <vector>

#include "session/session.h"
#include "values/array.h"
#include "values/list.h"
#include "values/value.h"

namespace {

constexpr int kLists = 100;
constexpr int kPerList = 10000;

using Clock = std::chrono::steady_clock;

struct Client {
  ql::session::Session session{ql::session::valuesOnly()};
  HEAP* heap = session.heap();
  PLCONTEXT& ctx = *session.context();
};

double vectorPushRead() {
  auto t0 = Clock::now();
  uint64_t sum = 0;
  for (int l = 0; l < kLists; ++l) {
    std::vector<VALUE> v;
    for (int i = 0; i < kPerList; ++i) v.push_back(VALUEFROMINT(i));
    for (int i = 0; i < kPerList; ++i) sum += v[v.size() - 1 - i];
    benchmark::DoNotOptimize(sum);
  }
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double listPushRead(Client& c) {
  auto t0 = Clock::now();
  uint64_t sum = 0;
  HEAPCREATEFRAME(c.heap, 0);
  c.ctx.nFrame = 1;
  for (int l = 0; l < kLists; ++l) {
    VALUE list = 0;
    VALUENEWSTACK(&c.ctx, &list, 0);
    for (int i = 0; i < kPerList; ++i) STACKPUSHONE(&c.ctx, list, VALUEFROMINT(i));
    for (UINT i = 0; i < kPerList; ++i) {
      VALUE e = 0;
      STACKELEMENT(&c.ctx, &e, list, i);
      sum += e;
    }
    benchmark::DoNotOptimize(sum);
    VALUEFREE(&c.ctx, list);
  }
  c.ctx.nFrame = 0;
  HEAPRELEASEFRAME(c.heap);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_ListPushAndRead(benchmark::State& state) {
  Client c;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    ours += listPushRead(c);
    theirs += vectorPushRead();
  }
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ListPushAndRead)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_ArrayFill1000x1000(benchmark::State& state) {
  Client c;
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    std::vector<VALUE> v(1000 * 1000, VALUE_EMPTY);
    for (int i = 0; i < 1000; ++i)
      for (int j = 0; j < 1000; ++j) v[static_cast<size_t>(i) * 1000 + j] = VALUEFROMINT(i + j);
    benchmark::DoNotOptimize(v.data());
    theirs += std::chrono::duration<double>(Clock::now() - t0).count();

    t0 = Clock::now();
    HEAPCREATEFRAME(c.heap, 0);
    c.ctx.nFrame = 1;
    const WORD dims[2] = {1000, 1000};
    VALUE a = 0;
    VALUENEWARRAY(&c.ctx, &a, 2, 4, 2, dims);
    for (LONG i = 1; i <= 1000; ++i)
      for (LONG j = 1; j <= 1000; ++j) {
        const LONG idx[2] = {i, j};
        BYTE b[4];
        ql::store32(b, VALUEFROMINT(i + j));
        VALUEARRAYSET(&c.ctx, a, 2, idx, b, 4);
      }
    c.ctx.nFrame = 0;
    HEAPRELEASEFRAME(c.heap);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_ArrayFill1000x1000)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

namespace {

// The cost of one read at list sizes 100 .. 65,535: sequential reads from the
// top, from the bottom, and repeated reads of one middle element. A flat
// ns_per_read across the sizes is the goal.
void BM_ListReadScaling(benchmark::State& state) {
  Client c;
  const auto n = static_cast<UINT>(state.range(0));
  HEAPCREATEFRAME(c.heap, 0);
  c.ctx.nFrame = 1;
  VALUE list = 0;
  VALUENEWSTACK(&c.ctx, &list, 0);
  for (UINT i = 0; i < n; ++i) STACKPUSHONE(&c.ctx, list, VALUEFROMINT(static_cast<LONG>(i & 0x3FFF)));
  uint64_t sum = 0, reads = 0;
  double secs = 0;
  for (auto _ : state) {
    VALUE e = 0;
    auto t0 = Clock::now();
    for (UINT i = 0; i < n; ++i) STACKELEMENT(&c.ctx, &e, list, i), sum += e;
    for (UINT i = n; i-- > 0;) STACKELEMENT(&c.ctx, &e, list, i), sum += e;
    for (UINT i = 0; i < n; ++i) STACKELEMENT(&c.ctx, &e, list, n / 2), sum += e;
    secs += std::chrono::duration<double>(Clock::now() - t0).count();
    reads += 3ull * n;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_read"] = reads ? secs * 1e9 / static_cast<double>(reads) : 0;
  VALUEFREE(&c.ctx, list);
  c.ctx.nFrame = 0;
  HEAPRELEASEFRAME(c.heap);
}
BENCHMARK(BM_ListReadScaling)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace

namespace {

// The cost of one set and one get at array sizes 100 .. 65,535 (one sparse
// dimension of value elements, so chunks of the default size: 256 slots):
// sets in order, gets in order and repeated gets of one middle element. A
// flat ns_per_op across the sizes is the goal.
void BM_ArrayAccessScaling(benchmark::State& state) {
  Client c;
  const auto n = static_cast<WORD>(state.range(0));
  HEAPCREATEFRAME(c.heap, 0);
  c.ctx.nFrame = 1;
  VALUE a = 0;
  const WORD growing = 0;  // a size of 0 makes the array sparse
  VALUENEWARRAY(&c.ctx, &a, 2, 4, 1, &growing);
  uint64_t ops = 0, sum = 0;
  double secs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (LONG i = 1; i <= n; ++i) {
      BYTE b[4];
      ql::store32(b, VALUEFROMINT(i & 0x3FFF));
      VALUEARRAYSET(&c.ctx, a, 1, &i, b, 4);
    }
    VALUE v = 0;
    for (LONG i = 1; i <= n; ++i) VALUEARRAYGETVALUE(&c.ctx, &v, a, 1, &i), sum += v;
    const LONG mid = n / 2 + 1;
    for (LONG i = 1; i <= n; ++i) VALUEARRAYGETVALUE(&c.ctx, &v, a, 1, &mid), sum += v;
    secs += std::chrono::duration<double>(Clock::now() - t0).count();
    ops += 3ull * n;
    benchmark::DoNotOptimize(sum);
  }
  state.counters["ns_per_op"] = ops ? secs * 1e9 / static_cast<double>(ops) : 0;
  c.ctx.nFrame = 0;
  HEAPRELEASEFRAME(c.heap);
}
BENCHMARK(BM_ArrayAccessScaling)->Arg(100)->Arg(1000)->Arg(10000)->Arg(65535)->Unit(benchmark::kMicrosecond);

}  // namespace
