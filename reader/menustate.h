// The state of menu items before a pop-up opens (enabled, checked, caption
// of the reader's own commands), the commands that stand for another one
// while the viewer's state says so, and the help texts the status bar shows
// while the user moves through a menu.
#pragma once

#include <string>

#include "platform/user.h"

struct VIEWERREC;

namespace ql::reader {
constexpr WORD kMsgEnterMenu = 165;
constexpr size_t kMaxHelpText = 127;

// An item's state as the rules compute it.
struct MENUITEMSTATE {
  UINT checked = 0;        // MF_CHECKED or 0
  UINT enabled = 0;        // MF_GRAYED or 0
  bool captionChanged = false;
  std::string caption;     // at most 127 characters
  bool apply = false;      // false: the command has no rule, the item is left as it is
};
}  // namespace ql::reader

extern "C" {
// WM_INITMENUPOPUP: the item count of the pop-up.
int MENUINITPOPUP(HWND hwnd, HMENU popup, int position);
// WM_MENUSELECT: the help text of the highlighted item, or none once the
// menu closed, as the status bar's transient text.
void MENUSELECTHELP(VIEWERREC* viewer, UINT id, UINT flags, HMENU menu);
void MENUITEMUPDATESTATE(HMENU menu, UINT id);
void MENUCOMMANDSTATE(HMENU menu, UINT id, WORD command, ql::reader::MENUITEMSTATE* state);
// TRUE when the command may run now (the shortcut keys' filter).
BOOL MENUCOMMANDENABLED(HMENU menu, UINT id);
WORD MENUCOMMANDVARIANT(WORD command);
WORD MENUHELPSTRINGID(WORD command);
// The help text of an item (or, with `popup`, of the pop-up whose handle is
// `id`); its length, 0 when none.
int MENUITEMHELPTEXT(VIEWERREC* viewer, UINT id, BOOL popup, LPSTR buffer, int size);
// The frame's handlers of the two messages.
LRESULT MENUONINITPOPUP(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer);
LRESULT MENUONSELECT(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer);
}
