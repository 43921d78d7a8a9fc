// The text engine keeps the focused field and the owners of line tables by
// address: a page rebuilt at a save moves them, and they follow.
#include <gtest/gtest.h>

#include "render/tests/rebuild_fixture.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/lines.h"

namespace {

using ql::render::GraphicObjectView;
using rebuildtest::RebuildTest;

TEST_F(RebuildTest, TheTextEngineFollowsAFieldThatASaveMoved) {
  CDBHANDLE c = newBook("text.qln");
  BYTE* page = lockPage(c);
  const std::vector<OBJID> gone = makeDoomed(page, 60);
  CDBSTATUS st = 0;
  RECT r{100, 100, 2000, 1000};
  const WORD field = GRAPHICCREATE(&st, page, 10, &r);
  ASSERT_NE(field, 0) << int(st);
  BYTE* rec = ql::store::segmentBase(page) + field;
  const OBJID id = GraphicObjectView::of(rec).id();
  ASSERT_TRUE(deleteAll(page, gone));
  ASSERT_TRUE(FLDSELECT(&st, rec, TRUE)) << int(st);
  ASSERT_TRUE(FLDREPLACETEXT(0, ql::text::current().wTextLength, "hello world", 11));
  ASSERT_TRUE(ql::text::layoutToEnd());
  FLDRELEASE();
  const HGLOBAL lines = ql::load16(rec + ql::text::fld::kLines);
  ASSERT_NE(lines, 0);
  ASSERT_TRUE(ql::text::lineTableOf(lines, rec));
  ql::text::setFocusField(rec);
  OBJUNLOCK(&st, page);  // the page's drawing resources (the line table) stay, as while it is shown
  ASSERT_TRUE(save(c));
  page = lockPage(c);
  const WORD now = memberOf(page, id);
  ASSERT_NE(now, 0);
  EXPECT_NE(now, field) << "the field moved to the front";
  BYTE* moved = ql::store::segmentBase(page) + now;
  EXPECT_EQ(ql::text::focusField(), moved);
  EXPECT_EQ(ql::load16(moved + ql::text::fld::kLines), lines);
  EXPECT_TRUE(ql::text::lineTableOf(lines, moved)) << "its line table is still its own";
  ql::text::setFocusField(nullptr);
  unlockPage(page);
}

}  // namespace
