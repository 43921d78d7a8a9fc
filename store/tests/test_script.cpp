// Object scripts: the handler lookup in a block, the search up the object
// hierarchy and through further targets, the handler cache around it, and
// storing, sharing, copying, listing and freeing scripts.
#include <gtest/gtest.h>

#include "store/booklist.h"
#include "store/layer.h"
#include "store/resmgr.h"
#include "store/tests/script_fixture.h"

namespace {

using namespace scripttest;

// Four handlers cover each way an entry can be passed over. A search for "mouseUp" of kind 0 skips
// index 0 (same hash, other name) and index 1 (other kind) and stops at index 2, so letter case
// does not count and the first of two equal entries wins over index 3.
TEST(ScriptBlock, HandlerLookupByHashKindAndName) {
  // "mouseup" and "other" share a hash: the name decides.
  WORD shared = hashOf("mouseUp", 0);
  std::vector<BYTE> b = makeBlock({{0, "other", shared}, {4, "mouseup"}, {0, "MOUSEUP"}, {0, "mouseup"}});
  struct Case {
    const char* name;
    BYTE kind;
    bool found;
    WORD handler;
  } cases[] = {{"mouseUp", 0, true, 2}, {"mouseup", 4, true, 1}, {"other", 8, false, 0}, {"nothere", 0, false, 0}};
  for (const Case& c : cases) {
    PLMSGREC r = message(c.name, 0, 1, c.kind);
    EXPECT_EQ(CDBFINDHANDLER(b.data(), b.size(), &r) != 0, c.found) << c.name;
    if (!c.found) continue;
    EXPECT_EQ(r.wHandler, c.handler) << c.name;
    EXPECT_EQ(r.lpCode[0], 0x11);
    // The block's code carries the handler's own index at byte 2, so this ties lpCode to the same
    // entry that wHandler reports.
    EXPECT_EQ(r.lpCode[2], c.handler) << "the code begins 29 bytes into the handler";
  }
}

TEST(ScriptBlock, DamagedBlocksFindNothing) {
  std::vector<BYTE> good = makeBlock({{0, "go"}});
  PLMSGREC r = message("go", 0);
  // The untouched block must be searchable first; otherwise the refusals below would prove
  // nothing.
  ASSERT_TRUE(CDBFINDHANDLER(good.data(), good.size(), &r));
  // Each call changes a fresh copy of the good block and searches with a fresh record, so one kind
  // of damage is tested at a time and nothing carries over to the next.
  auto damaged = [&](auto change) {
    std::vector<BYTE> b = good;
    change(b);
    PLMSGREC m = message("go", 0);
    return CDBFINDHANDLER(b.data(), b.size(), &m) != 0;
  };
  EXPECT_FALSE(damaged([](std::vector<BYTE>& b) { ql::store16(b.data() + 16, 500); })) << "count past the end";
  EXPECT_FALSE(damaged([](std::vector<BYTE>& b) { ql::store16(b.data() + 6, 0xFFF0); })) << "index past the end";
  EXPECT_FALSE(damaged([](std::vector<BYTE>& b) { ql::store16(b.data() + 20, 0x7000); })) << "handler past the end";
  // The name is the last thing in the block, so dropping one byte takes away its terminator; the
  // lookup has to stop at the given size instead of reading on.
  EXPECT_FALSE(damaged([](std::vector<BYTE>& b) { b.resize(b.size() - 1); })) << "name without its zero";
  EXPECT_FALSE(damaged([](std::vector<BYTE>& b) { b.resize(12); })) << "shorter than the header";
  EXPECT_FALSE(CDBFINDHANDLER(nullptr, 0, &r));
}

TEST_F(ScriptTest, ButtonThenPageThenBackgroundThenBook) {
  BYTE* button = addGraphic(11, 7);
  give(button, {{0, "mouseUp"}});
  // The page handles mouseUp too, so the first case also shows that the nearest object wins: the
  // search must stop at the button (kind 11) and not reach the page.
  give(page(), {{0, "mouseUp"}, {0, "openPage"}});
  give(bkgnd(), {{0, "openBackground"}});
  give(book(), {{0, "openBook"}});
  DWORD ref = graphicRef(11, 7);
  struct Case {
    const char* name;
    WORD kind;
  } cases[] = {{"mouseUp", 11}, {"openPage", FOUND_PAGE}, {"openBackground", FOUND_BKGND}, {"openBook", FOUND_BOOK}};
  for (const Case& c : cases) {
    PLMSGREC r = message(c.name, ref, 0);
    CDBSTATUS st = 0;
    // Mode 0 looks at the target alone; mode 1 climbs.
    BOOL alone = CDBSCRIPTSEARCH(&st, 0, &r);
    // The button's own script holds just mouseUp, so in mode 0 the other three names must miss
    // although objects further up handle them.
    EXPECT_EQ(alone != 0, c.kind == 11) << c.name;
    // The found-at reference is a counted use that the caller releases. It has to go before r is
    // overwritten by the next message, or its value would be lost.
    if (r.dwFoundRef) CDBDEREFVALUE(r.dwFoundRef);
    r = message(c.name, ref, 1);
    ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << c.name << " status " << int(st);
    EXPECT_EQ(r.wFoundKind, c.kind) << c.name;
    EXPECT_FALSE(r.fFromList);
  }
  PLMSGREC r = message("mouseUp", ref, 1);
  CDBSTATUS st = 0;
  // The loop already ran this same search in mode 1. Emptying the cache makes it walk the objects
  // again, so the id and owner fields checked below come from the walk.
  ql::store::hcache::reset();
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r));
  EXPECT_EQ(r.dwFoundId, 7u);
  EXPECT_TRUE(r.fOwnerIsPage);
  // For a graphic the result names its owner as well: fOwnerIsPage says which sort of owner it is,
  // and idFoundOwner equals the object id of the page's layer.
  EXPECT_EQ(r.idFoundOwner, ql::store::layerOf(LOWORD(pageRef_))->idObject);
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptTest, GroupMemberClimbsThroughItsGroup) {
  BYTE* group = addGraphic(9, 1);
  // The member points to its group by the group's offset in the segment and gets no script itself,
  // so the handler can come from nowhere lower than the group.
  BYTE* member = addGraphic(11, 2, offsetIn(group));
  give(group, {{0, "mouseUp"}});
  (void)member;
  DWORD ref = graphicRef(11, 2);
  PLMSGREC r = message("mouseUp", ref);
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << int(st);
  EXPECT_EQ(r.wFoundKind, 9);
  EXPECT_EQ(r.dwFoundId, 1u);
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptTest, HotwordOfABackgroundFieldClimbsThroughTheBackground) {
  // A field on the background; its hotword (type 24) lies in the page's
  // segment and names the field by its offset in the background's segment.
  CDBSTATUS st = 0;
  // The size goes in the low word and the object type in the high word: 42 bytes of type 22, the
  // kind the first case expects back.
  auto* field = static_cast<BYTE*>(OBJNEWNEAR(&st, bkgnd(), MAKELONG(42, 22)));
  ASSERT_NE(field, nullptr);
  std::memset(field, 0, 40);
  ql::store32(field, 5);
  addGraphic(24, 6, offsetIn(field));
  give(field, {{0, "fieldMsg"}});
  give(bkgnd(), {{0, "bkgndMsg"}});
  give(book(), {{0, "bookMsg"}});
  // The counter-check: the hotword is stored with the page, yet the climb follows its field to the
  // background and on to the book, so a handler on the page must stay unfound.
  give(page(), {{0, "pageMsg"}});
  DWORD ref = graphicRef(24, 6);
  struct Case {
    const char* name;
    bool found;
    WORD kind;
  } cases[] = {{"fieldMsg", true, 22}, {"bkgndMsg", true, FOUND_BKGND}, {"bookMsg", true, FOUND_BOOK},
               {"pageMsg", false, 0}};
  for (const Case& c : cases) {
    ql::store::hcache::reset();
    PLMSGREC r = message(c.name, ref);
    EXPECT_EQ(CDBSCRIPTSEARCH(&st, 0, &r) != 0, c.found) << c.name << " status " << int(st);
    if (c.found) { EXPECT_EQ(r.wFoundKind, c.kind) << c.name; }
  }
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptTest, FurtherTargetsAfterTheHierarchy) {
  // The first book gets a script without "help", so the climb from the page has to run out before
  // the further targets are tried.
  give(book(), {{0, "other"}});
  // A second book stands for the system books: its book has the handler.
  CDBHANDLE c2 = bookClient(1);
  CDBSTATUS st = 0;
  DWORD ref2 = CDBCREATEBOOKREF(&st, c2, nullptr);
  give(book_(c2), {{0, "help"}});
  ASSERT_TRUE(CDBSELECTCLIENT(&st, client_, 1));
  // The empty reference in front must be passed over without an error and without ending the list,
  // so that ref2 behind it is still reached.
  DWORD list[] = {CDBREF_EMPTY, ref2};
  PLMSGREC r = message("help", pageRef_);
  r.cTargets = 2;
  r.lpTargets = list;
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << int(st);
  EXPECT_TRUE(r.fFromList);
  EXPECT_EQ(r.wFoundKind, FOUND_BOOK);
  EXPECT_EQ(r.dwFoundId, rec(entryOf(c2)).idBook);
  // Mode 2 never goes to the list (the cache would answer from the last search).
  ql::store::hcache::reset();
  r = message("help", pageRef_, 2);
  r.cTargets = 2;
  r.lpTargets = list;
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  // A handler that is not there is no error: the search returns FALSE and leaves the status at 0.
  // The status is what tells a miss from a failure.
  EXPECT_EQ(st, 0);
  CDBDEREFVALUE(ref2);
}

TEST_F(ScriptTest, EventMaskAndBlockVersions) {
  // Event 3's bit is clear: its handler is not looked up.
  give(page(), {{0, "idle"}}, "", ~DWORD{1 << 2});
  CDBSTATUS st = 0;
  PLMSGREC r = message("idle", pageRef_, 2, 0, 3);
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  r = message("idle", pageRef_, 2, 0, 4);
  EXPECT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r));
  r = message("idle", pageRef_, 2, 0, 0);
  EXPECT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r));

  for (WORD format : {WORD{0x220}, WORD{0x222}}) {
    CDBSCRIPTCOPY c = copyOf(makeBlock({{0, "idle"}}, ~0u, format), "text");
    ASSERT_TRUE(ql::store::setObjectScript(&st, page(), &c));
    // setObjectScript leaves the copy's memory with the caller, so it is freed here once the
    // script is stored.
    ql::store::freeScriptCopy(&c);
    r = message("idle", pageRef_, 1);
    EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
    // Both formats are refused, but with different statuses: 121 for 0x220 and 3 for 0x222. The
    // record still reports the format met, so a caller can tell which block was turned down.
    EXPECT_EQ(st, format == 0x220 ? 121 : 3);
    EXPECT_EQ(r.wBlockFormat, format);
  }
}

TEST_F(ScriptTest, TargetsThatNameNoObject) {
  CDBSTATUS st = 0;
  PLMSGREC r = message("x", CDBREF_EMPTY);
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  // The empty reference counts as a target with nothing to search, a plain miss, whereas a number
  // that is no reference at all fails with status 66.
  EXPECT_EQ(st, 0);
  r = message("x", 12345);
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  EXPECT_EQ(st, 66);
}

// The found-at reference of a search without the cache holds exactly one use:
// releasing it gives the book and the page back their counts.
TEST_F(ScriptTest, FoundReferenceHoldsOneUse) {
  give(book(), {{0, "mouseUp"}});
  give(page(), {{0, "keyDown"}});
  WORD entry = LOWORD(bookRef_);
  const CDBLAYER* l = ql::store::layerOf(LOWORD(pageRef_));
  // Both counts are taken before any search, as the baseline that each round must return to.
  WORD bookUses = ql::store::bookEntryOf(entry)->nRefs, pageUses = l->nUses;
  for (auto [name, target] : {std::pair<const char*, DWORD>{"mouseUp", bookRef_}, {"keyDown", pageRef_}}) {
    CDBSTATUS st = 0;
    PLMSGREC r = message(name, target, 0);
    ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << name;
    ASSERT_NE(r.dwFoundRef, CDBREF_NULL) << name;
    CDBDEREFVALUE(r.dwFoundRef);
    EXPECT_EQ(ql::store::bookEntryOf(entry)->nRefs, bookUses) << name;
    // Both counts are checked in both rounds, because a use of a page may also hold its book.
    EXPECT_EQ(l->nUses, pageUses) << name;
  }
}

TEST_F(ScriptTest, CacheAnswersRepeatedSearchesAndNumberedMisses) {
  give(page(), {{0, "mouseUp"}});
  CDBSTATUS st = 0;
  PLMSGREC r = message("mouseUp", pageRef_);
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r));
  // Kept to show that a cached answer hands back the same code address as the climb did.
  const BYTE* code = r.lpCode;
  DWORD hits = HCACHEMETRICS(1);
  r = message("mouseUp", pageRef_);
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r));
  EXPECT_EQ(HCACHEMETRICS(1), hits + 1);
  EXPECT_EQ(r.lpCode, code);
  // A miss of a numbered event is cached; one of a plain message is not.
  DWORD misses = HCACHEMETRICS(2);
  // The first round climbs and stores the miss, the second is answered from it, and counter 2
  // moves by one over the pair. In the plain message's loop below it does not move at all.
  for (int i = 0; i < 2; ++i) {
    r = message("idle", pageRef_, 1, 0, 5);
    EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  }
  EXPECT_EQ(HCACHEMETRICS(2), misses + 1);
  for (int i = 0; i < 2; ++i) {
    r = message("nothing", pageRef_);
    EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  }
  EXPECT_EQ(HCACHEMETRICS(2), misses + 1);
  // A new script purges the cache: the next search climbs again.
  give(page(), {{0, "other"}});
  r = message("mouseUp", pageRef_);
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
}

TEST_F(ScriptTest, OwnScriptRoundTripReplaceAndFree) {
  // The same handlers as in the script given to the page, built separately so the stored block can
  // be compared byte by byte.
  std::vector<BYTE> b = makeBlock({{0, "a"}, {4, "b"}});
  give(page(), {{0, "a"}, {4, "b"}}, "on a\nend a");
  WORD w = 0;
  BYTE k = 9;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w, &k));
  EXPECT_NE(w, 0);
  EXPECT_EQ(k, SCRIPT_OWN);
  CDBSTATUS st = 0;
  CDBSCRIPTCOPY c;
  ASSERT_TRUE(CDBGETOBJECTSCRIPT(&st, file(), page(), w, k, &c, TRUE));
  EXPECT_EQ(c.cbBlock, b.size());
  // "on a", the line feed and "end a" make 4 + 1 + 5 = 10: the text length leaves out a closing
  // zero.
  EXPECT_EQ(c.cbText, 10);
  EXPECT_EQ(c.hBlock, HGLOBAL{0}) << "lengths only";
  ASSERT_TRUE(CDBGETOBJECTSCRIPT(&st, file(), page(), w, k, &c, FALSE));
  EXPECT_EQ(std::memcmp(GlobalLock(c.hBlock), b.data(), b.size()), 0);
  GlobalUnlock(c.hBlock);
  EXPECT_EQ(std::memcmp(GlobalLock(c.hText), "on a\nend a", 10), 0);
  GlobalUnlock(c.hText);
  ql::store::freeScriptCopy(&c);
  // Replacing an own script with a smaller one reuses its near object.
  give(page(), {{0, "a"}}, "");
  WORD w2 = 0;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w2, &k));
  EXPECT_EQ(w2, w);
  // An empty copy frees the script.
  CDBSCRIPTCOPY none;
  ASSERT_TRUE(ql::store::setObjectScript(&st, page(), &none));
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w2, &k));
  EXPECT_EQ(w2, 0);
  // The object's address less its offset is the start of its segment, and adding the old script
  // word w gives the place the script had. A room of 0 there means no object is left.
  EXPECT_EQ(ql::store::objectRoom(page() - offsetIn(page()) + w), 0) << "the near object is gone";
}

TEST_F(ScriptTest, DamagedOwnScriptIsRefused) {
  give(page(), {{0, "a"}});
  WORD w = 0;
  BYTE k = 0;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w, &k));
  // An own script's word is its offset in the object's segment, and the script starts with the
  // length of its block. Writing there directly gets past the checks made when a script is stored.
  BYTE* own = page() - offsetIn(page()) + w;
  ql::store16(own, 0xFFF0);  // a block length past the near object
  CDBSTATUS st = 0;
  PLMSGREC r = message("a", pageRef_, 2);
  EXPECT_FALSE(CDBSCRIPTSEARCH(&st, 0, &r));
  EXPECT_EQ(st, 116);
  CDBSCRIPTCOPY c;
  EXPECT_FALSE(CDBGETOBJECTSCRIPT(&st, file(), page(), w, k, &c, FALSE));
  EXPECT_EQ(st, 116);
  // A script word that names no near object.
  EXPECT_FALSE(CDBGETOBJECTSCRIPT(&st, file(), page(), 3, SCRIPT_OWN, &c, FALSE));
  EXPECT_EQ(st, 116);
}

TEST_F(ScriptTest, FullSegmentMakesASharedScript) {
  CDBSTATUS st = 0;
  // Fill the page's segment.
  while (OBJNEWNEAR(&st, page(), MAKELONG(4000, 0))) {
  }
  // Status 16 shows that the loop ended for lack of room and not for another failure. With no 4000
  // bytes left in one piece, the 5000-byte text below cannot fit either.
  ASSERT_EQ(st, 16);
  std::vector<BYTE> b = makeBlock({{0, "mouseUp"}});
  std::string text(5000, 'x');
  CDBSCRIPTCOPY c = copyOf(b, text);
  ASSERT_TRUE(ql::store::setObjectScript(&st, page(), &c)) << int(st);
  ql::store::freeScriptCopy(&c);
  WORD w = 0;
  BYTE k = 0;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w, &k));
  EXPECT_EQ(k, SCRIPT_SHARED);
  // A shared script's word is the resource id plus one, which keeps 0 free to mean "no script";
  // hence the w - 1 in each resource call.
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_SCRIPT, static_cast<WORD>(w - 1), entryOf(client_)), 1u);
  // Found through the resource, read back whole.
  PLMSGREC r = message("mouseUp", pageRef_);
  ASSERT_TRUE(CDBSCRIPTSEARCH(&st, 0, &r)) << int(st);
  ASSERT_TRUE(CDBGETOBJECTSCRIPT(&st, file(), page(), w, k, &c, FALSE));
  EXPECT_EQ(c.cbBlock, b.size());
  ASSERT_EQ(c.cbText, text.size());
  EXPECT_EQ(std::memcmp(GlobalLock(c.hText), text.data(), text.size()), 0);
  GlobalUnlock(c.hText);
  ql::store::freeScriptCopy(&c);
  // Shared with the background: one more use of each resource.
  DWORD nw = CDBCOPYOBJECTSCRIPT(&st, bkgnd(), file(), w, k, TRUE);
  EXPECT_EQ(nw, MAKELONG(w, SCRIPT_SHARED));
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_SCRIPT, static_cast<WORD>(w - 1), entryOf(client_)), 2u);
  // Freed by both: the resources go.
  CDBFREEOBJECTSCRIPT(bkgnd(), w, k);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_SCRIPT, static_cast<WORD>(w - 1), entryOf(client_)), 1u);
  CDBFREEOBJECTSCRIPT(page(), w, k);
  // Called for its status alone: asking for the count of a deleted resource has to fail.
  RESMGRGETREFCNT(&st, RES_SCRIPT, static_cast<WORD>(w - 1), entryOf(client_));
  EXPECT_NE(st, 0) << "the kind-9 resource was deleted at its last use";
}

TEST_F(ScriptTest, CopyWithoutSharingMakesAnOwnScript) {
  give(page(), {{0, "a"}}, "text");
  WORD w = 0;
  BYTE k = 0;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w, &k));
  BYTE* g = addGraphic(11, 3);
  CDBSTATUS st = 0;
  // The own script is read in the receiving object's segment.
  DWORD r = CDBCOPYOBJECTSCRIPT(&st, g, file(), w, k, TRUE);
  ASSERT_EQ(HIWORD(r), SCRIPT_OWN);
  EXPECT_NE(LOWORD(r), w);
  // The copy call does not touch the receiver's slot; until the returned word is written there, a
  // search would not see the script.
  ql::store::setScriptSlot(g, LOWORD(r), SCRIPT_OWN);
  DWORD ref = graphicRef(11, 3);
  PLMSGREC m = message("a", ref, 2);
  EXPECT_TRUE(CDBSCRIPTSEARCH(&st, 0, &m));
  EXPECT_EQ(CDBCOPYOBJECTSCRIPT(&st, g, file(), 0, 0, FALSE), 0u);
  CDBDEREFVALUE(ref);
}

TEST_F(ScriptTest, ListsHandlersOfKindsFourAndEight) {
  give(page(), {{0, "mouseUp"}, {4, "fieldOne"}, {8, "fieldTwoLongName"}, {4, "third"}});
  WORD w = 0;
  BYTE k = 0;
  ASSERT_TRUE(ql::store::scriptSlotOf(page(), &w, &k));
  // The callback is a plain function pointer, so its lambda cannot capture anything and reaches
  // the list through static storage. That is also why the list is cleared before each walk.
  static std::vector<std::string> seen;
  seen.clear();
  // Room for 8 characters and the zero: "fieldOne" just fits, "fieldTwoLongName" comes out as
  // "fieldTwo". The kind 0 handler mouseUp is not listed.
  char buf[9];
  CDBENUMHANDLERS walk{page(), file(), w, k,
                       [](LPCSTR name, BYTE, OBJARG stopAt) -> BOOL {
                         seen.emplace_back(name);
                         // The walk stops when the callback returns TRUE, and then returns TRUE
                         // itself. A stop count of 10 is not reached by three names, so the first
                         // walk ends with FALSE; a count of 1 stops at the first name.
                         return seen.size() == static_cast<size_t>(stopAt);
                       },
                       10};
  EXPECT_FALSE(CDBENUMSCRIPTHANDLERS(buf, sizeof buf, &walk));
  EXPECT_EQ(seen, (std::vector<std::string>{"fieldOne", "fieldTwo", "third"})) << "names cut to the buffer";
  seen.clear();
  walk.data = 1;
  EXPECT_TRUE(CDBENUMSCRIPTHANDLERS(buf, sizeof buf, &walk));
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(ScriptTest, TextHelpers) {
  CDBSTATUS st = 0;
  char buf[6];
  struct Case {
    const char* text;
    WORD result;
    CDBSTATUS status;
  } cases[] = {{"abc", 4, 0}, {"abcde", 6, 0}, {"abcdef", 7, 18}, {nullptr, 1, 0}, {"", 1, 0}};
  // The result is the size needed with the zero, even when it does not fit: "abcde" needs 6 and
  // fills the buffer exactly, "abcdef" needs 7 and fails with status 18. A null text is treated as
  // an empty one.
  for (const Case& c : cases) {
    EXPECT_EQ(CDBTEXTTOBUFFER(&st, c.text, buf, sizeof buf), c.result) << (c.text ? c.text : "null");
    EXPECT_EQ(st, c.status);
    if (!st) { EXPECT_STREQ(buf, c.text ? c.text : ""); }
  }
  WORD t = OBJNEWTEXT(&st, page(), 0, "hello");
  ASSERT_NE(t, 0);
  BYTE* base = page() - offsetIn(page());
  EXPECT_STREQ(reinterpret_cast<char*>(base + t), "hello");
  // Passing the old offset replaces that text. The longer one may land elsewhere, so the returned
  // offset must be used from here on.
  t = OBJNEWTEXT(&st, page(), t, "a longer text than before");
  ASSERT_NE(t, 0);
  EXPECT_STREQ(reinterpret_cast<char*>(base + t), "a longer text than before");
  // An empty text frees the old one and returns 0. The result is not put into t, so the next line
  // can still look at the freed place.
  EXPECT_EQ(OBJNEWTEXT(&st, page(), t, ""), 0);
  EXPECT_EQ(ql::store::objectRoom(base + t), 0);
  EXPECT_EQ(CDBTEXTTOVALUE(nullptr, &st, ""), CDBREF_EMPTY);
  EXPECT_EQ(CDBTEXTTOVALUE(nullptr, &st, nullptr), CDBREF_EMPTY);
}

}  // namespace
