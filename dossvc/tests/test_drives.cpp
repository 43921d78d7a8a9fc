// Folders, the current drive and directory, drive kinds, labels and the
// environment scripts see.
#include <cstdlib>

#include "dos_fixture.h"

namespace {

using DosDrives = DosTest;

// The steps build on each other: the folder made first is filled, refused for removal, emptied,
// made current and at last removed.
TEST_F(DosDrives, MakeAndRemoveFolders) {
  EXPECT_EQ(CREATEDIRECTORY("C:\\NEW"), 1);
  EXPECT_TRUE(std::filesystem::is_directory(c_ + "/NEW"));
  // Case does not matter, so this names the folder just made.
  EXPECT_EQ(CREATEDIRECTORY("c:\\new"), -5) << "it exists";
  // Only the last folder of a path is created; a missing parent is an error.
  EXPECT_EQ(CREATEDIRECTORY("C:\\NODIR\\NEW"), -3);
  EXPECT_EQ(CREATEDIRECTORY(""), -3);
  EXPECT_EQ(CREATEDIRECTORY("C:\\NEW\\*"), -3);
  writeFile(c_ + "/NEW/f.txt", "x");
  EXPECT_EQ(REMOVEDIRECTORY("C:\\NEW"), -5) << "not empty";
  EXPECT_EQ(REMOVEDIRECTORY("C:\\NEW\\F.TXT"), -3) << "not a folder";
  EXPECT_EQ(REMOVEDIRECTORY("C:\\NONE"), -3);
  EXPECT_EQ(REMOVEDIRECTORY(""), -3);
  EXPECT_EQ(REMOVEDIRECTORY("C:\\"), -5);
  EXPECT_EQ(REMOVEFILE("C:\\NEW\\F.TXT"), 1);
  // Makes the now empty folder current, so the refusals that follow can only come from that.
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\NEW"), 1);
  EXPECT_EQ(REMOVEDIRECTORY("C:\\NEW"), -16) << "the current directory stays";
  EXPECT_EQ(MOVEFILE("C:\\NEW", "C:\\OTHER"), -16);
  // Leaving the folder lifts the refusal, and the same removal then succeeds.
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\"), 1);
  EXPECT_EQ(REMOVEDIRECTORY("C:\\NEW"), 1);
  EXPECT_FALSE(exists(c_ + "/NEW"));
}

TEST_F(DosDrives, CurrentDirectoryAndRelativePaths) {
  // Mixed case on purpose: the calls below use upper case, and the checks show which spelling
  // comes back.
  std::filesystem::create_directories(c_ + "/Books/Old");
  writeFile(c_ + "/Books/Old/x.txt", "x");
  EXPECT_EQ(text(GETCURRENTDIRECTORY("C")), "C:\\");
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\BOOKS"), 1);
  // The answer has the host's spelling, "Books", although the folder was set as BOOKS.
  EXPECT_EQ(text(GETCURRENTDIRECTORY("c:")), "C:\\Books");
  EXPECT_EQ(text(GETCURRENTDIRECTORY("")), "C:\\Books") << "empty is the current drive";
  EXPECT_EQ(FILEEXISTS("OLD\\X.TXT"), 1);
  // Both names are relative to C:\Books. An existing file is found whatever its case, while the
  // new one is created in upper case.
  EXPECT_EQ(COPYFILE("OLD\\X.TXT", "Y.TXT"), 1);
  EXPECT_TRUE(exists(c_ + "/Books/Y.TXT"));
  // A relative folder is taken from the current one, so this leads to C:\Books\Old.
  EXPECT_EQ(SETCURRENTDIRECTORY("OLD"), 1);
  EXPECT_EQ(text(GETCURRENTDIRECTORY("C")), "C:\\Books\\Old");
  // The path exists but is a file, which gives the same -3 as a missing folder.
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\BOOKS\\OLD\\X.TXT"), -3);
  EXPECT_EQ(SETCURRENTDIRECTORY("C:\\NONE"), -3);
  EXPECT_EQ(SETCURRENTDIRECTORY(""), -3);
  EXPECT_EQ(text(GETCURRENTDIRECTORY("Q")), "#-1");
}

TEST_F(DosDrives, CurrentDrive) {
  EXPECT_EQ(text(GETCURRENTDRIVE()), "C");
  // An unmapped letter and a character that is no letter both give -1, while empty text gives -3.
  // The check after them shows that failed calls leave the current drive alone.
  EXPECT_EQ(SETCURRENTDRIVE("Q"), -1) << "no drive Q";
  EXPECT_EQ(SETCURRENTDRIVE("?"), -1);
  EXPECT_EQ(SETCURRENTDRIVE(""), -3);
  EXPECT_EQ(text(GETCURRENTDRIVE()), "C");
  EXPECT_EQ(SETCURRENTDRIVE("d"), 1);
  EXPECT_EQ(text(GETCURRENTDRIVE()), "D");
  writeFile(d_ + "/on-d.txt", "d");
  // A name without a drive is now looked up on D:, where the file was just written.
  EXPECT_EQ(FILEEXISTS("ON-D.TXT"), 1);
}

TEST_F(DosDrives, DriveListsAndKinds) {
  addDrive("E=" + root_ + "/cd");
  addDrive("F=" + root_ + "/net");
  addDrive("G=" + root_ + "/flop");
  // No folder is made for H:, so it shows how a mapped drive with a missing folder behaves: it is
  // listed, but its kind is "unknown".
  addDrive("H=" + root_ + "/missing");
  for (const char* f : {"/cd", "/net", "/flop"}) std::filesystem::create_directories(root_ + f);
  // E: carries two kinds, and the cases below expect CD-ROM to be the one reported. configure
  // writes the added drives again, so they stay mapped.
  configure("[DriveKinds]\nE=network, CD-ROM\nF=network\nG=removable\n");
  EXPECT_EQ(text(GETDRIVELIST()), "C\r\nD\r\nE\r\nF\r\nG\r\nH");
  struct Case { const char* drive; const char* kind; } cases[] = {
      {"C", "fixed"}, {"d:\\", "fixed"}, {"E", "CD-ROM"}, {"F", "network"}, {"G", "removable"},
      {"H", "unknown"}, {"Q", "#-1"}, {"", "#-1"}, {"1", "#-1"},
  };
  for (const auto& c : cases) EXPECT_EQ(text(GETDRIVEKIND(c.drive)), c.kind) << c.drive;
  EXPECT_EQ(text(GETCDDRIVELIST()), "E");
  EXPECT_EQ(ISCDDRIVE("e"), 1);
  EXPECT_EQ(ISCDDRIVE("F"), 0);
  // An unmapped drive is simply not a CD drive, so the answer is 0; only empty text is an error.
  EXPECT_EQ(ISCDDRIVE("Q"), 0);
  EXPECT_EQ(ISCDDRIVE(""), -3);
  // Drops the kinds but keeps the drives, which leaves no CD drive to list.
  configure("");
  EXPECT_EQ(text(GETCDDRIVELIST()), "") << "an empty text when there are none";
}

TEST_F(DosDrives, VolumeLabelsAndFreeSpace) {
  configure("[VolumeLabels]\nC=BOOKS.CD1\nD=A VERY LONG LABEL\n");
  // The dot is dropped from the label, so "BOOKS.CD1" comes back as "BOOKSCD1".
  EXPECT_EQ(text(GETVOLUMENAME("C")), "BOOKSCD1");
  // Labels are cut to 11 characters, and "A VERY LONG" is exactly 11.
  EXPECT_EQ(text(GETVOLUMENAME("d:")), "A VERY LONG");
  EXPECT_EQ(text(GETVOLUMENAME("Q")), "#-15");
  EXPECT_EQ(text(GETVOLUMENAME("")), "#-3");
  EXPECT_GT(GETFREEDISKSPACE("C"), 0);
  EXPECT_EQ(GETFREEDISKSPACE("Q"), -15);
  EXPECT_EQ(GETFREEDISKSPACE(""), -3);
}

TEST_F(DosDrives, EnvironmentNeverShowsTheHosts) {
  ::setenv("QL_TEST_TOKEN", "s3cret", 1);
  // Replaces the profile with the values scripts may see. The variable set just above exists only
  // in the host's environment and must not turn up in any answer.
  configure("[Quillon]\nSearchPath=C:\\BIN;D:\\\n[Environment]\nBooks=C:\\BOOKS\nComSpec=C:\\DOS\\COMMAND.COM\n");
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("QL_TEST_TOKEN")), "#-1");
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("HOME")), "#-1");
  // Names match in any case: the profile says "Books" and the script asks for "books".
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("books")), "C:\\BOOKS");
  // PATH is not in the [Environment] section; its value is the SearchPath setting.
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("PATH")), "C:\\BIN;D:\\");
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("COMSPEC")), "C:\\DOS\\COMMAND.COM") << "the profile wins";
  EXPECT_EQ(text(GETDOSENVIRONMENTSTRING("BOOK")), "#-1") << "the whole name must match";
  // An empty name asks for the whole environment, one NAME=value per line with the names in upper
  // case.
  std::string all = text(GETDOSENVIRONMENTSTRING(""));
  EXPECT_NE(all.find("BOOKS=C:\\BOOKS"), std::string::npos);
  // PROMPT is not set in the profile, so it has to come from a built-in default.
  EXPECT_NE(all.find("PROMPT=$P$G\r\n"), std::string::npos);
  EXPECT_EQ(all.find("s3cret"), std::string::npos);
  ::unsetenv("QL_TEST_TOKEN");
}

TEST_F(DosDrives, TheSystemClockIsNeverSet) {
  time_t before = ::time(nullptr);
  // The result is 0, neither success nor an error code, though the date itself is a valid one.
  EXPECT_EQ(SETSYSTEMDATE(1, 1, 1990), 0);
  EXPECT_EQ(SETSYSTEMTIME(3, 4, 5), 0);
  // Had the date been set to 1990, the clock would now be behind the time taken at the start.
  EXPECT_GE(::time(nullptr), before);
}

TEST_F(DosDrives, LibraryStartKeepsTheInstance) {
  EXPECT_EQ(DOSLIBMAIN(0x1234), 1);
  // The instance must come back exactly as it was passed to DOSLIBMAIN.
  EXPECT_EQ(ql::dossvc::libraryInstance(), 0x1234);
}

}  // namespace
