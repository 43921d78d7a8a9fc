// SENDKEYS: key texts as events, their errors, and playback into this
// program's own input queue.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../keys.h"
#include "platform/windows.h"
#include "winsvc/winsvc.h"

namespace {

using ql::winsvc::KeyEvent;

// "v+" down, "v-" up, "wN" a pause, separated by blanks.
std::string events(const char* text, int* code = nullptr) {
  std::vector<KeyEvent> ev;
  // On an error the list keeps the events made before it, so callers that expect one look at the
  // code alone.
  int e = ql::winsvc::parseKeys(text, ev);
  if (code) *code = e;
  std::string s;
  for (const auto& k : ev) {
    if (!s.empty()) s += ' ';
    if (k.kind == KeyEvent::kPause) {
      s += 'w';
      s += std::to_string(k.ms);
    } else {
      s += std::to_string(k.vk);
      s += k.kind == KeyEvent::kDown ? '+' : '-';
    }
  }
  return s;
}

TEST(SendKeysText, Events) {
  // Upper-case "A" brings its own Shift, while in "+(ab)" one Shift spans both keys. "{}}" shows
  // the closing brace as Shift with key 221.
  struct Case { const char* text; const char* want; } cases[] = {
      {"ab", "65+ 65- 66+ 66-"},
      {"A", "16+ 65+ 65- 16-"},
      {"+(ab)", "16+ 65+ 65- 66+ 66- 16-"},
      {"^c", "17+ 67+ 67- 17-"},
      {"%^x", "18+ 17+ 88+ 88- 17- 18-"},
      {"~", "13+ 13-"},
      {"{WAIT}", "w1000"},
      {"{wait 250}a", "w250 65+ 65-"},
      {"{}}", "16+ 221+ 221- 16-"},
      {"{keyEnter}", "13+ 13-"},
      {"{KEYLEFTARROW 3}", "37+ 37- 37+ 37- 37+ 37-"},
      {"{keyF12}{keyNumpad7}{key7}", "123+ 123- 103+ 103- 55+ 55-"},
      {"{a 2}", "65+ 65- 65+ 65-"},
      {"+{keyTab}", "16+ 9+ 9- 16-"},
      {"", ""},
  };
  for (const auto& c : cases) {
    // Starts at a value that differs from the expected 0, so a code that was never stored would
    // show up.
    int code = -1;
    EXPECT_EQ(events(c.text, &code), c.want) << c.text;
    EXPECT_EQ(code, 0) << c.text;
  }
}

TEST(SendKeysText, Errors) {
  struct Case { const char* text; int code; } cases[] = {
      {"{abc", 1}, {"{nokey}", 2}, {"{keyF17}", 2}, {"{a x}", 2}, {"(ab", 3}, {"+(a{b}", 3}, {"{a 0}", 4},
  };
  for (const auto& c : cases) {
    int code = 0;
    events(c.text, &code);
    EXPECT_EQ(code, c.code) << c.text;
  }
  int code = 0;
  // Each repetition is a press and a release: 1024 make 2048 events, and 1025 make 2050.
  events("{a 1024}", &code);
  EXPECT_EQ(code, 0) << "2,048 events fit";
  events("{a 1025}", &code);
  EXPECT_EQ(code, 5);
  // Each "+" descends one level, so the depth limit ends the parse long before the text does. The
  // next text does the same with groups.
  events(std::string(100000, '+').c_str(), &code);
  EXPECT_EQ(code, 5) << "modifiers nested past what the buffer holds";
  events(std::string(100000, '(').c_str(), &code);
  EXPECT_EQ(code, 5);
  EXPECT_EQ(SENDKEYS("{nokey}", 0), 2) << "nothing is played when the text is wrong";
  EXPECT_FALSE(ql::winsvc::playbackRunning());
}

// Shared by the recorder and the tests, which clear it before each playback they examine.
std::vector<MSG>& received() {
  static std::vector<MSG> v;
  return v;
}

LRESULT recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_KEYDOWN || msg == WM_KEYUP || msg == WM_CHAR || msg == WM_SYSKEYDOWN || msg == WM_SYSKEYUP)
    received().push_back(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

TEST(SendKeysPlayback, KeysReachTheFocusWindow) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  WNDCLASS wc{};
  wc.lpfnWndProc = recorder;
  wc.lpszClassName = "QlSendKeysTest";
  RegisterClass(&wc);
  HWND w = CreateWindow("QlSendKeysTest", "k", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  ASSERT_TRUE(w);
  SetFocus(w);
  received().clear();
  // With wait set, the call handles messages itself until the playback ends, so everything has
  // arrived when it returns.
  EXPECT_EQ(SENDKEYS("+(ab)c", 1), 0);
  EXPECT_FALSE(ql::winsvc::playbackRunning());
  std::string chars;
  int downs = 0;
  for (const auto& m : received()) {
    if (m.message == WM_CHAR) chars += static_cast<char>(m.wParam);
    if (m.message == WM_KEYDOWN) ++downs;
  }
  // Shift is still down for "a" and "b" and released before "c".
  EXPECT_EQ(chars, "ABc");
  // The four presses are Shift, A, B and C.
  EXPECT_EQ(downs, 4);
  received().clear();
  EXPECT_EQ(SENDKEYS("%x", 1), 0);
  ASSERT_FALSE(received().empty());
  // The first message is the press of Alt itself, which already counts as a system key.
  EXPECT_EQ(received()[0].message, static_cast<UINT>(WM_SYSKEYDOWN)) << "keys under Alt are system keys";
  DestroyWindow(w);
}

}  // namespace

#include "../menutext.h"

namespace {

using ql::winsvc::MenuItem;

// Writes each item as number, text, flags after a slash if not zero, and submenu items in
// brackets, calling itself for each level.
std::string shape(const std::vector<MenuItem>& items) {
  std::string s;
  for (const auto& m : items) {
    if (!s.empty()) s += ' ';
    s += std::to_string(m.id);
    s += ':';
    s += m.separator ? std::string(1, '-') : m.text;
    if (m.flags) {
      s += '/';
      s += std::to_string(m.flags);
    }
    if (m.submenu) {
      s += '[';
      s += shape(m.items);
      s += ']';
    }
  }
  return s;
}

TEST(PopMenuText, ItemsSubmenusAndPrefixes) {
  // A closing brace uses up a number of its own: in "{File,New,Open,},Help" it takes 4, so Help
  // becomes 5. Prefixes add their flags, so "|(*" gives 32 + 1 + 8 = 41.
  struct Case { const char* text; const char* want; UINT count; } cases[] = {
      {"Open,Save,,Quit", "1:Open 2:Save 3:- 4:Quit", 4},
      {"One\r\nTwo\rThree", "1:One 2:Two 3:Three", 3},
      {"{File,New,Open,},Help", "1:File[2:New 3:Open] 5:Help", 5},
      {"|Bar,\\Col,(Grey,*Check,|(*All", "1:Bar/32 2:Col/64 3:Grey/1 4:Check/8 5:All/41", 5},
      {"((paren,**star", "1:(paren 2:*star", 2},
      {"{A,{B,x,},y,}", "1:A[2:B[3:x] 5:y]", 6},
  };
  for (const auto& c : cases) {
    UINT count = 0;
    EXPECT_EQ(shape(ql::winsvc::parseMenuText(c.text, count)), c.want) << c.text;
    EXPECT_EQ(count, c.count) << c.text;
  }
  UINT count = 0;
  std::string deep;
  for (int i = 0; i < 50000; ++i) deep += "{s,";
  auto nested = ql::winsvc::parseMenuText(deep, count);
  // All 50000 openings are counted, plus the empty entry after the last comma, although the
  // nesting stops much earlier.
  EXPECT_EQ(count, 50001u);
  size_t depth = 0;
  for (const auto* level = &nested; !level->empty(); level = &level->front().items) ++depth;
  // The top level counts as one, with sixteen submenus below it.
  EXPECT_EQ(depth, 17u) << "submenus nest at most sixteen deep";
  auto items = ql::winsvc::parseMenuText(std::string(300, 'x'), count);
  ASSERT_EQ(items.size(), 1u);
  EXPECT_EQ(items[0].text.size(), 127u) << "an item's text is at most 127 characters";
}

TEST(PopMenuRun, KeysChooseAnItem) {
  ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
  WNDCLASS wc{};
  wc.lpfnWndProc = recorder;
  wc.lpszClassName = "QlPopMenuTest";
  RegisterClass(&wc);
  HWND w = CreateWindow("QlPopMenuTest", "m", WS_POPUP | WS_VISIBLE, 10, 10, 300, 200, 0, 0, 0, nullptr);
  ASSERT_TRUE(w);
  // A bad window and an empty menu text both give -13, while unreadable coordinates, or two
  // numbers in the last argument, give -14.
  EXPECT_EQ(POPMENU(0x7777, "0,0", 1, "0,0", "A", ""), -13);
  EXPECT_EQ(POPMENU(w, "0,0", 1, "0,0", "", ""), -13);
  EXPECT_EQ(POPMENU(w, "0,0", 1, "x", "A", ""), -14);
  EXPECT_EQ(POPMENU(w, "0,0", 1, "0,0", "A", "1,2"), -14);
  // Sent without waiting, because the keys are meant for the message loop of the menu opened next;
  // waiting would use them up before it exists.
  EXPECT_EQ(SENDKEYS("{keyDownArrow}{keyDownArrow}~", 0), 0);
  // The first Down reaches First, the second passes over separator 2 to Second, which is number 3,
  // and "~" is Enter.
  EXPECT_EQ(POPMENU(w, "0,0", 1, "720,720", "First,,Second,Third", ""), 3)
      << "the separator takes a number and is passed over";
  EXPECT_EQ(SENDKEYS("{keyEscape}", 0), 0);
  EXPECT_EQ(POPMENU(w, "0,0", 1, "720,720", "First,Second", ""), 0) << "nothing chosen";
  DestroyWindow(w);
}

}  // namespace
