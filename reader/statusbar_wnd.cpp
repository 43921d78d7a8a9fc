// The status bar's window (QLNStatus): creation with its four buttons and
// the entry field, painting of the panes, button faces, clicks, and the
// page-number entry (an edit control subclassed to take digits only).
//
// Invariant: while the entry is active (entry mode 2) the page pane, the
// position pane and the page buttons are hidden and the label, the field
// and its OK/Cancel buttons are shown; leaving it gives the keyboard back
// to the frame's client.
#include <cstdlib>

#include "platform/gdi.h"
#include "ql30utl/strmgr.h"
#include "reader/commands.h"
#include "reader/statusbar_internal.h"
#include "reader/viewer.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace ql::reader {

namespace {

constexpr char kStatusClass[] = "QLNStatus";
constexpr WORD kIdGoToPage = 5041;
constexpr WORD kCmdPrevious = 86, kCmdNext = 85;
// Five digits keep the number at 99999 at most, well within the long that strtol returns.
constexpr int kEntryChars = 5;
constexpr size_t kMaxEntryRead = 32;
constexpr int kStartWidth = 99;

// The edit class's own procedure, which the subclassed field passes on to.
WNDPROC g_editProc = nullptr;

std::string gotoLabel() {
  char buf[64] = {};
  if (LOADRESSTR(static_cast<SHORT>(kIdGoToPage), buf, sizeof buf) && buf[0]) return buf;
  return "Aller \xE0 la page:";
}

// LineTo leaves out the end pixel, so a line that must include its last pixel is given an end one
// past it. The pen is deselected first because a pen still selected into a DC must not be deleted.
void line(HDC dc, int x1, int y1, int x2, int y2, COLORREF c) {
  HPEN pen = CreatePen(PS_SOLID, 1, c);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveTo(dc, x1, y1);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}

// Draws on the ring of pixels just outside r, leaving r free for the text: a pane of 6..214 by
// 2..17 gets its frame in columns 5 and 214 and rows 1 and 17.
void sunkenFrame(HDC dc, const RECT& r) {
  COLORREF shadow = GetSysColor(COLOR_BTNSHADOW), light = GetSysColor(COLOR_BTNHIGHLIGHT);
  line(dc, r.left - 1, r.bottom, r.left - 1, r.top - 1, shadow);
  line(dc, r.left - 1, r.top - 1, r.right + 1, r.top - 1, shadow);
  line(dc, r.right, r.top, r.right, r.bottom + 1, light);
  line(dc, r.left, r.bottom, r.right + 1, r.bottom, light);
}

void drawText(HDC dc, const std::string& text, RECT r, UINT align) {
  DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

void paintBar(HWND hwnd, BarState* b) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(hwnd, &ps);
  RECT all;
  GetClientRect(hwnd, &all);
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  // Fills the whole client, since WM_ERASEBKGND does no erasing. The colours are read at every
  // paint, so the bar itself needs no more than a repaint when they change.
  FillRect(dc, &all, face);
  DeleteObject(face);
  COLORREF light = GetSysColor(COLOR_BTNHIGHLIGHT);
  line(dc, 0, 0, all.right, 0, light);
  line(dc, 0, 0, 0, all.bottom, light);
  HGDIOBJ oldFont = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
  // The transient text replaces the frames and texts without touching the stored panes, so they
  // come back as soon as it is cleared.
  if (b->fTemp) {
    drawText(dc, b->temp, RECT{4, 0, static_cast<int16_t>(all.right - 3), all.bottom}, DT_LEFT);
  } else {
    for (const Pane& p : b->panes)
      if (p.shown && p.sunken) sunkenFrame(dc, p.rc);
    if (b->entryMode == ENTRY_ACTIVE) {
      drawText(dc, gotoLabel(), b->panes[PANE_LABEL].rc, DT_LEFT);
    } else if (b->panes[PANE_PAGE].shown) {
      drawText(dc, b->page, b->panes[PANE_PAGE].rc, DT_CENTER);
    }
    RECT t = b->panes[PANE_TEXT].rc;
    t.left += 2;
    if (b->panes[PANE_TEXT].shown && b->entryMode != ENTRY_ACTIVE)
      drawText(dc, b->status[1].empty() ? b->status[0] : b->status[1], t, DT_LEFT);
    if (b->panes[PANE_POSITION].shown) drawText(dc, b->position, b->panes[PANE_POSITION].rc, DT_CENTER);
  }
  SelectObject(dc, oldFont);
  EndPaint(hwnd, &ps);
}

// A button face: raised, or pushed while pressed, with its glyph.
void drawButton(const DRAWITEMSTRUCT* d) {
  RECT r = d->rcItem;
  HBRUSH face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
  FillRect(d->hDC, &r, face);
  DeleteObject(face);
  const bool down = (d->itemState & ODS_SELECTED) != 0;
  COLORREF hi = GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT);
  COLORREF lo = GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW);
  line(d->hDC, r.left, r.bottom - 1, r.left, r.top, hi);
  line(d->hDC, r.left, r.top, r.right - 1, r.top, hi);
  line(d->hDC, r.right - 1, r.top, r.right - 1, r.bottom - 1, lo);
  line(d->hDC, r.left, r.bottom - 1, r.right, r.bottom - 1, lo);
  const int cx = (r.left + r.right) / 2 + (down ? 1 : 0), cy = (r.top + r.bottom) / 2 + (down ? 1 : 0);
  HBRUSH ink = CreateSolidBrush(GetSysColor(COLOR_BTNTEXT));
  HGDIOBJ oldBrush = SelectObject(d->hDC, ink);
  HGDIOBJ oldPen = SelectObject(d->hDC, GetStockObject(NULL_PEN));
  switch (d->CtlID) {
    case SBC_PREV:
    case SBC_NEXT: {
      const int dir = d->CtlID == SBC_NEXT ? 1 : -1;
      auto pt = [](int x, int y) { return POINT{static_cast<int16_t>(x), static_cast<int16_t>(y)}; };
      // dir mirrors the triangle: around a centre of 10,10 next has (7,6), (7,14), (13,10) and
      // points right, previous has (13,6), (13,14), (7,10).
      POINT tri[3] = {pt(cx - 3 * dir, cy - 4), pt(cx - 3 * dir, cy + 4), pt(cx + 3 * dir, cy)};
      Polygon(d->hDC, tri, 3);
      break;
    }
    default: {
      const std::string glyph = d->CtlID == SBC_OK ? "OK" : "X";
      SetBkMode(d->hDC, TRANSPARENT);
      SelectObject(d->hDC, GetStockObject(ANSI_VAR_FONT));
      drawText(d->hDC, glyph, r, DT_CENTER);
    }
  }
  SelectObject(d->hDC, oldPen);
  SelectObject(d->hDC, oldBrush);
  DeleteObject(ink);
}

void enterEntry(VIEWERREC* v, BarState* b) {
  // A second call must not wipe digits already typed. The mode is set before relayout, which reads
  // it to choose the panes, and relayout shows the field before it takes the focus.
  if (b->entryMode == ENTRY_ACTIVE) return;
  b->entryMode = ENTRY_ACTIVE;
  relayout(v, b);
  SetWindowText(b->child[SBC_ENTRY], "");
  SetFocus(b->child[SBC_ENTRY]);
}

// Goes to page `n` (from 1) of the viewer's book; false when there is none.
bool goToNumber(VIEWERREC* v, long n) {
  // Pages are typed from 1 and looked up from 0, so 3 asks for position 2; the check keeps 0 and
  // negative numbers from reaching the subtraction.
  if (n < 1 || v->vBook == kNullRef) return false;
  CDBSTATUS st = 0;
  DWORD page = CDBCREATEPAGEREF(&st, referenceOf(v->vBook), FINDPAGE_POSITION, static_cast<OBJARG>(n - 1));
  if (page == CDBREF_NULL) return false;
  BOOL ok = VIEWERGOTO(page, v);
  CDBDEREFVALUE(page);
  return ok != FALSE;
}

// The order matters: the text is read before the field is cleared, and the mode is reset before
// the focus moves. Losing the focus makes the field post SBC_CANCEL, which then arrives with the
// entry already over and is dropped by the first test.
void leaveEntry(VIEWERREC* v, BarState* b, bool accept) {
  if (b->entryMode != ENTRY_ACTIVE) return;
  char text[kMaxEntryRead + 1] = {};
  GetWindowText(b->child[SBC_ENTRY], text, sizeof text);
  b->entryMode = ENTRY_PAGE;
  SetWindowText(b->child[SBC_ENTRY], "");
  relayout(v, b);
  if (v->hwndClient) SetFocus(v->hwndClient);
  if (!accept) return;
  char* end = nullptr;
  long n = std::strtol(text, &end, 10);
  // The text must be a number to its end and name a page goToNumber can reach. An empty field,
  // "12x" or "0" gives a beep, with the bar already back in its normal layout.
  if (!text[0] || (end && *end) || !goToNumber(v, n)) {
    MessageBeep(0);
    PLERRRESET();
  }
}

void onCommand(HWND hwnd, WPARAM wParam) {
  VIEWERREC* v = nullptr;
  BarState* b = barOfWindow(hwnd, &v);
  if (!b || !v) return;
  // Button clicks and the ids posted by SUBEDITCONTROLPROC arrive here alike. The field's own
  // notifications carry SBC_ENTRY and fall to the default.
  switch (LOWORD(wParam)) {
    case SBC_PREV: PostMessage(v->hwndFrame, WM_COMMAND, kCmdPrevious, 0); break;
    case SBC_NEXT: PostMessage(v->hwndFrame, WM_COMMAND, kCmdNext, 0); break;
    case SBC_OK: leaveEntry(v, b, true); break;
    case SBC_CANCEL: leaveEntry(v, b, false); break;
    default: break;
  }
}

void onClick(HWND hwnd, WPARAM wParam, LPARAM lParam) {
  VIEWERREC* v = nullptr;
  BarState* b = barOfWindow(hwnd, &v);
  if (!b || !v || (wParam & MK_CONTROL) || GetKeyState(VK_MENU) < 0) return;
  POINT pt{static_cast<SHORT>(LOWORD(lParam)), static_cast<SHORT>(HIWORD(lParam))};
  const Pane& page = b->panes[PANE_PAGE];
  if (b->opt30 && page.shown && b->entryMode != ENTRY_ACTIVE && PtInRect(&page.rc, pt)) enterEntry(v, b);
}

}  // namespace

int textWidth(HWND hwnd, const std::string& text) {
  HDC dc = GetDC(hwnd);
  // Without a DC the width is estimated at 7 per character, so "65535" counts as 35. Otherwise the
  // font is the one paintBar draws with, which keeps measured and drawn text in step.
  if (!dc) return static_cast<int>(text.size()) * 7;
  HGDIOBJ old = SelectObject(dc, GetStockObject(ANSI_VAR_FONT));
  SIZE sz{0, 0};
  GetTextExtentPoint(dc, text.c_str(), static_cast<int>(text.size()), &sz);
  SelectObject(dc, old);
  ReleaseDC(hwnd, dc);
  return sz.cx;
}

void placeChildren(BarState* b) {
  // x and width are passed apart from the pane because OK and Cancel share one: buttons at
  // 152..192 give a half of 20, so OK takes 152..172 and Cancel 172..192. A child that was not
  // made is skipped.
  auto place = [](HWND w, const Pane& p, int x, int width) {
    if (!w) return;
    if (!p.shown) {
      ShowWindow(w, SW_HIDE);
      return;
    }
    MoveWindow(w, x, p.rc.top, width, p.rc.bottom - p.rc.top, TRUE);
    ShowWindow(w, SW_SHOWNA);
  };
  const Pane& prev = b->panes[PANE_PREV];
  const Pane& next = b->panes[PANE_NEXT];
  const Pane& buttons = b->panes[PANE_ENTRYBUTTONS];
  const Pane& entry = b->panes[PANE_ENTRY];
  const int half = (buttons.rc.right - buttons.rc.left) / 2;
  place(b->child[SBC_PREV], prev, prev.rc.left, prev.rc.right - prev.rc.left);
  place(b->child[SBC_NEXT], next, next.rc.left, next.rc.right - next.rc.left);
  place(b->child[SBC_OK], buttons, buttons.rc.left, half);
  place(b->child[SBC_CANCEL], buttons, buttons.rc.left + half, half);
  place(b->child[SBC_ENTRY], entry, entry.rc.left, entry.rc.right - entry.rc.left);
}

// Needs a viewer with a frame; both callers check that. The window is made without WS_VISIBLE, and
// showing it is left to STATUSBARSHOW.
bool createBar(VIEWERREC* v, BarState* b) {
  Shell& s = shell();
  RECT fr;
  GetClientRect(v->hwndFrame, &fr);
  HWND h = CreateWindow(kStatusClass, "", WS_CHILD | WS_CLIPSIBLINGS | WS_BORDER, -1, fr.bottom - kStatusBarHeight,
                        kStartWidth, kStatusBarHeight, v->hwndFrame, kStatusBarId, s.hInstApp, nullptr);
  if (!h) return false;
  // Set after CreateWindow returns, so messages sent during creation find no state through
  // barOfWindow, and a WM_SIZE among them does nothing.
  b->hwnd = h;
  v->hwndStatus = h;
  // The control id doubles as the index into child, so the SBC_ values must stay within 0..4.
  for (int id = SBC_PREV; id <= SBC_OK; ++id)
    b->child[id] = CreateWindow("Button", "", WS_CHILD | BS_OWNERDRAW, 0, 0, 0, 0, h, id, s.hInstApp, nullptr);
  HWND entry = CreateWindow("Edit", "", WS_CHILD | WS_BORDER | ES_LEFT, 0, 0, 0, 0, h, SBC_ENTRY, s.hInstApp, nullptr);
  if (entry) {
    WNDPROC old = PlatformLongToProc(SetWindowLong(entry, GWL_WNDPROC, PlatformProcToLong(SUBEDITCONTROLPROC)));
    if (!g_editProc) g_editProc = old;
    SendMessage(entry, EM_LIMITTEXT, kEntryChars, 0);
  }
  b->child[SBC_ENTRY] = entry;
  b->labelWidth = textWidth(h, gotoLabel());
  b->minPageWidth = textWidth(h, "65535") + 8;
  b->positionWidth = textWidth(h, "1234567890,") + 1;
  b->entryMode = ENTRY_PAGE;
  return true;
}

}  // namespace ql::reader

using ql::reader::BarState;

extern "C" {

LRESULT STATUSBARWNDPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  VIEWERREC* v = nullptr;
  BarState* b = ql::reader::barOfWindow(hwnd, &v);
  switch (message) {
    case WM_SIZE:
      if (b) ql::reader::relayout(v, b);
      return 0;
    case WM_PAINT:
      // Passed on to DefWindowProc, which validates the window; returning 0 with the area still
      // invalid would bring WM_PAINT again and again.
      if (!b) break;
      ql::reader::paintBar(hwnd, b);
      return 0;
    case WM_ERASEBKGND:
      return 1;
    case WM_DRAWITEM:
      ql::reader::drawButton(static_cast<const DRAWITEMSTRUCT*>(PlatformPtrFromLParam(lParam)));
      return TRUE;
    case WM_COMMAND:
      ql::reader::onCommand(hwnd, wParam);
      return 0;
    case WM_LBUTTONDOWN:
      ql::reader::onClick(hwnd, wParam, lParam);
      return 0;
    case WM_CTLCOLOR: {
      // The children in the bar's colours.
      if (!b) break;
      // Made once and kept, since the system goes on using the returned brush after this call.
      // WM_DESTROY, a colour change or STATUSBARFORGET frees it.
      if (!b->face) b->face = CreateSolidBrush(GetSysColor(COLOR_BTNFACE));
      HDC dc = static_cast<HDC>(wParam);
      SetBkColor(dc, GetSysColor(COLOR_BTNFACE));
      SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
      return static_cast<LRESULT>(b->face);
    }
    case ql::reader::QLM_STATUSCOLOURS:
      // The system colours changed: a new brush, and everything repainted.
      if (b && b->face) {
        DeleteObject(b->face);
        b->face = 0;
      }
      InvalidateRect(hwnd, nullptr, TRUE);
      return 0;
    case WM_DESTROY:
      // The state outlives its window: texts and options stay, and the cleared handles make the
      // next show build a new window. The entry ends too, as its field is gone.
      if (b) {
        if (b->face) DeleteObject(b->face);
        b->face = 0;
        b->hwnd = 0;
        for (HWND& c : b->child) c = 0;
        b->entryMode = ql::reader::ENTRY_PAGE;
      }
      if (v && v->hwndStatus == hwnd) v->hwndStatus = 0;
      return 0;
    default:
      break;
  }
  return DefWindowProc(hwnd, message, wParam, lParam);
}

LRESULT SUBEDITCONTROLPROC(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  HWND bar = GetParent(hwnd);
  switch (message) {
    case WM_CHAR:
      if (wParam == '\r') {
        // Posted, so that the field is not hidden and cleared while it is still handling this key.
        PostMessage(bar, WM_COMMAND, ql::reader::SBC_OK, 0);
        return 0;
      }
      if (wParam == 27) {
        PostMessage(bar, WM_COMMAND, ql::reader::SBC_CANCEL, 0);
        return 0;
      }
      if (!(wParam >= '0' && wParam <= '9') && wParam != VK_BACK) return 0;  // swallowed
      break;
    case WM_KEYDOWN:
      // Dropping Enter and Escape here does no harm: TranslateMessage makes their WM_CHAR apart
      // from this message, and the case above handles it.
      if (wParam != VK_LEFT && wParam != VK_RIGHT && wParam != VK_BACK && wParam != VK_DELETE &&
          wParam != VK_HOME && wParam != VK_END && !(wParam >= '0' && wParam <= '9'))
        return 0;
      break;
    case WM_KILLFOCUS: {
      // Losing the keyboard abandons the entry, unless one of the bar's own
      // buttons took it (its click ends the entry itself).
      HWND to = static_cast<HWND>(wParam);
      // Focus going to no window, or to one outside the bar, cancels. The exception matters for
      // OK: a cancel posted first would end the entry before the click could accept the number.
      if (!to || GetParent(to) != bar) PostMessage(bar, WM_COMMAND, ql::reader::SBC_CANCEL, 0);
      break;
    }
    default:
      break;
  }
  // g_editProc is still null for messages that reach the first field before createBar has stored
  // it.
  return ql::reader::g_editProc ? CallWindowProc(ql::reader::g_editProc, hwnd, message, wParam, lParam)
                                : DefWindowProc(hwnd, message, wParam, lParam);
}

BOOL STATUSBARREGISTER(HINSTANCE) {
  ql::reader::setClassProcedure(ql::reader::ClassKind::Status, STATUSBARWNDPROC);
  return TRUE;
}

}  // extern "C"
