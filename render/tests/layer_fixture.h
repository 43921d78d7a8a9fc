// A client that views a page over a background, both real object segments
// with their layer object lists, so that draw lists, hit tests and bindings
// work on records as a book stores them. The shape classes' own point test
// and bounds setter can be stood in for by records that answer by bounds.
#pragma once

#include <algorithm>
#include <map>
#include <vector>

#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/hittest.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/layerlist.h"
#include "store/tests/client_fixture.h"

namespace layertest {

constexpr WORD kBook = 7;
constexpr OBJID kBkgnd = 100, kPage = 200;

inline uint8_t*& pageSeg() {
  static uint8_t* p = nullptr;
  return p;
}
inline uint8_t*& bkgndSeg() {
  static uint8_t* p = nullptr;
  return p;
}

// A class that answers the point test and the quiet bounds setter by its
// bounds: the point test hits the inner half of the bounds only, so that a
// test can tell the class's answer from the coarse test.
inline DWORD boundsClassMsg(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != GOMSG_POINTTEST) return GRAPHICMSGPROC(st, object, number, a, b);
  auto v = ql::render::GraphicObjectView::of(object);
  RECT r = *v.bounds();
  const LONG w = (r.right - r.left) / 4, h = (r.bottom - r.top) / 4;
  const SHORT x = static_cast<SHORT>(LOWORD(a)), y = static_cast<SHORT>(HIWORD(a));
  return x >= r.left + w && x <= r.right - w && y >= r.top + h && y <= r.bottom - h;
}
inline DWORD boundsClassSet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number != GOPROP_BOUNDSQUIET && number != GOPROP_BOUNDS) return GRAPHICSETPROP(st, object, number, a, b);
  const auto* p = reinterpret_cast<const BYTE*>(a);
  RECT r{static_cast<SHORT>(ql::load16(p)), static_cast<SHORT>(ql::load16(p + 2)), static_cast<SHORT>(ql::load16(p + 4)),
         static_cast<SHORT>(ql::load16(p + 6))};
  ql::render::GraphicObjectView::of(object).setRect(ql::render::head::kBounds, r);
  return 1;
}

class LayerTest : public clienttest::ClientTest {
 public:
  void SetUp() override {
    ClientTest::SetUp();
    start();
    GRAPHICREGISTERCLASSES();
    GETGDIMETRICS(&metrics_);
    screen_ = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
    INITMETRICS(screen_, 0, 0, MAKELONG(0, 100));
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    for (int i = 0; i < 2; ++i) {
      ids_[i] = OBJNEWSEG(&st, file_, i ? 5 : 4, 120);
      ASSERT_NE(ids_[i], 0u);
      seg_[i] = static_cast<uint8_t*>(OBJLOCK(&st, file_, ids_[i]));
      ASSERT_NE(seg_[i], nullptr);
    }
    bkgndSeg() = seg_[0];
    pageSeg() = seg_[1];
    ql::render::DisplayServices s{};
    s.pageSize = [](CDBSTATUS*, WORD, OBJID, SHORT* cx, SHORT* cy) -> BOOL {
      *cx = 7200;
      *cy = 5400;
      return TRUE;
    };
    s.layerObjects = [](CDBSTATUS* st2, WORD, OBJID layer, BOOL, std::vector<IMDRAWOBJECT>* out) -> BOOL {
      return ql::render::layerObjectsOf(st2, layer == kPage ? pageSeg() : bkgndSeg(), out);
    };
    s.makeBitmap = [](int cx, int cy, bool) { return CreateBitmap(cx, cy, 1, 1, nullptr); };
    oldDisplay_ = ql::render::setDisplayServices(s);
    ql::render::HitServices h{};
    h.layerObject = [](const IMVIEW&, int layer) -> void* { return layer ? pageSeg() : bkgndSeg(); };
    oldHit_ = ql::render::setHitServices(h);
    client_ = newInstance();
    CDBSTATUS ast = 0;
    IMATTACHVIEW(&ast, client_, kBook, kPage, kBkgnd);
    ASSERT_EQ(ast, 0);
  }
  void TearDown() override {
    for (auto& [type, cls] : savedClasses_) ql::store::setClass(type, cls);
    ql::render::resetDisplayForTesting();
    ql::render::setDisplayServices(oldDisplay_);
    ql::render::setHitServices(oldHit_);
    CDBSTATUS st = 0;
    for (uint8_t* s : seg_)
      if (s) OBJUNLOCK(&st, s);
    OBJFILECLOSE(&st, file_, TRUE);
    DeleteDC(screen_);
    RESTOREGDIMETRICS(&metrics_);
    ClientTest::TearDown();
  }
  // The record at an offset of a layer (0 background, 1 page).
  uint8_t* at(WORD off, int layer = 1) {
    CDBSTATUS st = 0;
    auto* p = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg_[layer], off));
    if (p) OBJUNLOCK(&st, p);
    return p;
  }
  ql::render::GraphicObjectView view(WORD off, int layer = 1) { return ql::render::GraphicObjectView::of(at(off, layer)); }
  // A record of `type` with the bounds, not yet listed.
  WORD record(RECT r, WORD type = 8, int layer = 1, BYTE extraFlags = 0) {
    CDBSTATUS st = 0;
    const WORD size = ql::render::graphicClassRow(type)->size;
    const WORD owner = LOWORD(OBJPRINCIPALOO(&st, seg_[layer]));
    WORD off = GRAPHICALLOC(&st, seg_[layer], owner, MAKELONG(size, type));
    EXPECT_NE(off, 0) << int(st);
    auto v = view(off, layer);
    v.setRect(ql::render::head::kBounds, r);
    v.setByte(ql::render::head::kFlags, static_cast<BYTE>(v.flags() | extraFlags));
    v.setDword(ql::render::head::kId, nextId_++);
    return off;
  }
  // A listed object on the layer, on top of the others.
  WORD shape(RECT r, WORD type = 8, int layer = 1, BYTE extraFlags = 0) {
    WORD off = record(r, type, layer, extraFlags);
    order_[layer].push_back(off);
    writeOrder(layer);
    return off;
  }
  // A group of the records, listed on the layer; its bounds are their union.
  WORD group(const std::vector<WORD>& members, int layer = 1, bool listed = true) {
    WORD g = record({0, 0, 0, 0}, 11, layer);
    CDBSTATUS st = 0;
    auto* arr = static_cast<uint8_t*>(
        OBJNEWNEAR(&st, at(g, layer), MAKELONG(static_cast<WORD>(members.size() * GROUPENTRY_SIZE + 2), 0)));
    EXPECT_NE(arr, nullptr);
    for (size_t i = 0; i < members.size(); ++i) {
      ql::store16(arr + i * GROUPENTRY_SIZE, members[i]);
      view(members[i], layer).setWord(ql::render::head::kParent, g);
      auto& o = order_[layer];
      o.erase(std::remove(o.begin(), o.end(), members[i]), o.end());
    }
    ql::store16(at(g, layer) + GROUP_MEMBERS, LOWORD(OBJOPTOOH(&st, arr)));
    ql::store16(at(g, layer) + GROUP_COUNT, static_cast<WORD>(members.size()));
    CDBSTATUS rs = 0;
    EXPECT_TRUE(GROUPRECALCBOUNDS(&rs, at(g, layer)));
    if (listed) order_[layer].push_back(g);
    writeOrder(layer);
    return g;
  }
  void writeOrder(int layer) {
    CDBSTATUS st = 0;
    const auto& o = order_[layer];
    uint8_t* s = seg_[layer];
    WORD lh = ql::load16(s + LAYER_LISTHANDLE);
    uint8_t* list = lh ? at(lh, layer) : nullptr;
    if (!list) {
      list = static_cast<uint8_t*>(OBJNEWNEAR(&st, s, MAKELONG(LAYEROBJLIST_SIZE + 2, 6)));
      ASSERT_NE(list, nullptr);
      ql::store16(seg_[layer] + LAYER_LISTHANDLE, LOWORD(OBJOPTOOH(&st, list)));
    }
    if (WORD old = ql::load16(list + 12)) OBJFREENEAR(&st, s, old);
    auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, s, MAKELONG(static_cast<WORD>(o.size() * 2 + 2), 0)));
    ASSERT_NE(arr, nullptr);
    for (size_t i = 0; i < o.size(); ++i) ql::store16(arr + 2 * i, o[i]);
    list = at(ql::load16(s + LAYER_LISTHANDLE), layer);
    ql::store16(list, static_cast<WORD>(o.size()));
    ql::store16(list + 2, static_cast<WORD>(o.size()));
    ql::store16(list + 12, LOWORD(OBJOPTOOH(&st, arr)));
    IMINVALIDATEDRAWLISTS();
  }
  // Puts the bounds-answering class procedures in for a type (until TearDown).
  void boundsClass(WORD type) {
    const OBJCLASS* c = ql::store::classOf(type);
    if (!savedClasses_.count(type)) savedClasses_[type] = *c;
    OBJCLASS n = *c;
    n.procs[OBJMODE_MESSAGE] = boundsClassMsg;
    n.procs[OBJMODE_SET] = boundsClassSet;
    ql::store::setClass(type, n);
  }
  // One client pixel in page units.
  SHORT px() const { return CXTTOPXT(1); }

  GDIMETRICS metrics_{};
  HDC screen_ = 0;
  HOBJFILE file_ = 0;
  OBJID ids_[2] = {0, 0};
  uint8_t* seg_[2] = {nullptr, nullptr};
  std::vector<WORD> order_[2];
  std::map<WORD, OBJCLASS> savedClasses_;
  DWORD nextId_ = 0x1001;
  WORD client_ = 0;
  ql::render::DisplayServices oldDisplay_{};
  ql::render::HitServices oldHit_{};
};

}  // namespace layertest
