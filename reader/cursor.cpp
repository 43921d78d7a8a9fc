// Pointer cursors: numbers to cursors, each window's cursor, the busy cursor
// with its nesting count, the cursor of a tracking code, and the caret.
//
// Invariants: a window's hCursor is the cursor of its wCursorNumber, or of
// its cursor setting (wCursorSpec) while it has a custom cursor; book cursors are destroyed when
// replaced, system and program cursors never are (they are shared). While
// the busy count is above zero only busy-cursor changes are shown.
#include "reader/cursor.h"
#include "reader/raise.h"

#include <array>
#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "ql30utl/units.h"
#include "script/executor.h"

namespace ql::reader {

namespace {

CURSORSERVICES g_services;

struct Busy {
  int count = 0;
  HCURSOR cursor = static_cast<HCURSOR>(0xFFFF);  // none yet
} g_busy;
unsigned g_shows = 0;

// Copied book-cursor references by handle (above the last cursor number),
// and the cursors loaded from books (destroyed when replaced).
std::map<WORD, std::array<BYTE, kBookCursorRefSize>> g_bookRefs;
WORD g_nextRef = 0x100;
std::set<HCURSOR> g_bookCursors;

// Numbers 2 to 12: system cursors.
constexpr WORD kSystemCursors[] = {32512, 32513, 32514, 32515, 32516, 32640,
                                   32641, 32642, 32643, 32644, 32645};
constexpr WORD kFirstSystem = 2;
constexpr WORD kNoNumber = 0xFFFF;  // a window's cursor number that matches none
// Numbers 13 to 44: the program's cursors.
constexpr WORD kProgramCursors[] = {106, 108, 103, 104, 105, 109, 107, 101, 115, 116, 117,
                                    118, 119, 120, 114, 113, 122, 124, 126, 128, 121, 123,
                                    125, 127, 110, 111, 129, 130, 131, 132, 133, 136};
static_assert(sizeof kProgramCursors / sizeof kProgramCursors[0] == CURSOR_LASTNUMBER - CURSOR_FIRSTPROGRAM + 1);

// Tracking codes to cursor numbers; kWithControl and kToolCursor are decided
// when asked.
constexpr WORD kWithControl = 0xFFFE, kToolCursor = 0xFFFF;
constexpr struct {
  WORD from, to, number;
} kTrackCodes[] = {
    {0, 0, CURSOR_PREVIOUS}, {90, 90, 3},     {91, 91, 16},     {100, 100, CURSOR_ARROW},
    {1024, 1024, kWithControl}, {1025, 1027, 21}, {1028, 1032, kToolCursor}, {1033, 1033, 16},
    {1034, 1035, 21}, {1037, 1041, kToolCursor}, {1042, 1043, 21}, {1045, 1049, 21},
};
constexpr WORD kControlCursor = 18, kPlainCursor = 17;
constexpr WORD kToolCursors[] = {21, 28, 27, 21, 22, 23, 24, 25, 26};  // tools 1 to 9

void raise(WORD code, DWORD arg) {
  if (PLCONTEXT* ctx = script::runtimeContext()) {
    ql::reader::raiseError(ctx, 2, code, arg);
  }
}

void clearError() {
  if (PLCONTEXT* ctx = script::runtimeContext())
    if (ctx->err.wClass) CDBRESETPLERR(ctx);
}

HCURSOR arrow() { return LoadCursor(0, IDC_ARROW); }

// The program's module, whose resources hold cursors 101 to 137.
HINSTANCE programModule() {
  return g_services.hModule ? g_services.hModule : GetModuleHandle("QL30RUN");
}

// Shows a cursor when it is not shown yet; the pointer is then moved to
// where it is, so that the window under it is asked for its cursor again.
void show(HCURSOR c) {
  if (GetCursor() == c) return;
  SetCursor(c);
  ++g_shows;
  POINT p;
  GetCursorPos(&p);
  SetCursorPos(p.x, p.y);
}

void replaceHandle(TRACKWINDOW* w, HCURSOR h) {
  HCURSOR old = w->hCursor;
  w->hCursor = h;
  if (old && old != h && g_bookCursors.erase(old)) DestroyCursor(old);
}

void freeCursorSetting(TRACKWINDOW* w) {
  if (w->wCursorSpec > CURSOR_LASTNUMBER) g_bookRefs.erase(w->wCursorSpec);
  w->wCursorSpec = CURSOR_PREVIOUS;
}

// Whether a change of the window's cursor is seen now: the pointer is over
// the window, or the window holds the capture.
bool pointerOver(const TRACKWINDOW* w) {
  if (!w->hwnd) return false;
  if (GetCapture() == w->hwnd) return true;
  POINT p;
  GetCursorPos(&p);
  return WindowFromPoint(p) == w->hwnd;
}

template <class F>
void forEachWindow(F&& f) {
  const TRACKSERVICES& t = trackServices();
  if (!t.windows) return;
  TRACKWINDOW* list[64];
  unsigned n = t.windows(list, 64);
  for (unsigned i = 0; i < n && i < 64; ++i)
    if (list[i]) f(list[i]);
}

WORD modeCursor(const TRACKWINDOW* w) {
  return CURSORFORTRACKCODE(w->wTrackMode == TRACKMODE_READER ? TRACKMODE_READER : TRACKMODE_AUTHOR);
}

}  // namespace

CURSORSERVICES setCursorServices(const CURSORSERVICES& services) {
  CURSORSERVICES old = g_services;
  g_services = services;
  return old;
}

unsigned cursorShows() { return g_shows; }
int busyCount() { return g_busy.count; }
HCURSOR busyCursor() { return g_busy.cursor; }

void resetCursors() {
  g_busy = Busy{};
  g_shows = 0;
  g_bookRefs.clear();
  g_nextRef = 0x100;
  for (HCURSOR c : g_bookCursors) DestroyCursor(c);
  g_bookCursors.clear();
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

HCURSOR CURSORFROMNUMBER(TRACKWINDOW* w, WORD number) {
  HCURSOR h = 0;
  if (number == CURSOR_NONE) return 0;
  if (number == CURSOR_PREVIOUS) return w ? w->hCursor : 0;
  if (number < CURSOR_FIRSTPROGRAM) {
    // The I-beam would be the pen cursor with pen support, which Linux lacks.
    h = LoadCursor(0, MAKEINTRESOURCE(kSystemCursors[number - kFirstSystem]));
  } else if (number <= CURSOR_LASTNUMBER) {
    WORD id = kProgramCursors[number - CURSOR_FIRSTPROGRAM];
    HINSTANCE module = programModule();
    h = module ? LoadCursor(module, MAKEINTRESOURCE(id)) : 0;
  } else {
    auto it = g_bookRefs.find(number);
    if (it == g_bookRefs.end()) {
      raise(CURSORERR_NUMBER, number);
      return 0;
    }
    h = g_services.loadBookCursor ? g_services.loadBookCursor(it->second.data()) : 0;
    if (h) g_bookCursors.insert(h);
  }
  if (!h) raise(CURSORERR_LOAD, number);
  return h;
}

void CURSORSETNUMBER(TRACKWINDOW* w, WORD number) {
  if (!w || number == w->wCursorNumber) return;
  if (!w->fCustomCursor) {
    HCURSOR h = CURSORFROMNUMBER(w, number);
    clearError();
    replaceHandle(w, h);
  }
  w->wCursorNumber = number;
  if (pointerOver(w)) CURSORSHOWFOR(w);
}

void CURSORPOINTERSTEP(TRACKWINDOW* w, WORD number) {
  if (w && !w->fCustomCursor) CURSORSETNUMBER(w, number);
}

void CURSORSETALL(WORD number) {
  forEachWindow([number](TRACKWINDOW* w) {
    freeCursorSetting(w);
    w->wCursorSpec = number;
    w->fCustomCursor = number != CURSOR_PREVIOUS;
    if (w->fCustomCursor) {
      replaceHandle(w, CURSORFROMNUMBER(w, number));
      w->wCursorNumber = number;
    } else {
      w->wCursorNumber = kNoNumber;  // the mode's cursor is loaded again
      CURSORSETNUMBER(w, modeCursor(w));
    }
    if (pointerOver(w)) CURSORSHOWFOR(w);
  });
}

void CURSORSETALLRES(const BYTE* resourceRef) {
  if (!resourceRef) return;
  forEachWindow([resourceRef](TRACKWINDOW* w) {
    freeCursorSetting(w);
    WORD handle = g_nextRef++;
    if (g_nextRef <= CURSOR_LASTNUMBER) g_nextRef = 0x100;
    std::array<BYTE, kBookCursorRefSize> copy{};
    std::memcpy(copy.data(), resourceRef, kBookCursorRefSize);
    g_bookRefs[handle] = copy;
    w->wCursorSpec = handle;
    w->fCustomCursor = 1;
    replaceHandle(w, CURSORFROMNUMBER(w, handle));
    w->wCursorNumber = handle;
    if (pointerOver(w)) CURSORSHOWFOR(w);
  });
}

void CURSORSHOWFOR(TRACKWINDOW* w) {
  if (g_busy.count > 0) return;  // kept, shown when the busy cursor goes
  show(w && w->hCursor ? w->hCursor : arrow());
}

HCURSOR BUSYCURSORBEGIN(HCURSOR cursor) {
  HCURSOR previous = g_busy.cursor;
  if (cursor != g_busy.cursor) show(cursor);
  g_busy.cursor = cursor;
  ++g_busy.count;
  return previous;
}

HCURSOR BUSYCURSOREND(HCURSOR cursor) {
  HCURSOR previous = g_busy.cursor;
  g_busy.cursor = cursor;
  if (g_busy.count > 0) --g_busy.count;
  if (g_busy.count > 0) {
    if (cursor != previous) show(cursor);
  } else {
    const TRACKSERVICES& t = trackServices();
    TRACKWINDOW* cur = t.current ? t.current() : nullptr;
    show(cur && cur->hCursor ? cur->hCursor : arrow());
  }
  return previous;
}

void BUSYCURSORCHANGE(HCURSOR cursor) {
  if (g_busy.count > 0 && cursor != g_busy.cursor) show(cursor);
  g_busy.cursor = cursor;
}

WORD CURSORFORTRACKCODE(WORD code) {
  for (const auto& e : kTrackCodes) {
    if (code < e.from || code > e.to) continue;
    if (e.number == kWithControl) return GetKeyState(VK_CONTROL) < 0 ? kControlCursor : kPlainCursor;
    if (e.number != kToolCursor) return e.number;
    WORD tool = g_services.currentTool ? g_services.currentTool() : 0;
    if (tool >= 1 && tool <= sizeof kToolCursors / sizeof kToolCursors[0]) return kToolCursors[tool - 1];
    break;
  }
  // A code or tool this table does not know is our own inconsistency, but
  // not worth losing the user's work over: the arrow, and a note.
  std::fprintf(stderr, "quillon: no cursor for tracking code %u\n", code);
  return CURSOR_ARROW;
}

void CARETUPDATE(TRACKWINDOW* w, SHORT x, SHORT y, SHORT width, SHORT height) {
  if (!w || !IsWindow(w->hwnd)) return;
  POINT page{x, y};
  POINT client = PAGETOCLIENT(page, w->xScroll, w->yScroll, static_cast<SHORT>(w->wZoom ? w->wZoom : 1));
  if (w->fCaretShown && w->ptCaretPage.x == x && w->ptCaretPage.y == y) {
    SetCaretPos(client.x, client.y);
    w->ptCaretClient = client;
    return;
  }
  if (w->fCaretShown) {
    DestroyCaret();
    w->fCaretShown = 0;
  }
  if (!width || !height || (g_services.authoring && g_services.authoring(w))) return;
  CreateCaret(w->hwnd, 0, PXTTOCXT(width), PYTTOCYT(height));
  SetCaretPos(client.x, client.y);
  ShowCaret(w->hwnd);
  w->fCaretShown = 1;
  w->ptCaretPage = page;
  w->ptCaretClient = client;
}

}  // extern "C"
