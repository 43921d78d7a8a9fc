// The combo box's edit line answers the text properties a one-line field
// answers (border style, rich text, chunks, range text and colour, pictures,
// hotwords): what each reads, what a set changes, what is refused, and that
// a box that is not editable still takes only its items. No call leaves an
// undo step behind in either log.
#include <cstring>
#include <string>

#include "render/combo.h"
#include "render/propids.h"
#include "render/tests/selection_fixture.h"
#include "text/chunks.h"
#include "text/fieldclass.h"
#include "text/textpic.h"
#include "text/textundo.h"

using namespace ql::render;
namespace c = ql::render::combo;

namespace {

// A chunk property of text that fields do not answer.
constexpr WORD kOtherChunk = 0x403F;
// Kinds for the first member of FLDCHUNKARG. Words end at blanks and keep their punctuation, while
// items are split at commas.
constexpr WORD kChunkWord = 3, kChunkItem = 1;
constexpr BYTE kBold = 0x01;

// Gives the tests short calls for a combo box's text, chunks and ranges, on top of the fixture's
// get and set. The helpers that fill a block return the call's status or the text read.
class ComboLineTest : public selectiontest::SelectionTest {
 protected:
  uint8_t* box(const char* text) {
    uint8_t* b = make(c::kType);
    EXPECT_NE(b, nullptr);
    if (b) {
      EXPECT_EQ(setText(b, GOPROP_TEXT, text), 0);
    }
    // Both logs are emptied after the box gets its first text, so the later checks for 0 steps
    // count only what the test itself does.
    UNDOCLEAR(client_);
    ql::text::clearUndo();
    return b;
  }
  // The size counts the terminator, so an empty text is passed as 1 byte.
  static CDBSTATUS setText(uint8_t* b, WORD id, const std::string& text) {
    return set(b, id, reinterpret_cast<OBJARG>(text.c_str()), static_cast<OBJARG>(text.size() + 1));
  }
  // Cuts the buffer at the first zero byte and ignores the count returned. The buffer starts out
  // zeroed, so a read that writes nothing gives an empty string.
  static std::string text(uint8_t* b, WORD id = GOPROP_TEXT) {
    std::string buf(8192, '\0');
    get(b, id, reinterpret_cast<OBJARG>(buf.data()), static_cast<OBJARG>(buf.size()));
    return buf.c_str();
  }
  // For reads that are expected to fail: it returns the status and hands over the value only if
  // out is given. Like the other calls through the dispatch, it sets the send mode back
  // afterwards.
  static CDBSTATUS tryGet(uint8_t* b, WORD id, OBJARG a = 0, OBJARG n = 0, DWORD* out = nullptr) {
    CDBSTATUS st = 0;
    const DWORD r = OBJEXPORTMSGNEAR(&st, b, id, a, n, OBJMODE_GET);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    if (out) *out = r;
    return st;
  }
  static std::string chunk(uint8_t* b, WORD kind, WORD first, WORD last) {
    char buf[256] = {};
    FLDCHUNKARG q{kind, first, last, buf, sizeof buf, FLDPUT_INTO};
    get(b, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&q), sizeof q);
    return buf;
  }
  // n is both first and last, so one chunk is replaced. The length leaves out the terminator,
  // whereas putRange counts it.
  static CDBSTATUS putChunk(uint8_t* b, WORD kind, WORD n, const char* what, WORD mode = FLDPUT_INTO) {
    FLDCHUNKARG q{kind, n, n, const_cast<char*>(what), static_cast<WORD>(std::strlen(what)), mode};
    return set(b, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&q), sizeof q);
  }
  static std::string range(uint8_t* b, WORD start, WORD count) {
    char buf[256] = {};
    FLDRANGEARG q{start, count, buf, sizeof buf, 0, 0};
    get(b, GOPROP_RANGETEXT, reinterpret_cast<OBJARG>(&q), sizeof q);
    return buf;
  }
  static CDBSTATUS putRange(uint8_t* b, WORD start, WORD count, const char* what) {
    FLDRANGEARG q{start, count, const_cast<char*>(what), static_cast<WORD>(std::strlen(what) + 1), 0, 0};
    return set(b, GOPROP_RANGETEXT, reinterpret_cast<OBJARG>(&q), sizeof q);
  }
  size_t entries() const { return undoStateOf(client_).entries; }
};

TEST_F(ComboLineTest, ChunksAndRangesReadAndWriteTheLineAsAFieldsText) {
  uint8_t* b = box("one two, three");
  // The comma belongs to the word before it, and in the next check the blank after the comma
  // belongs to the item.
  EXPECT_EQ(chunk(b, kChunkWord, 2, 2), "two,");
  EXPECT_EQ(chunk(b, kChunkItem, 2, 2), " three");
  EXPECT_EQ(chunk(b, kChunkWord, 1, 3), "one two, three");
  EXPECT_EQ(range(b, 4, 3), "two");
  // The line has 14 characters, so from 9 only 5 of the 99 asked for are left.
  EXPECT_EQ(range(b, 9, 99), "three") << "a range past the end is cut at it";

  // The word replaced is "two," with its comma, so the line is left without one and is a single
  // item.
  ASSERT_EQ(putChunk(b, kChunkWord, 2, "TWO"), 0);
  EXPECT_EQ(text(b), "one TWO three");
  // Item 3 of a one-item line needs two more separators, hence the two commas and the empty item
  // between them.
  ASSERT_EQ(putChunk(b, kChunkItem, 3, "four"), 0);
  EXPECT_EQ(text(b), "one TWO three,,four") << "missing items add their separators";
  ASSERT_EQ(putRange(b, 0, 3, "ONE"), 0);
  EXPECT_EQ(text(b), "ONE TWO three,,four");

  EXPECT_EQ(ql::text::undoDepth(), 0u) << "the stand-in records no step of the text engine";
  EXPECT_EQ(entries(), 0u) << "nor one in the instance's log";

  CDBSTATUS st = 0;
  FLDCHUNKARG tooSmall{kChunkWord, 1, 1, nullptr, 0, FLDPUT_INTO};
  // The block is complete, but the size passed is 4. Too small a size gives CDBSTATUS_BAD_VALUE,
  // while no block at all gives CDBSTATUS_BUFFER_TOO_SMALL below.
  EXPECT_EQ(set(b, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&tooSmall), 4), CDBSTATUS_BAD_VALUE) << "a short block";
  st = tryGet(b, GOPROP_RANGETEXT, 0, 0);
  EXPECT_EQ(st, CDBSTATUS_BUFFER_TOO_SMALL) << "no block";
  EXPECT_EQ(text(b), "ONE TWO three,,four") << "refusals change nothing";
}

TEST_F(ComboLineTest, ABoxThatIsNotEditableTakesOnlyItsItemsThroughTheLine) {
  uint8_t* b = box("");
  ASSERT_EQ(setText(b, GOPROP_DROPDOWNITEMS, "red\ngreen\nblue"), 0);
  // Items are counted from 1, so this selects "red" and 3 is "blue".
  ASSERT_EQ(set(b, GOPROP_SELECTEDITEM, 1), 0);
  ASSERT_EQ(set(b, GOPROP_EDITABLE, 0), 0);
  // The range covers all of "red", so the line would become "purple". The resulting line is what
  // has to match an item, not the piece put in.
  EXPECT_EQ(putRange(b, 0, 3, "purple"), 54) << "no item is called purple";
  EXPECT_EQ(text(b), "red");
  EXPECT_EQ(get(b, GOPROP_SELECTEDITEM), 1u);
  ASSERT_EQ(putRange(b, 0, 3, "blue"), 0);
  EXPECT_EQ(text(b), "blue");
  EXPECT_EQ(get(b, GOPROP_SELECTEDITEM), 3u) << "the line names an item: it is selected";
}

TEST_F(ComboLineTest, RichTextCarriesTheLineWithItsFontColourAndAlignment) {
  uint8_t* b = box("plain words");
  ASSERT_EQ(set(b, GOPROP_FONTSIZE, 14), 0);
  const std::string rtf = text(b, GOPROP_RICHTEXT);
  EXPECT_EQ(rtf.rfind("{\\rtf1", 0), 0u) << rtf;
  EXPECT_NE(rtf.find("plain words"), std::string::npos) << rtf;
  // RTF gives font sizes in half points, so 14 points are written as 28, and the 24 read in below
  // comes out as 12.
  EXPECT_NE(rtf.find("\\fs28"), std::string::npos) << "the box's 14 points: " << rtf;

  // In the colour table the entry before the first semicolon is the default, so \cf1 picks the red
  // one, which reads back as 0x0000FF because a COLORREF keeps red in its low byte.
  ASSERT_EQ(setText(b, GOPROP_RICHTEXT,
                    "{\\rtf1{\\fonttbl{\\f0\\fswiss Face;}}{\\colortbl;\\red255\\green0\\blue0;}"
                    "\\pard\\qc\\f0\\fs24\\b\\cf1 bold}"),
            0);
  EXPECT_EQ(text(b), "bold");
  EXPECT_EQ(text(b, GOPROP_FONTFACE), "Face");
  EXPECT_EQ(get(b, GOPROP_FONTSIZE), 12u);
  EXPECT_EQ(get(b, GOPROP_FONTSTYLE) & kBold, kBold);
  EXPECT_EQ(get(b, GOPROP_STROKECOLOR) & 0xFFFFFF, 0x0000FFu) << "red text";
  EXPECT_EQ(get(b, GOPROP_TEXTALIGNMENT), 2u) << "centred";
  EXPECT_EQ(entries(), 0u);

  // The text back out: what was read in, as a field writes it.
  const std::string again = text(b, GOPROP_RICHTEXT);
  EXPECT_NE(again.find("bold"), std::string::npos) << again;
  EXPECT_NE(again.find("\\b"), std::string::npos) << again;
}

TEST_F(ComboLineTest, BorderColourPicturesAndHotwordsAnswerAsTheLineAllowsThem) {
  uint8_t* b = box("some text");
  EXPECT_EQ(get(b, GOPROP_BORDERSTYLE), 1u) << "never set: none";
  ASSERT_EQ(setText(b, GOPROP_BORDERSTYLE, "shadowed"), 0);
  EXPECT_EQ(get(b, GOPROP_BORDERSTYLE), 3u);
  // Reads the byte in the box's record, past the property, to show that the style is stored there.
  EXPECT_EQ(GraphicObjectView::of(b).byte(c::kBorder).value_or(0), 3) << "kept in the record";
  ASSERT_EQ(set(b, GOPROP_BORDERSTYLE, 5), 0);
  EXPECT_EQ(set(b, GOPROP_BORDERSTYLE, 9), CDBSTATUS_BAD_VALUE);
  EXPECT_EQ(setText(b, GOPROP_BORDERSTYLE, "wavy"), CDBSTATUS_BAD_VALUE);
  EXPECT_EQ(get(b, GOPROP_BORDERSTYLE), 5u) << "refused styles change nothing";

  ASSERT_EQ(set(b, GOPROP_STROKECOLOR, 0x112233), 0);
  FLDRANGEARG q{2, 3, nullptr, 0, 0x00AA00, TRUE};
  // The read ignores the colour in the block and returns the line's own.
  EXPECT_EQ(get(b, GOPROP_RANGECOLOR, reinterpret_cast<OBJARG>(&q), sizeof q), 0x112233u);
  // The range covers just 3 of the 9 characters, yet the stroke colour of the whole box changes,
  // since the line cannot hold a second one.
  ASSERT_EQ(set(b, GOPROP_RANGECOLOR, reinterpret_cast<OBJARG>(&q), sizeof q), 0);
  EXPECT_EQ(get(b, GOPROP_STROKECOLOR) & 0xFFFFFF, 0x00AA00u) << "the line has one colour";
  FLDRANGEARG past{40, 3, nullptr, 0, 0x0000AA, TRUE};
  // The range starts at 40, beyond the 9 characters: the call succeeds with status 0 and leaves
  // the colour alone.
  ASSERT_EQ(set(b, GOPROP_RANGECOLOR, reinterpret_cast<OBJARG>(&past), sizeof past), 0);
  EXPECT_EQ(get(b, GOPROP_STROKECOLOR) & 0xFFFFFF, 0x00AA00u) << "a range past the text colours nothing";

  FLDPICTUREARG pic{};
  pic.position = 2;
  // 77 is put in beforehand so that the 0 found afterwards must have been written by the call.
  pic.reference = 77;
  EXPECT_EQ(get(b, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&pic), sizeof pic), 0u);
  EXPECT_EQ(pic.reference, 0u) << "no picture anywhere in the line";
  pic.reference = 77;
  EXPECT_EQ(set(b, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&pic), sizeof pic), CDBSTATUS_BAD_VALUE);
  pic.reference = 0;
  EXPECT_EQ(set(b, GOPROP_GRAPHIC, reinterpret_cast<OBJARG>(&pic), sizeof pic), 0) << "taking none away";

  EXPECT_EQ(set(b, GOPROP_MAKEHOTWORD, MAKELONG(0, 4)), CDBSTATUS_HOTWORDS_FULL);
  EXPECT_EQ(tryGet(b, GOPROP_MAKEHOTWORD), 127) << "set-only, as for a field";
  EXPECT_EQ(tryGet(b, kOtherChunk), 127) << "a field has no such value either";
  EXPECT_EQ(text(b), "some text");
}

TEST_F(ComboLineTest, ADamagedBoxAnswersSixForTheLinesProperties) {
  uint8_t* b = box("text");
  GraphicObjectView::of(b).setWord(c::kText, 0xFFF0);  // a link into nowhere
  char buf[64] = {};
  FLDRANGEARG q{0, 2, buf, sizeof buf, 0, 0};
  for (WORD id : {GOPROP_RICHTEXT, GOPROP_RANGETEXT, GOPROP_BORDERSTYLE}) {
    // The range property takes an FLDRANGEARG, the other two a plain buffer, so each gets
    // arguments it would accept on an undamaged box and the 6 comes from the link.
    const OBJARG a = id == GOPROP_RANGETEXT ? reinterpret_cast<OBJARG>(&q) : reinterpret_cast<OBJARG>(buf);
    EXPECT_EQ(tryGet(b, id, a, id == GOPROP_RANGETEXT ? sizeof q : sizeof buf), 6) << std::hex << id;
  }
  // Takes the bad link out again, so that nothing done with the box after the test follows it.
  GraphicObjectView::of(b).setWord(c::kText, 0);
}

}  // namespace
