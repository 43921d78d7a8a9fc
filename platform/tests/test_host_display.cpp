// The SDL display driven through SDL's own event queue on its off-screen
// ("dummy") video driver: typed text reaches a field in Windows-1252, keys
// follow the host layout, the screen follows the host window's size and
// magnification, the host title is the main window's caption, and dropped
// files arrive as WM_DROPFILES.
#include <gtest/gtest.h>

#include <SDL.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/dropfiles.h"
#include "platform/windows.h"
#include "user_test_util.h"

namespace {

constexpr int kScreenW = 200, kScreenH = 150;

class HostDisplayTest : public uut::UserTest {
 protected:
  void SetUp() override {
    uut::UserTest::SetUp();
    char tmpl[] = "/tmp/qlhost.XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    keep("XDG_CONFIG_HOME");
    keep("HOME");
    keep("SDL_VIDEODRIVER");
    ::setenv("HOME", root_.c_str(), 1);
    ::setenv("XDG_CONFIG_HOME", (root_ + "/cfg").c_str(), 1);
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
  }

  void TearDown() override {
    uut::UserTest::TearDown();
    PlatformInitDisplay("headless", 640, 480);
    for (auto& [name, value] : saved_) {
      if (value.first) ::setenv(name.c_str(), value.second.c_str(), 1);
      else ::unsetenv(name.c_str());
    }
    std::filesystem::remove_all(root_);
  }

  // Starts the SDL display with `[Display] Scale=` set to `scale`.
  bool startSdl(const char* scale) {
    WritePrivateProfileString("Display", "Scale", scale, "QUILLON.INI");
    if (!PlatformInitDisplay("sdl", kScreenW, kScreenH)) return false;
    return hostWindow() != nullptr;
  }

  static SDL_Window* hostWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 256; ++id)
      if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
  }

  static void push(SDL_Event e) {
    e.common.timestamp = SDL_GetTicks();
    ASSERT_EQ(SDL_PushEvent(&e), 1);
  }
  static void text(const char* utf8) {
    SDL_Event e{};
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, utf8, sizeof e.text.text);
    push(e);
  }
  static void key(Uint32 type, SDL_Keycode sym, SDL_Scancode sc) {
    SDL_Event e{};
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = sc;
    push(e);
  }
  static void button(Uint32 type, int hx, int hy) {
    SDL_Event e{};
    e.type = type;
    e.button.button = SDL_BUTTON_LEFT;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.x = hx;
    e.button.y = hy;
    push(e);
  }

  std::vector<WPARAM> charsOf(HWND h) {
    std::vector<WPARAM> v;
    for (const uut::Rec& r : recsOf(h, WM_CHAR)) v.push_back(r.wParam);
    return v;
  }

  void keep(const std::string& name) {
    const char* v = std::getenv(name.c_str());
    saved_[name] = {v != nullptr, v ? v : ""};
  }

  std::string root_;
  std::map<std::string, std::pair<bool, std::string>> saved_;
};

TEST_F(HostDisplayTest, TypedTextReachesAFieldInWindows1252) {
  ASSERT_TRUE(startSdl("1"));
  HWND frame = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 180, 120);
  HWND edit = make(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, 5, 5, 150, 24, frame, 7, nullptr, "EDIT", "");
  ASSERT_NE(edit, 0);
  SetFocus(edit);
  drain();
  text("\xC3\xA9");            // é
  text("\xC3\x9F");            // ß
  text("\xE6\x97\xA5");        // no Windows-1252 form: nothing
  drain();
  char buf[32] = "";
  GetWindowText(edit, buf, sizeof buf);
  EXPECT_EQ(std::string(buf), "\xE9\xDF");
}

TEST_F(HostDisplayTest, PrintableKeysLeaveTheirCharactersToTextEvents) {
  ASSERT_TRUE(startSdl("1"));
  ASSERT_TRUE(startSdl("1"));   // a display started again over the first one
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 180, 120);
  SetFocus(w);
  drain();
  uut::log().clear();
  // A German keyboard: the key at the US "y" types "z".
  key(SDL_KEYDOWN, SDLK_z, SDL_SCANCODE_Y);
  text("z");
  key(SDL_KEYUP, SDLK_z, SDL_SCANCODE_Y);
  key(SDL_KEYDOWN, SDLK_RETURN, SDL_SCANCODE_RETURN);
  key(SDL_KEYUP, SDLK_RETURN, SDL_SCANCODE_RETURN);
  drain();
  // One character per key: "z" from the text event, Enter from the key.
  EXPECT_EQ(charsOf(w), (std::vector<WPARAM>{'z', '\r'}));
}

TEST_F(HostDisplayTest, VirtualKeysFollowTheHostLayout) {
  ASSERT_TRUE(startSdl("1"));
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 180, 120);
  SetFocus(w);
  drain();
  struct Case {
    SDL_Keycode sym;
    SDL_Scancode sc;
    WPARAM vk;
  };
  const Case cases[] = {
      {SDLK_z, SDL_SCANCODE_Y, 'Z'},       // German: letters by what they type
      {SDLK_q, SDL_SCANCODE_A, 'Q'},       // French
      {SDLK_AMPERSAND, SDL_SCANCODE_1, '1'},   // French digit row: still the digit
      {0xE0, SDL_SCANCODE_0, '0'},         // "à" on the French 0 key
      {0x444, SDL_SCANCODE_A, 'A'},        // Cyrillic: the key's US place
      {SDLK_F5, SDL_SCANCODE_F5, VK_F5},
  };
  for (const Case& c : cases) {
    uut::log().clear();
    key(SDL_KEYDOWN, c.sym, c.sc);
    key(SDL_KEYUP, c.sym, c.sc);
    drain();
    auto downs = recsOf(w, WM_KEYDOWN);
    ASSERT_EQ(downs.size(), 1u) << c.sym;
    EXPECT_EQ(downs[0].wParam, c.vk) << c.sym;
  }
}

TEST_F(HostDisplayTest, ScaleTwoMagnifiesAndMapsClicksBack) {
  ASSERT_TRUE(startSdl("2"));
  int hw = 0, hh = 0;
  SDL_GetWindowSize(hostWindow(), &hw, &hh);
  EXPECT_EQ(hw, 2 * kScreenW);
  EXPECT_EQ(hh, 2 * kScreenH);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), kScreenW);   // the screen itself is not magnified
  HWND w = make(WS_POPUP | WS_VISIBLE, 20, 10, 100, 80);
  drain();
  uut::log().clear();
  // Host (2x, 2y) and (2x+1, 2y+1) are both screen (x, y).
  button(SDL_MOUSEBUTTONDOWN, 2 * 50, 2 * 40);
  button(SDL_MOUSEBUTTONUP, 2 * 50 + 1, 2 * 40 + 1);
  drain();
  auto down = recsOf(w, WM_LBUTTONDOWN), up = recsOf(w, WM_LBUTTONUP);
  ASSERT_EQ(down.size(), 1u);
  ASSERT_EQ(up.size(), 1u);
  EXPECT_EQ(down[0].lParam, MAKELONG(30, 30));
  EXPECT_EQ(up[0].lParam, MAKELONG(30, 30));
}

TEST_F(HostDisplayTest, ScreenFollowsTheHostWindowAndMaximisedWindowsFillIt) {
  ASSERT_TRUE(startSdl("2"));
  HWND main = make(WS_OVERLAPPEDWINDOW, 10, 10, 100, 80);
  HWND plain = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 5, 6, 60, 50);
  ShowWindow(main, SW_SHOWMAXIMIZED);
  drain();
  RECT plainBefore;
  GetWindowRect(plain, &plainBefore);
  uut::log().clear();
  SDL_SetWindowSize(hostWindow(), 501, 400);   // an odd width leaves half a pixel unused
  drain();
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 250);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 200);
  RECT rc;
  GetClientRect(GetDesktopWindow(), &rc);
  EXPECT_EQ(rc.right, 250);
  EXPECT_EQ(rc.bottom, 200);
  GetWindowRect(main, &rc);
  int fx = GetSystemMetrics(SM_CXFRAME), fy = GetSystemMetrics(SM_CYFRAME);
  EXPECT_EQ(rc.left, -fx);
  EXPECT_EQ(rc.right, 250 + fx);
  EXPECT_EQ(rc.bottom, 200 + fy);
  auto sizes = recsOf(main, WM_SIZE);
  ASSERT_FALSE(sizes.empty());
  GetClientRect(main, &rc);
  EXPECT_EQ(sizes.back().lParam, MAKELONG(rc.right, rc.bottom));
  EXPECT_FALSE(recsOf(main, WM_PAINT).empty());   // painted again at the new size
  GetWindowRect(plain, &rc);                       // a window that is not maximised stays
  EXPECT_EQ(rc.left, plainBefore.left);
  EXPECT_EQ(rc.right, plainBefore.right);
  EXPECT_EQ(rc.bottom, plainBefore.bottom);
}

TEST_F(HostDisplayTest, HeadlessSnapshotsStayUnscaled) {
  WritePrivateProfileString("Display", "Scale", "2", "QUILLON.INI");
  ASSERT_TRUE(PlatformInitDisplay("headless", kScreenW, kScreenH));
  std::string png = root_ + "/shot.png";
  ASSERT_TRUE(PlatformSaveScreen(0, png.c_str()));
  std::ifstream in(png, std::ios::binary);
  unsigned char head[24] = {};
  in.read(reinterpret_cast<char*>(head), sizeof head);
  ASSERT_EQ(in.gcount(), 24);
  auto be32 = [&](int at) { return (head[at] << 24) | (head[at + 1] << 16) | (head[at + 2] << 8) | head[at + 3]; };
  EXPECT_EQ(be32(16), kScreenW);   // the IHDR width and height
  EXPECT_EQ(be32(20), kScreenH);
}

TEST_F(HostDisplayTest, ADeviceContextHeldAcrossAShrinkDrawsOnlyOnTheScreen) {
  ASSERT_TRUE(startSdl("1"));
  HWND w = make(WS_POPUP | WS_VISIBLE, 0, 0, kScreenW, kScreenH);
  drain();
  HDC dc = GetDC(w);
  ASSERT_NE(dc, 0);
  SDL_SetWindowSize(hostWindow(), 60, 40);
  drain();
  ASSERT_EQ(GetSystemMetrics(SM_CXSCREEN), 60);
  // The DC's clip was made for the larger screen; drawing stays within the
  // smaller one (the sanitizer build sees any write past it).
  RECT all{0, 0, kScreenW, kScreenH};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, red);
  DeleteObject(red);
  EXPECT_EQ(GetPixel(dc, 10, 10), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 100, 100), CLR_INVALID);
  ReleaseDC(w, dc);
}

TEST_F(HostDisplayTest, HostTitleIsTheMainWindowsCaption) {
  ASSERT_TRUE(startSdl("1"));
  HWND main = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 150, 100, 0, 0, nullptr, uut::kClass, "Caf\xE9 book");
  drain();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(hostWindow())), "Caf\xC3\xA9 book");
  // A later window (a viewer) does not take the title; a new caption does.
  make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 100, 80, 0, 0, nullptr, uut::kClass, "Viewer");
  drain();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(hostWindow())), "Caf\xC3\xA9 book");
  SetWindowText(main, "Second");
  drain();
  EXPECT_EQ(std::string(SDL_GetWindowTitle(hostWindow())), "Second");
}

TEST_F(HostDisplayTest, DroppedFilesArriveTogetherAtTheAcceptingWindow) {
  ASSERT_TRUE(startSdl("1"));
  HWND frame = make(WS_POPUP | WS_VISIBLE, 0, 0, kScreenW, kScreenH);
  HWND child = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, frame, 3);
  DragAcceptFiles(frame, TRUE);
  drain();
  uut::log().clear();
  SDL_Event e{};
  e.type = SDL_DROPBEGIN;
  push(e);
  for (const char* name : {"/a.qln", "/b.txt"}) {
    e = SDL_Event{};
    e.type = SDL_DROPFILE;
    e.drop.file = SDL_strdup((root_ + name).c_str());
    push(e);
  }
  e = SDL_Event{};
  e.type = SDL_DROPCOMPLETE;
  push(e);
  drain();
  EXPECT_TRUE(recsOf(child, WM_DROPFILES).empty());   // the child does not take files
  auto drops = recsOf(frame, WM_DROPFILES);
  ASSERT_EQ(drops.size(), 1u);
  HDROP d = static_cast<HDROP>(drops[0].wParam);
  ASSERT_EQ(DragQueryFile(d, 0xFFFF, nullptr, 0), 2u);
  char name[128];
  ASSERT_EQ(DragQueryFile(d, 0, name, sizeof name), 8u);   // the home folder is C:
  EXPECT_STREQ(name, "C:\\a.qln");
  DragQueryFile(d, 1, name, sizeof name);
  EXPECT_STREQ(name, "C:\\b.txt");
  POINT pt{};
  EXPECT_TRUE(DragQueryPoint(d, &pt));
  DragFinish(d);
  EXPECT_EQ(GlobalSize(d), 0u);
}

}  // namespace

namespace {

// A drop block a program may have written over: reads keep within it.
HGLOBAL block(std::initializer_list<BYTE> bytes) {
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
  auto* p = static_cast<BYTE*>(GlobalLock(g));
  std::copy(bytes.begin(), bytes.end(), p);
  GlobalUnlock(g);
  return g;
}

TEST(DropBlockTest, DamagedBlocksAreReadSafely) {
  struct Case {
    const char* what;
    std::initializer_list<BYTE> bytes;
    UINT count;
    const char* first;
  };
  const Case cases[] = {
      {"two names", {8, 0, 3, 0, 4, 0, 0, 0, 'a', 0, 'b', 'c', 0, 0}, 2, "a"},
      {"no end mark", {8, 0, 0, 0, 0, 0, 0, 0, 'a', 'b', 'c'}, 1, "abc"},
      {"names past the end", {200, 0, 0, 0, 0, 0, 0, 0, 'a', 0}, 0, ""},
      {"too short", {8, 0, 0}, 0, ""},
  };
  for (const Case& c : cases) {
    HGLOBAL g = block(c.bytes);
    EXPECT_EQ(DragQueryFile(g, 0xFFFF, nullptr, 0), c.count) << c.what;
    char buf[16] = "x";
    UINT n = DragQueryFile(g, 0, buf, sizeof buf);
    EXPECT_EQ(n, std::string(c.first).size()) << c.what;
    if (c.count) {
      EXPECT_STREQ(buf, c.first) << c.what;
    }
    EXPECT_EQ(DragQueryFile(g, c.count, buf, sizeof buf), 0u) << c.what;   // past the last name
    GlobalFree(g);
  }
}

TEST(DropBlockTest, NamesAreCutToTheBufferAndBadHandlesGiveNothing) {
  HGLOBAL g = block({8, 0, 0xFB, 0xFF, 9, 0, 1, 0, 'l', 'o', 'n', 'g', 'e', 'r', 0, 0});
  char buf[4];
  EXPECT_EQ(DragQueryFile(g, 0, nullptr, 0), 6u);
  EXPECT_EQ(DragQueryFile(g, 0, buf, sizeof buf), 3u);
  EXPECT_STREQ(buf, "lon");
  POINT pt{};
  EXPECT_FALSE(DragQueryPoint(g, &pt));   // dropped outside the client area
  EXPECT_EQ(pt.x, -5);
  EXPECT_EQ(pt.y, 9);
  DragFinish(g);
  EXPECT_EQ(DragQueryFile(g, 0xFFFF, nullptr, 0), 0u);
  EXPECT_EQ(DragQueryFile(0, 0xFFFF, nullptr, 0), 0u);
  EXPECT_FALSE(DragQueryPoint(0, &pt));
}

}  // namespace
