// Choosing and running the display backend, and the virtual screen.
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "user_gdi.h"
#include "user_internal.h"

namespace ql::user {
namespace {
int g_width = 1024, g_height = 768;

std::string defaultDisplay() {
  const char* env = std::getenv("QUILLON_DISPLAY");
  if (env && *env) return env;
  const char* x = std::getenv("DISPLAY");
  const char* wl = std::getenv("WAYLAND_DISPLAY");
  return (x && *x) || (wl && *wl) ? "sdl" : "headless";
}

bool start(const std::string& name, int width, int height) {
  State& s = state();
  std::unique_ptr<Backend> b;
  if (name == "headless") {
    b = makeHeadless(width, height);
  } else if (name == "sdl") {
    std::string error;
    b = makeSdl(width, height, error);
    if (!b) {
      OutputDebugString(("display sdl: " + error + "\n").c_str());
      return false;
    }
  } else {
    return false;
  }
  s.backend = std::move(b);
  if (!s.screen || s.screen->width != width || s.screen->height != height) {
    s.screen = std::make_unique<gdi::Surface>(width, height, 0x00C0C0C0);
    gdi::SetDisplaySurface(s.screen.get());
    if (s.desktop) {
      Window* d = desktop();
      d->rc = makeRect(0, 0, width, height);
      d->client = d->rc;
    }
  }
  if (s.desktop) invalidateWindow(desktop(), nullptr, true, true);
  return true;
}
}  // namespace

Backend& backend() {
  State& s = state();
  if (!s.backend) {
    if (!start(defaultDisplay(), g_width, g_height)) start("headless", g_width, g_height);
  }
  return *s.backend;
}

gdi::Surface& screen() {
  State& s = state();
  if (!s.screen) {
    s.screen = std::make_unique<gdi::Surface>(g_width, g_height, 0x00C0C0C0);
    gdi::SetDisplaySurface(s.screen.get());
  }
  return *s.screen;
}

void markScreenDirty() { state().dirty = true; }

void presentIfDirty() {
  State& s = state();
  if (!s.dirty || !s.backend) return;
  s.dirty = false;
  s.backend->present(screen());
}

}  // namespace ql::user

using namespace ql::user;

extern "C" {

BOOL PlatformInitDisplay(LPCSTR name, int width, int height) {
  if (width <= 0 || height <= 0 || width > 8192 || height > 8192) return FALSE;
  std::string n = name && *name ? name : defaultDisplay();
  g_width = width;
  g_height = height;
  return start(n, width, height) ? TRUE : FALSE;
}

void PlatformShutdownDisplay(void) {
  State& s = state();
  s.backend.reset();
}

LPCSTR PlatformDisplayName(void) { return backend().name(); }

BOOL PlatformLoadInputScript(LPCSTR text, LPSTR error, int size) {
  std::string err;
  bool ok = text && backend().loadScript(text, err);
  if (!text) err = "no script";
  if (!ok && error && size > 0) lstrcpyn(error, err.c_str(), size);
  return ok ? TRUE : FALSE;
}

BOOL PlatformInputPending(void) { return backend().inputPending() ? TRUE : FALSE; }

}  // extern "C"
