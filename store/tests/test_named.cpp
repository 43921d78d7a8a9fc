// Named values: the table's stored layout, near blocks and huge items,
// replacing and deleting by name, raw reads, the listing and the walk of
// values, copying through the property setter, and damaged tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "store/arena.h"
#include "store/members.h"
#include "store/named.h"
#include "store/objstore_internal.h"
#include "session/session.h"
#include "store/propids.h"
#include "store_fixture.h"
#include "values/heap.h"
#include "values/list.h"

namespace {

using ql::load16;
using ql::load32;

// Sets, reads, lists and frees values stored by name near one locked object, and checks the bytes
// they leave. Requests go through a NAMEDVALUEREQ, either as a value or as raw bytes, and each set
// answers the handle of the table, which the fixture keeps in table_ for the next call. Small data
// stays in the object's segment and larger data goes to a huge item of the file, so many tests use
// one of each. Damage is written straight into the segment and must be answered with status 116.
class NamedTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    // State left by an earlier test is cleared before the heap is made. The context then needs
    // that heap, and the object needs the open file.
    ql::value::resetStateForTesting();
    heap_ = HEAPREGISTER(nullptr);
    ASSERT_NE(heap_, nullptr);
    ASSERT_TRUE(ql::session::startContext(ctx_, heap_, true));
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    // The object has 40 bytes of data and the 2-byte type word. The tables and their blocks are
    // made next to it, in the same segment.
    OBJID id = OBJNEWSEG(&st, file_, 0, 40 + 2);
    ASSERT_NE(id, 0u);
    obj_ = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    ASSERT_NE(obj_, nullptr);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // Undoes SetUp from the end: unlock the object before closing its file, and stop the context
    // before its heap is given back.
    OBJUNLOCK(&st, obj_);
    OBJFILECLOSE(&st, file_, TRUE);
    ql::session::stopContext(ctx_);
    HEAPDEREGISTER(heap_);
    ql::value::resetStateForTesting();
    StoreTest::TearDown();
  }
  BYTE* base() const { return ql::store::segmentBase(obj_); }
  const BYTE* tab() const { return base() + table_; }
  // Checks the arena's own structure, so it can hold even while a table's contents are damaged.
  bool arenaSound() const {
    ql::store::LoadedSeg* s = ql::store::segAt(obj_);
    return s && ql::store::arena::verify(s->base, s->memSize());
  }
  WORD objects() const { return ql::store::arena::count(base()); }

  CDBSTATUS setValue(const char* name, VALUE v) {
    NAMEDVALUEREQ r{};
    // This flag selects vValue; with 0, as in setRaw, lpData and cbData are taken instead. A
    // VALUE_EMPTY deletes the name.
    r.fValue = 1;
    r.lpContext = &ctx_;
    r.lpName = name;
    r.vValue = v;
    CDBSTATUS st = 0;
    // The handle must be taken from each set: the first one makes the table, starting from 0.
    table_ = CDBSETNAMEDVALUE(&st, obj_, table_, &r);
    return st;
  }
  CDBSTATUS setRaw(const char* name, const void* data, DWORD n) {
    NAMEDVALUEREQ r{};
    r.lpName = name;
    // The request serves reading and writing alike, so its pointer is not const. For a set the
    // bytes are the input.
    r.lpData = const_cast<void*>(data);
    r.cbData = n;
    CDBSTATUS st = 0;
    table_ = CDBSETNAMEDVALUE(&st, obj_, table_, &r);
    return st;
  }
  VALUE getValue(const char* name, CDBSTATUS* st) {
    NAMEDVALUEREQ r{};
    r.fValue = 1;
    r.lpContext = &ctx_;
    r.lpName = name;
    // A marker, so that an answer that was not written does not pass for a stored value.
    r.vValue = 0xDEAD;
    BOOL ok = CDBGETNAMEDVALUEDATA(st, obj_, table_, &r);
    // The answer and the status must agree in every read, whether it succeeds or fails.
    EXPECT_EQ(ok, *st == 0 ? TRUE : FALSE);
    return r.vValue;
  }
  VALUE str(const std::string& s) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWSTRING(&ctx_, &v, s.data(), static_cast<UINT>(s.size())));
    return v;
  }
  std::string text(VALUE v) {
    const char* p = nullptr;
    DWORD n = 0;
    if (!ql::value::stringView(&ctx_, v, &p, &n)) return "<not a string>";
    return std::string(p, n);
  }
  std::string getText(const char* name) {
    CDBSTATUS st = 0;
    VALUE v = getValue(name, &st);
    EXPECT_EQ(st, 0);
    // An absent name reads as VALUE_EMPTY with status 0, so it is given a text of its own here.
    return v == VALUE_EMPTY ? "<empty>" : text(v);
  }
  std::vector<std::string> names() {
    std::vector<ql::store::NamedEntryInfo> es;
    CDBSTATUS st = 0;
    // Reads the table through the store's own reader, so the names come in entry order and include
    // internal ones.
    EXPECT_TRUE(ql::store::readNamedTable(&st, obj_, table_, &es));
    std::vector<std::string> out;
    for (auto& e : es) out.push_back(e.name);
    return out;
  }

  HEAP* heap_ = nullptr;
  PLCONTEXT ctx_{};
  HOBJFILE file_ = 0;
  BYTE* obj_ = nullptr;
  WORD table_ = 0;
};

TEST_F(NamedTest, TableLayoutIsByteExact) {
  ASSERT_EQ(setValue("Colour", str("red")), 0);
  ASSERT_NE(table_, 0);
  CDBSTATUS st = 0;
  // 4 bytes for capacity and count, and 4 entries of 8 bytes.
  EXPECT_EQ(OBJNEARSIZE(&st, obj_, table_), 36);
  EXPECT_EQ(load16(tab() - 2), 0);  // type word 0
  EXPECT_EQ(load16(tab()), 4);
  EXPECT_EQ(load16(tab() + 2), 1);
  // An entry holds the kind in byte 0, a tag in byte 1, then the handles of data and name and the
  // hash of the name, a word each. Kind 0 is near data, which has tag 0 here.
  const BYTE* e = tab() + 4;
  EXPECT_EQ(e[0], 0);
  EXPECT_EQ(e[1], 0);
  EXPECT_EQ(load16(e + 6), SYMHASH(0, "Colour"));
  EXPECT_STREQ(reinterpret_cast<const char*>(base() + load16(e + 4)), "Colour");
  // The data block: length word, then the saved value (kind 9, length 3, "red", 0).
  const BYTE* d = base() + load16(e + 2);
  // The length word 8 does not count itself: 2 bytes of kind, 2 of length, 3 of text and the
  // closing 0.
  const std::vector<BYTE> want = {8, 0, 9, 0, 3, 0, 'r', 'e', 'd', 0};
  EXPECT_EQ(std::vector<BYTE>(d, d + want.size()), want);
  EXPECT_EQ(getText("colour"), "red");
  EXPECT_TRUE(arenaSound());
}

// A string of n bytes saves as n + 5 bytes (kind, length, text, 0).
TEST_F(NamedTest, BlocksUpTo1024BytesStayNearLargerOnesGoToHugeItems) {
  // The length word counts towards the limit: 1017 characters save as 1022 bytes and fill a block
  // of 1024, while 1018 make 1025 and go to a huge item.
  const std::string near(1017, 'a'), huge(1018, 'b'), big(5000, 'c');
  ASSERT_EQ(setValue("near", str(near)), 0);
  ASSERT_EQ(setValue("huge", str(huge)), 0);
  ASSERT_EQ(setValue("big", str(big)), 0);
  std::vector<ql::store::NamedEntryInfo> es;
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::readNamedTable(&st, obj_, table_, &es));
  ASSERT_EQ(es.size(), 3u);
  EXPECT_EQ(es[0].kind, NAMEDVALUE_NEAR);
  EXPECT_EQ(es[0].size, 1022u);
  EXPECT_EQ(es[1].kind, NAMEDVALUE_HUGE);
  EXPECT_EQ(es[1].size, 1023u);
  // The tag of a huge entry is the first byte of its data, which for a saved value is the kind.
  EXPECT_EQ(es[1].tag, VK_STRING);
  EXPECT_EQ(OBJNEARSIZE(&st, obj_, es[1].hData), 8);  // the 7-byte record, rounded to a word
  EXPECT_EQ(getText("near"), near);
  EXPECT_EQ(getText("HUGE"), huge);
  EXPECT_EQ(getText("big"), big);
  // A find answers near data only.
  NAMEDVALUEREQ r{};
  r.lpName = "near";
  // The answer points past the length word, at the data itself.
  EXPECT_EQ(CDBFINDNAMEDVALUE(obj_, table_, &r), es[0].hData + 2);
  r.lpName = "huge";
  EXPECT_EQ(CDBFINDNAMEDVALUE(obj_, table_, &r), 0);
  // Replacing a huge value by a near one frees the item.
  const WORD item = es[1].item;
  ASSERT_EQ(setValue("huge", str("small")), 0);
  // The item number was noted before the replacement; reading it now fails, so the old item was
  // given back and not left in the file.
  EXPECT_EQ(HUGEGETDATA(&st, file_, nullptr, item, 0), 0u);
  EXPECT_NE(st, 0);
  EXPECT_EQ(getText("huge"), "small");
  EXPECT_TRUE(arenaSound());
}

TEST_F(NamedTest, NamesMatchWithoutCaseAndKeepTheirFirstSpelling) {
  ASSERT_EQ(setValue("Title", str("one")), 0);
  ASSERT_EQ(setValue("TITLE", str("two")), 0);
  // Only the value is replaced; the entry keeps the spelling it was made with.
  EXPECT_EQ(names(), std::vector<std::string>{"Title"});
  EXPECT_EQ(getText("title"), "two");
  EXPECT_EQ(getText("absent"), "<empty>");
  // The answer is the index of the entry, so 0 is a hit and -1 means absent.
  EXPECT_EQ(CDBFINDNAMEDENTRY(obj_, table_, "tItLe", nullptr), 0);
  EXPECT_EQ(CDBFINDNAMEDENTRY(obj_, table_, "other", nullptr), -1);
}

TEST_F(NamedTest, TableGrowsByFourAndDeletionMovesLaterEntriesDown) {
  for (const char* n : {"a", "b", "c", "d"}) ASSERT_EQ(setValue(n, VALUEFROMINT(7)), 0);
  EXPECT_EQ(load16(tab()), 4);
  ASSERT_EQ(setValue("e", VALUEFROMINT(8)), 0);
  // The fifth entry finds the table full and raises the capacity from 4 to 8.
  EXPECT_EQ(load16(tab()), 8);
  EXPECT_EQ(load16(tab() + 2), 5);
  const WORD before = objects();
  ASSERT_EQ(setValue("B", VALUE_EMPTY), 0);  // deletes, whatever the case
  EXPECT_EQ(names(), (std::vector<std::string>{"a", "c", "d", "e"}));
  EXPECT_EQ(objects(), before - 2);  // the name and the data block
  CDBSTATUS st = 0;
  // e moved down from index 4 to 3 and is still found, with its data.
  EXPECT_EQ(getValue("e", &st), VALUEFROMINT(8));
  // Deleting an absent name changes nothing; neither does an empty raw set.
  ASSERT_EQ(setValue("zzz", VALUE_EMPTY), 0);
  // A null pointer deletes the entry whatever length is given, so "a" is missing from the names
  // below.
  ASSERT_EQ(setRaw("a", nullptr, 4), 0);
  EXPECT_EQ(names(), (std::vector<std::string>{"c", "d", "e"}));
  EXPECT_TRUE(arenaSound());
}

TEST_F(NamedTest, EmptyValueOnAbsentNameMakesAnEmptyTableOnly) {
  ASSERT_EQ(setValue("x", VALUE_EMPTY), 0);
  ASSERT_NE(table_, 0);
  // The table is made before the name is looked up, so even a delete that finds nothing leaves a
  // handle to keep.
  EXPECT_EQ(load16(tab()), 4);
  EXPECT_EQ(load16(tab() + 2), 0);
  // A null or empty name is refused and the handle comes back unchanged.
  NAMEDVALUEREQ r{};
  r.fValue = 1;
  r.vValue = VALUEFROMINT(1);
  CDBSTATUS st = 0;
  for (LPCSTR n : {static_cast<LPCSTR>(nullptr), ""}) {
    r.lpName = n;
    // A caller stores the answer as its new handle, so a refusal has to return the old one and not
    // 0, or the table would be lost.
    EXPECT_EQ(CDBSETNAMEDVALUE(&st, obj_, table_, &r), table_);
    EXPECT_EQ(st, 54);
  }
}

TEST_F(NamedTest, RawDataAndTheCallersBuffer) {
  const BYTE data[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(setRaw("blob", data, 5), 0);
  NAMEDVALUEREQ r{};
  r.lpName = "blob";
  CDBSTATUS st = 0;
  // Size only.
  r.cbData = 100;
  // With a null pointer the 100 passed in is ignored and replaced by the real size.
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, obj_, table_, &r));
  EXPECT_EQ(r.cbData, 5u);
  // Too small: status 18, nothing copied.
  BYTE buf[8] = {};
  r.lpData = buf;
  r.cbData = 4;
  EXPECT_FALSE(CDBGETNAMEDVALUEDATA(&st, obj_, table_, &r));
  EXPECT_EQ(st, 18);
  EXPECT_EQ(buf[0], 0);
  // A buffer larger than the data is fine, and cbData then tells how much was filled.
  r.cbData = 8;
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, obj_, table_, &r));
  EXPECT_EQ(r.cbData, 5u);
  EXPECT_EQ(std::memcmp(buf, data, 5), 0);
  // Absent: a null pointer and size 0.
  r.lpName = "none";
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, obj_, table_, &r));
  // The request's own pointer was overwritten, so it has to be set again before the next read into
  // a buffer.
  EXPECT_EQ(r.lpData, nullptr);
  EXPECT_EQ(r.cbData, 0u);
  // The size request of the getters answers 0 and no failure.
  EXPECT_EQ(CDBGETNAMEDVALUE(&st, obj_, table_, "blob"), 0u);
  EXPECT_EQ(st, 0);
  // Raw bytes larger than a near block go to a huge item and read back.
  std::vector<BYTE> large(3000);
  // The bytes repeat only after 256, so data put back at a wrong place would usually show.
  for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<BYTE>(i * 7);
  ASSERT_EQ(setRaw("large", large.data(), 3000), 0);
  std::vector<ql::store::NamedEntryInfo> es;
  ASSERT_TRUE(ql::store::readNamedTable(&st, obj_, table_, &es));
  // Raw data follows the same rule as values: the tag is just its first byte.
  EXPECT_EQ(es[1].tag, large[0]);
  std::vector<BYTE> back(3000);
  r.lpName = "large";
  r.lpData = back.data();
  r.cbData = 3000;
  EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, obj_, table_, &r));
  EXPECT_EQ(back, large);
}

// The null value with raw data given stores the bytes as a string, which
// reads back as that string.
TEST_F(NamedTest, NullValueWithDataStoresAString) {
  NAMEDVALUEREQ r{};
  r.fValue = 1;
  r.lpContext = &ctx_;
  r.lpName = "t";
  r.vValue = VALUE_NULLREF;
  r.lpData = const_cast<char*>("hello");
  // Five bytes without the closing 0; the length alone decides where the text ends.
  r.cbData = 5;
  CDBSTATUS st = 0;
  table_ = CDBSETNAMEDVALUE(&st, obj_, table_, &r);
  ASSERT_EQ(st, 0);
  EXPECT_EQ(getText("t"), "hello");
}

TEST_F(NamedTest, ListingLeavesOutInternalNames) {
  CDBSTATUS st = 0;
  // Handle 0 means no table, which is an empty listing and not a damaged one.
  EXPECT_EQ(CDBLISTNAMEDVALUES(&st, obj_, 0, &ctx_), VALUE_EMPTY);
  ASSERT_EQ(setValue(":IMAGELIST", VALUEFROMINT(3)), 0);
  // With internal names only, the answer is VALUE_EMPTY and not a list of length 0.
  EXPECT_EQ(CDBLISTNAMEDVALUES(&st, obj_, table_, &ctx_), VALUE_EMPTY);
  ASSERT_EQ(setValue("first", VALUEFROMINT(1)), 0);
  ASSERT_EQ(setValue("second", VALUEFROMINT(2)), 0);
  VALUE list = CDBLISTNAMEDVALUES(&st, obj_, table_, &ctx_);
  ASSERT_EQ(VALUEKIND(list), VK_LIST);
  ASSERT_EQ(STACKGETSIZE(&ctx_, list), 2u);
  VALUE e = 0;
  ASSERT_TRUE(STACKELEMENT(&ctx_, &e, list, 0));
  EXPECT_EQ(text(e), "first");
  ASSERT_TRUE(STACKELEMENT(&ctx_, &e, list, 1));
  EXPECT_EQ(text(e), "second");
  // The listing is the caller's to free.
  VALUEFREE(&ctx_, list);
}

std::vector<std::string>* g_walked = nullptr;
// Goes on while fewer than `user` texts were collected, so 100 lets the walk finish here and 1
// stops it after the first.
BOOL walkProc(CDBSTATUS*, LPCSTR name, LPCSTR text, DWORD n, DWORD user) {
  g_walked->push_back(std::string(name) + "=" + std::string(text, n));
  return g_walked->size() < user;
}

TEST_F(NamedTest, WalkGivesTextsOfNearValuesOnly) {
  ASSERT_EQ(setValue("n", VALUEFROMINT(42)), 0);
  ASSERT_EQ(setValue(":hidden", VALUEFROMINT(1)), 0);
  ASSERT_EQ(setValue("s", str("abc")), 0);
  ASSERT_EQ(setValue("null", VALUE_NULLREF), 0);
  ASSERT_EQ(setValue("huge", str(std::string(2000, 'h'))), 0);
  // Two raw blocks that give no text for different reasons: one is a well-formed null value, the
  // other cannot be read as a saved value and is passed over without ending the walk.
  const BYTE null[] = {1, 0, 0, 0}, raw[] = {0xFF, 0xFF, 1};
  ASSERT_EQ(setRaw("z", null, 4), 0);  // kind 1: keyword 0, the null value
  ASSERT_EQ(setRaw("r", raw, 3), 0);   // no saved value at all
  std::vector<std::string> got;
  g_walked = &got;
  CDBSTATUS st = 0;
  EXPECT_TRUE(CDBENUMNAMEDVALUES(&st, &ctx_, obj_, table_, walkProc, 100));
  EXPECT_EQ(got, (std::vector<std::string>{"n=42", "s=abc"}));
  got.clear();
  // FALSE tells the caller that its function stopped the walk early.
  EXPECT_FALSE(CDBENUMNAMEDVALUES(&st, &ctx_, obj_, table_, walkProc, 1));
  EXPECT_EQ(got, (std::vector<std::string>{"n=42"}));
}

TEST_F(NamedTest, FreeingGivesBackEveryObjectAndHugeItem) {
  // Taken before the first set, so the table, names, data blocks and the huge record all have to
  // be gone for the counts to agree.
  const WORD before = objects();
  ASSERT_EQ(setValue("a", str("x")), 0);
  ASSERT_EQ(setValue("b", str(std::string(4000, 'y'))), 0);
  std::vector<ql::store::NamedEntryInfo> es;
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::readNamedTable(&st, obj_, table_, &es));
  const WORD item = es[1].item;
  CDBFREENAMEDVALUES(&st, obj_, table_);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(objects(), before);
  // The huge item lies outside the segment, where the object count does not see it, so it is
  // checked on its own.
  EXPECT_EQ(HUGEGETDATA(&st, file_, nullptr, item, 0), 0u);
  EXPECT_TRUE(arenaSound());
}

std::vector<std::pair<std::string, std::vector<BYTE>>>* g_copies = nullptr;
BOOL fakeSetter(CDBSTATUS* st, OBJID target, WORD prop, NAMEDVALUEREQ* req) {
  if (target != 77 || prop != GOPROP_USERPROPVALUE) return FALSE;
  const auto* d = static_cast<const BYTE*>(req->lpData);
  g_copies->emplace_back(req->lpName, std::vector<BYTE>(d, d + req->cbData));
  // Answers TRUE and still sets a status, so the copy has to look at the status and not at the
  // answer alone.
  if (g_copies->size() == 2 && std::string(req->lpName) == "fail") *st = CDBSTATUS_NO_MEMORY;
  return TRUE;
}

TEST_F(NamedTest, CopyHandsEveryEntryToTheTargetsSetter) {
  const BYTE raw[] = {9, 8, 7};
  ASSERT_EQ(setRaw("r", raw, 3), 0);
  ASSERT_EQ(setValue("big", str(std::string(1500, 'q'))), 0);
  CDBSTATUS st = 0;
  // No setter installed.
  EXPECT_FALSE(CDBCOPYNAMEDVALUES(&st, 77, obj_, table_));
  // The failure comes back as status 2 and nothing is copied.
  EXPECT_EQ(st, 2);
  std::vector<std::pair<std::string, std::vector<BYTE>>> copies;
  g_copies = &copies;
  auto old = ql::store::setNamedValueServices({fakeSetter});
  EXPECT_TRUE(CDBCOPYNAMEDVALUES(&st, 77, obj_, table_));
  ASSERT_EQ(copies.size(), 2u);
  EXPECT_EQ(copies[0].first, "r");
  EXPECT_EQ(copies[0].second, std::vector<BYTE>(raw, raw + 3));
  EXPECT_EQ(copies[1].first, "big");
  // The setter gets the saved form, 1500 characters and 5 bytes around them, read back from the
  // huge item and without a length word.
  EXPECT_EQ(copies[1].second.size(), 1505u);
  // A failing set stops the copy with its status.
  copies.clear();
  ASSERT_EQ(setValue("big", VALUE_EMPTY), 0);
  ASSERT_EQ(setRaw("fail", raw, 1), 0);
  ASSERT_EQ(setRaw("after", raw, 1), 0);
  EXPECT_FALSE(CDBCOPYNAMEDVALUES(&st, 77, obj_, table_));
  EXPECT_EQ(st, 13);
  // The failing call is the second one, so "after" was not handed over.
  EXPECT_EQ(copies.size(), 2u);
  ql::store::setNamedValueServices(old);
}

TEST_F(NamedTest, ValuesSurviveSavingTheBook) {
  ASSERT_EQ(setValue("a", str("near one")), 0);
  ASSERT_EQ(setValue("b", str(std::string(3000, 'z'))), 0);
  ql::store16(obj_, table_);  // the object keeps its table's handle
  CDBSTATUS st = 0;
  // The id is asked for while the object is still locked, since it is found through the pointer.
  // It is the same id in the copied file.
  const OBJID id = OBJOPTOOH(&st, obj_);
  OBJUNLOCK(&st, obj_);
  ASSERT_TRUE(OBJFILECOPY(&st, file_, path("n.bk").c_str(), FALSE, OBJKIND_BOOK)) << int(st);
  // The first file is closed before the copy is opened, so both values can only come from what was
  // saved. TearDown then closes the copy through the same fields.
  OBJFILECLOSE(&st, file_, TRUE);
  file_ = OBJFILEOPEN(&st, OBJKIND_BOOK, path("n.bk").c_str());
  ASSERT_NE(file_, 0) << int(st);
  obj_ = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
  ASSERT_NE(obj_, nullptr);
  // The handle comes from the object's first word and is still good after reopening, as the
  // segment's offsets are kept.
  table_ = load16(obj_);
  EXPECT_EQ(getText("a"), "near one");
  EXPECT_EQ(getText("b"), std::string(3000, 'z'));
}

// Tables come from books: each damage is refused with 116, nothing changes
// and nothing outside the table's objects is read or written.
TEST_F(NamedTest, DamagedTablesAreRefused) {
  struct Case {
    const char* what;
    // Gets the segment and the table's offset. The first entry starts at table + 4, with its data
    // handle at + 6 and its name at + 8; the second entry's data handle is at + 14.
    void (*damage)(BYTE* base, WORD table);
  };
  const Case cases[] = {
      {"count above capacity", [](BYTE* b, WORD t) { ql::store16(b + t + 2, 5); }},
      {"capacity beyond the object", [](BYTE* b, WORD t) {
         ql::store16(b + t, 400);
         // Both words are raised, so they agree with each other and only the size of the object,
         // 36 bytes, shows the damage.
         ql::store16(b + t + 2, 400);
       }},
      {"capacity beyond the object, count inside", [](BYTE* b, WORD t) { ql::store16(b + t, 9); }},
      {"unknown kind", [](BYTE* b, WORD t) { b[t + 4] = 2; }},
      {"name handle names no object", [](BYTE* b, WORD t) { ql::store16(b + t + 8, 3); }},
      {"name is the table", [](BYTE* b, WORD t) { ql::store16(b + t + 8, t); }},
      {"two entries share a block", [](BYTE* b, WORD t) { ql::store16(b + t + 14, ql::load16(b + t + 6)); }},
      {"name without its 0", [](BYTE* b, WORD t) {
         BYTE* n = b + ql::load16(b + t + 8);
         // "abc" and its 0 take exactly these 4 bytes, so the name no longer ends inside its text.
         std::memset(n, 'x', 4);
       }},
      {"block length past its object", [](BYTE* b, WORD t) { ql::store16(b + ql::load16(b + t + 6), 900); }},
      {"huge record too short", [](BYTE* b, WORD t) { b[t + 4] = 1; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDBSTATUS st = 0;
    if (table_) CDBFREENAMEDVALUES(&st, obj_, table_);
    table_ = 0;
    ASSERT_EQ(setValue("abc", VALUEFROMINT(1)), 0);
    ASSERT_EQ(setValue("def", VALUEFROMINT(2)), 0);
    c.damage(base(), table_);
    // Makes sure that only the table's contents are damaged, so a later failure is not due to
    // broken arena blocks.
    ASSERT_TRUE(arenaSound());
    // The copy covers the 8 bytes in front of the arena and the whole arena, so a write to any
    // other object would show too.
    const std::vector<BYTE> before(base(), base() + 8 + ql::store::arena::size(base()));
    EXPECT_EQ(setValue("ghi", VALUEFROMINT(3)), 116);
    EXPECT_EQ(setValue("abc", VALUE_EMPTY), 116);
    getValue("abc", &st);
    EXPECT_EQ(st, 116);
    EXPECT_EQ(CDBLISTNAMEDVALUES(&st, obj_, table_, &ctx_), VALUE_EMPTY);
    EXPECT_EQ(st, 116);
    NAMEDVALUEREQ r{};
    r.lpName = "abc";
    EXPECT_EQ(CDBFINDNAMEDVALUE(obj_, table_, &r), 0);
    EXPECT_EQ(std::vector<BYTE>(base(), base() + before.size()), before);
    // Freeing follows the handles as well, so it must refuse the damage and leave the arena whole.
    CDBFREENAMEDVALUES(&st, obj_, table_);
    EXPECT_EQ(st, 116);
    // The damaged table is given up here, and the next case builds a new one from handle 0.
    table_ = 0;
    EXPECT_TRUE(arenaSound());
  }
  // A table handle that names no object at all.
  CDBSTATUS st = 0;
  table_ = 5;
  getValue("x", &st);
  EXPECT_EQ(st, 116);
  table_ = 0;
}

// A huge record whose item is missing or shorter than recorded reads as damage.
TEST_F(NamedTest, HugeRecordNamingAMissingItemIsDamage) {
  ASSERT_EQ(setValue("b", str(std::string(2000, 'z'))), 0);
  std::vector<ql::store::NamedEntryInfo> es;
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::readNamedTable(&st, obj_, table_, &es));
  BYTE* rec = base() + es[0].hData;
  // The record holds the size at byte 1 and the item number at byte 5. The item has only 2005
  // bytes, so a size of 5000 would read past it.
  ql::store32(rec + 1, 5000);
  getValue("b", &st);
  EXPECT_EQ(st, 116);
  ql::store32(rec + 1, 2000 + 5);
  // The size is right again, so the missing item is the only damage in this read.
  ql::store16(rec + 5, 999);
  getValue("b", &st);
  EXPECT_EQ(st, 116);
  ql::store16(rec + 5, es[0].item);
  // With both fields put back the value reads as before, so the refused reads did not touch the
  // item.
  EXPECT_EQ(getText("b"), std::string(2000, 'z'));
}

// A name the segment has no room for: the data made for it is freed again
// and the table keeps what it held.
TEST_F(NamedTest, FailedSetLeavesTheTableAsItWas) {
  ASSERT_EQ(setValue("kept", str("v")), 0);
  const WORD objectsBefore = objects();
  // The whole table of 4 entries, 36 bytes, so a half-made second entry or a raised count would
  // show.
  const std::vector<BYTE> tableBefore(tab(), tab() + 36);
  const std::string name(65500, 'n');  // more than the segment can add
  // One value makes a near block and the other a huge record; in both cases the name is what finds
  // no room, with status 16.
  for (VALUE v : {str("small"), str(std::string(3000, 'h'))}) {
    EXPECT_EQ(setValue(name.c_str(), v), 16);
    // An equal count means that the data block or record made for the new value was freed again.
    EXPECT_EQ(objects(), objectsBefore);
    EXPECT_EQ(std::vector<BYTE>(tab(), tab() + 36), tableBefore);
  }
  EXPECT_EQ(getText("kept"), "v");
  EXPECT_TRUE(arenaSound());
}

}  // namespace
