// Shared fixture of the viewing and reference tests: a started store whose
// clients, book list and layer tables reach each other as in the running
// system, with books of several pages made through the book's own messages.
#pragma once

#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/tests/book_fixture.h"

namespace viewtest {

// What the drawing side was asked to do, in order.
inline std::vector<std::string> g_view;

class ViewTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    booktest::BookTest::SetUp();
    ql::store::setClientServices(ql::store::defaultClientServices());
    ql::store::setBookServices(ql::store::defaultBookServices());
    ql::store::LayerServices l{};
    l.attachView = [](CDBSTATUS*, WORD instance, WORD, OBJID page, OBJID) -> WORD {
      g_view.push_back(page ? "attach" : "attach-bkgnd");
      return instance ? 1 : 0;
    };
    l.detachView = [](WORD) { g_view.push_back("detach"); };
    l.focusClear = [](WORD) { g_view.push_back("focus"); };
    l.undoClear = [](WORD) -> BYTE {
      g_view.push_back("undo");
      return 0;
    };
    oldLayer_ = ql::store::setLayerServices(l);
    g_view.clear();
  }
  void TearDown() override {
    ql::store::resetLayersForTesting();
    ql::store::setLayerServices(oldLayer_);
    booktest::BookTest::TearDown();
  }

  // A client with a new book of `pages` pages; every third page has a
  // background of its own, the others share the one before.
  CDBHANDLE bookClient(int pages) {
    CDBHANDLE c = newClient();
    CDBSTATUS st = 0;
    EXPECT_TRUE(CDBFILENEW(&st, c, 9600, 7200)) << int(st);
    for (int i = 1; i < pages; ++i) addPage(c, static_cast<WORD>(i), i % 3 == 0);
    return c;
  }
  // Inserts a page at `position` through the book's message.
  static OBJID addPage(CDBHANDLE c, WORD position, bool newBkgnd) {
    CDBSTATUS st = 0;
    EXPECT_TRUE(CDBSELECTCLIENT(&st, c, 1));
    BYTE* book = book_(c);
    OBJID bk = 0;
    if (!newBkgnd) {
      BYTE e[13];
      EXPECT_TRUE(ql::store::layerEntry(&st, book, true, static_cast<WORD>(position ? position - 1 : 0), e));
      CDBSTATUS ls = 0;
      auto* page = static_cast<BYTE*>(OBJLOCK(&ls, rec(entryOf(c)).hObjFile, ql::load32(e + 8)));
      bk = ql::load32(page + PAGE_BKGND);
      OBJUNLOCK(&ls, page);
    }
    OBJID id = OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, position, static_cast<OBJARG>(bk));
    EXPECT_EQ(st, 0);
    return id;
  }
  static BYTE* book_(CDBHANDLE c) { return rec(entryOf(c)).lpBook; }
  static WORD pageCount(CDBHANDLE c) { return ql::load16(book_(c) + BOOK_PAGECOUNT); }
  // The viewed page's layer record.
  static const CDBLAYER& viewed(CDBHANDLE c) {
    WORD cs = ql::store::instanceOf(c)->hClientState;
    return *ql::store::layerOf(ql::store::clientStateOf(cs)->hPageLayer);
  }
  static WORD viewState(CDBHANDLE c) {
    CDBSTATUS st = 0;
    return CDBCLIENTSTATUS(&st, c) & CDBVIEW_MASK;
  }
  static DWORD idnumberOf(const CDBLAYER& l) { return ql::load32(l.lpObject + LAYER_IDNUMBER); }
  // Sets the skip-navigation setting of the page at `position` (entry and record).
  static void skip(CDBHANDLE c, WORD position) {
    CDBSTATUS st = 0;
    BYTE e[13];
    ASSERT_TRUE(ql::store::layerEntry(&st, book_(c), true, position, e));
    ASSERT_EQ(OBJCALLMSGNEAR(&st, book_(c), GOMSG_SETSKIPNAV, static_cast<OBJARG>(ql::load32(e + 4)), 1), 1u);
    CDBSTATUS ls = 0;
    auto* page = static_cast<BYTE*>(OBJLOCK(&ls, rec(entryOf(c)).hObjFile, ql::load32(e + 8)));
    page[LAYER_FLAGBYTE] |= LAYER_SKIPNAV;
    OBJUNLOCK(&ls, page);
  }

  ql::store::LayerServices oldLayer_{};
};

}  // namespace viewtest
