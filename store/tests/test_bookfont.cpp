// The font table of the current book.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "book_fixture.h"
#include "store/bookfont.h"

namespace {

using booktest::BookTest;

// Builds a description by its byte layout: the face in bytes 0 to 31, the size as a word at 32 and
// the style at 36. The array starts zeroed and at most 31 characters are copied, so the face
// always ends in a zero and two equal descriptions match byte for byte.
std::array<BYTE, FONTDESC_SIZE> desc(const char* face, SHORT size = 240, BYTE style = 0) {
  std::array<BYTE, FONTDESC_SIZE> d{};
  std::strncpy(reinterpret_cast<char*>(d.data()), face, 31);
  ql::store16(d.data() + 32, static_cast<WORD>(size));
  d[34] = 0x22;
  d[35] = 0;
  d[36] = style;
  return d;
}

// Font services that refuse one face and count what is locked.
std::string g_refuse;
int g_locked = 0;
// Returns 0 to refuse and otherwise a nonzero handle: the first lock after a reset gives 101. Each
// success raises the count that countingUnlock lowers, so 0 means all fonts were given back.
WORD refusingFind(const BYTE* d, DWORD) {
  if (g_refuse == reinterpret_cast<const char*>(d)) return 0;
  return static_cast<WORD>(++g_locked + 100);
}
void countingUnlock(WORD) { --g_locked; }

// Every test starts with a new, unsaved book that is selected as the current one. The selection
// matters because calls such as CDBADDBOOKFONT take no client and work on the current book.
class BookFontTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    client_ = newClient();
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILENEW(&st, client_, 0, 0)) << int(st);
    select(client_);
  }
  void TearDown() override {
    // Puts default services back, so that a refusing set does not carry over into the next test.
    ql::store::setFontServices(ql::store::FontServices{});
    BookTest::TearDown();
  }
  static void select(CDBHANDLE c) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBSELECTCLIENT(&st, c, 1)) << int(st);
  }
  static BYTE* book() { return static_cast<BYTE*>(ql::store::context().lpBook); }
  // The book holds the table as an offset from the start of its segment, with 0 for no table. The
  // low word of the book's own id is its offset there, so subtracting it finds the start: a book
  // at 32 with a table at 300 gives book - 32 + 300.
  static const BYTE* table() {
    WORD h = ql::load16(book() + BOOK_FONTTABLE_AT);
    CDBSTATUS st = 0;
    OBJID id = OBJOPTOOH(&st, book());
    return h ? book() - LOWORD(id) + h : nullptr;
  }
  // An entry is also a segment offset, and its use count is the 32-bit value right after the
  // description.
  static DWORD uses(WORD entry) {
    CDBSTATUS st = 0;
    OBJID id = OBJOPTOOH(&st, book());
    return ql::load32(book() - LOWORD(id) + entry + FONTDESC_SIZE);
  }
  WORD add(const std::array<BYTE, FONTDESC_SIZE>& d) {
    CDBSTATUS st = 0;
    WORD e = CDBADDBOOKFONT(&st, d.data());
    EXPECT_NE(e, 0) << int(st);
    return e;
  }
  CDBHANDLE client_ = 0;
};

TEST_F(BookFontTest, EqualDescriptionsShareOneEntry) {
  DWORD before = ql::store::standInFontLocks();
  EXPECT_EQ(table(), nullptr) << "a new book has no font table";
  WORD a = add(desc("Arial"));
  EXPECT_EQ(add(desc("ARIAL")), a) << "faces compare without regard to case";
  EXPECT_EQ(uses(a), 2u);
  EXPECT_EQ(CDBFINDBOOKFONT(desc("arial").data()), a);
  EXPECT_EQ(CDBFINDBOOKFONT(desc("Arial", 200).data()), 0);
  EXPECT_NE(CDBBOOKFONTHANDLE(a), 0);
  EXPECT_EQ(ql::store::standInFontLocks(), before + 1) << "one font made for the entry";
  BYTE copy[FONTDESC_SIZE];
  CDBCOPYBOOKFONT(a, copy);
  EXPECT_EQ(std::memcmp(copy, desc("Arial").data(), FONTDESC_SIZE), 0);
  // Two adds made two uses, so the first release must leave the entry in place.
  CDBRELEASEBOOKFONT(a);
  EXPECT_EQ(CDBBOOKFONTCOUNT(table()), 1);
  CDBRELEASEBOOKFONT(a);
  EXPECT_EQ(CDBBOOKFONTCOUNT(table()), 0) << "the entry goes at its last use";
  EXPECT_EQ(ql::store::standInFontLocks(), before) << "and its font once";
}

TEST_F(BookFontTest, TableGrowsOneSlotAtATime) {
  add(desc("A"));
  EXPECT_EQ(ql::load16(table()), 1) << "a new table has room for one";
  add(desc("B"));
  add(desc("C"));
  EXPECT_EQ(ql::load16(table()), 3);
  WORD d = add(desc("D"));
  EXPECT_EQ(ql::load16(table()), 4);
  EXPECT_EQ(CDBBOOKFONTCOUNT(table()), 4);
  // The table starts with its room as a word, and the entry offsets begin at byte 4, two bytes
  // each. The fourth is therefore at 4 + 3 * 2 = 10.
  EXPECT_EQ(ql::load16(table() + 4 + 3 * 2), d) << "entries in the order added";
}

TEST_F(BookFontTest, FontsThatCannotBeMadeFailCleanly) {
  ql::store::setFontServices({refusingFind, countingUnlock, nullptr});
  g_locked = 0;
  g_refuse = "Bad";
  CDBSTATUS st = 0;
  add(desc("Good"));
  EXPECT_EQ(CDBADDBOOKFONT(&st, desc("Bad").data()), 0);
  EXPECT_EQ(st, 72);
  EXPECT_EQ(CDBBOOKFONTCOUNT(table()), 1) << "the new entry is removed again";
  // Locking an opened book: the second of three cannot be made.
  WORD first = CDBFINDBOOKFONT(desc("Good").data());
  add(desc("Second"));
  add(desc("Third"));
  CDBUNLOCKBOOKFONTS(book());
  EXPECT_EQ(g_locked, 0);
  EXPECT_EQ(CDBBOOKFONTHANDLE(first), 0);
  g_refuse = "Second";
  // "Good" is locked before "Second" is refused, so there is one font to give back, and the count
  // must return to 0.
  EXPECT_FALSE(CDBLOCKBOOKFONTS(&st, entryOf(client_), book()));
  EXPECT_EQ(st, 72);
  EXPECT_EQ(CDBBOOKFONTHANDLE(first), 0) << "the first font is unlocked again";
  EXPECT_EQ(g_locked, 0);
  g_refuse.clear();
  EXPECT_TRUE(CDBLOCKBOOKFONTS(&st, entryOf(client_), book()));
  EXPECT_EQ(g_locked, 3);
}

TEST_F(BookFontTest, VersionTwoBooksLoseTheOldPositionBits) {
  WORD e = add(desc("Raised", 240, 0x61));
  // Gives the fonts back first, so that the lock below makes them anew and goes through the
  // version step.
  CDBUNLOCKBOOKFONTS(book());
  WORD entry = entryOf(client_);
  rec(entry).dwKind = 0x02000002;
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBLOCKBOOKFONTS(&st, entry, book()));
  BYTE copy[FONTDESC_SIZE];
  CDBCOPYBOOKFONT(e, copy);
  // 0x61 loses the bits 0x60 and keeps 0x01.
  EXPECT_EQ(copy[36], 0x01);
  EXPECT_EQ(rec(entry).dwKind, 0x02000003u) << "the book is version 3 from now on";
}

TEST_F(BookFontTest, FontsAreMadeWhileTheBookIsLoaded) {
  DWORD before = ql::store::standInFontLocks();
  WORD e = add(desc("Kept"));
  // A second use without a second add, so that the stored count differs from the 1 a fresh entry
  // would have.
  CDBADDREFBOOKFONT(e);
  CDBSTATUS st = 0;
  std::string p = path("fonts.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, p.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE)) << int(st);
  EXPECT_EQ(ql::store::standInFontLocks(), before) << "closing gives the fonts back";
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, p.c_str())) << int(st);
  select(client_);
  WORD again = CDBFINDBOOKFONT(desc("kept").data());
  ASSERT_NE(again, 0);
  EXPECT_EQ(uses(again), 2u) << "use counts are stored with the book";
  EXPECT_NE(CDBBOOKFONTHANDLE(again), 0) << "opening makes the fonts again";
  EXPECT_EQ(ql::store::standInFontLocks(), before + 1);
}

TEST_F(BookFontTest, MergingCarriesUseCountsAndUndoesOnFailure) {
  CDBHANDLE other = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0));
  select(other);
  WORD shared = add(desc("Shared"));
  WORD own = add(desc("Own"));
  // One use from the add and four more make five.
  for (int i = 0; i < 4; ++i) CDBADDREFBOOKFONT(own);
  const BYTE* srcTable = table();
  select(client_);
  WORD mine = add(desc("Shared"));
  WORD map[4] = {};
  ASSERT_TRUE(CDBMERGEBOOKFONTS(&st, srcTable, srcTable, map));
  // The map is filled in pairs, the source's entry followed by the entry it became in the current
  // book.
  EXPECT_EQ(map[0], shared);
  EXPECT_EQ(map[1], mine);
  EXPECT_EQ(map[2], own);
  EXPECT_EQ(uses(mine), 2u) << "the source's one use joins the equal entry";
  EXPECT_EQ(uses(map[3]), 5u) << "a new entry takes the source's five uses";
  // A merge that fails on its second font leaves the table as it was.
  CDBHANDLE third = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, third, 0, 0));
  select(third);
  // "Shared" comes first so that the merge has already added a use to the equal entry when
  // "Refused" fails.
  add(desc("Shared"));
  add(desc("Refused"));
  const BYTE* failing = table();
  select(client_);
  // Set only now, because the third book needed services that accept "Refused" to get it into its
  // table.
  ql::store::setFontServices({refusingFind, countingUnlock, nullptr});
  g_refuse = "Refused";
  WORD map2[4] = {};
  EXPECT_FALSE(CDBMERGEBOOKFONTS(&st, failing, failing, map2));
  EXPECT_EQ(st, 72);
  EXPECT_EQ(uses(mine), 2u) << "the use added to the equal entry is taken back";
  EXPECT_EQ(CDBBOOKFONTCOUNT(table()), 2);
}

}  // namespace
