// Menu state and menu help texts: the rules that enable, check and caption
// the reader's own commands before a pop-up opens, the EnterMenu message
// scripts get then, the command variants, and the help text of the item
// the user highlights, shown over the status bar.
//
// The rules follow what the reader's defaults can carry out: a command
// whose default cannot act now (the editing commands without an editor,
// Undo without an undo log) is greyed, so a shortcut key of it passes on.
#include "reader/menustate.h"

#include <cstring>

#include "reader/commands.h"
#include "reader/editing.h"
#include "reader/menubar.h"
#include "reader/olecmds.h"
#include "reader/pastecmds.h"
#include "reader/statusbar.h"
#include "reader/viewer.h"

namespace {

using ql::reader::MENUITEMSTATE;
using ql::reader::shell;

constexpr WORD kFirstReaderString = 512;  // commands below it are the vocabulary's
constexpr WORD kCmdOleAction = 156;
constexpr WORD kHelpSystemMenu = 521, kHelpOleVerb = 156, kHelpViewerTemplate = 228, kHelpFile = 249;
constexpr WORD kHelpPreviewExit = 4020;
constexpr WORD kFirstOleVerb = 491, kLastOleVerb = 511;
constexpr WORD kFirstFxCommand = 0xF400, kLastFxCommand = 0xF4FF;
constexpr char kNoUndo[] = "Impossible d'annuler";
constexpr char kUndo[] = "&Annuler\tCtrl+Z", kRedo[] = "R\xE9tablir\tCtrl+Z";
constexpr char kAlignMenu[] = "&Align", kPaletteMenu[] = "&Palette";

// The commands one rule covers.
enum class Rule { Grey, Edit, Undo, SelectPage, SendMail, Unchecked, Graphic };
struct RuleRow {
  WORD command;
  Rule rule;
};
const RuleRow kRules[] = {
    // Editing and object commands: this reader has no editor or selection
    // of its own to act on.
    {55, Rule::Edit}, {56, Rule::Edit}, {57, Rule::Edit}, {60, Rule::Edit}, {64, Rule::Edit},
    {153, Rule::Edit}, {159, Rule::Grey}, {117, Rule::Grey}, {120, Rule::Grey}, {155, Rule::Grey},
    {156, Rule::Grey}, {221, Rule::Grey}, {224, Rule::Graphic}, {116, Rule::Grey}, {119, Rule::Grey},
    {122, Rule::Grey}, {123, Rule::Grey}, {188, Rule::Grey}, {208, Rule::Grey}, {209, Rule::Grey},
    {210, Rule::Grey},
    {61, Rule::Undo}, {67, Rule::Undo},
    {139, Rule::SelectPage},
    {218, Rule::SendMail},
    {88, Rule::Unchecked},
};

WORD selectorOf(const VIEWERREC* v) { return v == shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER; }

MENUBARREC* barOfViewer(VIEWERREC* v) { return v ? MENUBARGET(selectorOf(v), v) : nullptr; }


// The command number an identifier stands for: the record's for an item
// record, the identifier itself for a built-in one.
WORD commandOf(MENUBARREC* bar, UINT id) {
  if (id >= ql::reader::kFirstItemId && id <= ql::reader::kLastItemId) {
    const MENUITEMREC* r = bar ? MENUITEMFROMID(bar, static_cast<WORD>(id)) : nullptr;
    return r && !r->isMenu ? r->wCmd : 0;
  }
  return static_cast<WORD>(id);
}

std::string programString(WORD id) {
  char buf[ql::reader::kMaxHelpText + 1] = {};
  if (!id || LoadString(shell().hInstApp, id, buf, sizeof buf) <= 0) return {};
  return buf;
}

// The menu of `bar` (depth first) that holds `popup`, and its position there.
bool findParent(HMENU menu, HMENU popup, HMENU* parent, int* position) {
  int n = GetMenuItemCount(menu);
  for (int i = 0; i < n; ++i) {
    HMENU sub = GetSubMenu(menu, i);
    if (!sub) continue;
    if (sub == popup) {
      *parent = menu;
      *position = i;
      return true;
    }
    if (findParent(sub, popup, parent, position)) return true;
  }
  return false;
}

void sendEnterMenu(VIEWERREC* v, MENUBARREC* bar, HMENU popup) {
  HMENU parent = 0;
  int position = 0;
  if (!bar || !bar->hMenu || !findParent(bar->hMenu, popup, &parent, &position)) return;
  char caption[ql::reader::kMaxItemName + 1] = {};
  GetMenuString(parent, static_cast<UINT>(position), caption, sizeof caption, MF_BYPOSITION);
  char derived[ql::reader::kMaxSentName + 1] = {};
  MENUITEMNAMEFROMTEXT(caption, derived, sizeof derived);
  WORD id = MENUIDMAPFIND(bar, popup);
  const MENUITEMREC* rec = id ? MENUITEMFROMID(bar, id) : nullptr;
  std::string stored = rec ? rec->name : std::string();
  if (stored.size() > ql::reader::kMaxSentName) stored.resize(ql::reader::kMaxSentName);
  MENUSENDNAMES(v, ql::reader::kMsgEnterMenu, derived, stored.c_str());
}

}  // namespace

extern "C" {

WORD MENUCOMMANDVARIANT(WORD command) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (command >= kFirstFxCommand && command <= kLastFxCommand) return kFirstFxCommand;
  // Background shows as Foreground while the viewer shows its background;
  // the other pairs (Group, hotwords, graphics, Undo, Author, recording)
  // need states this reader does not reach.
  if (command == 78 && v && !v->fOnPage) return 82;
  // Undo stands for Redo while the last step of the log was undone.
  if (command == ql::reader::kEditUndo && v && !READEREDITAVAILABLE(v, ql::reader::kEditUndo) &&
      READEREDITAVAILABLE(v, ql::reader::kEditRedo))
    return ql::reader::kEditRedo;
  return command;
}

WORD MENUHELPSTRINGID(WORD command) {
  if (command == ql::reader::kCommandExit && shell().fPreviewMode) return kHelpPreviewExit;
  if (command >= 229 && command <= 235) return kHelpViewerTemplate;
  if (command >= 250 && command <= 252) return kHelpFile;
  if (command >= kFirstOleVerb && command <= kLastOleVerb) return kHelpOleVerb;
  return MENUCOMMANDVARIANT(command);
}

void MENUCOMMANDSTATE(HMENU, UINT, WORD command, MENUITEMSTATE* s) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  for (const RuleRow& r : kRules) {
    if (r.command != command) continue;
    s->apply = true;
    switch (r.rule) {
      case Rule::Grey: s->enabled = MF_GRAYED; break;
      case Rule::Edit: s->enabled = v && READEREDITAVAILABLE(v, command) ? 0 : MF_GRAYED; break;
      case Rule::Undo: {
        // "Undo" when the log has something to undo, "Redo" when its last
        // step was undone, else nothing can be done.
        const bool undo = v && READEREDITAVAILABLE(v, ql::reader::kEditUndo);
        const bool redo = !undo && v && READEREDITAVAILABLE(v, ql::reader::kEditRedo);
        s->enabled = undo || redo ? 0 : MF_GRAYED;
        s->captionChanged = true;
        s->caption = undo ? kUndo : redo ? kRedo : kNoUndo;
        break;
      }
      case Rule::SelectPage: s->enabled = v && !v->fOnPage ? MF_GRAYED : 0; break;
      case Rule::SendMail: s->enabled = GetProfileInt("MAIL", "MAPI", 0) ? 0 : MF_GRAYED; break;
      case Rule::Unchecked: s->checked = 0; break;
      case Rule::Graphic: s->enabled = ql::reader::graphicSelected(v) ? 0 : MF_GRAYED; break;
    }
    return;
  }
}

void MENUITEMUPDATESTATE(HMENU menu, UINT id) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  WORD command = commandOf(barOfViewer(v), id);
  if (!command) return;
  MENUITEMSTATE s;
  MENUCOMMANDSTATE(menu, id, command, &s);
  if (!s.apply) return;
  if (s.captionChanged) {
    char now[ql::reader::kMaxItemName + 1] = {};
    GetMenuString(menu, id, now, sizeof now, MF_BYCOMMAND);
    if (s.caption != now) ChangeMenu(menu, id, s.caption.c_str(), id, MF_CHANGE | MF_BYCOMMAND);
  }
  CheckMenuItem(menu, id, MF_BYCOMMAND | s.checked);
  EnableMenuItem(menu, id, MF_BYCOMMAND | s.enabled);
}

BOOL MENUCOMMANDENABLED(HMENU menu, UINT id) {
  if (id == ql::reader::kCommandExit) return TRUE;
  if (!menu) return TRUE;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  MENUBARREC* bar = barOfViewer(v);
  UINT item = id;
  if (id < ql::reader::kFirstItemId) {
    // A built-in number: the item that carries the command's variant by name.
    char name[64] = {};
    if (!SYMLOOKUPNAME(ql::reader::kCommandTable, MENUCOMMANDVARIANT(static_cast<WORD>(id)), name)) return FALSE;
    item = bar ? MENUFINDITEMBYNAME(bar, name) : 0;
    if (!item) return FALSE;
  }
  if (GetMenuState(menu, item, MF_BYCOMMAND) == 0xFFFF) return FALSE;
  MENUITEMUPDATESTATE(menu, item);
  return (GetMenuState(menu, item, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED)) == 0;
}

int MENUITEMHELPTEXT(VIEWERREC* v, UINT id, BOOL popup, LPSTR buffer, int size) {
  if (!buffer || size <= 0) return 0;
  buffer[0] = 0;
  MENUBARREC* bar = barOfViewer(v);
  std::string text;
  if (popup) {
    WORD rid = bar ? MENUIDMAPFIND(bar, static_cast<HMENU>(id)) : 0;
    const MENUITEMREC* r = rid ? MENUITEMFROMID(bar, rid) : nullptr;
    if (r && !r->help.empty()) text = r->help;
    else if (r && r->wCmd) text = programString(static_cast<WORD>(kFirstReaderString + r->wCmd));
    else if (!r) text = programString(kHelpOleVerb);
  } else if (id >= ql::reader::kFirstItemId && id <= ql::reader::kLastItemId) {
    const MENUITEMREC* r = bar ? MENUITEMFROMID(bar, static_cast<WORD>(id)) : nullptr;
    if (r && !r->help.empty()) text = r->help;
    else if (r && r->wCmd) text = programString(MENUHELPSTRINGID(r->wCmd));
  } else {
    text = programString(MENUHELPSTRINGID(static_cast<WORD>(id)));
  }
  lstrcpyn(buffer, text.c_str(), size);
  return static_cast<int>(std::strlen(buffer));
}

void MENUSELECTHELP(VIEWERREC* v, UINT id, UINT flags, HMENU menu) {
  if (!v) return;
  if (flags == 0xFFFF && !menu) {
    STATUSBARSETTEMPTEXT(v, nullptr);
    return;
  }
  char text[ql::reader::kMaxHelpText + 1] = {};
  if (flags & MF_POPUP) {
    if (flags & MF_SYSMENU) lstrcpyn(text, programString(kHelpSystemMenu).c_str(), sizeof text);
    else MENUITEMHELPTEXT(v, id, TRUE, text, sizeof text);
  } else if (flags & MF_SEPARATOR) {
    text[0] = 0;
  } else if ((flags & MF_SYSMENU) || id >= ql::reader::kFirstSystemCommand) {
    lstrcpyn(text, programString(MENUHELPSTRINGID(static_cast<WORD>(id))).c_str(), sizeof text);
  } else {
    MENUITEMHELPTEXT(v, id < ql::reader::kFirstItemId ? MENUCOMMANDVARIANT(static_cast<WORD>(id)) : id, FALSE, text,
                     sizeof text);
  }
  STATUSBARSETTEMPTEXT(v, text);
}

int MENUINITPOPUP(HWND hwnd, HMENU popup, int) {
  VIEWERREC* v = VIEWERFROMWINDOW(hwnd);
  MENUBARREC* bar = barOfViewer(v);
  int n = GetMenuItemCount(popup);
  for (int i = 0; i < n; ++i) {
    if (GetSubMenu(popup, i)) {
      // The Align submenu needs two selected objects (this reader selects
      // none); the Palette submenu is always there to open.
      char caption[ql::reader::kMaxItemName + 1] = {};
      GetMenuString(popup, static_cast<UINT>(i), caption, sizeof caption, MF_BYPOSITION);
      if (lstrcmp(caption, kAlignMenu) == 0) EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_GRAYED);
      if (lstrcmp(caption, kPaletteMenu) == 0) EnableMenuItem(popup, static_cast<UINT>(i), MF_BYPOSITION | MF_ENABLED);
      continue;
    }
    UINT id = GetMenuItemID(popup, i);
    if (id == 0xFFFF || id == 0) continue;
    WORD command = commandOf(bar, id);
    if (command && command < kFirstReaderString && command != kCmdOleAction) MENUITEMUPDATESTATE(popup, id);
  }
  // The OleAction item (or the verb submenu put there before) shows the
  // selected object's verbs; a pop-up without one is left alone.
  OLEFILLVERBMENU(popup);
  if (v && bar) sendEnterMenu(v, bar, popup);
  return n;
}

LRESULT MENUONINITPOPUP(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC*) {
  if (HIWORD(lParam)) return 0;  // the system menu
  MENUINITPOPUP(hwnd, static_cast<HMENU>(wParam), LOWORD(lParam));
  return 0;
}

LRESULT MENUONSELECT(HWND, WPARAM wParam, LPARAM lParam, VIEWERREC* v) {
  MENUSELECTHELP(v, static_cast<UINT>(wParam), LOWORD(lParam), static_cast<HMENU>(HIWORD(lParam)));
  return 0;
}

}  // extern "C"
