// Menus changed by scripts (see menuscript.cpp): menus and items found,
// added, removed, enabled and checked by name in the current viewer's bar.
#pragma once

#include <string>
#include <vector>

#include "platform/user.h"
#include "values/value.h"

struct VIEWERREC;
struct MENUBARREC;
namespace ql::script {
class BuiltinCall;
}

// The states MENUSETITEMSTATE gives an item: enabled, greyed, or not
// choosable while drawn as it is; checked or not; kMenuItemKeep leaves that
// side as it is.
constexpr int kMenuItemKeep = -1;
constexpr int kMenuItemGreyed = 0, kMenuItemEnabled = 1, kMenuItemNotChoosable = 2;
constexpr int kMenuItemUnchecked = 0, kMenuItemChecked = 1;

extern "C" {
// The pop-up of the viewer's bar named `name`, 0 when none.
HMENU MENUFINDMENU(VIEWERREC* viewer, LPCSTR name);
// The identifier of item `item` of menu `menu`, 0 when none.
UINT MENUFINDITEMIN(VIEWERREC* viewer, LPCSTR menu, LPCSTR item);
// A new menu of the bar (at `position` from 0, or at the end for -1).
BOOL MENUADDMENU(VIEWERREC* viewer, LPCSTR caption, int position);
// A new command item of menu `menu` (at `position`, or at the end).
BOOL MENUADDITEM(VIEWERREC* viewer, LPCSTR menu, LPCSTR caption, int position);
// Removes item `item` of `menu`, or with a null item the menu itself.
BOOL MENUREMOVEITEM(VIEWERREC* viewer, LPCSTR menu, LPCSTR item);
// Sets an item's enabled state and its check mark (the kMenuItem states).
BOOL MENUSETITEMSTATE(VIEWERREC* viewer, LPCSTR menu, LPCSTR item, int enable, int check);
// Removes the `nth` separator line (from 1) of menu `menu`.
BOOL MENUREMOVESEPARATOR(VIEWERREC* viewer, LPCSTR menu, int nth);
// The item's GetMenuState flags, 0xFFFF when there is no such item.
UINT MENUGETITEMSTATE(VIEWERREC* viewer, LPCSTR menu, LPCSTR item);
}

namespace ql::reader {
// Installs `add menu`, `add menuitem` and the item commands.
void installMenuCommands();
// The bar record of a viewer (the main window's or the viewer's own); null
// for no viewer.
MENUBARREC* scriptMenuBar(VIEWERREC* viewer);
// Whether item `position` of `menu` is named `name`: its record's script
// name or the name derived from its caption, without regard to case.
bool menuItemNamed(MENUBARREC* bar, HMENU menu, int position, const std::string& name);
// The names of a menu path (a list from the language's push, a text for one
// menu, empty for none), outermost first. False with the error recorded
// when an element has no text.
bool menuPathTexts(ql::script::BuiltinCall& call, VALUE path, std::vector<std::string>* out);
// Marks the bar changed by a script and redraws it when its frame shows it.
void noteMenuChanged(MENUBARREC* bar, VIEWERREC* viewer);
// Installs the menu functions (`menustate`, `setmenuname`, ...; menufuncs.cpp).
void installMenuFunctions();
}  // namespace ql::reader
