// Dialogs from the module's resources, as the resource compiler writes
// them: the stored bytes, and the dialog they make.
#include <algorithm>
#include <cstring>

#include "dlg_test_util.h"

namespace {

HINSTANCE self() { return GetModuleHandle("platform_tests"); }

// Returns a copy, so the bytes stay valid after the resource is unlocked and freed. A name that
// isn't found gives an empty vector, which makes the comparison with an expected template fail
// instead of reading through a null handle.
std::vector<uint8_t> resourceBytes(LPCSTR name) {
  HRSRC r = FindResource(self(), name, RT_DIALOG);
  if (!r) return {};
  HGLOBAL g = LoadResource(self(), r);
  auto* p = static_cast<const uint8_t*>(LockResource(g));
  std::vector<uint8_t> v(p, p + SizeofResource(self(), r));
  UnlockResource(g);
  FreeResource(g);
  return v;
}

class ResourceDialogs : public dlgt::DlgTest {};

TEST_F(ResourceDialogs, CompiledTemplatesHoldTheStoredLayout) {
  const DWORD child = static_cast<DWORD>(WS_CHILD | WS_VISIBLE);
  const DWORD tab = static_cast<DWORD>(WS_TABSTOP), group = static_cast<DWORD>(WS_GROUP);
  // The result is compared byte for byte, so the order of the items, their coordinates and their
  // style bits must match FINDDLG exactly.
  std::vector<uint8_t> want = dlgt::makeTemplate(
      static_cast<DWORD>(DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU), 20, 30, 180, 96, "Find",
      {
          {4, 6, 40, 8, 0xFFFF, child | SS_LEFT | group, "STATIC", "Fi&nd what:"},
          {46, 4, 90, 12, 101, child | ES_LEFT | static_cast<DWORD>(WS_BORDER) | tab | ES_AUTOHSCROLL, "EDIT", ""},
          {4, 22, 70, 10, 102, child | BS_AUTOCHECKBOX | tab, "BUTTON", "Match &case"},
          {80, 20, 60, 36, 103, child | BS_GROUPBOX, "BUTTON", "Direction"},
          {84, 30, 40, 10, 104, child | BS_AUTORADIOBUTTON | group | tab, "BUTTON", "&Up"},
          {84, 42, 40, 10, 105, child | BS_AUTORADIOBUTTON, "BUTTON", "&Down"},
          {4, 60, 60, 30, 106, child | LBS_NOTIFY | static_cast<DWORD>(WS_BORDER) | LBS_SORT | static_cast<DWORD>(WS_VSCROLL), "LISTBOX", ""},
          {70, 60, 60, 40, 107, child | CBS_DROPDOWNLIST, "COMBOBOX", ""},
          {134, 60, 8, 30, 108, child | SBS_VERT, "SCROLLBAR", ""},
          {150, 60, 0, 0, 109, child | SS_ICON, "STATIC", "\xFF\x04\x7F"},
          {142, 4, 34, 14, IDOK, child | BS_DEFPUSHBUTTON | tab, "BUTTON", "Find &Next"},
          {142, 22, 34, 14, IDCANCEL, child | BS_PUSHBUTTON | tab, "BUTTON", "Cancel"},
      },
      8, "MS Sans Serif");
  // The icon's text is an ordinal: 0xFF and the word 32516, with no terminator.
  const uint8_t ordinal[] = {0xFF, 0x04, 0x7F};
  // The three bytes are a marker and a little-endian word: 0x04 + 0x7F * 256 = 32516. The search
  // stops at the first match, so no earlier field may hold the same three bytes.
  auto at = std::search(want.begin(), want.end(), std::begin(ordinal), std::end(ordinal));
  ASSERT_NE(at, want.end());
  // makeTemplate ends the text with a zero as for a string; at + 3 is that zero, and just this one
  // byte goes.
  want.erase(at + 3);
  EXPECT_EQ(resourceBytes("FINDDLG"), want);
  // The plain dialog takes the default style and no font.
  std::vector<uint8_t> plain = dlgt::makeTemplate(static_cast<DWORD>(WS_POPUP | WS_BORDER | WS_SYSMENU), 0, 0, 50, 20, "",
                                                  {{0, 0, 50, 20, 1, child | SS_CENTER | group, "STATIC", "plain"}});
  EXPECT_EQ(resourceBytes(MAKEINTRESOURCE(2)), plain);
}

TEST_F(ResourceDialogs, DialogBoxRunsAResourceDialog) {
  // The dialog procedure is a lambda without captures, so that it converts to a plain function
  // pointer; statics are how it hands results back to the test.
  static std::string what;
  static UINT matchCase, down;
  static HWND icon;
  static int iconSize;
  auto proc = [](HWND d, UINT msg, WPARAM wParam, LPARAM lParam) -> BOOL {
    if (msg == WM_INITDIALOG) {
      // Up starts checked, so a checked Down at the end must come from the script's ALT+D.
      CheckRadioButton(d, 104, 105, 104);
      icon = GetDlgItem(d, 109);
      RECT r;
      GetWindowRect(icon, &r);
      // The template gives control 109 a width and height of 0, so a width found here was set when
      // the icon was loaded.
      iconSize = r.right - r.left;
    }
    // The controls are read before the message goes on to recordingDlgProc, while the dialog's
    // windows still exist.
    if (msg == WM_COMMAND && wParam == IDOK) {
      char buf[64];
      GetDlgItemText(d, 101, buf, sizeof buf);
      what = buf;
      matchCase = IsDlgButtonChecked(d, 102);
      down = IsDlgButtonChecked(d, 105);
    }
    return dlgt::recordingDlgProc(d, msg, wParam, lParam);
  };
  char err[100] = {};
  // The script is loaded first because DialogBox doesn't return until the dialog ends. The text
  // goes to the edit control, ALT+C and ALT+D pick "Match &case" and "&Down", and RETURN presses
  // the default button, IDOK.
  ASSERT_TRUE(PlatformLoadInputScript("text \"needle\"\nkeydown ALT\nkey C\nkey D\nkeyup ALT\nkey RETURN\n", err,
                                      sizeof err))
      << err;
  EXPECT_EQ(DialogBox(self(), "FINDDLG", 0, proc), IDOK);
  EXPECT_EQ(what, "needle");
  EXPECT_EQ(matchCase, 1u);
  EXPECT_EQ(down, 1u);
  EXPECT_TRUE(logged("dialog \"Find\" open"));
  EXPECT_TRUE(logged("control 109 STATIC \"#32516\""));
  // The icon static took the icon's size.
  EXPECT_FALSE(IsWindow(icon));
  EXPECT_EQ(iconSize, GetSystemMetrics(SM_CXICON));
  // A missing resource gives -1 and no window.
  EXPECT_EQ(DialogBox(self(), "NOSUCHDIALOG", 0, proc), -1);
  EXPECT_FALSE(CreateDialog(self(), "NOSUCHDIALOG", 0, proc));
  HWND d = CreateDialog(self(), MAKEINTRESOURCE(2), 0, proc);
  ASSERT_TRUE(d);
  dialogs_.push_back(d);
  EXPECT_EQ(text(GetDlgItem(d, 1)), "plain");
}

}  // namespace
