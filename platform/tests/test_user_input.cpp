// Input through the headless script: clicks and double clicks, typed text,
// focus, capture, activation, key state, hooks, the caret, bad scripts.
#include <string>

#include "user_test_util.h"

using namespace uut;

namespace {
// Scripted mouse and key input is played into test windows, and the checks read back the messages
// those windows received. The usual path is to make windows, drain the queue, clear the log, run a
// script and pick records by window and message with recsOf. Draining and clearing come first
// because creating and activating a window can leave messages that would upset the counts. Where
// the moment a message is taken matters, a test loads the script itself and pulls messages one by
// one. The last two tests check the clipboard, system colours and beeps by direct calls.
class Input : public UserTest {};

TEST_F(Input, ClicksReachTheWindowUnderThePointerInClientCoordinates) {
  HWND plain = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  HWND dbl = make(WS_POPUP | WS_VISIBLE, 300, 100, 100, 100, 0, 0, nullptr, kDblClass);
  drain();
  log().clear();
  run("click 110 120\nwait 100\ndblclick 320 130\nwait 100\ndblclick 150 150\n");
  auto p = messagesOf(plain), d = messagesOf(dbl);
  auto downs = recsOf(plain, WM_LBUTTONDOWN);
  // One press comes from the click and two from the double click at 150, 150. The first press lies
  // at 110 - 100 = 10 and 120 - 100 = 20 in client coordinates.
  ASSERT_EQ(downs.size(), 3u);   // no double clicks without CS_DBLCLKS
  EXPECT_EQ(LOWORD(downs[0].lParam), 10);
  EXPECT_EQ(HIWORD(downs[0].lParam), 20);
  EXPECT_EQ(downs[0].wParam, MK_LBUTTON);
  EXPECT_EQ(recsOf(plain, WM_LBUTTONDBLCLK).size(), 0u);
  // With CS_DBLCLKS the first press arrives as an ordinary one and the second as the double click.
  EXPECT_EQ(recsOf(dbl, WM_LBUTTONDOWN).size(), 1u);
  ASSERT_EQ(recsOf(dbl, WM_LBUTTONDBLCLK).size(), 1u);
  EXPECT_EQ(LOWORD(recsOf(dbl, WM_LBUTTONDBLCLK)[0].lParam), 20);
  EXPECT_GE(indexOf(d, WM_SETCURSOR), 0);
  EXPECT_EQ(recsOf(dbl, WM_MOUSEACTIVATE).size(), 1u);   // clicking activated it
  EXPECT_EQ(GetActiveWindow(), plain);                    // and then the last click
}

TEST_F(Input, TypedTextBecomesKeysAndCharactersForTheFocusWindow) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  SetFocus(w);
  EXPECT_EQ(GetFocus(), w);
  log().clear();
  run("text \"Hi, \xC3\xA9!\"\nkey RETURN\n");
  std::string typed;
  for (const Rec& r : recsOf(w, WM_CHAR)) typed += static_cast<char>(r.wParam);
  EXPECT_EQ(typed, "Hi, \xE9!\r");   // the e-acute in Windows-1252
  auto downs = recsOf(w, WM_KEYDOWN);
  ASSERT_FALSE(downs.empty());
  // The capital H needs Shift, which therefore goes down before the letter.
  EXPECT_EQ(downs[0].wParam, VK_SHIFT);
  EXPECT_EQ(downs[1].wParam, 'H');
  EXPECT_EQ((downs[1].lParam >> 16) & 0xFF, MapVirtualKey('H', 0));
  auto ups = recsOf(w, WM_KEYUP);
  ASSERT_FALSE(ups.empty());
  EXPECT_TRUE(static_cast<DWORD>(ups[0].lParam) & 0x80000000u);
  EXPECT_GE(GetKeyState(VK_SHIFT), 0);   // released again
}

TEST_F(Input, KeyStateFollowsTheMessagesTaken) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, 50, 50);
  drain();
  SetFocus(w);
  char err[64];
  // run is not used here, since the test must look between two messages: GetAsyncKeyState changes
  // when an event arrives, GetKeyState when its message is taken.
  ASSERT_TRUE(PlatformLoadInputScript("keydown CONTROL\nkeydown A\n", err, sizeof err));
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.wParam, VK_CONTROL);
  EXPECT_LT(GetAsyncKeyState('A'), 0);   // the event arrived
  EXPECT_GE(GetKeyState('A'), 0);        // but its message is not taken yet
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_LT(GetKeyState('A'), 0);
  // Posts the WM_CHAR taken next; with Control down, A gives 65 - 64 = 1.
  TranslateMessage(&m);
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_CHAR));
  EXPECT_EQ(m.wParam, 1);   // control-A
  ASSERT_TRUE(PlatformLoadInputScript("keyup A\nkeyup CONTROL\n", err, sizeof err));
  drain();
  EXPECT_GE(GetKeyState(VK_CONTROL), 0);
}

TEST_F(Input, VkKeyScanAndTranslationAgree) {
  struct Case {
    char ch;
    // The low byte is the virtual key and the high byte the shift state: 0x100 for Shift, 0x200
    // for Control. So 0x1BF is Shift with key 0xBF.
    UINT scan;
  } cases[] = {{'a', 'A'}, {'A', 0x100 | 'A'}, {'7', '7'}, {'&', 0x100 | '7'}, {' ', VK_SPACE},
               {';', 0xBA}, {'?', 0x1BF}, {'\r', VK_RETURN}, {'\x01', 0x200 | 'A'}};
  for (const Case& c : cases) EXPECT_EQ(VkKeyScan(static_cast<BYTE>(c.ch)), c.scan) << c.ch;
  EXPECT_EQ(VkKeyScan(0xE9), 0xFFFFu);
  // Mode 0 goes from virtual key to scan code and mode 1 back, so the pair must return Q.
  EXPECT_EQ(MapVirtualKey(MapVirtualKey('Q', 0), 1), static_cast<UINT>('Q'));
}

TEST_F(Input, CaptureTakesTheMouseEvenOutsideTheWindow) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND b = make(WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
  drain();
  SetCapture(a);
  log().clear();
  run("move 250 260\n");
  auto moves = recsOf(a, WM_MOUSEMOVE);
  ASSERT_EQ(moves.size(), 1u);
  // Coordinates stay relative to a, whose corner is 0, 0, so x may exceed its width of 100.
  EXPECT_EQ(LOWORD(moves[0].lParam), 250);
  EXPECT_TRUE(recsOf(b, WM_MOUSEMOVE).empty());
  ReleaseCapture();
  EXPECT_EQ(GetCapture(), 0);
  run("move 251 260\n");
  EXPECT_EQ(recsOf(b, WM_MOUSEMOVE).size(), 1u);
}

// A system-modal window takes all input while it lives: clicks elsewhere
// are dropped, keys go to it; once destroyed, input flows as before.
TEST_F(Input, ASystemModalWindowTakesAllInputUntilItIsGone) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND m = make(WS_POPUP | WS_VISIBLE, 200, 200, 100, 100);
  drain();
  // a holds the focus first, so the typed x reaching m shows that the modal window overrides it.
  SetFocus(a);
  EXPECT_EQ(SetSysModalWindow(m), 0);
  EXPECT_EQ(GetSysModalWindow(), m);
  log().clear();
  run("click 10 10\nclick 210 210\ntext \"x\"\n");
  EXPECT_TRUE(recsOf(a, WM_LBUTTONDOWN).empty());
  EXPECT_TRUE(recsOf(a, WM_CHAR).empty());
  EXPECT_EQ(recsOf(m, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(recsOf(m, WM_CHAR).size(), 1u);
  DestroyWindow(m);
  EXPECT_EQ(GetSysModalWindow(), 0);
  log().clear();
  run("click 10 10\n");
  EXPECT_EQ(recsOf(a, WM_LBUTTONDOWN).size(), 1u);
}

// A quit in the script comes after the input before it, even when all of
// it arrives at once (a slow program): the click is still delivered.
TEST_F(Input, AQuitComesAfterTheInputBeforeIt) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  drain();
  log().clear();
  run("click 10 10\ntext \"ab\"\nquit\n");
  EXPECT_EQ(recsOf(a, WM_LBUTTONDOWN).size(), 1u);
  EXPECT_EQ(recsOf(a, WM_LBUTTONUP).size(), 1u);
}

TEST_F(Input, FocusMovesWithKillAndSetMessagesAndSkipsDisabledWindows) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 100, 100);
  HWND c1 = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, top, 1);
  HWND c2 = make(WS_CHILD | WS_VISIBLE | WS_DISABLED, 20, 0, 10, 10, top, 2);
  drain();
  SetFocus(c1);
  log().clear();
  EXPECT_EQ(SetFocus(top), c1);
  ASSERT_EQ(recsOf(c1, WM_KILLFOCUS).size(), 1u);
  // wParam names the other side: the window gaining focus here, the one losing it in WM_SETFOCUS.
  EXPECT_EQ(recsOf(c1, WM_KILLFOCUS)[0].wParam, top);
  ASSERT_EQ(recsOf(top, WM_SETFOCUS).size(), 1u);
  EXPECT_EQ(recsOf(top, WM_SETFOCUS)[0].wParam, c1);
  // A disabled window is refused with 0 and the focus stays put; destroying the focus window later
  // leaves no focus instead of passing it to the parent.
  EXPECT_EQ(SetFocus(c2), 0);
  EXPECT_EQ(GetFocus(), top);
  SetFocus(c1);
  DestroyWindow(c1);
  EXPECT_EQ(GetFocus(), 0);
}

HWND g_hookSaw;
// A nonzero return swallows the key. vk is a virtual key, so small and capital letters match
// alike, and a negative code is passed over as the hook rules demand.
LRESULT eatQ(int code, WPARAM vk, LPARAM) { return code >= 0 && vk == 'Q' ? 1 : 0; }
// The structure's address travels packed in l and is turned back before use. Returning 0 lets the
// click go on to the window.
LRESULT seeMouse(int code, WPARAM msg, LPARAM l) {
  auto* mh = static_cast<MOUSEHOOKSTRUCT*>(PlatformPtrFromLParam(l));
  if (code >= 0 && msg == WM_LBUTTONDOWN && mh) g_hookSaw = mh->hwnd;
  return 0;
}

TEST_F(Input, HooksSeeInputFirstAndMaySwallowIt) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  SetFocus(w);
  hook(WH_KEYBOARD, eatQ);
  hook(WH_MOUSE, seeMouse);
  g_hookSaw = 0;
  log().clear();
  run("text \"qwq\"\nclick 150 150\n");
  std::string typed;
  for (const Rec& r : recsOf(w, WM_CHAR)) typed += static_cast<char>(r.wParam);
  EXPECT_EQ(typed, "w");
  EXPECT_EQ(g_hookSaw, w);
  EXPECT_EQ(recsOf(w, WM_LBUTTONDOWN).size(), 1u);
}

TEST_F(Input, CursorFollowsTheClassAndTheFrame) {
  WNDCLASS wc{};
  wc.lpfnWndProc = recordingProc;
  wc.hCursor = LoadCursor(0, IDC_IBEAM);
  wc.lpszClassName = "QlTestIBeam";
  RegisterClass(&wc);
  HWND w = make(WS_POPUP | WS_THICKFRAME | WS_VISIBLE, 100, 100, 100, 100, 0, 0, nullptr, "QlTestIBeam");
  drain();
  run("move 150 150\n");
  EXPECT_EQ(PlatformCursorId(GetCursor()), 32513u);
  // x = 101 is one pixel inside the left edge at 100 and so on the sizing frame.
  run("move 101 150\n");
  EXPECT_EQ(PlatformCursorId(GetCursor()), 32644u);   // west-east sizing arrow
  EXPECT_EQ(LoadCursor(0, MAKEINTRESOURCE(12345)), 0);
  (void)w;
}

TEST_F(Input, TheCaretBlinksOnTheClock) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  // Screen 110 is the window's corner at 100 plus the caret position of 10.
  DWORD before = PlatformScreenPixel(110, 110);
  CreateCaret(w, 0, 2, 12);
  SetCaretPos(10, 10);
  EXPECT_EQ(PlatformScreenPixel(110, 110), before);   // created hidden
  ShowCaret(w);
  // The caret inverts what lies under it, so a second inversion restores the pixel exactly.
  EXPECT_EQ(PlatformScreenPixel(110, 110), before ^ 0x00FFFFFFu);
  // Blinking depends on this test clock; PeekMessage gives the due blink its turn, and PM_NOREMOVE
  // leaves the queue as it is.
  now() += GetCaretBlinkTime();
  MSG m;
  PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(PlatformScreenPixel(110, 110), before);
  now() += GetCaretBlinkTime();
  PeekMessage(&m, 0, 0, 0, PM_NOREMOVE);
  EXPECT_EQ(PlatformScreenPixel(110, 110), before ^ 0x00FFFFFFu);
  HideCaret(w);
  EXPECT_EQ(PlatformScreenPixel(110, 110), before);
  DestroyCaret();
}

TEST_F(Input, BadScriptsAreRefusedWithTheLine) {
  struct Case {
    const char* script;
    const char* error;
  } cases[] = {{"jump 1 2\n", "line 1: unknown command 'jump'"},
               {"move 1\n", "line 1: move takes X Y inside the screen"},
               {"wait 5\nclick 9999 1\n", "line 2: click takes X Y inside the screen"},
               {"key NOSUCHKEY\n", "line 1: unknown key"},
               {"text \"open\n", "line 1: unterminated string"},
               {"wait -3\n", "line 1: wait takes a time in ms (0-600000)"},
               {"click 1 1 sideways\n", "line 1: unknown button"}};
  for (const Case& c : cases) {
    char err[128] = "";
    EXPECT_FALSE(PlatformLoadInputScript(c.script, err, sizeof err)) << c.script;
    EXPECT_STREQ(err, c.error);
  }
  char err[8];
  EXPECT_TRUE(PlatformLoadInputScript("# nothing but a comment\n\n", err, sizeof err));
  EXPECT_FALSE(PlatformInputPending());
}

TEST_F(Input, ClipboardKeepsFormatsInTheOrderPut) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_TRUE(OpenClipboard(w));
  EXPECT_FALSE(OpenClipboard(w));   // already open
  // Emptying makes the window that opened the clipboard, w, its owner. The later opening with 0
  // does not change that until the next emptying.
  EXPECT_TRUE(EmptyClipboard());
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, 6);
  lstrcpy(static_cast<char*>(GlobalLock(text)), "hello");
  GlobalUnlock(text);
  UINT mine = RegisterClipboardFormat("Quillon Object");
  HGLOBAL obj = GlobalAlloc(GMEM_MOVEABLE, 4);
  // Once put, the blocks belong to the clipboard and must not be freed here; the next
  // EmptyClipboard frees them. Enumeration starts from 0, follows the order of these two calls and
  // ends with 0.
  SetClipboardData(mine, obj);
  SetClipboardData(CF_TEXT, text);
  EXPECT_EQ(EnumClipboardFormats(0), mine);
  EXPECT_EQ(EnumClipboardFormats(mine), static_cast<UINT>(CF_TEXT));
  EXPECT_EQ(EnumClipboardFormats(CF_TEXT), 0u);
  CloseClipboard();
  EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
  EXPECT_EQ(GetClipboardData(CF_TEXT), 0);   // only while open
  ASSERT_TRUE(OpenClipboard(0));
  EXPECT_STREQ(static_cast<char*>(GlobalLock(GetClipboardData(CF_TEXT))), "hello");
  GlobalUnlock(text);
  EXPECT_EQ(GetClipboardOwner(), w);
  EmptyClipboard();
  EXPECT_EQ(CountClipboardFormats(), 0);
  EXPECT_EQ(GlobalSize(text), 0u);   // emptied data is freed
  // A metafile picture's block goes with its metafile.
  HDC mf = CreateMetaFile(nullptr);
  HMETAFILE hmf = CloseMetaFile(mf);
  HGLOBAL pict = GlobalAlloc(GMEM_MOVEABLE, sizeof(METAFILEPICT));
  auto* mp = static_cast<METAFILEPICT*>(GlobalLock(pict));
  *mp = METAFILEPICT{MM_ANISOTROPIC, 100, 100, hmf};
  GlobalUnlock(pict);
  SetClipboardData(CF_METAFILEPICT, pict);
  EmptyClipboard();
  EXPECT_FALSE(DeleteMetaFile(hmf)) << "the metafile went with the emptied picture";
  CloseClipboard();
}

TEST_F(Input, SystemColoursChangeWithANoticeToEveryWindow) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10);
  COLORREF old = GetSysColor(COLOR_WINDOW);
  int idx = COLOR_WINDOW;
  COLORREF red = RGB(255, 0, 0);
  log().clear();
  SetSysColors(1, &idx, &red);
  EXPECT_EQ(GetSysColor(COLOR_WINDOW), red);
  EXPECT_EQ(recsOf(w, WM_SYSCOLORCHANGE).size(), 1u);
  // System colours are shared, so the old one goes back for the tests that follow.
  SetSysColors(1, &idx, &old);
  // The count may already be above zero, so one more than before is what is checked.
  DWORD beeps = PlatformBeepCount();
  MessageBeep(0);
  EXPECT_EQ(PlatformBeepCount(), beeps + 1);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 640);
}

}  // namespace
