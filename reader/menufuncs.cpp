// The menu functions of scripts: what a menu or item of a viewer's bar is,
// and new captions and help texts for them.
//
//   menustate(X [in menu M …] [, W])        "enabled" or "disabled"; for an
//                                            item then ",checked" or ",unchecked"
//   menuitemchecked(X [in menu M …] [, W])  "true" while the item is checked
//   menuitemenabled(X [in menu M …] [, W])  "true" while the item can be chosen
//   menuenabled(M [in menu …] [, W])        "true" while the menu can be opened
//   setmenuname(M [in menu …], T [, W])     the menu's caption becomes T
//   setmenuitemname(X [in menu M …], T [, W])   the item's caption becomes T
//   setmenuhelptext(M …, T [, W]) and setmenuitemhelptext(X …, T [, W])
//                                            the status-bar help text becomes T
//
// The setters answer the caption or help text the menu or item had. X and
// M are names (the record's script name or the name derived from the
// caption, without regard to case) or, for X, a position from 1 in its
// menu; `in menu` clauses name the menus that hold X, innermost first.
// Without one, X is a menu of the bar, else the first item of that name in
// any menu. W is a window's handle (the frame's or the client's); without
// one, the current viewer (a handle that is no viewer's window is 3/8227).
// A renamed item keeps its record's name, so the
// scripts that named it before still find it, and choosing it still sends
// that name.
//
// `restore menubar` gives the current viewer the reader's own bar again: the
// menus and items scripts added, removed, renamed or changed, and a book's
// own bar, are gone.
//
// What is not there (no such viewer, menu or item, a menu where an item is
// asked for or the other way round) is 2/8274; `at author` names the author
// level's bar, which this reader has not: 2/8274 as well.
#include <string>
#include <vector>

#include "reader/menubar.h"
#include "reader/menuscript.h"
#include "reader/objfuncs.h"
#include "reader/viewer.h"
#include "script/builtin_args.h"
#include "values/list.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr WORD kErrNoMenu = 8274;
constexpr WORD kLevelAuthor = 2;
constexpr UINT kStateBits = MF_GRAYED | MF_DISABLED | MF_CHECKED;
constexpr UINT kStateByteMask = 0xFF;  // a pop-up's state word carries its item count above

enum class Want { Either, Menu, Item };

// Where a named menu or item sits: its parent menu and its position there.
struct Place {
  VIEWERREC* viewer = nullptr;
  MENUBARREC* bar = nullptr;
  HMENU parent = 0;
  int position = -1;
  HMENU popup() const { return GetSubMenu(parent, position); }
  bool isMenu() const { return popup() != 0; }
  UINT state() const { return GetMenuState(parent, static_cast<UINT>(position), MF_BYPOSITION) & kStateByteMask; }
  // The item record of the menu or item, null when it has none.
  MENUITEMREC* record() const {
    HMENU sub = popup();
    WORD id = sub ? MENUIDMAPFIND(bar, sub) : static_cast<WORD>(GetMenuItemID(parent, position));
    return id ? MENUITEMFROMID(bar, id) : nullptr;
  }
  std::string caption() const {
    char text[ql::reader::kMaxItemName + 1] = {};
    GetMenuString(parent, static_cast<UINT>(position), text, sizeof text, MF_BYPOSITION);
    return text;
  }
};

// The position in `menu` of the entry named `name` (a pop-up when
// `popupOnly`), -1 when none.
int positionIn(MENUBARREC* bar, HMENU menu, const std::string& name, bool popupOnly) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    if (popupOnly && !GetSubMenu(menu, i)) continue;
    if (GetMenuItemID(menu, i) == 0 && !GetSubMenu(menu, i)) continue;  // a separator
    if (ql::reader::menuItemNamed(bar, menu, i, name)) return i;
  }
  return -1;
}

// The first command item named `name` in `menu` or the menus it holds.
bool findAnywhere(MENUBARREC* bar, HMENU menu, const std::string& name, Place* out) {
  const int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub && GetMenuItemID(menu, i) != 0 && ql::reader::menuItemNamed(bar, menu, i, name)) {
      out->parent = menu;
      out->position = i;
      return true;
    }
    if (sub && findAnywhere(bar, sub, name, out)) return true;
  }
  return false;
}

// Finds what `item` (a name, or a position from 1 in its menu) names
// inside the menus `menus` (outermost first). False with 2/8274 recorded.
bool locate(BuiltinCall& call, VALUE item, const std::vector<std::string>& menus, VALUE window, WORD level,
            Want want, Place* out) {
  auto fail = [&] {
    if (!call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, kErrNoMenu, 0);
    return false;
  };
  if (level == kLevelAuthor) return fail();
  out->viewer = ql::reader::viewerOfWindowArg(call, window);
  out->bar = ql::reader::scriptMenuBar(out->viewer);
  if (call.ctx->err.wClass || !out->bar || !out->bar->hMenu) return fail();
  HMENU menu = out->bar->hMenu;
  for (const std::string& m : menus) {
    int at = positionIn(out->bar, menu, m, true);
    if (at < 0) return fail();
    menu = GetSubMenu(menu, at);
  }
  if (VALUEKIND(item) == VK_INTEGER) {
    LONG n = VALUEINT(item);
    if (menus.empty() || n < 1 || n > GetMenuItemCount(menu)) return fail();
    out->parent = menu;
    out->position = static_cast<int>(n - 1);
  } else {
    std::string name;
    if (!ql::script::argText(call, item, &name)) return false;
    out->parent = menu;
    out->position = positionIn(out->bar, menu, name, false);
    if (out->position < 0 && menus.empty() && !findAnywhere(out->bar, menu, name, out)) return fail();
    if (out->position < 0) return fail();
  }
  if ((want == Want::Menu && !out->isMenu()) || (want == Want::Item && out->isMenu())) return fail();
  return true;
}

enum class Query { State, Checked, Enabled, MenuEnabled };

// menustate and the three tests: item, path, level, (empty), window.
template <Query Q>
DWORD menuQuery(BuiltinCall& call) {
  BuiltinArgs a;
  std::vector<std::string> menus;
  if (!a.take(call) || !ql::reader::menuPathTexts(call, a.value(1), &menus)) return VALUE_EMPTY;
  Want want = Q == Query::MenuEnabled ? Want::Menu : Q == Query::State ? Want::Either : Want::Item;
  Place p;
  if (!locate(call, a.value(0), menus, a.value(4), a.word(2), want, &p)) return VALUE_EMPTY;
  const UINT st = p.state();
  const bool enabled = !(st & (MF_GRAYED | MF_DISABLED)), checked = st & MF_CHECKED;
  std::string answer;
  switch (Q) {
    case Query::State:
      answer = enabled ? "enabled" : "disabled";
      if (!p.isMenu()) answer += checked ? ",checked" : ",unchecked";
      break;
    case Query::Checked: answer = checked ? "true" : "false"; break;
    case Query::Enabled: case Query::MenuEnabled: answer = enabled ? "true" : "false"; break;
  }
  return ql::script::newText(call.ctx, answer);
}

enum class Change { MenuName, ItemName, MenuHelp, ItemHelp };

// The setters: level, new text, path (the menu or item last), window.
template <Change C>
DWORD menuChange(BuiltinCall& call) {
  BuiltinArgs a;
  std::vector<std::string> path;
  std::string text;
  if (!a.take(call) || !ql::script::argText(call, a.value(1), &text) || !ql::reader::menuPathTexts(call, a.value(2), &path))
    return VALUE_EMPTY;
  if (path.empty()) {
    CDBSETPLERR(call.ctx, 2, kErrNoMenu, 0);
    return VALUE_EMPTY;
  }
  // The thing itself is the path's last element; as a number it is a position.
  VALUE item = a.value(2);
  if (VALUEKIND(item) == VK_LIST && !STACKELEMENT(call.ctx, &item, a.value(2), static_cast<UINT>(path.size() - 1)))
    return VALUE_EMPTY;
  const std::string name = path.back();
  path.pop_back();
  VALUE named = VALUEKIND(item) == VK_INTEGER ? item : ql::script::newText(call.ctx, name);
  const bool ofMenu = C == Change::MenuName || C == Change::MenuHelp;
  Place p;
  if (!locate(call, named, path, a.value(3), a.word(0), ofMenu ? Want::Menu : Want::Item, &p)) return VALUE_EMPTY;
  std::string before;
  if (C == Change::MenuName || C == Change::ItemName) {
    before = p.caption();
    if (text.size() > ql::reader::kMaxItemName) text.resize(ql::reader::kMaxItemName);
    HMENU sub = p.popup();
    UINT flags = MF_BYPOSITION | MF_STRING | (p.state() & kStateBits) | (sub ? MF_POPUP : 0);
    UINT id = sub ? static_cast<UINT>(sub) : GetMenuItemID(p.parent, p.position);
    if (!ModifyMenu(p.parent, static_cast<UINT>(p.position), flags, id, text.c_str())) {
      CDBSETPLERR(call.ctx, 2, kErrNoMenu, 0);
      return VALUE_EMPTY;
    }
  } else {
    MENUITEMREC* r = p.record();
    if (!r) {
      CDBSETPLERR(call.ctx, 2, kErrNoMenu, 0);
      return VALUE_EMPTY;
    }
    before = r->help;
    r->help = text;
  }
  ql::reader::noteMenuChanged(p.bar, p.viewer);
  return ql::script::newText(call.ctx, before);
}

DWORD restoreMenuBar(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  std::string error;
  if (a.word(0) == kLevelAuthor || !v || !MENUBARRESTOREDEFAULT(v, &error)) CDBSETPLERR(call.ctx, 2, kErrNoMenu, 0);
  return 0;
}

}  // namespace

namespace ql::reader {

void installMenuFunctions() {
  static constexpr struct {
    unsigned n;
    ql::script::Builtin fn;
  } kTable[] = {
      {426, menuQuery<Query::State>},        {427, menuQuery<Query::Checked>},
      {424, menuQuery<Query::Enabled>},      {425, menuQuery<Query::MenuEnabled>},
      {188, menuChange<Change::MenuName>},   {371, menuChange<Change::ItemName>},
      {372, menuChange<Change::MenuHelp>},   {373, menuChange<Change::ItemHelp>},
      {44, restoreMenuBar},
  };
  for (const auto& e : kTable) ql::script::setBuiltin(e.n, e.fn);
}

}  // namespace ql::reader
