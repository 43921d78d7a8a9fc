// What the reader does for the store's notifications, and the status check
// of store calls.
#include "reader/tests/reader_fixture.h"

#include "ql30utl/units.h"
#include "reader/viewerstate.h"
#include "store/objtext.h"

namespace {

using readertest::ReaderTest;

class NotifyTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::string book = makeBook("notify.qln", 5);
    ASSERT_TRUE(start(book));
    pump();
  }
  DWORD notify(WORD code, WORD w1, WORD w2, DWORD arg) {
    CDBNOTIFYPARAM p{arg, main()->hwndClient};
    return VORLANNOTIFYPROC(code, w1, w2, &p);
  }
  static RECT updateRect() {
    RECT r{};
    GetUpdateRect(main()->hwndClient, &r, FALSE);
    return r;
  }
};

TEST_F(NotifyTest, ADamagedRectangleIsInvalidatedWhereTheClientShowsIt) {
  struct Case {
    int zoom;
    POINT scroll;
    RECT damaged, expect;
  };
  const Case cases[] = {
      {1, {0, 0}, {10, 20, 30, 40}, {10, 20, 30, 40}},
      {1, {10, 20}, {10, 20, 30, 40}, {0, 0, 20, 20}},
      {2, {0, 0}, {10, 20, 30, 40}, {20, 40, 60, 80}},
  };
  for (const Case& c : cases) {
    ValidateRect(main()->hwndClient, nullptr);
    main()->zoom = c.zoom;
    main()->ptScroll = c.scroll;
    RECT r = c.damaged;
    LPARAM token = PlatformLParamFromPtr(&r);
    EXPECT_EQ(notify(56, 0, 0, static_cast<DWORD>(token)), 0u);
    PlatformReleaseLParam(token);
    RECT u = updateRect();
    EXPECT_EQ(u.left, c.expect.left) << "zoom " << c.zoom;
    EXPECT_EQ(u.top, c.expect.top);
    EXPECT_EQ(u.right, c.expect.right);
    EXPECT_EQ(u.bottom, c.expect.bottom);
  }
  main()->zoom = 1;
  main()->ptScroll = POINT{0, 0};
}

TEST_F(NotifyTest, HeldUpdatesDropRepaints) {
  ql::reader::Shell& s = ql::reader::shell();
  s.fDeferredUpdate = 1;
  EXPECT_EQ(notify(40, 0, 0, 0), 0u);
  EXPECT_EQ(notify(41, 0, 0, 0), 0u);
  EXPECT_EQ(notify(44, 0, 0, 0), 0u);
  EXPECT_EQ(notify(99, 0, 0, 0), 0u);
  s.fDeferredUpdate = 0;
  EXPECT_EQ(notify(99, 0, 0, 0), 1u);
  // A redraw request marks the viewer and asks its frame to bring it up to date.
  main()->bFlags3 = 0;
  EXPECT_EQ(notify(40, 0, 0, 0), 1u);
  EXPECT_TRUE(main()->bFlags3 & VRF_NEEDSUPDATE);
  MSG m;
  EXPECT_TRUE(PeekMessage(&m, main()->hwndFrame, ql::reader::QLM_UPDATEVIEWER, ql::reader::QLM_UPDATEVIEWER, PM_REMOVE));
}

TEST_F(NotifyTest, ANotificationForAWindowThatIsGoneDoesNothing) {
  CDBNOTIFYPARAM p{0, 0};
  EXPECT_EQ(VORLANNOTIFYPROC(56, 0, 0, &p), 1u);
  p.hwnd = 0x7FF0;
  EXPECT_EQ(VORLANNOTIFYPROC(56, 0, 0, &p), 1u);
}

TEST_F(NotifyTest, RenumberingFollowsTheCurrentPage) {
  key(VK_NEXT);
  key(VK_NEXT);
  ASSERT_EQ(main()->dwPageNumber, 3u);
  main()->dwPageNumber = 77;  // what the renumbering must put right
  EXPECT_EQ(notify(47, 0, 0, 2), 1u);
  EXPECT_EQ(main()->dwPageNumber, 3u);
}

TEST_F(NotifyTest, AnOperationThatCannotBeUndoneAsksFirst) {
  // Unanswered, the question takes its cautious answer: Cancel, so 0.
  EXPECT_EQ(notify(41, 0, 0, 0), 0u);
  EXPECT_EQ(countLog("messagebox \"\" \"Attention: cette op\xE9ration ne peut pas \xEAtre annul\xE9\x65"), 1);
  EXPECT_EQ(countLog("\" style 0x2011"), 1);  // a stop icon, OK and Cancel, task-modal
  char err[80];
  ASSERT_TRUE(PlatformLoadInputScript("press OK\n", err, sizeof err)) << err;
  EXPECT_EQ(notify(41, 0, 0, 0), 1u);
}

TEST_F(NotifyTest, FrameNotificationsRepaintTheFrame) {
  struct Case {
    WORD code, w2;
    bool repaint;
  };
  const Case cases[] = {{55, 14, true}, {55, 2, false}, {65, 0, true}, {69, 0, true}, {52, 0, false}};
  for (const Case& c : cases) {
    ValidateRect(main()->hwndFrame, nullptr);
    EXPECT_EQ(notify(c.code, 0, c.w2, 0), 1u) << c.code;
    RECT u{};
    EXPECT_EQ(GetUpdateRect(main()->hwndFrame, &u, FALSE) != FALSE, c.repaint) << c.code << " " << c.w2;
  }
}

TEST_F(NotifyTest, PagePointsBecomeClientPoints) {
  main()->ptScroll = POINT{5, 7};
  DWORD r = notify(63, 0, 0, MAKELONG(100, 50));
  POINT expect = PAGETOCLIENT(POINT{100, 50}, 5, 7, 1);
  EXPECT_EQ(static_cast<SHORT>(LOWORD(r)), expect.x);
  EXPECT_EQ(static_cast<SHORT>(HIWORD(r)), expect.y);
  main()->ptScroll = POINT{0, 0};
}

TEST_F(NotifyTest, TheSelectionCaretAndFocusAreKeptForTheViewer) {
  // The selection: a change posts "the selection changed" once, however
  // many come before the frame reads it.
  BYTE sel[18] = {};
  ql::store16(sel, 1);      // kind
  ql::store16(sel + 4, 1);  // count: one text selection
  BYTE text[117] = {};
  ql::store32(text, 0xABCD);
  text[116] = 7;
  LPARAM selToken = PlatformLParamFromPtr(sel), textToken = PlatformLParamFromPtr(text);
  DWORD textWords = static_cast<DWORD>(textToken);
  EXPECT_EQ(notify(48, HIWORD(textWords), LOWORD(textWords), static_cast<DWORD>(selToken)), 1u);
  ql::store32(text, 0xABCE);
  notify(48, HIWORD(textWords), LOWORD(textWords), static_cast<DWORD>(selToken));
  const ql::reader::ViewerState& st = ql::reader::viewerState(main());
  EXPECT_EQ(ql::load32(st.textState.data()), 0xABCEu);
  EXPECT_EQ(st.textStateExtra, 7);
  int posted = 0;
  MSG m;
  while (PeekMessage(&m, main()->hwndFrame, ql::reader::QLM_SELECTIONCHANGED, ql::reader::QLM_SELECTIONCHANGED,
                     PM_REMOVE))
    ++posted;
  EXPECT_EQ(posted, 1);
  // The same selection again is no change.
  notify(48, HIWORD(textWords), LOWORD(textWords), static_cast<DWORD>(selToken));
  EXPECT_FALSE(PeekMessage(&m, main()->hwndFrame, ql::reader::QLM_SELECTIONCHANGED,
                           ql::reader::QLM_SELECTIONCHANGED, PM_REMOVE));
  // Two objects selected: no text state.
  ql::store16(sel + 4, 2);
  notify(48, 0, 0, static_cast<DWORD>(selToken));
  EXPECT_EQ(ql::load32(st.textState.data()), 0u);
  PlatformReleaseLParam(selToken);
  PlatformReleaseLParam(textToken);

  // The focus record, the focus object and the focus rectangle.
  FOCUSINFO info;
  info.wLayerKind = 5;
  info.idObject = 0x1234;
  LPARAM infoToken = PlatformLParamFromPtr(&info);
  EXPECT_EQ(notify(49, 0, 0, static_cast<DWORD>(infoToken)), 1u);
  PlatformReleaseLParam(infoToken);
  EXPECT_EQ(st.caret.idObject, 0x1234u);
  EXPECT_EQ(notify(51, 0, 0, 0x70001234), 1u);
  EXPECT_EQ(st.focusObject, 0x70001234u);
  RECT ring{10, 12, 40, 30};
  LPARAM ringToken = PlatformLParamFromPtr(&ring);
  EXPECT_EQ(notify(54, 0, 0, static_cast<DWORD>(ringToken)), 1u);
  EXPECT_EQ(ql::reader::focusRect().window, main()->hwndClient);
  EXPECT_EQ(ql::reader::focusRect().rect.right, 40);
  ring = RECT{0, 0, 0, 0};
  notify(54, 0, 0, static_cast<DWORD>(ringToken));
  EXPECT_EQ(ql::reader::focusRect().window, 0);
  PlatformReleaseLParam(ringToken);
  // No import filters: a graphic import fills nothing.
  BYTE import[46] = {};
  LPARAM importToken = PlatformLParamFromPtr(import);
  EXPECT_EQ(notify(60, 0, 0, static_cast<DWORD>(importToken)), 0u);
  PlatformReleaseLParam(importToken);
}

TEST_F(ReaderTest, TheStatusCheckAsksOnlyWhereTryingAgainMayHelp) {
  struct Case {
    CDBSTATUS status;
    WORD kind;
    WORD answer;
    CDBSTATUS after;
    const char* style;  // the box's style, null for none
  };
  const Case cases[] = {
      {0, 16, 0, 0, nullptr},
      {2, 17, 2, 2, nullptr},          // an ordinary outcome of opening goes back to the caller
      {121, 19, 121, 121, nullptr},    // saving as: a book of the first version
      {66, 23, 31, 31, nullptr},       // viewing: a missing page is told as no page
      {127, 33, 127, 127, nullptr},    // getting: a property the object lacks
      {19, 16, 19, 19, nullptr},       // always the caller's
      {2, 16, 255, 255, "0x2030"},     // not ordinary for this kind: told with OK
      {116, 18, 255, 255, "0x2030"},
      {250, 16, 255, 255, "0x2030"},   // a status no table knows is told too, never fatal
      {13, 16, 255, 255, "0x2025"},    // memory: Retry or Cancel; unanswered is Cancel
      {15, 24, 255, 255, "0x2025"},
      {255, 16, 255, 255, nullptr},    // told already
  };
  for (const Case& c : cases) {
    readertest::g_log.clear();
    CDBSTATUS st = c.status;
    EXPECT_EQ(VLCDBCHECKSTATUS(&st, c.kind), c.answer) << int(c.status) << " kind " << c.kind;
    EXPECT_EQ(st, c.after) << int(c.status);
    EXPECT_EQ(countLog("\" style 0x"), c.style ? 1 : 0) << int(c.status);
    if (c.style) {
      // The store's text (or its number when it has none), task-modal.
      std::string text = ql::reader::statusText(c.status);
      if (text.empty()) text = "#" + std::to_string(c.status);
      EXPECT_EQ(countLog("\"" + text + "\" style " + c.style), 1) << int(c.status);
    }
  }
  // Retry answers 254: the wrapper calls again.
  char err[80];
  ASSERT_TRUE(PlatformLoadInputScript("press Retry\n", err, sizeof err)) << err;
  CDBSTATUS st = CDBSTATUS_NO_MEMORY;
  EXPECT_EQ(VLCDBCHECKSTATUS(&st, 16), CDBSTATUS_RETRY);
}

}  // namespace

namespace {

using readertest::ReaderTest;

TEST_F(ReaderTest, AScriptEventOfTheStoreReachesTheObject) {
  readertest::ObjectSpec o;
  o.bounds = RECT{1440, 1440, 2880, 2880};
  o.id = 0x5001;
  // ButtonClick brings where, Shift and Control; SelectChange the text.
  o.script =
      "to handle buttonClick where, shifted, controlled\n"
      "  if controlled then\n    go to page 3\n  else\n    go to next page\n  end\n"
      "end\n"
      "to handle selectChange what\n  if what = \"third\" then\n    go to page 3\n  end\nend\n";
  std::string book = makeBook("event.qln", 3, {}, {{1, o}, {2, o}});
  ASSERT_TRUE(start(book));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  auto objectOnPage = [&] {
    DWORD object = 0;
    EXPECT_TRUE(CDBVALUENEWGRAPHICREF(&s.ctx, &object, main()->vPage, 8, CDBFIND_BYID, static_cast<OBJARG>(o.id)));
    return object;
  };
  // The event record: the event number, the object's reference, then the
  // event's own data (ButtonClick: where, as x and y).
  const WORD kButtonClick = 212, kSelectChange = 179;
  DWORD object = objectOnPage();
  BYTE event[12] = {};
  ql::store16(event, kButtonClick);
  ql::store32(event + 2, object);
  ql::store16(event + 6, 100);
  ql::store16(event + 8, 120);
  LPARAM token = PlatformLParamFromPtr(event);
  CDBNOTIFYPARAM p{static_cast<DWORD>(token), main()->hwndClient};
  EXPECT_EQ(VORLANNOTIFYPROC(80, 0, kButtonClick, &p), 1u);
  EXPECT_EQ(main()->dwPageNumber, 2u);
  CDBDEREFVALUE(object);
  // With Control down the handler sees it.
  object = objectOnPage();
  ql::store32(event + 2, object);
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_CONTROL] = 0x80;
  SetKeyboardState(keys);
  EXPECT_EQ(VORLANNOTIFYPROC(80, 0, kButtonClick, &p), 1u);
  keys[VK_CONTROL] = 0;
  SetKeyboardState(keys);
  EXPECT_EQ(main()->dwPageNumber, 3u);
  CDBDEREFVALUE(object);
  // SelectChange with its text, from page 1 again.
  key(VK_NEXT);  // past the last page: the first again
  ASSERT_EQ(main()->dwPageNumber, 1u);
  object = objectOnPage();
  const char text[] = "third";
  LPARAM textToken = PlatformLParamFromPtr(text);
  ql::store16(event, kSelectChange);
  ql::store32(event + 2, object);
  ql::store32(event + 6, static_cast<DWORD>(textToken));
  ql::store16(event + 10, 5);
  EXPECT_EQ(VORLANNOTIFYPROC(80, 0, kSelectChange, &p), 1u);
  EXPECT_EQ(main()->dwPageNumber, 3u);
  PlatformReleaseLParam(textToken);
  CDBDEREFVALUE(object);
  // A record without an object does nothing.
  ql::store16(event, kButtonClick);
  ql::store32(event + 2, 0);
  EXPECT_EQ(VORLANNOTIFYPROC(80, 0, kButtonClick, &p), 1u);
  EXPECT_EQ(main()->dwPageNumber, 3u);
  PlatformReleaseLParam(token);
  EXPECT_EQ(countLog("messagebox"), 0) << (readertest::g_log.empty() ? "" : readertest::g_log[0]);
}

TEST_F(ReaderTest, F1OutsideABookWindowAsksForContextHelp) {
  std::string book = makeBook("help.qln", 2);
  ASSERT_TRUE(start(book));
  pump();
  HWND frame = ql::reader::shell().hwndMain;
  MSG m;
  // In the book window the key goes on to the window.
  SetFocus(main()->hwndClient);
  EXPECT_EQ(KEYHOOKPROC(0, VK_F1, 1), 0);
  EXPECT_FALSE(PeekMessage(&m, frame, ql::reader::QLM_CONTEXTHELP, ql::reader::QLM_CONTEXTHELP, PM_REMOVE));
  // In another window of the reader it is taken, and the frame is asked.
  HWND other = CreateWindow("EDIT", "", WS_POPUP | WS_VISIBLE, 0, 0, 50, 20, 0, 0, 0, nullptr);
  ASSERT_TRUE(other);
  SetFocus(other);
  EXPECT_EQ(KEYHOOKPROC(0, VK_F1, 1), 1);
  ASSERT_TRUE(PeekMessage(&m, frame, ql::reader::QLM_CONTEXTHELP, ql::reader::QLM_CONTEXTHELP, PM_REMOVE));
  EXPECT_EQ(static_cast<HWND>(m.wParam), other);
  // A repeat, a key-up and other keys pass.
  EXPECT_EQ(KEYHOOKPROC(0, VK_F1, 1 | (1 << 30)), 0);
  EXPECT_EQ(KEYHOOKPROC(0, VK_F1, static_cast<LPARAM>(0xC0000001u)), 0);
  EXPECT_EQ(KEYHOOKPROC(0, VK_F2, 1), 0);
  EXPECT_FALSE(PeekMessage(&m, frame, ql::reader::QLM_CONTEXTHELP, ql::reader::QLM_CONTEXTHELP, PM_REMOVE));
  DestroyWindow(other);
}

}  // namespace
