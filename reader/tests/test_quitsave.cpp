// Quitting with several changed books: each is asked once, Yes saves it,
// No leaves its file as it was, and a Cancel at any book stops the quit
// with every file unchanged (nothing is saved before all the answers are in).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reader/commands.h"
#include "reader/tests/reader_fixture.h"

#include "store/booklist.h"
#include "store/objfile.h"
#include "store/objtext.h"

namespace readertest {
namespace {

constexpr WORD kPropSaveOnClose = 16691;

// Marks a book changed, as an edit would.
bool touch(WORD entry) {
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(entry);
  CDBSTATUS st = 0;
  return e && e->hObjFile && OBJNEWSEG(&st, e->hObjFile, 1, 64) != 0 && st == 0 &&
         (OBJFILESTATUS(&st, e->hObjFile) & 1);
}

std::string question(const std::string& name) {
  return "messagebox \"\" \"Sauvegarder les derni\xE8res modifications dans: " + name + "?\" style 0x2023";
}

class QuitSaveTest : public ReaderTest {
 protected:
  // The shown book and a second one that a reference holds open.
  void SetUp() override {
    ReaderTest::SetUp();
    shown_ = makeBook("shown.qln", 1);
    other_ = makeBook("other.qln", 2);
    ASSERT_TRUE(start(shown_));
    pump();
    ASSERT_TRUE(CDBVALUENEWBOOKREF(&ql::reader::shell().ctx, &ref_, other_.c_str()));
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBOPENBOOKENTRY(&st, LOWORD(ref_)));
  }
  void TearDown() override {
    if (ref_) CDBDEREFVALUE(ref_);
    ReaderTest::TearDown();
  }

  std::string shown_, other_;
  DWORD ref_ = 0;
};

TEST_F(QuitSaveTest, EachChangedBookIsAskedOnceAndOnlyTheAnswersYesAreSaved) {
  struct Case {
    const char* script;  // the answers: the store asks the book opened last (the other) first
    BOOL quits;
    bool shownSaved, otherSaved;
    bool byClose;  // the main window's close rather than Exit
  };
  const Case cases[] = {
      {"press No\npress No\n", TRUE, false, false, false},
      {"press No\npress Yes\n", TRUE, true, false, false},
      {"press Yes\npress No\n", TRUE, false, true, true},
      {"press Yes\npress Cancel\n", FALSE, false, false, false},  // the first Yes is not saved yet
      {"press Cancel\n", FALSE, false, false, true},
      {"press Yes\npress Yes\n", TRUE, true, true, false},
  };
  ql::reader::Shell& s = ql::reader::shell();
  char err[128] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    const std::string shownBefore = readAll(shown_), otherBefore = readAll(other_);
    ASSERT_TRUE(touch(LOWORD(main()->vBook)));
    ASSERT_TRUE(touch(LOWORD(ref_)));
    g_log.clear();
    ASSERT_TRUE(PlatformLoadInputScript(c.script, err, sizeof err)) << err;
    BOOL quits = FALSE;
    if (c.byClose) {
      s.fQuitRequest = 0;
      SendMessage(s.hwndMain, WM_CLOSE, 0, 0);
      quits = s.fQuitRequest != 0;
      s.fQuitRequest = 0;
    } else {
      quits = BOOKQUERYQUIT();
    }
    PLERRRESET();
    EXPECT_EQ(quits, c.quits);
    const bool cancelledFirst = std::string(c.script) == "press Cancel\n";
    EXPECT_EQ(countLog(question("other.qln")), 1);
    EXPECT_EQ(countLog(question("shown.qln")), cancelledFirst ? 0 : 1) << "a Cancel asks no further";
    EXPECT_EQ(readAll(shown_) != shownBefore, c.shownSaved);
    EXPECT_EQ(readAll(other_) != otherBefore, c.otherSaved);
    // A book answered Yes is saved whole: it is unchanged afterwards.
    CDBSTATUS st = 0;
    const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(ref_));
    ASSERT_TRUE(e && e->hObjFile);
    EXPECT_EQ((OBJFILESTATUS(&st, e->hObjFile) & 1) == 0, c.otherSaved);
  }
  EXPECT_TRUE(IsWindow(s.hwndMain)) << "the questions close no window";
}

TEST_F(QuitSaveTest, ASaveThatFailsStopsTheQuitAndIsShown) {
  ASSERT_TRUE(touch(LOWORD(ref_)));
  const std::string shownBefore = readAll(shown_);
  ASSERT_TRUE(touch(LOWORD(main()->vBook)));
  // The other book's name now stands for a folder: its new file cannot take
  // that place.
  std::filesystem::remove(other_);
  std::filesystem::create_directory(other_);
  char err[128] = {};
  // Yes to both; the failure offers Retry: Cancel.
  ASSERT_TRUE(PlatformLoadInputScript("press Yes\npress Yes\npress Cancel\n", err, sizeof err)) << err;
  g_log.clear();
  EXPECT_FALSE(BOOKQUERYQUIT()) << wholeLog();
  PLERRRESET();
  EXPECT_EQ(readAll(shown_), shownBefore) << "the saves stop at the failure";
  EXPECT_TRUE(IsWindow(ql::reader::shell().hwndMain));
  EXPECT_EQ(countLog("messagebox \"\" \"Sauvegarder les derni"), 2);
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Impossible d'ouvrir ce livre"), 1) << "the failure is told";
  std::filesystem::remove(other_);
}

TEST_F(QuitSaveTest, AnUntitledMainBookIsAskedFirstAndTheOthersThroughTheStore) {
  // A new book closes the books only references keep: the reference opens
  // the other book again.
  ASSERT_TRUE(BOOKNEW(main()));
  pump();
  CDBDEREFVALUE(ref_);
  ref_ = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&ql::reader::shell().ctx, &ref_, other_.c_str()));
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBOPENBOOKENTRY(&st, LOWORD(ref_)));
  const std::string otherBefore = readAll(other_);
  ASSERT_TRUE(touch(LOWORD(main()->vBook)));
  ASSERT_TRUE(touch(LOWORD(ref_)));
  char err[128] = {};
  // The untitled book first: No; then the other: Yes.
  ASSERT_TRUE(PlatformLoadInputScript("press No\npress Yes\n", err, sizeof err)) << err;
  g_log.clear();
  EXPECT_TRUE(BOOKQUERYQUIT());
  PLERRRESET();
  EXPECT_EQ(countLog(question("(Sans titre)")), 1) << wholeLog();
  EXPECT_EQ(countLog(question("other.qln")), 1);
  EXPECT_EQ(countLog("messagebox \"\" \"Sauvegarder les derni"), 2) << "no book asked twice";
  EXPECT_NE(readAll(other_), otherBefore);
}

TEST_F(QuitSaveTest, TheBooksSaveModeAnswersWithoutAQuestion) {
  // Kind 1 is a writable book, 0 a read-only one.
  struct Case {
    WORD kind;
    const char* script;
    WORD answer;
    const char* asked;  // the question's start, or "" for none
  };
  const Case cases[] = {
      {1, "press Yes\n", IDYES, "Sauvegarder les derni\xE8res modifications dans: other.qln?"},
      {1, "press Cancel\n", IDCANCEL, "Sauvegarder les derni\xE8res modifications dans: other.qln?"},
      {0, "press OK\n", IDNO, "Attention: 'other.qln' est accessible en lecture seule"},
  };
  char err[128] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_log.clear();
    ASSERT_TRUE(PlatformLoadInputScript(c.script, err, sizeof err)) << err;
    EXPECT_EQ(BOOKQUERYSAVEBOOK(other_.c_str(), ref_, c.kind), c.answer);
    EXPECT_EQ(countLog(std::string("messagebox \"\" \"") + c.asked), 1) << wholeLog();
  }
  // "never" answers No, "always" Yes, without asking.
  for (auto [mode, answer] : {std::pair<WORD, WORD>{ql::reader::kSaveNever, IDNO}, std::pair<WORD, WORD>{ql::reader::kSaveAlways, IDYES}}) {
    ASSERT_TRUE(VLCDBSETVALUE(ref_, kPropSaveOnClose, mode, 0));
    g_log.clear();
    EXPECT_EQ(BOOKQUERYSAVEBOOK(other_.c_str(), ref_, 1), answer) << mode;
    EXPECT_EQ(countLog("messagebox"), 0) << mode;
  }
}

}  // namespace
}  // namespace readertest
