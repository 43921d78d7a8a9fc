// Choosing and running the display backend, and the virtual screen: its
// size (which follows the host window), what changed on it since the last
// present, and the host window's title and icon, taken from the program's
// main window.
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/kernel.h"
#include "user_gdi.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {
int g_width = 1024, g_height = 768;
constexpr int kMaxScreen = 8192;
// Past this many damaged rectangles one bounding rectangle is cheaper.
constexpr size_t kMaxDamageRects = 32;
constexpr COLORREF kDesktopGrey = 0x00C0C0C0;
const char kDefaultTitle[] = "Quillon";

RECT wholeScreen() {
  const gdi::Surface& s = screen();
  return makeRect(0, 0, s.width, s.height);
}

// The program's main window: the first made of the visible top-level windows
// that have a caption and no owner. Null when there is none.
Window* mainWindow() {
  Window* d = desktop();
  if (!d) return nullptr;
  Window* best = nullptr;
  for (HWND h : d->children) {
    Window* w = win(h);
    if (!w || w->owner || !(w->style & WS_VISIBLE) || (w->style & WS_CAPTION) != WS_CAPTION) continue;
    if (!best || w->hwnd < best->hwnd) best = w;
  }
  return best;
}

// The host window shows the main window's caption and its class's icon.
void syncHostWindow(State& s) {
  Window* m = mainWindow();
  std::string title = m && !m->text.empty() ? m->text : kDefaultTitle;
  if (title != s.hostTitle) {
    s.hostTitle = title;
    s.backend->setTitle(title);
  }
  HANDLE icon = m && m->cls ? m->cls->wc.hIcon : 0;
  if (icon && icon != s.hostIcon) {
    if (const Picture* p = pictureOf(icon)) {
      s.hostIcon = icon;
      s.backend->setIcon(*p);
    }
  }
}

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
  s.hostTitle.clear();
  s.hostIcon = 0;
  if (!s.screen || s.screen->width != width || s.screen->height != height) {
    s.screen = std::make_unique<gdi::Surface>(width, height, kDesktopGrey);
    gdi::SetDisplaySurface(s.screen.get());
    if (s.desktop) {
      Window* d = desktop();
      d->rc = makeRect(0, 0, width, height);
      d->client = d->rc;
    }
  }
  if (s.desktop) invalidateWindow(desktop(), nullptr, true, true);
  markScreenDirty();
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
    s.screen = std::make_unique<gdi::Surface>(g_width, g_height, kDesktopGrey);
    gdi::SetDisplaySurface(s.screen.get());
  }
  return *s.screen;
}

void markScreenDirty() { markScreenDirty(wholeScreen()); }

void markScreenDirty(const RECT& r) {
  State& s = state();
  RECT a = rectIntersect(r, wholeScreen());
  if (rectEmpty(a)) return;
  s.dirty = true;
  s.damage.add(a);
  if (s.damage.rects.size() > kMaxDamageRects) {
    RECT b = s.damage.bounds();
    s.damage.clear();
    s.damage.rects.push_back(b);
  }
}

void presentIfDirty() {
  State& s = state();
  if (!s.backend) return;
  syncHostWindow(s);
  static unsigned long shownDrawing = 0;
  if (gdi::DisplayDrawingCount() != shownDrawing) {
    shownDrawing = gdi::DisplayDrawingCount();
    markScreenDirty();
  }
  if (!s.dirty) return;
  s.dirty = false;
  std::vector<RECT> damage = std::move(s.damage.rects);
  s.damage.clear();
  s.backend->present(screen(), damage);
}

void resizeScreen(int width, int height) {
  width = std::clamp(width, 1, kMaxScreen);
  height = std::clamp(height, 1, kMaxScreen);
  State& s = state();
  gdi::Surface& scr = screen();
  if (scr.width == width && scr.height == height) return;
  // The surface stays the same object, so device contexts that point at it
  // stay valid; drawing is clipped to its current size.
  scr.width = width;
  scr.height = height;
  scr.pixels.assign(static_cast<size_t>(width) * height, kDesktopGrey);
  g_width = width;
  g_height = height;
  s.damage.clear();
  Window* d = desktop();
  if (!d) {
    markScreenDirty();
    return;
  }
  d->rc = makeRect(0, 0, width, height);
  d->client = d->rc;
  // Maximised windows fill the screen whatever its size; the others keep
  // their place.
  std::vector<HWND> maximised;
  for (HWND h : d->children)
    if (Window* w = win(h); w && (w->style & WS_MAXIMIZE) && !(w->style & WS_CHILD)) maximised.push_back(h);
  for (HWND h : maximised) {
    Window* w = win(h);
    if (!w) continue;
    int fx = (w->style & WS_THICKFRAME) ? metric(SM_CXFRAME) : 0;
    int fy = (w->style & WS_THICKFRAME) ? metric(SM_CYFRAME) : 0;
    SetWindowPos(h, 0, -fx, -fy, width + 2 * fx, height + 2 * fy, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  sendMsg(desktopHwnd(), WM_SIZE, SIZE_RESTORED, MAKELONG(width, height));
  for (HWND h : paintOrder())
    if (Window* w = win(h)) invalidateWindow(w, nullptr, true, true);
  markScreenDirty();
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

BOOL PlatformInitDisplay(LPCSTR name, int width, int height) {
  if (width <= 0 || height <= 0 || width > kMaxScreen || height > kMaxScreen) return FALSE;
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
