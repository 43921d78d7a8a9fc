// The reader's store wrappers over real books: the question before a changed
// book that only references keep open is closed, and what the answer does to
// the file on disk; the save question's texts and cases.
#include <gtest/gtest.h>

#include <cstring>

#include "reader/tests/reader_fixture.h"

#include "render/select.h"
#include "render/undo.h"
#include "store/booklist.h"
#include "store/objfile.h"
#include "store/objtext.h"

namespace readertest {
namespace {

// Makes the book a reference holds open and changed, as an edit through the
// reference would.
bool changeThroughReference(PLCONTEXT* ctx, const std::string& path, DWORD* ref) {
  if (!CDBVALUENEWBOOKREF(ctx, ref, path.c_str())) return false;
  CDBSTATUS st = 0;
  if (!CDBOPENBOOKENTRY(&st, LOWORD(*ref))) return false;
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(*ref));
  if (!e || !e->hObjFile) return false;
  return OBJNEWSEG(&st, e->hObjFile, 1, 64) != 0 && st == 0 && (OBJFILESTATUS(&st, e->hObjFile) & 1);
}

TEST_F(ReaderTest, ABookOnlyReferencesKeepIsSavedWhenTheUserSaysSo) {
  std::string shown = makeBook("shown.qln", 1);
  std::string other = makeBook("kept.qln", 2);
  ASSERT_TRUE(start(shown));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  const std::string before = readAll(other);

  // No: the changes are dropped, the file stays as it was.
  DWORD ref = 0;
  ASSERT_TRUE(changeThroughReference(&s.ctx, other, &ref));
  char err[80];
  ASSERT_TRUE(PlatformLoadInputScript("press No\n", err, sizeof err)) << err;
  EXPECT_TRUE(VLCDBCLEARBOOKREFS());
  EXPECT_EQ(countLog("messagebox \"\" \"Sauvegarder les derni\xE8res modifications dans: kept.qln?\" style 0x2024"), 1);
  EXPECT_EQ(readAll(other), before);
  CDBDEREFVALUE(ref);

  // Yes: the book is written before it closes.
  g_log.clear();
  ASSERT_TRUE(changeThroughReference(&s.ctx, other, &ref));
  ASSERT_TRUE(PlatformLoadInputScript("press Yes\n", err, sizeof err)) << err;
  EXPECT_TRUE(VLCDBCLEARBOOKREFS());
  EXPECT_EQ(countLog("kept.qln?\" style"), 1);
  EXPECT_NE(readAll(other), before);
  CDBDEREFVALUE(ref);

  // Without asking, such books close unsaved.
  g_log.clear();
  const std::string saved = readAll(other);
  s.fAskSaveBooks = 0;
  ASSERT_TRUE(changeThroughReference(&s.ctx, other, &ref));
  EXPECT_TRUE(VLCDBCLEARBOOKREFS());
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_EQ(readAll(other), saved);
  CDBDEREFVALUE(ref);
}

TEST_F(ReaderTest, TheSaveQuestionNamesTheBookByItsFileName) {
  struct Case {
    const char* path;
    WORD mode;
    const char* answer;  // null: no box is expected
    WORD result;
    const char* text;
  };
  const Case cases[] = {
      {"", 1, nullptr, FALSE, nullptr},
      {"/books/a/read only.qln", 0, "press OK", FALSE,
       "messagebox \"\" \"Attention: 'read only.qln' est accessible en lecture seule sous DOS."},
      {"C:\\BOOKS\\TOUR.QLN", 1, "press Yes", TRUE, "modifications dans: TOUR.QLN?\" style 0x2024"},
      {"/books/old.qln", 2, "press No", FALSE, "messagebox \"\" \"Ce livre a \xE9t\xE9 cr\xE9\xE9 avec Quillon 1.0. Si vous y sauvegardez vos modifications, vous ne pourrez plus l'ouvrir avec la version 1.0. Voulez-vous sauvegarder les modifications dans: old.qln?\""},
  };
  for (const Case& c : cases) {
    g_log.clear();
    char err[80];
    if (c.answer) {
      ASSERT_TRUE(PlatformLoadInputScript((std::string(c.answer) + "\n").c_str(), err, sizeof err));
    }
    EXPECT_EQ(VLCDBSAVEBOOK(c.path, c.mode, nullptr), c.result) << c.path;
      if (c.text) EXPECT_EQ(countLog(c.text), 1) << c.path;
    else EXPECT_EQ(countLog("messagebox"), 0) << c.path;
  }
}

TEST_F(ReaderTest, TheFilePathOfTheShownBookComesInALocalBlock) {
  std::string book = makeBook("path.qln", 1);
  ASSERT_TRUE(start(book));
  pump();
  CDBSTATUS st = 0;
  HLOCAL h = VLCDBFILEPATH(&st, main()->hClient);
  ASSERT_NE(h, 0);
  EXPECT_EQ(st, 0);
  const char* p = static_cast<const char*>(LocalLock(h));
  ASSERT_NE(p, nullptr);
  std::string text = p;
  LocalUnlock(h);
  LocalFree(h);
  EXPECT_NE(text.find("path.qln"), std::string::npos) << text;
  // A client without a book has no path.
  CDBHANDLE bare = VLCDBCREATEINSTANCE(&st, noNotify, 1, 2);
  ASSERT_NE(bare, 0);
  EXPECT_EQ(VLCDBFILEPATH(&st, bare), 0);
  VLCDBDESTROYINSTANCE(&st, bare);
}

}  // namespace
}  // namespace readertest

namespace readertest {
namespace {

TEST_F(ReaderTest, ACloneOfTheShownBookIsTheSameBookInAnotherClient) {
  std::string book = makeBook("clone.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  CDBSTATUS st = 0;
  CDBHANDLE other = VLCDBCREATEINSTANCE(&st, noNotify, 1, 2);
  ASSERT_NE(other, 0);
  ASSERT_TRUE(VLCDBFILECLONE(&st, other, main()->hClient)) << int(st);
  HLOCAL a = VLCDBFILEPATH(&st, main()->hClient), b = VLCDBFILEPATH(&st, other);
  ASSERT_TRUE(a && b);
  EXPECT_STREQ(static_cast<const char*>(LocalLock(a)), static_cast<const char*>(LocalLock(b)));
  LocalUnlock(a);
  LocalUnlock(b);
  LocalFree(a);
  LocalFree(b);
  // A client that already has a book cannot take another: the store's 19
  // is the caller's to handle, with no box.
  EXPECT_FALSE(VLCDBFILECLONE(&st, other, main()->hClient));
  EXPECT_EQ(st, 19);
  EXPECT_EQ(countLog("messagebox"), 0);
  EXPECT_TRUE(VLCDBFILECLOSE(&st, other, TRUE)) << int(st);
  EXPECT_TRUE(VLCDBDESTROYINSTANCE(&st, other));
}

}  // namespace
}  // namespace readertest

namespace readertest {
namespace {

WORD g_asked = 0;
WORD answerYes(LPCSTR, DWORD, WORD) {
  ++g_asked;
  return CDBASK_YES;
}

TEST_F(ReaderTest, SavingSeveralBooksAsksEachAndSavesThoseTheUserKeeps) {
  std::string book = makeBook("multi.qln", 1);
  ASSERT_TRUE(start(book));
  pump();
  const std::string before = readAll(book);
  ql::reader::Shell& s = ql::reader::shell();
  // The shown book is changed.
  CDBSTATUS st = 0;
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(main()->vBook));
  ASSERT_TRUE(e && e->hObjFile);
  ASSERT_NE(OBJNEWSEG(&st, e->hObjFile, 1, 64), 0u);
  g_asked = 0;
  WORD query = 0;
  ASSERT_TRUE(VLCDBQUERYMULTISAVE(answerYes, &query, 0));
  EXPECT_EQ(g_asked, 1);
  EXPECT_EQ(query, 1);
  ASSERT_TRUE(VLCDBMULTISAVE(query, 0));
  EXPECT_NE(readAll(book), before);
  EXPECT_EQ(s.ctx.err.wClass, 0);
}

}  // namespace
}  // namespace readertest

namespace readertest {
namespace {

TEST_F(ReaderTest, ANullLayerIsWhatTheCurrentWindowShows) {
  ObjectSpec o;
  o.bounds = RECT{1440, 1440, 2880, 2880};
  o.id = 0x5002;
  ASSERT_TRUE(start(makeBook("graphic.qln", 1, {}, {{1, o}})));
  pump();
  DWORD viaNull = 0, viaPage = 0;
  ASSERT_TRUE(VLCDBVALUENEWGRAPHICREF(&viaNull, ql::reader::kNullRef, 8, CDBFIND_BYID, static_cast<OBJARG>(o.id)));
  ql::reader::Shell& s = ql::reader::shell();
  ASSERT_TRUE(CDBVALUENEWGRAPHICREF(&s.ctx, &viaPage, main()->vPage, 8, CDBFIND_BYID, static_cast<OBJARG>(o.id)));
  CDBSTATUS st = 0;
  CDBVALUEDESC a{}, b{};
  ASSERT_TRUE(CDBQUERYVALUE(&st, viaNull, &a));
  ASSERT_TRUE(CDBQUERYVALUE(&st, viaPage, &b));
  EXPECT_EQ(std::memcmp(a.bytes, b.bytes, sizeof a.bytes), 0);  // the same object of the same page
  // Shown on its background, the page's object is not found there.
  ASSERT_NE(main()->vBackground, ql::reader::kNullRef);
  main()->fOnPage = 0;
  DWORD onBackground = 0;
  EXPECT_FALSE(
      VLCDBVALUENEWGRAPHICREF(&onBackground, ql::reader::kNullRef, 8, CDBFIND_BYID, static_cast<OBJARG>(o.id)));
  main()->fOnPage = 1;
  PLERRRESET();
  CDBDEREFVALUE(viaNull);
  CDBDEREFVALUE(viaPage);
}

}  // namespace
}  // namespace readertest

namespace {

using readertest::ObjectSpec;
using readertest::ReaderTest;

// The selection and undo wrappers answer what the store answers for the
// shown page's client: select every object, read how many, deselect; the
// undo log is discarded; nothing shows a box.
TEST_F(ReaderTest, TheSelectionAndUndoWrappersReachTheStore) {
  std::multimap<int, ObjectSpec> objects;
  for (int i = 0; i < 2; ++i) {
    ObjectSpec o;
    o.bounds = RECT{static_cast<int16_t>(720 + i * 1440), 720, static_cast<int16_t>(1440 + i * 1440), 1440};
    objects.insert({1, o});
  }
  ASSERT_TRUE(start(makeBook("select.qln", 1, {}, objects)));
  pump();
  CDBHANDLE client = main()->hClient;
  CDBSTATUS st = 0;
  EXPECT_EQ(VLCDBSENDSELECT(&st, client, SEL_ALL, 0, 0), 2u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(VLCDBSENDSELECT(&st, client, SEL_NONE, 0, 0), CDBSENDSELECT(&st, client, SEL_NONE, 0, 0));
  st = 0;
  EXPECT_TRUE(VLCDBSENDUNDO(&st, client, UNDO_DISCARD));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(countLog("messagebox"), 0);
}

}  // namespace
