// DOS files: OpenFile and its error codes, share modes, the _l routines over
// the file table, memory files, temporary files and drive queries.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <vector>

#include "files_fixture.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace {

using namespace ql::platform::dos;

// Gives the tests a drive D: on the books folder under home, holding a ten-byte Demo.QLN. The
// mixed-case name lets them check that lookups ignore case and report the spelling on disk.
class FileTest : public FilesTest {
 protected:
  void SetUp() override {
    // The base fixture has to run first, since home_ is used on the next line.
    FilesTest::SetUp();
    books_ = home_ + "/books";
    writeFile(books_ + "/Demo.QLN", "0123456789");
    mapDrives("D=~/books\n");
  }
  std::string books_;
};

TEST_F(FileTest, OpenFileFillsTheRecord) {
  OFSTRUCT of;
  // Filling the record with 0x55 shows that OpenFile writes the fields itself: a zero nErrCode
  // can't be left over from an initialiser.
  std::memset(&of, 0x55, sizeof of);
  HFILE h = OpenFile("d:\\demo.qln", &of, OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_GE(h, 5);  // never a standard device number
  EXPECT_EQ(of.cBytes, 136);
  EXPECT_EQ(of.nErrCode, 0);
  EXPECT_EQ(of.fFixedDisk, 1);
  EXPECT_STREQ(of.szPathName, "D:\\Demo.QLN");  // the DOS form as spelt on disk
  char buf[16] = {};
  // Asking for 16 bytes of a ten-byte file gives the short count 10, not an error. The zeroed
  // buffer supplies the terminator that the string comparison needs.
  EXPECT_EQ(_lread(h, buf, sizeof buf), 10);
  EXPECT_STREQ(buf, "0123456789");
  EXPECT_EQ(_lclose(h), 0);
  // The first close took the number out of the file table, so a second one is refused with
  // kInvalidHandle.
  EXPECT_EQ(_lclose(h), HFILE_ERROR);
  EXPECT_EQ(PlatformGetLastDosError(), kInvalidHandle);
}

TEST_F(FileTest, OpenFileErrorCodes) {
  writeFile(books_ + "/locked.txt", "x");
  ::chmod((books_ + "/locked.txt").c_str(), 0);
  std::filesystem::create_directories(books_ + "/folder");
  // With "D:\" in front the path has 203 characters, more than the whole 136-byte record, so even
  // OF_PARSE has to refuse it.
  std::string deep(200, 'a');
  struct Case {
    std::string path;
    UINT style;
    UINT error;
  };
  std::vector<Case> cases = {
      {"D:\\none.txt", OF_READ, kFileNotFound},
      {"D:\\nodir\\none.txt", OF_READ, kPathNotFound},
      {"D:\\nodir\\new.txt", OF_CREATE | OF_READWRITE, kPathNotFound},
      {"D:\\none.txt", OF_EXIST, kFileNotFound},
      {"D:\\none.txt", OF_DELETE, kFileNotFound},
      {"D:\\folder", OF_READ, kAccessDenied},
      {"Q:\\x.txt", OF_READ, kInvalidDrive},
      {"", OF_READ, kFileNotFound},
      {"D:\\" + deep, OF_PARSE, kPathNotFound},  // no room in the record
      {"D:\\" + deep, OF_CREATE, kPathNotFound},
  };
  if (::geteuid() != 0) cases.push_back({"D:\\locked.txt", OF_READ, kAccessDenied});  // root reads anything
  for (const auto& c : cases) {
    OFSTRUCT of{};
    EXPECT_EQ(OpenFile(c.path.c_str(), &of, c.style), HFILE_ERROR) << c.path;
    // The same code must reach the caller both in the record and through PlatformGetLastDosError.
    EXPECT_EQ(of.nErrCode, c.error) << c.path;
    EXPECT_EQ(PlatformGetLastDosError(), c.error) << c.path;
  }
  // The OF_CREATE case must fail on the length before it touches the disk; otherwise a file would
  // be left that the record can't name.
  EXPECT_FALSE(exists(books_ + "/" + deep));
}

TEST_F(FileTest, ParseQualifiesWithoutTheDisk) {
  OFSTRUCT of{};
  // A parse returns 0, not a handle, so there is nothing to close. The ".." cancels "such" in the
  // text alone, although neither folder exists.
  EXPECT_EQ(OpenFile("d:\\no\\such\\..\\file.txt", &of, OF_PARSE), 0);
  EXPECT_EQ(of.nErrCode, 0);
  EXPECT_STREQ(of.szPathName, "D:\\no\\file.txt");
  EXPECT_FALSE(exists(books_ + "/no"));
}

TEST_F(FileTest, ExistCreateDeleteReopen) {
  OFSTRUCT of{};
  HFILE h = OpenFile("D:\\DEMO.QLN", &of, OF_EXIST);
  // OF_EXIST returns a number that differs from HFILE_ERROR but is already closed; it tells that
  // the file was found and can't be used for reading.
  EXPECT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lclose(h), HFILE_ERROR);  // already closed again
  // Create empties an existing file; reopen uses the record's path.
  h = OpenFile("D:\\demo.qln", &of, OF_CREATE | OF_READWRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "abc", 3), 3);
  _lclose(h);
  // The path was given as demo.qln, yet the bytes land in Demo.QLN: create finds the existing file
  // without regard to case and empties it, so the ten digits give way to "abc".
  EXPECT_EQ(readFile(books_ + "/Demo.QLN"), "abc");
  // The name is null because the path comes from szPathName, so the record must still be the one
  // filled by the open above.
  h = OpenFile(nullptr, &of, OF_REOPEN | OF_READ);
  ASSERT_NE(h, HFILE_ERROR);
  char buf[8] = {};
  EXPECT_EQ(_lread(h, buf, 8), 3);
  _lclose(h);
  // A new file keeps the spelling it was given.
  h = OpenFile("D:\\Fresh.Txt", &of, OF_CREATE | OF_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  _lclose(h);
  EXPECT_TRUE(exists(books_ + "/Fresh.Txt"));
  EXPECT_STREQ(of.szPathName, "D:\\Fresh.Txt");
  // A delete returns 1 rather than a handle. The record now names Fresh.Txt, so that file goes and
  // Demo.QLN stays.
  EXPECT_EQ(OpenFile(nullptr, &of, OF_REOPEN | OF_DELETE), 1);
  EXPECT_FALSE(exists(books_ + "/Fresh.Txt"));
}

// A second open is refused in two ways: its access is denied by the first open's share mode, or
// its own share mode denies an access the first already holds. For example, read and write with
// deny none, then read with deny write, fails because write access is held. If the first holds
// read alone, the same second open succeeds.
TEST_F(FileTest, ShareModesBetweenOpens) {
  struct Case {
    UINT first, second;
    UINT error;  // of the second open
  } cases[] = {
      {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_NONE, 0},
      {OF_READ | OF_SHARE_DENY_WRITE, OF_READWRITE | OF_SHARE_DENY_NONE, kSharingViolation},
      {OF_READ | OF_SHARE_DENY_WRITE, OF_WRITE, kSharingViolation},
      {OF_READWRITE | OF_SHARE_EXCLUSIVE, OF_READ | OF_SHARE_DENY_NONE, kSharingViolation},
      {OF_READ | OF_SHARE_DENY_READ, OF_READ | OF_SHARE_DENY_NONE, kSharingViolation},
      {OF_READ | OF_SHARE_DENY_READ, OF_WRITE | OF_SHARE_DENY_NONE, 0},
      {OF_READWRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, kSharingViolation},
      {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_EXCLUSIVE, kSharingViolation},
      {OF_READ | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, 0},
      {OF_WRITE | OF_SHARE_DENY_NONE, OF_READ | OF_SHARE_DENY_WRITE, kSharingViolation},
      {OF_READWRITE | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, kSharingViolation},  // denies a write held
      {OF_READ | OF_SHARE_DENY_WRITE, OF_READ | OF_SHARE_DENY_WRITE, 0},
      {OF_READWRITE, OF_READWRITE, 0},
  };
  for (const auto& c : cases) {
    OFSTRUCT a{}, b{};
    HFILE h1 = OpenFile("D:\\Demo.QLN", &a, c.first);
    ASSERT_NE(h1, HFILE_ERROR);
    HFILE h2 = OpenFile("D:\\Demo.QLN", &b, c.second);
    EXPECT_EQ(b.nErrCode, c.error) << std::hex << c.first << " then " << c.second;
    EXPECT_EQ(h2 == HFILE_ERROR, c.error != 0);
    if (h2 != HFILE_ERROR) _lclose(h2);
    _lclose(h1);
    // Closing releases the locks.
    HFILE h3 = OpenFile("D:\\Demo.QLN", &b, OF_READWRITE | OF_SHARE_EXCLUSIVE);
    // An exclusive open succeeds here when no other open of the file is left, so this catches a
    // lock kept by either handle and lets the next case start from nothing.
    EXPECT_NE(h3, HFILE_ERROR);
    _lclose(h3);
  }
}

TEST_F(FileTest, ShareConflictsProtectTheFile) {
  OFSTRUCT a{}, b{};
  HFILE h = OpenFile("D:\\Demo.QLN", &a, OF_READ | OF_SHARE_DENY_WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  // Create would empty the file and delete would remove it, so the share check must come before
  // either change; the later content check proves the order.
  EXPECT_EQ(OpenFile("D:\\Demo.QLN", &b, OF_CREATE | OF_READWRITE), HFILE_ERROR);
  EXPECT_EQ(b.nErrCode, kSharingViolation);
  EXPECT_EQ(_lcreat("D:\\Demo.QLN", 0), HFILE_ERROR);
  EXPECT_EQ(OpenFile("D:\\Demo.QLN", &b, OF_DELETE), HFILE_ERROR);
  EXPECT_EQ(b.nErrCode, kSharingViolation);
  EXPECT_EQ(readFile(books_ + "/Demo.QLN"), "0123456789");  // neither emptied nor deleted
  // Another process sees the same locks.
  pid_t pid = ::fork();
  if (pid == 0) {
    // The child reports through its exit status: the DOS error code, or 0 if the open went
    // through. It leaves by _exit so that it doesn't run the parent's test teardown or flush
    // copied output buffers.
    OFSTRUCT c{};
    HFILE x = OpenFile("D:\\Demo.QLN", &c, OF_WRITE);
    ::_exit(x == HFILE_ERROR ? static_cast<int>(c.nErrCode) : 0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), static_cast<int>(kSharingViolation));
  // The handle stays open until the child has been waited for; closed earlier, the child's open
  // could succeed.
  _lclose(h);
}

TEST_F(FileTest, SearchLooksInTheGivenFolderThenTheSearchPath) {
  writeFile(config() + "/Shared.DAT", "windows");
  writeFile(books_ + "/extra/Only.dat", "extra");
  writeFile(books_ + "/Shared.dat", "given");
  // This replaces the whole profile, so the D= line is repeated; without it the D: paths below
  // wouldn't resolve. The list also has a folder that doesn't exist, a space after the semicolon
  // and another letter case, none of which may stop the search.
  writeFile(config() + "/QUILLON.INI", "[Drives]\nD=~/books\n[Quillon]\nSearchPath=D:\\nowhere; D:\\EXTRA\n");
  struct Case {
    const char* name;
    std::string wantHost;
  } cases[] = {
      {"shared.dat", config() + "/Shared.DAT"},          // windows folder
      {"D:\\shared.dat", books_ + "/Shared.dat"},         // the given folder wins
      {"D:\\nope\\shared.dat", config() + "/Shared.DAT"},
      {"only.DAT", books_ + "/extra/Only.dat"},            // the search path list
  };
  for (const auto& c : cases) {
    OFSTRUCT of{};
    HFILE h = OpenFile(c.name, &of, OF_EXIST | OF_SEARCH | OF_SHARE_DENY_NONE);
    ASSERT_NE(h, HFILE_ERROR) << c.name;
    std::string host;
    // The record holds a DOS path, which may lie on C: or D:, so it is resolved back to the host
    // before comparing. No close is needed, as OF_EXIST has already closed the file.
    ASSERT_EQ(resolve(of.szPathName, host), kOk);
    EXPECT_EQ(host, c.wantHost) << c.name;
  }
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile("absent.dat", &of, OF_EXIST | OF_SEARCH), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kFileNotFound);
  // Without OF_SEARCH a bare name is only looked for in the current directory.
  EXPECT_EQ(OpenFile("only.dat", &of, OF_EXIST), HFILE_ERROR);
}

TEST_F(FileTest, ReadWriteSeekAndSetTheEnd) {
  HFILE h = _lcreat("D:\\data.bin", 0);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "hello world", 11), 11);
  // The third argument is the origin: 0 for the start, 1 for the current position, 2 for the end.
  // The result is the new position from the start, so a move of 0 from origin 1 just asks where
  // the file stands.
  EXPECT_EQ(_llseek(h, 0, 1), 11);
  EXPECT_EQ(_llseek(h, 5, 0), 5);
  // A write of no bytes sets the file's size to the current position: at 5 it cuts 11 bytes to 5,
  // and at 8 it grows the file again.
  EXPECT_EQ(_lwrite(h, "", 0), 0);  // sets the end here
  EXPECT_EQ(_llseek(h, 0, 2), 5);
  EXPECT_EQ(_llseek(h, 8, 0), 8);
  EXPECT_EQ(_lwrite(h, "", 0), 0);  // and extends with zeros
  EXPECT_EQ(_llseek(h, -8, 2), 0);
  char buf[16] = {};
  EXPECT_EQ(_hread(h, buf, 16), 8);
  EXPECT_EQ(std::string(buf, 8), std::string("hello\0\0\0", 8));
  // The read before this left the position at 8. A target before the start and an origin outside 0
  // to 2 both fail, and the position must still be 8.
  EXPECT_EQ(_llseek(h, -1, 0), HFILE_ERROR);
  EXPECT_EQ(_llseek(h, 0, 3), HFILE_ERROR);
  EXPECT_EQ(_llseek(h, 0, 1), 8);  // a refused seek leaves the position alone
  std::vector<char> big(100000, 'z');
  // The count is above 65535, too large for a 16-bit length, hence the _h routine. Writing from
  // position 8 puts the end at 8 + 100000 = 100008.
  EXPECT_EQ(_hwrite(h, big.data(), 100000), 100000);
  EXPECT_EQ(_llseek(h, 0, 2), 100008);
  _lclose(h);
  // Access is enforced by handle.
  h = _lopen("D:\\data.bin", READ);
  ASSERT_NE(h, HFILE_ERROR);
  // The read and write routines report failure as 0xFFFF, while open, seek and close give
  // HFILE_ERROR.
  EXPECT_EQ(_lwrite(h, "x", 1), 0xFFFF);
  EXPECT_EQ(PlatformGetLastDosError(), kAccessDenied);
  _lclose(h);
  h = _lopen("D:\\data.bin", WRITE);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lread(h, buf, 1), 0xFFFF);
  _lclose(h);
  EXPECT_EQ(_lread(99, buf, 1), 0xFFFF);
  EXPECT_EQ(PlatformGetLastDosError(), kInvalidHandle);
  // The numbers 0 to 2 are open descriptors on the host, but a DOS handle is looked up in the file
  // table, so they must not reach the host's streams.
  for (HFILE std : {0, 1, 2}) EXPECT_EQ(_lwrite(std, "x", 1), 0xFFFF);
}

TEST_F(FileTest, CreateWithReadOnlyAttribute) {
  HFILE h = _lcreat("D:\\ro.txt", 1);
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_EQ(_lwrite(h, "ok", 2), 2);  // this handle may still write
  _lclose(h);
  struct stat st{};
  ASSERT_EQ(::stat((books_ + "/ro.txt").c_str(), &st), 0);
  // The mask 0222 covers the write bits of owner, group and others. Root passes over these bits,
  // hence the condition around the next open.
  EXPECT_EQ(st.st_mode & 0222, 0u);
  if (::geteuid() != 0) {
    EXPECT_EQ(_lopen("D:\\ro.txt", READ_WRITE), HFILE_ERROR);
  }
}

TEST_F(FileTest, MemoryFilesStayInsideTheirBytes) {
  HFILE h = openMemoryFile({'R', 'E', 'S', 'O', 'U', 'R', 'C', 'E'});
  ASSERT_NE(h, HFILE_ERROR);
  EXPECT_GE(h, 5);
  // A memory file has a table entry but no host descriptor; code that asks for one must expect -1.
  EXPECT_EQ(hostDescriptor(h), -1);
  char buf[16] = {};
  EXPECT_EQ(_lread(h, buf, 3), 3);
  EXPECT_EQ(std::string(buf, 3), "RES");
  // From 3, two bytes on is 5, which leaves three of the eight bytes, so the read of 10 below
  // gives 3. Seeking past the end is allowed, and reads there give 0.
  EXPECT_EQ(_llseek(h, 2, 1), 5);
  EXPECT_EQ(_lread(h, buf, 10), 3);
  EXPECT_EQ(std::string(buf, 3), "RCE");
  EXPECT_EQ(_lread(h, buf, 10), 0);
  EXPECT_EQ(_llseek(h, 100, 0), 100);
  EXPECT_EQ(_lread(h, buf, 10), 0);
  EXPECT_EQ(_llseek(h, -1, 2), 7);
  EXPECT_EQ(_lwrite(h, "x", 1), 0xFFFF);
  EXPECT_EQ(PlatformGetLastDosError(), kAccessDenied);
  EXPECT_EQ(_lclose(h), 0);
}

// Reads at an offset and the size leave the position alone, on host and
// memory files alike; a handle that cannot read or is no handle refuses.
TEST_F(FileTest, ReadsAtAnOffsetAndTheSizeKeepThePosition) {
  HFILE host = _lcreat("D:\\at.bin", 0);
  ASSERT_NE(host, HFILE_ERROR);
  ASSERT_EQ(_lwrite(host, "0123456789", 10), 10);
  HFILE memory = openMemoryFile({'0', '1', '2', '3', '4', '5', '6', '7', '8', '9'});
  ASSERT_NE(memory, HFILE_ERROR);
  // Both files hold the same ten digits, so one set of expectations covers the host and the memory
  // branch.
  for (HFILE h : {host, memory}) {
    ASSERT_EQ(_llseek(h, 2, 0), 2);
    char buf[8] = {};
    // Offset 6 of ten bytes leaves 4 to read, though 8 are asked for.
    EXPECT_EQ(PlatformReadAt(h, 6, buf, 8), 4) << "up to the end";
    EXPECT_EQ(std::string(buf, 4), "6789");
    EXPECT_EQ(PlatformReadAt(h, 20, buf, 8), 0) << "past the end";
    EXPECT_EQ(PlatformReadAt(h, -1, buf, 8), HFILE_ERROR);
    EXPECT_EQ(PlatformFileSize(h), 10);
    EXPECT_EQ(_llseek(h, 0, 1), 2) << "the position stays";
    // Reading on from 2 gives "234"; had a positioned read moved the file, other digits would
    // come.
    EXPECT_EQ(_lread(h, buf, 3), 3);
    EXPECT_EQ(std::string(buf, 3), "234");
  }
  _lclose(host);
  _lclose(memory);
  HFILE writeOnly = _lopen("D:\\at.bin", WRITE);
  ASSERT_NE(writeOnly, HFILE_ERROR);
  char buf[4];
  EXPECT_EQ(PlatformReadAt(writeOnly, 0, buf, 4), HFILE_ERROR);
  EXPECT_EQ(PlatformGetLastDosError(), kAccessDenied);
  _lclose(writeOnly);
  EXPECT_EQ(PlatformReadAt(0x7777, 0, buf, 4), HFILE_ERROR);
  EXPECT_EQ(PlatformFileSize(0x7777), HFILE_ERROR);
}

TEST_F(FileTest, FullTableGivesTooManyOpenFiles) {
  std::vector<HFILE> open;
  std::set<HFILE> seen;
  // Memory files take no host descriptors, so the table's own limit ends the loop, not the host's.
  // The bound of 1000 stops the test if the table never fills.
  for (;;) {
    HFILE h = openMemoryFile({1});
    if (h == HFILE_ERROR) break;
    open.push_back(h);
    seen.insert(h);
    ASSERT_LT(open.size(), 1000u);
  }
  EXPECT_EQ(PlatformGetLastDosError(), kTooManyOpenFiles);
  EXPECT_EQ(seen.size(), open.size());
  EXPECT_GE(open.size(), 200u);
  OFSTRUCT of{};
  EXPECT_EQ(OpenFile("D:\\Demo.QLN", &of, OF_READ), HFILE_ERROR);
  EXPECT_EQ(of.nErrCode, kTooManyOpenFiles);
  _lclose(open[7]);
  // The table was full and one entry was given back, so that number is the sole one free.
  EXPECT_EQ(openMemoryFile({1}), open[7]);  // the freed number comes back
}

TEST_F(FileTest, TemporaryFiles) {
  char a[144], b[144];
  int na = GetTempFileName(0, "OBJECT", 0, a);
  // "OBJECT" is cut to "OBJ", so both calls have the same prefix and the names can differ only in
  // their number.
  int nb = GetTempFileName(0, "OBJ", 0, b);
  ASSERT_NE(na, 0);
  ASSERT_NE(nb, 0);
  EXPECT_STRNE(a, b);
  char want[32];
  std::snprintf(want, sizeof want, "~OBJ%04X.TMP", static_cast<unsigned>(na));
  std::string sa = a;
  // The name is built from the returned number: 0x1A2B would give ~OBJ1A2B.TMP. Just the tail is
  // compared, since the folder comes before it.
  EXPECT_EQ(sa.substr(sa.size() - std::strlen(want)), want);  // prefix cut to 3 characters
  EXPECT_EQ(sa.substr(0, 3), "C:\\");                         // inside the home folder
  std::string host;
  ASSERT_EQ(resolve(a, host), kOk);
  EXPECT_TRUE(exists(host));  // unique 0 creates the file
  // A search backwards from position 0 finds the text only at the start, so this tests that the
  // host path begins with the temporary folder.
  EXPECT_EQ(host.rfind(tempFolder() + "/", 0), 0u);
  // A given number only makes the name.
  EXPECT_EQ(GetTempFileName(0, "MRG", 0x1234, b), 0x1234);
  EXPECT_EQ(std::string(b).substr(std::strlen(b) - 12), "~MRG1234.TMP");
  ASSERT_EQ(resolve(b, host), kOk);
  EXPECT_FALSE(exists(host));
}

TEST_F(FileTest, DrivesAndFolders) {
  // Drives count from 0 for A:, so 2 is C: and 16 is Q:. C: has no entry in the map and still
  // counts as fixed.
  EXPECT_EQ(GetDriveType(2), DRIVE_FIXED);  // C:
  EXPECT_EQ(GetDriveType(3), DRIVE_FIXED);  // D: mapped
  EXPECT_EQ(GetDriveType(16), 0u);          // Q: no drive
  EXPECT_EQ(GetDriveType(-1), 0u);
  char buf[128];
  UINT n = GetWindowsDirectory(buf, sizeof buf);
  EXPECT_STREQ(buf, "C:\\cfg\\quillon");
  EXPECT_EQ(n, std::strlen(buf));
  EXPECT_EQ(GetSystemDirectory(buf, sizeof buf), n);
  char small[4] = {'#', '#', '#', '#'};
  // "C:\cfg\quillon" has 14 characters. Four bytes can't hold it, so the call returns 15, counting
  // the terminator, and leaves the buffer untouched; on success the count leaves the terminator
  // out.
  EXPECT_EQ(GetWindowsDirectory(small, sizeof small), n + 1);  // the size it needs
  EXPECT_EQ(small[0], '#');
}

}  // namespace

// A whole host file is read as it is, or not at all when it holds more than
// the caller takes.
TEST_F(FilesTest, HostFilesAreReadWholeWithinTheSizeTheCallerTakes) {
  const std::string path = root_ + "/seven.bin";
  // The length is given because the text has a zero inside; without it the string would stop after
  // "ab".
  writeFile(path, std::string("ab\0cdef", 7));
  EXPECT_EQ(ql::platform::host::readBytes(path).value_or(std::vector<uint8_t>()).size(), 7u);
  EXPECT_EQ(ql::platform::host::readBytes(path, 7).value_or(std::vector<uint8_t>()).size(), 7u);
  // The limit is inclusive: 7 takes the seven-byte file, while 6 gives no value rather than the
  // first six bytes.
  EXPECT_FALSE(ql::platform::host::readBytes(path, 6).has_value());
  EXPECT_FALSE(ql::platform::host::readText(root_ + "/missing").has_value());
}
