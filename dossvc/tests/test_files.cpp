// Files: existence, size, dates, attributes, copy, move and delete.
#include <sys/xattr.h>

#include "dos_fixture.h"

namespace {

class DosFiles : public DosTest {
 protected:
  // Finds out by trying: it sets a "user." attribute on a scratch file, which must exist first.
  // The scratch file is removed before returning, so later listings and leftover checks do not
  // meet it.
  bool xattrsWork() {
    std::string probe = c_ + "/.probe";
    writeFile(probe, "");
    bool ok = ::setxattr(probe.c_str(), "user.probe", "1", 1, 0) == 0;
    std::filesystem::remove(probe);
    return ok;
  }
  // Collects the names in c_ that begin with ".~ql"; rfind with position 0 can only match at the
  // start. Subfolders and d_ are not searched. The copy tests expect an empty result after success
  // and after refusal alike.
  std::vector<std::string> leftovers() {
    std::vector<std::string> names;
    for (auto& e : std::filesystem::directory_iterator(c_))
      if (e.path().filename().string().rfind(".~ql", 0) == 0) names.push_back(e.path().filename());
    return names;
  }
};

TEST_F(DosFiles, FileExistsFindsFilesOnly) {
  writeFile(c_ + "/Book.qln", "x");
  writeFile(c_ + "/.hidden", "x");
  std::filesystem::create_directories(c_ + "/sub");
  // -2 stands for no matching file, and a folder counts as none; -3 for a missing folder in the
  // path, -15 for drive Q and -18 for the character '|'. Hidden names do count as found.
  struct Case { const char* path; int want; } cases[] = {
      {"C:\\BOOK.QLN", 1}, {"c:\\book.qln", 1}, {"C:\\*.QLN", 1}, {"C:\\B??K.*", 1}, {"C:\\.HIDDEN", 1},
      {"C:\\SUB", -2}, {"C:\\NONE.TXT", -2}, {"C:\\*.TXT", -2}, {"C:\\NODIR\\BOOK.QLN", -3},
      {"", -2}, {"Q:\\BOOK.QLN", -15}, {"C:\\A|B", -18},
  };
  for (const auto& c : cases) EXPECT_EQ(FILEEXISTS(c.path), c.want) << c.path;
  EXPECT_EQ(FILEEXISTS(nullptr), -2);
}

TEST_F(DosFiles, SizeAndDateOfTheFoundFile) {
  writeFile(c_ + "/big.dat", std::string(10000, 'b'));
  setMtime(c_ + "/big.dat", 2000, 1, 1, 0, 0, 0);
  EXPECT_EQ(GETFILESIZE("C:\\BIG.DAT"), 10000);
  // The year is written as years since 1900, so 2000 reads as 100 and not as 00.
  EXPECT_EQ(text(GETFILEDATE("C:\\BIG.DAT")), "01/01/100 00:00:00");
  setMtime(c_ + "/big.dat", 1995, 12, 31, 23, 59, 59);
  // 59 seconds are 29 whole steps of two, which read back as 58. The pattern also shows that the
  // date comes from the file it finds.
  EXPECT_EQ(text(GETFILEDATE("C:\\B*.*")), "12/31/95 23:59:58") << "DOS keeps two-second steps";
  setMtime(c_ + "/big.dat", 1975, 6, 1, 12, 0, 0);
  EXPECT_EQ(text(GETFILEDATE("C:\\BIG.DAT")), "01/01/80 00:00:00") << "before 1980 reads as DOS's first day";
  EXPECT_EQ(GETFILESIZE("C:\\NONE.DAT"), -2);
  EXPECT_EQ(text(GETFILEDATE("C:\\NONE.DAT")), "#-2");
  EXPECT_EQ(text(GETFILEDATE("")), "#-2");
}

TEST_F(DosFiles, SetFileDateRoundTripsAndRefusesBadText) {
  writeFile(c_ + "/f.txt", "x");
  // The separators '/', '-' and '.' are all taken. A year may be full (1995), two digits (95, and
  // 05 for 2005) or counted from 1900 (100 for 2000). An empty time means midnight, missing
  // seconds are 0, and odd seconds round down, 31 to 30.
  struct Case { const char* date; const char* time; const char* want; } good[] = {
      {"03/04/95", "10:20:31", "03/04/95 10:20:30"},
      {"3-4-1995", "10:20", "03/04/95 10:20:00"},
      {"02/29/2000", "", "02/29/100 00:00:00"},
      {"01/01/100", "00:00:00", "01/01/100 00:00:00"},
      {"12.31.05", "23:59:59", "12/31/105 23:59:58"},
  };
  for (const auto& c : good) {
    SCOPED_TRACE(c.date);
    EXPECT_EQ(SETFILEDATE("C:\\F.TXT", c.date, c.time), 1);
    EXPECT_EQ(text(GETFILEDATE("C:\\F.TXT")), c.want);
  }
  // Besides impossible days and a wrong number of parts, these cover the range of a DOS date:
  // seven bits of year counted from 1980 end at 2107, so 1979 and 2108 are both refused.
  const char* badDates[] = {"", "13/01/95", "02/30/95", "02/29/1999", "1/1", "1/1/1979", "1/1/2108", "a/b/c", "1//95",
                            "1/1/95/3"};
  for (const char* d : badDates) EXPECT_EQ(SETFILEDATE("C:\\F.TXT", d, "10:00"), -4) << d;
  // Hours alone are not enough, though "10:20" without seconds was accepted above.
  const char* badTimes[] = {"24:00", "10:60", "10", "10:00:61", "x"};
  for (const char* t : badTimes) EXPECT_EQ(SETFILEDATE("C:\\F.TXT", "01/01/95", t), -4) << t;
  // The last good case left this date, so a refused text that had been partly applied would show
  // here.
  EXPECT_EQ(text(GETFILEDATE("C:\\F.TXT")), "12/31/105 23:59:58") << "refused texts change nothing";
  // A target that cannot be dated gives 0, which keeps it apart from the -4 for unreadable text.
  EXPECT_EQ(SETFILEDATE("C:\\NONE.TXT", "01/01/95", "10:00"), 0);
  EXPECT_EQ(SETFILEDATE("C:\\*.TXT", "01/01/95", "10:00"), 0) << "one file is named, not a pattern";
  std::filesystem::create_directories(c_ + "/sub");
  EXPECT_EQ(SETFILEDATE("C:\\SUB", "01/01/95", "10:00"), 0);
}

TEST_F(DosFiles, AttributesReadAndSet) {
  writeFile(c_ + "/f.txt", "x");
  writeFile(c_ + "/.dot", "x");
  std::filesystem::create_directories(c_ + "/sub");
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "A");
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\.DOT")), "HA");
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\SUB")), "D");
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\")), "D");
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\NONE")), "#-2");
  EXPECT_EQ(text(GETFILEATTRIBUTES("")), "#-2");

  // R is a valid letter and X is not, so the whole text has to be checked before any letter is
  // applied.
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", "RX"), 0);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "A") << "a bad letter changes nothing";
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", ""), -4);
  EXPECT_EQ(SETFILEATTRIBUTES("", "R"), -2);
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\NONE", "R"), -2);

  // Letters are taken in either case and any order, but read back in a fixed one: R, H, S, then D
  // or A.
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", "ra"), 1);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "RA");
  // Read-only clears the write bit for owner, group and others; taking R away must give at least
  // the owner's bit back.
  EXPECT_EQ(mode(c_ + "/f.txt") & 0222, 0u);
  EXPECT_EQ(REMOVEFILE("C:\\F.TXT"), -5) << "read-only files are not deleted";
  EXPECT_EQ(COPYFILE("C:\\.DOT", "C:\\F.TXT"), -5) << "nor overwritten";
  EXPECT_EQ(readFile(c_ + "/f.txt"), "x");
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", "A"), 1);
  EXPECT_EQ(mode(c_ + "/f.txt") & 0200, 0200u);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "A");

  // The skip comes this late so that the read-only checks above still run on such a host; only the
  // hidden and system part is lost.
  if (!xattrsWork()) GTEST_SKIP() << "the file system keeps no extended attributes";
  // The letters replace the whole set: A is not among them, so it is gone from the next reading.
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", "HSR"), 1);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "RHS");
  EXPECT_EQ(FILEEXISTS("C:\\F.TXT"), 1) << "hidden and system files are found";
  // .dot is left out for its leading dot and f.txt for its H. This must come before C:\SUB itself
  // is hidden further down.
  EXPECT_EQ(text(GETFILELIST("C:\\*.*")), "sub") << "but not listed";
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\F.TXT", "A"), 1);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\F.TXT")), "A");
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\.DOT", "A"), -5) << "a name with a leading dot stays hidden";
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\SUB", "H"), 1);
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\SUB")), "HD");
}

TEST_F(DosFiles, CopyMakesAnIdenticalFile) {
  std::string bytes;
  // Since 7 is odd, i * 7 runs through all 256 byte values, zeros and line ends included, so a
  // copy that treats the data as text would differ.
  for (int i = 0; i < 10000; ++i) bytes += static_cast<char>(i * 7);
  writeFile(c_ + "/src.bin", bytes);
  EXPECT_EQ(COPYFILE("C:\\SRC.BIN", "D:\\DST.BIN"), 1);
  EXPECT_EQ(readFile(d_ + "/DST.BIN"), bytes) << "new names take the upper-case DOS spelling";
  // The old content is longer than the new (50000 against 10000 bytes), so a tail that was not cut
  // off would show.
  writeFile(c_ + "/old.bin", std::string(50000, 'o'));
  EXPECT_EQ(COPYFILE("C:\\SRC.BIN", "C:\\old.bin"), 1) << "an existing file is replaced";
  EXPECT_EQ(readFile(c_ + "/old.bin"), bytes);
  // The existing entry is matched without regard to case and keeps its host spelling; a second
  // file beside it would mean the match failed.
  EXPECT_FALSE(exists(c_ + "/OLD.BIN"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DosFiles, CopyRefusals) {
  writeFile(c_ + "/a.txt", "keep");
  std::filesystem::create_directories(c_ + "/sub");
  // A second name for the same data: comparing paths cannot tell that source and destination are
  // one file, yet writing to it would destroy the source.
  std::filesystem::create_hard_link(c_ + "/a.txt", c_ + "/sub/hard.txt");
  // A pattern or an empty name gives -2 as the source but -3 as the destination. Copying a file
  // onto itself, or using a folder on either side, gives -5.
  struct Case { const char* from; const char* to; int want; } cases[] = {
      {"C:\\A.TXT", "C:\\A.TXT", -5},       {"C:\\A.TXT", "c:\\a.txt", -5}, {"C:\\A.TXT", "C:\\SUB\\HARD.TXT", -5},
      {"C:\\A.TXT", "C:\\SUB", -5},         {"C:\\SUB", "C:\\X.TXT", -5},   {"C:\\NONE", "C:\\X.TXT", -2},
      {"C:\\NODIR\\A", "C:\\X.TXT", -3},    {"C:\\A.TXT", "C:\\NODIR\\X", -3}, {"C:\\*.TXT", "C:\\X.TXT", -2},
      {"C:\\A.TXT", "C:\\*.BAK", -3},       {"", "C:\\X.TXT", -2},          {"C:\\A.TXT", "", -3},
      {"C:\\A.TXT", "Q:\\X.TXT", -15},      {"C:\\A.TXT", "C:\\", -5},
  };
  for (const auto& c : cases) EXPECT_EQ(COPYFILE(c.from, c.to), c.want) << c.from << " -> " << c.to;
  EXPECT_EQ(readFile(c_ + "/a.txt"), "keep");
  EXPECT_FALSE(exists(c_ + "/X.TXT"));
  EXPECT_TRUE(leftovers().empty());
}

TEST_F(DosFiles, CopyOntoAnOpenFileIsRefused) {
  writeFile(c_ + "/a.txt", "new");
  writeFile(c_ + "/book.qln", "open book");
  // Even the most permissive sharing mode blocks replacing, deleting and renaming while the handle
  // is open.
  HFILE f = _lopen("C:\\BOOK.QLN", OF_READ | OF_SHARE_DENY_NONE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\BOOK.QLN"), -32);
  EXPECT_EQ(REMOVEFILE("C:\\BOOK.QLN"), -32);
  EXPECT_EQ(MOVEFILE("C:\\BOOK.QLN", "C:\\B.QLN"), -32);
  _lclose(f);
  EXPECT_EQ(readFile(c_ + "/book.qln"), "open book");
  f = _lopen("C:\\BOOK.QLN", OF_READWRITE | OF_SHARE_EXCLUSIVE);
  ASSERT_NE(f, HFILE_ERROR);
  EXPECT_EQ(COPYFILE("C:\\BOOK.QLN", "C:\\COPY.QLN"), -32) << "a file opened for itself alone is not read";
  // SETFILEDATE reports the sharing conflict as plain 0, not as -32.
  EXPECT_EQ(SETFILEDATE("C:\\BOOK.QLN", "01/01/95", ""), 0);
  EXPECT_FALSE(exists(c_ + "/COPY.QLN"));
  _lclose(f);
  // With the handle closed the same calls succeed, so the refusals came from the open file alone.
  // The copy goes first because the removal takes its source away.
  EXPECT_EQ(COPYFILE("C:\\BOOK.QLN", "C:\\COPY.QLN"), 1);
  EXPECT_EQ(REMOVEFILE("C:\\BOOK.QLN"), 1);
}

TEST_F(DosFiles, MoveRenamesWithoutReplacing) {
  writeFile(c_ + "/a.txt", "a");
  writeFile(c_ + "/b.txt", "b");
  std::filesystem::create_directories(c_ + "/sub");
  // Unlike COPYFILE, a move never replaces: an existing destination gives -80 and both files keep
  // their content.
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", "C:\\B.TXT"), -80);
  EXPECT_EQ(readFile(c_ + "/a.txt"), "a");
  EXPECT_EQ(readFile(c_ + "/b.txt"), "b");
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", "C:\\SUB"), -80) << "a folder is not a destination";
  // Source and destination differ only in case, so the destination that exists is the source
  // itself and -80 does not apply. The file must survive for the next move.
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", "c:\\a.txt"), 1) << "the same entry";
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", "C:\\SUB\\C.TXT"), 1);
  EXPECT_FALSE(exists(c_ + "/a.txt"));
  EXPECT_EQ(readFile(c_ + "/sub/C.TXT"), "a");
  // The folder goes to another drive with C.TXT inside it; from here on C:\SUB no longer exists.
  EXPECT_EQ(MOVEFILE("C:\\SUB", "D:\\MOVED"), 1) << "folders move too";
  EXPECT_EQ(readFile(d_ + "/MOVED/C.TXT"), "a");
  // A folder cannot be moved into itself.
  EXPECT_EQ(MOVEFILE("D:\\MOVED", "D:\\MOVED\\IN"), -5);
  struct Case { const char* from; const char* to; int want; } cases[] = {
      {"C:\\NONE", "C:\\X", -2}, {"C:\\NODIR\\X", "C:\\Y", -3}, {"C:\\B.TXT", "C:\\NODIR\\Y", -3},
      {"C:\\*.TXT", "C:\\Y", -2}, {"C:\\B.TXT", "C:\\?", -3},     {"", "C:\\Y", -2}, {"C:\\B.TXT", "", -3},
  };
  for (const auto& c : cases) EXPECT_EQ(MOVEFILE(c.from, c.to), c.want) << c.from << " -> " << c.to;
  EXPECT_EQ(readFile(c_ + "/b.txt"), "b");
}

TEST_F(DosFiles, RemoveDeletesOnlyTheNamedFile) {
  writeFile(c_ + "/a.txt", "a");
  writeFile(c_ + "/b.txt", "b");
  std::filesystem::create_directories(c_ + "/sub");
  // Both patterns match files that exist, yet nothing may be deleted through a wildcard; the two
  // exists checks below confirm it.
  EXPECT_EQ(REMOVEFILE("C:\\*.*"), -2);
  EXPECT_EQ(REMOVEFILE("C:\\?.TXT"), -2);
  EXPECT_EQ(REMOVEFILE("C:\\SUB"), -5);
  EXPECT_EQ(REMOVEFILE("C:\\NONE"), -2);
  EXPECT_EQ(REMOVEFILE("C:\\NODIR\\A.TXT"), -3);
  EXPECT_EQ(REMOVEFILE(""), -2);
  EXPECT_TRUE(exists(c_ + "/a.txt"));
  EXPECT_TRUE(exists(c_ + "/b.txt"));
  EXPECT_EQ(REMOVEFILE("c:\\A.txt"), 1);
  EXPECT_FALSE(exists(c_ + "/a.txt"));
  EXPECT_TRUE(exists(c_ + "/b.txt"));
}

}  // namespace
