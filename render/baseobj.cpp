// The base graphic object's shared behaviour: moving, sizing, the sizing and
// vertex handles, vertex editing, telling the owner of bound changes, and the
// shared setters that change bounds, flags, names and drag bits. Every
// change is shown on screen with the damage code of what changed and marks
// the object changed for saving.
//
// Arguments come from callers inside the process (the shell, selection and
// tracking code) and from books (records, vertex lists): record reads are
// checked through GraphicObjectView; a caller's rectangle or buffer that is
// missing or too small answers status 18.
#include <algorithm>
#include <cstring>

#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/script.h"

namespace ql::render {
namespace {

enum : WORD { kRoundRect = 13, kLine = 14, kPolygon = 15, kIrregular = 16, kArc = 17, kPie = 18, kCurve = 20,
              kGroup = 11 };
constexpr int kHandles = 8;
constexpr SHORT kInsertStep = 90;       // a new vertex lies this far right of the one it copies
constexpr SHORT kCurveInsertStep = 270; // and a curve's second new vertex this much further
// Damage codes of the setters: bit 7 damages with these flags, bit 5 counts
// as drawn directly, bits 0-2 mark the layer.
constexpr WORD kDamageBounds = 132, kDamageColour = 128, kDamageStyle = 4, kDamagePatternFilled = 132,
               kDamageShown = 134, kDamageHidden = 6, kDamageDirect = 36, kDamageOpaque = 128, kDamageLayer = 5;
constexpr BYTE kHollow = 253;
constexpr WORD kNotifyDirectChange = 61;
// Bits of a damage code.
constexpr WORD kCodeWithFlags = 0x80, kCodeDirect = 0x20, kCodeLayerBits = 0x07;

SHORT clamp16(long v) { return static_cast<SHORT>(std::clamp<long>(v, -32768, 32767)); }

bool vertexClass(WORD type) {
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  return row && row->vertexArray;
}
bool hasEnds(WORD type) { return vertexClass(type) || type == kLine; }

// Shows a change of a visible drawn object with its damage code; with
// `ownLevel` on the level the object is drawn on now, whatever the code says.
void showChange(void* object, WORD code, bool ownLevel = false) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const GRAPHICCLASSROW* row = v.valid() ? graphicClassRow(v.type()) : nullptr;
  if (!row || !(row->flags & (1u << CLS_FGRAPHIC)) || !v.flag(GOF_VISIBLE)) return;
  const WORD client = IMCLIENTOFOBJECT(object);
  if (!client) return;
  const int layer = layerOfObject(object);
  if (layer < 0) return;
  if (code & kCodeWithFlags) {
    IMDAMAGEOBJECTEX(client, layer, -1, code, object);
    return;
  }
  IMDAMAGEOBJECT(client, layer, (code & kCodeDirect) && !ownLevel ? 1 : -1, object);
  if (code & kCodeLayerBits) IMLAYERCHANGED(client, layer, 1, code & kCodeLayerBits);
}

// The change is shown at the old place, made, then shown at the new one.
template <typename F>
void changeShown(void* object, WORD code, F&& change) {
  showChange(object, code);
  change();
  showChange(object, code);
  OBJTOUCH(object);
}

RECT handleAt(int x, int y) {
  return RECT{clamp16(x - CXTTOPXT(2)), clamp16(y - CYTTOPYT(2)), clamp16(x + CXTTOPXT(3)),
              clamp16(y + CYTTOPYT(3))};
}

void sizingHandles(const RECT& b, RECT out[kHandles]) {
  const int mx = b.left + (b.right - b.left) / 2, my = b.top + (b.bottom - b.top) / 2;
  const int xs[kHandles] = {b.left, mx, b.right, b.left, b.right, b.left, mx, b.right};
  const int ys[kHandles] = {b.top, b.top, b.top, my, my, b.bottom, b.bottom, b.bottom};
  for (int i = 0; i < kHandles; ++i) out[i] = handleAt(xs[i], ys[i]);
}

bool ptInHandle(const RECT& r, POINT p) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; }

void fillHit(const GraphicObjectView& v, OBJARG record) {
  if (!record) return;
  auto* hit = reinterpret_cast<GOHITREC*>(record);
  hit->type = v.type();
  hit->id = v.id();
  hit->bounds = v.bounds().value_or(RECT{});
}

POINT pointArg(OBJARG a) {
  return POINT{static_cast<int16_t>(LOWORD(static_cast<DWORD>(a))), static_cast<int16_t>(HIWORD(static_cast<DWORD>(a)))};
}

// Sets the bounds of a record and what follows them: a line's points and an
// arc's end points follow the rectangle; the vertices of vertex classes are
// mapped to the bounds when drawn and need nothing.
void applyBounds(GraphicObjectView& v, RECT r, bool keepInset = true) {
  ORIENTRECT(&r);
  auto old = v.bounds();
  if (!old) return;
  const SHORT inset = keepInset ? SHAPEPENINSET(v.type(), lineStyleOf(v)) : 0;
  if (r.right - r.left < 2 * inset) r.right = clamp16(r.left + 2 * inset);
  if (r.bottom - r.top < 2 * inset) r.bottom = clamp16(r.top + 2 * inset);
  if (v.type() == kLine) {
    auto pts = shapePoints(v);
    if (pts) {
      auto map = [](int c, int a0, int a1, int b0, int b1) {
        return a1 == a0 ? clamp16(c + (b0 - a0)) : clamp16(b0 + static_cast<long>(c - a0) * (b1 - b0) / (a1 - a0));
      };
      for (POINT& p : *pts) {
        p.x = map(p.x, old->left, old->right, r.left, r.right);
        p.y = map(p.y, old->top, old->bottom, r.top, r.bottom);
      }
      CDBSTATUS st = 0;
      storeShapePoints(&st, v, *pts);
    }
  }
  v.setRect(head::kBounds, r);
  if (v.type() == kArc || v.type() == kPie) arcRefresh(v);
}

void setBoundsShown(void* object, const RECT& r) {
  changeShown(object, kDamageBounds, [&] {
    GraphicObjectView v = GraphicObjectView::of(object);
    applyBounds(v, r);
  });
}

// The owner is told when it is a group (it keeps the union of its members).
void tellOwner(GraphicObjectView& v) {
  uint8_t* owner = v.nearObject(v.parent(), nullptr);
  if (!owner || ql::load16(owner - 2) != kGroup) return;
  auto b = v.bounds();
  if (!b) return;
  CDBSTATUS st = 0;
  OBJMSGNEAR(&st, owner, GOMSG_MEMBERBOUNDS, MAKELONG(static_cast<WORD>(b->left), static_cast<WORD>(b->top)),
             MAKELONG(static_cast<WORD>(b->right), static_cast<WORD>(b->bottom)));
}

DWORD moveBy(void* object, int dx, int dy) {
  changeShown(object, kDamageBounds, [&] {
    GraphicObjectView v = GraphicObjectView::of(object);
    auto b = v.bounds();
    if (!b) return;
    // A move keeps the size as it is (clamped at the ends of the page's range).
    applyBounds(v, RECT{clamp16(b->left + dx), clamp16(b->top + dy), clamp16(b->right + dx), clamp16(b->bottom + dy)},
                false);
  });
  return 0;
}

// The rectangle a dragged sizing handle gives.
RECT cornerMoved(RECT b, int handle, POINT to) {
  const bool left = handle == 0 || handle == 3 || handle == 5;
  const bool right = handle == 2 || handle == 4 || handle == 7;
  const bool top = handle <= 2, bottom = handle >= 5;
  if (left) b.left = to.x;
  if (right) b.right = to.x;
  if (top) b.top = to.y;
  if (bottom) b.bottom = to.y;
  return b;
}

DWORD editVertices(CDBSTATUS* st, void* object, std::vector<POINT> (*edit)(std::vector<POINT>, WORD, WORD, bool*),
                   WORD index) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto pts = shapePoints(v);
  if (!vertexClass(v.type()) || !pts) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  if (index >= pts->size()) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  bool changed = false;
  std::vector<POINT> out = edit(*pts, index, v.type(), &changed);
  if (!changed) return index;
  if (out.size() >= kMaxVertices && out.size() > pts->size()) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  changeShown(object, kDamageBounds, [&] {
    GraphicObjectView w = GraphicObjectView::of(object);
    storeShapePoints(st, w, out);
  });
  return *st ? 0 : index;
}

std::vector<POINT> insertAfter(std::vector<POINT> p, WORD i, WORD type, bool* changed) {
  const POINT at = p[i];
  const bool pair = type == kCurve && p.size() >= 3 && i + 3u < p.size();
  std::vector<POINT> add{POINT{clamp16(at.x + kInsertStep), at.y}};
  if (pair) add.push_back(POINT{clamp16(at.x + kInsertStep + kCurveInsertStep), at.y});
  p.insert(p.begin() + i + 1, add.begin(), add.end());
  *changed = true;
  return p;
}

std::vector<POINT> deleteAt(std::vector<POINT> p, WORD i, WORD type, bool* changed) {
  const size_t least = type == kPolygon || type == kIrregular ? 3 : 2;
  if (p.size() <= least) return p;
  if (type == kCurve && p.size() > 3 && i + 1u < p.size()) {
    // A curve loses a whole segment: the pair before an odd index, after an even one.
    const size_t from = (i & 1) ? i - 1u : i;
    p.erase(p.begin() + from, p.begin() + from + 2);
  } else {
    p.erase(p.begin() + i);
  }
  *changed = true;
  return p;
}

DWORD setVertex(CDBSTATUS* st, void* object, WORD index, DWORD value, bool relative) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!hasEnds(v.type())) return 0;
  DWORD r = index;
  changeShown(object, kDamageBounds, [&] {
    if (!SHAPESETVERTEX(st, object, index, value, relative)) r = 0;
  });
  return r;
}

// First (0x3018, 0x301A) or last (0x3019, 0x301B) point of a shape with ends.
DWORD resizeEnd(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  auto b0 = v.bounds();
  if (!b0) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  const bool first = number == GOMSG_RESIZEFIRST || number == GOMSG_RESIZECORNER;
  const bool corner = number == GOMSG_RESIZECORNER || number == GOMSG_RESIZECORNERBY;
  const WORD type = v.type();
  if (hasEnds(type) && !(first && type == kPolygon)) {
    auto pts = shapePoints(v);
    if (!pts || pts->empty()) {
      *st = CDBSTATUS_OUT_OF_RANGE;
      return 0;
    }
    const WORD index = first ? 0 : static_cast<WORD>(pts->size() - 1);
    setVertex(st, object, index, static_cast<DWORD>(a), !first);
    return first ? 0 : static_cast<DWORD>(b);
  }
  RECT target{};
  if (corner) {
    POINT to = pointArg(a);
    if (!first) {
      RECT h[kHandles];
      sizingHandles(*b0, h);
      const int i = static_cast<int>(b) & 7;
      const POINT at{clamp16((h[i].left + h[i].right) / 2), clamp16((h[i].top + h[i].bottom) / 2)};
      to = POINT{clamp16(at.x + to.x), clamp16(at.y + to.y)};
    }
    target = cornerMoved(*b0, static_cast<int>(b) & 7, to);
  } else {
    if (!b) {
      *st = CDBSTATUS_BUFFER_TOO_SMALL;
      return 0;
    }
    target = *reinterpret_cast<const RECT*>(b);
  }
  setBoundsShown(object, target);
  return first ? 0 : static_cast<DWORD>(b);
}

DWORD setBoundsMessage(CDBSTATUS* st, void* object, OBJARG a) {
  if (!a) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  GraphicObjectView v = GraphicObjectView::of(object);
  auto old = v.bounds();
  if (!old) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  RECT r = *reinterpret_cast<const RECT*>(a);
  if (vertexClass(v.type())) {
    auto pts = shapePoints(v);
    if (pts && pts->size() >= 2) {
      // A vertical (horizontal) path keeps its width (height).
      if (pts->front().x == pts->back().x) r.left = old->left, r.right = old->right;
      if (pts->front().y == pts->back().y) r.top = old->top, r.bottom = old->bottom;
    }
  }
  setBoundsShown(object, r);
  return 0;
}

DWORD handleRects(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool vertices) {
  GraphicObjectView v = GraphicObjectView::of(object);
  std::vector<RECT> rects;
  if (vertices) {
    auto pts = shapePoints(v);
    if (!pts) return 0;
    for (const POINT& p : *pts) rects.push_back(handleAt(p.x, p.y));
  } else {
    auto bounds = v.bounds();
    if (!bounds) return 0;
    rects.resize(kHandles);
    sizingHandles(*bounds, rects.data());
  }
  if (!a || b < 0 || static_cast<size_t>(b) < rects.size()) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  std::copy(rects.begin(), rects.end(), reinterpret_cast<RECT*>(a));
  return static_cast<DWORD>(rects.size());
}

DWORD hitHandles(void* object, OBJARG a, OBJARG b, bool vertices) {
  GraphicObjectView v = GraphicObjectView::of(object);
  std::vector<RECT> rects(vertices ? kMaxVertices : kHandles);
  CDBSTATUS st = 0;
  const DWORD n = handleRects(&st, object, reinterpret_cast<OBJARG>(rects.data()), static_cast<OBJARG>(rects.size()),
                              vertices);
  const POINT p = pointArg(a);
  for (DWORD i = 0; i < n; ++i) {
    if (ptInHandle(rects[i], p)) {
      fillHit(v, b);
      return i;
    }
  }
  return 0;
}

}  // namespace

DWORD baseMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool* handled) {
  *handled = true;
  GraphicObjectView v = GraphicObjectView::of(object);
  switch (number) {
    case GOMSG_INIT: return initShape(st, v, a, b) ? 1 : 0;
    case GOMSG_DRAW: return a && drawShape(v, *reinterpret_cast<const IMDRAWREC*>(a)) ? 1 : 0;
    case GOMSG_POINTTEST: {
      const POINT p = pointArg(a), tol = pointArg(b);
      return SHAPEPTINSHAPE(object, p.x, p.y, tol.x, tol.y);
    }
    case GOMSG_HITHANDLES: return hitHandles(object, a, b, false);
    case GOMSG_HANDLERECTS: return handleRects(st, object, a, b, false);
    case GOMSG_MOVE: return moveBy(object, static_cast<int>(a), static_cast<int>(b));
    case GOMSG_RESIZEFIRST:
    case GOMSG_RESIZELAST:
    case GOMSG_RESIZECORNER:
    case GOMSG_RESIZECORNERBY: return resizeEnd(st, object, number, a, b);
    case GOMSG_SETBOUNDS: return setBoundsMessage(st, object, a);
    case GOMSG_APPENDVERTEX: {
      auto pts = shapePoints(v);
      if (!vertexClass(v.type()) || !pts || pts->empty() || pts->size() >= kMaxVertices) {
        *st = CDBSTATUS_OUT_OF_RANGE;
        return 0;
      }
      pts->push_back(pts->back());
      changeShown(object, kDamageBounds, [&] {
        GraphicObjectView w = GraphicObjectView::of(object);
        storeShapePoints(st, w, *pts);
      });
      return 0;
    }
    case GOMSG_BOUNDSCHANGED: tellOwner(v); return 0;
    case GOMSG_SETVERTEX:
    case GOMSG_MOVEVERTEX:
      return setVertex(st, object, static_cast<WORD>(a), static_cast<DWORD>(b), number == GOMSG_MOVEVERTEX);
    case GOMSG_DELETEVERTEX: return editVertices(st, object, deleteAt, static_cast<WORD>(a));
    case GOMSG_INSERTVERTEX: {
      const DWORD r = editVertices(st, object, insertAfter, static_cast<WORD>(a));
      return *st ? 0 : r + 1;
    }
    case GOMSG_VERTEXRECTS: return handleRects(st, object, a, b, true);
    case GOMSG_HITVERTICES: return hitHandles(object, a, b, true);
    case GOMSG_INRECT: return a ? SHAPEINRECT(object, reinterpret_cast<const RECT*>(a)) : 0;
    case GOMSG_PASSUP: {
      uint8_t* owner = v.nearObject(v.parent(), nullptr);
      return owner ? OBJMSGNEAR(st, owner, GOMSG_PASSEDUP, a, b) : 0;
    }
    default:
      *handled = false;
      return 0;
  }
}

// ---- setters ------------------------------------------------------------------------------

namespace {

bool readRectArg(CDBSTATUS* st, OBJARG a, OBJARG b, RECT* out) {
  if (!a || b < 8) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return false;
  }
  const auto* p = reinterpret_cast<const BYTE*>(a);
  *out = RECT{static_cast<int16_t>(ql::load16(p)), static_cast<int16_t>(ql::load16(p + 2)),
              static_cast<int16_t>(ql::load16(p + 4)), static_cast<int16_t>(ql::load16(p + 6))};
  return true;
}

void setRectProperty(void* object, WORD number, RECT r) {
  ORIENTRECT(&r);
  setBoundsShown(object, r);
  GraphicObjectView v = GraphicObjectView::of(object);
  if (v.type() == kRoundRect) {
    auto b = v.bounds();
    const WORD corner = b ? static_cast<WORD>(std::min((b->right - b->left) / 3, (b->bottom - b->top) / 3)) : 0;
    v.setWord(part::kCornerWidth, corner);
    v.setWord(part::kCornerHeight, corner);
  }
  if (number != GOPROP_BOUNDSQUIET) tellOwner(v);
}

DWORD setFlagProperty(void* object, WORD number, bool on) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const BYTE bit = number == GOPROP_VISIBLE ? GOF_VISIBLE
                   : number == GOPROP_TRANSPARENT ? GOF_TRANSPARENT
                   : number == GOPROP_DRAWDIRECT ? GOF_DIRECT
                                                 : GOF_WINCOLORS;
  if (v.flag(bit) == on) {
    OBJTOUCH(object);
    return 1;  // its current value: nothing to show
  }
  WORD code = kDamageColour;
  if (bit == GOF_VISIBLE) code = on ? kDamageShown : kDamageHidden;
  if (bit == GOF_TRANSPARENT) code = on ? 0 : kDamageOpaque;
  if (bit == GOF_DIRECT) code = kDamageDirect;
  // What was drawn is damaged while the object still shows, then again once
  // changed. A drawdirect change moves the object between drawing levels:
  // both levels are damaged and the draw lists must be built again.
  const bool direct = bit == GOF_DIRECT;
  if (direct) CDBNOTIFYCURBOOK(kNotifyDirectChange, 0, 0, 0);  // the shell hears of it first
  showChange(object, code, direct);
  v.setFlag(bit, on);
  if (direct) {
    if (WORD client = IMCLIENTOFOBJECT(object)) {
      const int layer = layerOfObject(object);
      if (layer >= 0) IMLAYERCHANGED(client, layer, 1, 1);
    }
  }
  showChange(object, code, direct);
  OBJTOUCH(object);
  return 1;
}

DWORD setName(CDBSTATUS* st, void* object, OBJARG a, OBJARG b) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const char* text = reinterpret_cast<const char*>(a);
  if (text && (b <= 0 || !std::memchr(text, 0, static_cast<size_t>(b)))) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  WORD old = v.nameOffset();
  if (old && !plainDataLink(v, old)) old = 0;  // a damaged link is dropped, never reused
  const WORD fresh = OBJNEWTEXT(st, object, old, text);
  if (*st) return 0;
  GraphicObjectView::of(object).setWord(head::kName, fresh);
  OBJTOUCH(object);
  return 1;
}

DWORD setDragBit(CDBSTATUS* st, void* object, WORD number, bool on) {
  GraphicObjectView v = GraphicObjectView::of(object);
  uint8_t* d = v.dragRecord();
  if (d && !plainDataLink(v, v.dragInfo())) d = nullptr;  // a damaged link is never written through
  if (!d) {
    auto* fresh = static_cast<uint8_t*>(OBJNEWNEAR(st, object, MAKELONG(static_cast<WORD>(drag::kSize + 2), 0)));
    if (!fresh) return 0;
    std::memset(fresh, 0, drag::kSize);
    fresh[drag::kMark] = 1;
    CDBSTATUS ls = 0;
    GraphicObjectView::of(object).setWord(head::kDragInfo, LOWORD(OBJOPTOOH(&ls, fresh)));
    d = fresh;
  }
  const BYTE bit = number == GOPROP_ALLOWDRAG ? drag::kAllowDrag : drag::kAllowDrop;
  d[drag::kBits] = static_cast<BYTE>(on ? d[drag::kBits] | bit : d[drag::kBits] & ~bit);
  OBJTOUCH(object);
  return 1;
}

DWORD setVertexBlock(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool lineToo = false) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!vertexClass(v.type()) && !(lineToo && v.type() == kLine)) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  if (!a || b < 0 || b % kVertexBytes) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  const auto* p = reinterpret_cast<const BYTE*>(a);
  std::vector<POINT> pts(static_cast<size_t>(b) / kVertexBytes);
  for (size_t i = 0; i < pts.size(); ++i)
    pts[i] = POINT{static_cast<int16_t>(ql::load16(p + 4 * i)), static_cast<int16_t>(ql::load16(p + 4 * i + 2))};
  if (pts.size() < 2 || pts.size() > kMaxVertices) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  changeShown(object, kDamageBounds, [&] {
    GraphicObjectView w = GraphicObjectView::of(object);
    storeShapePoints(st, w, pts);
  });
  return *st ? 0 : 1;
}

}  // namespace

DWORD verticesProperty(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool get) {
  MessageMode asMessages;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!hasEnds(v.type())) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  if (!get) return setVertexBlock(st, object, a, b, true);
  auto pts = shapePoints(v);
  if (!pts) {
    *st = CDBSTATUS_OUT_OF_RANGE;
    return 0;
  }
  if (!a || b < 0 || static_cast<size_t>(b) < pts->size() * kVertexBytes) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  auto* out = reinterpret_cast<BYTE*>(a);
  for (size_t i = 0; i < pts->size(); ++i) {
    ql::store16(out + 4 * i, static_cast<WORD>((*pts)[i].x));
    ql::store16(out + 4 * i + 2, static_cast<WORD>((*pts)[i].y));
  }
  return static_cast<DWORD>(pts->size());
}

WORD damageCodeOf(WORD number, OBJARG value) {
  switch (number) {
    case GOPROP_LINESTYLE: return kDamageStyle;
    case GOPROP_PATTERN: return static_cast<BYTE>(value) == kHollow ? kDamageStyle : kDamagePatternFilled;
    default: return kDamageColour;  // the colours
  }
}

void showPropertyChange(void* object, WORD code) {
  showChange(object, code);
  OBJTOUCH(object);
}

DWORD baseSetProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool* handled) {
  *handled = true;
  GraphicObjectView v = GraphicObjectView::of(object);
  auto bounds = v.bounds();
  switch (number) {
    case GOPROP_BOUNDS:
    case GOPROP_BOUNDSQUIET: {
      RECT r{};
      if (!bounds) return *st = CDBSTATUS_BAD_HANDLE, 0;
      if (!readRectArg(st, a, b, &r)) return 0;
      setRectProperty(object, number, r);
      return 1;
    }
    case GOPROP_SIZE: {
      if (!bounds) return *st = CDBSTATUS_BAD_HANDLE, 0;
      const DWORD s = static_cast<DWORD>(a);
      setRectProperty(object, GOPROP_BOUNDS,
                      RECT{bounds->left, bounds->top, clamp16(bounds->left + static_cast<SHORT>(LOWORD(s))),
                           clamp16(bounds->top + static_cast<SHORT>(HIWORD(s)))});
      return 1;
    }
    case GOPROP_POSITION: {
      if (!bounds) return *st = CDBSTATUS_BAD_HANDLE, 0;
      const POINT p = pointArg(a);
      moveBy(object, p.x - bounds->left, p.y - bounds->top);
      GraphicObjectView w = GraphicObjectView::of(object);
      tellOwner(w);
      return 1;
    }
    case GOPROP_VISIBLE:
    case GOPROP_TRANSPARENT:
    case GOPROP_DRAWDIRECT:
    case GOPROP_USEWINDOWSCOLORS: return setFlagProperty(object, number, a != 0);
    case GOPROP_NAME: return setName(st, object, a, b);
    case GOPROP_ALLOWDRAG:
    case GOPROP_ALLOWDROP: return setDragBit(st, object, number, a != 0);
    case GOPROP_VERTEXBLOCK: return setVertexBlock(st, object, a, b);
    case GOPROP_LAYER: {
      uint8_t* owner = v.nearObject(v.parent(), nullptr);
      if (!owner) return *st = CDBSTATUS_BAD_HANDLE, 0;
      CDBSTATUS ls = 0;
      const DWORD r = OBJMSGNEAR(st, owner, GOMSG_SETLAYER, LOWORD(OBJOPTOOH(&ls, object)), a);
      if (!*st) showPropertyChange(object, kDamageLayer);
      return r;
    }
    default:
      *handled = false;
      return 0;
  }
}

}  // namespace ql::render
