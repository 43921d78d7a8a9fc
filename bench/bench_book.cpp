// bench-libs: ql30bas
// Saving a book of 1,000 segments of 20 KB, against writing the same bytes
// to a new file with one write, fsync and rename (what a safe save must do
// at least); opening a large and a small book (header and tree only).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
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

// Seconds to write `bytes` to a new file beside `target`, fsync it and
// rename it over `target`: the least a safe save does.
double writeFsyncRename(const std::vector<char>& bytes, const std::string& target, benchmark::State& state) {
  auto t0 = std::chrono::steady_clock::now();
  const std::string fresh = target + "~";
  int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (write(fd, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) state.SkipWithError("write");
  fsync(fd);
  close(fd);
  if (std::rename(fresh.c_str(), target.c_str()) != 0) state.SkipWithError("rename");
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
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
    saveSecs += std::chrono::duration<double>(t1 - t0).count();
    writeSecs += writeFsyncRename(bytes, plain, state);
  }
  state.counters["ratio_to_write_fsync_rename"] = writeSecs > 0 ? saveSecs / writeSecs : 0;
  OBJFILECLOSE(&st, f, TRUE);
}
BENCHMARK(BM_SaveBook)->Unit(benchmark::kMillisecond)->Iterations(3);

// Saving a book of 1,000 changed segments in place (a flush: the book's bytes
// copied into a new file, the changed segments written there, renamed over
// the book), against the same write, fsync and rename of its bytes.
void BM_FlushBook(benchmark::State& state) {
  const std::string book = dir() + "/flush.qln", plain = dir() + "/flushplain.bin";
  CDBSTATUS st = 0;
  HOBJFILE made = makeBook(1000, 20000);
  OBJFILECOPY(&st, made, book.c_str(), TRUE, OBJKIND_BOOK);
  OBJFILECLOSE(&st, made, TRUE);
  HOBJFILE f = OBJFILEOPEN(&st, OBJKIND_BOOK, book.c_str());
  if (!f) {
    state.SkipWithError("open failed");
    return;
  }
  std::vector<char> bytes(1000 * 20012, 'x');
  double saveSecs = 0, writeSecs = 0;
  for (auto _ : state) {
    for (WORD seg = 1; seg <= 1000; ++seg) {
      void* p = OBJLOCKSEG(&st, f, seg);
      if (!p) continue;
      OBJTOUCH(p);
      OBJUNLOCK(&st, p);
    }
    auto t0 = std::chrono::steady_clock::now();
    if (!OBJFILEFLUSH(&st, f)) state.SkipWithError("flush failed");
    auto t1 = std::chrono::steady_clock::now();
    saveSecs += std::chrono::duration<double>(t1 - t0).count();
    writeSecs += writeFsyncRename(bytes, plain, state);
  }
  state.counters["ratio_to_write_fsync_rename"] = writeSecs > 0 ? saveSecs / writeSecs : 0;
  OBJFILECLOSE(&st, f, TRUE);
}
BENCHMARK(BM_FlushBook)->Unit(benchmark::kMillisecond)->Iterations(3);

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

namespace {

// Creating and freeing 100,000 small objects across segments, against
// malloc and free of the same sizes.
void BM_SmallObjects(benchmark::State& state) {
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  std::vector<OBJID> segs;
  for (int i = 0; i < 20; ++i) segs.push_back(OBJNEWSEG(&st, f, 5, 32));
  std::vector<void*> held;
  for (OBJID id : segs) held.push_back(OBJLOCK(&st, f, id));
  double storeSecs = 0, mallocSecs = 0;
  std::vector<std::pair<void*, WORD>> objs;
  std::vector<void*> blocks;
  objs.reserve(5000);
  blocks.reserve(5000);
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round) {
      objs.clear();
      for (int k = 0; k < 5000; ++k) {
        void* seg = held[static_cast<size_t>(k % 20)];
        void* o = OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(8 + (k % 5) * 4), 20));
        objs.emplace_back(seg, LOWORD(OBJOPTOOH(&st, o)));
      }
      for (auto& [seg, off] : objs) OBJFREENEAR(&st, seg, off);
    }
    auto t1 = std::chrono::steady_clock::now();
    for (int round = 0; round < 20; ++round) {
      blocks.clear();
      for (int k = 0; k < 5000; ++k) blocks.push_back(std::malloc(static_cast<size_t>(8 + (k % 5) * 4)));
      for (void* b : blocks) std::free(b);
      benchmark::DoNotOptimize(blocks.data());
    }
    auto t2 = std::chrono::steady_clock::now();
    storeSecs += std::chrono::duration<double>(t1 - t0).count();
    mallocSecs += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["ratio_to_malloc"] = mallocSecs > 0 ? storeSecs / mallocSecs : 0;
  for (void* p : held) OBJUNLOCK(&st, p);
  OBJFILECLOSE(&st, f, TRUE);
}
BENCHMARK(BM_SmallObjects)->Unit(benchmark::kMillisecond);

}  // namespace
