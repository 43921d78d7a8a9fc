// The common dialogs as scripts see them, answered on the headless display.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "dialog_fixture.h"
#include "platform/commdlg.h"
#include "platform/dospath.h"
#include "platform/user.h"

using namespace dlgtest;

TEST_F(DialogTest, ColourDialogGivesTheChosenColour) {
  // The call below is modal and returns only when the dialog ends, so its answers are loaded
  // first. The edits replace the starting colour 1,2,3, which shows that the result comes from the
  // dialog and not from the arguments.
  script("wait 10\nsettext 706 \"10\"\nsettext 707 \"20\"\nsettext 708 \"30\"\npress OK\n");
  EXPECT_EQ(text(CHOOSECOLORDLG(1, 2, 3)), "10,20,30");
  script("wait 10\npress OK\n");
  EXPECT_EQ(text(COLORPALETTEDLG(300, -5, 7)), "255,0,7");  // components held to 0..255
  script("wait 10\npress Cancel\n");
  EXPECT_EQ(text(CHOOSECOLORDLG(1, 2, 3)), "#-1");
}

TEST_F(DialogTest, CustomColours) {
  // Slots run from 1 to 16, so 0 and 17 give -1. A colour that is not three numbers gives -3.
  struct Case {
    SHORT index;
    const char* rgb;
    SHORT want;
  } cases[] = {{1, "1,2,3", 1}, {16, "300,0,-4", 1}, {0, "1,1,1", -1}, {17, "1,1,1", -1}, {2, "1,2", -3}, {2, "a,b,c", -3}};
  for (const Case& c : cases) EXPECT_EQ(SETCUSTOMCOLORS(c.index, c.rgb), c.want) << c.index << " " << c.rgb;
  std::string all = text(GETCUSTOMCOLORS());
  // Sixteen colours with CR LF between them and none after the last make 15 line feeds.
  EXPECT_EQ(std::count(all.begin(), all.end(), '\n'), 15);
  EXPECT_EQ(all.substr(0, 7), "1,2,3\r\n");
  // Slot 16 was set to "300,0,-4" above and reads back held to range, as the last seven
  // characters.
  EXPECT_EQ(all.substr(all.size() - 7), "255,0,0");
  // The colour dialog starts from these and gives back what it changed.
  script("wait 10\npress 712\npress OK\n");
  text(CHOOSECOLORDLG(9, 8, 7));
  // The starting colour 9,8,7 has become a custom colour. The search covers the whole list, so the
  // test does not depend on which slot took it.
  EXPECT_NE(text(GETCUSTOMCOLORS()).find("9,8,7"), std::string::npos);
}

TEST_F(DialogTest, FontDialog) {
  // Four fields are too few, because blue is missing, and nine are too many. The last face name is
  // far longer than a Windows font record can hold.
  struct Case {
    const char* font;
    const char* want;
  } bad[] = {{"Arial,12,0,0", "#-3"},
             {"Arial,12,0,0,0,Bold,Underline,Strikeout,Extra", "#-3"},
             {"A very long face name that goes on and on and on and on and on and on and on,12,0,0,0", "#-3"}};
  for (const Case& c : bad) EXPECT_EQ(text(CHOOSEFONTDLG(c.font, "screen")), c.want) << c.font;

  script("wait 10\npress OK\n");
  std::string r = text(CHOOSEFONTDLG("Arial,12,0,0,255,Bold,Underline", "screen"));
  ASSERT_NE(r[0], '#') << r;
  std::vector<std::string> parts;
  size_t start = 0;
  // The loop runs one step past the text, so the last field is cut too although no comma follows
  // it.
  for (size_t i = 0; i <= r.size(); ++i)
    if (i == r.size() || r[i] == ',') {
      parts.push_back(r.substr(start, i - start));
      start = i + 1;
    }
  ASSERT_GE(parts.size(), 7u) << r;
  EXPECT_EQ(parts[1], "12") << r;
  EXPECT_EQ(parts[4], "255") << r;
  EXPECT_EQ(parts[5], "Bold") << r;
  EXPECT_EQ(parts.back(), "Underline") << r;

  script("wait 10\npress Cancel\n");
  // The -1 shows that REGULAR and an empty option text were accepted, as bad arguments would give
  // -3.
  EXPECT_EQ(text(CHOOSEFONTDLG("Arial,10,0,0,0,REGULAR", "")), "#-1");
}

TEST_F(DialogTest, FileDialogs) {
  script("wait 10\npress Cancel\n");
  EXPECT_EQ(text(OPENFILEDLG("Open", "", "Books,*.qlb,All,*.*", "", 2)), "#-1");
  // A name that cannot be one fails before any dialog shows.
  EXPECT_EQ(text(SAVEASDLG("Save", "a|b", "", "", 1)), "#-40");
  script("wait 10\nsettext 1152 \"new.txt\"\npress OK\n");
  std::string path = text(SAVEASDLG("Save", "", "Text,*.txt", "", 1));
  // Folding to upper case keeps the comparison free of the case in which the path comes back. The
  // character goes in unsigned because toupper is undefined for negative values.
  std::transform(path.begin(), path.end(), path.begin(), [](unsigned char c) { return std::toupper(c); });
  // This has to stop the test, since size() - 8 would wrap round on a shorter path.
  ASSERT_GE(path.size(), 8u) << path;
  EXPECT_EQ(path.substr(path.size() - 8), "\\NEW.TXT") << path;
  EXPECT_EQ(GETSAVEASDLGFILTERINDEX(GetActiveWindow()), 1u);
}

// OPENDLG runs on the library's own template, whose hook shows the pattern.
namespace {
// The pattern text of the dialog up, read each time the script answers it.
std::vector<std::string> g_patternsSeen;
// The check for control 1545 skips any active window without the pattern text. A pattern is stored
// only when it differs from the last one, so repeated log calls leave one entry per change.
void readPattern(LPCSTR) {
  char got[32] = {};
  if (HWND d = GetActiveWindow(); d && GetDlgItem(d, 1545)) {
    GetDlgItemText(d, 1545, got, sizeof got);
    if (g_patternsSeen.empty() || g_patternsSeen.back() != got) g_patternsSeen.push_back(got);
  }
}
}  // namespace

TEST_F(DialogTest, TheOpenDialogOfTheLibraryShowsItsPattern) {
  // The library's own template is up (its pattern text shows), and picking
  // another file type shows that type's pattern.
  g_patternsSeen.clear();
  PlatformSetDialogLog(readPattern);
  script("wait 10\nselect 1136 \"All files\"\nwait 10\npress Cancel\n");
  EXPECT_EQ(text(OPENDLG("", "Text files,*.txt,All files,*.*", "txt", "")), "#-1");
  // The log hook is global to the platform, so it is taken off before other dialogs can add to the
  // list.
  PlatformSetDialogLog(nullptr);
  EXPECT_EQ(g_patternsSeen, (std::vector<std::string>{"*.txt", "*.*"}));

  HWND parent = CreateWindow("STATIC", "", WS_POPUP, 0, 0, 100, 100, 0, 0, 0, nullptr);
  // For a child window the menu argument is the control identifier, so this plain STATIC stands
  // where the hook looks for control 1545.
  HWND shown = CreateWindow("STATIC", "", WS_CHILD, 0, 0, 90, 10, parent, static_cast<HMENU>(1545), 0, nullptr);
  const char* pattern = "*.txt";
  OPENFILENAME ofn{};
  // The field carries a pointer token, not an address. Both tokens must stay valid until the hook
  // has read through them, so they are released at the end.
  ofn.lCustData = PlatformLParamFromPtr(pattern);
  const LPARAM record = PlatformLParamFromPtr(&ofn);
  EXPECT_EQ(DIALOGHOOK(parent, WM_INITDIALOG, 0, record), UINT(TRUE));
  char got[16] = {};
  GetWindowText(shown, got, sizeof got);
  EXPECT_STREQ(got, "*.txt");
  EXPECT_EQ(DIALOGHOOK(parent, WM_COMMAND, IDOK, 0), UINT(FALSE)) << "the dialog's own messages go on";
  PlatformReleaseLParam(record);
  PlatformReleaseLParam(ofn.lCustData);
  DestroyWindow(parent);
}

TEST_F(DialogTest, DirectoryDialogGivesTheFolderShownAndCancelPutsItBack) {
  const char drive = ql::platform::dos::currentDrive();
  const std::string before = ql::platform::dos::currentDirectory(drive);
  std::string root(1, drive);
  root += ":\\";
  script("wait 10\npress OK\n");
  EXPECT_EQ(text(CHOOSEDIRECTORYDLG("Where", root.c_str())), root);
  // The folder is set back so that the Cancel run starts from the folder it is later compared
  // with.
  ql::platform::dos::setCurrentDirectory(before);
  script("wait 10\npress Cancel\n");
  EXPECT_EQ(text(CHOOSEDIRECTORYDLG("Where", root.c_str())), "#-1");
  EXPECT_EQ(ql::platform::dos::currentDirectory(drive), before);
}
