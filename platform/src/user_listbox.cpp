// The LISTBOX class: single, multiple and extended selection, sorting, tab
// stops, owner-drawn items, item data and directory listings; and the list
// part of combo boxes ("COMBOLBOX").
#include <algorithm>
#include <cstring>
#include <map>

#include "platform/cp1252.h"
#include "user_ctl.h"
#include "user_list.h"

namespace ql::platform::user {
namespace {

// Keeps the contents and selection of each list window and turns window messages into changes,
// repaints and notices. listBoxProc receives the messages: LB_ requests go on to listMessage,
// while mouse and key input mostly ends in userSelect, which reports LBN_SELCHANGE. The per-window
// state sits in one map keyed by handle; WM_CREATE fills the entry and WM_NCDESTROY removes it. A
// list tied to a combo box runs the same code, but its notices go to the combo and its owner-draw
// messages to the combo's parent. State is changed first, then the scroll bar is updated and the
// window invalidated, so drawing happens in WM_PAINT.
struct Item {
  std::string text;
  DWORD data = 0;
  bool selected = false;
  // Pixels, set for owner-drawn lists of variable height; 0 means the row uses the list's
  // itemHeight.
  int height = 0;
};

struct LB {
  std::vector<Item> items;
  // An index into items, or -1 when nothing is selected. Multiple-selection lists use
  // Item::selected instead.
  int cur = -1;       // the selection of a single-selection list
  int caret = 0;      // the item with the focus rectangle
  // The fixed end of a Shift range in an extended-selection list; plain and Ctrl picks move it,
  // Shift picks do not.
  int anchor = 0;
  // Index of the first row drawn; rows before it lie above the client area.
  int top = 0;
  int itemHeight = 16;
  std::vector<int> tabs;   // pixels
  // True from a button press on an item until the release, while the list holds the mouse capture.
  bool tracking = false;
  bool focused = false;
  HWND combo = 0;     // the combo box this list belongs to
  int hExtent = 0;
};

std::map<HWND, LB>& lists() {
  static std::map<HWND, LB> m;
  return m;
}
// Creates a default entry when the handle has none. References into the map stay valid while
// entries for other windows come and go, so callers may hold one across calls.
LB& lb(HWND h) { return lists()[h]; }

LONG styleOf(HWND h) { return GetWindowLong(h, GWL_STYLE); }
bool multiSel(HWND h) { return (styleOf(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }
bool ownerDraw(HWND h) { return (styleOf(h) & (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE)) != 0; }
// An owner-drawn list without LBS_HASSTRINGS keeps only the 32-bit value passed as lParam. This
// test decides how items are inserted, compared, searched and read back.
bool hasStrings(HWND h) { return !ownerDraw(h) || (styleOf(h) & LBS_HASSTRINGS); }

// The window that receives the owner-draw, measure, compare and delete messages. For a combo's
// list that is the parent of the combo, which knows the control by the combo's id and type (see
// ctlId and ctlType).
HWND ownerOf(HWND h) {
  LB& l = lb(h);
  return l.combo ? GetParent(l.combo) : GetParent(h);
}
UINT ctlType(HWND h) { return lb(h).combo ? ODT_COMBOBOX : ODT_LISTBOX; }
UINT ctlId(HWND h) { return static_cast<UINT>(GetDlgCtrlID(lb(h).combo ? lb(h).combo : h)); }

// A combo gets each notice under kComboListId whatever the list's style; a list of its own reports
// to its parent only with LBS_NOTIFY.
void notify(HWND h, WORD code) {
  LB& l = lb(h);
  if (l.combo) {
    SendMessage(l.combo, WM_COMMAND, kComboListId, MAKELONG(h, code));
    return;
  }
  if (styleOf(h) & LBS_NOTIFY) notifyParent(h, code);
}

// Counts whole rows of the list-wide height: 100 pixels at 16 a row give 6. The result is at least
// 1, so paging and clamping work even in a window lower than one row.
int visibleCount(HWND h) {
  RECT rc;
  GetClientRect(h, &rc);
  return std::max(1, (rc.bottom - rc.top) / std::max(1, lb(h).itemHeight));
}

void updateScroll(HWND h) {
  if (!(styleOf(h) & WS_VSCROLL)) return;
  LB& l = lb(h);
  // The largest useful top index: 20 items with 6 visible scroll from 0 to 14. The range is set
  // without drawing, so the bar is drawn once, with the position.
  int range = std::max(0, static_cast<int>(l.items.size()) - visibleCount(h));
  SetScrollRange(h, SB_VERT, 0, range, FALSE);
  SetScrollPos(h, SB_VERT, l.top, TRUE);
}

void redraw(HWND h) {
  // With LBS_NOREDRAW set, changes pile up unseen until WM_SETREDRAW clears the bit and
  // invalidates the whole list.
  if (styleOf(h) & LBS_NOREDRAW) return;
  InvalidateRect(h, nullptr, TRUE);
}

// Scrolls by the least amount that brings row i into view. With top 0 and 6 visible rows, row 9
// gives top 4, so rows 4 to 9 show.
void ensureVisible(HWND h, int i) {
  LB& l = lb(h);
  int vis = visibleCount(h);
  if (i < l.top) l.top = i;
  else if (i >= l.top + vis) l.top = i - vis + 1;
  l.top = std::clamp(l.top, 0, std::max(0, static_cast<int>(l.items.size()) - vis));
  updateScroll(h);
}

// Negative when a sorts before b. Lists with strings compare text without regard to case; the
// others ask the owner through WM_COMPAREITEM.
int compareItems(HWND h, const Item& a, int ia, const Item& b, int ib) {
  if (hasStrings(h)) return cp1252::compareNoCase(a.text, b.text);
  COMPAREITEMSTRUCT c{};
  c.CtlType = ctlType(h);
  c.CtlID = ctlId(h);
  c.hwndItem = h;
  c.itemID1 = static_cast<UINT>(ia);
  c.itemData1 = a.data;
  c.itemID2 = static_cast<UINT>(ib);
  c.itemData2 = b.data;
  LPARAM tok = PlatformLParamFromPtr(&c);
  LRESULT r = SendMessage(ownerOf(h), WM_COMPAREITEM, c.CtlID, tok);
  // The token stands for a structure on this stack frame, so it is released as soon as the
  // synchronous send returns. The other owner messages follow the same pattern.
  PlatformReleaseLParam(tok);
  // The answer is a signed 16-bit value: a low word of 0xFFFF must read as -1, not 65535.
  return static_cast<int>(static_cast<int16_t>(r));
}

int measureItem(HWND h, int index, DWORD data) {
  MEASUREITEMSTRUCT m{};
  m.CtlType = ctlType(h);
  m.CtlID = ctlId(h);
  m.itemID = static_cast<UINT>(index);
  // Preset with the current row height, so an owner that leaves the field alone gets that height.
  // The result is raised to at least 1.
  m.itemHeight = static_cast<UINT>(lb(h).itemHeight);
  m.itemData = data;
  LPARAM tok = PlatformLParamFromPtr(&m);
  SendMessage(ownerOf(h), WM_MEASUREITEM, m.CtlID, tok);
  PlatformReleaseLParam(tok);
  return std::max<int>(1, static_cast<int>(m.itemHeight));
}

// Returns the index where the item landed, or a negative error. With sorted set, the position
// passed in is ignored.
LRESULT insertItem(HWND h, int at, LPARAM lParam, bool sorted) {
  LB& l = lb(h);
  // Item indexes travel as signed 16-bit numbers, so the list stops at 32767 items, the last index
  // being 32766.
  if (l.items.size() >= 32767) {
    notify(h, static_cast<WORD>(LBN_ERRSPACE));
    return LB_ERRSPACE;
  }
  Item it;
  if (hasStrings(h)) {
    auto* s = static_cast<const char*>(PlatformPtrFromLParam(lParam));
    it.text = s ? s : "";
  } else {
    it.data = static_cast<DWORD>(lParam);
  }
  int n = static_cast<int>(l.items.size());
  if (sorted) {
    at = n;
    // Takes the place before the first item that sorts after the new one, so equal items keep
    // their order of insertion. This relies on the list being in order already, which
    // LB_INSERTSTRING does not maintain.
    for (int i = 0; i < n; ++i)
      if (compareItems(h, it, -1, l.items[static_cast<size_t>(i)], i) < 0) {
        at = i;
        break;
      }
  } else if (at < 0 || at > n) {
    // Only -1 means append; other positions outside 0..n are refused.
    if (at != -1) return LB_ERR;
    at = n;
  }
  // Measured before the insertion, when the final index is known but the item is not yet in the
  // list.
  if (styleOf(h) & LBS_OWNERDRAWVARIABLE) it.height = measureItem(h, at, it.data);
  l.items.insert(l.items.begin() + at, it);
  // Keeps the selection on the same item when the new one lands at or before it. The caret moves
  // likewise, except in an empty list, where it must stay 0 to rest on the first item.
  if (l.cur >= at) ++l.cur;
  if (l.caret >= at && n > 0) ++l.caret;
  updateScroll(h);
  redraw(h);
  return at;
}

// Tells the owner that an owner-drawn item is going away. It must run while the item is still in
// the list, because the item's data is read here and passed along.
void deleteNotice(HWND h, int i) {
  if (!ownerDraw(h)) return;
  LB& l = lb(h);
  DELETEITEMSTRUCT d{};
  d.CtlType = ctlType(h);
  d.CtlID = ctlId(h);
  d.itemID = static_cast<UINT>(i);
  d.hwndItem = h;
  d.itemData = l.items[static_cast<size_t>(i)].data;
  LPARAM tok = PlatformLParamFromPtr(&d);
  SendMessage(ownerOf(h), WM_DELETEITEM, d.CtlID, tok);
  PlatformReleaseLParam(tok);
}

void selectOnly(HWND h, int i) {
  LB& l = lb(h);
  for (auto& it : l.items) it.selected = false;
  // An index out of range leaves the list with nothing selected.
  if (i >= 0 && i < static_cast<int>(l.items.size())) l.items[static_cast<size_t>(i)].selected = true;
}

// The result may lie outside the list, so callers check it. With top 4 and rows of 16, y 40 gives
// 6; a y above the window gives top - 1, which lets a drag scroll upward row by row.
int itemAt(HWND h, int y) {
  LB& l = lb(h);
  if (y < 0) return l.top - 1;
  int i = l.top + y / std::max(1, l.itemHeight);
  return i;
}

// Selection by the user: mouse and keys.
void userSelect(HWND h, int i, bool shift, bool ctrl, bool toggle) {
  LB& l = lb(h);
  int n = static_cast<int>(l.items.size());
  if (n == 0) return;
  i = std::clamp(i, 0, n - 1);
  LONG st = styleOf(h);
  l.caret = i;
  // Multiple selection flips only the item picked; with toggle false just the caret moves. This
  // style is tested first, so it wins if both selection styles are set.
  if (st & LBS_MULTIPLESEL) {
    if (toggle) l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
  } else if (st & LBS_EXTENDEDSEL) {
    if (shift) {
      if (!ctrl)
        for (auto& it : l.items) it.selected = false;
      // Shift takes the span between anchor and i in either direction and leaves the anchor alone.
      // With anchor 2, a pick of 5 selects 2 to 5, and a following Shift pick of 1 selects 1 to 2.
      // Ctrl with Shift adds the span to what was selected.
      for (int k = std::min(l.anchor, i); k <= std::max(l.anchor, i); ++k) l.items[static_cast<size_t>(k)].selected = true;
    } else if (ctrl) {
      if (toggle) l.items[static_cast<size_t>(i)].selected = !l.items[static_cast<size_t>(i)].selected;
      l.anchor = i;
    } else {
      selectOnly(h, i);
      l.anchor = i;
    }
  } else {
    // Picking the current item again scrolls it into view but sends no LBN_SELCHANGE.
    if (l.cur == i) {
      ensureVisible(h, i);
      redraw(h);
      return;
    }
    l.cur = i;
  }
  ensureVisible(h, i);
  redraw(h);
  // Sent last, so a handler that asks for the selection sees the new state.
  notify(h, LBN_SELCHANGE);
}

void paintList(HWND h, HDC dc) {
  LB& l = lb(h);
  RECT rc;
  GetClientRect(h, &rc);
  // A combo's list uses the combo's brush and font. The text colour is read from the DC after this
  // call and serves the unselected rows of an enabled list.
  HBRUSH bg = controlBrush(l.combo ? l.combo : h, dc, CTLCOLOR_LISTBOX);
  COLORREF text = GetTextColor(dc);
  FillRect(dc, &rc, bg);
  HGDIOBJ of = selectControlFont(l.combo ? l.combo : h, dc);
  SetBkMode(dc, TRANSPARENT);
  bool multi = multiSel(h);
  int y = 0;
  // Draws from the top row until the client area is full; the last row may be cut off at the
  // bottom.
  for (int i = l.top; i < static_cast<int>(l.items.size()) && y < rc.bottom; ++i) {
    Item& it = l.items[static_cast<size_t>(i)];
    int ih = it.height ? it.height : l.itemHeight;
    RECT ir{rc.left, static_cast<int16_t>(y), rc.right, static_cast<int16_t>(y + ih)};
    bool sel = multi ? it.selected : i == l.cur;
    bool focus = l.focused && i == l.caret;
    // The owner draws the whole row, highlight and focus included, guided by itemState; the list
    // has only filled the background.
    if (ownerDraw(h)) {
      DRAWITEMSTRUCT d{};
      d.CtlType = ctlType(h);
      d.CtlID = ctlId(h);
      d.itemID = static_cast<UINT>(i);
      d.itemAction = ODA_DRAWENTIRE;
      d.itemState = (sel ? ODS_SELECTED : 0) | (focus ? ODS_FOCUS : 0) | (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
      d.hwndItem = h;
      d.hDC = dc;
      d.rcItem = ir;
      d.itemData = it.data;
      LPARAM tok = PlatformLParamFromPtr(&d);
      SendMessage(ownerOf(h), WM_DRAWITEM, d.CtlID, tok);
      PlatformReleaseLParam(tok);
    } else {
      if (sel) FillRect(dc, &ir, sysBrush(COLOR_HIGHLIGHT));
      SetTextColor(dc, sel ? GetSysColor(COLOR_HIGHLIGHTTEXT) : IsWindowEnabled(h) ? text : GetSysColor(COLOR_GRAYTEXT));
      std::vector<int16_t> stops;
      for (int t : l.tabs) stops.push_back(static_cast<int16_t>(t));
      // Tab stops count from where the text starts, two pixels in from the row's edge, so that
      // same x is given as the tab origin.
      if (styleOf(h) & LBS_USETABSTOPS)
        TabbedTextOut(dc, ir.left + 2, ir.top, it.text.c_str(), static_cast<int>(it.text.size()),
                      static_cast<int>(stops.size()), stops.empty() ? nullptr : stops.data(), ir.left + 2);
      else
        TextOut(dc, ir.left + 2, ir.top, it.text.c_str(), static_cast<int>(it.text.size()));
      if (focus) DrawFocusRect(dc, &ir);
    }
    y += ih;
  }
  SelectObject(dc, of);
}

// Searches circularly from the item after start and tries start itself last. With 5 items and
// start 3 the order is 4, 0, 1, 2, 3; start -1 begins at 0. Unless exact is set, s need only match
// the beginning of an item, and case is ignored.
int findString(HWND h, int start, const std::string& s, bool exact) {
  LB& l = lb(h);
  int n = static_cast<int>(l.items.size());
  if (n == 0) return LB_ERR;
  if (start < -1 || start >= n) start = -1;
  for (int k = 1; k <= n; ++k) {
    int i = (start + k) % n;
    const Item& it = l.items[static_cast<size_t>(i)];
    if (!hasStrings(h)) {
      if (it.data == static_cast<DWORD>(reinterpret_cast<uintptr_t>(s.data()))) return i;
      continue;
    }
    if (exact ? cp1252::equalNoCase(it.text, s) : (it.text.size() >= s.size() && cp1252::equalNoCase(it.text.substr(0, s.size()), s)))
      return i;
  }
  return LB_ERR;
}

// Converts horizontal dialog units to pixels with the dialog's own scale. The width travels in the
// right edge of a rectangle, the form MapDialogRect converts; for a combo's list the dialog is the
// combo's parent.
int tabUnitsToPixels(HWND h, int units) {
  HWND dlg = lb(h).combo ? GetParent(lb(h).combo) : GetParent(h);
  RECT r{0, 0, static_cast<int16_t>(units), 0};
  MapDialogRect(dlg, &r);
  return r.right;
}

LRESULT listMessage(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  LB& l = lb(h);
  int n = static_cast<int>(l.items.size());
  // The low word is read as signed, so an index of 0xFFFF arrives as -1. Both i and n are taken
  // before the message changes anything, so cases that add or remove items must read the size
  // again.
  int i = static_cast<int16_t>(wParam);
  switch (msg) {
    case LB_ADDSTRING:
      return insertItem(h, -1, lParam, (styleOf(h) & LBS_SORT) != 0);
    case LB_INSERTSTRING:
      // Puts the item exactly where asked, even in a list with LBS_SORT.
      return insertItem(h, i, lParam, false);
    case LB_DELETESTRING:
      if (i < 0 || i >= n) return LB_ERR;
      deleteNotice(h, i);
      l.items.erase(l.items.begin() + i);
      // Deleting the selected item leaves no selection; deleting one before it shifts the index.
      // With cur 5, deleting item 2 gives 4.
      if (l.cur == i) l.cur = -1;
      else if (l.cur > i) --l.cur;
      if (l.caret >= static_cast<int>(l.items.size())) l.caret = std::max(0, static_cast<int>(l.items.size()) - 1);
      l.top = std::clamp(l.top, 0, std::max(0, static_cast<int>(l.items.size()) - 1));
      updateScroll(h);
      redraw(h);
      return static_cast<LRESULT>(l.items.size());
    case LB_RESETCONTENT:
      // Every owner notice goes out before the items are cleared, since deleteNotice reads them by
      // index.
      for (int k = 0; k < n; ++k) deleteNotice(h, k);
      l.items.clear();
      l.cur = -1;
      l.caret = l.top = l.anchor = 0;
      updateScroll(h);
      redraw(h);
      return 0;
    case LB_SETSEL: {
      if (!multiSel(h)) return LB_ERR;
      // Here wParam is the on or off state and the item index is in lParam; -1 means all items.
      int idx = static_cast<int16_t>(LOWORD(lParam));
      if (idx == -1) {
        for (auto& it : l.items) it.selected = wParam != 0;
      } else {
        if (idx < 0 || idx >= n) return LB_ERR;
        l.items[static_cast<size_t>(idx)].selected = wParam != 0;
        l.caret = idx;
      }
      redraw(h);
      return 0;
    }
    case LB_SETCURSEL:
      if (multiSel(h)) return LB_ERR;
      // An index out of range, -1 included, clears the selection and still returns LB_ERR.
      // Selecting by message sends no LBN_SELCHANGE; only userSelect does.
      if (i < 0 || i >= n) {
        l.cur = -1;
        redraw(h);
        return LB_ERR;
      }
      l.cur = l.caret = i;
      ensureVisible(h, i);
      redraw(h);
      return i;
    case LB_GETSEL:
      if (i < 0 || i >= n) return LB_ERR;
      return multiSel(h) ? (l.items[static_cast<size_t>(i)].selected ? 1 : 0) : (i == l.cur ? 1 : 0);
    case LB_GETCURSEL:
      // In a multiple-selection list this reports the caret item, whether or not it is selected.
      if (multiSel(h)) return n ? l.caret : LB_ERR;
      return l.cur >= 0 ? l.cur : LB_ERR;
    case LB_GETTEXT: {
      if (i < 0 || i >= n) return LB_ERR;
      auto* out = static_cast<char*>(PlatformPtrFromLParam(lParam));
      if (!out) return LB_ERR;
      const Item& it = l.items[static_cast<size_t>(i)];
      if (!hasStrings(h)) {
        store32(out, it.data);
        return 4;
      }
      // Copies the terminating zero too, so the caller's buffer needs one byte more than
      // LB_GETTEXTLEN reports.
      std::memcpy(out, it.text.c_str(), it.text.size() + 1);
      return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
      if (i < 0 || i >= n) return LB_ERR;
      return hasStrings(h) ? static_cast<LRESULT>(l.items[static_cast<size_t>(i)].text.size()) : 4;
    case LB_GETCOUNT:
      return n;
    case LB_SELECTSTRING:
    case LB_FINDSTRING:
    case LB_FINDSTRINGEXACT: {
      auto* s = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      std::string key = s ? s : "";
      int found;
      if (!hasStrings(h)) {
        found = LB_ERR;
        // Without strings, the search compares the 32-bit item values with lParam, from the item
        // after i and around: with 4 items and i 2 the order is 3, 0, 1, 2. An empty list skips
        // the loop, so the remainder by n is not taken with zero.
        for (int k = 0; k < n; ++k)
          if (l.items[static_cast<size_t>((i + 1 + k + n) % n)].data == static_cast<DWORD>(lParam)) {
            found = (i + 1 + k + n) % n;
            break;
          }
      } else {
        found = findString(h, i, key, msg == LB_FINDSTRINGEXACT);
      }
      if (found == LB_ERR || msg != LB_SELECTSTRING) return found;
      // With multiple selection the match only gets the caret and is scrolled into view; its
      // selected state stays as it was.
      if (multiSel(h)) {
        l.caret = found;
        ensureVisible(h, found);
        redraw(h);
      } else {
        listMessage(h, LB_SETCURSEL, static_cast<WPARAM>(found), 0);
      }
      return found;
    }
    case LB_GETTOPINDEX:
      return l.top;
    case LB_SETTOPINDEX:
      // Index 0 is accepted even in an empty list. Any item may become the top row, whereas
      // scrolling stops once the last page is full.
      if (i < 0 || i >= std::max(1, n)) return LB_ERR;
      l.top = std::clamp(i, 0, std::max(0, n - 1));
      updateScroll(h);
      redraw(h);
      return 0;
    case LB_GETSELCOUNT: {
      if (!multiSel(h)) return LB_ERR;
      return std::count_if(l.items.begin(), l.items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
      if (!multiSel(h)) return LB_ERR;
      auto* out = static_cast<uint8_t*>(PlatformPtrFromLParam(lParam));
      if (!out) return LB_ERR;
      int got = 0;
      // Writes the selected indexes in ascending order as 16-bit values, at most wParam of them.
      for (int k = 0; k < n && got < static_cast<int>(wParam); ++k)
        if (l.items[static_cast<size_t>(k)].selected) store16(out + 2 * got++, static_cast<uint16_t>(k));
      return got;
    }
    case LB_SETTABSTOPS: {
      if (!(styleOf(h) & LBS_USETABSTOPS)) return FALSE;
      // The old stops go first; the new ones arrive in dialog units and are stored in pixels. A
      // count of 0 gives one stop of 32 units, and a larger count reads at most 256 values.
      l.tabs.clear();
      auto* in = static_cast<const uint8_t*>(PlatformPtrFromLParam(lParam));
      if (wParam == 0) {
        l.tabs.push_back(tabUnitsToPixels(h, 32));
      } else if (wParam == 1 && in) {
        l.tabs.push_back(tabUnitsToPixels(h, static_cast<int16_t>(load16(in))));
      } else if (in) {
        for (WPARAM k = 0; k < wParam && k < 256; ++k) l.tabs.push_back(tabUnitsToPixels(h, static_cast<int16_t>(load16(in + 2 * k))));
      }
      redraw(h);
      return TRUE;
    }
    case LB_GETITEMRECT: {
      auto* r = static_cast<RECT*>(PlatformPtrFromLParam(lParam));
      if (!r || i < 0 || i >= n) return LB_ERR;
      RECT rc;
      GetClientRect(h, &rc);
      int y = 0;
      // Adds up the heights from the top row down to i. For a row above the top the next loop
      // subtracts instead: with top 3, i 1 and rows of 16, y is -32.
      for (int k = l.top; k < i; ++k) y += l.items[static_cast<size_t>(k)].height ? l.items[static_cast<size_t>(k)].height : l.itemHeight;
      if (i < l.top)
        for (int k = i; k < l.top; ++k) y -= l.items[static_cast<size_t>(k)].height ? l.items[static_cast<size_t>(k)].height : l.itemHeight;
      int ih = l.items[static_cast<size_t>(i)].height ? l.items[static_cast<size_t>(i)].height : l.itemHeight;
      *r = RECT{rc.left, static_cast<int16_t>(y), rc.right, static_cast<int16_t>(y + ih)};
      return 0;
    }
    case LB_GETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      return static_cast<LRESULT>(l.items[static_cast<size_t>(i)].data);
    case LB_SETITEMDATA:
      if (i < 0 || i >= n) return LB_ERR;
      l.items[static_cast<size_t>(i)].data = static_cast<DWORD>(lParam);
      return 0;
    case LB_SELITEMRANGE: {
      if (!multiSel(h)) return LB_ERR;
      int a = LOWORD(lParam), b = HIWORD(lParam);
      // The ends may come in either order, and the part past the last item is ignored.
      for (int k = std::min(a, b); k <= std::max(a, b) && k < n; ++k) l.items[static_cast<size_t>(k)].selected = wParam != 0;
      redraw(h);
      return 0;
    }
    case LB_SETCARETINDEX:
      if (i < 0 || i >= n) return LB_ERR;
      l.caret = i;
      ensureVisible(h, i);
      redraw(h);
      return 0;
    case LB_GETCARETINDEX:
      return l.caret;
    case LB_SETITEMHEIGHT:
      if (LOWORD(lParam) == 0 || LOWORD(lParam) > 255) return LB_ERR;
      // In a variable-height list a valid index sets that item alone; otherwise the list-wide
      // height changes.
      if ((styleOf(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < n) l.items[static_cast<size_t>(i)].height = LOWORD(lParam);
      else l.itemHeight = LOWORD(lParam);
      updateScroll(h);
      redraw(h);
      return 0;
    case LB_GETITEMHEIGHT:
      if ((styleOf(h) & LBS_OWNERDRAWVARIABLE) && i >= 0 && i < n && l.items[static_cast<size_t>(i)].height)
        return l.items[static_cast<size_t>(i)].height;
      return l.itemHeight;
    case LB_DIR: {
      auto* path = static_cast<const char*>(PlatformPtrFromLParam(lParam));
      std::vector<std::string> names;
      if (!listDirectory(path ? path : "*.*", static_cast<UINT>(wParam), names)) return LB_ERR;
      LRESULT last = LB_ERR;
      for (const std::string& s : names) {
        LPARAM tok = PlatformLParamFromPtr(s.c_str());
        LRESULT r = insertItem(h, -1, tok, (styleOf(h) & LBS_SORT) != 0);
        PlatformReleaseLParam(tok);
        // Stops at the first name that cannot be added; the names already inserted stay. On
        // success the result is the index of the last name added, which in a sorted list need not
        // be the last row.
        if (r < 0) return r;
        last = r;
      }
      return last;
    }
    case LB_SETHORIZONTALEXTENT:
      l.hExtent = static_cast<int>(wParam);
      return 0;
    case LB_GETHORIZONTALEXTENT:
      return l.hExtent;
    case LB_SETCOLUMNWIDTH:
      return 0;
    default:
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

}  // namespace

int listBoxItemHeight(HWND h) { return lb(h).itemHeight; }

// Call this after the list's WM_CREATE, which replaces the whole state entry and would drop the
// link. From then on notices, owner messages and the control id go by way of the combo.
void attachListToCombo(HWND list, HWND combo) { lb(list).combo = combo; }

LRESULT listBoxProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_CREATE: {
      LB l;
      auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
      // Only a COMBOLBOX reads its creation parameter as a pointer to the combo's handle; in other
      // lists that parameter may mean anything. A class given as an atom has no name to compare
      // and counts as an ordinary list.
      if (cs && cs->lpCreateParams && lstrcmpi(cs->lpszClass && !IS_INTRESOURCE(cs->lpszClass) ? cs->lpszClass : "", "COMBOLBOX") == 0)
        l.combo = *static_cast<HWND*>(cs->lpCreateParams);
      // Stored before the measuring below, because the helpers look the state up by handle.
      lists()[h] = l;
      HDC dc = GetDC(h);
      HGDIOBJ of = selectControlFont(l.combo ? l.combo : h, dc);
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      SelectObject(dc, of);
      ReleaseDC(h, dc);
      lb(h).itemHeight = std::max(1, static_cast<int>(tm.tmHeight));
      // Fixed-height owner drawing asks the owner once, here, with the font height as the preset
      // answer; variable height asks again for each item inserted.
      if (styleOf(h) & LBS_OWNERDRAWFIXED) lb(h).itemHeight = measureItem(h, 0, 0);
      if (styleOf(h) & LBS_USETABSTOPS) lb(h).tabs.push_back(tabUnitsToPixels(h, 32));
      updateScroll(h);
      return 0;
    }
    case WM_NCDESTROY: {
      auto it = lists().find(h);
      if (it != lists().end()) {
        // The notices must precede the erase: deleteNotice reads the items and the combo link from
        // this entry.
        for (int k = 0; k < static_cast<int>(it->second.items.size()); ++k) deleteNotice(h, k);
        lists().erase(h);
      }
      return DefWindowProc(h, msg, wParam, lParam);
    }
    case WM_GETDLGCODE:
      // Asks the dialog to pass arrow keys and characters on to the list instead of using them for
      // its own navigation.
      return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SIZE:
      updateScroll(h);
      return 0;
    case WM_ERASEBKGND:
      // Claims the erase as done, since paintList fills the whole client area itself; a separate
      // erase would only add flicker.
      return 1;
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(h, &ps);
      paintList(h, dc);
      EndPaint(h, &ps);
      return 0;
    }
    case WM_SETFONT: {
      setControlFont(h, static_cast<HFONT>(wParam));
      HDC dc = GetDC(h);
      HGDIOBJ of = selectControlFont(h, dc);
      TEXTMETRIC tm{};
      GetTextMetrics(dc, &tm);
      SelectObject(dc, of);
      ReleaseDC(h, dc);
      // Owner-drawn rows keep the height the owner chose; other rows follow the new font.
      if (!ownerDraw(h)) lb(h).itemHeight = std::max(1, static_cast<int>(tm.tmHeight));
      updateScroll(h);
      if (lParam) redraw(h);
      return 0;
    }
    case WM_GETFONT:
      return controlFont(h);
    case WM_SETREDRAW: {
      LONG st = styleOf(h);
      SetWindowLong(h, GWL_STYLE, wParam ? (st & ~LBS_NOREDRAW) : (st | LBS_NOREDRAW));
      if (wParam) redraw(h);
      return 0;
    }
    case WM_ENABLE:
      redraw(h);
      return 0;
    case WM_SETFOCUS:
      lb(h).focused = true;
      redraw(h);
      notify(h, LBN_SETFOCUS);
      noteDialogFocus(h);
      return 0;
    case WM_KILLFOCUS:
      lb(h).focused = false;
      redraw(h);
      notify(h, LBN_KILLFOCUS);
      return 0;
    case WM_MOUSEACTIVATE:
      // A click in a combo's list must not activate it, so the active window stays as it was.
      if (lb(h).combo) return MA_NOACTIVATE;
      return DefWindowProc(h, msg, wParam, lParam);
    case WM_LBUTTONDOWN: {
      LB& l = lb(h);
      if (!l.combo && GetFocus() != h) SetFocus(h);
      if (l.combo) {
        RECT rc;
        GetClientRect(h, &rc);
        POINT pt{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))};
        // A press outside the client area is passed to the combo as a notice and leaves the
        // selection alone.
        if (!PtInRect(&rc, pt)) {
          notify(h, kListMouseOutside);
          return 0;
        }
      }
      int i = itemAt(h, static_cast<int16_t>(HIWORD(lParam)));
      // Needed because userSelect clamps its index: without this check, a click in the blank space
      // under the last item would select that item.
      if (i < 0 || i >= static_cast<int>(l.items.size())) return 0;
      userSelect(h, i, (wParam & MK_SHIFT) != 0, (wParam & MK_CONTROL) != 0, true);
      l.tracking = true;
      // With the mouse captured, moves and the release arrive even when the pointer has left the
      // list.
      SetCapture(h);
      return 0;
    }
    case WM_MOUSEMOVE: {
      LB& l = lb(h);
      // Only a single-selection list follows the drag. Testing against cur keeps moves within one
      // row from repainting.
      if (!l.tracking || multiSel(h)) return 0;
      int i = itemAt(h, static_cast<int16_t>(HIWORD(lParam)));
      if (i >= 0 && i < static_cast<int>(l.items.size()) && i != l.cur) userSelect(h, i, false, false, false);
      return 0;
    }
    case WM_LBUTTONUP: {
      LB& l = lb(h);
      if (l.tracking) {
        // Cleared before the capture is released and the combo is told, so messages those calls
        // cause find the drag already over.
        l.tracking = false;
        if (GetCapture() == h) ReleaseCapture();
        if (l.combo) notify(h, kListMouseDone);   // the combo closes its list
      }
      return 0;
    }
    case WM_LBUTTONDBLCLK: {
      int i = itemAt(h, static_cast<int16_t>(HIWORD(lParam)));
      if (i >= 0 && i < static_cast<int>(lb(h).items.size())) notify(h, LBN_DBLCLK);
      return 0;
    }
    case WM_KEYDOWN: {
      LB& l = lb(h);
      if ((styleOf(h) & LBS_WANTKEYBOARDINPUT) && !l.combo) {
        // The parent may take the key first: -2 means it did all the work, 0 or more names the
        // item to select, and -1 lets the normal handling below go on.
        LRESULT r = SendMessage(GetParent(h), WM_VKEYTOITEM, wParam, MAKELONG(h, l.caret));
        if (r == -2) return 0;
        if (r >= 0) {
          userSelect(h, static_cast<int>(r), false, false, false);
          return 0;
        }
      }
      int n = static_cast<int>(l.items.size());
      int cur = multiSel(h) ? l.caret : (l.cur < 0 ? 0 : l.cur);
      int to = cur;
      switch (wParam) {
        case VK_UP: to = cur - 1; break;
        // With nothing selected, Down picks the first item rather than the second.
        case VK_DOWN: to = l.cur < 0 && !multiSel(h) ? 0 : cur + 1; break;
        case VK_HOME: to = 0; break;
        case VK_END: to = n - 1; break;
        // Paging keeps one row in common: with 6 visible rows, Page Down from 10 goes to 15 and
        // Page Up goes to 5.
        case VK_PRIOR: to = cur - visibleCount(h) + 1; break;
        case VK_NEXT: to = cur + visibleCount(h) - 1; break;
        case VK_SPACE:
          // Passing Ctrl for an extended list makes Space flip the caret item instead of dropping
          // the rest of the selection.
          if (multiSel(h)) userSelect(h, l.caret, false, (styleOf(h) & LBS_EXTENDEDSEL) != 0, true);
          return 0;
        default: return 0;
      }
      if (n == 0) return 0;
      to = std::clamp(to, 0, n - 1);
      // In a multiple-selection list movement keys shift only the caret and send no notice; Space
      // does the selecting. The other kinds select the item they move to.
      if (styleOf(h) & LBS_MULTIPLESEL) {
        l.caret = to;
        ensureVisible(h, to);
        redraw(h);
      } else {
        userSelect(h, to, GetKeyState(VK_SHIFT) < 0, false, false);
      }
      return 0;
    }
    case WM_CHAR: {
      LB& l = lb(h);
      if (!hasStrings(h)) {
        if (!l.combo) {
          // A list without strings cannot search by letter, so the parent may name an item; a
          // negative answer changes nothing.
          LRESULT r = SendMessage(GetParent(h), WM_CHARTOITEM, wParam, MAKELONG(h, l.caret));
          if (r >= 0) userSelect(h, static_cast<int>(r), false, false, false);
        }
        return 0;
      }
      std::string key(1, static_cast<char>(wParam));
      // The search starts after the current item and wraps, so typing the same letter again steps
      // through the items that begin with it.
      int found = findString(h, multiSel(h) ? l.caret : l.cur, key, false);
      if (found >= 0) userSelect(h, found, false, false, false);
      return 0;
    }
    case WM_VSCROLL: {
      LB& l = lb(h);
      int n = static_cast<int>(l.items.size()), vis = visibleCount(h);
      int top = l.top;
      switch (LOWORD(wParam)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= vis; break;
        case SB_PAGEDOWN: top += vis; break;
        case SB_TOP: top = 0; break;
        case SB_BOTTOM: top = n; break;
        case SB_THUMBPOSITION:
        // The thumb position comes in the low word of lParam; wParam holds only the scroll code.
        case SB_THUMBTRACK: top = static_cast<int16_t>(LOWORD(lParam)); break;
        default: return 0;
      }
      // Keeps the last page full, and also settles SB_BOTTOM: with 20 items and 6 visible, top 20
      // becomes 14. Scrolling moves neither selection nor caret.
      top = std::clamp(top, 0, std::max(0, n - vis));
      if (top != l.top) {
        l.top = top;
        updateScroll(h);
        redraw(h);
      }
      return 0;
    }
    default:
      if (msg >= LB_ADDSTRING && msg <= LB_FINDSTRINGEXACT) return listMessage(h, msg, wParam, lParam);
      return DefWindowProc(h, msg, wParam, lParam);
  }
}

LRESULT comboListProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) { return listBoxProc(h, msg, wParam, lParam); }

}  // namespace ql::platform::user
