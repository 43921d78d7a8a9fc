// The DOS path layer: drive map, resolution without regard to case, dots,
// current directories, the reverse mapping and error codes.
#include <errno.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files_fixture.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace {

using namespace ql::platform::dos;

class DosPathTest : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    books_ = home_ + "/books";
    writeFile(books_ + "/Sub/Demo.QLN", "book");
    writeFile(root_ + "/e/file.txt", "e");
    std::filesystem::create_directories(home_ + "/rel");
    mapDrives("D=~/books\nE=" + root_ + "/e\nF=rel\n");
  }
  std::string books_;
};

TEST_F(DosPathTest, ResolvesThroughTheDriveMap) {
  struct Case {
    const char* dos;
    std::string want;  // empty: an error is expected
    UINT error;
  } cases[] = {
      {"C:\\books\\sub\\demo.qln", books_ + "/Sub/Demo.QLN", 0},
      {"c:\\BOOKS\\SUB\\DEMO.QLN", books_ + "/Sub/Demo.QLN", 0},
      {"D:\\SUB\\DEMO.QLN", books_ + "/Sub/Demo.QLN", 0},
      {"D:/sub/Demo.qln", books_ + "/Sub/Demo.QLN", 0},
      {"D:\\\\sub\\\\\\demo.qln", books_ + "/Sub/Demo.QLN", 0},
      {"D:\\sub\\New File.TXT", books_ + "/Sub/New File.TXT", 0},  // missing: the given spelling
      {"D:\\missing\\deeper\\X.txt", books_ + "/missing/deeper/X.txt", 0},
      {"D:\\.\\sub\\.\\demo.qln", books_ + "/Sub/Demo.QLN", 0},
      {"D:\\sub\\..\\sub\\demo.qln", books_ + "/Sub/Demo.QLN", 0},
      {"D:\\..\\..\\..\\etc\\passwd", books_ + "/etc/passwd", 0},  // never above the drive's root
      {"D:..\\sub", books_ + "/Sub", 0},
      {"D:\\", books_, 0},
      {"e:\\FILE.TXT", root_ + "/e/file.txt", 0},
      {"F:\\", home_ + "/rel", 0},  // relative map values start at home
      {"/etc/hosts", "/etc/hosts", 0},  // host paths as they stand
      {"Q:\\x", "", kInvalidDrive},
      {"1:\\x", "", kInvalidDrive},
      {"", "", kPathNotFound},
  };
  for (const auto& c : cases) {
    std::string host;
    UINT err = resolve(c.dos, host);
    EXPECT_EQ(err, c.error) << c.dos;
    if (!c.error) {
      EXPECT_EQ(host, c.want) << c.dos;
    }
  }
}

TEST_F(DosPathTest, UnmappedCIsHomeAndTheMapFollowsEdits) {
  writeFile(config() + "/QUILLON.INI", "[Other]\n");
  EXPECT_EQ(resolve("C:\\books\\SUB"), books_ + "/Sub");
  UINT err = 0;
  EXPECT_EQ(resolve("D:\\x", &err), "");
  EXPECT_EQ(err, kInvalidDrive);
  mapDrives("C=" + root_ + "/e\n");
  EXPECT_EQ(resolve("C:\\FILE.TXT"), root_ + "/e/file.txt");
}

// The drive table is kept between resolutions: a profile that goes away or
// comes back, or is rewritten in place, is seen on the next resolution.
TEST_F(DosPathTest, TheMapFollowsTheProfileComingAndGoing) {
  const std::string ini = config() + "/QUILLON.INI";
  EXPECT_EQ(resolve("E:\\FILE.TXT"), root_ + "/e/file.txt");
  std::filesystem::remove(ini);
  UINT err = 0;
  EXPECT_EQ(resolve("E:\\FILE.TXT", &err), "");
  EXPECT_EQ(err, kInvalidDrive);
  EXPECT_EQ(resolve("C:\\books\\SUB"), books_ + "/Sub");
  writeFile(ini, "[Drives]\nE=" + root_ + "/e\n");
  EXPECT_EQ(resolve("E:\\FILE.TXT"), root_ + "/e/file.txt");
  {  // rewritten in place, same folder time stamp
    std::ofstream out(ini, std::ios::trunc);
    out << "[Drives]\nG=" << root_ << "/e\n";
  }
  EXPECT_EQ(resolve("G:\\FILE.TXT"), root_ + "/e/file.txt");
  EXPECT_EQ(resolve("E:\\FILE.TXT", &err), "");
}

TEST_F(DosPathTest, CaseMatchingPrefersExactThenByteOrder) {
  writeFile(books_ + "/twin/ABC", "1");
  writeFile(books_ + "/twin/abc", "2");
  writeFile(books_ + "/twin/aBc", "3");
  EXPECT_EQ(resolve("D:\\twin\\abc"), books_ + "/twin/abc");
  EXPECT_EQ(resolve("D:\\twin\\aBc"), books_ + "/twin/aBc");
  EXPECT_EQ(resolve("D:\\twin\\Abc"), books_ + "/twin/ABC");  // "ABC" sorts first
}

TEST_F(DosPathTest, HostNamesAreUtf8AndDosNamesWindows1252) {
  writeFile(books_ + "/Caf\xC3\xA9.txt", "x");  // "Café.txt" on the host
  std::string host, form;
  ASSERT_EQ(resolve("D:\\CAF\xC9.TXT", host, &form), kOk);  // "CAFÉ.TXT" in Windows-1252
  EXPECT_EQ(host, books_ + "/Caf\xC3\xA9.txt");
  EXPECT_EQ(form, "D:\\Caf\xE9.txt");
  ASSERT_EQ(resolve("D:\\new\xE9", host), kOk);
  EXPECT_EQ(host, books_ + "/new\xC3\xA9");
}

TEST_F(DosPathTest, ResolveGivesTheOnDiskSpelling) {
  std::string host, form;
  ASSERT_EQ(resolve("d:\\SUB\\demo.qln", host, &form), kOk);
  EXPECT_EQ(form, "D:\\Sub\\Demo.QLN");
  ASSERT_EQ(resolve("d:\\sub\\nEw.txt", host, &form), kOk);
  EXPECT_EQ(form, "D:\\Sub\\nEw.txt");
}

TEST_F(DosPathTest, QualifyDoesNotNeedTheFiles) {
  struct Case {
    const char* dos;
    std::string want;
    UINT error;
  } cases[] = {
      {"c:\\a\\..\\b", "C:\\b", 0},
      {"C:/x/./y//z", "C:\\x\\y\\z", 0},
      {"D:\\..", "D:\\", 0},
      {"d:name.txt", "D:\\name.txt", 0},
      {"\\top.txt", "C:\\top.txt", 0},
      {"rel\\a.txt", "C:\\rel\\a.txt", 0},
      {"Z:\\x", "", kInvalidDrive},
  };
  for (const auto& c : cases) {
    std::string form;
    EXPECT_EQ(qualify(c.dos, form), c.error) << c.dos;
    if (!c.error) {
      EXPECT_EQ(form, c.want) << c.dos;
    }
  }
  std::string form;
  ASSERT_EQ(qualify(books_ + "/Sub/x/../Demo.QLN", form), kOk);
  EXPECT_EQ(form, "D:\\Sub\\Demo.QLN");  // the longest matching drive root
}

TEST_F(DosPathTest, ReverseMappingPicksTheLongestRoot) {
  EXPECT_EQ(toDos(books_ + "/Sub/Demo.QLN"), "D:\\Sub\\Demo.QLN");
  EXPECT_EQ(toDos(home_ + "/other/x"), "C:\\other\\x");
  EXPECT_EQ(toDos(root_ + "/e"), "E:\\");
  EXPECT_EQ(toDos("/usr/lib/x.so"), "/usr/lib/x.so");  // outside every drive
  for (const char* dos : {"D:\\Sub\\Demo.QLN", "C:\\books\\Sub", "E:\\file.txt"}) {
    std::string host, back;
    ASSERT_EQ(resolve(dos, host), kOk);
    ASSERT_EQ(resolve(toDos(host), back), kOk);
    EXPECT_EQ(back, host) << dos;  // the DOS form names the same file
  }
}

TEST_F(DosPathTest, CurrentDriveAndDirectories) {
  EXPECT_EQ(currentDrive(), 'C');
  EXPECT_EQ(currentDirectory('c'), "C:\\");
  ASSERT_EQ(setCurrentDirectory("D:\\SUB"), kOk);
  EXPECT_EQ(currentDirectory('D'), "D:\\Sub");
  EXPECT_EQ(currentDrive(), 'C');  // the drive's directory, not the current drive
  EXPECT_EQ(resolve("D:demo.qln"), books_ + "/Sub/Demo.QLN");
  ASSERT_EQ(setCurrentDrive('d'), kOk);
  EXPECT_EQ(resolve("demo.qln"), books_ + "/Sub/Demo.QLN");
  EXPECT_EQ(resolve("..\\Sub"), books_ + "/Sub");
  EXPECT_EQ(resolve("\\"), books_);
  EXPECT_EQ(setCurrentDrive('Q'), kInvalidDrive);
  EXPECT_EQ(currentDrive(), 'D');
  EXPECT_EQ(setCurrentDirectory("D:\\nothere"), kPathNotFound);
  EXPECT_EQ(setCurrentDirectory("D:\\Sub\\Demo.QLN"), kPathNotFound);  // a file is no directory
  EXPECT_EQ(currentDirectory('D'), "D:\\Sub");
}

TEST_F(DosPathTest, HostErrorsBecomeDosCodes) {
  struct Case {
    int err;
    UINT dos;
  } cases[] = {
      {ENOENT, 2}, {ENOTDIR, 3}, {EMFILE, 4}, {ENFILE, 4}, {EACCES, 5}, {EPERM, 5}, {EROFS, 5},
      {EISDIR, 5}, {EBADF, 6},   {ENOMEM, 8}, {ENODEV, 15}, {EXDEV, 17}, {EAGAIN, 32}, {ENOSPC, 39},
      {EEXIST, 80}, {EINVAL, 87}, {EIO, 31},
  };
  for (const auto& c : cases) EXPECT_EQ(fromErrno(c.err), c.dos) << c.err;
  EXPECT_EQ(missingError(books_ + "/Sub/none.txt"), kFileNotFound);
  EXPECT_EQ(missingError(books_ + "/none/none.txt"), kPathNotFound);
}

TEST_F(DosPathTest, FoldersAreCreatedOnFirstUse) {
  std::filesystem::remove_all(home_ + "/cfg");
  EXPECT_EQ(configFolder(), home_ + "/cfg/quillon");
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/cfg/quillon"));
  std::string tmp = tempFolder();
  struct stat st{};
  ASSERT_EQ(::stat(tmp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  ::unsetenv("XDG_CONFIG_HOME");
  EXPECT_EQ(configFolder(), home_ + "/.config/quillon");
}

}  // namespace

namespace {

// Paths spelt exactly as they stand resolve in one look; the spelling the
// walk would give, links, files used as folders and missing tails agree.
TEST_F(DosPathTest, ExactSpellingsAgreeWithTheWalk) {
  std::filesystem::create_symlink(books_ + "/Sub", books_ + "/Link");
  struct Case {
    const char* dos;
    std::string host;
    const char* form;
  } cases[] = {
      {"D:\\Sub\\Demo.QLN", books_ + "/Sub/Demo.QLN", "D:\\Sub\\Demo.QLN"},
      {"D:\\Link\\Demo.QLN", books_ + "/Link/Demo.QLN", "D:\\Link\\Demo.QLN"},
      {"D:\\link\\demo.qln", books_ + "/Link/Demo.QLN", "D:\\Link\\Demo.QLN"},
      {"D:\\Sub\\Demo.QLN\\inner.txt", books_ + "/Sub/Demo.QLN/inner.txt", "D:\\Sub\\Demo.QLN\\inner.txt"},
      {"D:\\Sub\\nope\\Demo.QLN", books_ + "/Sub/nope/Demo.QLN", "D:\\Sub\\nope\\Demo.QLN"},
  };
  for (const auto& c : cases) {
    std::string host, form;
    ASSERT_EQ(resolve(c.dos, host, &form), kOk) << c.dos;
    EXPECT_EQ(host, c.host) << c.dos;
    EXPECT_EQ(form, c.form) << c.dos;
  }
}

// With no profile the table is kept on the word of a watch of the config
// folder: a profile that is written or moved in is seen at once, and a child
// made by fork neither misses a change nor takes the parent's notice of one.
TEST_F(DosPathTest, AProfileThatAppearsIsSeenAtOnce) {
  const std::string ini = config() + "/QUILLON.INI";
  std::filesystem::remove(ini);
  UINT err = 0;
  EXPECT_EQ(resolve("E:\\FILE.TXT", &err), "");
  EXPECT_EQ(resolve("E:\\FILE.TXT", &err), "");  // the kept table
  writeFile(root_ + "/staged.ini", "[Drives]\nE=" + root_ + "/e\n");
  std::filesystem::rename(root_ + "/staged.ini", ini);
  EXPECT_EQ(resolve("E:\\FILE.TXT"), root_ + "/e/file.txt");

  std::filesystem::remove(ini);
  EXPECT_EQ(resolve("E:\\FILE.TXT", &err), "");
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    bool blind = resolve("E:\\FILE.TXT", &err).empty();
    writeFile(ini, "[Drives]\nE=" + root_ + "/e\n");
    bool sees = resolve("E:\\FILE.TXT") == root_ + "/e/file.txt";
    ::_exit(blind && sees ? 0 : 1);
  }
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  EXPECT_EQ(resolve("E:\\FILE.TXT"), root_ + "/e/file.txt");  // the parent still hears of it
}

}  // namespace

namespace {

// Within a run of path work the drive map is checked once, yet a profile the
// process writes through its profile routines is seen at once; a change from
// outside is seen when the outermost run ends.
TEST_F(DosPathTest, ABatchChecksTheMapOnceButSeesItsOwnWrites) {
  const std::string ini = config() + "/QUILLON.INI";
  UINT err = 0;
  {
    PathBatch outer;
    EXPECT_EQ(resolve("E:\\FILE.TXT"), root_ + "/e/file.txt");
    ASSERT_TRUE(WritePrivateProfileString("Drives", "G", (root_ + "/e").c_str(), "QUILLON.INI"));
    EXPECT_EQ(resolve("G:\\FILE.TXT"), root_ + "/e/file.txt") << "its own write";
    {
      PathBatch inner;
      std::ofstream out(ini, std::ios::trunc);
      out << "[Drives]\nH=" << root_ << "/e\n";
    }
    EXPECT_EQ(resolve("G:\\FILE.TXT"), root_ + "/e/file.txt") << "the run goes on after an inner batch";
  }
  EXPECT_EQ(resolve("H:\\FILE.TXT"), root_ + "/e/file.txt") << "the outside change, once the run is over";
  EXPECT_EQ(resolve("G:\\FILE.TXT", &err), "");
  EXPECT_EQ(err, kInvalidDrive);
}

}  // namespace
