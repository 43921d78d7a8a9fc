// DDE conversations of the reader with another program (windows of another
// task in this process): the reader serving execute, request and poke for
// "Quillon" and its book, with its refusals and the end of a conversation;
// and the reader's scripts as clients of a server here, reusing one
// conversation, ending it when idle, and failing clearly without a server.
#include "reader/tests/reader_fixture.h"

#include <cstring>
#include <string>
#include <vector>

#include "reader/dde.h"
#include "reader/libtext.h"

namespace {

using readertest::ReaderTest;
namespace rd = ql::reader;

constexpr HTASK kOtherTask = 0x4321;

// What the other program's window receives.
struct Received {
  UINT message;
  HWND from;
  WORD lo, hi;
  std::string text;  // the data of a DATA, the commands of an EXECUTE
};
std::vector<Received> g_seen;
// The other program as a server: its answers.
bool g_refusePokes = false;
std::string g_lastPoke;

std::string blockText(HGLOBAL h, size_t header) {
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (!p) return "<no block>";
  std::string t(p + header, strnlen(p + header, GlobalSize(h) - header));
  GlobalUnlock(h);
  return t;
}

HGLOBAL dataBlock(const std::string& text, WORD flags) {
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, static_cast<DWORD>(4 + text.size() + 1));
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  ql::store16(p, flags);
  ql::store16(p + 2, CF_TEXT);
  std::memcpy(p + 4, text.c_str(), text.size() + 1);
  GlobalUnlock(h);
  return h;
}

// The other program's client window: notes what comes.
LRESULT clientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // The broadcast of an initiate reaches this window too: it is no answer.
  if (msg <= WM_DDE_FIRST || msg > WM_DDE_LAST) return DefWindowProc(hwnd, msg, wParam, lParam);
  Received r{msg, static_cast<HWND>(wParam), LOWORD(lParam), HIWORD(lParam), {}};
  if (msg == WM_DDE_DATA) {
    r.text = blockText(static_cast<HGLOBAL>(r.lo), 4);
    GlobalFree(static_cast<HGLOBAL>(r.lo));  // the reader sets fRelease
  }
  if (msg == WM_DDE_ACK && r.hi >= 0xC000) GlobalDeleteAtom(r.hi);
  g_seen.push_back(r);
  return 0;
}

// The other program's server for application "Other", topic "Topic".
LRESULT serverProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  auto from = static_cast<HWND>(wParam);
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  char app[64] = {}, topic[64] = {};
  switch (msg) {
    case WM_DDE_INITIATE:
      GlobalGetAtomName(lo, app, sizeof app);
      GlobalGetAtomName(hi, topic, sizeof topic);
      if (lstrcmpi(app, "Other") || lstrcmpi(topic, "Topic")) return 0;
      g_seen.push_back({msg, from, lo, hi, {}});
      SendMessage(from, WM_DDE_ACK, hwnd, MAKELONG(GlobalAddAtom("Other"), GlobalAddAtom("Topic")));
      return 0;
    case WM_DDE_EXECUTE:
      g_seen.push_back({msg, from, lo, hi, blockText(static_cast<HGLOBAL>(hi), 0)});
      PostMessage(from, WM_DDE_ACK, hwnd, MAKELONG(rd::kDdeAckPositive, hi));
      return 0;
    case WM_DDE_REQUEST:
      g_seen.push_back({msg, from, lo, hi, {}});
      PostMessage(from, WM_DDE_DATA, hwnd,
                  MAKELONG(dataBlock("value " + std::to_string(g_seen.size()), rd::kDdeFlagRelease | rd::kDdeFlagResponse),
                           hi));
      return 0;
    case WM_DDE_POKE:
      g_lastPoke = blockText(static_cast<HGLOBAL>(lo), 4);
      g_seen.push_back({msg, from, lo, hi, g_lastPoke});
      if (!g_refusePokes) GlobalFree(static_cast<HGLOBAL>(lo));
      PostMessage(from, WM_DDE_ACK, hwnd, MAKELONG(g_refusePokes ? 0 : rd::kDdeAckPositive, hi));
      return 0;
    case WM_DDE_TERMINATE:
      g_seen.push_back({msg, from, lo, hi, {}});
      PostMessage(from, WM_DDE_TERMINATE, hwnd, 0);
      return 0;
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
  }
}

// Page 1 leaves every remote message to its default; page 2 answers a
// RemoteGet and keeps what a RemoteSet brings. `saved` gives what was kept.
const char kPage1Script[] =
    "to get saved\n"
    "  system keep\n"
    "  return keep\n"
    "end\n";
const char kPage2Script[] =
    "to handle remoteGet what\n"
    "  respondremote \"the page: \" & what\n"
    "end\n"
    "to handle remoteSet what, data\n"
    "  system keep\n"
    "  put data into keep\n"
    "end\n"
    "to get saved\n"
    "  system keep\n"
    "  return keep\n"
    "end\n";

class DdeTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    g_seen.clear();
    g_refusePokes = false;
    ASSERT_TRUE(start(makeBook("dde.qln", 2, {{1, kPage1Script}, {2, kPage2Script}})));
    pump();
    HTASK mine = PlatformSetCurrentTask(kOtherTask);
    const std::pair<const char*, WNDPROC> classes[] = {{"DdeOtherClient", clientProc}, {"DdeOtherServer", serverProc}};
    for (auto [name, proc] : classes) {
      WNDCLASS wc{};
      wc.lpfnWndProc = proc;
      wc.lpszClassName = name;
      RegisterClass(&wc);
    }
    client_ = CreateWindow("DdeOtherClient", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    PlatformSetCurrentTask(mine);
  }
  void TearDown() override {
    if (IsWindow(client_)) DestroyWindow(client_);
    if (IsWindow(server_)) DestroyWindow(server_);
    ReaderTest::TearDown();
  }

  void makeServer() {
    HTASK mine = PlatformSetCurrentTask(kOtherTask);
    server_ = CreateWindow("DdeOtherServer", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr);
    PlatformSetCurrentTask(mine);
  }

  // The other program opens a conversation; the reader's window that answered, or 0.
  HWND initiate(const char* app, const char* topic) {
    ATOM a = app ? GlobalAddAtom(app) : 0, t = topic ? GlobalAddAtom(topic) : 0;
    size_t before = g_seen.size();
    SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client_, MAKELONG(a, t));
    if (a) GlobalDeleteAtom(a);
    if (t) GlobalDeleteAtom(t);
    for (size_t i = before; i < g_seen.size(); ++i)
      if (g_seen[i].message == WM_DDE_ACK) return g_seen[i].from;
    return 0;
  }

  const Received* last(UINT message) const {
    for (auto it = g_seen.rbegin(); it != g_seen.rend(); ++it)
      if (it->message == message) return &*it;
    return nullptr;
  }

  LRESULT run(const std::string& s) { return XDLLEXECUTE(0, s.c_str()); }
  static std::string saved() { return rd::evaluateText("saved()", 256).value_or(""); }

  HWND client_ = 0, server_ = 0;
};

TEST_F(DdeTest, TheReaderAnswersItsApplicationAndBookOnly) {
  EXPECT_EQ(initiate("Other", "dde"), 0);
  EXPECT_EQ(initiate("Quillon", "another.qln"), 0);
  EXPECT_NE(initiate("QUILLON", "DDE"), 0) << "the book's name without its extension, any case";
  EXPECT_NE(initiate("Quillon", "dde.qln"), 0);
  EXPECT_NE(initiate(nullptr, nullptr), 0) << "no names: any server";
  EXPECT_EQ(rd::ddeConversationCount(main()->hwndFrame), 3u);
}

TEST_F(DdeTest, ExecuteRequestAndPokeReachTheBook) {
  HWND server = initiate("Quillon", "System");
  ASSERT_NE(server, 0);
  // Execute: the commands run, the acknowledgement hands the block back.
  HGLOBAL commands = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 32);
  std::strcpy(static_cast<char*>(GlobalLock(commands)), "go to page 2");
  GlobalUnlock(commands);
  PostMessage(server, WM_DDE_EXECUTE, client_, MAKELONG(0, commands));
  pump();
  EXPECT_EQ(main()->dwPageNumber, 2u);
  ASSERT_NE(last(WM_DDE_ACK), nullptr);
  EXPECT_EQ(last(WM_DDE_ACK)->lo & rd::kDdeAckPositive, rd::kDdeAckPositive);
  EXPECT_EQ(last(WM_DDE_ACK)->hi, commands);
  GlobalFree(commands);
  PostMessage(server, WM_DDE_EXECUTE, client_, MAKELONG(0, commands = GlobalAlloc(GMEM_DDESHARE, 16)));
  std::strcpy(static_cast<char*>(GlobalLock(commands)), "go to page 1");
  GlobalUnlock(commands);
  pump();
  GlobalFree(commands);
  ASSERT_EQ(main()->dwPageNumber, 1u);

  // Request: the item is evaluated, or a handler of the page answers it.
  auto request = [&](const char* item) -> std::string {
    g_seen.clear();
    PostMessage(server, WM_DDE_REQUEST, client_, MAKELONG(CF_TEXT, GlobalAddAtom(item)));
    pump();
    const Received* d = last(WM_DDE_DATA);
    return d ? d->text : "<refused>";
  };
  EXPECT_EQ(request("6 * 7"), "42");
  EXPECT_EQ(request("\"a\" & \"b\""), "ab");
  run("go to page 2");
  pump();
  EXPECT_EQ(request("who"), "the page: who");
  run("go to page 1");
  pump();
  // An item that does not evaluate, and a format other than text, are refused.
  g_seen.clear();
  PostMessage(server, WM_DDE_REQUEST, client_, MAKELONG(CF_TEXT, GlobalAddAtom("1 +")));
  pump();
  ASSERT_NE(last(WM_DDE_ACK), nullptr);
  EXPECT_EQ(last(WM_DDE_ACK)->lo & rd::kDdeAckPositive, 0);
  EXPECT_EQ(last(WM_DDE_DATA), nullptr);
  PostMessage(server, WM_DDE_REQUEST, client_, MAKELONG(2, GlobalAddAtom("6 * 7")));
  pump();
  EXPECT_EQ(last(WM_DDE_DATA), nullptr);

  // Poke: the default stores the data as it stands, quotes and line ends
  // included, and never runs it; a page's handler gets it exactly.
  const std::string data = "say \"hi\"\r\ngo to page 2";
  auto poke = [&](const char* item) {
    g_seen.clear();
    PostMessage(server, WM_DDE_POKE, client_, MAKELONG(dataBlock(data, rd::kDdeFlagRelease), GlobalAddAtom(item)));
    pump();
    const Received* a = last(WM_DDE_ACK);
    return a && (a->lo & rd::kDdeAckPositive);
  };
  EXPECT_TRUE(poke("x"));
  EXPECT_EQ(main()->dwPageNumber, 1u) << "the data did not run";
  run("go to page 2");
  pump();
  EXPECT_TRUE(poke("keep"));
  EXPECT_EQ(saved(), data);
  // A block shorter than its header is refused, not read past its end.
  g_seen.clear();
  HGLOBAL tiny = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, 2);
  PostMessage(server, WM_DDE_POKE, client_, MAKELONG(tiny, GlobalAddAtom("keep")));
  pump();
  ASSERT_NE(last(WM_DDE_ACK), nullptr);
  EXPECT_EQ(last(WM_DDE_ACK)->lo & rd::kDdeAckPositive, 0);
  EXPECT_EQ(saved(), data);
  GlobalFree(tiny);
  run("go to page 1");
  pump();

  // Advise is refused; the client's terminate ends the conversation.
  g_seen.clear();
  PostMessage(server, WM_DDE_ADVISE, client_, MAKELONG(0, GlobalAddAtom("x")));
  pump();
  ASSERT_NE(last(WM_DDE_ACK), nullptr);
  EXPECT_EQ(last(WM_DDE_ACK)->lo & rd::kDdeAckPositive, 0);
  PostMessage(server, WM_DDE_TERMINATE, client_, 0);
  pump();
  EXPECT_NE(last(WM_DDE_TERMINATE), nullptr);
  EXPECT_FALSE(IsWindow(server));
  EXPECT_EQ(rd::ddeConversationCount(main()->hwndFrame), 0u);
}

TEST_F(DdeTest, ScriptsTalkToAnotherProgramThroughOneConversation) {
  makeServer();
  const std::string where = " application \"Other\" topic \"Topic\"";
  ASSERT_EQ(run("executeremote \"hello\"" + where), 1);
  ASSERT_NE(last(WM_DDE_EXECUTE), nullptr);
  EXPECT_EQ(last(WM_DDE_EXECUTE)->text, "hello");
  ASSERT_EQ(run("system keep\ngetremote \"item\"" + where + "\nput it into keep"), 1);
  EXPECT_EQ(saved().rfind("value ", 0), 0u) << saved();
  ASSERT_EQ(run("setremote \"item\" to \"new\"" + where), 1);
  EXPECT_EQ(g_lastPoke, "new");
  int initiates = 0;
  for (const Received& r : g_seen) initiates += r.message == WM_DDE_INITIATE;
  EXPECT_EQ(initiates, 1) << "the transactions share one conversation";
  EXPECT_EQ(rd::ddeConversationCount(main()->hwndFrame), 1u);
  // The next idle pass of the loop ends it (the other side answers after).
  pump();
  pump();
  EXPECT_NE(last(WM_DDE_TERMINATE), nullptr);
  EXPECT_EQ(rd::ddeConversationCount(main()->hwndFrame), 0u);
}

TEST_F(DdeTest, ARefusedPokeAndAMissingServerAreScriptErrors) {
  makeServer();
  g_refusePokes = true;
  EXPECT_EQ(run("setremote \"item\" to \"x\" application \"Other\" topic \"Topic\""), 0);
  EXPECT_GE(countLog("a refus\xE9 la demande"), 1);
  EXPECT_EQ(run("executeremote \"x\" application \"Nobody\" topic \"T\""), 0);
  EXPECT_GE(countLog("Aucun programme ne r\xE9pond \xE0 Nobody|T."), 1);
  pump();
  pump();
  EXPECT_EQ(rd::ddeConversationCount(main()->hwndFrame), 0u) << "nothing is left behind";
}

}  // namespace
