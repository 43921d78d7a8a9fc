// The selection commands of scripts, on the reader's windows:
//
//   select O     the selection of the window that shows O's page or
//                background becomes O alone; `select this page` (a page or
//                background shown in a window) selects the page itself;
//                `select O1, O2, ...` the selection becomes all of them
//                (objects only). An object that cannot be selected leaves
//                the selection as it was.
//   unselect O   O leaves that selection (nothing when it was not selected)
//   align R      the selected objects of the current window lined up by
//                rule R: alignleft, alignright, aligntop, alignbottom,
//                alignhorizontal or horizontalcenters (the centres on one
//                x), alignvertical or verticalcenters (the centres on one
//                y), compiled to the rules 0-5 as the Align commands of the
//                same names take them; a number 0-5 names the rule itself.
//                Recorded for undo; the selected objects then hear Moved.
//   drag O [within R] [silently]
//                during a press in O's window (a ButtonDown handler, say)
//                the press becomes a drag of O, as a drag of an object
//                whose scripts drag: drop targets hear AllowDrop,
//                EnterDrop, StillOverDrop, LeaveDrop and ObjectDropped, O
//                hears endDrag; the pointer kept inside the rectangle R
//                (page units); unless silently, O is first asked with
//                AllowDrag (false refuses: the press goes on as it was)
//                and told BeginDrag. Outside a press (or in a window that
//                tracks no input) nothing happens.
//   edit script of O
//   insert graphic G into|before|after V
//                the script editor and the insertion of graphics into
//                text are the author level's, which this reader does not
//                have: 2/8021, as the EditScript and InsertGraphic
//                commands.
//
// The window is the one whose current layer (the page in a page view, the
// background in a background view) holds the object: an object shown in
// no window cannot be selected (2/112, the container differs). An O that
// names no object is 3/8151, one that is no graphic object 3/8381; the
// selection's own refusals (a hidden object 2/113, nothing selected to
// align 2/62) come back as class 2 errors of their status; a rule
// outside 0-5 is 3/8017 naming it.
#include "reader/selfuncs.h"

#include <algorithm>
#include <vector>

#include "reader/commands.h"
#include "reader/objfuncs.h"
#include "reader/raise.h"
#include "reader/shell.h"
#include "reader/tracking.h"
#include "reader/tracking_shell.h"
#include "reader/viewer.h"
#include "ql30cmp/builtins.h"
#include "ql30utl/units.h"
#include "render/select.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "store/members.h"
#include "store/layer.h"
#include "store/objref.h"
#include "values/typecode.h"
#include "values/value.h"

namespace {

using ql::reader::SelectionTarget;
using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

using ql::cmp::kBiAlign;
using ql::cmp::kBiDrag;
using ql::cmp::kBiEdit;
using ql::cmp::kBiInsertGraphic;
using ql::cmp::kBiSelect;
using ql::cmp::kBiUnselect;
constexpr WORD kCodeRect = 13;      // the values' type code of a rectangle
constexpr WORD kErrNotObject = 8151, kErrNotGraphic = 8381, kErrNotValid = 8017;
constexpr WORD kAlignRules = 6;     // 0 left, 1 right, 2 top, 3 bottom, 4 centres on one x, 5 on one y
constexpr WORD kMsgMoved = 28;      // told to the objects an align moved

// The loaded page or background a layer reference names; null with `st` set.
const BYTE* loadedLayer(CDBSTATUS* st, DWORD layerRef) {
  if (!layerRef || layerRef == CDBREF_NULL || !CDBLOADLAYER(st, LOWORD(layerRef), 1)) return nullptr;
  const CDBLAYER* l = ql::store::layerOf(LOWORD(layerRef));
  return l ? l->lpObject : nullptr;
}

// `select O` or `select O1, O2, ...`: every object is checked before any
// selection changes; the page itself is selected alone. Each window that
// shows one of the objects selects its own of them.
DWORD selectObject(BuiltinCall& call) {
  BuiltinArgs a;
  std::vector<VALUE> items;
  if (!a.take(call) || !ql::reader::objectItems(call, a.value(0), &items)) return 0;
  std::vector<SelectionTarget> targets;
  if (!ql::reader::selectionTargets(call, items, ql::reader::SelectionChange::Replace, &targets)) return 0;
  if (targets.size() == 1 && !targets[0].offset) {
    ql::reader::sendSelection(call, targets[0].client, SEL_PAGE);
    return 0;
  }
  std::vector<CDBHANDLE> emptied;
  for (const SelectionTarget& t : targets) {
    if (std::find(emptied.begin(), emptied.end(), t.client) == emptied.end()) {
      if (!ql::reader::sendSelection(call, t.client, SEL_NONE)) return 0;
      emptied.push_back(t.client);
    }
    if (!ql::reader::sendSelection(call, t.client, SEL_ADD, t.offset)) return 0;
  }
  return 0;
}

DWORD unselectObject(BuiltinCall& call) {
  BuiltinArgs a;
  SelectionTarget t;
  if (!a.take(call) || !ql::reader::selectionTarget(call, a.value(0), &t)) return 0;
  if (!t.offset) {
    // The page itself leaves the selection with everything else.
    if (ql::render::selectionFlags(static_cast<WORD>(t.client)) & 1) ql::reader::sendSelection(call, t.client, SEL_NONE);
    return 0;
  }
  const std::vector<WORD> now = ql::render::selectionOf(static_cast<WORD>(t.client));
  if (std::find(now.begin(), now.end(), t.offset) != now.end()) ql::reader::sendSelection(call, t.client, SEL_REMOVE, t.offset);
  return 0;
}

DWORD alignSelection(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  const WORD rule = a.word(0);
  if (rule >= kAlignRules) {
    CDBSETPLERR(call.ctx, 3, kErrNotValid, ql::script::newNumber(call.ctx, rule));
    return 0;
  }
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!v || !v->hClient) {
    CDBSETPLERR(call.ctx, 2, SEL_ST_NONE, 0);
    return 0;
  }
  if (ql::reader::sendSelection(call, v->hClient, SEL_ALIGN, rule)) ql::reader::tellSelected(v, kMsgMoved);
  return 0;
}

// The confining rectangle of a drag: page units in the value, client
// pixels of the window out; false with the values' own error for a value
// that is no rectangle or whose numbers do not fit one.
bool confiningRect(BuiltinCall& call, VALUE v, const TRACKWINDOW* w, RECT* out) {
  BYTE native[VALUE_NATIVE_MAX] = {};
  if (!VALUEASC(call.ctx, kCodeRect, native, v)) return false;
  auto at = [&](int i) { return static_cast<int16_t>(ql::load16(native + 2 * i)); };
  const SHORT zoom = static_cast<SHORT>(w->wZoom ? w->wZoom : 1);
  const POINT a = PAGETOCLIENT(POINT{at(0), at(1)}, w->xScroll, w->yScroll, zoom);
  const POINT b = PAGETOCLIENT(POINT{at(2), at(3)}, w->xScroll, w->yScroll, zoom);
  *out = RECT{a.x, a.y, b.x, b.y};
  return true;
}

DWORD authorLevelOnly(BuiltinCall& call) {
  BuiltinArgs a;
  if (a.take(call)) ql::reader::raiseError(call.ctx, 2, ql::reader::kErrAuthorOnly);
  return 0;
}

DWORD dragObject(BuiltinCall& call) {
  BuiltinArgs a;
  SelectionTarget t;
  if (!a.take(call) || !ql::reader::selectionTarget(call, a.value(0), &t)) return 0;
  if (!t.offset) {
    CDBSETPLERR(call.ctx, 3, kErrNotGraphic, a.value(0));
    return 0;
  }
  // A window that tracks no input has no press to turn into a drag.
  TRACKWINDOW* w = ql::reader::trackWindowOf(t.viewer);
  if (!w) return 0;
  RECT within{};
  const VALUE r = a.value(2);
  const bool confined = r != VALUE_EMPTY && r != 0;
  if (confined && !confiningRect(call, r, w, &within)) return 0;
  TRACKSCRIPTDRAG(w, t.ref, confined ? &within : nullptr, a.word(1) != 0);
  return 0;
}

}  // namespace

namespace ql::reader {

// The target of an object argument; false with the error recorded.
bool selectionTarget(BuiltinCall& call, VALUE v, SelectionTarget* out) {
  const bool valid = ql::script::validValue(v);
  const DWORD ref = valid ? ql::script::referenceOf(call.ctx, v) : 0;
  if (!ref) {
    CDBSETPLERR(call.ctx, 3, kErrNotObject, valid ? v : VALUE_EMPTY);
    return false;
  }
  CDBSTATUS st = 0;
  const WORD kind = CDBREFKIND(ref);
  const bool viewer = kind == VK_GRAPHICREF && ((ref >> 16) & 0xFF) == OBJTYPE_VIEWER;
  CDBVALUEDESC d{};
  if ((kind != VK_GRAPHICREF && kind != VK_LAYERREF) || viewer || !CDBQUERYVALUE(&st, ref, &d)) {
    CDBSETPLERR(call.ctx, 3, kErrNotGraphic, v);
    return false;
  }
  const void* layer = nullptr;
  if (kind == VK_LAYERREF) {
    layer = loadedLayer(&st, ref);
  } else {
    ql::reader::GraphicPlace at;
    if (graphicPlace(ref, &at)) {
      layer = at.layer;
      st = at.status;
      out->offset = at.offset;
    }
  }
  out->ref = ref;
  out->viewer = layer ? viewerShowingLayer(layer) : nullptr;
  out->client = out->viewer ? out->viewer->hClient : 0;
  if (!out->client) {
    CDBSETPLERR(call.ctx, 2, st ? st : static_cast<CDBSTATUS>(SEL_ST_CONTAINER), 0);
    return false;
  }
  return true;
}

// Sends a selection command; a refusal becomes a class 2 error.
bool sendSelection(BuiltinCall& call, CDBHANDLE client, WORD command, DWORD flags, DWORD arg) {
  CDBSTATUS st = 0;
  VLCDBSENDSELECT(&st, client, command, flags, arg);
  if (st && !call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, st, 0);
  return st == 0;
}

bool selectionTargets(BuiltinCall& call, const std::vector<VALUE>& items, SelectionChange change,
                      std::vector<SelectionTarget>* out) {
  const bool replaces = change == SelectionChange::Replace;
  const bool layerAlone = replaces && items.size() == 1;
  for (VALUE item : items) {
    SelectionTarget t;
    if (!selectionTarget(call, item, &t)) return false;
    if (!t.offset && !layerAlone) {
      CDBSETPLERR(call.ctx, 3, kErrNotGraphic, item);
      return false;
    }
    // A refused object leaves the selection as it was.
    // `select` empties the selection first (no group stays open); `extend
    // select` joins the selection as it is.
    const auto instance = static_cast<WORD>(t.client);
    const CDBSTATUS refused = !t.offset ? 0
                              : replaces ? ql::render::aloneRefusal(instance, t.offset)
                                         : ql::render::joinRefusal(instance, t.offset);
    if (refused) {
      CDBSETPLERR(call.ctx, 2, refused, 0);
      return false;
    }
    out->push_back(t);
  }
  return true;
}


void installSelectionCommands() {
  ql::script::setBuiltin(kBiSelect, selectObject);
  ql::script::setBuiltin(kBiUnselect, unselectObject);
  ql::script::setBuiltin(kBiAlign, alignSelection);
  ql::script::setBuiltin(kBiDrag, dragObject);
  ql::script::setBuiltin(kBiEdit, authorLevelOnly);
  ql::script::setBuiltin(kBiInsertGraphic, authorLevelOnly);
}

}  // namespace ql::reader
