// Objects made and deleted on a page and in groups, saved and read back.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "render/classes.h"
#include "render/create.h"
#include "render/display.h"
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

namespace {

using ql::render::GraphicObjectView;
namespace head = ql::render::head;

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// A book made through a client, whose first page is kept locked; saved and
// opened again on demand.
class CreateTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    GRAPHICREGISTERCLASSES();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    ASSERT_EQ(st, 0);
    client_ = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    ASSERT_NE(client_, 0) << int(st);
    ASSERT_TRUE(CDBFILENEW(&st, client_, 9600, 7200)) << int(st);
    lockPage();
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    unlockPage();
    CDBFILECLOSE(&st, client_, TRUE);
    CDBDESTROYINSTANCE(&st, client_);
    StoreTest::TearDown();
  }
  CDBBOOKENTRY& entry() {
    CDBSTATUS st = 0;
    CDBSELECTCLIENT(&st, client_, 1);
    return *ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBookEntry);
  }
  void lockPage() {
    CDBSTATUS st = 0;
    BYTE e[CHUNK_ENTRY];
    ASSERT_TRUE(ql::store::layerEntry(&st, entry().lpBook, true, 0, e)) << int(st);
    page_ = static_cast<BYTE*>(OBJLOCK(&st, entry().hObjFile, ql::load32(e + 8)));
    ASSERT_NE(page_, nullptr) << int(st);
    base_ = page_ - LOWORD(OBJOPTOOH(&st, page_));
  }
  // The pens and brushes the page's objects took go back with the page: the
  // caches are shared by every test of the process.
  void unlockPage() {
    CDBSTATUS st = 0;
    if (page_) {
      OBJRELEASEGDI(page_, 0);
      OBJUNLOCK(&st, page_);
    }
    page_ = nullptr;
  }
  void saveAndReopen() {
    CDBSTATUS st = 0;
    unlockPage();
    const std::string p = path("made.qln");
    ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, p.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
    ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE)) << int(st);
    ASSERT_TRUE(CDBFILEOPEN(&st, client_, p.c_str())) << int(st);
    lockPage();
  }
  WORD create(void* container, WORD type, RECT r, CDBSTATUS* st = nullptr) {
    CDBSTATUS local = 0;
    WORD off = GRAPHICCREATE(st ? st : &local, container, type, &r);
    if (!st) {
      EXPECT_NE(off, 0) << "type " << type << " status " << int(local);
    }
    return off;
  }
  BYTE* at(WORD off) { return base_ + off; }
  GraphicObjectView view(WORD off) { return GraphicObjectView::of(at(off)); }
  // The layer's drawing order.
  std::vector<WORD> order() {
    BYTE* list = ql::store::layerListOf(page_);
    std::vector<WORD> out;
    const WORD n = ql::load16(list + 2);
    for (WORD i = 0; i < n; ++i) out.push_back(ql::load16(base_ + ql::load16(list + 12) + 2 * i));
    return out;
  }
  std::vector<WORD> members(WORD group) {
    std::vector<WORD> out;
    GraphicObjectView g = view(group);
    for (WORD i = 0; i < g.word(GROUP_COUNT).value_or(0); ++i)
      out.push_back(ql::load16(at(g.word(GROUP_MEMBERS).value_or(0)) + i * GROUPENTRY_SIZE));
    return out;
  }
  // The member that the page's member table finds under an id (0 none).
  WORD memberOf(OBJID id) {
    CDBSTATUS st = 0;
    return static_cast<WORD>(OBJMSGNEAR(&st, page_, GOMSG_FINDOBJECT, 1, static_cast<OBJARG>(id)));
  }
  DWORD set(WORD off, WORD id, OBJARG a) {
    CDBSTATUS st = 0;
    DWORD r = OBJEXPORTMSGNEAR(&st, at(off), id, a, 0, OBJMODE_SET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    EXPECT_EQ(st, 0) << "property " << id;
    return r;
  }
  bool isObject(WORD off) {
    CDBSTATUS st = 0;
    return OBJNEARSIZE(&st, page_, off) != 0;
  }
  CDBHANDLE client_ = 0;
  BYTE* page_ = nullptr;
  BYTE* base_ = nullptr;
};

bool sameRect(const RECT& a, const RECT& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Every drawn class that has its procedures: a record of its size, ids from 1
// in order of making, normalised bounds, the page as owner, the last place
// of the drawing order, and everything back after a save.
TEST_F(CreateTest, ObjectsGetIdsBoundsAndTheirPlaceAndKeepThemThroughASave) {
  const WORD types[] = {8, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 25};
  const WORD pageOff = static_cast<WORD>(page_ - base_);
  std::vector<WORD> made;
  for (WORD t : types) {
    const SHORT k = static_cast<SHORT>(made.size() * 100);
    // Corners given the wrong way round.
    WORD off = create(page_, t, RECT{SHORT(900 + k), SHORT(800 + k), SHORT(100 + k), SHORT(50 + k)});
    ASSERT_NE(off, 0);
    made.push_back(off);
    GraphicObjectView v = view(off);
    EXPECT_EQ(v.type(), t);
    EXPECT_GE(v.room(), ql::render::graphicClassRow(t)->size);
    EXPECT_EQ(v.id(), made.size()) << "ids count from 1";
    EXPECT_EQ(v.parent(), pageOff);
    EXPECT_TRUE(sameRect(*v.bounds(), RECT{SHORT(100 + k), SHORT(50 + k), SHORT(900 + k), SHORT(800 + k)}));
    EXPECT_EQ(memberOf(v.id()), off);
  }
  EXPECT_EQ(order(), made);
  // Colours through the class setter, then the book is saved and read back.
  for (size_t i = 0; i < made.size(); ++i) set(made[i], GOPROP_RGBFILL, static_cast<OBJARG>(0x000010 * (i + 1)));
  // Every byte of each record (but its run-time slots and handles) and its
  // vertices, as the class made them, must come back.
  auto stored = [&](WORD off) {
    GraphicObjectView v = view(off);
    std::vector<BYTE> bytes(v.data(), v.data() + v.room());
    const GRAPHICCLASSROW* row = ql::render::graphicClassRow(v.type());
    // Pen and brush slots are run-time words; the vertex array is a near
    // handle, which a rebuild of the page may move (the vertices are
    // compared below).
    for (BYTE slot : {row->penSlot, row->brushSlot, row->vertexArray})
      if (slot) bytes[slot] = bytes[slot + 1] = 0;
    return bytes;
  };
  std::vector<std::vector<BYTE>> before;
  std::vector<std::optional<std::vector<POINT>>> verticesBefore;
  for (WORD off : made) {
    before.push_back(stored(off));
    verticesBefore.push_back(ql::render::readVertices(view(off)));
  }
  saveAndReopen();
  // A save may rebuild the page: objects are found again by their ids.
  for (size_t i = 0; i < made.size(); ++i) made[i] = memberOf(static_cast<OBJID>(i + 1));
  ASSERT_EQ(order(), made) << "the drawing order is stored";
  for (size_t i = 0; i < made.size(); ++i) {
    GraphicObjectView v = view(made[i]);
    const SHORT k = static_cast<SHORT>(i * 100);
    EXPECT_EQ(v.type(), types[i]);
    EXPECT_EQ(v.id(), i + 1);
    EXPECT_EQ(v.fill(), 0x000010u * (i + 1));
    EXPECT_TRUE(sameRect(*v.bounds(), RECT{SHORT(100 + k), SHORT(50 + k), SHORT(900 + k), SHORT(800 + k)}));
    EXPECT_EQ(memberOf(v.id()), made[i]);
    EXPECT_EQ(stored(made[i]), before[i]) << "type " << types[i];
    const auto vertices = ql::render::readVertices(v);
    ASSERT_EQ(vertices.has_value(), verticesBefore[i].has_value());
    if (vertices) {
      ASSERT_EQ(vertices->size(), verticesBefore[i]->size()) << "type " << types[i];
      for (size_t j = 0; j < vertices->size(); ++j) {
        EXPECT_EQ((*vertices)[j].x, (*verticesBefore[i])[j].x);
        EXPECT_EQ((*vertices)[j].y, (*verticesBefore[i])[j].y);
      }
    }
  }
  // The id counter was stored too: the next object goes on counting.
  WORD next = create(page_, 8, RECT{0, 0, 10, 10});
  EXPECT_EQ(view(next).id(), made.size() + 1);
}

TEST_F(CreateTest, GroupsHoldTheirMembersAndTakeTheirBounds) {
  WORD outer = create(page_, OBJTYPE_GROUP, RECT{0, 0, 0, 0});
  EXPECT_EQ(members(outer), std::vector<WORD>{});
  WORD a = create(at(outer), 8, RECT{100, 100, 300, 300});
  WORD inner = create(at(outer), OBJTYPE_GROUP, RECT{0, 0, 0, 0});
  WORD b = create(at(inner), 12, RECT{500, 50, 700, 900});
  EXPECT_EQ(order(), std::vector<WORD>{outer}) << "members are not in the drawing order";
  EXPECT_EQ(members(outer), (std::vector<WORD>{a, inner}));
  EXPECT_EQ(members(inner), std::vector<WORD>{b});
  EXPECT_EQ(view(a).parent(), outer);
  EXPECT_EQ(view(b).parent(), inner);
  EXPECT_TRUE(sameRect(*view(inner).bounds(), RECT{500, 50, 700, 900}));
  EXPECT_TRUE(sameRect(*view(outer).bounds(), RECT{100, 50, 700, 900})) << "the inner group's change reaches the outer";
  // The member entries keep each member's bounds.
  const BYTE* entryB = at(view(outer).word(GROUP_MEMBERS).value_or(0)) + GROUPENTRY_SIZE;
  EXPECT_EQ(ql::load16(entryB), inner);
  EXPECT_EQ(static_cast<SHORT>(ql::load16(entryB + 8)), 900);
  EXPECT_EQ(memberOf(view(b).id()), b) << "members are found in the layer's member table";

  saveAndReopen();
  EXPECT_EQ(members(outer), (std::vector<WORD>{a, inner}));
  EXPECT_EQ(members(inner), std::vector<WORD>{b});
  EXPECT_TRUE(sameRect(*view(outer).bounds(), RECT{100, 50, 700, 900}));

  // A member deleted: the groups shrink to what is left.
  const OBJID bId = view(b).id();
  CDBSTATUS st = 0;
  ASSERT_TRUE(GRAPHICDELETE(&st, at(b))) << int(st);
  EXPECT_FALSE(isObject(b));
  EXPECT_EQ(members(inner), std::vector<WORD>{});
  EXPECT_EQ(memberOf(bId), 0) << "the deleted member left the member table";
  // The empty inner group keeps its bounds; the outer spans both members.
  EXPECT_TRUE(sameRect(*view(outer).bounds(), RECT{100, 50, 700, 900}));
  ASSERT_TRUE(GRAPHICDELETE(&st, at(inner))) << int(st);
  EXPECT_TRUE(sameRect(*view(outer).bounds(), RECT{100, 100, 300, 300}));
}

TEST_F(CreateTest, DeletingUnlistsFreesAndTakesGroupMembersAlong) {
  WORD first = create(page_, 8, RECT{0, 0, 100, 100});
  WORD middle = create(page_, 12, RECT{0, 0, 100, 100});
  WORD last = create(page_, 14, RECT{0, 0, 100, 100});
  WORD group = create(page_, OBJTYPE_GROUP, RECT{0, 0, 0, 0});
  WORD m1 = create(at(group), 8, RECT{10, 10, 20, 20});
  WORD m2 = create(at(group), 12, RECT{30, 30, 40, 40});
  const OBJID middleId = view(middle).id(), m1Id = view(m1).id(), m2Id = view(m2).id();
  CDBSTATUS st = 0;
  ASSERT_TRUE(GRAPHICDELETE(&st, at(middle))) << int(st);
  EXPECT_EQ(order(), (std::vector<WORD>{first, last, group}));
  EXPECT_FALSE(isObject(middle));
  EXPECT_EQ(memberOf(middleId), 0);
  ASSERT_TRUE(GRAPHICDELETE(&st, at(group))) << int(st);
  EXPECT_EQ(order(), (std::vector<WORD>{first, last}));
  EXPECT_FALSE(isObject(m1));
  EXPECT_FALSE(isObject(m2));
  EXPECT_EQ(memberOf(m1Id), 0);
  EXPECT_EQ(memberOf(m2Id), 0);
  saveAndReopen();
  first = memberOf(1);
  last = memberOf(3);
  ASSERT_NE(first, 0);
  ASSERT_NE(last, 0);
  EXPECT_EQ(order(), (std::vector<WORD>{first, last}));
  EXPECT_EQ(view(first).type(), 8);
  EXPECT_EQ(view(last).type(), 14);
}

TEST_F(CreateTest, WhatCannotBeMadeOrDeletedIsRefused) {
  WORD rect = create(page_, 8, RECT{0, 0, 10, 10});
  struct Case {
    const char* what;
    void* container;
    WORD type;
    CDBSTATUS status;
  };
  const Case cases[] = {
      {"a rectangle holds no objects", at(rect), 8, 54},
      {"no container", nullptr, 8, 54},
      {"type 0", page_, 0, 54},
      {"a page is no drawn object", page_, OBJTYPE_PAGE, 54},
      {"a type past the table", page_, 99, 54},
      {"the empty rows", page_, 30, 54},
  };
  const std::vector<WORD> before = order();
  for (const Case& c : cases) {
    CDBSTATUS st = 0;
    RECT r{0, 0, 10, 10};
    EXPECT_EQ(GRAPHICCREATE(&st, c.container, c.type, &r), 0) << c.what;
    EXPECT_EQ(st, c.status) << c.what;
  }
  EXPECT_EQ(order(), before) << "nothing was listed";
  CDBSTATUS st = 0;
  RECT r{0, 0, 10, 10};
  EXPECT_EQ(view(create(page_, 8, r)).id(), 2u) << "refusals take no id";
  EXPECT_FALSE(GRAPHICDELETE(&st, page_));
  EXPECT_EQ(st, 54);
  EXPECT_FALSE(GRAPHICDELETE(&st, nullptr));
  EXPECT_EQ(st, 54);
  // Groups lie at most 16 deep; shapes still go into the deepest.
  WORD g = create(page_, OBJTYPE_GROUP, r);
  for (int depth = 2; depth <= GROUP_MAXDEPTH; ++depth) g = create(at(g), OBJTYPE_GROUP, r);
  EXPECT_EQ(GRAPHICCREATE(&st, at(g), OBJTYPE_GROUP, &r), 0);
  EXPECT_EQ(st, 106);
  EXPECT_NE(create(at(g), 8, r), 0);
}

// Records come from books: a layer without its object list, and groups
// whose member arrays name the group itself, a store record or a group
// that holds them, are refused or passed over, never followed round.
TEST_F(CreateTest, DamagedLayersAndGroupsAreNeverFollowedRound) {
  RECT r{0, 0, 100, 100};
  CDBSTATUS st = 0;
  const WORD list = ql::load16(page_ + LAYER_LISTHANDLE);
  ql::store16(page_ + LAYER_LISTHANDLE, 0);
  EXPECT_EQ(GRAPHICCREATE(&st, page_, 8, &r), 0);
  EXPECT_EQ(st, 116) << "a layer whose list is gone";
  ql::store16(page_ + LAYER_LISTHANDLE, list);

  WORD outer = create(page_, OBJTYPE_GROUP, r);
  WORD inner = create(at(outer), OBJTYPE_GROUP, r);
  WORD shape = create(at(inner), 8, r);
  // The inner group's array names itself, the layer's list record and the
  // outer group, which is made to look like its member.
  BYTE* arr = at(view(inner).word(GROUP_MEMBERS).value_or(0));
  ASSERT_TRUE(view(inner).setWord(GROUP_COUNT, 1));
  {
    CDBSTATUS rs = 0;
    const WORD h = OBJREALLOCNEAR(&rs, at(inner), MAKELONG(4 * GROUPENTRY_SIZE + 2, view(inner).word(GROUP_MEMBERS).value_or(0)));
    ASSERT_NE(h, 0) << int(rs);
    view(inner).setWord(GROUP_MEMBERS, h);
    arr = at(h);
  }
  const WORD entries[] = {inner, list, outer, shape};
  for (int i = 0; i < 4; ++i) ql::store16(arr + i * GROUPENTRY_SIZE, entries[i]);
  view(inner).setWord(GROUP_COUNT, 4);
  view(outer).setWord(head::kParent, inner);  // a cycle of owners
  ASSERT_TRUE(GRAPHICDELETE(&st, at(inner))) << int(st);
  EXPECT_FALSE(isObject(inner));
  EXPECT_FALSE(isObject(shape)) << "the one true member went with its group";
  EXPECT_FALSE(isObject(outer)) << "the outer group was made to look like a member";
  EXPECT_EQ(order(), std::vector<WORD>{}) << "the drawing order no longer names it";
  EXPECT_TRUE(isObject(list)) << "a store record named as a member is left alone";
  EXPECT_NE(ql::store::layerListOf(page_), nullptr);
  EXPECT_FALSE(GRAPHICDELETE(&st, base_ + list)) << "a store record is no drawn object";
  EXPECT_EQ(st, 54);
}

// A client that shows the page sees the new object's area damaged.
TEST_F(CreateTest, ANewObjectDamagesItsAreaInTheClientShowingThePage) {
  ql::store::LayerServices layerBefore = ql::store::layerServices();
  ql::store::LayerListServices listBefore = ql::store::layerListServices();
  IMINSTALLDISPLAY();
  // The list's own redraw of the whole layer is left out, so that what is
  // damaged is the object's area alone.
  ql::store::LayerListServices quiet = ql::store::layerListServices();
  quiet.redrawViews = nullptr;
  quiet.refreshLayerViews = nullptr;
  quiet.damageRemoved = nullptr;
  ql::store::setLayerListServices(quiet);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
  for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(client_, level);
  WORD off = create(page_, 8, RECT{1500, 1500, 3000, 3000});
  EXPECT_EQ(IMCLIENTOFOBJECT(at(off)), client_);
  EXPECT_TRUE(IMLEVELHASDAMAGE(client_, 1));
  RECT inside{};
  RECT probe{1600, 1600, 1700, 1700};
  EXPECT_TRUE(IMRECTINDAMAGE(client_, 1, &inside, &probe) || IMRECTINUPDATE(client_, 1, &inside, &probe));
  RECT away{6000, 6000, 6100, 6100};
  EXPECT_FALSE(IMRECTINDAMAGE(client_, 1, &inside, &away) || IMRECTINUPDATE(client_, 1, &inside, &away));
  for (int level = 0; level < IM_LEVELS; ++level) IMCLEARDAMAGE(client_, level);
  ASSERT_TRUE(GRAPHICDELETE(&st, at(off))) << int(st);
  EXPECT_TRUE(IMRECTINDAMAGE(client_, 1, &inside, &probe) || IMRECTINUPDATE(client_, 1, &inside, &probe))
      << "a deleted object's area is drawn again";
  EXPECT_FALSE(IMRECTINDAMAGE(client_, 1, &inside, &away) || IMRECTINUPDATE(client_, 1, &inside, &away));
  CDBVIEWNONE(&st, client_);
  ql::render::resetDisplayForTesting();
  ql::store::setLayerServices(layerBefore);
  ql::store::setLayerListServices(listBefore);
}

}  // namespace
