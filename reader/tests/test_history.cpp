// Page numbers follow deletions, insertions and moves of pages.
#include <gtest/gtest.h>

#include "reader/history.h"

namespace {

using namespace ql::reader;

TEST(Renumber, MovingAPage) {
  // Page 3 moved to position 6, then page 6 moved back to 3.
  const DWORD before[] = {1, 2, 3, 4, 5, 6, 7, 8};
  const DWORD forward[] = {1, 2, 6, 3, 4, 5, 7, 8};
  const DWORD back[] = {1, 2, 4, 5, 6, 3, 7, 8};
  for (size_t i = 0; i < std::size(before); ++i) {
    EXPECT_EQ(renumberMoved(before[i], 3, 6), forward[i]) << before[i];
    EXPECT_EQ(renumberMoved(before[i], 6, 3), back[i]) << before[i];
    EXPECT_EQ(renumberMoved(renumberMoved(before[i], 3, 6), 6, 3), before[i]);
  }
}

TEST(Renumber, DeletingAndInserting) {
  struct Case {
    WORD kind;
    DWORD arg, cur, after;
  };
  const Case cases[] = {
      {RENUM_DELETED, 2, 5, 4},  // an earlier page went: one down
      {RENUM_DELETED, 7, 5, 5},  // a later one: unchanged
      {RENUM_DELETED, 5, 5, 5},  // the page itself keeps its number
      {RENUM_INSERTED, 5, 5, 6}, // inserted at the current page: one up
      {RENUM_INSERTED, 6, 5, 5},
      {RENUM_MULTI, MAKELONG(3, 4), 5, 9},
      {RENUM_MULTI, MAKELONG(6, 4), 5, 5},
      {RENUM_MOVED, MAKELONG(3, 6), 4, 3},
  };
  for (const Case& c : cases) {
    DWORD cur = c.cur;
    EXPECT_TRUE(renumberPage(c.kind, c.arg, &cur));
    EXPECT_EQ(cur, c.after) << "kind " << c.kind << " arg " << c.arg;
  }
  DWORD cur = 5;
  EXPECT_FALSE(renumberPage(9, 1, &cur));
  EXPECT_EQ(cur, 5u);
}

}  // namespace
