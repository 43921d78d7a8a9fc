// Damaged metafiles are refused before anything is drawn; single records
// played by hand are checked the same way.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>

#include "meta_test_util.h"

using namespace metatest;

namespace {

// A drawing with a record of every kind the checks look inside.
void everything(HDC dc) {
  // The order of the calls here is part of the test: damages() finds records by function and by
  // their place among records of the same kind. The pen is the first object created and so takes
  // slot 0 of the metafile's table.
  HPEN pen = CreatePen(PS_SOLID, 2, RGB(10, 20, 30));
  HBRUSH brush = CreateSolidBrush(RGB(200, 0, 0));
  SelectObject(dc, pen);
  SelectObject(dc, brush);
  SaveDC(dc);
  POINT tri[3] = {{2, 2}, {30, 4}, {10, 28}};
  Polygon(dc, tri, 3);
  Polyline(dc, tri, 3);
  // Six points split 3 + 3 by counts, so the count words and the points agree until a damage
  // changes one of them.
  POINT two[6] = {{40, 2}, {60, 2}, {50, 12}, {40, 20}, {60, 20}, {50, 30}};
  int16_t counts[2] = {3, 3};
  PolyPolygon(dc, two, counts, 2);
  RestoreDC(dc, -1);
  TextOut(dc, 2, 40, "text", 4);
  int16_t dx[3] = {8, 8, 8};
  RECT rc{0, 50, 40, 64};
  ExtTextOut(dc, 2, 50, ETO_OPAQUE, &rc, "abc", 3, dx);
  // A 40-byte header with a full table of 256 colours, then 8 x 4 pixels at one byte each. Rows of
  // 8 bytes need no padding, so 32 bytes hold the picture. The colour count in the header stays 0,
  // which for 8 bits means all 256 entries.
  std::vector<uint8_t> info(40 + 256 * 4, 0), bits(8 * 4, 7);
  ql::store32(info.data(), 40);
  ql::store32(info.data() + 4, 8);
  ql::store32(info.data() + 8, 4);
  ql::store16(info.data() + 12, 1);
  ql::store16(info.data() + 14, 8);
  StretchDIBits(dc, 60, 40, 16, 8, 0, 0, 8, 4, bits.data(), reinterpret_cast<const BITMAPINFO*>(info.data()),
                DIB_RGB_COLORS, SRCCOPY);
  // The blit from a memory DC supplies the META_DIBSTRETCHBLT record that damages() edits.
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(6, 6, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  StretchBlt(dc, 70, 50, 12, 12, mem, 0, 0, 6, 6, SRCCOPY);
  // The bitmap is taken out of the DC before both are deleted.
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
  HRGN a = CreateRectRgn(0, 66, 20, 78);
  HRGN b = CreateRectRgn(30, 70, 50, 78);
  // The two rectangles differ in their top edges, so the union needs more than one scan: rows 66
  // to 69 hold one interval and rows 70 to 77 hold two. The damage that makes scans overlap
  // depends on this.
  CombineRgn(a, a, b, RGN_OR);
  FillRgn(dc, a, brush);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The pen must go before the brush, because the damage "deletion of a free slot" takes deletion
  // records 1 and 2, counted from 0, as the pen's and the brush's.
  DeleteObject(pen);
  DeleteObject(brush);
  DeleteObject(a);
  DeleteObject(b);
}

// One way to spoil a metafile. The function edits a copy of the good bytes in place and may also
// shorten it; the name labels a failure in the test output.
struct Damage {
  const char* name;
  std::function<void(std::vector<uint8_t>&)> apply;
};

// Byte offset of the nth record with this function, counting from 0. A missing record is reported
// as a test failure and gives offset 0.
size_t at(const std::vector<uint8_t>& b, uint16_t fn, int nth = 0) {
  auto rs = records(b);
  const RecordAt* r = findRecord(rs, fn, nth);
  EXPECT_NE(r, nullptr) << "record " << std::hex << fn;
  return r ? r->offset : 0;
}
// Parameter word i of the record at offset `rec`.
uint8_t* param(std::vector<uint8_t>& b, size_t rec, size_t i) { return b.data() + rec + 6 + 2 * i; }
// Overwrites one 16-bit parameter and leaves the record's size and function alone, so the chain of
// records still lines up and only the content is wrong.
void setParam(std::vector<uint8_t>& b, uint16_t fn, size_t i, uint16_t v, int nth = 0) {
  ql::store16(param(b, at(b, fn, nth), i), v);
}

const std::vector<Damage>& damages() {
  // Sizes in a metafile count 16-bit words, not bytes, hence the divisions by 2. In the header,
  // byte 6 holds the total size and byte 10 the number of object slots; valid slots run from 0 to
  // that number less one, so selecting the number itself is the nearest slot out of range.
  static const std::vector<Damage> all = {
      {"unknown metafile type", [](auto& b) { ql::store16(b.data(), 3); }},
      {"header of 8 words", [](auto& b) { ql::store16(b.data() + 2, 8); }},
      {"unknown version", [](auto& b) { ql::store16(b.data() + 4, 0x0200); }},
      {"stated size beyond the bytes", [](auto& b) { ql::store32(b.data() + 6, uint32_t(b.size() / 2 + 1)); }},
      {"cut inside a record",
       [](auto& b) {
         // The cut falls after the 6-byte record header and two parameter words.
         size_t cut = at(b, META_POLYPOLYGON) + 10;
         b.resize(cut);
         // The stated total is shortened to match, so the header agrees with the bytes and the
         // refusal has to come from the cut record.
         ql::store32(b.data() + 6, uint32_t(cut / 2));
       }},
      {"record of no words", [](auto& b) { ql::store32(b.data() + at(b, META_POLYGON), 0); }},
      {"record shorter than its header", [](auto& b) { ql::store32(b.data() + at(b, META_POLYGON), 2); }},
      {"record running past the end", [](auto& b) { ql::store32(b.data() + at(b, META_POLYGON), 0x7FFFFFFF); }},
      {"record too short for its function", [](auto& b) {
         // A rectangle record of three parameters in place of the polyline.
         size_t r = at(b, META_POLYLINE);
         ql::store16(b.data() + r + 4, META_RECTANGLE);
         ql::store16(param(b, r, 0), 1);
         size_t words = ql::load32(b.data() + r);
         // Keeps the subtraction of 6 below from reaching zero or wrapping.
         ASSERT_GE(words, 7u);
         // Split the polyline into a 6-word rectangle and a skipped record.
         ql::store32(b.data() + r, 6);
         // Three points make a polyline of 3 + 1 + 6 = 10 words, so 4 words remain for the second
         // record. The two sizes still add up to the old one, and the record after them is found
         // where it was.
         ql::store32(b.data() + r + 12, uint32_t(words - 6));
         ql::store16(b.data() + r + 16, 0x0F00);  // unknown: skipped
       }},
      {"selection of a slot beyond the table",
       [](auto& b) { setParam(b, META_SELECTOBJECT, 0, ql::load16(b.data() + 10)); }},
      {"selection of an object never created",
       [](auto& b) {
         // The pen's creation becomes an unknown record: slot 0 stays empty.
         ql::store16(b.data() + at(b, META_CREATEPENINDIRECT) + 4, 0x0F00);
       }},
      {"more objects than the table holds", [](auto& b) { ql::store16(b.data() + 10, 1); }},
      {"deletion of a free slot",
       [](auto& b) {
         // The last two deletions free the pen's slot, then the brush's: the
         // last deletes the pen's slot again.
         size_t slot = ql::load16(param(b, at(b, META_DELETEOBJECT, 1), 0));
         ql::store16(param(b, at(b, META_DELETEOBJECT, 2), 0), uint16_t(slot));
       }},
      {"polygon of more points than the record", [](auto& b) { setParam(b, META_POLYGON, 0, 1000); }},
      {"polygon of a negative count", [](auto& b) { setParam(b, META_POLYGON, 0, 0x8000); }},
      {"polyline of more points than the record", [](auto& b) { setParam(b, META_POLYLINE, 0, 9); }},
      {"polypolygon of more polygons than the record", [](auto& b) { setParam(b, META_POLYPOLYGON, 0, 40); }},
      {"polypolygon count beyond the points", [](auto& b) { setParam(b, META_POLYPOLYGON, 1, 500); }},
      {"text longer than the record", [](auto& b) { setParam(b, META_TEXTOUT, 0, 2000); }},
      {"extended text longer than the record", [](auto& b) { setParam(b, META_EXTTEXTOUT, 2, 300); }},
      {"DIB header larger than the record", [](auto& b) { ql::store32(param(b, at(b, META_STRETCHDIB), 11), 5000); }},
      {"DIB header too small", [](auto& b) { ql::store32(param(b, at(b, META_STRETCHDIB), 11), 12); }},
      {"DIB wider than its bits", [](auto& b) { ql::store32(param(b, at(b, META_STRETCHDIB), 11) + 4, 2000); }},
      {"DIB taller than its bits", [](auto& b) { ql::store32(param(b, at(b, META_STRETCHDIB), 11) + 8, 0x7000); }},
      {"DIB of more colours than its depth",
       [](auto& b) { ql::store32(param(b, at(b, META_STRETCHDIB), 11) + 32, 300); }},
      {"DIB of an unknown depth", [](auto& b) { ql::store16(param(b, at(b, META_STRETCHDIB), 11) + 14, 7); }},
      {"DIB blit with bits beyond the record",
       [](auto& b) { ql::store32(param(b, at(b, META_DIBSTRETCHBLT), 10) + 8, 500); }},
      {"region of more scans than the record", [](auto& b) { setParam(b, META_CREATEREGION, 5, 40); }},
      {"region scan of an odd count",
       [](auto& b) {
         size_t r = at(b, META_CREATEREGION);
         // Word 11 counts the x values of the first scan. They come in pairs of left and right, so
         // 3 cannot be right.
         ql::store16(param(b, r, 11), 3);
       }},
      {"region intervals out of order",
       [](auto& b) {
         size_t r = at(b, META_CREATEREGION);
         // The first scan has its count at word 11, top at 12 and bottom at 13, so its first
         // interval is words 14 and 15. Swapping them puts the right edge before the left.
         uint16_t x0 = ql::load16(param(b, r, 14)), x1 = ql::load16(param(b, r, 15));
         ql::store16(param(b, r, 14), x1);
         ql::store16(param(b, r, 15), x0);
       }},
      {"region scans overlapping",
       [](auto& b) {
         size_t r = at(b, META_CREATEREGION);
         // Without a second scan there would be nothing to overlap, and the offset below would
         // point past the scans.
         ASSERT_GE(ql::load16(param(b, r, 5)), 2);
         // A scan is its count, top, bottom, x values and the count once more: 4 words plus the x
         // values. With one interval in the first scan the second starts at 11 + 4 + 2 = 17, and
         // its top is word 18.
         size_t second = 11 + 4 + ql::load16(param(b, r, 11));
         ql::store16(param(b, r, second + 1), 0);  // top of the second scan above the first's bottom
       }},
      {"region fill with a brush slot beyond the table", [](auto& b) { setParam(b, META_FILLREGION, 1, 200); }},
      {"RestoreDC below the states it saved", [](auto& b) { setParam(b, META_RESTOREDC, 0, uint16_t(-2)); }},
      {"RestoreDC of level 0", [](auto& b) { setParam(b, META_RESTOREDC, 0, 0); }},
      {"RestoreDC of a level never saved", [](auto& b) { setParam(b, META_RESTOREDC, 0, 2); }},
  };
  return all;
}

TEST(MetaFileDamage, EveryDamageIsRefused) {
  std::vector<uint8_t> good = bytesOf(record(everything));
  ASSERT_FALSE(good.empty());
  // The control shows that the unspoiled bytes load, play and draw, so a later refusal is owed to
  // the damage alone.
  HMETAFILE control = fromBytes(good);
  ASSERT_NE(control, 0) << "the undamaged metafile is accepted";
  Canvas c(96, 80);
  ASSERT_TRUE(PlayMetaFile(c.dc, control));
  EXPECT_GT(c.changed(), 100u);
  DeleteMetaFile(control);
  for (const Damage& d : damages()) {
    SCOPED_TRACE(d.name);
    std::vector<uint8_t> b = good;
    d.apply(b);
    // Catches a damage that happens to write the value already there, which would test nothing.
    ASSERT_NE(b, good);
    size_t live = ql::platform::gdi::LiveObjectCount();
    HMETAFILE mf = fromBytes(b);
    EXPECT_EQ(mf, 0);
    if (mf) DeleteMetaFile(mf);
    // A refused metafile must not leave behind objects made while it was being checked.
    EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live);
  }
}

TEST(MetaFileDamage, RandomDamageIsRefusedOrPlaysWithoutLeaks) {
  std::vector<uint8_t> good = bytesOf(record(everything));
  // The fixed seed gives the same 3000 cases on each run, so the case number in a failure can be
  // reproduced.
  std::mt19937 rng(20261231);
  int accepted = 0, refused = 0;
  Canvas c(96, 80);
  for (int i = 0; i < 3000; ++i) {
    std::vector<uint8_t> b = good;
    int flips = 1 + int(rng() % 4);
    // The XOR value lies between 1 and 255, never 0, so each step really changes the byte it hits.
    for (int k = 0; k < flips; ++k) b[rng() % b.size()] ^= uint8_t(1 + rng() % 255);
    size_t live = ql::platform::gdi::LiveObjectCount();
    HMETAFILE mf = fromBytes(b);
    if (!mf) {
      ++refused;
      EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live);
      continue;
    }
    ++accepted;
    // Whatever passes the checks on loading must also play to the end.
    EXPECT_TRUE(PlayMetaFile(c.dc, mf));
    DeleteMetaFile(mf);
    // Damage can turn a deletion into some other record, so this also covers objects that the
    // metafile creates but no longer deletes itself.
    EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live) << "case " << i;
  }
  // Both outcomes must be frequent, or one of the branches above would hardly be tested.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
}

// Records built by hand for PlayMetaFileRecord.
std::vector<uint8_t> rec(uint16_t fn, std::vector<uint16_t> params, uint32_t words = 0) {
  std::vector<uint8_t> r(6 + 2 * params.size());
  // With words left at 0 the record states its true size, 3 header words plus the parameters.
  // Another value states a false size while the buffer keeps its real length: four parameters make
  // 7 words, even when the record claims 2.
  ql::store32(r.data(), words ? words : uint32_t(3 + params.size()));
  ql::store16(r.data() + 4, fn);
  for (size_t i = 0; i < params.size(); ++i) ql::store16(r.data() + 6 + 2 * i, params[i]);
  return r;
}
// The result points into the vector, so it is good only while the vector lives and keeps its size.
METARECORD* mr(std::vector<uint8_t>& r) { return reinterpret_cast<METARECORD*>(r.data()); }

TEST(MetaFileRecord, SingleRecordsAreCheckedBeforeTheyPlay) {
  Canvas c(40, 40);
  HGDIOBJ slots[2] = {0, 0};
  // A handle table is laid over a plain array of handles; its length travels separately as the
  // last argument of PlayMetaFileRecord.
  auto* table = reinterpret_cast<HANDLETABLE*>(slots);
  struct Case {
    const char* name;
    std::vector<uint8_t> record;
  };
  // Parameters stand in stored order, the reverse of the call's: a rectangle is bottom, right,
  // top, left. The polygon claims 10 points but has 6 words after its count, enough for 3. Slot 2
  // is the first beyond a table of two.
  std::vector<Case> bad = {
      {"size below the header", rec(META_RECTANGLE, {20, 20, 2, 2}, 2)},
      {"too few parameters", rec(META_RECTANGLE, {20, 20, 2})},
      {"more points than words", rec(META_POLYGON, {10, 2, 2, 30, 2, 2, 30})},
      {"selection beyond the table", rec(META_SELECTOBJECT, {2})},
      {"selection of an empty slot", rec(META_SELECTOBJECT, {1})},
      {"text beyond the record", rec(META_TEXTOUT, {40, 0x4141, 5, 5})},
      {"end of file", rec(META_EOF, {})},
  };
  for (auto& k : bad) {
    SCOPED_TRACE(k.name);
    EXPECT_FALSE(PlayMetaFileRecord(c.dc, table, mr(k.record), 2));
  }
  // Refusal alone is not enough: no pixel may have been touched by a record that failed.
  EXPECT_EQ(c.changed(), 0u);
  // The same triangle as the refused polygon, now with its true count of 3.
  auto good = rec(META_POLYGON, {3, 2, 2, 30, 2, 2, 30});
  EXPECT_TRUE(PlayMetaFileRecord(c.dc, table, mr(good), 2));
  EXPECT_GT(c.changed(), 0u);
}

TEST(MetaFileRecord, CreationsFillFreeSlotsAndFailWhenTheTableIsFull) {
  Canvas c(40, 40);
  HGDIOBJ slots[2] = {0, 0};
  auto* table = reinterpret_cast<HANDLETABLE*>(slots);
  // Style, width as a point, then the colour in two words, low word first: 0x00FF and 0 make red.
  auto pen = rec(META_CREATEPENINDIRECT, {PS_SOLID, 1, 0, 0x00FF, 0});
  ASSERT_TRUE(PlayMetaFileRecord(c.dc, table, mr(pen), 2));
  ASSERT_TRUE(PlayMetaFileRecord(c.dc, table, mr(pen), 2));
  EXPECT_EQ(GetObjectType(slots[0]), OBJ_PEN);
  EXPECT_EQ(GetObjectType(slots[1]), OBJ_PEN);
  size_t live = ql::platform::gdi::LiveObjectCount();
  // Both slots are taken, so the third pen is created in vain and must be destroyed again; the
  // live count shows whether it was.
  EXPECT_FALSE(PlayMetaFileRecord(c.dc, table, mr(pen), 2));
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live) << "the object that found no slot is not kept";
  auto del = rec(META_DELETEOBJECT, {0});
  EXPECT_TRUE(PlayMetaFileRecord(c.dc, table, mr(del), 2));
  // Deleting empties the slot as well, which is how the second deletion can be told from the
  // first.
  EXPECT_EQ(slots[0], 0);
  EXPECT_FALSE(PlayMetaFileRecord(c.dc, table, mr(del), 2)) << "a free slot is not deleted twice";
  auto del1 = rec(META_DELETEOBJECT, {1});
  EXPECT_TRUE(PlayMetaFileRecord(c.dc, table, mr(del1), 2));
}

TEST(MetaFileRecord, ABrushRecordCannotNameABitmapOfThePlayer) {
  // A pattern brush in a brush record would carry a handle of this process.
  HBITMAP secret = CreateBitmap(8, 8, 1, 24, nullptr);
  Canvas c(40, 40);
  HGDIOBJ slots[1] = {0};
  auto* table = reinterpret_cast<HANDLETABLE*>(slots);
  // The fourth word is the brush's hatch field, which for BS_PATTERN would be read as a bitmap
  // handle.
  auto brush = rec(META_CREATEBRUSHINDIRECT, {BS_PATTERN, 0, 0, uint16_t(secret)});
  ASSERT_TRUE(PlayMetaFileRecord(c.dc, table, mr(brush), 1));
  LOGBRUSH lb{};
  ASSERT_EQ(GetObject(slots[0], sizeof lb, &lb), int(sizeof lb));
  // The record still succeeds and fills its slot, so later slot numbers stay right, but the brush
  // it makes paints nothing.
  EXPECT_EQ(lb.lbStyle, UINT(BS_NULL));
  DeleteObject(secret);
}

}  // namespace
