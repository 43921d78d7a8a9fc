// The main window's icon, which the host window shows: the icon resource
// that the book names as its icon, else the reader's own; and a change of
// the book's icon while it is shown.
#include <gtest/gtest.h>

#include <fstream>

#include "store/propids.h"
#include "tools/testdata/file_samples.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer_window.h"
#include "store/resmgr.h"

namespace {

using readertest::ReaderTest;


// A one-page book whose icon is the 16 x 16 icon of `ico` (a file).
std::string makeIconBook(const std::string& file, const std::string& ico) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, readertest::noNotify, 1, 0);
  if (!c) return "client: status " + std::to_string(st);
  std::string why;
  if (!CDBFILENEW(&st, c, 9600, 7200)) why = "new: status " + std::to_string(st);
  DWORD book = why.empty() ? CDBCREATEBOOKREF(&st, c, nullptr) : CDBREF_NULL;
  RESREF ref{};
  if (why.empty() && !RESMGRIMPORT(&st, &ref, LOWORD(book), RES_ICON, "Owl", 1, reinterpret_cast<OBJARG>(ico.c_str())))
    why = "import: status " + std::to_string(st);
  // The property names the resource by its stored number (its number plus 1).
  const DWORD icon = MAKELONG(ref.wNumber + 1, RES_ICON);
  if (why.empty() && (!CDBSETVALUE(&st, book, GOPROP_ICON, icon, 0) || st))
    why = "icon: status " + std::to_string(st);
  if (why.empty() && CDBGETVALUE(&st, book, GOPROP_ICON, 0, 0) != icon)
    why = "the icon does not read back";
  if (book != CDBREF_NULL) CDBDEREFVALUE(book);
  if (why.empty() && !CDBFILESAVEAS(&st, 1, c, file.c_str(), FALSE, 0, FALSE, FALSE))
    why = "save: status " + std::to_string(st);
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
  return why;
}

HICON classIcon() { return static_cast<HICON>(GetClassWord(ql::reader::shell().hwndMain, GCW_HICON)); }

TEST_F(ReaderTest, ABookWithAnIconGivesTheMainWindowItsIcon) {
  const std::string ico = path("owl.ico");
  const fltsample::Bytes bytes = fltsample::iconFile(1);
  std::ofstream(ico, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                              static_cast<std::streamsize>(bytes.size()));
  const std::string book = path("icon.qln");
  ASSERT_EQ(makeIconBook(book, ico), "");
  ASSERT_TRUE(start(book));
  pump();
  HICON shown = classIcon();
  ASSERT_NE(shown, 0);
  EXPECT_NE(shown, ql::reader::readerIcon());
  EXPECT_EQ(shown, main()->hIcon);
  int w = 0, h = 0;
  BOOL cursor = TRUE;
  POINT hot{};
  ASSERT_TRUE(PlatformGetIconInfo(shown, &w, &h, &cursor, &hot));
  EXPECT_EQ(w, 16);
  EXPECT_EQ(h, 16);
  EXPECT_FALSE(cursor);
  // Cleared while the book is shown: the reader's icon comes back, and the
  // book's is given back.
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSETVALUE(&st, main()->vBook, GOPROP_ICON, 0, 0));
  pump();
  EXPECT_EQ(classIcon(), ql::reader::readerIcon());
  EXPECT_EQ(main()->hIcon, 0);
  EXPECT_FALSE(PlatformGetIconInfo(shown, &w, &h, &cursor, &hot));
}

TEST_F(ReaderTest, ABookWithoutAnIconKeepsTheReadersAndABadIconIsRefused) {
  ASSERT_TRUE(start(makeBook("plain.qln", 1)));
  pump();
  ASSERT_NE(ql::reader::readerIcon(), 0);
  EXPECT_EQ(classIcon(), ql::reader::readerIcon());
  // Only an icon resource the book has can be its icon.
  CDBSTATUS st = 0;
  EXPECT_FALSE(CDBSETVALUE(&st, main()->vBook, GOPROP_ICON, MAKELONG(1, RES_BITMAP), 0) && !st);
  st = 0;
  EXPECT_FALSE(CDBSETVALUE(&st, main()->vBook, GOPROP_ICON, MAKELONG(77, RES_ICON), 0) && !st);
  EXPECT_EQ(CDBGETVALUE(&st, main()->vBook, GOPROP_ICON, 0, 0), 0u);
  pump();
  EXPECT_EQ(classIcon(), ql::reader::readerIcon());
}

}  // namespace
