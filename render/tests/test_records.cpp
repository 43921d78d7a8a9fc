// Object records and class rows: stored layouts, the allocator, checked
// access to links, and dispatch by type.
#include <cstring>

#include "render/propids.h"
#include "render_fixture.h"
#include "store/msgids.h"
#include "store/propids.h"

using namespace ql::render;

namespace {

// Expected values for one class row. Apart from type and size, the numbers are byte offsets into
// the record, and 0 means the record has no such field.
struct RowCase {
  WORD type, size, line, pen, pattern, brush, count, array, ref;
};
// Types 37 and 38 have size 0, so no field place is measured against a record size for them.
const RowCase kRowCases[] = {
    {8, 40, 34, 35, 37, 38, 0, 0, 0},   {9, 42, 0, 0, 0, 0, 0, 0, 0},      {10, 60, 0, 0, 0, 0, 0, 0, 0},
    {11, 48, 0, 0, 0, 0, 0, 0, 0},      {12, 40, 34, 35, 37, 38, 0, 0, 0}, {13, 44, 34, 35, 37, 38, 0, 0, 0},
    {14, 51, 34, 35, 0, 0, 0, 0, 0},    {15, 52, 34, 35, 37, 38, 48, 50, 40}, {16, 52, 34, 35, 37, 38, 48, 50, 40},
    {17, 59, 34, 35, 0, 0, 0, 0, 0},    {18, 57, 34, 35, 54, 55, 0, 0, 0}, {19, 54, 34, 35, 0, 0, 45, 47, 37},
    {20, 54, 34, 35, 0, 0, 45, 47, 37}, {21, 87, 35, 36, 38, 39, 0, 0, 61}, {22, 60, 0, 0, 0, 0, 0, 0, 0},
    {23, 16, 0, 0, 0, 0, 0, 0, 0},      {24, 16, 0, 0, 0, 0, 0, 0, 0},     {25, 87, 35, 36, 38, 39, 0, 0, 61},
    {36, 77, 0, 0, 0, 0, 0, 0, 0},      {37, 0, 0, 0, 0, 0, 0, 0, 0},      {38, 0, 0, 0, 0, 0, 0, 0, 0},
    {39, 61, 35, 36, 0, 0, 0, 0, 0},
};

// Compares the class rows with the literal table above, then checks that the table itself is
// consistent, so a wrong expectation that runs past the end of a record is caught too.
TEST(ClassRows, SizesAndFieldPlacesOfEveryDrawnType) {
  for (const RowCase& c : kRowCases) {
    const GRAPHICCLASSROW* r = graphicClassRow(c.type);
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->size, c.size) << c.type;
    EXPECT_EQ(r->lineStyle, c.line) << c.type;
    EXPECT_EQ(r->penSlot, c.pen) << c.type;
    EXPECT_EQ(r->pattern, c.pattern) << c.type;
    EXPECT_EQ(r->brushSlot, c.brush) << c.type;
    EXPECT_EQ(r->vertexCount, c.count) << c.type;
    EXPECT_EQ(r->vertexArray, c.array) << c.type;
    EXPECT_EQ(r->refRect, c.ref) << c.type;
    // Every place named lies inside the record; a slot follows its byte.
    if (c.line) { EXPECT_EQ(c.pen, c.line + 1); }
    if (c.pattern) { EXPECT_EQ(c.brush, c.pattern + 1); }
    // Slots and the array link take two bytes and the reference rectangle eight. For type 21 the
    // furthest end is 61 + 8 = 69, within 87. An absent field still counts as 0 + 2, which is why
    // size 0 has to be left out.
    if (c.size) { EXPECT_LE(std::max({c.pen + 2, c.brush + 2, c.array + 2, c.ref ? c.ref + 8 : 0}), c.size) << c.type; }
  }
  // These types have a row whose kind is null, which differs from types 0 and 43, where there is
  // no row at all and the lookup gives null.
  for (WORD t = 26; t <= 35; ++t) EXPECT_EQ(graphicClassRow(t)->kind, nullptr) << t;
  EXPECT_EQ(graphicClassRow(0), nullptr);
  EXPECT_EQ(graphicClassRow(43), nullptr);
}

// Checks both directions: a listed type must have the flag, and a type not listed must lack it. A
// new type that takes a flag therefore has to be added to its list here.
TEST(ClassRows, FlagWordsHoldExactlyTheirTypes) {
  struct FlagCase {
    int flag;
    std::vector<WORD> types;
  };
  const FlagCase cases[] = {
      {CLS_FPAGE, {5}},
      {CLS_FBACKGROUND, {4}},
      {CLS_FGROUP, {11}},
      {CLS_FCONTROL, {9, 10, 22, 36}},
      {CLS_FTEXT, {10, 22, 36}},
      {CLS_FRECORDFIELD, {22}},
      {CLS_FLINESHAPE, {14, 17, 19, 20}},
      {CLS_FGRAPHIC, {8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 25, 36, 39}},
      {CLS_FLAG38, {4, 5, 9, 10, 11, 21, 22, 23, 24, 25, 36}},
      {CLS_FLAG40, {4, 5, 11, 21, 25}},
      {CLS_FLAG42, {4, 5, 10, 11, 21, 22, 23, 24, 25}},
      {CLS_FOLE, {39}},
      {7, {}}, {8, {}}, {13, {}}, {14, {}},  // reserved words
  };
  for (const FlagCase& c : cases)
    for (WORD t = 1; t <= GRAPHIC_MAXTYPE; ++t) {
      bool want = std::find(c.types.begin(), c.types.end(), t) != c.types.end();
      // The flag constants are bit numbers, not masks, hence the shift before the test.
      EXPECT_EQ((graphicClassRow(t)->flags >> c.flag) & 1, want ? 1 : 0) << "flag " << c.flag << " type " << t;
    }
}

// Checks the byte image built from a row. Flag words are two bytes wide, with flag n at 18 + 2 *
// n: the reserved flags 7 and 13 land at 32 and 44, which are among the bytes expected to be zero.
TEST(ClassRows, RecordImagePlacesEveryWord) {
  // The buffer starts uninitialised, so the zeros expected below must be written by
  // classRecordImage itself.
  BYTE img[OBJCLASS_RECORD];
  classRecordImage(*graphicClassRow(19), img);
  EXPECT_EQ(ql::load16(img + 30), 1) << "fLineShape";
  EXPECT_EQ(ql::load16(img + 36), 1) << "fGraphic";
  EXPECT_EQ(ql::load16(img + 24), 0) << "fControl";
  EXPECT_EQ(ql::load16(img + 50), 54);
  // One byte per field place, in the order line style, pen, pattern, brush, vertex count, vertex
  // array and reference rectangle, as in the type 19 row above, then a zero.
  const BYTE offsets[8] = {34, 35, 0, 0, 45, 47, 37, 0};
  EXPECT_EQ(std::memcmp(img + 52, offsets, 8), 0);
  for (int i : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 32, 33, 34, 35, 44, 45, 46, 47})
    EXPECT_EQ(img[i], 0) << "reserved or procedure byte " << i;
  classRecordImage(*graphicClassRow(5), img);
  EXPECT_EQ(ql::load16(img + 18), 1) << "fPage";
  // Type 5 is listed under CLS_FLAG38, CLS_FLAG40 and CLS_FLAG42, so the three words add up to 3.
  EXPECT_EQ(ql::load16(img + 38) + ql::load16(img + 40) + ql::load16(img + 42), 3);
}

// Compares the store's class table with the rows, then registers a second time to show that
// registration merges into a type's entry and does not wipe it.
TEST_F(RenderTest, RegistrationFillsTheStoreTableAndKeepsOtherProcedures) {
  for (WORD t = 1; t <= OBJ_MAXTYPE && t <= GRAPHIC_MAXTYPE; ++t) {
    const OBJCLASS* c = ql::store::classOf(t);
    const GRAPHICCLASSROW* r = graphicClassRow(t);
    // A row of size 0 makes no claim about the store's record size, so it is not compared.
    if (r->size) { EXPECT_EQ(c->recordSize, r->size) << t; }
    EXPECT_EQ(c->fieldOffsets[CLS_VERTEXARRAY], r->vertexArray) << t;
    if ((r->flags >> CLS_FGRAPHIC) & 1) { EXPECT_EQ(c->flags[CLS_FGRAPHIC], 1) << t; }
    if (r->graphicProcs) { EXPECT_NE(c->procs[OBJMODE_MESSAGE], nullptr) << t; }
  }
  EXPECT_EQ(ql::store::classOf(3)->procs[OBJMODE_MESSAGE], NULLCLASSPROC);
  // What another part set for a type it owns survives a new registration.
  const OBJCLASS saved = *ql::store::classOf(6);
  OBJCLASS other = saved;
  other.procs[OBJMODE_GET] = NULLCLASSPROC;
  other.recordSize = 24;
  ql::store::setClass(6, other);
  GRAPHICREGISTERCLASSES();
  EXPECT_EQ(ql::store::classOf(6)->procs[OBJMODE_GET], NULLCLASSPROC);
  EXPECT_EQ(ql::store::classOf(6)->recordSize, 24);
  EXPECT_EQ(ql::store::classOf(5)->flags[CLS_FPAGE], 1);
  // Puts type 6 back, so that the altered procedure and size do not reach tests that run later.
  ql::store::setClass(6, saved);
}

// Pins the record byte by byte, since these offsets are the stored format: moving a field would
// change how existing records read.
TEST_F(RenderTest, RectangleRecordIsTheStoredLayout) {
  WORD off = 0;
  uint8_t* rec = make(8, &off);
  ASSERT_NE(rec, nullptr);
  CDBSTATUS st = 0;
  EXPECT_EQ(ql::load16(rec - 2), 8) << "type word before the record";
  // The allocation may be larger than the 40 bytes asked for, so this is a lower bound.
  EXPECT_GE(OBJNEARSIZE(&st, seg_, off), 40);
  EXPECT_EQ(ql::load16(rec + 4), LOWORD(page_)) << "owner";
  EXPECT_EQ(rec[31], GOF_VISIBLE);
  GraphicObjectView v = GraphicObjectView::of(rec);
  ASSERT_TRUE(v.valid());
  ASSERT_TRUE(v.setRect(head::kBounds, RECT{-10, 20, 300, 0x7FFF}));
  ASSERT_TRUE(v.setDword(head::kStroke, RGB(1, 2, 3)));
  // The top byte is deliberately not zero. It has to be stored as given, yet be missing when the
  // colour is read as a property further down.
  ASSERT_TRUE(v.setDword(head::kFill, 0x02040506));
  ASSERT_TRUE(v.setDword(head::kId, 0x12345678));
  // Starts at byte 15, low byte first. The bounds are four 16-bit values, -10 being F6 FF; then
  // come the stroke and the fill, four bytes each. The last 1 is byte 31, the visible flag set at
  // creation, which shows that the fill write stopped in time.
  const BYTE want[] = {0xF6, 0xFF, 20, 0, 0x2C, 0x01, 0xFF, 0x7F, 1, 2, 3, 0, 6, 5, 4, 2, 1};
  EXPECT_EQ(std::memcmp(rec + 15, want, sizeof want), 0);
  EXPECT_EQ(ql::load32(rec), 0x12345678u);
  for (int i : {32, 33, 34, 35, 36, 37, 38, 39}) EXPECT_EQ(rec[i], 0) << i;
  // Reads and writes outside the record are refused.
  EXPECT_FALSE(v.word(static_cast<WORD>(v.room() - 1)));
  // A four-byte write that starts two bytes before the end would run two bytes over, so the whole
  // width counts and not just the start.
  EXPECT_FALSE(v.setDword(static_cast<WORD>(v.room() - 2), 1));
  // The colours travel without their top byte; the two names are one value.
  struct Alias {
    WORD a, b;
    DWORD value;
  };
  // RGB(1, 2, 3) keeps red in the low byte and so reads as 0x030201; the fill 0x02040506 reads as
  // 0x040506.
  for (const Alias& al :
       {Alias{GOPROP_FILLCOLOR, GOPROP_RGBFILL, 0x040506}, Alias{GOPROP_STROKECOLOR, GOPROP_RGBSTROKE, 0x030201}}) {
    EXPECT_EQ(send(rec, OBJMODE_GET, al.a, 0, 0, &st), al.value);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(send(rec, OBJMODE_GET, al.b, 0, 0, &st), al.value);
    EXPECT_EQ(st, 0);
  }
  release(rec);
}

// Type 15 starts with count 0 and no array, and that pair is valid: its vertices read as an empty
// list, not as damage.
TEST_F(RenderTest, AllocatorStartsVertexShapesWithTwoVerticesExceptThePolygon) {
  for (WORD type : {15, 16, 19, 20}) {
    WORD off = 0;
    uint8_t* rec = make(type, &off);
    ASSERT_NE(rec, nullptr);
    const GRAPHICCLASSROW* row = graphicClassRow(type);
    GraphicObjectView v = GraphicObjectView::of(rec);
    auto pts = readVertices(v);
    ASSERT_TRUE(pts) << type;
    CDBSTATUS st = 0;
    if (type == 15) {
      EXPECT_EQ(ql::load16(rec + row->vertexArray), 0);
      EXPECT_EQ(ql::load16(rec + row->vertexCount), 0);
      EXPECT_TRUE(pts->empty());
      BYTE block[8];
      // The result 0 could also mean a refusal, so the status is what tells an empty block from an
      // error.
      EXPECT_EQ(send(rec, OBJMODE_GET, GOPROP_VERTEXBLOCK, reinterpret_cast<OBJARG>(block), sizeof block, &st), 0u);
      EXPECT_EQ(st, 0) << "an empty vertex block";
    } else {
      EXPECT_EQ(ql::load16(rec + row->vertexCount), 2) << type;
      WORD arr = ql::load16(rec + row->vertexArray);
      // Two vertices of four bytes each.
      EXPECT_GE(OBJNEARSIZE(&st, seg_, arr), 8) << type;
      EXPECT_EQ(pts->size(), 2u);
      EXPECT_EQ(send(rec, OBJMODE_GET, GOPROP_VERTEXCOUNT, 0, 0, &st), 2u) << type;
      EXPECT_EQ(st, 0);
    }
    release(rec);
  }
}

// Overwrites the vertex count and link of a type 16 record, at 48 and 50, and expects a status
// instead of a read through the bad link.
TEST_F(RenderTest, DamagedLinksAndCountsAreRefusedNotFollowed) {
  WORD off = 0;
  uint8_t* rec = make(16, &off);
  ASSERT_NE(rec, nullptr);
  CDBSTATUS st = 0;
  // The true link is kept to serve in the cases and to be put back after them.
  const WORD arr = ql::load16(rec + 50);
  struct Case {
    WORD count, link;
    BYTE status;
  };
  const Case cases[] = {
      {2, arr, 0},
      {3, arr, 56},            // the array holds only 2
      {600, arr, 56},          // above 513
      {2, static_cast<WORD>(off + 1), 56},        // not the start of an object
      {2, 0xFFF0, 56},         // outside the segment
      {1, 0, 56},              // a count without an array
  };
  for (const Case& c : cases) {
    ql::store16(rec + 48, c.count);
    ql::store16(rec + 50, c.link);
    DWORD n = send(rec, OBJMODE_GET, GOPROP_VERTEXCOUNT, 0, 0, &st);
    EXPECT_EQ(st, c.status) << c.count << " at " << c.link;
    if (!c.status) { EXPECT_EQ(n, c.count); }
  }
  // Restores a sound count and link, so the name checks that follow meet one kind of damage at a
  // time.
  ql::store16(rec + 48, 2);
  ql::store16(rec + 50, arr);
  // A name link into the middle of another object is damage, not text.
  ql::store16(rec + head::kName, off + 3);
  char buf[16];
  send(rec, OBJMODE_GET, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), sizeof buf, &st);
  EXPECT_EQ(st, 116);
  ql::store16(rec + head::kName, 0);
  // A link of 0 is a record without a name, not damage: it reads as empty text, and the result 1
  // counts the closing zero.
  EXPECT_EQ(send(rec, OBJMODE_GET, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), sizeof buf, &st), 1u);
  EXPECT_EQ(st, 0);
  EXPECT_STREQ(buf, "");
  release(rec);
}

// A record owns its name text and its vertex array, so freeing the record must free both. Their
// offsets are noted beforehand, because the links cannot be read once the record is gone.
TEST_F(RenderTest, DestroyGivesBackNameAndVertexArray) {
  WORD off = 0;
  uint8_t* rec = make(19, &off);
  ASSERT_NE(rec, nullptr);
  CDBSTATUS st = 0;
  auto* text = static_cast<char*>(OBJNEWNEAR(&st, seg_, MAKELONG(8, 0)));
  ASSERT_NE(text, nullptr);
  std::strcpy(text, "arrow");
  // A record stores the near offset within its segment, which is the low word of the handle.
  const WORD name = LOWORD(OBJOPTOOH(&st, text));
  ql::store16(rec + head::kName, name);
  char buf[8];
  EXPECT_EQ(send(rec, OBJMODE_GET, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), 5, &st), 0u);
  EXPECT_EQ(st, 18) << "no room for the zero";
  // Five letters and the closing zero make 6, so a buffer of 5 is refused outright and the text is
  // not cut short.
  EXPECT_EQ(send(rec, OBJMODE_GET, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), 6, &st), 6u);
  EXPECT_STREQ(buf, "arrow");
  const WORD arr = ql::load16(rec + 47);
  release(rec);
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, off)) << int(st);
  // Size 0 with status 116 says that the offset no longer names an object.
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, name), 0);
  EXPECT_EQ(st, 116) << "the name text went with the record";
  EXPECT_EQ(OBJNEARSIZE(&st, seg_, arr), 0);
  EXPECT_EQ(st, 116) << "so did the vertex array";
}

// Freeing a record follows its links, so a bad link could take another object with it. Here the
// links point at the record itself, at a neighbour and at the page record; each free must still
// succeed and leave the others in place.
TEST_F(RenderTest, DamagedLinksNeverFreeOtherObjects) {
  WORD a = 0, b = 0;
  uint8_t* rec = make(16, &a);
  uint8_t* other = make(8, &b);
  ASSERT_TRUE(rec && other);
  CDBSTATUS st = 0;
  ql::store16(rec + head::kName, a);           // itself
  ql::store16(rec + 50, b);                    // another object's record
  ql::store16(other + head::kName, LOWORD(page_));  // the segment's principal object
  release(rec);
  release(other);
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, a)) << int(st);
  // Checked before the rectangle is freed, while a wrong free through the first record's array
  // link would still show.
  EXPECT_GE(OBJNEARSIZE(&st, seg_, b), 40) << "the rectangle is still there";
  EXPECT_TRUE(OBJFREENEAR(&st, seg_, b)) << int(st);
  EXPECT_NE(OBJPRINCIPALOO(&st, seg_), 0);
  EXPECT_GT(OBJNEARSIZE(&st, seg_, LOWORD(page_)), 0) << "the page record is still there";
}

// Sends the same requests to records of four types. An identifier that a type does not answer
// gives status 127, while an unknown message gives 0 with status 0, so only the property case
// counts as an error.
TEST_F(RenderTest, PropertiesReachTheClassOfTheRecordsType) {
  uint8_t* rect = make(8);
  uint8_t* line = make(14);
  uint8_t* pie = make(18);
  uint8_t* arc = make(17);
  ASSERT_TRUE(rect && line && pie && arc);
  rect[34] = 4;
  rect[37] = 200;
  // 0x5A is 01011010 in binary; shifted right by one it gives 101101, which is 45.
  line[37] = 0x5A;  // bits 1-6 hold 45
  ql::store16(rect + 15, 100);
  ql::store16(rect + 17, 200);
  ql::store16(rect + 19, 400);
  // With left 100 and top 200, right 400 and bottom 260 give the size 300 by 60 expected below.
  ql::store16(rect + 21, 260);
  struct Case {
    uint8_t* rec;
    WORD mode, number;
    DWORD result;
    BYTE status;
  };
  const Case cases[] = {
      {rect, OBJMODE_GET, GOPROP_LINESTYLE, 4, 0},
      {rect, OBJMODE_GET, GOPROP_PATTERN, 200, 0},
      {rect, OBJMODE_GET, GOPROP_POSITION, MAKELONG(100, 200), 0},   // position: left low, top high
      {rect, OBJMODE_GET, GOPROP_SIZE, MAKELONG(300, 60), 0},    // size: width low, height high
      {rect, OBJMODE_GET, GOPROP_VISIBLE, 1, 0},
      {rect, OBJMODE_GET, GOPROP_TYPE, 8, 0},
      {rect, OBJMODE_GET, GOPROP_VERTEXCOUNT, 0, 127},  // no vertices in a rectangle
      {rect, OBJMODE_GET, 0x4172, 0, 127},
      {rect, OBJMODE_GET, 0x4173, 0, 127},
      {rect, OBJMODE_GET, 0x4174, 0, 127},
      {rect, OBJMODE_GET, GOPROP_CAPTION, 0, 127},  // a button's caption
      {rect, OBJMODE_MESSAGE, GOMSG_MOUSEDOWN, 1, 0},
      {rect, OBJMODE_MESSAGE, 0x31FE, 0, 0},  // a message nobody knows
      {line, OBJMODE_GET, GOPROP_LINESTYLEBITS, 45, 0},
      {line, OBJMODE_GET, GOPROP_PATTERN, 0, 127},  // a line has no fill
      {line, OBJMODE_GET, GOPROP_VERTEXBLOCK, 0, 127},  // nor a vertex array
      {pie, OBJMODE_GET, GOPROP_LINEENDSTYLE, 0, 127},   // line ends are the arc's alone
      {pie, OBJMODE_GET, GOPROP_TYPE, 18, 0},
      {arc, OBJMODE_GET, GOPROP_TYPE, 17, 0},
  };
  for (const Case& c : cases) {
    CDBSTATUS st = 0;
    EXPECT_EQ(send(c.rec, c.mode, c.number, 0, 0, &st), c.result) << std::hex << c.number;
    EXPECT_EQ(st, c.status) << std::hex << c.number << " of type " << ql::load16(c.rec - 2);
  }
  CDBSTATUS st = 0;
  BYTE b[8];
  // The rectangle needs 8 bytes, so 7 are refused with status 18. On success the result is 1, not
  // a byte count as it is for a name.
  EXPECT_EQ(send(rect, OBJMODE_GET, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(b), 7, &st), 0u);
  EXPECT_EQ(st, 18);
  EXPECT_EQ(send(rect, OBJMODE_GET, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(b), 8, &st), 1u);
  EXPECT_EQ(st, 0);
  // The bounds arrive in their stored form, four 16-bit values, not as a RECT.
  EXPECT_EQ(std::memcmp(b, rect + 15, 8), 0);
  for (uint8_t* r : {rect, line, pie, arc}) release(r);
}

}  // namespace
