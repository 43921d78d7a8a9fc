// The selecting commands of scripts that name no single object:
//
//   select all                  every visible object of the view
//   select all T                every visible object of type T (`select all
//                               rectangle`); a group's members are not
//                               picked one by one
//   select all from P to Q      the visible objects wholly inside the
//                               rectangle of corners P and Q (page units,
//                               either corner first)
//   extend select L             the objects of L (one, or a list) join what
//                               is selected
//
// They act on the current viewer's view (the page, or the background while
// the background is shown) through its selection, as the mouse does: what
// is selected before is replaced by the `select all` forms and kept by
// `extend select`. An item of L that names no object is 3/8151, an object
// that is no graphic object (a page, a book) 3/8381, one that lies on
// another page or background than the one shown 3/8151 naming it; a
// selection the view refuses is 2 with its status.
#include "reader/selectall.h"

#include <algorithm>
#include <vector>

#include "ql30cmp/builtins.h"
#include "reader/objfuncs.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/select.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "values/list.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr WORD kErrNotObject = 8151, kErrNotGraphic = 8381;

// The current viewer's store client, or 0 with 3/8324 when there is no view.
CDBHANDLE viewClient(BuiltinCall& call) {
  constexpr WORD kErrNoViewer = 8324;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !v->hClient) CDBSETPLERR(call.ctx, 3, kErrNoViewer, 0);
  return v ? v->hClient : 0;
}

// A selection command on the current view; false with the error raised.
bool sendSelect(BuiltinCall& call, WORD command, DWORD flags, DWORD arg) {
  const CDBHANDLE client = viewClient(call);
  if (!client) return false;
  CDBSTATUS st = 0;
  VLCDBSENDSELECT(&st, client, command, flags, arg);
  if (st) CDBSETPLERR(call.ctx, 2, st, 0);
  return st == 0;
}

// `select all` forms replace what was selected.
void selectAfresh(BuiltinCall& call, WORD command, DWORD flags, DWORD arg) {
  if (sendSelect(call, SEL_NONE, 0, 0)) sendSelect(call, command, flags, arg);
}

DWORD selectAll(BuiltinCall& call) {
  selectAfresh(call, SEL_ALL, 0, 0);
  return 0;
}

DWORD selectAllOfType(BuiltinCall& call) {
  const WORD type = call.pop16();
  if (call.ctx->err.wClass) return 0;
  selectAfresh(call, SEL_BYTYPE, type, 0);
  return 0;
}

DWORD selectAllInside(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const DWORD p = a.dword(0), q = a.dword(1);
  const auto px = static_cast<SHORT>(LOWORD(p)), py = static_cast<SHORT>(HIWORD(p));
  const auto qx = static_cast<SHORT>(LOWORD(q)), qy = static_cast<SHORT>(HIWORD(q));
  const auto word = [](SHORT v) { return static_cast<WORD>(v); };
  selectAfresh(call, SEL_INRECT, MAKELONG(word(std::min(px, qx)), word(std::min(py, qy))),
               MAKELONG(word(std::max(px, qx)), word(std::max(py, qy))));
  return 0;
}

// The offset of the graphic object `item` names in the layer the current
// view shows; 0 with the error raised.
WORD offsetInView(BuiltinCall& call, VALUE item, CDBHANDLE client) {
  const DWORD ref = ql::script::validValue(item) ? ql::script::referenceOf(call.ctx, item) : 0;
  if (!ref) {
    CDBSETPLERR(call.ctx, 3, kErrNotObject, ql::script::validValue(item) ? item : VALUE_EMPTY);
    return 0;
  }
  ql::reader::GraphicPlace at;
  if (!ql::reader::graphicPlace(ref, &at)) {
    CDBSETPLERR(call.ctx, 3, kErrNotGraphic, item);
    return 0;
  }
  if (!at.layer || at.layer != THREADCURRENTLAYER(static_cast<WORD>(client))) {
    CDBSETPLERR(call.ctx, 3, kErrNotObject, item);
    return 0;
  }
  return at.offset;
}

DWORD extendSelect(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const VALUE what = a.value(0);
  std::vector<VALUE> items;
  if (ql::script::validValue(what) && VALUEKIND(what) == VK_LIST) {
    const UINT n = STACKGETSIZE(call.ctx, what);
    for (UINT i = 0; i < n; ++i) {
      VALUE e = what;
      if (!STACKELEMENT(call.ctx, &e, what, i)) return 0;
      items.push_back(e);
    }
  } else {
    items.push_back(what);
  }
  const CDBHANDLE client = viewClient(call);
  if (!client) return 0;
  // Every item is checked before the selection changes.
  std::vector<WORD> offsets;
  for (VALUE e : items) {
    const WORD off = offsetInView(call, e, client);
    if (!off) return 0;
    offsets.push_back(off);
  }
  for (WORD off : offsets)
    if (!sendSelect(call, SEL_ADD, off, 0)) return 0;
  return 0;
}

}  // namespace

namespace ql::reader {

void installSelectAllCommands() {
  static constexpr struct {
    int n;
    ql::script::Builtin fn;
  } kTable[] = {
      {ql::cmp::kBiSelectAll, selectAll},
      {ql::cmp::kBiSelectAllOfType, selectAllOfType},
      {ql::cmp::kBiSelectAllIn, selectAllInside},
      {ql::cmp::kBiExtendSelect, extendSelect},
  };
  for (const auto& e : kTable) ql::script::setBuiltin(static_cast<unsigned>(e.n), e.fn);
}

}  // namespace ql::reader
