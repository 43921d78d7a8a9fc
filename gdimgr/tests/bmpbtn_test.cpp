// Bitmap buttons: the three looks in the composed bitmap, images cut from a
// source, bitmaps loaded by name (and missing or damaged ones), building on
// resize, the notifications of mouse, keyboard and repeat, check and radio
// buttons, hover tracking and colours.
#include "ql30utl/bmpbtn.h"

#include <functional>
#include <string>
#include <vector>

#include "btn_fixture.h"
#include "ql30utl/libmain.h"
#include "ql30utl/mtrack.h"
#include "platform/tests/dlg_template_writer.h"

namespace {

using btnt::DisplayTest;
using btnt::Rec;
using ql::utl::BitmapButtonView;

constexpr const char* kButton = "QlTestBmpBtn";
constexpr COLORREF kKey = RGB(255, 0, 255);
constexpr COLORREF kRed = RGB(255, 0, 0), kGreen = RGB(0, 255, 0), kBlue = RGB(0, 0, 255);
constexpr int kParentX = 100, kParentY = 100;

HBITMAP makeSource(int w, int h, const std::function<COLORREF(int, int)>& colour) {
  HDC screen = GetDC(0);
  HBITMAP b = CreateCompatibleBitmap(screen, w, h);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, b);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel(dc, x, y, colour(x, y));
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// 16 x 16: two key-coloured rows and columns round a red square with a black
// 4 x 4 middle.
COLORREF picture(int x, int y) {
  if (x < 2 || y < 2 || x >= 14 || y >= 14) return kKey;
  if (x >= 6 && x < 10 && y >= 6 && y < 10) return RGB(0, 0, 0);
  return kRed;
}

COLORREF pixelOf(HBITMAP b, int x, int y) {
  HDC screen = GetDC(0);
  HDC dc = CreateCompatibleDC(screen);
  ReleaseDC(0, screen);
  HGDIOBJ old = SelectObject(dc, b);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

class Button : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    BTNREGREGBMPBUTTONCLASS(ql::utl::libraryInstance(), kButton, CS_DBLCLKS);   // 0 once it exists
    ORVAMTRKGETMESSAGES(&enter_, &leave_);
    parent_ = recorder(WS_POPUP | WS_VISIBLE, kParentX, kParentY, 200, 100);
    ASSERT_NE(parent_, 0);
  }

  // A 20 x 20 button at (10, 10) of the parent with an image handed in.
  HWND button(DWORD style, HBITMAP bmp, WORD flags = 0, int cx = 20, int cy = 20, int x = 10, WORD id = 7) {
    BMPBTNBITMAP rec{bmp, flags, kKey};
    HWND h = track(CreateWindow(kButton, "", WS_CHILD | WS_VISIBLE | style, x, 10, cx, cy, parent_, id, 0,
                                bmp ? &rec : nullptr));
    drain();
    return h;
  }

  static BitmapButtonView view(HWND h) {
    BitmapButtonView v;
    EXPECT_TRUE(ql::utl::bitmapButtonView(h, &v));
    return v;
  }

  // The notification codes the parent got from the button, without the
  // pointer's movement unless asked.
  std::vector<int> codes(HWND btn, bool withMoves = false) const {
    std::vector<int> v;
    for (const Rec& r : btnt::log()) {
      if (r.hwnd != parent_ || r.msg != WM_COMMAND || LOWORD(r.lParam) != btn) continue;
      const int code = HIWORD(r.lParam);
      if (!withMoves && (code == BBN_MOUSEMOVE || code == BBN_MOUSEENTER || code == BBN_MOUSELEAVE)) continue;
      v.push_back(code);
    }
    return v;
  }

  std::vector<DWORD> timesOf(HWND btn, int code) const {
    std::vector<DWORD> v;
    for (const Rec& r : btnt::log())
      if (r.hwnd == parent_ && r.msg == WM_COMMAND && LOWORD(r.lParam) == btn && HIWORD(r.lParam) == code)
        v.push_back(r.time);
    return v;
  }

  HWND parent_ = 0;
  UINT enter_ = 0, leave_ = 0;
};

// Screen coordinates of a point of the button at (10, 10) of the parent.
std::string at(int x, int y) {
  return std::to_string(kParentX + 10 + x) + " " + std::to_string(kParentY + 10 + y);
}

TEST_F(Button, ThreeLooksInTheComposedBitmap) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  ASSERT_NE(b, 0);
  BitmapButtonView v = view(b);
  EXPECT_EQ(v.cxCell, 20);
  EXPECT_EQ(v.cyCell, 20);
  EXPECT_EQ(v.cxSource, 16);
  EXPECT_NE(v.image, src);
  BITMAP bm{};
  GetObject(v.image, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 3 * 20 + 16);
  EXPECT_EQ(bm.bmHeight, 20);
  // Only the look shown is drawn.
  EXPECT_TRUE(v.upBuilt);
  EXPECT_FALSE(v.downBuilt);
  EXPECT_FALSE(v.disabledBuilt);
  // The source stays the caller's and is copied unchanged after the cells.
  EXPECT_EQ(GetObjectType(src), OBJ_BITMAP);
  EXPECT_EQ(pixelOf(v.image, 60 + 4, 4), kRed);
  EXPECT_EQ(pixelOf(v.image, 60 + 0, 0), kKey);

  const COLORREF face = GetSysColor(COLOR_BTNFACE), shadow = GetSysColor(COLOR_BTNSHADOW),
                 light = GetSysColor(COLOR_BTNHIGHLIGHT);
  // Up: raised bevel (1 highlight, 2 shadow), the picture centred, key transparent.
  EXPECT_EQ(pixelOf(v.image, 0, 0), light);
  EXPECT_EQ(pixelOf(v.image, 19, 19), shadow);
  EXPECT_EQ(pixelOf(v.image, 18, 10), shadow);
  EXPECT_EQ(pixelOf(v.image, 2, 10), face);   // key colour of the picture
  EXPECT_EQ(pixelOf(v.image, 5, 5), kRed);
  EXPECT_EQ(pixelOf(v.image, 10, 10), RGB(0, 0, 0));
  // It is what the window shows.
  UpdateWindow(b);
  EXPECT_EQ(PlatformScreenPixel(kParentX + 10 + 5, kParentY + 10 + 5), 0xFF0000u);

  // Down, drawn when first shown: sunken one-pixel bevel, picture moved one
  // pixel, black turned dark red, checkered background.
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  UpdateWindow(b);
  v = view(b);
  EXPECT_TRUE(v.downBuilt);
  EXPECT_EQ(pixelOf(v.image, 20, 0), shadow);
  EXPECT_EQ(pixelOf(v.image, 20 + 11, 11), RGB(128, 0, 0));
  EXPECT_EQ(pixelOf(v.image, 20 + 6, 6), kRed);
  const COLORREF c1 = pixelOf(v.image, 20 + 4, 3), c2 = pixelOf(v.image, 20 + 5, 3);
  EXPECT_NE(c1, c2);
  EXPECT_TRUE((c1 == face && c2 == light) || (c1 == light && c2 == face));
  EXPECT_EQ(PlatformScreenPixel(kParentX + 10 + 11, kParentY + 10 + 11), 0x800000u);
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(50, 50));   // released outside: no click

  // Disabled: embossed, no red left.
  EnableWindow(b, FALSE);
  UpdateWindow(b);
  v = view(b);
  EXPECT_TRUE(v.disabledBuilt);
  int red = 0;
  for (int y = 0; y < 20; ++y)
    for (int x = 40; x < 60; ++x) red += pixelOf(v.image, x, y) == kRed;
  EXPECT_EQ(red, 0);
  EXPECT_EQ(SendMessage(b, BBM_ISENABLED, 0, 0), 0);
  EnableWindow(b, TRUE);
  EXPECT_EQ(SendMessage(b, BBM_ISENABLED, 0, 0), -1);
  DeleteObject(src);
}

TEST_F(Button, ImagesAreCutFromTheSource) {
  struct Case {
    const char* what;
    int parts;
    WORD flags;
    COLORREF up, down, disabled;
  } cases[] = {
      {"up, down, disabled", 3, BBS_HASUP | BBS_HASDOWN | BBS_HASDISABLED, kRed, kGreen, kBlue},
      {"up and disabled", 2, BBS_HASUP | BBS_HASDISABLED, kRed, kRed, kGreen},
      {"up and down", 2, BBS_HASUP | BBS_HASDOWN, kRed, kGreen, 0xFFFFFFFF},
      {"disabled alone", 1, BBS_HASDISABLED, kRed, kRed, kRed},   // the one image serves
  };
  const COLORREF part[3] = {kRed, kGreen, kBlue};
  for (const Case& c : cases) {
    HBITMAP src = makeSource(16 * c.parts, 16, [&](int x, int) { return part[x / 16]; });
    // All cells at once; the down image and a given disabled image as they are.
    HWND b = button(0, src, c.flags | BBS_BUILDALL | BBS_DOWNASIS);
    BitmapButtonView v = view(b);
    EXPECT_TRUE(v.upBuilt && v.downBuilt && v.disabledBuilt) << c.what;
    EXPECT_EQ(pixelOf(v.image, 10, 10), c.up) << c.what;
    EXPECT_EQ(pixelOf(v.image, 20 + 11, 11), c.down) << c.what;
    if (c.disabled != 0xFFFFFFFF) {
      EXPECT_EQ(pixelOf(v.image, 40 + 10, 10), c.disabled) << c.what;
    }
    DestroyWindow(b);
    DeleteObject(src);
  }
}

TEST_F(Button, BitmapLoadedByNameAndBadOnes) {
  std::string page = btnt::packedDib(16, 16, [](int x, int y) { return x < 2 ? RGB(0, 0, 128) : picture(x, y); });
  std::string cut = page.substr(0, page.size() - 10);
  HINSTANCE mod = btnt::registerBitmaps("QLBTNTEST", {{"PAGE", page}, {"CUT", cut}});
  ASSERT_NE(mod, 0);
  auto make = [&](const char* text, DWORD style) {
    HWND h = track(CreateWindow(kButton, text, WS_CHILD | WS_VISIBLE | style, 10, 10, 20, 20, parent_, 3, mod,
                                nullptr));
    drain();
    return h;
  };
  // The text names the bitmap up to its '&'; the letter after it is the
  // mnemonic; style bits 0-2 pick the key colour.
  HWND b = make("Page&x", BBS_TEXTBITMAP | BBS_HASUP | 1);
  BitmapButtonView v = view(b);
  EXPECT_EQ(v.mnemonic, 'X');
  EXPECT_EQ(v.key, RGB(0x80, 0x80, 0x80));
  EXPECT_EQ(v.cxSource, 16);
  EXPECT_EQ(v.cxCell, 20);
  EXPECT_TRUE(v.upBuilt);
  EXPECT_EQ(pixelOf(v.image, 5, 5), kRed);
  DestroyWindow(b);
  // Key from the bitmap's pixel (0, 0).
  b = make("page", BBS_TEXTBITMAP);
  EXPECT_EQ(view(b).key, RGB(0, 0, 128));
  EXPECT_EQ(pixelOf(view(b).image, 2, 10), GetSysColor(COLOR_BTNFACE));
  DestroyWindow(b);

  // Missing and damaged bitmaps leave the button without image: it shows
  // only its face colour, and still works.
  EXPECT_EQ(LoadBitmap(mod, "CUT"), 0);
  for (const char* name : {"NOPE", "CUT", ""}) {
    b = make(name, BBS_TEXTBITMAP);
    ASSERT_NE(b, 0) << name;
    v = view(b);
    EXPECT_EQ(v.image, 0) << name;
    EXPECT_EQ(v.cxCell, 0) << name;
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    const COLORREF face = GetSysColor(COLOR_BTNFACE);
    EXPECT_EQ(PlatformScreenPixel(kParentX + 20, kParentY + 20),
              (DWORD{GetRValue(face)} << 16) | (DWORD{GetGValue(face)} << 8) | GetBValue(face))
        << name;
    btnt::log().clear();
    SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
    SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
    drain();
    EXPECT_EQ(codes(b), (std::vector<int>{BBN_PRESSED, BBN_RELEASED, BN_CLICKED})) << name;
    DestroyWindow(b);
  }
}

TEST_F(Button, EmptyClientAreaBuildsOnFirstSize) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src, 0, 0, 0);
  BitmapButtonView v = view(b);
  EXPECT_EQ(v.image, src);   // kept as the source
  EXPECT_EQ(v.cxCell, 0);
  EXPECT_EQ(v.cxSource, 16);
  SetWindowPos(b, 0, 0, 0, 24, 22, SWP_NOMOVE | SWP_NOZORDER);
  v = view(b);
  EXPECT_EQ(v.cxCell, 24);
  EXPECT_EQ(v.cyCell, 22);
  EXPECT_NE(v.image, src);
  EXPECT_TRUE(v.upBuilt);
  EXPECT_EQ(pixelOf(v.image, 4 + 3, 3 + 3), kRed);   // centred in the new size
  // The source the button held while it could build nothing was its own.
  EXPECT_EQ(GetObjectType(src), 0);
  // The same size again changes nothing.
  const HBITMAP composed = v.image;
  SendMessage(b, WM_SIZE, 0, MAKELONG(24, 22));
  EXPECT_EQ(view(b).image, composed);
  EXPECT_TRUE(view(b).upBuilt);
}

TEST_F(Button, MousePressDragAndRelease) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  struct Case {
    const char* what;
    std::string script;
    std::vector<int> want;
  } cases[] = {
      {"click", "move " + at(5, 5) + "\nwait 10\ndown\nwait 10\nup\n", {BBN_PRESSED, BBN_RELEASED, BN_CLICKED}},
      {"dragged out", "move " + at(5, 5) + "\nwait 10\ndown\nwait 10\nmove " + at(60, 5) + "\nwait 10\nup\n",
       {BBN_PRESSED, BBN_RELEASED}},
      {"out and back",
       "move " + at(5, 5) + "\nwait 10\ndown\nwait 10\nmove " + at(60, 5) + "\nwait 10\nmove " + at(6, 6) +
           "\nwait 10\nup\n",
       {BBN_PRESSED, BBN_RELEASED, BBN_PRESSED, BBN_RELEASED, BN_CLICKED}},
  };
  for (const Case& c : cases) {
    btnt::log().clear();
    run(c.script.c_str());
    EXPECT_EQ(codes(b), c.want) << c.what;
    EXPECT_EQ(GetCapture(), 0) << c.what;
    EXPECT_EQ(view(b).state & (ql::utl::kBtnPressed | ql::utl::kBtnHeld), 0) << c.what;
    run(("move " + at(150, 50) + "\nwait 1000\n").c_str());   // no double click with the next
  }
  // The control id travels in wParam; moves are reported too.
  btnt::log().clear();
  run(("move " + at(5, 5) + "\nwait 10\nmove " + at(6, 6) + "\nwait 10\n").c_str());
  auto moves = timesOf(b, BBN_MOUSEMOVE);
  EXPECT_EQ(moves.size(), 2u);
  for (const Rec& r : btnt::log()) {
    if (r.msg == WM_COMMAND) {
      EXPECT_EQ(r.wParam, 7);
    }
  }
  // A double click of the enabled button.
  btnt::log().clear();
  run(("dblclick " + at(5, 5) + "\n").c_str());
  auto all = codes(b);
  EXPECT_NE(std::find(all.begin(), all.end(), BN_DOUBLECLICKED), all.end());
  DeleteObject(src);
}

TEST_F(Button, CheckButtonToggles) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(BBS_CHECK, src);
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), -1);
  UpdateWindow(b);
  EXPECT_TRUE(view(b).downBuilt);   // a checked button shows its down look
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);
  drain();
  // Released only when it ends unchecked; no press is reported while checked.
  EXPECT_EQ(codes(b), (std::vector<int>{BBN_PRESSED, BN_CLICKED, BBN_RELEASED, BN_CLICKED}));
  // A push button has no check state.
  HWND p = button(0, src, 0, 20, 20, 40, 8);
  SendMessage(p, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(p, BM_GETCHECK, 0, 0), 0);
  DeleteObject(src);
}

TEST_F(Button, RadioButtonClearsItsGroup) {
  HBITMAP src = makeSource(16, 16, picture);
  // A new child goes first among its siblings: made from the last to the
  // first, the order is r1, r2, box, r3, other.
  HWND other = button(BBS_RADIO | WS_GROUP, src, 0, 20, 20, 150, 5);   // another group
  HWND r3 = button(BBS_RADIO, src, 0, 20, 20, 120, 4);
  HWND box = track(CreateWindow("BUTTON", "box", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, 70, 10, 40, 20, parent_, 3, 0,
                                nullptr));
  HWND r2 = button(BBS_RADIO, src, 0, 20, 20, 40, 2);
  HWND r1 = button(BBS_RADIO | WS_GROUP, src, 0, 20, 20, 10, 1);
  ASSERT_EQ(GetWindow(parent_, GW_CHILD), r1);
  SendMessage(box, BM_SETCHECK, 1, 0);
  SendMessage(other, BM_SETCHECK, 1, 0);
  SendMessage(r1, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), -1);
  // A click on r3 checks it and clears r1; the check box and the other
  // group keep their state.
  SendMessage(r3, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  SendMessage(r3, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), -1);
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), 0);
  EXPECT_NE(SendMessage(box, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), -1);
  SendMessage(r2, BM_SETCHECK, 1, 0);
  EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), 0);
  // An arrow key acts on a radio button.
  SetFocus(r1);
  btnt::log().clear();
  run("key RIGHT\n");
  EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), -1);
  EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(codes(r1), (std::vector<int>{BBN_PRESSED, BN_CLICKED}));
  DeleteObject(src);
}

TEST_F(Button, RepeatTicksWhileHeld) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  SendMessage(b, BBM_SETREPEAT, 0, MAKELONG(500, 100));
  run(("move " + at(5, 5) + "\nwait 10\ndown\nwait 850\nup\nwait 1000\n").c_str());
  auto pressed = timesOf(b, BBN_PRESSED), ticks = timesOf(b, BBN_REPEAT);
  ASSERT_EQ(pressed.size(), 1u);
  ASSERT_EQ(ticks.size(), 4u);   // 500, 600, 700, 800 after the press
  EXPECT_GE(ticks[0] - pressed[0], 500u);
  EXPECT_LT(ticks[0] - pressed[0], 520u);
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_GE(ticks[i] - ticks[i - 1], 100u);
    EXPECT_LT(ticks[i] - ticks[i - 1], 120u);
  }
  // Without a first delay the first tick comes with the press.
  SendMessage(b, BBM_SETREPEAT, 0, MAKELONG(0, 100));
  btnt::log().clear();
  run(("move " + at(5, 5) + "\nwait 10\ndown\nwait 250\nup\nwait 1000\n").c_str());
  EXPECT_EQ(codes(b), (std::vector<int>{BBN_PRESSED, BBN_REPEAT, BBN_REPEAT, BBN_REPEAT, BBN_RELEASED, BN_CLICKED}));
  // Only while pressed: none while the pointer is outside the held button.
  SendMessage(b, BBM_SETREPEAT, 1, MAKELONG(100, 100));
  btnt::log().clear();
  run(("move " + at(5, 5) + "\nwait 10\ndown\nwait 250\nmove " + at(60, 5) + "\nwait 300\nmove " + at(5, 5) +
       "\nwait 250\nup\n")
          .c_str());
  auto c = codes(b);
  SCOPED_TRACE(::testing::PrintToString(c));
  auto out = std::find(c.begin(), c.end(), BBN_RELEASED);
  ASSERT_NE(out, c.end());
  EXPECT_EQ(std::count(c.begin(), out, BBN_REPEAT), 2);
  auto back = std::find(out, c.end(), BBN_PRESSED);
  ASSERT_NE(back, c.end());
  EXPECT_EQ(std::count(out, back, BBN_REPEAT), 0);
  EXPECT_GE(std::count(back, c.end(), BBN_REPEAT), 2);
  DeleteObject(src);
}

TEST_F(Button, Keyboard) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  SetFocus(b);
  run("keydown SPACE\nwait 10\nkeyup SPACE\n");
  EXPECT_EQ(codes(b), (std::vector<int>{BBN_RELEASED, BN_CLICKED}));
  // A release without a press, other keys and a repeated key do nothing.
  btnt::log().clear();
  run("keyup SPACE\nkey A\nkey RETURN\n");
  SendMessage(b, WM_KEYDOWN, VK_SPACE, 0x40000001);
  EXPECT_EQ(view(b).state & ql::utl::kBtnPressed, 0);
  drain();
  EXPECT_TRUE(codes(b).empty());

  // The mnemonic key's release alone clicks, once.
  HWND m = track(CreateWindow(kButton, "Go&x", WS_CHILD | WS_VISIBLE | BBS_MNEMONIC, 40, 10, 20, 20, parent_, 9, 0,
                              nullptr));
  SetFocus(m);
  btnt::log().clear();
  run("key X\n");
  EXPECT_EQ(codes(m), (std::vector<int>{BBN_PRESSED, BBN_RELEASED, BN_CLICKED}));
  // A mnemonic taken from the control before it in the group.
  HWND n = track(CreateWindow(kButton, "", WS_CHILD | WS_VISIBLE | BBS_MNEMONIC | BBS_CLICKONLY, 110, 10, 20, 20,
                              parent_, 11, 0, nullptr));
  HWND label = track(CreateWindow("STATIC", "&Size", WS_CHILD | WS_VISIBLE | WS_GROUP, 70, 10, 30, 20, parent_, 10, 0,
                                  nullptr));   // made later: before the button among the children
  ASSERT_NE(label, 0);
  SetFocus(n);
  btnt::log().clear();
  run("key S\n");
  EXPECT_EQ(codes(n), (std::vector<int>{BN_CLICKED}));
  EXPECT_EQ(view(n).mnemonic, 'S');
  DeleteObject(src);
}

TEST_F(Button, NoFeedbackClicksOnEveryRelease) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(BBS_NOFEEDBACK, src);
  SetFocus(b);
  run(("move " + at(5, 5) + "\nwait 10\ndown\nwait 10\nup\nwait 10\nkey A\nkey SPACE\n").c_str());
  EXPECT_EQ(codes(b), (std::vector<int>{BN_CLICKED, BN_CLICKED, BN_CLICKED}));
  DeleteObject(src);
}

TEST_F(Button, HoverThroughTheTrackingService) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  HWND quiet = button(BBS_CLICKONLY, src, 0, 20, 20, 60, 8);
  run(("move " + at(5, 5) + "\nwait 10\n").c_str());
  EXPECT_EQ(ORVAMTRKISHOOKED(b), 0);
  EXPECT_EQ(codes(b, true), (std::vector<int>{BBN_MOUSEENTER, BBN_MOUSEMOVE}));
  btnt::log().clear();
  run(("move " + at(100, 50) + "\nwait 10\n").c_str());
  EXPECT_EQ(codes(b, true), (std::vector<int>{BBN_MOUSELEAVE}));
  EXPECT_EQ(ORVAMTRKISHOOKED(b), 1);   // the leave ends the registration

  // A click-only button never registers and reports only the click.
  btnt::log().clear();
  run(("click " + at(55, 5) + "\nwait 10\nmove " + at(100, 50) + "\nwait 10\n").c_str());
  EXPECT_EQ(ORVAMTRKISHOOKED(quiet), 1);
  EXPECT_EQ(codes(quiet, true), (std::vector<int>{BN_CLICKED}));

  // The leave message while the button is held reports nothing but still
  // ends the registration.
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  ASSERT_EQ(ORVAMTRKHOOK(b), 0);
  drain();
  btnt::log().clear();
  SendMessage(b, leave_, 0, 0);
  drain();
  EXPECT_TRUE(codes(b, true).empty());
  EXPECT_EQ(ORVAMTRKISHOOKED(b), 1);
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  // Destroying a registered button takes it out.
  ASSERT_EQ(ORVAMTRKHOOK(b), 0);
  DestroyWindow(b);
  EXPECT_EQ(ORVAMTRKISHOOKED(b), 1);
  DeleteObject(src);
}

TEST_F(Button, ColoursAndRebuilds) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  const COLORREF face = GetSysColor(COLOR_BTNFACE);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, BBM_GETCOLOR, 1, 0)), face);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, BBM_GETCOLOR, 2, 0)), GetSysColor(COLOR_BTNSHADOW));
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, BBM_GETCOLOR, 3, 0)), GetSysColor(COLOR_BTNHIGHLIGHT));
  EXPECT_EQ(SendMessage(b, BBM_GETCOLOR, 0, 0), -1);
  // Show the down look so that it is built, then a colour call rebuilds.
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  UpdateWindow(b);
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(50, 50));
  ASSERT_TRUE(view(b).downBuilt);
  EXPECT_EQ(SendMessage(b, BBM_SETCOLOR, 4, RGB(1, 2, 3)), -1);
  EXPECT_FALSE(view(b).downBuilt);   // rebuilt: only the current look drawn
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, BBM_GETCOLOR, 1, 0)), face);
  EXPECT_EQ(static_cast<COLORREF>(SendMessage(b, BBM_SETCOLOR, 1, RGB(0, 128, 0))), face);
  EXPECT_EQ(pixelOf(view(b).image, 2, 10), RGB(0, 128, 0));
  EXPECT_EQ(pixelOf(view(b).image, 5, 5), kRed);   // from the kept source copy
  // A new image through the message; a record without a bitmap changes nothing.
  HBITMAP blue = makeSource(16, 16, [](int, int) { return kBlue; });
  BMPBTNBITMAP none{0, 0, kKey};
  SendMessage(b, BBM_SETBITMAP, 1, PlatformLParamFromPtr(&none));
  EXPECT_EQ(pixelOf(view(b).image, 5, 5), kRed);
  BMPBTNBITMAP rec{blue, 0, kKey};
  SendMessage(b, BBM_SETBITMAP, 1, PlatformLParamFromPtr(&rec));
  EXPECT_EQ(pixelOf(view(b).image, 5, 5), kBlue);
  EXPECT_EQ(GetObjectType(blue), OBJ_BITMAP);   // still the caller's
  DeleteObject(blue);
  DeleteObject(src);
}

TEST_F(Button, DisabledWhileHeldLetsTheMouseGo) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  SendMessage(b, BBM_SETREPEAT, 0, MAKELONG(0, 100));
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  ASSERT_EQ(GetCapture(), b);
  EnableWindow(b, FALSE);
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  EXPECT_EQ(GetCapture(), 0);
  EXPECT_EQ(view(b).state & ql::utl::kBtnHeld, 0);
  drain();   // the tick of the press
  btnt::log().clear();
  run("wait 500\n");
  EXPECT_TRUE(timesOf(b, BBN_REPEAT).empty());   // the repeat stopped
  // A disabled button ignores presses.
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  EXPECT_EQ(GetCapture(), 0);
  DeleteObject(src);
}

}  // namespace

namespace {

TEST_F(Button, FocusLooksAndNoFocusStyle) {
  HBITMAP src = makeSource(16, 16, picture);
  HWND b = button(0, src);
  HWND quiet = button(BBS_NOFOCUS, src, 0, 20, 20, 40, 8);
  SetFocus(parent_);
  SendMessage(quiet, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  EXPECT_EQ(GetFocus(), parent_);   // pressed without taking the focus
  SendMessage(quiet, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  SendMessage(b, WM_LBUTTONDOWN, 0, MAKELONG(5, 5));
  SendMessage(b, WM_LBUTTONUP, 0, MAKELONG(5, 5));
  EXPECT_EQ(GetFocus(), b);
  EXPECT_NE(view(b).state & ql::utl::kBtnFocus, 0);
  // The focus rectangle: inset by 2, its right and bottom edges one pixel in
  // on the up look. It inverts pixels the cell holds on its top row.
  InvalidateRect(b, nullptr, FALSE);
  UpdateWindow(b);
  BitmapButtonView v = view(b);
  int changed = 0, outside = 0;
  for (int x = 0; x < 20; ++x) {
    const COLORREF cell = pixelOf(v.image, x, 2);
    const DWORD s = PlatformScreenPixel(kParentX + 10 + x, kParentY + 10 + 2);
    const DWORD want = (DWORD{GetRValue(cell)} << 16) | (DWORD{GetGValue(cell)} << 8) | GetBValue(cell);
    if (s != want) (x >= 2 && x < 17 ? changed : outside) += 1;
  }
  EXPECT_GT(changed, 0);
  EXPECT_EQ(outside, 0);
  SetFocus(parent_);
  EXPECT_EQ(view(b).state & ql::utl::kBtnFocus, 0);
  DeleteObject(src);
}

TEST_F(Button, NoRoomForTheRecordMeansNoWindow) {
  // The records live in the library's small heap: make buttons until one is
  // refused, then check that freeing one makes room again.
  std::vector<HWND> made;
  HWND refused = 0;
  for (int i = 0; i < 2000 && !refused; ++i) {
    HWND h = CreateWindow(kButton, "", WS_CHILD, 0, 0, 0, 0, parent_, 100, 0, nullptr);
    if (h) made.push_back(h);
    else refused = 1;
  }
  ASSERT_TRUE(refused) << "the library heap never filled";
  EXPECT_LT(made.size(), 200u);   // refused for the heap, not for a window limit
  ASSERT_FALSE(made.empty());
  DestroyWindow(made.back());
  made.pop_back();
  HWND again = CreateWindow(kButton, "", WS_CHILD, 0, 0, 0, 0, parent_, 100, 0, nullptr);
  EXPECT_NE(again, 0);
  if (again) made.push_back(again);
  for (HWND h : made) DestroyWindow(h);
}

}  // namespace

namespace {

std::vector<int> g_dialogCodes;

BOOL dialogProc(HWND, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_COMMAND) g_dialogCodes.push_back(static_cast<int>(wParam) * 100 + HIWORD(lParam));
  return msg == WM_INITDIALOG;
}

// A dialog template in the stored layout with controls of the button class.
std::vector<uint8_t> buttonDialog(const std::vector<std::pair<int, std::string>>& buttons, DWORD style) {
  std::vector<dlgt::Ctl> items;
  int x = 4;
  for (const auto& [id, text] : buttons) {
    items.push_back({x, 4, 20, 20, id, static_cast<DWORD>(WS_CHILD | WS_VISIBLE | WS_TABSTOP | style), kButton, text});
    x += 24;
  }
  return dlgt::makeTemplate(WS_POPUP | WS_VISIBLE, 0, 0, 120, 40, "Header/Footer", items);
}

TEST_F(Button, ButtonsOfADialogTemplateLoadTheirBitmaps) {
  std::string pic = btnt::packedDib(16, 16, picture);
  HINSTANCE mod = btnt::registerBitmaps("QLBTNDLG", {{"PAGE", pic}, {"TIME", pic}});
  ASSERT_NE(mod, 0);
  // Click-only, mnemonic, named bitmap, one image; "date" has no bitmap.
  const std::vector<uint8_t> t = buttonDialog({{301, "page"}, {302, "time"}, {303, "date"}}, 0x2818);
  g_dialogCodes.clear();
  HWND dlg = track(CreateDialogIndirect(mod, t.data(), 0, dialogProc));
  ASSERT_NE(dlg, 0);
  drain();
  HWND page = GetDlgItem(dlg, 301), date = GetDlgItem(dlg, 303);
  ASSERT_NE(page, 0);
  BitmapButtonView v = view(page);
  EXPECT_GT(v.cxCell, 0);
  EXPECT_EQ(v.cxSource, 16);
  EXPECT_EQ(v.imageFlags & BBS_HASUP, BBS_HASUP);
  EXPECT_EQ(view(date).image, 0);
  RECT r;
  GetWindowRect(page, &r);
  const std::string at = std::to_string(r.left + 3) + " " + std::to_string(r.top + 3);
  run(("move " + at + "\nwait 10\nclick " + at + "\nwait 10\n").c_str());
  EXPECT_EQ(g_dialogCodes, (std::vector<int>{301 * 100 + BN_CLICKED}));
  EXPECT_EQ(ORVAMTRKISHOOKED(page), 1);   // click-only: no hover tracking
}

}  // namespace
