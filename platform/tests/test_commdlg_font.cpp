// The Font dialog answered from the script: the LOGFONT, size, colour and
// type that come back, the starting font, size limits, face filters, the
// hook's view of the current choice, and bad requests.
#include <cstring>

#include "commdlg_test_util.h"

using namespace cdt;

namespace {

// Drives ChooseFont from a queued script and compares what it returns with what the hook saw on
// the way. Each test adjusts the request that the fixture prepares, queues its script before the
// call, and then checks lf_, cf_, the log and g_f. The hook runs inside ChooseFont and copies the
// controls into g_f, since the dialog's windows are gone once the call returns. SetUp clears g_f,
// so a count or name left by an earlier dialog can't satisfy a later check.
struct FontSeen {
  std::string face, style, size;
  int faces = 0, sizes = 0;
  LOGFONT applied{};
  int applies = 0;
};
FontSeen g_f;

std::string comboText(HWND d, int id) {
  char buf[64] = "";
  GetDlgItemText(d, id, buf, sizeof buf);
  return buf;
}

// By WM_INITDIALOG the lists are filled and the starting font is chosen, so this is where the
// tests read them. Returning TRUE for psh3 claims the Apply press; FALSE leaves other messages to
// the dialog.
UINT fontHook(HWND d, UINT msg, WPARAM wParam, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g_f.face = comboText(d, cmb1);
    g_f.style = comboText(d, cmb2);
    g_f.size = comboText(d, cmb3);
    g_f.faces = static_cast<int>(SendDlgItemMessage(d, cmb1, CB_GETCOUNT, 0, 0));
    g_f.sizes = static_cast<int>(SendDlgItemMessage(d, cmb3, CB_GETCOUNT, 0, 0));
  }
  if (msg == WM_COMMAND && wParam == psh3) {
    // SendMessage returns only after the LOGFONT has been filled in, so the token for its address
    // can be released straight after.
    LPARAM tok = PlatformLParamFromPtr(&g_f.applied);
    SendMessage(d, WM_CHOOSEFONT_GETLOGFONT, 0, tok);
    PlatformReleaseLParam(tok);
    ++g_f.applies;
    return TRUE;
  }
  return FALSE;
}

// Adding 36, half of 72, rounds to the nearest pixel. At 96 dpi, 14 points give (1344 + 36) / 72 =
// 19, where plain division would cut 18.67 down to 18.
int pixelsFor(int points) {
  HDC dc = CreateDC("DISPLAY", nullptr, nullptr, nullptr);
  int dpi = GetDeviceCaps(dc, LOGPIXELSY);
  DeleteDC(dc);
  return (points * dpi + 36) / 72;
}

class FontDialogs : public CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    g_f = FontSeen{};
    lf_ = LOGFONT{};
    cf_ = CHOOSEFONT{};
    cf_.lStructSize = sizeof cf_;
    cf_.lpLogFont = &lf_;
    cf_.Flags = CF_SCREENFONTS | CF_ENABLEHOOK;
    cf_.lpfnHook = fontHook;
  }
  LOGFONT lf_{};
  CHOOSEFONT cf_{};
};

TEST_F(FontDialogs, ChoiceComesBackAsALogFont) {
  cf_.Flags |= CF_EFFECTS;
  cf_.rgbColors = RGB(0, 0, 0);
  script("select 1136 \"Courier New\"\nselect 1137 \"Bold Italic\"\nsettext 1138 \"14\"\npress &Underline\n"
         "select 1139 \"Red\"\npress OK\n");
  ASSERT_TRUE(ChooseFont(&cf_)) << log();
  EXPECT_STREQ(lf_.lfFaceName, "Courier New");
  // A negative lfHeight asks for character height, without the internal leading.
  EXPECT_EQ(lf_.lfHeight, -pixelsFor(14));
  EXPECT_EQ(lf_.lfWeight, FW_BOLD);
  EXPECT_EQ(lf_.lfItalic, 1);
  EXPECT_EQ(lf_.lfUnderline, 1);
  EXPECT_EQ(lf_.lfStrikeOut, 0);
  EXPECT_EQ(lf_.lfPitchAndFamily & 3, FIXED_PITCH);
  // iPointSize counts tenths of a point, so 14 points come back as 140.
  EXPECT_EQ(cf_.iPointSize, 140);
  EXPECT_EQ(cf_.rgbColors, RGB(255, 0, 0));
  EXPECT_EQ(cf_.nFontType, static_cast<UINT>(BOLD_FONTTYPE | ITALIC_FONTTYPE | SCREEN_FONTTYPE));
  EXPECT_TRUE(logged("dialog \"Font\" open"));
}

TEST_F(FontDialogs, StartsFromTheCallersFont) {
  std::strcpy(lf_.lfFaceName, "Times New Roman");
  lf_.lfHeight = static_cast<int16_t>(-pixelsFor(12));
  lf_.lfWeight = FW_BOLD;
  // Without this flag the values set in lf_ would not be taken as the starting choice.
  cf_.Flags |= CF_INITTOLOGFONTSTRUCT;
  script("press OK\n");
  ASSERT_TRUE(ChooseFont(&cf_));
  EXPECT_EQ(g_f.face, "Times New Roman");
  EXPECT_EQ(g_f.style, "Bold");
  EXPECT_EQ(g_f.size, "12");
  EXPECT_STREQ(lf_.lfFaceName, "Times New Roman");
  EXPECT_EQ(lf_.lfWeight, FW_BOLD);
  EXPECT_EQ(lf_.lfUnderline, 0);   // no effects asked for
  EXPECT_EQ(cf_.iPointSize, 120);
}

TEST_F(FontDialogs, SizeLimitsAndFaceFilters) {
  struct Case {
    const char* name;
    DWORD flags;
    int faces;
  } filters[] = {{"all", 0, 5}, {"scalable only", CF_TTONLY, 3}, {"fixed pitch only", CF_FIXEDPITCHONLY, 1}};
  for (const Case& c : filters) {
    // Flags are added with |=, so each case needs a fresh cf_ or the previous filter would still
    // apply.
    SetUp();
    cf_.Flags |= c.flags;
    script("press Cancel\n");
    EXPECT_FALSE(ChooseFont(&cf_)) << c.name;
    EXPECT_EQ(g_f.faces, c.faces) << c.name;
    // Cancel and failure both return FALSE; an extended error of 0 marks a cancel.
    EXPECT_EQ(CommDlgExtendedError(), 0u) << c.name;
    TearDown();
  }
  SetUp();
  cf_.Flags |= CF_LIMITSIZE;
  cf_.nSizeMin = 8;
  cf_.nSizeMax = 12;
  // The first OK is refused for 20 points, the second closes the message box, and the third
  // accepts 11, which returns as 110.
  script("settext 1138 \"20\"\npress OK\npress OK\nsettext 1138 \"11\"\npress OK\n");
  ASSERT_TRUE(ChooseFont(&cf_)) << log();
  EXPECT_EQ(g_f.sizes, 5);   // 8, 9, 10, 11, 12
  EXPECT_TRUE(logged("Size must be between 8 and 12 points."));
  EXPECT_EQ(cf_.iPointSize, 110);
}

TEST_F(FontDialogs, ApplyLetsTheHookReadTheCurrentChoice) {
  cf_.Flags |= CF_APPLY;
  // Apply leaves the dialog open, so the script must still end it with Cancel.
  script("select 1136 \"Arial\"\nsettext 1138 \"24\"\npress &Apply\npress Cancel\n");
  EXPECT_FALSE(ChooseFont(&cf_));
  EXPECT_EQ(g_f.applies, 1);
  EXPECT_STREQ(g_f.applied.lfFaceName, "Arial");
  EXPECT_EQ(g_f.applied.lfHeight, -pixelsFor(24));
  EXPECT_STREQ(lf_.lfFaceName, "");   // cancelled: the caller's font is left alone
}

TEST_F(FontDialogs, BadRequests) {
  struct Case {
    const char* name;
    std::function<void(CHOOSEFONT&)> spoil;
    DWORD error;
  } cases[] = {
      {"size", [](CHOOSEFONT& c) { c.lStructSize = 8; }, CDERR_STRUCTSIZE},
      {"no LOGFONT", [](CHOOSEFONT& c) { c.lpLogFont = nullptr; }, CDERR_INITIALIZATION},
      {"no hook", [](CHOOSEFONT& c) { c.lpfnHook = nullptr; }, CDERR_NOHOOK},
      {"limits the wrong way", [](CHOOSEFONT& c) { c.Flags |= CF_LIMITSIZE; c.nSizeMin = 20; c.nSizeMax = 10; },
       CFERR_MAXLESSTHANMIN},
      {"no fonts asked for", [](CHOOSEFONT& c) { c.Flags &= ~CF_SCREENFONTS; }, CFERR_NOFONTS},
      {"printer fonts without a printer", [](CHOOSEFONT& c) { c.Flags = CF_PRINTERFONTS; }, CFERR_NOFONTS},
  };
  for (const Case& c : cases) {
    SetUp();
    // Each case spoils one otherwise valid request. Finding no "open" in the log shows it was
    // refused before a dialog appeared.
    c.spoil(cf_);
    script("press OK\n");
    EXPECT_FALSE(ChooseFont(&cf_)) << c.name;
    EXPECT_EQ(CommDlgExtendedError(), c.error) << c.name;
    EXPECT_FALSE(logged("open")) << c.name;
    TearDown();
  }
}

}  // namespace
