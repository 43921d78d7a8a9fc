// The message queue: sending inside handlers, posted after sent, filters,
// quitting, registered messages, timers on the driven clock, hooks, waits.
#include <string>

#include "user_test_util.h"

using namespace uut;

namespace {
// Each test builds windows through the fixture helper make, often with a handler lambda that fills
// in the answer and returns true to take a message or returns false to leave it to default
// handling. It then sends or posts messages, pumps them with drain, GetMessage or PeekMessage, and
// compares what was seen. The lambdas capture nothing, so results travel through static locals and
// the vectors of this namespace. That state outlives a test, which is why a test clears or refills
// it before use. Timer and journal tests measure time on the clock behind now().
class Messages : public UserTest {};

std::vector<std::string> trace;

TEST_F(Messages, SendFromInsideAHandlerRunsNestedAndPostedComeAfter) {
  trace.clear();
  // Static so that the captureless handlers can reach both handles. b is created while a is still
  // unset, which works because b's handler touches a only on WM_USER + 1.
  static HWND a, b;
  b = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    // The reply is built on the way back: a sends 5, b sends 5 + 1 = 6 back to a, which answers
    // 100; b adds 10 and a returns that 110 to the test.
    if (m == WM_USER + 1) {
      trace.push_back("b+" + std::to_string(w));
      *r = SendMessage(a, WM_USER + 2, w + 1, 0) + 10;   // back into a while a is still inside
      trace.push_back("b-");
      return true;
    }
    if (m == WM_USER + 3) {
      trace.push_back("posted b");
      return true;
    }
    return false;
  });
  a = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m == WM_USER) {
      trace.push_back("a+");
      // Posted before the nested send, yet it must not show up in the trace until drain runs,
      // because a send does not dispatch posted messages.
      PostMessage(b, WM_USER + 3, 0, 0);
      *r = SendMessage(b, WM_USER + 1, 5, 0);
      trace.push_back("a-");
      return true;
    }
    if (m == WM_USER + 2) {
      trace.push_back("a2:" + std::to_string(w));
      *r = 100;
      return true;
    }
    return false;
  });
  EXPECT_EQ(SendMessage(a, WM_USER, 0, 0), 110);
  EXPECT_EQ(trace, (std::vector<std::string>{"a+", "b+5", "a2:6", "b-", "a-"}));
  drain();
  EXPECT_EQ(trace.back(), "posted b");
  EXPECT_FALSE(InSendMessage());   // same task
}

TEST_F(Messages, PostedMessagesKeepTheirOrderAndFiltersPickAmongThem) {
  HWND a = make(WS_POPUP, 0, 0, 10, 10);
  HWND b = make(WS_POPUP, 0, 0, 10, 10);
  drain();
  PostMessage(a, WM_USER + 1, 1, 0);
  PostMessage(b, WM_USER + 2, 2, 0);
  PostMessage(a, WM_USER + 3, 3, 0);
  // Posted to no window, so only a retrieval with window filter 0 can find it.
  PostMessage(0, WM_USER + 4, 4, 0);
  MSG m;
  // PM_NOREMOVE leaves the message queued, so WM_USER + 2 must appear again in the final order.
  ASSERT_TRUE(PeekMessage(&m, b, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 2));
  // Both ends of the range count. WM_USER + 3 and + 4 both match, and the one posted earlier is
  // taken.
  ASSERT_TRUE(PeekMessage(&m, 0, WM_USER + 3, WM_USER + 4, PM_REMOVE));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER + 3));
  // Window and range must both match: a still has WM_USER + 1 waiting, while WM_USER + 2 belongs
  // to b.
  EXPECT_FALSE(PeekMessage(&m, a, WM_USER + 2, WM_USER + 2, PM_REMOVE));
  std::vector<UINT> order;
  while (PeekMessage(&m, 0, 0, 0, PM_REMOVE) && m.message >= WM_USER) order.push_back(m.message);
  EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 4}));
  EXPECT_FALSE(PostMessage(0x7778, WM_USER, 0, 0));   // no such window
}

TEST_F(Messages, QuitComesAfterPostedMessagesAndEndsGetMessage) {
  HWND a = make(WS_POPUP, 0, 0, 10, 10);
  drain();
  // Called before the post on purpose. The quit request does not take a place in line, so the
  // later WM_USER still comes out first.
  PostQuitMessage(3);
  PostMessage(a, WM_USER, 0, 0);
  MSG m;
  ASSERT_TRUE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
  // Zero means WM_QUIT, but the MSG is filled all the same and wParam carries the exit code 3.
  EXPECT_FALSE(GetMessage(&m, 0, 0, 0));
  EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(m.wParam, 3);
}

TEST_F(Messages, BroadcastReachesEveryTopLevelWindowOnly) {
  HWND a = make(WS_POPUP, 0, 0, 10, 10);
  HWND b = make(WS_POPUP, 0, 0, 10, 10);
  HWND c = make(WS_CHILD, 0, 0, 5, 5, a, 1);
  // Drops the records left by creation so that the counts below cover the broadcasts.
  log().clear();
  SendMessage(HWND_BROADCAST, WM_USER + 9, 0, 0);
  EXPECT_EQ(recsOf(a, WM_USER + 9).size(), 1u);
  EXPECT_EQ(recsOf(b, WM_USER + 9).size(), 1u);
  EXPECT_EQ(recsOf(c, WM_USER + 9).size(), 0u);
  PostMessage(HWND_BROADCAST, WM_USER + 8, 0, 0);
  drain();
  EXPECT_EQ(recsOf(a, WM_USER + 8).size(), 1u);
  EXPECT_EQ(recsOf(b, WM_USER + 8).size(), 1u);
}

TEST_F(Messages, SendsToOtherTasksRunInTheirTask) {
  static HTASK seenTask;
  static BOOL seenInSend;
  HTASK mine = GetCurrentTask();
  // A window belongs to the task that is current when it is created. The switch is undone before
  // the send, so the message crosses from one task to another.
  PlatformSetCurrentTask(0x0777);
  HWND other = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m == WM_USER) {
      seenTask = GetCurrentTask();
      // True only because the sender is in another task; a send within one task reports FALSE, as
      // the first test checks.
      seenInSend = InSendMessage();
    }
    return false;
  });
  PlatformSetCurrentTask(mine);
  SendMessage(other, WM_USER, 0, 0);
  EXPECT_EQ(seenTask, 0x0777);
  EXPECT_TRUE(seenInSend);
  EXPECT_EQ(GetCurrentTask(), mine);
  EXPECT_EQ(GetWindowTask(other), 0x0777);
}

TEST_F(Messages, RegisteredMessagesAndClipboardFormatsShareOneTable) {
  UINT a = RegisterWindowMessage("QlnNet IO Message");
  EXPECT_GE(a, 0xC000u);
  // Names are compared without case, so the second registration finds the first entry instead of
  // adding one.
  EXPECT_EQ(RegisterWindowMessage("qlnnet io message"), a);
  UINT b = RegisterWindowMessage("QLM_EVALUATE");
  EXPECT_NE(a, b);
  EXPECT_GE(b, 0xC000u);
  EXPECT_EQ(RegisterClipboardFormat("QLM_EVALUATE"), b);
  char name[64];
  EXPECT_GT(GetClipboardFormatName(b, name, sizeof name), 0);
  EXPECT_STREQ(name, "QLM_EVALUATE");
  EXPECT_EQ(RegisterWindowMessage(""), 0u);
  EXPECT_EQ(RegisterWindowMessage(nullptr), 0u);
  // CF_TEXT is a predefined format and has no registered name to return.
  EXPECT_EQ(GetClipboardFormatName(CF_TEXT, name, sizeof name), 0);
}

// Window and timer id in firing order. A timer that has no window is recorded with handle 0.
std::vector<std::pair<HWND, UINT>> fired;
void timerProc(HWND hwnd, UINT msg, UINT id, DWORD) {
  EXPECT_EQ(msg, static_cast<UINT>(WM_TIMER));
  fired.emplace_back(hwnd, id);
}

TEST_F(Messages, TimersFireInOrderOnTheDrivenClock) {
  fired.clear();
  HWND w = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND h, UINT m, WPARAM id, LPARAM, LRESULT*) {
    if (m == WM_TIMER) fired.emplace_back(h, id);
    return false;
  });
  drain();
  // Periods of 30, 50 and 40 ms start at the same moment. By 120 ms the first has fired 4 times,
  // the second 2 and the third 3, which makes nine. At 120 ms two are due together and the one set
  // first goes first.
  ASSERT_EQ(SetTimer(w, 100, 30, nullptr), 100u);
  ASSERT_EQ(SetTimer(w, 200, 50, nullptr), 200u);
  // With no window the id passed in is ignored and a new one is chosen, so the returned value must
  // be kept for the comparison and for KillTimer.
  UINT free = SetTimer(0, 0, 40, timerProc);
  ASSERT_NE(free, 0u);
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, 0, 0, PM_REMOVE));   // nothing due yet
  // Run the loop for nine timer messages: GetMessage waits for each timer.
  DWORD start = now();
  while (fired.size() < 9 && GetMessage(&m, 0, 0, 0)) DispatchMessage(&m);
  EXPECT_EQ(now() - start, 120u);   // the ninth is due at 120 ms
  // 30 100, 40 free, 50 200, 60 100, 80 free, 90 100, 100 200, 120 100, 120 free
  std::vector<std::pair<HWND, UINT>> want = {{w, 100}, {0, free}, {w, 200}, {w, 100}, {0, free},
                                            {w, 100}, {w, 200}, {w, 100}, {0, free}};
  EXPECT_EQ(fired, want);
  // The waits slept exactly to the next timer, never spun.
  for (DWORD ms : waits()) EXPECT_GT(ms, 0u);
  EXPECT_TRUE(KillTimer(w, 100));
  EXPECT_FALSE(KillTimer(w, 100));
  // The remaining timers have to go too, since any live timer would give WaitMessage something to
  // wake for.
  KillTimer(w, 200);
  KillTimer(0, free);
  waits().clear();
  EXPECT_FALSE(WaitMessage());   // nothing left that could wake it
}

TEST_F(Messages, ATimerOfADestroyedWindowDiesWithIt) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10);
  SetTimer(w, 1, 10, nullptr);
  DestroyWindow(w);
  // Moves the clock well past the 10 ms period, so a surviving timer would be due. The WM_TIMER
  // filter below keeps other queued messages from counting.
  now() += 50;
  MSG m;
  EXPECT_FALSE(PeekMessage(&m, 0, WM_TIMER, WM_TIMER, PM_REMOVE));
}

std::vector<std::string> hookTrace;
// Each hook passes its own handle to CallNextHookEx, so both must be assigned before a filter call
// runs the chain.
HHOOK g_first, g_second;
// A nonzero answer to HCBT_CREATEWND refuses the window. lParam is a token that has to be turned
// into a pointer, and the record, its create structure and the name are checked for null before
// the name is read.
LRESULT cbtVeto(int code, WPARAM, LPARAM lParam) {
  if (code == HCBT_CREATEWND) {
    auto* cw = static_cast<CBT_CREATEWND*>(PlatformPtrFromLParam(lParam));
    if (cw && cw->lpcs && cw->lpcs->lpszName && std::string(cw->lpcs->lpszName) == "veto") return 1;
  }
  return 0;
}
LRESULT msgHookA(int code, WPARAM w, LPARAM l) {
  hookTrace.push_back("A");
  return CallNextHookEx(g_first, code, w, l);
}
LRESULT msgHookB(int code, WPARAM w, LPARAM l) {
  hookTrace.push_back("B");
  // Adding 1 to the answer of the rest of the chain shows that the newest hook has the last word
  // on the result.
  return CallNextHookEx(g_second, code, w, l) + 1;
}

TEST_F(Messages, CbtHookCanRefuseACreationAndChainsRunNewestFirst) {
  hook(WH_CBT, cbtVeto);
  EXPECT_EQ(make(WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, kClass, "veto"), 0);
  EXPECT_NE(make(WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, kClass, "fine"), 0);
  hookTrace.clear();
  g_first = hook(WH_MSGFILTER, msgHookA);
  g_second = hook(WH_MSGFILTER, msgHookB);
  MSG m{};
  EXPECT_TRUE(CallMsgFilter(&m, MSGF_DIALOGBOX));   // B answers 0 + 1
  EXPECT_EQ(hookTrace, (std::vector<std::string>{"B", "A"}));
  EXPECT_TRUE(UnhookWindowsHookEx(g_second));
  EXPECT_FALSE(UnhookWindowsHookEx(g_second));
  hookTrace.clear();
  EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
  EXPECT_EQ(hookTrace, (std::vector<std::string>{"A"}));
}

std::vector<EVENTMSG> playback;
size_t playIndex;
// The index advances only on HC_SKIP, so asking again with HC_GETNEXT yields the same event. The
// return value for HC_GETNEXT is the wait in milliseconds. Past the end it answers 0 and writes
// nothing.
LRESULT journal(int code, WPARAM, LPARAM lParam) {
  if (playIndex >= playback.size()) return 0;
  if (code == HC_GETNEXT) {
    auto* em = static_cast<EVENTMSG*>(PlatformPtrFromLParam(lParam));
    *em = playback[playIndex];
    return playIndex == 1 ? 25 : 0;   // the second event waits 25 ms
  }
  if (code == HC_SKIP) ++playIndex;
  return 0;
}

TEST_F(Messages, JournalPlaybackFeedsInputWithItsPauses) {
  HWND w = make(WS_POPUP | WS_VISIBLE, 100, 100, 100, 100);
  drain();
  // Keyboard input goes to the focus window, so w needs the focus before the key events play.
  SetFocus(w);
  playback = {EVENTMSG{WM_MOUSEMOVE, 120, 130, 0}, EVENTMSG{WM_KEYDOWN, 'Q', 0, 0}, EVENTMSG{WM_KEYUP, 'Q', 0, 0}};
  playIndex = 0;
  HHOOK h = hook(WH_JOURNALPLAYBACK, journal);
  log().clear();
  DWORD start = now();
  MSG m;
  std::vector<UINT> got;
  // Stops at the third input message so that GetMessage is not called again once the playback is
  // used up. Other messages, such as paints, are dispatched but not counted.
  while (got.size() < 3 && GetMessage(&m, 0, 0, 0)) {
    if (m.message == WM_MOUSEMOVE || m.message == WM_KEYDOWN || m.message == WM_KEYUP) {
      got.push_back(m.message);
      if (m.message == WM_MOUSEMOVE) {
        EXPECT_EQ(m.hwnd, w);
        // The event is in screen coordinates and the message in client ones: 120 - 100 = 20 and
        // 130 - 100 = 30.
        EXPECT_EQ(LOWORD(m.lParam), 20);
        EXPECT_EQ(HIWORD(m.lParam), 30);
      }
      if (m.message == WM_KEYDOWN) {
        EXPECT_GE(now() - start, 25u);
      }
    }
    DispatchMessage(&m);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_MOUSEMOVE, WM_KEYDOWN, WM_KEYUP}));
  UnhookWindowsHookEx(h);
}

}  // namespace

namespace {
class Dde : public UserTest {};

TEST_F(Dde, InitiateReachesAServerOfAnotherTaskWhichAcksWithTheAtoms) {
  static HWND server, client;
  static std::vector<Rec> acks;
  acks.clear();
  HTASK mine = GetCurrentTask();
  PlatformSetCurrentTask(0x0555);
  server = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND self, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    // The broadcast reaches every top-level window. wParam is the client's handle, and the server
    // stays silent towards clients of its own task.
    if (m != WM_DDE_INITIATE || GetWindowTask(static_cast<HWND>(w)) == GetCurrentTask()) return false;
    char app[32] = "";
    // The low word of lParam is the application atom and the high word the topic. The buffer
    // starts empty, so a failed lookup does not match, and the comparison ignores case, so QUILLON
    // is accepted.
    GlobalGetAtomName(LOWORD(l), app, sizeof app);
    if (lstrcmpi(app, "Quillon") != 0) return false;
    // Sent rather than posted, so the ack has arrived by the time the client's broadcast returns.
    // The ack carries atoms of its own, which the receiving side deletes.
    SendMessage(static_cast<HWND>(w), WM_DDE_ACK, self, MAKELONG(GlobalAddAtom("Quillon"), GlobalAddAtom("System")));
    return false;
  });
  PlatformSetCurrentTask(mine);
  client = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND, UINT m, WPARAM w, LPARAM l, LRESULT*) {
    // The hwnd slot holds the sender taken from wParam, not the window that received the message.
    if (m == WM_DDE_ACK) acks.push_back(Rec{static_cast<HWND>(w), m, w, l});
    return false;
  });
  ATOM app = GlobalAddAtom("QUILLON"), topic = GlobalAddAtom("System");
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, client, MAKELONG(app, topic));
  ASSERT_EQ(acks.size(), 1u);   // the client's own task does not answer
  EXPECT_EQ(acks[0].hwnd, server);
  char name[32];
  GlobalGetAtomName(HIWORD(acks[0].lParam), name, sizeof name);
  EXPECT_STREQ(name, "System");
  // Later messages of the conversation are posted.
  PostMessage(server, WM_DDE_TERMINATE, client, 0);
  // Clearing after the post loses nothing, because the message is delivered and recorded only in
  // drain.
  log().clear();
  drain();
  EXPECT_EQ(recsOf(server, WM_DDE_TERMINATE).size(), 1u);
  // Global atoms are counted per add, also when the name already exists. Two adds by the server
  // and two by the client need four deletes.
  GlobalDeleteAtom(LOWORD(acks[0].lParam));
  GlobalDeleteAtom(HIWORD(acks[0].lParam));
  GlobalDeleteAtom(app);
  GlobalDeleteAtom(topic);
}
}  // namespace
