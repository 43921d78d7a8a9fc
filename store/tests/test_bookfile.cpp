// Saving, saving as, closing, merging and converting books, the multi-book
// save query and the clearing of books that only references keep.
#include <algorithm>
#include <cstring>

#include "book_fixture.h"
#include "store/pagelist.h"
#include "platform/kernel.h"
#include "platform/user.h"

using namespace booktest;

namespace {

// Compares whole entries, so looking for "unload:1" does not find "unload:12".
bool called(const std::string& what) { return std::find(g_calls.begin(), g_calls.end(), what) != g_calls.end(); }

TEST_F(BookTest, SaveWritesOnlyAChangedBookAndTellsItsInstances) {
  std::string p = makeBook("save.qln");
  // Segments are counted against this start value, so the test does not depend on how many a new
  // book has. Each change() that reaches the disk shows as one more.
  const WORD before = segmentsOnDisk(p);
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str()));
  // Drops the codes the open may have sent, so that the empty check below speaks of the save
  // alone.
  g_codes.clear();
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  EXPECT_TRUE(g_codes.empty()) << "nothing changed, nothing written";
  change(c);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  EXPECT_EQ(segmentsOnDisk(p), before + 1);
  EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), 40), 1);
  EXPECT_TRUE(called("snapshot:" + std::to_string(entryOf(c))));
  EXPECT_FALSE(CDBFILESTATUS(&st, c) & 1) << "saved";
  // Through a reference value as well.
  change(c);
  // A null path makes the reference for the book c already has open. The save then takes 2 as the
  // kind of its third argument, where a client handle takes 1.
  DWORD ref = CDBCREATEBOOKREF(&st, c, nullptr);
  ASSERT_TRUE(CDBFILESAVE(&st, 2, ref)) << int(st);
  EXPECT_EQ(segmentsOnDisk(p), before + 2);
  CDBRELEASEBOOK(LOWORD(ref));
}

TEST_F(BookTest, SaveByReferenceTellsTheInstancesOfThatBook) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln");
  CDBHANDLE a1 = newClient(), a2 = newClient(), b = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a1, pa.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, a2, pa.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, b, pb.c_str()));
  DWORD ref = CDBCREATEBOOKREF(&st, b, nullptr);
  change(b);
  // Two clients show a and one shows b, so the count tells the cases apart: 2 would mean the
  // current client's book was told, 3 everybody, and 1 only the client of the book the reference
  // names.
  ASSERT_TRUE(CDBSELECTCLIENT(&st, a1, 1)) << "another client is current";
  g_codes.clear();
  ASSERT_TRUE(CDBFILESAVE(&st, 2, ref)) << int(st);
  EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), 40), 1) << "only b shows that book";
  CDBRELEASEBOOK(LOWORD(ref));
}

TEST_F(BookTest, CloseKeepsOrDropsTheChanges) {
  std::string p = makeBook("close.qln");
  const WORD before = segmentsOnDisk(p);
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  // Discarding goes first, while the file still has its starting segments. Saving first would
  // leave before + 1 on disk, and the discarding pass would then miss its expected count.
  for (BOOL discard : {TRUE, FALSE}) {
    g_calls.clear();
    ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str())) << int(st);
    // The entry number is read while the client still has the book, because the recorded calls are
    // checked only after the close.
    WORD e = entryOf(c);
    change(c);
    ASSERT_TRUE(CDBFILECLOSE(&st, c, discard)) << int(st);
    EXPECT_EQ(segmentsOnDisk(p), discard ? before : before + 1);
    EXPECT_EQ(called("revert:" + std::to_string(e)), discard != 0);
    EXPECT_EQ(called("snapshot:" + std::to_string(e)), discard == 0);
    EXPECT_TRUE(called("unload:" + std::to_string(e)));
  }
}

TEST_F(BookTest, SaveAsOntoKnownBooks) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln"), pr = makeBook("r.qln");
  CDBHANDLE a = newClient(), b = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, pa.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, b, pb.c_str()));
  // Kept to show that neither refusal below touches the target file.
  const auto bBytes = readAll(pb);
  EXPECT_FALSE(CDBFILESAVEAS(&st, 1, a, pb.c_str(), FALSE, 0, FALSE, FALSE));
  EXPECT_EQ(st, 43) << "a known book without replacing";
  // The same call with replacing allowed gets past status 43 and is stopped by the next rule: a
  // book that a client has open cannot be replaced.
  EXPECT_FALSE(CDBFILESAVEAS(&st, 1, a, pb.c_str(), TRUE, 0, FALSE, FALSE));
  EXPECT_EQ(st, 77) << "a client has it open";
  EXPECT_EQ(readAll(pb), bBytes);

  // A book only a reference keeps is closed and replaced; its entry stays.
  DWORD ref = CDBCREATEBOOKREF(&st, a, pr.c_str());
  // The low word of a reference is the number of the book's entry in the list. The entry is loaded
  // here although no client opened it.
  WORD r = LOWORD(ref);
  ASSERT_NE(rec(r).hObjFile, 0);
  change(a);
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, a, pr.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
  EXPECT_EQ(rec(r).hObjFile, 0);
  // The change is still only in memory for a, so the copy is one segment ahead of a's own file.
  EXPECT_EQ(segmentsOnDisk(pr), segmentsOnDisk(pa) + 1) << "the copy holds a's unsaved change";
  EXPECT_TRUE(CDBFILESTATUS(&st, a) & 1) << "a itself is still changed: a save as is a copy";

  // Onto itself.
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, a, pa.c_str(), TRUE, 0, FALSE, FALSE)) << int(st);
  // Saving onto its own path writes the pending change, so the file of a catches up with the copy
  // made above.
  EXPECT_EQ(segmentsOnDisk(pa), segmentsOnDisk(pr));

  // A name of 200 characters is refused with status 2, even with replacing allowed.
  EXPECT_FALSE(CDBFILESAVEAS(&st, 1, a, std::string(200, 'q').c_str(), TRUE, 0, FALSE, FALSE));
  EXPECT_EQ(st, 2);
}

TEST_F(BookTest, SaveAsAnExecutableWrapsTheBook) {
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, c, 0, 0));
  std::string exe = path("book.exe");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, c, exe.c_str(), FALSE, 0, FALSE, TRUE)) << int(st);
  auto bytes = readAll(exe);
  // An empty result stops the test here, before the two bytes are read by index.
  ASSERT_GT(bytes.size(), 2u);
  EXPECT_EQ(bytes[0], 'M');
  EXPECT_EQ(bytes[1], 'Z');
  // The client gives up the new book first, so that the open below has to read the book back out
  // of the executable.
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, c, exe.c_str())) << int(st);
  EXPECT_EQ(rec(entryOf(c)).idBook, 0xF0000014u);
}

// What the fake merge service was handed, and the answer it is to give. The pointers are only
// compared and never followed, since the other book is closed again by the time the test looks at
// them.
struct MergeSeen {
  BYTE* book = nullptr;
  BYTE* other = nullptr;
  const CDBMERGERECORD* record = nullptr;
  BOOL answer = TRUE;
};
MergeSeen g_merge;
// Leaves the status alone even when it answers FALSE, so the nonzero status the test expects then
// has to come from CDBFILEMERGE.
BOOL fakeMerge(CDBSTATUS*, BYTE* book, BYTE* other, const CDBMERGERECORD* record) {
  g_merge.book = book;
  g_merge.other = other;
  g_merge.record = record;
  return g_merge.answer;
}

TEST_F(BookTest, MergeHandsTheOtherBookToTheBookClassAndClosesIt) {
  // Works on a copy of the current services and swaps one member, so the others stay as they were.
  auto b = ql::store::bookServices();
  b.mergeBook = fakeMerge;
  ql::store::setBookServices(b);
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln");
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  CDBMERGERECORD m{1, pb.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, c, &m));
  EXPECT_EQ(st, 19) << "no book to merge into";
  ASSERT_TRUE(CDBFILEOPEN(&st, c, pa.c_str()));
  // Merging a book into itself is refused by path, and the list still has one entry afterwards:
  // the refused merge leaves no second one behind.
  CDBMERGERECORD self{1, pa.c_str(), nullptr};
  EXPECT_FALSE(CDBFILEMERGE(&st, c, &self));
  EXPECT_EQ(st, 105);
  EXPECT_EQ(ql::store::bookList().size(), 1u);

  for (BOOL answer : {TRUE, FALSE}) {
    // Starts each pass with null pointers, so that values seen in the pass before cannot satisfy
    // the checks.
    g_merge = MergeSeen{};
    g_merge.answer = answer;
    g_codes.clear();
    CDBMERGERECORD spaceTest{0, pb.c_str(), nullptr};
    EXPECT_EQ(CDBFILEMERGE(&st, c, &spaceTest), answer) << int(st);
    if (!answer) {
      EXPECT_NE(st, 0) << "a failed merge says why";
    }
    EXPECT_EQ(g_merge.book, rec(entryOf(c)).lpBook);
    EXPECT_NE(g_merge.other, nullptr);
    EXPECT_EQ(g_merge.record, &spaceTest);
    // Code 40 reaches the client only when the merge succeeded; a failed one leaves its view
    // alone.
    EXPECT_EQ(std::count(g_codes.begin(), g_codes.end(), 40), answer ? 1 : 0);
    EXPECT_EQ(ql::store::bookList().size(), 1u) << "the merged book is closed again";
  }

  // A book a reference keeps loaded, with changes of its own, keeps them.
  DWORD ref = CDBCREATEBOOKREF(&st, c, pb.c_str());
  WORD r = LOWORD(ref);
  CDBSTATUS ns = 0;
  // Adds a segment straight to the object file, which gives the book unsaved changes with no
  // client involved. Had the merge closed this book as it closed the one in the loop, the segment
  // would be lost.
  ASSERT_NE(OBJNEWSEG(&ns, rec(r).hObjFile, 5, 20), 0u);
  g_merge.answer = TRUE;
  CDBMERGERECORD again{1, pb.c_str(), nullptr};
  ASSERT_TRUE(CDBFILEMERGE(&st, c, &again)) << int(st);
  ASSERT_NE(rec(r).hObjFile, 0) << "still loaded";
  EXPECT_TRUE(OBJFILESTATUS(&ns, rec(r).hObjFile) & 1) << "its changes are kept";
  // The merge must give back its own open count, leaving just the reference to keep the book.
  EXPECT_EQ(rec(r).nOpen, 0);
  CDBRELEASEBOOK(r);

  // Without a merge service the book class merges (these books have no
  // pages: nothing arrives, and nothing fails).
  b.mergeBook = nullptr;
  ql::store::setBookServices(b);
  const WORD pages = ql::load16(rec(entryOf(c)).lpBook + BOOK_PAGECOUNT);
  EXPECT_TRUE(CDBFILEMERGE(&st, c, &again)) << int(st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(ql::load16(rec(entryOf(c)).lpBook + BOOK_PAGECOUNT), pages);
}

// The converter stand-in: rewrites the file it is given as a current book.
std::string g_currentBook;
std::string g_givenPath;
BYTE g_convertAnswer = 0;
// Works in place on the path it is given. In the failing case it first overwrites the file with
// "half", so if it had been handed the user's book and not a copy, the comparison with the
// original bytes would show it.
BYTE convertToCurrent(HWND, LPCSTR path, DWORD) {
  g_givenPath = path;
  if (g_convertAnswer == 0) {
    std::ifstream in(g_currentBook, std::ios::binary);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << in.rdbuf();
  } else {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << "half";
  }
  return g_convertAnswer;
}
CDBCONVERTPROC loadConverter(HINSTANCE*) { return convertToCurrent; }
// A converter that asks for another conversion while it runs.
BYTE g_innerStatus = 0;
std::string g_innerPath;
// Runs inside the outer CDBFILEOPEN and opens a second older book through a client of its own. The
// inner status is kept for the test, and the returned 1 becomes the status of the outer open.
BYTE reenteringConverter(HWND, LPCSTR, DWORD) {
  CDBSTATUS st = 0;
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noteProc, 1, 0);
  CDBFILEOPEN(&st, c, g_innerPath.c_str());
  g_innerStatus = st;
  CDBDESTROYINSTANCE(&st, c);
  return 1;
}
CDBCONVERTPROC loadReentering(HINSTANCE*) { return reenteringConverter; }

TEST_F(BookTest, OlderBooksGoThroughTheConverterOnACopy) {
  g_currentBook = makeBook("current.qln");
  auto old = readAll(g_currentBook);
  // The four bytes at offset 4 of the file hold the book's kind. Changing them is enough to make a
  // current book count as an older one.
  ql::store32(old.data() + 4, 0x1A421371);
  std::string p = path("old.qln");
  writeAll(p, old);
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;

  auto b = ql::store::bookServices();
  b.loadConverter = loadConverter;
  ql::store::setBookServices(b);
  // Any nonzero answer means failure; 7 is picked so that it can be recognised when it comes back
  // as the open's status.
  g_convertAnswer = 7;
  EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str()));
  EXPECT_EQ(st, 7) << "the converter's status";
  EXPECT_NE(g_givenPath, p) << "the converter works on a copy";
  EXPECT_EQ(readAll(p), old) << "a failed conversion leaves the original";
  EXPECT_FALSE(std::filesystem::exists(g_givenPath));

  g_convertAnswer = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, c, p.c_str())) << int(st);
  EXPECT_EQ(rec(entryOf(c)).dwKind, OBJKIND_BOOK);
  // After a good conversion the file at the original path is itself a current book, so the result
  // was put back in place of the old one.
  EXPECT_EQ(ql::load32(readAll(p).data() + 4), OBJKIND_BOOK);
  ASSERT_TRUE(CDBFILECLOSE(&st, c, TRUE));

  b.loadConverter = loadReentering;
  ql::store::setBookServices(b);
  g_innerPath = path("old2.qln");
  // Both files must be of the older kind again. The open above has converted p, and a current book
  // would never reach the converter.
  writeAll(g_innerPath, old);
  writeAll(p, old);
  EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str()));
  EXPECT_EQ(st, 1);
  EXPECT_EQ(g_innerStatus, 255) << "a conversion while one runs";
}

TEST_F(BookTest, WithoutAConverterOlderBooksAnswer182) {
  char name[32] = {};
  ASSERT_GT(LoadString(GetModuleHandle("QL30BAS"), 105, name, sizeof name), 0);
  EXPECT_STREQ(name, "QL30CVT.DLL");
  std::string p = makeBook("old.qln");
  auto bytes = readAll(p);
  // Another older kind than in the test above, which must be sent to the converter as well.
  ql::store32(bytes.data() + 4, 0x1A421372);
  writeAll(p, bytes);
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  EXPECT_FALSE(CDBFILEOPEN(&st, c, p.c_str()));
  EXPECT_EQ(st, 182);
  EXPECT_EQ(readAll(p), bytes);
}

// One question of the save query. The path is copied so that it can be checked after the query
// returns; the reference is kept only as a number, since it has been released by then.
struct Asked {
  std::string path;
  DWORD ref;
  WORD writable;
};
std::vector<Asked> g_asked;
std::vector<WORD> g_answers;
// Uses up the answers from the front and says no once they run out. With {NO, YES} the first
// question gets NO, the second YES and a third NO.
WORD answerFromList(LPCSTR path, DWORD ref, WORD writable) {
  g_asked.push_back({path, ref, writable});
  WORD a = g_answers.empty() ? WORD(CDBASK_NO) : g_answers.front();
  if (!g_answers.empty()) g_answers.erase(g_answers.begin());
  return a;
}

TEST_F(BookTest, MultiSaveSavesWhatTheUserChoseAndDiscardsTheRest) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln"), pc = makeBook("c.qln");
  const WORD before = segmentsOnDisk(pa);
  CDBHANDLE a = newClient(), b = newClient(), c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, pa.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, b, pb.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, c, pc.c_str()));
  change(a);
  change(b);
  // List order is c, b, a; c is unchanged and is not asked about.
  g_asked.clear();
  // The answers follow the order of the questions, so NO goes to b and YES to a.
  g_answers = {CDBASK_NO, CDBASK_YES};
  ASSERT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, 1, 0, 0, 0), 1) << int(st);
  ASSERT_EQ(g_asked.size(), 2u);
  EXPECT_NE(g_asked[0].path.find("b.qln"), std::string::npos);
  EXPECT_EQ(HIWORD(g_asked[0].ref), CDBBOOKREF_TAG);
  EXPECT_EQ(g_asked[0].writable, 1);
  EXPECT_EQ(rec(entryOf(a)).nRefs, 0) << "the reference of the question is released";
  EXPECT_EQ(rec(entryOf(a)).wSaveQuery, CDBSAVEQ_SAVE);
  EXPECT_EQ(rec(entryOf(b)).wSaveQuery, CDBSAVEQ_DONTSAVE);
  // An unchanged book gets the same mark as one the user chose not to save, without a question.
  EXPECT_EQ(rec(entryOf(c)).wSaveQuery, CDBSAVEQ_DONTSAVE);

  ASSERT_EQ(CDBMULTISAVE(&st, 1, 1), 1) << int(st);
  EXPECT_EQ(segmentsOnDisk(pa), before + 1) << "the book the user chose to save was saved";
  EXPECT_EQ(segmentsOnDisk(pb), before) << "the other lost its changes";
  EXPECT_EQ(rec(entryOf(a)).nOpen, 1) << "the clients keep their entries";
  // The changes of b are dropped by closing its object file, while the client keeps the entry.
  // That is why the status call below can load the book afresh and find it unchanged.
  EXPECT_EQ(rec(entryOf(b)).hObjFile, 0);
  // The client reopens its book on next use.
  EXPECT_FALSE(CDBFILESTATUS(&st, b) & 1);
  EXPECT_EQ(st, 0);
  EXPECT_NE(rec(entryOf(b)).hObjFile, 0);

  change(a);
  g_answers = {CDBASK_CANCEL};
  EXPECT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, 1, 0, 0, 0), 0) << "the user cancelled";
}

LRESULT plainWndProc(HWND w, UINT m, WPARAM wp, LPARAM lp) { return DefWindowProc(w, m, wp, lp); }

TEST_F(BookTest, BooksShownByAnotherProgramAreLeftAlone) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln");
  WNDCLASS wc{};
  wc.lpfnWndProc = plainWndProc;
  wc.lpszClassName = "QlBookListTest";
  RegisterClass(&wc);
  // Two made-up instances that need only differ. The query is given the first, while the window of
  // b belongs to the second.
  const HINSTANCE mine = 0x1230, theirs = 0x4560;
  CDBHANDLE a = newClient(), b = newClient();
  CDBSTATUS st = 0;
  HWND wa = CreateWindow("QlBookListTest", "", WS_POPUP, 0, 0, 10, 10, 0, 0, mine, nullptr);
  HWND wb = CreateWindow("QlBookListTest", "", WS_POPUP, 0, 0, 10, 10, 0, 0, theirs, nullptr);
  ASSERT_TRUE(wa && wb);
  // Each client is tied to its window here, which is how a book can be traced to the program that
  // shows it.
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, a, wa, CDBNULLREF));
  ASSERT_TRUE(CDBREGISTERINSTWINDOW(&st, b, wb, CDBNULLREF));
  ASSERT_TRUE(CDBFILEOPEN(&st, a, pa.c_str()));
  ASSERT_TRUE(CDBFILEOPEN(&st, b, pb.c_str()));
  change(a);
  change(b);
  // Modes 1 and 3 ask about a alone. Mode 4 asks only about the entry passed as interest: with 0
  // nothing is asked, with the entry of a one question comes. The book of b is left alone in all
  // four cases.
  struct Case {
    WORD mode;
    WORD interest;
    size_t asked;
    WORD markOfB;
  } cases[] = {
      {1, 0, 1, CDBSAVEQ_LEFTALONE},
      {3, 0, 1, CDBSAVEQ_LEFTALONE},
      {4, 0, 0, CDBSAVEQ_LEFTALONE},
      {4, entryOf(a), 1, CDBSAVEQ_LEFTALONE},
  };
  // Nothing is saved between the cases, so both books are still changed each time and a missing
  // question is due to the mode.
  for (const Case& c : cases) {
    g_asked.clear();
    g_answers = {CDBASK_YES};
    ASSERT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, c.mode, mine, 0, c.interest), 1) << c.mode;
    EXPECT_EQ(g_asked.size(), c.asked) << c.mode;
    if (!g_asked.empty()) {
      EXPECT_NE(g_asked[0].path.find("a.qln"), std::string::npos);
    }
    EXPECT_EQ(rec(entryOf(b)).wSaveQuery, c.markOfB) << c.mode;
  }
  DestroyWindow(wa);
  DestroyWindow(wb);
}

TEST_F(BookTest, PendingQueryOfMode0) {
  std::string pa = makeBook("a.qln");
  CDBHANDLE a = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, a, pa.c_str()));
  change(a);
  g_asked.clear();
  g_answers = {CDBASK_YES};
  // Answers 1 although there is nothing to do, so the result alone does not tell whether a book
  // was saved.
  EXPECT_EQ(CDBMULTISAVE(&st, 1, 0), 1);
  EXPECT_TRUE(CDBFILESTATUS(&st, a) & 1) << "mode 0 without a pending query does nothing";
  ASSERT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(g_asked.size(), 1u) << "the second query waits for the first";
  // Carries out the answer of the first query and ends the pending state, so the query after it
  // looks at the books again.
  ASSERT_EQ(CDBMULTISAVE(&st, 1, 0), 1);
  EXPECT_FALSE(CDBFILESTATUS(&st, a) & 1) << "saved";
  EXPECT_EQ(CDBQUERYMULTISAVE(&st, answerFromList, 0, 0, 0, 0, 0), 1);
  EXPECT_EQ(g_asked.size(), 1u) << "unchanged now, so not asked";
}

std::vector<std::string> g_cleared;
WORD g_saveAnswer = 0;
// Records the path and gives the same answer to each question: 1 saves the book, 0 drops its
// changes.
WORD clearProc(LPCSTR path, WORD, LPCSTR) {
  g_cleared.push_back(path);
  return g_saveAnswer;
}

TEST_F(BookTest, ClearingBooksThatOnlyReferencesKeep) {
  std::string pa = makeBook("a.qln"), pb = makeBook("b.qln"), pc = makeBook("c.qln");
  const WORD before = segmentsOnDisk(pa);
  CDBHANDLE c = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILEOPEN(&st, c, pc.c_str()));
  // Saving comes first and adds one segment. The second pass discards its change, so both passes
  // expect before + 1.
  for (WORD answer : {WORD(1), WORD(0)}) {
    DWORD ra = CDBCREATEBOOKREF(&st, c, pa.c_str());
    DWORD rb = CDBCREATEBOOKREF(&st, c, pb.c_str());
    // Makes sure the object file is loaded, because the next step adds a segment to it directly.
    ASSERT_TRUE(CDBOPENBOOKENTRY(&st, LOWORD(ra)));
    CDBSTATUS ns = 0;
    ASSERT_NE(OBJNEWSEG(&ns, rec(LOWORD(ra)).hObjFile, 5, 20), 0u);
    g_cleared.clear();
    g_saveAnswer = answer;
    EXPECT_TRUE(CDBCLEARBOOKREFS(&st, clearProc)) << int(st);
    ASSERT_EQ(g_cleared.size(), 1u) << "only the changed book is asked about";
    EXPECT_NE(g_cleared[0].find("a.qln"), std::string::npos);
    EXPECT_EQ(segmentsOnDisk(pa), before + 1) << (answer ? "saved" : "this change discarded, the first save kept");
    EXPECT_EQ(rec(LOWORD(ra)).hObjFile, 0) << "closed, kept for its reference";
    EXPECT_EQ(rec(LOWORD(rb)).hObjFile, 0);
    EXPECT_NE(rec(entryOf(c)).hObjFile, 0) << "a client's book stays open";
    // Clearing closed the books but kept their entries for these references. Only after both
    // releases does the list shrink to the client's own book.
    CDBRELEASEBOOK(LOWORD(ra));
    CDBRELEASEBOOK(LOWORD(rb));
    EXPECT_EQ(ql::store::bookList().size(), 1u) << "released closed entries are freed";
  }
}

}  // namespace
