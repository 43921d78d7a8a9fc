// Hit testing over a client's draw list, level by level. See render/hittest.h.
#include "render/hittest.h"
#include "render/propids.h"

#include <algorithm>

#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/patterns.h"
#include "render/shapes.h"
#include "store/client.h"
#include "store/dispatch.h"

namespace ql::render {
namespace {

constexpr WORD kBackgroundKind = 4, kPageKind = 5;
constexpr WORD kRecordField = 22, kButton = 9;
constexpr BYTE kOnTopBit = 0x10;
constexpr SHORT kTolerancePixels = 2;

HitServices g_services{};

// How each type is tested once it passed the coarse test.
enum class Test { Bounds, Field, RecordField, Shape, None };

struct TestRow {
  WORD first, last;
  Test test;
};
constexpr TestRow kTests[] = {
    {8, 8, Test::Bounds},       // rectangle
    {9, 9, Test::Bounds},       // button
    {10, 10, Test::Field},      // field
    {11, 11, Test::Shape},      // group: its members, through its class
    {12, 20, Test::Shape},      // ellipse to curve: the class's point test
    {21, 21, Test::Bounds},     // paint object
    {22, 22, Test::RecordField},
    {25, 25, Test::Bounds},     // picture
    {36, 36, Test::Field},      // combo box
    {39, 39, Test::Bounds},     // OLE object
};

// A type the table does not know (a damaged layer list can hold one) is
// never hit.
Test testOf(WORD type) {
  for (const TestRow& r : kTests)
    if (type >= r.first && type <= r.last) return r.test;
  return Test::None;
}

RECT orient(RECT r) {
  ORIENTRECT(&r);
  return r;
}

// Half the pen of the object's line style, in page units.
HITTOLERANCE halfPen(const GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row || !row->lineStyle) return {};
  int style = 0, width = 0;
  if (!lineStylePen(v.byte(row->lineStyle).value_or(0), &style, &width) || width <= 0) return {};
  return {static_cast<SHORT>(FMCXTTOPXT(static_cast<SHORT>(width)) / 2),
          static_cast<SHORT>(FMCYTTOPYT(static_cast<SHORT>(width)) / 2)};
}

bool coarse(const GraphicObjectView& v, POINT pt, const HITTOLERANCE& tol) {
  if (!v.flag(GOF_VISIBLE)) return false;
  auto b = v.bounds();
  if (!b) return false;
  const RECT r = orient(*b);
  const HITTOLERANCE pen = halfPen(v);
  const long dx = long(pen.x) + tol.x, dy = long(pen.y) + tol.y;
  return pt.x >= r.left - dx && pt.x <= r.right + dx && pt.y >= r.top - dy && pt.y <= r.bottom + dy;
}

// The bounds, right and bottom inclusive; a rectangle without width or
// height is one pixel wide.
bool boundsTest(const GraphicObjectView& v, POINT pt) {
  RECT r = orient(*v.bounds());
  if (r.right == r.left) r.right = static_cast<SHORT>(r.right + CXTTOPXT(1));
  if (r.bottom == r.top) r.bottom = static_cast<SHORT>(r.bottom + CYTTOPYT(1));
  return pt.x >= r.left && pt.x <= r.right && pt.y >= r.top && pt.y <= r.bottom;
}

bool shapeTest(const GraphicObjectView& v, POINT pt, const HITTOLERANCE& tol) {
  CDBSTATUS st = 0;
  DWORD r = OBJEXPORTMSGNEAR(&st, v.data(), GOMSG_POINTTEST,
                             static_cast<OBJARG>(MAKELONG(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y))),
                             static_cast<OBJARG>(MAKELONG(static_cast<WORD>(tol.x), static_cast<WORD>(tol.y))),
                             OBJMODE_MESSAGE);
  return st == 0 && r != 0;
}

// Fields and record fields are hit within their bounds too; what differs
// is the hotword lookup of the report.
bool kindTest(const GraphicObjectView& v, POINT pt, const HITTOLERANCE& tol) {
  switch (testOf(v.type())) {
    case Test::Bounds:
    case Test::Field:
    case Test::RecordField:
      return boundsTest(v, pt);
    case Test::Shape:
      return shapeTest(v, pt, tol);
    case Test::None:
      break;
  }
  return false;
}

WORD instanceOfClient(WORD client) {
  if (CDBISINSTANCE(client)) return client;
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(static_cast<WORD>(client & ~1u));
  return cs ? cs->hInstance : 0;
}

// Fills the caller's record for a hit on `hit` (in layer 0 or 1).
// A record field in a view of the background alone is a plain rectangle.
WORD report(WORD client, int layer, uint8_t* hit, POINT pt, bool backgroundView, HITINFO* info) {
  GraphicObjectView h = GraphicObjectView::of(hit);
  void* group = outermostGroup(hit);
  GraphicObjectView found = group ? GraphicObjectView::of(group) : h;
  CDBSTATUS st = 0;
  const WORD offset = LOWORD(OBJOPTOOH(&st, found.data()));
  info->fFound = 1;
  info->wLayerKind = h.type() == kRecordField ? kBackgroundKind : (layer == 0 ? kBackgroundKind : kPageKind);
  info->wFoundKind = found.type();
  info->idFound = found.id();
  info->rcBounds = found.bounds().value_or(RECT{});
  if (group) {
    info->wInnerKind = h.type();
    info->idInner = h.id();
  }
  WORD flags = 0;
  if (g_services.isSelected && g_services.isSelected(client, found.data())) flags |= HIT_SELECTED;
  if (found.flags() & kOnTopBit) flags |= HIT_ONTOP;
  if (h.type() == kButton && g_services.buttonBits) flags |= g_services.buttonBits(hit);
  const Test kind = testOf(h.type());
  if (kind == Test::Field || (kind == Test::RecordField && !backgroundView)) {
    if (g_services.textBits) flags |= g_services.textBits(hit);
    WORD hotType = 0;
    const OBJID hot = g_services.hotwordAt ? g_services.hotwordAt(hit, pt, &hotType) : 0;
    if (hot) {
      flags |= HIT_HOTWORD;
      if (!group) {
        info->wInnerKind = hotType;
        info->idInner = hot;
      }
    }
  }
  info->wFlags = flags;
  return offset;
}

}  // namespace

HITTOLERANCE hitTolerance() { return {FMCXTTOPXT(kTolerancePixels), FMCYTTOPYT(kTolerancePixels)}; }

bool objectHit(void* object, POINT pt, const HITTOLERANCE& tol) {
  GraphicObjectView v = object ? GraphicObjectView::of(object) : GraphicObjectView{};
  return v.valid() && coarse(v, pt, tol) && kindTest(v, pt, tol);
}

HitServices setHitServices(const HitServices& services) {
  HitServices old = g_services;
  g_services = services;
  return old;
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

WORD CDBOBJECTATPOINT(CDBSTATUS* st, POINT pt, WORD client, HITINFO* info) {
  *st = 0;
  HITINFO fresh;
  fresh.pt = pt;
  fresh.idFound = 0xFFFFFFFFu;
  if (info) *info = fresh;
  HITINFO& out = info ? *info : fresh;
  const WORD instance = instanceOfClient(client);
  IMCLIENTREC* c = instance ? clientRec(instance) : nullptr;
  IMVIEW* view = c ? c->view : nullptr;
  if (!view || !view->book) {
    *st = CDBSTATUS_WRONG_STATE;
    return 0;
  }
  if (view->fDrawListStale && !IMBUILDDRAWLIST(st, view)) return 0;
  const HITTOLERANCE tol = hitTolerance();
  for (int level = IM_LEVELS - 1; level >= 0; --level) {
    const int layer = level & 1;  // levels 0 and 2 lie on the background, 1 and 3 on the page
    void* layerObject = g_services.layerObject ? g_services.layerObject(*view, layer) : viewLayerObject(*view, layer);
    if (!layerObject) continue;
    GraphicObjectView lv = GraphicObjectView::of(layerObject);
    auto [first, last] = view->levelRange(level);
    for (size_t i = last; i-- > first;) {
      uint8_t* rec = lv.nearObject(view->drawList[i], nullptr);
      if (rec && objectHit(rec, pt, tol)) return report(instance, layer, rec, pt, view->backgroundAlone(), &out);
    }
  }
  return 0;
}

WORD OBJCATEGORY(const void* object) {
  if (!object) return 0;
  const WORD type = ql::load16(static_cast<const uint8_t*>(object) - 2);
  WORD bits = 0;
  if (type == 1) bits |= OBJCAT_BOOK;
  if (type == 4 || type == 5) bits |= OBJCAT_LAYER;
  if ((type >= 8 && type <= 22) || type == 25 || type == 36 || type == 39) bits |= OBJCAT_GRAPHIC;
  if (type == 11 || type == 29 || type == 30 || type == 31 || type == 54) bits |= OBJCAT_CONTAINER;
  return bits;
}

}  // extern "C"
