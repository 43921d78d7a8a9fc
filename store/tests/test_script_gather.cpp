// The object list that a script message gathers when its search reaches a
// layer: the objects of the background and the page, in drawing order, whose
// scripts answer the message with handlers of kind 4 and then of kind 8.
#include <gtest/gtest.h>

#include <tuple>

#include "store/layerlist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/tests/script_fixture.h"

namespace {

using namespace scripttest;
using Entry = std::tuple<DWORD, WORD, int, int>;  // id number, type, handler kind, layer kind

class ScriptGatherTest : public ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    const auto* pageRec = ql::store::layerOf(LOWORD(pageRef_));
    const std::pair<BYTE*, OBJID> layers[] = {{bkgnd(), ql::store::layerOf(pageRec->hBkgndLayer)->idObject},
                                              {page(), pageRec->idObject}};
    for (auto [layer, id] : layers) {
      CDBSTATUS st = 0;
      if (!ql::store::memberTableOf(layer)) {
        auto* t = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(MEMBERTABLE_SIZE + 2, OBJTYPE_MEMBERTABLE)));
        ASSERT_NE(t, nullptr) << int(st);
        std::memset(t, 0, MEMBERTABLE_SIZE);
        ql::store32(t + 4, id);
        ql::store16(layer + 46, offsetIn(t));
      }
      if (ql::store::layerListOf(layer)) continue;
      auto* l = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(LAYEROBJLIST_SIZE + 2, OBJTYPE_LAYERLIST)));
      ASSERT_NE(l, nullptr) << int(st);
      std::memset(l, 0, LAYEROBJLIST_SIZE);
      ql::store16(layer + LAYER_LISTHANDLE, offsetIn(l));
    }
  }
  void TearDown() override {
    for (HGLOBAL h : lists_) GlobalFree(h);
    ScriptTest::TearDown();
  }
  // A graphic object of type 8 in the layer's segment, entered in its layer
  // object list at `position`, with a script of these handlers (if any).
  BYTE* place(BYTE* layer, DWORD id, const std::vector<Handler>& hs, WORD position = 0xFFFF) {
    CDBSTATUS st = 0;
    auto* g = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(42, 8)));
    EXPECT_NE(g, nullptr) << int(st);
    if (!g) return nullptr;
    std::memset(g, 0, 40);
    ql::store32(g, id);
    if (!hs.empty()) give(g, hs);
    OBJMSGNEAR(&st, ql::store::layerListOf(layer), GOMSG_ADDENTRY, position, offsetIn(g));
    EXPECT_EQ(st, 0);
    return g;
  }
  static PLMSGREC gathering(const std::string& name, DWORD target, WORD mode = 1, BYTE kind = 0) {
    PLMSGREC r = message(name, target, mode, kind);
    r.wHash4 = hashOf(name, 4);
    r.wHash8 = hashOf(name, 8);
    return r;
  }
  // The entries of the record's list (and the list is freed at teardown).
  std::vector<Entry> gathered(const PLMSGREC& r) {
    std::vector<Entry> out;
    if (!r.dwObjectList) return out;
    HGLOBAL h = static_cast<HGLOBAL>(r.dwObjectList);
    lists_.push_back(h);
    const auto* p = static_cast<const BYTE*>(GlobalLock(h));
    EXPECT_GE(GlobalSize(h), 2u + 8u * ql::load16(p));
    for (WORD k = 0; k < ql::load16(p); ++k) {
      const BYTE* e = p + 2 + 8 * k;
      out.emplace_back(ql::load32(e), ql::load16(e + 4), e[6], e[7]);
    }
    GlobalUnlock(h);
    return out;
  }
  std::vector<HGLOBAL> lists_;
};

// Background: 11 (kind 8), 12 (kind 4), 13 (kind 4 of another message).
// Page in drawing order: 24 (kind 4, name in other case, put first), 21
// (kinds 4 and 8), 22 (a message handler only), 23 (no script). The page
// answers the message itself.
TEST_F(ScriptGatherTest, GathersKindFourThenKindEightBackgroundFirstInDrawingOrder) {
  place(bkgnd(), 11, {{8, "mouseUp"}});
  place(bkgnd(), 12, {{4, "mouseUp"}});
  place(bkgnd(), 13, {{4, "mouseDown"}});
  place(page(), 21, {{4, "mouseUp"}, {8, "mouseUp"}});
  place(page(), 22, {{0, "mouseUp"}});
  place(page(), 23, {});
  place(page(), 24, {{4, "MOUSEUP"}}, 0);
  give(page(), {{0, "mouseUp"}});
  const std::vector<Entry> want{{12, 8, 4, FOUND_BKGND}, {24, 8, 4, FOUND_PAGE}, {21, 8, 4, FOUND_PAGE},
                                {11, 8, 8, FOUND_BKGND}, {21, 8, 8, FOUND_PAGE}};

  // From an object of the page without the handler: the climb reaches the
  // page, gathers, and finds the page's handler. A second send gathers
  // again rather than being answered by the handler cache.
  DWORD ref = graphicRef(8, 23);
  for (int send = 0; send < 2; ++send) {
    PLMSGREC r = gathering("mouseUp", ref);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << int(st);
    EXPECT_EQ(r.wFoundKind, FOUND_PAGE);
    EXPECT_EQ(gathered(r), want) << "send " << send;
  }

  // Moving 21 to the back of the page (position 0) puts it before 24.
  CDBSTATUS st = 0;
  BYTE* list = ql::store::layerListOf(page());
  WORD off21 = static_cast<WORD>(OBJMSGNEAR(&st, list, GOMSG_FINDOBJECT, 0, 1));
  ASSERT_EQ(ql::load32(ql::store::segmentBase(page()) + off21), 21u);
  OBJMSGNEAR(&st, list, GOMSG_SETLAYER, off21, 0);
  ASSERT_EQ(st, 0);
  PLMSGREC r = gathering("mouseUp", pageRef_);
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << int(st);
  EXPECT_EQ(gathered(r), (std::vector<Entry>{{12, 8, 4, FOUND_BKGND}, {21, 8, 4, FOUND_PAGE},
                                             {24, 8, 4, FOUND_PAGE}, {11, 8, 8, FOUND_BKGND},
                                             {21, 8, 8, FOUND_PAGE}}));
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptGatherTest, WhenNothingIsGathered) {
  place(bkgnd(), 11, {{4, "mouseUp"}});
  place(page(), 21, {{8, "mouseUp"}});
  give(page(), {{0, "mouseUp"}});
  DWORD ref = graphicRef(8, 21);
  // The message helper keeps one name at a time: each record is made just
  // before its search.
  struct Case {
    const char* what;
    const char* name;
    DWORD target;
    WORD mode;
    BYTE kind;
    size_t count;
  } cases[] = {
      {"a message from a page object", "mouseUp", ref, 1, 0, 2},
      {"the target alone (mode 2)", "mouseUp", pageRef_, 2, 0, 0},
      {"a handler kind other than a message", "mouseUp", pageRef_, 1, 1, 0},
      {"a message no list object answers", "keyDown", pageRef_, 1, 0, 0},
  };
  for (const Case& c : cases) {
    PLMSGREC r = gathering(c.name, c.target, c.mode, c.kind);
    CDBSTATUS st = 0;
    CDBSCRIPTSEARCH(&st, 0, &r);
    EXPECT_EQ(st, 0) << c.what;
    EXPECT_EQ(r.dwObjectList == 0, c.count == 0) << c.what;
    EXPECT_EQ(gathered(r).size(), c.count) << c.what;
  }
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptGatherTest, ServicesCanStillReplaceTheGathering) {
  place(page(), 21, {{4, "mouseUp"}});
  ql::store::ScriptServices none{};
  none.collectLayerObjects = [](CDBSTATUS*, PLMSGREC* r, const void*, const void*) { r->dwObjectList = 0; };
  ql::store::ScriptServices old = ql::store::setScriptServices(none);
  PLMSGREC r = gathering("mouseUp", pageRef_);
  CDBSTATUS st = 0;
  CDBSCRIPTSEARCH(&st, 0, &r);
  ql::store::setScriptServices(old);
  EXPECT_EQ(r.dwObjectList, 0u);
  r = gathering("mouseUp", pageRef_);
  CDBSCRIPTSEARCH(&st, 0, &r);
  EXPECT_EQ(gathered(r), (std::vector<Entry>{{21, 8, 4, FOUND_PAGE}}));
}

}  // namespace
