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
// A W or H that names no window of a viewer is 3/8227 naming it, a V that
// is no open viewer too; an O that names no object is 3/8151, one that is
// no graphic object (a page, a book) 3/8381.
#include "reader/objfuncs.h"

#include "reader/menuscript.h"
#include "reader/tracking.h"
#include "reader/tracking_shell.h"
#include "reader/viewer.h"
#include "reader/viewer_window.h"
#include "render/select.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "values/objtext.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr unsigned kBiObjectFromPoint = 100, kBiWindowRefFromHandle = 336, kBiCopyObject = 333;
constexpr WORD kErrBadWindow = 8227, kErrNotObject = 8151;

void badWindow(BuiltinCall& call, VALUE window) {
  CDBSETPLERR(call.ctx, 3, kErrBadWindow, ql::script::validValue(window) ? window : VALUE_EMPTY);
  if (!call.ctx->err.wClass) call.ctx->err.wClass = 3;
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
    CDBSETPLERR(call.ctx, 3, kErrBadWindow, ql::script::newNumber(call.ctx, a.word(0)));
    if (!call.ctx->err.wClass) call.ctx->err.wClass = 3;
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

}  // namespace

namespace ql::reader {

VIEWERREC* viewerOfWindowArg(BuiltinCall& call, VALUE window) {
  if (window == VALUE_EMPTY || window == 0) return scriptMenuViewer();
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
}

}  // namespace ql::reader
