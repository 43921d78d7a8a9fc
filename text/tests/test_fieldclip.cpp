// Cut, Copy, Clear and Paste: the private format between fields, plain text
// with the host, and what is refused from the clipboard.
#include <random>

#include "edit_fixture.h"
#include "platform/gmem.h"
#include "text/charformat.h"
#include "text/fieldclip.h"
#include "text/hotwords.h"

using namespace ql::text;

namespace {

// Drives the clipboard messages through send() and judges them by the status, text, selection and
// undo steps they leave. The clipboard is state outside the field, so a test that pastes first
// puts or cuts there exactly what it means to read back. Checks that look inside a field, at its
// runs, colours or hotwords, run inside within().
class ClipTest : public EditTest {
 protected:
  // The size goes along with the bytes, so zeros inside the string survive. The string's own
  // terminator is not counted: text that needs one must include it, as "before" with length 7
  // does.
  static void putOnClipboard(UINT format, const std::string& bytes) {
    EditTest::putOnClipboard(format, bytes.data(), bytes.size());
  }
  // A clipboard that cannot be opened and one without text both give an empty string. The handle
  // still belongs to the clipboard, so the text is copied before closing and the handle is not
  // freed.
  static std::string clipboardText() {
    std::string s;
    if (!OpenClipboard(0)) return s;
    if (HANDLE h = GetClipboardData(CF_TEXT)) {
      s = static_cast<const char*>(GlobalLock(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
  }
};

TEST_F(ClipTest, AnEmptySelectionCopiesAndCutsNothing) {
  field("text");
  putOnClipboard(CF_TEXT, std::string("before", 7));
  select(2, 2);
  send(GOMSG_COPY, 0);
  EXPECT_EQ(status_, CDBSTATUS_EMPTY_SELECTION);
  send(GOMSG_CUT, 0);
  EXPECT_EQ(text(), "text");
  EXPECT_EQ(clipboardText(), "before");
}

TEST_F(ClipTest, CutAndPasteCarryStylesColoursAndHotwordsToAnotherField) {
  uint8_t* a = field("plain BOLD red hot end");
  within([&] {
    const WORD bold = style("Arial", 16, kStyleBold);
    // The style call takes an end position, the colour and hotword calls a length: BOLD is 6 to
    // 10, red 11 to 14, hot 15 to 18.
    FLDSETRANGESTYLE(bold, 6, 10);
    CDBRELEASEBOOKFONT(bold);
    FLDSETRANGECOLOR(11, 3, RGB(255, 0, 0), TRUE);
    ASSERT_NE(FLDMAKEHOTWORD(15, 3), 0u);
  });
  select(6, 18);
  send(GOMSG_CUT, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), "plain  end");
  EXPECT_EQ(clipboardText(), "BOLD red hot");
  uint8_t* b = makeField(RECT{0, 3000, 4000, 6000});
  fill(b, "[]");
  FLDRELEASE();
  within([] { FLDFOCUSCHANGE(2); });
  focus(b);
  select(1, 1);
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), "[BOLD red hot]");
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{13, 13})) << "the caret after the pasted text";
  // Text cut at 6 and pasted at 1 moves down by 5: BOLD now starts at 1, red at 6, hot at 10.
  within([] {
    BYTE d[kDescSize];
    styleDesc(FLDRUNSTYLE(FLDRUNOFPOS(2)), d);
    EXPECT_EQ(d[kDescStyleAt], kStyleBold);
    EXPECT_EQ(ql::load16(d + kDescSizeAt), 16 * 20);
    EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(5)), kDefaultStyleHandle) << "the blank after BOLD is plain";
    EXPECT_TRUE(FLDRUNHASCOLOR(FLDRUNOFPOS(6)));
    EXPECT_EQ(FLDRUNCOLOR(FLDRUNOFPOS(6)), RGB(255, 0, 0));
    const WORD h = FLDRUNHOTWORD(FLDRUNOFPOS(10));
    ASSERT_NE(h, 0);
    EXPECT_NE(hotwordId(h), 0u);
    WORD first = 0, last = 0;
    ASSERT_TRUE(FLDHOTWORDRUNS(h, &first, &last));
    EXPECT_EQ(FLDRUNSTART(first), 10);
    EXPECT_EQ(FLDRUNEND(last), 13);
    EXPECT_EQ(FLDHOTWORDCOUNT(), 1);
  });
  (void)a;
}

TEST_F(ClipTest, PlainTextKeepsItsLineBreaksAndStopsAtItsZero) {
  field("ab");
  select(1, 1);
  // The explicit 13 counts 8 bytes of text, the zero and "rest"; without it the string would end
  // at the zero and the cut-off would go untested.
  putOnClipboard(CF_TEXT, std::string("one\r\ntwo\0rest", 13));
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), "aone\r\ntwob");
  within([] { EXPECT_EQ(FLDLINECOUNT(), 2); });
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "ab") << "undo takes the paste back";
}

TEST_F(ClipTest, PastePastTheLimitFailsAndLosesNothing) {
  field("keep this text");
  select(5, 9);
  const size_t undo = undoDepth();
  // The low 16 bits of 1 << 20 are all zero, so a length narrowed to a WORD would pass for an
  // empty text.
  for (const size_t size : {size_t{32000}, size_t{1} << 20}) {
    std::string big(size, 'x');
    for (size_t i = 0; i < big.size(); i += 7) big[i] = static_cast<char>(0x80 + i % 0x7F);  // binary bytes, no zero
    putOnClipboard(CF_TEXT, big);
    send(GOMSG_PASTE, 0);
    EXPECT_EQ(status_, CDBSTATUS_FIELD_TOO_LONG) << size;
    EXPECT_EQ(text(), "keep this text");
    EXPECT_EQ(sel(), (std::pair<WORD, WORD>{5, 9})) << "the selection stays";
  }
  EXPECT_EQ(undoDepth(), undo) << "a failed paste leaves no step";
}

TEST_F(ClipTest, DamagedPrivateStreamsAreRefused) {
  field("left alone");
  select(0, 4);
  std::vector<uint8_t> good;
  within([&] { good = privateStream(0, 4); });
  // The fixed seed repeats the same damage on each run, so a failing round number can be
  // reproduced.
  std::mt19937 rng(7);
  const UINT priv = RegisterClipboardFormat(kPrivateFormatName);
  for (int round = 0; round < 200; ++round) {
    std::string bytes(good.begin(), good.end());
    // Cut it short, or change a few bytes after the magic.
    if (round % 2) bytes.resize(rng() % bytes.size());
    else
      for (int k = 0; k < 3; ++k) bytes[4 + rng() % (bytes.size() - 4)] = static_cast<char>(rng());
    if (bytes.empty()) continue;
    putOnClipboard(priv, bytes);
    send(GOMSG_PASTE, 0);
    if (status_ == 0) {
      // A change that still reads whole pastes four characters over the four selected.
      EXPECT_EQ(text().size(), 10u);
      // Undo and a new selection restore the starting point, since a successful paste replaced the
      // selected text.
      send(GOMSG_TEXTUNDOSTEP, 0);
      select(0, 4);
    } else {
      EXPECT_TRUE(status_ == FLDST_NOTHINGUSABLE || status_ == CDBSTATUS_FIELD_TOO_LONG) << int(status_);
    }
    ASSERT_EQ(text(), "left alone") << "round " << round;
  }
}

TEST_F(ClipTest, ClearDeletesTheSelectionOrActsAsDelete) {
  field("abcdef");
  select(1, 3);
  send(GOMSG_CLEAR, 0);
  EXPECT_EQ(text(), "adef");
  EXPECT_EQ(undoCodeOfTop(), UNDO_CLEAR);
  send(GOMSG_CLEAR, 0);
  EXPECT_EQ(text(), "aef") << "an empty selection: the character at the caret";
}

}  // namespace
