// bench-libs: ql30bas
//
// Number texts: formatting and parsing 1,000,000 numbers with the system's
// rules (VALUENUMBERTEXT, LPSTRTODOUBLE) against snprintf("%.15g") and
// strtod of the same numbers in the same run. The "ratio" counter is
// system time / C library time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "values/value.h"

namespace {

// Size of the shared number set and of the item count reported per iteration, so both sides of
// each ratio cover the same million values.
constexpr int kCount = 1000000;

// Built on the first call and kept for the whole process. The benchmarks take the reference before
// their loops, so generation never falls inside a timed span. The fixed seed gives the same
// sequence on each run with the same library.
const std::vector<double>& numbers() {
  static const std::vector<double> all = [] {
    std::mt19937_64 rng(11);
    std::uniform_real_distribution<double> mant(-1000.0, 1000.0);
    std::uniform_int_distribution<int> exp(-30, 30);
    std::vector<double> v;
    v.reserve(kCount);
    for (int i = 0; i < kCount; ++i) {
      // Cycling by index gives exactly 250,000 numbers of each shape. In the integral case the
      // cast drops the fraction: 12.3456 becomes 12345.6, then 12345.
      switch (i % 4) {
        case 0: v.push_back(static_cast<double>(static_cast<int>(mant(rng) * 1000))); break;  // integral
        case 1: v.push_back(mant(rng)); break;
        case 2: v.push_back(std::round(mant(rng) * 100) / 100); break;  // two decimals
        default: v.push_back(mant(rng) * std::pow(10.0, exp(rng))); break;
      }
    }
    return v;
  }();
  return all;
}

// Texts as the system writes them, for the parsing runs.
const std::vector<std::string>& texts() {
  // Each text must be formatted once by VALUENUMBERTEXT here, so strtod and LPSTRTODOUBLE later
  // parse identical input.
  static const std::vector<std::string> all = [] {
    std::vector<std::string> t;
    t.reserve(kCount);
    char buf[128];
    for (double d : numbers()) {
      VALUENUMBERTEXT(d, buf, sizeof buf);
      t.emplace_back(buf);
    }
    return t;
  }();
  return all;
}

double seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
  return std::chrono::duration<double>(b - a).count();
}

void BM_FormatNumbers(benchmark::State& state) {
  const auto& v = numbers();
  char buf[128];
  double sys = 0, lib = 0;
  // Summing the returned lengths, then handing the sum to DoNotOptimize, keeps the compiler from
  // dropping the formatting calls.
  size_t sink = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (double d : v) sink += static_cast<size_t>(std::snprintf(buf, sizeof buf, "%.15g", d));
    auto t1 = std::chrono::steady_clock::now();
    for (double d : v) sink += VALUENUMBERTEXT(d, buf, sizeof buf);
    auto t2 = std::chrono::steady_clock::now();
    lib += seconds(t0, t1);
    sys += seconds(t1, t2);
    // Only the system's half is reported as the iteration's time, as UseManualTime requires; the C
    // library's half shows up through the ratio alone.
    state.SetIterationTime(seconds(t1, t2));
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = lib > 0 ? sys / lib : 0;
  state.SetItemsProcessed(state.iterations() * kCount);
}

void BM_ParseNumbers(benchmark::State& state) {
  const auto& t = texts();
  PLCONTEXT ctx{};  // parsing needs no heap: it makes no values
  ctx.err.vMessage = VALUE_EMPTY;
  VALUEINIT(&ctx);
  double sys = 0, lib = 0, sink = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (const std::string& s : t) sink += std::strtod(s.c_str(), nullptr);
    auto t1 = std::chrono::steady_clock::now();
    for (const std::string& s : t) {
      double d = 0;
      // A text that is refused adds nothing to the sum, and the loop goes on.
      if (LPSTRTODOUBLE(&ctx, &d, s.c_str(), 0)) sink += d;
    }
    auto t2 = std::chrono::steady_clock::now();
    lib += seconds(t0, t1);
    sys += seconds(t1, t2);
    state.SetIterationTime(seconds(t1, t2));
  }
  benchmark::DoNotOptimize(sink);
  state.counters["ratio"] = lib > 0 ? sys / lib : 0;
  state.SetItemsProcessed(state.iterations() * kCount);
}

}  // namespace

// Three iterations are fixed because each one already formats a million numbers twice.
BENCHMARK(BM_FormatNumbers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ParseNumbers)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
