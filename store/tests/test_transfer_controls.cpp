// Transfer streams of buttons and fields: captions, fonts, graphics records,
// texts with their runs, run styles and hotwords, copied between pages of one
// book; and damaged streams of them, which change nothing.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "book_fixture.h"
#include "store/arena.h"
#include "store/bookfont.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/objfile.h"
#include "store/objstore_internal.h"
#include "store/resmgr.h"
#include "store/transfer.h"

namespace {

constexpr WORD kButton = 9, kField = 10, kRecField = 22, kHotword = 23, kPage = 5, kBackground = 4;
constexpr WORD kButtonSize = 42, kFieldSize = 60, kHotSize = 16, kLayerSize = 101;
// Words of the records that hold handles or run-time values.
const std::vector<WORD> kButtonHandles = {4, 6, 8, 11, 13, 34, 36, 40};
// The numbers are byte offsets of words. In both records 4 is the owner and 13 the drag record. A
// button has its caption at 34, font at 36 and graphics record at 40; a field has its font at 34,
// text record at 36, line table at 48, hotword count at 56 and hotword list at 58.
const std::vector<WORD> kFieldHandles = {4, 6, 8, 11, 13, 34, 36, 48, 56, 58};

DWORD g_nextId = 0;
// Page and background classes answer requests for a new id with this; other messages get 0. SetUp
// starts the count at 5000, so a copy's id is above that.
DWORD idProc(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return number == GOMSG_NEWID ? ++g_nextId : 0; }

// Describes one 11-byte run for field(): start at byte 0, style entry at 2, hotword handle at 4,
// flags at 6 and four more bytes from 7. Those four are a colour, or for a run with flag 0x08
// begin with the handle of its picture record.
struct RunSpec {
  WORD start;
  int style;    // index into the fixture's fonts, -1 the default style
  int hotword;  // index into the field's hotwords, -1 none
  BYTE flags = 0;
};

// Objects are built in src_, a page, and read into dst_, another page, or bkgnd_, a background of
// the same book. One book means one font table and one set of resources, so a copy names the same
// entries as its original and adds uses to them.
class ControlTransferTest : public booktest::BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    client_ = newClient();
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILENEW(&st, client_, 0, 0)) << int(st);
    ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1)) << int(st);
    file_ = rec(entryOf(client_)).hObjFile;
    const WORD types[] = {kButton, kField, kRecField, kHotword, kPage, kBackground};
    const WORD sizes[] = {kButtonSize, kFieldSize, kFieldSize, kHotSize, kLayerSize, kLayerSize};
    for (int i = 0; i < 6; ++i) {
      saved_.push_back(*ql::store::classOf(types[i]));
      OBJCLASS c;
      c.recordSize = sizes[i];
      if (types[i] == kPage || types[i] == kBackground) c.procs[0] = idProc;  // layers number their objects
      ql::store::setClass(types[i], c);
    }
    src_ = layer(kPage);
    dst_ = layer(kPage);
    bkgnd_ = layer(kBackground);
    // Copied hotwords are entered as members of the page, so the two layers that receive pasted
    // objects are given a member table.
    for (BYTE* l : {dst_, bkgnd_}) memberTable(l);
    fonts_ = {font("Arial", 10), font("Times New Roman", 12), font("Courier", 9)};
    g_nextId = 5000;
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    for (BYTE* l : {src_, dst_, bkgnd_}) OBJUNLOCK(&st, l);
    const WORD types[] = {kButton, kField, kRecField, kHotword, kPage, kBackground};
    for (size_t i = 0; i < saved_.size(); ++i) ql::store::setClass(types[i], saved_[i]);
    CDBFILECLOSE(&st, client_, TRUE);
    CDBDESTROYINSTANCE(&st, client_);
    BookTest::TearDown();
  }
  BYTE* layer(WORD type) {
    CDBSTATUS st = 0;
    OBJID id = OBJNEWSEG(&st, file_, type, kLayerSize + 2);
    EXPECT_NE(id, 0u) << int(st);
    auto* p = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    EXPECT_NE(p, nullptr) << int(st);
    return p;
  }
  // An empty member table with room for five entries at the layer's 46.
  static void memberTable(BYTE* l) {
    // Five entries of 6 bytes. In the table itself the word at 0 is the capacity, 5, the word at 2
    // the number in use, 0, and the word at 8 the handle of the entries; contents() reads the same
    // places.
    const BYTE entries[30] = {};
    const WORD e = nearBytes(l, entries, 30);
    BYTE t[10] = {5, 0, 0, 0, 0, 0, 0, 0, static_cast<BYTE>(e), static_cast<BYTE>(e >> 8)};
    ql::store16(l + 46, nearBytes(l, t, 10, 7));
  }
  static WORD font(const char* face, int points) {
    BYTE d[FONTDESC_SIZE] = {};
    std::strncpy(reinterpret_cast<char*>(d), face, 31);
    // Sizes are kept in twentieths of a point: 10 points are stored as 200. The face before it is
    // limited to 31 characters, so the zeroed array leaves a terminating zero in its 32 bytes.
    ql::store16(d + 32, static_cast<WORD>(points * 20));
    d[34] = 0x22;
    CDBSTATUS st = 0;
    const WORD e = CDBADDBOOKFONT(&st, d);
    EXPECT_NE(e, 0) << int(st);
    return e;
  }
  static std::vector<BYTE> desc(WORD entry) {
    std::vector<BYTE> d(FONTDESC_SIZE);
    CDBCOPYBOOKFONT(entry, d.data());
    return d;
  }
  // Reads a use count by taking a use and giving it back: with two uses held, the add returns 3
  // and the result is 2, with the count as before.
  static DWORD uses(WORD entry) {
    const DWORD n = CDBADDREFBOOKFONT(entry);
    CDBRELEASEBOOKFONT(entry);
    return n - 1;
  }
  static BYTE* base(const void* p) { return ql::store::segmentBase(p); }
  static WORD handleOf(const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base(p)); }
  // Stores a near object of the given type and returns its handle, or 0 when the allocation fails.
  // The size passed on includes the 2-byte type word ahead of the record. Callers keep the handle
  // and compute the address anew from base().
  static WORD nearBytes(BYTE* seg, const void* data, WORD n, WORD type = 0) {
    CDBSTATUS st = 0;
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(n + 2), type)));
    EXPECT_NE(p, nullptr) << int(st);
    if (p && data) std::memcpy(p, data, n);
    return p ? handleOf(p) : 0;
  }
  static std::string str(BYTE* seg, WORD h) { return h ? reinterpret_cast<const char*>(base(seg) + h) : "<none>"; }
  // A record of `size` bytes of a pattern, its handle words 0.
  static WORD record(BYTE* seg, WORD type, WORD size, const std::vector<WORD>& handles, BYTE seed) {
    // Built in a local buffer and then stored in one go. Byte i is seed + 5 * i modulo 256, so
    // with seed 11 byte 2 is 21; objects with other seeds differ, which shows a mixed-up copy.
    std::vector<BYTE> r(size);
    for (WORD i = 0; i < size; ++i) r[i] = static_cast<BYTE>(seed + i * 5);
    for (WORD at : handles) ql::store16(r.data() + at, 0);
    // The two low bits of byte 10 are the script kind. Kind 0 with a zero script word at 11 means
    // the object has no script.
    r[10] &= 0xFC;
    return nearBytes(seg, r.data(), size, type);
  }
  WORD button(const char* caption, int fontIndex, bool image, BYTE seed) {
    const WORD h = record(src_, kButton, kButtonSize, kButtonHandles, seed);
    if (caption) ql::store16(base(src_) + h + 34, nearBytes(src_, caption, static_cast<WORD>(std::strlen(caption) + 1)));
    if (fontIndex >= 0) ql::store16(base(src_) + h + 36, fonts_[fontIndex]);
    if (image) {
      BYTE img[77];
      for (int i = 0; i < 77; ++i) img[i] = static_cast<BYTE>(i + 1);
      // The record is 5 bytes and four slots of 18, 77 in all. The word at 16 in a slot is the
      // resource number plus one, with 0 for none, so slot 0 has it at 21 and slot 1 at 39.
      for (int slot = 0; slot < 4; ++slot) ql::store16(img + 5 + slot * 18 + 16, 0);  // no resources
      ql::store16(base(src_) + h + 40, nearBytes(src_, img, 77));
    }
    return h;
  }
  // A field of `type` with a text and runs (no runs: the implicit one).
  WORD field(WORD type, const std::string& text, const std::vector<RunSpec>& runs, int hotwords, BYTE seed) {
    const WORD h = record(src_, type, kFieldSize, kFieldHandles, seed);
    // Fixed flags in place of the pattern: 0x40 marks the field as laid out, which a copy must
    // lose.
    base(src_)[h + 50] = 0x41;
    base(src_)[h + 51] = 0x00;
    ql::store16(base(src_) + h + 34, fonts_[0]);
    // Without a text the word at 36 stays 0: there is no text record, no run table and no hotword,
    // whatever the other arguments say.
    if (text.empty()) return h;
    // The text block is a capacity word, a length word, the characters and three spare bytes. For
    // "plain" the capacity is 8, the length 5 and the block 12 bytes.
    std::vector<BYTE> block(4 + text.size() + 3, 0);
    ql::store16(block.data(), static_cast<WORD>(text.size() + 3));
    ql::store16(block.data() + 2, static_cast<WORD>(text.size()));
    std::memcpy(block.data() + 4, text.data(), text.size());
    const WORD tb = nearBytes(src_, block.data(), static_cast<WORD>(block.size()));
    std::vector<WORD> hot;
    std::vector<BYTE> list;
    for (int i = 0; i < hotwords; ++i) {
      const WORD w = record(src_, kHotword, kHotSize, {4, 6, 8, 11, 13}, static_cast<BYTE>(seed + 40 + i));
      ql::store16(base(src_) + w + 4, h);
      hot.push_back(w);
      // A list entry is 6 bytes: the hotword's 4-byte id, copied from the start of its record, and
      // its handle.
      for (int k = 0; k < 4; ++k) list.push_back(base(src_)[w + k]);
      list.push_back(static_cast<BYTE>(w));
      list.push_back(static_cast<BYTE>(w >> 8));
    }
    WORD rt = 0;
    if (!runs.empty()) {
      // The run table starts with two words, capacity and number in use, and then holds 11 bytes a
      // run: five runs take 59 bytes.
      std::vector<BYTE> t(4 + runs.size() * 11, 0);
      ql::store16(t.data(), static_cast<WORD>(runs.size()));
      ql::store16(t.data() + 2, static_cast<WORD>(runs.size()));
      for (size_t i = 0; i < runs.size(); ++i) {
        BYTE* r = t.data() + 4 + i * 11;
        ql::store16(r, runs[i].start);
        const WORD style = runs[i].style < 0 ? 1 : fonts_[runs[i].style];
        // Style 1 is the default and takes no use. For a font entry the table holds one use a run,
        // so it is taken here, as the paste is expected to do for the copy.
        if (runs[i].style >= 0) CDBADDREFBOOKFONT(style);
        ql::store16(r + 2, style);
        ql::store16(r + 4, runs[i].hotword < 0 ? 0 : hot[runs[i].hotword]);
        r[6] = runs[i].flags;
        // Different in each run, so that exchanged runs would show. In a picture run the low word
        // of this value sits where the record handle belongs.
        ql::store32(r + 7, 0x00C0FFEEu + static_cast<DWORD>(i));
      }
      rt = nearBytes(src_, t.data(), static_cast<WORD>(t.size()));
    }
    // The text record is two handles, the run table first and the text block second; the field's
    // word at 36 leads to it.
    const BYTE tr[4] = {static_cast<BYTE>(rt), static_cast<BYTE>(rt >> 8), static_cast<BYTE>(tb), static_cast<BYTE>(tb >> 8)};
    ql::store16(base(src_) + h + 36, nearBytes(src_, tr, 4));
    if (hotwords) {
      ql::store16(base(src_) + h + 56, static_cast<WORD>(hotwords));
      ql::store16(base(src_) + h + 58, nearBytes(src_, list.data(), static_cast<WORD>(list.size())));
    }
    return h;
  }
  HGLOBAL write(const std::vector<WORD>& objects, CDBSTATUS* st) {
    std::vector<WORD> list = {static_cast<WORD>(objects.size())};
    list.insert(list.end(), objects.begin(), objects.end());
    return CDBWRITEOBJECTLIST(st, src_, list.data());
  }
  // The new objects' handles, or an empty list (with the status in *st).
  static std::vector<WORD> read(BYTE* into, HGLOBAL block, CDBSTATUS* st) {
    HGLOBAL made = CDBREADOBJECTLIST(st, into, block);
    if (!made) return {};
    auto* w = static_cast<WORD*>(GlobalLock(made));
    std::vector<WORD> out(w + 2, w + 2 + w[0]);
    GlobalUnlock(made);
    GlobalFree(made);
    return out;
  }
  // The record bytes of a copy equal the original's except at handle words.
  static void expectSameBytes(const BYTE* a, const BYTE* b, WORD size, const std::vector<WORD>& handles,
                              const std::vector<WORD>& skip = {}) {
    // The first four bytes are the id, which a copy gets anew. An entry of `handles` covers two
    // bytes, one of `skip` a single byte. In byte 10 the script kind is masked off and the other
    // six bits are compared.
    for (WORD i = 0; i < size; ++i) {
      bool handle = i < 4;
      for (WORD at : handles) handle = handle || i == at || i == at + 1;
      for (WORD at : skip) handle = handle || i == at;
      if (i == 10) {
        EXPECT_EQ(a[i] & 0xFC, b[i] & 0xFC);
      } else if (!handle) {
        EXPECT_EQ(a[i], b[i]) << "record byte " << i;
      }
    }
  }
  // Objects in use in the segment (their places and bytes): what a failed
  // read must leave as it was. The member table's spare entries hold what
  // they held, which means nothing, and count as 0.
  static std::vector<BYTE> contents(const BYTE* layerRec) {
    ql::store::LoadedSeg* s = ql::store::segAt(layerRec);
    std::vector<BYTE> out;
    // Works on a copy so that spare table entries can be blanked without touching the segment.
    // With a capacity of 5 and 2 in use, entry bytes 12 to 29 are cleared.
    std::vector<BYTE> copy(s->base, s->base + s->memSize());
    const BYTE* b = copy.data();
    if (const BYTE* t = ql::store::memberTableOf(layerRec)) {
      const WORD entries = ql::load16(t + 8);
      for (DWORD i = ql::load16(t + 2) * 6u; i < ql::load16(t) * 6u; ++i) copy[entries + i] = 0;
    }
    for (WORD blk = ql::store::arena::kFirstBlock; blk < ql::store::arena::end(b);) {
      const WORD link = ql::load16(b + blk) & 0xFFFE;
      const WORD next = link ? link : ql::store::arena::end(b);
      if (ql::store::arena::inUse(b, blk)) {
        out.push_back(static_cast<BYTE>(blk));
        out.push_back(static_cast<BYTE>(blk >> 8));
        // Takes at most 103 bytes a block, the type word and 101 more, which is the size of a
        // layer record.
        out.insert(out.end(), b + blk + 2, b + std::min<WORD>(next, static_cast<WORD>(blk + 2 + kLayerSize + 2)));
      }
      if (next <= blk) break;
      blk = next;
    }
    return out;
  }
  std::vector<DWORD> fontUses() const {
    std::vector<DWORD> u;
    for (WORD e : fonts_) u.push_back(uses(e));
    return u;
  }

  CDBHANDLE client_ = 0;
  HOBJFILE file_ = 0;
  BYTE* src_ = nullptr;
  BYTE* dst_ = nullptr;
  BYTE* bkgnd_ = nullptr;
  std::vector<WORD> fonts_;
  std::vector<OBJCLASS> saved_;
};

TEST_F(ControlTransferTest, ButtonsKeepCaptionFontAndGraphicsRecord) {
  struct Case {
    const char* caption;
    int font;
    bool image;
  } cases[] = {{nullptr, -1, false}, {"OK", 1, false}, {"Next page", 2, true}, {nullptr, 0, true}};
  std::vector<WORD> objects;
  BYTE seed = 3;
  for (const Case& c : cases) objects.push_back(button(c.caption, c.font, c.image, seed += 17));
  // Counted after the source buttons exist, so the differences found later come from the copies.
  const std::vector<DWORD> before = fontUses();
  CDBSTATUS st = 0;
  HGLOBAL block = write(objects, &st);
  ASSERT_NE(block, 0) << int(st);
  const std::vector<WORD> got = read(dst_, block, &st);
  GlobalFree(block);
  ASSERT_EQ(got.size(), objects.size()) << int(st);
  std::vector<DWORD> want = before;
  for (size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(testing::Message() << "button " << i);
    const BYTE* a = base(src_) + objects[i];
    const BYTE* b = base(dst_) + got[i];
    EXPECT_EQ(ql::load16(b - 2), kButton);
    expectSameBytes(a, b, kButtonSize, kButtonHandles);
    EXPECT_EQ(ql::load16(b + 4), handleOf(dst_));
    EXPECT_EQ(str(dst_, ql::load16(b + 34)), str(src_, ql::load16(a + 34)));
    EXPECT_EQ(ql::load16(b + 36), ql::load16(a + 36)) << "one book: the same font entry";
    if (cases[i].font >= 0) ++want[cases[i].font];
    ASSERT_EQ(ql::load16(b + 40) != 0, cases[i].image);
    if (cases[i].image) {
      std::vector<BYTE> image(base(src_) + ql::load16(a + 40), base(src_) + ql::load16(a + 40) + 77);
      // The source still has pattern bytes in the word at 12 of a slot. The copy must have 0
      // there, so the expected image is the source with those four words cleared.
      for (int slot = 0; slot < 4; ++slot) ql::store16(image.data() + 5 + slot * 18 + 12, 0);  // cached handles
      const BYTE* img = base(dst_) + ql::load16(b + 40);
      EXPECT_EQ(std::vector<BYTE>(img, img + 77), image);
    }
  }
  EXPECT_EQ(fontUses(), want) << "each copy holds a use of its caption font";
}

TEST_F(ControlTransferTest, FieldTextRunsStylesAndHotwordsArriveShared) {
  // Runs: default, style 1, style 1 again on hotword 0, hotword 0 continued in
  // style 2, then hotword 1; a second field without runs and one without text.
  const std::vector<RunSpec> runs = {{0, -1, -1}, {4, 1, -1}, {9, 1, 0}, {12, 2, 0}, {15, -1, 1}};
  const WORD rich = field(kField, "Once upon a time, far away", runs, 2, 11);
  const WORD plain = field(kField, "plain", {}, 0, 50);
  const WORD empty = field(kField, "", {}, 0, 90);
  const std::vector<DWORD> before = fontUses();
  CDBSTATUS st = 0;
  HGLOBAL block = write({rich, plain, empty}, &st);
  ASSERT_NE(block, 0) << int(st);
  const std::vector<WORD> got = read(dst_, block, &st);
  GlobalFree(block);
  ASSERT_EQ(got.size(), 3u) << int(st);

  for (size_t i = 0; i < 3; ++i) {
    const WORD from = std::vector<WORD>{rich, plain, empty}[i];
    const BYTE* a = base(src_) + from;
    const BYTE* b = base(dst_) + got[i];
    SCOPED_TRACE(testing::Message() << "field " << i);
    // Byte 50 is left out here because its bits change on the way; the next check covers it: 0x41
    // loses 0x40 and gains 0x20, giving 0x21.
    expectSameBytes(a, b, kFieldSize, kFieldHandles, {50});
    EXPECT_EQ(b[50], (a[50] & ~0x40) | 0x20) << "laid out no more: layout pending";
    EXPECT_EQ(ql::load16(b + 34), fonts_[0]);
    EXPECT_EQ(ql::load16(b + 48), 0) << "no line table of the source";
    if (from == empty) {
      EXPECT_EQ(ql::load16(b + 36), 0);
      continue;
    }
    const BYTE* ta = base(src_) + ql::load16(a + 36);
    const BYTE* tb = base(dst_) + ql::load16(b + 36);
    ASSERT_NE(ql::load16(b + 36), 0);
    const BYTE* blockA = base(src_) + ql::load16(ta + 2);
    const BYTE* blockB = base(dst_) + ql::load16(tb + 2);
    // The first word is the capacity, so the comparison runs over the spare bytes as well: 4 + 8 =
    // 12 bytes for "plain".
    EXPECT_EQ(std::memcmp(blockA, blockB, 4 + ql::load16(blockA)), 0) << "the text block whole";
    EXPECT_EQ(ql::load16(tb) != 0, from == rich);
  }

  // The rich field's runs, styles and hotwords.
  const BYTE* b = base(dst_) + got[0];
  const BYTE* rt = base(dst_) + ql::load16(base(dst_) + ql::load16(b + 36));
  ASSERT_EQ(ql::load16(rt + 2), runs.size());
  std::vector<WORD> hot;
  for (size_t i = 0; i < runs.size(); ++i) {
    const BYTE* r = rt + 4 + i * 11;
    EXPECT_EQ(ql::load16(r), runs[i].start) << i;
    EXPECT_EQ(ql::load16(r + 2), runs[i].style < 0 ? 1 : fonts_[runs[i].style]) << i;
    EXPECT_EQ(ql::load32(r + 7), 0x00C0FFEEu + i) << "the colour bytes";
    hot.push_back(ql::load16(r + 4));
  }
  EXPECT_EQ(hot[0], 0);
  EXPECT_EQ(hot[1], 0);
  EXPECT_NE(hot[2], 0);
  EXPECT_EQ(hot[3], hot[2]) << "runs that continue a hotword share one copy";
  EXPECT_NE(hot[4], 0);
  EXPECT_NE(hot[4], hot[2]);
  ASSERT_EQ(ql::load16(b + 56), 2);
  const BYTE* list = base(dst_) + ql::load16(b + 58);
  for (int k = 0; k < 2; ++k) {
    const WORD w = ql::load16(list + k * 6 + 4);
    // Entry 0 belongs to the hotword of run 2 and entry 1 to that of run 4, the order in which the
    // runs first name them.
    EXPECT_EQ(w, hot[k ? 4 : 2]);
    EXPECT_EQ(ql::load16(base(dst_) + w - 2), kHotword);
    EXPECT_EQ(ql::load16(base(dst_) + w + 4), got[0]) << "a hotword is owned by its field";
    EXPECT_EQ(ql::load32(list + k * 6), ql::load32(base(dst_) + w)) << "the list names the new id";
    EXPECT_GT(ql::load32(base(dst_) + w), 5000u);
    EXPECT_EQ(CDBFINDMEMBER(ql::load32(base(dst_) + w), ql::store::memberTableOf(dst_)), w)
        << "a member of the page, as the text keeps its hotwords";
  }
  const BYTE* srcList = base(src_) + ql::load16(base(src_) + rich + 58);
  expectSameBytes(base(src_) + ql::load16(srcList + 4), base(dst_) + hot[2], kHotSize, {4, 6, 8, 11, 13});

  std::vector<DWORD> want = before;
  ++want[0];     // the rich field's default style
  ++want[0];     // the plain field's
  ++want[0];     // the empty field's
  want[1] += 2;  // two runs in style 1
  want[2] += 1;
  EXPECT_EQ(fontUses(), want) << "one use a run, as the text keeps them";
}

TEST_F(ControlTransferTest, RecordFieldsCarryNoTextAndBecomeFieldsOnAPage) {
  const WORD rf = field(kRecField, "", {}, 0, 7);
  CDBSTATUS st = 0;
  HGLOBAL block = write({rf}, &st);
  ASSERT_NE(block, 0) << int(st);
  // One stream is read twice, since a read leaves the block as it was. The destination decides the
  // type: a record field stays one on the background and becomes a plain field on the page.
  for (BYTE* into : {dst_, bkgnd_}) {
    const std::vector<WORD> got = read(into, block, &st);
    ASSERT_EQ(got.size(), 1u) << int(st);
    const BYTE* b = base(into) + got[0];
    EXPECT_EQ(ql::load16(b - 2), into == dst_ ? kField : kRecField);
    // Byte 50 is compared too: unlike the copy of a plain field, that of a record field keeps its
    // 0x41.
    expectSameBytes(base(src_) + rf, b, kFieldSize, kFieldHandles);
    EXPECT_EQ(ql::load16(b + 36), 0);
  }
  GlobalFree(block);
}

// The activation a plain field gets on a background, by its flags.
TEST_F(ControlTransferTest, AFieldPastedOnABackgroundIsActivatedUnlessAList) {
  // a and b are the source's flag bytes at 50 and 51, want is byte 50 of the copy. 0x20 is the
  // pending layout and 0x02 the activation, so three rows give 0x22. Bit 0x04 in b makes the field
  // a list, which stays at 0x20. An existing 0x40 is dropped.
  struct Case {
    BYTE a, b, want;
  } cases[] = {{0x00, 0x00, 0x22}, {0x02, 0x00, 0x22}, {0x00, 0x04, 0x20}, {0x40, 0x00, 0x22}};
  for (const Case& c : cases) {
    const WORD f = field(kField, "x", {}, 0, 30);
    base(src_)[f + 50] = c.a;
    base(src_)[f + 51] = c.b;
    CDBSTATUS st = 0;
    HGLOBAL block = write({f}, &st);
    ASSERT_NE(block, 0) << int(st);
    const std::vector<WORD> got = read(bkgnd_, block, &st);
    GlobalFree(block);
    ASSERT_EQ(got.size(), 1u) << int(st);
    EXPECT_EQ(base(bkgnd_)[got[0] + 50], c.want) << "flags " << int(c.a) << " " << int(c.b);
  }
}

TEST_F(ControlTransferTest, PictureRunsAndButtonImagesTravelByValue) {
  // Run 1 is flagged as a picture, yet its word at 7 is 0xFFEF from the pattern 0x00C0FFEE + 1,
  // which is the handle of no record. The field is used again further down with a real record in
  // that place.
  const WORD pictureRun = field(kField, "ab", {{0, -1, -1}, {1, -1, -1, 0x08}}, 0, 5);
  CDBSTATUS st = 0;
  EXPECT_EQ(write({pictureRun}, &st), 0);
  EXPECT_EQ(st, 116) << "a picture run that names no picture record";
  // A slot that names a bitmap the book does not hold cannot be written.
  const WORD missing = button("x", -1, true, 9);
  // Slot 0 starts at byte 5. Its word at 16 gets the number plus one, so 8 means bitmap 7, and its
  // word at 6 gets the kind, 1.
  ql::store16(base(src_) + ql::load16(base(src_) + missing + 40) + 5 + 16, 8);  // bitmap 7
  ql::store16(base(src_) + ql::load16(base(src_) + missing + 40) + 5 + 6, 1);
  EXPECT_EQ(write({missing}, &st), 0);
  EXPECT_NE(st, 0);
  // One that names a bitmap of the book comes back into it naming the same
  // bitmap, with one use more; a stream cut after the image gives the use back.
  const BYTE bits[] = {1, 2, 3, 4};
  const WORD number = RESMGRMAKERESOURCE(&st, file_, 1, "Pic", sizeof bits, bits);
  ASSERT_NE(number, 0) << int(st);
  const WORD b = button("y", -1, true, 19);
  BYTE* slot = base(src_) + ql::load16(base(src_) + b + 40) + 5;
  ql::store16(slot + 16, static_cast<WORD>(number + 1));
  ql::store16(slot + 6, 1);
  const WORD entry = entryOf(client_);
  // The source slot was filled by hand and took no use, so the count here is the base for the
  // checks below: one more for the copied button, two with the drag record and three with the
  // picture run.
  const DWORD uses = RESMGRGETREFCNT(&st, 1, number, entry);
  HGLOBAL block = write({b}, &st);
  ASSERT_NE(block, 0) << int(st);
  const std::vector<WORD> got = read(dst_, block, &st);
  ASSERT_EQ(got.size(), 1u) << int(st);
  const BYTE* copy = base(dst_) + ql::load16(base(dst_) + got[0] + 40) + 5;
  EXPECT_EQ(ql::load16(copy + 16), number + 1);
  EXPECT_EQ(ql::load16(copy + 12), 0) << "no cached handle";
  EXPECT_EQ(RESMGRGETREFCNT(&st, 1, number, entry), uses + 1);
  HGLOBAL cut = booktest::cutStream(block, 3);
  EXPECT_TRUE(read(dst_, cut, &st).empty());
  EXPECT_EQ(RESMGRGETREFCNT(&st, 1, number, entry), uses + 1) << "the failed read gave its use back";
  GlobalFree(cut);
  GlobalFree(block);
  // A drag record's image travels the same way.
  const WORD dragged = button("z", -1, false, 29);
  // The drag record has its flags at 0, the resource number plus one at 2 and the kind at 4. Word
  // 13 of the button takes its handle.
  BYTE drag[10] = {1, 0};
  ql::store16(drag + 2, static_cast<WORD>(number + 1));
  ql::store16(drag + 4, 1);
  ql::store16(base(src_) + dragged + 13, nearBytes(src_, drag, sizeof drag));
  block = write({dragged}, &st);
  ASSERT_NE(block, 0) << int(st);
  const std::vector<WORD> moved = read(dst_, block, &st);
  GlobalFree(block);
  ASSERT_EQ(moved.size(), 1u) << int(st);
  const BYTE* d = base(dst_) + ql::load16(base(dst_) + moved[0] + 13);
  EXPECT_EQ(ql::load16(d + 2), number + 1);
  EXPECT_EQ(RESMGRGETREFCNT(&st, 1, number, entry), uses + 2);

  // A picture run's record names the same bitmap in the copy, with a use of
  // its own; its run-time words are not carried.
  BYTE pic[18] = {};
  ql::store16(pic, 1);
  // A picture record holds the number as it is, not plus one as an image slot does.
  ql::store16(pic + 2, number);
  ql::store16(pic + 4, 0x7777);
  ql::store32(pic + 6, 0x12345678u);
  ql::store16(pic + 10, 300);
  ql::store16(pic + 12, 200);
  ql::store16(pic + 14, 0x5555);
  const WORD record = nearBytes(src_, pic, sizeof pic);
  const BYTE* text = base(src_) + ql::load16(base(src_) + pictureRun + 36);
  // Skips the table's 4-byte head and run 0's 11 bytes to reach the bytes at 7 of run 1, offset 22
  // in the table.
  ql::store16(base(src_) + ql::load16(text) + 4 + 11 + 7, record);
  block = write({pictureRun}, &st);
  ASSERT_NE(block, 0) << int(st);
  const std::vector<WORD> fields = read(dst_, block, &st);
  GlobalFree(block);
  ASSERT_EQ(fields.size(), 1u) << int(st);
  const BYTE* runs = base(dst_) + ql::load16(base(dst_) + ql::load16(base(dst_) + fields[0] + 36));
  const WORD madeRecord = ql::load16(runs + 4 + 11 + 7);
  ASSERT_NE(madeRecord, 0);
  ASSERT_NE(madeRecord, record);
  const BYTE* got2 = base(dst_) + madeRecord;
  EXPECT_EQ(ql::load16(got2), 1);
  EXPECT_EQ(ql::load16(got2 + 2), number) << "the same bitmap of the same book";
  EXPECT_EQ(ql::load16(got2 + 10), 300);
  EXPECT_EQ(ql::load16(got2 + 12), 200);
  EXPECT_EQ(ql::load16(got2 + 14), 0) << "no bound image";
  EXPECT_EQ(ql::load32(got2 + 6), RESMGRGETRESOURCEID(&st, file_, 1, number)) << "its data object here";
  EXPECT_EQ(RESMGRGETREFCNT(&st, 1, number, entry), uses + 3);
}

// A failed paste gives back the use it took of a resource the book held
// before; a resource with no other use stays in the book with its data.
TEST_F(ControlTransferTest, AFailedReadKeepsAResourceTheBookHeld) {
  CDBSTATUS st = 0;
  const BYTE bits[] = {9, 8, 7, 6, 5};
  const WORD number = RESMGRMAKERESOURCE(&st, file_, RES_BITMAP, "Unused", sizeof bits, bits);
  ASSERT_NE(number, 0) << int(st);
  const WORD entry = entryOf(client_);
  // The hard case: giving the use back brings the count to 0 again, and the resource has to
  // outlive that.
  ASSERT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, number, entry), 0u) << "no use before the paste";
  struct Case {
    const char* what;
    bool button;  // a button's image slot, else a field's picture run
  } cases[] = {{"a button image", true}, {"a picture run", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WORD object = 0;
    if (c.button) {
      object = button("y", -1, true, 19);
      BYTE* slot = base(src_) + ql::load16(base(src_) + object + 40) + 5;
      ql::store16(slot + 16, static_cast<WORD>(number + 1));
      ql::store16(slot + 6, RES_BITMAP);
    } else {
      object = field(kField, "ab", {{0, -1, -1}, {1, -1, -1, 0x08}}, 0, 5);
      BYTE pic[18] = {};
      ql::store16(pic, RES_BITMAP);
      ql::store16(pic + 2, number);
      ql::store16(pic + 10, 30);
      ql::store16(pic + 12, 20);
      const WORD record = nearBytes(src_, pic, sizeof pic);
      const BYTE* text = base(src_) + ql::load16(base(src_) + object + 36);
      ql::store16(base(src_) + ql::load16(text) + 4 + 11 + 7, record);
    }
    // The stream is cut inside a second object, after the resource is read.
    HGLOBAL block = write({object, button("z", -1, false, 29)}, &st);
    ASSERT_NE(block, 0) << int(st);
    HGLOBAL cut = booktest::cutStream(block, 3);
    GlobalFree(block);
    EXPECT_TRUE(read(dst_, cut, &st).empty());
    EXPECT_NE(st, 0);
    GlobalFree(cut);
    EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, number, entry), 0u);
    HGLOBAL data = RESMGREXTRACT(&st, RES_BITMAP, number, entry);
    ASSERT_NE(data, HGLOBAL{}) << "the resource is still in the book, status " << int(st);
    ASSERT_EQ(GlobalSize(data), sizeof bits);
    EXPECT_EQ(std::memcmp(GlobalLock(data), bits, sizeof bits), 0);
    GlobalUnlock(data);
    GlobalFree(data);
  }
  // The saved book holds it too.
  const std::string saved = path("kept.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, saved.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  // A second client opens the saved copy, so the lookup by name reads what reached the disk and
  // not the book still open in client_.
  CDBHANDLE reader = newClient();
  ASSERT_TRUE(CDBFILEOPEN(&st, reader, saved.c_str())) << int(st);
  const HOBJFILE reopened = rec(entryOf(reader)).hObjFile;
  EXPECT_EQ(RESMGRFINDRESOURCE(&st, reopened, RES_BITMAP, RESFIND_NAME, reinterpret_cast<OBJARG>("Unused")), number);
  CDBFILECLOSE(&st, reader, TRUE);
  CDBDESTROYINSTANCE(&st, reader);
}

// A picture record in a stream that a field would refuse to load (not a
// bitmap, a side too large, a drop below its foot) is refused by the paste,
// which leaves the page and the resource's uses as they were.
TEST_F(ControlTransferTest, PictureRunsAFieldCannotLoadAreRefused) {
  CDBSTATUS st = 0;
  const BYTE bits[] = {1, 2, 3, 4};
  const WORD bitmap = RESMGRMAKERESOURCE(&st, file_, RES_BITMAP, "Pic", sizeof bits, bits);
  ASSERT_NE(bitmap, 0) << int(st);
  const WORD icon = RESMGRMAKERESOURCE(&st, file_, RES_ICON, "Icon", sizeof bits, bits);
  ASSERT_NE(icon, 0) << int(st);
  const WORD entry = entryOf(client_);
  // The rows lie on either side of a limit: a side may be 0x7FFF but not 0x8000, and a drop may
  // equal the height, as 0x7FFF does, but 201 on a height of 200 is refused.
  struct Case {
    const char* what;
    WORD kind, width, height, drop;
    bool sound;
  } cases[] = {
      {"a bitmap", RES_BITMAP, 300, 200, 20, true},
      {"the largest sides, dropped whole", RES_BITMAP, 0x7FFF, 0x7FFF, 0x7FFF, true},
      {"an icon", RES_ICON, 300, 200, 0, false},
      {"too wide", RES_BITMAP, 0x8000, 200, 0, false},
      {"too high", RES_BITMAP, 300, 0xFFFF, 0, false},
      {"dropped below its height", RES_BITMAP, 300, 200, 201, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const WORD number = c.kind == RES_BITMAP ? bitmap : icon;
    const WORD f = field(kField, "ab", {{0, -1, -1}, {1, -1, -1, 0x08}}, 0, 5);
    BYTE pic[18] = {};
    ql::store16(pic, c.kind);
    ql::store16(pic + 2, number);
    ql::store16(pic + 10, c.width);
    ql::store16(pic + 12, c.height);
    ql::store16(pic + 16, c.drop);
    const WORD record = nearBytes(src_, pic, sizeof pic);
    const BYTE* text = base(src_) + ql::load16(base(src_) + f + 36);
    ql::store16(base(src_) + ql::load16(text) + 4 + 11 + 7, record);
    HGLOBAL block = write({f}, &st);
    // The writer accepts these records, so the refusal below is the reader's own check.
    ASSERT_NE(block, 0) << int(st);
    const std::vector<BYTE> page = contents(dst_);
    const DWORD uses = RESMGRGETREFCNT(&st, c.kind, number, entry);
    // Cleared so that the 116 below can only come from this read.
    st = 0;
    const std::vector<WORD> got = read(dst_, block, &st);
    GlobalFree(block);
    if (c.sound) {
      ASSERT_EQ(got.size(), 1u) << int(st);
      EXPECT_EQ(RESMGRGETREFCNT(&st, c.kind, number, entry), uses + 1);
      continue;
    }
    EXPECT_TRUE(got.empty());
    EXPECT_EQ(st, 116);
    EXPECT_EQ(contents(dst_), page);
    EXPECT_EQ(RESMGRGETREFCNT(&st, c.kind, number, entry), uses);
  }
}

// Damaged streams of a rich field and a button: cut anywhere, or with a
// length, a run start, a kind or a face that does not fit, they are refused
// and the page and the book's fonts are as they were.
TEST_F(ControlTransferTest, DamagedStreamsChangeNothing) {
  // The button is first in the stream, so damage in the field is met after a button with a font
  // has already been read, and that font's use has to be given back.
  const WORD rich = field(kField, "Once upon a time", {{0, -1, -1}, {4, 1, 0}, {9, 2, 0}, {12, 1, -1}}, 1, 11);
  const WORD btn = button("Go", 1, true, 40);
  CDBSTATUS st = 0;
  HGLOBAL block = write({btn, rich}, &st);
  ASSERT_NE(block, 0) << int(st);
  auto* p = static_cast<BYTE*>(GlobalLock(block));
  const std::vector<BYTE> good(p, p + ql::load32(p));
  GlobalUnlock(block);
  GlobalFree(block);

  auto refuse = [&](std::vector<BYTE> bytes, BYTE want, const std::string& what) {
    SCOPED_TRACE(what);
    // The length is made to match the bytes, so the damage itself is what the reader refuses and
    // not a wrong length.
    ql::store32(bytes.data(), static_cast<DWORD>(bytes.size()));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    const std::vector<BYTE> page = contents(dst_);
    const std::vector<DWORD> uses = fontUses();
    CDBSTATUS s = 0;
    EXPECT_TRUE(read(dst_, h, &s).empty());
    EXPECT_EQ(s, want);
    EXPECT_EQ(contents(dst_), page);
    EXPECT_EQ(fontUses(), uses);
    GlobalFree(h);
  };
  // Where the parts of the field lie: find the text block by its bytes.
  const std::string text = "Once upon a time";
  const size_t at = std::search(good.begin(), good.end(), text.begin(), text.end()) - good.begin();
  ASSERT_LT(at, good.size());
  // The block's 4-byte length, its capacity and its text length lie 8, 4 and 2 bytes ahead of the
  // characters. After the 16 characters come 3 spare bytes, so the run count is 19 bytes past the
  // start of the text. The two asserts below hold this layout to the stream.
  const size_t blockLen = at - 8, runCount = at + text.size() + 3;  // the block's u32 length; then cap-len slack
  ASSERT_EQ(ql::load32(good.data() + blockLen), 4 + text.size() + 3);
  ASSERT_EQ(ql::load16(good.data() + runCount), 4);
  // Past the count word and run 0's 11 bytes, so 13 bytes after the count.
  const size_t run1 = runCount + 2 + 11;  // the second run (no style description after the first)
  // Steps of 7 sample the stream; the first cut keeps nothing but the 4-byte length.
  for (size_t cut = 4; cut < good.size(); cut += 7)
    refuse(std::vector<BYTE>(good.begin(), good.begin() + cut), 60, "cut at " + std::to_string(cut));

  // The text has 16 characters, so a stated length of 17, a capacity of 2 and a run start of 30
  // each contradict the rest of the item; run 0 has to start at 0.
  struct Damage {
    size_t offset;
    WORD value;
    const char* what;
  } damages[] = {
      {blockLen - 2, static_cast<WORD>(text.size() + 1), "text length beyond what the block holds"},
      {at - 4, 2, "capacity below the length"},
      {run1, 30, "a run starting past the text"},
      {runCount + 2, 3, "a first run not at 0"},
  };
  for (const Damage& d : damages) {
    std::vector<BYTE> bad = good;
    ql::store16(bad.data() + d.offset, d.value);
    refuse(bad, 116, d.what);
  }
  // The description after the second run's 11 bytes: its face without an end.
  std::vector<BYTE> face = good;
  // The face field is 32 bytes and normally ends in a zero; filling the whole of it leaves none.
  std::memset(face.data() + run1 + 11, 'A', 32);
  refuse(face, 116, "a face without its terminating zero");
  // The hotword's type word after that description.
  std::vector<BYTE> hotType = good;
  // Run 1 uses a font and a hotword, so its 11 bytes are followed by the font description and then
  // the hotword's type word. The assert proves the offset before the word is changed.
  ASSERT_EQ(ql::load16(hotType.data() + run1 + 11 + FONTDESC_SIZE), kHotword);
  ql::store16(hotType.data() + run1 + 11 + FONTDESC_SIZE, 12);
  refuse(hotType, 116, "a hotword of another type");
}

}  // namespace

namespace {

// A damaged field in the segment is not copied: the writer refuses it.
TEST_F(ControlTransferTest, TheWriterRefusesDamagedTexts) {
  struct Case {
    const char* what;
    void (*damage)(BYTE* base, WORD field);
  } cases[] = {
      {"length beyond the capacity",
       [](BYTE* b, WORD f) {
         BYTE* block = b + ql::load16(b + ql::load16(b + f + 36) + 2);
         // "a few words" has 11 characters and a capacity of 14, so the length becomes 15.
         ql::store16(block + 2, static_cast<WORD>(ql::load16(block) + 1));
       }},
      {"more runs than the table holds",
       [](BYTE* b, WORD f) {
         BYTE* runs = b + ql::load16(b + ql::load16(b + f + 36));
         ql::store16(runs + 2, 40);
       }},
      {"a text record handle inside another object",
       [](BYTE* b, WORD f) { ql::store16(b + f + 36, static_cast<WORD>(ql::load16(b + f + 36) + 2)); }},
      {"a hotword that is not one",
       [](BYTE* b, WORD f) {
         BYTE* runs = b + ql::load16(b + ql::load16(b + f + 36));
         // Run 1's hotword word, 4 + 11 + 4 = 19 bytes into the table. The handle is that of a
         // real object, but of type field.
         ql::store16(runs + 4 + 11 + 4, f);  // the field itself
       }},
      {"a style entry that is not a font",
       [](BYTE* b, WORD f) {
         BYTE* runs = b + ql::load16(b + ql::load16(b + f + 36));
         ql::store16(runs + 4 + 11 + 2, 0x7FF0);
       }},
  };
  for (const Case& c : cases) {
    // A fresh field each time, so damage from one case does not reach the next.
    const WORD f = field(kField, "a few words", {{0, -1, -1}, {2, 1, 0}}, 1, 20);
    c.damage(base(src_), f);
    CDBSTATUS st = 0;
    EXPECT_EQ(write({f}, &st), 0) << c.what;
    EXPECT_EQ(st, 116) << c.what;
  }
}

}  // namespace

namespace {
// Text items by themselves, as the field clipboard and the text undo use
// them: a range of runs with its starts moved back, a record field's text
// with its id, and a text read into a field that has none.
TEST_F(ControlTransferTest, TextAndRunItemsStandAlone) {
  // No run has a font or a hotword, so the runs follow each other in the stream with nothing
  // between them, and the loop below can read 11 bytes at a time.
  const std::vector<RunSpec> runs = {{0, -1, -1}, {4, -1, -1}, {9, -1, -1}, {12, -1, -1}, {15, -1, -1}};
  const WORD rich = field(kField, "Once upon a time, far away", runs, 0, 11);
  const BYTE* rec = base(src_) + rich;
  const WORD textRec = ql::load16(rec + 36);
  CDBSTATUS st = 0;
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  // Three runs from run 1, with 4 taken from their starts: 4, 9 and 12 become 0, 5 and 8.
  ASSERT_TRUE(CDBWRITERUNS(&st, &w, src_, ql::load16(base(src_) + textRec), 1, 3, 4)) << int(st);
  ASSERT_TRUE(CDBWRITETEXT(&st, &w, src_, textRec, 1, 0x1234567u)) << int(st);
  // Run 9 is past the five in the table. The refusal leaves the writer usable: it closes, and the
  // two items before it read back.
  EXPECT_FALSE(CDBWRITERUNS(&st, &w, src_, ql::load16(base(src_) + textRec), 9, 1, 0)) << "past the runs";
  HGLOBAL block = STREAMWRITECLOSE(&w);
  ASSERT_NE(block, 0);
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  ASSERT_EQ(STREAMREADWORD(&st, &r), 3) << "three runs of the range";
  std::vector<WORD> starts;
  for (int i = 0; i < 3; ++i) {
    BYTE run[11];
    ASSERT_TRUE(STREAMREADBYTES(&r, run, 11));
    starts.push_back(ql::load16(run));
  }
  EXPECT_EQ(starts, (std::vector<WORD>{0, 5, 8})) << "the first at 0, the others moved back by 4";
  EXPECT_EQ(STREAMREADWORD(&st, &r), 1) << "the flag of a record field's text";
  EXPECT_EQ(STREAMREADLONG(&st, &r), 0x1234567u) << "and its id";
  EXPECT_EQ(STREAMREADWORD(&st, &r), 26) << "the text length";
  STREAMREADCLOSE(&r);
  GlobalFree(block);

  // A text item read into a field without text, whether or not it names the
  // record field it came from.
  for (WORD flag : {0, 1}) {
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    ASSERT_TRUE(CDBWRITETEXT(&st, &w, src_, textRec, flag, 0x00260014u)) << int(st);
    block = STREAMWRITECLOSE(&w);
    const WORD target = record(dst_, kField, kFieldSize, kFieldHandles, static_cast<BYTE>(70 + 5 * flag));
    ASSERT_TRUE(STREAMREADOPEN(&r, block));
    const WORD made = CDBREADTEXT(&st, &r, base(dst_) + target);
    // With flag 1 an id stands between the flag and the text length. Reaching the end exactly
    // shows that the reader took it in.
    EXPECT_EQ(r.lPos, r.lLength) << "flag " << flag << ": the item was read to its end";
    STREAMREADCLOSE(&r);
    GlobalFree(block);
    ASSERT_NE(made, 0) << "flag " << flag << ": " << int(st);
    EXPECT_EQ(ql::load16(base(dst_) + target + 36), made);
    const BYTE* from = base(src_) + ql::load16(base(src_) + textRec + 2);
    const BYTE* to = base(dst_) + ql::load16(base(dst_) + made + 2);
    EXPECT_EQ(std::memcmp(from, to, 4 + ql::load16(from)), 0) << "flag " << flag;
    EXPECT_EQ(ql::load16(base(dst_) + ql::load16(base(dst_) + made) + 2), runs.size()) << "flag " << flag;
  }
  // A flag no writer makes is refused.
  {
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    ASSERT_TRUE(STREAMWRITEWORD(&w, 2) && STREAMWRITEWORD(&w, 0));
    block = STREAMWRITECLOSE(&w);
    const WORD target = record(dst_, kField, kFieldSize, kFieldHandles, 90);
    ASSERT_TRUE(STREAMREADOPEN(&r, block));
    EXPECT_EQ(CDBREADTEXT(&st, &r, base(dst_) + target), 0);
    EXPECT_EQ(st, 116);
    STREAMREADCLOSE(&r);
    GlobalFree(block);
  }
  // A stream cut short leaves the field without text.
  const WORD other = record(dst_, kField, kFieldSize, kFieldHandles, 80);
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  // Flag 0 and a text length of 26, with no text behind them.
  ASSERT_TRUE(STREAMWRITEWORD(&w, 0) && STREAMWRITEWORD(&w, 26));
  block = STREAMWRITECLOSE(&w);
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  EXPECT_EQ(CDBREADTEXT(&st, &r, base(dst_) + other), 0);
  EXPECT_NE(st, 0);
  STREAMREADCLOSE(&r);
  GlobalFree(block);
  EXPECT_EQ(ql::load16(base(dst_) + other + 36), 0);
}
}  // namespace

namespace {
// Runs read into a field's own run table at an insert place: they go in at
// the run index with their starts moved on, each style one use more; a start
// past the text leaves the field as it was.
TEST_F(ControlTransferTest, RunsReadIntoAFieldsTableGoInAtTheirPlace) {
  const WORD from = field(kField, "Once upon a time", {{0, -1, -1}, {4, 1, -1}, {9, 2, -1}, {12, 1, -1}}, 0, 11);
  const WORD into = field(kField, "Hello world, long enough text", {{0, -1, -1}, {20, 0, -1}}, 0, 31);
  // Looked up afresh at each use, since a read may replace the run table with a larger one and
  // change its handle.
  auto tableOf = [&](WORD f) { return ql::load16(base(src_) + ql::load16(base(src_) + f + 36)); };
  auto starts = [&](WORD f) {
    std::vector<WORD> out;
    const BYTE* t = base(src_) + tableOf(f);
    for (WORD i = 0; i < ql::load16(t + 2); ++i) out.push_back(ql::load16(t + 4 + 11 * i));
    return out;
  };
  CDBSTATUS st = 0;
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITERUNS(&st, &w, src_, tableOf(from), 1, 3, 4)) << int(st);  // starts 0, 5, 8
  HGLOBAL block = STREAMWRITECLOSE(&w);
  // Runs 1 to 3 of `from` use fonts 1, 2 and 1, so a good read must add two uses to the first and
  // one to the second.
  const DWORD times = uses(fonts_[1]), courier = uses(fonts_[2]);
  auto readInto = [&](WORD index, WORD shift) {
    // Opens a new reader each time, so the same block can be read again from its start after a
    // refusal.
    STREAMREADER r{};
    EXPECT_TRUE(STREAMREADOPEN(&r, block));
    const BOOL ok = CDBREADRUNSINTO(&st, &r, base(src_) + into, index, shift);
    STREAMREADCLOSE(&r);
    return ok;
  };
  // Past the text (29 characters): refused, nothing changes.
  const WORD before = tableOf(into);
  // Moved on by 25 the starts 0, 5 and 8 become 25, 30 and 33, and 30 is past the 29 characters.
  EXPECT_FALSE(readInto(1, 25));
  EXPECT_EQ(st, 116);
  EXPECT_EQ(tableOf(into), before);
  EXPECT_EQ(starts(into), (std::vector<WORD>{0, 20}));
  EXPECT_EQ(uses(fonts_[1]), times);
  // Out of order with the run after the place: refused too.
  EXPECT_FALSE(readInto(1, 15));
  // The starts would be 15, 20 and 23, but the run that follows the insert place already starts at
  // 20.
  EXPECT_EQ(starts(into), (std::vector<WORD>{0, 20}));
  // At run 1, six characters in.
  ASSERT_TRUE(readInto(1, 6)) << int(st);
  // 0, 5 and 8 moved on by 6 go in between the old runs at 0 and 20.
  EXPECT_EQ(starts(into), (std::vector<WORD>{0, 6, 11, 14, 20}));
  const BYTE* t = base(src_) + tableOf(into);
  EXPECT_EQ(ql::load16(t + 4 + 11 * 1 + 2), fonts_[1]);
  EXPECT_EQ(ql::load16(t + 4 + 11 * 2 + 2), fonts_[2]);
  EXPECT_EQ(ql::load16(t + 4 + 11 * 4 + 2), fonts_[0]) << "the run after the place keeps its style";
  EXPECT_EQ(uses(fonts_[1]), times + 2);
  EXPECT_EQ(uses(fonts_[2]), courier + 1);
  GlobalFree(block);

  // A run on a hotword brings a new hotword, owned by the field and listed in its hotword list.
  const WORD hot = field(kField, "a hot word", {{0, -1, -1}, {2, -1, 0}, {5, -1, -1}}, 1, 41);
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITERUNS(&st, &w, src_, tableOf(hot), 1, 2, 2)) << int(st);  // starts 0 (hotword), 3
  block = STREAMWRITECLOSE(&w);
  // `into` was made without hotwords, so this is 0 and the list has to come into being with the
  // first one.
  const WORD hotwords = ql::load16(base(src_) + into + 56);
  // Index 5 is just past the last run, so the two runs are appended, at 21 + 0 and 21 + 3.
  ASSERT_TRUE(readInto(5, 21)) << int(st);
  EXPECT_EQ(starts(into), (std::vector<WORD>{0, 6, 11, 14, 20, 21, 24}));
  const WORD made = ql::load16(base(src_) + tableOf(into) + 4 + 11 * 5 + 4);
  ASSERT_NE(made, 0) << "the run names a hotword";
  EXPECT_EQ(ql::load16(base(src_) + made + 4), into) << "owned by the field";
  ASSERT_EQ(ql::load16(base(src_) + into + 56), hotwords + 1);
  const BYTE* list = base(src_) + ql::load16(base(src_) + into + 58);
  EXPECT_EQ(ql::load16(list + 6 * hotwords + 4), made) << "listed in its hotword list";
  GlobalFree(block);
}
}  // namespace
