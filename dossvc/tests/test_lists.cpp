// Lists of folder entries and the wildcard rules they use.
#include "../dosfs.h"
#include "dos_fixture.h"

namespace {

// Checks folder listings and wildcard matching on a small tree whose names, sizes, dates and
// attributes are known. SetUp builds the tree anew for each DosLists test, and the expected texts
// follow from its values, so a change there alters them. The DosWildcards test needs no files and
// calls wildMatch directly.
class DosLists : public DosTest {
 protected:
  void SetUp() override {
    DosTest::SetUp();
    writeFile(c_ + "/b.txt", std::string(30, 'b'));
    writeFile(c_ + "/a.doc", std::string(20, 'a'));
    writeFile(c_ + "/c.txt", std::string(10, 'c'));
    writeFile(c_ + "/readme", "r");
    writeFile(c_ + "/.hidden", "h");
    std::filesystem::create_directories(c_ + "/Sub");
    std::filesystem::create_directories(c_ + "/.git");
    // By date the order is c, b, a, readme; by size it is readme, c, a, b; by name a, b, c,
    // readme. As these differ, a sort by the wrong key cannot pass.
    setMtime(c_ + "/b.txt", 1995, 1, 1, 0, 0, 0);
    setMtime(c_ + "/a.doc", 1996, 1, 1, 0, 0, 0);
    setMtime(c_ + "/c.txt", 1994, 1, 1, 0, 0, 0);
    setMtime(c_ + "/readme", 1997, 1, 1, 0, 0, 0);
    ::chmod((c_ + "/c.txt").c_str(), 0444);
  }
};

TEST_F(DosLists, FileListTakesFoldersButNotHiddenEntries) {
  // Sub comes after readme, so names are ordered without regard to case; plain byte order would
  // put the capital first.
  EXPECT_EQ(text(GETFILELIST("C:\\*.*")), "a.doc\r\nb.txt\r\nc.txt\r\nreadme\r\nSub");
  EXPECT_EQ(text(GETFILELIST("C:\\*.TXT")), "b.txt\r\nc.txt");
  EXPECT_EQ(text(GETFILELIST("C:\\README.*")), "readme");
  EXPECT_EQ(text(GETFILELIST("C:\\SUB")), "Sub");
  EXPECT_EQ(text(GETFILELIST("C:\\*.XLS")), "#-2");
  EXPECT_EQ(text(GETFILELIST("C:\\NODIR\\*.*")), "#-3");
  EXPECT_EQ(text(GETFILELIST("C:\\SUB\\")), "#-3");
  EXPECT_EQ(text(GETFILELIST("")), "#-3");
}

TEST_F(DosLists, OnlyListsWithAttributesAndOrder) {
  // A drive or folder alone stands for its files. H adds hidden files to the list, while R narrows
  // it to read-only ones. Only the first letter of the order word is needed, a minus reverses it,
  // and equal extensions fall back to the name, as b.txt and c.txt do.
  struct Case { const char* pattern; const char* attrs; const char* order; const char* want; } cases[] = {
      {"C:\\", "", "", "a.doc\r\nb.txt\r\nc.txt\r\nreadme"},
      {"C:", "", "", "a.doc\r\nb.txt\r\nc.txt\r\nreadme"},
      {"C:\\SUB\\..", "", "", "a.doc\r\nb.txt\r\nc.txt\r\nreadme"},
      {"C:\\*.TXT", "", "-N", "c.txt\r\nb.txt"},
      {"C:\\", "h", "", ".hidden\r\na.doc\r\nb.txt\r\nc.txt\r\nreadme"},
      {"C:\\", "R", "", "c.txt"},
      {"C:\\", "", "S", "readme\r\nc.txt\r\na.doc\r\nb.txt"},
      {"C:\\", "", "-size", "b.txt\r\na.doc\r\nc.txt\r\nreadme"},
      {"C:\\", "", "E", "readme\r\na.doc\r\nb.txt\r\nc.txt"},
      {"C:\\", "", "D", "c.txt\r\nb.txt\r\na.doc\r\nreadme"},
      {"C:\\", "", "Q", "#-87"},
      {"C:\\", "X", "", "#-87"},
      {"C:\\*.XLS", "", "", "#-2"},
      {"C:\\SUB\\", "", "", "#-2"},
      {"", "", "", "#-3"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(text(GETFILEONLYLIST(c.pattern, c.attrs, c.order)), c.want) << c.pattern << " " << c.attrs << " " << c.order;
  EXPECT_EQ(text(GETFILEONLYLIST("C:\\", nullptr, nullptr)), "a.doc\r\nb.txt\r\nc.txt\r\nreadme");
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\", "", "")), "Sub");
  // H adds .git, and the reversed name order puts it last.
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\", "H", "-N")), "Sub\r\n.git");
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\*.TXT", "", "")), "#-2");
}

TEST_F(DosLists, NamesOutsideAsciiAndUnaddressableNames) {
  // The two UTF-8 bytes for é become the single byte E9 in the list, and asking with C9, its
  // capital, still finds the file.
  writeFile(c_ + "/Sub/caf\xC3\xA9.txt", "x");  // UTF-8 on the host
  // A backslash separates folders in a DOS path and a line break separates entries in the returned
  // list, so neither name could be used.
  writeFile(c_ + "/Sub/back\\slash.txt", "x");
  writeFile(c_ + "/Sub/line\nbreak.txt", "x");
  EXPECT_EQ(text(GETFILELIST("C:\\SUB\\*.*")), "caf\xE9.txt") << "names that DOS paths cannot reach are left out";
  EXPECT_EQ(FILEEXISTS("C:\\SUB\\CAF\xC9.TXT"), 1);
}

TEST(DosWildcards, MatchRules) {
  struct Case { const char* pattern; const char* name; bool want; } cases[] = {
      {"*.*", "README", true},       {"*.*", "a.b.c", true},        {"*", "x.txt", true},
      {"*.TXT", "a.txt", true},      {"*.TXT", "a.txt.bak", false}, {"*.TXT", "txt", false},
      {"A?C.*", "abc.doc", true},    {"A?C.*", "ac.doc", false},    {"A??.*", "a.doc", true},
      {"A??", "ab", true},           {"A??", "abcd", false},        {"README.*", "readme", true},
      {"README.", "readme", true},   {"README.", "readme.txt", false}, {"*.D?C", "x.dc", false},
      {"B*K.QLN", "book.qln", true}, {"B*K.QLN", "bk.qln", true},   {"B*K.QLN", "book.qlx", false},
      {"\xC9T\xC9", "\xE9t\xE9", true}, {"", "a", false},
  };
  for (const auto& c : cases) EXPECT_EQ(ql::dossvc::wildMatch(c.pattern, c.name), c.want) << c.pattern << " " << c.name;
  // Patterns full of stars stay quick.
  EXPECT_FALSE(ql::dossvc::wildMatch(std::string(120, '*') + "X", std::string(200, 'a')));
}

}  // namespace
