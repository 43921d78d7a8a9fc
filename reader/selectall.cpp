// The selecting commands of scripts that name no single object:
//
//   select all                  every visible object of the view
//   select all T                every visible object of type T (`select all
//                               rectangle`)
//   select all from P to Q      the visible objects wholly inside the
//                               rectangle of corners P and Q (page units,
//                               either corner first)
//   extend select L             the objects of L (one, or a list) join what
//                               is selected
//
// The `select all` forms act on the current viewer's view (the page, or the
// background while the background is shown) and replace what was selected
// there. `extend select` adds each object to the selection of the window
// whose page or background holds it, as `select O` chooses its window, and
// keeps what was selected. An item of L that names no object is 3/8151, an
// object that is no graphic object (a page, a book) 3/8381, one that no
// window shows 2/112; every item is checked before any selection changes.
// A selection the view refuses is 2 with its status.
#include "reader/selectall.h"

#include <algorithm>
#include <vector>

#include "ql30cmp/builtins.h"
#include "reader/objfuncs.h"
#include "reader/selfuncs.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "render/select.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "values/list.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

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
  return client && ql::reader::sendSelection(call, client, command, flags, arg);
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

DWORD extendSelect(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  std::vector<VALUE> items;
  if (!ql::reader::objectItems(call, a.value(0), &items)) return 0;
  // Every item is checked before a selection changes.
  std::vector<ql::reader::SelectionTarget> targets;
  if (!ql::reader::selectionTargets(call, items, ql::reader::SelectionChange::Join, &targets)) return 0;
  for (const ql::reader::SelectionTarget& t : targets)
    if (!ql::reader::sendSelection(call, t.client, SEL_ADD, t.offset)) return 0;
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
