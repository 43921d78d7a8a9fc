// Transfer streams of graphic objects: what a copy carries from one book to
// another, and what a damaged stream does (nothing, with a status).
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "store/arena.h"
#include "store/bookcheck.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/objstore_internal.h"
#include "store/transfer.h"
#include "store_fixture.h"

namespace {

// Near objects carry their type word just before the record, so the tests read a type back with
// load16(record - 2).
constexpr WORD kShape = 12, kGroup = XFER_TYPE_GROUP, kOwner = 5, kButton = 9, kPicture = 25;
constexpr WORD kShapeSize = 40, kGroupSize = 50, kOwnerSize = 60;
// Offsets inside the 40-byte shape record. SetUp registers them in the class's fieldOffsets, and
// shape() and expectSameShape() use the same ones, so a field that moves has to move here.
constexpr BYTE kPen = 20, kBrush = 22, kVCount = 24, kVArray = 26;

// Last identifier given out. ownerProc raises it before returning it, so with the 1000 that SetUp
// stores last the first copy gets 1001.
DWORD g_nextId = 0;
DWORD ownerProc(CDBSTATUS*, void*, WORD number, OBJARG, OBJARG) { return number == GOMSG_NEWID ? ++g_nextId : 0; }

// Source objects are built in srcOwner_'s segment of one book and read into dstOwner_'s segment of
// a second one. Both owners stay locked from SetUp to TearDown, so the two pointers serve for a
// whole test.
class TransferTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // The class entries outlive the fixture, so they are copied before setClass replaces them.
    // TearDown puts them back by position, which is why its type list has the same order.
    for (WORD t : {kShape, kGroup, kOwner, kButton}) saved_.push_back(*ql::store::classOf(t));
    OBJCLASS shape;
    shape.recordSize = kShapeSize;
    shape.fieldOffsets[1] = kPen;
    shape.fieldOffsets[3] = kBrush;
    shape.fieldOffsets[4] = kVCount;
    shape.fieldOffsets[5] = kVArray;
    ql::store::setClass(kShape, shape);
    OBJCLASS group;
    group.recordSize = kGroupSize;
    group.procs[0] = ownerProc;  // a group hands out ids as its layer would
    ql::store::setClass(kGroup, group);
    OBJCLASS owner;
    owner.recordSize = kOwnerSize;
    owner.procs[0] = ownerProc;
    ql::store::setClass(kOwner, owner);
    OBJCLASS button;
    button.recordSize = 42;
    ql::store::setClass(kButton, button);
    src_ = newBook("src.qln");
    dst_ = newBook("dst.qln");
    srcOwner_ = ownerIn(src_);
    dstOwner_ = ownerIn(dst_);
    g_nextId = 1000;
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, srcOwner_);
    OBJUNLOCK(&st, dstOwner_);
    OBJFILECLOSE(&st, src_, TRUE);
    OBJFILECLOSE(&st, dst_, TRUE);
    const WORD types[] = {kShape, kGroup, kOwner, kButton};
    for (size_t i = 0; i < saved_.size(); ++i) ql::store::setClass(types[i], saved_[i]);
    StoreTest::TearDown();
  }
  static BYTE* ownerIn(HOBJFILE f) {
    CDBSTATUS st = 0;
    OBJID id = OBJNEWSEG(&st, f, kOwner, kOwnerSize + 2);
    return static_cast<BYTE*>(OBJLOCK(&st, f, id));
  }
  static BYTE* base(const void* p) { return ql::store::segmentBase(p); }
  // A near handle is the 16-bit distance from the segment base to the object, so base(seg) +
  // handle finds a record again when a pointer from before an allocation may be out of date.
  static WORD handleOf(const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base(p)); }
  // Stores n raw bytes as a near object of type 0 in the segment of `seg` and returns its handle.
  // The request has the size in the low word and the type in the high word, and the size counts
  // the 2-byte type word.
  static WORD nearBytes(BYTE* seg, const void* data, WORD n) {
    CDBSTATUS st = 0;
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(n + 2), 0)));
    EXPECT_NE(p, nullptr) << int(st);
    std::memcpy(p, data, n);
    return handleOf(p);
  }
  // A shape with a name, an own script, vertices, a drag record and the given
  // named values (raw bytes), its other bytes a pattern of `seed`.
  WORD shape(BYTE* owner, const std::string& name, WORD vertices,
             const std::vector<std::pair<std::string, std::string>>& values, BYTE seed) {
    CDBSTATUS st = 0;
    auto* rec = static_cast<BYTE*>(OBJNEWNEAR(&st, owner, MAKELONG(kShapeSize + 2, kShape)));
    EXPECT_NE(rec, nullptr);
    // Neighbouring bytes differ by 7 modulo 256, so a byte copied to the wrong place shows: with
    // seed 1, bytes 0, 1 and 2 are 1, 8 and 15.
    for (WORD i = 0; i < kShapeSize; ++i) rec[i] = static_cast<BYTE>(seed + i * 7);
    const WORD h = handleOf(rec);
    for (WORD at : {XFER_NAME, XFER_NAMED, XFER_SCRIPT, XFER_DRAG, WORD(kPen), WORD(kBrush), WORD(kVArray)})
      ql::store16(rec + at, 0);
    // Clears the two low bits, which hold the script kind; kind 0 means the script word is the
    // handle of the object's own script.
    rec[XFER_SCRIPTKIND] &= 0xFC;
    ql::store16(rec + kVCount, vertices);
    ql::store16(rec + XFER_NAME, nearBytes(owner, name.c_str(), static_cast<WORD>(name.size() + 1)));
    // Two parts, each behind a length word: 4 bytes, then 3. That makes 2 + 4 + 2 + 3 = 11 bytes,
    // the count expectSameShape compares.
    std::vector<BYTE> script = {4, 0, 'B', 'L', 'K', '!', 3, 0, 'o', 'n', 'e'};
    ql::store16(rec + XFER_SCRIPT, nearBytes(owner, script.data(), static_cast<WORD>(script.size())));
    std::vector<BYTE> vs;
    for (WORD v = 0; v < vertices * 4; ++v) vs.push_back(static_cast<BYTE>(seed ^ v));
    if (vertices) ql::store16(rec + kVArray, nearBytes(owner, vs.data(), static_cast<WORD>(vs.size())));
    const BYTE drag[XFER_DRAGBYTES] = {3, 0};
    ql::store16(rec + XFER_DRAG, nearBytes(owner, drag, XFER_DRAGBYTES));
    ql::store16(rec + kPen, 0x1234);  // run-time handles the copy must not carry
    ql::store16(rec + kBrush, 0x5678);
    // Handle 0 asks the first call to make the table. Each call returns the handle to use from
    // then on, and a shape without values keeps 0.
    WORD table = 0;
    for (const auto& [n, v] : values) {
      NAMEDVALUEREQ r{};
      r.lpName = n.c_str();
      r.lpData = const_cast<char*>(v.data());
      r.cbData = static_cast<DWORD>(v.size());
      table = CDBSETNAMEDVALUE(&st, owner, table, &r);
      EXPECT_EQ(st, 0) << n;
      // Storing a value can allocate in the segment, so the record is found again from its handle
      // before the table handle is stored in it.
      rec = base(owner) + h;
    }
    ql::store16(rec + XFER_NAMED, table);
    return h;
  }
  // The members must already exist in the owner's segment, because the array refers to them by
  // near handle and their owner words are changed here to name the group.
  WORD group(BYTE* owner, const std::vector<WORD>& members) {
    CDBSTATUS st = 0;
    auto* rec = static_cast<BYTE*>(OBJNEWNEAR(&st, owner, MAKELONG(kGroupSize + 2, kGroup)));
    std::memset(rec, 0, kGroupSize);
    rec[20] = 0x5A;
    const WORD h = handleOf(rec);
    std::vector<BYTE> arr(members.size() * XFER_MEMBERENTRY);
    for (size_t i = 0; i < members.size(); ++i) {
      // An entry is 10 bytes: the member's handle, then eight pattern bytes that the copy has to
      // carry unchanged. For member 1 the byte at 2 is 1 * 16 + 2 = 18.
      ql::store16(arr.data() + i * 10, members[i]);
      for (int k = 2; k < 10; ++k) arr[i * 10 + k] = static_cast<BYTE>(i * 16 + k);
      ql::store16(base(owner) + members[i] + XFER_OWNER, h);
    }
    const WORD a = nearBytes(owner, arr.data(), static_cast<WORD>(arr.size()));
    rec = base(owner) + h;
    ql::store16(rec + XFER_GROUPMEMBERS, a);
    ql::store16(rec + XFER_GROUPCOUNT, static_cast<WORD>(members.size()));
    return h;
  }
  // The whole segment, free space included. That is stricter than contents() and suits the writer,
  // which must leave the source bytes exactly as they are.
  std::vector<BYTE> segmentImage(const void* p) {
    ql::store::LoadedSeg* s = ql::store::segAt(p);
    return std::vector<BYTE>(s->base, s->base + s->memSize());
  }
  // What a failed read must leave as it was: the objects in use (their places
  // and bytes), the owner record and the book's huge items. Free space may
  // have grown.
  std::vector<BYTE> contents(const BYTE* owner, HOBJFILE f) {
    ql::store::LoadedSeg* s = ql::store::segAt(owner);
    EXPECT_TRUE(ql::store::arena::verify(s->base, s->memSize()));
    std::vector<BYTE> out;
    const BYTE* b = s->base;
    for (WORD blk = ql::store::arena::kFirstBlock; blk < ql::store::arena::end(b);) {
      // The low bit of the link word is not part of the offset and is masked off. A link of 0
      // marks the last block, which reaches to the end of the arena.
      const WORD link = ql::load16(b + blk) & 0xFFFE;
      const WORD next = link ? link : ql::store::arena::end(b);
      if (ql::store::arena::inUse(b, blk)) {
        // The block's offset goes in ahead of its bytes, so an object that moved but kept its
        // bytes still makes the images differ.
        out.push_back(static_cast<BYTE>(blk));
        out.push_back(static_cast<BYTE>(blk >> 8));
        // The link word and the slack after an object follow the free space;
        // the type word and the bytes of the largest object here must not change.
        out.insert(out.end(), b + blk + 2, b + std::min<WORD>(next, static_cast<WORD>(blk + 2 + kOwnerSize + 2)));
      }
      // A link that does not lead forward would keep the loop going for ever.
      if (next <= blk) break;
      blk = next;
    }
    std::vector<WORD> items;
    CDBSTATUS st = 0;
    EXPECT_TRUE(ql::store::listHugeItems(&st, f, items));
    // Only the number of huge items is recorded. One that a failed read created and left behind
    // would raise it.
    out.push_back(static_cast<BYTE>(items.size()));
    return out;
  }
  static std::string text(BYTE* seg, WORD h) { return h ? reinterpret_cast<const char*>(base(seg) + h) : "<none>"; }
  // Fetches a named value as it was stored. cbData goes in as the buffer size and comes back as
  // the value's length; 5000 bytes leave room for the 3000-byte value. A failure comes back as
  // text holding the status, so a failed EXPECT_EQ prints it.
  static std::string raw(BYTE* seg, WORD table, const std::string& name) {
    NAMEDVALUEREQ r{};
    char buf[5000];
    r.lpName = name.c_str();
    r.lpData = buf;
    r.cbData = sizeof buf;
    CDBSTATUS st = 0;
    if (!CDBGETNAMEDVALUEDATA(&st, seg, table, &r)) return "<status " + std::to_string(st) + ">";
    return std::string(buf, r.cbData);
  }
  // The shape at `got` in the destination has every part of `want` in the source.
  void expectSameShape(WORD want, WORD got, WORD owner) {
    const BYTE* a = base(srcOwner_) + want;
    const BYTE* b = base(dstOwner_) + got;
    EXPECT_EQ(ql::load16(b - 2), kShape);
    for (WORD i = 0; i < kShapeSize; ++i) {
      // Left out of the plain comparison are the new id in the first four bytes, the words from
      // the owner to the drag record, and the pen, brush and vertex handles. What the handles lead
      // to is compared further down.
      const bool handle = i < 4 || (i >= XFER_OWNER && i < XFER_DRAG + 2) || (i >= kPen && i < kPen + 2) ||
                          (i >= kBrush && i < kBrush + 2) || (i >= kVArray && i < kVArray + 2);
      if (!handle) {
        EXPECT_EQ(a[i], b[i]) << "record byte " << i;
      } else if (i == XFER_SCRIPTKIND) {
        // The script kind byte lies inside the skipped range, yet its upper six bits belong to the
        // record and must arrive.
        EXPECT_EQ(a[i] & 0xFC, b[i] & 0xFC);
      }
    }
    EXPECT_EQ(ql::load16(b + XFER_OWNER), owner);
    EXPECT_EQ(ql::load16(b + kPen), 0) << "run-time handles stay behind";
    EXPECT_EQ(ql::load16(b + kBrush), 0);
    EXPECT_EQ(text(dstOwner_, ql::load16(b + XFER_NAME)), text(srcOwner_, ql::load16(a + XFER_NAME)));
    const BYTE* sa = base(srcOwner_) + ql::load16(a + XFER_SCRIPT);
    const BYTE* sb = base(dstOwner_) + ql::load16(b + XFER_SCRIPT);
    ASSERT_NE(ql::load16(b + XFER_SCRIPT), 0);
    EXPECT_EQ(std::memcmp(sa, sb, 11), 0) << "the own script";
    const WORD n = ql::load16(a + kVCount);
    if (n) {
      ASSERT_NE(ql::load16(b + kVArray), 0);
      EXPECT_EQ(std::memcmp(base(srcOwner_) + ql::load16(a + kVArray), base(dstOwner_) + ql::load16(b + kVArray), n * 4u), 0);
    }
    ASSERT_NE(ql::load16(b + XFER_DRAG), 0);
    EXPECT_EQ(ql::load16(base(dstOwner_) + ql::load16(b + XFER_DRAG)), 3) << "the drag flags";
  }
  HOBJFILE src_ = 0, dst_ = 0;
  BYTE* srcOwner_ = nullptr;
  BYTE* dstOwner_ = nullptr;
  std::vector<OBJCLASS> saved_;
};

TEST_F(TransferTest, ObjectsArriveInAnotherBookWithEveryPart) {
  const std::string big(3000, 'H');  // beyond a near block: a huge item
  const WORD a = shape(srcOwner_, "first", 3, {{"colour", "red"}, {"Size", std::string("\0\1\2", 3)}, {"big", big}}, 1);
  const WORD m1 = shape(srcOwner_, "inner one", 0, {}, 50);
  const WORD m2 = shape(srcOwner_, "inner two", 2, {{"k", "v"}}, 90);
  const WORD g = group(srcOwner_, {m1, m2});
  // An object list is a count followed by that many handles. The two members are not listed; they
  // travel because the group refers to them.
  const WORD list[] = {2, a, g};
  const auto before = segmentImage(srcOwner_);
  CDBSTATUS st = 0;
  HGLOBAL block = CDBWRITEOBJECTLIST(&st, srcOwner_, list);
  ASSERT_NE(block, 0) << int(st);
  EXPECT_EQ(segmentImage(srcOwner_), before) << "the source is only read";

  HGLOBAL made = CDBREADOBJECTLIST(&st, dstOwner_, block);
  ASSERT_NE(made, 0) << int(st);
  auto* words = static_cast<WORD*>(GlobalLock(made));
  ASSERT_EQ(words[0], 2);
  // Two words come before the handles, so the first new object is words[2]. Both are 2 here: the
  // group counts as one object and its members are not counted.
  ASSERT_EQ(words[1], 2);
  const WORD na = words[2], ng = words[3];
  GlobalUnlock(made);
  GlobalFree(made);
  const WORD owner = handleOf(dstOwner_);
  expectSameShape(a, na, owner);
  BYTE* b = base(dstOwner_);
  const WORD table = ql::load16(b + na + XFER_NAMED);
  EXPECT_EQ(raw(dstOwner_, table, "colour"), "red");
  EXPECT_EQ(raw(dstOwner_, table, "size"), std::string("\0\1\2", 3));
  EXPECT_EQ(raw(dstOwner_, table, "big"), big);

  EXPECT_EQ(ql::load16(b + ng - 2), kGroup);
  EXPECT_EQ(b[ng + 20], 0x5A);
  ASSERT_EQ(ql::load16(b + ng + XFER_GROUPCOUNT), 2);
  const BYTE* arr = b + ql::load16(b + ng + XFER_GROUPMEMBERS);
  const BYTE* srcArr = base(srcOwner_) + ql::load16(base(srcOwner_) + g + XFER_GROUPMEMBERS);
  const WORD wants[] = {m1, m2};
  for (int i = 0; i < 2; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(std::memcmp(arr + i * 10 + 2, srcArr + i * 10 + 2, 8), 0) << "the entry bytes";
    expectSameShape(wants[i], ql::load16(arr + i * 10), ng);
  }
  EXPECT_EQ(raw(dstOwner_, ql::load16(b + ql::load16(arr + 10) + XFER_NAMED), "k"), "v");
  // New identifiers: the shape, the members, then the group after its members.
  EXPECT_EQ(ql::load32(b + na), 1001u);
  EXPECT_EQ(ql::load32(b + ql::load16(arr)), 1002u);
  EXPECT_EQ(ql::load32(b + ql::load16(arr + 10)), 1003u);
  EXPECT_EQ(ql::load32(b + ng), 1004u);
  ql::store::LoadedSeg* s = ql::store::segAt(dstOwner_);
  EXPECT_TRUE(ql::store::arena::verify(s->base, s->memSize()));

  // The destination book saves with the copies in it.
  ASSERT_TRUE(OBJFILEFLUSH(&st, dst_)) << int(st);
  GlobalFree(block);
}

TEST_F(TransferTest, AnEmptyListAndKindsThatAreNotCarried) {
  CDBSTATUS st = 0;
  // A count of 0 is a valid list: it gives a stream, and reading that gives a result block with
  // count 0, not a null handle.
  const WORD none[] = {0};
  HGLOBAL block = CDBWRITEOBJECTLIST(&st, srcOwner_, none);
  ASSERT_NE(block, 0);
  HGLOBAL made = CDBREADOBJECTLIST(&st, dstOwner_, block);
  ASSERT_NE(made, 0) << int(st);
  EXPECT_EQ(static_cast<WORD*>(GlobalLock(made))[0], 0);
  GlobalUnlock(made);
  GlobalFree(made);
  GlobalFree(block);

  constexpr WORD kHotwordElsewhere = 24;  // no graphic class: not carried
  auto* hot = static_cast<BYTE*>(OBJNEWNEAR(&st, srcOwner_, MAKELONG(18, kHotwordElsewhere)));
  ASSERT_NE(hot, nullptr);
  std::memset(hot, 0, 16);
  const WORD one[] = {1, handleOf(hot)};
  EXPECT_EQ(CDBWRITEOBJECTLIST(&st, srcOwner_, one), 0);
  EXPECT_EQ(st, 127) << "a hotword outside a field is not carried, and says so";
  const WORD inside[] = {1, static_cast<WORD>(handleOf(hot) + 2)};
  EXPECT_EQ(CDBWRITEOBJECTLIST(&st, srcOwner_, inside), 0);
  EXPECT_EQ(st, 116) << "a handle inside another object";
}

// Script items alone, as the script code writes and reads them: an own script
// travels with its record; kinds 1 and 3 are their two words; kind 2 (shared
// scripts held as resources) is not carried.
TEST_F(TransferTest, ScriptItemsOfEachKind) {
  const std::vector<BYTE> script = {2, 0, 'B', 'K', 4, 0, 't', 'e', 'x', 't'};
  const WORD own = nearBytes(srcOwner_, script.data(), static_cast<WORD>(script.size()));
  struct Case {
    WORD word, kind;
    bool written;
    WORD wantKind;
  } cases[] = {{0, 0, true, 0}, {own, 0, true, 0}, {7, 1, true, 1}, {9, 3, true, 3}, {5, 2, false, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "word " << c.word << " kind " << c.kind);
    STREAMWRITER w;
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    CDBSTATUS st = 0;
    const BOOL ok = CDBWRITESCRIPT(&st, &w, srcOwner_, c.word, c.kind);
    EXPECT_EQ(ok != 0, c.written);
    if (!c.written) {
      EXPECT_EQ(st, 127);
      // A writer whose item was refused is discarded and not closed, so no block comes of it and
      // there is nothing to free.
      ql::store::streamWriteDiscard(&w);
      continue;
    }
    HGLOBAL block = STREAMWRITECLOSE(&w);
    STREAMREADER r;
    ASSERT_TRUE(STREAMREADOPEN(&r, block));
    const DWORD got = CDBREADSCRIPT(&st, &r, dstOwner_);
    EXPECT_EQ(st, 0);
    // The result packs the near handle in the low word and the kind in the high word. For word 7
    // of kind 1 the answer is kind 1 with handle 0.
    EXPECT_EQ(HIWORD(got), c.wantKind);
    if (c.word && c.kind == 0) {
      ASSERT_NE(LOWORD(got), 0);
      EXPECT_EQ(std::memcmp(base(dstOwner_) + LOWORD(got), script.data(), script.size()), 0);
    } else {
      EXPECT_EQ(LOWORD(got), 0) << "no near object for a script that is not the object's own";
    }
    EXPECT_EQ(ql::store::streamRemaining(&r), 0u) << "the item is read whole";
    STREAMREADCLOSE(&r);
    GlobalFree(block);
  }
}

// Every cut of a good stream, and bytes changed at chosen places, are refused
// with a status and leave the destination segment and its huge items as they were.
TEST_F(TransferTest, DamagedStreamsChangeNothing) {
  const WORD a = shape(srcOwner_, "s", 2, {{"n", "v"}, {"huge", std::string(2000, 'x')}}, 7);
  const WORD m = shape(srcOwner_, "m", 1, {}, 9);
  const WORD g = group(srcOwner_, {m});
  const WORD list[] = {2, a, g};
  CDBSTATUS st = 0;
  HGLOBAL block = CDBWRITEOBJECTLIST(&st, srcOwner_, list);
  ASSERT_NE(block, 0);
  const auto* p = static_cast<const BYTE*>(GlobalLock(block));
  // The stream's first four bytes give its length, and that length, not the size of the memory
  // block, decides what is copied; GlobalAlloc may round a size up.
  const std::vector<BYTE> good(p, p + ql::load32(p));
  GlobalUnlock(block);
  GlobalFree(block);
  const auto before = contents(dstOwner_, dst_);
  auto tryRead = [&](std::vector<BYTE> bytes, bool keepLength) {
    // A shortened stream gets its true size here, so the reader meets a missing item and not
    // merely a length that disagrees with the block.
    if (!keepLength) ql::store32(bytes.data(), static_cast<DWORD>(bytes.size()));
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(bytes.size()));
    std::memcpy(GlobalLock(h), bytes.data(), bytes.size());
    GlobalUnlock(h);
    CDBSTATUS rs = 0;
    HGLOBAL made = CDBREADOBJECTLIST(&rs, dstOwner_, h);
    GlobalFree(h);
    if (made) GlobalFree(made);
    return std::make_pair(made != 0, rs);
  };
  // At 6 the stream holds just its length and the object count, with no object behind them.
  for (size_t cut = 6; cut < good.size(); ++cut) {
    auto [ok, status] = tryRead(std::vector<BYTE>(good.begin(), good.begin() + static_cast<long>(cut)), false);
    ASSERT_FALSE(ok) << "cut at " << cut;
    EXPECT_TRUE(status == 60 || status == 116) << "cut at " << cut << " status " << int(status);
    ASSERT_EQ(contents(dstOwner_, dst_), before) << "cut at " << cut;
  }
  struct Change {
    const char* what;
    size_t at;
    WORD word;
  };
  // Offset 6 is the first object's type word, right after the 4-byte length and the 2-byte count;
  // offset 8 is its record length, changed from 40 to 41.
  const Change changes[] = {
      {"type of no class", 6, 99},
      {"a button", 6, kButton},
      {"record length", 8, kShapeSize + 1},
  };
  for (const Change& c : changes) {
    auto bytes = good;
    ql::store16(bytes.data() + c.at, c.word);
    auto [ok, status] = tryRead(bytes, true);
    EXPECT_FALSE(ok) << c.what;
    EXPECT_NE(status, 0) << c.what;
    EXPECT_EQ(contents(dstOwner_, dst_), before) << c.what;
  }
  // A good read after all that still works and counts its objects.
  auto [ok, status] = tryRead(good, true);
  EXPECT_TRUE(ok) << int(status);
}

}  // namespace
