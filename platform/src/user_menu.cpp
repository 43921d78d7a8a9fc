// Menu objects: creating and editing menus, the menu template layout, the
// system menu, and the menu bar of a window.
#include <algorithm>
#include <map>
#include <cstring>
#include <memory>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "user_menu.h"

namespace ql::platform::user {
namespace {

// Keeps menus in one table keyed by handle and offers the calls that build, edit, query and
// destroy them. Callers hold handles, which menuOf turns into objects at the moment of use, so a
// stale handle yields null. Items that open a pop-up store its handle, so trees are linked through
// the table, and findItem, reaches and destroyTree walk them recursively. Edits go through
// makeItem, which checks an item before a menu changes; template loading and the system menu are
// built on those same calls. A bar is tied to its window from both ends, the window's id and the
// menu's hwnd, and barOf accepts it only when both agree.
struct MenuTable {
  // Each menu is held by pointer, so a Menu* stays good while other menus are added or destroyed,
  // until its own entry goes.
  std::map<HMENU, std::unique_ptr<Menu>> menus;
  HMENU next = 0x0101;
  std::map<HWND, HMENU> systemMenus;   // windows that asked for their own copy
};

MenuTable& table() {
  static MenuTable t;
  return t;
}

// Handles are odd numbers from 0x0101 upwards: 0x0101, 0x0103 and so on. 0 is never given out, so
// it can stand for no menu. There are 0x7F80 such values, fewer than the 0x8000 tries, so 0 comes
// back only when all are in use.
HMENU allocMenu(bool popup) {
  MenuTable& t = table();
  for (int tries = 0; tries < 0x8000; ++tries) {
    HMENU h = t.next;
    t.next = static_cast<HMENU>(t.next + 2);
    // 0xFFFF + 2 is cut to 0x0001, which lies below the first handle, so numbering starts over and
    // the count test skips handles still alive.
    if (t.next < 0x0101) t.next = 0x0101;   // wrapped past 0xFFFF
    if (!t.menus.count(h)) {
      auto m = std::make_unique<Menu>();
      m->handle = h;
      m->popup = popup;
      t.menus[h] = std::move(m);
      return h;
    }
  }
  return 0;
}

// Whether `inner` is `outer` or reachable through its pop-ups.
bool reaches(HMENU outer, HMENU inner, int depth = 0) {
  if (outer == inner) return true;
  Menu* m = menuOf(outer);
  // A handle that has no menu leads nowhere, and the depth limit bounds the recursion.
  if (!m || depth > 64) return false;
  for (const MenuItem& it : m->items)
    if ((it.flags & MF_POPUP) && reaches(it.popup, inner, depth + 1)) return true;
  return false;
}

struct Found {
  Menu* menu = nullptr;
  size_t index = 0;
};

// An item by position, or by command (searching pop-ups depth first; a
// pop-up item matches its menu's handle).
Found findItem(HMENU h, UINT position, UINT flags, int depth = 0) {
  Menu* m = menuOf(h);
  if (!m || depth > 64) return {};
  // A position refers to this menu alone; pop-ups are not entered. Without MF_BYPOSITION the same
  // argument is taken as a command.
  if (flags & MF_BYPOSITION) {
    if (position >= m->items.size()) return {};
    return {m, position};
  }
  for (size_t i = 0; i < m->items.size(); ++i) {
    const MenuItem& it = m->items[i];
    if (it.flags & MF_POPUP) {
      if (it.popup == position) return {m, i};
      // The pop-up is searched before the items after it, so with duplicate commands one inside an
      // earlier pop-up wins over a later item of the outer menu.
      Found f = findItem(it.popup, position, flags, depth + 1);
      if (f.menu) return f;
    } else if (!(it.flags & MF_SEPARATOR) && it.id == position) {
      return {m, i};
    }
  }
  return {};
}

// Makes an item from the arguments of AppendMenu and its companions; false
// when they do not make one.
bool makeItem(HMENU into, UINT flags, UINT id, LPCSTR item, MenuItem* out) {
  MenuItem it;
  // Only bits that describe the item are kept. Bits that steer the call, such as MF_BYPOSITION,
  // must not end up in the stored flags.
  it.flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_BITMAP | MF_OWNERDRAW | MF_POPUP |
                      MF_MENUBARBREAK | MF_MENUBREAK | MF_SEPARATOR | MF_HELP | MF_HILITE);
  if (it.flags & MF_SEPARATOR) {
    // A separator keeps only its break bits; the id and item arguments are ignored.
    it.flags = MF_SEPARATOR | (it.flags & (MF_MENUBARBREAK | MF_MENUBREAK));
    *out = it;
    return true;
  }
  if (it.flags & MF_POPUP) {
    HMENU sub = static_cast<HMENU>(id);
    // If menu A already opens B, adding A to B is refused because reaches(A, B) is true. Adding a
    // menu to itself fails the same way.
    if (!menuOf(sub) || reaches(sub, into)) return false;   // no cycles
    it.popup = sub;
  } else {
    it.id = id;
  }
  if (it.flags & MF_BITMAP) {
    // The bitmap handle arrives in the pointer argument, so it must be taken before the argument
    // could be read as text.
    it.bitmap = static_cast<HBITMAP>(reinterpret_cast<uintptr_t>(item));
  } else if (it.flags & MF_OWNERDRAW) {
    it.data = static_cast<DWORD>(reinterpret_cast<uintptr_t>(item));
  } else if (item && !IS_INTRESOURCE(item)) {
    it.text = item;
  } else if (item) {
    // A small non-null value is not a string pointer, so no item is made. A null pointer is
    // accepted and leaves the text empty.
    return false;
  }
  *out = it;
  return true;
}

// Takes the menu out of the table before following its pop-ups. A pop-up opened by two items is
// therefore destroyed once, since the second visit no longer finds it, while the local pointer
// keeps the item list alive for the loop.
void destroyTree(HMENU h, int depth) {
  MenuTable& t = table();
  auto found = t.menus.find(h);
  if (found == t.menus.end() || depth > 64) return;
  std::unique_ptr<Menu> m = std::move(found->second);
  t.menus.erase(found);
  for (const MenuItem& it : m->items)
    if (it.flags & MF_POPUP) destroyTree(it.popup, depth + 1);
}

// Moves and resizes nothing; SWP_FRAMECHANGED makes the window work out its frame again, as is
// needed when a bar appears, goes or changes.
void frameChanged(HWND hwnd) {
  if (!win(hwnd)) return;
  SetWindowPos(hwnd, 0, 0, 0, 0, 0, SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// ---- Templates ----------------------------------------------------------------------
// Header: version word (0) and the offset of the first item after the header.
// Items: option word, id word (not for MF_POPUP), zero-ended text; a pop-up's
// items follow it; MF_END marks the last item of each level.
struct TemplateReader {
  const BYTE* p;
  DWORD size;
  DWORD pos = 0;

  bool word(WORD* out) {
    // pos never passes size, so the unsigned subtraction cannot wrap.
    if (size - pos < 2) return false;
    *out = load16(p + pos);
    pos += 2;
    return true;
  }
  bool text(std::string* out) {
    const BYTE* start = p + pos;
    // The search stops at the end of the template, so an unended text fails instead of running on.
    // For "Cut" and its zero, pos moves by 4.
    const BYTE* end = static_cast<const BYTE*>(memchr(start, 0, size - pos));
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(start), static_cast<size_t>(end - start));
    pos += static_cast<DWORD>(end - start) + 1;
    return true;
  }
  // Reads one level into `menu`; false on a template that ends too soon or
  // nests too deep.
  bool level(HMENU menu, int depth) {
    if (depth > 32) return false;
    for (;;) {
      WORD option = 0, id = 0;
      std::string caption;
      if (!word(&option)) return false;
      bool popup = (option & MF_POPUP) != 0;
      if (!popup && !word(&id)) return false;
      if (!text(&caption)) return false;
      // MF_END belongs to the layout, not to the item. The bitmap and owner-draw bits go too,
      // because what follows here is always text.
      UINT flags = option & ~(MF_END | MF_OWNERDRAW | MF_BITMAP | MF_USECHECKBITMAPS);
      if (popup) {
        HMENU sub = CreatePopupMenu();
        if (!sub) return false;
        // The pop-up is attached before its items are read. If a deeper level then fails,
        // destroying the top menu also frees this one; only a pop-up that could not be attached
        // has to be destroyed here.
        if (!AppendMenu(menu, flags, sub, caption.c_str())) {
          DestroyMenu(sub);
          return false;
        }
        if (!level(sub, depth + 1)) return false;
      } else if (caption.empty() && id == 0 && !(flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED))) {
        if (!AppendMenu(menu, MF_SEPARATOR | (flags & (MF_MENUBREAK | MF_MENUBARBREAK)), 0, nullptr)) return false;
      } else {
        if (!AppendMenu(menu, flags, id, caption.c_str())) return false;
      }
      // Tested after the nested level was read, because a last pop-up carries MF_END itself and
      // its items still follow it. Each level stops at its own mark.
      if (option & MF_END) return true;
    }
  }
};

// makeSystemMenu picks these by index, so the order matters.
const char* const kSysTexts[] = {"&Restore", "&Move", "&Size", "Mi&nimize", "Ma&ximize", "&Close\tAlt+F4",
                                 "S&witch To...\tCtrl+Esc"};

HMENU makeSystemMenu(const Window* w) {
  HMENU h = CreatePopupMenu();
  if (!h) return 0;
  DWORD st = w->style;
  // WS_CAPTION is made of two bits, so it is compared whole; a window with just a border must not
  // count as captioned.
  bool boxes = (st & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX)) && (st & WS_CAPTION) == WS_CAPTION;
  bool overlapped = !(st & (WS_POPUP | WS_CHILD));
  if (boxes) AppendMenu(h, MF_STRING, SC_RESTORE, kSysTexts[0]);
  AppendMenu(h, MF_STRING, SC_MOVE, kSysTexts[1]);
  if (st & WS_THICKFRAME) AppendMenu(h, MF_STRING, SC_SIZE, kSysTexts[2]);
  if (boxes && (st & WS_MINIMIZEBOX)) AppendMenu(h, MF_STRING, SC_MINIMIZE, kSysTexts[3]);
  if (boxes && (st & WS_MAXIMIZEBOX)) AppendMenu(h, MF_STRING, SC_MAXIMIZE, kSysTexts[4]);
  AppendMenu(h, MF_SEPARATOR, 0, nullptr);
  AppendMenu(h, MF_STRING, SC_CLOSE, kSysTexts[5]);
  if (overlapped) {
    AppendMenu(h, MF_SEPARATOR, 0, nullptr);
    AppendMenu(h, MF_STRING, SC_TASKLIST, kSysTexts[6]);
  }
  if (Menu* m = menuOf(h)) {
    // The mark keeps SetMenu from using this menu as a bar and keeps DestroyMenu from treating its
    // hwnd as that of a bar's window.
    m->system = true;
    m->hwnd = w->hwnd;
  }
  return h;
}

}  // namespace

Menu* menuOf(HMENU h) {
  auto& m = table().menus;
  auto it = m.find(h);
  return it == m.end() ? nullptr : it->second.get();
}

// For a child window the id is not a menu handle, so children are ruled out first. The hwnd test
// then rejects a menu that has since been detached or given to another window.
Menu* barOf(const Window* w) {
  if (!w || (w->style & WS_CHILD) || !w->id) return nullptr;
  Menu* m = menuOf(w->id);
  return m && m->hwnd == w->hwnd ? m : nullptr;
}

void menusOfWindowGone(Window* w) {
  if (Menu* bar = barOf(w)) {
    // Cleared first so that DestroyMenu does not try to redo the frame of a window that is going
    // away.
    bar->hwnd = 0;
    DestroyMenu(bar->handle);
  }
  auto& sys = table().systemMenus;
  auto it = sys.find(w->hwnd);
  if (it != sys.end()) {
    // DestroyMenu sets this entry to 0 but does not erase it, so the iterator is still valid for
    // the next line.
    DestroyMenu(it->second);
    sys.erase(it);
  }
}

// Returns the upper-case letter after the first single '&', or 0. In "Save && E&xit" the doubled
// sign is skipped as a literal one and the result is 'X'. An '&' at the very end marks nothing.
BYTE menuMnemonic(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    return ql::platform::cp1252::toUpper(static_cast<uint8_t>(text[i + 1]));
  }
  return 0;
}

// The system menu a window shows: its own copy when it asked for one, else a
// fresh default that the caller destroys after use (*temporary set).
HMENU systemMenuFor(HWND hwnd, bool* temporary) {
  *temporary = false;
  auto& sys = table().systemMenus;
  auto it = sys.find(hwnd);
  // The entry may hold 0 after its menu was destroyed, so finding it is not enough.
  if (it != sys.end() && menuOf(it->second)) return it->second;
  Window* w = win(hwnd);
  if (!w) return 0;
  *temporary = true;
  return makeSystemMenu(w);
}

// Greys the system commands that do not apply to the window as it is now.
void updateSystemMenu(HMENU h, const Window* w) {
  bool minimised = (w->style & WS_MINIMIZE) != 0, maximised = (w->style & WS_MAXIMIZE) != 0;
  // Commands the menu lacks, such as SC_SIZE without a sizing frame, make EnableMenuItem return
  // -1, which is ignored here.
  EnableMenuItem(h, SC_RESTORE, (minimised || maximised) ? MF_ENABLED : MF_GRAYED);
  EnableMenuItem(h, SC_MOVE, maximised ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(h, SC_SIZE, (minimised || maximised) ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(h, SC_MINIMIZE, minimised ? MF_GRAYED : MF_ENABLED);
  EnableMenuItem(h, SC_MAXIMIZE, maximised ? MF_GRAYED : MF_ENABLED);
  if (w->cls && (w->cls->wc.style & CS_NOCLOSE)) EnableMenuItem(h, SC_CLOSE, MF_GRAYED);
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

HMENU CreateMenu(void) { return allocMenu(false); }
HMENU CreatePopupMenu(void) { return allocMenu(true); }

BOOL IsMenu(HMENU menu) { return menuOf(menu) ? TRUE : FALSE; }

BOOL DestroyMenu(HMENU menu) {
  Menu* m = menuOf(menu);
  if (!m) return FALSE;
  if (m->hwnd && !m->system) {
    // Still the bar of a window: the window loses it.
    if (Window* w = win(m->hwnd); w && w->id == menu) {
      // The id is cleared before the frame is redone, so barOf no longer reports the menu while it
      // is being taken away.
      w->id = 0;
      frameChanged(w->hwnd);
    }
  }
  // Entries are zeroed, not erased, because menusOfWindowGone holds an iterator into this map
  // during the call. GetSystemMenu later makes a new copy for a zeroed entry.
  for (auto& [hwnd, h] : table().systemMenus)
    if (h == menu) h = 0;
  destroyTree(menu, 0);
  return TRUE;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT id, LPCSTR item) {
  Menu* m = menuOf(menu);
  MenuItem it;
  if (!m || !makeItem(menu, flags, id, item, &it)) return FALSE;
  m->items.push_back(std::move(it));
  m->layoutWidth = -1;
  return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR item) {
  Menu* target = menuOf(menu);
  if (!target) return FALSE;
  size_t index = target->items.size();
  if (flags & MF_BYPOSITION) {
    // A position past the end appends: with 5 items, position 9 leaves the index at 5.
    if (position < target->items.size()) index = position;
  } else {
    Found f = findItem(menu, position, flags);
    if (!f.menu) return FALSE;
    // By command, the new item goes before the found one, in whichever pop-up holds it. The check
    // for cycles below must then use that menu's handle.
    target = f.menu;
    index = f.index;
  }
  MenuItem it;
  if (!makeItem(target->handle, flags, id, item, &it)) return FALSE;
  target->items.insert(target->items.begin() + static_cast<long>(index), std::move(it));
  target->layoutWidth = -1;
  return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT id, LPCSTR item) {
  Found f = findItem(menu, position, flags);
  if (!f.menu) return FALSE;
  MenuItem it;
  // The new item is made first, so a refused change leaves the old one untouched.
  if (!makeItem(f.menu->handle, flags, id, item, &it)) return FALSE;
  MenuItem& old = f.menu->items[f.index];
  // Noted before the item is overwritten, since its old pop-up may have to be destroyed. It
  // survives if the new item opens it too or another item under the same owner does.
  HMENU oldPopup = (old.flags & MF_POPUP) ? old.popup : 0;
  Menu* owner = f.menu;
  HMENU ownerHandle = owner->handle;
  old = std::move(it);
  owner->layoutWidth = -1;
  // A pop-up that the item no longer opens is destroyed.
  if (oldPopup && !(old.flags & MF_POPUP && old.popup == oldPopup) && !reaches(ownerHandle, oldPopup))
    DestroyMenu(oldPopup);
  return TRUE;
}

// The first matching bit decides, and each is taken out before the flags are passed on. With none
// of them set, the call inserts.
BOOL ChangeMenu(HMENU menu, UINT command, LPCSTR item, UINT idNew, UINT flags) {
  if (flags & MF_APPEND) return AppendMenu(menu, flags & ~MF_APPEND, idNew, item);
  if (flags & MF_DELETE) return DeleteMenu(menu, command, flags & ~MF_DELETE);
  if (flags & MF_CHANGE) return ModifyMenu(menu, command, flags & ~MF_CHANGE, idNew, item);
  if (flags & MF_REMOVE) return RemoveMenu(menu, command, flags & ~MF_REMOVE);
  return InsertMenu(menu, command, flags, idNew, item);
}

// A pop-up opened by the removed item stays alive and its handle stays usable; DeleteMenu is the
// call that destroys it as well.
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags) {
  Found f = findItem(menu, position, flags);
  if (!f.menu) return FALSE;
  f.menu->items.erase(f.menu->items.begin() + static_cast<long>(f.index));
  f.menu->layoutWidth = -1;
  // With 3 items and the highlight at 2, removing one leaves 2 items, so the index would point
  // past the end.
  if (f.menu->hilite >= static_cast<int>(f.menu->items.size())) f.menu->hilite = -1;
  return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags) {
  Found f = findItem(menu, position, flags);
  if (!f.menu) return FALSE;
  const MenuItem& it = f.menu->items[f.index];
  // Pop-up and owner are copied out first because the reference to the item dies with the removal.
  HMENU sub = (it.flags & MF_POPUP) ? it.popup : 0;
  HMENU owner = f.menu->handle;
  RemoveMenu(owner, static_cast<UINT>(f.index), MF_BYPOSITION);
  if (sub && !reaches(owner, sub)) DestroyMenu(sub);
  return TRUE;
}

// Returns the grey and disabled bits as they were, or -1 when there is no such item. Flags with
// neither bit set enable the item.
BOOL EnableMenuItem(HMENU menu, UINT id, UINT flags) {
  Found f = findItem(menu, id, flags);
  if (!f.menu) return -1;
  MenuItem& it = f.menu->items[f.index];
  BOOL before = static_cast<BOOL>(it.flags & (MF_GRAYED | MF_DISABLED));
  it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
  return before;
}

BOOL CheckMenuItem(HMENU menu, UINT id, UINT flags) {
  Found f = findItem(menu, id, flags);
  if (!f.menu) return -1;
  MenuItem& it = f.menu->items[f.index];
  BOOL before = static_cast<BOOL>(it.flags & MF_CHECKED);
  it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
  return before;
}

BOOL HiliteMenuItem(HWND hwnd, HMENU menu, UINT id, UINT flags) {
  Found f = findItem(menu, id, flags);
  if (!f.menu) return FALSE;
  MenuItem& it = f.menu->items[f.index];
  it.flags = (it.flags & ~MF_HILITE) | (flags & MF_HILITE);
  Window* w = win(hwnd);
  // Only an item directly on this window's bar is repainted; for one inside a pop-up just the flag
  // changes.
  if (w && barOf(w) == f.menu) paintBarItem(w, f.menu, static_cast<int>(f.index));
  return TRUE;
}

UINT GetMenuState(HMENU menu, UINT id, UINT flags) {
  Found f = findItem(menu, id, flags);
  if (!f.menu) return 0xFFFF;
  const MenuItem& it = f.menu->items[f.index];
  if (it.flags & MF_POPUP) {
    Menu* sub = menuOf(it.popup);
    // The count goes in the high byte, so it is capped at 255. A plain pop-up (MF_POPUP, 0x10)
    // with 3 items gives 0x0310.
    size_t n = sub ? std::min<size_t>(sub->items.size(), 255) : 0;
    return static_cast<UINT>((n << 8) | (it.flags & 0xFF));
  }
  return static_cast<UINT>(it.flags);
}

int GetMenuString(HMENU menu, UINT id, LPSTR out, int size, UINT flags) {
  Found f = findItem(menu, id, flags);
  if (!f.menu || !out || size <= 0) return 0;
  const MenuItem& it = f.menu->items[f.index];
  // Both outcomes produce a temporary string, which the const reference keeps alive to the end of
  // the function. Items without text give an empty result.
  const std::string& t = (it.flags & (MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR)) ? std::string() : it.text;
  // One byte is kept for the ending zero: "Open" into a buffer of 4 gives "Ope" and returns 3.
  size_t n = std::min<size_t>(t.size(), static_cast<size_t>(size - 1));
  std::copy_n(t.data(), n, out);
  out[n] = 0;
  return static_cast<int>(n);
}

// 0xFFFF means either that there is no such position or that the item opens a pop-up; GetSubMenu
// tells the two apart.
UINT GetMenuItemID(HMENU menu, int position) {
  Menu* m = menuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0xFFFF;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? 0xFFFF : it.id;
}

int GetMenuItemCount(HMENU menu) {
  Menu* m = menuOf(menu);
  return m ? static_cast<int>(m->items.size()) : -1;
}

HMENU GetSubMenu(HMENU menu, int position) {
  Menu* m = menuOf(menu);
  if (!m || position < 0 || static_cast<size_t>(position) >= m->items.size()) return 0;
  const MenuItem& it = m->items[static_cast<size_t>(position)];
  return (it.flags & MF_POPUP) ? it.popup : 0;
}

HMENU GetMenu(HWND hwnd) {
  Window* w = win(hwnd);
  if (!w || (w->style & WS_CHILD)) return 0;
  return barOf(w) ? w->id : 0;
}

BOOL SetMenu(HWND hwnd, HMENU menu) {
  Window* w = win(hwnd);
  if (!w || (w->style & WS_CHILD)) return FALSE;
  Menu* m = nullptr;
  if (menu) {
    m = menuOf(menu);
    // A menu can be the bar of one window at a time, though setting it again on its own window is
    // allowed.
    if (!m || m->system || (m->hwnd && m->hwnd != hwnd)) return FALSE;
  }
  // The old bar is only released, not destroyed, so its handle stays valid. This comes before the
  // new link is made, or setting the same menu again would end with its hwnd cleared.
  if (Menu* old = barOf(w)) old->hwnd = 0;
  w->id = menu;
  if (m) {
    m->hwnd = hwnd;
    m->hilite = -1;
    m->layoutWidth = -1;
  }
  frameChanged(hwnd);
  return TRUE;
}

void DrawMenuBar(HWND hwnd) {
  Window* w = win(hwnd);
  Menu* bar = barOf(w);
  if (!bar) return;
  bar->layoutWidth = -1;
  frameChanged(hwnd);
}

// The first call makes the window's own copy, and later calls return the same one so that edits
// last. With revert the copy is destroyed and the result is 0; systemMenuFor then falls back to a
// fresh default.
HMENU GetSystemMenu(HWND hwnd, BOOL revert) {
  Window* w = win(hwnd);
  if (!w) return 0;
  auto& sys = table().systemMenus;
  auto it = sys.find(hwnd);
  if (revert) {
    if (it != sys.end()) {
      HMENU h = it->second;
      // Erased before the menu is destroyed, so DestroyMenu finds no entry left to zero.
      sys.erase(it);
      if (h) DestroyMenu(h);
    }
    return 0;
  }
  if (it != sys.end() && menuOf(it->second)) return it->second;
  HMENU h = makeSystemMenu(w);
  if (h) sys[hwnd] = h;
  return h;
}

// Width in the low word, height in the high word.
DWORD GetMenuCheckMarkDimensions(void) { return MAKELONG(14, 14); }

HMENU LoadMenu(HINSTANCE inst, LPCSTR name) {
  HRSRC r = FindResource(inst, name, RT_MENU);
  if (!r) return 0;
  HGLOBAL g = LoadResource(inst, r);
  if (!g) return 0;
  HMENU m = 0;
  if (const void* p = LockResource(g)) m = PlatformLoadMenuIndirectSized(p, SizeofResource(inst, r));
  // The resource can be let go here because the loaded items hold their own copies of the texts.
  UnlockResource(g);
  FreeResource(g);
  return m;
}

HMENU LoadMenuIndirect(const void* menuTemplate) {
  // Without a size the template is trusted to end; a level is bounded by
  // what a 64 KB segment can hold.
  return PlatformLoadMenuIndirectSized(menuTemplate, 0xFFFF);
}

HMENU PlatformLoadMenuIndirectSized(const void* menuTemplate, DWORD size) {
  if (!menuTemplate || size < 4) return 0;
  auto p = static_cast<const BYTE*>(menuTemplate);
  WORD version = ql::load16(p), offset = ql::load16(p + 2);
  // The offset counts from the end of the 4-byte header. Sizes below 4 were refused above, so size
  // - 4 cannot wrap.
  if (version != 0 || static_cast<DWORD>(offset) > size - 4) return 0;
  TemplateReader rd{p, size, 4u + offset};
  HMENU menu = CreateMenu();
  if (!menu) return 0;
  if (rd.pos >= size || !rd.level(menu, 0)) {
    // Also frees the pop-ups read so far, as they are already attached to this menu.
    DestroyMenu(menu);
    return 0;
  }
  return menu;
}

}  // extern "C"
