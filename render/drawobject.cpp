// One slice of the draw list and the steps of each object in it: whether it
// is drawn, the DC prepared from its colours, line style and pattern, and
// the drawing message; the background fill; the cover test of text objects;
// the text engine's hook table.
//
// Invariants: a slice saves the DC before it selects anything and restores
// it after its last object, so what the objects' pens, brushes and clips
// leave behind never reaches the next slice. Records are reached through
// checked views: an entry that names no record, or a record without bounds,
// is passed over.
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/drawlevels_internal.h"
#include "render/gobject.h"
#include "render/patterns.h"
#include "render/propids.h"
#include "render/texthooks.h"
#include "store/layerclass.h"
#include "store/pagelist.h"

namespace ql::render {
namespace {

constexpr int kRopTransparent = 9;  // R2_MASKPEN: white lets what lies under show
constexpr int kRopOpaque = 13;      // R2_COPYPEN
constexpr int kMaxLineStyleWithScreenPen = 4;

TextHooks& hooks() {
  static TextHooks h{};
  return h;
}

bool hasFlag(const GRAPHICCLASSROW* row, int flag) { return row && (row->flags & (1u << flag)); }

// The record at a draw-list entry of a layer, viewed with the room the
// store gave it (finding a record is a walk of its segment: each entry is
// found once).
GraphicObjectView entryRecord(const GraphicObjectView& layer, WORD offset) {
  WORD size = 0;
  uint8_t* p = layer.valid() ? layer.nearObject(offset, &size) : nullptr;
  return p ? GraphicObjectView(p, size, ql::load16(p - 2)) : GraphicObjectView{};
}

// The pending rectangles of the other clients that show the background
// under another page: a record field drawn here must be drawn there too.
void markRecordFieldPending(const IMDRAWREC& rec, void* object) {
  if (viewTable().size() < 2 || !rec.view) return;
  GraphicObjectView v = GraphicObjectView::of(object);
  std::optional<RECT> b = v.bounds();
  if (!b) return;
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  for (WORD i = 0; i < n; ++i) {
    IMCLIENTREC* o = table[i] == rec.client ? nullptr : clientRec(table[i]);
    if (!o || !o->view || o->view->book != rec.view->book || o->view->idBackground != rec.view->idBackground ||
        o->view->idPage == rec.view->idPage)
      continue;
    RECT& p = o->pending;
    if (p.left >= p.right || p.top >= p.bottom) {
      p = *b;
    } else {
      UnionRect(&p, &p, &*b);
    }
  }
}

// The records of a view's draw list, found once for each list: a record is
// found again only when the list was rebuilt, the layer's record moved, or
// the type word before the record no longer matches.
struct EntryCache {
  std::vector<WORD> list;
  const void* layer = nullptr;
  std::vector<uint8_t*> record;
  std::vector<WORD> room, type;
};
std::map<std::pair<const IMVIEW*, int>, EntryCache>& entryCaches() {
  static std::map<std::pair<const IMVIEW*, int>, EntryCache> m;
  return m;
}

GraphicObjectView cachedEntry(const IMVIEW& view, int layerIndex, void* layer, const GraphicObjectView& lv, size_t i) {
  auto& caches = entryCaches();
  const auto key = std::make_pair(&view, layerIndex);
  if (!caches.count(key) && caches.size() >= 4u * IM_MAX_VIEWS) {
    // Views come and go: the records of views that are gone are dropped.
    const auto& live = viewTable();
    for (auto it = caches.begin(); it != caches.end();)
      it = std::find(live.begin(), live.end(), it->first.first) == live.end() ? caches.erase(it) : std::next(it);
  }
  EntryCache& ec = caches[key];
  if (ec.layer != layer || ec.list != view.drawList) {
    ec.layer = layer;
    ec.list = view.drawList;
    ec.record.assign(view.drawList.size(), nullptr);
    ec.room.assign(view.drawList.size(), 0);
    ec.type.assign(view.drawList.size(), 0);
  }
  uint8_t* p = ec.record[i];
  if (p && ec.room[i] && ql::load16(p - 2) == ec.type[i]) return GraphicObjectView(p, ec.room[i], ec.type[i]);
  GraphicObjectView v = entryRecord(lv, view.drawList[i]);
  ec.record[i] = v.data();
  ec.room[i] = static_cast<WORD>(v.room());
  ec.type[i] = v.type();
  return v;
}

WORD needsDraw(const IMDRAWREC& rec, const GraphicObjectView& v, WORD type) {
  if (!v.valid() || !v.flag(GOF_VISIBLE)) return IMNEED_SKIP;
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (rec.mode == IMDRAW_RECFIELDPASS && !hasFlag(row, CLS_FRECORDFIELD)) return IMNEED_SKIP;
  if (v.flag(GOF_REDRAW) || rec.fWhole) return IMNEED_DRAWCLIPPED;
  if (hasFlag(row, CLS_FTEXT) && rec.level >= 2 &&
      (v.byte(TEXTBITS_OFFSET).value_or(0) & TEXTBIT_REDRAW))
    return IMNEED_DRAW;
  RECT px;
  HRGN damage = levelRegion(rec.client, rec.level, kDamage);
  if (!objectPixels(v, &px) || !damage) return IMNEED_SKIP;
  return RectInRegion(damage, &px) ? IMNEED_DRAW : IMNEED_SKIP;
}

void setObjectDc(const IMDRAWREC& rec, const GraphicObjectView& v, WORD type) {
  DCSTATE* s = rec.dcstate;
  if (!v.valid() || !s) return;
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  DCSTATESETROP2(s, v.flag(GOF_TRANSPARENT) ? kRopTransparent : kRopOpaque);
  COLORREF stroke = v.stroke() & 0x00FFFFFF, fill = v.fill() & 0x00FFFFFF, text = stroke;
  if (v.flag(GOF_WINCOLORS)) {
    stroke = GetSysColor(COLOR_WINDOWFRAME);
    fill = GetSysColor(COLOR_WINDOW);
    text = GetSysColor(COLOR_WINDOWTEXT);
  }
  if (!drawingState().colorDrawing) {
    stroke = text = RGB(0, 0, 0);
    fill = RGB(255, 255, 255);
  }
  DCSTATESETTEXTCOLOR(s, text);
  DCSTATESETBACKCOLOR(s, fill);
  bool penSet = false, brushSet = false;
  if (row && row->lineStyle) {
    BYTE style = v.byte(row->lineStyle).value_or(0);
    if (rec.printing && style > kMaxLineStyleWithScreenPen)
      penSet = DCSTATESETPRINTERPEN(s, style, printerPenWidth(style), stroke);
    else
      penSet = DCSTATESETLINESTYLE(s, style, stroke);
  }
  if (row && row->pattern) brushSet = DCSTATESETPATTERNBRUSH(s, v.byte(row->pattern).value_or(0), stroke, fill);
  // Classes without the fields, and fields that hold no valid style or
  // pattern, draw with the black pen and the white brush.
  if (!penSet) DCSTATESELECTPEN(s, static_cast<HPEN>(GetStockObject(BLACK_PEN)));
  if (!brushSet) DCSTATESELECTBRUSH(s, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
}

// The object's drawing. The record stays where it is while its class draws
// it (drawing allocates nothing in the segment).
void drawObject(IMDRAWREC* rec, void* object, GraphicObjectView& v) {
  if (!v.valid() || !rec || !rec->dcstate) return;
  const WORD type = v.type();
  WORD need = needsDraw(*rec, v, type);
  if (need == IMNEED_SKIP) return;
  if (need == IMNEED_DRAWCLIPPED) {
    RECT px;
    if (objectPixels(v, &px)) IMSETLEVELCLIP(rec->client, rec->level, rec->dcstate->hdc, &px, rec->fWhole);
  }
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!hasFlag(row, CLS_FGROUP)) setObjectDc(*rec, v, type);
  if (hasFlag(row, CLS_FRECORDFIELD)) markRecordFieldPending(*rec, object);
  CDBSTATUS st = 0;
  OBJMSGNEAR(&st, object, GOMSG_DRAW, reinterpret_cast<OBJARG>(rec), 0);
  if (!hasFlag(row, CLS_FTEXT)) v.setFlag(GOF_REDRAW, false);
}

WORD offsetOf(void* object) {
  CDBSTATUS st = 0;
  return LOWORD(OBJOPTOOH(&st, object));
}

}  // namespace

void forgetDrawnRecords() { entryCaches().clear(); }

TextHooks setTextHooks(const TextHooks& h) {
  TextHooks old = hooks();
  hooks() = h;
  return old;
}
const TextHooks& textHooks() { return hooks(); }

bool textRectOf(void* field, RECT* out) {
  GraphicObjectView v = GraphicObjectView::of(field);
  std::optional<RECT> b = v.valid() ? v.bounds() : std::nullopt;
  if (!b) return false;
  // The text engine reads a field's own fields: a record shorter than its
  // class's is answered by its bounds.
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  static const TextHooks none{};
  const TextHooks& h = row && row->size && v.room() >= row->size ? hooks() : none;
  *out = RECT{h.calcTextLeft ? h.calcTextLeft(field) : b->left, h.calcTextTop ? h.calcTextTop(field) : b->top,
              h.calcTextRight ? h.calcTextRight(field) : b->right,
              h.calcTextBottom ? h.calcTextBottom(field) : b->bottom};
  return true;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

void IMDRAWLEVELSLICE(CDBSTATUS* st, void* layer, WORD client, IMDISPLAYREC* display, DCSTATE* dc, int level,
                      int listLevel, WORD mode, BOOL fill) {
  IMCLIENTREC* c = clientRec(client);
  if (!c || !c->view || !dc || !dc->hdc) return;
  const IMVIEW& v = *c->view;
  auto [first, last] = v.levelRange(listLevel);
  if (first == last && !fill) return;
  if (!DCSTATESAVE(dc)) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    return;
  }
  WORD whole = mode == IMDRAW_RECFIELDPASS ? c->fWholeRepaint : 0;
  if (fill) {
    HRGN damage = levelRegion(client, level, kDamage);
    void* background = drawLayerObject(v, 0);
    if (damage && background) IMFILLLAYER(dc, damage, background);
  }
  if (!IMSETLEVELCLIP(client, level, dc->hdc, nullptr, whole)) {
    *st = CDBSTATUS_NO_LOCAL_MEMORY;
    DCSTATERESTORE(dc);
    return;
  }
  IMDRAWREC rec;
  rec.client = client;
  rec.view = c->view;
  rec.display = display;
  rec.level = static_cast<WORD>(level);
  rec.dcstate = dc;
  rec.mode = mode;
  rec.listLevel = static_cast<WORD>(listLevel);
  rec.fWhole = whole;
  rec.printing = printing();
  GraphicObjectView lv = layer ? GraphicObjectView::of(layer) : GraphicObjectView{};
  for (size_t i = first; i < last; ++i) {
    // The list may be rebuilt by what an object does: stop when it is.
    if (!c->view || i >= c->view->drawList.size()) break;
    GraphicObjectView o = cachedEntry(*c->view, listLevel & 1, layer, lv, i);
    if (o.valid()) drawObject(&rec, o.data(), o);
  }
  DCSTATERESTORE(dc);
}

WORD IMOBJECTNEEDSDRAW(IMDRAWREC* rec, void* object, WORD type) {
  return rec ? needsDraw(*rec, GraphicObjectView::of(object), type) : WORD{IMNEED_SKIP};
}

void IMSETOBJECTDC(IMDRAWREC* rec, void* object, WORD type) {
  if (rec) setObjectDc(*rec, GraphicObjectView::of(object), type);
}

void IMDRAWOBJECT(IMDRAWREC* rec, void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  drawObject(rec, object, v);
}

void IMFILLLAYER(DCSTATE* dc, HRGN region, void* background) {
  GraphicObjectView b = GraphicObjectView::of(background);
  if (!dc || !dc->hdc || !region || !b.valid()) return;
  BYTE pattern = b.byte(BKGND_PATTERN).value_or(PATTERN_BACKGROUND);
  COLORREF fore, back;
  if (b.byte(BKGND_FLAGS2).value_or(0) & BKGND_WINCOLOURS) {
    fore = GetSysColor(COLOR_APPWORKSPACE);
    back = GetSysColor(COLOR_WINDOW);
  } else {
    fore = b.dword(BKGND_STROKE).value_or(0) & 0x00FFFFFF;
    back = b.dword(BKGND_FILL).value_or(0x00FFFFFF) & 0x00FFFFFF;
  }
  if (!drawingState().colorDrawing) {
    fore = RGB(0, 0, 0);
    back = RGB(255, 255, 255);
  }
  if (printing() && !(drawingState().outputFlags & IMOUT_COLORPRINTER)) {
    fore = COLORTOGREY(fore);
    back = COLORTOGREY(back);
  }
  HBRUSH brush = LOCKPATTERN(pattern, fore, back);
  bool own = false;
  if (!brush) {
    brush = CreateSolidBrush(back);
    own = true;
  }
  RECT box{};
  if (brush && GetRgnBox(region, &box) != NULLREGION) {
    // The fill goes everywhere the region says, whatever clip was left.
    int saved = SaveDC(dc->hdc);
    SelectClipRgn(dc->hdc, 0);
    IMSELECTCLIP(dc->hdc, region);
    FillRect(dc->hdc, &box, brush);
    RestoreDC(dc->hdc, saved);
  }
  if (own && brush) DeleteObject(brush);
  else if (brush) UNLOCKPATTERN(pattern, brush);
}

BOOL IMFIELDISCOVERED(WORD client, void* object, int level) { return fieldCovered(client, object, level, true); }

}  // extern "C"

namespace ql::render {

BOOL fieldCovered(WORD client, void* object, int level, bool nextLevelToo) {
  IMCLIENTREC* c = clientRec(client);
  GraphicObjectView v = GraphicObjectView::of(object);
  RECT text;
  if (!c || !c->view || !v.valid() || level < 0 || level > 3 || !textRectOf(object, &text)) return FALSE;
  const IMVIEW& view = *c->view;
  RECT tpx{PXTTOCXT(static_cast<SHORT>(text.left)), PYTTOCYT(static_cast<SHORT>(text.top)),
           static_cast<SHORT>(PXTTOCXT(static_cast<SHORT>(text.right)) - 1),
           static_cast<SHORT>(PYTTOCYT(static_cast<SHORT>(text.bottom)) - 1)};
  WORD self = offsetOf(object);
  BOOL covered = FALSE;
  auto scan = [&](int lv, bool afterSelf) {
    void* layerRec = drawLayerObject(view, lv & 1);
    GraphicObjectView layer = layerRec ? GraphicObjectView::of(layerRec) : GraphicObjectView{};
    auto [first, last] = view.levelRange(lv);
    bool seen = !afterSelf;
    for (size_t i = first; i < last && !covered; ++i) {
      WORD off = view.drawList[i];
      if (!seen) {
        seen = off == self;
        continue;
      }
      RECT px, meet;
      GraphicObjectView o = entryRecord(layer, off);
      if (objectPixels(o, &px) && IntersectRect(&meet, &px, &tpx)) covered = TRUE;
    }
  };
  scan(level, true);
  if (!covered && nextLevelToo && (level == 0 || level == 2) && !view.backgroundAlone()) scan(level + 1, false);
  BYTE bits = v.byte(TEXTBITS_OFFSET).value_or(0);
  v.setByte(TEXTBITS_OFFSET, static_cast<BYTE>(covered ? bits | TEXTBIT_COVERED : bits & ~TEXTBIT_COVERED));
  return covered;
}

}  // namespace ql::render

