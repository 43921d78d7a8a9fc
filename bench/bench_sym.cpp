// bench-libs: ql30utl qlplatform
// Name lookups: SYMHASH plus SYMLOOKUPDATA over every name of the kind-0
// vocabulary and over names it lacks (anagrams of its names, which share
// their hashes, and longer names), against std::unordered_map<std::string,
// int> lookups of the same names in the same run. The "ratio" counter is symbol-table time over
// map time.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>
#include <unordered_map>
#include <vector>

#include "ql30utl/sym.h"

namespace {

struct Names {
  ql::utl::sym::VocabularyLock table{0};
  std::vector<std::string> names;
  std::vector<std::string> misses;
  std::unordered_map<std::string, int> map;
  Names() {
    if (!table.table()) return;
    for (WORD i = 0; i < ql::utl::sym::count(table.table()); ++i) {
      names.emplace_back(SYMGETNAME(table.table(), i));
      map[names.back()] = LOWORD(SYMGETDATA(table.table(), i));
    }
    // Misses: each name reversed, an anagram with the same hash unless it is
    // a name itself, so a miss costs a comparison as a collision would; and
    // each name with a letter added, a hash most often held by nothing.
    for (const std::string& s : names) {
      std::string r(s.rbegin(), s.rend());
      if (!map.count(r)) misses.push_back(r);
      misses.push_back(s + "q");
    }
  }
};

Names& names() {
  static Names n;
  return n;
}

// The lookups of `words` in the table and in the map, timed side by side.
void lookupVsMap(benchmark::State& state, const std::vector<std::string> Names::*words) {
  Names& n = names();
  if (n.names.empty()) {
    state.SkipWithError("the kind-0 vocabulary cannot be loaded");
    return;
  }
  const std::vector<std::string>& list = n.*words;
  using Clock = std::chrono::steady_clock;
  Clock::duration symTime{}, mapTime{};
  for (auto _ : state) {
    auto t0 = Clock::now();
    for (const std::string& s : list) {
      DWORD r = SYMLOOKUPDATA(n.table.table(), SYMHASH(0, s.c_str()), 0, s.c_str());
      benchmark::DoNotOptimize(r);
    }
    auto t1 = Clock::now();
    for (const std::string& s : list) {
      auto it = n.map.find(s);
      benchmark::DoNotOptimize(it);
    }
    auto t2 = Clock::now();
    symTime += t1 - t0;
    mapTime += t2 - t1;
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * list.size()));
  state.counters["ratio"] = mapTime.count() ? static_cast<double>(symTime.count()) / mapTime.count() : 0;
}

void BM_SymLookupVsMap(benchmark::State& state) { lookupVsMap(state, &Names::names); }
BENCHMARK(BM_SymLookupVsMap);

void BM_SymMissVsMap(benchmark::State& state) { lookupVsMap(state, &Names::misses); }
BENCHMARK(BM_SymMissVsMap);

void BM_SymHash(benchmark::State& state) {
  Names& n = names();
  for (auto _ : state)
    for (const std::string& s : n.names) benchmark::DoNotOptimize(SYMHASH(0, s.c_str()));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n.names.size()));
}
BENCHMARK(BM_SymHash);

}  // namespace
