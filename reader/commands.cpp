// Command dispatch and the built-in command defaults of the menus: the
// identifier's two names (the caption-derived one and the stored one), the
// MenuItemSelected message and its default, the shortcut tables of the
// reader, and the commands the reader itself carries out.
//
// Identifiers below kFirstItemId are command numbers of the vocabulary;
// kFirstItemId..kLastItemId are item records of the viewer's bar; system
// commands (kFirstSystemCommand and up) are never script commands.
#include "reader/commands.h"
#include "reader/olecmds.h"
#include "reader/pastecmds.h"
#include "reader/textdlg.h"

#include <string>

#include "ql30utl/sym.h"
#include "reader/accel.h"
#include "reader/cmdwindow.h"
#include "reader/libtext.h"
#include "reader/menubar.h"
#include "reader/menustate.h"
#include "reader/print_preview.h"
#include "reader/viewer.h"
#include "platform/commdlg.h"
#include "script/send.h"
#include "store/objref.h"

namespace {

using ql::reader::shell;

ACCELTABLE g_mainKeys, g_altKeys;
constexpr WORD kCommandOleAction = 156, kCommandContents = 91;

std::string commandName(WORD number) {
  char buf[256] = {};
  if (!SYMLOOKUPNAME(ql::reader::kCommandTable, number, buf)) return {};
  return buf;
}

std::string clip(std::string s) {
  if (s.size() > ql::reader::kMaxSentName) s.resize(ql::reader::kMaxSentName);
  return s;
}

WORD selectorOf(VIEWERREC* v) { return v == shell().lpMainViewer ? MBS_MAIN : MBS_VIEWER; }

// Sends 199 with the two names to the viewer's page.
void sendSelected(VIEWERREC* v, const std::string& captionName, const std::string& itemName) {
  MENUSENDNAMES(v, ql::reader::kMsgMenuItemSelected, captionName.c_str(), itemName.c_str());
}

BOOL runKey(WORD command) {
  VIEWERREC* v = shell().lpCurViewer;
  return v ? MENUCOMMAND(command, v, FALSE) : FALSE;
}

// A shortcut of an item that is greyed or disabled now passes on as a key;
// the item's state is brought up to date first.
BOOL itemEnabled(void* arg, WORD command) {
  HMENU menu = static_cast<HMENU>(reinterpret_cast<uintptr_t>(arg));
  if (!menu) return TRUE;
  return MENUCOMMANDENABLED(menu, command);
}

// The default of 199: the command's own message, by its stored name.
// The name a command is carried out under now: its variant's while the
// viewer's state says so (a name that is no command stays as it is).
std::string variantName(const std::string& name) {
  SHORT number = SYMLOOKUPNUMBER(ql::reader::kCommandTable, name.c_str());
  if (number <= 0) return name;
  WORD variant = MENUCOMMANDVARIANT(static_cast<WORD>(number));
  if (variant == static_cast<WORD>(number)) return name;
  std::string v = commandName(variant);
  return v.empty() ? name : v;
}

BOOL menuItemSelectedDefault(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target) {
  if (count < 2 || !args) return FALSE;
  std::string name = ql::reader::valueText(ctx, args[1]);
  if (name.empty()) return TRUE;
  PLEXECRECORD rec{};
  if (lstrcmpi(name.c_str(), commandName(kCommandOleAction).c_str()) == 0) {
    // The verb chosen is the caption-derived name.
    PLSENDBYNAMEARGS(&rec, name.c_str(), PLSEND_MESSAGE, 1, args, target);
    return TRUE;
  }
  PLSENDBYNAMEARGS(&rec, variantName(name).c_str(), PLSEND_MESSAGE, 0, nullptr, target);
  return TRUE;
}

BOOL exitDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::reader::Shell& s = shell();
  if (!BOOKQUERYQUIT()) return TRUE;
  s.fQuitRequest = s.bExitMode ? s.bExitMode : 2;
  return TRUE;
}

BOOL aboutDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::reader::setAboutShown(true);
  ABOUTDIALOG();
  ql::reader::setAboutShown(false);
  return TRUE;
}

// Asks for a book and shows it in the viewer; Cancel leaves everything as it was.
BOOL openDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  char file[260] = {};
  OPENFILENAME ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = v ? v->hwndFrame : 0;
  ofn.lpstrFilter = "Livres (*.qln)\0*.qln\0Tous les fichiers (*.*)\0*.*\0";
  ofn.nFilterIndex = 1;
  ofn.lpstrFile = file;
  ofn.nMaxFile = sizeof file;
  ofn.Flags = OFN_HIDEREADONLY | OFN_FILEMUSTEXIST | OFN_PATHMUSTEXIST;
  ofn.lpstrDefExt = "qln";
  if (!v || !GetOpenFileName(&ofn)) return TRUE;
  if (BOOKQUERYCLOSE(v, FALSE) != ql::reader::kCloseGoOn) return TRUE;
  std::string quoted = std::string("\"") + file + "\"";
  VALUE book = ql::reader::kNullRef;
  if (APPPARSECOMMANDLINE(quoted.c_str(), &book) && book != ql::reader::kNullRef) {
    VIEWERGOTO(book, v);
    CDBDEREFVALUE(book);
  }
  return TRUE;
}

struct DefaultRow {
  WORD number;
  BOOL (*run)(PLCONTEXT*, WORD, const VALUE*, VALUE);
};
const DefaultRow kDefaults[] = {
    {ql::reader::kMsgMenuItemSelected, menuItemSelectedDefault},
    {ql::reader::kCommandExit, exitDefault},
    {ql::reader::kCommandAbout, aboutDefault},
    {ql::reader::kCommandOpenBook, openDefault},
    {ql::reader::kCommandSave, BOOKSAVEDEFAULT},
    {ql::reader::kCommandSaveAs, BOOKSAVEASDEFAULT},
    {ql::reader::kCommandBack, BACKDEFAULT},
    {ql::reader::kCommandHistory, HISTORYDEFAULT},
    {ql::reader::kCommandToggleStatus, STATUSBARDEFAULT},
    {ql::reader::kCommandStatusBar, STATUSBARDEFAULT},
    {ql::reader::kCommandRun, RUNDEFAULT},
    {ql::reader::kCommandImport, IMPORTDEFAULT},
    {ql::reader::kCommandExport, EXPORTDEFAULT},

    {ql::reader::kCommandKeyMnemonic, KEYMNEMONICDEFAULT},
    {ql::reader::kCommandCommand, CMDWINDOWDEFAULT},
    {ql::reader::kCommandNew, BOOKNEWDEFAULT},
    {ql::reader::kCommandSendMail, SENDMAILDEFAULT},
    {ql::reader::kCommandInsertOleObject, OLEINSERTOBJECTDEFAULT},
    {ql::reader::kCommandOleLinks, OLELINKSDEFAULT},
    {kCommandOleAction, OLEACTIONDEFAULT},
    {ql::reader::kCommandPasteSpecial, PASTESPECIALDEFAULT},
    {ql::reader::kCommandConvertPicture, CONVERTPICTUREDEFAULT},
    {ql::reader::kCommandGraphic, GRAPHICDEFAULT},
};

// The Edit commands, carried out on the viewer's selection and undo log.
constexpr WORD kEditCommands[] = {67, 61, 57, 56, 60, 55, 64};

// The page moves the runtime carries out when no script takes them.
constexpr WORD kRuntimeMoves[] = {81, 84, 85, 86};  // First, Last, Next, Previous

// A key of the global table is taken only for a command the reader carries
// out; the editing keys it names (Del, Ctrl+C, ...) otherwise go on to the
// window that has the focus, as ordinary keys.
BOOL globalKeyAvailable(void* arg, WORD command) {
  bool known = false;
  for (const DefaultRow& r : kDefaults) known = known || r.number == command;
  for (WORD n : kRuntimeMoves) known = known || n == command;
  // The text commands of a field being edited need no menu item of their own.
  if (ql::reader::isTextCommand(command) && ql::reader::fieldHasFocus()) return TRUE;
  known = known || ql::reader::isTextCommand(command) || ql::reader::isSelectionCommand(command);
  return known && itemEnabled(arg, command);
}

}  // namespace

std::string ql::reader::valueText(PLCONTEXT* ctx, VALUE v) {
  VALUE t = 0;
  if (!VALUETOSTRING(ctx, &t, v)) return {};
  LPCSTR p = VALUESTRINGPOINTER(ctx, t);
  std::string s = p ? p : "";
  if (t != v) VALUEFREE(ctx, t);
  return s;
}

extern "C" {

BOOL MENUCOMMAND(WORD id, VIEWERREC* viewer, BOOL fromAccelerator) {
  if (!viewer || id >= ql::reader::kFirstSystemCommand) return FALSE;
  std::string captionName, itemName;
  if (id >= ql::reader::kFirstItemId) {
    MENUBARREC* bar = MENUBARGET(selectorOf(viewer), viewer);
    if (!bar || !bar->hMenu) bar = MENUBARGET(MBS_MAIN, viewer);
    if (!bar || !bar->hMenu) return FALSE;
    const MENUITEMREC* rec = MENUITEMFROMID(bar, id);
    if (!rec) return FALSE;
    itemName = clip(rec->name);
    char buf[ql::reader::kMaxSentName + 1];
    MENUGETITEMNAME(bar->hMenu, id, buf, sizeof buf);
    captionName = buf;
  } else {
    itemName = commandName(id);
    if (itemName.empty()) return FALSE;
  }
  // DoHelp runs only while the viewer's menu offers Contents.
  if (id == ql::reader::kCommandDoHelp) {
    MENUBARREC* bar = MENUBARGET(selectorOf(viewer), viewer);
    if (!bar || !bar->hMenu || !MENUCOMMANDENABLED(bar->hMenu, kCommandContents)) return FALSE;
  }
  if (fromAccelerator) {
    PLEXECRECORD rec{};
    PLSENDBYNAME(&rec, variantName(itemName).c_str(), PLSEND_MESSAGE, 0, nullptr);
    PLERRRESET();
    return TRUE;
  }
  sendSelected(viewer, captionName, itemName);
  return TRUE;
}

LRESULT MENUONCOMMAND(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer) {
  WORD id = LOWORD(wParam);
  if (id >= ql::reader::kFirstSystemCommand) return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
  if (ql::reader::previewTakesCommand(id)) return 0;
  if (OLEVERBMENUCOMMAND(id)) return 0;
  MENUCOMMAND(id, viewer, FALSE);
  return 0;
}

BOOL MENUTRANSLATEKEY(const MSG* msg) {
  ql::reader::Shell& s = shell();
  VIEWERREC* v = s.lpCurViewer;
  if (!msg || !v || !v->hwndFrame || (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN)) return FALSE;
  HWND to = msg->hwnd;
  while (to && to != v->hwndFrame) to = GetParent(to);
  if (!to) return FALSE;  // a key of another window (a dialog of the reader)
  MENUBARREC* bar = MENUBARGET(selectorOf(v), v);
  void* menu = reinterpret_cast<void*>(static_cast<uintptr_t>(bar ? bar->hMenu : 0));
  if (ACCELTRANSLATE(menu, &g_mainKeys, msg, globalKeyAvailable, runKey)) return TRUE;
  return bar && ACCELTRANSLATE(menu, &bar->accel, msg, itemEnabled, runKey);
}

BOOL MENUCOMMANDDEFAULT(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args, VALUE target) {
  for (const DefaultRow& r : kDefaults)
    if (r.number == number) return r.run(ctx, count, args, target);
  // The editing commands go to the text of a field that has the focus,
  // else to the page's selected objects.
  const bool textFocused = ql::reader::fieldHasFocus();
  if (!textFocused && (number == ql::reader::kCommandCut || number == ql::reader::kCommandClear))
    return ql::reader::cutOrClearDefault(ctx, number);
  if (!textFocused && number == ql::reader::kCommandPaste) return PASTEOBJECTSDEFAULT(ctx, count, args, target);
  for (WORD n : kEditCommands)
    if (n == number && !textFocused) return EDITDEFAULT(ctx, number, count, args, target);
  if (ql::reader::isTextCommand(number)) return ql::reader::textCommandDefault(ctx, number, count, args, target);
  if (ql::reader::isSelectionCommand(number)) return ql::reader::selectionCommandDefault(ctx, number, args, target);
  return MENUCOMMANDREFUSED(ctx, number);
}

void MENUSENDNAMES(VIEWERREC* v, WORD message, LPCSTR first, LPCSTR second) {
  ql::reader::Shell& s = shell();
  if (!v) return;
  VALUE args[2] = {0, 0};
  if (!VALUENEWSTRING(&s.ctx, &args[0], first ? first : "", 0)) return;
  if (!VALUENEWSTRING(&s.ctx, &args[1], second ? second : "", 0)) {
    VALUEFREE(&s.ctx, args[0]);
    return;
  }
  VIEWERCALLSCRIPT(MAKELONG(0, message), 2, args, v->vPage, v);
  VALUEFREE(&s.ctx, args[0]);
  VALUEFREE(&s.ctx, args[1]);
  PLERRRESET();
}

BOOL MENUINITKEYS(void) {
  BOOL ok = ACCELLOAD(&g_mainKeys, ql::reader::kAccelMain);
  ACCELLOAD(&g_altKeys, ql::reader::kAccelAlt);
  return ok;
}

}  // extern "C"
