// Views, draw lists, images and level damage of the clients' displays.
#include <map>

#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/display.h"
#include "render/gobject.h"
#include "store/layerlist.h"
#include "store/layer.h"
#include "store/tests/client_fixture.h"

using namespace clienttest;
using ql::render::clientRec;
using ql::render::displayRec;
using namespace ql::render;

namespace {

constexpr WORD kBook = 7;
// The page's size hangs on the background id alone: kBigBkgnd gives 2880 by 2160, any other id
// 1440 by 1080. kPage and kPage2 over kBkgnd are therefore two views of equal size.
constexpr OBJID kBkgnd = 100, kPage = 200, kPage2 = 201, kBigBkgnd = 300;

// What layerObjects hands out, by layer id. A layer that a test has not filled gets an empty list,
// because operator[] creates the entry.
std::map<OBJID, std::vector<IMDRAWOBJECT>> g_objects;
int g_bitmapsLeft = -1;  // bitmaps that may still be made; -1 no limit
bool g_sizeFails = false;

// Stands in for the store's size lookup. On failure cx and cy are left as they were, so a caller
// must go by the result and not by the sizes.
BOOL pageSize(CDBSTATUS* st, WORD, OBJID bkgnd, SHORT* cx, SHORT* cy) {
  if (g_sizeFails) {
    *st = CDBSTATUS_GONE;
    return FALSE;
  }
  *cx = bkgnd == kBigBkgnd ? 2880 : 1440;
  *cy = bkgnd == kBigBkgnd ? 2160 : 1080;
  return TRUE;
}
BOOL layerObjects(CDBSTATUS*, WORD, OBJID layer, BOOL, std::vector<IMDRAWOBJECT>* out) {
  *out = g_objects[layer];
  return TRUE;
}
HBITMAP bitmap(int cx, int cy, bool) {
  if (g_bitmapsLeft == 0) return 0;
  // The limit of -1 passes both tests and is never counted down. With a limit of 1 the first call
  // succeeds and the second returns 0, as if memory had run out.
  if (g_bitmapsLeft > 0) --g_bitmapsLeft;
  return CreateBitmap(cx, cy, 1, 1, nullptr);
}

// The flags decide where an object is drawn: 0x01 is drawn through the level image, 0x21 goes to a
// direct level, and 0x00 is left out of the draw list.
IMDRAWOBJECT obj(WORD offset, BYTE flags, WORD type = 12) {
  IMDRAWOBJECT o;
  o.offset = offset;
  o.flags = flags;
  o.type = type;
  return o;
}

class DisplayTest : public ClientTest {
 protected:
  // The hooks are installed after start(), and the three globals are reset because they outlive a
  // test. Hooks not set here stay null, since the struct is value-initialised.
  void SetUp() override {
    ClientTest::SetUp();
    start();
    g_objects.clear();
    g_bitmapsLeft = -1;
    g_sizeFails = false;
    ql::render::DisplayServices s{};
    s.pageSize = pageSize;
    s.layerObjects = layerObjects;
    s.makeBitmap = bitmap;
    old_ = ql::render::setDisplayServices(s);
  }
  // Undoes SetUp from the inside out: the display state goes first, while this test's hooks are
  // still in place, then the former hooks return, and the store's clients are torn down last.
  void TearDown() override {
    ql::render::resetDisplayForTesting();
    ql::render::setDisplayServices(old_);
    ClientTest::TearDown();
  }
  // Passes on what IMATTACHVIEW returns: 2 when the page size changed, 1 when the view changed at
  // the same size. It expects status 0, so a test of a failing attach has to call IMATTACHVIEW
  // itself.
  WORD attach(WORD client, OBJID page, OBJID bkgnd = kBkgnd) {
    CDBSTATUS st = 0;
    WORD r = IMATTACHVIEW(&st, client, kBook, page, bkgnd);
    EXPECT_EQ(st, 0);
    return r;
  }
  // The box of one of a level's regions, in pixels: which is 1 for the damage and 2 for the update
  // region. A box hides gaps between pieces, so tests about gaps ask PtInRegion instead.
  static RECT box(WORD client, int level, int which) {
    RECT r{};
    GetRgnBox(ql::render::levelRegions(client, level)->hrgn[which], &r);
    return r;
  }
  // The whole page over kBkgnd in pixels. It does not fit a view over kBigBkgnd.
  static RECT pagePixels() { return RECT{0, 0, PXTTOCXT(1440), PYTTOCYT(1080)}; }
  ql::render::DisplayServices old_{};
};

bool same(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(DisplayTest, ClientsShareOneViewPerPageAndTheLastReleaseFreesIt) {
  WORD a = newInstance(), b = newInstance();
  EXPECT_EQ(attach(a, kPage), 2);  // no view before: the size changed
  EXPECT_EQ(attach(b, kPage), 2);
  ASSERT_EQ(ql::render::viewTable().size(), 1u);
  IMVIEW* v = clientRec(a)->view;
  EXPECT_EQ(v, clientRec(b)->view);
  EXPECT_EQ(v->cRef, 2);
  EXPECT_EQ(v->cxPixels, PXTTOCXT(1440));
  EXPECT_EQ(v->cyPixels, PYTTOCYT(1080));
  // Client a gives up its reference to the first view and b keeps it alive, so the count falls
  // from 2 to 1 while the table grows to two views.
  EXPECT_EQ(attach(a, kPage2), 1);  // same background, same size
  EXPECT_EQ(ql::render::viewTable().size(), 2u);
  EXPECT_EQ(v->cRef, 1);
  EXPECT_EQ(attach(a, kPage2, kBigBkgnd), 2);
  IMDETACHVIEW(a);
  // This drops the last reference to the first view, so v must not be read from here on.
  IMDETACHVIEW(b);
  EXPECT_TRUE(ql::render::viewTable().empty());
  EXPECT_EQ(clientRec(a)->view, nullptr);
  EXPECT_EQ(clientRec(a)->windowDc, nullptr);
}

TEST_F(DisplayTest, BackgroundViewAndFailedAttachKeepsTheOldBinding) {
  WORD a = newInstance();
  attach(a, 0);  // the store names no page for a view of the background alone
  IMVIEW* v = clientRec(a)->view;
  ASSERT_NE(v, nullptr);
  EXPECT_TRUE(v->backgroundAlone());
  EXPECT_EQ(clientRec(a)->fBackgroundView, 1);
  // The failure is switched on after the first attach, so that there is an old binding to keep.
  g_sizeFails = true;
  CDBSTATUS st = 0;
  // The other background forces a new size lookup, which fails. The client must still hold its old
  // view with a count of 1: neither released early nor counted a second time.
  EXPECT_EQ(IMATTACHVIEW(&st, a, kBook, kPage, kBigBkgnd), 0);
  EXPECT_EQ(st, 66);
  EXPECT_EQ(clientRec(a)->view, v);
  EXPECT_EQ(v->cRef, 1);
}

TEST_F(DisplayTest, AReusedInstanceHandleStartsUnbound) {
  WORD a = newInstance();
  attach(a, kPage);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBDESTROYINSTANCE(&st, a));  // the store frees it without a detach
  WORD b = newInstance();
  // The rest of the test depends on the handle being the same. With a fresh handle the records
  // would be unbound anyway and the checks below would show nothing.
  ASSERT_EQ(b, a) << "the local heap hands the freed handle out again";
  EXPECT_EQ(clientRec(b)->view, nullptr);
  EXPECT_TRUE(ql::render::viewTable().empty());
  EXPECT_EQ(displayRec(b)->bImageState, IMSTATE_NOTMADE);
}

TEST_F(DisplayTest, ANewPageSizeReachesTheViewsOfThatBackground) {
  // The second argument is the memory model. Model 0 keeps one image, whose slot 0 is measured
  // below.
  WORD a = newInstance(1, 0), b = newInstance(1, 0);
  attach(a, kPage);
  attach(b, kPage2, kBigBkgnd);
  CDBSTATUS st = 0;
  ASSERT_TRUE(IMSETVIEWSIZE(&st, kBook, kBkgnd, 2880, 720));
  EXPECT_EQ(clientRec(a)->view->cxPixels, PXTTOCXT(2880));
  EXPECT_EQ(clientRec(a)->view->cyPixels, PYTTOCYT(720));
  EXPECT_EQ(clientRec(b)->view->cxPage, 2880);  // another background: as it was
  EXPECT_EQ(clientRec(b)->view->cyPage, 2160);
  EXPECT_EQ(displayRec(a)->slot[0].cx, PXTTOCXT(2880));  // laid out again
  bool told = false;
  // Any client's note will do: the new size travels in w1 and w2 of code 46, in page units and not
  // in pixels.
  for (const Note& n : g_notes) told |= n.code == 46 && n.w1 == 2880 && n.w2 == 720;
  EXPECT_TRUE(told);
  // 0: each view asks its own background; a failure puts every size back.
  g_sizeFails = true;
  // The lookup fails while a stands at 2880, and 2880 must remain. Once the lookup works again,
  // the same call brings a back to the 1440 that pageSize gives for kBkgnd.
  EXPECT_FALSE(IMSETVIEWSIZE(&st, kBook, 0, 0, 0));
  EXPECT_EQ(clientRec(a)->view->cxPage, 2880);
  g_sizeFails = false;
  ASSERT_TRUE(IMSETVIEWSIZE(&st, kBook, 0, 0, 0));
  EXPECT_EQ(clientRec(a)->view->cxPage, 1440);
}

TEST_F(DisplayTest, DisplayStateWordSetsClearsAndReplaces) {
  // Static, so that the lambda below can reach it without a capture and still convert to a plain
  // function pointer. It is cleared at once because it would keep its contents if the test ran
  // again in the same process.
  static std::vector<WORD> told;
  told.clear();
  ql::render::DisplayServices sv = ql::render::displayServices();
  sv.layerStateChanged = [](WORD, WORD mode) { told.push_back(mode); };
  ql::render::setDisplayServices(sv);
  WORD a = newInstance();
  attach(a, kPage);
  CDBSTATUS st = 0;
  // The steps build on each other, so they need a known start: the first one replaces nothing by
  // 0x06.
  ql::store::instanceOf(a)->fbDisplay = 0;
  struct Step {
    WORD flags;
    WORD state;
  } steps[] = {
      {0x0006, 0x06},  // replace: on and frozen
      {0x2008, 0x0E},  // set no-store
      {0x1004, 0x0A},  // clear frozen
      {0x0020, 0x20},  // replace
      {0x8000, 0x20},  // only read
  };
  // The high bits choose the operation: 0x2000 sets, 0x1000 clears, 0x8000 reads, none of them
  // replaces. So 0x06 with 0x08 set is 0x0E, with 0x04 cleared is 0x0A, and then 0x20 replaces it
  // all.
  for (const Step& k : steps) {
    SCOPED_TRACE(k.flags);
    EXPECT_EQ(CDBDISPLAYSTATE(&st, a, k.flags, 0), k.state);
  }
  BYTE fb = ql::store::instanceOf(a)->fbDisplay;
  // The store's byte numbers its bits differently from the state word: state 0x20 stands here as
  // 0x04, while 0x02 in the byte reads back as state 0x04.
  EXPECT_EQ(fb & 0x07, 0x04);
  // Display on changed at steps 1 and 4; no-store stood at steps 2 and 3.
  EXPECT_EQ(told, (std::vector<WORD>{2, 1, 1, 2}));
  ql::store::instanceOf(a)->fbDisplay |= 0x02;
  EXPECT_EQ(CDBDISPLAYSTATE(&st, a, 0x8000, 0) & 0x04, 0x04);  // frozen shows as 0x04

  IMCLEARDAMAGE(a, 0);
  // The second argument goes with flag 0x0010 and is kept as the client's extra display bits. What
  // is shown changes with it, so level 0 is damaged as a whole.
  EXPECT_EQ(CDBDISPLAYSTATE(&st, a, 0x0010, 0x5A), 0);
  EXPECT_EQ(clientRec(a)->bShownExtra, 0x5A);
  EXPECT_EQ(ql::render::levelFlags(a, 0)->fAll, 1);
  // Cleared again so that the flag checked next can come only from the call with 0x0202.
  IMCLEARDAMAGE(a, 0);
  CDBDISPLAYSTATE(&st, a, 0x0202, 0);
  EXPECT_EQ(ql::render::levelFlags(a, 0)->fAll, 1);
}

TEST_F(DisplayTest, ViewTableHoldsThirtyTwoViews) {
  WORD a = newInstance();
  std::vector<IMVIEW*> views;
  CDBSTATUS st = 0;
  for (OBJID i = 0; i < 32; ++i) {
    // Each find takes a reference without binding a client, so every view found here has to be
    // released by hand at the end.
    views.push_back(IMVIEWFIND(&st, a, kBook, kPage + i, kBkgnd));
    ASSERT_NE(views.back(), nullptr);
  }
  // The 33rd distinct view finds the table full. Nothing is evicted to make room, even though no
  // client shows the other views.
  EXPECT_EQ(IMVIEWFIND(&st, a, kBook, kPage + 40, kBkgnd), nullptr);
  EXPECT_EQ(st, 22);
  st = 0;
  EXPECT_EQ(IMVIEWFIND(&st, a, kBook, kPage + 5, kBkgnd), views[5]);  // an existing one still binds
  EXPECT_EQ(views[5]->cRef, 2);
  // Gives back the extra reference of the second find. The loop after it releases one reference
  // per view, and without this line views[5] would stay in the table with a count of 1.
  IMVIEWRELEASE(a, views[5]);
  for (IMVIEW* v : views) IMVIEWRELEASE(a, v);
  EXPECT_TRUE(ql::render::viewTable().empty());
}

TEST_F(DisplayTest, DrawListOrdersObjectsIntoFourLevels) {
  // The group itself is never listed: its members are sorted into levels one by one. So 42 goes to
  // the image level, 44 to the direct level, 46 is hidden, and 40 does not appear.
  IMDRAWOBJECT group = obj(40, 0x01, 11);
  group.members = {obj(42, 0x01), obj(44, 0x21), obj(46, 0x00)};
  IMDRAWOBJECT text = obj(50, 0x01, 26);
  text.text = true;
  // With this bit the text is drawn twice, once in the background's image level and once in its
  // direct level, which is why 50 occurs twice in the list below.
  text.textBits = 0x04;
  g_objects[kBkgnd] = {obj(10, 0x01), obj(12, 0x21), obj(14, 0x00), group, text};
  g_objects[kPage] = {obj(20, 0x21), obj(22, 0x01)};
  WORD a = newInstance();
  attach(a, kPage);
  IMVIEW* v = clientRec(a)->view;
  CDBSTATUS st = 0;
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, v));
  // Levels 0 to 3 are the background image, the page image, the background direct and the page
  // direct level. The list splits into 10 42 50, then 22, then 12 44 50, then 20, which gives the
  // starts 0, 3, 4 and 7.
  EXPECT_EQ(v->drawList, (std::vector<WORD>{10, 42, 50, 22, 12, 44, 50, 20}));
  EXPECT_EQ(v->iLevelStart[0], 0);
  EXPECT_EQ(v->iLevelStart[1], 3);
  EXPECT_EQ(v->iLevelStart[2], 4);
  EXPECT_EQ(v->iLevelStart[3], 7);
  EXPECT_EQ(v->levelRange(2), (std::pair<size_t, size_t>{4, 7}));
  EXPECT_EQ(v->fDrawListStale, 0);

  // An empty level has no start; the level below it runs on to the next.
  g_objects[kPage] = {obj(20, 0x21)};
  // A view does not notice by itself that its layer's objects changed. Its list stays in use until
  // it is marked stale and built again.
  IMINVALIDATEDRAWLISTS();
  EXPECT_EQ(v->fDrawListStale, 1);
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, v));
  EXPECT_EQ(v->iLevelStart[1], -1);
  // Level 1 has no start, so level 0 ends where level 2 begins, at 3. Whoever walks a level should
  // use levelRange, since the next start may be -1.
  EXPECT_EQ(v->levelRange(0), (std::pair<size_t, size_t>{0, 3}));
  EXPECT_EQ(v->levelRange(1), (std::pair<size_t, size_t>{0, 0}));

  // A background view has no page levels.
  WORD b = newInstance();
  attach(b, 0);
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, clientRec(b)->view));
  EXPECT_EQ(clientRec(b)->view->iLevelStart[1], -1);
  EXPECT_EQ(clientRec(b)->view->iLevelStart[3], -1);
  // Three entries for the background image and three for its direct level: 10 42 50 and 12 44 50.
  EXPECT_EQ(clientRec(b)->view->drawList.size(), 6u);
}

TEST_F(DisplayTest, ImagesFollowTheModelAndFallBack) {
  // Model 2 wants two bitmaps and makes do with one, or with none, when they cannot be had. Models
  // 0 and 1 want one, and model 3 makes none even without a limit. Slot 255 means that no slot
  // holds the background.
  struct Case {
    BYTE model;
    int bitmaps;
    BYTE state, backgroundSlot;
  } cases[] = {
      {2, -1, IMSTATE_TWO, 1}, {2, 1, IMSTATE_ONE, 0}, {2, 0, IMSTATE_NONE, 255},
      {0, -1, IMSTATE_ONE, 0}, {1, -1, IMSTATE_ONE, 0}, {3, -1, IMSTATE_NONE, 255},
  };
  for (const Case& k : cases) {
    // The number tells the cases apart in a failure: model 2 with -1, 1 and 0 bitmaps gives 19, 21
    // and 20.
    SCOPED_TRACE(int(k.model) * 10 + k.bitmaps);
    g_bitmapsLeft = k.bitmaps;
    WORD a = newInstance(1, k.model);
    attach(a, kPage);
    CDBSTATUS st = 0;
    // The call succeeds even when no bitmap could be made. A caller learns of the fallback from
    // bImageState, not from the result.
    ASSERT_TRUE(IMCREATELEVELIMAGES(&st, a, 1));
    // The record belongs to the display and not to the view, so this pointer is still good after
    // the detach below.
    IMDISPLAYREC* d = displayRec(a);
    EXPECT_EQ(d->bImageState, k.state);
    EXPECT_EQ(d->iBackgroundSlot, k.backgroundSlot);
    EXPECT_EQ(d->slot[0].bitmap != 0, k.state == IMSTATE_ONE || k.state == IMSTATE_TWO);
    EXPECT_EQ(d->slot[1].bitmap != 0, k.state == IMSTATE_TWO);
    if (d->slot[0].bitmap) {
      EXPECT_EQ(d->slot[0].cx, PXTTOCXT(1440));
      EXPECT_EQ(d->slot[0].cy, PYTTOCYT(1080));
      EXPECT_NE(d->slot[0].dc, nullptr);
    }
    // What the images lost is drawn again.
    EXPECT_TRUE(IMLEVELHASDAMAGE(a, 0));
    IMDETACHVIEW(a);
    EXPECT_EQ(d->slot[0].bitmap, 0u);
    EXPECT_EQ(d->bImageState, IMSTATE_NOTMADE);
    EXPECT_EQ(d->bMemoryModel, k.model);  // kept across the detach
    g_bitmapsLeft = -1;
  }
}

TEST_F(DisplayTest, ImagesGrowToTheLargestPageAndModelChangesRemakeThem) {
  WORD a = newInstance(1, 0), b = newInstance(1, 0);
  attach(a, kPage);
  attach(b, kPage2, kBigBkgnd);
  CDBSTATUS st = 0;
  IMCREATELEVELIMAGES(&st, a, 1);
  IMDISPLAYREC* d = displayRec(a);
  EXPECT_EQ(d->slot[0].cx, PXTTOCXT(2880));  // b's page is larger
  EXPECT_EQ(d->slot[0].cy, PYTTOCYT(2160));
  // With its own size set, a no longer counts b's page and needs just 1440. Mode 1 still keeps the
  // 2880 image because it is large enough, whereas mode 3 remakes it at the exact size.
  d->fOwnSize = 1;
  IMCREATELEVELIMAGES(&st, a, 1);  // large enough: kept
  EXPECT_EQ(d->slot[0].cx, PXTTOCXT(2880));
  IMCREATELEVELIMAGES(&st, a, 3);  // exact after a size change
  EXPECT_EQ(d->slot[0].cx, PXTTOCXT(1440));

  HBITMAP before = d->slot[0].bitmap;
  // Level 0 is emptied first, so that the damage found below is known to come from the change of
  // model.
  IMCLEARDAMAGE(a, 0);
  EXPECT_EQ(CDBSETIMAGEMEMORYMODEL(a, 2), 2);
  EXPECT_EQ(d->bImageState, IMSTATE_TWO);
  EXPECT_NE(d->slot[1].bitmap, 0u);
  EXPECT_TRUE(IMLEVELHASDAMAGE(a, 0));
  // The model is written to the store's display record too, so both records must agree after a
  // change.
  EXPECT_EQ(ql::store::displayOf(ql::store::instanceOf(a)->hDisplay)->bImageModel, 2);
  EXPECT_NE(d->slot[0].bitmap, 0u);
  (void)before;
  EXPECT_EQ(CDBSETIMAGEMEMORYMODEL(a, 9), 2);  // not a model: nothing changes
}

TEST_F(DisplayTest, DamageRectsAreCutToThePageAndStopAtWholeLevel) {
  WORD a = newInstance();
  attach(a, kPage);
  IMCLEARDAMAGE(a, 1);
  // Starts at 2000, past the page's right edge at 1440, so nothing is left after the cut and the
  // level stays undamaged.
  RECT outside{2000, 0, 3000, 100};
  IMDAMAGERECT(a, 1, &outside);
  EXPECT_FALSE(IMLEVELHASDAMAGE(a, 1));
  RECT reversed{1440 + 500, 200, 720, 0};  // normalised and cut at the page's right edge
  IMDAMAGERECT(a, 1, &reversed);
  EXPECT_TRUE(IMLEVELHASDAMAGE(a, 1));
  EXPECT_TRUE(same(box(a, 1, 1), RECT{PXTTOCXT(720), 0, PXTTOCXT(1440), PYTTOCYT(200)}));
  // Damage is entered in both regions, the damage region and the update region, whereas
  // IMDAMAGEUPDATE further down enters it in the latter alone.
  EXPECT_TRUE(same(box(a, 1, 2), box(a, 1, 1)));

  IMDAMAGEALL(a, 1);
  EXPECT_TRUE(same(box(a, 1, 1), pagePixels()));
  RECT small{0, 0, 10, 10};
  IMDAMAGERECT(a, 1, &small);
  // A small rectangle added to a wholly damaged level must not narrow it. Only IMCLEARDAMAGE takes
  // the flag away, after which the same rectangle counts by itself.
  EXPECT_EQ(ql::render::levelFlags(a, 1)->fAll, 1);
  IMCLEARDAMAGE(a, 1);
  EXPECT_FALSE(IMLEVELHASDAMAGE(a, 1));
  IMDAMAGERECT(a, 1, &small);
  EXPECT_FALSE(same(box(a, 1, 1), pagePixels()));

  // Update damage alone still counts, and reaches the update region only.
  IMCLEARDAMAGE(a, 3);
  // In pixels already: IMDAMAGEUPDATE takes pixels, while IMDAMAGERECT takes page units and
  // converts them.
  RECT px{1, 1, 5, 5};
  IMDAMAGEUPDATE(a, 3, &px);
  EXPECT_TRUE(IMLEVELHASDAMAGE(a, 3));
  RECT none{};
  EXPECT_EQ(GetRgnBox(ql::render::levelRegions(a, 3)->hrgn[1], &none), NULLREGION);
}

TEST_F(DisplayTest, SharedLevelsAreSeenByEveryClientOfTheDisplay) {
  WORD a = newInstance(1), b = newInstance(0);  // b shares a's display
  attach(a, kPage);
  attach(b, kPage);
  for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(a, level), IMCLEARDAMAGE(b, level);
  RECT r{0, 0, 720, 540};
  IMDAMAGERECT(a, 0, &r);
  IMDAMAGERECT(a, 2, &r);
  // The image levels, 0 and 1, go with the display, so b sees what a damaged there. The direct
  // levels are each client's own, and a's level 2 leaves b's alone.
  EXPECT_TRUE(IMLEVELHASDAMAGE(b, 0));
  EXPECT_TRUE(IMLEVELHASDAMAGE(a, 2));
  EXPECT_FALSE(IMLEVELHASDAMAGE(b, 2));
}

TEST_F(DisplayTest, WholeLevelDamageReachesTheClientsThatShowTheLayer) {
  WORD a = newInstance(), samePage = newInstance(), otherPage = newInstance(), bkOnly = newInstance(),
       otherBk = newInstance();
  attach(a, kPage);
  attach(samePage, kPage);
  attach(otherPage, kPage2);
  attach(bkOnly, 0);
  attach(otherBk, kPage2, kBigBkgnd);
  // The clients differ in page, in background or in both, so the two direct levels reach different
  // sets: level 3 follows the page and level 2 the background.
  WORD all[] = {a, samePage, otherPage, bkOnly, otherBk};
  for (WORD c : all)
    for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(c, level);
  IMDAMAGEALL(a, 3);  // the page's direct level
  EXPECT_TRUE(IMLEVELHASDAMAGE(samePage, 3));
  EXPECT_FALSE(IMLEVELHASDAMAGE(otherPage, 3));
  EXPECT_FALSE(IMLEVELHASDAMAGE(bkOnly, 3));
  IMDAMAGEALL(a, 2);  // the background's direct level
  EXPECT_TRUE(IMLEVELHASDAMAGE(otherPage, 2));
  EXPECT_TRUE(IMLEVELHASDAMAGE(bkOnly, 2));
  EXPECT_FALSE(IMLEVELHASDAMAGE(otherBk, 2));

  EXPECT_EQ(IMCLIENTOFBACKGROUND(kBook, kBigBkgnd), otherBk);
  // Four clients show this background, and the first one made is the answer. An unknown book gives
  // 0.
  EXPECT_EQ(IMCLIENTOFBACKGROUND(kBook, kBkgnd), a);
  EXPECT_EQ(IMCLIENTOFBACKGROUND(kBook + 1, kBkgnd), 0);

  RECT r{0, 0, 100, 100};
  IMDAMAGELAYERVIEWS(a, 3, &r, FALSE);
  EXPECT_FALSE(IMLEVELHASDAMAGE(otherPage, 3));
  EXPECT_TRUE(IMLEVELHASDAMAGE(samePage, 3));
}

TEST_F(DisplayTest, MovingAndUnitingDamage) {
  WORD a = newInstance();
  attach(a, kPage);
  for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(a, level);
  RECT left{0, 0, 100, 100};
  IMDAMAGERECT(a, 0, &left);
  RECT up{PXTTOCXT(1000), PYTTOCYT(500), PXTTOCXT(1100), PYTTOCYT(600)};
  IMDAMAGEUPDATE(a, 0, &up);
  // Folding level 0 into 2, cut to a rectangle around the right piece.
  RECT cut{900, 400, 1440, 1080};
  IMMOVEDAMAGE(a, 0, 2, &cut);
  // The piece was update damage alone at the source and arrives as full damage. The source keeps
  // what it had, which is why level 0 can be folded once more, into level 3.
  EXPECT_TRUE(same(box(a, 2, 1), up));
  IMMOVEDAMAGE(a, 0, 3, nullptr);  // uncut: both pieces
  EXPECT_TRUE(same(box(a, 3, 1), RECT{0, 0, up.right, up.bottom}));
  EXPECT_TRUE(PtInRegion(ql::render::levelRegions(a, 3)->hrgn[1], 1, 1));
  // This point lies in the corner between the two pieces, inside their common box but in neither
  // of them. CDBUNIONDAMAGE fills the region out to that box, and the same point is then inside.
  EXPECT_FALSE(PtInRegion(ql::render::levelRegions(a, 3)->hrgn[1], up.left - 2, 2));
  CDBUNIONDAMAGE(a);
  EXPECT_TRUE(PtInRegion(ql::render::levelRegions(a, 3)->hrgn[1], up.left - 2, 2));

  IMDAMAGEALL(a, 1);
  IMCLEARDAMAGE(a, 2);
  IMMOVEDAMAGE(a, 1, 2, nullptr);
  // The flag for the whole level moves along with the region; a region alone would lose it.
  EXPECT_EQ(ql::render::levelFlags(a, 2)->fAll, 1);

  WORD b = newInstance();
  attach(b, kPage2);
  IMCLEARDAMAGE(b, 3);
  IMCOPYDAMAGE(a, 3, b, 3);
  EXPECT_TRUE(same(box(b, 3, 1), box(a, 3, 1)));

  RECT part{};
  RECT probe{0, 0, 1440, 1080};
  EXPECT_TRUE(IMRECTINDAMAGE(a, 3, &part, &probe));
  EXPECT_GT(part.right, part.left);
  IMCLEARDAMAGE(a, 3);
  EXPECT_FALSE(IMRECTINDAMAGE(a, 3, &part, &probe));
  // Without damage the output rectangle is emptied, so no part from an earlier call is left in it.
  EXPECT_EQ(part.right, 0);
}

TEST_F(DisplayTest, ClipsFollowTheLevelDamageAtTheDcOrigin) {
  WORD a = newInstance();
  attach(a, kPage);
  IMCLEARDAMAGE(a, 1);
  HRGN piece = CreateRectRgn(10, 10, 50, 50);
  IMDAMAGEREGION(a, 1, piece);
  DeleteObject(piece);
  DCSTATE* dc = DCSTATECREATE();
  ASSERT_NE(dc, nullptr);
  // A memory device context starts with a bitmap of one pixel, which would cut every clip box to
  // that size. This one is large enough for the rectangles used here.
  HBITMAP bm = CreateBitmap(640, 480, 1, 1, nullptr);
  HGDIOBJ old = SelectObject(dc->hdc, bm);
  // Logical 5,5 now falls on device 0,0. Clip regions are set in device coordinates, so 10 to 50
  // must go in as 5 to 45; GetClipBox then reports 10 to 50 again. Without the shift it would
  // report 15 to 55.
  SetWindowOrg(dc->hdc, 5, 5);
  RECT clip{};
  EXPECT_EQ(IMSETLEVELCLIP(a, 1, dc->hdc, nullptr, FALSE), 1);
  GetClipBox(dc->hdc, &clip);
  EXPECT_TRUE(same(clip, RECT{10, 10, 50, 50}));
  RECT part{0, 0, 30, 30};
  IMCLIPTORECT(a, 1, dc->hdc, dc, &part, FALSE);
  GetClipBox(dc->hdc, &clip);
  // The clip is the damage of 10 to 50 cut by 0 to 30. IMRESTORECLIP then rebuilds it from the
  // level's damage, so the cut has not touched the damage itself.
  EXPECT_TRUE(same(clip, RECT{10, 10, 30, 30}));
  IMRESTORECLIP(a, 1, dc->hdc, dc);
  GetClipBox(dc->hdc, &clip);
  EXPECT_TRUE(same(clip, RECT{10, 10, 50, 50}));
  // A rectangle given with the clip joins the damage where it needs updating.
  RECT more{40, 40, 80, 80};
  IMDAMAGEUPDATE(a, 1, &more);
  IMSETLEVELCLIP(a, 1, dc->hdc, &more, FALSE);
  // Point 70,70 lies outside the first piece and was update damage alone. Passing the rectangle
  // with the clip carried it into the damage region.
  EXPECT_TRUE(PtInRegion(ql::render::levelRegions(a, 1)->hrgn[1], 70, 70));
  IMSETLEVELCLIP(a, 1, dc->hdc, nullptr, TRUE);
  EXPECT_EQ(ql::render::levelFlags(a, 1)->fClipSet, 1);
  GetClipBox(dc->hdc, &clip);
  RECT seen = pagePixels();  // the page, as far as the bitmap shows it at that origin
  seen.left = seen.top = 5;
  EXPECT_TRUE(same(clip, seen));
  // A bitmap cannot be deleted properly while it is selected, so the old one goes back before
  // DeleteObject and before the context is freed.
  SelectObject(dc->hdc, old);
  DeleteObject(bm);
  DCSTATEFREE(dc);
}

TEST_F(DisplayTest, SyncAsksUnfrozenClientsOfTheViewToRedraw) {
  WORD a = newInstance(), b = newInstance(), frozen = newInstance(), elsewhere = newInstance();
  attach(a, kPage);
  attach(b, kPage);
  attach(frozen, kPage);
  attach(elsewhere, kPage2, kBigBkgnd);
  ql::store::instanceOf(frozen)->fbDisplay |= IMDISP_FROZEN;
  for (WORD c : {a, b, frozen}) {
    // A set flag would widen the requested area to the whole page, as the last part of this test
    // shows, and the areas compared below would not match.
    clientRec(c)->fWholeRepaint = 0;
    for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(c, level);
  }
  RECT r{0, 0, 720, 540};
  IMDAMAGERECT(frozen, 2, &r);
  IMDAMAGERECT(b, 3, &r);
  std::vector<IMDRAWREQUEST> requests;
  std::vector<WORD> followers;
  g_act = [&](const Note& n) -> DWORD {
    if (n.code == 44) {
      auto* req = static_cast<IMDRAWREQUEST*>(PlatformPtrFromLParam(n.arg));
      requests.push_back(*req);
      // Read during the notification, since the flag describes the client while it is being asked:
      // 0 for the caller and 1 for a client that redraws because of it.
      followers.push_back(clientRec(req->hClient)->fFollower);
    }
    return 0;
  };
  CDBSTATUS st = 0;
  EXPECT_EQ(CDBSYNCSCREENS(&st, b), 0);
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].hClient, b);  // the caller first
  EXPECT_EQ(requests[1].hClient, a);
  EXPECT_EQ(followers, (std::vector<WORD>{0, 1}));
  EXPECT_EQ(requests[0].fDirectLevels, 1);
  EXPECT_TRUE(same(requests[0].rcArea, RECT{0, 0, PXTTOCXT(720), PYTTOCYT(540)}));
  // Client a shows the same view but has nothing damaged on its direct levels, because b's level 3
  // is b's own.
  EXPECT_EQ(requests[1].fDirectLevels, 0);
  EXPECT_TRUE(IMLEVELHASDAMAGE(frozen, 2));  // kept until it thaws

  requests.clear();
  ql::store::instanceOf(frozen)->fbDisplay &= static_cast<BYTE>(~IMDISP_FROZEN);
  CDBSYNCSCREENS(&st, a);
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[2].hClient, frozen);
  // The damage that waited on level 2 while the client was frozen is what asks for the direct
  // levels now.
  EXPECT_EQ(requests[2].fDirectLevels, 1);

  requests.clear();
  clientRec(a)->fWholeRepaint = 1;
  IMREDRAWDAMAGE(a, 0);
  ASSERT_EQ(requests.size(), 1u);
  // The flag overrides the damage: the request covers the page, whatever the level regions hold.
  EXPECT_TRUE(same(requests[0].rcArea, pagePixels()));
}

TEST_F(DisplayTest, TheStoreBindsViewsThroughItsLayerHooks) {
  ql::store::LayerServices before = ql::store::layerServices();
  IMINSTALLDISPLAY();
  // A reference to the live table, not a copy, so the last call through it has to come before the
  // old services are put back.
  const ql::store::LayerServices& s = ql::store::layerServices();
  EXPECT_EQ(s.attachView, &IMATTACHVIEW);
  EXPECT_EQ(s.detachView, &IMDETACHVIEW);
  WORD a = newInstance();
  CDBSTATUS st = 0;
  EXPECT_EQ(s.attachView(&st, a, kBook, kPage, kBkgnd), 2);
  // Attaching binds the view and leaves the images unmade. It is the refresh that records the
  // shown page and makes them.
  s.refreshView(a);
  EXPECT_EQ(clientRec(a)->shownPage, kPage);
  EXPECT_NE(displayRec(a)->bImageState, IMSTATE_NOTMADE);
  s.detachView(a);
  EXPECT_TRUE(ql::render::viewTable().empty());
  ql::store::setLayerServices(before);
}

}  // namespace

namespace {

// Graphic records in a page segment of a new object file.
class ObjectDamageTest : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    page_ = OBJNEWSEG(&st, file_, 5, 120);
    seg_ = static_cast<uint8_t*>(OBJLOCK(&st, file_, page_));
    ASSERT_NE(seg_, nullptr);
    client_ = newInstance();
    attach(client_, kPage);
    for (int level = 0; level < 4; ++level) IMCLEARDAMAGE(client_, level);
  }
  // The segment is unlocked before its file is closed, and both come before the display and the
  // clients go.
  void TearDown() override {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, seg_);
    OBJFILECLOSE(&st, file_, TRUE);
    DisplayTest::TearDown();
  }
  // Tests keep offsets and turn them into pointers at each use. The lock taken here is dropped at
  // once, and the segment itself stays locked from SetUp to TearDown.
  uint8_t* at(WORD off) {
    CDBSTATUS st = 0;
    auto* p = static_cast<uint8_t*>(OBJLOCKNEAR(&st, seg_, off));
    OBJUNLOCK(&st, p);
    return p;
  }
  WORD shape(RECT r, BYTE extraFlags = 0, WORD type = 12) {
    CDBSTATUS st = 0;
    WORD size = type == 11 ? GROUP_SIZE : ql::render::graphicClassRow(type)->size;
    // The size goes in the low word and the type in the high word. A group has its own record size
    // and does not take it from the class table.
    WORD off = GRAPHICALLOC(&st, seg_, LOWORD(page_), MAKELONG(size, type));
    EXPECT_NE(off, 0) << int(st);
    auto v = ql::render::GraphicObjectView::of(at(off));
    v.setRect(ql::render::head::kBounds, r);
    // The extra flags are added to those the allocation set. Writing them alone would clear the
    // visible flag, and the shape would drop out of the draw lists.
    v.setByte(ql::render::head::kFlags, static_cast<BYTE>(v.flags() | extraFlags));
    return off;
  }
  WORD group(RECT r, const std::vector<WORD>& members) {
    WORD g = shape(r, 0, 11);
    CDBSTATUS st = 0;
    auto* arr = static_cast<uint8_t*>(
        OBJNEWNEAR(&st, at(g), MAKELONG(static_cast<WORD>(members.size() * GROUPENTRY_SIZE + 2), 0)));
    EXPECT_NE(arr, nullptr);
    // Just the member's offset is written to each entry, not its bounds, and the members' own
    // parent words are not touched. A test that climbs from a member to its group has to set
    // kParent itself.
    for (size_t i = 0; i < members.size(); ++i) ql::store16(arr + i * GROUPENTRY_SIZE, members[i]);
    WORD h = LOWORD(OBJOPTOOH(&st, arr));
    ql::store16(at(g) + GROUP_MEMBERS, h);
    ql::store16(at(g) + GROUP_COUNT, static_cast<WORD>(members.size()));
    return g;
  }
  // Takes page units and converts them, so points can be given in the same units as the shapes'
  // bounds.
  bool damaged(int level, int which, LONG x, LONG y) {
    return PtInRegion(ql::render::levelRegions(client_, level)->hrgn[which], PXTTOCXT(static_cast<SHORT>(x)),
                      PYTTOCYT(static_cast<SHORT>(y)));
  }
  HOBJFILE file_ = 0;
  OBJID page_ = 0;
  uint8_t* seg_ = nullptr;
  WORD client_ = 0;
};

TEST_F(ObjectDamageTest, OpaqueObjectsGetUpdateDamageAndTransparentOnesFullDamage) {
  WORD opaque = shape({100, 100, 200, 200});
  WORD clear = shape({400, 100, 500, 200}, GOF_TRANSPARENT);
  WORD direct = shape({700, 100, 800, 200}, GOF_DIRECT);
  IMDAMAGEOBJECT(client_, 1, -1, at(opaque));
  EXPECT_TRUE(damaged(1, 2, 150, 150));
  // An opaque object covers its area by itself, so what lies under it need not be drawn again: the
  // update region is enough. The transparent one goes into the damage region.
  EXPECT_FALSE(damaged(1, 1, 150, 150));
  EXPECT_EQ(ql::render::levelFlags(client_, 1)->fUpdateOnly, 1);
  EXPECT_TRUE(ql::render::GraphicObjectView::of(at(opaque)).flag(GOF_REDRAW));
  IMDAMAGEOBJECT(client_, 1, -1, at(clear));
  EXPECT_TRUE(damaged(1, 1, 450, 150));
  IMDAMAGEOBJECT(client_, 1, -1, at(direct));
  // The caller names level 1, but the object's direct flag sends it two levels up, to the page's
  // direct level 3.
  EXPECT_TRUE(damaged(3, 2, 750, 150));
  EXPECT_FALSE(damaged(1, 2, 750, 150));
}

TEST_F(ObjectDamageTest, SmallGroupsDamageTheirMembersLargeOnesTheirBounds) {
  std::vector<WORD> three;
  for (int i = 0; i < 3; ++i) three.push_back(shape({SHORT(i * 100), 0, SHORT(i * 100 + 50), 50}, GOF_TRANSPARENT));
  WORD small = group({0, 0, 250, 50}, three);
  IMDAMAGEOBJECT(client_, 1, -1, at(small));
  EXPECT_TRUE(damaged(1, 1, 25, 25));
  EXPECT_TRUE(damaged(1, 1, 225, 25));
  // The members cover 0 to 50, 100 to 150 and 200 to 250, so 75 would be hit only if the group's
  // bounds had been damaged.
  EXPECT_FALSE(damaged(1, 1, 75, 25));  // between members

  IMCLEARDAMAGE(client_, 1);
  std::vector<WORD> forty;
  for (int i = 0; i < 40; ++i) forty.push_back(shape({SHORT(i * 35), 500, SHORT(i * 35 + 30), 530}, GOF_TRANSPARENT));
  WORD big = group({0, 500, 1400, 600}, forty);
  IMDAMAGEOBJECT(client_, 1, -1, at(big));
  EXPECT_TRUE(damaged(1, 1, 12, 550));  // inside the group, outside every member
  // The area came from the group's bounds, yet the members must still be marked for redraw, down
  // to the last.
  EXPECT_TRUE(ql::render::GraphicObjectView::of(at(forty[39])).flag(GOF_REDRAW));

  // The counted form damages the first 32 members and only flags the rest.
  IMCLEARDAMAGE(client_, 1);
  // The call before has set this flag. It is taken off so that the check below proves the counted
  // form sets it again.
  ql::render::GraphicObjectView::of(at(forty[39])).setFlag(GOF_REDRAW, false);
  IMDAMAGEOBJECTEX(client_, 1, -1, 0, at(big));
  EXPECT_TRUE(damaged(1, 1, 15, 515));
  EXPECT_FALSE(damaged(1, 1, 12, 550));
  // Member 39 lies at 1365 to 1395 and is past the limit; the last one damaged is member 31, at
  // 1085 to 1115.
  EXPECT_FALSE(damaged(1, 1, 39 * 35 + 15, 515));
  EXPECT_TRUE(ql::render::GraphicObjectView::of(at(forty[39])).flag(GOF_REDRAW));
}

// The layer's own object list, read from the segment as a book stores it.
TEST_F(ObjectDamageTest, DrawListsReadTheLayerObjectList) {
  WORD plain = shape({0, 0, 10, 10});
  WORD hidden = shape({0, 0, 10, 10});
  ql::render::GraphicObjectView::of(at(hidden)).setFlag(GOF_VISIBLE, false);
  WORD direct = shape({0, 0, 10, 10}, GOF_DIRECT);
  WORD m1 = shape({0, 0, 10, 10}, GOF_DIRECT), m2 = shape({0, 0, 10, 10});
  WORD g = group({0, 0, 10, 10}, {m1, m2});
  std::vector<WORD> order{plain, hidden, g, direct};
  CDBSTATUS st = 0;
  auto* list = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(LAYEROBJLIST_SIZE + 2, 6)));
  auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg_, MAKELONG(static_cast<WORD>(order.size() * 2 + 2), 0)));
  ASSERT_TRUE(list && arr);
  for (size_t i = 0; i < order.size(); ++i) ql::store16(arr + 2 * i, order[i]);
  ql::store16(list, static_cast<WORD>(order.size()));
  // The word at 2 is the number of objects in drawing order and the word at 12 the handle of their
  // array. The page leads to the list through LAYER_LISTHANDLE, so that is linked last.
  ql::store16(list + 2, static_cast<WORD>(order.size()));
  ql::store16(list + 12, LOWORD(OBJOPTOOH(&st, arr)));
  ql::store16(seg_ + LAYER_LISTHANDLE, LOWORD(OBJOPTOOH(&st, list)));

  std::vector<IMDRAWOBJECT> objs;
  ASSERT_TRUE(ql::render::layerObjectsOf(&st, seg_, &objs));
  // The hidden object is still among the four: reading the layer does not filter, and leaving it
  // out is up to IMBUILDDRAWLIST.
  ASSERT_EQ(objs.size(), 4u);
  EXPECT_EQ(objs[2].type, 11);
  ASSERT_EQ(objs[2].members.size(), 2u);
  EXPECT_EQ(objs[2].members[0].offset, m1);

  // A static copy of the pointer, because a lambda used as a plain function pointer cannot capture
  // seg_.
  static uint8_t* s_seg;
  s_seg = seg_;
  ql::render::DisplayServices sv = ql::render::displayServices();
  sv.layerObjects = [](CDBSTATUS* status, WORD, OBJID layer, BOOL, std::vector<IMDRAWOBJECT>* out) -> BOOL {
    if (layer == kPage) return ql::render::layerObjectsOf(status, s_seg, out);
    out->clear();
    return TRUE;
  };
  ql::render::setDisplayServices(sv);
  IMVIEW* v = clientRec(client_)->view;
  ASSERT_TRUE(IMBUILDDRAWLIST(&st, v));
  // The image level takes plain and m2, the direct level m1 and direct, each in drawing order. The
  // background is empty here, so level 1 starts at 0 and level 3 at 2.
  EXPECT_EQ(v->drawList, (std::vector<WORD>{plain, m2, m1, direct}));
  EXPECT_EQ(v->iLevelStart[1], 0);
  EXPECT_EQ(v->iLevelStart[3], 2);
}

// The layer object list reaches the display through its services.
TEST_F(ObjectDamageTest, LayerListHooksDamageTheClientsObjects) {
  WORD opaque = shape({100, 100, 200, 200});
  WORD inner = shape({300, 300, 400, 400}, GOF_TRANSPARENT);
  WORD g = group({300, 300, 400, 400}, {inner});
  // group() lists the member but does not set its parent, and the lookups below climb by that
  // word.
  ql::store16(at(inner) + ql::render::head::kParent, g);
  EXPECT_EQ(ql::render::layerOfObject(at(opaque)), 1);
  EXPECT_EQ(ql::render::layerOfObject(at(inner)), 1);  // through its group
  int layer = -1;
  EXPECT_EQ(ql::render::owningLayer(at(inner), &layer), seg_);
  ql::store::LayerListServices before = ql::store::layerListServices();
  ql::store::LayerServices layerBefore = ql::store::layerServices();
  // Emptied first, so that a hook found afterwards must have been put there by IMINSTALLDISPLAY.
  ql::store::setLayerListServices({});
  IMINSTALLDISPLAY();
  const ql::store::LayerListServices& s = ql::store::layerListServices();
  ASSERT_NE(s.damageObject, nullptr);
  // These hooks take the client's state where the display's own functions take its handle.
  s.damageObject(ownState(client_), at(opaque));
  EXPECT_TRUE(damaged(1, 2, 150, 150));
  s.invalidateObject(ownState(client_), at(inner));
  EXPECT_TRUE(damaged(1, 1, 350, 350));
  IMVIEW* v = clientRec(client_)->view;
  // Cleared by hand so that the stale mark checked next can come only from layerChanged.
  v->fDrawListStale = 0;
  s.layerChanged(ownState(client_), 1);
  EXPECT_EQ(v->fDrawListStale, 1);
  ql::store::setLayerListServices(before);
  ql::store::setLayerServices(layerBefore);
}

}  // namespace
