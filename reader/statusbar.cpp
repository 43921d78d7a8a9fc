// The status bar's state, layout and texts, and the routines the rest of
// the reader calls (show, texts, options, the page number). The window
// procedure, painting and the page-number entry are in statusbar_wnd.cpp.
//
// Invariant: g_bars holds one state per viewer record named so far; the
// state's window, when made, is a child of the viewer's frame with id
// kStatusBarId.
#include "reader/statusbar_internal.h"

#include <cstdio>
#include <map>

#include "ql30utl/strmgr.h"
#include "reader/viewer.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace ql::reader {

namespace {

constexpr WORD kIdBackground = 5035, kIdOf = 5039;
constexpr int kButtonWidth = 20;
constexpr int kTextLeft = 6;
constexpr int kTextGap = 12;
constexpr int kPaneTop = 2, kPaneHeight = 15;

// Keyed by the record's address. A std::map node stays put when others are added, so a BarState*
// from barOf remains valid until STATUSBARFORGET erases that entry.
std::map<const VIEWERREC*, BarState> g_bars;

std::string loaded(WORD id, const char* fallback) {
  char buf[128] = {};
  if (LOADRESSTR(static_cast<SHORT>(id), buf, sizeof buf) && buf[0]) return buf;
  return fallback;
}

RECT rectOf(int x, int y, int w, int h) {
  auto c = [](int n) { return static_cast<int16_t>(n); };
  return RECT{c(x), c(y), c(x + w), c(y + h)};
}

}  // namespace

BarState* barOf(const VIEWERREC* v, bool make) {
  if (!v) return nullptr;
  auto it = g_bars.find(v);
  if (it != g_bars.end()) return &it->second;
  if (!make) return nullptr;
  return &g_bars[v];
}

BarState* barOfWindow(HWND hwnd, VIEWERREC** viewer) {
  // States without a window hold 0 in hwnd; testing the handle itself keeps a null one from
  // matching them.
  for (auto& [v, b] : g_bars)
    if (b.hwnd == hwnd && hwnd) {
      if (viewer) *viewer = const_cast<VIEWERREC*>(v);
      return &b;
    }
  return nullptr;
}

// Panes start hidden, and one that no branch here sets stays so. With all options on, a width of
// 400, a page pane of 60 and a position pane of 70, next is 380..400, page 320..380, previous
// 300..320, position 226..296 and text 6..214.
PaneLayout layoutPanes(const PaneInputs& in) {
  PaneLayout p;
  const int h = kStatusBarHeight;
  int right = in.width;
  // The bar's width and the options play no part here. A label of 90 stands at 6..96, the field at
  // 100..148 and the buttons at 152..192.
  if (in.entry) {
    // The entry: the label, the field and its OK/Cancel buttons after it.
    int x = kTextLeft;
    p[PANE_LABEL] = {true, false, rectOf(x, kPaneTop, in.labelWidth, kPaneHeight)};
    x += in.labelWidth + 4;
    p[PANE_ENTRY] = {true, false, rectOf(x, kPaneTop, 48, kPaneHeight)};
    x += 48 + 4;
    p[PANE_ENTRYBUTTONS] = {true, false, rectOf(x, -1, 2 * kButtonWidth, h)};
    return p;
  }
  if (in.buttons) {
    right -= kButtonWidth;
    p[PANE_NEXT] = {true, false, rectOf(right, -1, kButtonWidth, h)};
  }
  // `right` is the left edge of what is already placed, so the order of these blocks is the order
  // on screen. Without the page pane the two buttons touch.
  if (in.page) {
    right -= in.pageWidth;
    p[PANE_PAGE] = {true, false, rectOf(right, 0, in.pageWidth, h)};
  }
  if (in.buttons) {
    right -= kButtonWidth;
    p[PANE_PREV] = {true, false, rectOf(right, -1, kButtonWidth, h)};
  }
  if (in.position) {
    right -= in.positionWidth + 4;
    p[PANE_POSITION] = {true, true, rectOf(right, kPaneTop, in.positionWidth, kPaneHeight)};
  }
  // A narrow bar can leave no room; the clamp then gives an empty pane rather than one whose right
  // edge lies left of its left edge.
  int textRight = right - kTextGap;
  if (textRight < kTextLeft) textRight = kTextLeft;
  p[PANE_TEXT] = {true, true, rectOf(kTextLeft, kPaneTop, textRight - kTextLeft, kPaneHeight)};
  return p;
}

std::string pageText(DWORD page, DWORD count, bool background) {
  if (background) return loaded(kIdBackground, "Arri\xE8re-plan");
  char buf[64];
  std::snprintf(buf, sizeof buf, "%u%s%u", static_cast<unsigned>(page), loaded(kIdOf, " sur ").c_str(),
                static_cast<unsigned>(count));
  return buf;
}

std::string positionText(int x, int y, bool commaDecimal) {
  char buf[32];
  std::snprintf(buf, sizeof buf, commaDecimal ? "%d;%d" : "%d,%d", x, y);
  return buf;
}

// The bar's flag of the level the viewer is shown at. The author level is
// not part of this reader, so every window is shown at the reader level and
// keeps the author level's flag only to hand it back to the book.
WORD& levelFlag(VIEWERREC* v) { return v->fStatusBarReader; }

// Shown by its own style: the frame it stands in may still be hidden (a
// viewer being opened is laid out before it appears).
bool barVisible(const BarState* b) {
  return b->hwnd && (static_cast<DWORD>(GetWindowLong(b->hwnd, GWL_STYLE)) & WS_VISIBLE) != 0;
}

// The brush is deleted before the entry that holds its handle. The window is left alone; from here
// on barOfWindow finds no state for it.
void STATUSBARFORGET(const VIEWERREC* viewer) {
  auto it = g_bars.find(viewer);
  if (it == g_bars.end()) return;
  if (it->second.face) DeleteObject(it->second.face);
  g_bars.erase(it);
}

std::string statusBarText(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  if (!b) return {};
  return b->status[1].empty() ? b->status[0] : b->status[1];
}
std::string statusBarTempText(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  return b && b->fTemp ? b->temp : std::string();
}
std::string statusBarPageText(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  return b ? b->page : std::string();
}
std::string statusBarPosition(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  return b ? b->position : std::string();
}
WORD statusBarEntryMode(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  return b ? b->entryMode : WORD{ENTRY_PAGE};
}
RECT statusBarPane(const VIEWERREC* v, int pane) {
  const BarState* b = barOf(v, false);
  if (!b || pane < 0 || pane >= kPaneCount || !b->panes[pane].shown) return RECT{0, 0, 0, 0};
  return b->panes[pane].rc;
}

// Panes, children and repaint are renewed together, because onClick and STATUSBARINVALIDATE rely
// on the stored rectangles matching what is on screen.
void relayout(VIEWERREC* v, BarState* b) {
  if (!b->hwnd) return;
  RECT r;
  GetClientRect(b->hwnd, &r);
  PaneInputs in;
  in.width = r.right - r.left;
  in.page = b->opt30 != 0;
  in.buttons = b->opt31 != 0;
  in.position = b->opt32 != 0;
  in.entry = b->entryMode == ENTRY_ACTIVE;
  // Two digit widths of room are added to the text, with the width createBar measured as the
  // minimum. A text of 70, a "0" of 6 and a minimum of 46 give a pane of 82.
  in.pageWidth = std::max(textWidth(b->hwnd, b->page) + 2 * textWidth(b->hwnd, "0"), b->minPageWidth);
  in.labelWidth = b->labelWidth;
  in.positionWidth = b->positionWidth;
  b->panes = layoutPanes(in);
  placeChildren(b);
  InvalidateRect(b->hwnd, nullptr, TRUE);
  (void)v;
}

}  // namespace ql::reader

using ql::reader::BarState;
using ql::reader::barOf;

extern "C" {

BOOL STATUSBARSHOW(VIEWERREC* v, BOOL show, BOOL now) {
  BarState* b = barOf(v, true);
  if (!b) return FALSE;
  // Stored before the frame and lock checks, so a postponed or frameless call still leaves the
  // wish for STATUSBARSHOWCURRENT to read.
  ql::reader::levelFlag(v) = show ? 1 : 0;
  if (!v->hwndFrame) return TRUE;
  // While window work is held the frame does it later, through its message.
  if (!now && (ql::reader::shell().fDeferredUpdate || (v->bLockFlags & VLF_LOCKED))) {
    // The pending bit allows one message at a time: show, hide, show while locked posts once, and
    // the flag holds the last wish.
    if (!(v->bLockFlags & VLF_STATUSPENDING)) PostMessage(v->hwndFrame, ql::reader::QLM_UPDATEVIEWER, ql::reader::kUpdateStatusBar, 0);
    v->bLockFlags |= VLF_STATUSPENDING;
    return TRUE;
  }
  if (show && !b->hwnd && !ql::reader::createBar(v, b)) return FALSE;
  if (!b->hwnd) return TRUE;
  const bool was = ql::reader::barVisible(b);
  ShowWindow(b->hwnd, show ? SW_SHOWNA : SW_HIDE);
  v->hwndStatus = b->hwnd;
  // The bar takes height from the frame's client, so the frame is told to lay out again when the
  // visibility has changed.
  if (was != (show != FALSE)) SendMessage(v->hwndFrame, WM_SIZE, 0, 0);
  STATUSBARUPDATEPAGE(v);
  return TRUE;
}

BOOL STATUSBARSHOWCURRENT(VIEWERREC* v, BOOL now) {
  if (!v) return FALSE;
  // Cleared before the call: if the work is still held, STATUSBARSHOW must find the bit off to
  // post again.
  v->bLockFlags &= static_cast<BYTE>(~VLF_STATUSPENDING);
  return STATUSBARSHOW(v, ql::reader::levelFlag(v) != 0, now);
}

BOOL STATUSBARISSHOWN(const VIEWERREC* v) {
  const BarState* b = barOf(v, false);
  return b && ql::reader::barVisible(b);
}

int STATUSBARSETTEXT(VIEWERREC* v, LPCSTR text, int which) {
  BarState* b = barOf(v, true);
  if (!b || which < 0 || which > 1) return 0;
  std::string t = text ? text : "";
  // Cut before the comparison, so an overlong text set twice is recognised as unchanged and causes
  // no repaint.
  if (t.size() > ql::reader::kMaxStatusText) t.resize(ql::reader::kMaxStatusText);
  if (t == b->status[which]) return 0;
  b->status[which] = t;
  STATUSBARINVALIDATE(v, ql::reader::PANE_TEXT);
  return 0;
}

void STATUSBARSETTEMPTEXT(VIEWERREC* v, LPCSTR text) {
  BarState* b = barOf(v, true);
  if (!b) return;
  // Null and an empty string differ: null brings the panes back, while "" leaves fTemp set and the
  // bar is painted without texts.
  b->fTemp = text != nullptr;
  b->temp = text ? text : "";
  if (b->temp.size() > ql::reader::kMaxStatusText) b->temp.resize(ql::reader::kMaxStatusText);
  STATUSBARINVALIDATE(v, -1);
}

void STATUSBARSETPOSITION(VIEWERREC* v, int x, int y) {
  BarState* b = barOf(v, true);
  if (!b || !b->opt32 || b->entryMode == ql::reader::ENTRY_ACTIVE) return;
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  bool comma = false;
  // lpIntl is tested again in case the load left it null. Without it the separator is taken not to
  // be a comma: 120 and 45 give "120,45", against "120;45" with a decimal comma.
  if (ql::reader::shell().runtimeStarted && (ctx->lpIntl || VALUELOADINTLPKT(ctx)) && ctx->lpIntl)
    comma = ctx->lpIntl->sDecimal[0] == ',';
  b->position = ql::reader::positionText(x, y, comma);
  STATUSBARINVALIDATE(v, ql::reader::PANE_POSITION);
}

BOOL STATUSBARSETOPTION(VIEWERREC* v, WORD option, WORD value) {
  BarState* b = barOf(v, true);
  if (!b) return FALSE;
  WORD* slot = option == ql::reader::OPT_PAGE      ? &b->opt30
               : option == ql::reader::OPT_BUTTONS ? &b->opt31
               : option == ql::reader::OPT_POSITION ? &b->opt32
                                                    : nullptr;
  if (!slot) return FALSE;
  *slot = value;
  if (value && !b->hwnd && v->hwndFrame) ql::reader::createBar(v, b);
  ql::reader::relayout(v, b);
  return TRUE;
}

WORD STATUSBARGETOPTION(const VIEWERREC* v, WORD option) {
  const BarState* b = barOf(v, false);
  // Gives a viewer that has no state the default options without creating a state for it.
  BarState defaults;
  if (!b) b = &defaults;
  switch (option) {
    case ql::reader::OPT_PAGE: return b->opt30;
    case ql::reader::OPT_BUTTONS: return b->opt31;
    case ql::reader::OPT_POSITION: return b->opt32;
    default: return 0;
  }
}

void STATUSBARUPDATEPAGE(VIEWERREC* v) {
  BarState* b = barOf(v, false);
  if (!b) return;
  DWORD count = 0;
  if (v->vBook != ql::reader::kNullRef) {
    CDBSTATUS st = 0;
    DWORD last = CDBCREATEPAGEREF(&st, ql::reader::referenceOf(v->vBook), CDBNAV_LAST, 0);
    const CDBLAYER* rec = last != CDBREF_NULL ? ql::store::layerOf(LOWORD(last)) : nullptr;
    // Page indexes count from 0: a last page with iPage 11 gives a count of 12. The record is read
    // before the reference is released below.
    if (rec) count = DWORD{rec->iPage} + 1;
    if (last != CDBREF_NULL) CDBDEREFVALUE(last);
  }
  b->fPageNumbered = v->fOnPage != 0;
  std::string text = ql::reader::pageText(v->dwPageNumber, count, !v->fOnPage);
  if (text == b->page) return;
  b->page = text;
  ql::reader::relayout(v, b);
}

void STATUSBARINVALIDATE(VIEWERREC* v, int pane) {
  BarState* b = barOf(v, false);
  if (!b || !b->hwnd) return;
  // kUpdateStatusBar is 100, outside the pane range, so it has to be caught before the test below
  // takes it for the whole bar.
  if (pane == static_cast<int>(ql::reader::kUpdateStatusBar)) {
    STATUSBARSHOWCURRENT(v, TRUE);
    return;
  }
  if (pane < 0 || pane >= ql::reader::kPaneCount) {
    InvalidateRect(b->hwnd, nullptr, TRUE);
    return;
  }
  // A hidden pane has an empty rectangle, so nothing is repainted for it.
  RECT r = b->panes[pane].rc;
  InvalidateRect(b->hwnd, &r, TRUE);
}

BOOL STATUSBARISENTRYACTIVE(HWND hwnd) {
  VIEWERREC* v = nullptr;
  // Climbs from a child such as the entry field to the first window that has a viewer. If there is
  // none, v stays null and the answer is FALSE.
  for (HWND w = hwnd; w && !v; w = GetParent(w)) v = VIEWERFROMWINDOW(w);
  const BarState* b = barOf(v, false);
  return b && b->entryMode == ql::reader::ENTRY_ACTIVE;
}

int STATUSBARHEIGHT(const VIEWERREC* v) { return STATUSBARISSHOWN(v) ? ql::reader::kStatusBarHeight : 0; }

void STATUSBARLAYOUT(VIEWERREC* v, RECT* area) {
  const BarState* b = barOf(v, false);
  if (!b || !area || !ql::reader::barVisible(b)) return;
  // area->bottom becomes the bar's top. From an area of 400 by 300 the bar gets x -1, y 279, width
  // 402 and height 22. A change of size reaches the bar as WM_SIZE, which runs relayout.
  area->bottom -= ql::reader::kStatusBarHeight;
  if (area->bottom < area->top) area->bottom = area->top;
  // One pixel past each side so that the bar's border meets the frame's.
  MoveWindow(b->hwnd, area->left - 1, area->bottom, area->right - area->left + 2, ql::reader::kStatusBarHeight + 1,
             TRUE);
}

}  // extern "C"
