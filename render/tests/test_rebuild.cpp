// Pages rebuilt at a save: a book whose objects were made and deleted many
// times shrinks back to the size of one that only ever held the survivors,
// and everything that names a moved object still finds it.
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
#include "render/display.h"
#include "render/undo.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/named.h"
#include "store/arena.h"
#include "store/pagelist.h"
#include "store/rebuild.h"
#include "render/tests/rebuild_fixture.h"
#include "store/tests/store_fixture.h"
#include "store/objref.h"

namespace {

using ql::render::GraphicObjectView;
using rebuildtest::RebuildTest;

constexpr int kRounds = 40, kPerRound = 250;  // 10,000 objects made and deleted

struct Survivor {
  OBJID id;
  WORD type;
  std::string name;
};

// What a survivor reads back as: its type, its name, its place in the order.
void expectSurvivors(BYTE* page, const std::vector<Survivor>& want) {
  const std::vector<WORD> drawn = RebuildTest::order(page);
  ASSERT_EQ(drawn.size(), want.size());
  BYTE* base = ql::store::segmentBase(page);
  for (size_t i = 0; i < want.size(); ++i) {
    const WORD off = RebuildTest::memberOf(page, want[i].id);
    ASSERT_NE(off, 0) << "survivor " << i;
    EXPECT_EQ(drawn[i], off) << "survivor " << i << " keeps its place in the drawing order";
    GraphicObjectView v = GraphicObjectView::of(base + off);
    EXPECT_EQ(v.type(), want[i].type);
    EXPECT_EQ(v.id(), want[i].id);
    const WORD name = ql::load16(base + off + 6);
    ASSERT_NE(name, 0);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(base + name)), want[i].name);
  }
}

TEST_F(RebuildTest, ABookOfTenThousandDeletedObjectsShrinksBackToItsSurvivorsAndReopensWhole) {
  const DWORD rebuiltBefore = ql::store::rebuiltSegments();
  CDBHANDLE churned = newBook("churned.qln");
  BYTE* page = lockPage(churned);
  std::vector<Survivor> survivors;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<OBJID> doomed;
    for (int i = 0; i < kPerRound; ++i) {
      const WORD off = make(page, i % 2 ? 8 : 12, SHORT(i), i % 3 ? nullptr : "doomed");
      ASSERT_NE(off, 0) << "round " << round << " object " << i << " arena " << ql::load16(ql::store::segmentBase(page) + 8);
      doomed.push_back(GraphicObjectView::of(ql::store::segmentBase(page) + off).id());
      // A survivor is made amid the ones that go, so it sits between holes.
      if (i == kPerRound / 2) {
        const std::string name = "keep" + std::to_string(round);
        const WORD k = make(page, 8, SHORT(round), name.c_str());
        survivors.push_back({GraphicObjectView::of(ql::store::segmentBase(page) + k).id(), 8, name});
      }
    }
    for (OBJID id : doomed) {
      CDBSTATUS st = 0;
      ASSERT_TRUE(GRAPHICDELETE(&st, ql::store::segmentBase(page) + memberOf(page, id))) << int(st);
    }
    // Arenas merge free blocks only forward between saves: each round is saved.
    {
      unlockPage(page);
      ASSERT_TRUE(save(churned));
      page = lockPage(churned);
    }
  }
  expectSurvivors(page, survivors);
  unlockPage(page);
  ASSERT_TRUE(save(churned));
  EXPECT_GT(ql::store::rebuiltSegments(), rebuiltBefore) << "the page was rebuilt";

  // A book that only ever held the survivors.
  CDBHANDLE plain = newBook("plain.qln");
  page = lockPage(plain);
  for (const Survivor& s : survivors) make(page, s.type, 0, s.name.c_str());
  unlockPage(page);
  ASSERT_TRUE(save(plain));

  const auto churnedSize = sizeOf("churned.qln"), plainSize = sizeOf("plain.qln");
  EXPECT_LE(churnedSize * 10, plainSize * 11) << churnedSize << " bytes against " << plainSize;

  // Opened again, the survivors are all there.
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILECLOSE(&st, churned, TRUE)) << int(st);
  ASSERT_TRUE(CDBFILEOPEN(&st, churned, path("churned.qln").c_str())) << int(st);
  page = lockPage(churned);
  expectSurvivors(page, survivors);
  unlockPage(page);
}

// A reference held across the save names the same object at its new place,
// and the client's selection follows it.
TEST_F(RebuildTest, ReferencesAndSelectionsFollowTheObjectsTheyName) {
  CDBHANDLE c = newBook("refs.qln");
  BYTE* page = lockPage(c);
  const std::vector<OBJID> gone = makeDoomed(page, 60);
  const WORD kept = make(page, 12, 7, "kept");
  const OBJID keptId = GraphicObjectView::of(ql::store::segmentBase(page) + kept).id();
  ASSERT_TRUE(deleteAll(page, gone));
  unlockPage(page);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0)) << int(st);
  CDBCLIENTSTATE* cs = ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState);
  const WORD layer = cs->hPageLayer;
  const DWORD ref = CDBCREATEGRAPHICREF(&st, 12, layer, CDBFIND_BYID, 0, static_cast<OBJARG>(keptId));
  ASSERT_NE(ref, CDBREF_NULL) << int(st);
  ASSERT_EQ(CDBREFGRAPHICHANDLE(ref), kept);
  // The client's selection names the object too.
  const WORD sel = ql::store::selectionListOf(ql::store::instanceOf(c)->hClientState);
  ASSERT_NE(sel, 0);
  {
    UINT old = PlatformSetDataSegment(0);
    auto* p = static_cast<BYTE*>(LocalLock(sel));
    ql::store16(p + 2, 1);
    ql::store16(p + 4, kept);
    LocalUnlock(sel);
    PlatformSetDataSegment(old);
  }

  ASSERT_TRUE(save(c));
  BYTE* shown = ql::store::layerOf(layer)->lpObject;
  const WORD now = memberOf(shown, keptId);
  ASSERT_NE(now, 0);
  EXPECT_NE(now, kept) << "the rebuild moved the object to the front";
  EXPECT_EQ(CDBREFGRAPHICHANDLE(ref), now);
  CDBREF* r = CDBRESOLVEREF(&st, ref);
  ASSERT_NE(r, nullptr) << int(st);
  EXPECT_EQ(GraphicObjectView::of(ql::store::segmentBase(shown) + r->wHandle).id(), keptId);
  {
    UINT old = PlatformSetDataSegment(0);
    auto* p = static_cast<BYTE*>(LocalLock(sel));
    EXPECT_EQ(ql::load16(p + 2), 1);
    EXPECT_EQ(ql::load16(p + 4), now);
    LocalUnlock(sel);
    PlatformSetDataSegment(old);
  }
  CDBDEREFVALUE(ref);
  CDBVIEWNONE(&st, c);
}

// A page rebuilt where it lies gives its segment a new generation: what
// was worked out from its objects at their old places is not kept.
TEST_F(RebuildTest, ASegmentRebuiltInPlaceTakesANewGeneration) {
  CDBHANDLE c = newBook("generation.qln");
  BYTE* page = lockPage(c);
  const std::vector<OBJID> gone = makeDoomed(page, 60);
  const WORD kept = make(page, 12, 7, "kept");
  const OBJID keptId = GraphicObjectView::of(ql::store::segmentBase(page) + kept).id();
  ASSERT_TRUE(deleteAll(page, gone));
  const BYTE* base = ql::store::segmentBase(page);
  const DWORD before = ql::store::segmentGeneration(page);
  const DWORD rebuilt = ql::store::rebuiltSegments();
  CDBSTATUS st = 0;
  OBJUNLOCK(&st, page);  // still loaded, as while it is shown
  ASSERT_TRUE(save(c));
  page = lockPage(c);
  ASSERT_EQ(ql::store::segmentBase(page), base) << "rebuilt where it lies";
  ASSERT_GT(ql::store::rebuiltSegments(), rebuilt);
  ASSERT_NE(memberOf(page, keptId), kept) << "the survivor moved";
  EXPECT_NE(ql::store::segmentGeneration(page), before);
  unlockPage(page);
}

// Objects that an undo log keeps out of their layer are reached by no handle
// of the layer: a save leaves such a segment as it is, and the undo still
// puts them back after it.
TEST_F(RebuildTest, ASaveKeepsThePageWhoseObjectsAnUndoLogHolds) {
  IMINSTALLDISPLAY();
  CDBHANDLE c = newBook("undo.qln");
  BYTE* page = lockPage(c);
  const std::vector<OBJID> gone = makeDoomed(page, 60);
  const WORD cut = make(page, 12, 7, "cut");
  const OBJID cutId = GraphicObjectView::of(ql::store::segmentBase(page) + cut).id();
  ASSERT_TRUE(deleteAll(page, gone));
  unlockPage(page);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBVIEWPAGE(&st, c, CDBNAV_FIRST, 0)) << int(st);
  BYTE* shown = ql::store::layerOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hPageLayer)->lpObject;
  ASSERT_TRUE(ql::render::undoRemoveObjects(&st, c, shown, {cut}, 11)) << int(st);
  ASSERT_EQ(memberOf(shown, cutId), 0) << "out of its layer";
  const DWORD rebuilt = ql::store::rebuiltSegments();
  ASSERT_TRUE(save(c));
  EXPECT_EQ(ql::store::rebuiltSegments(), rebuilt) << "the page was kept as it is";
  EXPECT_TRUE(CDBSENDUNDO(&st, c, UNDO_REPLAY)) << int(st);
  const WORD back = memberOf(shown, cutId);
  ASSERT_NE(back, 0);
  EXPECT_EQ(GraphicObjectView::of(ql::store::segmentBase(shown) + back).type(), 12);
  ql::render::resetUndoForTesting();
  CDBVIEWNONE(&st, c);
  ql::render::resetDisplayForTesting();
}


// Two objects whose handles name one named-value table (a book written by
// other hands may share one): the rebuild copies the table once and does not
// walk the copy again, whose entries already hold the new handles.
TEST_F(RebuildTest, ATableTwoObjectsShareIsCopiedOnceAndKeepsItsValues) {
  CDBHANDLE c = newBook("shared.qln");
  BYTE* page = lockPage(c);
  BYTE* base = ql::store::segmentBase(page);
  ASSERT_TRUE(deleteAll(page, makeDoomed(page, 30)));  // the survivors move
  const WORD a = make(page, 12, 3, "a"), b = make(page, 12, 9, "b");
  base = ql::store::segmentBase(page);
  constexpr WORD kNamedWord = 8;
  static const char kData[] = "shared value";
  NAMEDVALUEREQ r{};
  r.lpName = "Colour";
  r.lpData = const_cast<char*>(kData);
  r.cbData = sizeof kData;
  CDBSTATUS st = 0;
  const WORD table = CDBSETNAMEDVALUE(&st, page, 0, &r);
  ASSERT_NE(table, 0) << int(st);
  base = ql::store::segmentBase(page);
  ql::store16(base + a + kNamedWord, table);
  ql::store16(base + b + kNamedWord, table);

  const WORD arenaBytes = ql::store::arena::size(base);
  const DWORD memSize = ql::store::arena::kHead + arenaBytes;
  std::vector<BYTE> target(memSize, 0);
  std::memcpy(target.data(), base, ql::store::arena::kHead);
  ql::store::arena::init(target.data(), arenaBytes);
  BYTE e[CHUNK_ENTRY];
  ASSERT_TRUE(ql::store::layerEntry(&st, entry(c).lpBook, true, 0, e)) << int(st);
  const OBJID pageId = ql::load32(e + 8);
  ASSERT_EQ(OBJREBUILDSEG(&st, target.data(), entry(c).hObjFile, pageId, OT_PAGEOBJ, OBJREBUILD_COPY), 1) << int(st);
  ASSERT_TRUE(ql::store::arena::verify(target.data(), memSize));
  // Both copies name one table, and its value reads back from the copy.
  const BYTE* t = target.data();
  std::vector<WORD> named;
  for (WORD off : {a, b}) {
    const OBJID id = GraphicObjectView::of(base + off).id();
    // Find the copy of the object by its id in the target's drawing order.
    const WORD list = ql::load16(t + LOWORD(pageId) + 44);
    const WORD order = ql::load16(t + list + 12);
    for (WORD i = 0; i < ql::load16(t + list + 2); ++i) {
      const WORD o = ql::load16(t + order + 2 * i);
      if (ql::load32(t + o) == id) named.push_back(ql::load16(t + o + kNamedWord));
    }
  }
  ASSERT_EQ(named.size(), 2u);
  EXPECT_EQ(named[0], named[1]) << "one table for both";
  ASSERT_NE(named[0], 0);
  const WORD data = ql::load16(t + named[0] + 4 + 2);
  ASSERT_NE(data, 0);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(t + data + 2)), kData) << "the value's bytes came along";
  unlockPage(page);
}

}  // namespace
