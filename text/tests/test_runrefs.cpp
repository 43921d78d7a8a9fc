// Run lookups by kind, whole runs filled at once, and the hotwords of a
// text registered with and released from their owner's member table.
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/members.h"
#include "text/fieldclass.h"
#include "text/hotwords.h"
#include "text/runrefs.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

// Checks the runs of the field text that is currently selected: finding the run at a position,
// filling a run in one call, and taking hotwords out of their owner's member table and putting
// them back. The run calls take no field argument; they work on the selected text, which fill
// leaves selected. A test therefore releases one field before it turns to another.
class RunRefTest : public FieldTest {};

TEST_F(RunRefTest, RunLookupsTellTheirKind) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "aaabbbccc");
  ASSERT_TRUE(FLDSPLITRUNSAT(3, 6));  // runs 0-2, 3-5, 6-8
  ASSERT_TRUE(FLDSETRUNSTYLE(1, style("Arial", 14)));
  ASSERT_EQ(FLDRUNCOUNT(), 3);
  struct Case {
    WORD position;
    BYTE kind;
    int before, after;
  };
  // A side without a run is -1, and inside a run both sides name that run. Position 3 is where run
  // 0 ends and run 1 starts, so it gives 0 and 1. Position 200 lies past the nine characters and
  // answers like 9, the end.
  const Case cases[] = {
      {0, RUNKIND_START, -1, 0}, {1, RUNKIND_INSIDE, 0, 0},  {3, RUNKIND_BETWEEN, 0, 1}, {4, RUNKIND_INSIDE, 1, 1},
      {6, RUNKIND_BETWEEN, 1, 2}, {8, RUNKIND_INSIDE, 2, 2}, {9, RUNKIND_END, 2, -1},    {200, RUNKIND_END, 2, -1},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(FLDFINDRUN(k.position), k.kind) << k.position;
    EXPECT_EQ(lastRunLookup().before, k.before) << k.position;
    EXPECT_EQ(lastRunLookup().after, k.after) << k.position;
  }
  // An empty text is the start whatever the position.
  FLDRELEASE();
  // There is no fill for this field, so the test selects it itself.
  uint8_t* g = makeField(RECT{0, 4000, 3000, 5000});
  CDBSTATUS st = 0;
  ASSERT_TRUE(FLDSELECT(&st, g, TRUE));
  EXPECT_EQ(FLDFINDRUN(5), RUNKIND_START);
}

TEST_F(RunRefTest, AWholeRunIsFilledAtOnceAndTheImplicitOneNeedsNoTable) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  fill(f, "plain text");
  EXPECT_TRUE(FLDSETRUN(0, 0, kDefaultStyleHandle, 0, 0, 0));
  EXPECT_EQ(current().lpRuns, nullptr) << "the implicit run made no table";
  // FLDSETRUN fills only a run that exists, so run 1 is inserted first; the call for run 5 at the
  // end is refused.
  ASSERT_TRUE(FLDINSERTRUNS(1, 1));
  // The colour counts because run::kColor is passed with it; run 0, set with no flags, reports
  // none.
  ASSERT_TRUE(FLDSETRUN(1, 6, kDefaultStyleHandle, 0, run::kColor, RGB(0, 0, 255)));
  EXPECT_EQ(FLDRUNSTART(1), 6);
  EXPECT_TRUE(FLDRUNHASCOLOR(1));
  EXPECT_EQ(FLDRUNCOLOR(1), RGB(0, 0, 255));
  EXPECT_FALSE(FLDRUNHASCOLOR(0));
  EXPECT_FALSE(FLDSETRUN(5, 8, kDefaultStyleHandle, 0, 0, 0)) << "no such run";
}

TEST_F(RunRefTest, TheHotwordsOfATextAreReleasedAndRegisteredAgain) {
  // A page made as the store makes them: a layer with its member table.
  CDBSTATUS st = 0;
  const Layers made = newBackgroundAndPages(1);
  ASSERT_EQ(made.pages.size(), 1u);
  uint8_t* page = made.pages[0];
  ASSERT_NE(ql::store::memberTableOf(page), nullptr);
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500}, 1, kTypeField, page);
  fill(f, "one two three two");
  // The arguments are start and length: 8 and 5 cover the word three, characters 8 to 12.
  const DWORD one = FLDMAKEHOTWORD(0, 3), three = FLDMAKEHOTWORD(8, 5);
  ASSERT_NE(one, 0u);
  ASSERT_NE(three, 0u);
  // The owner is looked up anew at each call, so the field must still be selected when this runs.
  auto registered = [&](DWORD id) { return CDBFINDMEMBER(id, ql::store::memberTableOf(current().lpOwner)) != 0; };
  ASSERT_TRUE(registered(one));
  ASSERT_TRUE(registered(three));
  // Counted once both hotwords exist, so taking them out must lower it by exactly two and putting
  // them back must restore it.
  const WORD members = CDBMEMBERCOUNT(current().lpOwner);
  // FALSE takes the text's hotwords out of the table and TRUE enters them again under the same
  // ids.
  ASSERT_TRUE(FLDLINKRUNREFS(&st, current().hTextRec, FALSE));
  EXPECT_FALSE(registered(one));
  EXPECT_FALSE(registered(three));
  EXPECT_EQ(CDBMEMBERCOUNT(current().lpOwner), members - 2);
  ASSERT_TRUE(FLDLINKRUNREFS(&st, current().hTextRec, TRUE));
  EXPECT_TRUE(registered(one));
  EXPECT_TRUE(registered(three));
  EXPECT_EQ(CDBMEMBERCOUNT(current().lpOwner), members);
  // A handle that names no text record is refused.
  EXPECT_FALSE(FLDLINKRUNREFS(&st, 0xFFF0, TRUE));
  EXPECT_EQ(st, CDBSTATUS_DAMAGED);
  FLDRELEASE();
  OBJUNLOCK(&st, page);
}

}  // namespace
