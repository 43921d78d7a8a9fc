// qltool user: the window layer on show. `user demo` opens a captioned (and
// optionally maximised) window with a child pad that marks every click
// (black, double clicks red) and every typed character, and reports them and
// the frame's size changes on standard output.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/windows.h"


// cmd_user_dialog.cpp
int qlUserDialog(const QlArgs& args);

namespace {

// A click in the pad, in client coordinates. padProc keeps these in g_marks so that WM_PAINT can
// draw the earlier clicks again.
struct Mark {
  int x, y;
  bool dbl;
};
std::vector<Mark> g_marks;
std::string g_typed;
// A negative count means no limit. Single and double click messages both lower a positive count,
// so a double click that arrives as a press followed by WM_LBUTTONDBLCLK uses up two.
int g_clicksLeft = -1;

// FillRect leaves out the right and bottom edges, so -3 and +4 give a 7 by 7 square centred on the
// click: x 10 fills columns 7 to 13.
void drawMark(HDC dc, const Mark& m) {
  RECT r{static_cast<int16_t>(m.x - 3), static_cast<int16_t>(m.y - 3), static_cast<int16_t>(m.x + 4),
         static_cast<int16_t>(m.y + 4)};
  HBRUSH b = CreateSolidBrush(m.dbl ? RGB(255, 0, 0) : RGB(0, 0, 0));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// Fills the strip before drawing the whole string again, so repeated calls do not print over old
// text. The transparent mode lets the grey show behind the letters.
void drawTyped(HDC dc, HWND pad) {
  RECT cr;
  GetClientRect(pad, &cr);
  RECT line{4, static_cast<int16_t>(cr.bottom - 24), static_cast<int16_t>(cr.right - 4), static_cast<int16_t>(cr.bottom - 4)};
  FillRect(dc, &line, static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  TextOut(dc, 8, cr.bottom - 22, g_typed.c_str(), static_cast<int>(g_typed.size()));
}

// Input is recorded first and then drawn at once through GetDC, without waiting for a repaint;
// WM_PAINT rebuilds the same picture from g_marks and g_typed.
LRESULT padProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
      // The casts restore the sign of the packed coordinates: 0xFFFB becomes -5, not 65531.
      Mark m{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam)), msg == WM_LBUTTONDBLCLK};
      g_marks.push_back(m);
      std::printf("%s %d %d\n", m.dbl ? "dblclick" : "click", m.x, m.y);
      // Flushed on each event because stdout is usually buffered in blocks when it goes to a pipe,
      // and a reader there would otherwise see the line late.
      std::fflush(stdout);
      SetFocus(hwnd);
      HDC dc = GetDC(hwnd);
      drawMark(dc, m);
      ReleaseDC(hwnd, dc);
      if (g_clicksLeft > 0 && --g_clicksLeft == 0) PostQuitMessage(0);
      return 0;
    }
    case WM_CHAR: {
      g_typed += static_cast<char>(wParam);
      std::printf("char %u\n", wParam);
      std::fflush(stdout);
      HDC dc = GetDC(hwnd);
      drawTyped(dc, hwnd);
      ReleaseDC(hwnd, dc);
      return 0;
    }
    case WM_PAINT: {
      PAINTSTRUCT ps;
      // BeginPaint also validates the update region; without it the window would keep receiving
      // WM_PAINT.
      HDC dc = BeginPaint(hwnd, &ps);
      for (const Mark& m : g_marks) drawMark(dc, m);
      drawTyped(dc, hwnd);
      EndPaint(hwnd, &ps);
      return 0;
    }
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

LRESULT frameProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_SIZE: {
      // The pad has child id 1. A WM_SIZE that comes before the pad is created finds no window,
      // hence the check.
      HWND pad = GetDlgItem(hwnd, 1);
      if (pad) MoveWindow(pad, 10, 10, LOWORD(lParam) - 20, HIWORD(lParam) - 20, TRUE);
      std::printf("size %u %u\n", LOWORD(lParam), HIWORD(lParam));
      std::fflush(stdout);
      return 0;
    }
    // Ends the message loop but leaves the frame open, so a snapshot after a timeout still shows
    // it.
    case WM_TIMER:
      PostQuitMessage(0);
      return 0;
    case WM_DESTROY:
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// The order matters: the display is opened before any window call, both classes are registered
// before their windows are created, and the snapshot is taken before the frame is destroyed.
int demo(const QlArgs& args) {
  std::string display, input, snapshot, caption = "Quillon window demo";
  bool maximize = false;
  long timeout = 0;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool more = i + 1 < args.size();
    if (a == "--display" && more) display = args[++i];
    else if (a == "--input" && more) input = args[++i];
    else if (a == "--snapshot" && more) snapshot = args[++i];
    else if (a == "--clicks" && more) g_clicksLeft = std::atoi(args[++i].c_str());
    else if (a == "--timeout" && more) timeout = std::atol(args[++i].c_str());
    else if (a == "--caption" && more) caption = args[++i];
    else if (a == "--maximize") maximize = true;
    else return qlUsage("user");
  }
  if (!PlatformInitDisplay(display.empty() ? nullptr : display.c_str(), 640, 480)) {
    std::fprintf(stderr, "qltool user: cannot open the display '%s'\n", display.c_str());
    return 1;
  }
  WNDCLASS wc{};
  wc.lpfnWndProc = frameProc;
  // A system colour used as a class background is passed as its index plus one, so that index 0 is
  // not taken for "no brush".
  wc.hbrBackground = COLOR_APPWORKSPACE + 1;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = "QlDemoFrame";
  RegisterClass(&wc);
  // The structure is reused, and only the pad's class gets CS_DBLCLKS; without that style a second
  // quick click would come as another WM_LBUTTONDOWN.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = padProc;
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.hCursor = LoadCursor(0, IDC_CROSS);
  wc.lpszClassName = "QlDemoPad";
  RegisterClass(&wc);
  HWND frame = CreateWindow("QlDemoFrame", caption.c_str(), WS_OVERLAPPEDWINDOW, 40, 30, 480, 360, 0, 0, 0, nullptr);
  // The 10 by 10 size is provisional; the pad is fitted below, once the frame's client area is
  // known.
  HWND pad = CreateWindow("QlDemoPad", "", WS_CHILD | WS_VISIBLE | WS_BORDER, 0, 0, 10, 10, frame, 1, 0, nullptr);
  if (!frame || !pad) {
    std::fprintf(stderr, "qltool user: cannot create the demo windows\n");
    return 1;
  }
  RECT cr;
  GetClientRect(frame, &cr);
  MoveWindow(pad, 10, 10, cr.right - 20, cr.bottom - 20, TRUE);
  ShowWindow(frame, maximize ? SW_SHOWMAXIMIZED : SW_SHOW);
  UpdateWindow(frame);
  SetFocus(pad);
  POINT origin{0, 0};
  // Prints where the pad's client area starts on the screen, which lets screen positions be worked
  // out from pad positions.
  ClientToScreen(pad, &origin);
  std::printf("pad %d %d\n", origin.x, origin.y);
  std::fflush(stdout);
  if (timeout > 0) SetTimer(frame, 1, static_cast<UINT>(timeout), nullptr);
  if (!input.empty()) {
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qltool user: cannot read %s\n", input.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    char err[160];
    if (!PlatformLoadInputScript(ss.str().c_str(), err, sizeof err)) {
      std::fprintf(stderr, "qltool user: %s: %s\n", input.c_str(), err);
      return 1;
    }
  }
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Paint whatever is still pending before the snapshot.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    // A quit message still in the queue must not end this loop, or paint messages behind it would
    // be missed.
    if (m.message == WM_QUIT) continue;
    DispatchMessage(&m);
  }
  int rc = 0;
  if (!snapshot.empty() && !PlatformSaveScreen(0, snapshot.c_str())) {
    std::fprintf(stderr, "qltool user: cannot write %s\n", snapshot.c_str());
    rc = 1;
  }
  // Closing the frame by hand also ends the loop, through WM_DESTROY, and then there is no window
  // left to destroy.
  if (IsWindow(frame)) DestroyWindow(frame);
  PlatformShutdownDisplay();
  return rc;
}

// The subcommand word is cut off, so both handlers find their options from index 0.
int cmdUser(const QlArgs& args) {
  if (!args.empty() && args[0] == "dialog") return qlUserDialog(QlArgs(args.begin() + 1, args.end()));
  if (args.empty() || args[0] != "demo") return qlUsage("user");
  return demo(QlArgs(args.begin() + 1, args.end()));
}

QlCommand user{"user",
               "user demo [--display headless|sdl] [--input SCRIPT] [--snapshot OUT.png] [--clicks N] [--timeout MS]\n"
               "          [--caption TEXT] [--maximize]\n"
               "                               a window with a child that marks clicks and typing\n"
               "  user dialog TEMPLATE [--name NAME] [--display headless|sdl] [--input SCRIPT] [--snapshot OUT.png]\n"
               "              [--timeout MS]   runs a dialog answered from the script; prints result and values",
               cmdUser};
}  // namespace
