// The Color dialog answered from the script: swatches as drawn, red, green
// and blue values, custom colours, the mixer's flags, hooks and errors.
#include "commdlg_test_util.h"

using namespace cdt;

namespace {

// Runs ChooseColor against a prepared input script and compares the record it fills with what a
// hook saw while the dialog was up. The script has to be loaded first, since the call returns only
// when the dialog has ended. The hook writes to the global g_c, which SetUp clears along with the
// record and the custom colours. The conversion here is needed because a COLORREF keeps red in its
// low byte while a screen pixel keeps it in the third: RGB(10, 20, 30) is 0x1E140A and becomes
// 0x0A141E.
DWORD pixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

struct ColorSeen {
  DWORD swatchPixel = 0;
  UINT red = 0, green = 0, blue = 0;
  bool mixerShown = false, defineEnabled = false;
  // A test sets refuse to the number of OK presses the hook shall turn down.
  int okCalls = 0, refuse = 0;
};
ColorSeen g_c;

UINT colorHook(HWND d, UINT msg, WPARAM, LPARAM) {
  if (msg == WM_INITDIALOG) {
    g_c.red = GetDlgItemInt(d, 706, nullptr, FALSE);
    g_c.green = GetDlgItemInt(d, 707, nullptr, FALSE);
    g_c.blue = GetDlgItemInt(d, 708, nullptr, FALSE);
    // The control's own style bit is read because the dialog is not shown yet at WM_INITDIALOG,
    // when a visibility test that includes the parents would fail.
    g_c.mixerShown = (GetWindowLong(GetDlgItem(d, 706), GWL_STYLE) & WS_VISIBLE) != 0;
    g_c.defineEnabled = IsWindowEnabled(GetDlgItem(d, 719));
  }
  if (msg == WM_ENTERIDLE || msg == WM_CTLCOLOR) {
    // Shown by now: the colour of the fourth swatch of the second row.
    RECT r;
    // Swatch ids run from 720 in rows of eight, so this is 731, the control that the swatch test
    // presses. The middle of it is sampled to keep clear of its border.
    GetWindowRect(GetDlgItem(d, 720 + 8 + 3), &r);
    if (r.right > r.left) g_c.swatchPixel = PlatformScreenPixel((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  if (msg == RegisterWindowMessage(COLOROKSTRING)) {
    ++g_c.okCalls;
    // A nonzero answer keeps the dialog open. With refuse at 1 the first OK gets 1 and the next
    // falls through to FALSE.
    if (g_c.refuse > 0) return static_cast<UINT>(g_c.refuse--);
  }
  return FALSE;
}

class ColorDialogs : public CommDlgTest {
 protected:
  void SetUp() override {
    CommDlgTest::SetUp();
    g_c = ColorSeen{};
    // Slot i holds red i, so the slots differ from one another and a test can tell which one was
    // overwritten.
    for (int i = 0; i < 16; ++i) custom_[i] = RGB(static_cast<BYTE>(i), 0, 0);
    cc_ = CHOOSECOLOR{};
    cc_.lStructSize = sizeof cc_;
    cc_.lpCustColors = custom_;
    cc_.Flags = CC_ENABLEHOOK;
    cc_.lpfnHook = colorHook;
  }
  CHOOSECOLOR cc_{};
  COLORREF custom_[16];
};

TEST_F(ColorDialogs, SwatchChosenIsTheColourItShows) {
  script("wait 10\npress 731\npress OK\n");   // shown and painted before the press
  ASSERT_TRUE(ChooseColor(&cc_)) << log();
  EXPECT_NE(g_c.swatchPixel, 0u);
  EXPECT_EQ(pixelOf(cc_.rgbResult), g_c.swatchPixel);
  EXPECT_FALSE(g_c.mixerShown);
  EXPECT_TRUE(g_c.defineEnabled);
}

// Without a slot chosen, an added colour goes to slot 0. Pressing 785 picks slot 1, which loads
// RGB(1, 0, 0); blue set to 99 then gives RGB(1, 0, 99), stored back in slot 1. In the out of
// range case the second OK closes the message box, and green and blue keep their initial 7.
TEST_F(ColorDialogs, ValuesTypedAndCustomColours) {
  struct Case {
    const char* name;
    DWORD flags;
    COLORREF init;
    std::string script;
    BOOL ok;
    COLORREF result;
    COLORREF custom0, custom1;
    const char* box;
  } cases[] = {
      {"typed values", CC_FULLOPEN, 0,
       "settext 706 \"10\"\nsettext 707 \"20\"\nsettext 708 \"30\"\npress OK\n", TRUE, RGB(10, 20, 30), RGB(0, 0, 0),
       RGB(1, 0, 0), nullptr},
      {"added to the custom colours", CC_FULLOPEN, 0,
       "settext 706 \"1\"\nsettext 707 \"2\"\nsettext 708 \"3\"\npress \"&Add to Custom Colors\"\npress OK\n", TRUE,
       RGB(1, 2, 3), RGB(1, 2, 3), RGB(1, 0, 0), nullptr},
      {"a custom slot chosen first", CC_FULLOPEN | CC_RGBINIT, RGB(9, 9, 9),
       "press 785\nsettext 708 \"99\"\npress \"&Add to Custom Colors\"\npress OK\n", TRUE, RGB(1, 0, 99), RGB(0, 0, 0),
       RGB(1, 0, 99), nullptr},
      {"cancel keeps everything", CC_FULLOPEN, 0,
       "settext 706 \"5\"\npress \"&Add to Custom Colors\"\npress Cancel\n", FALSE, 0, RGB(0, 0, 0), RGB(1, 0, 0),
       nullptr},
      {"a value out of range", CC_FULLOPEN | CC_RGBINIT, RGB(7, 7, 7),
       "settext 706 \"300\"\npress OK\npress OK\nsettext 706 \"30\"\npress OK\n", TRUE,
       RGB(30, 7, 7), RGB(0, 0, 0), RGB(1, 0, 0), "from 0 to 255"},
      {"the mixer opened by its button", 0, 0,
       "press \"&Define Custom Colors >>\"\nsettext 707 \"200\"\npress OK\n", TRUE, RGB(0, 200, 0), RGB(0, 0, 0),
       RGB(1, 0, 0), nullptr},
  };
  for (const Case& c : cases) {
    // A case may change custom_ and the record, so the next one starts from fresh ones.
    SetUp();
    cc_.Flags |= c.flags;
    cc_.rgbResult = c.init;
    if (!(c.flags & CC_RGBINIT)) cc_.rgbResult = RGB(0, 0, 0);
    dlgt::dialogLines().clear();
    script(c.script);
    BOOL r = ChooseColor(&cc_);
    EXPECT_EQ(r, c.ok) << c.name << "\n" << log();
    // A cancelled dialog is judged by its custom colours alone; the result field is not compared.
    if (c.ok) {
      EXPECT_EQ(cc_.rgbResult, c.result) << c.name;
    }
    EXPECT_EQ(custom_[0], c.custom0) << c.name;
    EXPECT_EQ(custom_[1], c.custom1) << c.name;
    EXPECT_EQ(logged("messagebox"), c.box != nullptr) << c.name;
    if (c.box) {
      EXPECT_TRUE(logged(c.box)) << c.name;
    }
    TearDown();
  }
}

TEST_F(ColorDialogs, InitialColourFlagsAndTheOkHook) {
  cc_.Flags |= CC_RGBINIT | CC_FULLOPEN;
  cc_.rgbResult = RGB(12, 34, 56);
  g_c.refuse = 1;
  script("press OK\npress OK\n");
  ASSERT_TRUE(ChooseColor(&cc_));
  EXPECT_EQ(g_c.red, 12u);
  EXPECT_EQ(g_c.green, 34u);
  EXPECT_EQ(g_c.blue, 56u);
  EXPECT_TRUE(g_c.mixerShown);
  EXPECT_FALSE(g_c.defineEnabled);
  EXPECT_EQ(g_c.okCalls, 2);   // the first OK was refused by the hook
  EXPECT_EQ(cc_.rgbResult, RGB(12, 34, 56));
  // This renews cc_ and g_c, so neither the flags nor the values seen above reach the second half.
  SetUp();
  // With both flags given, the one that prevents the mixer wins.
  cc_.Flags |= CC_PREVENTFULLOPEN | CC_FULLOPEN;
  script("press Cancel\n");
  EXPECT_FALSE(ChooseColor(&cc_));
  EXPECT_FALSE(g_c.mixerShown);
  EXPECT_FALSE(g_c.defineEnabled);
}

TEST_F(ColorDialogs, BadRequests) {
  CHOOSECOLOR bad = cc_;
  bad.lStructSize = 4;
  EXPECT_FALSE(ChooseColor(&bad));
  // The error belongs to the latest dialog call, so it is read before the next request is made.
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_STRUCTSIZE));
  bad = cc_;
  bad.lpCustColors = nullptr;
  EXPECT_FALSE(ChooseColor(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_INITIALIZATION));
  bad = cc_;
  bad.lpfnHook = nullptr;
  EXPECT_FALSE(ChooseColor(&bad));
  EXPECT_EQ(CommDlgExtendedError(), static_cast<DWORD>(CDERR_NOHOOK));
  // All three requests must fail before a dialog opens, so the log has no such line.
  EXPECT_FALSE(logged("open"));
}

}  // namespace
