// Windows and classes: creation order, the tree and z-order, words and
// longs, properties, subclassing, geometry and hit testing.
#include <cstring>
#include <string>

#include "user_test_util.h"

using namespace uut;

namespace {
// Windows are created through make, or directly through CreateWindow where the arguments matter,
// and their state is read back through the API. Message order is checked against the log that the
// shared window procedure fills. The log keeps its records after a window is gone, so failed
// creation and destruction can be examined by the old handle. Handlers and enumeration callbacks
// capture nothing and report through statics, which are reset before reuse.
class Windows : public UserTest {};

TEST_F(Windows, CreationSendsMessagesInOrderAndPassesTheCreateRecord) {
  static int seen = 0;
  int cookie = 1234;
  // Installed before the call because the creation messages arrive before CreateWindow returns a
  // handle to attach a handler to. It is reset afterwards so that a later window does not pick it
  // up.
  pendingHandler() = [](HWND, UINT m, WPARAM, LPARAM l, LRESULT*) {
    if (m == WM_CREATE) {
      auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(l));
      // lpCreateParams points at the local cookie, which is still alive because creation runs
      // inside the call. The value -1 would show that the token gave no record.
      seen = cs ? *static_cast<int*>(cs->lpCreateParams) : -1;
    }
    return false;
  };
  HWND w = CreateWindow(kClass, "Order", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, 0, 0, 0, &cookie);
  pendingHandler() = nullptr;
  // CreateWindow is called directly here, so the handle is put in made_ by hand.
  made_.push_back(w);
  ASSERT_TRUE(w);
  EXPECT_EQ(seen, 1234);
  auto v = messagesOf(w);
  long mm = indexOf(v, WM_GETMINMAXINFO), nc = indexOf(v, WM_NCCREATE), calc = indexOf(v, WM_NCCALCSIZE),
       cr = indexOf(v, WM_CREATE), sz = indexOf(v, WM_SIZE), mv = indexOf(v, WM_MOVE);
  // The strict chain starting from an index of at least 0 also proves that each message was found,
  // since a negative index would break one of the comparisons.
  ASSERT_GE(mm, 0);
  EXPECT_LT(mm, nc);
  EXPECT_LT(nc, calc);
  EXPECT_LT(calc, cr);
  EXPECT_LT(cr, sz);
  EXPECT_LT(sz, mv);
  RECT rc;
  GetClientRect(w, &rc);
  auto size = recsOf(w, WM_SIZE);
  ASSERT_FALSE(size.empty());
  // WM_SIZE carries the client size, not the outer 300 x 200.
  EXPECT_EQ(LOWORD(size[0].lParam), rc.right);
  EXPECT_EQ(HIWORD(size[0].lParam), rc.bottom);
  // The create record's token is gone once the message returned.
  auto create = recsOf(w, WM_CREATE);
  EXPECT_EQ(PlatformPtrFromLParam(create[0].lParam), nullptr);
  char title[32];
  EXPECT_EQ(GetWindowText(w, title, sizeof title), 5);
  EXPECT_STREQ(title, "Order");
}

TEST_F(Windows, RefusedCreationLeavesNoWindow) {
  // The two messages refuse in different ways: WM_NCCREATE with FALSE, WM_CREATE with -1.
  struct Case {
    UINT msg;
    LRESULT answer;
  } cases[] = {{WM_NCCREATE, FALSE}, {WM_CREATE, -1}};
  for (const Case& c : cases) {
    log().clear();
    static UINT refuse;
    static LRESULT answer;
    refuse = c.msg;
    answer = c.answer;
    HWND w = make(WS_POPUP, 0, 0, 50, 50, 0, 0, [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
      if (m != refuse) return false;
      *r = answer;
      return true;
    });
    EXPECT_EQ(w, 0) << c.msg;
    ASSERT_FALSE(log().empty());
    // The caller never gets a handle for a refused window, so it is taken from the first logged
    // message.
    HWND tried = log().front().hwnd;
    EXPECT_FALSE(IsWindow(tried));
    // Even a refused window gets WM_NCDESTROY, as its last message, so per-window data can be
    // released there.
    EXPECT_EQ(messagesOf(tried).back(), static_cast<UINT>(WM_NCDESTROY));
  }
  EXPECT_EQ(CreateWindow("NoSuchClass", "", WS_POPUP, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);
  EXPECT_EQ(CreateWindow(kClass, "", WS_CHILD, 0, 0, 1, 1, 0, 0, 0, nullptr), 0);   // a child needs a parent
}

TEST_F(Windows, ClassRegistrationRulesAndClassWords) {
  WNDCLASS wc{};
  wc.lpfnWndProc = recordingProc;
  wc.lpszClassName = kClass;
  EXPECT_EQ(RegisterClass(&wc), 0);   // taken
  wc.lpszClassName = "qltestwindow";
  EXPECT_EQ(RegisterClass(&wc), 0);   // names ignore case
  wc.lpszClassName = "";
  EXPECT_EQ(RegisterClass(&wc), 0);
  // A fresh, valid name, so the negative extra size is the only reason left to refuse.
  wc.lpszClassName = "QlTestBadExtra";
  wc.cbWndExtra = -2;
  EXPECT_EQ(RegisterClass(&wc), 0);
  HWND w = make(WS_POPUP, 0, 0, 10, 10);
  char name[64];
  EXPECT_EQ(GetClassName(w, name, sizeof name), static_cast<int>(std::strlen(kClass)));
  EXPECT_STREQ(name, kClass);
  // A system colour used as class background is stored as its index plus 1, which keeps colour 0
  // apart from no brush.
  EXPECT_EQ(GetClassWord(w, GCW_HBRBACKGROUND), COLOR_WINDOW + 1);
  EXPECT_EQ(GetClassWord(w, GCW_CBWNDEXTRA), 8);
  // The previous word is returned, and the extra bytes start at zero.
  EXPECT_EQ(SetClassWord(w, 2, 0xBEEF), 0);
  EXPECT_EQ(GetClassWord(w, 2), 0xBEEF);
  EXPECT_EQ(GetClassWord(w, 3), 0);   // would run past the 4 extra bytes
  EXPECT_EQ(SetClassWord(w, 3, 1), 0);
  EXPECT_FALSE(UnregisterClass(kClass, 0));   // a window still uses it
}

TEST_F(Windows, WindowWordsAndLongsStayInsideTheExtraBytes) {
  HWND parent = make(WS_POPUP, 0, 0, 100, 100);
  HWND w = make(WS_CHILD, 0, 0, 10, 10, parent, 77);
  // There are 8 extra bytes, 0 to 7. A word at 6 covers 6 and 7 and fits, while one at 7 does not;
  // a long at 4 covers 4 to 7 and fits, while one at 5 does not. A refused write reads back as 0.
  // The order matters, since the long at 4 overwrites the word stored at 6.
  struct Case {
    int index;
    bool isLong;
    DWORD value;
    bool stored;
  } cases[] = {{0, false, 0x1234, true}, {6, false, 0xABCD, true}, {7, false, 0x1111, false},
               {4, true, 0xDEADBEEF, true}, {5, true, 0x22222222, false}, {8, false, 1, false}};
  for (const Case& c : cases) {
    if (c.isLong) {
      SetWindowLong(w, c.index, static_cast<LONG>(c.value));
      EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, c.index)), c.stored ? c.value : 0u) << c.index;
    } else {
      SetWindowWord(w, c.index, static_cast<WORD>(c.value));
      EXPECT_EQ(GetWindowWord(w, c.index), c.stored ? c.value : 0u) << c.index;
    }
  }
  EXPECT_EQ(GetWindowWord(w, 0), 0x1234);   // the long at 4 left word 0 alone
  EXPECT_EQ(GetWindowWord(w, GWW_ID), 77);
  // For a child window the menu argument of the creation is its control id, so word, GetDlgCtrlID
  // and GetDlgItem must agree on 77.
  EXPECT_EQ(GetDlgCtrlID(w), 77);
  EXPECT_EQ(GetDlgItem(parent, 77), w);
  EXPECT_EQ(GetWindowWord(w, GWW_HWNDPARENT), parent);
  EXPECT_EQ(static_cast<DWORD>(GetWindowLong(w, GWL_STYLE)) & WS_CHILD, static_cast<DWORD>(WS_CHILD));
}

// Rebuilds the old procedure from two 16-bit properties: halves 0x0012 and 0x3456 would give
// 0x00123456, which PlatformLongToProc turns back into a procedure. This needs a LONG of exactly
// 32 bits. WM_USER + 5 gets 500 added to the old answer, and all other messages pass through
// unchanged.
LRESULT subclassProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  static_assert(sizeof(LONG) == 4);
  if (msg == WM_USER + 5) return 500 + CallWindowProc(PlatformLongToProc(static_cast<LONG>(
                                               (static_cast<DWORD>(GetProp(hwnd, "OldHi")) << 16) | GetProp(hwnd, "OldLo"))),
                                           hwnd, msg, wParam, lParam);
  return CallWindowProc(PlatformLongToProc(static_cast<LONG>((static_cast<DWORD>(GetProp(hwnd, "OldHi")) << 16) |
                                                             GetProp(hwnd, "OldLo"))),
                        hwnd, msg, wParam, lParam);
}

TEST_F(Windows, SubclassingKeepsTheOldProcedureInTwoProperties) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10, 0, 0, [](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 5) return false;
    *r = 7;
    return true;
  });
  LONG old = SetWindowLong(w, GWL_WNDPROC, PlatformProcToLong(subclassProc));
  ASSERT_NE(old, 0);
  EXPECT_EQ(PlatformLongToProc(old), &recordingProc);
  // The old value is known only after the swap, so the properties follow it. No message may reach
  // w in between, because subclassProc would find both halves missing.
  SetProp(w, "OldLo", LOWORD(old));
  SetProp(w, "OldHi", HIWORD(old));
  // The old procedure still runs the handler, which answers 7, and the subclass adds 500.
  EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 507);
  EXPECT_EQ(GetWindowLong(w, GWL_WNDPROC), PlatformProcToLong(subclassProc));
  // A value that is no procedure is refused and changes nothing.
  EXPECT_EQ(SetWindowLong(w, GWL_WNDPROC, 0x12345678), 0);
  EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 507);
  // With the old procedure back, the same message gives the plain 7.
  SetWindowLong(w, GWL_WNDPROC, old);
  EXPECT_EQ(SendMessage(w, WM_USER + 5, 0, 0), 7);
}

TEST_F(Windows, PropertiesByNameIgnoreCaseAndAtomsAreSeparate) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10);
  EXPECT_TRUE(SetProp(w, "OrvaActOverride", 0x55));
  EXPECT_EQ(GetProp(w, "ORVAACTOVERRIDE"), 0x55);
  // An integer atom is a key of its own, so replacing and removing the named property below leaves
  // it alone.
  EXPECT_TRUE(SetProp(w, MAKEINTATOM(1), 0x66));
  EXPECT_EQ(GetProp(w, MAKEINTATOM(1)), 0x66);
  EXPECT_TRUE(SetProp(w, "orvaactoverride", 0x77));   // replaces
  EXPECT_EQ(GetProp(w, "OrvaActOverride"), 0x77);
  EXPECT_EQ(RemoveProp(w, "OrvaActOverride"), 0x77);
  EXPECT_EQ(GetProp(w, "OrvaActOverride"), 0);
  EXPECT_EQ(GetProp(w, MAKEINTATOM(1)), 0x66);
  EXPECT_FALSE(SetProp(w, "", 1));
  // 0x7777 is not a window, so there is nothing to attach the property to.
  EXPECT_FALSE(SetProp(0x7777, "x", 1));
}

TEST_F(Windows, TreeOrderAndDestructionOrder) {
  HWND top = make(WS_POPUP | WS_VISIBLE, 0, 0, 200, 200);
  HWND a = make(WS_CHILD | WS_VISIBLE, 0, 0, 50, 50, top, 1);
  HWND b = make(WS_CHILD | WS_VISIBLE, 60, 0, 50, 50, top, 2);
  HWND a1 = make(WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, a, 3);
  HWND owned = make(WS_POPUP, 0, 0, 20, 20, a);   // owner is the top-level window
  EXPECT_EQ(GetWindow(owned, GW_OWNER), top);
  EXPECT_EQ(GetParent(owned), top);
  EXPECT_EQ(GetParent(a1), a);
  EXPECT_TRUE(IsChild(top, a1));
  EXPECT_FALSE(IsChild(a, b));
  // The newest child is on top.
  EXPECT_EQ(GetWindow(top, GW_CHILD), b);
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  // Only the z-order changes: the flags make the zero position and size ignored and keep
  // activation as it is.
  SetWindowPos(b, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_EQ(GetWindow(top, GW_CHILD), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDLAST), b);
  static std::vector<HWND> seen;
  seen.clear();
  EnumChildWindows(top, [](HWND h, LPARAM) -> BOOL { seen.push_back(h); return TRUE; }, 0);
  // The walk goes top to bottom and into each child before its next sibling, so a1 comes between a
  // and b. b is last because it was moved to the bottom.
  EXPECT_EQ(seen, (std::vector<HWND>{a, a1, b}));
  seen.clear();
  // Returning FALSE ends the enumeration after the first window.
  EnumChildWindows(top, [](HWND h, LPARAM) -> BOOL { seen.push_back(h); return FALSE; }, 0);
  EXPECT_EQ(seen.size(), 1u);

  log().clear();
  ASSERT_TRUE(DestroyWindow(top));
  std::vector<std::pair<HWND, UINT>> order;
  for (const Rec& r : log())
    if (r.msg == WM_DESTROY || r.msg == WM_NCDESTROY) order.emplace_back(r.hwnd, r.msg);
  // The owned window is destroyed completely before its owner. Then WM_DESTROY runs from parent to
  // child through the tree, and WM_NCDESTROY follows in exactly the reverse order, so a parent
  // still exists while its children finish.
  std::vector<std::pair<HWND, UINT>> want = {
      {owned, WM_DESTROY}, {owned, WM_NCDESTROY}, {top, WM_DESTROY}, {a, WM_DESTROY}, {a1, WM_DESTROY},
      {b, WM_DESTROY},     {b, WM_NCDESTROY},     {a1, WM_NCDESTROY}, {a, WM_NCDESTROY}, {top, WM_NCDESTROY}};
  EXPECT_EQ(order, want);
  for (HWND h : {top, a, b, a1, owned}) EXPECT_FALSE(IsWindow(h));
  EXPECT_FALSE(DestroyWindow(top));
}

TEST_F(Windows, TopmostWindowsStayAboveTheOthers) {
  HWND a = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  HWND t = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  SetWindowPos(t, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // A new window normally goes on top, but t is topmost, so b lands directly below it.
  HWND b = make(WS_POPUP | WS_VISIBLE, 0, 0, 10, 10);
  EXPECT_EQ(GetTopWindow(0), t);
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), b);
  // Raises a only within the ordinary windows: the order becomes t, a, b.
  BringWindowToTop(a);
  EXPECT_EQ(GetTopWindow(0), t);
  EXPECT_EQ(GetWindow(t, GW_HWNDNEXT), a);
  EXPECT_TRUE(GetWindowLong(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
  SetWindowPos(t, HWND_NOTOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  EXPECT_FALSE(GetWindowLong(t, GWL_EXSTYLE) & WS_EX_TOPMOST);
}

TEST_F(Windows, GeometryOfFramesAndCoordinates) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 30, 300, 200);
  RECT wr, cr;
  GetWindowRect(w, &wr);
  GetClientRect(w, &cr);
  int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION);
  EXPECT_EQ(wr.left, 40);
  EXPECT_EQ(wr.bottom, 230);
  EXPECT_EQ(cr.right, 300 - 2 * f);
  // The caption takes cap - 1 rows besides the frame. With f = 4 and cap = 20, for instance, the
  // client height would be 200 - 8 - 19 = 173.
  EXPECT_EQ(cr.bottom, 200 - 2 * f - (cap - 1));
  POINT p{0, 0};
  ClientToScreen(w, &p);
  EXPECT_EQ(p.x, 40 + f);
  EXPECT_EQ(p.y, 30 + f + cap - 1);
  HWND child = make(WS_CHILD | WS_VISIBLE | WS_BORDER, 10, 20, 100, 50, w, 9);
  POINT c{0, 0};
  ClientToScreen(child, &c);
  // The child sits at 10, 20 in the parent's client area, and its one-pixel border moves its own
  // client origin to 11, 21.
  EXPECT_EQ(c.x, p.x + 11);
  EXPECT_EQ(c.y, p.y + 21);
  ScreenToClient(child, &c);
  EXPECT_EQ(c.x, 0);
  EXPECT_EQ(c.y, 0);
  RECT adj{0, 0, 100, 100};
  AdjustWindowRect(&adj, WS_OVERLAPPEDWINDOW, FALSE);
  // The reverse calculation: the client rectangle stays at 0, 0 and the frame grows outwards, so
  // left and top become negative.
  EXPECT_EQ(adj.left, -f);
  EXPECT_EQ(adj.top, -f - (cap - 1));
  // 20, 30 from the parent's client origin lies inside the child, which covers 10 to 109 across
  // and 20 to 69 down.
  POINT inChild{static_cast<int16_t>(p.x + 20), static_cast<int16_t>(p.y + 30)};
  EXPECT_EQ(WindowFromPoint(inChild), child);
  POINT inParent{static_cast<int16_t>(p.x + 200), static_cast<int16_t>(p.y + 100)};
  EXPECT_EQ(WindowFromPoint(inParent), w);
  EXPECT_EQ(ChildWindowFromPoint(w, POINT{20, 30}), child);
  EXPECT_EQ(ChildWindowFromPoint(w, POINT{200, 100}), w);
  // A point outside the parent's client area gives 0, not the parent.
  EXPECT_EQ(ChildWindowFromPoint(w, POINT{-5, 0}), 0);
  ShowWindow(child, SW_HIDE);
  EXPECT_EQ(WindowFromPoint(inChild), w);              // hidden windows are passed over
  EXPECT_EQ(ChildWindowFromPoint(w, POINT{20, 30}), child);   // but not by this one
}

TEST_F(Windows, HitTestingOfTheNonClientArea) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_VISIBLE, 100, 100, 300, 200);
  int f = GetSystemMetrics(SM_CXFRAME), cap = GetSystemMetrics(SM_CYCAPTION), box = GetSystemMetrics(SM_CXSIZE);
  // The middle of the caption band, clear of the top sizing edge.
  int capY = 100 + f + cap / 2;
  // The window covers 100 to 399 across and 100 to 299 down, so 398 and 298 lie just inside the
  // right and bottom edges. Going one box width left from the maximise button reaches the minimise
  // button.
  struct Case {
    int x, y;
    int hit;
  } cases[] = {
      {100 + f + 2, capY, HTSYSMENU},         {250, capY, HTCAPTION},
      {400 - f - 2, capY, HTMAXBUTTON},       {400 - f - box - 2, capY, HTMINBUTTON},
      {101, 200, HTLEFT},                     {398, 200, HTRIGHT},
      {250, 101, HTTOP},                      {250, 298, HTBOTTOM},
      {101, 101, HTTOPLEFT},                  {398, 298, HTBOTTOMRIGHT},
      {200, 200, HTCLIENT},                   {400 - f - 5, 200, HTVSCROLL},
      {50, 50, HTNOWHERE},
  };
  for (const Case& c : cases)
    EXPECT_EQ(static_cast<int16_t>(SendMessage(w, WM_NCHITTEST, 0, MAKELONG(c.x, c.y))), c.hit) << c.x << "," << c.y;
  HWND dlg = make(WS_POPUP | WS_DLGFRAME | WS_VISIBLE, 0, 0, 100, 100);
  EXPECT_EQ(SendMessage(dlg, WM_NCHITTEST, 0, MAKELONG(1, 50)), HTBORDER);
}

TEST_F(Windows, ShowMoveEnableAndStates) {
  HWND w = make(WS_OVERLAPPEDWINDOW, 0, 0, 200, 150);
  EXPECT_FALSE(IsWindowVisible(w));
  // The result is the previous visibility, so the first show returns FALSE although it succeeds.
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_TRUE(IsWindowVisible(w));
  auto shows = recsOf(w, WM_SHOWWINDOW);
  ASSERT_EQ(shows.size(), 1u);
  EXPECT_EQ(shows[0].wParam, TRUE);
  EXPECT_EQ(GetActiveWindow(), w);
  log().clear();
  MoveWindow(w, 20, 30, 250, 160, TRUE);
  auto sizes = recsOf(w, WM_SIZE);
  ASSERT_EQ(sizes.size(), 1u);
  RECT cr;
  GetClientRect(w, &cr);
  EXPECT_EQ(LOWORD(sizes[0].lParam), cr.right);
  EXPECT_EQ(recsOf(w, WM_MOVE).size(), 1u);
  ShowWindow(w, SW_SHOWMAXIMIZED);
  EXPECT_TRUE(IsZoomed(w));
  RECT wr;
  GetWindowRect(w, &wr);
  // A maximised window hangs its sizing frame over the screen edge on both sides, hence the
  // negative left and the width of 640 plus two frames.
  EXPECT_EQ(wr.left, -GetSystemMetrics(SM_CXFRAME));
  EXPECT_EQ(wr.right - wr.left, 640 + 2 * GetSystemMetrics(SM_CXFRAME));
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsZoomed(w));
  GetWindowRect(w, &wr);
  // Restoring brings back the place from MoveWindow: left 20 and right 20 + 250 = 270.
  EXPECT_EQ(wr.left, 20);
  EXPECT_EQ(wr.right, 270);
  ShowWindow(w, SW_MINIMIZE);
  EXPECT_TRUE(IsIconic(w));
  // Several WM_SIZE records have gathered since the log was cleared, so the newest one is
  // examined.
  EXPECT_EQ(recsOf(w, WM_SIZE).back().wParam, SIZE_MINIMIZED);
  ShowWindow(w, SW_RESTORE);
  EXPECT_FALSE(IsIconic(w));
  log().clear();
  // The result says whether the window was disabled before: FALSE on the first call and TRUE on
  // the second. The second call changes nothing and sends no further WM_ENABLE.
  EXPECT_FALSE(EnableWindow(w, FALSE));
  EXPECT_TRUE(EnableWindow(w, FALSE));
  EXPECT_FALSE(IsWindowEnabled(w));
  EXPECT_EQ(recsOf(w, WM_ENABLE).size(), 1u);
  EnableWindow(w, TRUE);
  EXPECT_TRUE(IsWindowEnabled(w));
}

TEST_F(Windows, FindWindowAndTextRoundTrip) {
  HWND w = make(WS_POPUP, 0, 0, 10, 10, 0, 0, nullptr, kClass, "Finder Title");
  EXPECT_EQ(FindWindow(kClass, "finder title"), w);
  // A null class name matches windows of any class.
  EXPECT_EQ(FindWindow(nullptr, "Finder Title"), w);
  EXPECT_EQ(FindWindow("Other", "Finder Title"), 0);
  SetWindowText(w, "New");
  // Room for two characters and the terminator, while GetWindowTextLength still reports the full
  // 3.
  char buf[3];
  EXPECT_EQ(GetWindowText(w, buf, sizeof buf), 2);   // cut to the buffer
  EXPECT_STREQ(buf, "Ne");
  EXPECT_EQ(GetWindowTextLength(w), 3);
  EXPECT_EQ(GetWindowTask(w), GetCurrentTask());
}

}  // namespace
