// The DDE bridge between programs: the socket folder must be the user's
// alone; a frame from another program reaches its window from a proxy of
// the sender's window, with atoms and blocks made here; what the window
// answers to the proxy goes back, and a program that is gone takes its
// proxies with it; damaged frames reach nobody; a block of ours comes back
// only in the answer to our own execute.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dde.h"
#include "platform/kernel.h"
#include "platform/user.h"

namespace {

constexpr uint32_t kOtherPid = 999999;  // a program with no socket
constexpr HWND kOtherWindow = 77;

struct Got {
  UINT msg;
  HWND from;
  WORD lo, hi;
};
std::vector<Got> g_got;

LRESULT recorder(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg >= WM_DDE_FIRST && msg <= WM_DDE_LAST) {
    g_got.push_back({msg, static_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam)});
    return 0;
  }
  return DefWindowProc(hwnd, msg, wParam, lParam);
}

void put16(std::string& b, unsigned v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>((v >> 8) & 0xFF));
}
void put32(std::string& b, uint32_t v) {
  put16(b, v & 0xFFFF);
  put16(b, v >> 16);
}

// A frame as another program writes it.
std::string frame(unsigned message, HWND to, unsigned lo, unsigned hi, int loKind, int hiKind,
                  const std::string& loBytes = "", const std::string& hiBytes = "", uint32_t pid = kOtherPid) {
  std::string b;
  put32(b, 0x45444451);
  put16(b, 1);
  put16(b, message);
  put32(b, 0);
  put32(b, pid);
  put16(b, kOtherWindow);
  put16(b, to);
  put16(b, lo);
  put16(b, hi);
  b.push_back(static_cast<char>(loKind));
  b.push_back(static_cast<char>(hiKind));
  put16(b, 0);
  for (auto [kind, bytes] : {std::pair{loKind, loBytes}, std::pair{hiKind, hiBytes}}) {
    if (kind == 1) {
      put16(b, static_cast<unsigned>(bytes.size()));
      b += bytes;
    } else if (kind == 2) {
      put32(b, static_cast<uint32_t>(bytes.size()));
      b += bytes;
    }
  }
  return b;
}

class DdeBridgeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() / ("quillon-bridge-" + std::to_string(::getpid()));
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    ::chmod(dir_.c_str(), 0700);
    ::setenv("XDG_RUNTIME_DIR", dir_.c_str(), 1);
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    WNDCLASS wc{};
    wc.lpfnWndProc = recorder;
    wc.lpszClassName = "BridgeRecorder";
    RegisterClass(&wc);
    window_ = CreateWindow("BridgeRecorder", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    g_got.clear();
  }
  void TearDown() override {
    PlatformDdeStop();
    PlatformShutdownDisplay();
    std::filesystem::remove_all(dir_);
  }

  // Sends bytes to this process's own socket, as another program would,
  // and lets the queue take what came.
  void arrive(const std::string& bytes) {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un to{};
    to.sun_family = AF_UNIX;
    std::string path = std::string(PlatformDdeFolder()) + "/" + std::to_string(::getpid());
    std::memcpy(to.sun_path, path.c_str(), path.size() + 1);
    ASSERT_EQ(::sendto(fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to),
              static_cast<ssize_t>(bytes.size()));
    ::close(fd);
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

  static void pump() {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  }

  // A socket for the other program, so that what goes to it can be read.
  int bindOther() {
    int fd = ::socket(AF_UNIX, SOCK_DGRAM, 0);
    sockaddr_un at{};
    at.sun_family = AF_UNIX;
    std::string path = std::string(PlatformDdeFolder()) + "/" + std::to_string(kOtherPid);
    std::memcpy(at.sun_path, path.c_str(), path.size() + 1);
    EXPECT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&at), sizeof at), 0);
    return fd;
  }

  HWND proxyOfOther();

  std::filesystem::path dir_;
  HWND window_ = 0;
};

TEST_F(DdeBridgeTest, TheFolderMustBeTheUsersAlone) {
  ASSERT_TRUE(PlatformDdeListen());
  struct stat sb{};
  ASSERT_EQ(::stat(PlatformDdeFolder(), &sb), 0);
  EXPECT_EQ(sb.st_mode & 0777, 0700u);
  EXPECT_TRUE(std::filesystem::exists(std::string(PlatformDdeFolder()) + "/" + std::to_string(::getpid())));
  PlatformDdeStop();
  EXPECT_FALSE(std::filesystem::exists(std::string(PlatformDdeFolder()) + "/" + std::to_string(::getpid())))
      << "the socket goes when listening stops";
  ::chmod(PlatformDdeFolder(), 0755);
  EXPECT_FALSE(PlatformDdeListen()) << "a folder others may enter is refused";
}

TEST_F(DdeBridgeTest, APokeArrivesWithItsItemAndBytesFromAProxy) {
  ASSERT_TRUE(PlatformDdeListen());
  const std::string data = std::string("\x00\x20\x01\x00", 4) + "payload";
  arrive(frame(WM_DDE_POKE, window_, 0, 0, 2, 1, data, "item"));
  ASSERT_EQ(g_got.size(), 1u);
  const Got g = g_got[0];
  EXPECT_EQ(g.msg, static_cast<UINT>(WM_DDE_POKE));
  EXPECT_TRUE(IsWindow(g.from));
  EXPECT_NE(GetWindowTask(g.from), GetWindowTask(window_)) << "the proxy is another program's window";
  char name[32] = {};
  GlobalGetAtomName(g.hi, name, sizeof name);
  EXPECT_STREQ(name, "item");
  auto block = static_cast<HGLOBAL>(g.lo);
  ASSERT_EQ(GlobalSize(block), data.size());
  EXPECT_EQ(std::memcmp(GlobalLock(block), data.data(), data.size()), 0);
  GlobalUnlock(block);
  // The answer goes to a program that is not there: its proxies go.
  PostMessage(g.from, WM_DDE_ACK, window_, MAKELONG(0x8000, g.hi));
  MSG m;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
  EXPECT_FALSE(IsWindow(g.from));
  GlobalFree(block);
}

TEST_F(DdeBridgeTest, DamagedFramesReachNobody) {
  ASSERT_TRUE(PlatformDdeListen());
  std::string good = frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "item");
  std::string badMagic = good;
  badMagic[0] = 'X';
  std::string badVersion = good;
  badVersion[4] = 9;
  std::string trailing = good + "x";
  const std::string cases[] = {
      "",
      "QDDE",
      badMagic,
      badVersion,
      trailing,
      good.substr(0, good.size() - 1),
      frame(0x0100, window_, 0, 0, 0, 0),                               // not a DDE message
      frame(WM_DDE_REQUEST, 0, CF_TEXT, 0, 0, 1, "", "item"),           // no window
      frame(WM_DDE_REQUEST, 4321, CF_TEXT, 0, 0, 1, "", "item"),        // a window that is not there
      frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", ""),         // an empty name
      frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", std::string("it\0em", 5)),
      frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", std::string(300, 'n')),
      frame(WM_DDE_ACK, window_, 0x8000, 4000, 0, 3),                    // a block of ours that is not
      frame(WM_DDE_ACK, window_, 0x8000, 0, 0, 7),                       // an unknown kind of word
      frame(WM_DDE_POKE, window_, 0, 0, 2, 1, std::string(70000, 'b'), "item"),
  };
  for (const std::string& c : cases) arrive(c);
  EXPECT_TRUE(g_got.empty()) << g_got.size() << " damaged frames were delivered";
  arrive(good);
  EXPECT_EQ(g_got.size(), 1u) << "and a good one still comes through";
}

TEST_F(DdeBridgeTest, ABlockOfOursComesBackOnlyInTheAnswerToOurExecute) {
  ASSERT_TRUE(PlatformDdeListen());
  int other = bindOther();
  arrive(frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "item"));
  ASSERT_EQ(g_got.size(), 1u);
  const HWND proxy = g_got[0].from;
  GlobalDeleteAtom(g_got[0].hi);
  g_got.clear();

  HGLOBAL mine = GlobalAlloc(GMEM_MOVEABLE, 16);  // a block of ours the other program must not reach
  HGLOBAL commands = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 8);
  std::memcpy(GlobalLock(commands), "[go]\0", 5);
  GlobalUnlock(commands);

  // Before any execute, and in messages that are no answer, such a word is refused.
  arrive(frame(WM_DDE_ACK, window_, 0x8000, mine, 0, 3));
  arrive(frame(WM_DDE_ACK, window_, 0x8000, commands, 0, 3));
  arrive(frame(WM_DDE_DATA, window_, mine, 0, 3, 1, "", "item"));
  arrive(frame(WM_DDE_EXECUTE, window_, 0, mine, 0, 3));
  EXPECT_TRUE(g_got.empty()) << "a word naming our block was delivered";

  PostMessage(proxy, WM_DDE_EXECUTE, window_, MAKELONG(0, commands));
  pump();
  unsigned char got[512];
  ssize_t n = ::recv(other, got, sizeof got, MSG_DONTWAIT);
  ASSERT_GT(n, 28) << "the execute went to the other program";
  EXPECT_EQ(got[6] | got[7] << 8, WM_DDE_EXECUTE);

  // Naming another of our blocks, or answering to another window, is still refused.
  arrive(frame(WM_DDE_ACK, window_, 0x8000, mine, 0, 3));
  arrive(frame(WM_DDE_ACK, proxy, 0x8000, commands, 0, 3));
  EXPECT_TRUE(g_got.empty());
  // The answer to the execute hands back its commands, once.
  arrive(frame(WM_DDE_ACK, window_, 0x8000, commands, 0, 3));
  ASSERT_EQ(g_got.size(), 1u);
  EXPECT_EQ(g_got[0].msg, static_cast<UINT>(WM_DDE_ACK));
  EXPECT_EQ(g_got[0].hi, commands);
  arrive(frame(WM_DDE_ACK, window_, 0x8000, commands, 0, 3));
  EXPECT_EQ(g_got.size(), 1u) << "a second answer names nothing of ours";
  EXPECT_EQ(GlobalSize(mine), 16u) << "our other block is intact";
  GlobalFree(commands);
  GlobalFree(mine);
  ::close(other);
  ::unlink((std::string(PlatformDdeFolder()) + "/" + std::to_string(kOtherPid)).c_str());
}

// An execute never answered is forgotten when its conversation ends, from
// either side: an answer after the end names nothing of ours.
TEST_F(DdeBridgeTest, AnEndedConversationTakesItsUnansweredExecute) {
  ASSERT_TRUE(PlatformDdeListen());
  int other = bindOther();
  for (bool endedHere : {true, false}) {
    SCOPED_TRACE(endedHere ? "ended by the window here" : "ended by the other program");
    g_got.clear();
    arrive(frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "item"));
    ASSERT_EQ(g_got.size(), 1u);
    const HWND proxy = g_got[0].from;
    GlobalDeleteAtom(g_got[0].hi);
    HGLOBAL commands = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 8);
    std::memcpy(GlobalLock(commands), "[go]\0", 5);
    GlobalUnlock(commands);
    PostMessage(proxy, WM_DDE_EXECUTE, window_, MAKELONG(0, commands));
    pump();
    unsigned char got[512];
    ASSERT_GT(::recv(other, got, sizeof got, MSG_DONTWAIT), 28) << "the execute went to the other program";

    if (endedHere) {
      PostMessage(proxy, WM_DDE_TERMINATE, window_, 0);
      pump();
      ASSERT_GT(::recv(other, got, sizeof got, MSG_DONTWAIT), 0) << "the terminate went to the other program";
      EXPECT_EQ(got[6] | got[7] << 8, WM_DDE_TERMINATE);
    } else {
      arrive(frame(WM_DDE_TERMINATE, window_, 0, 0, 0, 0));
    }
    g_got.clear();
    arrive(frame(WM_DDE_ACK, window_, 0x8000, commands, 0, 3));
    EXPECT_TRUE(g_got.empty()) << "an answer after the end handed back our commands";
    EXPECT_EQ(GlobalSize(commands), 8u) << "the commands stay their sender's";
    GlobalFree(commands);
  }
  ::close(other);
  ::unlink((std::string(PlatformDdeFolder()) + "/" + std::to_string(kOtherPid)).c_str());
}

TEST_F(DdeBridgeTest, AProgramGoneGivesUpItsTaskAndProxies) {
  ASSERT_TRUE(PlatformDdeListen());
  arrive(frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "a"));
  ASSERT_EQ(g_got.size(), 1u);
  const HWND first = g_got[0].from;
  const HTASK firstTask = GetWindowTask(first);
  GlobalDeleteAtom(g_got[0].hi);
  // The other program has no socket: the answer finds it gone.
  PostMessage(first, WM_DDE_ACK, window_, MAKELONG(0, 0));
  pump();
  EXPECT_FALSE(IsWindow(first));

  // Programs that come and go do not use up the proxies' tasks.
  for (uint32_t pid = kOtherPid - 40; pid < kOtherPid - 20; ++pid) {
    g_got.clear();
    arrive(frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "a", pid));
    ASSERT_EQ(g_got.size(), 1u);
    EXPECT_EQ(GetWindowTask(g_got[0].from), firstTask) << "the task of a program gone is taken again";
    GlobalDeleteAtom(g_got[0].hi);
    PostMessage(g_got[0].from, WM_DDE_ACK, window_, MAKELONG(0, 0));
    pump();
    EXPECT_FALSE(IsWindow(g_got[0].from));
  }
}

}  // namespace

// The proxy of the other program's window, made by a request of its that
// reaches our window (0 when none came).
HWND DdeBridgeTest::proxyOfOther() {
  g_got.clear();
  arrive(frame(WM_DDE_REQUEST, window_, CF_TEXT, 0, 0, 1, "", "a"));
  if (g_got.size() != 1) return 0;
  GlobalDeleteAtom(g_got[0].hi);
  return g_got[0].from;
}

namespace {

// A data block as a window here posts it: release and acknowledge flags, CF_TEXT, the text.
HGLOBAL dataBlock(const char* text) {
  const size_t n = std::strlen(text) + 1;
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, static_cast<DWORD>(4 + n));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  constexpr WORD kReleaseAndAck = 0x2000 | 0x8000;
  p[0] = kReleaseAndAck & 0xFF;
  p[1] = kReleaseAndAck >> 8;
  p[2] = CF_TEXT;
  p[3] = 0;
  std::memcpy(p + 4, text, n);
  GlobalUnlock(h);
  return h;
}

}  // namespace

// Data handed to another program is its to release when it acknowledges
// it; a program that ends the conversation, or is gone, before that leaves
// it to the bridge, which frees it. Data that never went stays its poster's.
TEST_F(DdeBridgeTest, DataAProgramNeverAcknowledgedIsFreedWhenItEndsOrGoes) {
  ASSERT_TRUE(PlatformDdeListen());
  const int other = bindOther();
  const HWND proxy = proxyOfOther();
  ASSERT_NE(proxy, HWND(0));

  // Ended without an acknowledgement.
  HGLOBAL first = dataBlock("one");
  ASSERT_TRUE(PostMessage(proxy, WM_DDE_DATA, window_, MAKELONG(first, GlobalAddAtom("a"))));
  pump();
  EXPECT_NE(GlobalSize(first), 0u) << "still the other program's to take";
  arrive(frame(WM_DDE_TERMINATE, window_, 0, 0, 0, 0));
  EXPECT_EQ(GlobalSize(first), 0u) << "freed once the conversation ended";

  // Gone without a word.
  HGLOBAL second = dataBlock("two");
  ASSERT_TRUE(PostMessage(proxy, WM_DDE_DATA, window_, MAKELONG(second, GlobalAddAtom("a"))));
  pump();
  ::close(other);
  std::filesystem::remove(std::string(PlatformDdeFolder()) + "/" + std::to_string(kOtherPid));
  PostMessage(proxy, WM_DDE_TERMINATE, window_, 0);  // finds the program gone
  pump();
  EXPECT_FALSE(IsWindow(proxy));
  EXPECT_EQ(GlobalSize(second), 0u) << "freed with the program's proxies";
}

// Two blocks handed over before the first is acknowledged: each
// acknowledgement answers the oldest, and an end frees what is left.
TEST_F(DdeBridgeTest, EachAcknowledgementAnswersTheOldestBlockHandedOver) {
  ASSERT_TRUE(PlatformDdeListen());
  const int other = bindOther();
  const HWND proxy = proxyOfOther();
  ASSERT_NE(proxy, HWND(0));
  HGLOBAL first = dataBlock("one"), second = dataBlock("two"), third = dataBlock("three");
  for (HGLOBAL h : {first, second, third})
    ASSERT_TRUE(PostMessage(proxy, WM_DDE_DATA, window_, MAKELONG(h, GlobalAddAtom("a"))));
  pump();
  arrive(frame(WM_DDE_ACK, window_, 0x8000, 0, 0, 1, "", "a"));
  EXPECT_EQ(GlobalSize(first), 0u) << "the first was taken";
  EXPECT_NE(GlobalSize(second), 0u) << "the second still waits for its answer";
  arrive(frame(WM_DDE_ACK, window_, 0x8000, 0, 0, 1, "", "a"));
  EXPECT_EQ(GlobalSize(second), 0u);
  EXPECT_NE(GlobalSize(third), 0u);
  arrive(frame(WM_DDE_TERMINATE, window_, 0, 0, 0, 0));
  EXPECT_EQ(GlobalSize(third), 0u) << "what was never acknowledged goes with the end";
  for (const Got& g : g_got)
    if (g.msg == WM_DDE_ACK) GlobalDeleteAtom(g.hi);
  ::close(other);
}

TEST_F(DdeBridgeTest, DataThatCouldNotGoIsFreedForItsPoster) {
  ASSERT_TRUE(PlatformDdeListen());
  const HWND proxy = proxyOfOther();
  ASSERT_NE(proxy, HWND(0));
  HGLOBAL data = dataBlock("lost");
  // The other program has no socket: the post is queued for the proxy,
  // which finds the program gone; the poster has handed the block over.
  EXPECT_TRUE(PostMessage(proxy, WM_DDE_DATA, window_, MAKELONG(data, GlobalAddAtom("a"))));
  pump();
  EXPECT_FALSE(IsWindow(proxy));
  EXPECT_EQ(GlobalSize(data), 0u);
}
