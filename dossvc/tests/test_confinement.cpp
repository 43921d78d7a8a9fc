// Paths from scripts stay inside the drive folders: host paths, climbing
// above a drive's root and symbolic links that lead outside are refused, and
// nothing outside is read, written, moved or deleted.
#include <unistd.h>

#include "dos_fixture.h"

namespace {

// Starts each test with one ordinary file on C: and two links, one to the outside folder and one
// to the file in it. After its calls a test checks both the returned codes and, through
// expectOutsideUntouched, that the outside folder is as it was.
class DosConfinement : public DosTest {
 protected:
  void SetUp() override {
    // Has to run first: it sets c_ and outside_ and creates the folders that the links below need.
    DosTest::SetUp();
    writeFile(c_ + "/a.txt", "inside");
    std::filesystem::create_directory_symlink(outside_, c_ + "/out");
    std::filesystem::create_symlink(outside_ + "/secret.txt", c_ + "/secret.lnk");
  }
  // Looks for three kinds of damage: changed content, a lost owner write bit, as setting "R"
  // through a link would cause, and added files. The folder starts with one file, so the count
  // must stay 1.
  void expectOutsideUntouched() {
    EXPECT_EQ(readFile(outside_ + "/secret.txt"), "secret");
    EXPECT_EQ(mode(outside_ + "/secret.txt") & 0200, 0200u);
    size_t n = 0;
    for ([[maybe_unused]] auto& e : std::filesystem::directory_iterator(outside_)) ++n;
    EXPECT_EQ(n, 1u) << "nothing was made in the outside folder";
  }
};

TEST_F(DosConfinement, HostPathsAreRefusedEverywhere) {
  // The path begins with a slash, which checkName refuses at the first character, before any file
  // is looked up.
  std::string host = outside_ + "/secret.txt";
  const char* h = host.c_str();
  // The code depends on the routine: the two queries here give -18, most others -3, and
  // SETFILEDATE just 0.
  EXPECT_EQ(FILEEXISTS(h), -18);
  EXPECT_EQ(GETFILESIZE(h), -18);
  EXPECT_EQ(text(GETFILEATTRIBUTES(h)), "#-3");
  EXPECT_EQ(SETFILEATTRIBUTES(h, "R"), -3);
  EXPECT_EQ(COPYFILE(h, "C:\\COPY.TXT"), -3);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", (outside_ + "/new.txt").c_str()), -3);
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", (outside_ + "/new.txt").c_str()), -3);
  EXPECT_EQ(REMOVEFILE(h), -3);
  EXPECT_EQ(CREATEDIRECTORY((outside_ + "/dir").c_str()), -3);
  EXPECT_EQ(REMOVEDIRECTORY(outside_.c_str()), -3);
  EXPECT_EQ(SETCURRENTDIRECTORY(outside_.c_str()), -3);
  EXPECT_EQ(SETFILEDATE(h, "01/01/95", "12:00"), 0);
  EXPECT_EQ(text(GETFILELIST((outside_ + "/*.*").c_str())), "#-3");
  EXPECT_EQ(text(GETFILEONLYLIST((outside_ + "/").c_str(), "", "")), "#-3");
  // Looks for the upper-case name because workPath upper-cases paths, so a new file would get that
  // spelling.
  EXPECT_FALSE(exists(c_ + "/COPY.TXT"));
  expectOutsideUntouched();
}

TEST_F(DosConfinement, ClimbingStopsAtTheDriveRoot) {
  // ".." above the root stays at the root, so the outside file is not found.
  EXPECT_EQ(FILEEXISTS("C:\\..\\..\\OUTSIDE\\SECRET.TXT"), -3);
  // The ".." at the root is dropped, which leaves C:\A.TXT, an existing file.
  EXPECT_EQ(FILEEXISTS("C:\\..\\A.TXT"), 1);
  // After the climb is dropped this asks for a folder OUTSIDE on C:, which does not exist, hence
  // path not found and not access denied.
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\..\\..\\OUTSIDE\\NEW.TXT"), -3);
  EXPECT_EQ(REMOVEDIRECTORY("C:\\.."), -5) << "the drive's own folder is never removed";
  // The drive's own folder cannot be moved either.
  EXPECT_EQ(MOVEFILE("C:\\", "C:\\ELSE"), -5);
  EXPECT_TRUE(std::filesystem::is_directory(c_));
  expectOutsideUntouched();
}

TEST_F(DosConfinement, LinksThatLeadOutsideAreNotFollowed) {
  // OUT is the parent here. locate resolves it, finds it outside the drives and answers -5,
  // whereas a link as the last name is simply not found by the next two queries.
  EXPECT_EQ(FILEEXISTS("C:\\OUT\\SECRET.TXT"), -5);
  EXPECT_EQ(FILEEXISTS("C:\\SECRET.LNK"), -2) << "a link that leads outside is not listed";
  EXPECT_EQ(GETFILESIZE("C:\\SECRET.LNK"), -2);
  // Neither link is listed, although both lie in the folder; findEntries drops links whose target
  // is outside the drives.
  EXPECT_EQ(text(GETFILELIST("C:\\*.*")), "a.txt");
  EXPECT_EQ(text(GETFILEDATE("C:\\OUT\\*.*")), "#-5");
  // Here the last name is followed, so the answer is access denied and not file-not-found.
  EXPECT_EQ(text(GETFILEATTRIBUTES("C:\\SECRET.LNK")), "#-5");
  EXPECT_EQ(SETFILEATTRIBUTES("C:\\SECRET.LNK", "R"), -5);
  EXPECT_EQ(SETFILEDATE("C:\\SECRET.LNK", "01/01/95", "12:00"), 0);
  EXPECT_EQ(COPYFILE("C:\\SECRET.LNK", "C:\\COPY.TXT"), -5);
  EXPECT_EQ(COPYFILE("C:\\OUT\\SECRET.TXT", "C:\\COPY.TXT"), -5);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\OUT\\NEW.TXT"), -5);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\OUT\\SECRET.TXT"), -5);
  EXPECT_EQ(MOVEFILE("C:\\A.TXT", "C:\\OUT\\NEW.TXT"), -5);
  // Both directions are tried, into the linked folder and out of it, since the source and the
  // destination each need the check.
  EXPECT_EQ(MOVEFILE("C:\\OUT\\SECRET.TXT", "C:\\MINE.TXT"), -5);
  EXPECT_EQ(REMOVEFILE("C:\\OUT\\SECRET.TXT"), -5);
  EXPECT_EQ(CREATEDIRECTORY("C:\\OUT\\NEW"), -5);
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\OUT"), -5);
  EXPECT_EQ(text(GETFILELIST("C:\\OUT\\*.*")), "#-5");
  EXPECT_FALSE(exists(c_ + "/COPY.TXT"));
  EXPECT_FALSE(exists(c_ + "/MINE.TXT"));
  // The refused moves must leave their source in place.
  EXPECT_TRUE(exists(c_ + "/a.txt"));
  expectOutsideUntouched();
}

TEST_F(DosConfinement, ReplacingALinkReplacesOnlyTheLink) {
  // A copy onto a link writes a new file in the link's place, never through it;
  // deleting a link deletes the link.
  EXPECT_EQ(REMOVEFILE("C:\\SECRET.LNK"), 1);
  EXPECT_FALSE(exists(c_ + "/secret.lnk"));
  // The link was deleted above, so it is made again for the move.
  std::filesystem::create_symlink(outside_ + "/secret.txt", c_ + "/secret.lnk");
  EXPECT_EQ(MOVEFILE("C:\\SECRET.LNK", "C:\\MOVED.LNK"), 1);
  // is_symlink looks at the entry itself, which shows that the link was renamed and its target not
  // copied in its place.
  EXPECT_TRUE(std::filesystem::is_symlink(c_ + "/MOVED.LNK"));
  expectOutsideUntouched();
}

// The counterpart of the refusals: a link from C: to a folder on D: stays within the drives and
// works for reading, writing and listing.
TEST_F(DosConfinement, LinksInsideTheDrivesWork) {
  std::filesystem::create_directories(d_ + "/books");
  writeFile(d_ + "/books/b.txt", "bee");
  std::filesystem::create_directory_symlink(d_ + "/books", c_ + "/books");
  EXPECT_EQ(FILEEXISTS("C:\\BOOKS\\B.TXT"), 1);
  EXPECT_EQ(COPYFILE("C:\\BOOKS\\B.TXT", "C:\\BOOKS\\C.TXT"), 1);
  // The copy went through the link into the folder on D:, under the upper-case name the path was
  // turned into.
  EXPECT_EQ(readFile(d_ + "/books/C.TXT"), "bee");
  // A link to a folder is listed as a folder. "out" is a folder link as well, but is missing
  // because it leads outside.
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\", "", "")), "books");
}

TEST_F(DosConfinement, NamesThatDosCannotHoldAreRefused) {
  // Covers a control character, forbidden punctuation, a second colon, a wildcard in the folder
  // part and a drive that is not a letter.
  struct Case { const char* path; } cases[] = {
      {"C:\\A\x01.TXT"}, {"C:\\A|B.TXT"}, {"C:\\A<B"}, {"C:\\A\"B"}, {"C:\\DIR:X\\A.TXT"}, {"C:\\*\\A.TXT"}, {"1:\\A.TXT"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(FILEEXISTS(c.path), -18);
    EXPECT_EQ(COPYFILE("C:\\A.TXT", c.path), -3);
    EXPECT_EQ(CREATEDIRECTORY(c.path), -3);
  }
  // 3 characters for the drive and root plus 253 make 256, which is over the path limit.
  std::string longPath = "C:\\" + std::string(253, 'X');
  EXPECT_EQ(longPath.size(), 256u);
  EXPECT_EQ(FILEEXISTS(longPath.c_str()), -18);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", longPath.c_str()), -3) << "never a truncated, different name";
}

}  // namespace

namespace {

// With C: the home folder, the configuration folder (which holds the drive
// map) and the library folders lie on a drive; scripts still cannot reach them.
using DosSystemFolders = DosTest;

TEST_F(DosSystemFolders, TheConfigurationAndLibraryFoldersAreOutOfReach) {
  writeFile(home_ + "/libs/libx.so", "code");
  writeFile(home_ + "/a.txt", "a");
  // This profile maps no drives, and C: then stands for the home folder, as the A.TXT check below
  // confirms. LibraryPath makes C:\LIBS a protected folder.
  writeFile(config() + "/QUILLON.INI", "[Quillon]\nLibraryPath=C:\\LIBS\n");
  // Kept for comparison at the end, when every attempt to replace, delete or move the file has
  // been made.
  std::string before = readFile(config() + "/QUILLON.INI");
  EXPECT_EQ(FILEEXISTS("C:\\A.TXT"), 1);
  EXPECT_EQ(FILEEXISTS("C:\\CFG\\QUILLON\\QUILLON.INI"), -5);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\CFG\\QUILLON\\QUILLON.INI"), -5);
  EXPECT_EQ(REMOVEFILE("C:\\CFG\\QUILLON\\QUILLON.INI"), -5);
  // C:\CFG is not protected itself, but it contains a folder that is, so moving it has to fail
  // too.
  EXPECT_EQ(MOVEFILE("C:\\CFG", "C:\\OLD"), -5) << "nor moved away with a folder that holds it";
  EXPECT_EQ(MOVEFILE("C:\\CFG\\QUILLON", "C:\\OLD"), -5);
  EXPECT_EQ(COPYFILE("C:\\A.TXT", "C:\\LIBS\\LIBY.SO"), -5);
  EXPECT_EQ(REMOVEFILE("C:\\LIBS\\LIBX.SO"), -5);
  EXPECT_EQ(MOVEFILE("C:\\LIBS", "C:\\L2"), -5);
  EXPECT_EQ(text(GETFILELIST("C:\\CFG\\QUILLON\\*.*")), "#-5");
  // The only folder in CFG is the protected one. It is left out, and an empty result becomes
  // file-not-found.
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\CFG", "", "")), "#-2") << "nor listed";
  EXPECT_EQ(text(GETDIRECTORYONLYLIST("C:\\", "", "")), "cfg") << "the folder that holds one is; a library folder is not";
  EXPECT_EQ(readFile(config() + "/QUILLON.INI"), before);
  EXPECT_TRUE(exists(home_ + "/libs/libx.so"));
  EXPECT_FALSE(exists(home_ + "/libs/LIBY.SO"));
}

}  // namespace
