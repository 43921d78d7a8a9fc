// bench-libs: ql30bas
//
// Memory streams against a plain byte vector in the same run: writing the
// items of a transfer stream (words, longs, short strings and 60-byte record
// blocks) until the stream holds about 4 MB, and reading them back. The
// writer grows its block by what each item needs, in 256-byte steps, where
// the vector doubles; the "ratio" counter is our time / the vector's time
// for the same items.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "store/stream.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRecords = 50000;  // about 80 bytes each
const char kName[] = "Bouton 12";
const BYTE kRecord[60] = {1, 2, 3, 4, 5};

void vecPut(std::vector<BYTE>& v, const void* p, size_t n) {
  const auto* b = static_cast<const BYTE*>(p);
  v.insert(v.end(), b, b + n);
}

double vectorWrite(std::vector<BYTE>& v) {
  auto t0 = Clock::now();
  v.assign(4, 0);
  for (int i = 0; i < kRecords; ++i) {
    BYTE w[4];
    ql::store16(w, static_cast<WORD>(i));
    vecPut(v, w, 2);
    ql::store32(w, 60);
    vecPut(v, w, 4);
    vecPut(v, kRecord, 60);
    ql::store16(w, sizeof kName - 1);
    vecPut(v, w, 2);
    vecPut(v, kName, sizeof kName - 1);
    ql::store32(w, static_cast<DWORD>(i));
    vecPut(v, w, 4);
  }
  ql::store32(v.data(), static_cast<DWORD>(v.size()));
  benchmark::DoNotOptimize(v.data());
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

double streamWrite(HGLOBAL* out) {
  auto t0 = Clock::now();
  STREAMWRITER w;
  STREAMWRITEOPEN(&w);
  for (int i = 0; i < kRecords; ++i) {
    STREAMWRITEWORD(&w, static_cast<WORD>(i));
    STREAMWRITEBLOCK(&w, kRecord, 60);
    STREAMWRITESTRING(&w, kName);
    STREAMWRITELONG(&w, static_cast<DWORD>(i));
  }
  *out = STREAMWRITECLOSE(&w);
  return std::chrono::duration<double>(Clock::now() - t0).count();
}

void BM_StreamWrite(benchmark::State& state) {
  double ours = 0, theirs = 0;
  DWORD bytes = 0;
  for (auto _ : state) {
    std::vector<BYTE> v;
    theirs += vectorWrite(v);
    HGLOBAL h = 0;
    ours += streamWrite(&h);
    bytes = GlobalSize(h);
    if (bytes != v.size()) state.SkipWithError("stream and vector differ");
    GlobalFree(h);
  }
  state.counters["bytes"] = bytes;
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_StreamWrite)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_StreamRead(benchmark::State& state) {
  HGLOBAL h = 0;
  streamWrite(&h);
  std::vector<BYTE> v;
  vectorWrite(v);
  double ours = 0, theirs = 0;
  for (auto _ : state) {
    // The bound: the same items taken from the vector with bounds checks.
    auto t0 = Clock::now();
    size_t pos = 4;
    DWORD sum = 0;
    BYTE rec[60];
    char name[64];
    for (int i = 0; i < kRecords; ++i) {
      if (pos + 2 > v.size()) break;
      sum += ql::load16(&v[pos]);
      pos += 2;
      DWORD n = ql::load32(&v[pos]);
      pos += 4;
      if (n > sizeof rec || pos + n > v.size()) break;
      std::memcpy(rec, &v[pos], n);
      pos += n;
      WORD l = ql::load16(&v[pos]);
      pos += 2;
      if (l >= sizeof name || pos + l > v.size()) break;
      std::memcpy(name, &v[pos], l);
      pos += l;
      sum += ql::load32(&v[pos]) + rec[0] + static_cast<BYTE>(name[0]);
      pos += 4;
    }
    benchmark::DoNotOptimize(sum);
    theirs += std::chrono::duration<double>(Clock::now() - t0).count();

    t0 = Clock::now();
    STREAMREADER r;
    STREAMREADOPEN(&r, h);
    CDBSTATUS st = 0;
    sum = 0;
    for (int i = 0; i < kRecords; ++i) {
      sum += STREAMREADWORD(&st, &r);
      DWORD n = STREAMREADLONG(&st, &r);
      if (n > sizeof rec || !STREAMREADBYTES(&r, rec, n)) break;
      WORD l = STREAMREADWORD(&st, &r);
      if (l >= sizeof name || !STREAMREADBYTES(&r, name, l)) break;
      sum += STREAMREADLONG(&st, &r) + rec[0] + static_cast<BYTE>(name[0]);
    }
    STREAMREADCLOSE(&r);
    benchmark::DoNotOptimize(sum);
    ours += std::chrono::duration<double>(Clock::now() - t0).count();
  }
  GlobalFree(h);
  state.counters["ratio"] = ours / theirs;
}
BENCHMARK(BM_StreamRead)->Unit(benchmark::kMillisecond)->Iterations(40);

}  // namespace
