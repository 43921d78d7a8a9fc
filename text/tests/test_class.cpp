// The field class through the store's dispatch: properties, their range
// checks, the text limits and what a change repaints.
#include <array>

#include "ql30utl/strmgr.h"
#include "store/dispatch.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

// The tests reach the field as the rest of the program does, through OBJEXPORTMSGNEAR: get and set
// differ only in the mode they hand to send, and text and setText are built on them.
class ClassTest : public FieldTest {
 protected:
  // The result is taken first, then the send mode goes back to OBJMODE_MESSAGE, so a direct
  // FLDMSGPROC call after a get or set starts in message mode.
  DWORD send(uint8_t* rec, WORD mode, WORD number, OBJARG a, OBJARG b, CDBSTATUS* st) {
    DWORD r = OBJEXPORTMSGNEAR(st, rec, number, a, b, mode);
    ql::store::setSendMode(OBJMODE_MESSAGE);
    return r;
  }
  DWORD get(uint8_t* rec, WORD id, CDBSTATUS* st, OBJARG a = 0, OBJARG b = 0) { return send(rec, OBJMODE_GET, id, a, b, st); }
  // The dispatch's return value is dropped, so a refused set shows only in st.
  void set(uint8_t* rec, WORD id, OBJARG a, OBJARG b, CDBSTATUS* st) { send(rec, OBJMODE_SET, id, a, b, st); }
  // The 40000 bytes leave room above the 32000 characters a field may hold. The string is cut by
  // the returned count, not at a zero byte, so a wrong count shows up as a wrong text.
  std::string text(uint8_t* rec) {
    std::vector<char> buf(40000);
    CDBSTATUS st = 0;
    DWORD n = get(rec, GOPROP_TEXT, &st, reinterpret_cast<OBJARG>(buf.data()), static_cast<OBJARG>(buf.size()));
    EXPECT_EQ(st, 0);
    return std::string(buf.data(), n);
  }
  // The length goes without a terminator: 32000 characters are passed as 32000.
  void setText(uint8_t* rec, const std::string& t, CDBSTATUS* st) {
    set(rec, GOPROP_TEXT, reinterpret_cast<OBJARG>(t.data()), static_cast<OBJARG>(t.size()), st);
  }
};

TEST_F(ClassTest, PropertiesCheckTheirRanges) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  struct Case {
    WORD id;
    long value;
    BYTE status;  // 0: accepted and read back
  };
  // The cases share one field and run in order, so an accepted value is what the next refusal must
  // leave in place. Border style 3 is taken, then 6 and 0 are refused with 54 and the property
  // still reads 3.
  const Case cases[] = {
      {GOPROP_TEXTALIGNMENT, 2, 0}, {GOPROP_TEXTALIGNMENT, 4, 54}, {GOPROP_SPACING, 1, 0},
      {GOPROP_SPACING, 3, 54},      {GOPROP_TABTYPE, 1, 0},        {GOPROP_TABTYPE, 2, 54},
      {GOPROP_BORDERSTYLE, 3, 0},   {GOPROP_BORDERSTYLE, 6, 54},   {GOPROP_BORDERSTYLE, 0, 54},
      {GOPROP_TABSPACING, 500, 0},  {GOPROP_FIRSTINDENT, 120, 0},  {GOPROP_FONTSIZE, 18, 0},
      {GOPROP_FONTSIZE, 0, 54},     {GOPROP_FONTSTYLE, 3, 0},      {GOPROP_BASELINES, 1, 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << k.id << " = " << std::dec << k.value);
    CDBSTATUS st = 0;
    // Needed for the refused cases, which must read back this value instead of the one they tried
    // to set.
    const DWORD before = get(f, k.id, &st);
    set(f, k.id, static_cast<OBJARG>(k.value), 0, &st);
    EXPECT_EQ(st, k.status);
    CDBSTATUS gs = 0;
    EXPECT_EQ(get(f, k.id, &gs), k.status ? before : static_cast<DWORD>(k.value));
  }
  // A no-wrap field takes no alignment but left.
  CDBSTATUS st = 0;
  set(f, GOPROP_FIELDTYPE, FLDTYPE_NOWRAP, 0, &st);
  EXPECT_EQ(st, 0);
  // The table left alignment 2 in the field, so reading 0 here proves that the change of type
  // reset it.
  EXPECT_EQ(get(f, GOPROP_TEXTALIGNMENT, &st), 0u) << "no-wrap sets left alignment";
  set(f, GOPROP_TEXTALIGNMENT, 1, 0, &st);
  // Alignment 1 is below the 2 accepted above, so it is the field type and not the range that
  // refuses it.
  EXPECT_EQ(st, 54);
}

TEST_F(ClassTest, WordsNameBorderStylesAndFieldTypes) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  // The mixed case shows that words match whatever their case. "none" comes last, when the field
  // already has style 5, so reading 1 means that the word was applied.
  const std::pair<const char*, DWORD> borders[] = {{"scrolling", 2}, {"Shadowed", 3}, {"raised", 4}, {"INSET", 5}, {"none", 1}};
  for (auto [word, v] : borders) {
    CDBSTATUS st = 0;
    set(f, GOPROP_BORDERSTYLE, reinterpret_cast<OBJARG>(word), static_cast<OBJARG>(std::strlen(word)), &st);
    EXPECT_EQ(st, 0) << word;
    EXPECT_EQ(get(f, GOPROP_BORDERSTYLE, &st), v) << word;
  }
  CDBSTATUS st = 0;
  set(f, GOPROP_BORDERSTYLE, reinterpret_cast<OBJARG>("dotted"), 6, &st);
  EXPECT_EQ(st, 54) << "a word that names no style";
  // The refusal left 54 in st, so it is cleared before the next call is judged.
  st = 0;
  set(f, GOPROP_FIELDTYPE, reinterpret_cast<OBJARG>("singleLineWrap"), 14, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(get(f, GOPROP_FIELDTYPE, &st), FLDTYPE_SINGLELINE);
  // The type must also reach the record: one bit in each of the two flag bytes, and the first
  // visible line back at 0.
  EXPECT_TRUE(f[fld::kFlagsB] & FLB_SINGLELINE);
  EXPECT_TRUE(f[fld::kFlagsA] & FLA_SIDEWAYS);
  EXPECT_EQ(ql::load16(f + fld::kFirstLine), 0);
}

TEST_F(ClassTest, TextAtTheLimitReadsWholeAndPastItChangesNothing) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  std::string full;
  // The letters repeat every 26 characters, so a lost or shifted stretch shows unless its length
  // is a multiple of 26. The last character, number 31999, is 't', as 31999 % 26 is 19.
  for (int i = 0; full.size() < 32000; ++i) full += static_cast<char>('a' + i % 26);
  full.resize(32000);
  setText(f, full, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(text(f), full);
  EXPECT_EQ(get(f, GOPROP_TEXTLENGTH, &st), 32000u);
  // This makes 32001 characters, one over the limit. The status reports it, and the text stored
  // before must still read back whole.
  setText(f, full + "x", &st);
  EXPECT_EQ(st, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(text(f), full);
}

TEST_F(ClassTest, FontPropertiesChangeTheDefaultStyleAndTheLayout) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 6000});
  CDBSTATUS st = 0;
  setText(f, "some text for the default style", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // FLDLINEHEIGHT takes only a line number and answers for the selected field, so the height is
  // copied out before the release.
  const SHORT smallHeight = FLDLINEHEIGHT(0);
  FLDRELEASE();
  set(f, GOPROP_FONTFACE, reinterpret_cast<OBJARG>("Times New Roman"), 15, &st);
  ASSERT_EQ(st, 0);
  set(f, GOPROP_FONTSIZE, 24, 0, &st);
  ASSERT_EQ(st, 0);
  char face[40] = {};
  get(f, GOPROP_FONTFACE, &st, reinterpret_cast<OBJARG>(face), sizeof face);
  // The face name comes back through the buffer, the size as the return value of get.
  EXPECT_STREQ(face, "Times New Roman");
  EXPECT_EQ(get(f, GOPROP_FONTSIZE, &st), 24u);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_GT(FLDLINEHEIGHT(0), smallHeight) << "laid out again in the larger font";
  EXPECT_GT(FLDLINECOUNT(), 1);
}

TEST_F(ClassTest, TextOverflowCountsTheCharactersNotShown) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  setText(f, "one\r\ntwo\r\nthree", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // Two lines high: the third line is not shown.
  const SHORT h = static_cast<SHORT>(FLDLINEHEIGHT(0) * 2 + FLDLINEHEIGHT(0) / 2);
  // The height in h had to be worked out while the field was still selected.
  FLDRELEASE();
  ql::store16(f + 21, static_cast<WORD>(h));
  // The height was written straight into the record, past the bounds property, so the layout has
  // to be marked as out of date by hand. Otherwise the count could come from the old layout.
  f[fld::kFlagsA] = static_cast<BYTE>((f[fld::kFlagsA] & ~FLA_LAIDOUT) | FLA_LAYOUTPENDING);
  // "one", "two" and their line breaks take 3 + 2 + 3 + 2 = 10 of the 15 characters, so the 5 of
  // "three" are not shown.
  EXPECT_EQ(get(f, GOPROP_TEXTOVERFLOW, &st), 15u - 10u);
}

TEST_F(ClassTest, ChunkPutRepaintsOnlyTheChangedLine) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  setText(f, "Title line here\r\nsecond line stays\r\nthird line stays", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // The header is clean after a paint.
  Canvas c(250, 250);
  // Painting resets the header's update words, so whatever is marked further down comes from the
  // chunk put alone.
  paintField(c.dc, true);
  FLDRELEASE();
  // First and last are both 2, so just the word "line" is replaced; 5 is the length of "Hello"
  // without its terminator.
  FLDCHUNKARG q{CHUNK_WORD, 2, 2, const_cast<char*>("Hello"), 5, FLDPUT_INTO};
  set(f, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&q), sizeof q, &st);
  ASSERT_EQ(st, 0);
  // 17 characters reach just past the carriage return: 5 + 1 + 5 + 1 + 4 + 1. This shows that the
  // line break outlived the edit.
  EXPECT_EQ(text(f).substr(0, 17), "Title Hello here\r");
  ASSERT_TRUE(FLDSELECT(&st, f, FALSE));
  EXPECT_TRUE(headerWord(lth::kUpdate) & UPD_LINES);
  EXPECT_EQ(headerWord(lth::kLinesFrom), 0);
  EXPECT_EQ(headerWord(lth::kLinesTo), 0) << "only the edited line changed";
  RECT r;
  FLDLINESRECT(&r, 2, 2);
  // The damage rectangle is kept as four words, with its bottom at offset 6. It may equal the
  // third line's top, because a bottom edge lies just outside its rectangle.
  EXPECT_LE(static_cast<SHORT>(headerWord(lth::kDamage + 6)), r.top) << "the third line is not damaged";
}

TEST_F(ClassTest, TeardownGivesBackTheBlocks) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 1500});
  CDBSTATUS st = 0;
  setText(f, "to be freed", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  const DWORD id = FLDMAKEHOTWORD(6, 2);
  ASSERT_NE(id, 0u);
  // The handles are collected while the field is selected, because after the destroy message the
  // record no longer leads to them.
  const WORD hotword = FLDHOTWORDOFID(id);
  const WORD rec = current().hTextRec;
  const WORD textBlock = ql::load16(current().lpTextRec + 2);
  FLDRELEASE();
  send(f, OBJMODE_MESSAGE, GOMSG_DESTROY, 0, 0, &st);
  EXPECT_EQ(ql::load16(f + fld::kTextRec), 0);
  EXPECT_EQ(ql::load16(f + fld::kLines), 0);
  CDBSTATUS s = 0;
  // Size 0 with status 116 is the answer for a handle that names no object any more.
  EXPECT_EQ(OBJNEARSIZE(&s, seg_, rec), 0);
  EXPECT_EQ(s, 116);
  s = 0;
  EXPECT_EQ(OBJNEARSIZE(&s, seg_, textBlock), 0);
  s = 0;
  EXPECT_EQ(OBJNEARSIZE(&s, seg_, hotword), 0) << "the hotword object goes with its text";
}

}  // namespace

namespace {

TEST_F(ClassTest, NewBoundsLayTheTextOutAgain) {
  uint8_t* f = makeField(RECT{0, 0, 6000, 3000});
  CDBSTATUS st = 0;
  setText(f, "a text that fits one wide line but wraps in a narrow one", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  const WORD wide = FLDLINECOUNT();
  FLDRELEASE();
  BYTE narrow[8];
  // The property takes its bounds as four packed 16-bit words in the order left, top, right,
  // bottom, which makes 8 bytes.
  for (int i = 0; i < 4; ++i) ql::store16(narrow + 2 * i, static_cast<WORD>(std::array<int, 4>{0, 0, 1500, 3000}[i]));
  set(f, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(narrow), sizeof narrow, &st);
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  // Without a single line to start from, the larger count below would not prove a new layout.
  EXPECT_EQ(wide, 1);
  EXPECT_GT(FLDLINECOUNT(), 2) << "broken again for the narrow bounds";
  for (WORD i = 0; i < FLDLINECOUNT(); ++i) EXPECT_LE(FLDLINEROOM(i), 1500);
}

}  // namespace

namespace {

TEST_F(ClassTest, SelectionStyleAndHotwordRectangleProperties) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  setText(f, "first line\r\nsecond hot line", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  FLDFOCUSCHANGE(1);
  // The first line has 10 characters and a two-character break, so the second starts at 12.
  // "second " takes 7 more, which puts "hot" at 19.
  const DWORD id = FLDMAKEHOTWORD(19, 3);
  ASSERT_NE(id, 0u);
  FLDRELEASE();
  set(f, FLDPROP_SELECTION, MAKELONG(14, 16), 0, &st);
  EXPECT_EQ(get(f, FLDPROP_SELECTION, &st), MAKELONG(14, 16));
  // Position 14 lies 2 past the second line's start at 12. The low word holds the line, counted
  // from 0, and the high word the characters into it.
  EXPECT_EQ(get(f, FLDPROP_SELSTART, &st), MAKELONG(1, 2)) << "line 1, two characters in";
  // The buffer is 4 bytes larger than the descriptor, so the returned size can be told from the
  // size passed in.
  BYTE d[FONTDESC_SIZE + 4] = {};
  EXPECT_EQ(get(f, GOPROP_FONTANDCOLOUR, &st, reinterpret_cast<OBJARG>(d), sizeof d), FONTDESC_SIZE);
  EXPECT_STREQ(reinterpret_cast<char*>(d), "Arial");
  BYTE io[12] = {};
  // The block works both ways: the hotword's id goes in at offset 0, and the rectangle comes back
  // as words from offset 4, left first and then top.
  ql::store32(io, id);
  get(f, GOPROP_HOTWORDRECT, &st, reinterpret_cast<OBJARG>(io), sizeof io);
  ASSERT_EQ(st, 0);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(static_cast<SHORT>(ql::load16(io + 6)), FLDLINETOP(1)) << "the hotword's line";
  EXPECT_EQ(static_cast<SHORT>(ql::load16(io + 4)), xOfPosition(1, 19));
  FLDRELEASE();
  ql::store32(io, id + 100);
  get(f, GOPROP_HOTWORDRECT, &st, reinterpret_cast<OBJARG>(io), sizeof io);
  EXPECT_EQ(st, CDBSTATUS_GONE);
}

}  // namespace

namespace {

TEST_F(ClassTest, RangesAreReplacedReadAndColoured) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  setText(f, "replace this word", &st);
  char buf[32] = {};
  FLDRANGEARG q{8, 4, buf, sizeof buf, 0, 0};
  get(f, GOPROP_RANGETEXT, &st, reinterpret_cast<OBJARG>(&q), sizeof q);
  EXPECT_STREQ(buf, "this");
  char with[] = "that";
  // The size is 5 because it counts the terminator, yet the text stays 17 characters long: the
  // zero byte is not put into the field.
  FLDRANGEARG put{8, 4, with, sizeof with, 0, 0};
  set(f, GOPROP_RANGETEXT, reinterpret_cast<OBJARG>(&put), sizeof put, &st);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(text(f), "replace that word");
  FLDRANGEARG colour{8, 4, nullptr, 0, 0x0000FF, 1};
  set(f, GOPROP_RANGECOLOR, reinterpret_cast<OBJARG>(&colour), sizeof colour, &st);
  ASSERT_EQ(st, 0);
  // A count of 0 asks for the colour at one position; 9 lies inside the coloured stretch from 8 to
  // 11, and 2 lies before it.
  FLDRANGEARG at{9, 0, nullptr, 0, 0, 0};
  EXPECT_EQ(get(f, GOPROP_RANGECOLOR, &st, reinterpret_cast<OBJARG>(&at), sizeof at), 0x0000FFu);
  at.start = 2;
  EXPECT_EQ(get(f, GOPROP_RANGECOLOR, &st, reinterpret_cast<OBJARG>(&at), sizeof at), 0u) << "the text colour";
  // The coloured stretch draws in its colour.
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  Canvas c(200, 100);
  paintField(c.dc, true);
  bool red = false;
  // Position 12 is one past the last coloured character, so the columns searched run from x0 up to
  // but not including x1.
  const int x0 = PXTTOCXT(static_cast<SHORT>(xOfPosition(0, 8))), x1 = PXTTOCXT(static_cast<SHORT>(xOfPosition(0, 12)));
  for (int y = 0; y < PYTTOCYT(FLDLINEHEIGHT(0)) && !red; ++y)
    for (int x = x0; x < x1 && !red; ++x) red = c.at(x, y) == 0x0000FF;
  EXPECT_TRUE(red);
}

}  // namespace

namespace {

TEST_F(ClassTest, BindingTheLayerForgetsOrKeepsTheLineTable) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 3000});
  CDBSTATUS st = 0;
  setText(f, "one\r\ntwo\r\nthree", &st);
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  FLDRELEASE();
  // The handle is kept aside so that the table itself can be checked after the field has let go of
  // it.
  const HGLOBAL table = ql::load16(f + fld::kLines);
  ASSERT_NE(table, 0);
  FLDMSGPROC(&st, f, GOMSG_BINDGDI, 0x0002, 0);  // take only
  EXPECT_EQ(ql::load16(f + fld::kLines), table) << "kept";
  // 0x0006 is the 0x0002 of the first call plus 0x0004, and it is this added bit that drops the
  // table.
  FLDMSGPROC(&st, f, GOMSG_BINDGDI, 0x0006, 0);  // forget, then take
  EXPECT_EQ(ql::load16(f + fld::kLines), 0);
  EXPECT_TRUE(f[fld::kFlagsA] & FLA_LAYOUTPENDING);
  EXPECT_EQ(GlobalSize(table), 0u) << "this session's table is given back";
  ASSERT_TRUE(FLDSELECT(&st, f, TRUE));
  EXPECT_EQ(FLDLINECOUNT(), 3) << "laid out afresh";
  FLDRELEASE();
  FLDMSGPROC(&st, f, GOMSG_RELEASEGDI, 0, 0);  // the layer is let go
  EXPECT_EQ(ql::load16(f + fld::kLines), 0);
}

// Every status the engine leaves has a text the shell can show.
TEST(StatusTexts, EveryEngineStatusHasItsText) {
  const BYTE codes[] = {CDBSTATUS_NO_MEMORY,     CDBSTATUS_BUFFER_TOO_SMALL, CDBSTATUS_BAD_VALUE,
                        CDBSTATUS_NONE_SELECTED, CDBSTATUS_GONE,             CDBSTATUS_EMPTY_SELECTION,
                        CDBSTATUS_HOTWORDS_FULL, CDBSTATUS_CANNOT_MAKE_FONT, CDBSTATUS_FIELD_TOO_LONG,
                        CDBSTATUS_FIELD_TOO_MANY_LINES, CDBSTATUS_DAMAGED};
  for (BYTE code : codes) {
    char text[256] = {};
    EXPECT_TRUE(LOADRESSTR(code, text, sizeof text)) << int(code);
    // A minimum length rules out a text that loads but says next to nothing.
    EXPECT_GT(std::strlen(text), 10u) << int(code);
  }
  char text[256] = {};
  ASSERT_TRUE(LOADRESSTR(CDBSTATUS_FIELD_TOO_LONG, text, sizeof text));
  // The number is matched with its space, so rewording the message or changing how it writes the
  // limit fails here.
  EXPECT_NE(std::string(text).find("32 000"), std::string::npos) << text;
}

}  // namespace

namespace {

// The layers pass a resource change on to every object of a page (message
// 0x312E with the resource's kind and number); a field holds no such slot,
// answers 0 and keeps the line it shows first.
TEST_F(ClassTest, AResourceChangePassedOnLeavesTheFieldWhereItWas) {
  uint8_t* f = makeField(RECT{0, 0, 3000, 600});
  CDBSTATUS st = 0;
  std::string lines;
  for (int i = 0; i < 30; ++i) lines += "line " + std::to_string(i) + "\r\n";
  setText(f, lines, &st);
  ASSERT_EQ(st, 0);
  set(f, GOPROP_SCROLL, 7, 0, &st);
  ASSERT_EQ(st, 0);
  ASSERT_EQ(get(f, GOPROP_SCROLL, &st), 7u);
  for (WORD kind : {0, 1, 2}) {
    EXPECT_EQ(send(f, OBJMODE_MESSAGE, GOMSG_BROADCAST, MAKELONG(kind, 100), 101, &st), 0u) << kind;
    EXPECT_EQ(st, 0) << kind;
    EXPECT_EQ(get(f, GOPROP_SCROLL, &st), 7u) << kind;
  }
}

}  // namespace
