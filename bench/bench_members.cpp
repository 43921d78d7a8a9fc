// bench-libs: ql30bas
//
// Finding members by id in a layer of 300 objects (CDBFINDMEMBER, a halving
// search of the member table), and counting its objects by type through the
// layer object list (a visit), against a halving search and a count over a
// plain vector in the same run. The "ratio" counter is our time / the
// vector's time for the same work. Both of ours check the table against the
// segment's arena first, as tables come from books.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

#include "store/layerlist.h"
#include "store/members.h"
#include "store/objfile.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kObjects = 300;
constexpr int kFinds = 200000;

struct Layer {
  HOBJFILE file = 0;
  BYTE* layer = nullptr;
  BYTE* list = nullptr;
  std::vector<OBJID> ids;
  Layer() {
    char tmpl[] = "/tmp/qlbenchmembersXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    file = OBJFILECREATE(&st, OBJKIND_BOOK);
    OBJID id = OBJNEWSEG(&st, file, OBJTYPE_BACKGROUND, 101 + 2);
    layer = static_cast<BYTE*>(OBJLOCK(&st, file, id));
    BYTE* base = ql::store::segmentBase(layer);
    auto* t = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(MEMBERTABLE_SIZE + 2, OBJTYPE_MEMBERTABLE)));
    ql::store16(layer + 46, static_cast<WORD>(t - base));
    list = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
    ql::store16(layer + LAYER_LISTHANDLE, static_cast<WORD>(list - base));
    for (int i = 0; i < kObjects; ++i) {
      auto* o = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(40 + 2, i % 3 ? 8 : 9)));
      ql::store32(o, static_cast<DWORD>(i * 7 + 1));
      OBJMSGNEAR(&st, list, GOMSG_ADDENTRY, 0xFFFF, static_cast<WORD>(o - base));
      ids.push_back(static_cast<DWORD>(i * 7 + 1));
    }
  }
  ~Layer() {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, layer);
    OBJFILECLOSE(&st, file, TRUE);
  }
};

Layer& layer() {
  static Layer l;
  return l;
}

void BM_FindMember(benchmark::State& state) {
  Layer& l = layer();
  const BYTE* table = ql::store::memberTableOf(l.layer);
  std::vector<std::pair<OBJID, WORD>> plain;
  for (OBJID id : l.ids) plain.emplace_back(id, CDBFINDMEMBER(id, table));
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DWORD sum = 0;
    for (int i = 0; i < kFinds; ++i) {
      OBJID id = l.ids[static_cast<size_t>(i * 37) % l.ids.size()];
      auto it = std::lower_bound(plain.begin(), plain.end(), std::make_pair(id, WORD(0)));
      sum += it->second;
    }
    benchmark::DoNotOptimize(sum);
    theirs += std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    sum = 0;
    for (int i = 0; i < kFinds; ++i) sum += CDBFINDMEMBER(l.ids[static_cast<size_t>(i * 37) % l.ids.size()], table);
    benchmark::DoNotOptimize(sum);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_FindMember)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_CountByType(benchmark::State& state) {
  Layer& l = layer();
  std::vector<WORD> types;
  for (int i = 0; i < kObjects; ++i) types.push_back(i % 3 ? 8 : 9);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    DWORD n = 0;
    for (int k = 0; k < 1000; ++k) n += static_cast<DWORD>(std::count(types.begin(), types.end(), WORD(9)));
    benchmark::DoNotOptimize(n);
    theirs += std::chrono::duration<double>(Clock::now() - t0).count();
    t0 = Clock::now();
    n = 0;
    CDBSTATUS st = 0;
    for (int k = 0; k < 1000; ++k) n += OBJMSGNEAR(&st, l.list, GOMSG_COUNTBYTYPE, 9, 0);
    benchmark::DoNotOptimize(n);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_CountByType)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
