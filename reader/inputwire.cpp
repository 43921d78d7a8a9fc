// What the shell hands to the mouse tracking of its book windows and to the
// runtime's page commands: the services table the tracking asks (the object
// under a point, the page a window shows, script messages with the window
// current, the book windows), and `go`, which shows what a reference names
// in the current window.
//
// Invariant: every book window's tracking block lives in its viewer record
// and names that record; a block is forgotten before its record is freed.
#include "reader/cursor.h"
#include "reader/shell.h"
#include "reader/tracking.h"
#include "reader/viewer.h"
#include "render/hittest.h"
#include "script/executor.h"
#include "script/shell_hooks.h"
#include "values/objref.h"
#include "values/objtext.h"

namespace {

constexpr WORD kTrackBackground = 5;  // the tracking's layer kind of a background

VIEWERREC* viewerOf(TRACKWINDOW* w) { return w ? static_cast<VIEWERREC*>(w->lpViewer) : nullptr; }

BOOL hitTest(TRACKWINDOW* w, POINT page, TRACKHIT* out) {
  VIEWERREC* v = viewerOf(w);
  if (!v || !v->hClient) return FALSE;
  CDBSTATUS st = 0;
  HITINFO info;
  info.pt = page;
  if (!CDBOBJECTATPOINT(&st, page, v->hClient, &info) || !info.fFound) return FALSE;
  bool background = info.wLayerKind == ql::reader::kLayerKindBackground;
  VALUE layer = background ? v->vBackground : v->vPage;
  if (layer == ql::reader::kNullRef) return FALSE;
  ql::reader::Shell& s = ql::reader::shell();
  DWORD ref = ql::reader::kNullRef;
  if (!CDBVALUENEWGRAPHICREF(&s.ctx, &ref, layer, info.wFoundKind, CDBFIND_BYID,
                             static_cast<OBJARG>(info.idFound))) {
    CDBRESETPLERR(&s.ctx);
    return FALSE;
  }
  *out = TRACKHIT{};
  out->dwObject = ref;
  out->wType = info.wFoundKind;
  out->bFlags2 = HITF2_MOUSE;  // every object takes mouse messages
  out->wLayerKind = background ? kTrackBackground : 0;
  out->fEditable = (info.wFlags & HIT_EDITABLE) ? TRUE : FALSE;
  if (info.wFlags & HIT_HOTWORD) out->wType = info.wInnerKind;
  return TRUE;
}

DWORD pageOf(TRACKWINDOW* w) {
  VIEWERREC* v = viewerOf(w);
  return v ? v->vPage : ql::reader::kNullRef;
}

// A script message with the window current; an error the handler left has
// been reported by then, and is cleared.
BOOL sendScript(TRACKWINDOW* w, DWORD target, WORD message, WORD count, const VALUE* args, VALUE* result) {
  VIEWERREC* v = viewerOf(w);
  ql::reader::Shell& s = ql::reader::shell();
  VALUE r = VIEWERCALLSCRIPT(MAKELONG(0, message), count, args, target, v);
  if (result) *result = r;
  if (!s.ctx.err.wClass) return TRUE;
  PLERRRESET();
  return FALSE;
}

unsigned windows(TRACKWINDOW** out, unsigned max) {
  unsigned n = 0;
  WORD i = 0;
  while (VIEWERREC* r = VIEWERENUM(&i, 0)) {
    if (n < max) out[n] = &r->track;
    ++n;
  }
  return n;
}

TRACKWINDOW* current() {
  VIEWERREC* v = ql::reader::shell().lpCurViewer;
  return v ? &v->track : nullptr;
}

BOOL goTo(PLCONTEXT*, DWORD ref) {
  VIEWERREC* v = ql::reader::shell().lpCurViewer;
  return v ? VIEWERGOTO(ref, v) : FALSE;
}

}  // namespace

namespace ql::reader {

void installInput() {
  TRACKSERVICES t;
  t.hitTest = hitTest;
  t.pageOf = pageOf;
  t.sendScript = sendScript;
  t.windows = windows;
  t.current = current;
  setTrackServices(t);
  ql::script::installPageCommands();
  ql::script::ShellCommandHooks h;
  h.goTo = goTo;
  ql::script::setShellCommandHooks(h);
}

void removeInput() {
  ql::script::setShellCommandHooks({});
  ql::script::setShownLayer(0, 0, 0);
  setTrackServices({});
  resetTracking();
}

void showLayerToScripts(const VIEWERREC* v) {
  if (!v) return;
  auto ref = [](VALUE x) { return x == kNullRef || x == kEmpty ? DWORD{0} : DWORD{x}; };
  ql::script::setShownLayer(ref(v->vBook), ref(v->vBackground), ref(v->vPage));
}

}  // namespace ql::reader
