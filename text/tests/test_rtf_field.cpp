// Rich text in and out of fields: what an import puts into the text, its runs
// and the paragraph format, what it refuses, and the document an export
// writes.
#include <iterator>
#include <regex>
#include <sstream>

#include "text/charformat.h"
#include "text/faceinfo.h"
#include "text/paraformat.h"
#include "text/rtf.h"
#include "text/runstream.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

// The fixture adds no state of its own. The helpers work on whichever field is current in
// FieldTest, so a test that needs a second field reads what it wants from the first one before it
// calls FLDRELEASE().
class RtfFieldTest : public FieldTest {
 protected:
  // A field of `text` whose default style is Arial 12 pt, left current.
  // A style as the field properties make it: the display's face information filled in.
  static WORD faceStyle(const char* face, int points, BYTE bits = 0) {
    // The zeroed buffer and the limit of 31 bytes keep the face name terminated. The size is
    // stored in twentieths of a point, so 12 points become 240. The style bits are ORed in after
    // FLDFILLFACEINFO so that they add to whatever it leaves in that byte.
    BYTE d[FONTDESC_SIZE] = {};
    std::strncpy(reinterpret_cast<char*>(d), face, 31);
    ql::store16(d + kDescSizeAt, static_cast<WORD>(points * 20));
    FLDFILLFACEINFO(d);
    d[kDescStyleAt] |= bits;
    CDBSTATUS st = 0;
    const WORD e = CDBADDBOOKFONT(&st, d);
    EXPECT_NE(e, 0) << int(st);
    reloadBlocks();
    return e;
  }
  // The default style is written into the field before the text is filled in. Its handle is not
  // released here, unlike the handles that tests apply to a range, because the field goes on
  // naming it.
  uint8_t* make(const std::string& text = "") {
    uint8_t* f = makeField(RECT{0, 0, 6000, 4000});
    const WORD s = faceStyle("Arial", 12);
    ql::store16(f + fld::kDefaultStyle, s);
    fill(f, text);
    return f;
  }
  // Goes from position to run to style handle and copies the descriptor out, so a test compares
  // values and does not depend on which handle the book gave the font.
  static std::vector<BYTE> descOfRun(WORD position) {
    std::vector<BYTE> d(kDescSize);
    styleDesc(FLDRUNSTYLE(FLDRUNOFPOS(position)), d.data());
    return d;
  }
  static std::string exported() {
    std::string out;
    EXPECT_TRUE(exportRtf(&out));
    return out;
  }
};

TEST_F(RtfFieldTest, AWordInAFaceAndSizeEndedByAParagraph) {
  make();
  WORD n = 0;
  // n counts characters as the field stores them: the four letters of the word plus the CR LF that
  // \par becomes, six in all.
  ASSERT_TRUE(importRtf(R"({\rtf1\ansi{\fonttbl{\f0\fswiss Face;}}\f0\fs24 word\par})", 0, 0, &n));
  EXPECT_EQ(n, 6);
  EXPECT_EQ(fieldText(), "word\r\n");
  const std::vector<BYTE> d = descOfRun(0);
  EXPECT_STREQ(reinterpret_cast<const char*>(d.data()), "Face");
  // \fs counts half points: 24 of them are 12 points, stored as 12 * 20 = 240.
  EXPECT_EQ(ql::load16(d.data() + kDescSizeAt), 240);
  // Byte 34 holds the family in its high four bits, so the mask leaves out the pitch in the low
  // ones.
  EXPECT_EQ(d[34] & 0xF0, FF_SWISS);
  EXPECT_NE(FLDRUNSTYLE(0), kDefaultStyleHandle);
}

TEST_F(RtfFieldTest, FormatsBecomeStylesAndColoursBecomeColourRuns) {
  make();
  ASSERT_TRUE(importRtf(R"({\rtf1{\colortbl;\red255\green0\blue0;\red0\green0\blue0;})"
                        R"(plain \b bold\b0 {\cf1 red}{\cf2 black}{\i\ul\strike\super x}\fs21 y\fs1 z})",
                        0, 0));
  // Positions used below: "plain " is 0 to 5, "bold" 6 to 9, "red" 10 to 12, "black" 13 to 17, and
  // x, y and z stand at 18, 19 and 20. The colour table opens with an empty entry, so \cf1 is red
  // and \cf2 black.
  EXPECT_EQ(fieldText(), "plain boldredblackxyz");
  EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(0)), kDefaultStyleHandle) << "text equal to the default takes the default style";
  EXPECT_EQ(descOfRun(6)[kDescStyleAt] & 0x0F, kStyleBold);
  EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(10)), kDefaultStyleHandle);
  EXPECT_TRUE(FLDRUNHASCOLOR(FLDRUNOFPOS(10)));
  EXPECT_EQ(FLDRUNCOLOR(FLDRUNOFPOS(10)), RGB(255, 0, 0));
  EXPECT_FALSE(FLDRUNHASCOLOR(FLDRUNOFPOS(13))) << "the field's own text colour is no colour run";
  const BYTE bits = descOfRun(18)[kDescStyleAt];
  EXPECT_EQ(bits & 0x0F, kStyleItalic | kStyleUnderline | kStyleStrikeout);
  EXPECT_EQ((bits & kStyleScriptMask) >> kStyleScriptShift, 1);
  // Half of 21 is 10 in whole points, and 10 * 20 gives 200. For \fs1 the same division gives 0,
  // which is raised to one point, or 20.
  EXPECT_EQ(ql::load16(descOfRun(19).data() + kDescSizeAt), 200) << "\\fs21: 10 points, the half point dropped";
  EXPECT_EQ(ql::load16(descOfRun(20).data() + kDescSizeAt), 20) << "\\fs1: one point at least";
}

TEST_F(RtfFieldTest, TheFirstParagraphFormatBecomesTheFieldsOnlyAtTheStart) {
  struct Case {
    const char* words;
    BYTE align, spacing;
    SHORT first, left, right, tab;
    bool decimal;
  };
  // Alignment is 0 left, 1 right, 2 centred, 3 justified. Line spacing goes up in steps: 359 is
  // still 0, 360 is 1 and 480 is 2, with the sign of \sl ignored. Without a stop or \deftab the
  // tab spacing is 720.
  const Case cases[] = {
      {"\\pard\\qc", 2, 0, 0, 0, 0, 720, false},
      {"\\pard\\qr\\fi-100\\li300\\ri200", 1, 0, -100, 300, 200, 720, false},
      {"\\pard\\qj\\sl360", 3, 1, 0, 0, 0, 720, false},
      {"\\pard\\sl-480", 0, 2, 0, 0, 0, 720, false},
      {"\\pard\\sl359", 0, 0, 0, 0, 0, 720, false},
      {"\\pard\\tqdec\\tx360", 0, 0, 0, 0, 0, 360, true},
      {"\\deftab500\\pard", 0, 0, 0, 0, 0, 500, false},
      // Every stop counts: the spacing that every stop is a multiple of...
      {"\\pard\\tx1440\\tx720\\tx2160", 0, 0, 0, 0, 0, 720, false},
      {"\\pard\\tx720\\tx1800", 0, 0, 0, 0, 0, 360, false},
      // ...unless the stops share none worth taking: the first stop.
      {"\\pard\\tx1001\\tx2000", 0, 0, 0, 0, 0, 1001, false},
  };
  for (const Case& c : cases) {
    make("old");
    // Replacing 0 to 3 takes out all of "old", so the import starts at the field's first
    // character. The last paragraph is centred in each stream, so a case that expects another
    // alignment would fail if a later paragraph's format won.
    ASSERT_TRUE(importRtf(std::string("{\\rtf1 ") + c.words + " one\\par two\\par\\pard\\qc three}", 0, 3)) << c.words;
    BYTE block[kParaFormatSize];
    FLDGETPARAFORMAT(block);
    EXPECT_EQ(block[para::kFlags] & para::kAlignMask, c.align) << c.words;
    EXPECT_EQ((block[para::kFlags] & para::kSpacingMask) >> para::kSpacingShift, c.spacing) << c.words;
    // The block holds plain words; the cast to SHORT brings back the sign of values such as
    // \fi-100.
    EXPECT_EQ(static_cast<SHORT>(ql::load16(block + para::kFirst)), c.first) << c.words;
    EXPECT_EQ(static_cast<SHORT>(ql::load16(block + para::kLeft)), c.left) << c.words;
    EXPECT_EQ(static_cast<SHORT>(ql::load16(block + para::kRight)), c.right) << c.words;
    EXPECT_EQ(static_cast<SHORT>(ql::load16(block + para::kTabSpacing)), c.tab) << c.words;
    EXPECT_EQ((block[para::kFlags] & para::kDecimalTabs) != 0, c.decimal) << c.words;
    // Each round makes a field of its own, so the current one is given up before the next make().
    FLDRELEASE();
  }
  make("old");
  // The end position is exclusive: 1 to 2 takes out the "l" alone, which leaves "o" and "d" around
  // "mid".
  ASSERT_TRUE(importRtf(R"({\rtf1 \pard\qc\li400 mid})", 1, 2));
  EXPECT_EQ(fieldText(), "omidd");
  EXPECT_EQ(current().lpField[fld::kAlignment], 0) << "an import inside the text keeps the paragraph format";
  EXPECT_EQ(ql::load16(current().lpField + fld::kLeftIndent), 0);
}

TEST_F(RtfFieldTest, CapitalsAreShownAsCapitalsAndOtherCodePagesAsWindows1252) {
  make();
  // Capitals: the letters of Windows-1252 too; \caps0 ends them.
  ASSERT_TRUE(importRtf("{\\rtf1 {\\caps caf\\'e9 \\'ff}\\caps x\\caps0 y}", 0, 0));
  // \'e9 to 0xC9 is the usual step of 0x20 down, but \'ff becomes 0x9F, so capitals cannot be made
  // by subtracting a constant.
  EXPECT_EQ(fieldText(), "CAF\xC9 \x9FXy");
  // A Cyrillic font's bytes have no Windows-1252 form; a Central European
  // document's do where Windows-1252 has them.
  ASSERT_TRUE(importRtf("{\\rtf1\\ansi\\ansicpg1250{\\fonttbl{\\f0 A;}{\\f1\\fcharset204 B;}}"
                        "\\f0 \\'e9\\'9a\\f1 \\'e9}",
                        0, current().wTextLength));
  // The second import replaces everything up to wTextLength. The same byte 0xE9 comes out
  // differently by font: it stands under \f0, which follows the document's code page, and turns
  // into "?" under \f1, whose character set is Cyrillic.
  EXPECT_EQ(fieldText(), "\xE9\x9A?");
}

TEST_F(RtfFieldTest, TooMuchTextIsRefusedAndTheFieldStaysAsItWas) {
  uint8_t* f = make(std::string(31990, 'a'));
  const std::string before = fieldText();
  // The stream holds 21 characters and replaces 5, so the result would be 31990 - 5 + 21 = 32006,
  // over the limit of 32000. The \qc is there to show that the paragraph format is not touched
  // either when the text is refused.
  EXPECT_FALSE(importRtf(R"({\rtf1 \qc 0123456789 0123456789})", 0, 5));
  EXPECT_EQ(current().bStatus, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(fieldText(), before);
  EXPECT_EQ(current().lpField[fld::kAlignment], 0);
  FLDRELEASE();
  // Through the property: the status comes back, nothing changes.
  CDBSTATUS st = 0;
  const std::string big = "{\\rtf1 " + std::string(32001, 'b') + "}";
  // The size passed for the property includes the terminating zero, hence size() + 1.
  FLDSETPROP(&st, f, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(big.c_str()), static_cast<OBJARG>(big.size() + 1));
  EXPECT_EQ(st, CDBSTATUS_FIELD_TOO_LONG);
  // The field was released before the property call, so it has to be selected again before
  // fieldText() and current() can speak of it.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(fieldText(), before);
  // Exactly up to the limit is taken.
  EXPECT_TRUE(importRtf("{\\rtf1 " + std::string(10, 'c') + "}", 0, 0));
  // 31990 + 10 is exactly 32000, so the limit itself is still allowed.
  EXPECT_EQ(current().wTextLength, kMaxTextLength);
}

TEST_F(RtfFieldTest, AFontWithoutAFaceIsTheDefaultFace) {
  make();
  ASSERT_TRUE(importRtf(R"({\rtf1{\fonttbl{\f0\froman;}{\f1 ;}}\f0 a\f1 b})", 0, 0));
  EXPECT_EQ(fieldText(), "ab");
  // \f0 names a family but no face, so only the face is compared here. \f1 names neither, which
  // makes its text equal to the default and gives it the default handle.
  EXPECT_STREQ(reinterpret_cast<const char*>(descOfRun(0).data()), "Arial");
  EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(1)), kDefaultStyleHandle);
}

TEST_F(RtfFieldTest, HotwordTextBecomesOneHotwordPerStretch) {
  make();
  ASSERT_TRUE(importRtf(R"({\rtf1 a \hwtext1 hot\hwtext0  b \hwtext2\hwinvert two\hwtext3\hwhilite\hwinvert0 three})", 0, 0));
  // "hot" is at 2 to 4, "two" at 8 to 10 and "three" from 11. Of the two blanks after \hwtext0 the
  // first ends the word and the second is text.
  EXPECT_EQ(fieldText(), "a hot b twothree");
  const WORD hot = FLDRUNHOTWORD(FLDRUNOFPOS(2)), two = FLDRUNHOTWORD(FLDRUNOFPOS(8)),
             three = FLDRUNHOTWORD(FLDRUNOFPOS(11));
  EXPECT_NE(hot, 0);
  // The first and last letter of "hot" give the same handle, so the stretch is one hotword; the
  // blank at 5 is already outside it.
  EXPECT_EQ(FLDRUNHOTWORD(FLDRUNOFPOS(4)), hot);
  EXPECT_EQ(FLDRUNHOTWORD(FLDRUNOFPOS(5)), 0);
  EXPECT_NE(two, 0);
  EXPECT_NE(three, 0);
  EXPECT_NE(two, three) << "numbered stretches side by side stay two hotwords";
  EXPECT_EQ(hotwordFlags(hot), 0);
  EXPECT_EQ(hotwordFlags(two), rtf::kHotwordInverts);
  // \hwinvert is still on when \hwtext3 begins, and \hwinvert0 ends it before any letter of
  // "three". The flags are therefore those in force where the text stands.
  EXPECT_EQ(hotwordFlags(three), rtf::kHotwordHighlights);
}

TEST_F(RtfFieldTest, AnExportBeginsWithItsTablesAndEndsClosed) {
  uint8_t* f = makeField(RECT{0, 0, 6000, 4000});
  // The descriptor is written by hand, without FLDFILLFACEINFO, so the family in the expected
  // header does not depend on the display's fonts. 240 at byte 32 is 12 points, exported as \fs24,
  // and FF_SWISS comes out as \fswiss.
  BYTE d[FONTDESC_SIZE] = {};
  std::strcpy(reinterpret_cast<char*>(d), "Face");
  ql::store16(d + 32, 240);
  d[34] = VARIABLE_PITCH | FF_SWISS;
  CDBSTATUS st = 0;
  ql::store16(f + fld::kDefaultStyle, CDBADDBOOKFONT(&st, d));
  fill(f, "one run");
  const std::string rtf = exported();
  // rfind with position 0 can match only at the very start, so this is a prefix test.
  EXPECT_EQ(rtf.rfind(R"({\rtf1 \ansi \deff0 {\fonttbl {\f0 \fswiss Face;}}{\colortbl \red0 \green0 \blue0 ;})"
                      R"({\stylesheet {\s0 \f0 \fs24 Face 12;}}{\info {\title field text}})",
                      0),
            0u)
      << rtf;
  EXPECT_NE(rtf.find(R"(\pard \s0 \ql \fi0 \li0 \ri0 \tx720 \plain \f0 \fs24 one run})"), std::string::npos) << rtf;
  EXPECT_EQ(rtf.back(), '}');
}

TEST_F(RtfFieldTest, TextIsEscapedAndCutIntoShortLines) {
  make(std::string("{\\\t\n\xE9\x01") + "\r" + "end\r\n" + std::string(300, 'x'));
  const std::string rtf = exported();
  // CR LF together is a paragraph end, \par, while a CR on its own is kept as the byte \'0d and a
  // lone LF becomes \line. Bytes such as 0x01 go out in hex, so the stream stays readable text.
  EXPECT_NE(rtf.find(R"(\{\\\tab \line \'e9\'01\'0dend\par )"), std::string::npos) << rtf;
  std::istringstream lines(rtf);
  std::string line;
  size_t count = 0;
  while (std::getline(lines, line)) {
    ++count;
    EXPECT_LE(line.size(), rtf::kMaxLine + 1) << line;  // with the CR
  }
  EXPECT_GE(count, 2u);
  EXPECT_EQ(rtf.find("x\r\n\\"), std::string::npos) << "cut between tokens only";
}

TEST_F(RtfFieldTest, AnOutputThatRefusesFailsTheExport) {
  make("some text");
  int calls = 0;
  // The callback answers true to go on. It refuses its first call and would accept a second, so an
  // export that carried on after the refusal would show up as calls == 2.
  EXPECT_FALSE(FLDEXPORTRTF(0, 9, [](void* d, const char*, size_t) { return ++*static_cast<int*>(d) > 1; }, &calls));
  EXPECT_EQ(current().bStatus, CDBSTATUS_NO_MEMORY);
  EXPECT_EQ(calls, 1) << "nothing more is written after a refusal";
}

TEST_F(RtfFieldTest, ExportThenImportGivesBackBytesRunsHotwordsAndFormat) {
  make("");
  // The text mixes the characters with special spellings in rich text: Tab, lone LF, braces,
  // backslash, CR LF, lone CR and control bytes. A loss or doubling of any of them shifts the run
  // starts compared below.
  const std::string text = std::string("Tab\there\nline {br\\aces}\r\npara \xE9\x01\x02 lone\rcr\r\nhot word") + "\r\n";
  ASSERT_TRUE(FLDREPLACETEXT(0, 0, text.data(), static_cast<WORD>(text.size())));
  const WORD bold = faceStyle("Times New Roman", 18, kStyleBold | kStyleItalic);
  // FLDSETRANGESTYLE takes a start and an exclusive end, so 4 to 9 is "here" with its line feed.
  // FLDSETRANGECOLOR takes a start and a length, so 10 and 4 cover 10 to 13.
  FLDSETRANGESTYLE(bold, 4, 9);
  CDBRELEASEBOOKFONT(bold);
  FLDSETRANGECOLOR(10, 4, RGB(0, 128, 255), TRUE);
  ASSERT_NE(FLDMAKEHOTWORD(static_cast<WORD>(text.find("hot")), 3), 0u);
  const WORD hot = FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(text.find("hot"))));
  // A hotword handle is an offset from lpOwnerBase, so its flags are set straight in the block.
  current().lpOwnerBase[hot + kHotwordFlags] = rtf::kHotwordHighlights | rtf::kHotwordInverts;
  current().lpField[fld::kAlignment] = 2;
  current().lpField[fld::kSpacing] = 1;
  const std::string rtf = exported();
  // The runs are copied out while the first field is still current; after the release the second
  // field takes its place.
  const std::vector<RunValue> before = runsOf(0, current().wTextLength);
  FLDRELEASE();

  make("replaced");
  ASSERT_TRUE(importRtf(rtf, 0, 8));
  EXPECT_EQ(fieldText(), text);
  const std::vector<RunValue> after = runsOf(0, current().wTextLength);
  // ASSERT rather than EXPECT, since the loop indexes both lists by the length of the first.
  ASSERT_EQ(after.size(), before.size());
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].start, before[i].start);
    EXPECT_EQ(after[i].defaultStyle, before[i].defaultStyle) << i;
    // Descriptors are compared only for runs with a style of their own. The handles themselves are
    // left out, as are those of the hotwords below, where only presence has to agree.
    if (!before[i].defaultStyle) {
      EXPECT_EQ(std::memcmp(after[i].desc, before[i].desc, kDescSize), 0) << i;
    }
    EXPECT_EQ(after[i].flags & run::kColor, before[i].flags & run::kColor) << i;
    EXPECT_EQ(after[i].extra, before[i].extra) << i;
    EXPECT_EQ(after[i].hotword != 0, before[i].hotword != 0) << i;
  }
  EXPECT_EQ(hotwordFlags(FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(text.find("hot"))))),
            rtf::kHotwordHighlights | rtf::kHotwordInverts) << "the hotword shows as it did";
  EXPECT_EQ(current().lpField[fld::kAlignment], 2);
  EXPECT_EQ(current().lpField[fld::kSpacing], 1);
}

TEST_F(RtfFieldTest, TheFieldsStylesBecomeTheStyleSheetAndTheTextNamesThem) {
  make("plain bold more under end");
  const WORD bold = faceStyle("Times New Roman", 18, kStyleBold | kStyleItalic);
  const WORD under = faceStyle("Arial", 12, kStyleUnderline);
  // The end 15 is exclusive, so the style covers 6 to 14. The colour starts at 11 for 4 characters
  // and splits that stretch into two runs with the same style.
  FLDSETRANGESTYLE(bold, 6, 15);  // "bold more" is one style in two colours
  FLDSETRANGECOLOR(11, 4, RGB(255, 0, 0), TRUE);
  FLDSETRANGESTYLE(under, 16, 21);
  CDBRELEASEBOOKFONT(bold);
  CDBRELEASEBOOKFONT(under);
  const std::string rtf = exported();
  const std::vector<RunValue> before = runsOf(0, current().wTextLength);
  ASSERT_GE(before.size(), 4u);

  rtf::Reader r(rtf);
  std::vector<rtf::StyleEntry> styles;
  // The export is read back with the reader alone, so the style sheet is checked without what the
  // import makes of it.
  for (int k = r.next(); k != rtf::EV_END && k != rtf::EV_STOP; k = r.next())
    if (k == rtf::EV_STYLE) styles.push_back(r.event().style);
  ASSERT_EQ(styles.size(), 3u) << "the default style and one for each other style, whatever its colours\n" << rtf;
  struct Want {
    LONG number;
    const char* name;
    SHORT halfPoints;
    bool bold, italic, underline;
  };
  // Numbers follow the order in which the styles appear in the text, with the default as 0. Names
  // are built from face, points and style words, and the size is in half points: 18 points give
  // 36.
  const Want wants[] = {{0, "Arial 12", 24, false, false, false},
                        {1, "Times New Roman 18 Bold Italic", 36, true, true, false},
                        {2, "Arial 12 Underline", 24, false, false, true}};
  for (size_t i = 0; i < std::size(wants); ++i) {
    EXPECT_EQ(styles[i].number, wants[i].number) << i;
    EXPECT_EQ(styles[i].name, wants[i].name) << i;
    EXPECT_EQ(styles[i].format.halfPoints, wants[i].halfPoints) << i;
    EXPECT_EQ(styles[i].format.bold, wants[i].bold) << i;
    EXPECT_EQ(styles[i].format.italic, wants[i].italic) << i;
    EXPECT_EQ(styles[i].format.underline, wants[i].underline) << i;
  }
  EXPECT_NE(rtf.find(R"({\*\cs1 )"), std::string::npos) << "a run's style is a character style";
  EXPECT_NE(rtf.find(R"(\pard \s0 )"), std::string::npos) << "the paragraph is in the default style";

  // With the runs' own format words taken out, the style names alone give
  // back every run.
  const size_t text = rtf.find(R"({\info)");
  ASSERT_NE(text, std::string::npos);
  // Matches a \csN word with the format words right after it and keeps only the first, so "\cs1
  // \f1 \fs36 \b \i more" turns into "\cs1 more". Colour words are not in the list and stay,
  // because a style carries no colour.
  const std::regex words(R"((\\cs\d+ )(?:\\(?:fs?\d+|b0?|i0?|ul|ulnone|strike0?) )+)");
  // Only the part from the information group on is stripped. The style sheet before it must keep
  // its format words, as they are now the one source of the formats.
  const std::string bare = rtf.substr(0, text) + std::regex_replace(rtf.substr(text), words, "$1");
  // Guards the pattern itself: if the export were spelled differently and nothing matched, the
  // comparison below would pass without testing the style names.
  ASSERT_NE(bare, rtf);
  ASSERT_EQ(bare.find(R"(\fs36 \b \i more)"), std::string::npos) << bare;
  FLDRELEASE();
  make("x");
  ASSERT_TRUE(importRtf(bare, 0, 1));
  const std::vector<RunValue> after = runsOf(0, current().wTextLength);
  ASSERT_EQ(after.size(), before.size()) << bare;
  for (size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(after[i].start, before[i].start) << i;
    EXPECT_EQ(after[i].defaultStyle, before[i].defaultStyle) << i;
    if (!before[i].defaultStyle) {
      EXPECT_EQ(std::memcmp(after[i].desc, before[i].desc, kDescSize), 0) << i;
    }
    EXPECT_EQ(after[i].extra, before[i].extra) << i;
  }
}

TEST_F(RtfFieldTest, TheRichTextPropertyGetsAndSetsTheWholeText) {
  uint8_t* f = make("first");
  FLDRELEASE();
  CDBSTATUS st = 0;
  const std::string in = R"({\rtf1 {\b new} text})";
  FLDSETPROP(&st, f, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(in.c_str()), static_cast<OBJARG>(in.size() + 1));
  ASSERT_EQ(st, 0);
  // With no buffer the call returns the length without the terminating zero, which is why the
  // buffer gets n + 1 bytes. st is cleared in between so that the second check sees that call's
  // own result.
  const DWORD n = FLDGETPROP(&st, f, GOPROP_RICHTEXT, 0, 0);
  EXPECT_EQ(st, CDBSTATUS_BUFFER_TOO_SMALL) << "no room: the length is the answer";
  std::vector<char> out(n + 1);
  st = 0;
  EXPECT_EQ(FLDGETPROP(&st, f, GOPROP_RICHTEXT, reinterpret_cast<OBJARG>(out.data()), static_cast<OBJARG>(out.size())),
            n);
  EXPECT_EQ(st, 0);
  const std::string rtf(out.data());
  EXPECT_NE(rtf.find(R"(\b new)"), std::string::npos) << rtf;
  char text[32] = {};
  FLDGETPROP(&st, f, GOPROP_TEXT, reinterpret_cast<OBJARG>(text), sizeof text);
  EXPECT_STREQ(text, "new text");
}

// Any bytes import what can be read or fail with a status; the field stays sound.
TEST_F(RtfFieldTest, DamagedStreamsImportWhatCanBeRead) {
  const std::string deep(10000, '{');
  // The expected texts show the rules: a closing brace of the document's group ends it, numbers
  // with no table entry leave the text alone, a face name longer than the descriptor's field is
  // accepted, and an empty stream still succeeds and empties the field.
  const std::pair<std::string, std::string> cases[] = {
      {R"({\rtf1 {\b cut)", "cut"},
      {R"({\rtf1 end\')", "end"},
      {R"({\rtf1 a}}}}b)", "a"},
      {"{\\rtf1 " + deep + "deep", "deep"},
      {R"({\rtf1 \fs99999999999 huge\f999\cf999 x})", "hugex"},
      {R"({\rtf1{\fonttbl{\f0 )" + std::string(200, 'F') + ";}}\\f0 long face}", "long face"},
      {"", ""},
      {"not rtf at all", "not rtf at all"},
  };
  for (const auto& [rtf, text] : cases) {
    make("x");
    EXPECT_TRUE(importRtf(rtf, 0, 1)) << rtf.substr(0, 30);
    EXPECT_EQ(fieldText(), text) << rtf.substr(0, 30);
    // Laying out the whole field walks the imported runs, so a run list that does not fit the text
    // would show here and not only in the characters.
    EXPECT_TRUE(layoutToEnd());
    FLDRELEASE();
  }
}

// Tables of a crafted size are kept only so far: colours and fonts past the
// bound name the default.
TEST_F(RtfFieldTest, HugeTablesKeepTheirFirstEntries) {
  std::string colours = "{\\colortbl ", fonts = "{\\fonttbl ";
  for (int i = 0; i < 5000; ++i) colours += "\\red200\\green0\\blue0;";
  for (int i = 0; i < 5000; ++i) fonts += "{\\f" + std::to_string(i) + "\\froman Times New Roman;}";
  make();
  // The colour table has no empty first entry, so entry 0 is already a colour. Entries 0 to 4095
  // are kept: "a" uses the last of them, "b" the first one past the bound, and falls back to the
  // default colour and style.
  ASSERT_TRUE(importRtf("{\\rtf1 " + fonts + "}" + colours + "}{\\cf4095\\f4095 a}{\\cf4096\\f4096 b}}", 0, 0));
  EXPECT_EQ(fieldText(), "ab");
  EXPECT_TRUE(FLDRUNHASCOLOR(FLDRUNOFPOS(0)));
  EXPECT_EQ(FLDRUNCOLOR(FLDRUNOFPOS(0)) & 0xFFFFFF, RGB(200, 0, 0));
  EXPECT_FALSE(FLDRUNHASCOLOR(FLDRUNOFPOS(1)));
  EXPECT_STREQ(reinterpret_cast<const char*>(descOfRun(0).data()), "Times New Roman");
  EXPECT_EQ(FLDRUNSTYLE(FLDRUNOFPOS(1)), kDefaultStyleHandle);
}

}  // namespace
