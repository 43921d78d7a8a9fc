// The handler cache: matching, use order, reuse of the last entry, reference
// uses, purges, and code that moves.
#include "hcache_fixture.h"

using namespace hcachetest;

namespace {

// Checks the handler cache from outside, by inserting and looking up search records and reading
// entries back by use position. Reference uses go to fake counters, so a test can tell which
// objects an entry holds and when it lets them go. Searches share one key and type unless a test
// changes them, which leaves name and target to tell entries apart. Later tests make hand-built
// scripts stale, with a running frame beside them, and see that an entry finds its code again
// instead of using the old pointer. The last one feeds damaged blocks to the record finder.
class HCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ql::store::hcache::reset();
    // Turned on again here so that a test which stopped while the cache was off cannot affect the
    // next.
    ql::store::hcache::setEnabled(true);
    g_uses.clear();
    g_scripts.clear();
    old_ = ql::store::hcache::setReferenceOps({addUse, dropUse, sameField, scriptOf});
  }
  void TearDown() override {
    // Runs while the fakes are still installed, so any uses the reset gives back reach the
    // counters and not the earlier operations.
    ql::store::hcache::reset();
    ql::store::hcache::setReferenceOps(old_);
    for (auto& [r, h] : g_scripts) GlobalFree(h);
  }
  static HCACHESEARCH search(const char* name, DWORD target = kButton, BYTE type = 1, WORD key = 0x77) {
    HCACHESEARCH s;
    s.lpszName = name;
    s.wKey = key;
    s.bType = type;
    s.dwTarget = target;
    return s;
  }
  // Inserts a found handler of `name` for `target`, found in kPage.
  static void insertFound(const char* name, DWORD target = kButton, const BYTE* code = nullptr, WORD key = 0x77) {
    HCACHESEARCH s = search(name, target, 1, key);
    s.dwFoundIn = kPage;
    // Without a code pointer the name's own address stands in; the tests only compare or store the
    // pointer and never run it.
    s.lpCode = code ? code : reinterpret_cast<const BYTE*>(name);
    s.wHandler = 0;
    s.fExtra = 5;
    ASSERT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
  }
  static std::vector<std::string> order() {
    std::vector<std::string> names;
    ql::store::hcache::EntryView v;
    for (WORD i = 0; ql::store::hcache::entryAt(i, &v); ++i) names.push_back(v.name);
    return names;
  }
  ql::store::hcache::ReferenceOps old_{};
};

TEST_F(HCacheTest, AFoundHandlerComesBackWithItsObjectCodeAndUses) {
  BYTE code[4] = {};
  insertFound("mouseUp", kButton, code);
  // An entry with code holds two uses, one for the object the handler was found in and one for the
  // target.
  EXPECT_EQ(g_uses[kPage], 1);
  EXPECT_EQ(g_uses[kButton], 1);
  HCACHESEARCH s = search("MOUSEUP");
  ASSERT_TRUE(HCACHELOOKUP(&s));
  EXPECT_EQ(s.dwFoundIn, kPage);
  EXPECT_EQ(s.lpCode, code);
  EXPECT_EQ(s.fExtra, 5);
  EXPECT_EQ(HCACHEMETRICS(1), 1u);
  EXPECT_EQ(HCACHEMETRICS(3), 1u);
  EXPECT_EQ(HCACHEMETRICS(6), 1u);
  EXPECT_EQ(HCACHEMETRICS(8), 0u);
}

TEST_F(HCacheTest, AnEntryMatchesOnlyItsKeyTypeNameAndTarget) {
  insertFound("mouseUp", kButton);
  {
    HCACHESEARCH bound = search("idle", 0);
    bound.fBound = TRUE;
    bound.dwObjectId = 0x00020004;
    bound.dwFoundIn = kBook;
    bound.lpCode = reinterpret_cast<const BYTE*>("x");
    ASSERT_TRUE(HCACHEINSERT(&bound, HCACHE_CODE));
  }
  insertFound("openPage", 0);
  struct Row {
    const char* what;
    HCACHESEARCH s;
    bool hit;
  };
  auto bound = [](DWORD id) {
    HCACHESEARCH s = search("idle", 0);
    s.fBound = TRUE;
    s.dwObjectId = id;
    return s;
  };
  // The low word 0x0030 agrees with the button's reference, and the target type 22 makes the
  // search compare as a record field. The same target without that type has to miss.
  HCACHESEARCH field = search("mouseUp", 0x70990030);
  field.wTargetType = 22;
  const Row rows[] = {
      {"same", search("mouseUp"), true},
      {"name in another case", search("MouseUP"), true},
      {"other key", search("mouseUp", kButton, 1, 0x78), false},
      {"other type", search("mouseUp", kButton, 2), false},
      {"other name, same key", search("mouseDown"), false},
      {"other target", search("mouseUp", kOther), false},
      {"no target", search("mouseUp", 0), false},
      {"record field through its page", field, true},
      {"same target, not a record field", search("mouseUp", 0x70990030), false},
      {"bound to the same object", bound(0x00020004), true},
      {"bound to another object", bound(0x00020006), false},
      {"unbound search of a bound entry", search("idle", 0), false},
      {"no target matches no target", search("openPage", 0), true},
      {"a target does not match no target", search("openPage", kButton), false},
  };
  for (const Row& r : rows) {
    HCACHESEARCH s = r.s;
    EXPECT_EQ(HCACHELOOKUP(&s) != 0, r.hit) << r.what;
  }
}

TEST_F(HCacheTest, NoHandlerEntriesHitWithoutCodeAndHoldNoUses) {
  HCACHESEARCH s = search("keyDown");
  s.dwFoundIn = kPage;  // ignored for kind 1
  ASSERT_TRUE(HCACHEINSERT(&s, HCACHE_NOHANDLER));
  EXPECT_EQ(g_uses[kPage], 0);
  // The found-in object gets no use, but the target still does, since a match depends on it.
  EXPECT_EQ(g_uses[kButton], 1);
  HCACHESEARCH q = search("keyDown");
  // A leftover pointer in the search must be cleared by the hit, or a caller would take it for
  // code.
  q.lpCode = reinterpret_cast<const BYTE*>("stale");
  ASSERT_TRUE(HCACHELOOKUP(&q));
  EXPECT_EQ(q.lpCode, nullptr);
  EXPECT_EQ(q.dwFoundIn, CDBREF_NULL);
  EXPECT_EQ(HCACHEMETRICS(2), 1u);
  EXPECT_EQ(HCACHEMETRICS(4), 1u);
  EXPECT_EQ(HCACHEMETRICS(1), 0u);
}

TEST_F(HCacheTest, AHitMovesOnePlaceForward) {
  insertFound("a");
  insertFound("b");
  insertFound("c");
  HCACHESEARCH s = search("c");
  ASSERT_TRUE(HCACHELOOKUP(&s));
  // From a, b, c the hit on c swaps it with b only. The second hit brings it to the front, and the
  // third finds it there and moves nothing.
  EXPECT_EQ(order(), (std::vector<std::string>{"a", "c", "b"}));
  ASSERT_TRUE(HCACHELOOKUP(&s));
  ASSERT_TRUE(HCACHELOOKUP(&s));
  EXPECT_EQ(order(), (std::vector<std::string>{"c", "a", "b"}));
}

TEST_F(HCacheTest, TheHundredAndFirstInsertReusesTheLastEntryAndDropsItsUses) {
  std::vector<std::string> names;
  // All names are made before the first insert because the inserts use their addresses as code,
  // and a growing vector moves its strings.
  for (int i = 0; i < HCACHE_MAX; ++i) names.push_back(std::string(1, 'h').append(std::to_string(i)));
  // Only the last entry targets the other object, so its removal shows up in a count of its own.
  for (int i = 0; i < HCACHE_MAX; ++i) insertFound(names[i].c_str(), i == HCACHE_MAX - 1 ? kOther : kButton);
  EXPECT_EQ(g_uses[kOther], 1);
  EXPECT_EQ(g_uses[kPage], HCACHE_MAX);
  HCACHESEARCH s = search("late", kBook);
  s.dwFoundIn = kBook;
  s.lpCode = reinterpret_cast<const BYTE*>("y");
  ASSERT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
  EXPECT_EQ(ql::store::hcache::count(), HCACHE_MAX);
  EXPECT_EQ(g_uses[kOther], 0);
  EXPECT_EQ(g_uses[kPage], HCACHE_MAX - 1);
  EXPECT_EQ(g_uses[kBook], 2);
  auto o = order();
  EXPECT_EQ(o.back(), "late");
  EXPECT_EQ(o[HCACHE_MAX - 2], names[HCACHE_MAX - 2]);
  HCACHESEARCH gone = search(names.back().c_str(), kOther);
  EXPECT_FALSE(HCACHELOOKUP(&gone));
}

TEST_F(HCacheTest, APurgeDropsEveryUseAndGivesTheNameRoomBack) {
  // Long names fill the cache's name heap after a few inserts.
  std::string longName(600, 'n');
  int stored = 0;
  for (int i = 0; i < 10; ++i) {
    // A new first letter makes each name different, so every insert needs name room of its own.
    longName[0] = static_cast<char>('a' + i);
    HCACHESEARCH s = search(longName.c_str());
    s.dwFoundIn = kPage;
    s.lpCode = reinterpret_cast<const BYTE*>("z");
    if (!HCACHEINSERT(&s, HCACHE_CODE)) break;
    ++stored;
  }
  EXPECT_GE(stored, 2);
  EXPECT_LT(stored, 10) << "names do not live in the cache's own heap";
  EXPECT_EQ(g_uses[kPage], stored);
  DWORD purges = HCACHEMETRICS(5);
  HCACHEPURGE();
  EXPECT_EQ(HCACHEMETRICS(5), purges + 1);
  EXPECT_EQ(ql::store::hcache::count(), 0);
  EXPECT_EQ(g_uses[kPage], 0);
  EXPECT_EQ(g_uses[kButton], 0);
  HCACHESEARCH s = search(longName.c_str());
  s.dwFoundIn = kPage;
  s.lpCode = reinterpret_cast<const BYTE*>("z");
  EXPECT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
}

TEST_F(HCacheTest, WhileDisabledLookupsMissAndInsertsStoreNothing) {
  ql::store::hcache::setEnabled(false);
  HCACHESEARCH s = search("x");
  s.dwFoundIn = kPage;
  // While disabled, an insert reports success although nothing is stored, so its result does not
  // prove that an entry exists.
  EXPECT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
  EXPECT_EQ(ql::store::hcache::count(), 0);
  EXPECT_EQ(g_uses[kPage], 0);
  ql::store::hcache::setEnabled(true);
  insertFound("x");
  ql::store::hcache::setEnabled(false);
  HCACHESEARCH q = search("x");
  EXPECT_FALSE(HCACHELOOKUP(&q));
  ql::store::hcache::setEnabled(true);
  EXPECT_TRUE(HCACHELOOKUP(&q));
}

TEST_F(HCacheTest, AStaleScriptMakesItsEntriesLocateTheirCodeAgain) {
  HGLOBAL oldScript = makeScript({"mouseUp", "mouseDown"});
  HCACHESEARCH s = search("mouseDown");
  s.dwFoundIn = kPage;
  s.lpCode = codeOf(oldScript, 1);
  s.wHandler = 1;
  ASSERT_TRUE(HCACHEINSERT(&s, HCACHE_CODE));
  BYTE elsewhere[4] = {};
  insertFound("other", kButton, elsewhere);

  // A frame runs handler 1 of the old script.
  g_heapCalls.clear();
  HEAP* heap = HEAPREGISTER(heapClient);
  ASSERT_TRUE(HEAPCREATEFRAME(heap, reinterpret_cast<uintptr_t>(codeOf(oldScript, 1))));
  HCACHESTALESCRIPT(oldScript, kPage);
  ASSERT_EQ(g_heapCalls.size(), 1u);
  EXPECT_EQ(g_heapCalls[0].first, 1u);
  EXPECT_EQ(g_heapCalls[0].second, 0u) << "frames copy their code: there is no new place";
  HEAPRELEASEFRAME(heap);
  HEAPDEREGISTER(heap);

  EXPECT_EQ(kindAt(0), HCACHE_RELOCATE);
  EXPECT_EQ(kindAt(1), HCACHE_CODE);

  // Without a loaded script the entry misses; with one its code is found again.
  HCACHESEARCH q = search("mouseDown");
  // No script is registered for the page yet, so there is nothing to find code in. The entry stays
  // and can hit later.
  EXPECT_FALSE(HCACHELOOKUP(&q));
  HGLOBAL newScript = makeScript({"mouseUp", "mouseDown"});
  g_scripts[kPage] = newScript;
  ASSERT_TRUE(HCACHELOOKUP(&q));
  EXPECT_EQ(q.lpCode, codeOf(newScript, 1));
  EXPECT_EQ(kindAt(0), HCACHE_CODE);
  // The old script was never put in the script map, so the teardown would not free it; the new one
  // is there.
  GlobalFree(oldScript);
}

TEST_F(HCacheTest, AStaleBlockTurnsOnlyEntriesInsideItAndSavesItsFrames) {
  HGLOBAL script = makeScript({"a"});
  const BYTE* code = codeOf(script, 0);
  insertFound("in", kButton, code);
  BYTE outside[4] = {};
  insertFound("out", kButton, outside);
  g_heapCalls.clear();
  HEAP* heap = HEAPREGISTER(heapClient);
  ASSERT_TRUE(HEAPCREATEFRAME(heap, reinterpret_cast<uintptr_t>(code)));
  HCACHESTALEBLOCK(script);
  EXPECT_EQ(g_heapCalls.size(), 1u);
  HEAPRELEASEFRAME(heap);
  HEAPDEREGISTER(heap);
  // Entries are told apart by address alone: the first code pointer lies inside the block, the
  // second is a local array.
  EXPECT_EQ(kindAt(0), HCACHE_RELOCATE);
  EXPECT_EQ(kindAt(1), HCACHE_CODE);
  GlobalFree(script);
}

TEST_F(HCacheTest, HandlerRecordsOutsideTheirBlockAreNotFound) {
  HGLOBAL script = makeScript({"one", "two"});
  auto* b = static_cast<BYTE*>(GlobalLock(script));
  DWORD size = GlobalSize(script);
  EXPECT_EQ(ql::store::hcache::handlerCount(b, size), 2);
  ASSERT_NE(ql::store::hcache::handlerRecord(b, size, 1), nullptr);
  // The 40 bytes of the record plus three letters and their end byte make 44.
  EXPECT_EQ(ql::store::hcache::handlerRecordLength(b, size, ql::store::hcache::handlerRecord(b, size, 1)), 44u);
  std::vector<BYTE> copy(b, b + size);
  GlobalUnlock(script);
  GlobalFree(script);

  struct Row {
    const char* what;
    size_t at;
    WORD value;
    WORD handler;
  };
  // Each row overwrites one word of the header or index. With two names the index starts at 16
  // with its count, the first offset stands at 20, and the code base is 26.
  const Row rows[] = {
      {"older format", 0, 0x0220, 0},
      {"damaged format", 0, 0x0222, 0},
      {"index past the end", 6, 0xFFF0, 0},
      {"offset past the end", 20, 0xFFF0, 0},
      {"base past the end", 8, 0xFFF0, 0},
      {"number past the count", 16, 1, 1},
  };
  for (const Row& r : rows) {
    std::vector<BYTE> bad = copy;
    ql::store16(bad.data() + r.at, r.value);
    EXPECT_EQ(ql::store::hcache::handlerRecord(bad.data(), static_cast<DWORD>(bad.size()), r.handler), nullptr) << r.what;
  }
  // A count larger than the block holds stops at the entries it has room for.
  std::vector<BYTE> big = copy;
  ql::store16(big.data() + 16, 0xFFFF);
  EXPECT_LT(ql::store::hcache::handlerCount(big.data(), static_cast<DWORD>(big.size())), 0x4000);
  // A name that does not end inside the block has no length.
  std::vector<BYTE> cut(copy.begin(), copy.end() - 1);
  // The missing byte is the one that ends the name "two"; the record itself is still found, and
  // only its length fails.
  const BYTE* last = ql::store::hcache::handlerRecord(cut.data(), static_cast<DWORD>(cut.size()), 1);
  ASSERT_NE(last, nullptr);
  EXPECT_EQ(ql::store::hcache::handlerRecordLength(cut.data(), static_cast<DWORD>(cut.size()), last), 0u);
}

}  // namespace
