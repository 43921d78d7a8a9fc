// Rich text on the clipboard: Copy offers the selection as an RTF document
// beside the private format and plain text, and Paste takes RTF that another
// program put there, over the selection, all or nothing.
#include "edit_fixture.h"
#include "platform/gmem.h"
#include "text/charformat.h"
#include "text/fieldclip.h"

using namespace ql::text;

namespace {

// Passes rich text between a field and the clipboard in both directions, and sets it directly as a
// property. The helpers play the other program, putting RTF on the clipboard or reading what Copy
// left there, while the tests send edit messages and compare text, selection and styles.
class RtfClipTest : public EditTest {
 protected:
  static UINT rtfFormat() { return RegisterClipboardFormat(kRtfFormatName); }
  static void putRtf(const std::string& bytes) {
    ASSERT_TRUE(OpenClipboard(0));
    EmptyClipboard();
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    // From here the clipboard owns the memory, so it is not freed here.
    SetClipboardData(rtfFormat(), h);
    CloseClipboard();
  }
  static std::string clipboardRtf() {
    std::string s;
    if (!OpenClipboard(0)) return s;
    if (HANDLE h = GetClipboardData(rtfFormat())) {
      // Copied out before the clipboard closes, as the memory is not ours. GlobalSize may exceed
      // the size asked for, so bytes may follow the document.
      s.assign(static_cast<const char*>(GlobalLock(h)), GlobalSize(h));
      GlobalUnlock(h);
    }
    CloseClipboard();
    return s;
  }
};

TEST_F(RtfClipTest, CopyOffersTheSelectionAsRichText) {
  field("plain BOLD end");
  within([&] {
    const WORD bold = style("Arial", 12, kStyleBold);
    FLDSETRANGESTYLE(bold, 6, 10);
    CDBRELEASEBOOKFONT(bold);
  });
  select(6, 14);
  send(GOMSG_COPY, 0);
  ASSERT_EQ(status_, 0);
  const std::string rtf = clipboardRtf();
  // A search from the back limited to position 0 finds only a match at the very start.
  EXPECT_EQ(rtf.rfind("{\\rtf1 ", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("\\b BOLD\\plain"), std::string::npos) << rtf;
  EXPECT_NE(rtf.find(" end}"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find("plain BOLD"), std::string::npos) << "only the selection";
}

TEST_F(RtfClipTest, PasteTakesRichTextOverTheSelection) {
  field("one two three");
  select(4, 7);
  // RTF gives sizes in half points: \fs32 is 16 points, stored as 16 * 20 = 320.
  putRtf(R"({\rtf1{\fonttbl{\f0\froman Times New Roman;}}\f0\fs32 {\b fat} and {\i slim}})");
  send(GOMSG_PASTE, 0);
  ASSERT_EQ(status_, 0);
  EXPECT_EQ(text(), "one fat and slim three");
  // The 12 characters of "fat and slim" went in at 4, so the caret stands after them at 16.
  EXPECT_EQ(sel(), (std::pair<WORD, WORD>{16, 16}));
  within([] {
    BYTE d[kDescSize];
    styleDesc(FLDRUNSTYLE(FLDRUNOFPOS(4)), d);
    EXPECT_STREQ(reinterpret_cast<const char*>(d), "Times New Roman");
    EXPECT_EQ(d[kDescStyleAt] & kStyleBold, kStyleBold);
    EXPECT_EQ(ql::load16(d + kDescSizeAt), 320);
    EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(0)), kDefaultStyleHandle);
    EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(18)), kDefaultStyleHandle);
  });
  send(GOMSG_TEXTUNDOSTEP, 0);
  EXPECT_EQ(text(), "one two three") << "one undo step";
  // Too long: refused whole, the selection kept.
  select(4, 7);
  // The 10 characters outside the selection and 32000 new ones make 32010, over the limit of
  // 32000.
  putRtf("{\\rtf1 " + std::string(32000, 'x') + "}");
  send(GOMSG_PASTE, 0);
  EXPECT_EQ(status_, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(text(), "one two three");
}

}  // namespace

namespace {

TEST_F(RtfClipTest, SettingTheRichTextOfTheFocusedFieldKeepsItsSelectionInside) {
  uint8_t* f = field("a longer text here");
  select(5, 12);
  CDBSTATUS st = 0;
  const std::string rtf = R"({\rtf1 ab})";
  FLDSETPROP(&st, f, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(rtf.c_str()), static_cast<OBJARG>(rtf.size() + 1));
  ASSERT_EQ(st, 0);
  EXPECT_EQ(text(), "ab");
  // The old selection, 5 to 12, lies beyond the new text of 2 characters, so both ends have to be
  // pulled in.
  EXPECT_LE(sel().first, 2);
  EXPECT_LE(sel().second, 2);
  type("x");
  EXPECT_EQ(text().size(), 3u) << "typing goes on in the new text";
}

}  // namespace
