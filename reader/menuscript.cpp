// Menus changed by scripts: a menu added to the current viewer's bar, an
// item added to a menu, items removed, enabled, disabled and checked by
// name, and the script command `add menu` / `add menuitem` (built-in 16).
// `deactivate menuitem X` leaves the item drawn as it is but not choosable;
// `activate menuitem X` makes it choosable again (as `enable` does, which
// also takes away the grey of `disable`). `remove separator N in menu M`
// takes away the Nth separator line of M (counting separators only).
// An added item carries the name derived from its caption, so choosing it
// sends MenuItemSelected and then, when no script takes that, a message of
// its own name.
//
// Menus and items are named by the script name of their record or by the
// name derived from their caption, without regard to case.
#include "reader/menuscript.h"

#include <climits>
#include <string>
#include <vector>

#include "reader/menubar.h"
#include "reader/viewer.h"
#include "script/builtin_args.h"
#include "script/executor.h"
#include "values/list.h"

namespace {

using ql::reader::shell;
using ql::script::BuiltinCall;

constexpr unsigned kBiAdd = 16;
constexpr unsigned kBiDisable = 230, kBiCheck = 232, kBiEnable = 233, kBiRemove = 374, kBiUncheck = 375;
constexpr unsigned kBiActivate = 231, kBiDeactivate = 229, kBiRemoveSeparator = 319;
// No such menu or item, or a change the bar refuses.
constexpr WORD kErrNoMenu = 8274;

// `activate` is `enable` by another word: both make an item choosable.
enum class ItemOp { Enable, Disable, Deactivate, Check, Uncheck, Remove };

// The EnableMenuItem state an enabling command gives: choosable, greyed,
// or not choosable and drawn as it is.
UINT enableState(ItemOp op) {
  return op == ItemOp::Disable ? MF_GRAYED : op == ItemOp::Deactivate ? MF_DISABLED : MF_ENABLED;
}

std::string derived(LPCSTR text) {
  char buf[ql::reader::kMaxItemName + 1] = {};
  MENUITEMNAMEFROMTEXT(text, buf, sizeof buf);
  return buf;
}

BOOL setItem(VIEWERREC* v, const std::string& menu, const std::string& item, int enable, int check) {
  return MENUSETITEMSTATE(v, menu.c_str(), item.c_str(), enable, check);
}

bool sameName(const std::string& a, const std::string& b) { return !a.empty() && lstrcmpi(a.c_str(), b.c_str()) == 0; }

}  // namespace

namespace ql::reader {

MENUBARREC* scriptMenuBar(VIEWERREC* v) {
  return v ? MENUBARGET(v == shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER, v) : nullptr;
}


bool menuItemNamed(MENUBARREC* bar, HMENU menu, int position, const std::string& name) {
  char caption[ql::reader::kMaxItemName + 1] = {};
  GetMenuString(menu, static_cast<UINT>(position), caption, sizeof caption, MF_BYPOSITION);
  if (sameName(derived(caption), name)) return true;
  HMENU sub = GetSubMenu(menu, position);
  WORD id = sub ? MENUIDMAPFIND(bar, sub) : static_cast<WORD>(GetMenuItemID(menu, position));
  const MENUITEMREC* r = id ? MENUITEMFROMID(bar, id) : nullptr;
  return r && sameName(r->name, name);
}

bool menuPathTexts(BuiltinCall& c, VALUE path, std::vector<std::string>* out) {
  if (path == kEmpty || path == 0) return true;
  const bool list = ql::script::validValue(path) && VALUEKIND(path) == VK_LIST;
  const UINT n = list ? STACKGETSIZE(c.ctx, path) : 1;
  for (UINT i = 0; i < n; ++i) {
    VALUE e = path;
    if (list && !STACKELEMENT(c.ctx, &e, path, i)) return false;
    const char* p = nullptr;
    DWORD len = 0;
    if (!c.text(e, &p, &len)) return false;
    out->emplace_back(p, len);
  }
  return true;
}

void noteMenuChanged(MENUBARREC* bar, VIEWERREC* v) {
  bar->bFlags |= MBF_CHANGED;
  if (v && v->hwndFrame && GetMenu(v->hwndFrame) == bar->hMenu) DrawMenuBar(v->hwndFrame);
}

}  // namespace ql::reader

namespace {

using ql::reader::menuItemNamed;
using ql::reader::scriptMenuBar;

// add menu NAME / add menuitem NAME to menu MENU [position N].
DWORD biAdd(BuiltinCall& c) {
  c.pop32();                  // help text
  c.pop16();                  // kind word
  c.pop32();                  // the level
  VALUE third = c.pop32();    // a position, or the menu that holds MENU
  VALUE to = c.pop32();       // the menu an item goes to; empty for a menu
  VALUE what = c.pop32();
  if (c.ctx->err.wClass) return 0;
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(what, &p, &n)) return 0;
  const std::string name(p, n);
  std::string menu;
  if (to != ql::reader::kEmpty) {
    if (!c.text(to, &p, &n)) return 0;  // a menu named by something that is no text
    menu.assign(p, n);
  }
  int position = -1;
  if (VALUEKIND(third) == VK_INTEGER) position = static_cast<int>(VALUEINT(third)) - 1;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  BOOL ok = menu.empty() ? MENUADDMENU(v, name.c_str(), position) : MENUADDITEM(v, menu.c_str(), name.c_str(), position);
  if (!ok) CDBSETPLERR(c.ctx, 2, kErrNoMenu, 0);
  return 0;
}

// The caption-derived name of item `position` (from 1) of menu `menu`.
std::string itemAt(VIEWERREC* v, const std::string& menu, LONG position) {
  HMENU m = MENUFINDMENU(v, menu.c_str());
  if (!m || position < 1 || position > GetMenuItemCount(m)) return {};
  char caption[ql::reader::kMaxItemName + 1] = {};
  GetMenuString(m, static_cast<UINT>(position - 1), caption, sizeof caption, MF_BYPOSITION);
  return derived(caption);
}

// The menu holding an item named `item` when no menu is named.
std::string menuHolding(VIEWERREC* v, const std::string& item) {
  HMENU bar = GetMenu(v->hwndFrame);
  const int n = bar ? GetMenuItemCount(bar) : 0;
  for (int i = 0; i < n; ++i) {
    char caption[ql::reader::kMaxItemName + 1] = {};
    GetMenuString(bar, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
    const std::string menu = derived(caption);
    if (MENUFINDITEMIN(v, menu.c_str(), item.c_str())) return menu;
  }
  return {};
}

// enable / disable / check / uncheck / remove menuitem ITEM [in menu MENU],
// and enable / disable / remove menu MENU.
DWORD itemCommand(BuiltinCall& c, ItemOp op) {
  c.pop16();  // the level
  VALUE menuValue = c.pop32();
  VALUE what = c.pop32();
  if (c.ctx->err.wClass) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  std::string menu, item;
  const char* p = nullptr;
  DWORD n = 0;
  // The menus the item is in, outermost first: these commands reach the
  // menus of the bar, so there is at most one.
  std::vector<std::string> path;
  if (!ql::reader::menuPathTexts(c, menuValue, &path)) return 0;
  if (path.size() > 1) {
    CDBSETPLERR(c.ctx, 2, kErrNoMenu, 0);
    return 0;
  }
  if (!path.empty()) menu = path[0];
  if (VALUEKIND(what) == VK_INTEGER) {
    item = itemAt(v, menu, VALUEINT(what));
  } else {
    if (!c.text(what, &p, &n)) return 0;
    item.assign(p, n);
  }
  BOOL ok = FALSE;
  if (menu.empty() && v && MENUFINDMENU(v, item.c_str()) && op != ItemOp::Check && op != ItemOp::Uncheck) {
    // A menu of the bar itself.
    HMENU bar = GetMenu(v->hwndFrame);
    HMENU m = MENUFINDMENU(v, item.c_str());
    if (op == ItemOp::Remove) {
      ok = MENUREMOVEITEM(v, item.c_str(), nullptr);
    } else if (bar) {
      ok = EnableMenuItem(bar, m, MF_BYCOMMAND | enableState(op)) != -1;
      DrawMenuBar(v->hwndFrame);
    }
  } else if (v) {
    if (menu.empty()) menu = menuHolding(v, item);
    switch (op) {
      case ItemOp::Enable: ok = setItem(v, menu, item, kMenuItemEnabled, kMenuItemKeep); break;
      case ItemOp::Disable: ok = setItem(v, menu, item, kMenuItemGreyed, kMenuItemKeep); break;
      case ItemOp::Deactivate: ok = setItem(v, menu, item, kMenuItemNotChoosable, kMenuItemKeep); break;
      case ItemOp::Check: ok = setItem(v, menu, item, kMenuItemKeep, kMenuItemChecked); break;
      case ItemOp::Uncheck: ok = setItem(v, menu, item, kMenuItemKeep, kMenuItemUnchecked); break;
      case ItemOp::Remove: ok = MENUREMOVEITEM(v, menu.c_str(), item.c_str()); break;
    }
  }
  if (!ok) CDBSETPLERR(c.ctx, 2, kErrNoMenu, 0);
  return 0;
}

DWORD biEnable(BuiltinCall& c) { return itemCommand(c, ItemOp::Enable); }
DWORD biDisable(BuiltinCall& c) { return itemCommand(c, ItemOp::Disable); }
DWORD biCheck(BuiltinCall& c) { return itemCommand(c, ItemOp::Check); }
DWORD biUncheck(BuiltinCall& c) { return itemCommand(c, ItemOp::Uncheck); }
DWORD biRemove(BuiltinCall& c) { return itemCommand(c, ItemOp::Remove); }
DWORD biActivate(BuiltinCall& c) { return itemCommand(c, ItemOp::Enable); }
DWORD biDeactivate(BuiltinCall& c) { return itemCommand(c, ItemOp::Deactivate); }

// remove separator N in menu M: the Nth separator line of M (from 1).
DWORD biRemoveSeparator(BuiltinCall& c) {
  c.pop16();  // the level
  VALUE menuValue = c.pop32();
  VALUE place = c.pop32();
  if (c.ctx->err.wClass) return 0;
  std::vector<std::string> path;
  if (!ql::reader::menuPathTexts(c, menuValue, &path)) return 0;
  double n = 0;
  if (!ql::script::argNumber(c, place, &n)) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  // The commands reach the menus of the bar: one menu names where it is.
  if (path.size() != 1 || !MENUREMOVESEPARATOR(v, path[0].c_str(), n >= 1 && n <= INT_MAX ? static_cast<int>(n) : 0))
    CDBSETPLERR(c.ctx, 2, kErrNoMenu, 0);
  return 0;
}

}  // namespace

extern "C" {

HMENU MENUFINDMENU(VIEWERREC* v, LPCSTR name) {
  MENUBARREC* bar = scriptMenuBar(v);
  if (!bar || !bar->hMenu || !name) return 0;
  const int n = GetMenuItemCount(bar->hMenu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(bar->hMenu, i);
    if (sub && menuItemNamed(bar, bar->hMenu, i, name)) return sub;
  }
  return 0;
}

UINT MENUFINDITEMIN(VIEWERREC* v, LPCSTR menu, LPCSTR item) {
  MENUBARREC* bar = scriptMenuBar(v);
  HMENU m = MENUFINDMENU(v, menu);
  if (!bar || !m || !item) return 0;
  const int n = GetMenuItemCount(m);
  for (int i = 0; i < n; ++i) {
    UINT id = GetMenuItemID(m, i);
    if (id != 0xFFFF && id && menuItemNamed(bar, m, i, item)) return id;
  }
  return 0;
}

BOOL MENUADDMENU(VIEWERREC* v, LPCSTR caption, int position) {
  MENUBARREC* bar = scriptMenuBar(v);
  if (!bar || !bar->hMenu || !caption || !*caption) return FALSE;
  HMENU popup = CreatePopupMenu();
  if (!popup) return FALSE;
  WORD id = MENUITEMNEWNAME(bar, caption, "", TRUE);
  if (!id) {
    DestroyMenu(popup);
    return FALSE;
  }
  const UINT flags = MF_POPUP | MF_STRING | (position >= 0 ? MF_BYPOSITION : 0);
  BOOL ok = position >= 0 ? InsertMenu(bar->hMenu, static_cast<UINT>(position), flags, popup, caption)
                          : AppendMenu(bar->hMenu, flags, popup, caption);
  if (!ok || !MENUIDMAPINSERT(bar, popup, id)) {
    if (ok) DeleteMenu(bar->hMenu, popup, MF_BYCOMMAND);
    else DestroyMenu(popup);
    MENUITEMFREENAME(bar, id);
    return FALSE;
  }
  ql::reader::noteMenuChanged(bar, v);
  return TRUE;
}

BOOL MENUADDITEM(VIEWERREC* v, LPCSTR menu, LPCSTR caption, int position) {
  MENUBARREC* bar = scriptMenuBar(v);
  HMENU m = MENUFINDMENU(v, menu);
  if (!bar || !m || !caption || !*caption) return FALSE;
  WORD id = MENUITEMNEWNAME(bar, caption, "", FALSE);
  if (!id) return FALSE;
  BOOL ok = position >= 0 ? InsertMenu(m, static_cast<UINT>(position), MF_BYPOSITION | MF_STRING, id, caption)
                          : AppendMenu(m, MF_STRING, id, caption);
  if (!ok) {
    MENUITEMFREENAME(bar, id);
    return FALSE;
  }
  ql::reader::noteMenuChanged(bar, v);
  return TRUE;
}

BOOL MENUREMOVEITEM(VIEWERREC* v, LPCSTR menu, LPCSTR item) {
  MENUBARREC* bar = scriptMenuBar(v);
  if (!bar || !bar->hMenu) return FALSE;
  if (!item) {
    // The menu itself, with its items' records.
    HMENU m = MENUFINDMENU(v, menu);
    if (!m) return FALSE;
    const int n = GetMenuItemCount(m);
    for (int i = 0; i < n; ++i)
      if (UINT id = GetMenuItemID(m, i); id != 0xFFFF && id >= ql::reader::kFirstItemId) MENUITEMFREENAME(bar, static_cast<WORD>(id));
    WORD rid = MENUIDMAPREMOVE(bar, m);
    if (rid) MENUITEMFREENAME(bar, rid);
    DeleteMenu(bar->hMenu, m, MF_BYCOMMAND);
    ql::reader::noteMenuChanged(bar, v);
    return TRUE;
  }
  UINT id = MENUFINDITEMIN(v, menu, item);
  if (!id) return FALSE;
  DeleteMenu(MENUFINDMENU(v, menu), id, MF_BYCOMMAND);
  if (id >= ql::reader::kFirstItemId) MENUITEMFREENAME(bar, static_cast<WORD>(id));
  ql::reader::noteMenuChanged(bar, v);
  return TRUE;
}

BOOL MENUSETITEMSTATE(VIEWERREC* v, LPCSTR menu, LPCSTR item, int enable, int check) {
  UINT id = MENUFINDITEMIN(v, menu, item);
  HMENU m = MENUFINDMENU(v, menu);
  if (!id || !m) return FALSE;
  if (enable != kMenuItemKeep) {
    const UINT state = enable == kMenuItemNotChoosable ? MF_DISABLED
                       : enable == kMenuItemGreyed    ? MF_GRAYED
                                                      : MF_ENABLED;
    EnableMenuItem(m, id, MF_BYCOMMAND | state);
  }
  if (check != kMenuItemKeep) CheckMenuItem(m, id, MF_BYCOMMAND | (check == kMenuItemUnchecked ? MF_UNCHECKED : MF_CHECKED));
  return TRUE;
}

BOOL MENUREMOVESEPARATOR(VIEWERREC* v, LPCSTR menu, int nth) {
  MENUBARREC* bar = scriptMenuBar(v);
  HMENU m = MENUFINDMENU(v, menu);
  if (!bar || !m || nth < 1) return FALSE;
  const int n = GetMenuItemCount(m);
  for (int i = 0, seen = 0; i < n; ++i) {
    if (!(GetMenuState(m, static_cast<UINT>(i), MF_BYPOSITION) & MF_SEPARATOR) || ++seen < nth) continue;
    DeleteMenu(m, static_cast<UINT>(i), MF_BYPOSITION);
    ql::reader::noteMenuChanged(bar, v);
    return TRUE;
  }
  return FALSE;
}

UINT MENUGETITEMSTATE(VIEWERREC* v, LPCSTR menu, LPCSTR item) {
  UINT id = MENUFINDITEMIN(v, menu, item);
  HMENU m = MENUFINDMENU(v, menu);
  return id && m ? GetMenuState(m, id, MF_BYCOMMAND) : 0xFFFF;
}

}  // extern "C"

namespace ql::reader {
void installMenuCommands() {
  static constexpr struct {
    unsigned n;
    ql::script::Builtin fn;
  } kTable[] = {
      {kBiAdd, biAdd},         {kBiEnable, biEnable}, {kBiDisable, biDisable},
      {kBiCheck, biCheck},     {kBiUncheck, biUncheck}, {kBiRemove, biRemove},
      {kBiActivate, biActivate}, {kBiDeactivate, biDeactivate}, {kBiRemoveSeparator, biRemoveSeparator},
  };
  for (const auto& e : kTable) ql::script::setBuiltin(e.n, e.fn);
  installMenuFunctions();
}
}  // namespace ql::reader
