// The multiple open dialog as scripts see it, answered on the headless
// display over a folder of a private drive C: the library's own template is
// the one up (its count of chosen files shows), several names chosen come
// back whole as a comma list, and names that would not keep the answer
// whole are refused with the dialog kept up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "files_fixture.h"
#include "platform/commdlg.h"
#include "platform/user.h"
#include "platform/windows.h"
#include "qlndlg/qlndlg.h"
#include "result_text.h"

namespace {

constexpr int kChosenCount = 1092;

// What the dialog up showed each time the script answered it: the count of
// chosen files, and the message boxes' texts.
std::vector<std::string> g_counts;
std::vector<std::string> g_lines;
void readDialog(LPCSTR line) {
  g_lines.emplace_back(line);
  HWND d = GetActiveWindow();
  if (!d || !GetDlgItem(d, kChosenCount)) return;
  char got[40] = {};
  GetDlgItemText(d, kChosenCount, got, sizeof got);
  if (g_counts.empty() || g_counts.back() != got) g_counts.push_back(got);
}

bool logged(const std::string& part) {
  for (const std::string& l : g_lines)
    if (l.find(part) != std::string::npos) return true;
  return false;
}

class MultipleOpen : public FilesTest {
 protected:
  void SetUp() override {
    FilesTest::SetUp();
    mapDrives("C=" + home_ + "/c\n");
    writeFile(home_ + "/c/DOCS/A.TXT", "a");
    writeFile(home_ + "/c/DOCS/B.TXT", "b");
    writeFile(home_ + "/c/DOCS/C.TXT", "c");
    writeFile(home_ + "/c/DOCS/NOTES.DOC", "n");
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    ql::platform::dos::setCurrentDrive('C');
    ql::platform::dos::setCurrentDirectory("\\");
    DLGLIBMAIN(0);
    g_counts.clear();
    g_lines.clear();
    PlatformSetDialogLog(readDialog);
  }
  void TearDown() override {
    PlatformSetDialogLog(nullptr);
    PlatformShutdownDisplay();
    FilesTest::TearDown();
  }
  void script(const std::string& input) {
    char err[200] = {};
    ASSERT_TRUE(PlatformLoadInputScript(input.c_str(), err, sizeof err)) << err;
  }
  static std::string list(const char* file = "") {
    return resultText(GETFILELISTDLG("Choose", file, "Text,*.txt,All,*.*", "C:\\DOCS", 1));
  }
};

TEST_F(MultipleOpen, SeveralChosenNamesComeBackAsTheFolderAndTheNames) {
  script("wait 10\nselect 1120 \"a.txt\"\nselect 1120 \"c.txt\"\nwait 10\npress OK\n");
  EXPECT_EQ(list(), "C:\\DOCS,A.TXT,C.TXT");
  // The library's template was the one up: its count followed the choice.
  EXPECT_EQ(g_counts, (std::vector<std::string>{"", "1 file chosen", "2 files chosen"}));
  EXPECT_EQ(GETFILELISTDLGFILTERINDEX(GetActiveWindow()), 1u);

  // Another type lists other files, of which none is chosen yet.
  g_counts.clear();
  script("wait 10\nselect 1120 \"a.txt\"\nselect 1120 \"b.txt\"\nselect 1136 \"All\"\n"
         "select 1120 \"notes.doc\"\nselect 1120 \"b.txt\"\npress OK\n");
  EXPECT_EQ(list(), "C:\\DOCS,B.TXT,NOTES.DOC");
  EXPECT_EQ(g_counts, (std::vector<std::string>{"", "1 file chosen", "2 files chosen", "", "1 file chosen",
                                                "2 files chosen"}));
  EXPECT_EQ(GETFILELISTDLGFILTERINDEX(GetActiveWindow()), 2u);
}

TEST_F(MultipleOpen, OneNameComesBackAsItsPathWithItsBlanksKept) {
  writeFile(home_ + "/c/MY DOCS/A.TXT", "a");
  script("wait 10\nselect 1120 \"b.txt\"\npress OK\n");
  EXPECT_EQ(list(), "C:\\DOCS\\B.TXT");
  script("wait 10\nsettext 1152 \"C:\\\\MY DOCS\\\\A.TXT\"\npress OK\n");
  EXPECT_EQ(list(), "C:\\MY DOCS\\A.TXT");
  script("wait 10\npress Cancel\n");
  EXPECT_EQ(list(), "#-1");
}

TEST_F(MultipleOpen, NamesThatWouldNotKeepTheAnswerWholeKeepTheDialogUp) {
  // 128 bytes hold the folder and some names, not forty.
  std::string many, longer;
  for (int i = 0; i < 40; ++i) many += " A.TXT";
  for (int i = 0; i < 100; ++i) longer += " A.TXT";  // more than the name box was once read with
  struct Case {
    std::string typed;
    const char* box;
  } cases[] = {
      {"a.txt gone.txt", "gone.txt\\nFile not found."},
      {"a.txt x,y.txt", "x,y.txt\\nThis filename is not valid."},
      {many, "Too many files are chosen."},
      {many + " gone.txt", "Too many files are chosen."},  // not a name past the answer's room
      {longer, "Too many files are chosen."},
  };
  for (const Case& c : cases) {
    g_lines.clear();
    script("wait 10\nsettext 1152 \"" + c.typed + "\"\npress OK\nwait 10\npress OK\n" +
           "settext 1152 \"a.txt b.txt\"\npress OK\n");
    EXPECT_EQ(list(), "C:\\DOCS,A.TXT,B.TXT") << c.typed;
    EXPECT_TRUE(logged(c.box)) << c.typed;
    if (std::string(c.box).find("File not found.") == std::string::npos) {
      EXPECT_FALSE(logged("File not found.")) << c.typed << ": no name is looked for past the answer's room";
    }
  }
}

}  // namespace
