// The menu loop driven from the input script: mnemonics, arrows, Enter and
// Escape, clicks and drags, WM_MENUCHAR and WM_INITMENUPOPUP answers, the
// system menu, TrackPopupMenu, and accelerator tables.
#include <string>
#include <vector>

#include "menu_test_ids.h"
#include "user_test_util.h"

using namespace uut;
using namespace menuids;

namespace {

DWORD pixelOf(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

class MenuLoop : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    w_ = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 400, 300, 0, 0,
              [this](HWND h, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) { return handle(h, m, wp, lp, r); });
    ASSERT_TRUE(w_);
    bar_ = LoadMenu(self(), "MAINMENU");
    ASSERT_TRUE(SetMenu(w_, bar_));
    file_ = GetSubMenu(bar_, 0);
    edit_ = GetSubMenu(bar_, 1);
    drain();
    SetFocus(w_);
    POINT o{0, 0};
    ClientToScreen(w_, &o);
    barLeft_ = o.x;
    barTop_ = o.y - GetSystemMetrics(SM_CYMENU);
    log().clear();
  }

  virtual bool handle(HWND, UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
    if (onMessage) return onMessage(m, wp, lp, r);
    return false;
  }

  void run(const std::string& script, HACCEL accel = 0) { UserTest::run(script, w_, accel); }

  std::vector<UINT> commands(UINT msg = WM_COMMAND) {
    std::vector<UINT> v;
    for (const Rec& r : recsOf(w_, msg)) v.push_back(r.wParam);
    return v;
  }

  // The first pop-up item's top-left corner on the screen: pop-ups of the bar
  // open under the item, with a one-pixel border.
  int popupItemY(int index) const { return barTop_ + GetSystemMetrics(SM_CYMENU) + 1 + index * GetSystemMetrics(SM_CYMENU); }

  std::function<bool(UINT, WPARAM, LPARAM, LRESULT*)> onMessage;
  HWND w_ = 0;
  HMENU bar_ = 0, file_ = 0, edit_ = 0;
  int barLeft_ = 0, barTop_ = 0;
};

TEST_F(MenuLoop, MnemonicChoosesTheCommandAfterTheInitMessages) {
  run("keydown ALT\nkey F\nkeyup ALT\nkey O\n");
  EXPECT_EQ(commands(), std::vector<UINT>{kOpen});
  auto cmd = recsOf(w_, WM_COMMAND);
  ASSERT_EQ(cmd.size(), 1u);
  EXPECT_EQ(cmd[0].lParam, 0);   // from a menu, not a control or an accelerator
  auto msgs = messagesOf(w_);
  long init = indexOf(msgs, WM_INITMENU), popup = indexOf(msgs, WM_INITMENUPOPUP), command = indexOf(msgs, WM_COMMAND);
  ASSERT_GE(init, 0);
  EXPECT_LT(init, popup);
  EXPECT_LT(popup, command);
  EXPECT_EQ(recsOf(w_, WM_INITMENU)[0].wParam, bar_);
  auto ip = recsOf(w_, WM_INITMENUPOPUP);
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(ip[0].wParam, file_);
  EXPECT_EQ(ip[0].lParam, MAKELONG(0, 0));   // position 0, not the system menu
  // Selections: the File title, then its items; the menu closes with 0xFFFF.
  auto sel = recsOf(w_, WM_MENUSELECT);
  ASSERT_GE(sel.size(), 3u);
  EXPECT_EQ(sel[0].wParam, file_);
  EXPECT_EQ(LOWORD(sel[0].lParam) & (MF_POPUP | MF_HILITE), static_cast<UINT>(MF_POPUP | MF_HILITE));
  EXPECT_EQ(HIWORD(sel[0].lParam), bar_);
  bool sawOpen = false;
  for (const Rec& r : sel)
    if (r.wParam == kOpen && HIWORD(r.lParam) == file_) sawOpen = true;
  EXPECT_TRUE(sawOpen);
  EXPECT_EQ(sel.back().wParam, 0);
  EXPECT_EQ(sel.back().lParam, static_cast<LPARAM>(MAKELONG(0xFFFF, 0)));
  EXPECT_EQ(FindWindow("QlMenuPopup", nullptr), 0);   // no pop-up left behind
  EXPECT_EQ(GetActiveWindow(), w_);
  EXPECT_EQ(GetCapture(), 0);
}

TEST_F(MenuLoop, KeyboardScripts) {
  struct Case {
    const char* name;
    const char* script;
    std::vector<UINT> want;
  } cases[] = {
      {"alt, right, down twice, enter", "key ALT\nkey RIGHT\nkey DOWN\nkey DOWN\nkey RETURN\n", {kCut}},
      {"grayed item by mnemonic", "keydown ALT\nkey E\nkeyup ALT\nkey U\nkey ESCAPE\nkey ESCAPE\n", {}},
      {"nested pop-up", "keydown ALT\nkey F\nkeyup ALT\nkey R\nkey 1\n", {kRecent1}},
      {"grayed nested item, script ends", "keydown ALT\nkey F\nkeyup ALT\nkey R\nkey 2\n", {}},
      {"up wraps to the last item", "keydown ALT\nkey F\nkeyup ALT\nkey UP\nkey RETURN\n", {kExit}},
      {"right walks the bar", "keydown ALT\nkey F\nkeyup ALT\nkey RIGHT\nkey RIGHT\nkey RETURN\n", {kHelp}},
      {"left walks back", "keydown ALT\nkey E\nkeyup ALT\nkey LEFT\nkey DOWN\nkey RETURN\n", {kOpen}},
      {"F10 then enter twice", "key F10\nkey RETURN\nkey RETURN\n", {kNew}},
      {"command on the bar", "keydown ALT\nkey H\nkeyup ALT\n", {kHelp}},
      {"mnemonic inside the text", "keydown ALT\nkey F\nkeyup ALT\nkey X\n", {kExit}},
      {"escape twice", "keydown ALT\nkey F\nkeyup ALT\nkey ESCAPE\nkey ESCAPE\nkey O\n", {}},
      {"escape once keeps the bar", "keydown ALT\nkey F\nkeyup ALT\nkey ESCAPE\nkey DOWN\nkey RETURN\n", {kNew}},
      {"alt again closes", "keydown ALT\nkey F\nkeyup ALT\nkey ALT\nkey O\n", {}},
      {"no such mnemonic on the bar", "keydown ALT\nkey Q\nkeyup ALT\nkey O\n", {}},
  };
  for (const Case& c : cases) {
    log().clear();
    run(c.script);
    EXPECT_EQ(commands(), c.want) << c.name;
    auto sel = recsOf(w_, WM_MENUSELECT);
    if (!sel.empty()) {
      EXPECT_EQ(sel.back().lParam, static_cast<LPARAM>(MAKELONG(0xFFFF, 0))) << c.name;
    }
    EXPECT_EQ(FindWindow("QlMenuPopup", nullptr), 0) << c.name;
    ASSERT_TRUE(IsWindow(w_)) << c.name;
  }
}

TEST_F(MenuLoop, MenuCharAnswersChooseOrClose) {
  struct Case {
    LRESULT answer;
    std::vector<UINT> want;
  } cases[] = {{MAKELONG(1, MNC_EXECUTE), {kOpen}}, {MAKELONG(0, MNC_CLOSE), {}}, {0, {}}};
  for (const Case& c : cases) {
    log().clear();
    std::vector<Rec> asked;
    onMessage = [&](UINT m, WPARAM wp, LPARAM lp, LRESULT* r) {
      if (m != WM_MENUCHAR) return false;
      asked.push_back(Rec{w_, m, wp, lp});
      *r = c.answer;
      return true;
    };
    DWORD beeps = PlatformBeepCount();
    run("keydown ALT\nkey F\nkeyup ALT\nkey Q\nkey ESCAPE\nkey ESCAPE\n");
    EXPECT_EQ(commands(), c.want);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].wParam, 'q');
    EXPECT_EQ(LOWORD(asked[0].lParam) & MF_POPUP, static_cast<UINT>(MF_POPUP));
    EXPECT_EQ(HIWORD(asked[0].lParam), file_);
    EXPECT_EQ(PlatformBeepCount() - beeps, c.answer == 0 ? 1u : 0u);
  }
}

TEST_F(MenuLoop, InitMenuPopupMayChangeItemsBeforeTheyShow) {
  onMessage = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m == WM_INITMENUPOPUP && wp == edit_) EnableMenuItem(edit_, kUndo, MF_ENABLED);
    return false;
  };
  run("keydown ALT\nkey E\nkeyup ALT\nkey U\n");
  EXPECT_EQ(commands(), std::vector<UINT>{kUndo});
}

TEST_F(MenuLoop, ClicksAndDrags) {
  int fileX = barLeft_ + 5, fileY = barTop_ + 5;
  int openX = barLeft_ + 30, openY = popupItemY(1) + 9;
  struct Case {
    const char* name;
    std::string script;
    std::vector<UINT> want;
  } cases[] = {
      {"click title, click item",
       "click " + std::to_string(fileX) + " " + std::to_string(fileY) + "\nclick " + std::to_string(openX) + " " +
           std::to_string(openY) + "\n",
       {kOpen}},
      {"press on the title, release on the item",
       "move " + std::to_string(fileX) + " " + std::to_string(fileY) + "\ndown\nmove " + std::to_string(openX) + " " +
           std::to_string(openY) + "\nup\n",
       {kOpen}},
      {"click outside dismisses",
       "click " + std::to_string(fileX) + " " + std::to_string(fileY) + "\nclick 600 450\nkey O\n", {}},
      {"click on the separator does nothing",
       "click " + std::to_string(fileX) + " " + std::to_string(fileY) + "\nclick " + std::to_string(openX) + " " +
           std::to_string(popupItemY(2) + 3) + "\nkey ESCAPE\nkey ESCAPE\n",
       {}},
  };
  for (const Case& c : cases) {
    log().clear();
    run(c.script);
    EXPECT_EQ(commands(), c.want) << c.name;
    EXPECT_EQ(FindWindow("QlMenuPopup", nullptr), 0) << c.name;
  }
}

TEST_F(MenuLoop, OpenMenuIsDrawnWithoutTakingActivation) {
  std::vector<DWORD> seen;
  bool checked = false;
  onMessage = [&](UINT m, WPARAM wp, LPARAM, LRESULT*) {
    if (m != WM_ENTERIDLE || checked) return false;
    checked = true;
    EXPECT_EQ(wp, MSGF_MENU);
    EXPECT_EQ(GetActiveWindow(), w_);
    HWND pop = FindWindow("QlMenuPopup", nullptr);
    EXPECT_TRUE(pop);
    RECT r;
    GetWindowRect(pop, &r);
    EXPECT_EQ(r.left, barLeft_);
    EXPECT_EQ(r.top, barTop_ + GetSystemMetrics(SM_CYMENU));
    seen.push_back(PlatformScreenPixel(barLeft_ + 2, barTop_ + 3));        // the File title
    seen.push_back(PlatformScreenPixel(barLeft_ + 3, popupItemY(0) + 3));  // New, selected
    seen.push_back(PlatformScreenPixel(barLeft_ + 3, popupItemY(1) + 3));  // Open
    return false;
  };
  run("keydown ALT\nkey F\nkeyup ALT\nwait 50\nkey ESCAPE\nkey ESCAPE\n");
  ASSERT_TRUE(checked);
  std::vector<DWORD> want{pixelOf(GetSysColor(COLOR_HIGHLIGHT)), pixelOf(GetSysColor(COLOR_HIGHLIGHT)),
                          pixelOf(GetSysColor(COLOR_MENU))};
  EXPECT_EQ(seen, want);
  // Closed again: the title is back to the menu colour, and repairing the
  // place where the pop-up was leaves the frame and the bar as they were.
  drain();
  EXPECT_EQ(PlatformScreenPixel(barLeft_ + 200, barTop_ + 5), pixelOf(GetSysColor(COLOR_MENU)));
  EXPECT_EQ(PlatformScreenPixel(barLeft_ + 2, barTop_ + 3), pixelOf(GetSysColor(COLOR_MENU)));
}

TEST_F(MenuLoop, SystemMenuFromAltSpaceSendsTheSystemCommand) {
  run("keydown ALT\nkey SPACE\nkeyup ALT\nkey C\n");
  auto ip = recsOf(w_, WM_INITMENUPOPUP);
  ASSERT_EQ(ip.size(), 1u);
  EXPECT_EQ(HIWORD(ip[0].lParam), 1);   // the system menu
  EXPECT_EQ(commands(WM_SYSCOMMAND).back(), static_cast<UINT>(SC_CLOSE));
  EXPECT_TRUE(commands().empty());
  EXPECT_FALSE(IsWindow(w_));   // the default handling closed it
}

TEST_F(MenuLoop, SystemMenuGreysWhatDoesNotApply) {
  ShowWindow(w_, SW_SHOWMAXIMIZED);
  drain();
  SetFocus(w_);
  log().clear();
  UINT restore = 0, maximise = 0;
  onMessage = [&](UINT m, WPARAM wp, LPARAM lp, LRESULT*) {
    if (m == WM_INITMENUPOPUP && HIWORD(lp)) {
      restore = GetMenuState(wp, SC_RESTORE, MF_BYCOMMAND);
      maximise = GetMenuState(wp, SC_MAXIMIZE, MF_BYCOMMAND);
    }
    return false;
  };
  run("keydown ALT\nkey SPACE\nkeyup ALT\nkey X\nkey ESCAPE\nkey ESCAPE\n");
  EXPECT_EQ(restore & MF_GRAYED, 0u);
  EXPECT_EQ(maximise & MF_GRAYED, static_cast<UINT>(MF_GRAYED));
  EXPECT_TRUE(commands(WM_SYSCOMMAND).empty() ||
              commands(WM_SYSCOMMAND).back() != static_cast<UINT>(SC_MAXIMIZE));   // grayed: not chosen
}

TEST_F(MenuLoop, TrackPopupMenuPlacesChoosesAndNeverHangs) {
  HMENU pop = CreatePopupMenu();
  AppendMenu(pop, MF_STRING, 11, "&Alpha");
  AppendMenu(pop, MF_STRING, 12, "&Beta");
  int line = GetSystemMetrics(SM_CYMENU);
  // Right-aligned at x: the pop-up ends there.
  RECT placed{};
  onMessage = [&](UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_ENTERIDLE) GetWindowRect(FindWindow("QlMenuPopup", nullptr), &placed);
    return false;
  };
  char err[64];
  ASSERT_TRUE(PlatformLoadInputScript(("wait 10\nclick 280 " + std::to_string(100 + 1 + line + 5) + "\n").c_str(), err,
                                      sizeof err));
  EXPECT_TRUE(TrackPopupMenu(pop, TPM_RIGHTALIGN, 300, 100, 0, w_, nullptr));
  drain();
  EXPECT_EQ(placed.right, 300);
  EXPECT_EQ(placed.top, 100);
  EXPECT_EQ(commands(), std::vector<UINT>{12});
  EXPECT_EQ(recsOf(w_, WM_INITMENUPOPUP).size(), 1u);
  // Nothing more will come: the menu is dismissed instead of waiting forever.
  log().clear();
  onMessage = nullptr;
  ASSERT_TRUE(PlatformLoadInputScript("", err, sizeof err));
  EXPECT_TRUE(TrackPopupMenu(pop, 0, 100, 100, 0, w_, nullptr));
  drain();
  EXPECT_TRUE(commands().empty());
  EXPECT_EQ(FindWindow("QlMenuPopup", nullptr), 0);
  EXPECT_FALSE(TrackPopupMenu(0x0F0F, 0, 0, 0, 0, w_, nullptr));
  DestroyMenu(pop);
}

TEST_F(MenuLoop, AcceleratorsSendCommandsForTheirKeys) {
  HACCEL keys = LoadAccelerators(self(), "KEYS");
  ASSERT_TRUE(keys);
  struct Case {
    const char* name;
    const char* script;
    std::vector<UINT> want;
  } cases[] = {
      {"ctrl+N", "keydown CONTROL\nkey N\nkeyup CONTROL\n", {kNew}},
      {"N alone", "key N\n", {}},
      {"ctrl+shift+N", "keydown CONTROL\nkeydown SHIFT\nkey N\nkeyup SHIFT\nkeyup CONTROL\n", {}},
      {"F1", "key F1\n", {kHelp}},
      {"shift+delete", "keydown SHIFT\nkey DELETE\nkeyup SHIFT\n", {kCut}},
      {"delete alone", "key DELETE\n", {}},
      {"alt+x as a character", "keydown ALT\nkey X\nkeyup ALT\n", {kCut}},
      {"x without alt", "key X\n", {}},
      {"ctrl+Z for a grayed item", "keydown CONTROL\nkey Z\nkeyup CONTROL\n", {}},
  };
  for (const Case& c : cases) {
    log().clear();
    run(c.script, keys);
    EXPECT_EQ(commands(), c.want) << c.name;
    for (const Rec& r : recsOf(w_, WM_COMMAND)) EXPECT_EQ(HIWORD(r.lParam), 1) << c.name;   // from an accelerator
    if (!c.want.empty()) {
      EXPECT_FALSE(recsOf(w_, WM_INITMENU).empty()) << c.name;
    }
  }
  // Once the item is enabled, its accelerator works.
  EnableMenuItem(bar_, kUndo, MF_ENABLED);
  log().clear();
  run("keydown CONTROL\nkey Z\nkeyup CONTROL\n", keys);
  EXPECT_EQ(commands(), std::vector<UINT>{kUndo});
  FreeResource(keys);
}

TEST_F(MenuLoop, AcceleratorTablesAreReadWithinTheirBytes) {
  // One entry without the last-entry mark and two stray bytes: reading stops
  // at the end of the block; a later key is never taken from past it.
  const BYTE bytes[] = {FVIRTKEY, VK_F5, 0, 0x34, 0x12, FVIRTKEY, VK_F6};
  HACCEL t = PlatformCreateAccelerators(bytes, sizeof bytes);
  ASSERT_TRUE(t);
  run("key F5\nkey F6\n", t);
  EXPECT_EQ(commands(), std::vector<UINT>{0x1234});
  FreeResource(t);
  EXPECT_EQ(PlatformCreateAccelerators(bytes, 4), 0);
  MSG m{w_, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
  EXPECT_EQ(TranslateAccelerator(w_, 0, &m), 0);
}

}  // namespace
