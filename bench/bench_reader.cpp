// bench-libs: qlreader
// The reader's own cost. Start-up to the first page painted: the reader's
// start (runtime, store client, windows, book, first page, its paint) and
// shut-down, against the same store and display work done directly (a
// client, the book opened, a plain window, the first page viewed and
// painted, all released). Click to repaint: a press and release on the page
// (the hit tests of the press and the release, ButtonDown, ButtonUp and
// ButtonClick to its script) and the repaint of one damaged object area,
// against the same hit tests, sends and redraw without the shell's windows
// and loop. Each reports its ratio.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <string>

#include "platform/user.h"
#include "reader/shell.h"
#include "reader/tests/book_maker.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/hittest.h"
#include "script/executor.h"
#include "script/operators.h"
#include "script/send.h"
#include "store/client.h"
#include "values/heap.h"

namespace {

using Clock = std::chrono::steady_clock;

const char kClickScript[] = "to handle buttonClick\n  put 1 into x\nend\n";
constexpr WORD kMsgDown = 4, kMsgUp = 6, kMsgClick = 212;
const RECT kObjectArea{1440, 1440, 2880, 2880};

std::string book() {
  static std::string path = [] {
    char tmpl[] = "/tmp/qlbenchreaderXXXXXX";
    std::string d = mkdtemp(tmpl);
    setenv("XDG_CONFIG_HOME", (d + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (d + "/cache").c_str(), 1);
    PlatformInitDisplay("headless", 1024, 768);
    std::string p = d + "/bench.qln";
    std::string why = readertest::makeBook(p, 2, {{1, kClickScript}});
    if (!why.empty()) std::fprintf(stderr, "bench book: %s\n", why.c_str());
    return p;
  }();
  return path;
}

// Where the display has no drawing procedure of its own, a stand-in that
// paints the area and leaves the levels clean, for both paths alike.
BOOL standInDraw(CDBSTATUS* st, IMDRAWREQUEST* r) {
  *st = 0;
  FILLRECTCOLOR(r->hdc, &r->rcArea, RGB(255, 255, 255));
  for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(r->hClient, level);
  if (IMCLIENTREC* c = ql::render::clientRec(r->hClient)) c->fWholeRepaint = 0;
  return TRUE;
}

void ensureDrawing() {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  IMINSTALLDISPLAY();  // the drawing side's own procedure, where it has one
  ql::render::DisplayServices d = ql::render::displayServices();
  if (d.drawLevels) return;
  d.drawLevels = standInDraw;
  ql::render::setDisplayServices(d);
}

double secs(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

void pump() {
  ql::reader::Shell& s = ql::reader::shell();
  s.idleHook = [] { ql::reader::shell().fQuitRequest = 1; };
  while (!s.fQuitRequest) APPPUMPMESSAGE();
  s.fQuitRequest = 0;
}

bool startReader(const std::string& path) {
  ql::reader::resetShellForTesting();
  HINSTANCE inst = GetModuleHandle("QL30RUN");
  if (!inst) inst = PlatformRegisterModule("QL30RUN", nullptr, 0);
  if (!APPINITINSTANCE(0, inst, path.c_str(), SW_SHOWNORMAL)) return false;
  pump();
  return true;
}

// The direct path: a notification procedure that draws what the display
// asks for into the window, as the shell does.
DWORD directNotify(WORD code, WORD, WORD, CDBNOTIFYPARAM* p) {
  if (code != 44) return 1;
  auto* r = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(static_cast<LPARAM>(p->dwArg)));
  if (!r) return 1;
  HDC dc = r->hdc ? r->hdc : GetDC(p->hwnd);
  IMDRAWREQUEST q = *r;
  q.hdc = dc;
  CDBSTATUS st = 0;
  if (q.lpfnDraw) q.lpfnDraw(&st, &q);
  else FILLRECTCOLOR(dc, &q.rcArea, RGB(255, 255, 255));
  if (!r->hdc) ReleaseDC(p->hwnd, dc);
  return 1;
}

LRESULT plainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_ERASEBKGND) return 1;
  return DefWindowProc(h, m, w, l);
}

HWND plainWindow() {
  static bool registered = [] {
    WNDCLASS wc{};
    wc.lpfnWndProc = plainProc;
    wc.lpszClassName = "QlBenchPlain";
    return RegisterClass(&wc) != 0;
  }();
  (void)registered;
  HWND w = CreateWindow("QlBenchPlain", "", WS_POPUP | WS_VISIBLE, 0, 0, 640, 480, 0, 0, 0, nullptr);
  UpdateWindow(w);
  return w;
}

struct Direct {
  CDBHANDLE client = 0;
  HWND window = 0;
  DWORD page = CDBREF_NULL;
};

// What the shell's start does of the store and display, done directly.
bool directOpen(const std::string& path, Direct* d) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  IMINSTALLDISPLAY();
  d->client = CDBCREATEINSTANCE(&st, directNotify, 1, 2);
  if (!d->client || !CDBFILEOPEN(&st, d->client, path.c_str())) return false;
  d->window = plainWindow();
  CDBREGISTERINSTWINDOW(&st, d->client, d->window, 0);
  if (!CDBVIEWPAGE(&st, d->client, CDBNAV_FIRST, 0)) return false;
  HDC dc = GetDC(d->window);
  RECT all{0, 0, 9600, 7200};
  for (int level = 0; level < IM_LEVELS; ++level) IMDAMAGERECT(d->client, level, &all);
  IMREDRAWDAMAGE(d->client, dc);
  ReleaseDC(d->window, dc);
  return true;
}

void directClose(Direct* d) {
  CDBSTATUS st = 0;
  if (d->page != CDBREF_NULL) CDBDEREFVALUE(d->page);
  CDBVIEWNONE(&st, d->client);
  CDBFILECLOSE(&st, d->client, TRUE);
  CDBDESTROYINSTANCE(&st, d->client);
  DestroyWindow(d->window);
}

// Dispatches what a closed window left on the screen (the desktop's repaint
// under it), so that each path starts on a clean screen and neither pays for
// the other's exit.
void settleScreen() {
  MSG msg;
  while (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) DispatchMessage(&msg);
}

void BM_StartupToFirstPage(benchmark::State& state) {
  const std::string path = book();
  ensureDrawing();
  // One untimed round of each path first: what a process does once on first
  // use (the font configuration, the layers' caches) is no part of a start.
  if (!startReader(path)) state.SkipWithError("the reader did not start");
  APPSHUTDOWN();
  Direct warm;
  if (!directOpen(path, &warm)) state.SkipWithError("the direct open failed");
  directClose(&warm);
  settleScreen();
  double shellSecs = 0, directSecs = 0;
  for (auto _ : state) {
    auto t0 = Clock::now();
    if (!startReader(path)) state.SkipWithError("the reader did not start");
    APPSHUTDOWN();
    auto t1 = Clock::now();
    settleScreen();
    auto t1b = Clock::now();
    Direct d;
    if (!directOpen(path, &d)) state.SkipWithError("the direct open failed");
    directClose(&d);
    auto t2 = Clock::now();
    settleScreen();
    shellSecs += secs(t0, t1);
    directSecs += secs(t1b, t2);
  }
  state.counters["ratio_to_direct"] = directSecs > 0 ? shellSecs / directSecs : 0;
}
BENCHMARK(BM_StartupToFirstPage)->Unit(benchmark::kMillisecond)->Iterations(30);

// Damages the object's area and has it repainted.
void repaintObject(CDBHANDLE client) {
  IMDAMAGERECT(client, 1, &kObjectArea);
  CDBSTATUS st = 0;
  CDBSYNCSCREENS(&st, client);
}

void BM_ClickToRepaint(benchmark::State& state) {
  const std::string path = book();
  ensureDrawing();
  // The shell: a reader on the book, clicked in its client.
  if (!startReader(path)) {
    state.SkipWithError("the reader did not start");
    return;
  }
  VIEWERREC* m = ql::reader::shell().lpMainViewer;
  double shellSecs = 0;
  const int n = 200;
  auto t0 = Clock::now();
  for (int i = 0; i < n; ++i) {
    PostMessage(m->hwndClient, WM_LBUTTONDOWN, MK_LBUTTON, MAKELONG(150, 150));
    PostMessage(m->hwndClient, WM_LBUTTONUP, 0, MAKELONG(150, 150));
    pump();
    repaintObject(m->hClient);
    pump();
  }
  shellSecs = secs(t0, Clock::now());
  // The direct path: a client of its own on the same book, under the
  // reader's runtime; the same three sends to its page and the same repaint
  // through the display, drawn by a plain notification procedure.
  Direct d;
  if (!directOpen(path, &d)) state.SkipWithError("the direct open failed");
  CDBSTATUS st = 0;
  CDBINSTANCE* inst = ql::store::instanceOf(d.client);
  CDBCLIENTSTATE* cs = inst ? ql::store::clientStateOf(inst->hClientState) : nullptr;
  d.page = cs ? CDBMAKELAYERREF(cs->hPageLayer) : CDBREF_NULL;
  CDBLOADLAYER(&st, LOWORD(d.page), 1);
  double directSecs = 0;
  for (auto _ : state) {
    auto a = Clock::now();
    for (int i = 0; i < n; ++i) {
      // The object under the press and under the release.
      for (int k = 0; k < 2; ++k) {
        HITINFO info;
        CDBOBJECTATPOINT(&st, POINT{2250, 2250}, d.client, &info);
      }
      for (WORD msg : {kMsgDown, kMsgUp, kMsgClick}) {
        PLEXECRECORD rec{};
        PLSENDMESSAGE(&rec, MAKELONG(0, msg), 0, nullptr, d.page);
      }
      repaintObject(d.client);
    }
    directSecs += secs(a, Clock::now());
  }
  directClose(&d);
  APPSHUTDOWN();
  double direct = directSecs / static_cast<double>(state.iterations());
  state.counters["ratio_to_direct"] = direct > 0 ? shellSecs / direct : 0;
  state.counters["shell_us_per_click"] = shellSecs / n * 1e6;
}
BENCHMARK(BM_ClickToRepaint)->Unit(benchmark::kMillisecond)->Iterations(5);

}  // namespace
