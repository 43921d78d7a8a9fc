// The dialog manager: templates, creation, the modal loop, keyboard
// navigation, default buttons, radio groups, mnemonics and item helpers.
#include <cstring>

#include "dlg_test_util.h"

namespace {

using dlgt::Ctl;
using dlgt::makeTemplate;

// The visible bit is part of the style, so dialogs made from it appear without a separate
// ShowWindow call.
constexpr DWORD kDlgStyle = static_cast<DWORD>(WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | WS_VISIBLE);
constexpr DWORD kTab = static_cast<DWORD>(WS_VISIBLE | WS_TABSTOP);

// Name edit, two check boxes, OK (default) and Cancel.
std::vector<uint8_t> formTemplate() {
  // Each row gives x, y, width, height, id, style, class and text, with places in dialog units.
  // Row order is also tab order and the order of the child windows. Control 103 is a disabled tab
  // stop on purpose, and the static stands directly before the edit so that its mnemonic leads
  // there.
  return makeTemplate(kDlgStyle, 10, 10, 160, 90, "Form",
                      {
                          {4, 4, 40, 10, 50, WS_VISIBLE, "STATIC", "&Name:"},
                          {48, 4, 100, 12, 101, kTab | WS_BORDER | ES_AUTOHSCROLL | WS_GROUP, "EDIT", "Ann"},
                          {4, 20, 80, 12, 102, kTab | BS_AUTOCHECKBOX | WS_GROUP, "BUTTON", "&Bold"},
                          {4, 34, 80, 12, 103, WS_VISIBLE | WS_DISABLED | WS_TABSTOP | BS_AUTOCHECKBOX, "BUTTON", "&Italic"},
                          {20, 60, 50, 14, IDOK, kTab | BS_DEFPUSHBUTTON | WS_GROUP, "BUTTON", "OK"},
                          {80, 60, 50, 14, IDCANCEL, kTab | BS_PUSHBUTTON, "BUTTON", "Cancel"},
                      });
}

class DialogManager : public dlgt::DlgTest {};

TEST_F(DialogManager, ControlsFollowTheTemplateInDialogUnits) {
  std::vector<uint8_t> t = formTemplate();
  HWND d = modeless(t);
  ASSERT_TRUE(d);
  char cls[32] = {};
  GetClassName(d, cls, sizeof cls);
  EXPECT_STREQ(cls, "#32770");
  // Every control is a child with its id, class, text and place.
  struct Want {
    int id;
    const char* cls;
    const char* text;
    // The rectangle holds edges and not sizes: the edit at 48, 4 with size 100 by 12 becomes 48,
    // 4, 148, 16.
    RECT du;
  } wants[] = {{50, "STATIC", "&Name:", {4, 4, 44, 14}},
               {101, "EDIT", "Ann", {48, 4, 148, 16}},
               {IDOK, "BUTTON", "OK", {20, 60, 70, 74}},
               {IDCANCEL, "BUTTON", "Cancel", {80, 60, 130, 74}}};
  for (const Want& w : wants) {
    HWND c = GetDlgItem(d, w.id);
    ASSERT_TRUE(c) << w.id;
    EXPECT_EQ(GetParent(c), d);
    GetClassName(c, cls, sizeof cls);
    EXPECT_STREQ(cls, w.cls);
    EXPECT_EQ(text(c), w.text);
    // MapDialogRect converts in place, so it works on a copy and leaves the table in dialog units.
    RECT px = w.du;
    MapDialogRect(d, &px);
    RECT r;
    GetWindowRect(c, &r);
    // Window rectangles are in screen coordinates. Subtracting the dialog's client origin makes
    // them comparable with the mapped template values, whatever the caption and frame take up.
    POINT o{0, 0};
    ClientToScreen(d, &o);
    EXPECT_EQ(r.left - o.x, px.left) << w.id;
    EXPECT_EQ(r.top - o.y, px.top) << w.id;
    EXPECT_EQ(r.right - r.left, px.right - px.left) << w.id;
    EXPECT_EQ(r.bottom - r.top, px.bottom - px.top) << w.id;
  }
  // The client area is the template's size.
  RECT cr;
  GetClientRect(d, &cr);
  // The template's size describes the client area, so caption and frame come on top of 160 by 90
  // units.
  RECT want{0, 0, 160, 90};
  MapDialogRect(d, &want);
  EXPECT_EQ(cr.right, want.right);
  EXPECT_EQ(cr.bottom, want.bottom);
  // The first tab stop gets the focus when WM_INITDIALOG answers TRUE.
  EXPECT_EQ(dlgt::seen().initFocus, GetDlgItem(d, 101));
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 101));
  // Children stand in template order.
  EXPECT_EQ(GetWindow(d, GW_CHILD), GetDlgItem(d, 50));
  EXPECT_EQ(GetWindow(GetDlgItem(d, 50), GW_HWNDNEXT), GetDlgItem(d, 101));
}

TEST_F(DialogManager, BaseUnitsComeFromTheTemplateFont) {
  DWORD sys = GetDialogBaseUnits();
  EXPECT_GT(LOWORD(sys), 0);
  // The low word is the average character width and the high word the character height. Characters
  // are taller than they are wide, which also catches swapped halves.
  EXPECT_GT(HIWORD(sys), LOWORD(sys));
  HWND plain = modeless(makeTemplate(kDlgStyle, 0, 0, 100, 50, "Plain", {}));
  HWND small = modeless(makeTemplate(kDlgStyle, 0, 0, 100, 50, "Small", {}, 8, "MS Sans Serif"));
  ASSERT_TRUE(plain && small);
  RECT a{0, 0, 100, 80}, b{0, 0, 100, 80};
  MapDialogRect(plain, &a);
  MapDialogRect(small, &b);
  // Four horizontal units make one character width and eight vertical units one height. With base
  // units of 8 by 16, for example, 100 across would become 200 pixels and 80 down would become
  // 160.
  EXPECT_EQ(a.right, 100 * LOWORD(sys) / 4);
  EXPECT_EQ(a.bottom, 80 * HIWORD(sys) / 8);
  // An 8-point face is smaller than the system font.
  EXPECT_LT(b.bottom, a.bottom);
  // A dialog whose template names a font can report the handle it uses.
  EXPECT_TRUE(SendMessage(small, WM_GETFONT, 0, 0));
  // A font of 0 points is the system font; one past 144 points is refused.
  HWND zero = modeless(makeTemplate(kDlgStyle, 0, 0, 100, 50, "Zero", {}, 0, "MS Sans Serif"));
  ASSERT_TRUE(zero);
  RECT z{0, 0, 100, 80};
  MapDialogRect(zero, &z);
  EXPECT_EQ(z.bottom, a.bottom);
  // The limit is inclusive: 145 points fails and 144 on the next line still works.
  EXPECT_FALSE(modeless(makeTemplate(kDlgStyle, 0, 0, 100, 50, "Huge", {}, 145, "MS Sans Serif")));
  EXPECT_TRUE(modeless(makeTemplate(kDlgStyle, 0, 0, 100, 50, "Big", {}, 144, "MS Sans Serif")));
  // The dialog has no controls, so GetDlgItem gives a null window and the message to it answers 0.
  EXPECT_EQ(SendMessage(GetDlgItem(small, 1), WM_GETFONT, 0, 0), 0);
}

TEST_F(DialogManager, CutTemplatesAreRefusedAtEveryLength) {
  std::vector<uint8_t> t = formTemplate();
  // Runs through every proper prefix, the empty one included, and stops short of the full length.
  // Each cut falls in a different field, so every read in the parser gets its turn at running out
  // of data.
  for (size_t n = 0; n < t.size(); ++n) {
    HWND d = PlatformCreateDialogSized(0, t.data(), static_cast<DWORD>(n), 0, dlgt::recordingDlgProc, 0);
    EXPECT_FALSE(d) << "cut at " << n;
    // If a cut template were accepted, its window would otherwise stay around and disturb the
    // following rounds.
    if (d) DestroyWindow(d);
  }
  EXPECT_TRUE(logged("dialog refused"));
  // An unknown class code and an unknown class name are refused too.
  std::vector<uint8_t> bad = makeTemplate(kDlgStyle, 0, 0, 50, 50, "Bad", {{0, 0, 10, 10, 1, WS_VISIBLE, "NOSUCHCLASS", ""}});
  EXPECT_FALSE(modeless(bad));
  EXPECT_TRUE(logged("control 1 of class \"NOSUCHCLASS\""));
  std::vector<uint8_t> code = makeTemplate(kDlgStyle, 0, 0, 50, 50, "Bad", {{0, 0, 10, 10, 1, WS_VISIBLE, "EDIT", ""}});
  // The class code byte follows the 14 bytes of the item header.
  size_t at = code.size() - 3;   // code, empty text, extra count
  // Confirms that the computed offset really points at the class byte for an edit before it is
  // changed. If the template builder's layout shifts, the test stops here and does not corrupt
  // some other field.
  ASSERT_EQ(code[at], 0x81);
  // The predefined classes use the codes 0x80 to 0x85, so this is the first value past them.
  code[at] = 0x86;
  EXPECT_FALSE(modeless(code));
  // The modal call reports a failed creation as -1, which cannot be mistaken for a button id
  // returned by EndDialog.
  EXPECT_EQ(PlatformDialogBoxSized(0, code.data(), static_cast<DWORD>(code.size()), 0, dlgt::recordingDlgProc, 0), -1);
}

struct CreateSeen {
  std::vector<uint8_t> data;
};
CreateSeen g_create;
// Copies the creation bytes during WM_CREATE, while the pointer is at hand, and keeps no reference
// to it. The count of 3 is fixed and must match the number of data bytes in the test's template.
LRESULT dataProc(HWND h, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_CREATE) {
    auto* cs = static_cast<CREATESTRUCT*>(PlatformPtrFromLParam(lParam));
    if (cs && cs->lpCreateParams) {
      auto* p = static_cast<const uint8_t*>(cs->lpCreateParams);
      g_create.data.assign(p, p + 3);
    }
  }
  return DefWindowProc(h, msg, wParam, lParam);
}

TEST_F(DialogManager, ProgramClassesGetTheCreationData) {
  WNDCLASS wc{};
  wc.lpfnWndProc = dataProc;
  wc.lpszClassName = "QlDlgDataCtl";
  // The class has to exist before the dialog is created, because a template with an unknown class
  // is refused as a whole.
  RegisterClass(&wc);
  g_create = {};
  HWND d = modeless(makeTemplate(kDlgStyle, 0, 0, 80, 40, "Data", {{2, 2, 20, 20, 7, WS_VISIBLE, "QlDlgDataCtl", "x", {9, 8, 7}}}));
  ASSERT_TRUE(d);
  EXPECT_EQ(g_create.data, (std::vector<uint8_t>{9, 8, 7}));
}

TEST_F(DialogManager, TabOrderSkipsDisabledAndWrapsBothWays) {
  HWND d = modeless(formTemplate());
  ASSERT_TRUE(d);
  HWND edit = GetDlgItem(d, 101), bold = GetDlgItem(d, 102), ok = GetDlgItem(d, IDOK), cancel = GetDlgItem(d, IDCANCEL);
  // The disabled check box (103) is passed over.
  EXPECT_EQ(GetNextDlgTabItem(d, edit, FALSE), bold);
  EXPECT_EQ(GetNextDlgTabItem(d, bold, FALSE), ok);
  EXPECT_EQ(GetNextDlgTabItem(d, cancel, FALSE), edit);
  // Going backwards from the first tab stop wraps to the last one, and the static before the edit
  // is not a candidate.
  EXPECT_EQ(GetNextDlgTabItem(d, edit, TRUE), cancel);
  EXPECT_EQ(GetNextDlgTabItem(d, ok, TRUE), bold);
  // Typed tabs and shift-tabs move the focus the same way.
  char err[100];
  ASSERT_TRUE(PlatformLoadInputScript("key TAB\nkey TAB\nkey TAB\nkeydown SHIFT\nkey TAB\nkeyup SHIFT\n", err, sizeof err));
  std::vector<HWND> focus;
  MSG m;
  // Runs until the script is used up and the queue is empty. Checking just one of them could end
  // the loop with a key still on its way.
  while (PlatformInputPending() || PeekMessage(&m, 0, 0, 0, PM_NOREMOVE)) {
    if (!PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      // Input is pending but has not become a message yet, so the loop waits for it rather than
      // spinning.
      WaitMessage();
      continue;
    }
    HWND before = GetFocus();
    // The dialog gets the first look at each message. One that it handled must not be dispatched
    // again, or the key would act twice.
    if (!IsDialogMessage(d, &m)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    if (GetFocus() != before) focus.push_back(GetFocus());
  }
  // Starting on the edit, three tabs reach Cancel and the Shift+Tab steps back to OK. Only
  // messages that moved the focus leave an entry, so the presses of Shift add nothing.
  EXPECT_EQ(focus, (std::vector<HWND>{bold, ok, cancel, ok}));
}

TEST_F(DialogManager, DefaultButtonFollowsTheFocusAndAnswersEnter) {
  HWND d = modeless(formTemplate());
  ASSERT_TRUE(d);
  HWND ok = GetDlgItem(d, IDOK), cancel = GetDlgItem(d, IDCANCEL);
  // The low four bits of a button's style hold its type, which is where the dialog manager
  // switches between the plain and the default look.
  auto look = [](HWND b) { return GetWindowLong(b, GWL_STYLE) & 0x0F; };
  // The low word is the id and the high word a marker that a default exists, so a plain comparison
  // with IDOK would fail.
  EXPECT_EQ(SendMessage(d, DM_GETDEFID, 0, 0), static_cast<LRESULT>(MAKELONG(IDOK, DC_HASDEFID)));
  // Enter in the edit sends the default id.
  key(d, VK_RETURN);
  // Stops before back() is called on an empty vector, should Enter have sent nothing.
  ASSERT_FALSE(dlgt::seen().commands.empty());
  EXPECT_EQ(dlgt::seen().commands.back().first, static_cast<WPARAM>(IDOK));
  EXPECT_EQ(HIWORD(dlgt::seen().commands.back().second), BN_CLICKED);
  // For WM_COMMAND the low word of lParam carries the button's window handle and the high word the
  // notification code.
  EXPECT_EQ(LOWORD(dlgt::seen().commands.back().second), ok);
  // Focus on Cancel makes it the default look and Enter presses it.
  SendMessage(d, WM_NEXTDLGCTL, cancel, 1);
  EXPECT_EQ(GetFocus(), cancel);
  EXPECT_EQ(look(cancel), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(ok), BS_PUSHBUTTON);
  key(d, VK_RETURN);
  EXPECT_EQ(dlgt::seen().commands.back().first, static_cast<WPARAM>(IDCANCEL));
  // Back on the edit, OK shows as the default again.
  SendMessage(d, WM_NEXTDLGCTL, GetDlgItem(d, 101), 1);
  EXPECT_EQ(look(ok), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(cancel), BS_PUSHBUTTON);
  // DM_SETDEFID moves the default; a disabled default beeps instead.
  SendMessage(d, DM_SETDEFID, IDCANCEL, 0);
  EXPECT_EQ(look(cancel), BS_DEFPUSHBUTTON);
  EXPECT_EQ(look(ok), BS_PUSHBUTTON);
  size_t before = dlgt::seen().commands.size();
  // Disabling the button does not take its default role away, so Enter still aims at it, finds it
  // disabled and beeps without sending a command.
  EnableWindow(cancel, FALSE);
  DWORD beeps = PlatformBeepCount();
  key(d, VK_RETURN);
  EXPECT_EQ(dlgt::seen().commands.size(), before);
  EXPECT_EQ(PlatformBeepCount(), beeps + 1);
  // Escape sends IDCANCEL even when the default is elsewhere.
  EnableWindow(cancel, TRUE);
  key(d, VK_ESCAPE);
  EXPECT_EQ(dlgt::seen().commands.back().first, static_cast<WPARAM>(IDCANCEL));
}

// Three radio buttons of the given type inside a group box. The group runs from 201, which carries
// WS_GROUP, up to 204, where the next WS_GROUP begins. Just 201 has WS_TABSTOP, so 202 and 203 are
// reached with the arrows or the mouse.
std::vector<uint8_t> radioTemplate(DWORD radioType) {
  const DWORD vis = static_cast<DWORD>(WS_VISIBLE), group = static_cast<DWORD>(WS_GROUP);
  return makeTemplate(kDlgStyle, 0, 0, 120, 100, "Radio",
                      {
                          {2, 2, 100, 60, 200, WS_VISIBLE | BS_GROUPBOX, "BUTTON", "Size"},
                          {6, 12, 60, 12, 201, kTab | group | radioType, "BUTTON", "&Small"},
                          {6, 26, 60, 12, 202, vis | radioType, "BUTTON", "&Medium"},
                          {6, 40, 60, 12, 203, vis | radioType, "BUTTON", "&Large"},
                          {6, 70, 60, 12, 204, kTab | WS_GROUP | BS_AUTOCHECKBOX, "BUTTON", "&Wrap"},
                          {70, 70, 40, 14, IDOK, kTab | WS_GROUP | BS_DEFPUSHBUTTON, "BUTTON", "OK"},
                      });
}

TEST_F(DialogManager, ArrowsMoveInsideARadioGroupAndCheckAutomaticButtons) {
  HWND d = modeless(radioTemplate(BS_AUTORADIOBUTTON));
  ASSERT_TRUE(d);
  HWND s = GetDlgItem(d, 201), m = GetDlgItem(d, 202), l = GetDlgItem(d, 203);
  EXPECT_EQ(GetNextDlgGroupItem(d, s, FALSE), m);
  EXPECT_EQ(GetNextDlgGroupItem(d, l, FALSE), s);   // wraps inside the group
  // Backwards from the first button wraps to the last in the group, without leaving for the group
  // box before it or the check box after it.
  EXPECT_EQ(GetNextDlgGroupItem(d, s, TRUE), l);
  EXPECT_EQ(GetNextDlgGroupItem(d, GetDlgItem(d, 204), FALSE), GetDlgItem(d, 204));   // a group of one
  SetFocus(s);
  key(d, VK_DOWN);
  EXPECT_EQ(GetFocus(), m);
  // Moving the focus with an arrow also clicks the button it reaches, which is how an automatic
  // radio button becomes checked.
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 1u);
  key(d, VK_DOWN);
  EXPECT_EQ(GetFocus(), l);
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 0u);
  key(d, VK_DOWN);
  EXPECT_EQ(GetFocus(), s);
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 1u);
  // From Large, Down wraps to Small, and the automatic type clears the old mark by itself.
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 0u);
  // Each move reported a click of the button it checked.
  int clicks = 0;
  for (auto& c : dlgt::seen().commands)
    if (HIWORD(c.second) == BN_CLICKED && c.first >= 201 && c.first <= 203) ++clicks;
  // One click for each of the three Down presses; the initial SetFocus on Small is not counted as
  // one.
  EXPECT_EQ(clicks, 3);
  // A click on Medium with the mouse checks it alone.
  RECT r;
  GetWindowRect(m, &r);
  char script[64];
  // Five pixels in from the left and half the height down is inside the button, in the screen
  // coordinates the script expects.
  std::snprintf(script, sizeof script, "click %d %d\n", r.left + 5, (r.top + r.bottom) / 2);
  ASSERT_TRUE(PlatformLoadInputScript(script, nullptr, 0));
  drain();
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 0u);
}

TEST_F(DialogManager, PlainRadioButtonsLeaveCheckingToTheProgram) {
  HWND d = modeless(radioTemplate(BS_RADIOBUTTON));
  ASSERT_TRUE(d);
  SetFocus(GetDlgItem(d, 201));
  key(d, VK_DOWN);
  EXPECT_EQ(GetFocus(), GetDlgItem(d, 202));
  // The arrow moved the focus, but a plain radio button does not mark itself; that is left to a
  // CheckRadioButton call.
  EXPECT_EQ(IsDlgButtonChecked(d, 202), 0u);
  // Arguments are the first and last id of the range and the one to check. The others in the range
  // are cleared, as the later move from 203 to 201 shows.
  CheckRadioButton(d, 201, 203, 203);
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 0u);
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 1u);
  CheckRadioButton(d, 201, 203, 201);
  EXPECT_EQ(IsDlgButtonChecked(d, 201), 1u);
  EXPECT_EQ(IsDlgButtonChecked(d, 203), 0u);
  // Check boxes take 0 and 1; three states only for three-state boxes.
  CheckDlgButton(d, 204, 2);
  // The third state makes no sense for a two-state box, so 2 is taken as simply checked.
  EXPECT_EQ(IsDlgButtonChecked(d, 204), 1u);
}

TEST_F(DialogManager, MnemonicsPressButtonsAndLeadPastStatics) {
  HWND d = modeless(formTemplate());
  ASSERT_TRUE(d);
  HWND edit = GetDlgItem(d, 101), bold = GetDlgItem(d, 102);
  // The focus has to be on a control that does not take characters. In an edit, a plain letter
  // would be typed instead of being tried as a mnemonic.
  SetFocus(bold);
  // A plain letter on a check box: the mnemonic presses "&Bold".
  chr(d, 'b');
  EXPECT_EQ(IsDlgButtonChecked(d, 102), 1u);
  EXPECT_EQ(GetFocus(), bold);
  // Alt+N goes through the static "&Name:" to the edit after it.
  chr(d, 'n', true);
  // A static cannot take the focus, so its mnemonic passes on to the next control that can.
  // Template order is what ties the label to its edit.
  EXPECT_EQ(GetFocus(), edit);
  // In the edit, letters are text; Alt+B still reaches the check box.
  chr(d, 'b');
  EXPECT_EQ(text(edit).back(), 'b');
  EXPECT_EQ(IsDlgButtonChecked(d, 102), 1u);
  chr(d, 'B', true);
  // The same mnemonic that checked the box earlier clears it now, since each use is a click on an
  // automatic check box.
  EXPECT_EQ(IsDlgButtonChecked(d, 102), 0u);
  // A disabled button's mnemonic does nothing.
  chr(d, 'i', true);
  EXPECT_EQ(IsDlgButtonChecked(d, 103), 0u);
  EXPECT_EQ(GetFocus(), bold);
}

TEST_F(DialogManager, ItemHelpers) {
  HWND d = modeless(formTemplate());
  ASSERT_TRUE(d);
  struct Case {
    const char* text;
    BOOL isSigned;
    UINT value;
    // Values are 16 bits wide. Signed -12 comes back as the word 65524, 65535 is the unsigned
    // maximum, and 32768 is one past the signed one. Surrounding blanks and a plus sign are
    // accepted, while a trailing letter or an empty text fails with 0.
    BOOL ok;
  } cases[] = {
      {"42", FALSE, 42, TRUE},        {"  7 ", FALSE, 7, TRUE},     {"-12", TRUE, static_cast<UINT>(static_cast<WORD>(-12)), TRUE},
      {"-12", FALSE, 0, FALSE},       {"65535", FALSE, 65535, TRUE}, {"65536", FALSE, 0, FALSE},
      {"32768", TRUE, 0, FALSE},      {"12x", FALSE, 0, FALSE},     {"", FALSE, 0, FALSE},
      {"+5", TRUE, 5, TRUE},
  };
  for (const Case& c : cases) {
    SetDlgItemText(d, 101, c.text);
    // Starts at a value that is neither TRUE nor FALSE, so the check fails if the call leaves the
    // flag untouched.
    BOOL ok = 99;
    UINT v = GetDlgItemInt(d, 101, &ok, c.isSigned);
    EXPECT_EQ(ok, c.ok) << c.text;
    EXPECT_EQ(v, c.value) << c.text;
  }
  // The signed flag makes the word 65236 print as -300, which is 4 characters.
  SetDlgItemInt(d, 101, static_cast<UINT>(static_cast<WORD>(-300)), TRUE);
  char buf[16];
  EXPECT_EQ(GetDlgItemText(d, 101, buf, sizeof buf), 4);
  EXPECT_STREQ(buf, "-300");
  SetDlgItemInt(d, 101, 65000, FALSE);
  GetDlgItemText(d, 101, buf, sizeof buf);
  EXPECT_STREQ(buf, "65000");
  // A missing control gives length 0 and also clears the buffer, which still held "65000" from the
  // call before.
  EXPECT_EQ(GetDlgItemText(d, 999, buf, sizeof buf), 0);
  EXPECT_STREQ(buf, "");
  EXPECT_EQ(SendDlgItemMessage(d, 101, WM_GETTEXTLENGTH, 0, 0), 5);
  EXPECT_EQ(SendDlgItemMessage(d, 999, WM_GETTEXTLENGTH, 0, 0), 0);
}

// Ends the dialog before it has shown anything, using the creation parameter as the result, so the
// caller can choose which number to expect back.
BOOL endOnInit(HWND d, UINT msg, WPARAM, LPARAM lParam) {
  if (msg == WM_INITDIALOG) {
    EndDialog(d, static_cast<int>(lParam));
    return TRUE;
  }
  return FALSE;
}

TEST_F(DialogManager, ModalLoopDisablesTheOwnerAndGivesTheResult) {
  HWND owner = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200);
  std::vector<uint8_t> t = formTemplate();
  // EndDialog inside WM_INITDIALOG ends the loop at once with the result.
  EXPECT_EQ(PlatformDialogBoxSized(0, t.data(), static_cast<DWORD>(t.size()), owner, endOnInit, 1234), 1234);
  // The owner has to be usable again even though the dialog ended during its own initialization.
  EXPECT_TRUE(IsWindowEnabled(owner));
  // The owner is disabled while the dialog runs; the script answers Cancel.
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", nullptr, 0));
  // These are static because a lambda passed as a dialog procedure must not capture anything,
  // while it can still use static variables.
  static bool ownerEnabledInside;
  static HWND theOwner;
  theOwner = owner;
  // Starts as TRUE, so the FALSE expected later can only have been written by the procedure while
  // the dialog was running.
  ownerEnabledInside = true;
  auto proc = [](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    // Samples the owner's state on a command, at which time the modal loop is still active. The
    // rest is left to the recording procedure, which the test relies on to end the dialog.
    if (msg == WM_COMMAND) ownerEnabledInside = IsWindowEnabled(theOwner);
    return dlgt::recordingDlgProc(d, msg, wParam, lParam);
  };
  EXPECT_EQ(PlatformDialogBoxSized(0, t.data(), static_cast<DWORD>(t.size()), owner, proc, 0), IDCANCEL);
  EXPECT_FALSE(ownerEnabledInside);
  EXPECT_TRUE(IsWindowEnabled(owner));
  EXPECT_TRUE(logged("dialog \"Form\" open"));
  EXPECT_TRUE(logged("answer press \"Cancel\""));
  // The 2 in the log line is IDCANCEL, the value the call returned.
  EXPECT_TRUE(logged("dialog \"Form\" result 2"));
  // Only buttons can be pressed.
  EXPECT_EQ(modal(t, "press 101\npress OK\n"), IDOK);
  // Control 101 is an edit, so this answer is noted and passed over, and the script's next line
  // still closes the dialog with OK.
  EXPECT_TRUE(logged("answer press \"101\": not a button"));
  // With nothing left to answer, the dialog gets what Escape gives.
  EXPECT_EQ(modal(t, ""), IDCANCEL);
  EXPECT_TRUE(logged("dialog \"Form\" unanswered"));
  // A bad handle gives -1.
  EXPECT_EQ(DialogBoxIndirect(0, 0, 0, dlgt::recordingDlgProc), -1);
}

TEST_F(DialogManager, DialogBoxIndirectReadsAGlobalBlock) {
  std::vector<uint8_t> t = formTemplate();
  HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(t.size()));
  // A movable block has an address only while it is locked, so the bytes are copied in between
  // lock and unlock, and the dialog is later given the handle.
  std::memcpy(GlobalLock(g), t.data(), t.size());
  GlobalUnlock(g);
  ASSERT_TRUE(PlatformLoadInputScript("settext 101 \"Zoé\"\npress OK\n", nullptr, 0));
  static std::string got;
  auto proc = [](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    // The text has to be read now, while the edit exists. After the modal call returns, the dialog
    // and its controls are gone.
    if (msg == WM_COMMAND && wParam == IDOK) {
      char buf[32];
      GetDlgItemText(d, 101, buf, sizeof buf);
      got = buf;
    }
    return dlgt::recordingDlgProc(d, msg, wParam, lParam);
  };
  EXPECT_EQ(DialogBoxIndirect(0, g, 0, proc), IDOK);
  // The script is written in UTF-8, where the accented letter takes two bytes, but the control
  // holds it as the single ANSI byte E9.
  EXPECT_EQ(got, "Zo\xE9");
  // The dialog call does not free the template block, so the test releases its own memory.
  GlobalFree(g);
}

TEST_F(DialogManager, TypedKeysAnswerAModalDialog) {
  std::vector<uint8_t> t = formTemplate();
  static std::string name;
  static UINT bold;
  // Takes both answers out of the controls when OK arrives and then lets the recording procedure
  // carry on, so name and bold outlive the dialog.
  auto proc = [](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (msg == WM_COMMAND && wParam == IDOK) {
      char buf[32];
      GetDlgItemText(d, 101, buf, sizeof buf);
      name = buf;
      bold = IsDlgButtonChecked(d, 102);
    }
    return dlgt::recordingDlgProc(d, msg, wParam, lParam);
  };
  // The edit's text is selected on entry, so typing replaces it.
  EXPECT_EQ(modal(t, "text \"Bea\"\nkey TAB\nkey SPACE\nkey RETURN\n", proc), IDOK);
  EXPECT_EQ(name, "Bea");
  // Tab led from the edit to the check box, where Space checked it. Return then answered with the
  // default OK, because a check box does not become the default button.
  EXPECT_EQ(bold, 1u);
}

}  // namespace

namespace {

TEST_F(DialogManager, AControlLoggedAfterItsTextChangedShowsTheNewText) {
  std::vector<uint8_t> t = formTemplate();
  HWND d = modeless(t);
  ASSERT_TRUE(d);
  // This line was written when the dialog was created, with the text from the template.
  EXPECT_TRUE(logged("  control 101 EDIT \"Ann\""));
  SetDlgItemText(d, 101, "Bob \"B\"");
  // Cleared after the text change, so the single line counted below comes from the explicit log
  // call and not from the creation.
  dlgt::dialogLines().clear();
  PlatformLogDialogControl(GetDlgItem(d, 101));
  ASSERT_EQ(dlgt::dialogLines().size(), 1u);
  // Quotes inside the text are written with a backslash before them, which keeps the closing quote
  // of the log line unambiguous.
  EXPECT_EQ(dlgt::dialogLines()[0], "  control 101 EDIT \"Bob \\\"B\\\"\"");
  PlatformLogDialogControl(0);  // no window: nothing
  EXPECT_EQ(dlgt::dialogLines().size(), 1u);
}

}  // namespace
