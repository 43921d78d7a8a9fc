// bench-libs: qlplatform
// Raster fills and blits against memset/memcpy of the same bytes, and text
// drawing from one cached font. Each fill and blit reports "ratio": the
// baseline's time over ours, measured in the same run (1.0 = as fast).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstring>
#include <vector>

#include "platform/surface.h"
#include "platform/windows.h"

namespace {
constexpr int kW = 1024, kH = 768;

// Mean time of one call over reps calls, with the clock read only at the two ends so its cost is
// spread out.
template <class F>
double secondsPer(F f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_PatBltFill(benchmark::State& state) {
  ql::platform::gdi::Surface surf(kW, kH);
  // The DC draws straight into surf.pixels, so it is released at the end, while surf still exists.
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, kW, kH});
  HBRUSH b = CreateSolidBrush(RGB(12, 34, 56));
  SelectObject(dc, b);
  auto ours = [&] { PatBlt(dc, 0, 0, kW, kH, PATCOPY); benchmark::DoNotOptimize(surf.pixels.data()); };
  std::vector<uint32_t> buf(static_cast<size_t>(kW) * kH);
  auto base = [&] { std::memset(buf.data(), 0x5A, buf.size() * 4); benchmark::DoNotOptimize(buf.data()); };
  for (auto _ : state) ours();
  // Both sides are timed again, 50 calls each, apart from the reported loop. A ratio of 0.5 means
  // the fill takes twice as long as memset.
  double tb = secondsPer(base, 50), to = secondsPer(ours, 50);
  state.counters["ratio"] = tb / to;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
  // A brush must not be deleted while selected, so a stock brush takes its place first.
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(b);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}
BENCHMARK(BM_PatBltFill);

void BM_BitBltSrcCopy(benchmark::State& state) {
  ql::platform::gdi::Surface dst(kW, kH);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&dst, POINT{0, 0}, RECT{0, 0, kW, kH});
  HDC mem = CreateCompatibleDC(dc);
  // Made compatible with dc, not mem: a fresh memory DC holds a monochrome bitmap, and a bitmap
  // compatible with it would be monochrome too.
  HBITMAP bm = CreateCompatibleBitmap(dc, kW, kH);
  HGDIOBJ old = SelectObject(mem, bm);
  PatBlt(mem, 0, 0, kW, kH, WHITENESS);
  auto ours = [&] { BitBlt(dc, 0, 0, kW, kH, mem, 0, 0, SRCCOPY); benchmark::DoNotOptimize(dst.pixels.data()); };
  // Both vectors are written as they are built, so first-touch page faults stay out of the memcpy
  // timing.
  std::vector<uint32_t> a(static_cast<size_t>(kW) * kH, 1), b2(a.size());
  auto base = [&] { std::memcpy(b2.data(), a.data(), a.size() * 4); benchmark::DoNotOptimize(b2.data()); };
  for (auto _ : state) ours();
  double tb = secondsPer(base, 50), to = secondsPer(ours, 50);
  state.counters["ratio"] = tb / to;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kW * kH * 4);
  // Puts the first bitmap back so that bm is no longer selected when it is deleted.
  SelectObject(mem, old);
  DeleteObject(bm);
  DeleteDC(mem);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}
BENCHMARK(BM_BitBltSrcCopy);

// 10,000 glyphs a iteration: 100 lines of 100 characters in one cached font.
void BM_TextOut10000Glyphs(benchmark::State& state) {
  ql::platform::gdi::Surface surf(kW, kH);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, kW, kH});
  // A negative height asks for a character height of 12 pixels, not a cell height.
  HFONT f = CreateFont(-12, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, f);
  SetBkMode(dc, TRANSPARENT);
  char line[101];
  // Cycles through the 58 codes from 'A' to 'z', including the punctuation between the cases; i =
  // 58 starts again at 'A'.
  for (int i = 0; i < 100; ++i) line[i] = static_cast<char>('A' + i % 58);
  line[100] = 0;
  TextOut(dc, 0, 0, line, 100);  // warm the glyph cache
  for (auto _ : state) {
    // Lines start 7 pixels apart and so overlap. The last starts at 693, below kH - 20 = 748, so
    // all stay on the surface.
    for (int y = 0; y < 100; ++y) TextOut(dc, 0, (y * 7) % (kH - 20), line, 100);
    benchmark::DoNotOptimize(surf.pixels.data());
  }
  state.counters["glyphs/s"] = benchmark::Counter(10000.0 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
  SelectObject(dc, old);
  DeleteObject(f);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
}
BENCHMARK(BM_TextOut10000Glyphs);

}  // namespace
