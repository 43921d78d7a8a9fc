// Mouse tracking of a book window's objects: presses, releases, clicks,
// double-clicks, the queue of a button-down in progress, the press delay,
// enter and leave, drags, focus codes, the capture loop and the event step.
#include "reader/tests/tracking_fixture.h"
#include "reader/tracking_internal.h"

namespace {

using tracktest::TrackingTest;
using Log = std::vector<std::string>;

const std::vector<std::string> kMouse = {"Button", "RightButton", "Mouse"};

class Tracking : public TrackingTest {
 protected:
  // The pointer away from every object, long enough after the last press
  // that the next one is no double click; the log starts again.
  void rest() {
    play("move 5 5\nwait 600\nmove 4 4\n");
    log.clear();
  }
  void SetUp() override {
    TrackingTest::SetUp();
    if (HasFatalFailure()) return;
    add("A", RECT{20, 20, 80, 80});
    add("B", RECT{120, 20, 180, 80});
    TRACKPOST100(&win);
    drain();
    log.clear();
    focusLog.clear();
  }
};

TEST_F(Tracking, InputBecomesTheObjectsMouseMessages) {
  const struct {
    const char* name;
    const char* input;
    Log expected;
  } cases[] = {
      {"click", "click 30 30\n", {"MouseEnter A", "ButtonDown A", "ButtonUp A", "ButtonClick A"}},
      {"release away from the object",
       "move 30 30\ndown\nwait 50\nmove 300 200\nwait 50\nup\n",
       {"MouseEnter A", "ButtonDown A", "ButtonStillDown A", "ButtonUp A"}},
      {"click on the page", "click 250 200\n", {"ButtonDown page", "ButtonUp page", "ButtonClick page"}},
      {"right button", "click 30 30 right\n", {"MouseEnter A", "RightButtonDown A", "RightButtonUp A"}},
      {"from one object to the other", "move 30 30\nwait 10\nmove 130 30\nwait 10\nmove 300 200\n",
       {"MouseEnter A", "MouseLeave A", "MouseEnter B", "MouseLeave B"}},
      {"double click", "dblclick 30 30\n",
       {"MouseEnter A", "ButtonDown A", "ButtonUp A", "ButtonClick A", "ButtonDoubleClick A", "ButtonUp A",
        "ButtonClick A"}},
  };
  for (const auto& c : cases) {
    rest();
    play(c.input);
    EXPECT_EQ(only(kMouse), c.expected) << c.name;
    EXPECT_EQ(GetCapture(), HWND(0)) << c.name;
    EXPECT_EQ(win.state, TrackState::Idle) << c.name;
    EXPECT_EQ(win.hit.dwObject, CDBREF_NULL) << c.name;  // the press gave its object back
  }
}

TEST_F(Tracking, APressHoldsTheCaptureUntilTheButtonComesUp) {
  play("move 30 30\ndown\nwait 30\nmove 500 400\nwait 30\nup\n");
  EXPECT_EQ(captureDuringStillDown, client);  // the move outside still came to the window
  EXPECT_EQ(GetCapture(), HWND(0));
  // The click of an object also tells the page, and a click on the page alone
  // tells it too.
  log.clear();
  play("click 30 30\nwait 600\nclick 250 200\n");
  EXPECT_EQ(only({"object", "property"}),
            (Log{"property 16819=1 A", "object 12328 page", "object 12328 page"}));
}

TEST_F(Tracking, StillDownWaitsForThePressDelay) {
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30));
  DWORD pressed = tracktest::clock();
  const struct {
    DWORD after;
    bool stillDown;
  } ticks[] = {{0, false}, {200, false}, {274, false}, {275, true}, {400, true}};
  for (const auto& t : ticks) {
    log.clear();
    tracktest::clock() = pressed + t.after;
    send(WM_TIMER, 0, 0);
    EXPECT_EQ(only({"ButtonStillDown"}).size(), t.stillDown ? 1u : 0u) << t.after;
  }
  send(WM_LBUTTONUP, 0, at(30, 30));
  EXPECT_EQ(win.state, TrackState::Idle);
}

TEST_F(Tracking, MessagesThatArriveDuringAButtonDownWaitAndAFifthIsDropped) {
  bool inside = false;
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) {
    if (message == MSG_BUTTONDOWN && !inside) {
      inside = true;
      send(WM_MOUSEMOVE, 0, at(35, 35));               // not kept
      send(WM_LBUTTONUP, 0, at(30, 30));               // 1
      send(WM_RBUTTONDBLCLK, 0, at(30, 30));           // not after a right press: not kept
      send(WM_LBUTTONDBLCLK, MK_LBUTTON, at(30, 30));  // 2
      send(WM_LBUTTONUP, 0, at(30, 30));               // 3
      send(WM_LBUTTONDBLCLK, MK_LBUTTON, at(30, 30));  // 4
      send(WM_LBUTTONUP, 0, at(30, 30));               // the fifth: dropped
      EXPECT_EQ(only({"Button", "Mouse"}), Log{"ButtonDown A"});  // nothing ran meanwhile
    }
    return TRUE;
  };
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30));
  EXPECT_EQ(only(kMouse), (Log{"ButtonDown A", "ButtonUp A", "ButtonClick A", "ButtonDoubleClick A", "ButtonUp A",
                               "ButtonClick A", "ButtonDoubleClick A"}));
  EXPECT_EQ(win.state, TrackState::Pressed);  // its button-up was the one dropped
}

TEST_F(Tracking, AWindowForgottenDuringAPressHearsNoMore) {
  onScript = [&](TRACKWINDOW* w, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
    if (message == MSG_BUTTONDOWN) {
      send(WM_LBUTTONUP, 0, at(30, 30));  // queued for the window
      ql::reader::forgetTrackWindow(w);
    }
    return TRUE;
  };
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30));
  EXPECT_EQ(only(kMouse), Log{"ButtonDown A"});
  EXPECT_EQ(win.state, TrackState::None);
  EXPECT_EQ(win.hit.dwObject, CDBREF_NULL);
}

TEST_F(Tracking, AHandlerThatEndsTheTrackingEndsTheSequence) {
  // A handler that changes the level (the page went, say) cancels the
  // tracking: nothing of the sequence goes on; a button-up that comes later
  // finds no press and goes to the page.
  add("Drag", RECT{20, 120, 80, 160}, 11, 0, HITF2_MOUSE, DRAGMODE_SCRIPT);
  add("Bin", RECT{120, 120, 180, 160});
  const struct {
    const char* name;
    WORD cancelAt;
    const char* input;
    Log expected;
  } cases[] = {
      {"button up", MSG_BUTTONUP, "click 30 30\n", {"ButtonDown A", "ButtonUp A"}},
      {"allow drag", MSG_ALLOWDRAG, "click 30 130\n", {"AllowDrag Drag", "ButtonUp page"}},
      {"dropped", MSG_OBJECTDROPPED, "move 30 130\ndown\nwait 10\nmove 130 130\nwait 10\nup\n",
       {"AllowDrag Drag", "BeginDrag Drag", "AllowDrop Bin", "EnterDrop Bin", "StillOverDrop Bin",
        "ObjectDropped Bin"}},
      {"enter drop", MSG_ENTERDROP, "move 30 130\ndown\nwait 10\nmove 130 130\nwait 10\nup\n",
       {"AllowDrag Drag", "BeginDrag Drag", "AllowDrop Bin", "EnterDrop Bin", "ButtonUp page"}},
  };
  for (const auto& c : cases) {
    rest();
    WORD at = c.cancelAt;
    onScript = [&, at](TRACKWINDOW* w, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
      if (message == at) TRACKSETMODE(w, TRACKMODE_READER);
      return TRUE;
    };
    play(c.input);
    EXPECT_EQ(only({"Button", "Allow", "Begin", "Enter", "Leave", "StillOver", "Object", "end"}), c.expected)
        << c.name;
    EXPECT_EQ(win.hit.dwObject, CDBREF_NULL) << c.name;
    EXPECT_EQ(win.dwDragTarget, CDBREF_NULL) << c.name;
    EXPECT_EQ(GetCapture(), HWND(0)) << c.name;
    onScript = nullptr;
  }
}

TEST_F(Tracking, AScriptErrorCancelsWhatWaits) {
  // The button-down's handler fails while a button-up waits for it: the
  // waiting message is dropped and the capture loop does not start; the
  // press ends with the next button-up.
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
    if (message != MSG_BUTTONDOWN) return TRUE;
    send(WM_LBUTTONUP, 0, at(30, 30));
    return FALSE;
  };
  BYTE st = 0;
  TRACKDISPATCH(&st, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30), &win);
  EXPECT_EQ(st, kStatusCancel);
  EXPECT_EQ(only(kMouse), Log{"ButtonDown A"});
  EXPECT_EQ(GetCapture(), HWND(0));
  // The dropped message was the press's own button-up: the press is over.
  EXPECT_EQ(win.state, TrackState::Idle);
  EXPECT_EQ(win.hit.dwObject, CDBREF_NULL);
  // A failing handler with nothing waiting: the press ends with its button-up.
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) -> BOOL { return message != MSG_BUTTONDOWN; };
  log.clear();
  TRACKDISPATCH(&st, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30), &win);
  EXPECT_EQ(win.state, TrackState::Pressed);
  send(WM_LBUTTONUP, 0, at(30, 30));
  EXPECT_EQ(only(kMouse), (Log{"ButtonDown A", "ButtonUp A", "ButtonClick A"}));
  EXPECT_EQ(win.state, TrackState::Idle);
  // A press whose button-up was lost ends when the next press comes.
  log.clear();
  TRACKDISPATCH(&st, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30), &win);
  onScript = nullptr;
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(130, 30));
  send(WM_LBUTTONUP, 0, at(130, 30));
  EXPECT_EQ(only(kMouse), (Log{"ButtonDown A", "ButtonDown B", "ButtonUp B", "ButtonClick B"}));
}

TEST_F(Tracking, KeysGoToTheFocusObjectElseThePage) {
  SetFocus(client);
  std::vector<std::string> args;
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD count, const VALUE* a) -> BOOL {
    if (message == MSG_KEYDOWN && count == 3)
      args.push_back(std::to_string(VALUEINT(a[0])) + (a[1] == ql::reader::logicalValue(true) ? " shift" : "") +
                     (a[2] == ql::reader::logicalValue(true) ? " control" : ""));
    return TRUE;
  };
  play("key B\n");
  focus = objects[0].ref;
  play("keydown SHIFT\nkey C\nkeyup SHIFT\n");
  EXPECT_EQ(only({"Key"}), (Log{"KeyDown page", "KeyChar page", "KeyUp page", "KeyDown A", "KeyDown A",
                                "KeyChar A", "KeyUp A", "KeyUp A"}));
  EXPECT_EQ(args, (Log{"66", "16 shift", "67 shift"}));
  // A focus field that edits its text itself leaves the keys to the page.
  log.clear();
  services.focusEditsText = [](TRACKWINDOW*) -> BOOL { return TRUE; };
  ql::reader::setTrackServices(services);
  play("key D\n");
  EXPECT_EQ(only({"Key"}), (Log{"KeyDown page", "KeyChar page", "KeyUp page"}));
  focus = CDBREF_NULL;
}

TEST_F(Tracking, TheCaptureLoopMakesTicksAndMovesWhenAsked) {
  // Ticks every 55 ms while the button is held: ButtonStillDown from 275 ms on.
  win.fWantsTicks = 1;
  DWORD pressedAt = 0;
  std::vector<DWORD> stillDowns;
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
    if (message == MSG_BUTTONDOWN) pressedAt = tracktest::clock();
    if (message == MSG_BUTTONSTILLDOWN) stillDowns.push_back(tracktest::clock() - pressedAt);
    return TRUE;
  };
  play("move 30 30\ndown\nwait 500\nup\n");
  ASSERT_FALSE(stillDowns.empty());
  EXPECT_GE(stillDowns.front(), kPressDelayMs);
  EXPECT_LE(stillDowns.back(), 500u);
  EXPECT_EQ(only({"ButtonUp", "ButtonClick"}), (Log{"ButtonUp A", "ButtonClick A"}));
  // A made-up move where the pointer is, when asked for.
  win.fWantsTicks = 0;
  stillDowns.clear();
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
    if (message == MSG_BUTTONDOWN) ql::reader::requestSynthMove();
    if (message == MSG_BUTTONSTILLDOWN) stillDowns.push_back(0);
    return TRUE;
  };
  play("wait 600\nmove 31 31\ndown\nwait 20\nup\n");
  EXPECT_EQ(stillDowns.size(), 1u);
  EXPECT_EQ(ql::reader::lastMouseWindow(), client);
}

TEST_F(Tracking, APressWhoseInputEndedWaitsForItsButtonUp) {
  // The headless script ends with the button down: the loop gives the
  // capture back rather than wait for ever, and the press ends with the
  // button-up that comes later.
  play("move 30 30\ndown\n");
  EXPECT_EQ(win.state, TrackState::Pressed);
  EXPECT_EQ(GetCapture(), HWND(0));
  EXPECT_FALSE(win.fTicking);
  EXPECT_EQ(only({"ButtonUp", "ButtonClick"}), Log{});
  play("move 31 31\nup\n");  // a script starts its pointer anew: the up goes where the press was
  EXPECT_EQ(only({"ButtonUp", "ButtonClick"}), (Log{"ButtonUp A", "ButtonClick A"}));
  EXPECT_EQ(win.state, TrackState::Idle);
}

TEST_F(Tracking, LeavingThroughTheFrameSendsOneMouseLeave) {
  send(WM_MOUSEMOVE, 0, at(30, 30));
  send(WM_NCMOUSEMOVE, 0, 0);
  send(WM_NCMOUSEMOVE, 0, 0);
  send(WM_MOUSEMOVE, 0, at(250, 200));
  EXPECT_EQ(only(kMouse), (Log{"MouseEnter A", "MouseLeave A"}));
  // A combo box whose list is open keeps the pointer while it is in the list.
  add("Combo", RECT{20, 120, 80, 160}, OBJTYPE_COMBOBOX);
  static bool open;
  open = true;
  services.comboListOpen = [](TRACKWINDOW*, DWORD) -> BOOL { return open; };
  ql::reader::setTrackServices(services);
  log.clear();
  send(WM_MOUSEMOVE, 0, at(30, 130));
  send(WM_NCMOUSEMOVE, 0, 0);
  EXPECT_EQ(only(kMouse), (Log{"MouseEnter Combo"}));
  open = false;
  send(WM_NCMOUSEMOVE, 0, 0);
  EXPECT_EQ(only(kMouse), (Log{"MouseEnter Combo", "MouseLeave Combo"}));
}

TEST_F(Tracking, PressesOfButtonsAndFieldsGoThroughTheStore) {
  add("Btn", RECT{20, 120, 80, 160}, OBJTYPE_BUTTON);
  add("Fld", RECT{120, 120, 180, 160}, OBJTYPE_FIELD);
  add("Mute", RECT{220, 120, 280, 160}, OBJTYPE_BUTTON, 0, 0);  // takes no mouse messages
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 130));
  send(WM_LBUTTONUP, 0, at(30, 130));
  EXPECT_EQ(only({"request", "Button"}), (Log{"request 4374 Btn", "ButtonDown Btn", "ButtonUp Btn", "ButtonClick Btn"}));
  log.clear();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(130, 130));
  send(WM_LBUTTONUP, 0, at(130, 130));
  EXPECT_EQ(only({"request", "ButtonDown"}), (Log{"request 4102 Fld", "request 4148 Fld", "ButtonDown Fld"}));
  // A press the store refuses sends nothing and leaves the window idle.
  log.clear();
  refuseRequest = FOCUSCMD_MOUSEDOWN;
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(130, 130));
  EXPECT_TRUE(only({"Button"}).empty());
  EXPECT_EQ(win.state, TrackState::Idle);
  // A button that takes no mouse messages hears nothing of presses.
  log.clear();
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(230, 130));
  send(WM_LBUTTONUP, 0, at(230, 130));
  EXPECT_TRUE(only({"Button"}).empty());
}

TEST_F(Tracking, APressShowsItsHighlightWhileItLasts) {
  add("Lit", RECT{20, 120, 80, 160}, 11, HITF_HIGHLIGHT);
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 130));
  EXPECT_EQ(only({"property"}), Log{"property 16460=1 Lit"});
  send(WM_LBUTTONUP, 0, at(300, 250));
  EXPECT_EQ(only({"property"}), (Log{"property 16460=1 Lit", "property 16460=0 Lit"}));
}

TEST_F(Tracking, ADraggedObjectMeetsItsDropTargets) {
  add("Drag", RECT{20, 120, 80, 160}, 11, 0, HITF2_MOUSE, DRAGMODE_SCRIPT);
  add("Bin", RECT{120, 120, 180, 160});
  add("Shut", RECT{220, 120, 280, 160});
  answers["AllowDrop Shut"] = ql::reader::logicalValue(false);
  play("move 30 130\ndown\nwait 10\nmove 130 130\nwait 10\nmove 140 140\nwait 10\nmove 230 130\nwait 10\nmove 130 130\nwait 10\nup\n");
  EXPECT_EQ(only({"Allow", "Begin", "Enter", "Leave", "StillOver", "Object", "end", "ButtonDown"}),
            (Log{"AllowDrag Drag", "BeginDrag Drag", "AllowDrop Bin", "EnterDrop Bin", "StillOverDrop Bin",
                 "StillOverDrop Bin", "LeaveDrop Bin", "AllowDrop Shut", "AllowDrop Bin", "EnterDrop Bin",
                 "StillOverDrop Bin", "ObjectDropped Bin", "endDrag Drag"}));
  EXPECT_EQ(win.state, TrackState::Idle);
  EXPECT_EQ(win.dwDragTarget, CDBREF_NULL);
  // A drag the object refuses is a plain press.
  rest();
  answers["AllowDrag Drag"] = ql::reader::logicalValue(false);
  play("click 30 130\n");
  EXPECT_EQ(only({"Allow", "Begin", "ButtonDown"}), (Log{"AllowDrag Drag", "ButtonDown Drag"}));
}

TEST_F(Tracking, AStoreDragSendsItsMovesToTheStore) {
  add("Stored", RECT{20, 120, 80, 160}, 11, 0, HITF2_MOUSE, DRAGMODE_STORE);
  send(WM_LBUTTONDOWN, MK_LBUTTON, at(30, 130));
  DWORD t0 = tracktest::clock();
  send(WM_MOUSEMOVE, MK_LBUTTON, at(60, 140));
  send(WM_TIMER, 0, 0);                  // within the press delay
  tracktest::clock() = t0 + kPressDelayMs;
  send(WM_TIMER, 0, 0);
  send(WM_LBUTTONUP, 0, at(60, 140));
  EXPECT_EQ(only({"object", "request", "Button"}),
            (Log{"object 12472 Stored", "request 4149 Stored", "request 4170 Stored", "request 4150 Stored"}));
}

TEST_F(Tracking, FocusCodesPickTheKindAndTheState) {
  add("Rec", RECT{20, 120, 80, 160}, OBJTYPE_RECORDFIELD);
  const struct {
    WORD code;
    bool onRecordField;
    const char* expected;
  } cases[] = {
      {0, false, "0:0"},   {0x20, false, "0:1"}, {0x35, false, "5:2"},
      {6, false, "6:0"},   {6, true, "7:0"},
  };
  for (const auto& c : cases) {
    focusLog.clear();
    if (c.onRecordField) HITOBJECTATPOINT(nullptr, ql::reader::clientToPage(&win, POINT{30, 130}), &win, &win.hit);
    TRACKSETFOCUS(c.code, &win);
    EXPECT_EQ(focusLog, Log{c.expected}) << c.code;
    ql::reader::track::release(win.hit);
  }
  // 0x10 asks the active window: 2 for this one, 1 for another of the program.
  HWND another = CreateWindow("QlTrackFrame", "other", WS_POPUP | WS_VISIBLE, 450, 0, 100, 100, 0, 0, 0, nullptr);
  for (HWND active : {frame, another}) {
    SetActiveWindow(active);
    focusLog.clear();
    TRACKSETFOCUS(0x10, &win);
    EXPECT_EQ(focusLog, Log{active == frame ? "0:2" : "0:1"});
  }
  DestroyWindow(another);
  // "Try again" for kinds 3 and 4 over an object asks once more with kind 0;
  // any other failure cancels the sequence.
  HITOBJECTATPOINT(nullptr, ql::reader::clientToPage(&win, POINT{30, 30}), &win, &win.hit);
  focusLog.clear();
  focusAnswers = {0, 66, 0};
  BYTE st = 0;
  TRACKMOUSEEVENT(&st, TRACK_REFRESH, 0, 0, &win);  // code 0x1000: kind 0
  TRACKSETFOCUS(3, &win);
  EXPECT_EQ(focusLog, (Log{"0:0", "3:0", "0:0"}));
  ql::reader::track::release(win.hit);
}

TEST_F(Tracking, NestedDispatchesPumpNothing) {
  int nesting = -2;
  bool waiting = false;
  onScript = [&](TRACKWINDOW*, WORD message, DWORD, WORD, const VALUE*) -> BOOL {
    if (message == MSG_BUTTONDOWN) {
      PostMessage(client, WM_USER + 7, 0, 0);
      BYTE st = 0;
      TRACKDISPATCH(&st, WM_TIMER, 0, 0, &win);
      nesting = ql::reader::trackNesting();
      MSG m;
      waiting = PeekMessage(&m, client, WM_USER + 7, WM_USER + 7, PM_NOREMOVE) != FALSE;
    }
    return TRUE;
  };
  play("move 30 30\ndown\nwait 20\nup\n");
  EXPECT_EQ(nesting, 0);  // inside the outermost dispatch, the nested one has returned
  EXPECT_TRUE(waiting);   // the nested dispatch took nothing from the queue
  EXPECT_EQ(ql::reader::trackNesting(), -1);
  EXPECT_EQ(only({"ButtonUp", "ButtonClick"}), (Log{"ButtonUp A", "ButtonClick A"}));
}

TEST_F(Tracking, TheEventStepSetsEveryWindowsLevel) {
  TRACKWINDOW other, keeper;
  other.hwnd = keeper.hwnd = client;
  keeper.fAlwaysReader = 1;
  windows = {&win, &other, &keeper};
  TRACKEVENTSTEP(TRACKMODE_AUTHOR);
  EXPECT_EQ(win.wTrackMode, TRACKMODE_AUTHOR);
  EXPECT_EQ(other.wTrackMode, TRACKMODE_AUTHOR);
  EXPECT_EQ(keeper.wTrackMode, TRACKMODE_READER);  // it keeps the reader level
  EXPECT_EQ(TRACKLASTEVENT(), TRACKMODE_AUTHOR);
  // At the authoring level the window's input is not tracked.
  log.clear();
  BYTE st = 0;
  TRACKDISPATCH(&st, WM_LBUTTONDOWN, MK_LBUTTON, at(30, 30), &win);
  EXPECT_TRUE(log.empty());
  // Suppressed steps do nothing, but the reader level always comes through.
  ql::reader::setTrackEventsSuppressed(true);
  TRACKEVENTSTEP(TRACK_END);
  EXPECT_EQ(TRACKLASTEVENT(), TRACKMODE_AUTHOR);
  TRACKEVENTSTEP(TRACKMODE_READER);
  ql::reader::setTrackEventsSuppressed(false);
  EXPECT_EQ(TRACKLASTEVENT(), TRACKMODE_READER);
  for (TRACKWINDOW* w : windows) {
    EXPECT_EQ(w->wTrackMode, TRACKMODE_READER);
    EXPECT_EQ(w->state, TrackState::Idle);
  }
  TRACKINITRECORD(&other);
  TRACKINITRECORD(&keeper);
  windows = {&win};
}

TEST_F(Tracking, AClickRunsTheObjectsScriptAndGoesToTheNextPage) {
  // The real sender: the object's handler runs and `go` reaches the shell.
  services.sendScript = nullptr;
  ql::reader::setTrackServices(services);
  script(graphics[0], "to handle buttonClick\n  go to next page\nend\n");
  script(graphics[1], "to handle buttonDown\n  put 1 / 0 into x\nend\n");
  std::vector<int> shown;
  static std::vector<int>* g_shown;
  g_shown = &shown;
  ql::script::ShellCommandHooks hooks;
  hooks.goTo = [](PLCONTEXT*, DWORD ref) -> BOOL {
    g_shown->push_back(ql::store::layerOf(LOWORD(ref))->iPage + 1);
    return TRUE;
  };
  ql::script::setShellCommandHooks(hooks);
  CDBSTATUS st = 0;
  DWORD bkgnd = CDBCREATEBKGNDREF(&st, shownPage);
  ql::script::setShownLayer(bookRef_, bkgnd, shownPage);
  CDBDEREFVALUE(bkgnd);
  play("click 250 200\nwait 600\nclick 30 30\nwait 600\nclick 130 30\n");
  EXPECT_EQ(shown, std::vector<int>{2});  // only the click on A changed the page
  // B's division by zero was reported once.
  EXPECT_EQ(only({"error"}), Log{"error 4/8110"});
  EXPECT_EQ(only({"property"}), (Log{"property 16819=1 A", "property 16819=1 B"}));  // B's press went on
  EXPECT_EQ(win.state, TrackState::Idle);
}

}  // namespace
