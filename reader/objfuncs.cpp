// Functions of scripts that ask the reader's windows about objects:
//
//   objectfrompoint(P [, W])   the object under the point P (client pixels of
//                              window W's page; the current viewer without W),
//                              as the mouse would find it: the outermost group
//                              of an object in a group, a page's object before
//                              the background's; the empty value where there
//                              is none
//   windowRefFromHandle(H)     the viewer shown in the window of handle H (its
//                              frame or its client window)
//   copyobject(O [, V])        a copy of the graphic object O on the page the
//                              viewer V shows (this page without V): the new
//                              object, drawn on top
//
//   activate V                 viewer V's window comes to the front, active,
//                              and scripts act on it
//   show O at P                O at the point P (page units; for a viewer, its
//                              window's place on the screen), shown
//   show V as notactive|modal [at P]
//                              viewer V shown (at P) without taking the
//                              activation from the window that has it, or
//                              modal (placed first only when it is open);
//                              `at 0,0` is no place (the window stays)
//   clear O / reset O          takes the graphic object O out of its page or
//                              background, as the Clear command does (Undo
//                              puts it back); the two words share one
//                              built-in
//
// A W or H that names no window of a viewer is 3/8227 naming it, a V that
// is no open viewer too (3/8324 for activate and the viewer forms); an O
// that names no object is 3/8151, one that is no graphic object (a page, a
// book) 3/8381.
#include "reader/objfuncs.h"

#include "reader/menuscript.h"
#include "reader/tracking.h"
#include "reader/tracking_shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "reader/raise.h"
#include "render/select.h"
#include "render/undo.h"
#include "store/layer.h"
#include "script/builtin_args.h"
#include "script/propvalue.h"
#include "store/members.h"
#include "script/shell_hooks.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "store/propids.h"
#include "values/list.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr unsigned kBiObjectFromPoint = 100, kBiWindowRefFromHandle = 336, kBiCopyObject = 333;
constexpr unsigned kBiActivate = 246, kBiShowAt = 255, kBiShowAs = 324, kBiClear = 20;
constexpr size_t kDescHandle = 12;  // a graphic's offset in the store's description of a value
constexpr WORD kErrNotGraphic = 8381;
constexpr WORD kErrBadWindow = 8227, kErrNotObject = 8151;
constexpr WORD kWayNotActive = 1, kWayModal = 2;
constexpr WORD kModalShown = 2;  // the viewer's modal property: shown modal

void badWindow(BuiltinCall& call, VALUE window) {
  ql::reader::raiseError(call.ctx, 3, kErrBadWindow, ql::script::validValue(window) ? window : VALUE_EMPTY);
}

DWORD objectFromPoint(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  VIEWERREC* v = ql::reader::viewerOfWindowArg(call, a.value(1));
  TRACKWINDOW* w = v ? ql::reader::trackWindowOf(v) : nullptr;
  if (!w) return VALUE_EMPTY;
  const DWORD p = a.dword(0);
  const POINT client{static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p))};
  TRACKHIT hit;
  const DWORD ref = HITOBJECTATPOINT(nullptr, ql::reader::clientToPage(w, client), w, &hit);
  if (ref == CDBREF_NULL || !ref) return VALUE_EMPTY;
  VALUE out = VALUE_EMPTY;
  if (!VALUEFROMCDBVALUE(call.ctx, &out, ref)) out = VALUE_EMPTY;
  CDBDEREFVALUE(ref);
  return out;
}

DWORD windowRefFromHandle(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  const HWND w = a.word(0);
  VIEWERREC* v = w && IsWindow(w) ? VIEWERFROMWINDOW(w) : nullptr;
  VALUE out = v ? VIEWERVALUEFROMWINDOW(w) : VALUE_EMPTY;
  if (out == VALUE_EMPTY) {
    ql::reader::raiseError(call.ctx, 3, kErrBadWindow, ql::script::newNumber(call.ctx, a.word(0)));
  }
  return out;
}

DWORD copyObject(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  const VALUE what = a.value(0), where = a.value(1);
  const DWORD source = ql::script::validValue(what) ? ql::script::referenceOf(call.ctx, what) : 0;
  if (!source) {
    CDBSETPLERR(call.ctx, 3, kErrNotObject, ql::script::validValue(what) ? what : VALUE_EMPTY);
    return VALUE_EMPTY;
  }
  DWORD page = 0;
  if (where == VALUE_EMPTY || where == 0) {
    page = ql::script::operandRef(call.ctx, ql::script::runtimeVariable(ql::script::kRtThisPage));
  } else if (VIEWERREC* v = VIEWERFROMVALUE(where)) {
    page = v->vPage;
  }
  if (!page || page == ql::reader::kNullRef) {
    badWindow(call, where);
    return VALUE_EMPTY;
  }
  CDBSTATUS st = 0;
  const DWORD copy = CDBCOPYOBJECTVALUE(&st, call.ctx, source, page, 0);
  if (!copy || copy == CDBREF_NULL) {
    if (!call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, st ? st : ql::script::ERR_DAMAGED, 0);
    return VALUE_EMPTY;
  }
  VALUE out = VALUE_EMPTY;
  if (!VALUEFROMCDBVALUE(call.ctx, &out, copy)) out = VALUE_EMPTY;
  CDBDEREFVALUE(copy);
  return out;
}

bool isViewer(DWORD ref) { return ref && CDBREFKIND(ref) == VK_GRAPHICREF && ((ref >> 16) & 0xFF) == OBJTYPE_VIEWER; }

// The object a value names (3/8151 when none).
DWORD objectArg(BuiltinCall& call, VALUE v) {
  const DWORD ref = ql::script::validValue(v) ? ql::script::referenceOf(call.ctx, v) : 0;
  if (!ref) CDBSETPLERR(call.ctx, 3, kErrNotObject, ql::script::validValue(v) ? v : VALUE_EMPTY);
  return ref;
}

// A property of a viewer's window, or of a graphic object through its class.
bool setProperty(BuiltinCall& call, DWORD ref, WORD id, DWORD value) {
  if (isViewer(ref)) {
    HWND frame = 0;
    return VIEWERSETPROP(0, id, ref, value, nullptr, &frame) != FALSE && !call.ctx->err.wClass;
  }
  ql::script::PropertyInfo p;
  std::string why;
  if (!ql::script::propertyById(id, &p, &why)) return false;
  const ql::script::SetterArg arg = ql::script::nativeSetterArg(p, value);
  CDBSTATUS st = 0;
  ql::script::setObjectProperty(call.ctx, &st, ref, id, arg.a, arg.b);
  if (st && !call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, st, 0);
  return st == 0 && !call.ctx->err.wClass;
}

DWORD activate(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD ref = objectArg(call, a.value(0));
  if (!ref) return 0;
  VIEWERREC* v = isViewer(ref) ? VIEWERFROMVALUE(ref) : nullptr;
  if (!v || !v->hwndFrame) {
    CDBSETPLERR(call.ctx, 3, VERR_NOTOPEN, a.value(0));
    return 0;
  }
  if (!IsWindowVisible(v->hwndFrame)) setProperty(call, ref, GOPROP_VISIBLE, TRUE);
  BringWindowToTop(v->hwndFrame);
  SetActiveWindow(v->hwndFrame);
  VIEWERSETCURRENT(v);
  return 0;
}

DWORD showAt(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD ref = objectArg(call, a.value(0));
  if (!ref) return 0;
  // A viewer's window opens first: only an open window has a place.
  if (isViewer(ref)) {
    if (setProperty(call, ref, GOPROP_VISIBLE, TRUE)) setProperty(call, ref, GOPROP_POSITION, a.dword(1));
  } else if (setProperty(call, ref, GOPROP_POSITION, a.dword(1))) {
    setProperty(call, ref, GOPROP_VISIBLE, TRUE);
  }
  return 0;
}

DWORD showAs(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD ref = objectArg(call, a.value(0));
  if (!ref) return 0;
  if (!isViewer(ref)) {
    CDBSETPLERR(call.ctx, 3, VERR_NOTOPEN, a.value(0));
    return 0;
  }
  const DWORD at = a.dword(3);
  if (a.word(1) == kWayModal) {
    if (at && VIEWERFROMVALUE(ref) && !setProperty(call, ref, GOPROP_POSITION, at)) return 0;
    setProperty(call, ref, GOPROP_MODAL, kModalShown);
    return 0;
  }
  const HWND active = GetActiveWindow();
  if (!setProperty(call, ref, GOPROP_VISIBLE, TRUE) || (at && !setProperty(call, ref, GOPROP_POSITION, at))) return 0;
  if (a.word(1) == kWayNotActive && active && IsWindow(active)) SetActiveWindow(active);
  return 0;
}

// The store client of the window that shows a layer (its instance keeps
// the undo log), else the current viewer's.
CDBHANDLE clientShowing(WORD layer) {
  WORD i = 0;
  while (VIEWERREC* v = VIEWERENUM(&i, 0))
    if (LOWORD(v->vPage) == layer || LOWORD(v->vBackground) == layer) return v->hClient;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v ? v->hClient : 0;
}

DWORD clearObject(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD ref = objectArg(call, a.value(0));
  if (!ref) return 0;
  ql::reader::GraphicPlace at;
  if (isViewer(ref) || !ql::reader::graphicPlace(ref, &at)) {
    CDBSETPLERR(call.ctx, 3, kErrNotGraphic, a.value(0));
    return 0;
  }
  CDBSTATUS st = at.status;
  const CDBHANDLE client = at.layer ? clientShowing(at.layerNumber) : 0;
  if (at.layer && client) {
    st = 0;
    ql::render::undoRemoveObjects(&st, client, at.layer, {at.offset}, UNDOOP_CLEARED);
  } else if (!st) {
    st = ql::script::ERR_DAMAGED;
  }
  if (st) CDBSETPLERR(call.ctx, 2, st, 0);
  return 0;
}

}  // namespace

namespace ql::reader {

VIEWERREC* viewerShowingLayer(const void* layer) {
  WORD i = 0;
  while (VIEWERREC* v = VIEWERENUM(&i, 0))
    if (v->hClient && THREADCURRENTLAYER(static_cast<WORD>(v->hClient)) == layer) return v;
  return nullptr;
}

bool graphicPlace(DWORD ref, GraphicPlace* out) {
  CDBSTATUS st = 0;
  CDBVALUEDESC d{};
  if (CDBREFKIND(ref) != VK_GRAPHICREF || !CDBQUERYVALUE(&st, ref, &d)) return false;
  *out = GraphicPlace{};
  out->offset = ql::load16(d.bytes + kDescHandle);
  // The segment that holds the object: a record field named through a page
  // lies in the page's background, not in the page its reference names.
  const CDBREF* r = CDBRESOLVEREF(&st, ref);
  if (const WORD layer = r ? ql::store::objectLayerOf(*r) : 0) {
    out->layerNumber = layer;
    const CDBLAYER* l = CDBLOADLAYER(&st, layer, 1) ? ql::store::layerOf(layer) : nullptr;
    out->layer = l ? l->lpObject : nullptr;
  }
  out->status = st;
  return true;
}

bool objectItems(BuiltinCall& call, VALUE what, std::vector<VALUE>* out) {
  out->clear();
  if (!ql::script::validValue(what) || VALUEKIND(what) != VK_LIST) {
    out->push_back(what);
    return true;
  }
  const UINT n = STACKGETSIZE(call.ctx, what);
  for (UINT i = 0; i < n; ++i) {
    VALUE e = what;
    if (!STACKELEMENT(call.ctx, &e, what, i)) return false;
    out->push_back(e);
  }
  return true;
}

VIEWERREC* viewerOfWindowArg(BuiltinCall& call, VALUE window) {
  if (window == VALUE_EMPTY || window == 0) return ql::reader::currentOrMainViewer();
  double handle = 0;
  if (!ql::script::argNumber(call, window, &handle)) return nullptr;
  const auto w = static_cast<HWND>(static_cast<DWORD>(handle));
  VIEWERREC* v = w && IsWindow(w) ? VIEWERFROMWINDOW(w) : nullptr;
  if (!v) badWindow(call, window);
  return v;
}

void installObjectFunctions() {
  ql::script::setBuiltin(kBiObjectFromPoint, objectFromPoint);
  ql::script::setBuiltin(kBiWindowRefFromHandle, windowRefFromHandle);
  ql::script::setBuiltin(kBiCopyObject, copyObject);
  ql::script::setBuiltin(kBiActivate, activate);
  ql::script::setBuiltin(kBiShowAt, showAt);
  ql::script::setBuiltin(kBiShowAs, showAs);
  ql::script::setBuiltin(kBiClear, clearObject);
}

}  // namespace ql::reader
