// Edit controls: line messages on multi-line text, selection, typing,
// limits, styles, undo and the clipboard.
#include <cstring>

#include "dlg_test_util.h"

namespace {

class EditControl : public dlgt::DlgTest {
 protected:
  // Builds a visible parent first, so notifications have a window to go to, then puts the edit in
  // it as control 77. The typing test filters WM_COMMAND on that same id, so the two numbers must
  // stay equal. The caller's style bits are added to the child, visible and border bits.
  HWND edit(DWORD style, const char* text, int cx = 300, int cy = 120) {
    HWND parent = make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 400, 300);
    return make(WS_CHILD | WS_VISIBLE | WS_BORDER | style, 10, 10, cx, cy, parent, 77, nullptr, "EDIT", text);
  }
  // Asks for one line through EM_GETLINE. The buffer does double duty: on entry its first word
  // tells the control how many characters fit, on return it holds the text. A room above the 128
  // bytes of buf would let the control write past it.
  static std::string line(HWND e, int n, int room = 100) {
    char buf[128] = {};
    ql::store16(buf, static_cast<uint16_t>(room));
    LPARAM tok = PlatformLParamFromPtr(buf);
    int got = static_cast<int>(SendMessage(e, EM_GETLINE, static_cast<WPARAM>(n), tok));
    PlatformReleaseLParam(tok);
    // The copied text has no terminator, so the returned count sets the length. A negative count
    // is raised to 0 first, since the cast to size_t would turn it into a huge length.
    return std::string(buf, static_cast<size_t>(std::max(0, got)));
  }
  // The selection comes back packed in one result, start in the low word and end in the high word.
  // Equal halves mean a bare caret.
  static std::pair<int, int> sel(HWND e) {
    DWORD s = static_cast<DWORD>(SendMessage(e, EM_GETSEL, 0, 0));
    return {LOWORD(s), HIWORD(s)};
  }
};

// "alpha" 0-4, CR LF, "" at 7, CR LF, "gamma delta" at 9..19
const char kText[] = "alpha\r\n\r\ngamma delta";

TEST_F(EditControl, LineMessagesOnMultiLineText) {
  HWND e = edit(ES_MULTILINE | ES_AUTOHSCROLL, kText);
  ASSERT_TRUE(e);
  EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 3);
  struct {
    int line, index, length;
    const char* text;
  } lines[] = {{0, 0, 5, "alpha"}, {1, 7, 0, ""}, {2, 9, 11, "gamma delta"}};
  for (auto& l : lines) {
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(l.line), 0), l.index) << l.line;
    EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(l.index), 0), l.length) << l.line;
    EXPECT_EQ(line(e, l.line), l.text) << l.line;
  }
  // One past the last line is an error for EM_LINEINDEX but merely an empty copy for EM_GETLINE.
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, 3, 0), -1);
  EXPECT_EQ(line(e, 3), "");
  // Characters to lines, the line breaks belonging to the line they end.
  struct {
    int ch, line;
  } chars[] = {{0, 0}, {4, 0}, {5, 0}, {6, 0}, {7, 1}, {8, 1}, {9, 2}, {20, 2}, {500, 2}};
  for (auto& c : chars) EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(c.ch), 0), c.line) << c.ch;
  // -1: the caret's line, and for lengths the unselected part of the selected lines.
  SendMessage(e, EM_SETSEL, 0, MAKELONG(11, 14));
  EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(-1), 0), 2);
  EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(-1), 0), 9);
  EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(-1), 0), 2 + 6);
  // EM_GETLINE copies no more than the buffer's first word allows, unterminated.
  EXPECT_EQ(line(e, 2, 5), "gamma");
  EXPECT_EQ(line(e, 0, 0), "");
}

TEST_F(EditControl, LongLinesWrapWithoutHorizontalScrolling) {
  HWND e = edit(ES_MULTILINE, "one two three four five six seven eight nine ten", 80, 200);
  int count = static_cast<int>(SendMessage(e, EM_GETLINECOUNT, 0, 0));
  EXPECT_GT(count, 2);
  // The wrapped lines cover the text in order, breaking after blanks.
  std::string joined;
  for (int i = 0; i < count; ++i) {
    std::string l = line(e, i);
    // Each line has to start exactly where the lines before it ended, so a blank swallowed at a
    // wrap would show up here as a wrong index.
    EXPECT_EQ(SendMessage(e, EM_LINEINDEX, static_cast<WPARAM>(i), 0), static_cast<LRESULT>(joined.size()));
    if (i + 1 < count) {
      EXPECT_EQ(l.back(), ' ') << l;
    }
    joined += l;
  }
  EXPECT_EQ(joined, "one two three four five six seven eight nine ten");
  // A single-line edit keeps one line and drops line breaks.
  HWND s = edit(ES_AUTOHSCROLL, "a\r\nb");
  EXPECT_EQ(text(s), "ab");
  EXPECT_EQ(SendMessage(s, EM_GETLINECOUNT, 0, 0), 1);
}

TEST_F(EditControl, SelectionAndReplacement) {
  HWND e = edit(ES_AUTOHSCROLL, "Hello world");
  struct {
    WORD a, b;
    // A high end such as 900 is cut to the text length 11, 0xFFFF reaches the end as well, and the
    // reversed pair 8, 2 comes back in order as 2, 8.
    int wantA, wantB;
  } cases[] = {{0, 5, 0, 5}, {6, 0xFFFF, 6, 11}, {8, 2, 2, 8}, {3, 900, 3, 11}, {0, 0xFFFF, 0, 11}};
  for (auto& c : cases) {
    SendMessage(e, EM_SETSEL, 0, MAKELONG(c.a, c.b));
    EXPECT_EQ(sel(e), std::make_pair(c.wantA, c.wantB)) << c.a << "," << c.b;
  }
  SendMessage(e, EM_SETSEL, 0, MAKELONG(6, 11));
  SendMessage(e, EM_SETSEL, 0, MAKELONG(0xFFFF, 0));   // removes the selection
  auto s = sel(e);
  // Only the equality of both ends is checked; where the caret lands after the removal is left
  // open.
  EXPECT_EQ(s.first, s.second);
  SendMessage(e, EM_SETSEL, 0, MAKELONG(6, 11));
  LPARAM tok = PlatformLParamFromPtr("there");
  SendMessage(e, EM_REPLACESEL, 0, tok);
  PlatformReleaseLParam(tok);
  EXPECT_EQ(text(e), "Hello there");
  // The replacement starts at 6 and is 5 characters long, so the caret ends up behind it at 11
  // with nothing selected.
  EXPECT_EQ(sel(e), std::make_pair(11, 11));
  EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
  SendMessage(e, EM_UNDO, 0, 0);
  EXPECT_EQ(text(e), "Hello world");
  SendMessage(e, EM_UNDO, 0, 0);   // undo of the undo
  EXPECT_EQ(text(e), "Hello there");
  // Setting the whole text from outside is not a user edit: it clears the modified flag and drops
  // the undo step left by the replacement.
  SetWindowText(e, "new");
  EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
  EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0));
}

TEST_F(EditControl, TypingKeysLimitsAndNotifications) {
  HWND e = edit(ES_AUTOHSCROLL | ES_UPPERCASE, "");
  HWND parent = GetParent(e);
  // Scripted keys go to the focus window, so the edit needs the focus before any script is loaded.
  SetFocus(e);
  SendMessage(e, EM_LIMITTEXT, 5, 0);
  // Creation and setup may have logged notifications already; clearing the log here lets the
  // counts below cover the script alone.
  uut::log().clear();
  ASSERT_TRUE(PlatformLoadInputScript("text \"abcdefg\"\nkey BACK\nkey HOME\nkey DELETE\n", nullptr, 0));
  drain();
  // The limit of 5 leaves ABCDE, Backspace takes the E, and Delete at the start takes the A.
  EXPECT_EQ(text(e), "BCD");
  int changes = 0, maxed = 0;
  for (auto& r : recsOf(parent, WM_COMMAND)) {
    // The control id is in the low word of wParam and the notification code in the high word of
    // lParam.
    if (LOWORD(r.wParam) != 77) continue;
    if (HIWORD(r.lParam) == EN_CHANGE) ++changes;
    if (HIWORD(r.lParam) == EN_MAXTEXT) ++maxed;
  }
  EXPECT_EQ(changes, 5 + 2);   // five letters went in, then two deletions
  EXPECT_EQ(maxed, 2);         // f and g did not fit
  // Shift+arrows select; typing replaces the selection.
  ASSERT_TRUE(PlatformLoadInputScript("key END\nkeydown SHIFT\nkey LEFT\nkey LEFT\nkeyup SHIFT\ntext \"z\"\n", nullptr, 0));
  drain();
  // From the end of BCD, two Shift+Left steps select CD, and the typed z arrives as an uppercase Z
  // in their place.
  EXPECT_EQ(text(e), "BZ");
  // Read-only edits take no typing.
  SendMessage(e, EM_SETREADONLY, TRUE, 0);
  ASSERT_TRUE(PlatformLoadInputScript("text \"q\"\nkey BACK\n", nullptr, 0));
  drain();
  EXPECT_EQ(text(e), "BZ");
}

TEST_F(EditControl, MultiLineEnterAndDialogCodes) {
  HWND m = edit(ES_MULTILINE | ES_WANTRETURN, "ab");
  HWND s = edit(ES_AUTOHSCROLL, "ab");
  SetFocus(m);
  SendMessage(m, EM_SETSEL, 0, MAKELONG(1, 1));
  SendMessage(m, WM_CHAR, '\r', 1);
  // Enter in the multi-line edit puts in a CR LF pair, not a single character, so the line count
  // rises to 2.
  EXPECT_EQ(text(m), "a\r\nb");
  EXPECT_EQ(SendMessage(m, EM_GETLINECOUNT, 0, 0), 2);
  UINT code = static_cast<UINT>(SendMessage(s, WM_GETDLGCODE, 0, 0));
  EXPECT_TRUE(code & DLGC_HASSETSEL);
  EXPECT_TRUE(code & DLGC_WANTCHARS);
  // WM_GETDLGCODE can carry the pending message in lParam. With Enter in it, the ES_WANTRETURN
  // edit claims the key for itself, while the single-line edit leaves it to the dialog.
  MSG enter{m, WM_KEYDOWN, VK_RETURN, 1, 0, {0, 0}};
  LPARAM tok = PlatformLParamFromPtr(&enter);
  EXPECT_TRUE(SendMessage(m, WM_GETDLGCODE, VK_RETURN, tok) & DLGC_WANTMESSAGE);
  enter.hwnd = s;
  EXPECT_FALSE(SendMessage(s, WM_GETDLGCODE, VK_RETURN, tok) & DLGC_WANTMESSAGE);
  PlatformReleaseLParam(tok);
}

TEST_F(EditControl, PasswordsShowStarsAndStayOffTheClipboard) {
  HWND e = edit(ES_AUTOHSCROLL | ES_PASSWORD, "secret", 200, 24);
  // The stars are for display alone; reading the window text still gives the real characters.
  EXPECT_EQ(text(e), "secret");
  EXPECT_EQ(SendMessage(e, EM_GETPASSWORDCHAR, 0, 0), '*');
  // With the clipboard emptied beforehand, any CF_TEXT found after WM_COPY could only have come
  // from the password edit.
  OpenClipboard(0);
  EmptyClipboard();
  CloseClipboard();
  SendMessage(e, EM_SETSEL, 0, MAKELONG(0, 0xFFFF));
  SendMessage(e, WM_COPY, 0, 0);
  EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
  // A plain edit copies, cuts and pastes CF_TEXT.
  HWND p = edit(ES_AUTOHSCROLL, "copy me");
  SendMessage(p, EM_SETSEL, 0, MAKELONG(0, 4));
  SendMessage(p, WM_CUT, 0, 0);
  EXPECT_EQ(text(p), " me");
  // The cut left the 3 characters of " me", so position 3 is the end and the paste appends there.
  SendMessage(p, EM_SETSEL, 0, MAKELONG(3, 3));
  SendMessage(p, WM_PASTE, 0, 0);
  EXPECT_EQ(text(p), " mecopy");
}

}  // namespace
