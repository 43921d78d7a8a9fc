// qltool bmpbtn: the bitmap button control on show.
//   bmpbtn looks  draws the up, down and disabled looks of a button side by
//                 side on a canvas, writes it as a PNG and prints pixels;
//   bmpbtn press  puts a button in a window, runs an input script through the
//                 display and prints every notification its parent gets.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/surface.h"
#include "platform/windows.h"
#include "ql30utl/bmpbtn.h"
#include "ql30utl/libmain.h"

namespace {

constexpr const char* kClass = "QlToolBmpBtn";
constexpr const char* kParentClass = "QlToolBmpBtnParent";
// The same colour fills the picture's margin and is handed to the button with the bitmap, so the
// two must stay equal.
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr int kButtonX = 20, kButtonY = 20, kParentX = 40, kParentY = 40;

// The test picture, 16 x 16 a part: a black-edged square with a blue middle
// on the key colour; part 0 red, part 1 green, part 2 yellow.
HBITMAP makePicture(int parts) {
  static const COLORREF fill[3] = {RGB(255, 0, 0), RGB(0, 160, 0), RGB(255, 255, 0)};
  HDC screen = GetDC(0);
  // Made from the screen DC, not the memory DC: a new memory DC holds a monochrome bitmap, and a
  // bitmap compatible with it would be monochrome too.
  HBITMAP b = screen ? CreateCompatibleBitmap(screen, 16 * parts, 16) : 0;
  HDC dc = screen ? CreateCompatibleDC(screen) : 0;
  if (screen) ReleaseDC(0, screen);
  if (!b || !dc) {
    if (b) DeleteObject(b);
    if (dc) DeleteDC(dc);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, b);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16 * parts; ++x) {
      // Position within the current part, so every part gets the same shape: x = 18 is column 2 of
      // part 1, on its black edge. The tests below run from the outside in: a two-pixel key
      // margin, the edge at 2 and 13, then the blue middle at 6..9.
      const int px = x % 16;
      COLORREF c = fill[x / 16];
      if (px < 2 || px >= 14 || y < 2 || y >= 14) c = kKey;
      else if (px == 2 || px == 13 || y == 2 || y == 13) c = RGB(0, 0, 0);
      else if (px >= 6 && px < 10 && y >= 6 && y < 10) c = RGB(0, 0, 255);
      SetPixel(dc, x, y, c);
    }
  // The bitmap has to leave this DC before it is returned, since GDI lets a bitmap be selected
  // into only one DC at a time.
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// Counts the parts the flags announce, so that the picture is as wide as the button is told to
// expect. Up and down together give 2, a picture of 32 x 16; no flag at all still gives one part.
// The result is at most 3, the number of fill colours in makePicture.
int partsOf(long flags) {
  int n = ((flags & BBS_HASUP) ? 1 : 0) + ((flags & BBS_HASDOWN) ? 1 : 0) + ((flags & BBS_HASDISABLED) ? 1 : 0);
  return n ? n : 1;
}

const char* codeName(int code) {
  switch (code) {
    case BN_CLICKED: return "BN_CLICKED";
    case BN_DOUBLECLICKED: return "BN_DOUBLECLICKED";
    case BBN_PRESSED: return "BBN_PRESSED";
    case BBN_RELEASED: return "BBN_RELEASED";
    case BBN_REPEAT: return "BBN_REPEAT";
    case BBN_MOUSEMOVE: return "BBN_MOUSEMOVE";
    case BBN_MOUSEENTER: return "BBN_MOUSEENTER";
    case BBN_MOUSELEAVE: return "BBN_MOUSELEAVE";
    default: return "?";
  }
}

// Set by parse for --moves and read by parentProc. It is a global because a window procedure is
// called with no access to the Options.
bool g_moves = false;

// Prints one line for each notification. WM_COMMAND has the 16-bit layout here: the control id is
// in wParam and the notification code in the high word of lParam. Mouse moves are dropped unless
// --moves was given.
LRESULT parentProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) {
    const int code = HIWORD(lParam);
    if (g_moves || code != BBN_MOUSEMOVE) {
      std::printf("%s id=%u\n", codeName(code), static_cast<unsigned>(wParam));
      // Flushed line by line so that a reader on a pipe sees each notification as it happens.
      std::fflush(stdout);
    }
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

// Opens the display and registers both window classes; it has to run before any CreateWindow in
// looks or press. An empty display name is passed on as null.
bool setUp(const std::string& display) {
  if (!PlatformInitDisplay(display.empty() ? nullptr : display.c_str(), 640, 480)) {
    std::fprintf(stderr, "qltool bmpbtn: cannot open the display '%s'\n", display.c_str());
    return false;
  }
  // Windows sends double-click messages only to windows whose class has CS_DBLCLKS; without it a
  // second quick click arrives as a plain button press.
  BTNREGREGBMPBUTTONCLASS(ql::utl::libraryInstance(), kClass, CS_DBLCLKS);
  WNDCLASS wc{};
  wc.lpfnWndProc = parentProc;
  // A class background may be a system colour index plus one in place of a brush handle.
  wc.hbrBackground = COLOR_APPWORKSPACE + 1;
  wc.hCursor = LoadCursor(0, IDC_ARROW);
  wc.lpszClassName = kParentClass;
  RegisterClass(&wc);
  return true;
}

// Settings of both subcommands, with their defaults. A size of 0 gets through parse, but looks and
// press both refuse it with the usage text.
struct Options {
  long style = 0;
  long flags = 0;
  long size = 32;
  std::string display, input, snapshot;
  std::vector<std::pair<int, int>> pixels;
  // The three numbers of --repeat, in the order they are given.
  long first = 0, repeat = 0, whilePressed = 0;
  long timeout = 0;
};

// Reads the options of either subcommand; `press` decides which of them are accepted, so --input
// is an error for looks and --pixel one for press. Returns false at the first bad word, with
// earlier options already stored.
bool parse(const QlArgs& args, bool press, Options* o) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Guards each args[++i] below. An option that lacks its value matches no branch and ends in
    // the final else.
    const bool more = i + 1 < args.size();
    std::vector<long> v;
    if (a == "--style" && more) {
      if (!qltool::args::number(args[++i], 0, 0xFFFF, &o->style)) return false;
    } else if (a == "--flags" && more) {
      if (!qltool::args::number(args[++i], 0, 0xFFFF, &o->flags)) return false;
    } else if (a == "--size" && more) {
      if (!qltool::args::number(args[++i], 0, 200, &o->size)) return false;
    } else if (a == "--display" && more) {
      o->display = args[++i];
    } else if (!press && a == "--snapshot" && more) {
      o->snapshot = args[++i];
    } else if (!press && a == "--pixel" && more) {
      // Only a rough limit, as the canvas size is not known until the button exists; looks checks
      // each pixel against the real canvas.
      if (!qltool::args::numbers(args[++i], 2, 0, 1000, &v)) return false;
      o->pixels.emplace_back(static_cast<int>(v[0]), static_cast<int>(v[1]));
    } else if (press && a == "--input" && more) {
      o->input = args[++i];
    } else if (press && a == "--repeat" && more) {
      if (!qltool::args::numbers(args[++i], 3, 0, 0xFFFF, &v)) return false;
      o->first = v[0];
      o->repeat = v[1];
      o->whilePressed = v[2];
    } else if (press && a == "--moves") {
      g_moves = true;
    } else if (press && a == "--timeout" && more) {
      if (!qltool::args::number(args[++i], 0, 600000, &o->timeout)) return false;
    } else {
      return false;
    }
  }
  return true;
}

HWND makeButton(const Options& o, HWND parent, HBITMAP picture) {
  // Lives on the stack and goes to the window as its creation parameter, so the pointer is good
  // only until CreateWindow returns. The 1 in the menu position is the child's control id.
  BMPBTNBITMAP rec{picture, static_cast<WORD>(o.flags), kKey};
  return CreateWindow(kClass, "", WS_CHILD | WS_VISIBLE | static_cast<DWORD>(o.style), kButtonX, kButtonY,
                      static_cast<int>(o.size), static_cast<int>(o.size), parent, 1, 0, &rec);
}

// The three looks, each drawn the way the button paints it, copied side by
// side onto a canvas with a 4-pixel margin.
int looks(const QlArgs& args) {
  Options o;
  if (!parse(args, false, &o) || o.size == 0) return qlUsage("bmpbtn");
  if (!setUp(o.display)) return 1;
  // Created without WS_VISIBLE: the looks are copied from the button's image, not from the screen.
  HWND parent = CreateWindow(kParentClass, "", WS_POPUP, kParentX, kParentY, 200, 120, 0, 0, 0, nullptr);
  HBITMAP picture = makePicture(partsOf(o.flags));
  // All looks at once, so that they can be copied without showing each.
  HWND button = parent && picture ? makeButton([&] {
    Options all = o;
    all.flags |= BBS_BUILDALL;
    return all;
  }(), parent, picture) : 0;
  ql::utl::BitmapButtonView view;
  if (!button || !ql::utl::bitmapButtonView(button, &view) || !view.cxCell) {
    std::fprintf(stderr, "qltool bmpbtn: the button could not be made\n");
    if (picture) DeleteObject(picture);
    return 1;
  }
  // Three cells with a 4-pixel gap before, between and after them: a cell of 32 gives a canvas of
  // 112 x 40.
  const int cell = view.cxCell, w = 4 + 3 * (cell + 4), h = cell + 8;
  ql::platform::gdi::Surface canvas(w, h, 0x00008080);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&canvas, POINT{0, 0}, RECT{0, 0, static_cast<int16_t>(w), static_cast<int16_t>(h)});
  HDC mem = dc ? CreateCompatibleDC(dc) : 0;
  HGDIOBJ old = mem ? SelectObject(mem, view.image) : 0;
  if (!old) {
    std::fprintf(stderr, "qltool bmpbtn: the looks could not be drawn\n");
    return 1;
  }
  // With a cell of 32 the looks land at x = 4, 40 and 76, taken from x = 0, 32 and 64 of the
  // image.
  for (int i = 0; i < 3; ++i) BitBlt(dc, 4 + i * (cell + 4), 4, cell, view.cyCell, mem, i * cell, 0, SRCCOPY);
  SelectObject(mem, old);
  DeleteDC(mem);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  // The image came from the button, so the window stays until the copying is done and the image is
  // out of the memory DC.
  DestroyWindow(parent);
  DeleteObject(picture);
  int rc = 0;
  for (auto [x, y] : o.pixels) {
    // A pixel off the canvas is reported and makes the exit code 1, but the others are still
    // printed. Negative values were already refused by parse.
    if (x >= w || y >= h) {
      std::fprintf(stderr, "qltool bmpbtn: pixel %d,%d is off the %dx%d canvas\n", x, y, w, h);
      rc = 1;
      continue;
    }
    // Surface pixels are 0x00RRGGBB, the reverse of a COLORREF: the bare canvas, 0x00008080,
    // prints as 0,128,128.
    uint32_t p = canvas.at(x, y);
    std::printf("%d,%d %u,%u,%u\n", x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  if (!o.snapshot.empty() && !ql::platform::gdi::SavePng(canvas, o.snapshot)) {
    std::fprintf(stderr, "qltool bmpbtn: cannot write %s\n", o.snapshot.c_str());
    rc = 1;
  }
  PlatformShutdownDisplay();
  return rc;
}

// Builds the script used without --input, in screen coordinates. For size 32 the button starts at
// 60,60: the pointer goes from 210,120 to the middle at 76,76 for a full click, then presses again
// at 77,76, is dragged out to 132,76 and released there, and returns to 210,120.
std::string defaultScript(int size) {
  auto pt = [](int x, int y) { return std::to_string(x) + " " + std::to_string(y) + "\n"; };
  const int x = kParentX + kButtonX, y = kParentY + kButtonY, mid = size / 2;
  return "move " + pt(x + 150, y + 60) + "wait 20\nmove " + pt(x + mid, y + mid) + "wait 20\ndown\nwait 20\nup\n" +
         "wait 600\nmove " + pt(x + mid + 1, y + mid) + "wait 20\ndown\nwait 20\nmove " + pt(x + size + 40, y + mid) +
         "wait 20\nup\nwait 20\nmove " + pt(x + 150, y + 60) + "wait 20\n";
}

int press(const QlArgs& args) {
  Options o;
  if (!parse(args, true, &o) || o.size == 0) return qlUsage("bmpbtn");
  std::string script = defaultScript(static_cast<int>(o.size));
  if (!o.input.empty()) {
    std::ifstream in(o.input, std::ios::binary);
    if (!in) {
      std::fprintf(stderr, "qltool bmpbtn: cannot read %s\n", o.input.c_str());
      return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    script = ss.str();
  }
  // Comes after the script is read, so an unreadable file fails before a display is opened.
  if (!setUp(o.display)) return 1;
  HWND parent = CreateWindow(kParentClass, "", WS_POPUP | WS_VISIBLE, kParentX, kParentY, 200, 120, 0, 0, 0, nullptr);
  HBITMAP picture = makePicture(partsOf(o.flags));
  HWND button = parent && picture ? makeButton(o, parent, picture) : 0;
  if (!button) {
    std::fprintf(stderr, "qltool bmpbtn: the button could not be made\n");
    return 1;
  }
  // wParam takes the lowest bit of the third number; lParam holds the first delay in its low word
  // and the interval in its high word. --repeat 400,100,1 sends 1 with 400 and 100. Without the
  // option the message still goes out, with zeros.
  SendMessage(button, BBM_SETREPEAT, static_cast<WPARAM>(o.whilePressed & 1),
              MAKELONG(static_cast<WORD>(o.first), static_cast<WORD>(o.repeat)));
  UpdateWindow(parent);
  SetFocus(button);
  std::printf("button %d %d %ld %ld\n", kParentX + kButtonX, kParentY + kButtonY, o.size, o.size);
  std::fflush(stdout);
  char err[160];
  // Loaded only once the button exists, has the focus and its position has been printed, so the
  // input finds it ready and the "button" line comes before the notifications the script causes.
  if (!PlatformLoadInputScript(script.c_str(), err, sizeof err)) {
    std::fprintf(stderr, "qltool bmpbtn: %s: %s\n", o.input.empty() ? "script" : o.input.c_str(), err);
    return 1;
  }
  // A timer without a window posts WM_TIMER with a null hwnd, which is how the loop below tells
  // the timeout from a timer that belongs to a window. Zero sets no limit.
  if (o.timeout > 0) SetTimer(0, 1, static_cast<UINT>(o.timeout), nullptr);
  MSG m;
  // Ends on WM_QUIT, for which GetMessage returns 0, or on the timeout.
  while (GetMessage(&m, 0, 0, 0)) {
    if (m.message == WM_TIMER && !m.hwnd) break;
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  // Delivers what is still queued when the loop ends, so that late notifications are printed
  // before the final state is read.
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    if (m.message == WM_QUIT) continue;
    DispatchMessage(&m);
  }
  // Has to be asked before the window is destroyed; any non-zero state prints as 1.
  std::printf("checked %d\n", SendMessage(button, BM_GETCHECK, 0, 0) ? 1 : 0);
  // Destroys the button along with its parent, so the picture is deleted only after the control
  // that was given it is gone.
  DestroyWindow(parent);
  DeleteObject(picture);
  PlatformShutdownDisplay();
  return 0;
}

// Drops the subcommand word, so that parse sees nothing but options.
int cmdBmpbtn(const QlArgs& args) {
  if (args.empty()) return qlUsage("bmpbtn");
  const QlArgs rest(args.begin() + 1, args.end());
  if (args[0] == "looks") return looks(rest);
  if (args[0] == "press") return press(rest);
  return qlUsage("bmpbtn");
}

QlCommand bmpbtn{"bmpbtn",
                 "bmpbtn looks [--style N] [--flags N] [--size PX] [--pixel X,Y]... [--snapshot OUT.png]\n"
                 "                               the up, down and disabled looks of a bitmap button side by side\n"
                 "  bmpbtn press [--style N] [--flags N] [--size PX] [--repeat FIRST,EVERY,WHILEPRESSED] [--moves]\n"
                 "               [--input SCRIPT] [--display headless|sdl] [--timeout MS]\n"
                 "                               a button in a window driven by an input script; prints what its"
                 " parent is told",
                 cmdBmpbtn};

}  // namespace
