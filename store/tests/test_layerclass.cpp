// The page and background classes: what initialisation makes, the property
// round trips, forwarding to the layer object list and the member table,
// teardown, and records from a damaged book.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/propids.h"
#include "store/tests/store_fixture.h"

using namespace ql::store;

namespace {

// Service calls as text, in the order they happen. Tests compare whole sequences, so SetUp empties
// it before a test body begins.
std::vector<std::string> g_calls;

// Gives each test an open book file and puts recorders in place of the layer class services.
// Helpers send messages, gets and sets to a layer and look at the raw record behind it, so that
// both the answer and the stored bytes can be checked.
class LayerClassTest : public StoreTest {
 protected:
  void SetUp() override {
    StoreTest::SetUp();
    installPageListClasses();
    CDBSTATUS st = 0;
    file_ = OBJFILECREATE(&st, OBJKIND_BOOK);
    ASSERT_NE(file_, 0);
    LayerClassServices s{};
    s.logSet = [](CDBSTATUS* ls, void*, WORD type, WORD prop, OBJARG, OBJARG) {
      g_calls.push_back("log " + std::to_string(type) + " " + std::to_string(prop));
      // A status written here refuses the set being logged. SetUp leaves g_refuse at 0, and a test
      // names the one property that it wants refused.
      if (prop == g_refuse) *ls = 99;
    };
    s.redrawBackground = [](void*) { g_calls.push_back("redraw"); };
    s.discardImages = [](void*) { g_calls.push_back("discard"); };
    s.setViewSize = [](void*, WORD w, WORD h) {
      g_calls.push_back("view " + std::to_string(w) + "x" + std::to_string(h));
    };
    s.unlockPattern = [](WORD h) { g_calls.push_back("unlock " + std::to_string(h)); };
    old_ = setLayerClassServices(s);
    g_calls.clear();
    g_refuse = 0;
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // Objects stay locked for the whole test and are let go here, before the file closes. The
    // recorders are replaced only after the close.
    for (void* p : locked_) OBJUNLOCK(&st, p);
    OBJFILECLOSE(&st, file_, TRUE);
    setLayerClassServices(old_);
    StoreTest::TearDown();
  }
  BYTE* lock(OBJID id) {
    CDBSTATUS st = 0;
    auto* p = static_cast<BYTE*>(OBJLOCK(&st, file_, id));
    EXPECT_NE(p, nullptr);
    // Every lock is remembered, also a second one on the same object, so TearDown releases as many
    // as were taken.
    locked_.push_back(p);
    return p;
  }
  BYTE* newBkgnd(OBJID book = 0) {
    LAYERCREATEREC r{};
    r.hFile = file_;
    r.idBook = book;
    r.bkgndNumber = 7;
    CDBSTATUS st = 0;
    OBJID id = CDBNEWBACKGROUNDOBJECT(&st, &r);
    EXPECT_NE(id, 0u) << int(st);
    return lock(id);
  }
  BYTE* newPage(OBJID bkgnd) {
    LAYERCREATEREC r{};
    r.hFile = file_;
    r.idBkgnd = bkgnd;
    r.pageNumber = 11;
    CDBSTATUS st = 0;
    OBJID id = CDBNEWPAGEOBJECT(&st, &r);
    EXPECT_NE(id, 0u) << int(st);
    return lock(id);
  }
  static DWORD call(WORD mode, void* o, WORD n, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* out = nullptr) {
    CDBSTATUS st = 0;
    // The send mode outlasts the call, so it goes back to OBJMODE_MESSAGE right after; a direct
    // OBJCALLMSGNEAR in a test would otherwise run as a get or a set.
    setSendMode(mode);
    DWORD r = OBJCALLMSGNEAR(&st, o, n, a, b);
    setSendMode(OBJMODE_MESSAGE);
    // The status starts at 0 for each call and overwrites the caller's, so no caller has to clear
    // its own first.
    if (out) *out = st;
    return r;
  }
  static DWORD msg(void* o, WORD n, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    return call(OBJMODE_MESSAGE, o, n, a, b, st);
  }
  static DWORD get(void* o, WORD n, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    return call(OBJMODE_GET, o, n, a, b, st);
  }
  static DWORD set(void* o, WORD n, OBJARG a = 0, OBJARG b = 0, CDBSTATUS* st = nullptr) {
    return call(OBJMODE_SET, o, n, a, b, st);
  }
  static BYTE* base(const void* p) { return segmentBase(p); }
  // Records refer to near objects by their 16-bit offset from the segment base, and this gives
  // that form for a pointer.
  static WORD offOf(const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base(p)); }
  static OBJID idOf(const void* p) {
    CDBSTATUS st = 0;
    return OBJOPTOOH(&st, p);
  }
  // A graphic object of `type` beside the layer: id number at 0.
  static WORD newObject(BYTE* layer, WORD type, DWORD idnumber, WORD bytes = 40) {
    CDBSTATUS st = 0;
    // The low word asks for two bytes more than the object uses, the high word gives its type.
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, layer, MAKELONG(static_cast<WORD>(bytes + 2), type)));
    EXPECT_NE(p, nullptr);
    std::memset(p, 0, bytes);
    ql::store32(p, idnumber);
    return offOf(p);
  }
  static bool isObject(const void* inSeg, WORD off) {
    CDBSTATUS st = 0;
    // Offset 0 stands for no object. Otherwise the handle must have a size and raise no status,
    // which is how the teardown tests tell a freed block from a live one.
    return off && OBJNEARSIZE(&st, inSeg, off) && st == 0;
  }
  static inline WORD g_refuse = 0;

  HOBJFILE file_ = 0;
  std::vector<void*> locked_;
  LayerClassServices old_{};
};

TEST_F(LayerClassTest, InitialisationMakesListTableAndValueTable) {
  BYTE* b = newBkgnd();
  BYTE* p = newPage(idOf(b));
  for (BYTE* l : {b, p}) {
    SCOPED_TRACE(ql::load16(l - 2));
    BYTE* list = layerListOf(l);
    BYTE* table = memberTableOf(l);
    ASSERT_NE(list, nullptr);
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(ql::load32(list + 8), idOf(l));   // owner of the list
    EXPECT_EQ(ql::load32(table + 4), idOf(l));  // owner of the table
    EXPECT_EQ(ql::load16(l + LAYER_FLAGS), 0x0200);
  }
  EXPECT_EQ(ql::load32(b + LAYER_IDNUMBER), 7u);
  EXPECT_EQ(b[BKGND_PATTERN], 254);
  EXPECT_EQ(ql::load32(b + BKGND_FILL), 0xFFFFFFFFu);
  EXPECT_EQ(ql::load16(b + BKGND_ATTACHED), HIWORD(idOf(b)));
  EXPECT_EQ(ql::load16(b + BKGND_PAGECOUNT), 1);  // the page made after it uses it
  EXPECT_EQ(ql::load32(p + LAYER_IDNUMBER), 11u);
  EXPECT_EQ(ql::load32(p + PAGE_BKGND), idOf(b));
  const WORD values = ql::load16(p + PAGE_VALUES);
  ASSERT_TRUE(isObject(p, values));
  // An empty value table: bit 15 is set and the other bits, the count, are 0.
  EXPECT_EQ(ql::load16(base(p) + values), 0x8000);
}

// Each row: property, on a page (else a background), a value to set.
struct RoundTrip {
  WORD prop;
  bool page;
  DWORD value;
};
TEST_F(LayerClassTest, PropertiesRoundTrip) {
  // Order matters where two properties share a field: each row is read back at once, and the
  // checks after the loop expect the value of the later row.
  const RoundTrip rows[] = {
      {GOPROP_FILLCOLOR, false, 0x00123456},
      {GOPROP_RGBFILL, false, 0x00654321},
      {GOPROP_STROKECOLOR, false, 0x00ABCDEF},
      {GOPROP_RGBSTROKE, false, 0x00000102},
      {GOPROP_PATTERN, false, 3},
      {GOPROP_STOREIMAGE, false, 1},
      {GOPROP_STOREIMAGE, true, 1},
      {GOPROP_SKIPNAVIGATION, false, 1},
      {GOPROP_USEWINDOWSCOLORS, false, 1},
      {GOPROP_ALLOWDROP, true, 1},
  };
  BYTE* b = newBkgnd();
  BYTE* p = newPage(idOf(b));
  for (const RoundTrip& r : rows) {
    SCOPED_TRACE(r.prop);
    BYTE* l = r.page ? p : b;
    CDBSTATUS st = 0;
    set(l, r.prop, static_cast<OBJARG>(r.value), 0, &st);
    EXPECT_EQ(st, 0);
    EXPECT_EQ(get(l, r.prop, 0, 0, &st), r.value);
    EXPECT_EQ(st, 0);
  }
  // Fill and stroke share nothing; the pair of numbers of each reads one field.
  EXPECT_EQ(get(b, GOPROP_FILLCOLOR), 0x00654321u);
  EXPECT_EQ(get(b, GOPROP_STROKECOLOR), 0x00000102u);
  const int both = int{LAYER_STOREIMAGE} | int{LAYER_SKIPNAV};
  // Two rows set their bits in the same byte, so the second must leave the first one in place.
  EXPECT_EQ(b[LAYER_FLAGBYTE] & both, both);
  // Read-only facts.
  EXPECT_EQ(get(b, GOPROP_TYPE), 4u);
  EXPECT_EQ(get(p, GOPROP_TYPE), 5u);
  EXPECT_EQ(get(p, GOPROP_BACKGROUNDID), idOf(b));
  EXPECT_EQ(get(b, GOPROP_PAGECOUNT), 1u);
  EXPECT_EQ(get(p, GOPROP_IDNUMBER), 11u);
}

TEST_F(LayerClassTest, SizeZeroByZeroShowsTheBooksPageSize) {
  CDBSTATUS st = 0;
  OBJID book = CDBNEWBOOKOBJECT(&st, file_, 640, 480);
  ASSERT_NE(book, 0u) << int(st);
  BYTE* b = newBkgnd(book);
  set(b, GOPROP_SIZE, 300, 200, &st);
  EXPECT_EQ(get(b, GOPROP_SIZE), MAKELONG(300, 200));
  set(b, GOPROP_SIZE, 300, 200, &st);  // the same pair: the views are not told again
  set(b, GOPROP_SIZE, 0, 0, &st);
  EXPECT_EQ(get(b, GOPROP_SIZE), 0u);  // stored as 0 by 0
  std::vector<std::string> views;
  // A search backwards from position 0 matches only at the start, which keeps the view entries and
  // drops the log ones.
  for (auto& c : g_calls)
    if (c.rfind("view", 0) == 0) views.push_back(c);
  // Three sets give two entries. The repeated 300 by 200 is silent, and 0 by 0 is sent on as the
  // book's 640 by 480 although the record keeps the zeros.
  EXPECT_EQ(views, (std::vector<std::string>{"view 300x200", "view 640x480"}));
}

TEST_F(LayerClassTest, LookChangesRedrawOnlyWhenSomethingChanged) {
  BYTE* b = newBkgnd();
  set(b, GOPROP_FILLCOLOR, 5);
  set(b, GOPROP_FILLCOLOR, 5);
  set(b, GOPROP_PATTERN, 254);         // the pattern it already has
  set(b, GOPROP_USEWINDOWSCOLORS, 0);  // already clear
  set(b, GOPROP_STOREIMAGE, 1);
  set(b, GOPROP_STOREIMAGE, 0);  // clearing discards the stored images
  // Every one of the six sets is logged, even one that changes nothing. A redraw follows only the
  // first fill colour, and a discard only the clearing of the image bit; 4 is the background's
  // type.
  EXPECT_EQ(g_calls, (std::vector<std::string>{"log 4 16397", "redraw", "log 4 16397", "log 4 16417",
                                                "log 4 16866", "log 4 16426", "log 4 16426", "discard"}));
}

TEST_F(LayerClassTest, UnansweredPropertiesAndRefusedUndoStopTheSet) {
  BYTE* b = newBkgnd();
  BYTE* p = newPage(idOf(b));
  struct Row {
    BYTE* layer;
    WORD prop;
    bool set;
  } rows[] = {{p, GOPROP_FILLCOLOR, false},    {p, GOPROP_FILLCOLOR, true},
              {p, GOPROP_PATTERN, true},       {b, GOPROP_ALLOWDROP, false},
              {b, GOPROP_BACKGROUNDID, false}, {p, GOPROP_BOOKID, false},
              {b, GOPROP_IDNUMBER, true},      {b, 0x1234, false},
              {p, GOPROP_OBJECTCOUNT, true}};
  for (const Row& r : rows) {
    SCOPED_TRACE(r.prop);
    CDBSTATUS st = 0;
    // Emptied for each row, so the check below sees just what this property caused.
    g_calls.clear();
    r.set ? set(r.layer, r.prop, 1, 0, &st) : get(r.layer, r.prop, 0, 0, &st);
    EXPECT_EQ(st, 127);
    EXPECT_TRUE(g_calls.empty());  // nothing logged for a property not answered
  }
  g_refuse = GOPROP_FILLCOLOR;
  CDBSTATUS st = 0;
  set(b, GOPROP_FILLCOLOR, 42, 0, &st);
  EXPECT_EQ(st, 99);
  // The colour is still the one from initialisation, so the set is logged before it is stored and
  // a refusal stops the store.
  EXPECT_EQ(get(b, GOPROP_FILLCOLOR), 0xFFFFFFFFu);
}

TEST_F(LayerClassTest, NamesOfThirtyTwoCharactersNeedRoomForTheZero) {
  BYTE* b = newBkgnd();
  const std::string full(32, 'n');
  CDBSTATUS st = 0;
  set(b, GOPROP_NAME, reinterpret_cast<OBJARG>(full.c_str()), 0, &st);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::memcmp(b + LAYER_NAME, full.data(), 32), 0);  // no zero in the record
  EXPECT_EQ(ql::load32(b + LAYER_BOOK), 0u);                  // the field after it is untouched
  char buf[40] = {};
  // Text of 32 characters needs 33 bytes. A 32-byte buffer is refused with 18 instead of getting a
  // cut name, and the count returned on success includes the zero.
  EXPECT_EQ(get(b, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), 32, &st), 0u);
  EXPECT_EQ(st, 18);
  EXPECT_EQ(get(b, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), 33, &st), 33u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(std::string(buf), full);
  const std::string longer(40, 'x');
  set(b, GOPROP_NAME, reinterpret_cast<OBJARG>(longer.c_str()));
  EXPECT_EQ(get(b, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), sizeof buf), 33u);
  EXPECT_EQ(std::string(buf), longer.substr(0, 32));
  set(b, GOPROP_NAME, 0);  // a null name clears it
  // Spoils the buffer so that the zero seen below must have been written by the get. An empty name
  // also returns 0, and only the status tells it from a buffer that is too small.
  buf[0] = 'q';
  EXPECT_EQ(get(b, GOPROP_NAME, reinterpret_cast<OBJARG>(buf), sizeof buf, &st), 0u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(buf[0], 0);
}

TEST_F(LayerClassTest, ContainerMessagesReachTheListAndTheTable) {
  BYTE* b = newBkgnd();
  BYTE* p = newPage(idOf(b));
  for (BYTE* l : {b, p}) {
    SCOPED_TRACE(ql::load16(l - 2));
    const WORD button = newObject(l, OBJTYPE_BUTTON, 100);
    const WORD field = newObject(l, OBJTYPE_FIELD, 200);
    const WORD rf = newObject(l, OBJTYPE_RECORDFIELD, 300);
    CDBSTATUS st = 0;
    for (WORD o : {button, field, rf}) {
      msg(l, GOMSG_ADDENTRY, 99, o, &st);  // appended
      ASSERT_EQ(st, 0);
    }
    // A member that is in the table only tells the two apart.
    const WORD loose = newObject(l, 8, 400);
    // This object goes into the member table and not into the list, so a count of 3 shows that the
    // list answered and 4 that the table did.
    CDBADDMEMBER(&st, loose, 400, l, 1);
    ASSERT_EQ(st, 0);
    EXPECT_EQ(msg(l, GOMSG_OBJECTCOUNT), 3u);  // the list
    EXPECT_EQ(msg(l, GOMSG_GETLAYER, field), 1u);
    EXPECT_EQ(msg(l, GOMSG_COUNTBYTYPE, 0xFFFF), 4u);    // the member table
    EXPECT_EQ(msg(l, GOMSG_FINDOBJECT, 1, 400), loose);  // by id: the member table
    EXPECT_EQ(msg(l, GOMSG_FINDOBJECT, 2, 0), 0u);
    EXPECT_EQ(msg(l, GOMSG_FINDOBJECT, 0, 0), button);  // by position: the list
    // Read as a property, the object count comes from the member table; sent as a message, above,
    // it came from the list.
    EXPECT_EQ(get(l, GOPROP_OBJECTCOUNT), 4u);
    EXPECT_EQ(get(l, GOPROP_DRAWCOUNT), 1u);  // neither button, field nor record field
    EXPECT_EQ(get(l, GOPROP_BUTTONCOUNT), 1u);
    EXPECT_EQ(get(l, GOPROP_FIELDCOUNT), 1u);
    BYTE out[6 * 3];
    EXPECT_EQ(get(l, GOPROP_OBJECTS, reinterpret_cast<OBJARG>(out), 3, &st), 3u);
    // Entries take 6 bytes with the id number at offset 2, so the second one's is at 6 + 2 = 8.
    // The buffer has room for three of the four members.
    EXPECT_EQ(ql::load32(out + 8), 200u);
    // Record fields are counted only by a background.
    EXPECT_EQ(msg(l, GOMSG_RECORDFIELDCOUNT), l == b ? 1u : 0u);
    msg(l, GOMSG_REMOVEENTRY, button, 0, &st);
    EXPECT_EQ(msg(l, GOMSG_OBJECTCOUNT), 2u);
  }
}

TEST_F(LayerClassTest, LayerWithoutListOrTableAnswersZero) {
  BYTE* p = newPage(0);
  ql::store16(p + LAYER_LISTHANDLE, 0);
  ql::store16(p + 46, offOf(p));  // names the page itself: no table
  CDBSTATUS st = 0;
  EXPECT_EQ(msg(p, GOMSG_OBJECTCOUNT, 0, 0, &st), 0u);
  EXPECT_EQ(msg(p, GOMSG_COUNTBYTYPE, 0xFFFF, 0, &st), 0u);
  EXPECT_EQ(msg(p, GOMSG_FINDOBJECT, 1, 5, &st), 0u);
  EXPECT_EQ(set(p, GOPROP_VISIBLEALL, 0, 0, &st), 0u);
  EXPECT_EQ(st, 0);
  msg(p, GOMSG_DESTROY);  // and teardown lets go of nothing it does not own
  // The type word before the record is unchanged, so the page was not freed through the handle
  // that named it.
  EXPECT_EQ(ql::load16(p - 2), OT_PAGEOBJ);
}

TEST_F(LayerClassTest, PageNumberComesFromTheBookThroughTheBackground) {
  CDBSTATUS st = 0;
  OBJID bookId = CDBNEWBOOKOBJECT(&st, file_, 640, 480);
  ASSERT_NE(bookId, 0u);
  BYTE* book = lock(bookId);
  BYTE e[13];
  // Entry 0 of the page list describes the first page: its object id is at offset 8, and the
  // skip-navigation bit is in byte 12.
  ASSERT_TRUE(layerEntry(&st, book, true, 0, e));
  BYTE* first = lock(ql::load32(e + 8));
  // The new page goes in at position 1 on the first page's background; numbering starts at 0, so
  // it answers 1.
  OBJID second = OBJCALLMSGNEAR(&st, book, GOMSG_INSERTPAGE, 1, static_cast<OBJARG>(ql::load32(first + PAGE_BKGND)));
  ASSERT_NE(second, 0u) << int(st);
  EXPECT_EQ(msg(lock(second), GOMSG_LAYERNUMBER, 0, 0, &st), 1u);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(msg(newPage(0), GOMSG_LAYERNUMBER, 0, 0, &st), 0u);  // no background: 0
  EXPECT_EQ(st, 0);
}

TEST_F(LayerClassTest, SkipNavigationOfAPageReachesTheBooksList) {
  CDBSTATUS st = 0;
  OBJID bookId = CDBNEWBOOKOBJECT(&st, file_, 640, 480);
  BYTE* book = lock(bookId);
  BYTE e[13];
  ASSERT_TRUE(layerEntry(&st, book, true, 0, e));
  BYTE* page = lock(ql::load32(e + 8));
  set(page, GOPROP_SKIPNAVIGATION, 1, 0, &st);
  EXPECT_EQ(st, 0);
  // The entry is a copy, so it has to be fetched again after each set.
  ASSERT_TRUE(layerEntry(&st, book, true, 0, e));
  EXPECT_EQ(e[12] & 1, 1);
  set(page, GOPROP_SKIPNAVIGATION, 0, 0, &st);
  ASSERT_TRUE(layerEntry(&st, book, true, 0, e));
  EXPECT_EQ(e[12] & 1, 0);
}

TEST_F(LayerClassTest, TeardownFreesWhatTheLayerOwns) {
  BYTE* b = newBkgnd();
  BYTE* p = newPage(idOf(b));
  // A user property on each, an object in each list, values on the page.
  for (BYTE* l : {b, p}) {
    NAMEDVALUEREQ req{};
    req.lpName = "colour";
    const char data[] = "red";
    req.lpData = const_cast<char*>(data);
    req.cbData = sizeof data;
    CDBSTATUS st = 0;
    set(l, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&req), 0, &st);
    ASSERT_EQ(st, 0);
    msg(l, GOMSG_ADDENTRY, 0, newObject(l, 8, 1));
  }
  std::vector<WORD> texts;
  for (DWORD id : {30u, 10u, 20u}) {
    const WORD t = newObject(p, 0, 0, 12);
    texts.push_back(t);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBINSERTPAGEVALUE(&st, id, p, t));
  }
  ql::store16(b + BKGND_PATTERNHANDLE, 77);
  for (BYTE* l : {b, p}) {
    SCOPED_TRACE(ql::load16(l - 2));
    // Handles are taken before the destroy message, which zeroes the fields that hold them.
    const WORD list = ql::load16(l + LAYER_LISTHANDLE), table = ql::load16(l + 46);
    const WORD named = ql::load16(l + LAYER_NAMEDVALUES), values = ql::load16(l + PAGE_VALUES);
    // Two steps lead to the object: the word at 12 in the list gives the offset of an array, and
    // its first word is the object's own offset.
    const WORD object = ql::load16(base(l) + ql::load16(layerListOf(l) + 12));
    ASSERT_TRUE(isObject(l, list) && isObject(l, table) && isObject(l, named) && isObject(l, object));
    g_calls.clear();
    msg(l, GOMSG_DESTROY);
    EXPECT_FALSE(isObject(l, list));
    EXPECT_FALSE(isObject(l, table));
    EXPECT_FALSE(isObject(l, named));
    EXPECT_FALSE(isObject(l, object));
    EXPECT_EQ(ql::load16(l + LAYER_LISTHANDLE), 0);
    EXPECT_EQ(ql::load16(l + 46), 0);
    EXPECT_EQ(ql::load16(l + LAYER_NAMEDVALUES), 0);
    if (l == p) {
      EXPECT_FALSE(isObject(l, values));
      for (WORD t : texts) EXPECT_FALSE(isObject(l, t));
      EXPECT_EQ(g_calls, (std::vector<std::string>{"discard"}));
    } else {
      EXPECT_EQ(ql::load16(l + BKGND_PATTERNHANDLE), 0);
      EXPECT_EQ(l[BKGND_PATTERN], 0);
      // The handle 77 put in by the test is given up before the images are discarded.
      EXPECT_EQ(g_calls, (std::vector<std::string>{"unlock 77", "discard"}));
    }
  }
}

TEST_F(LayerClassTest, PageValuesStayOrderedByRecordFieldId) {
  BYTE* p = newPage(0);
  std::vector<std::pair<DWORD, WORD>> made;
  for (DWORD id : {5u, 2u, 0x90000000u, 9u, 2u}) {
    const WORD t = newObject(p, 0, 0, 12);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBINSERTPAGEVALUE(&st, id, p, t));
    made.emplace_back(id, t);
  }
  const BYTE* table = base(p) + ql::load16(p + PAGE_VALUES);
  EXPECT_EQ(ql::load16(table), 0x8000 | 5);  // bit 15 kept
  std::vector<DWORD> ids;
  // Past the count word come 2-byte offsets, one per value, and each value keeps its record field
  // id at offset 4. Compared as signed numbers, 0x90000000 would sort first instead of last.
  for (WORD i = 0; i < 5; ++i) ids.push_back(ql::load32(base(p) + ql::load16(table + 2 + 2 * i) + 4));
  EXPECT_EQ(ids, (std::vector<DWORD>{2, 2, 5, 9, 0x90000000u}));  // unsigned order
  // An equal id goes after the ones already there.
  EXPECT_EQ(ql::load16(table + 2), made[1].second);
  EXPECT_EQ(ql::load16(table + 4), made[4].second);
}

TEST_F(LayerClassTest, DamagedRecordsAnswerStatus116) {
  CDBSTATUS st = 0;
  // Records shorter than their class's.
  for (WORD type : {OT_PAGEOBJ, OT_BKGNDOBJ}) {
    SCOPED_TRACE(type);
    OBJID id = OBJNEWSEG(&st, file_, type, 50 + 2);
    BYTE* l = lock(id);
    // Filled with 0xFF, so a field read from here is nonzero and the name has no terminating zero
    // within its 32 bytes.
    std::memset(l, 0xFF, 50);
    msg(l, GOMSG_OBJECTCOUNT, 0, 0, &st);
    EXPECT_EQ(st, 116);
    get(l, GOPROP_IDNUMBER, 0, 0, &st);
    EXPECT_EQ(st, 116);
    set(l, GOPROP_VISIBLEALL, 0, 0, &st);
    EXPECT_EQ(st, 116);
    char buf[40];
    EXPECT_EQ(CDBLAYERNAME(&st, l, buf, sizeof buf), 33u);  // the name itself is there
    msg(l, GOMSG_DESTROY, 0, 0, &st);                       // nothing freed, no crash
    EXPECT_EQ(ql::load16(l - 2), type);
  }
  // Handles that name what they should not: teardown reads no further.
  BYTE* p = newPage(0);
  const WORD values = ql::load16(p + PAGE_VALUES);
  ql::store16(base(p) + values, 0x7FFF);  // a count past the table
  ql::store16(p + LAYER_NAMEDVALUES, offOf(p));
  ql::store16(p + LAYER_LISTHANDLE, 0xFFF0);
  EXPECT_FALSE(CDBINSERTPAGEVALUE(&st, 1, p, newObject(p, 0, 0, 12)));
  EXPECT_EQ(st, 116);
  msg(p, GOMSG_DESTROY);
  EXPECT_EQ(ql::load16(p - 2), OT_PAGEOBJ);
  // Neither the named-value handle that names the page nor the list handle 0xFFF0 may lead
  // teardown to free the page itself.
  EXPECT_TRUE(isObject(p, offOf(p)));
}

}  // namespace
