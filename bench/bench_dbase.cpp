// bench-libs: ql30db3
// Finding a record by key through an index (FINDDBKEY) against a linear scan
// of the same table through the record routines, and against the bound of
// reading the table's bytes once; 20,000 records with a 12-character key.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

#include "platform/dospath.h"
#include "platform/kernel.h"
#include "ql30db3/dbase.h"

namespace {

constexpr int kRecords = 20000;

// Gives the same distinct key for a given i in every run. 7919 and 1000003 share no factor, so no
// two of the 20,000 records collide, and the largest product, 19999 * 7919, still fits an int. For
// example i = 127 gives 1005713, reduced to 5710, so "K0005710".
std::string keyOf(int i) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "K%07d", (i * 7919) % 1000003);
  return buf;
}

struct Table {
  std::string home;
  Table() {
    char pattern[] = "/tmp/qldbbenchXXXXXX";
    home = ::mkdtemp(pattern);
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (home + "/cfg").c_str(), 1);
    ::setenv("XDG_CACHE_HOME", (home + "/cache").c_str(), 1);
    // Runs after the environment is changed, since readBytesSeconds expects C:\BENCH.DBF to be
    // home/BENCH.DBF.
    ql::platform::dos::resetForTests();
    SHORT tag = CREATEDBFIELDTAG(2);
    SETDBFIELDTAG(tag, 1, "NAME", "C", 12, 0);
    SETDBFIELDTAG(tag, 2, "NUM", "N", 8, 0);
    CREATEDBFILE("C:\\BENCH.DBF", tag, 0);
    FREEDBFIELDTAG(tag);
    for (int i = 0; i < kRecords; ++i) {
      SETDBFIELDVALUE("NAME", keyOf(i).c_str());
      SETDBFIELDVALUE("NUM", std::to_string(i).c_str());
      WRITEDBRECORD(-1);
    }
    CREATEDBINDEXFILE("C:\\BENCH.NDX", "NAME", 0, 0);
  }
  ~Table() {
    CLOSEALLDBFILES();
    std::filesystem::remove_all(home);
  }
};

// Built on first use and shared by both benchmarks, so the current record and the selected index
// carry over from one to the other.
Table& table() {
  static Table t;
  return t;
}

std::string fieldValue(const char* name) {
  DWORD r = GETDBFIELDVALUE(name);
  std::string s;
  // The low word is a global handle that this function must free; the text is copied out before
  // the unlock. A zero handle gives an empty string.
  if (HGLOBAL h = LOWORD(r)) {
    s = static_cast<const char*>(GlobalLock(h));
    GlobalUnlock(h);
    GlobalFree(h);
  }
  return s;
}

// One linear scan for a key in the middle of the record order.
double scanSeconds() {
  static const double seconds = [] {
    // Builds the table before the clock starts; otherwise the first caller would time 20,000
    // writes as well.
    table();
    const std::string want = keyOf(kRecords / 2);
    auto t0 = std::chrono::steady_clock::now();
    for (SHORT r = FIRSTDBRECORD(); r == 1; r = NEXTDBRECORD())
      if (fieldValue("NAME") == want) break;
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  }();
  return seconds;
}

double readBytesSeconds() {
  static const double seconds = [] {
    table();
    // Keeps the fastest of five reads, so one slow pass does not loosen the bound. 1e9 only has to
    // exceed a real time.
    double best = 1e9;
    for (int i = 0; i < 5; ++i) {
      auto t0 = std::chrono::steady_clock::now();
      std::ifstream in(table().home + "/BENCH.DBF", std::ios::binary);
      std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      benchmark::DoNotOptimize(bytes.data());
      best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
  }();
  return seconds;
}

void BM_FindKey(benchmark::State& state) {
  table();
  std::mt19937 rng(3);
  std::vector<std::string> keys;
  for (int i = 0; i < 256; ++i) keys.push_back(keyOf(static_cast<int>(rng() % kRecords)));
  size_t k = 0;
  for (auto _ : state) {
    // The mask wraps k over the 256 prepared keys (256 becomes 0), keeping key formatting out of
    // the timed loop.
    SHORT r = FINDDBKEY(keys[k++ & 255].c_str());
    if (r != 1) state.SkipWithError("key not found");
    benchmark::DoNotOptimize(r);
  }
  double perSeek = 0;
  // The counters need a time of their own: one pass over the 256 keys, averaged. It comes before
  // scanSeconds and readBytesSeconds, which may do their work on this first call.
  if (state.iterations()) {
    auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 256; ++i) FINDDBKEY(keys[i].c_str());
    perSeek = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / 256;
  }
  state.counters["scan_over_seek"] = perSeek > 0 ? scanSeconds() / perSeek : 0;
  state.counters["seek_over_read_table_bytes"] = perSeek / readBytesSeconds();
}
BENCHMARK(BM_FindKey)->Unit(benchmark::kMicrosecond);

void BM_LinearScan(benchmark::State& state) {
  table();
  const std::string want = keyOf(kRecords / 2);
  DESELECTDBINDEXFILE();
  for (auto _ : state) {
    for (SHORT r = FIRSTDBRECORD(); r == 1; r = NEXTDBRECORD())
      if (fieldValue("NAME") == want) break;
  }
  // The table is shared, and FINDDBKEY needs the index selected again.
  SELECTDBINDEXFILE("C:\\BENCH.NDX");
  // Uses the single cached scan, not the mean of the loop above.
  state.counters["ratio_to_read_table_bytes"] = scanSeconds() / readBytesSeconds();
}
BENCHMARK(BM_LinearScan)->Unit(benchmark::kMillisecond);

}  // namespace
