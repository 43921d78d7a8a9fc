// bench-libs: qlplatform PkgConfig::SDL2
// Presenting the screen on the host: a 1920x1080 screen magnified twice on
// a software renderer, one present after a 50x50 area changed (only that
// rectangle goes to the texture and the window) against a full present of
// the same screen. The partial present reports "fraction": its time over the
// full present's, measured in the same run.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <chrono>
#include <vector>

#include "../platform/src/sdl_present.h"
#include "platform/surface.h"

namespace {
constexpr int kW = 1920, kH = 1080, kScale = 2, kArea = 50;

struct Host {
  SDL_Surface* target = SDL_CreateRGBSurfaceWithFormat(0, kW * kScale, kH * kScale, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = target ? SDL_CreateSoftwareRenderer(target) : nullptr;
  ql::platform::user::ScaledPresenter presenter;
  ql::platform::gdi::Surface screen{kW, kH, 0x00C0C0C0};
  bool ok = false;
  Host() {
    ok = renderer && presenter.start(renderer, kW, kH, kScale);
    if (ok) presenter.present(screen, {});
  }
  ~Host() {
    presenter.stop();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (target) SDL_FreeSurface(target);
  }
  void full() {
    presenter.forgetShown();
    presenter.present(screen, {});
  }
  void partial(uint32_t colour) {
    const int x0 = 700, y0 = 400;
    for (int y = y0; y < y0 + kArea; ++y)
      for (int x = x0; x < x0 + kArea; ++x) screen.pixels[static_cast<size_t>(y) * kW + x] = colour;
    presenter.present(screen, {RECT{x0, y0, x0 + kArea, y0 + kArea}});
  }
};

template <class F>
double secondsPer(F f, int reps) {
  auto t0 = std::chrono::steady_clock::now();
  for (int i = 0; i < reps; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / reps;
}

void BM_PresentFull(benchmark::State& st) {
  Host h;
  if (!h.ok) {
    st.SkipWithError("no software renderer");
    return;
  }
  for (auto _ : st) h.full();
}
BENCHMARK(BM_PresentFull)->Unit(benchmark::kMillisecond);

void BM_PresentDamaged50x50(benchmark::State& st) {
  Host h;
  if (!h.ok) {
    st.SkipWithError("no software renderer");
    return;
  }
  uint32_t c = 0;
  for (auto _ : st) h.partial(++c);
  double full = secondsPer([&] { h.full(); }, 10);
  double part = secondsPer([&] { h.partial(++c); }, 200);
  st.counters["fraction"] = part / full;
}
BENCHMARK(BM_PresentDamaged50x50)->Unit(benchmark::kMicrosecond);

}  // namespace
