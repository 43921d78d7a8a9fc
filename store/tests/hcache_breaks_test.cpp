// Breakpoints: the private copies, their break opcodes, running frames moved
// onto and off them, the handler cache's entries that follow, the table's
// limit, and code that moves or goes.
#include <stdexcept>

#include "hcache_fixture.h"
#include "store/status.h"

using namespace hcachetest;

namespace {

// Checks that breakpoints act on a private copy of a handler's code while the loaded script stays
// as it was. The tests set breakpoints on handlers of a hand-made script, arm or disarm them
// through one state call, and read the bytes where the newest running frame now stands. A fake
// heap client answers requests to move a frame, so the owner a frame reports shows whether it runs
// on the private copy, on the loaded code, or on bytes it saved for itself. Fake reference counts
// show that entries give back what they took.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throwingFatal(const std::string& text, const char*, int) { throw Fatal(text); }

// A client whose frames follow their code: a frame moved to a new place
// owns that place + 29; a frame told to copy owns kCopied.
constexpr uintptr_t kCopied = 0xC0DE;
std::vector<std::pair<UINT, uintptr_t>> g_calls;
// A move request carries the start of a handler record, and the answer is the new owner: the
// record's first code byte. That lets the tests index the code straight from the owner. Other
// codes are only logged and answered with 0.
uintptr_t followingClient(UINT code, uintptr_t v1, uintptr_t v2) {
  (void)v1;
  g_calls.push_back({code, v2});
  if (code != 1) return 0;
  return v2 ? v2 + CSHANDLER_CODE : kCopied;
}

// The address of the use map serves as the book. References with top byte 0x70 belong to it, so
// 0x70000030 is inside and 0x6C050020 outside.
bool g_inBookAnswer(DWORD ref, void* book) { return book == &g_uses && (ref >> 24) == 0x70; }

class Breaks : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::store::hcache::reset();
    g_uses.clear();
    g_scripts.clear();
    g_calls.clear();
    old_ = ql::store::hcache::setReferenceOps({addUse, dropUse, sameField, scriptOf});
    oldFatal_ = ql::store::setFatalHook(throwingFatal);
    script_ = makeScript({"mouseUp", "mouseDown", "idle"}, 0x40);
    g_scripts[kButton] = script_;
    heap_ = HEAPREGISTER(followingClient);
  }
  void TearDown() override {
    while (frames_--) HEAPRELEASEFRAME(heap_);
    // The frames are released before their heap goes, and the scripts are freed only at the end
    // because cache entries and frames hold pointers into them.
    HEAPDEREGISTER(heap_);
    ql::store::hcache::reset();
    ql::store::hcache::setReferenceOps(old_);
    ql::store::setFatalHook(oldFatal_);
    for (auto& [r, h] : g_scripts) GlobalFree(h);
  }
  // A frame running handler k of the loaded script.
  void runFrame(WORD k) {
    ASSERT_TRUE(HEAPCREATEFRAME(heap_, reinterpret_cast<uintptr_t>(codeOf(script_, k))));
    ++frames_;
  }
  // Frames number from 1, so the count is also the number of the newest frame; starting another
  // frame changes what the code reader below looks at.
  uintptr_t frameOwner() const { return HEAPGETHANDLER(heap_, frames_); }
  const BYTE* copyCode() const { return reinterpret_cast<const BYTE*>(frameOwner()); }
  static WORD key(WORD k) { return static_cast<WORD>(0x100 + k); }

  ql::store::hcache::ReferenceOps old_{};
  ql::store::FatalHook oldFatal_ = nullptr;
  HGLOBAL script_ = 0;
  HEAP* heap_ = nullptr;
  int frames_ = 0;
};

TEST_F(Breaks, HandlersWithoutBreakpointsReadTheirOwnCodeAndUnknownOnesTheBreakOpcode) {
  EXPECT_EQ(CDBGETBREAKOPCODE(kButton, key(1), 0) & 0xFF, 0x40);
  EXPECT_EQ(CDBGETBREAKOPCODE(kButton, key(1), 3) & 0xFF, 0x43);
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(1)), 0);
  // The record for mouseDown is 40 bytes plus a 10-byte name, so offset 200 lies well beyond its
  // 50 bytes.
  const struct {
    const char* what;
    DWORD ref;
    WORD key, offset;
  } unknown[] = {
      {"object without a script", kOther, key(1), 0},
      {"key not in the index", kButton, 0x999, 0},
      {"offset past the record", kButton, key(1), 200},
  };
  for (const auto& u : unknown) EXPECT_EQ(CDBGETBREAKOPCODE(u.ref, u.key, u.offset) & 0xFF, 0x1A) << u.what;
  EXPECT_FALSE(CDBSETHANDLERBREAKS(kOther, key(1), 1, std::vector<WORD>{2}.data()));
  EXPECT_FALSE(CDBSETHANDLERBREAKS(kButton, 0x999, 1, std::vector<WORD>{2}.data()));
  // Count 0 for a handler without an entry succeeds and changes nothing.
  EXPECT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 0, nullptr));
  EXPECT_EQ(ql::store::hcache::breakCount(), 0);
  EXPECT_EQ(g_uses[kButton], 0);
}

TEST_F(Breaks, TheCopyCarriesBreakOpcodesOnlyWhileArmed) {
  runFrame(1);
  const WORD offsets[] = {2, 5};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 2, offsets));
  // Uses count handlers, not offsets: two breakpoints in one handler take one use.
  EXPECT_EQ(g_uses[kButton], 1);
  WORD got[4] = {};
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(1)), 2);
  EXPECT_EQ(CDBGETHANDLERBREAKS(kButton, key(1), got), 2);
  EXPECT_EQ(got[0], 2);
  EXPECT_EQ(got[1], 5);
  // The running frame now runs on the copy.
  const BYTE* live = codeOf(script_, 1);
  ASSERT_NE(copyCode(), live);
  // Rules out the copied marker before the next line reads through the owner, because 0xC0DE is
  // not an address of code.
  ASSERT_NE(frameOwner(), kCopied);
  EXPECT_EQ(copyCode()[2], 0x42) << "not armed yet";

  EXPECT_EQ(CDBBREAKPOINTSTATE(1), 1);
  // Bytes 29 to 39 of the record are code, which gives 11 to compare; offset 2 would read 0x42
  // without its breakpoint.
  for (WORD i = 0; i < 11; ++i) {
    BYTE want = (i == 2 || i == 5) ? 0x1A : static_cast<BYTE>(0x40 + i);
    EXPECT_EQ(copyCode()[i], want) << i;
    EXPECT_EQ(live[i], 0x40 + i) << "the loaded script is never written";
  }
  EXPECT_EQ(CDBGETBREAKOPCODE(kButton, key(1), 2) & 0xFF, 0x42) << "the byte under the breakpoint";

  // Replacing the breakpoints rebuilds the copy.
  const WORD moved[] = {7};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 1, moved));
  EXPECT_EQ(copyCode()[2], 0x42);
  EXPECT_EQ(copyCode()[7], 0x1A);

  // Disarming puts the byte 0x47 back in the copy, but the entry stays in the table for the next
  // arming.
  EXPECT_EQ(CDBBREAKPOINTSTATE(2), 0);
  EXPECT_EQ(copyCode()[7], 0x47);
  EXPECT_EQ(ql::store::hcache::breakCount(), 1);

  // Setting breakpoints while armed writes them at once.
  EXPECT_EQ(CDBBREAKPOINTSTATE(1), 1);
  runFrame(2);
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(2), 1, moved));
  EXPECT_EQ(copyCode()[7], 0x1A);
}

TEST_F(Breaks, RemovingBreakpointsPutsRunningFramesBackOnTheirCode) {
  runFrame(0);
  const WORD offsets[] = {1};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(0), 1, offsets));
  ASSERT_NE(copyCode(), codeOf(script_, 0));
  EXPECT_TRUE(CDBSETHANDLERBREAKS(kButton, key(0), 0, nullptr));
  // The loaded script is still there, so the frame is told its new place and does not need to save
  // a copy.
  EXPECT_EQ(copyCode(), codeOf(script_, 0));
  EXPECT_EQ(ql::store::hcache::breakCount(), 0);
  EXPECT_EQ(g_uses[kButton], 0);
}

TEST_F(Breaks, OffsetsOutsideTheHandlerAreRefused) {
  const WORD bad[] = {1, 300};
  EXPECT_FALSE(CDBSETHANDLERBREAKS(kButton, key(0), 2, bad));
  EXPECT_EQ(ql::store::hcache::breakCount(), 0);
  const WORD good[] = {1};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(0), 1, good));
  // A list is taken whole or not at all: offset 1 fits, 300 does not, and the single earlier
  // breakpoint survives.
  EXPECT_FALSE(CDBSETHANDLERBREAKS(kButton, key(0), 2, bad));
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(0)), 1);
}

TEST_F(Breaks, CacheEntriesRunFromTheCopyWhileItLasts) {
  HCACHESEARCH s;
  s.lpszName = "mouseDown";
  s.wKey = 9;
  s.bType = 1;
  s.dwFoundIn = kButton;
  s.lpCode = codeOf(script_, 1);
  s.wHandler = 1;
  ASSERT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
  const WORD offsets[] = {3};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 1, offsets));
  ASSERT_EQ(CDBBREAKPOINTSTATE(1), 1);
  HCACHESEARCH q;
  q.lpszName = "mouseDown";
  q.wKey = 9;
  q.bType = 1;
  ASSERT_TRUE(HCACHELOOKUP(&q));
  ASSERT_NE(q.lpCode, codeOf(script_, 1));
  EXPECT_EQ(q.lpCode[3], 0x1A);
  EXPECT_EQ(q.wHandler, 1);
  // An entry inserted while the breakpoints stand runs from the copy too.
  HCACHESEARCH t = s;
  t.lpszName = "mouseDown";
  t.bType = 2;
  ASSERT_TRUE(HCACHEINSERT(&t, HCACHE_CODE));
  // The second entry stands behind the first, so position 1 is the one inserted under breakpoints.
  EXPECT_EQ(kindAt(1), HCACHE_BREAKCOPY);
  // Without breakpoints the entries find the loaded code again.
  CDBCLEAROBJECTBREAKS(kButton);
  // Clearing leaves the entry without a usable pointer; the next lookup finds the code again from
  // the handler number and the object's script.
  EXPECT_EQ(kindAt(0), HCACHE_RELOCATE);
  ASSERT_TRUE(HCACHELOOKUP(&q));
  EXPECT_EQ(q.lpCode, codeOf(script_, 1));
}

TEST_F(Breaks, TheTableHoldsAHundredHandlersAndReusesFreedEntries) {
  std::vector<std::string> names;
  // Makes one more name than the table holds, so handler BREAKS_MAX exists in the script and can
  // be refused only for lack of room.
  for (int i = 0; i <= BREAKS_MAX; ++i) names.push_back(std::string(1, 'h').append(std::to_string(i)));
  HGLOBAL big = makeScript(names);
  g_scripts[kOther] = big;
  const WORD one[] = {0};
  for (WORD k = 0; k < BREAKS_MAX; ++k) ASSERT_TRUE(CDBSETHANDLERBREAKS(kOther, key(k), 1, one)) << k;
  EXPECT_FALSE(CDBSETHANDLERBREAKS(kOther, key(BREAKS_MAX), 1, one));
  EXPECT_EQ(g_uses[kOther], BREAKS_MAX);
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kOther, key(40), 0, nullptr));
  EXPECT_TRUE(CDBSETHANDLERBREAKS(kOther, key(BREAKS_MAX), 1, one));
  EXPECT_EQ(ql::store::hcache::breakCount(), BREAKS_MAX);
  // Removing the last entries shrinks the table past freed ones.
  EXPECT_EQ(CDBBREAKPOINTSTATE(0), 0);
  EXPECT_EQ(ql::store::hcache::breakCount(), 0);
  EXPECT_EQ(g_uses[kOther], 0);
}

TEST_F(Breaks, AnUnknownStateOperationIsAFatalError) {
  EXPECT_THROW(CDBBREAKPOINTSTATE(3), Fatal);
}

TEST_F(Breaks, AStaleScriptDropsTheObjectsBreakpoints) {
  const WORD offsets[] = {1};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(0), 1, offsets));
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(2), 1, offsets));
  HCACHESTALESCRIPT(script_, kButton);
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(0)), 0);
  EXPECT_EQ(ql::store::hcache::breakCount(), 0);
  EXPECT_EQ(g_uses[kButton], 0);
}

TEST_F(Breaks, WhenTheLiveBlockGoesTheCopyKeepsItsBytes) {
  runFrame(1);
  const WORD offsets[] = {4};
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 1, offsets));
  HCACHESTALEBLOCK(script_);
  // The loaded script is gone; its bytes are overwritten to be sure.
  auto* b = static_cast<BYTE*>(GlobalLock(script_));
  // The block is still allocated, so it can be written; the 16 header bytes stay, while the index
  // and code turn to 0xEE. The 0x44 read next can then come only from bytes the breakpoint entry
  // kept.
  std::memset(b + 16, 0xEE, GlobalSize(script_) - 16);
  GlobalUnlock(script_);
  EXPECT_EQ(CDBGETBREAKOPCODE(kButton, key(1), 4) & 0xFF, 0x44);
  EXPECT_EQ(CDBBREAKPOINTSTATE(1), 1);
  EXPECT_EQ(copyCode()[4], 0x1A);
  EXPECT_EQ(copyCode()[5], 0x45);
  EXPECT_EQ(CDBBREAKPOINTSTATE(2), 0);
  EXPECT_EQ(copyCode()[4], 0x44);
  // Removing the entry leaves the frame a copy of its own.
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(1), 0, nullptr));
  // There is no loaded code to return to, so the move request carries 0 and the client answers
  // with the copied marker.
  EXPECT_EQ(frameOwner(), kCopied);
}

TEST_F(Breaks, ObjectsAndBooksThatGoTakeTheirBreakpointsAndTellTheHeaps) {
  const WORD offsets[] = {1};
  g_scripts[kPage] = makeScript({"openPage"});
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kButton, key(0), 1, offsets));
  ASSERT_TRUE(CDBSETHANDLERBREAKS(kPage, key(0), 1, offsets));
  g_calls.clear();
  BREAKSDROPOBJECT(kPage);
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kPage, key(0)), 0);
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(0)), 1);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.back().first, 3u);

  ASSERT_TRUE(CDBSETHANDLERBREAKS(kPage, key(0), 1, offsets));
  auto old = ql::store::hcache::setInBook(g_inBookAnswer);
  DWORD purges = HCACHEMETRICS(5);
  g_calls.clear();
  BREAKSDROPBOOK(&g_uses);
  ql::store::hcache::setInBook(old);
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kButton, key(0)), 0) << "an object of the book";
  EXPECT_EQ(CDBGETHANDLERBREAKCOUNT(kPage, key(0)), 1) << "not of the book";
  EXPECT_EQ(HCACHEMETRICS(5), purges + 1);
  bool toldBook = false;
  // Looks for code 4 anywhere in the log, since the order among the calls is not part of the
  // check.
  for (auto& c : g_calls) toldBook |= c.first == 4;
  EXPECT_TRUE(toldBook);
}

}  // namespace
