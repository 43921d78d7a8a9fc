// The directory-list helpers: files and folders listed apart in a folder of
// a mapped drive, a folder taken back from the list, and what typed names
// do (a drive or folder moves there, a pattern relists, a file is taken,
// a missing folder changes nothing).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dospath.h"
#include "reader/dirlist.h"
#include "reader/tests/reader_fixture.h"

namespace {

namespace rd = ql::reader;

constexpr int kFiles = 10, kFolders = 11, kPath = 12;

// Each test gets its own small tree mapped as drive C, with that drive's root as the current
// folder, and a bare window holding the two lists and the path text. The window has no dialog
// procedure, so the tests call the helpers directly and read the result back from the controls.
class DirListTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::filesystem::create_directories(path("c/books/old"));
    for (const char* f : {"c/a.txt", "c/b.qln", "c/books/x.qln", "c/books/y.txt"}) std::ofstream(path(f)) << "x";
    // The mapping has to be in the profile before drive C is made current below.
    writeProfile("[Drives]\r\nC=" + path("c") + "\r\n");
    ql::platform::dos::resetForTests();
    ASSERT_EQ(ql::platform::dos::setCurrentDrive('C'), 0u);
    ASSERT_EQ(ql::platform::dos::setCurrentDirectory("\\"), 0u);
    dlg_ = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 300, 200, 0, 0, 0, nullptr);
    // LBS_SORT puts the entries in alphabetical order, so expected lists must be written sorted.
    for (int id : {kFiles, kFolders})
      CreateWindow("LISTBOX", "", WS_CHILD | LBS_SORT, 0, 0, 100, 100, dlg_, static_cast<HMENU>(id), 0, nullptr);
    CreateWindow("STATIC", "", WS_CHILD, 0, 0, 100, 10, dlg_, static_cast<HMENU>(kPath), 0, nullptr);
  }
  void TearDown() override {
    // Destroying the parent takes its three children with it.
    DestroyWindow(dlg_);
    // The current drive and folder outlive the window, so they are reset for the next test.
    ql::platform::dos::resetForTests();
    ReaderTest::TearDown();
  }
  std::vector<std::string> items(int id) const {
    std::vector<std::string> out;
    HWND l = GetDlgItem(dlg_, id);
    for (int i = 0; i < SendMessage(l, LB_GETCOUNT, 0, 0); ++i) {
      char buf[128] = {};
      SendMessage(l, LB_GETTEXT, static_cast<WPARAM>(i), PlatformLParamFromPtr(buf));
      out.emplace_back(buf);
    }
    return out;
  }
  std::string shownPath() const {
    char buf[128] = {};
    GetDlgItemText(dlg_, kPath, buf, sizeof buf);
    return buf;
  }
  // Compares the whole entry, so a folder needs its brackets and a drive its "[-c-]" form.
  bool hasItem(int id, const std::string& s) const {
    for (const std::string& i : items(id))
      if (i == s) return true;
    return false;
  }

  HWND dlg_ = 0;
  rd::DirLists lists_{kFiles, kFolders, kPath};
};

TEST(TypedPaths, SplitAtTheLastSeparator) {
  struct Case {
    const char* typed;
    const char* folder;
    const char* name;
    bool wild;
  };
  // A colon and both slashes count as separators, and the folder part keeps its own: "c:x?.qln"
  // splits into "c:" and "x?.qln". Folder and name joined give the typed text again. Either * or ?
  // in the name makes it wild.
  const Case cases[] = {{"c:\\books\\*.txt", "c:\\books\\", "*.txt", true}, {"a.txt", "", "a.txt", false},
                        {"c:x?.qln", "c:", "x?.qln", true},                 {"/tmp/dir/", "/tmp/dir/", "", false},
                        {"c:", "c:", "", false}};
  for (const Case& c : cases) {
    rd::TypedPath t = rd::splitTypedPath(c.typed);
    EXPECT_EQ(t.folder, c.folder) << c.typed;
    EXPECT_EQ(t.name, c.name) << c.typed;
    EXPECT_EQ(t.wild, c.wild) << c.typed;
  }
}

TEST_F(DirListTest, ListsFilesAndFoldersApartAndTakesAFolderBack) {
  ASSERT_TRUE(rd::listFolder(dlg_, lists_, "*.qln"));
  EXPECT_EQ(items(kFiles), (std::vector<std::string>{"b.qln"}));
  EXPECT_TRUE(hasItem(kFolders, "[books]"));
  EXPECT_TRUE(hasItem(kFolders, "[-c-]")) << "the drives are listed with the folders";
  EXPECT_FALSE(hasItem(kFolders, "a.txt"));
  EXPECT_EQ(shownPath(), "c:\\");

  // Searching from -1 covers the list from its first entry.
  SendDlgItemMessage(dlg_, kFolders, LB_SELECTSTRING, static_cast<WPARAM>(-1), PlatformLParamFromPtr("[books]"));
  std::string folder;
  ASSERT_TRUE(rd::selectedFolder(dlg_, lists_, &folder));
  // The brackets are gone and a backslash is added, so a pattern can follow directly, as in
  // "books\*.qln".
  EXPECT_EQ(folder, "books\\");
  // A selection in the file list must not be mistaken for a folder.
  SendDlgItemMessage(dlg_, kFiles, LB_SETCURSEL, 0, 0);
  SendDlgItemMessage(dlg_, kFolders, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EXPECT_FALSE(rd::selectedFolder(dlg_, lists_, &folder)) << "nothing selected among the folders";

  EXPECT_FALSE(rd::listFolder(dlg_, lists_, "nothere\\*.*"));
  EXPECT_EQ(items(kFiles), (std::vector<std::string>{"b.qln"})) << "a missing folder changes nothing";
}

TEST_F(DirListTest, TypedNamesMoveRelistOrAreTaken) {
  std::string pattern = "*.txt";
  ASSERT_TRUE(rd::listFolder(dlg_, lists_, pattern));
  // The bare name could also be a file; it moves because such a folder exists, and the old "*.txt"
  // then lists y.txt there.
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "books", &pattern), rd::Typed::Moved);
  EXPECT_EQ(items(kFiles), (std::vector<std::string>{"y.txt"})) << "the pattern is kept in the new folder";
  EXPECT_EQ(shownPath(), "c:\\books");
  EXPECT_TRUE(hasItem(kFolders, "[old]"));

  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "*.qln", &pattern), rd::Typed::Listed);
  EXPECT_EQ(pattern, "*.qln");
  EXPECT_EQ(items(kFiles), (std::vector<std::string>{"x.qln"}));

  // The pattern typed one step earlier is still in force, so the root shows b.qln and not a.txt.
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "c:\\", &pattern), rd::Typed::Moved);
  EXPECT_EQ(items(kFiles), (std::vector<std::string>{"b.qln"}));
  // A plain name is taken even though it does not match the current "*.qln".
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "a.txt", &pattern), rd::Typed::File);
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "new.txt", &pattern), rd::Typed::File) << "a file to be made";
  // The folder decides here: new.txt may be absent, but a name or pattern below an absent folder
  // is Missing, and the pattern keeps its last good value.
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "nothere\\a.txt", &pattern), rd::Typed::Missing);
  EXPECT_EQ(rd::applyTypedPath(dlg_, lists_, "nothere\\*.txt", &pattern), rd::Typed::Missing);
  EXPECT_EQ(pattern, "*.qln");
}

}  // namespace
