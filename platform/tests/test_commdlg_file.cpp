// The Open and Save As dialogs answered from the input script: chosen names
// and the fields that come back, filters, folders typed and patterns typed,
// the checks with their message boxes, hooks, the help button, custom
// templates, and the errors of bad requests.
#include <cstring>

#include "commdlg_test_util.h"

using namespace cdt;

namespace {

// Runs GetOpenFileName and GetSaveFileName on a small folder tree, with the user's part played by
// a script loaded before the call. Results are read from three places: the caller's record and its
// buffers, the dialog log, which also holds the message boxes, and g_seen, which the hook fills
// while the dialog runs. Tests that use the hook reset g_seen themselves, as SetUp does not. The
// filter is a list of name and pattern pairs parted by zero bytes; the last written zero and the
// one the literal adds form the double zero that ends it.
const char kFilter[] = "Text files (*.txt)\0*.txt\0Documents\0*.doc;*.wri\0All files\0*.*\0";

// The record points into file_ and title_, so these are members and live as long as it does. The
// name buffer is input as well as output: what it holds at the call is taken as the initial name,
// which is why SetUp clears it.
class FileDialogs : public CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    writeFile(onC("DOCS/A.TXT"), "a");
    writeFile(onC("DOCS/B.TXT"), "b");
    writeFile(onC("DOCS/NOTES.DOC"), "n");
    writeFile(onC("DOCS/SUB/C.TXT"), "c");
    std::memset(file_, 0, sizeof file_);
    std::memset(title_, 0, sizeof title_);
    ofn_ = OPENFILENAME{};
    ofn_.lStructSize = sizeof ofn_;
    ofn_.lpstrFilter = kFilter;
    // Filter indexes count from one, so this is the text files pair.
    ofn_.nFilterIndex = 1;
    ofn_.lpstrFile = file_;
    ofn_.nMaxFile = sizeof file_;
    ofn_.lpstrFileTitle = title_;
    ofn_.nMaxFileTitle = sizeof title_;
    ofn_.lpstrInitialDir = "C:\\DOCS";
  }
  OPENFILENAME ofn_{};
  char file_[128];
  char title_[32];
};

// What a hook saw.
struct HookSeen {
  OPENFILENAME* record = nullptr;
  std::vector<std::string> files, folders;
  // These start as true so that a test expecting false can pass only if the hook really ran.
  bool helpShown = true, readOnlyShown = true;
  int fileOkCalls = 0;
  int refuse = 0;   // FILEOK answers to refuse
};
HookSeen g_seen;

std::vector<std::string> listItems(HWND d, int id) {
  std::vector<std::string> v;
  int n = static_cast<int>(SendDlgItemMessage(d, id, LB_GETCOUNT, 0, 0));
  for (int i = 0; i < n; ++i) {
    char buf[64] = "";
    // The pointer travels in the LPARAM as a token, which is released as soon as the message has
    // been answered.
    LPARAM tok = PlatformLParamFromPtr(buf);
    SendDlgItemMessage(d, id, LB_GETTEXT, static_cast<WPARAM>(i), tok);
    PlatformReleaseLParam(tok);
    v.push_back(buf);
  }
  return v;
}

// Notes the state of the dialog at WM_INITDIALOG, which works because the lists are filled before
// the hook gets that message. Later it counts the FILEOK messages and turns down as many as
// g_seen.refuse asks for.
UINT hook(HWND d, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    g_seen.record = static_cast<OPENFILENAME*>(PlatformPtrFromLParam(lParam));
    // lst1 is the file list and lst2 the folder list, the controls that the scripts address as
    // 1120 and 1121.
    g_seen.files = listItems(d, lst1);
    g_seen.folders = listItems(d, lst2);
    // The dialog itself shows only after this: look at the controls' own style.
    g_seen.helpShown = (GetWindowLong(GetDlgItem(d, pshHelp), GWL_STYLE) & WS_VISIBLE) != 0;
    g_seen.readOnlyShown = (GetWindowLong(GetDlgItem(d, chx1), GWL_STYLE) & WS_VISIBLE) != 0;
    return TRUE;
  }
  // A registered message gets its number at run time, so it is compared here and could not be a
  // case label.
  if (msg == RegisterWindowMessage(FILEOKSTRING)) {
    ++g_seen.fileOkCalls;
    if (g_seen.refuse > 0) {
      --g_seen.refuse;
      // TRUE refuses the name and leaves the dialog open for another one.
      return TRUE;
    }
  }
  return FALSE;
}

TEST_F(FileDialogs, OpenGivesThePathAsSpeltOnDiskAndItsParts) {
  g_seen = HookSeen{};
  ofn_.Flags = OFN_FILEMUSTEXIST | OFN_HIDEREADONLY | OFN_ENABLEHOOK;
  ofn_.lpfnHook = hook;
  ofn_.lCustData = 77;
  // The name is typed in lower case on purpose: the path must come back as B.TXT, the spelling on
  // disk.
  script("settext 1152 \"b.txt\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_)) << log();
  EXPECT_EQ(CommDlgExtendedError(), 0u);
  EXPECT_STREQ(file_, "C:\\DOCS\\B.TXT");
  // Offsets count from zero: "C:\DOCS\" takes places 0 to 7, so the name starts at 8, and the
  // extension after "B." starts at 10.
  EXPECT_EQ(ofn_.nFileOffset, 8u);
  EXPECT_EQ(ofn_.nFileExtension, 10u);
  EXPECT_STREQ(title_, "B.TXT");
  EXPECT_EQ(ofn_.nFilterIndex, 1u);
  // The hook got the caller's record, and the lists as they were filled.
  EXPECT_EQ(g_seen.record, &ofn_);
  EXPECT_EQ(g_seen.files, (std::vector<std::string>{"A.TXT", "B.TXT"}));
  EXPECT_EQ(g_seen.folders, (std::vector<std::string>{"[..]", "[SUB]"}));
  EXPECT_FALSE(g_seen.helpShown);
  EXPECT_FALSE(g_seen.readOnlyShown);
  EXPECT_EQ(g_seen.fileOkCalls, 1);
  EXPECT_TRUE(logged("dialog \"Open\" open")) << log();
}

TEST_F(FileDialogs, ChoicesChecksAndPrompts) {
  struct Case {
    const char* name;
    bool save;
    DWORD flags;
    const char* defExt;
    std::string script;
    BOOL ok;
    const char* path;
    const char* box;   // part of a message box's text, or null
  } cases[] = {
      {"missing file, then an existing one", false, OFN_FILEMUSTEXIST, nullptr,
       "settext 1152 \"missing.txt\"\npress OK\npress OK\nsettext 1152 \"a.txt\"\npress OK\n", TRUE,
       "C:\\DOCS\\A.TXT", "File not found."},
      {"a new name may be opened without the check", false, 0, nullptr, "settext 1152 \"new.txt\"\npress OK\n",
       TRUE, "C:\\DOCS\\new.txt", nullptr},
      {"path must exist", false, OFN_PATHMUSTEXIST, nullptr,
       "settext 1152 \"C:\\\\NOWHERE\\\\x.txt\"\npress OK\npress OK\npress Cancel\n", FALSE, "", "Path not found."},
      {"replace refused, then a new name", true, OFN_OVERWRITEPROMPT, nullptr,
       "settext 1152 \"a.txt\"\npress OK\npress No\nsettext 1152 \"fresh.txt\"\npress OK\n", TRUE,
       "C:\\DOCS\\fresh.txt", "already exists."},
      {"replace accepted", true, OFN_OVERWRITEPROMPT, nullptr, "settext 1152 \"a.txt\"\npress OK\npress Yes\n", TRUE,
       "C:\\DOCS\\A.TXT", "Do you want to replace it?"},
      {"default extension", true, 0, "txt", "settext 1152 \"report\"\npress OK\n", TRUE, "C:\\DOCS\\report.txt",
       nullptr},
      {"create prompt declined", true, OFN_CREATEPROMPT, nullptr,
       "settext 1152 \"other.txt\"\npress OK\npress No\npress Cancel\n", FALSE, "", "This file does not exist."},
      {"a folder typed, then a file in it", false, OFN_FILEMUSTEXIST, nullptr,
       "settext 1152 \"sub\"\npress OK\nsettext 1152 \"c.txt\"\npress OK\n", TRUE, "C:\\DOCS\\SUB\\C.TXT", nullptr},
      {"selecting a folder does not enter it", false, OFN_FILEMUSTEXIST, nullptr,
       "select 1121 \"[SUB]\"\nsettext 1152 \"c.txt\"\npress OK\npress OK\npress Cancel\n", FALSE,
       "", "File not found."},
      {"a pattern typed lists with it", false, OFN_FILEMUSTEXIST, nullptr,
       "settext 1152 \"*.doc\"\npress OK\nselect 1120 \"NOTES.DOC\"\npress OK\n", TRUE, "C:\\DOCS\\NOTES.DOC", nullptr},
      {"a bad name", false, 0, nullptr, "settext 1152 \"a<b\"\npress OK\npress OK\npress Cancel\n", FALSE, "",
       "This filename is not valid."},
      {"cancel", false, 0, nullptr, "press Cancel\n", FALSE, "", nullptr},
      {"unanswered", false, 0, nullptr, "", FALSE, "", nullptr},
  };
  for (const Case& c : cases) {
    // The buffers and the record hold the last case's answer, so they are set up anew before each
    // case.
    SetUp();
    ofn_.Flags = c.flags;
    ofn_.lpstrDefExt = c.defExt;
    dlgt::dialogLines().clear();
    script(c.script);
    BOOL r = c.save ? GetSaveFileName(&ofn_) : GetOpenFileName(&ofn_);
    EXPECT_EQ(r, c.ok) << c.name << "\n" << log();
    // Cancelling is not an error: the call returns FALSE but the extended error stays 0, just as
    // after a success.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
    // The path is compared only when the dialog succeeded.
    if (c.ok) {
      EXPECT_STREQ(file_, c.path) << c.name;
    }
    if (c.box) {
      EXPECT_TRUE(logged(c.box)) << c.name << "\n" << log();
    } else {
      // A case without an expected text must not have raised a message box at all.
      EXPECT_FALSE(logged("messagebox")) << c.name << "\n" << log();
    }
    TearDown();
  }
}

TEST_F(FileDialogs, FilterIndexChoosesTheListAndComesBack) {
  g_seen = HookSeen{};
  ofn_.Flags = OFN_ENABLEHOOK | OFN_SHOWHELP | OFN_NOCHANGEDIR;
  ofn_.lpfnHook = hook;
  // The second pair is "*.doc;*.wri", and of the fixture's files in DOCS only NOTES.DOC matches
  // it.
  ofn_.nFilterIndex = 2;
  script("settext 1152 \"notes.doc\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(g_seen.files, (std::vector<std::string>{"NOTES.DOC"}));   // *.doc;*.wri
  EXPECT_TRUE(g_seen.helpShown);
  EXPECT_TRUE(g_seen.readOnlyShown);
  EXPECT_EQ(ofn_.nFilterIndex, 2u);
  // Without OFN_NOCHANGEDIR the dialog's folder becomes the current one.
  EXPECT_EQ(ql::platform::dos::currentDirectory('C'), "C:\\");
  // Setting the flags to 0 drops OFN_NOCHANGEDIR, and the hook with it, so this second run moves
  // the current folder of C: to DOCS.
  ofn_.Flags = 0;
  script("settext 1152 \"a.txt\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(ql::platform::dos::currentDirectory('C'), "C:\\DOCS");
}

TEST_F(FileDialogs, HookMayRefuseANameAndReadOnlyComesBack) {
  g_seen = HookSeen{};
  // The first OK, on a.txt, is refused and the dialog stays open; the box is then ticked and b.txt
  // goes through. That makes two FILEOK calls.
  g_seen.refuse = 1;
  ofn_.Flags = OFN_ENABLEHOOK;
  ofn_.lpfnHook = hook;
  script("settext 1152 \"a.txt\"\npress OK\npress \"&Read Only\"\nsettext 1152 \"b.txt\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_));
  EXPECT_EQ(g_seen.fileOkCalls, 2);
  EXPECT_STREQ(file_, "C:\\DOCS\\B.TXT");
  // The state of the box is returned in the same Flags field that carried the request.
  EXPECT_TRUE(ofn_.Flags & OFN_READONLY);
}

// The wParam and lParam of the help messages the owner received, in order.
std::vector<std::pair<WPARAM, LPARAM>> g_help;
// Only takes note of the registered help message; that one too goes on to DefWindowProc.
LRESULT ownerProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == RegisterWindowMessage(HELPMSGSTRING)) g_help.emplace_back(w, l);
  return DefWindowProc(h, m, w, l);
}

TEST_F(FileDialogs, HelpButtonTellsTheOwner) {
  WNDCLASS wc{};
  wc.lpfnWndProc = ownerProc;
  wc.lpszClassName = "CdOwner";
  RegisterClass(&wc);
  // The help message is sent to hwndOwner, so the test needs a real window with a procedure of its
  // own, and it must stay alive until the dialog has ended.
  HWND owner = CreateWindow("CdOwner", "Owner", WS_OVERLAPPED | WS_VISIBLE, 0, 0, 200, 100, 0, 0, 0, nullptr);
  ASSERT_TRUE(owner);
  g_help.clear();
  ofn_.hwndOwner = owner;
  ofn_.Flags = OFN_SHOWHELP;
  script("press &Help\npress Cancel\n");
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  // One press of the button must give exactly one message; this is an ASSERT because the next
  // lines index the first entry.
  ASSERT_EQ(g_help.size(), 1u);
  EXPECT_NE(g_help[0].first, 0);
  EXPECT_EQ(PlatformPtrFromLParam(g_help[0].second), nullptr);   // the record's token ends with the dialog
  DestroyWindow(owner);
}

TEST_F(FileDialogs, ResultBufferTooSmallTellsTheSizeItNeeds) {
  // Eight bytes cannot hold "C:\DOCS\A.TXT", which is 13 characters and an ending zero.
  char small[8] = "";
  ofn_.lpstrFile = small;
  ofn_.nMaxFile = sizeof small;
  script("settext 1152 \"a.txt\"\npress OK\n");
  EXPECT_FALSE(GetOpenFileName(&ofn_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(FNERR_BUFFERTOOSMALL));
  // On this error the buffer holds no path: its first two bytes are the size needed as a 16-bit
  // number, here 14.
  EXPECT_EQ(ql::load16(small), std::strlen("C:\\DOCS\\A.TXT") + 1);
}

TEST_F(FileDialogs, CustomTemplateFromABlock) {
  using dlgt::Ctl;
  // The template has just the name field and two buttons, so the dialog has to work without its
  // lists. edt1 is the control that the script calls 1152.
  auto bytes = dlgt::makeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 10, 10, 120, 60, "Pick",
                                  {Ctl{4, 4, 80, 12, edt1, WS_CHILD | WS_VISIBLE | WS_BORDER | WS_TABSTOP, "EDIT", ""},
                                   Ctl{4, 30, 40, 14, IDOK, WS_CHILD | WS_VISIBLE | BS_DEFPUSHBUTTON, "BUTTON", "OK"},
                                   Ctl{50, 30, 40, 14, IDCANCEL, WS_CHILD | WS_VISIBLE, "BUTTON", "Cancel"}});
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  std::memcpy(GlobalLock(block), bytes.data(), bytes.size());
  GlobalUnlock(block);
  ofn_.Flags = OFN_ENABLETEMPLATEHANDLE;
  // With OFN_ENABLETEMPLATEHANDLE this field carries the memory block of the template and not a
  // module.
  ofn_.hInstance = block;
  script("settext 1152 \"a.txt\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_)) << log();
  EXPECT_STREQ(file_, "C:\\DOCS\\A.TXT");
  EXPECT_TRUE(logged("dialog \"Pick\" open"));
  // The block still belongs to the caller after the dialog, so it is freed here and not before.
  GlobalFree(block);
}

TEST_F(FileDialogs, CustomTemplateFromTheCallersModule) {
  ofn_.Flags = OFN_ENABLETEMPLATE | OFN_FILEMUSTEXIST;
  // With OFN_ENABLETEMPLATE the field is the module in which the named template is looked up; the
  // caption in the log shows that this template was used.
  ofn_.hInstance = GetModuleHandle("platform_tests");
  ofn_.lpTemplateName = "MYOPEN";
  script("settext 1152 \"b.txt\"\npress OK\n");
  ASSERT_TRUE(GetOpenFileName(&ofn_)) << log();
  EXPECT_STREQ(file_, "C:\\DOCS\\B.TXT");
  EXPECT_TRUE(logged("dialog \"Open a Book\" open"));
}

TEST_F(FileDialogs, BadRequestsFailWithTheirErrors) {
  struct Case {
    const char* name;
    // Damages one thing in a good record, so that the error can come only from that. The case of
    // the bad initial name captures the fixture instead, because the name lies in file_ and not in
    // the record.
    std::function<void(OPENFILENAME&)> spoil;
    DWORD error;
  } cases[] = {
      {"size", [](OPENFILENAME& o) { o.lStructSize = 12; }, CDERR_STRUCTSIZE},
      {"no buffer", [](OPENFILENAME& o) { o.lpstrFile = nullptr; }, CDERR_INITIALIZATION},
      {"hook flag without a hook", [](OPENFILENAME& o) { o.Flags = OFN_ENABLEHOOK; }, CDERR_NOHOOK},
      {"template flag without a name", [](OPENFILENAME& o) { o.Flags = OFN_ENABLETEMPLATE; }, CDERR_NOTEMPLATE},
      {"no such template", [](OPENFILENAME& o) { o.Flags = OFN_ENABLETEMPLATE; o.lpTemplateName = "NOSUCHDLG"; },
       CDERR_FINDRESFAILURE},
      {"bad initial name", [this](OPENFILENAME&) { std::strcpy(file_, "a|b.txt"); }, FNERR_INVALIDFILENAME},
  };
  for (const Case& c : cases) {
    SetUp();
    c.spoil(ofn_);
    dlgt::dialogLines().clear();
    // Should a dialog open after all, this answers it, and the log check below reports it.
    script("press OK\n");
    EXPECT_FALSE(GetOpenFileName(&ofn_)) << c.name;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
    EXPECT_FALSE(logged("open")) << c.name;   // no dialog was shown
    TearDown();
  }
  // A null record gives the same error as one with a wrong size.
  EXPECT_FALSE(GetSaveFileName(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
}

// The answer is 0 on success, the size needed when the buffer is too small, and negative for a
// path without a usable file name. "REPORT.TXT" has 10 characters and so needs 11 bytes with its
// ending zero; a path that ends in a backslash and one with a wildcard both give -1.
TEST(FileTitle, NamePartOfAPath) {
  char out[16];
  EXPECT_EQ(GetFileTitle("C:\\DOCS\\REPORT.TXT", out, sizeof out), 0);
  EXPECT_STREQ(out, "REPORT.TXT");
  EXPECT_EQ(GetFileTitle("REPORT.TXT", out, 4), 11);   // the size it needs
  EXPECT_EQ(GetFileTitle("C:\\DOCS\\", out, sizeof out), -1);
  EXPECT_EQ(GetFileTitle("C:\\*.TXT", out, sizeof out), -1);
}

}  // namespace
