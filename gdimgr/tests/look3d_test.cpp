// The 3-D dialog look: registration per task, the CBT hook, settings from
// CONTROL.INI, the bevel and tile routines, and the dialog and its controls
// as they show on the headless screen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/windows.h"
#include "ql30utl/look3d.h"
#include "platform/tests/dlg_template_writer.h"

namespace {

namespace fs = std::filesystem;
namespace l3 = ql::utl::look3d;

// The test colours all differ from one another, so a single pixel tells which role painted it.
// They must agree with the texts that the fixture writes to CONTROL.INI in SetUp.
constexpr COLORREF kLower = RGB(200, 210, 220), kUpper = RGB(150, 160, 170);
constexpr COLORREF kHigh = RGB(250, 250, 250), kShadow = RGB(60, 60, 60), kText = RGB(10, 20, 30);
constexpr HINSTANCE kApp = 0x4242;

RECT rc(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}

// A dialog template in the stored layout (dlgt::makeTemplate), its
// controls named by class code.
struct Ctl {
  // Positions and sizes are in dialog units. In the tests' font one unit is two pixels each way,
  // so a control at (140, 110) with size 50 x 14 covers (280,220)-(380,248).
  int x, y, cx, cy, id;
  DWORD style;
  int cls;   // 0x80 button, 0x81 edit, 0x82 static, 0x83 list box, 0x85 combo box
  std::string text;
};

// The class code picks the name by its distance from 0x80, so 0x85 gives entry 5, COMBOBOX. Codes
// outside 0x80 to 0x85 would read past the table. Every control is made a visible child, so
// callers pass just the styles that differ.
std::vector<uint8_t> makeTemplate(DWORD style, int cx, int cy, const std::string& caption, const std::vector<Ctl>& ctls) {
  constexpr const char* kClassOfCode[] = {"BUTTON", "EDIT", "STATIC", "LISTBOX", "SCROLLBAR", "COMBOBOX"};
  std::vector<dlgt::Ctl> items;
  for (const Ctl& c : ctls)
    items.push_back({c.x, c.y, c.cx, c.cy, c.id, static_cast<DWORD>(c.style | WS_CHILD | WS_VISIBLE), kClassOfCode[c.cls - 0x80], c.text});
  return dlgt::makeTemplate(style, 10, 10, cx, cy, caption, items);
}

// Answering TRUE to WM_INITDIALOG lets the dialog manager set the focus. Answering TRUE to
// WM_DRAWITEM claims the owner-drawn button as drawn, although nothing is painted for it.
BOOL plainProc(HWND, UINT msg, WPARAM, LPARAM) { return msg == WM_INITDIALOG || msg == WM_DRAWITEM; }

// Zero means that the dialog gives no answer of its own. The variable is shared by all dialogs
// with this procedure, so a test that sets it must set it back.
HBRUSH g_answerBrush = 0;
BOOL brushProc(HWND, UINT msg, WPARAM, LPARAM) {
  // For WM_CTLCOLOR a dialog procedure returns the brush itself, not just TRUE or FALSE, so the
  // handle goes out as the result.
  if (msg == WM_CTLCOLOR) return static_cast<BOOL>(g_answerBrush);
  return msg == WM_INITDIALOG;
}

// The standard test dialog (400 x 260 pixels of client area): a default OK
// button at the bottom right, and one control of each kind.
enum { kCheck = 10, kRadio = 11, kGroup = 12, kGrayRect = 13, kEdit = 14, kOwner = 15, kSimpleCombo = 16,
       kDropCombo = 17, kList = 18, kMore = 3 };
// The places matter to the pixel tests: OK lies near enough to the bottom edge to make the band
// there, and no control crosses the inner edge. The owner-drawn button and the simple combo box
// are there as controls that must be left alone.
std::vector<uint8_t> standardTemplate() {
  return makeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, 200, 130, "Look",
                      {{140, 110, 50, 14, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 0x80, "OK"},
                       {85, 110, 50, 14, kMore, BS_PUSHBUTTON | WS_TABSTOP, 0x80, "More"},
                       {10, 10, 80, 12, kCheck, BS_AUTOCHECKBOX | WS_TABSTOP, 0x80, "Check"},
                       {10, 30, 80, 12, kRadio, BS_AUTORADIOBUTTON, 0x80, "Radio"},
                       {100, 5, 90, 60, kGroup, BS_GROUPBOX, 0x80, "Group"},
                       {110, 20, 30, 20, kGrayRect, SS_GRAYRECT, 0x82, ""},
                       {10, 50, 80, 12, kEdit, ES_LEFT | WS_BORDER, 0x81, "text"},
                       {10, 64, 30, 8, kOwner, BS_OWNERDRAW, 0x80, "owner"},
                       {100, 70, 40, 20, kSimpleCombo, CBS_SIMPLE, 0x85, ""},
                       {150, 70, 40, 12, kDropCombo, CBS_DROPDOWN, 0x85, ""},
                       {50, 64, 40, 20, kList, LBS_NOTIFY | WS_BORDER, 0x83, ""}});
}

// Screen pixels are 0x00RRGGBB.
COLORREF screenAt(int x, int y) {
  // A COLORREF keeps red in its low byte, so the bytes must change places. The screen value
  // 0x00C8D2DC becomes RGB(200, 210, 220).
  DWORD p = PlatformScreenPixel(x, y);
  return RGB(static_cast<BYTE>(p >> 16), static_cast<BYTE>(p >> 8), static_cast<BYTE>(p));
}

// Gives each test a headless screen, its own settings directory and a list of windows to clean up.
// Registrations, settings and the current task live in the library and the platform, not in this
// object, so whatever a test leaves there must be undone in TearDown.
class Look3D : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    // The process number and the test's name make the directory unique, so tests that run at the
    // same time do not share a CONTROL.INI. The environment variable must be set before the first
    // setting is written.
    dir_ = fs::temp_directory_path() / ("ql-look3d-" + std::to_string(::getpid()) + "-" +
                                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::create_directories(dir_);
    ::setenv("XDG_CONFIG_HOME", dir_.c_str(), 1);
    // Source 1 for the dialog selects the colours given here, and source 1 for buttons and visuals
    // makes them follow the dialog. The texts use both spaces and commas as separators.
    writeSettings({{"DialogColorSource", "1"},
                   {"DialogColorLower", "200 210 220"},
                   {"DialogColorUpper", "150,160,170"},
                   {"DialogColorHighlight", "250 250 250"},
                   {"DialogColorShadow", "60 60 60"},
                   {"DialogColorText", "10 20 30"},
                   {"ButtonColorSource", "1"},
                   {"VisualColorSource", "1"}});
  }
  void TearDown() override {
    // Windows go first, while their task is still registered. A test may have destroyed some of
    // them itself, hence the IsWindow check.
    for (HWND h : windows_)
      if (IsWindow(h)) DestroyWindow(h);
    // Unregistering returns 0 once the instance has no entry, which ends the loop and also covers
    // tests that never registered.
    while (RUZARUVUNREGISTERNUIAPP(kApp)) {
    }
    // The handles run from 0x5001 to 0x503C, which covers the 50 that the registration test may
    // leave behind. Those without an entry are simply refused.
    for (int i = 1; i <= 60; ++i) RUZARUVUNREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + i));
    PlatformSetCurrentTask(0);
    std::error_code ec;
    // The form with an error code does not throw, so a directory that cannot be removed does not
    // fail the test.
    fs::remove_all(dir_, ec);
  }

  // Writes change single keys, so earlier keys keep their values from one call to the next. The
  // reload at the end is what makes the library see the new texts. A failed write leaves this
  // helper before the reload, but does not by itself end the calling test.
  void writeSettings(const std::vector<std::pair<std::string, std::string>>& keys) {
    for (const auto& [k, v] : keys)
      ASSERT_TRUE(WritePrivateProfileString("Orvanta ZIV Dialog Look", k.c_str(), v.c_str(), "CONTROL.INI"));
    l3::loadSettings();
  }

  // Returns a dialog that is already painted, so a test can read its pixels at once. If creation
  // fails the result is 0 and nothing is recorded. The look must be registered before this call,
  // as it is taken on when the dialog is created.
  HWND dialog(const std::vector<uint8_t>& t, DLGPROC proc = plainProc) {
    HWND d = PlatformCreateDialogSized(0, t.data(), static_cast<DWORD>(t.size()), 0, proc, 0);
    if (d) {
      windows_.push_back(d);
      ShowWindow(d, SW_SHOW);
      pump();
    }
    return d;
  }

  static void pump() {
    MSG m;
    // The count is a limit against a window that never validates its paint area, for which
    // WM_PAINT would keep coming and the loop would not end.
    for (int i = 0; i < 5000 && PeekMessage(&m, 0, 0, 0, PM_REMOVE); ++i) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
  }

  // Both properties must be there and nonzero. A window with just one of them counts as having no
  // look.
  static bool hasLook(HWND h) { return GetProp(h, "ruzaruv3DLow") && GetProp(h, "ruzaruv3DHigh"); }

  // A point of a window's client area on the screen.
  static COLORREF clientPixel(HWND h, int x, int y) {
    // The point is turned into screen coordinates and read from the screen, so it shows what is
    // really visible there, including anything another window has painted over it.
    POINT p{static_cast<int16_t>(x), static_cast<int16_t>(y)};
    ClientToScreen(h, &p);
    return screenAt(p.x, p.y);
  }
  static RECT screenRect(HWND h) {
    RECT r;
    GetWindowRect(h, &r);
    return r;
  }

  fs::path dir_;
  std::vector<HWND> windows_;
};

// ---- Bevels and tiles ---------------------------------------------------------

class Bevel : public ::testing::Test {
 protected:
  static constexpr COLORREF kBack = RGB(1, 2, 3), kFirst = RGB(255, 255, 255), kSecond = RGB(128, 0, 0);
  void SetUp() override {
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    HDC screen = GetDC(0);
    dc_ = CreateCompatibleDC(screen);
    bm_ = CreateCompatibleBitmap(screen, 40, 30);
    ReleaseDC(0, screen);
    old_ = SelectObject(dc_, bm_);
  }
  void TearDown() override {
    // The bitmap has to be out of the context before it is deleted, because GDI does not delete a
    // bitmap that is still selected.
    SelectObject(dc_, old_);
    DeleteObject(bm_);
    DeleteDC(dc_);
  }
  // The whole bitmap is filled first, so no edge from an earlier case can remain. The call takes
  // the style and edge bits in the low word and the device context in the high word of one
  // argument.
  void draw(WORD flags, RECT r = rc(5, 5, 25, 20)) {
    HBRUSH b = CreateSolidBrush(kBack);
    RECT all = rc(0, 0, 40, 30);
    FillRect(dc_, &all, b);
    DeleteObject(b);
    RUZARUVDRAW3DEFFECT(MAKELONG(flags, dc_), &r, kFirst, kSecond);
  }
  COLORREF at(int x, int y) { return GetPixel(dc_, x, y); }
  HDC dc_ = 0;
  HBITMAP bm_ = 0;
  HGDIOBJ old_ = 0;
};

// The top four bits of the flags choose the edges and the low bits the style. In the 20 x 15
// rectangle each corner is shared by two edges: column 24 belongs to the right edge from row 5
// down, column 23 from row 6. That diagonal cut is what the corner pixels check.
TEST_F(Bevel, StylesGiveTheirWidthsAndColoursWithMitredCorners) {
  // Rectangle (5,5)-(25,20): left column 5, top row 5, right column 24, bottom row 19.
  struct Case {
    WORD flags;
    int x, y;
    COLORREF want;
  };
  const Case cases[] = {
      // Style 0: two pixels, first colour top-left, second bottom-right.
      {0xF000, 5, 10, kFirst}, {0xF000, 6, 10, kFirst}, {0xF000, 7, 10, kBack},
      {0xF000, 24, 10, kSecond}, {0xF000, 23, 10, kSecond}, {0xF000, 22, 10, kBack},
      {0xF000, 12, 19, kSecond}, {0xF000, 12, 18, kSecond}, {0xF000, 12, 17, kBack},
      // The right edge is cut against the top one pixel per row; the bottom against the left.
      {0xF000, 24, 5, kSecond}, {0xF000, 23, 5, kFirst}, {0xF000, 23, 6, kSecond},
      {0xF000, 5, 19, kSecond}, {0xF000, 5, 18, kFirst}, {0xF000, 6, 18, kSecond},
      // Style 1: one pixel top-left, two bottom-right.
      {0xF001, 6, 10, kBack}, {0xF001, 23, 10, kSecond}, {0xF001, 22, 10, kBack},
      // Style 3: sunken, one pixel each.
      {0xF003, 5, 10, kSecond}, {0xF003, 24, 10, kFirst}, {0xF003, 6, 10, kBack},
      // Style 4: two pixels top-left in the second colour, one bottom-right in the first.
      {0xF004, 6, 10, kSecond}, {0xF004, 24, 10, kFirst}, {0xF004, 23, 10, kBack},
      // 0xC004: only the left and top edges, two pixels wide, in the second colour.
      {0xC004, 5, 10, kSecond}, {0xC004, 6, 10, kSecond}, {0xC004, 12, 6, kSecond},
      {0xC004, 24, 10, kBack}, {0xC004, 12, 19, kBack}, {0xC004, 7, 10, kBack},
      // Etched: outer second, inner first top-left; outer first, inner second bottom-right.
      {0xF03F, 5, 10, kSecond}, {0xF03F, 6, 10, kFirst}, {0xF03F, 12, 5, kSecond}, {0xF03F, 12, 6, kFirst},
      {0xF03F, 24, 10, kFirst}, {0xF03F, 23, 10, kSecond}, {0xF03F, 12, 19, kFirst}, {0xF03F, 12, 18, kSecond},
      // No edge bits: nothing.
      {0x0000, 5, 10, kBack},
      // An undefined style draws nothing.
      {0xF005, 5, 10, kBack},
  };
  for (const Case& c : cases) {
    draw(c.flags);
    EXPECT_EQ(at(c.x, c.y), c.want) << "flags " << std::hex << c.flags << std::dec << " at " << c.x << "," << c.y;
  }
}

// The outline of a 20 x 20 box touches its sides at 5 and 24, near the middle at 15. Style 3 swaps
// the two colours of style 2, and style 7 draws nothing in this form.
TEST_F(Bevel, EllipseFormHasTheFirstColourUpperLeftAndTheSecondLowerRight) {
  draw(CTL3D_ELLIPSE | 2, rc(5, 5, 25, 25));
  EXPECT_EQ(at(15, 5), kFirst);     // top
  EXPECT_EQ(at(5, 15), kFirst);     // left
  EXPECT_EQ(at(15, 24), kSecond);   // bottom
  EXPECT_EQ(at(24, 15), kSecond);   // right
  EXPECT_EQ(at(15, 15), kBack);     // only the outline
  draw(CTL3D_ELLIPSE | 3, rc(5, 5, 25, 25));
  EXPECT_EQ(at(15, 5), kSecond);
  EXPECT_EQ(at(15, 24), kFirst);
  draw(CTL3D_ELLIPSE | 7, rc(5, 5, 25, 25));
  EXPECT_EQ(at(15, 5), kBack);
}

// The rectangle starts at (4, 3), which is no multiple of the 3 x 2 tile. Its first pixel must
// therefore show tile pixel (1, 1), RGB(10, 101, 7). Tiling that began anew at the rectangle's
// corner would show pixel (0, 0) there.
TEST_F(Bevel, TilesContinueFromTheOriginOfTheContext) {
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP tile = CreateCompatibleBitmap(screen, 3, 2);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(mem, tile);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) SetPixel(mem, x, y, RGB(static_cast<BYTE>(10 * x), static_cast<BYTE>(100 + y), 7));
  // A bitmap can be selected into one memory context at a time, so it is released here before the
  // tiling routine has to use it.
  SelectObject(mem, old);
  DeleteDC(mem);
  // Flags 0 draw no edge, so this call just resets the bitmap to the background colour.
  draw(0);
  RECT r = rc(4, 3, 17, 12);
  EXPECT_EQ(RUZARUVTILERECT(dc_, &r, tile, 3, 2), 1);
  for (int y = 3; y < 12; ++y)
    for (int x = 4; x < 17; ++x)
      ASSERT_EQ(at(x, y), RGB(static_cast<BYTE>(10 * (x % 3)), static_cast<BYTE>(100 + y % 2), 7)) << x << "," << y;
  EXPECT_EQ(at(3, 5), kBack);
  EXPECT_EQ(at(17, 5), kBack);
  EXPECT_EQ(RUZARUVTILERECT(dc_, &r, 0, 3, 2), 0);
  DeleteObject(tile);
}

// ---- Settings ---------------------------------------------------------------

TEST(Look3DSettings, ColourTextsReadAsUpToThreeRunsOfDigits) {
  // Anything that is not a digit separates numbers, a missing number counts as 0 and a fourth one
  // is ignored. Each number keeps its low byte, so 300 becomes 300 - 256 = 44. The run of eleven
  // digits has to end as 255.
  struct Case {
    const char* text;
    COLORREF want;
  } cases[] = {
      {"255,0,128", RGB(255, 0, 128)}, {"300 0 0", RGB(44, 0, 0)}, {"1 2", RGB(1, 2, 0)},
      {"", RGB(0, 0, 0)}, {"r=9;g=8;b=7;x=6", RGB(9, 8, 7)}, {"99999999999 1 1", RGB(0xFF, 1, 1)},
  };
  for (const Case& c : cases) EXPECT_EQ(l3::parseColour(c.text), c.want) << c.text;
}

// Keys that are missing from the file take system colours or built-in defaults. The second write
// adds three keys and leaves the dialog colours from SetUp in place.
TEST_F(Look3D, SettingsComeFromControlIniWithSystemDefaults) {
  const l3::Settings& s = l3::settings();
  EXPECT_TRUE(s.read);
  EXPECT_EQ(s.dialogLower, kLower);
  EXPECT_EQ(s.dialogUpper, kUpper);
  EXPECT_EQ(s.dialogSource, 1);
  EXPECT_EQ(s.buttonFace, GetSysColor(COLOR_BTNFACE));   // not in the file
  EXPECT_EQ(s.buttonEmphasize, 1);
  EXPECT_EQ(s.drawLook, 1);
  writeSettings({{"ButtonColorFace", "255,0,128"}, {"ButtonColorText", "300 0 0"}, {"VisualColorShadow", "1 2 3"}});
  EXPECT_EQ(l3::settings().buttonFace, RGB(255, 0, 128));
  EXPECT_EQ(l3::settings().buttonText, RGB(44, 0, 0));
  // The outline group reads the visual keys.
  EXPECT_EQ(l3::settings().outlineShadow, RGB(1, 2, 3));
  EXPECT_EQ(l3::settings().visualShadow, RGB(1, 2, 3));
}

TEST_F(Look3D, ColourQueryOfAnUnregisteredTaskResolvesTheSettings) {
  CTLCOLORS c{};
  ASSERT_TRUE(RUZARUVGETPROPERTY(1, &c));
  // The unary plus passes a copy of the value. The check macros take their arguments by reference,
  // which does not work for a field of a packed structure.
  EXPECT_EQ(+c.dialogSource, 1);
  EXPECT_EQ(+c.dialogLower, kLower);
  EXPECT_EQ(+c.dialogShadow, kShadow);
  EXPECT_EQ(+c.buttonFace, kLower);   // button source 1: the dialog colours
  EXPECT_EQ(+c.visualHighlight, kHigh);
  // Source 2 takes system window colours in place of those in the file. The button colours change
  // too, because their own source is still 1 and follows the dialog.
  writeSettings({{"DialogColorSource", "2"}});
  ASSERT_TRUE(RUZARUVGETPROPERTY(1, &c));
  EXPECT_EQ(+c.dialogUpper, GetSysColor(COLOR_APPWORKSPACE));
  EXPECT_EQ(+c.dialogLower, GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(+c.buttonFace, GetSysColor(COLOR_WINDOW));
  // An unregistered task cannot set colours; other kinds do nothing.
  EXPECT_EQ(RUZARUVSETPROPERTY(1, &c), 0);
  EXPECT_EQ(RUZARUVSETPROPERTY(2, &c), 1);
  CTLDIALOGDATA d{};
  ASSERT_TRUE(RUZARUVGETPROPERTY(2, &d));
  EXPECT_EQ(d.lower, GetSysColor(COLOR_WINDOW));
  EXPECT_NE(d.sysMenu, 0);
  // The stored value is half the width, so the full width of 36 means a half of 18.
  EXPECT_EQ(d.sysMenuHalfWidth * 2, 36);
}

// ---- Registration and hooks ----------------------------------------------------

TEST_F(Look3D, RegistrationIsPerInstanceAndAtMostFifty) {
  // Instance 0 and an instance that is already registered are both refused. With kApp and the 49
  // entries of the loop the list is full at 50, so the next one fails until a place is freed.
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(0, nullptr), 0);
  EXPECT_EQ(RUZARUVISAPPREGISTERED(kApp), 0);
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 0);
  EXPECT_EQ(RUZARUVISAPPREGISTERED(kApp), 1);
  for (int i = 1; i <= 49; ++i) {
    // Every entry of the loop gets its own task. The last one set here stays current for the rest
    // of the test, and TearDown puts the task back to 0.
    PlatformSetCurrentTask(static_cast<HTASK>(0x300 + i));
    ASSERT_EQ(RUZARUVREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + i), nullptr), 1) << i;
  }
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + 50), nullptr), 0);
  EXPECT_EQ(RUZARUVUNREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + 7)), 1);
  EXPECT_EQ(RUZARUVUNREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + 7)), 0);
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(static_cast<HINSTANCE>(0x5000 + 50), nullptr), 1);
  // The entry moved into the freed place is still found.
  EXPECT_EQ(RUZARUVISAPPREGISTERED(static_cast<HINSTANCE>(0x5000 + 49)), 1);
  EXPECT_EQ(RUZARUVISAPPREGISTERED(kApp), 1);
  EXPECT_EQ(RUZARUVPAUSE(static_cast<HINSTANCE>(0x9999)), 0);
  EXPECT_EQ(RUZARUVRESUME(static_cast<HINSTANCE>(0x9999)), 0);
}

// The look is chosen at the moment a dialog is created. Pausing, another current task or
// unregistering keeps it from new dialogs, while one that already has it keeps it until it is
// destroyed.
TEST_F(Look3D, RegisteredTasksGetTheLookUntilPausedOrUnregistered) {
  HWND plain = dialog(standardTemplate());
  ASSERT_TRUE(plain);
  EXPECT_FALSE(hasLook(plain));
  EXPECT_EQ(GetProp(plain, "RuzaRuvDialogData"), 0);

  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  EXPECT_TRUE(hasLook(d));
  EXPECT_EQ(GetWindowLong(d, GWL_WNDPROC), PlatformProcToLong(RUZARUVDIALOGWNDPROC));
  EXPECT_NE(GetProp(d, "RuzaRuvDialogData"), 0);

  ASSERT_EQ(RUZARUVPAUSE(kApp), 1);
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  ASSERT_EQ(RUZARUVRESUME(kApp), 1);
  EXPECT_TRUE(hasLook(dialog(standardTemplate())));

  // Another task's dialogs are not taken.
  PlatformSetCurrentTask(0x777);
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  PlatformSetCurrentTask(0);

  ASSERT_EQ(RUZARUVUNREGISTERNUIAPP(kApp), 1);
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  // A dialog that had the look keeps working and gives its procedure back.
  EXPECT_TRUE(hasLook(d));
  // Destroying the dialog after its task was unregistered checks that its window procedure still
  // works without the registration.
  DestroyWindow(d);
  EXPECT_FALSE(IsWindow(d));
}

TEST_F(Look3D, NoHookFlagWaitsForResume) {
  // The registration itself succeeds with this flag. The hook is missing until RUZARUVRESUME sets
  // it, just as after a pause.
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_ALL, CTLREG_NOHOOK, 0};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  ASSERT_EQ(RUZARUVRESUME(kApp), 1);
  EXPECT_TRUE(hasLook(dialog(standardTemplate())));
}

TEST_F(Look3D, BlockOfTheWrongSizeIsIgnored) {
  CTLCOLORS colours{};
  colours.dialogSource = 4;
  colours.dialogLower = RGB(1, 1, 1);
  // The block is handed over as a token that stands for its address. The token has to stay valid
  // during the registration and is released by the test afterwards.
  LPARAM tok = PlatformLParamFromPtr(&colours);
  // 17 bytes: options 0 and no hook would keep every dialog plain.
  CTLREGINFO info{17, 1, 0, CTLREG_NOHOOK, static_cast<DWORD>(tok)};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  EXPECT_TRUE(hasLook(d));                             // flags 0: hooked
  EXPECT_TRUE(hasLook(GetDlgItem(d, kEdit)));          // options 31: every control
  EXPECT_TRUE(hasLook(GetDlgItem(d, kGrayRect)));
  CTLCOLORS got{};
  RUZARUVGETPROPERTY(1, &got);
  EXPECT_EQ(+got.dialogLower, kLower);                  // no colour block
  PlatformReleaseLParam(tok);
}

TEST_F(Look3D, ColourBlockIsCopiedAndBroadcast) {
  CTLCOLORS colours{};
  // Source 4 makes the dialog use the colours in the block itself and not those of the settings or
  // the system.
  colours.dialogSource = 4;
  colours.dialogLower = RGB(30, 90, 30);
  colours.dialogUpper = RGB(90, 30, 30);
  colours.dialogHighlight = RGB(255, 255, 0);
  colours.dialogShadow = RGB(0, 0, 90);
  LPARAM tok = PlatformLParamFromPtr(&colours);
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_ALL, 0, static_cast<DWORD>(tok)};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  colours.dialogLower = RGB(0, 0, 0);   // the library keeps its own copy
  PlatformReleaseLParam(tok);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  // The point (20, 180) lies in the inner area, clear of the controls, so it shows the lower
  // colour.
  EXPECT_EQ(clientPixel(d, 20, 180), RGB(30, 90, 30));
  CTLCOLORS got{};
  RUZARUVGETPROPERTY(1, &got);
  EXPECT_EQ(+got.dialogLower, RGB(30, 90, 30));

  // A new block reaches open dialogs through the colour-change message.
  colours.dialogLower = RGB(120, 0, 120);
  // The same block is passed again with a new colour. The open dialog repaints through messages,
  // so they have to be pumped before its pixels are read.
  ASSERT_EQ(RUZARUVSETPROPERTY(1, &colours), 1);
  pump();
  EXPECT_EQ(clientPixel(d, 20, 180), RGB(120, 0, 120));
  // Freeing the block goes back to the settings.
  ASSERT_EQ(RUZARUVSETPROPERTY(1, nullptr), 1);
  pump();
  EXPECT_EQ(clientPixel(d, 20, 180), kLower);
  // Clearing the block when there is none left still counts as a success.
  EXPECT_EQ(RUZARUVSETPROPERTY(1, nullptr), 1);
}

TEST_F(Look3D, LookCanBeTurnedOffInTheSettings) {
  // The task stays registered throughout. The setting alone decides, and it is looked at again for
  // each new dialog.
  writeSettings({{"DialogDrawZIV", "0"}});
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  writeSettings({{"DialogDrawZIV", "1"}});
  EXPECT_TRUE(hasLook(dialog(standardTemplate())));
}

// ---- The dialog window ----------------------------------------------------------

TEST_F(Look3D, BackgroundHasABandAndBevels) {
  // The centre of OK is at y 234, 26 above the bottom, so the band is 2 * 26 - 2 = 50 high. The
  // inner rectangle then ends before row 210: row 209 is its light edge and row 210 is already
  // band. On the right the margin is 5, so column 394 is the last one of the inner rectangle.
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  RECT cr;
  GetClientRect(d, &cr);
  ASSERT_EQ(cr.right, 400);
  ASSERT_EQ(cr.bottom, 260);
  // OK (280,220)-(380,248) stands along the bottom: the band is twice its
  // centre's distance from the bottom, less 2: 50 pixels.
  EXPECT_EQ(clientPixel(d, 0, 100), kHigh);        // style-2 bevel around the client area
  EXPECT_EQ(clientPixel(d, 399, 100), kShadow);
  EXPECT_EQ(clientPixel(d, 2, 100), kUpper);       // the band
  EXPECT_EQ(clientPixel(d, 100, 230), kUpper);
  EXPECT_EQ(clientPixel(d, 100, 2), kUpper);
  EXPECT_EQ(clientPixel(d, 4, 100), kShadow);      // the sunken inner rectangle, style 4
  EXPECT_EQ(clientPixel(d, 5, 100), kShadow);
  EXPECT_EQ(clientPixel(d, 394, 100), kHigh);
  EXPECT_EQ(clientPixel(d, 100, 209), kHigh);
  EXPECT_EQ(clientPixel(d, 100, 208), kLower);
  EXPECT_EQ(clientPixel(d, 100, 210), kUpper);
  EXPECT_EQ(clientPixel(d, 8, 180), kLower);       // the inner area

  // The margin message moves the band.
  EXPECT_EQ(SendMessage(d, 0x410, 8, 20), 1);
  EXPECT_EQ(SendMessage(d, 0x410, 3, 20), 0);
  InvalidateRect(d, nullptr, TRUE);
  pump();
  EXPECT_EQ(clientPixel(d, 100, 230), kLower);
  EXPECT_EQ(clientPixel(d, 100, 245), kUpper);
}

TEST_F(Look3D, ControlAcrossTheInnerEdgeRemovesTheBand) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  // The edit field covers rows 200 to 223 and so crosses the inner edge, which OK would put at row
  // 210. The dialog then drops the band and its bevels, and even column 0 shows the lower colour.
  HWND d = dialog(makeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 200, 130, "Flat",
                               {{140, 110, 50, 14, IDOK, BS_PUSHBUTTON, 0x80, "OK"},
                                {10, 100, 80, 12, kEdit, WS_BORDER, 0x81, ""}}));
  ASSERT_TRUE(d);
  EXPECT_EQ(clientPixel(d, 0, 50), kLower);
  EXPECT_EQ(clientPixel(d, 100, 250), kLower);
}

// The library answers WM_CTLCOLOR when the dialog's own procedure returns 0. It sets the text and
// background colours in the context and returns a brush that it keeps and reuses. A brush from the
// dialog takes precedence over it.
TEST_F(Look3D, CtlColorGivesTheLowerColourUnlessTheDialogAnswers) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate(), brushProc);
  ASSERT_TRUE(d);
  HWND check = GetDlgItem(d, kCheck);
  HDC dc = GetDC(check);
  g_answerBrush = 0;
  auto brush = static_cast<HBRUSH>(SendMessage(d, WM_CTLCOLOR, dc, MAKELONG(check, CTLCOLOR_STATIC)));
  EXPECT_NE(brush, 0);
  LOGBRUSH lb{};
  ASSERT_TRUE(GetObject(brush, sizeof lb, &lb));
  EXPECT_EQ(+lb.lbColor, kLower);   // LOGBRUSH is packed
  EXPECT_EQ(GetBkColor(dc), kLower);
  EXPECT_EQ(GetTextColor(dc), kText);
  // The same brush again while the colour stays.
  EXPECT_EQ(SendMessage(d, WM_CTLCOLOR, dc, MAKELONG(check, CTLCOLOR_BTN)), brush);
  // Edits keep the default answer.
  EXPECT_NE(SendMessage(d, WM_CTLCOLOR, dc, MAKELONG(GetDlgItem(d, kEdit), CTLCOLOR_EDIT)), brush);
  g_answerBrush = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(SendMessage(d, WM_CTLCOLOR, dc, MAKELONG(check, CTLCOLOR_STATIC)), g_answerBrush);
  g_answerBrush = 0;
  ReleaseDC(check, dc);
}

// The index is read and written: -1 adds a rectangle and receives its place, while another value
// changes an existing one. Index 0 fails at first because there is no list, and index 1 fails
// later because the list has one entry.
TEST_F(Look3D, RegisteredRectanglesAreCheckedByIndex) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  int16_t index = 0;
  RECT r = rc(200, 190, 240, 205);
  EXPECT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 0, RGB(255, 0, 0)), -4);   // no list yet
  index = -1;
  ASSERT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 0, RGB(255, 0, 0)), 0);
  EXPECT_EQ(index, 0);
  pump();
  EXPECT_EQ(clientPixel(d, 220, 197), RGB(255, 0, 0));
  EXPECT_EQ(clientPixel(d, 200, 197), RGB(0, 0, 0));   // black outline
  index = 1;
  EXPECT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 16, 0), -4);
  // The same rectangle is changed in place. Style 16 ignores the colour argument and shows the
  // dialog's lower colour, while style 8 takes the argument as the number of a system colour.
  index = 0;
  EXPECT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 16, 0), 0);
  pump();
  EXPECT_EQ(clientPixel(d, 220, 197), kLower);
  EXPECT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 32, 0), 0);
  EXPECT_EQ(RUZARUVSETRECTANGLESTYLE(d, &index, &r, 8, COLOR_HIGHLIGHT), 0);
  pump();
  EXPECT_EQ(clientPixel(d, 220, 197), GetSysColor(COLOR_HIGHLIGHT));
}

// ---- Controls -------------------------------------------------------------------

TEST_F(Look3D, ControlsAreTakenByClassExceptOwnerDrawnButtonsAndSimpleCombos) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  // Each class keeps its data in a property of its own name, so the table checks both that a
  // control was taken and that it was taken as the right kind. A control left alone must have
  // neither the look nor the record.
  struct Case {
    int id;
    const char* record;
    bool taken;
  } cases[] = {{IDOK, "RuzaRuvButtonData", true},       {kCheck, "RuzaRuvButtonData", true},
               {kGroup, "RuzaRuvButtonData", true},     {kGrayRect, "RuzaRuvVisualData", true},
               {kEdit, "RuzaRuvOutlineData", true},     {kList, "RuzaRuvOutlineData", true},
               {kDropCombo, "RuzaRuvOutlineData", true}, {kOwner, "RuzaRuvButtonData", false},
               {kSimpleCombo, "RuzaRuvOutlineData", false}};
  for (const Case& c : cases) {
    HWND h = GetDlgItem(d, c.id);
    ASSERT_TRUE(h) << c.id;
    EXPECT_EQ(hasLook(h), c.taken) << c.id;
    EXPECT_EQ(GetProp(h, c.record) != 0, c.taken) << c.id;
  }
  // Statics are transparent to the mouse.
  EXPECT_EQ(SendMessage(GetDlgItem(d, kGrayRect), WM_NCHITTEST, 0, 0), HTTRANSPARENT);
}

TEST_F(Look3D, OptionsChooseTheControls) {
  // With just the button option set, the dialog and its buttons get the look, while edits, statics
  // and combo boxes stay as they are.
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_BUTTONS, 0, 0};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  EXPECT_TRUE(hasLook(GetDlgItem(d, kCheck)));
  EXPECT_FALSE(hasLook(GetDlgItem(d, kEdit)));
  EXPECT_FALSE(hasLook(GetDlgItem(d, kGrayRect)));
  EXPECT_FALSE(hasLook(GetDlgItem(d, kDropCombo)));
}

TEST_F(Look3D, ButtonsAreDrawnInTheLook) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  HWND ok = GetDlgItem(d, IDOK);
  RECT br;
  GetClientRect(ok, &br);
  COLORREF frame = GetSysColor(COLOR_WINDOWFRAME);
  // The default push button (the focus is on the check box): a two-pixel
  // border with open corners, then a style-0 bevel; the face is the dialog's lower colour.
  EXPECT_EQ(clientPixel(ok, 1, 0), frame);
  EXPECT_EQ(clientPixel(ok, 1, 1), frame);
  EXPECT_EQ(clientPixel(ok, 0, 0), kLower);
  EXPECT_EQ(clientPixel(ok, 2, 5), kHigh);
  EXPECT_EQ(clientPixel(ok, 3, 5), kHigh);
  // Two columns of border take the last two pixels, so the third from the right is the first one
  // of the dark bevel.
  EXPECT_EQ(clientPixel(ok, br.right - 3, 5), kShadow);
  EXPECT_EQ(clientPixel(ok, 6, br.bottom / 2), kLower);
  HWND more = GetDlgItem(d, kMore);
  EXPECT_EQ(clientPixel(more, 1, 0), frame);
  EXPECT_EQ(clientPixel(more, 1, 1), kHigh);   // one-pixel border

  // Pressed: a style-4 bevel on the left and top only.
  SendMessage(more, BM_SETSTATE, 1, 0);
  pump();
  EXPECT_EQ(clientPixel(more, 1, 5), kShadow);
  EXPECT_EQ(clientPixel(more, 2, 5), kShadow);
  SendMessage(more, BM_SETSTATE, 0, 0);
  pump();

  // Check box: a square style-2 bevel of the font's ascent, centred.
  HWND check = GetDlgItem(d, kCheck);
  RECT cr;
  GetClientRect(check, &cr);
  HDC dc = GetDC(check);
  // The size of the box follows from the control's own font, so the font is selected before
  // measuring. The old one goes back before the context is released.
  HGDIOBJ of = SelectObject(dc, static_cast<HFONT>(SendMessage(check, WM_GETFONT, 0, 0)));
  TEXTMETRIC tm{};
  GetTextMetrics(dc, &tm);
  SelectObject(dc, of);
  ReleaseDC(check, dc);
  // The box is as wide and as high as the ascent and starts at the left edge, so its last column
  // is m - 1. The radio button is checked with the same measure.
  int m = tm.tmAscent, top = (cr.bottom - m) / 2;
  EXPECT_EQ(clientPixel(check, 0, top + 3), kHigh);
  EXPECT_EQ(clientPixel(check, m - 1, top + 3), kShadow);
  EXPECT_EQ(clientPixel(check, m / 2, top + m / 2), kLower);
  SendMessage(check, BM_SETCHECK, 1, 0);
  pump();
  EXPECT_EQ(clientPixel(check, m / 2 - 1, top + 3 * m / 4), kText);   // the check mark
  EXPECT_EQ(clientPixel(check, cr.right - 2, 2), kLower);

  // Radio button: an ellipse bevel, filled in the text colour when set.
  HWND radio = GetDlgItem(d, kRadio);
  EXPECT_EQ(clientPixel(radio, m / 2, top), kHigh);
  EXPECT_EQ(clientPixel(radio, m / 2, top + m - 1), kShadow);
  EXPECT_EQ(clientPixel(radio, m / 2, top + m / 2), kLower);
  SendMessage(radio, BM_SETCHECK, 1, 0);
  pump();
  EXPECT_EQ(clientPixel(radio, m / 2, top + m / 2), kText);

  // Group box: an etched frame from half the text height.
  HWND group = GetDlgItem(d, kGroup);
  RECT gr;
  GetClientRect(group, &gr);
  EXPECT_EQ(clientPixel(group, 0, 60), kShadow);
  EXPECT_EQ(clientPixel(group, 1, 60), kHigh);
  EXPECT_EQ(clientPixel(group, gr.right - 1, 60), kHigh);
  EXPECT_EQ(clientPixel(group, gr.right - 2, 60), kShadow);
  EXPECT_EQ(clientPixel(group, 5, 100), kLower);   // the inside is the dialog's
}

TEST_F(Look3D, StaticsAndOutlinesAreDrawnInTheLook) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  // A grey rectangle shows only an etched frame.
  HWND gray = GetDlgItem(d, kGrayRect);
  RECT r;
  GetClientRect(gray, &r);
  EXPECT_EQ(clientPixel(gray, 0, r.bottom / 2), kShadow);
  EXPECT_EQ(clientPixel(gray, 1, r.bottom / 2), kHigh);
  EXPECT_EQ(clientPixel(gray, r.right / 2, r.bottom / 2), kLower);
  // The edit field sits in a sunken outline one pixel around it.
  RECT e = screenRect(GetDlgItem(d, kEdit));
  EXPECT_EQ(screenAt(e.left - 1, e.top + 5), kShadow);
  EXPECT_EQ(screenAt(e.left + 5, e.top - 1), kShadow);
  EXPECT_EQ(screenAt(e.right, e.top + 5), kHigh);
  EXPECT_EQ(screenAt(e.left + 5, e.bottom), kHigh);
  // The outline survives a repaint of the dialog alone.
  InvalidateRect(d, nullptr, TRUE);
  ValidateRect(GetDlgItem(d, kEdit), nullptr);
  pump();
  EXPECT_EQ(screenAt(e.left - 1, e.top + 5), kShadow);
  // The simple combo box keeps its own look: nothing drawn around it.
  RECT s = screenRect(GetDlgItem(d, kSimpleCombo));
  EXPECT_EQ(screenAt(s.left - 1, s.top + 5), kLower);
}

// A default button that is disabled cannot stay the default, so the style must go back to OK,
// which had it first. Both the style bits and the pixels are checked, as each could change without
// the other.
TEST_F(Look3D, DisablingTheDefaultPushButtonGivesTheDefaultBack) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  HWND ok = GetDlgItem(d, IDOK), more = GetDlgItem(d, kMore);
  SetFocus(more);
  // With 1 as the last argument the message takes the window handle itself and not a direction.
  // More becomes the default in style, which SetFocus alone is not relied on to do.
  SendMessage(d, WM_NEXTDLGCTL, more, 1);   // the focus gives "More" the default look
  pump();
  ASSERT_EQ(GetWindowLong(more, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  ASSERT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
  EnableWindow(more, FALSE);
  pump();
  EXPECT_EQ(GetWindowLong(more, GWL_STYLE) & 0x0F, BS_PUSHBUTTON);
  EXPECT_EQ(GetWindowLong(ok, GWL_STYLE) & 0x0F, BS_DEFPUSHBUTTON);
  EXPECT_EQ(clientPixel(ok, 1, 1), GetSysColor(COLOR_WINDOWFRAME));   // drawn as the default
  EXPECT_EQ(clientPixel(more, 1, 1), kHigh);
}

TEST_F(Look3D, DisabledTextTakesAVisibleGrey) {
  // A grey equal to the background is made visible.
  writeSettings({{"DialogColorLower", "192 192 192"}, {"ButtonColorGrayText", "192 192 192"}});
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  // The property holds a memory handle, not a pointer, so the record must be locked for reading
  // and unlocked again.
  CTLDIALOGDATA* rec = static_cast<CTLDIALOGDATA*>(GlobalLock(GetProp(d, "RuzaRuvDialogData")));
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->grayText, RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(rec->lower, RGB(192, 192, 192));
  GlobalUnlock(GetProp(d, "RuzaRuvDialogData"));
}

TEST_F(Look3D, ReaderRegistrationTakesSystemColours) {
  // What the reader passes: options 31, flags 13, button and visual sources 2.
  CTLCOLORS colours{};
  // The dialog's own source is left at 0. The dialog must still show the system's button colours
  // and not those in CONTROL.INI.
  colours.buttonSource = 2;
  colours.visualSource = 2;
  LPARAM tok = PlatformLParamFromPtr(&colours);
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_ALL, 13, static_cast<DWORD>(tok)};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  PlatformReleaseLParam(tok);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  EXPECT_EQ(clientPixel(d, 8, 180), GetSysColor(COLOR_BTNFACE));
  EXPECT_EQ(clientPixel(d, 0, 100), GetSysColor(COLOR_BTNHIGHLIGHT));
}

}  // namespace

namespace {

// Counts from the corner of the whole window, so the frame and the caption can be read, which
// clientPixel would need negative coordinates for.
COLORREF windowPixel(HWND h, int x, int y) {
  RECT r;
  GetWindowRect(h, &r);
  return screenAt(r.left + x, r.top + y);
}

// Follows one press that is released outside the box and one that is released inside it. The
// dialog holds the mouse capture in between, and it minimizes only in the second case.
TEST_F(Look3D, MinimizeBoxIsRaisedPressedAndMinimizes) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(makeTemplate(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | DS_MODALFRAME, 200, 130, "Min",
                               {{140, 110, 50, 14, IDOK, BS_PUSHBUTTON, 0x80, "OK"}}));
  ASSERT_TRUE(d);
  SetActiveWindow(d);
  pump();
  auto* rec = static_cast<CTLDIALOGDATA*>(GlobalLock(GetProp(d, "RuzaRuvDialogData")));
  ASSERT_TRUE(rec);
  RECT wr;
  GetWindowRect(d, &wr);
  int w = wr.right - wr.left;
  int fx = GetSystemMetrics(SM_CXDLGFRAME), fy = GetSystemMetrics(SM_CYDLGFRAME);
  // The box ends at the inner side of the frame and is centred in the caption's height. Its size
  // comes from the dialog's record, so the record stays locked until the end of the test.
  int right = w - fx, top = (GetSystemMetrics(SM_CYCAPTION) - rec->minimizeHeight) / 2 + fy + 1;
  int left = right - rec->minimizeWidth, bottom = top + rec->minimizeHeight;
  // Raised: style 2 on the left, right and bottom edges.
  EXPECT_EQ(windowPixel(d, left, top + 5), kHigh);
  EXPECT_EQ(windowPixel(d, right - 1, top + 5), kShadow);
  EXPECT_EQ(windowPixel(d, left + 5, bottom - 1), kShadow);
  // The caption's title bar is outside the box.
  EXPECT_EQ(windowPixel(d, w / 2 + 60, fy + 2), GetSysColor(COLOR_ACTIVECAPTION));
  // A press draws it pressed: the top edge only, in the shadow.
  SendMessage(d, WM_NCLBUTTONDOWN, HTMINBUTTON, MAKELONG(wr.left + left + 4, wr.top + top + 4));
  EXPECT_EQ(GetCapture(), d);
  EXPECT_EQ(windowPixel(d, left + 5, top), kShadow);
  EXPECT_NE(windowPixel(d, left, top + 5), kHigh);
  // Releasing outside raises it again and does nothing else.
  POINT out{static_cast<int16_t>(wr.left + 10), static_cast<int16_t>(wr.top + 100)};
  ScreenToClient(d, &out);
  SendMessage(d, WM_MOUSEMOVE, 0, MAKELONG(out.x, out.y));
  EXPECT_EQ(windowPixel(d, left, top + 5), kHigh);
  SendMessage(d, WM_LBUTTONUP, 0, MAKELONG(out.x, out.y));
  EXPECT_FALSE(IsIconic(d));
  EXPECT_NE(GetCapture(), d);
  // Releasing inside minimizes the dialog.
  SendMessage(d, WM_NCLBUTTONDOWN, HTMINBUTTON, MAKELONG(wr.left + left + 4, wr.top + top + 4));
  POINT in{static_cast<int16_t>(wr.left + left + 4), static_cast<int16_t>(wr.top + top + 4)};
  ScreenToClient(d, &in);
  // The y of this point is negative, as the caption lies above the client area. Each value is cut
  // to a word so that the sign cannot spill into the other half.
  SendMessage(d, WM_LBUTTONUP, 0, MAKELONG(static_cast<WORD>(in.x), static_cast<WORD>(in.y)));
  EXPECT_TRUE(IsIconic(d));
  GlobalUnlock(GetProp(d, "RuzaRuvDialogData"));
}

}  // namespace

namespace {

// The flag belongs to the registration, and a second registration of the same instance is refused.
// The test must therefore unregister before it can try without the flag.
TEST_F(Look3D, CentreFlagPutsTheDialogInTheMiddleOfTheScreen) {
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_ALL, CTLREG_CENTER, 0};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  RECT r;
  GetWindowRect(d, &r);
  EXPECT_EQ(r.left, (640 - (r.right - r.left)) / 2);
  EXPECT_EQ(r.top, (480 - (r.bottom - r.top)) / 2);
  // Without the flag the template's place stands.
  ASSERT_EQ(RUZARUVUNREGISTERNUIAPP(kApp), 1);
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND e = dialog(standardTemplate());
  GetWindowRect(e, &r);
  // The template asks for 10 dialog units from the left, far less than 100 pixels, while the
  // centred dialog starts further to the right.
  EXPECT_LT(r.left, 100);
}

TEST_F(Look3D, StaticTextIsDrawnInTheTextColourOnTheLowerColour) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(makeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 200, 130, "Text",
                               {{140, 110, 50, 14, IDOK, BS_PUSHBUTTON, 0x80, "OK"},
                                {10, 10, 100, 20, 20, SS_LEFT, 0x82, "WWWWWWWW"}}));
  ASSERT_TRUE(d);
  HWND s = GetDlgItem(d, 20);
  RECT r;
  GetClientRect(s, &r);
  // Counts the pixels of the whole control that have exactly this colour. Since the text and
  // background counts must add up to the full area, smoothed letter edges or a stray border would
  // be noticed.
  auto count = [&](COLORREF c) {
    int n = 0;
    for (int y = 0; y < r.bottom; ++y)
      for (int x = 0; x < r.right; ++x) n += clientPixel(s, x, y) == c;
    return n;
  };
  int text = count(kText), back = count(kLower);
  EXPECT_GT(text, 20);
  EXPECT_EQ(text + back, r.right * r.bottom);   // nothing but the two colours
  // A disabled text must change colour completely: no pixel of the normal text colour may be left,
  // and the system's grey takes its place.
  EnableWindow(s, FALSE);
  pump();
  EXPECT_EQ(count(kText), 0);
  EXPECT_GT(count(GetSysColor(COLOR_GRAYTEXT)), 20);
}

}  // namespace

namespace {

// The block's source 2 applies when the dialog is created. Passing the very same block again
// counts as a colour change, after which the dialog uses source 1 from the settings. The expected
// pixels change although the block does not.
TEST_F(Look3D, BlockSourceHoldsUntilAColourChange) {
  CTLCOLORS colours{};
  colours.dialogSource = 2;   // window colours
  LPARAM tok = PlatformLParamFromPtr(&colours);
  CTLREGINFO info{sizeof(CTLREGINFO), 1, CTLOPT_ALL, 0, static_cast<DWORD>(tok)};
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, &info), 1);
  PlatformReleaseLParam(tok);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  EXPECT_EQ(clientPixel(d, 8, 180), GetSysColor(COLOR_WINDOW));
  EXPECT_EQ(clientPixel(d, 100, 230), GetSysColor(COLOR_APPWORKSPACE));
  HWND check = GetDlgItem(d, kCheck);
  HDC dc = GetDC(check);
  // Called for its effect on the context: the background colour set there must agree with the
  // dialog's own painting.
  SendMessage(d, WM_CTLCOLOR, dc, MAKELONG(check, CTLCOLOR_STATIC));
  EXPECT_EQ(GetBkColor(dc), GetSysColor(COLOR_WINDOW));
  ReleaseDC(check, dc);
  // A colour change takes the settings' source unless the block's is 4.
  ASSERT_EQ(RUZARUVSETPROPERTY(1, &colours), 1);
  pump();
  EXPECT_EQ(clientPixel(d, 8, 180), kLower);
  EXPECT_EQ(clientPixel(d, 100, 230), kUpper);
}

TEST_F(Look3D, DropDownComboOutlinesItsEditPart) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(makeTemplate(WS_POPUP | WS_CAPTION | DS_MODALFRAME, 200, 130, "Combos",
                               {{140, 110, 50, 14, IDOK, BS_PUSHBUTTON, 0x80, "OK"},
                                {10, 10, 80, 60, 30, CBS_DROPDOWN, 0x85, ""},
                                {10, 50, 80, 60, 31, CBS_DROPDOWNLIST, 0x85, ""}}));
  ASSERT_TRUE(d);
  HWND drop = GetDlgItem(d, 30), list = GetDlgItem(d, 31);
  HWND edit = 0;
  // The edit part is a child without a known id, so it is found by its class name, compared
  // without regard to case.
  for (HWND c = GetWindow(drop, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    char cls[16] = {};
    GetClassName(c, cls, sizeof cls);
    if (lstrcmpi(cls, "EDIT") == 0) edit = c;
  }
  ASSERT_TRUE(edit);
  RECT e = screenRect(edit), cw = screenRect(drop), lw = screenRect(list);
  // The edit part must end before the combo box does. Otherwise the light pixel at its right edge
  // could not tell an outline around the edit from one around the whole window.
  ASSERT_LT(e.right, cw.right);
  // Drop-down: around the edit part; its right edge lies inside the combo box.
  EXPECT_EQ(screenAt(e.left - 1, e.top + 3), kShadow);
  EXPECT_EQ(screenAt(e.right, e.top + 3), kHigh);
  // Drop-down list: around the whole window.
  EXPECT_EQ(screenAt(lw.left - 1, lw.top + 3), kShadow);
  EXPECT_EQ(screenAt(lw.right, lw.top + 3), kHigh);
  EXPECT_EQ(screenAt(lw.left + 3, lw.bottom), kHigh);
}

}  // namespace

namespace {

LRESULT plainWindowProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  return DefWindowProc(h, msg, wParam, lParam);
}

// Here no task is registered and the window is not a dialog. The program fetches a filled record
// and calls the frame painting itself, so that path has to work without the hook.
TEST_F(Look3D, ProgramsPaintTheirOwnFramesFromTheDialogRecord) {
  WNDCLASS wc{};
  wc.lpfnWndProc = plainWindowProc;
  // A system colour serves as a class brush when its number is raised by one, so that 0 can still
  // mean no brush.
  wc.hbrBackground = COLOR_WINDOW + 1;
  wc.lpszClassName = "QlLookViewer";
  RegisterClass(&wc);
  HWND h = CreateWindowEx(WS_EX_DLGMODALFRAME, "QlLookViewer", "Viewer",
                          WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_VISIBLE, 50, 50, 300, 200, 0, 0, 0,
                          nullptr);
  ASSERT_TRUE(h);
  windows_.push_back(h);
  pump();
  CTLDIALOGDATA data{};
  ASSERT_TRUE(RUZARUVGETPROPERTY(2, &data));
  EXPECT_EQ(data.lower, kLower);
  EXPECT_EQ(data.upper, kUpper);
  RUZARUVNCPAINTDIALOG(h, &data, 1);
  EXPECT_EQ(data.frameKind, 2);
  int fx = data.frameX, fy = data.frameY;
  EXPECT_EQ(windowPixel(h, 0, 100), GetSysColor(COLOR_WINDOWFRAME));
  EXPECT_EQ(windowPixel(h, 1, 100), kHigh);     // the frame's bevel
  EXPECT_EQ(windowPixel(h, 2, 100), kUpper);    // the frame
  // The window is 300 wide, so column 299 is the outer line and column 298 the dark side of the
  // frame's bevel.
  EXPECT_EQ(windowPixel(h, 298, 100), kShadow);
  EXPECT_EQ(windowPixel(h, 150, fy + 1), GetSysColor(COLOR_ACTIVECAPTION));
  EXPECT_EQ(windowPixel(h, fx + 1, fy + 1), RGB(0xC0, 0xC0, 0xC0));   // the system-menu box
  // The last argument tells whether the window is active, and here it changes the caption's colour
  // without any change of activation.
  RUZARUVNCPAINTDIALOG(h, &data, 0);
  EXPECT_EQ(windowPixel(h, 150, fy + 1), GetSysColor(COLOR_INACTIVECAPTION));
}

TEST_F(Look3D, MessageBoxesOfARegisteredTaskStillAnswer) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  char err[100] = {};
  // MessageBox does not return until it is answered, so the key press has to be waiting before the
  // call. The empty script at the end clears whatever remains for later tests.
  ASSERT_TRUE(PlatformLoadInputScript("press OK\n", err, sizeof err)) << err;
  EXPECT_EQ(MessageBox(0, "A question of looks", "Look", MB_OKCANCEL), IDOK);
  PlatformLoadInputScript("", nullptr, 0);
}

}  // namespace

#include "platform/gmem.h"

namespace {

TEST_F(Look3D, RegistrationWithoutMemoryLeavesNothing) {
  // Allowing no more than the bytes in use makes the registration fail at its first allocation.
  // The budget is restored before the checks, since creating a dialog needs memory itself.
  DWORD old = ql::platform::gmem::setBudget(ql::platform::gmem::usedBytes());
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 0);
  ql::platform::gmem::setBudget(old);
  EXPECT_EQ(RUZARUVISAPPREGISTERED(kApp), 0);
  // A plain dialog shows that no hook stayed behind, and the registration that follows shows that
  // the failed one left no entry for this instance.
  EXPECT_FALSE(hasLook(dialog(standardTemplate())));
  EXPECT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
}

}  // namespace

#include "platform/surface.h"

namespace {

TEST_F(Look3D, DialogsLeaveNoRecordsOrDrawingObjectsBehind) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  // The first dialog makes the shared caption bitmaps.
  HWND first = dialog(standardTemplate());
  ASSERT_TRUE(first);
  DestroyWindow(first);
  pump();
  // The counts are taken after one dialog has come and gone. Taken earlier, they would miss the
  // shared bitmaps and the exact comparison at the end would fail.
  size_t objects = ql::platform::gdi::LiveObjectCount();
  DWORD bytes = ql::platform::gmem::usedBytes();
  for (int i = 0; i < 3; ++i) {
    HWND d = dialog(standardTemplate());
    ASSERT_TRUE(d);
    // Each round makes the dialog create what it has to free later: a list of rectangles, a
    // background brush and the drawing of a pressed button. Destroying the dialog must release all
    // of it, and its controls with it.
    int16_t index = -1;
    RECT r = rc(200, 190, 240, 205);
    RUZARUVSETRECTANGLESTYLE(d, &index, &r, 0, RGB(1, 2, 3));
    SendMessage(d, WM_CTLCOLOR, 0, MAKELONG(GetDlgItem(d, kCheck), CTLCOLOR_BTN));
    SendMessage(GetDlgItem(d, kMore), BM_SETSTATE, 1, 0);
    pump();
    HWND edit = GetDlgItem(d, kEdit);
    DestroyWindow(d);
    pump();
    EXPECT_FALSE(IsWindow(edit));
  }
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), objects);
  EXPECT_EQ(ql::platform::gmem::usedBytes(), bytes);
}

}  // namespace

namespace {

// Gives each of the 16 tile pixels its own colour. The remainder of a negative number is negative
// in C++, so 4 is added and the remainder taken again: x = -1 gives column 3.
COLORREF tileColour(int x, int y) {
  return RGB(static_cast<BYTE>(60 * (((x % 4) + 4) % 4)), static_cast<BYTE>(60 * (((y % 4) + 4) % 4)), 99);
}

// The tile is put straight into the dialog's record, so no bitmap file is needed. The setting
// written first lets push buttons take part in the tiling.
TEST_F(Look3D, BackgroundTileContinuesIntoPushButtons) {
  writeSettings({{"ButtonBitmapSource", "1"}});
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(standardTemplate());
  ASSERT_TRUE(d);
  HDC screen = GetDC(0);
  HDC mem = CreateCompatibleDC(screen);
  HBITMAP tile = CreateCompatibleBitmap(screen, 4, 4);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(mem, tile);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SetPixel(mem, x, y, tileColour(x, y));
  SelectObject(mem, old);
  DeleteDC(mem);
  HGLOBAL h = GetProp(d, "RuzaRuvDialogData");
  auto* rec = static_cast<CTLDIALOGDATA*>(GlobalLock(h));
  ASSERT_TRUE(rec);
  rec->tile = tile;
  rec->tileWidth = rec->tileHeight = 4;
  GlobalUnlock(h);
  InvalidateRect(d, nullptr, TRUE);
  // The controls are invalidated one by one as well, because their faces have to be drawn again
  // with the new tile.
  for (HWND c = GetWindow(d, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) InvalidateRect(c, nullptr, TRUE);
  pump();
  // The band is tiled in the dialog's coordinates; the inner area keeps its colour.
  for (int x = 100; x < 104; ++x)
    for (int y = 225; y < 229; ++y) EXPECT_EQ(clientPixel(d, x, y), tileColour(x, y)) << x << "," << y;
  EXPECT_EQ(clientPixel(d, 8, 180), kLower);
  // The push button's face continues the tiles (2 pixels further while pressed).
  HWND more = GetDlgItem(d, kMore);
  RECT wr = screenRect(more);
  POINT o{wr.left, wr.top};
  ScreenToClient(d, &o);
  // More starts at (170, 220) in the dialog, so its pixel (4, 4) continues dialog pixel (174,
  // 224), which is tile pixel (2, 0). Pressed, it shows dialog pixel (176, 226) and so tile pixel
  // (0, 2).
  for (int x = 4; x < 8; ++x) EXPECT_EQ(clientPixel(more, x, 4), tileColour(o.x + x, o.y + 4)) << x;
  SendMessage(more, BM_SETSTATE, 1, 0);
  pump();
  for (int x = 4; x < 8; ++x) EXPECT_EQ(clientPixel(more, x, 4), tileColour(o.x + x + 2, o.y + 6)) << x;
  SendMessage(more, BM_SETSTATE, 0, 0);
  pump();
  // The emphasized caption sits on the face colour.
  RECT cr;
  GetClientRect(more, &cr);
  // The caption has the plain face colour behind it, which no tile pixel has. More than ten such
  // pixels in the middle row therefore show a filled area behind the text.
  int faceCount = 0;
  for (int x = 0; x < cr.right; ++x) faceCount += clientPixel(more, x, cr.bottom / 2) == kLower;
  EXPECT_GT(faceCount, 10);
  // The record still refers to the tile, so the dialog goes first and the bitmap after it.
  DestroyWindow(d);
  DeleteObject(tile);
}

}  // namespace

namespace {

TEST_F(Look3D, SizingRepaintsTheBands) {
  ASSERT_EQ(RUZARUVREGISTERNUIAPP(kApp, nullptr), 1);
  HWND d = dialog(makeTemplate(WS_POPUP | WS_CAPTION | WS_THICKFRAME, 200, 130, "Size",
                               {{140, 110, 50, 14, IDOK, BS_PUSHBUTTON, 0x80, "OK"}}));
  ASSERT_TRUE(d);
  RECT wr = screenRect(d);
  EXPECT_EQ(clientPixel(d, 100, 230), kUpper);
  // The window grows by 40 pixels in height and keeps its width, so the client area goes from 260
  // to 300 rows while OK stays where it was.
  SetWindowPos(d, 0, 0, 0, wr.right - wr.left, wr.bottom - wr.top + 40, SWP_NOMOVE | SWP_NOZORDER);
  pump();
  RECT cr;
  GetClientRect(d, &cr);
  ASSERT_EQ(cr.bottom, 300);
  // The OK button is now nearer the right edge than the bottom: the band
  // moves to the right side.
  auto* rec = static_cast<CTLDIALOGDATA*>(GlobalLock(GetProp(d, "RuzaRuvDialogData")));
  ASSERT_TRUE(rec);
  // OK now ends 20 pixels from the right edge but 52 from the bottom. Its centre is at x 330, so
  // the margin is 2 * 70 - 2 = 138 and the inner area ends before column 262: column 261 is its
  // light edge and column 265 lies in the band.
  EXPECT_EQ(rec->marginRight, 2 * (400 - 330) - 2);
  EXPECT_EQ(rec->marginBottom, 5);
  EXPECT_EQ(rec->height, 300);
  GlobalUnlock(GetProp(d, "RuzaRuvDialogData"));
  EXPECT_EQ(clientPixel(d, 100, 296), kUpper);
  EXPECT_EQ(clientPixel(d, 100, 299), kShadow);
  EXPECT_EQ(clientPixel(d, 265, 100), kUpper);
  EXPECT_EQ(clientPixel(d, 261, 100), kHigh);
  EXPECT_EQ(clientPixel(d, 100, 230), kLower);   // the old band is repainted
}

}  // namespace
