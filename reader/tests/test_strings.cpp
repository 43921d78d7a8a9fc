// The path and text helpers of the reader.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "reader/shell.h"

namespace {

// Plain calls with fixed inputs, with no reader started and no book made. Path splitting and
// default extensions run through case tables, so a new rule is one more row, and a failure prints
// its path. The other checks call the copy, search and formatting helpers directly.
struct SplitCase {
  const char* path;
  const char* dir;
  const char* file;
};

TEST(PathSplit, DirectoryAndFileName) {
  // A last part with no dot, or starting with one, counts as a folder and gains a backslash:
  // README gives "C:\BOOKS\README\" and no file.
  const SplitCase cases[] = {
      {"C:\\BOOKS\\DEMO.QLN", "C:\\BOOKS\\", "DEMO.QLN"},
      {"DEMO.QLN", "", "DEMO.QLN"},
      {"C:\\BOOKS\\", "C:\\BOOKS\\", ""},
      {"C:\\BOOKS\\..", "C:\\BOOKS\\..\\", ""},
      {"C:\\BOOKS\\README", "C:\\BOOKS\\README\\", ""},
      {"C:DEMO.QLN", "C:", "DEMO.QLN"},
      {"/home/u/b/two.qln", "/home/u/b/", "two.qln"},
      {"C:\\A\\.profile", "C:\\A\\.profile\\", ""},
  };
  for (const SplitCase& c : cases) {
    // Filled beforehand, so an expected empty part must really be written.
    std::string dir = "x", file = "x";
    PATHSPLIT(&dir, &file, c.path);
    EXPECT_EQ(dir, c.dir) << c.path;
    EXPECT_EQ(file, c.file) << c.path;
  }
}

// The size counts the final zero: BOOK.qln needs 9, while 8 leaves room for BOO.qln.
struct ExtCase {
  const char* path;
  int size;
  const char* out;
};

TEST(PathDefaultExtension, AddsOnlyWhereMissingAndFits) {
  const ExtCase cases[] = {
      {"BOOK", 9, "BOOK.qln"},         // fills the buffer exactly
      {"BOOK.", 9, "BOOK."},           // a name ending in a dot keeps it
      {"BOOK", 8, "BOO.qln"},          // cut so that the extension fits
      {"C:\\A.B\\BOOK", 20, "C:\\A.B\\BOOK.qln"},  // a dot in a folder does not count
      {"BOOK.TXT", 20, "BOOK.TXT"},
  };
  for (const ExtCase& c : cases) {
    char buf[32] = {};
    std::strcpy(buf, c.path);
    PATHDEFAULTEXTENSION(buf, c.size, ".qln");
    EXPECT_STREQ(buf, c.out) << c.path << " in " << c.size;
    EXPECT_LT(std::strlen(buf), static_cast<size_t>(c.size));
  }
}

TEST(StringHelpers, QuotesCopiesAndSearch) {
  EXPECT_TRUE(STRHASQUOTECHAR("say \"hi\""));
  // The literal is split because the b would otherwise be read as another hex digit.
  EXPECT_TRUE(STRHASQUOTECHAR("\xAB" "bonjour" "\xBB"));
  EXPECT_FALSE(STRHASQUOTECHAR("plain 'single'"));
  char dst[8];
  std::memset(dst, 'z', sizeof dst);
  STRCOPYN(dst, "ab", 6);
  EXPECT_STREQ(dst, "ab");
  EXPECT_EQ(dst[3], 'z');  // stops after the zero byte
  // Three characters fill the count and no zero follows, so the check compares by length.
  STRCOPYN(dst, "abcdef", 3);
  EXPECT_EQ(std::string(dst, 3), "abc");
  EXPECT_EQ(STRFINDCHAR("page:12", ':'), 4);
  EXPECT_EQ(STRFINDCHAR("page", ':'), -1);
}

}  // namespace

namespace {

TEST(FormatString, NumberedTextsTakeTheirArguments) {
  char buf[256];
  // The returned length leaves out the final zero.
  EXPECT_EQ(APPFORMATSTRING(buf, 4002, "x.qln"), static_cast<int>(std::strlen("Impossible de trouver le fichier x.qln.")));
  EXPECT_STREQ(buf, "Impossible de trouver le fichier x.qln.");
  EXPECT_EQ(ql::reader::statusText(0), "");
  EXPECT_FALSE(ql::reader::statusText(116).empty());
}

}  // namespace
