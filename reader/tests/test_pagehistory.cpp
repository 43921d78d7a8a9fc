// The page history: the list and its name table, the dialog's lines, and
// going back in a started reader (past an entry whose page is gone).
#include <gtest/gtest.h>

#include <string>

#include "reader/pagehistory.h"
#include "reader/tests/reader_fixture.h"
#include "values/list.h"
#include "store/objtext.h"

namespace {

using ql::reader::historyAdd;
using ql::reader::historyEntries;

class PageHistoryList : public ::testing::Test {
 protected:
  void SetUp() override { ql::reader::historyReset(); }
  void TearDown() override { ql::reader::historyReset(); }
};

TEST_F(PageHistoryList, HashFoldsCaseAndNamesShareANode) {
  EXPECT_EQ(ql::reader::historyHash("Ab"), 97 * 97 + 98 * 98);
  EXPECT_EQ(ql::reader::historyHash("AB"), ql::reader::historyHash("ab"));
  historyAdd(1, "C:\\BOOKS\\A.QLN", 0, "");
  historyAdd(2, "c:\\books\\a.qln", 1, "");
  historyAdd(3, "C:\\BOOKS\\B.QLN", 0, "");
  ASSERT_EQ(historyEntries().size(), 3u);
  EXPECT_EQ(historyEntries()[0].book, historyEntries()[1].book);
  EXPECT_NE(historyEntries()[0].book, historyEntries()[2].book);
  EXPECT_EQ(ql::reader::historyNodeUses(historyEntries()[0].book), 2);
}

TEST_F(PageHistoryList, TheHundredAndFirstDropsTheOldestAndItsBookNodeIsReused) {
  historyAdd(7, "first.qln", 0, "");
  for (OBJID i = 0; i < ql::reader::kHistoryMax; ++i) historyAdd(100 + i, "other.qln", i, "");
  ASSERT_EQ(historyEntries().size(), ql::reader::kHistoryMax);
  EXPECT_EQ(historyEntries().front().id, 100u);
  EXPECT_EQ(ql::reader::historyPosition(), ql::reader::kHistoryMax);
  // first.qln's node was emptied and is taken by the next new book.
  const size_t nodes = ql::reader::historyNodeCount();
  historyAdd(500, "third.qln", 0, "");
  EXPECT_EQ(ql::reader::historyNodeCount(), nodes);
  EXPECT_EQ(ql::reader::historyBookPath(historyEntries().back().book), "third.qln");
}

TEST_F(PageHistoryList, DialogLinesSkipRepeatsAndNameThisBook) {
  historyAdd(1, "C:\\BOOKS\\MAIN.QLN", 0, "");
  historyAdd(2, "C:\\BOOKS\\MAIN.QLN", 4, "Intro");
  historyAdd(1, "C:\\BOOKS\\MAIN.QLN", 0, "");
  historyAdd(9, "C:\\BOOKS\\Other.QLN", 2, "");
  std::vector<size_t> index;
  int selected = -2;
  auto lines = ql::reader::historyDialogLines("c:\\books\\main.qln", 2, &index, &selected);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "ce livre\t1");
  EXPECT_EQ(lines[1], "ce livre\tIntro");
  EXPECT_EQ(lines[2], "other.qln\t3");
  EXPECT_EQ(index, (std::vector<size_t>{0, 1, 3}));
  EXPECT_EQ(selected, 1);

  auto texts = ql::reader::historyListTexts();  // newest first
  ASSERT_EQ(texts.size(), 4u);
  EXPECT_EQ(texts[0], "page ID 9 of book \"C:\\BOOKS\\Other.QLN\"");

  HISTORYFORGETBOOK("c:\\books\\main.qln");
  ASSERT_EQ(historyEntries().size(), 1u);
  EXPECT_EQ(historyEntries()[0].id, 9u);
  HISTORYRENAMEBOOK("C:\\BOOKS\\OTHER.QLN", "C:\\BOOKS\\NEW.QLN");
  EXPECT_EQ(ql::reader::historyBookPath(historyEntries()[0].book), "C:\\BOOKS\\NEW.QLN");
}

class PageHistoryTest : public readertest::ReaderTest {};

TEST_F(PageHistoryTest, GoingBackAndPopping) {
  ASSERT_TRUE(start(makeBook("four.qln", 4)));
  pump();
  ql::reader::historyReset();
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  // Nothing to go back to with a single entry.
  HISTORYRECORDPAGE(main());
  EXPECT_FALSE(HISTORYGOBACK(main()));
  EXPECT_EQ(ctx->err.wCode, 8238);
  PLERRRESET();

  key(VK_NEXT);  // page 2
  key(VK_NEXT);  // page 3
  ASSERT_EQ(main()->dwPageNumber, 3u);
  ASSERT_EQ(historyEntries().size(), 3u);
  EXPECT_TRUE(HISTORYGOBACK(main()));
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_TRUE(HISTORYGOBACK(main()));  // going on goes further back
  EXPECT_EQ(main()->dwPageNumber, 1u);

  // An entry whose page is gone is passed over and removed.
  historyAdd(0x7FFFFF, ql::reader::historyBookPath(historyEntries()[0].book), 8, "");
  key(VK_NEXT);  // page 2, recorded after the vanished one
  size_t before = historyEntries().size();
  EXPECT_TRUE(HISTORYGOBACK(main()));
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_LT(historyEntries().size(), before + 1);
  for (const auto& e : historyEntries()) EXPECT_NE(e.id, 0x7FFFFFu);

  // Pop gives the newest entry's page and removes it.
  size_t n = historyEntries().size();
  DWORD page = HISTORYPOP(main());
  ASSERT_TRUE(page);
  EXPECT_EQ(historyEntries().size(), n - 1);
  CDBDEREFVALUE(page);
  ql::reader::historyReset();
  EXPECT_FALSE(HISTORYPOP(main()));
  EXPECT_EQ(ctx->err.wCode, 8098);
  PLERRRESET();
}

TEST_F(PageHistoryTest, TheListAsAScriptValueAndBack) {
  ASSERT_TRUE(start(makeBook("three.qln", 3)));
  pump();
  key(VK_NEXT);
  key(VK_NEXT);
  const auto before = historyEntries();
  ASSERT_EQ(before.size(), 3u);
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  VALUE list = 0;
  ASSERT_TRUE(HISTORYASLIST(&list));
  ASSERT_EQ(STACKGETSIZE(ctx, list), 3u);
  // Each text names its page, so the list sets the history again.
  ASSERT_TRUE(HISTORYSETFROMLIST(list)) << ctx->err.wCode;
  ASSERT_EQ(historyEntries().size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(historyEntries()[i].id, before[i].id) << i;
    EXPECT_EQ(historyEntries()[i].number, before[i].number) << i;
  }
  VALUEFREE(ctx, list);
  // A list whose element names no page stops with an error.
  VALUE bad = 0, text = 0;
  ASSERT_TRUE(VALUENEWSTACK(ctx, &bad, 1));
  ASSERT_TRUE(VALUENEWSTRING(ctx, &text, "nothing at all", 0));
  ASSERT_TRUE(STACKSETELEMENT(ctx, bad, 0, text));
  EXPECT_FALSE(HISTORYSETFROMLIST(bad));
  EXPECT_TRUE(ctx->err.wClass);
  PLERRRESET();
  VALUEFREE(ctx, bad);
}

TEST_F(PageHistoryTest, GoingBackAcrossBooks) {
  std::string other = makeBook("other.qln", 3);
  std::string book = makeBook("first.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  key(VK_NEXT);  // first.qln, page 2
  ql::reader::Shell& s = ql::reader::shell();
  DWORD ref = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &ref, other.c_str())) << s.ctx.err.wCode;
  ASSERT_TRUE(VIEWERGOTO(ref, main()));
  CDBDEREFVALUE(ref);
  char caption[128] = {};
  GetWindowText(s.hwndMain, caption, sizeof caption);
  ASSERT_STREQ(caption, "Quillon - other.qln");
  // Back opens the first book again, on the page left.
  EXPECT_TRUE(HISTORYGOBACK(main())) << s.ctx.err.wCode;
  GetWindowText(s.hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - first.qln");
  EXPECT_EQ(main()->dwPageNumber, 2u);
  EXPECT_EQ(countLog("messagebox"), 0);
}

}  // namespace
