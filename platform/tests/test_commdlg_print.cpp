// The Print and Print Setup dialogs answered from the script: page ranges,
// copies, the setup's orientation and paper, the DEVNAMES and DEVMODE blocks
// and printer DCs that come back, and bad requests.
#include <cstring>

#include "commdlg_test_util.h"

using namespace cdt;

namespace {

// The three names of a DEVNAMES block, read from its layout.
struct Names {
  std::string driver, device, port;
  WORD flags = 0;
};
// The block begins with four words: the offsets of driver, device and port, counted from the start
// of the block, and then the flags. The strings are copied before the unlock, and a handle that
// can't be locked gives empty names.
Names namesOf(HGLOBAL h) {
  Names n;
  auto* b = static_cast<const char*>(GlobalLock(h));
  if (!b) return n;
  n.driver = b + ql::load16(b);
  n.device = b + ql::load16(b + 2);
  n.port = b + ql::load16(b + 4);
  n.flags = ql::load16(b + 6);
  GlobalUnlock(h);
  return n;
}
// Yields 0 when the block can't be locked, so a check for a nonzero value also proves that a
// DEVMODE came back.
WORD modeWord(HGLOBAL h, int offset) {
  auto* b = static_cast<const BYTE*>(GlobalLock(h));
  WORD v = b ? ql::load16(b + offset) : 0;
  GlobalUnlock(h);
  return v;
}

struct PrintSeen {
  std::string printer;
  // Both start as true so that a test expecting false fails if the hook never ran.
  bool selectionEnabled = true, fileShown = true;
};
PrintSeen g_p;

UINT printHook(HWND d, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    char buf[80] = "";
    GetDlgItemText(d, stc1, buf, sizeof buf);
    g_p.printer = buf;
    g_p.selectionEnabled = IsWindowEnabled(GetDlgItem(d, rad2));
    // The style bit tells whether the control itself is hidden; IsWindowVisible would also depend
    // on the dialog being shown already.
    g_p.fileShown = (GetWindowLong(GetDlgItem(d, chx1), GWL_STYLE) & WS_VISIBLE) != 0;
  }
  return FALSE;
}

class PrintDialogs : public CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    g_p = PrintSeen{};
    pd_ = PRINTDLG{};
    pd_.lStructSize = sizeof pd_;
    pd_.nMinPage = 1;
    pd_.nMaxPage = 20;
    pd_.nFromPage = 1;
    pd_.nToPage = 20;
    pd_.nCopies = 1;
    pd_.Flags = PD_ENABLEPRINTHOOK;
    pd_.lpfnPrintHook = printHook;
  }
  // The blocks and the DC that PrintDlg hands out are the caller's to release. Tests also call
  // this by hand between cases, so pd_ is cleared to keep a later call from freeing the same
  // handles twice.
  void TearDown() override {
    if (pd_.hDevNames) GlobalFree(pd_.hDevNames);
    if (pd_.hDevMode) GlobalFree(pd_.hDevMode);
    if (pd_.hDC) DeleteDC(pd_.hDC);
    pd_ = PRINTDLG{};
    CommDlgTest::TearDown();
  }
  PRINTDLG pd_{};
};

TEST_F(PrintDialogs, DefaultPrinterWithoutADialog) {
  // Assigning Flags drops the hook flag that SetUp put there; this request needs no script because
  // no dialog opens.
  pd_.Flags = PD_RETURNDEFAULT | PD_RETURNDC;
  ASSERT_TRUE(PrintDlg(&pd_));
  Names n = namesOf(pd_.hDevNames);
  EXPECT_EQ(n.device, "PDF Printer");
  EXPECT_EQ(n.driver, "QLPDF");
  EXPECT_EQ(n.port, "FILE:");
  EXPECT_EQ(n.flags, DN_DEFAULTPRN);
  EXPECT_EQ(GlobalSize(pd_.hDevMode), static_cast<DWORD>(DEVMODE_SIZE));
  EXPECT_EQ(modeWord(pd_.hDevMode, DEVMODE_ORIENTATION), DMORIENT_PORTRAIT);
  ASSERT_TRUE(pd_.hDC);
  EXPECT_EQ(GetDeviceCaps(pd_.hDC, LOGPIXELSX), 300);   // the virtual printer
  EXPECT_FALSE(logged("open"));
  // The printer WIN.INI names.
  TearDown();
  SetUp();
  // The profile entry lists device, driver and port, while DEVNAMES puts the driver first.
  ASSERT_TRUE(WriteProfileString("windows", "device", "Office Laser,HPPCL,LPT1:"));
  pd_.Flags = PD_RETURNDEFAULT;
  ASSERT_TRUE(PrintDlg(&pd_));
  n = namesOf(pd_.hDevNames);
  EXPECT_EQ(n.device, "Office Laser");
  EXPECT_EQ(n.driver, "HPPCL");
  EXPECT_EQ(n.port, "LPT1:");
}

TEST_F(PrintDialogs, PageRangesCopiesAndOptions) {
  struct Case {
    const char* name;
    DWORD flags;
    std::string script;
    BOOL ok;
    DWORD range;   // PD_PAGENUMS, PD_SELECTION or 0
    UINT from, to, copies;
    // Part of the message box text expected, or null when no box may appear. The range, page and
    // copy values are compared only when ok is TRUE.
    const char* box;
  } cases[] = {
      {"pages and copies", 0,
       "press &Pages\nsettext 1152 \"3\"\nsettext 1153 \"5\"\nsettext 1154 \"2\"\npress OK\n", TRUE, PD_PAGENUMS, 3, 5,
       2, nullptr},
      {"all pages", PD_PAGENUMS, "press &All\npress OK\n", TRUE, 0, 1, 20, 1, nullptr},
      {"the selection", 0, "press S&election\npress OK\n", TRUE, PD_SELECTION, 1, 20, 1, nullptr},
      {"a page past the end", 0,
       "press &Pages\nsettext 1152 \"3\"\nsettext 1153 \"25\"\npress OK\npress OK\n"
       "settext 1153 \"4\"\npress OK\n",
       TRUE, PD_PAGENUMS, 3, 4, 1, "Enter a number between 1 and 20."},
      {"no copies", 0, "settext 1154 \"0\"\npress OK\npress OK\npress Cancel\n", FALSE, 0, 0, 0, 0,
       "number of copies"},
      {"cancel", 0, "press Cancel\n", FALSE, 0, 0, 0, 0, nullptr},
  };
  for (const Case& c : cases) {
    SetUp();
    pd_.Flags |= c.flags;
    // In the scripts 1152 and 1153 are the first and last page and 1154 the copies. For the page
    // past the end, 3 to 25 is refused, the second OK closes the box, and 4 then gives pages 3 to
    // 4.
    script(c.script);
    BOOL r = PrintDlg(&pd_);
    EXPECT_EQ(r, c.ok) << c.name << "\n" << log();
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
    if (c.ok) {
      // The "all pages" case goes in with PD_PAGENUMS set, so a result of 0 shows that choosing
      // All clears it.
      EXPECT_EQ(pd_.Flags & (PD_PAGENUMS | PD_SELECTION), c.range) << c.name;
      EXPECT_EQ(pd_.nFromPage, c.from) << c.name;
      EXPECT_EQ(pd_.nToPage, c.to) << c.name;
      EXPECT_EQ(pd_.nCopies, c.copies) << c.name;
      EXPECT_TRUE(pd_.hDevNames && pd_.hDevMode) << c.name;
    } else {
      EXPECT_FALSE(pd_.hDevNames || pd_.hDevMode) << c.name;   // nothing handed out
    }
    // Compared both ways, so an unexpected box fails the case just as a missing one does.
    EXPECT_EQ(logged("messagebox"), c.box != nullptr) << c.name;
    if (c.box) {
      EXPECT_TRUE(logged(c.box)) << c.name << "\n" << log();
    }
    TearDown();
  }
}

TEST_F(PrintDialogs, FlagsShapeTheDialogAndCopiesCanGoToTheDevMode) {
  pd_.Flags |= PD_NOSELECTION | PD_HIDEPRINTTOFILE | PD_USEDEVMODECOPIES | PD_RETURNDC;
  script("settext 1154 \"3\"\npress \"Collate Cop&ies\"\npress OK\n");
  ASSERT_TRUE(PrintDlg(&pd_));
  EXPECT_EQ(g_p.printer, "PDF Printer on FILE:");
  EXPECT_FALSE(g_p.selectionEnabled);
  EXPECT_FALSE(g_p.fileShown);
  // With PD_USEDEVMODECOPIES the 3 typed goes into the DEVMODE and nCopies stays 1, so a caller
  // that multiplies the two doesn't print nine.
  EXPECT_EQ(pd_.nCopies, 1u);
  EXPECT_EQ(modeWord(pd_.hDevMode, DEVMODE_COPIES), 3);
  EXPECT_TRUE(pd_.Flags & PD_COLLATE);
  EXPECT_TRUE(pd_.hDC);
}

TEST_F(PrintDialogs, SetupChangesOrientationAndPaper) {
  pd_.Flags = PD_PRINTSETUP;
  script("press &Landscape\nselect 1137 \"A4 210 x 297 mm\"\npress OK\n");
  ASSERT_TRUE(PrintDlg(&pd_)) << log();
  EXPECT_EQ(modeWord(pd_.hDevMode, DEVMODE_ORIENTATION), DMORIENT_LANDSCAPE);
  EXPECT_EQ(modeWord(pd_.hDevMode, DEVMODE_PAPERSIZE), DMPAPER_A4);
  EXPECT_TRUE(logged("dialog \"Print Setup\" open"));
  // From the Print dialog's Setup button, into the caller's own DEVMODE.
  HGLOBAL mine = pd_.hDevMode;
  // Only the flags change: pd_ still holds the blocks from the first call, which now serve as
  // input.
  pd_.Flags = 0;
  // The first OK closes Print Setup and the second closes Print. Paper is not touched here, so A4
  // at the end shows that the existing DEVMODE was read and not started afresh.
  script("press &Setup...\npress Po&rtrait\npress OK\npress OK\n");
  ASSERT_TRUE(PrintDlg(&pd_)) << log();
  EXPECT_EQ(pd_.hDevMode, mine);
  EXPECT_EQ(modeWord(mine, DEVMODE_ORIENTATION), DMORIENT_PORTRAIT);
  EXPECT_EQ(modeWord(mine, DEVMODE_PAPERSIZE), DMPAPER_A4);
}

TEST_F(PrintDialogs, BadRequests) {
  EXPECT_FALSE(PrintDlg(nullptr));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  pd_.Flags = PD_RETURNDEFAULT;
  pd_.hDevNames = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 16);
  EXPECT_FALSE(PrintDlg(&pd_));   // 0 offsets point into the header
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_DNDMMISMATCH));
  // A sound block that names names past its end is refused too.
  auto* b = static_cast<BYTE*>(GlobalLock(pd_.hDevNames));
  // Offsets 8 and 9 fall just behind the 8-byte header, but 40 lies beyond the 16 bytes allocated.
  ql::store16(b, 8);
  ql::store16(b + 2, 9);
  ql::store16(b + 4, 40);
  GlobalUnlock(pd_.hDevNames);
  pd_.Flags = 0;
  script("press OK\n");
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_DNDMMISMATCH));
  // Asking for the default while holding blocks.
  b = static_cast<BYTE*>(GlobalLock(pd_.hDevNames));
  // Now all three offsets lie inside the block, each at a zero byte and so an empty name. The next
  // refusal is therefore about holding a block at all, not about its layout.
  ql::store16(b + 4, 10);
  GlobalUnlock(pd_.hDevNames);
  pd_.Flags = PD_RETURNDEFAULT;
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(PDERR_RETDEFFAILURE));
  // SetUp left lpfnSetupHook null, so the flag asks for a hook that isn't there.
  pd_.Flags = PD_ENABLESETUPHOOK;
  EXPECT_FALSE(PrintDlg(&pd_));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
  // Covers every request above: none of them got as far as showing a dialog.
  EXPECT_FALSE(logged("open"));
}

}  // namespace
