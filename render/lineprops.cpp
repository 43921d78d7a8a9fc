// The line shapes' own properties: line ends of lines, angled lines and
// curves (which ends, their kind and size), the line's style bits, and an
// arc's or pie's direction byte and end points.
//
// lineEnds is the flag byte (1 at the end, 2 at the start, 3 both);
// lineEndStyle is the kind shared by both ends (0 closed triangle, 1 open
// arrow, 2 filled triangle), kept as styles 12-17 in the end words;
// lineEndSize is the size byte (1-255, × 10 page units). A pie has no ends.
#include "render/classes.h"
#include "render/propids.h"
#include "render/shapes.h"

namespace ql::render {
namespace {

enum : WORD { kLine = 14, kArc = 17, kPie = 18 };
constexpr WORD kDamageStyle = 4, kDamageBounds = 132;
constexpr BYTE kEndKinds = 3;
constexpr DWORD kSixBits = 0x3F;     // the 6-bit values of 0x4122
constexpr BYTE kLineBitsMask = 0x7E; // where a line keeps its value: bits 1-6

struct EndPlaces {
  WORD flags, start, end;
};
std::optional<EndPlaces> endPlaces(const GraphicObjectView& v) {
  if (v.type() == kLine) return EndPlaces{part::kLineEnds, part::kLineEndAtFirst, part::kLineEndAtSecond};
  if (v.type() == kArc) return EndPlaces{arcpart::kLineEnds, arcpart::kEndAtStart, arcpart::kEndAtEnd};
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (row && row->vertexArray) return EndPlaces{part::kPathLineEnds, part::kPathEndAtFirst, part::kPathEndAtLast};
  return std::nullopt;
}

DWORD fail(CDBSTATUS* st, BYTE code) {
  *st = code;
  return 0;
}

DWORD lineEnds(CDBSTATUS* st, void* object, WORD number, OBJARG a, bool get) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto at = endPlaces(v);
  if (!at) return fail(st, CDBSTATUS_NOT_APPLICABLE);
  auto flags = v.byte(at->flags);
  auto start = v.word(at->start), end = v.word(at->end);
  if (!flags || !start || !end) return fail(st, CDBSTATUS_DAMAGED);
  const BYTE kind = LOBYTE(*start) >= LINEEND_CLOSED && LOBYTE(*start) <= LINEEND_LAST
                        ? static_cast<BYTE>((LOBYTE(*start) - LINEEND_CLOSED) / 2)
                        : 0;
  if (get) {
    if (number == GOPROP_LINEENDS) return *flags & (LINEENDS_AT_END | LINEENDS_AT_START);
    if (number == GOPROP_LINEENDSTYLE) return kind;
    return HIBYTE(*start);
  }
  const DWORD value = static_cast<DWORD>(a);
  if (number == GOPROP_LINEENDS) {
    if (value > (LINEENDS_AT_END | LINEENDS_AT_START)) return fail(st, CDBSTATUS_BAD_VALUE);
    v.setByte(at->flags, static_cast<BYTE>(value));
  } else if (number == GOPROP_LINEENDSTYLE) {
    if (value >= kEndKinds) return fail(st, CDBSTATUS_BAD_VALUE);
    const BYTE style = static_cast<BYTE>(LINEEND_CLOSED + 2 * value);
    v.setWord(at->start, MAKEWORD(style, HIBYTE(*start)));
    v.setWord(at->end, MAKEWORD(static_cast<BYTE>(style + 1), HIBYTE(*end)));
  } else {
    if (value < 1 || value > 255) return fail(st, CDBSTATUS_BAD_VALUE);
    const BYTE sk = LOBYTE(*start) >= LINEEND_CLOSED ? LOBYTE(*start) : static_cast<BYTE>(LINEEND_CLOSED);
    const BYTE ek = LOBYTE(*end) >= LINEEND_CLOSED ? LOBYTE(*end) : static_cast<BYTE>(LINEEND_CLOSED + 1);
    v.setWord(at->start, MAKEWORD(sk, static_cast<BYTE>(value)));
    v.setWord(at->end, MAKEWORD(ek, static_cast<BYTE>(value)));
  }
  // The ends reach past the bounds: the layer's text objects are checked again too.
  showPropertyChange(object, kDamageBounds);
  return 1;
}

DWORD styleBits(CDBSTATUS* st, void* object, OBJARG a, bool get) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const DWORD value = static_cast<DWORD>(a);
  if (v.type() == kLine) {
    auto b = v.byte(part::kLineStyleBits);
    if (!b) return fail(st, CDBSTATUS_DAMAGED);
    if (get) return (*b >> 1) & kSixBits;
    if (value > kSixBits) return fail(st, CDBSTATUS_BAD_VALUE);
    v.setByte(part::kLineStyleBits, static_cast<BYTE>((*b & ~kLineBitsMask) | (value << 1)));
    showPropertyChange(object, kDamageStyle);
    return 1;
  }
  auto b = v.byte(part::kArcDirection);
  if (!b) return fail(st, CDBSTATUS_DAMAGED);
  if (get) return MAKELONG(static_cast<WORD>(*b >> 2), static_cast<WORD>(*b & arcpart::kClockwise));
  if (LOWORD(value) > kSixBits) return fail(st, CDBSTATUS_BAD_VALUE);
  v.setByte(part::kArcDirection, static_cast<BYTE>((LOWORD(value) << 2) | (HIWORD(value) & arcpart::kClockwise)));
  showPropertyChange(object, kDamageBounds);
  return 1;
}

DWORD arcPoints(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool get) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (v.room() < arcpart::kEndAngle + 2u) return fail(st, CDBSTATUS_DAMAGED);
  if (get) {
    if (!a || b < 8) return fail(st, CDBSTATUS_BUFFER_TOO_SMALL);
    arcRefresh(v);
    auto* out = reinterpret_cast<BYTE*>(a);
    for (WORD i = 0; i < 4; ++i) ql::store16(out + 2 * i, v.word(arcpart::kStart + 2 * i).value_or(0));
    return 1;
  }
  const DWORD angles = static_cast<DWORD>(a);
  if (LOWORD(angles) >= arcpart::kFullTurn || HIWORD(angles) >= arcpart::kFullTurn) return fail(st, CDBSTATUS_BAD_VALUE);
  showPropertyChange(object, kDamageBounds);
  v.setWord(arcpart::kStartAngle, LOWORD(angles));
  v.setWord(arcpart::kEndAngle, HIWORD(angles));
  arcRefresh(v);
  showPropertyChange(object, kDamageBounds);
  return 1;
}

}  // namespace

DWORD lineShapeProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get, bool* handled) {
  *handled = true;
  MessageMode asMessages;
  GraphicObjectView v = GraphicObjectView::of(object);
  const WORD type = v.type();
  switch (number) {
    case GOPROP_LINEENDS:
    case GOPROP_LINEENDSTYLE:
    case GOPROP_LINEENDSIZE:
      return lineEnds(st, object, number, a, get);
    case GOPROP_LINESTYLEBITS:
      return styleBits(st, object, a, get);
    case GOPROP_VERTICES:
      return verticesProperty(st, object, a, b, get);
    case GOPROP_ARCPOINTS:
      if (type != kArc && type != kPie) return fail(st, CDBSTATUS_NOT_APPLICABLE);
      return arcPoints(st, object, a, b, get);
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace ql::render
