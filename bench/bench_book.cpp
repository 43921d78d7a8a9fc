// bench-libs: ql30bas
// Saving a book of 1,000 segments of 20 KB, against writing the same bytes
// with one write; opening a large and a small book (header and tree only).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

#include "store/objfile.h"

namespace {

std::string dir() {
  static std::string d = [] {
    char tmpl[] = "/tmp/qlbenchbookXXXXXX";
    std::string p = mkdtemp(tmpl);
    setenv("HOME", p.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (p + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (p + "/cache").c_str(), 1);
    return p;
  }();
  return d;
}

HOBJFILE makeBook(int segments, WORD size) {
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  for (int i = 0; i < segments; ++i) {
    OBJID id = OBJNEWSEG(&st, f, 5, size);
    void* p = OBJLOCK(&st, f, id);
    static_cast<char*>(p)[0] = static_cast<char>(i);
    OBJUNLOCK(&st, p);
  }
  return f;
}

void BM_SaveBook(benchmark::State& state) {
  HOBJFILE f = makeBook(1000, 20000);
  const std::string out = dir() + "/save.qln", plain = dir() + "/plain.bin";
  CDBSTATUS st = 0;
  OBJFILECOPY(&st, f, out.c_str(), TRUE, OBJKIND_BOOK);
  std::vector<char> bytes(1000 * 20012, 'x');
  double saveSecs = 0, writeSecs = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    if (!OBJFILECOPY(&st, f, out.c_str(), TRUE, OBJKIND_BOOK)) state.SkipWithError("save failed");
    auto t1 = std::chrono::steady_clock::now();
    int fd = open(plain.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
    fsync(fd);
    close(fd);
    auto t2 = std::chrono::steady_clock::now();
    saveSecs += std::chrono::duration<double>(t1 - t0).count();
    writeSecs += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio_to_one_write"] = writeSecs > 0 ? saveSecs / writeSecs : 0;
  OBJFILECLOSE(&st, f, TRUE);
}
BENCHMARK(BM_SaveBook)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_OpenBook(benchmark::State& state) {
  const int segments = static_cast<int>(state.range(0));
  const std::string path = dir() + "/open" + std::to_string(segments) + ".qln";
  CDBSTATUS st = 0;
  HOBJFILE f = makeBook(segments, 2000);
  OBJFILECOPY(&st, f, path.c_str(), TRUE, OBJKIND_BOOK);
  OBJFILECLOSE(&st, f, TRUE);
  for (auto _ : state) {
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path.c_str());
    if (!g) state.SkipWithError("open failed");
    OBJFILECLOSE(&st, g, TRUE);
  }
}
BENCHMARK(BM_OpenBook)->Arg(10)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
