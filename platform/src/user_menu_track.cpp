// The menu loop: a menu bar or a pop-up menu driven by the mouse and the
// keyboard until a command is chosen or the menu is dismissed.
#include <algorithm>

#include "platform/cp1252.h"
#include "user_gdi.h"
#include "user_menu.h"

namespace ql::platform::user {

// Runs the modal menu loop for a window's bar, its system menu or a lone pop-up. System commands
// and TrackPopupMenu set up a Tracker, whose run() takes messages from the queue and hands them to
// key, character or mouse. Those move the selection, open and close the stack of pop-up windows,
// and record a result by setting done. Only after the loop has closed its windows and given back
// the capture is the chosen command posted to the owner. Sent messages can run the owner's code in
// between, so handles are looked up again instead of keeping pointers.
HMENU systemMenuFor(HWND hwnd, bool* temporary);
void updateSystemMenu(HMENU h, const Window* w);

namespace {

constexpr const char* kPopupClass = "QlMenuPopup";
constexpr int kNone = -1;
constexpr int kSysBox = -2;   // the system menu box, left of the bar's first item

LRESULT popupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  switch (msg) {
    case WM_PAINT: {
      PAINTSTRUCT ps;
      HDC dc = BeginPaint(hwnd, &ps);
      // The window's extra word holds the menu handle. It is resolved at each paint, so a menu
      // that has since been destroyed paints nothing.
      if (Menu* m = menuOf(GetWindowWord(hwnd, 0))) paintPopup(m, dc);
      EndPaint(hwnd, &ps);
      return 0;
    }
    // paintPopup fills just the item rectangles. The space below a shorter column, or in an empty
    // menu, gets its colour here.
    case WM_ERASEBKGND: {
      RECT r;
      GetClientRect(hwnd, &r);
      HBRUSH b = CreateSolidBrush(sysColor(COLOR_MENU));
      FillRect(static_cast<HDC>(wParam), &r, b);
      DeleteObject(b);
      return 1;
    }
    // A click in a pop-up must not take activation away from the owner.
    case WM_MOUSEACTIVATE:
      return MA_NOACTIVATE;
    default:
      return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

void registerPopupClass() {
  static bool done = false;
  if (done) return;
  WNDCLASS wc{};
  wc.style = CS_GLOBALCLASS | CS_SAVEBITS;
  wc.lpfnWndProc = popupProc;
  wc.cbWndExtra = 2;
  wc.lpszClassName = kPopupClass;
  // A failed registration leaves done false, so the next pop-up tries again.
  done = RegisterClass(&wc) != 0;
}

// Grayed and disabled items can still be highlighted; enabled() is checked later, when an item is
// to be opened or chosen. Separators are passed over altogether.
bool selectable(const MenuItem& it) { return !(it.flags & MF_SEPARATOR); }
bool enabled(const MenuItem& it) { return !(it.flags & (MF_GRAYED | MF_DISABLED)); }

// One open pop-up. The tracker creates and destroys the window, but leaves the menu itself alone.
struct Level {
  HMENU menu = 0;
  HWND wnd = 0;
};

// State of one menu loop. Levels run from the outermost pop-up to the deepest, and a deeper level
// belongs to the highlighted item of the one before it. In bar mode the first level belongs to
// barSel. Methods that change a selection close the deeper levels first to keep this true.
struct Tracker {
  HWND owner = 0;
  HMENU bar = 0;            // the window's bar when the bar is tracked
  bool barMode = false;     // tracking the bar (with the system box), not a lone pop-up
  bool hasSysBox = false;
  HMENU sysMenu = 0;
  bool sysTemporary = false;
  int barSel = kNone;       // item of the bar, kSysBox, or kNone
  std::vector<Level> levels;
  bool done = false;
  bool chosen = false;
  UINT command = 0;
  bool commandIsSystem = false;
  bool buttonDown = false;
  bool rightButton = false; // a pop-up tracked with either button
  RECT keepOpen{};          // clicks here do not dismiss a lone pop-up
  POINT lonePopupAt{};
  UINT lonePopupAlign = 0;

  // ---- helpers -----------------------------------------------------------
  Menu* barMenu() const { return barMode ? menuOf(bar) : nullptr; }
  int barCount() const {
    Menu* b = barMenu();
    return b ? static_cast<int>(b->items.size()) : 0;
  }
  // The null test matters: without a system menu sysMenu is 0, and a null handle would otherwise
  // match it.
  bool isSystem(HMENU h) const { return h && h == sysMenu; }

  void menuSelect(HMENU in, int index, bool mouse) {
    Menu* m = menuOf(in);
    if (!m) return;
    UINT sys = isSystem(in) ? MF_SYSMENU : 0;
    if (index < 0 || static_cast<size_t>(index) >= m->items.size()) {
      sendMsg(owner, WM_MENUSELECT, 0, MAKELONG(static_cast<WORD>(sys), in));
      return;
    }
    const MenuItem& it = m->items[static_cast<size_t>(index)];
    // A pop-up item has no command id, so the owner is given the handle of the pop-up instead.
    WPARAM id = (it.flags & MF_POPUP) ? it.popup : static_cast<WPARAM>(it.id);
    UINT f = (it.flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_POPUP | MF_OWNERDRAW | MF_SEPARATOR)) |
             MF_HILITE | sys | (mouse ? MF_MOUSESELECT : 0);
    sendMsg(owner, WM_MENUSELECT, id, MAKELONG(static_cast<WORD>(f), in));
  }

  void repaintPopupItem(const Level& l, int index) {
    Menu* m = menuOf(l.menu);
    if (!m || !win(l.wnd) || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    RECT r = m->items[static_cast<size_t>(index)].rc;
    // No erase is needed, since paintPopup fills the item's background. UpdateWindow paints at
    // once, so the highlight keeps up with the pointer instead of waiting for the queue to empty.
    InvalidateRect(l.wnd, &r, FALSE);
    UpdateWindow(l.wnd);
  }

  void setBarSel(int sel, bool mouse) {
    if (sel == barSel) return;
    Window* w = win(owner);
    Menu* b = barMenu();
    int old = barSel;
    barSel = sel;
    if (b) {
      // Set before both repaints, because drawing reads hilite. Going from item 0 to item 2
      // redraws 0 plain and then 2 lit. The system box is no bar item, so it leaves the bar
      // without a highlight.
      b->hilite = sel >= 0 ? sel : -1;
      if (w && old >= 0) paintBarItem(w, b, old);
      if (w && sel >= 0) paintBarItem(w, b, sel);
    }
    if (sel == kSysBox) {
      if (sysMenu)
        sendMsg(owner, WM_MENUSELECT, sysMenu, MAKELONG(static_cast<WORD>(MF_POPUP | MF_SYSMENU | MF_HILITE), sysMenu));
    } else if (sel >= 0) {
      menuSelect(bar, sel, mouse);
    }
  }

  void closeLevelsFrom(size_t from) {
    while (levels.size() > from) {
      Level l = levels.back();
      // The level leaves the stack before its window is destroyed, so code that runs during
      // DestroyWindow finds only the levels that remain.
      levels.pop_back();
      if (Menu* m = menuOf(l.menu)) m->hilite = -1;
      if (win(l.wnd)) DestroyWindow(l.wnd);
    }
  }

  // Shows `menu` as a pop-up with its top-left corner near (x, y), flipped
  // to stay on the screen. `parentIndex` is the item of the parent menu that
  // opens it (for WM_INITMENUPOPUP).
  bool openPopup(HMENU menu, int parentIndex, int x, int y, UINT align = 0) {
    if (!menuOf(menu)) return false;
    sendMsg(owner, WM_INITMENUPOPUP, menu, MAKELONG(static_cast<WORD>(parentIndex), isSystem(menu) ? 1 : 0));
    // The owner may change or destroy the menu while handling WM_INITMENUPOPUP, so it is looked up
    // again and measured only now.
    Menu* m = menuOf(menu);
    if (!m || done) return false;
    m->hilite = -1;
    SIZE s = layoutPopup(m);
    int cx = s.cx + 2 * metric(SM_CXBORDER), cy = s.cy + 2 * metric(SM_CYBORDER);
    // x is the requested anchor. For a pop-up 100 wide at 300, centring starts it at 250 and right
    // alignment at 200.
    if (align & TPM_CENTERALIGN) x -= cx / 2;
    else if (align & TPM_RIGHTALIGN) x -= cx;
    gdi::Surface& scr = screen();
    // The pop-up is pushed back just far enough: on a screen 640 wide, one of 100 asked for at 600
    // starts at 540. One wider than the screen starts at 0.
    if (x + cx > scr.width) x = std::max(0, scr.width - cx);
    if (y + cy > scr.height) y = std::max(0, scr.height - cy);
    x = std::max(0, x);
    registerPopupClass();
    HWND wnd = CreateWindowEx(WS_EX_TOPMOST, kPopupClass, "", WS_POPUP | WS_BORDER, x, y, cx, cy, 0, 0, 0, nullptr);
    if (!wnd) return false;
    // Must come before the window is shown, since popupProc finds the menu to paint through this
    // word.
    SetWindowWord(wnd, 0, menu);
    SetWindowPos(wnd, HWND_TOPMOST, x, y, cx, cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
    UpdateWindow(wnd);
    levels.push_back(Level{menu, wnd});
    return true;
  }

  // Opens the pop-up of the bar's selection (or the system menu).
  void openBarPopup(bool selectFirst) {
    closeLevelsFrom(0);
    Window* w = win(owner);
    if (!w) return;
    if (barSel == kSysBox) {
      if (!sysMenu) return;
      // The system menu is refreshed from the window's present state each time, before it is
      // measured.
      updateSystemMenu(sysMenu, w);
      RECT wr = windowRectScreen(w);
      RECT cr = clientRectScreen(w);
      RECT br = menuBarRect(w);
      // The system menu drops from the top of the bar, or from the top of the client area in a
      // window without one.
      int y = rectEmpty(br) ? cr.top : br.top;
      if (!openPopup(sysMenu, 0, wr.left + w->client.left, y)) return;
    } else {
      Menu* b = barMenu();
      if (!b || barSel < 0 || static_cast<size_t>(barSel) >= b->items.size()) return;
      const MenuItem& it = b->items[static_cast<size_t>(barSel)];
      if (!(it.flags & MF_POPUP) || !enabled(it)) return;
      RECT br = menuBarRect(w);
      HMENU sub = it.popup;
      // Bar items end one pixel above the line's end, hence the + 1: with lines of 20, an item on
      // the first line has bottom 19 and its pop-up starts at 20. The values are read before
      // openPopup, whose message lets the owner alter the bar's items.
      int x = br.left + it.rc.left, y = br.top + it.rc.bottom + 1;
      if (!openPopup(sub, barSel, x, y)) return;
    }
    if (selectFirst) moveInLevel(+1, true);
  }

  // Selects `index` in the deepest level `li`, closing levels below it.
  void selectInLevel(size_t li, int index, bool mouse) {
    // Deeper levels close even when the index stays the same, which lets trackTo and the keyboard
    // return to a parent item. An index of -1 just clears the highlight and sends no
    // WM_MENUSELECT.
    closeLevelsFrom(li + 1);
    if (li >= levels.size()) return;
    Level l = levels[li];
    Menu* m = menuOf(l.menu);
    if (!m || m->hilite == index) return;
    int old = m->hilite;
    m->hilite = index;
    repaintPopupItem(l, old);
    repaintPopupItem(l, index);
    if (index >= 0) menuSelect(l.menu, index, mouse);
  }

  void moveInLevel(int dir, bool fromStart) {
    if (levels.empty()) return;
    size_t li = levels.size() - 1;
    Menu* m = menuOf(levels[li].menu);
    if (!m || m->items.empty()) return;
    int n = static_cast<int>(m->items.size());
    // Starts one step outside the list, so that the first step lands on the first or last item.
    int i = fromStart ? (dir > 0 ? -1 : n) : m->hilite;
    // Wraps round and skips separators: from item 4 of 5, down gives (4 + 1 + 5) % 5 = 0. After n
    // steps the items have been tried once, so a menu of separators alone ends the search without
    // a selection.
    for (int step = 0; step < n; ++step) {
      i = (i + dir + n) % n;
      if (selectable(m->items[static_cast<size_t>(i)])) {
        selectInLevel(li, i, false);
        return;
      }
    }
  }

  // Opens the pop-up of the selected item of the deepest level.
  bool openSubOfSelection(bool selectFirst) {
    if (levels.empty()) return false;
    Level l = levels.back();
    Menu* m = menuOf(l.menu);
    if (!m || m->hilite < 0) return false;
    const MenuItem& it = m->items[static_cast<size_t>(m->hilite)];
    if (!(it.flags & MF_POPUP) || !enabled(it)) return false;
    RECT wr;
    GetWindowRect(l.wnd, &wr);
    // The new pop-up overlaps its parent's right border by one pixel and starts level with the row
    // that opened it.
    int x = wr.right - 1, y = wr.top + it.rc.top;
    if (!openPopup(it.popup, m->hilite, x, y)) return false;
    if (selectFirst) moveInLevel(+1, true);
    return true;
  }

  void choose(HMENU in, int index) {
    Menu* m = menuOf(in);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    const MenuItem& it = m->items[static_cast<size_t>(index)];
    // Separators, disabled items and items that open a pop-up leave the loop running, so a click
    // on a grayed item does not close the menu.
    if ((it.flags & (MF_POPUP | MF_SEPARATOR)) || !enabled(it)) return;
    chosen = true;
    done = true;
    // The command is merely recorded here; run() posts it once the menus are gone.
    command = it.id;
    commandIsSystem = isSystem(in);
  }

  void cancel() { done = true; }

  // The bar positions in keyboard order: the system box, then the items.
  void stepBar(int dir, bool open) {
    int n = barCount();
    std::vector<int> ring;
    if (hasSysBox) ring.push_back(kSysBox);
    for (int i = 0; i < n; ++i) ring.push_back(i);
    if (ring.empty()) return;
    auto it = std::find(ring.begin(), ring.end(), barSel);
    long pos = it == ring.end() ? 0 : (it - ring.begin());
    long size = static_cast<long>(ring.size());
    // The second addition keeps the result positive when stepping left. With the system box and
    // three items, going left from the box gives -1, then 3, which is the last item.
    pos = ((pos + dir) % size + size) % size;
    closeLevelsFrom(0);
    setBarSel(ring[static_cast<size_t>(pos)], false);
    if (open) openBarPopup(true);
  }

  // ---- keyboard ----------------------------------------------------------
  void key(UINT vk, const MSG& m) {
    switch (vk) {
      case VK_MENU:
      case VK_F10:
        cancel();
        return;
      case VK_ESCAPE:
        // Escape goes back one step at a time. From the first pop-up of a bar it returns to the
        // bar, and the next press ends the loop. A lone pop-up has no bar to return to and ends at
        // once.
        if (levels.size() > 1 || (levels.size() == 1 && barMode)) {
          closeLevelsFrom(levels.size() - 1);
          if (levels.empty() && barSel >= 0) menuSelect(bar, barSel, false);
        } else {
          cancel();
        }
        return;
      case VK_LEFT:
        if (levels.size() > 1) closeLevelsFrom(levels.size() - 1);
        else if (barMode) stepBar(-1, !levels.empty());
        return;
      case VK_RIGHT:
        // Right enters a pop-up item if it can. Otherwise it moves on to the next bar position.
        if (!levels.empty() && openSubOfSelection(true)) return;
        if (barMode) stepBar(+1, !levels.empty());
        return;
      case VK_UP:
      case VK_DOWN:
        if (levels.empty()) openBarPopup(true);
        else moveInLevel(vk == VK_DOWN ? +1 : -1, false);
        return;
      case VK_RETURN:
        if (levels.empty()) {
          Menu* b = barMenu();
          if (barSel == kSysBox || (b && barSel >= 0 && (b->items[static_cast<size_t>(barSel)].flags & MF_POPUP)))
            openBarPopup(true);
          else if (b && barSel >= 0)
            choose(bar, barSel);
          return;
        }
        // Also fails for a disabled pop-up item. choose() then refuses that item because of its
        // MF_POPUP flag, so Enter has no effect on it.
        if (!openSubOfSelection(true)) {
          Menu* lm = menuOf(levels.back().menu);
          if (lm) choose(levels.back().menu, lm->hilite);
        }
        return;
      default: {
        // Translating the key puts a character message in the queue, which comes back through the
        // loop to character().
        MSG copy = m;
        TranslateMessage(&copy);
        return;
      }
    }
  }

  void character(BYTE ch) {
    HMENU in = levels.empty() ? bar : levels.back().menu;
    bool onBar = levels.empty();
    // With the system box selected, or no bar to search, there are no mnemonics to compare.
    if (onBar && (barSel == kSysBox || !barMode)) in = 0;
    Menu* m = menuOf(in);
    BYTE want = cp1252::toUpper(ch);
    std::vector<int> matches;
    if (m)
      for (size_t i = 0; i < m->items.size(); ++i) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & (MF_SEPARATOR | MF_BITMAP | MF_OWNERDRAW)) && menuMnemonic(it.text) == want)
          matches.push_back(static_cast<int>(i));
      }
    if (matches.empty()) {
      // Space opens the system menu only when no bar item has claimed it as its mnemonic.
      if (ch == ' ' && onBar && hasSysBox) {
        setBarSel(kSysBox, false);
        openBarPopup(true);
        return;
      }
      HMENU asked = in ? in : (sysMenu ? sysMenu : bar);
      UINT f = (onBar ? 0 : MF_POPUP) | (isSystem(asked) ? MF_SYSMENU : 0);
      // The owner decides about a character that matched nothing: the high word of its answer is
      // the action, and the low word is the item to execute.
      LRESULT r = sendMsg(owner, WM_MENUCHAR, ch, MAKELONG(static_cast<WORD>(f), asked));
      switch (HIWORD(static_cast<DWORD>(r))) {
        case MNC_EXECUTE:
          pick(in, LOWORD(static_cast<DWORD>(r)), onBar, true);
          return;
        case MNC_CLOSE:
          cancel();
          return;
        default:
          MessageBeep(0);
          return;
      }
    }
    // Repeated presses walk through items that share a mnemonic. With matches 1 and 4, item 1
    // leads to 4, and 4 leads back to 1. Such a press just selects; a single match is also opened
    // or chosen.
    int current = onBar ? barSel : (m ? m->hilite : -1);
    int target = matches.front();
    for (int i : matches)
      if (i > current) {
        target = i;
        break;
      }
    pick(in, target, onBar, matches.size() == 1);
  }

  // A mnemonic (or WM_MENUCHAR) reached item `index`: select it, and when it
  // is the only match open or choose it.
  void pick(HMENU in, int index, bool onBar, bool act) {
    Menu* m = menuOf(in);
    if (!m || index < 0 || static_cast<size_t>(index) >= m->items.size()) return;
    if (onBar) {
      setBarSel(index, false);
      if (!act) return;
      if (m->items[static_cast<size_t>(index)].flags & MF_POPUP) openBarPopup(true);
      else choose(in, index);
      return;
    }
    size_t li = levels.size() - 1;
    selectInLevel(li, index, false);
    if (!act) return;
    if (!openSubOfSelection(true)) choose(in, index);
  }

  // ---- mouse -------------------------------------------------------------
  struct Hit {
    int level = -2;   // -1 the bar, >= 0 a pop-up level, -2 nothing
    int item = kNone;
  };

  Hit hitTest(POINT pt) {
    // The deepest pop-up is tested first, because it overlaps its parent and lies on top.
    for (int li = static_cast<int>(levels.size()) - 1; li >= 0; --li) {
      const Level& l = levels[static_cast<size_t>(li)];
      RECT wr;
      GetWindowRect(l.wnd, &wr);
      if (!PtInRect(&wr, pt)) continue;
      POINT c = pt;
      ScreenToClient(l.wnd, &c);
      // A point on a separator or the border still counts as inside this level, with no item. That
      // keeps a click there from dismissing the menu.
      Hit h{li, kNone};
      if (Menu* m = menuOf(l.menu))
        for (size_t i = 0; i < m->items.size(); ++i)
          if (PtInRect(&m->items[i].rc, c) && selectable(m->items[i])) h.item = static_cast<int>(i);
      return h;
    }
    if (!barMode) return {};
    Window* w = win(owner);
    if (!w) return {};
    RECT br = menuBarRect(w);
    if (Menu* b = barMenu(); b && PtInRect(&br, pt)) {
      for (size_t i = 0; i < b->items.size(); ++i) {
        RECT r = b->items[i].rc;
        OffsetRect(&r, br.left, br.top);
        if (PtInRect(&r, pt)) return Hit{-1, static_cast<int>(i)};
      }
      return Hit{-1, kNone};
    }
    if (hasSysBox && defaultHitTest(w, pt) == HTSYSMENU) return Hit{-1, kSysBox};
    return {};
  }

  void trackTo(const Hit& h, bool mouse) {
    if (h.level == -1 && h.item != kNone) {
      if (h.item != barSel || levels.empty()) {
        closeLevelsFrom(0);
        setBarSel(h.item, mouse);
        openBarPopup(false);
      } else {
        // The pointer is back on the title that is already open: its pop-up stays, but deeper ones
        // close and its highlight goes.
        closeLevelsFrom(1);
        if (Menu* m = menuOf(levels[0].menu); m && m->hilite >= 0) selectInLevel(0, -1, mouse);
      }
    } else if (h.level >= 0) {
      size_t li = static_cast<size_t>(h.level);
      Menu* m = menuOf(levels[li].menu);
      if (!m) return;
      if (h.item == kNone) {
        // Off the items of the deepest pop-up: nothing is highlighted there.
        if (li + 1 == levels.size()) selectInLevel(li, -1, mouse);
        return;
      }
      if (m->hilite != h.item || li + 1 != levels.size()) {
        // Coming back from a submenu to the item that opened it leaves the submenu alone, which
        // avoids closing and reopening it. Moving to a different item closes the submenu and opens
        // that item's own, if it has one.
        bool alreadyOpen = m->hilite == h.item && li + 1 < levels.size();
        if (!alreadyOpen) {
          selectInLevel(li, h.item, mouse);
          openSubOfSelection(false);
        }
      }
    }
  }

  void mouse(const MSG& msg) {
    POINT pt = msg.pt;
    UINT k = msg.message;
    bool down = k == WM_LBUTTONDOWN || k == WM_LBUTTONDBLCLK || k == WM_NCLBUTTONDOWN || k == WM_NCLBUTTONDBLCLK;
    bool up = k == WM_LBUTTONUP || k == WM_NCLBUTTONUP;
    // In a lone pop-up the right button works like the left one. The bar reacts to the left button
    // alone.
    if (rightButton || !barMode) {
      down = down || k == WM_RBUTTONDOWN || k == WM_RBUTTONDBLCLK || k == WM_NCRBUTTONDOWN;
      up = up || k == WM_RBUTTONUP || k == WM_NCRBUTTONUP;
    }
    bool move = k == WM_MOUSEMOVE || k == WM_NCMOUSEMOVE;
    Hit h = hitTest(pt);
    if (down) {
      buttonDown = true;
      if (h.level == -2) {
        // A press outside the menus ends the loop, except inside the rectangle the caller of
        // TrackPopupMenu asked to keep.
        if (!barMode && PtInRect(&keepOpen, pt)) return;
        cancel();
        return;
      }
      if (h.level == -1 && h.item == barSel && !levels.empty() && h.item != kNone) {
        cancel();   // a click on the open title closes the menu
        return;
      }
      if (h.level == -1 && h.item == kSysBox) {
        closeLevelsFrom(0);
        setBarSel(kSysBox, true);
        openBarPopup(false);
        return;
      }
      trackTo(h, true);
      return;
    }
    if (move) {
      if (h.level == -1 && h.item == kNone) return;
      if (h.level == -2) {
        // Off the menus, the deepest pop-up loses its highlight but stays open.
        if (!levels.empty()) selectInLevel(levels.size() - 1, -1, true);
        return;
      }
      if (h.level == -1 && !buttonDown && levels.empty()) return;   // hovering the bar alone
      // Passing over the system box does not open its menu; that takes a press.
      if (h.level == -1 && h.item == kSysBox) return;
      trackTo(h, true);
      return;
    }
    if (up) {
      bool wasDown = buttonDown;
      buttonDown = false;
      if (h.level >= 0 && h.item != kNone) {
        Menu* m = menuOf(levels[static_cast<size_t>(h.level)].menu);
        // Items act on release, so a press can be dragged to the wanted item. Releasing on a
        // pop-up item leaves its submenu open.
        if (m && !(m->items[static_cast<size_t>(h.item)].flags & MF_POPUP)) choose(levels[static_cast<size_t>(h.level)].menu, h.item);
        return;
      }
      if (h.level == -2 && wasDown && barMode && levels.empty()) cancel();
    }
  }

  // ---- the loop ------------------------------------------------------------
  void run() {
    HWND oldCapture = GetCapture();
    // The capture brings mouse input outside the owner into this loop too, so a click elsewhere
    // can dismiss the menu.
    SetCapture(owner);
    bool idleSent = false;
    while (!done) {
      if (!IsWindow(owner)) break;
      MSG m;
      if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
        // WM_ENTERIDLE is sent once per idle spell, and only with a pop-up open. The queue is then
        // checked again before waiting, as the owner's handler may have posted something.
        if (!idleSent && !levels.empty()) {
          sendMsg(owner, WM_ENTERIDLE, MSGF_MENU, MAKELONG(levels.back().wnd, 0));
          idleSent = true;
          continue;
        }
        if (!WaitMessage()) break;   // no input can ever come
        idleSent = false;
        continue;
      }
      idleSent = false;
      if (m.message == WM_QUIT) {
        // The quit message has been removed from the queue, so it is posted again for the outer
        // message loop to end on.
        PostQuitMessage(static_cast<int>(m.wParam));
        break;
      }
      // A message filter hook may take the message first, and then the menu does not see it.
      if (CallMsgFilter(&m, MSGF_MENU)) continue;
      switch (m.message) {
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN:
          key(m.wParam, m);
          break;
        case WM_CHAR:
        case WM_SYSCHAR:
          character(static_cast<BYTE>(m.wParam));
          break;
        case WM_KEYUP:
        case WM_SYSKEYUP:
        case WM_DEADCHAR:
        case WM_SYSDEADCHAR:
          break;
        default:
          if ((m.message >= WM_MOUSEFIRST && m.message <= WM_MOUSELAST) ||
              (m.message >= WM_NCMOUSEMOVE && m.message <= WM_NCMBUTTONDBLCLK))
            mouse(m);
          else
            DispatchMessage(&m);
      }
    }
    closeLevelsFrom(0);
    if (Menu* b = barMenu()) {
      int old = barSel;
      barSel = kNone;
      b->hilite = -1;
      if (Window* w = win(owner); w && old >= 0) paintBarItem(w, b, old);
    }
    // The owner may have passed the capture on during the loop, so it is released only if the
    // owner still has it.
    if (GetCapture() == owner) ReleaseCapture();
    if (oldCapture && oldCapture != owner && IsWindow(oldCapture)) SetCapture(oldCapture);
    // Flags of 0xFFFF with a null menu tell the owner that the menu has closed.
    if (IsWindow(owner)) sendMsg(owner, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
    if (chosen && IsWindow(owner)) {
      // Posted rather than sent, so the command is handled after this loop has returned and
      // another menu can be tracked from its handler.
      if (commandIsSystem) PostMessage(owner, WM_SYSCOMMAND, command, 0);
      else PostMessage(owner, WM_COMMAND, command, 0);
    }
    if (sysTemporary && sysMenu) DestroyMenu(sysMenu);
  }
};

// One loop at a time: the loop dispatches messages, and one of them could otherwise start a second
// loop inside the first.
bool g_tracking = false;
// True from the press of Alt or F10 until its release, as long as no other key comes between.
bool g_altAlone = false;

// How the bar loop starts: from a key (ch 0: Alt or F10 alone; ' ': the
// system menu; else a mnemonic) or from a click at `pt` on the bar or box.
void trackBar(HWND hwnd, bool byMouse, BYTE ch, POINT pt) {
  Window* w = win(hwnd);
  if (!w || g_tracking || (w->style & WS_DISABLED)) return;
  Tracker t;
  t.owner = hwnd;
  t.barMode = true;
  if (Menu* b = barOf(w)) t.bar = b->handle;
  // WS_CAPTION consists of two style bits, so both have to be compared; a plain border sets one of
  // them.
  t.hasSysBox = (w->style & WS_SYSMENU) && (w->style & WS_CAPTION) == WS_CAPTION;
  if (t.hasSysBox) t.sysMenu = systemMenuFor(hwnd, &t.sysTemporary);
  if (!t.bar && !t.hasSysBox) return;
  if (!byMouse && ch && ch != ' ' && !t.bar) {
    MessageBeep(0);
    // run() is not reached on this path, so a temporary system menu has to be destroyed here.
    if (t.sysTemporary) DestroyMenu(t.sysMenu);
    return;
  }
  g_tracking = true;
  sendMsg(hwnd, WM_INITMENU, t.bar ? t.bar : t.sysMenu, 0);
  if (byMouse) {
    // The press that started the loop was consumed before it, so it is recorded by hand. Dragging
    // along the bar and the later release depend on it.
    t.buttonDown = true;
    Tracker::Hit h = t.hitTest(pt);
    if (h.level == -1 && h.item == kSysBox) {
      t.setBarSel(kSysBox, true);
      t.openBarPopup(false);
    } else if (h.level == -1 && h.item != kNone) {
      t.trackTo(h, true);
    } else {
      t.done = true;
    }
  } else if (ch == ' ' && t.hasSysBox) {
    t.setBarSel(kSysBox, false);
    t.openBarPopup(true);
  } else if (ch) {
    t.character(ch);
    if (!t.done && t.barSel == kNone) t.done = true;   // no such mnemonic
  } else {
    // Alt or F10 alone selects the first bar item without opening it, or the system box if the bar
    // has no items.
    t.setBarSel(t.bar && t.barCount() > 0 ? 0 : kSysBox, false);
  }
  // Runs even when done is already set: a mnemonic may have chosen a command above, and the end of
  // run() posts it and clears the highlight.
  if (IsWindow(hwnd)) t.run();
  g_tracking = false;
}

}  // namespace

bool menuDefKey(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  HWND top = topLevelOf(hwnd);
  switch (msg) {
    case WM_KEYDOWN:
      g_altAlone = false;
      return false;
    case WM_SYSKEYDOWN:
      if (wParam == VK_MENU || wParam == VK_F10) {
        // Bit 30 is set while the key is held down and repeating. Only the first press arms the
        // flag, so a repeat after another key does not arm it again.
        if (!(lParam & 0x40000000L)) g_altAlone = true;   // not a repeat
      } else {
        g_altAlone = false;
      }
      return false;
    case WM_SYSKEYUP:
      if ((wParam == VK_MENU || wParam == VK_F10) && g_altAlone) {
        g_altAlone = false;
        sendMsg(top, WM_SYSCOMMAND, SC_KEYMENU, 0);
        return true;
      }
      g_altAlone = false;
      return false;
    case WM_SYSCHAR:
      g_altAlone = false;
      if (wParam == VK_RETURN || wParam == VK_ESCAPE || wParam == VK_TAB) return false;
      // Alt with a letter arrives here as a character, and the flag is already cleared. The later
      // release of Alt therefore does not start the menu a second time.
      sendMsg(top, WM_SYSCOMMAND, SC_KEYMENU, static_cast<LPARAM>(static_cast<BYTE>(wParam)));
      return true;
    default:
      return false;
  }
}

void menuSysCommand(HWND hwnd, WPARAM cmd, LPARAM lParam) {
  // The low four bits of a system command are used by the system itself and must be masked off
  // before comparing.
  switch (cmd & 0xFFF0) {
    case SC_KEYMENU:
      trackBar(hwnd, false, static_cast<BYTE>(lParam & 0xFF), POINT{});
      break;
    case SC_MOUSEMENU:
      // The casts keep the sign, as a point can lie left of or above the screen: a low word of
      // 0xFFF6 means -10.
      trackBar(hwnd, true, 0, POINT{static_cast<int16_t>(LOWORD(lParam)), static_cast<int16_t>(HIWORD(lParam))});
      break;
    default:
      break;
  }
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rect) {
  (void)reserved;
  if (!menuOf(menu) || !IsWindow(owner) || g_tracking) return FALSE;
  g_tracking = true;
  Tracker t;
  t.owner = owner;
  t.rightButton = (flags & TPM_RIGHTBUTTON) != 0;
  if (rect) t.keepOpen = *rect;
  // Sent before the pop-up is measured, so the owner can still adjust the menu.
  sendMsg(owner, WM_INITMENU, menu, 0);
  bool shown = !t.done && t.openPopup(menu, 0, x, y, flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN));
  // A press that is still held (the click that asked for the menu) tracks.
  t.buttonDown = (GetKeyState(VK_LBUTTON) & 0x8000) || (t.rightButton && (GetKeyState(VK_RBUTTON) & 0x8000));
  if (shown) t.run();
  g_tracking = false;
  // The result says whether the menu was shown, not whether something was chosen. The choice
  // reaches the owner as a posted WM_COMMAND.
  return shown ? TRUE : FALSE;
}

}  // extern "C"
