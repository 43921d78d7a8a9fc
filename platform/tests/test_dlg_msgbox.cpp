// Message boxes answered from the input script, their buttons, defaults and
// log; buttons, statics and scroll bars as they draw and behave.
#include <algorithm>

#include "dlg_test_util.h"
#include "platform/surface.h"

namespace {

class MessageBoxes : public dlgt::DlgTest {
 protected:
  // The script has to be in place before MessageBox is called, because that call does not return
  // until the box has been answered. The default caption matters too: the test of unanswered boxes
  // looks for it in the log.
  int box(const char* script, UINT type, const char* text = "Save changes?", const char* caption = "Quillon",
          HWND owner = 0) {
    char err[100] = {};
    // EXPECT rather than ASSERT, since ASSERT can only be used in functions that return void. A
    // script that fails to load reports err and the box still runs.
    EXPECT_TRUE(PlatformLoadInputScript(script, err, sizeof err)) << err;
    return MessageBox(owner, text, caption, type);
  }
};

// Each row runs one box with its own script. A button can be named by its label, with or without
// the ampersand, or by its control id: "press 3" finds Abort because IDABORT is 3. In the last row
// the focus starts on OK, Tab moves it to Cancel and Space presses that.
TEST_F(MessageBoxes, ScriptAnswersGiveTheButtonsResults) {
  struct Case {
    const char* script;
    UINT type;
    int want;
  } cases[] = {
      {"press OK\n", MB_OK, IDOK},
      {"press Cancel\n", MB_OKCANCEL, IDCANCEL},
      {"press Yes\n", MB_YESNO | MB_ICONQUESTION, IDYES},
      {"press No\n", MB_YESNOCANCEL, IDNO},
      {"press &Retry\n", MB_RETRYCANCEL, IDRETRY},
      {"press Ignore\n", MB_ABORTRETRYIGNORE | MB_ICONEXCLAMATION, IDIGNORE},
      {"press 3\n", MB_ABORTRETRYIGNORE, IDABORT},
      // Keys: Enter takes the default button, Escape the cancel answer, letters the mnemonics.
      {"key RETURN\n", MB_YESNO, IDYES},
      {"key RETURN\n", MB_YESNO | MB_DEFBUTTON2, IDNO},
      {"key RETURN\n", MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
      {"key ESCAPE\n", MB_OKCANCEL, IDCANCEL},
      {"key ESCAPE\n", MB_OK, IDOK},
      {"key N\n", MB_YESNO, IDNO},
      {"key R\n", MB_ABORTRETRYIGNORE, IDRETRY},
      {"key TAB\nkey SPACE\n", MB_OKCANCEL, IDCANCEL},
  };
  // The rows have no names, so a failure prints the script and the style to tell which one it was.
  for (const Case& c : cases) EXPECT_EQ(box(c.script, c.type), c.want) << c.script << " type " << c.type;
}

// One script serves three boxes here, so it is loaded directly; box() would load a new script for
// each call. Each box must use up just one line and leave the rest for the next, otherwise the
// second box would be handed the wrong label.
TEST_F(MessageBoxes, AnswersGoToSuccessiveBoxesInTurn) {
  char err[100] = {};
  ASSERT_TRUE(PlatformLoadInputScript("press Yes\npress Cancel\npress Retry\n", err, sizeof err)) << err;
  EXPECT_EQ(MessageBox(0, "one", "First", MB_YESNO), IDYES);
  EXPECT_EQ(MessageBox(0, "two", "Second", MB_OKCANCEL), IDCANCEL);
  EXPECT_EQ(MessageBox(0, "three", "Third", MB_RETRYCANCEL), IDRETRY);
}

TEST_F(MessageBoxes, DialogsAndBoxesLeaveNoDrawingObjectsBehind) {
  // Warm the caches of system colour brushes and fonts first.
  box("press OK\n", MB_OK | MB_ICONSTOP, "warm");
  // A mix of control classes and button styles, so that the object count below covers the drawing
  // code of each. Only the combo box is given WS_TABSTOP, which makes it the place where the
  // keyboard input of the loop lands.
  std::vector<uint8_t> t = dlgt::makeTemplate(
      static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_VISIBLE), 0, 0, 150, 120, "All",
      {{2, 2, 60, 12, 1, static_cast<DWORD>(WS_VISIBLE | WS_BORDER | ES_MULTILINE), "EDIT", "a\r\nb"},
       {2, 16, 60, 40, 2, static_cast<DWORD>(WS_VISIBLE | WS_VSCROLL | LBS_NOTIFY), "LISTBOX", ""},
       {70, 2, 60, 60, 3, static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP | CBS_DROPDOWN), "COMBOBOX", ""},
       {70, 70, 60, 12, 4, static_cast<DWORD>(WS_VISIBLE | BS_AUTORADIOBUTTON), "BUTTON", "r"},
       {2, 60, 60, 20, 5, static_cast<DWORD>(WS_VISIBLE | BS_GROUPBOX), "BUTTON", "g"},
       {2, 90, 60, 10, 6, static_cast<DWORD>(WS_VISIBLE | SBS_HORZ), "SCROLLBAR", ""},
       {100, 90, 40, 14, IDOK, static_cast<DWORD>(WS_VISIBLE | BS_DEFPUSHBUTTON), "BUTTON", "OK"}},
      8, "MS Sans Serif");
  // This run is outside the count on purpose: whatever the controls create once and keep is then
  // already included in the starting number.
  EXPECT_EQ(modal(t, "press OK\n"), IDOK);
  size_t before = ql::platform::gdi::LiveObjectCount();
  // Several rounds, so that even one object left behind per round shows up as a growing count.
  for (int i = 0; i < 3; ++i) {
    // Escape closes the dropped list only; the dialog stays for OK.
    EXPECT_EQ(modal(t, "key TAB\ntext \"x\"\nkey F4\nkey ESCAPE\npress OK\n"), IDOK);
    // The press of OK must find its button. Had Escape ended the dialog instead, the script's last
    // line would have had no such target.
    EXPECT_FALSE(logged("answer press \"OK\": no such control"));
    EXPECT_EQ(box("press Yes\n", MB_YESNO | MB_ICONQUESTION, "Again?"), IDYES);
  }
  // Exact equality catches both directions: objects left alive and objects of the warmed caches
  // deleted by mistake.
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), before);
}

// An empty script leaves the box with nothing to answer it, and the result is then the answer that
// does least, not the default button. Compare MB_YESNO in the first test: Enter gives IDYES, while
// no answer gives IDNO. A box with only OK has nothing else to return but IDOK.
TEST_F(MessageBoxes, UnansweredBoxesTakeTheCautiousAnswer) {
  struct Case {
    const char* script;
    UINT type;
    int want;
  } cases[] = {
      {"", MB_OK, IDOK},
      {"", MB_OKCANCEL, IDCANCEL},
      {"", MB_YESNO, IDNO},
      {"", MB_YESNO | MB_DEFBUTTON1, IDNO},
      {"", MB_YESNOCANCEL, IDCANCEL},
      {"", MB_ABORTRETRYIGNORE, IDABORT},
      {"", MB_RETRYCANCEL, IDCANCEL},
      // Escape does nothing in a Yes/No box; the box stays until nothing can answer.
      {"key ESCAPE\n", MB_YESNO, IDNO},
      // A press of a button the box does not have is logged and ignored.
      {"press Maybe\n", MB_YESNO, IDNO},
  };
  for (const Case& c : cases) EXPECT_EQ(box(c.script, c.type), c.want) << c.script << " type " << c.type;
  // Only the last row presses Maybe. That press is used up without closing the box, so the same
  // row also ends unanswered.
  EXPECT_TRUE(logged("answer press \"Maybe\": no such control"));
  EXPECT_TRUE(logged("dialog \"Quillon\" unanswered"));
}

TEST_F(MessageBoxes, TheLogShowsTextsStyleAndResult) {
  // Quotes inside the text check the escaping: the log writes each of them with a backslash, so
  // the quoted fields stay readable.
  EXPECT_EQ(box("press No\n", MB_YESNO | MB_ICONQUESTION | MB_TASKMODAL, "Delete \"page 3\"?", "Book"), IDNO);
  const auto& lines = dlgt::dialogLines();
  ASSERT_FALSE(lines.empty());
  // The style is the plain sum of the flags: MB_YESNO 0x0004, MB_ICONQUESTION 0x0020 and
  // MB_TASKMODAL 0x2000 make 0x2024.
  EXPECT_EQ(lines.front(), "messagebox \"Book\" \"Delete \\\"page 3\\\"?\" style 0x2024");
  EXPECT_TRUE(logged("control 6 BUTTON \"&Yes\""));
  EXPECT_TRUE(logged("control 7 BUTTON \"&No\""));
  // The result line comes last, after the controls; 7 is IDNO, the same number as the id of the No
  // button above.
  EXPECT_EQ(lines.back(), "messagebox \"Book\" result 7");
  // A null caption reads "Error".
  dlgt::dialogLines().clear();
  EXPECT_EQ(box("press OK\n", MB_OK, "x", nullptr), IDOK);
  EXPECT_EQ(dlgt::dialogLines().front(), "messagebox \"Error\" \"x\" style 0x0000");
}

TEST_F(MessageBoxes, OwnerIsDisabledWhileTheBoxIsUp) {
  HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  // The hook is a plain function pointer, so its lambda cannot capture anything and shares state
  // through statics. They outlive the test and are therefore set again on each run.
  static HWND theOwner;
  static bool enabledInside;
  theOwner = owner;
  enabledInside = true;
  // A message filter hook runs inside the box's loop.
  HHOOK h = hook(WH_MSGFILTER, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    // Starts true and turns false for good at the first message that finds the owner disabled. If
    // the hook never ran it would stay true, so the EXPECT_FALSE below also proves that the loop
    // was watched.
    if (code == MSGF_DIALOGBOX) enabledInside = enabledInside && IsWindowEnabled(theOwner);
    return CallNextHookEx(0, code, w, l);
  });
  ASSERT_TRUE(h);
  EXPECT_EQ(box("wait 10\npress OK\n", MB_OK, "Hi", "Owner", owner), IDOK);
  EXPECT_FALSE(enabledInside);
  // The owner must be enabled again by the time MessageBox returns, or the user could no longer
  // reach it.
  EXPECT_TRUE(IsWindowEnabled(owner));
}

TEST_F(MessageBoxes, BackgroundAsksForTheMessageBoxColour) {
  // A subclass of the box (as a 3-D look would add) sees the colour request.
  static std::vector<WORD> types;
  static WNDPROC old;
  types.clear();
  // HCBT_CREATEWND arrives while the window is being created, early enough for the subclass to see
  // the colour requests of the first painting.
  HHOOK h = hook(WH_CBT, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    if (code == HCBT_CREATEWND) {
      auto* cbt = static_cast<CBT_CREATEWND*>(PlatformPtrFromLParam(l));
      // WC_DIALOG is an atom in pointer form, so comparing pointers is right here. The test also
      // passes over the box's buttons and statics, which matters because there is only one slot
      // for the old procedure.
      if (cbt && cbt->lpcs->lpszClass == WC_DIALOG) {
        // The old procedure is saved before the new one goes in, since the new one forwards every
        // message to it.
        old = PlatformLongToProc(GetWindowLong(static_cast<HWND>(w), GWL_WNDPROC));
        SetWindowLong(static_cast<HWND>(w), GWL_WNDPROC,
                      PlatformProcToLong([](HWND d, UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
                        // The high word of lParam holds the kind of control that asks for its
                        // colour.
                        if (msg == WM_CTLCOLOR) types.push_back(HIWORD(lp));
                        return CallWindowProc(old, d, msg, wp, lp);
                      }));
      }
    }
    return CallNextHookEx(0, code, w, l);
  });
  ASSERT_TRUE(h);
  EXPECT_EQ(box("wait 10\npress OK\n", MB_OK, "Colours"), IDOK);
  // The box asks with its own type for its background and with the static type for its text, but
  // not with the type of an ordinary dialog.
  EXPECT_NE(std::find(types.begin(), types.end(), CTLCOLOR_MSGBOX), types.end());
  EXPECT_NE(std::find(types.begin(), types.end(), CTLCOLOR_STATIC), types.end());
  EXPECT_EQ(std::find(types.begin(), types.end(), CTLCOLOR_DLG), types.end());
}

TEST_F(MessageBoxes, IconsAndButtonsDraw) {
  static HWND boxWnd;
  boxWnd = 0;
  HHOOK h = hook(WH_MSGFILTER, [](int code, WPARAM w, LPARAM l) -> LRESULT {
    auto* m = static_cast<MSG*>(PlatformPtrFromLParam(l));
    // Setting boxWnd makes the pixel checks run once, on the first message of the loop.
    if (code == MSGF_DIALOGBOX && m && !boxWnd) {
      // The message may belong to a button, so the loop climbs through the child windows to the
      // box itself.
      HWND top = m->hwnd;
      while (top && (GetWindowLong(top, GWL_STYLE) & WS_CHILD)) top = GetParent(top);
      boxWnd = top;
      // Painting is forced now, the box before its children, because the checks below read pixels
      // straight from the screen.
      UpdateWindow(top);
      for (HWND c = GetWindow(top, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) UpdateWindow(c);
      // The stop icon is red in the middle.
      HWND icon = GetWindow(top, GW_CHILD);
      RECT r;
      GetWindowRect(icon, &r);
      // Pixels read as 0xRRGGBB, so red is 0xFF0000; in a COLORREF it would be 0x0000FF.
      EXPECT_EQ(PlatformScreenPixel(r.left + 6, r.top + 16), 0xFF0000u);
      // A push button has a black outline and a face of the button colour.
      HWND ok = GetDlgItem(top, IDOK);
      GetWindowRect(ok, &r);
      EXPECT_EQ(PlatformScreenPixel(r.left + 5, r.top), 0u);
      EXPECT_EQ(PlatformScreenPixel(r.left + 5, r.top + 4), GetSysColor(COLOR_BTNFACE) & 0xFFFFFF);
    }
    return CallNextHookEx(0, code, w, l);
  });
  ASSERT_TRUE(h);
  EXPECT_EQ(box("wait 10\npress OK\n", MB_OK | MB_ICONSTOP, "Stop"), IDOK);
  // Without this, a hook that never ran would skip all the pixel checks and the test would still
  // pass.
  EXPECT_TRUE(boxWnd);
  EXPECT_EQ(PlatformIconId(LoadIcon(0, IDI_HAND)), 32513u);
  // With no module given only the system's icons can be found, and 1 is not one of their ids.
  EXPECT_EQ(LoadIcon(0, MAKEINTRESOURCE(1)), 0);
}

// Controls live as children of one parent window, which gets their notifications. The tests drive
// them by script or message and then read the recorded messages back from the log, clearing it
// first so that earlier traffic does not count.
class Controls : public dlgt::DlgTest {
 protected:
  HWND parent() {
    if (!parent_) parent_ = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    return parent_;
  }
  HWND ctl(const char* cls, DWORD style, const char* text, int x, int y, int cx, int cy, int id) {
    // For a child window the menu argument carries the control id.
    return make(WS_CHILD | WS_VISIBLE | style, x, y, cx, cy, parent(), static_cast<WORD>(id), nullptr, cls, text);
  }
  // Gives the notification codes of one control in the order they arrived. WM_COMMAND has the id
  // in wParam and the code in the high word of lParam.
  std::vector<WORD> notes(int id) {
    std::vector<WORD> v;
    for (auto& r : recsOf(parent(), WM_COMMAND))
      if (LOWORD(r.wParam) == id) v.push_back(HIWORD(r.lParam));
    return v;
  }
  // Script clicks take screen coordinates, so the offset is added to the window's current place.
  // The wait outlasts the usual half-second double-click time, which keeps two clicks on the same
  // spot separate.
  std::string clickAt(HWND h, int dx, int dy) {
    RECT r;
    GetWindowRect(h, &r);
    return "click " + std::to_string(r.left + dx) + " " + std::to_string(r.top + dy) + "\nwait 600\n";
  }
  HWND parent_ = 0;
};

TEST_F(Controls, CheckBoxesCycleAndDraw) {
  HWND two = ctl("BUTTON", BS_AUTOCHECKBOX, "Two", 10, 10, 100, 20, 1);
  HWND three = ctl("BUTTON", BS_AUTO3STATE, "Three", 10, 40, 100, 20, 2);
  HWND manual = ctl("BUTTON", BS_CHECKBOX, "Manual", 10, 70, 100, 20, 3);
  uut::log().clear();
  // Two clicks take the first box from 0 to 1 and back to 0; three take the second through 1 and 2
  // to 0. The manual box only notifies and leaves its check to the program.
  runScript(clickAt(two, 5, 10) + clickAt(two, 5, 10) + clickAt(three, 5, 10) + clickAt(three, 5, 10) +
            clickAt(three, 5, 10) + clickAt(manual, 5, 10));
  EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(SendMessage(manual, BM_GETCHECK, 0, 0), 0);
  EXPECT_EQ(notes(1), (std::vector<WORD>{BN_CLICKED, BN_CLICKED}));
  EXPECT_EQ(notes(3), (std::vector<WORD>{BN_CLICKED}));
  // From 0 again, two clicks stop at 2, the indeterminate state.
  runScript(clickAt(three, 5, 10) + clickAt(three, 5, 10));
  EXPECT_EQ(SendMessage(three, BM_GETCHECK, 0, 0), BST_INDETERMINATE);
  // A press released outside the button is no click.
  uut::log().clear();
  RECT r;
  GetWindowRect(two, &r);
  runScript("move " + std::to_string(r.left + 5) + " " + std::to_string(r.top + 10) + "\ndown\nmove 300 250\nup\n");
  EXPECT_TRUE(notes(1).empty());
  EXPECT_EQ(SendMessage(two, BM_GETCHECK, 0, 0), 0);
  // Checked boxes draw their cross; the box is white around it.
  SendMessage(two, BM_SETCHECK, 1, 0);
  UpdateWindow(two);
  POINT o{0, 0};
  ClientToScreen(two, &o);
  // The 13-pixel box is centred in the 20-pixel control: (20 - 13) / 2 is 3, so its middle row is
  // 3 + 6 = 9.
  int by = o.y + (20 - 13) / 2;
  EXPECT_EQ(PlatformScreenPixel(o.x + 6, by + 6), 0u);          // the cross's middle
  EXPECT_EQ(PlatformScreenPixel(o.x + 6, by + 2), 0xFFFFFFu);   // inside the box, off the cross
  EXPECT_EQ(PlatformScreenPixel(o.x, by + 6), 0u);              // the box's frame
  EXPECT_EQ(SendMessage(ctl("STATIC", SS_LEFT, "x", 0, 0, 5, 5, 9), WM_GETDLGCODE, 0, 0), DLGC_STATIC);
}

TEST_F(Controls, PushButtonsShowTheirStateAndClickWithSpace) {
  HWND b = ctl("BUTTON", BS_PUSHBUTTON | WS_TABSTOP, "Go", 10, 10, 80, 26, 4);
  UpdateWindow(b);
  RECT r;
  GetWindowRect(b, &r);
  // Raised: a white line inside the top of the outline; pressed: a shadow there.
  EXPECT_EQ(PlatformScreenPixel(r.left + 10, r.top + 1), GetSysColor(COLOR_BTNHIGHLIGHT) & 0xFFFFFF);
  // BM_SETSTATE changes only the pressed look; it is no click.
  SendMessage(b, BM_SETSTATE, TRUE, 0);
  UpdateWindow(b);
  EXPECT_EQ(PlatformScreenPixel(r.left + 10, r.top + 1), GetSysColor(COLOR_BTNSHADOW) & 0xFFFFFF);
  EXPECT_TRUE(SendMessage(b, BM_GETSTATE, 0, 0) & BST_PUSHED);
  SendMessage(b, BM_SETSTATE, FALSE, 0);
  // A default button has a second outline.
  SendMessage(b, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  UpdateWindow(b);
  // The same pixel row was the white line before; the second outline now covers it.
  EXPECT_EQ(PlatformScreenPixel(r.left + 10, r.top + 1), 0u);
  // Keys go to the focused window. The log is cleared afterwards, so that nothing sent by the
  // focus change is counted.
  SetFocus(b);
  uut::log().clear();
  runScript("key SPACE\n");
  EXPECT_EQ(notes(4), (std::vector<WORD>{BN_CLICKED}));
  EXPECT_EQ(SendMessage(b, BM_GETCHECK, 0, 0), 0);   // push buttons keep no check
}

TEST_F(Controls, StaticsDrawTextAndRectangles) {
  HWND black = ctl("STATIC", SS_BLACKRECT, "", 10, 10, 20, 20, 5);
  HWND frame = ctl("STATIC", SS_BLACKFRAME, "", 40, 10, 20, 20, 6);
  HWND label = ctl("STATIC", SS_CENTER, "Title", 70, 10, 100, 20, 7);
  for (HWND h : {black, frame, label}) UpdateWindow(h);
  POINT a{0, 0}, f{0, 0};
  ClientToScreen(black, &a);
  ClientToScreen(frame, &f);
  EXPECT_EQ(PlatformScreenPixel(a.x + 10, a.y + 10), 0u);
  EXPECT_EQ(PlatformScreenPixel(f.x, f.y + 10), 0u);
  EXPECT_NE(PlatformScreenPixel(f.x + 10, f.y + 10), 0u);
  // Statics let clicks through to what lies below them.
  EXPECT_EQ(SendMessage(label, WM_NCHITTEST, 0, 0), HTTRANSPARENT);
  SetWindowText(label, "Other");
  EXPECT_EQ(text(label), "Other");
}

TEST_F(Controls, ScrollBarsClampAndReportTheirParts) {
  HWND sb = ctl("SCROLLBAR", SBS_VERT, "", 10, 10, 17, 150, 8);
  SetScrollRange(sb, SB_CTL, 0, 10, TRUE);
  // SetScrollPos returns the previous position, hence 0 and then 4. The 50 is cut to the maximum,
  // 10.
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 4, TRUE), 0);
  EXPECT_EQ(SetScrollPos(sb, SB_CTL, 50, TRUE), 4);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 10);
  // The old position 10 lies below the new range and is moved up to its minimum, 20.
  SetScrollRange(sb, SB_CTL, 20, 30, FALSE);
  EXPECT_EQ(GetScrollPos(sb, SB_CTL), 20);
  int lo = -1, hi = -1;
  GetScrollRange(sb, SB_CTL, &lo, &hi);
  EXPECT_EQ(lo, 20);
  EXPECT_EQ(hi, 30);
  // The middle of the range leaves free track on both sides of the thumb, so that the second click
  // lands below it.
  SetScrollPos(sb, SB_CTL, 25, TRUE);
  uut::log().clear();
  // The lower arrow, the track below the thumb, the upper arrow.
  runScript(clickAt(sb, 8, 145) + clickAt(sb, 8, 120) + clickAt(sb, 8, 3));
  std::vector<WPARAM> codes;
  for (auto& r : recsOf(parent(), WM_VSCROLL)) {
    EXPECT_EQ(HIWORD(r.lParam), sb);
    codes.push_back(r.wParam);
  }
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL, SB_PAGEDOWN, SB_ENDSCROLL, SB_LINEUP, SB_ENDSCROLL}));
  // Dragging the thumb tracks, then gives its place.
  uut::log().clear();
  // At the minimum the thumb sits right under the upper arrow, where the press 25 pixels down will
  // hit it.
  SetScrollPos(sb, SB_CTL, 20, TRUE);
  RECT r;
  GetWindowRect(sb, &r);
  runScript("move " + std::to_string(r.left + 8) + " " + std::to_string(r.top + 25) + "\ndown\nmove " +
            std::to_string(r.left + 8) + " " + std::to_string(r.bottom - 20) + "\nup\n");
  std::vector<std::pair<WPARAM, int>> drag;
  for (auto& rec : recsOf(parent(), WM_VSCROLL)) drag.push_back({rec.wParam, static_cast<int16_t>(LOWORD(rec.lParam))});
  // The number of tracking messages is not fixed, so only the last three are checked. With fewer
  // than three, the unsigned size() - 3 would wrap round.
  ASSERT_GE(drag.size(), 3u);
  EXPECT_EQ(drag[drag.size() - 3].first, static_cast<WPARAM>(SB_THUMBTRACK));
  // The drag ends near the lower arrow, as far as the thumb can go, which gives the maximum, 30.
  EXPECT_EQ(drag[drag.size() - 2], std::make_pair(static_cast<WPARAM>(SB_THUMBPOSITION), 30));
  EXPECT_EQ(drag.back().first, static_cast<WPARAM>(SB_ENDSCROLL));
}

TEST_F(Controls, WindowScrollBarsComeAndGoWithTheirRange) {
  HWND w = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 20, 20, 200, 150);
  RECT before;
  GetClientRect(w, &before);
  // A range that is not empty adds the bar, and the client area gives up its width.
  SetScrollRange(w, SB_VERT, 0, 100, TRUE);
  EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
  RECT with;
  GetClientRect(w, &with);
  EXPECT_EQ(with.right, before.right - GetSystemMetrics(SM_CXVSCROLL));
  SetScrollPos(w, SB_VERT, 40, TRUE);
  EXPECT_EQ(GetScrollPos(w, SB_VERT), 40);
  // A press on the bar's lower arrow reaches the window as WM_VSCROLL.
  uut::log().clear();
  // The column at with.right is the first one outside the client area, so it belongs to the bar;
  // three pixels above the bottom is its lower arrow.
  POINT o{static_cast<int16_t>(with.right), static_cast<int16_t>(with.bottom - 3)};
  ClientToScreen(w, &o);
  runScript("click " + std::to_string(o.x + 8) + " " + std::to_string(o.y) + "\n");
  std::vector<WPARAM> codes;
  for (auto& r : recsOf(w, WM_VSCROLL)) codes.push_back(r.wParam);
  EXPECT_EQ(codes, (std::vector<WPARAM>{SB_LINEDOWN, SB_ENDSCROLL}));
  // Equal limits leave nothing to scroll, so the bar and its style bit go away.
  SetScrollRange(w, SB_VERT, 0, 0, TRUE);
  EXPECT_FALSE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
}

}  // namespace
