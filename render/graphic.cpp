// The procedures of the shape classes: each class answers what it knows and
// passes the rest on, the line-like classes through the line-shape
// procedures, every class in the end to the shared ones.
//
// Property arguments follow the store's dispatch: a value that fits in 32
// bits travels in the first argument; a larger one is read from, or written
// to, the caller's buffer whose address is the first argument and whose size
// in bytes is the second.
#include <cstring>

#include "render/classes.h"
#include "render/gobject.h"
#include "render/objevents.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/script.h"

namespace ql::render {
namespace {


// Answers messages and property reads and writes for the shape classes. The exported class
// procedures hand property calls to routeClassProperty, which asks propertyRoute whether the
// class's own handler, the line-shape code or the shared code takes the number. GRAPHICMSGPROC,
// GRAPHICGETPROP, GRAPHICSETPROP and routeClassProperty each build a new view from the raw pointer
// and refuse an object that gives none. Errors travel in *st beside a result of 0, and a `handled`
// flag tells a real 0 from a number nobody knew. Teardown runs through destroy, which frees linked
// data only after plainDataLink accepts the link.
DWORD unsupported(CDBSTATUS* st) {
  *st = CDBSTATUS_NOT_APPLICABLE;
  return 0;
}

bool putBytes(CDBSTATUS* st, OBJARG buffer, OBJARG size, const void* src, size_t n) {
  // A negative size is refused before the cast, which would turn it into a huge unsigned one. A
  // null buffer is refused even when there is nothing to copy.
  if (!buffer || size < 0 || static_cast<size_t>(size) < n) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return false;
  }
  // The source may be null when n is 0, as with the data of an empty vector, so memcpy is skipped.
  if (n) std::memcpy(reinterpret_cast<void*>(buffer), src, n);
  return true;
}

bool putRect(CDBSTATUS* st, OBJARG buffer, OBJARG size, const RECT& r) {
  // The caller gets the record's own layout, four 16-bit values in 8 bytes, and not a RECT
  // structure.
  BYTE b[8];
  ql::store16(b, static_cast<WORD>(r.left));
  ql::store16(b + 2, static_cast<WORD>(r.top));
  ql::store16(b + 4, static_cast<WORD>(r.right));
  ql::store16(b + 6, static_cast<WORD>(r.bottom));
  return putBytes(st, buffer, size, b, sizeof b);
}

// Frees a near object a record links to; a damaged link frees nothing.
void freeLink(GraphicObjectView& v, WORD link) {
  // The status stays local: a failed free does not stop the rest of the teardown or reach the
  // caller.
  CDBSTATUS st = 0;
  if (plainDataLink(v, link)) OBJFREENEAR(&st, v.data(), link);
}

// The teardown of what a record holds that this layer knows how to give back:
// the cached pen and brush, the name text and the vertex array.
void destroy(GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  // A type without a class row is left untouched, since the row is what tells where its slots are.
  if (!row) return;
  if (row->lineStyle) {
    auto style = v.byte(row->lineStyle);
    auto pen = v.word(row->penSlot);
    // The pen is given back under the style it was cached for, so both must be read before they
    // are cleared. With the slot at 0 afterwards, a second destroy does not release the pen again.
    if (style && pen && *pen) UNLOCKPEN(*style, *pen);
    v.setByte(row->lineStyle, 0);
    v.setWord(row->penSlot, 0);
  }
  if (row->pattern) {
    auto pattern = v.byte(row->pattern);
    auto brush = v.word(row->brushSlot);
    if (pattern && brush && *brush) UNLOCKPATTERN(*pattern, *brush);
    v.setByte(row->pattern, 0);
    v.setWord(row->brushSlot, 0);
  }
  if (WORD name = v.nameOffset()) {
    // The link is cleared before the text is freed, so the record does not point at freed memory.
    v.setWord(head::kName, 0);
    freeLink(v, name);
  }
  if (row->vertexArray) {
    WORD arr = v.word(row->vertexArray).value_or(0);
    v.setWord(row->vertexArray, 0);
    // Count and link go to 0 together, because readVertices treats a count without an array as
    // damage.
    v.setWord(row->vertexCount, 0);
    if (arr) freeLink(v, arr);
  }
  // The script: an own text only when its link names plain data, a shared
  // one by its resource number.
  if (WORD script = v.script()) {
    // The kind is read before its two bits are cleared below; the other bits of that byte are
    // kept, so 0x07 becomes 0x04.
    const BYTE kind = v.scriptKind();
    if (kind != SCRIPT_OWN || plainDataLink(v, script)) CDBFREEOBJECTSCRIPT(v.data(), script, kind);
    v.setWord(head::kScript, 0);
    v.setByte(head::kScriptKind, static_cast<BYTE>(v.byte(head::kScriptKind).value_or(0) & ~3));
  }
  freeUserProperties(v);
  releasePicture(v);
  // The drag record (its cursor references are not counted yet).
  if (WORD dragLink = v.dragInfo()) {
    // This must be worked out before the link is cleared, because dragRecord() finds the record
    // through that same link.
    const bool isDragRecord = v.dragRecord() != nullptr;
    v.setWord(head::kDragInfo, 0);
    if (isDragRecord) freeLink(v, dragLink);
  }
}

}  // namespace

// A damaged link never names the record itself, the segment's principal
// object or an object of a class (freeing one would run that object's
// teardown, or lose it): only plain data qualifies.
bool plainDataLink(const GraphicObjectView& v, WORD link) {
  CDBSTATUS st = 0;
  const WORD self = LOWORD(OBJOPTOOH(&st, v.data()));
  // Offset 0 means no link, and comparing near offsets is enough because a link stays within its
  // own segment.
  if (!link || link == self || link == OBJPRINCIPALOO(&st, v.data())) return false;
  uint8_t* target = v.nearObject(link, nullptr);
  if (!target) return false;
  const WORD type = ql::load16(target - 2);
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  const OBJCLASS* cls = ql::store::classOf(type);
  // A class row with a kind, or a registered class with a message or get procedure, is enough to
  // rule the target out.
  return !((row && row->kind) || (cls && (cls->procs[OBJMODE_MESSAGE] || cls->procs[OBJMODE_GET])));
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

// An object that gives no view is passed over in silence, where GRAPHICMSGPROC would report a bad
// handle.
void GRAPHICDESTROY(void* object, WORD) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (v.valid()) destroy(v);
}

DWORD GRAPHICMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (number) {
    case GOMSG_DESTROY:
      destroy(v);
      return 0;
    case GOMSG_MOUSEDOWN:
      return 1;
    case GOMSG_NOTIFY220:
      // The object's mnemonic (or the focus's click) reaches its script.
      postObjectEvent(object, OBJEVENT_KEYMNEMONIC);
      return 0;
    default: {
      // The flag is not looked at: whatever baseMessage returns goes back to the caller, unlike
      // the property procedures, which turn an unhandled number into "not applicable".
      bool handled = false;
      return baseMessage(st, object, number, a, b, &handled);
    }
  }
}

DWORD GRAPHICGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  // This test comes before the switch, so a number outside the shared set is refused even if a
  // case below names it.
  if (!row || !isSharedProperty(number)) return unsupported(st);
  MessageMode asMessages;
  // The bounds end at byte 23; a shorter record leaves this empty, and the three cases that need
  // it answer "not applicable".
  auto bounds = v.bounds();
  switch (number) {
    case GOPROP_BOUNDS:
    case GOPROP_BOUNDSQUIET:
      if (!bounds) return unsupported(st);
      return putRect(st, a, b, *bounds) ? 1 : 0;
    case GOPROP_POSITION:
      if (!bounds) return unsupported(st);
      // Left goes in the low word and top in the high word: left 10 and top -2 give 0xFFFE000A.
      return MAKELONG(static_cast<WORD>(bounds->left), static_cast<WORD>(bounds->top));
    case GOPROP_SIZE:
      if (!bounds) return unsupported(st);
      // Width is the low word and height the high one: bounds 10, 20, 110, 70 give 100 and 50,
      // packed as 0x00320064.
      return MAKELONG(static_cast<WORD>(bounds->right - bounds->left), static_cast<WORD>(bounds->bottom - bounds->top));
    case GOPROP_FILLCOLOR:
    case GOPROP_RGBFILL:
      return v.fill() & 0x00FFFFFF;
    case GOPROP_STROKECOLOR:
    case GOPROP_RGBSTROKE:
      return v.stroke() & 0x00FFFFFF;
    case GOPROP_IDNUMBER:
      return v.id();
    case GOPROP_TYPE:
      return v.type();
    case GOPROP_LINESTYLE:
      // The row holds field offsets, and 0 means that the class has no such field.
      if (!row->lineStyle) return unsupported(st);
      return v.byte(row->lineStyle).value_or(0);
    case GOPROP_PATTERN:
      if (!row->pattern) return unsupported(st);
      return v.byte(row->pattern).value_or(0);
    case GOPROP_VISIBLE:
      return v.flag(GOF_VISIBLE);
    case GOPROP_TRANSPARENT:
      return v.flag(GOF_TRANSPARENT);
    case GOPROP_DRAWDIRECT:
      return v.flag(GOF_DIRECT);
    case GOPROP_USEWINDOWSCOLORS:
      return v.flag(GOF_WINCOLORS);
    case GOPROP_POINTCOUNT:
      return SHAPEPOINTCOUNT(object);
    case GOPROP_VERTICES:
      return verticesProperty(st, object, a, b, true);
    case GOPROP_LAYER: {
      // The owner keeps the drawing order of its objects.
      uint8_t* owner = v.nearObject(v.parent(), nullptr);
      // An owner link that leads nowhere gives 0 and leaves *st as it was.
      return owner ? OBJMSGNEAR(st, owner, GOMSG_GETLAYER, LOWORD(OBJOPTOOH(st, object)), 0) : 0;
    }
    case GOPROP_VERTEXCOUNT: {
      if (!row->vertexCount) return unsupported(st);
      // The whole array is checked even though only its size is wanted, so a count that its array
      // cannot back is reported as out of range.
      auto pts = readVertices(v);
      if (!pts) {
        *st = CDBSTATUS_OUT_OF_RANGE;
        return 0;
      }
      return static_cast<DWORD>(pts->size());
    }
    case GOPROP_VERTEXBLOCK: {
      if (!row->vertexCount) return unsupported(st);
      auto pts = readVertices(v);
      if (!pts) {
        *st = CDBSTATUS_OUT_OF_RANGE;
        return 0;
      }
      std::vector<BYTE> bytes(pts->size() * kVertexBytes);
      for (size_t i = 0; i < pts->size(); ++i) {
        ql::store16(&bytes[i * 4], static_cast<WORD>((*pts)[i].x));
        ql::store16(&bytes[i * 4 + 2], static_cast<WORD>((*pts)[i].y));
      }
      // The result counts vertices, not bytes: three vertices need a 12-byte buffer and return 3.
      // An empty array also returns 0 when a buffer is given, so the status must be read to tell
      // it from a failure.
      return putBytes(st, a, b, bytes.data(), bytes.size()) ? static_cast<DWORD>(pts->size()) : 0;
    }
    case GOPROP_NAME: {
      auto name = v.name();
      if (!name) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      // The closing zero is counted: "Box" needs 4 bytes and returns 4, and an unnamed object
      // returns 1.
      return putBytes(st, a, b, name->c_str(), name->size() + 1) ? static_cast<DWORD>(name->size() + 1) : 0;
    }
    case GOPROP_ALLOWDRAG:
    case GOPROP_ALLOWDROP: {
      const uint8_t* d = v.dragRecord();
      BYTE bit = number == GOPROP_ALLOWDRAG ? drag::kAllowDrag : drag::kAllowDrop;
      // An object without a drag record answers 0 for both properties.
      return d && (d[drag::kBits] & bit) ? 1 : 0;
    }
    default: {
      bool handled = false;
      const DWORD r = objectExtrasProperty(st, object, number, a, b, true, &handled);
      // Known to the shared procedures, but answered by code that is not here yet.
      return handled ? r : unsupported(st);
    }
  }
}

DWORD GRAPHICSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row || !isSharedProperty(number)) return unsupported(st);
  MessageMode asMessages;
  switch (number) {
    case GOPROP_LINESTYLE:
    case GOPROP_PATTERN: {
      BYTE field = number == GOPROP_LINESTYLE ? row->lineStyle : row->pattern;
      if (!field) return unsupported(st);
      // OBJSETPATTERNS takes line style and pattern together, so the one not being set is passed
      // with its present value, or 0 if the class lacks it.
      BYTE style = row->lineStyle ? v.byte(row->lineStyle).value_or(0) : 0;
      BYTE pattern = row->pattern ? v.byte(row->pattern).value_or(0) : 0;
      if (number == GOPROP_LINESTYLE) style = static_cast<BYTE>(a);
      else pattern = static_cast<BYTE>(a);
      // The value given must be a valid one (the other field may still be unset).
      const bool valid = number == GOPROP_LINESTYLE ? a >= 1 && a <= LINESTYLE_MAX
                                                    : (a >= 1 && a <= PATTERN_STRIPCOUNT) || (a >= PATTERN_HOLLOW && a <= 255);
      // The test used the full argument and not the byte cut from it, so 257 is not mistaken for
      // 1.
      if (!valid) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      // Only a true result triggers the redraw notice, while the return value depends on *st: a
      // call that answers false without a status still returns 1.
      if (OBJSETPATTERNS(st, object, v.type(), style, pattern)) showPropertyChange(object, damageCodeOf(number, a));
      return *st ? 0 : 1;
    }
    case GOPROP_FILLCOLOR:
    case GOPROP_RGBFILL:
    case GOPROP_STROKECOLOR:
    case GOPROP_RGBSTROKE: {
      DWORD c = static_cast<DWORD>(a);
      BOOL fore = number == GOPROP_STROKECOLOR || number == GOPROP_RGBSTROKE;
      // The colour travels as two words: 0x00FF8040 goes in as 0x00FF and 0x8040. `fore` picks the
      // stroke colour over the fill.
      if (OBJSETPATTERNCOLOR(st, object, v.type(), HIWORD(c), LOWORD(c), fore))
        showPropertyChange(object, damageCodeOf(number, a));
      return *st ? 0 : 1;
    }
    default: {
      bool handled = false;
      DWORD r = baseSetProperty(st, object, number, a, b, &handled);
      // The second procedure is tried only when the first did not know the number, and its result
      // then replaces r.
      if (!handled) r = objectExtrasProperty(st, object, number, a, b, false, &handled);
      return handled ? r : unsupported(st);
    }
  }
}

DWORD LINESHAPEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD LINESHAPEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  bool handled = false;
  const DWORD r = lineShapeProperty(st, object, number, a, b, true, &handled);
  // The choice rests on `handled`, not on r, because 0 is a valid property value.
  return handled ? r : GRAPHICGETPROP(st, object, number, a, b);
}
DWORD LINESHAPESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  bool handled = false;
  const DWORD r = lineShapeProperty(st, object, number, a, b, false, &handled);
  return handled ? r : GRAPHICSETPROP(st, object, number, a, b);
}

}  // extern "C"

namespace ql::render {

DWORD routeClassProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get,
                         ClassPropertyProc own) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid()) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  switch (propertyRoute(v.type(), number)) {
    case PropRoute::Class:
      // A class without a handler of its own passes null, and numbers routed to it then end as
      // "not applicable".
      return own ? own(st, v, number, a, b, get) : unsupported(st);
    case PropRoute::LineShape:
      return get ? LINESHAPEGETPROP(st, object, number, a, b) : LINESHAPESETPROP(st, object, number, a, b);
    case PropRoute::Shared:
      return get ? GRAPHICGETPROP(st, object, number, a, b) : GRAPHICSETPROP(st, object, number, a, b);
    case PropRoute::None:
      break;
  }
  // Reached for PropRoute::None, whose case only leaves the switch.
  return unsupported(st);
}

namespace {

// Lines, arcs and pies answer their own identifiers through the line-shape code.
DWORD lineOwn(CDBSTATUS* st, GraphicObjectView& v, WORD number, OBJARG a, OBJARG b, bool get) {
  bool handled = false;
  const DWORD r = lineShapeProperty(st, v.data(), number, a, b, get, &handled);
  // There is no fall back to the shared code here, unlike LINESHAPEGETPROP: the route has already
  // assigned this number to the class itself.
  return handled ? r : unsupported(st);
}

DWORD polygonOwn(CDBSTATUS* st, GraphicObjectView& v, WORD number, OBJARG a, OBJARG b, bool get) {
  // The count can be read but not set on its own; a set falls through to "not applicable", and
  // GOPROP_VERTICES is the writable property.
  if (number == GOPROP_VERTEXCOUNT && get) return GRAPHICGETPROP(st, v.data(), number, a, b);
  if (number == GOPROP_VERTICES) return verticesProperty(st, v.data(), a, b, get);
  return unsupported(st);
}

// Pictures set their quiet bounds through the shared setter; the rest of
// their own list has no meaning here yet.
DWORD pictureOwn(CDBSTATUS* st, GraphicObjectView& v, WORD number, OBJARG a, OBJARG b, bool get) {
  // The shared setter is called directly, because routeClassProperty would send the same type and
  // number back to this handler.
  if (number == GOPROP_BOUNDSQUIET && !get) return GRAPHICSETPROP(st, v.data(), number, a, b);
  return unsupported(st);
}

}  // namespace
}  // namespace ql::render

extern "C" {

DWORD RECTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD ELLIPSEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD ROUNDRECTMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD LINEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // Passes through LINESHAPEMSGPROC to GRAPHICMSGPROC, so lines, arcs, angled lines and curves are
  // torn down by the same destroy as the other shapes.
  return LINESHAPEMSGPROC(st, object, number, a, b);
}
DWORD LINEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, lineOwn);
}
DWORD LINESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, lineOwn);
}
DWORD POLYMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD POLYSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, polygonOwn);
}
DWORD ARCMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return LINESHAPEMSGPROC(st, object, number, a, b);
}
DWORD ARCGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, lineOwn);
}
DWORD ARCSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, lineOwn);
}
DWORD ANGLEDLINEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return LINESHAPEMSGPROC(st, object, number, a, b);
}
DWORD ANGLEDLINEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // With no handler of its own, the class can answer only what propertyRoute sends to the
  // line-shape or shared code; the setter and the curve pair below work alike.
  return routeClassProperty(st, object, number, a, b, true, nullptr);
}
DWORD ANGLEDLINESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, nullptr);
}
DWORD CURVEMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return LINESHAPEMSGPROC(st, object, number, a, b);
}
DWORD CURVEGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, true, nullptr);
}
DWORD CURVESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return routeClassProperty(st, object, number, a, b, false, nullptr);
}
DWORD PICTUREMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // This message leaves before GRAPHICMSGPROC builds its view, so PICTUREPUTONCLIPBOARD receives
  // the object pointer as it came in.
  if (number == GOMSG_OWNFORMATS) return PICTUREPUTONCLIPBOARD(st, object);
  return GRAPHICMSGPROC(st, object, number, a, b);
}
DWORD PICTURESETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // pictureOwn sees just the numbers routed to the class and accepts one of them, the quiet
  // bounds.
  return routeClassProperty(st, object, number, a, b, false, pictureOwn);
}

}  // extern "C"
