// The tracking, the cursors and the runtime's page commands joined to the
// reader's viewers: each viewer gets a tracking block (kept beside its
// record, made on first use and kept in step with its window, scroll and
// magnification), the client windows hand their mouse, key and timer
// input to TRACKDISPATCH, script messages go through VIEWERCALLSCRIPT, and
// `go` shows its page with VIEWERGOTO.
//
// Invariants: a block belongs to a registered viewer record; a block whose
// record left the registry is forgotten (its objects given back) before it
// is dropped. The shown-layer variables of the runtime follow the viewer a
// tracked message goes to, and the viewer a page change went to.
#include <map>
#include <memory>

#include "reader/combos.h"
#include "reader/dde.h"
#include "reader/dragdefaults.h"
#include "reader/olecmds.h"
#include "reader/printer.h"
#include "reader/commands.h"
#include "reader/shell.h"
#include "reader/textdlg.h"
#include "reader/textport.h"
#include "reader/tracking.h"
#include "reader/tracking_fields.h"
#include "reader/tracking_shell.h"
#include "reader/wintrans.h"
#include "reader/viewer.h"
#include "render/combo.h"
#include "render/focus.h"
#include "script/bookpassword.h"
#include "script/shell_hooks.h"
#include "store/objref.h"

namespace ql::reader {

namespace {

// Messages whose native default the reader has nothing to add to: a double
// click (it carries out an OLE object's first verb, and this reader has no
// OLE servers) and the key messages (the shell's own keys run from the
// client window).
constexpr WORD kQuietDefaults[] = {5, 8, 9};

std::map<VIEWERREC*, std::unique_ptr<TRACKWINDOW>> g_blocks;
bool g_installed = false;
InputHooks g_oldInput;

VIEWERREC* viewerOf(TRACKWINDOW* w) { return w ? static_cast<VIEWERREC*>(w->lpViewer) : nullptr; }

void forget(std::map<VIEWERREC*, std::unique_ptr<TRACKWINDOW>>::iterator it) {
  forgetFieldTracking(it->second.get());
  forgetTrackWindow(it->second.get());
  g_blocks.erase(it);
}

// Drops the blocks of records that are no longer registered.
void prune() {
  for (auto it = g_blocks.begin(); it != g_blocks.end();) {
    auto next = std::next(it);
    if (!VIEWERLISTFIND(it->first)) forget(it);
    it = next;
  }
}

void followViewer(TRACKWINDOW* w, VIEWERREC* v) {
  w->hwnd = v->hwndClient;
  w->hwndFrame = v->hwndFrame;
  w->lpViewer = v;
  w->wClient = static_cast<WORD>(v->hClient);
  w->xScroll = static_cast<SHORT>(v->ptScroll.x);
  w->yScroll = static_cast<SHORT>(v->ptScroll.y);
  w->wZoom = static_cast<WORD>(v->zoom > 0 ? v->zoom : 1);
  w->fAlwaysReader = v->fAlwaysReader;
  w->fShowsPage = v->fOnPage;
}

void showLayerOf(VIEWERREC* v) { showLayerToScripts(v); }

// ---- the tracking's services

DWORD pageOf(TRACKWINDOW* w) {
  VIEWERREC* v = viewerOf(w);
  return v ? v->vPage : CDBREF_NULL;
}

BOOL sendScript(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args, VALUE* result) {
  VIEWERREC* v = viewerOf(w);
  if (!v) return TRUE;
  showLayerOf(v);
  *result = VIEWERCALLSCRIPT(MAKELONG(0, message), count, args, target, v);
  PLCONTEXT& ctx = shell().ctx;
  if (ctx.err.wClass) {
    CDBRESETPLERR(&ctx);  // shown already
    return FALSE;
  }
  return TRUE;
}

unsigned windows(TRACKWINDOW** out, unsigned max) {
  unsigned n = 0;
  WORD i = 0;
  while (VIEWERREC* v = VIEWERENUM(&i, 0))
    if (n < max && !v->fDestroyed) out[n++] = trackWindowOf(v);
  return n;
}

TRACKWINDOW* current() { return trackWindowOf(shell().lpCurViewer); }

// The press feedback and the click reach the hit object's class (a button
// shows its press and toggles its check; other classes refuse them).
void setObjectProperty(TRACKWINDOW*, DWORD object, WORD property, DWORD value) {
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, object, property, static_cast<OBJARG>(value), 0);
}

// ---- the client window's input

DWORD trackMouse(CDBSTATUS* st, UINT message, WPARAM wParam, LPARAM lParam, VIEWERREC* v) {
  TRACKWINDOW* w = trackWindowOf(v);
  BYTE status = 0;
  if (comboMouse(v, w, message, lParam)) return 1;
  DWORD r = w ? TRACKDISPATCH(&status, message, wParam, lParam, w) : 0;
  if (st) *st = status;
  return r;
}

// Keys and timer ticks become the objects' script messages; the shell's own
// page keys still run after them.
BOOL routeKey(VIEWERREC* v, UINT message, WPARAM wParam) {
  TRACKWINDOW* w = trackWindowOf(v);
  if (!w || message == WM_DEADCHAR) return FALSE;
  BYTE status = 0;
  TRACKDISPATCH(&status, message, wParam, 0, w);
  if (comboKey(v, message, wParam)) return FALSE;
  // Tab and Shift+Tab move the keyboard focus in tab order, round again
  // past the last; the space bar clicks the focused button (a field being
  // edited takes both as text).
  if (message == WM_KEYDOWN && wParam == VK_TAB && !focusEditsText(v)) {
    const WORD kind = GetKeyState(VK_SHIFT) < 0 ? FOCUS_PREVIOUS : FOCUS_NEXT;
    CDBSTATUS st = 0;
    CDBSETFOCUS(&st, v->hClient, kind, 0, 1);
    if (st == FOCUS_ST_NOTFOUND) {
      CDBSETFOCUS(&st, v->hClient, FOCUS_NONE, 0, 0);
      CDBSETFOCUS(&st, v->hClient, kind, 0, 1);
    }
  } else if (message == WM_KEYDOWN && wParam == VK_SPACE && !focusEditsText(v)) {
    CDBSTATUS st = 0;
    CDBSENDFOCUS(&st, v->hClient, FOCUSCMD_CLICK, 0, 0);
  }
  return FALSE;
}

// ---- the runtime's shell table

BOOL goTo(PLCONTEXT*, DWORD ref) {
  VIEWERREC* v = shell().lpCurViewer;
  if (!v) return FALSE;
  BOOL ok = BOOKGOTOVALUE(ref) ? TRUE : FALSE;
  VIEWERSETCURRENT(shell().lpCurViewer);  // the context follows the page shown
  showLayerOf(shell().lpCurViewer);
  return ok;
}

BOOL runDefault(PLCONTEXT* ctx, WORD number, const char*, WORD count, const VALUE* args, VALUE target) {
  if (MENUCOMMANDDEFAULT(ctx, number, count, args, target)) return TRUE;
  if (textKeyDefault(ctx, number, count, args)) return TRUE;  // a key the focused field takes
  if (ql::reader::ddeRunDefault(ctx, number, count, args)) return TRUE;
  if (ql::reader::dragAnswerDefault(ctx, number, target)) return TRUE;
  if (ql::reader::ole::doubleClickDefault(ctx, number, target)) return TRUE;
  if (ql::reader::printRunDefault(number)) return TRUE;
  if (ql::reader::passOnDefault(number, count, args)) return TRUE;  // a translated window's own procedure
  for (WORD n : kQuietDefaults)
    if (n == number) return TRUE;
  return FALSE;  // the runtime's own (page moves), or not available
}

}  // namespace

TRACKWINDOW* trackWindowOf(VIEWERREC* v) {
  if (!v || !VIEWERLISTFIND(v)) return nullptr;
  auto it = g_blocks.find(v);
  if (it != g_blocks.end() && it->second->hwnd != v->hwndClient) {
    forget(it);  // another record at the same place, or a new client window
    it = g_blocks.end();
  }
  if (it == g_blocks.end()) {
    prune();
    auto block = std::make_unique<TRACKWINDOW>();
    followViewer(block.get(), v);
    TRACKWINDOW* w = block.get();
    g_blocks[v] = std::move(block);
    TRACKINITRECORD(w);
    TRACKPOST100(w);
    return w;
  }
  followViewer(it->second.get(), v);
  return it->second.get();
}

// `import F` of scripts: the records as the reader's text import reads
// them, tab-delimited.
static WORD importRecords(DWORD pageRef, const char* hostPath, DWORD* records) {
  return TEXTIMPORTRECORDS(pageRef, hostPath, FALSE, "", records);
}

void installTracking() {
  if (!g_installed) g_oldInput = inputHooks();
  g_installed = true;
  InputHooks input = g_oldInput;
  input.trackMouse = trackMouse;
  input.routeKey = routeKey;
  setInputHooks(input);
  TRACKSERVICES t;
  t.pageOf = pageOf;
  t.sendScript = sendScript;
  t.windows = windows;
  t.current = current;
  t.setProperty = setObjectProperty;
  t.comboListOpen = [](TRACKWINDOW*, DWORD) -> BOOL { return COMBODROPPED() != nullptr; };
  installFieldTracking(&t);
  setTrackServices(t);
  script::installPageCommands();
  script::ShellCommandHooks h;
  h.goTo = goTo;
  h.runDefault = runDefault;
  h.importRecords = importRecords;
  script::setShellCommandHooks(h);
  script::setMainBookTest(isMainWindowBook);
}

void uninstallTracking() {
  while (!g_blocks.empty()) forget(g_blocks.begin());
  if (g_installed) setInputHooks(g_oldInput);
  g_installed = false;
  setTrackServices({});
  script::setShellCommandHooks({});
  script::setMainBookTest(nullptr);
  script::setShownLayer(0, 0, 0);
  resetTracking();
}

}  // namespace ql::reader
