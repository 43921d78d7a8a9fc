// The fixture of the tests of pages rebuilt at a save: new books held by
// clients, their first page locked while a test works on it, objects made,
// named and deleted through the drawn classes, and saves.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "render/classes.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/layerbind.h"
#include "render/propids.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/tests/store_fixture.h"

namespace rebuildtest {

using ql::render::GraphicObjectView;

// Answers 0 to whatever the client is notified of, so books can be opened and saved here with no
// reader behind the client.
inline DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// Clients from newBook collect in clients_ and are closed and destroyed in TearDown, ahead of the
// store's own teardown. A page taken with lockPage stays locked until unlockPage.
class RebuildTest : public StoreTest {
 public:
  void SetUp() override {
    StoreTest::SetUp();
    GRAPHICREGISTERCLASSES();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // The statuses are not looked at, so a close that fails does not keep the remaining clients
    // from being destroyed.
    for (CDBHANDLE c : clients_) {
      CDBFILECLOSE(&st, c, TRUE);
      CDBDESTROYINSTANCE(&st, c);
    }
    StoreTest::TearDown();
  }
  // A new book saved under `name`, held by a new client.
  CDBHANDLE newBook(const std::string& name) {
    CDBSTATUS st = 0;
    CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    EXPECT_NE(c, 0) << int(st);
    // Listed before the file calls, which do not end the function when they fail, so TearDown
    // still gets the client.
    clients_.push_back(c);
    EXPECT_TRUE(CDBFILENEW(&st, c, 9600, 7200)) << int(st);
    EXPECT_TRUE(CDBFILESAVEAS(&st, 1, c, path(name).c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
    EXPECT_TRUE(CDBFILECLOSE(&st, c, TRUE)) << int(st);
    EXPECT_TRUE(CDBFILEOPEN(&st, c, path(name).c_str())) << int(st);
    return c;
  }
  // Selects the client as a side effect, then goes from instance to client state to book entry. No
  // link is tested for null, so the client must hold an open book.
  static CDBBOOKENTRY& entry(CDBHANDLE c) {
    CDBSTATUS st = 0;
    CDBSELECTCLIENT(&st, c, 1);
    return *ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry);
  }
  // The first page, locked while the test works on it.
  BYTE* lockPage(CDBHANDLE c) {
    // Takes entry 0 from the book's layer entries and reads the object id from the four bytes at
    // offset 8 of the copy.
    CDBSTATUS st = 0;
    BYTE e[CHUNK_ENTRY];
    EXPECT_TRUE(ql::store::layerEntry(&st, entry(c).lpBook, true, 0, e)) << int(st);
    auto* page = static_cast<BYTE*>(OBJLOCK(&st, entry(c).hObjFile, ql::load32(e + 8)));
    EXPECT_NE(page, nullptr) << int(st);
    return page;
  }
  // The GDI release comes first because it still uses the page pointer, which is held only up to
  // the unlock.
  static void unlockPage(BYTE* page) {
    CDBSTATUS st = 0;
    OBJRELEASEGDI(page, 0);
    OBJUNLOCK(&st, page);
  }
  // Returns an offset in the page's segment, not a pointer. The bounds are 50 by 40 units at (k,
  // k): k = 3 gives (3,3)-(53,43). A null name leaves the object unnamed.
  static WORD make(BYTE* page, WORD type, SHORT k, const char* name) {
    CDBSTATUS st = 0;
    RECT r{k, k, SHORT(k + 50), SHORT(k + 40)};
    const WORD off = GRAPHICCREATE(&st, page, type, &r);
    EXPECT_NE(off, 0) << int(st);
    if (off && name) {
      BYTE* base = ql::store::segmentBase(page);
      OBJEXPORTMSGNEAR(&st, base + off, GOPROP_NAME, reinterpret_cast<OBJARG>(name), std::strlen(name) + 1,
                       OBJMODE_SET);
      // The naming went out in set mode; message mode is put back for later sends such as the one
      // in memberOf.
      ql::store::setSendMode(OBJMODE_MESSAGE);
      EXPECT_EQ(st, 0);
    }
    return off;
  }
  static WORD memberOf(BYTE* page, OBJID id) {
    CDBSTATUS st = 0;
    return static_cast<WORD>(OBJMSGNEAR(&st, page, GOMSG_FINDOBJECT, 1, static_cast<OBJARG>(id)));
  }
  // Objects made to be deleted again (after others are made behind them).
  static std::vector<OBJID> makeDoomed(BYTE* page, int n) {
    std::vector<OBJID> ids;
    for (int i = 0; i < n; ++i)
      ids.push_back(GraphicObjectView::of(ql::store::segmentBase(page) + make(page, 8, SHORT(i), "gone")).id());
    return ids;
  }
  // Looks up each id just before its deletion, so no offset is carried across one. Stops at the
  // first failure and leaves the rest; an empty list gives true.
  static bool deleteAll(BYTE* page, const std::vector<OBJID>& ids) {
    for (OBJID id : ids) {
      CDBSTATUS st = 0;
      if (!GRAPHICDELETE(&st, ql::store::segmentBase(page) + memberOf(page, id))) return false;
    }
    return true;
  }
  // The list holds its count at byte 2 and, at byte 12, the offset of an array of 16-bit member
  // offsets. Both offsets count from the segment base.
  static std::vector<WORD> order(BYTE* page) {
    BYTE* list = ql::store::layerListOf(page);
    BYTE* base = ql::store::segmentBase(page);
    std::vector<WORD> out;
    for (WORD i = 0; i < ql::load16(list + 2); ++i) out.push_back(ql::load16(base + ql::load16(list + 12) + 2 * i));
    return out;
  }
  bool save(CDBHANDLE c) {
    CDBSTATUS st = 0;
    const bool ok = CDBFILESAVE(&st, 1, c);
    EXPECT_TRUE(ok) << int(st);
    return ok;
  }
  std::uintmax_t sizeOf(const std::string& name) const { return std::filesystem::file_size(path(name)); }

  std::vector<CDBHANDLE> clients_;
};

}  // namespace rebuildtest
