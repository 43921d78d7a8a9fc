// What a shape's changes damage in a client that shows its page: a changed
// property damages the object's area and nothing else, a value set to what it
// is damages nothing, a move damages the old and the new area, and a
// drawdirect change both drawing levels.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/shapes.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/pagelist.h"
#include "store/tests/store_fixture.h"

namespace {

using ql::render::GraphicObjectView;

std::vector<WORD> g_codes;  // the notifications the client received
// Passed to CDBCREATEINSTANCE in SetUp. The log is global and outlives a test, so a test must
// empty it before the step whose notifications it wants to see.
DWORD logNotify(WORD code, WORD, WORD, CDBNOTIFYPARAM*) {
  g_codes.push_back(code);
  return 0;
}

// A new book through a client that views its first page, with the store's
// display services in place; the page stays locked.
class ShapeDamageTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    GRAPHICREGISTERCLASSES();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
    client_ = CDBCREATEINSTANCE(&st, logNotify, 1, 0);
    ASSERT_NE(client_, 0) << int(st);
    ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200)) << int(st);
    CDBSELECTCLIENT(&st, client_, 1);
    CDBBOOKENTRY& e = *ql::store::bookEntryOf(
        ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBookEntry);
    // The doubleword at offset 8 of the layer entry is the handle by which the page object is
    // locked in the book's object file.
    BYTE entry[CHUNK_ENTRY];
    ASSERT_TRUE(ql::store::layerEntry(&st, e.lpBook, true, 0, entry)) << int(st);
    page_ = static_cast<BYTE*>(OBJLOCK(&st, e.hObjFile, ql::load32(entry + 8)));
    ASSERT_NE(page_, nullptr) << int(st);
    // Both service tables are saved before IMINSTALLDISPLAY, so that TearDown can put back what
    // was there. The page is viewed only afterwards, with the display already in place.
    layerBefore_ = ql::store::layerServices();
    listBefore_ = ql::store::layerListServices();
    IMINSTALLDISPLAY();
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
  }
  // Undoes SetUp backwards: the view ends before the display is reset, and the record is freed
  // while the page that holds it is still locked, before the file closes.
  void TearDown() override {
    CDBSTATUS st = 0;
    CDBVIEWNONE(&st, client_);
    ql::render::resetDisplayForTesting();
    ql::store::setLayerServices(layerBefore_);
    ql::store::setLayerListServices(listBefore_);
    if (rec_) OBJFREENEAR(&st, page_, LOWORD(OBJOPTOOH(&st, rec_)));
    OBJUNLOCK(&st, page_);
    CDBFILECLOSE(&st, client_, TRUE);
    CDBDESTROYINSTANCE(&st, client_);
    StoreTest::TearDown();
  }
  // A rectangle owned by the page, in page units.
  uint8_t* rectangle(RECT r) {
    CDBSTATUS st = 0;
    const WORD owner = LOWORD(OBJOPTOOH(&st, page_));
    // The size argument packs two words: the record size from the class row in the low one, the
    // object type 8 in the high one.
    const WORD off = GRAPHICALLOC(&st, page_, owner, MAKELONG(ql::render::graphicClassRow(8)->size, 8));
    EXPECT_NE(off, 0) << int(st);
    rec_ = static_cast<uint8_t*>(OBJLOCKNEAR(&st, page_, off));
    // The tests go on using rec_ after this unlock, while SetUp's lock on page_ is still held.
    OBJUNLOCK(&st, rec_);
    // The bounds go straight into the record, ahead of GOMSG_INIT, not through a property set.
    GraphicObjectView::of(rec_).setRect(ql::render::head::kBounds, r);
    OBJMSGNEAR(&st, rec_, GOMSG_INIT, 0, 0);
    return rec_;
  }
  void clear() {
    for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(client_, level);
  }
  // An area counts as damaged if the probe meets either the level's damage or its update region;
  // the intersection itself is not used.
  bool damaged(int level, RECT probe) {
    RECT inside{};
    return IMRECTINDAMAGE(client_, level, &inside, &probe) || IMRECTINUPDATE(client_, level, &inside, &probe);
  }
  DWORD set(WORD id, OBJARG a, OBJARG b = 0) {
    CDBSTATUS st = 0;
    DWORD r = OBJEXPORTMSGNEAR(&st, rec_, id, a, b, OBJMODE_SET);
    // Leaves message mode behind after the property set, so the next send does not start in set
    // mode.
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(int(st), 0) << std::hex << id;
    return r;
  }

  WORD client_ = 0;
  BYTE* page_ = nullptr;
  // Null until rectangle() runs; TearDown frees the record only if there is one.
  uint8_t* rec_ = nullptr;
  ql::store::LayerServices layerBefore_{};
  ql::store::LayerListServices listBefore_{};
};

// kInside lies within the 1500 to 3000 square both tests create, and kMovedTo is kInside shifted
// right by 3000. kAway is still on the 9600 by 7200 page but outside the object before and after
// the move.
const RECT kInside{1600, 1600, 1700, 1700}, kAway{6000, 6000, 6100, 6100}, kMovedTo{4600, 1600, 4700, 1700};

TEST_F(ShapeDamageTest, ChangedPropertiesDamageTheObjectsAreaAndUnchangedOnesNothing) {
  rectangle(RECT{1500, 1500, 3000, 3000});
  ASSERT_EQ(IMCLIENTOFOBJECT(rec_), client_);
  struct Case {
    const char* what;
    WORD id;
    OBJARG value;
    bool damages;
  };
  // The order matters, because each case starts from the state the previous one left: the repeated
  // colour equals the one just set, and the colour set while hidden needs the object hidden by the
  // case before it.
  const Case cases[] = {
      {"a new fill colour", GOPROP_FILLCOLOR, RGB(1, 2, 3), true},
      {"the same fill colour", GOPROP_FILLCOLOR, RGB(1, 2, 3), false},
      {"a new line style", GOPROP_LINESTYLE, 7, true},
      {"a new pattern", GOPROP_PATTERN, 9, true},
      {"visible as it is", GOPROP_VISIBLE, 1, false},
      {"transparent as it is", GOPROP_TRANSPARENT, 0, false},
      {"made transparent", GOPROP_TRANSPARENT, 1, true},
      {"made opaque", GOPROP_TRANSPARENT, 0, true},
      {"hidden", GOPROP_VISIBLE, 0, true},
      {"a colour while hidden", GOPROP_FILLCOLOR, RGB(9, 9, 9), false},
      {"shown", GOPROP_VISIBLE, 1, true},
  };
  for (const Case& c : cases) {
    // Drops damage from creation or the previous case, so the probes see this change alone.
    clear();
    set(c.id, c.value);
    EXPECT_EQ(damaged(1, kInside), c.damages) << c.what;
    EXPECT_FALSE(damaged(1, kAway)) << c.what;
  }
}

TEST_F(ShapeDamageTest, AMoveDamagesTheOldAndTheNewAreaAndDrawDirectBothLevels) {
  rectangle(RECT{1500, 1500, 3000, 3000});
  clear();
  CDBSTATUS st = 0;
  // Offsets of 3000 and 0 take the bounds from 1500..3000 to 4500..6000 across, with top and
  // bottom unchanged.
  OBJMSGNEAR(&st, rec_, GOMSG_MOVE, 3000, 0);
  EXPECT_TRUE(damaged(1, kInside)) << "where it was";
  EXPECT_TRUE(damaged(1, kMovedTo)) << "where it is";
  EXPECT_FALSE(damaged(1, kAway));
  clear();
  g_codes.clear();
  set(GOPROP_DRAWDIRECT, 1);
  EXPECT_NE(std::find(g_codes.begin(), g_codes.end(), 61), g_codes.end()) << "the shell hears of the change";
  EXPECT_TRUE(damaged(1, kMovedTo)) << "the page level it leaves";
  EXPECT_TRUE(damaged(3, kMovedTo)) << "the direct level it joins";
  // The move's damage was cleared, so the old place must stay undamaged: the flag change concerns
  // only where the object is now.
  EXPECT_FALSE(damaged(1, kInside));
}

}  // namespace
