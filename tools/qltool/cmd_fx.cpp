// qltool fx: parses effect texts into descriptions, and runs an effect on a
// test canvas on a driven clock, frame by frame, writing the canvas as PNG.
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/kernel.h"
#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/fx.h"

namespace {

// Turns effect text into an effect handle, then either prints its fields or runs it on a small
// test canvas. Both paths join the words of the command line with spaces and parse the result; a
// null handle ends either with exit status 1. The run path puts g_clock in place of the platform's
// tick source and wait hook, so time moves without sleeping, and the effect gets its canvas and
// reports its end through callbacks that share file-level variables. cmdFxRun counts on g_done
// being false when it starts, and nothing sets it back to false.
std::string joined(const QlArgs& args, size_t from, size_t to) {
  std::string s;
  for (size_t i = from; i < to; ++i) {
    if (i > from) s += ' ';
    s += args[i];
  }
  return s;
}

// The four name routines share this signature, so one helper serves them all. A FALSE return
// leaves buf unread, and the value prints as "-".
std::string keyword(BOOL (*name)(WORD, LPSTR, WORD), WORD value) {
  char buf[32];
  return name(value, buf, sizeof buf) ? buf : "-";
}

int cmdFxParse(const QlArgs& args) {
  if (args.size() < 2) return qlUsage("fx");
  const std::string text = joined(args, 1, args.size());
  WORD status = 0;
  HGLOBAL h = ORVAQLNFXPARSESTRING(text.c_str(), &status);
  // Printed before the handle is tested, so a text that yields no effect still shows its status.
  std::printf("status %u\n", status);
  if (!h) {
    std::printf("no effect\n");
    return 1;
  }
  DWORD duration = 0, colour = 0, point = 0;
  const WORD type = ORVAQLNFXGETTYPE(h), style = ORVAQLNFXGETSTYLE(h), dir = ORVAQLNFXGETDIRECTION(h);
  const WORD speed = ORVAQLNFXGETSPEED(h, &duration);
  const WORD kind = ORVAQLNFXGETDESTINATION(h, &colour);
  const WORD given = ORVAQLNFXGETPOINT(h, &point);
  // The notify field is read straight from the locked block; a failed lock prints as 0.
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  const WORD notify = p ? ql::load16(p + FXI_NOTIFY) : 0;
  GlobalUnlock(h);
  std::printf("type %u %s\n", type, keyword(ORVAQLNFXGETEFFECTSTRING, type).c_str());
  std::printf("style %u %s\n", style, keyword(ORVAQLNFXGETSTYLESTRING, style).c_str());
  std::printf("direction %u %s\n", dir, keyword(ORVAQLNFXGETDIRECTIONSTRING, dir).c_str());
  std::printf("speed %u %s\n", speed, keyword(ORVAQLNFXGETSPEEDSTRING, speed).c_str());
  std::printf("duration %u\n", duration);
  std::printf("destination %u 0x%06X\n", kind, colour);
  // The point packs x in the low word and y in the high word: 0x00200010 prints as 16,32.
  std::printf("point %u %u,%u\n", given, point & 0xFFFF, point >> 16);
  std::printf("async %u\n", ORVAQLNFXGETASYNC(h));
  std::printf("yield %u\n", ORVAQLNFXGETYIELDFLAG(h));
  std::printf("notify %u\n", notify);
  ORVAQLNFXDESTROYINFO(h);
  return 0;
}

// The run's clock and canvas.
DWORD g_clock = 100000;
DWORD clockTicks() { return g_clock; }
// Waiting only moves the clock on. The all-ones wait counts as 30 ms, because adding it unchanged
// would wrap and set the clock back by one.
void clockWait(DWORD ms) { g_clock += ms == 0xFFFFFFFFu ? 30 : ms; }
HDC g_canvasDC = 0;
bool g_done = false;
HDC canvasDC(DWORD, HGLOBAL) { return g_canvasDC; }
// Does nothing because each request gets the same DC, which cmdFxRun owns and releases at its end.
void canvasRelease(DWORD, HDC, HGLOBAL) {}
void noticed(DWORD, WORD flags, HGLOBAL) {
  // An error ends the run as well; otherwise the loop in cmdFxRun would step on to its guard
  // limit.
  if (flags & (FXN_DONE | FXN_ERROR)) g_done = true;
}

constexpr uint32_t kOldPixel = 0x00808080;  // grey
// The new picture: red on the left half, blue on the right, a white band
// across the middle third.
COLORREF newColour(int x, int y, int w, int h) {
  // On the default 64x48 canvas rows 16 to 31 are white; elsewhere columns 0 to 31 are red and the
  // rest blue.
  if (y >= h / 3 && y < 2 * h / 3) return RGB(255, 255, 255);
  return x < w / 2 ? RGB(255, 0, 0) : RGB(0, 0, 255);
}

int cmdFxRun(const QlArgs& args) {
  // The effect text is every word up to the first one starting with "--". In "run A B --frames 5"
  // end becomes 3 and the text is "A B".
  size_t end = 1;
  while (end < args.size() && args[end].rfind("--", 0) != 0) ++end;
  if (end == 1) return qlUsage("fx");
  const std::string text = joined(args, 1, end);
  // -1 means no limit; 0 stops the run before its first timer step.
  long frames = -1;
  std::string snapshot;
  std::vector<long> size{64, 48};
  std::vector<std::pair<int, int>> pixels;
  for (size_t i = end; i < args.size(); ++i) {
    std::vector<long> v;
    if (args[i] == "--frames" && i + 1 < args.size()) {
      if (!qltool::args::number(args[++i], 0, 65535, &frames)) return qlUsage("fx");
    } else if (args[i] == "--snapshot" && i + 1 < args.size()) {
      snapshot = args[++i];
    } else if (args[i] == "--size" && i + 1 < args.size()) {
      if (!qltool::args::numbers(args[++i], 2, 1, 1024, &size)) return qlUsage("fx");
    } else if (args[i] == "--pixel" && i + 1 < args.size()) {
      if (!qltool::args::numbers(args[++i], 2, 0, 1023, &v)) return qlUsage("fx");
      pixels.emplace_back(static_cast<int>(v[0]), static_cast<int>(v[1]));
    } else {
      return qlUsage("fx");
    }
  }
  const int w = static_cast<int>(size[0]), h = static_cast<int>(size[1]);
  // Checked only after all options are read, since --size may follow --pixel.
  for (auto [x, y] : pixels)
    if (x >= w || y >= h) return qlUsage("fx");

  WORD status = 0;
  HGLOBAL info = ORVAQLNFXPARSESTRING(text.c_str(), &status);
  if (!info) {
    std::fprintf(stderr, "qltool fx: '%s' names no effect (status %u)\n", text.c_str(), status);
    return 1;
  }
  // The early returns all lie above this line. From here on every path must reach the end of the
  // function, where the hooks are removed and the drawing objects freed.
  PlatformSetTickSource(clockTicks);
  PlatformSetWaitHook(clockWait);
  ql::platform::gdi::Surface canvas(w, h, kOldPixel);
  g_canvasDC = ql::platform::gdi::CreateSurfaceDC(&canvas, POINT{0, 0}, RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)});
  HDC screen = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  HDC src = CreateCompatibleDC(screen);
  HBITMAP picture = CreateCompatibleBitmap(screen, w, h);
  HGDIOBJ old = SelectObject(src, picture);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(src, x, y, newColour(x, y, w, h));

  ORVAQLNFXSETDCREQCALLBACK(info, canvasDC, 0);
  ORVAQLNFXSETDCRELCALLBACK(info, canvasRelease, 0);
  ORVAQLNFXSETNOTIFYCALLBACK(info, noticed, 0, FXN_DONE | FXN_ERROR | FXN_PLAINCOPY);
  ORVAQLNFXSETNOTIFY(info, 1);
  // Run from the timer so that frames can be counted; a text's "wait" has
  // no say here.
  ORVAQLNFXSETASYNC(info, 1);
  int rc = 0;
  DWORD drawn = 0, left = 0;
  if (!ORVAQLNFXCREATE(g_canvasDC, 0, 0, w, h, src, 0, 0, SRCCOPY, info)) {
    std::printf("plain copy\n");
  } else {
    // No message loop runs here, so the timer procedure is called by hand after each 1 ms step.
    // The frame count is tested before the step, so the run stops as soon as it reaches the
    // --frames value. The guard ends a run that never reports its end.
    for (int guard = 0; guard < 10000000 && !g_done; ++guard) {
      ORVAQLNFXSTATUS(info, 2, &drawn);
      if (frames >= 0 && drawn >= static_cast<DWORD>(frames)) break;
      g_clock += 1;
      LPFXTIMERPROC(0, WM_TIMER, 0, g_clock);
    }
    // Read again because the last timer call may have drawn a frame after the count was taken in
    // the loop.
    ORVAQLNFXSTATUS(info, 2, &drawn);
    ORVAQLNFXSTATUS(info, 4, &left);
    std::printf("frames %u left %u done %d\n", drawn, left, g_done ? 1 : 0);
  }
  // With --frames the effect may stop midway, so it is dropped while its canvas DC and source
  // bitmap still exist.
  ORVAQLNFXDESTROYINFO(info);
  ORVAQLNFXCLEARTASK(1);
  for (auto [x, y] : pixels) {
    uint32_t p = canvas.at(x, y);
    // Canvas pixels hold red in bits 16 to 23, the reverse of COLORREF: 0x00FF0000 prints as
    // 255,0,0.
    std::printf("%d,%d %u,%u,%u\n", x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  if (!snapshot.empty() && !ql::platform::gdi::SavePng(canvas, snapshot)) {
    std::fprintf(stderr, "qltool fx: cannot write %s\n", snapshot.c_str());
    rc = 1;
  }
  // The bitmap must leave the DC before it can be deleted.
  SelectObject(src, old);
  DeleteObject(picture);
  DeleteDC(src);
  DeleteDC(screen);
  ql::platform::gdi::ReleaseSurfaceDC(g_canvasDC);
  PlatformSetWaitHook(nullptr);
  PlatformSetTickSource(nullptr);
  return rc;
}

int cmdFx(const QlArgs& args) {
  if (args.empty()) return qlUsage("fx");
  if (args[0] == "parse") return cmdFxParse(args);
  if (args[0] == "run") return cmdFxRun(args);
  return qlUsage("fx");
}

QlCommand fx{"fx",
             "fx parse TEXT... | fx run TEXT... [--frames N] [--size W,H] [--pixel X,Y]... [--snapshot OUT.png]"
             "  transition effect texts and effects on a test canvas",
             cmdFx};

}  // namespace
