// The book list: entries shared by clients and counted by references, opening
// by path with the kind test, the lookup order, and the use counts.
#include <cstring>

#include "book_fixture.h"

using namespace booktest;

namespace {

// Each step needs the one before it. The save comes after the refused close and works on the same
// client, which shows that the refusal left the book with it.
TEST_F(BookTest, NewBookIsSavedAsThenReopenedByPath) {
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, c, 0, 0)) << int(st);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, c) & CDBBOOK_MASK, CDBBOOK_NEW);
  WORD e = entryOf(c);
  EXPECT_EQ(rec(e).nOpen, 1);
  EXPECT_EQ(rec(e).szPath[0], 0) << "a new book has no path";
  EXPECT_EQ(rec(e).idBook, 0xF0000014u);
  EXPECT_EQ(rec(e).fRebind, 1);

  EXPECT_FALSE(CDBFILECLOSE(&st, c, FALSE));
  EXPECT_EQ(st, 54) << "a never-saved book is not closed without discarding";
  std::string p = path("one.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, c, p.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(std::filesystem::exists(p));
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE)) << int(st);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, c), CDBBOOK_NONE);
  // The reopening below depends on this too: with no entry left in memory, the id checked there
  // has to come from the saved file.
  EXPECT_TRUE(ql::store::bookList().empty()) << "the last user gone, the entry is freed";

  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str())) << int(st);
  EXPECT_EQ(CDBCLIENTSTATUS(&st, c) & CDBBOOK_MASK, CDBBOOK_OPEN);
  EXPECT_EQ(rec(entryOf(c)).idBook, 0xF0000014u) << "read from the header long at 16";
  char buf[CDBPATH_MAX] = {};
  WORD n = CDBFILEPATH(&st, 1, c, buf, sizeof buf);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_NE(std::string(buf).find("one.qln"), std::string::npos) << buf;
  EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str()));
  EXPECT_EQ(st, 19) << "a client with a book opens no other";
  // The refusal returns the client's present book state, which is not zero, so a caller must read
  // the status and not take a nonzero result for success.
  EXPECT_EQ(CDBFILENEW(&st, c, 0, 0), CDBBOOK_OPEN);
  EXPECT_EQ(st, 19) << "the book state comes back with the refusal";
}

TEST_F(BookTest, TwoClientsShareOneEntryAndTheFileStaysOpenForTheLast) {
  std::string p = makeBook("shared.qln");
  CDBHANDLE a = newClient(), b = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, p.c_str())) << int(st);
  ASSERT_TRUE(CDBFILEOPEN(&st, b, p.c_str())) << int(st);
  ASSERT_EQ(entryOf(a), entryOf(b));
  EXPECT_EQ(ql::store::bookList().size(), 1u);
  // Kept in e because a has no book after its close, while the record is still checked for b.
  WORD e = entryOf(a);
  EXPECT_EQ(rec(e).nOpen, 2);
  EXPECT_TRUE(CDBFILESTATUS(&st, a) & 8) << "bit 3: more than one client";
  EXPECT_FALSE(CDBFILESTATUS(&st, a) & 0x40);

  ASSERT_TRUE(CDBFILECLOSE(&st, a, FALSE)) << int(st);
  EXPECT_NE(rec(e).hObjFile, 0) << "b still has the book";
  EXPECT_EQ(rec(e).nOpen, 1);
  EXPECT_FALSE(CDBFILESTATUS(&st, b) & 8);
  EXPECT_EQ(CDBFILESTATUS(&st, a), 0);
  EXPECT_EQ(st, 19);
  ASSERT_TRUE(CDBFILECLOSE(&st, b, FALSE)) << int(st);
  EXPECT_TRUE(ql::store::bookList().empty());
}

TEST_F(BookTest, CloneSharesTheBookAndItsState) {
  CDBHANDLE a = newClient(), b = newClient(), c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, a, 0, 0));
  // The client that receives the book is named first, the one that gives it second. This refusal
  // leaves b without a book, so the next clone can succeed.
  EXPECT_FALSE(CDBFILECLONE(&st, b, c));
  EXPECT_EQ(st, 19) << "the second client has no book";
  ASSERT_TRUE(CDBFILECLONE(&st, b, a)) << int(st);
  EXPECT_EQ(entryOf(b), entryOf(a));
  EXPECT_EQ(CDBCLIENTSTATUS(&st, b) & CDBBOOK_MASK, CDBBOOK_NEW);
  EXPECT_EQ(rec(entryOf(a)).nOpen, 2);
  EXPECT_FALSE(CDBFILECLONE(&st, b, a));
  EXPECT_EQ(st, 19) << "the first client already has a book";
  // A thread made from an instance with a book counts as one more user.
  CDBHANDLE t = CDBTHREADFROMINSTANCE(&st, a);
  ASSERT_NE(t, 0) << int(st);
  EXPECT_EQ(rec(entryOf(a)).nOpen, 3);
}

// Open users and references are counted apart: the close removes the last user, the reference
// still holds the record, and a later use loads the book again. A reference carries the entry
// handle in its low word and a tag in its high word, so e stays usable after c has closed.
TEST_F(BookTest, ReferenceKeepsTheClosedEntryAndReopensItFromItsPath) {
  std::string p = makeBook("kept.qln");
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str()));
  DWORD ref = CDBCREATEBOOKREF(&st, c, nullptr);
  ASSERT_EQ(HIWORD(ref), CDBBOOKREF_TAG) << int(st);
  WORD e = LOWORD(ref);
  EXPECT_EQ(e, entryOf(c));
  EXPECT_TRUE(CDBFILESTATUS(&st, c) & 0x40) << "bit 6: one reference";
  ASSERT_TRUE(CDBFILECLOSE(&st, c, FALSE));
  ASSERT_NE(ql::store::bookEntryOf(e), nullptr) << "the reference keeps the entry";
  EXPECT_EQ(rec(e).hObjFile, 0);
  EXPECT_EQ(rec(e).lpBook, nullptr);

  char buf[CDBPATH_MAX] = {};
  // The second argument says what the handle is: 1 goes with a client in the tests above, 2 with a
  // book reference. c has closed its book by now, so only the reference can lead to the path.
  EXPECT_GT(CDBFILEPATH(&st, 2, ref, buf, sizeof buf), 0) << int(st);
  EXPECT_NE(rec(e).hObjFile, 0) << "using the reference opened the file again";
  EXPECT_NE(rec(e).lpBook, nullptr);

  // A reference to an entry that is gone answers a status.
  EXPECT_FALSE(CDBFILESAVE(&st, 2, MAKELONG(0x7FF0, CDBBOOKREF_TAG)));
  EXPECT_EQ(st, 29);
  EXPECT_EQ(CDBCREATEBOOKREF(&st, newClient(), nullptr), CDBNULLREF);
  EXPECT_EQ(st, 19);

  // Takes the entry handle, not the whole reference. The path query above loaded the book again,
  // which is why the entry outlives its last count until the clearing.
  CDBRELEASEBOOK(e);
  ASSERT_NE(ql::store::bookEntryOf(e), nullptr) << "loaded books wait for the clearing";
  EXPECT_TRUE(CDBCLEARBOOKREFS(&st, nullptr)) << int(st);
  EXPECT_EQ(ql::store::bookEntryOf(e), nullptr);
  EXPECT_THROW(CDBRELEASEBOOK(e), FatalError) << "no entry behind the handle";
}

TEST_F(BookTest, UseCountsBelowZeroAreFatal) {
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, c, 0, 0));
  WORD e = entryOf(c);
  EXPECT_THROW(CDBRELEASEBOOK(e), FatalError);
  // Forced to zero while the client still has the book, so the close would have to count below
  // zero.
  rec(e).nOpen = 0;
  EXPECT_THROW(CDBFILECLOSE(&st, c, TRUE), FatalError);
  rec(e).nOpen = 1;
  // 0xFFFF is the most a WORD holds; one more would wrap to 0 and make a referenced entry look
  // unused.
  rec(e).nRefs = 0xFFFF;
  EXPECT_THROW(CDBADDREFBOOK(e), FatalError);
  rec(e).nRefs = 0;
}

TEST_F(BookTest, KindOfTheFileDecidesWhetherItOpens) {
  std::string good = makeBook("good.qln");
  const auto bytes = readAll(good);
  // Neighbouring values bound the accepted kinds: 0x02000002 and 0x02000003 open, while 0x02000001
  // gives 9 and 0x02000004 gives 3. One more bit set in an accepted kind, as in 0x02800003, gives
  // 116.
  struct Case {
    DWORD kind;
    BYTE status;
  } cases[] = {
      {0x02000003, 0},   {0x02000002, 0},  {0x02000001, 9},  {0x02000004, 3}, {0x03000003, 237},
      {0x03000001, 237}, {0x1A421371, 182}, {0x1A421372, 182}, {0x1A421373, 3}, {0x00000000, 3},
      {0x02800003, 116}, {0x02010003, 116},
  };
  CDBHANDLE c = newClient();
  for (const Case& k : cases) {
    auto b = bytes;
    // Just the four bytes at offset 4 change, so a different status can come from the kind alone.
    ql::store32(b.data() + 4, k.kind);
    std::string p = path("kind.qln");
    writeAll(p, b);
    CDBSTATUS st = 0;
    BOOL ok = CDBFILEOPEN(&st, c, p.c_str());
    EXPECT_EQ(st, k.status) << std::hex << k.kind;
    EXPECT_EQ(ok != 0, k.status == 0) << std::hex << k.kind;
    if (ok) {
      EXPECT_EQ(rec(entryOf(c)).dwKind, k.kind);
      EXPECT_TRUE(CDBFILECLOSE(&st, c, TRUE));
    }
    // Each pass writes the same path again, so an entry left behind could be found by its path in
    // the next pass and hide the new kind.
    EXPECT_TRUE(ql::store::bookList().empty()) << "a refused file leaves no entry";
    // Runs for the accepted kinds too, so opening and closing a book must not change its bytes
    // either.
    EXPECT_EQ(readAll(p), b) << "a refused file is left as it was";
  }
}

TEST_F(BookTest, ABookIdInsideAnotherObjectIsRefused) {
  const auto bytes = readAll(makeBook("good.qln"));
  const DWORD id = ql::load32(bytes.data() + 24);
  // With a zero id, id - 2 would wrap to 0xFFFFFFFE and no longer be a value close to the real id.
  ASSERT_NE(id, 0u);
  CDBHANDLE c = newClient();
  for (DWORD bad : {id + 2, id - 2, id + 6}) {
    auto b = bytes;
    ql::store32(b.data() + 24, bad);
    std::string p = path("inside.qln");
    writeAll(p, b);
    CDBSTATUS st = 0;
    EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str())) << std::hex << bad;
    EXPECT_EQ(st, 116) << std::hex << bad;
    EXPECT_TRUE(ql::store::bookList().empty());
  }
}

TEST_F(BookTest, PathsThatAreNotValid) {
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  std::string longName = path(std::string(130, 'x'));
  for (const std::string& p : {path("missing.qln"), longName, std::string()}) {
    // Cleared on each pass, so that a 2 left by the path before cannot satisfy the check.
    st = 0;
    EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str())) << p;
    EXPECT_EQ(st, 2) << p;
  }
  char out[CDBPATH_MAX];
  EXPECT_FALSE(CDBCANONPATH(std::string(CDBPATH_MAX, 'a').c_str(), out));
  // The directory, the slash and the letters add up to CDBPATH_MAX - 1 characters, which with the
  // closing zero fill the buffer exactly. The line above is one character longer and is refused.
  EXPECT_TRUE(CDBCANONPATH(std::string(CDBPATH_MAX - 1 - dir_.size() - 1, 'a').insert(0, dir_ + "/").c_str(), out));
}

TEST_F(BookTest, TheSamePathWrittenDifferentlyIsOneEntry) {
  std::string p = makeBook("Same.qln");
  CDBHANDLE a = newClient(), b = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, p.c_str())) << int(st);
  std::string other = dir_ + "/./SAME.QLN";
  ASSERT_TRUE(CDBFILEOPEN(&st, b, other.c_str())) << int(st);
  EXPECT_EQ(entryOf(a), entryOf(b));
}

// A lookup swaps the found entry with the one before it instead of taking it to the front. From c,
// b, a, looking up a gives c, a, b, then a, c, b, and after that nothing moves.
TEST_F(BookTest, LookupMovesAnEntryOnePlaceForward) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln"), pc = makeBook("c.qln");
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  DWORD ra = CDBCREATEBOOKREF(&st, c, pa.c_str());
  DWORD rb = CDBCREATEBOOKREF(&st, c, pb.c_str());
  DWORD rc = CDBCREATEBOOKREF(&st, c, pc.c_str());
  using V = std::vector<WORD>;
  ASSERT_EQ(ql::store::bookList(), (V{LOWORD(rc), LOWORD(rb), LOWORD(ra)})) << "new entries go to the front";
  DWORD again = CDBCREATEBOOKREF(&st, c, pa.c_str());
  EXPECT_EQ(again, ra);
  EXPECT_EQ(rec(LOWORD(ra)).nRefs, 2);
  EXPECT_EQ(ql::store::bookList(), (V{LOWORD(rc), LOWORD(ra), LOWORD(rb)})) << "third moved to second";
  CDBCREATEBOOKREF(&st, c, pa.c_str());
  EXPECT_EQ(ql::store::bookList(), (V{LOWORD(ra), LOWORD(rc), LOWORD(rb)}));
  CDBCREATEBOOKREF(&st, c, pa.c_str());
  EXPECT_EQ(ql::store::bookList(), (V{LOWORD(ra), LOWORD(rc), LOWORD(rb)})) << "the first stays first";
  EXPECT_NE(rec(LOWORD(ra)).dwSerial, rec(LOWORD(rb)).dwSerial);
}

TEST_F(BookTest, EditingBelongsToOneClientAtATime) {
  std::string p = makeBook("edit.qln");
  CDBHANDLE a = newClient(), b = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, p.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, b, p.c_str()));
  EXPECT_EQ(CDBVIEWBOOK(&st, a), 0);
  EXPECT_EQ(st, 19) << "a does not edit";
  WORD w = CDBEDITBOOK(&st, a);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(w, CDBBOOK_OPEN | CDBEDIT_BOOK);
  // The editor is recorded by its client state handle, not by the client handle that the calls
  // take.
  EXPECT_EQ(rec(entryOf(a)).hEditor, ql::store::instanceOf(a)->hClientState);
  CDBEDITBOOK(&st, a);
  EXPECT_EQ(st, 19) << "already editing";
  // The book state comes back without the edit bit, so b can tell that it has the book but not the
  // editing.
  EXPECT_EQ(CDBEDITBOOK(&st, b), CDBBOOK_OPEN);
  EXPECT_EQ(st, 30) << "another client edits";
  EXPECT_FALSE(CDBFILECLOSE(&st, a, FALSE));
  EXPECT_EQ(st, 19) << "an editing client does not close";
  // Going back to viewing clears the editor in the shared record, and that is what lets b edit
  // next.
  EXPECT_EQ(CDBVIEWBOOK(&st, a), CDBBOOK_OPEN);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(rec(entryOf(a)).hEditor, 0);
  EXPECT_EQ(CDBEDITBOOK(&st, b), CDBBOOK_OPEN | CDBEDIT_BOOK);
  EXPECT_EQ(st, 0);
  CDBHANDLE none = newClient();
  EXPECT_EQ(CDBEDITBOOK(&st, none), 0);
  EXPECT_EQ(st, 19);
}

}  // namespace
