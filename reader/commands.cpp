// Command dispatch and the built-in command defaults of the menus: the
// identifier's two names (the caption-derived one and the stored one), the
// MenuItemSelected message and its default, the shortcut tables of the
// reader, and the commands the reader itself carries out.
//
// Identifiers below kFirstItemId are command numbers of the vocabulary;
// kFirstItemId..kLastItemId are item records of the viewer's bar; system
// commands (kFirstSystemCommand and up) are never script commands.
#include "reader/commands.h"
#include "reader/textdlg.h"

#include <string>

#include "ql30utl/sym.h"
#include "reader/accel.h"
#include "reader/libtext.h"
#include "reader/menubar.h"
#include "reader/viewer.h"
#include "platform/commdlg.h"
#include "script/send.h"
#include "values/objref.h"

namespace {

using ql::reader::shell;

ACCELTABLE g_mainKeys, g_altKeys;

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
  ql::reader::Shell& s = shell();
  VALUE args[2] = {0, 0};
  if (!VALUENEWSTRING(&s.ctx, &args[0], captionName.c_str(), 0)) return;
  if (!VALUENEWSTRING(&s.ctx, &args[1], itemName.c_str(), 0)) {
    VALUEFREE(&s.ctx, args[0]);
    return;
  }
  VIEWERCALLSCRIPT(MAKELONG(0, ql::reader::kMsgMenuItemSelected), 2, args, v->vPage, v);
  VALUEFREE(&s.ctx, args[0]);
  VALUEFREE(&s.ctx, args[1]);
  PLERRRESET();
}

BOOL runKey(WORD command) {
  VIEWERREC* v = shell().lpCurViewer;
  return v ? MENUCOMMAND(command, v, FALSE) : FALSE;
}

// A shortcut of an item that is greyed or disabled now passes on as a key.
BOOL itemEnabled(void* arg, WORD command) {
  HMENU menu = static_cast<HMENU>(reinterpret_cast<uintptr_t>(arg));
  if (!menu) return TRUE;
  UINT state = GetMenuState(menu, command, MF_BYCOMMAND);
  return state == 0xFFFF || !(state & (MF_GRAYED | MF_DISABLED));
}

std::string textOf(PLCONTEXT* ctx, VALUE v) {
  VALUE t = 0;
  if (!VALUETOSTRING(ctx, &t, v)) return {};
  LPCSTR p = VALUESTRINGPOINTER(ctx, t);
  std::string s = p ? p : "";
  if (t != v) VALUEFREE(ctx, t);
  return s;
}

// The default of 199: the command's own message, by its stored name.
BOOL menuItemSelectedDefault(PLCONTEXT* ctx, WORD count, const VALUE* args, VALUE target) {
  if (count < 2 || !args) return FALSE;
  std::string name = textOf(ctx, args[1]);
  if (name.empty()) return TRUE;
  PLEXECRECORD rec{};
  PLSENDBYNAMEARGS(&rec, name.c_str(), PLSEND_MESSAGE, 0, nullptr, target);
  return TRUE;
}

BOOL exitDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::reader::Shell& s = shell();
  s.fQuitRequest = s.bExitMode ? s.bExitMode : 2;
  return TRUE;
}

BOOL aboutDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::reader::setAboutShown(true);
  APPMESSAGEBOXTEXT("Quillon\nLecteur de livres multim\xE9" "dias", MB_OK | MB_ICONINFORMATION, FALSE);
  ql::reader::setAboutShown(false);
  return TRUE;
}

// Asks for a book and shows it in the viewer; Cancel leaves everything as it was.
BOOL openDefault(PLCONTEXT*, WORD, const VALUE*, VALUE) {
  ql::reader::Shell& s = shell();
  VIEWERREC* v = s.lpCurViewer ? s.lpCurViewer : s.lpMainViewer;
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
};

// The page moves the runtime carries out when no script takes them.
constexpr WORD kRuntimeMoves[] = {81, 84, 85, 86};  // First, Last, Next, Previous

// A key of the global table is taken only for a command the reader carries
// out; the editing keys it names (Del, Ctrl+C, ...) otherwise go on to the
// window that has the focus, as ordinary keys.
BOOL globalKeyAvailable(void* arg, WORD command) {
  bool known = false;
  for (const DefaultRow& r : kDefaults) known = known || r.number == command;
  for (WORD n : kRuntimeMoves) known = known || n == command;
  known = known || ql::reader::isTextCommand(command);
  return known && itemEnabled(arg, command);
}

}  // namespace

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
  if (fromAccelerator) {
    PLEXECRECORD rec{};
    PLSENDBYNAME(&rec, itemName.c_str(), PLSEND_MESSAGE, 0, nullptr);
    PLERRRESET();
    return TRUE;
  }
  sendSelected(viewer, captionName, itemName);
  return TRUE;
}

LRESULT MENUONCOMMAND(HWND hwnd, WPARAM wParam, LPARAM lParam, VIEWERREC* viewer) {
  WORD id = LOWORD(wParam);
  if (id >= ql::reader::kFirstSystemCommand) return DefWindowProc(hwnd, WM_COMMAND, wParam, lParam);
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
  if (ql::reader::isTextCommand(number)) return ql::reader::textCommandDefault(ctx, number, count, args, target);
  return FALSE;
}

BOOL MENUINITKEYS(void) {
  BOOL ok = ACCELLOAD(&g_mainKeys, ql::reader::kAccelMain);
  ACCELLOAD(&g_altKeys, ql::reader::kAccelAlt);
  return ok;
}

}  // extern "C"
