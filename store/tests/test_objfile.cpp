/*
 * Exercises the object store from the free list of file space up to whole books: segments and
 * their near objects, saves and reopening, huge items, the segment cache, dispatch to classes, and
 * refusal of damaged files. A typical test creates a file, locks a segment to get a pointer,
 * changes it, unlocks it, saves, and then reads the result back as raw bytes or through a new
 * open, often with checkBook as a last word. The class table, the fatal hook and the cache limits
 * belong to the whole process, so a test that changes one resets it before it ends. Tests that
 * need a second or a dying process fork one.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstring>
#include <functional>
#include <stdexcept>

#include "store/bookcheck.h"
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store_fixture.h"

namespace {

using ql::store::FreeList;

// A list starts as one extent from the given position up to 2^32. Taking 100 bytes at 362 leaves
// it starting at 462, and releasing them must join the two pieces into one extent again.
TEST(FreeList, AllocatesBestFitAndMergesOnRelease) {
  FreeList fl;
  fl.reset(362);
  EXPECT_EQ(fl.allocate(100), 362u);
  EXPECT_EQ(fl.extents.size(), 1u);
  EXPECT_EQ(fl.extents[0].pos, 462u);
  EXPECT_EQ(fl.extents[0].len, static_cast<DWORD>(0x100000000ull - 462));
  fl.release(362, 100);
  ASSERT_EQ(fl.extents.size(), 1u);
  EXPECT_EQ(fl.extents[0].pos, 362u);

  // Holes of 50, 30 and 30 bytes: 30 takes the higher of the two equal holes.
  fl.reset(1000);
  // The pieces lie at 1000, 1050, 1060, 1090, 1100 and 1130. The 10-byte ones stay in use, so the
  // released holes at 1000, 1060 and 1100 cannot merge with each other or with the tail at 1140.
  DWORD a = fl.allocate(50), b = fl.allocate(10), c = fl.allocate(30), d = fl.allocate(10), e = fl.allocate(30),
        g = fl.allocate(10);
  (void)b, (void)d, (void)g;
  fl.release(a, 50);
  fl.release(c, 30);
  fl.release(e, 30);
  EXPECT_EQ(fl.allocate(30), e);
  // The 30-byte hole left at 1060 is too small, and the 50-byte hole at 1000 is a closer fit than
  // the tail.
  EXPECT_EQ(fl.allocate(40), a);
  const DWORD end = fl.extents.back().pos;
  // The remaining holes have 10 and 30 bytes, so this comes from the tail, which moves from 1140
  // to 66,676.
  EXPECT_EQ(fl.allocate(0), end);
  EXPECT_EQ(fl.extents.back().pos, end + 65536) << "0 asks for 65,536 bytes";
}

TEST(FreeList, FullListDropsTheSmallestExtent) {
  FreeList fl;
  fl.reset(16);
  // Alternate used and released extents until the list is at its limit.
  std::vector<DWORD> holes;
  // Sizes run from 8 to 14 bytes, and the 4-byte piece after each one stays in use, so no two
  // released holes touch. Two holes more than the limit are prepared for the two releases made
  // once the list is full.
  for (size_t i = 0; i < FreeList::kMaxEntries + 2; ++i) {
    DWORD p = fl.allocate(static_cast<DWORD>(8 + (i % 7)));
    fl.allocate(4);
    holes.push_back(p);
  }
  // One hole fewer than the limit is released, because the tail extent takes an entry too.
  for (size_t i = 0; i + 1 < FreeList::kMaxEntries; ++i) fl.release(holes[i], static_cast<DWORD>(8 + (i % 7)));
  ASSERT_EQ(fl.extents.size(), FreeList::kMaxEntries);
  size_t i = FreeList::kMaxEntries - 1;
  fl.release(holes[i], 100);  // larger than the smallest: that one is given up
  EXPECT_EQ(fl.extents.size(), FreeList::kMaxEntries);
  bool found = false;
  for (auto& x : fl.extents) found |= x.pos == holes[i];
  EXPECT_TRUE(found);
  fl.release(holes[i + 1], 1);  // smaller than every extent: not recorded
  for (auto& x : fl.extents) EXPECT_NE(x.pos, holes[i + 1]);
}

// The serialized list starts with its count as a word, and the first extent has its position at
// byte 4 and its length at byte 8. A length of 5 makes the extent from 500 end at 505 instead of
// 2^32.
TEST(FreeList, ParseRefusesDamagedLists) {
  FreeList fl;
  fl.reset(500);
  auto good = fl.serialize();
  FreeList back;
  EXPECT_TRUE(back.parse(good.data(), good.size()));
  auto bad = good;
  ql::store16(bad.data(), 3);  // more entries than the bytes hold
  EXPECT_FALSE(back.parse(bad.data(), bad.size()));
  bad = good;
  ql::store32(bad.data() + 8, 5);  // the last extent must run to 2^32
  EXPECT_FALSE(back.parse(bad.data(), bad.size()));
  EXPECT_FALSE(back.parse(good.data(), 3));
}

using ObjFileTest = StoreTest;

// The top hex digit of the id counts down first, from 0xF000 to 0x0000 in 16 steps; the 17th
// segment starts the next round at 0xF100. The order matters because other tests use 0xF0000014 as
// the first id of a new file.
TEST_F(ObjFileTest, SegmentIdsOfANewFile) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  ASSERT_NE(f, 0);
  std::vector<WORD> ids;
  for (int i = 0; i < 17; ++i) {
    OBJID id = OBJNEWSEG(&st, f, 5, 30);
    ASSERT_NE(id, 0u) << int(st);
    // The low word of an id is the object's offset in its segment, and the principal object sits
    // at 0x14.
    if (i == 0) {
      EXPECT_EQ(id, 0xF0000014u);
    }
    ids.push_back(HIWORD(id));
  }
  const WORD want[17] = {0xF000, 0xE000, 0xD000, 0xC000, 0xB000, 0xA000, 0x9000, 0x8000, 0x7000,
                         0x6000, 0x5000, 0x4000, 0x3000, 0x2000, 0x1000, 0x0000, 0xF100};
  for (int i = 0; i < 17; ++i) EXPECT_EQ(ids[static_cast<size_t>(i)], want[i]) << i;
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, ObjectsInASegment) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 5, 20);
  auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, id));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(ql::load16(p - 2), 5) << "the type word comes before the object";
  EXPECT_EQ(OBJPRINCIPALOO(&st, p), 0x14);
  const uint8_t* seg = p - 0x14;
  const WORD before = ql::load16(seg + 8);
  // The low word is the size and the high word the type. The size includes the 2-byte type word,
  // so an object asked for with 42 has 40 bytes of its own.
  auto* q = static_cast<uint8_t*>(OBJNEWNEAR(&st, p, MAKELONG(1, 20)));
  ASSERT_NE(q, nullptr) << int(st);
  EXPECT_EQ(ql::load16(seg + 8) - before, 6) << "a 1-byte object takes 4 bytes and its block word";
  EXPECT_EQ(ql::load16(q - 2), 20);
  WORD qoff = LOWORD(OBJOPTOOH(&st, q));
  // Grow the near object: it may move, and its bytes come along.
  std::memcpy(q, "ab", 2);
  // Here the high word is the object's offset, not a type. The result is the offset to use from
  // now on; the old one may no longer be valid.
  WORD moved = OBJREALLOCNEAR(&st, p, MAKELONG(400, qoff));
  ASSERT_NE(moved, 0) << int(st);
  auto* q2 = static_cast<uint8_t*>(OBJLOCKNEAR(&st, p, moved));
  EXPECT_EQ(std::memcmp(q2, "ab", 2), 0);
  EXPECT_EQ(ql::load16(q2 - 2), 20);
  // OBJLOCKNEAR added a lock of its own, which is given back here. The first lock, taken through
  // p, still holds the segment for the calls below.
  OBJUNLOCK(&st, q2);
  EXPECT_TRUE(OBJFREENEAR(&st, p, moved));
  EXPECT_FALSE(OBJFREENEAR(&st, p, moved)) << "a freed object cannot be freed again";
  EXPECT_EQ(st, 116);
  OBJUNLOCK(&st, p);
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, FreeingTheOnlyObjectFreesTheSegment) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 5, 20);
  ASSERT_EQ(HIWORD(id), 0xF000);
  EXPECT_TRUE(OBJFREE(&st, f, id)) << int(st);
  EXPECT_EQ(OBJLOCK(&st, f, id), nullptr);
  EXPECT_EQ(st, 6);
  EXPECT_EQ(HIWORD(OBJNEWSEG(&st, f, 5, 20)), 0xF000) << "the id is free again";
  OBJFILECLOSE(&st, f, TRUE);
}

// The limit applies to the segment as a whole, not only to one request: 60,000 and 6,000 bytes
// together exceed 65,536 and fail, while 60,000 and 5,000 fit. The failed request must leave the
// segment usable.
TEST_F(ObjFileTest, SegmentLimits) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  EXPECT_EQ(OBJNEWSEG(&st, f, 5, 65530), 0u);
  EXPECT_EQ(st, 16);
  OBJID id = OBJNEWSEG(&st, f, 5, 60000);
  ASSERT_NE(id, 0u);
  void* p = OBJLOCK(&st, f, id);
  EXPECT_EQ(OBJNEWNEAR(&st, p, MAKELONG(6000, 20)), nullptr);
  EXPECT_EQ(st, 16) << "the segment would pass its limit";
  EXPECT_NE(OBJNEWNEAR(&st, p, MAKELONG(5000, 20)), nullptr);
  OBJUNLOCK(&st, p);
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, SaveAndOpenKeepEverything) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 1, 64);
  auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, id));
  std::memcpy(p, "principal", 10);
  auto* q = static_cast<uint8_t*>(OBJNEWNEAR(&st, p, MAKELONG(300, 20)));
  std::memset(q, 0x5A, 298);
  OBJID qid = OBJOPTOOH(&st, q);
  OBJUNLOCK(&st, p);
  // Header offset 16 lies at bytes 24 to 27 of the file, because header longs start 8 bytes in.
  OBJSETHDRLONG(&st, f, 16, id);
  WORD item = HUGENEWDATA(&st, f, 200000);
  std::vector<uint8_t> big(200000);
  // The pattern is seven times the index, cut to a byte, so byte 37 holds 259 - 256 = 3. A piece
  // stored at a wrong place or left out shows in the comparison.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(HUGEPUTDATA(&st, f, item, big.data(), 200000), 200000u);
  ASSERT_TRUE(OBJFILECOPY(&st, f, path("b.qln").c_str(), FALSE, OBJKIND_BOOK)) << int(st);
  OBJFILECLOSE(&st, f, TRUE);

  auto bytes = readAll(path("b.qln"));
  // The header takes 278 bytes. Its last fields are the position of the free list at 264, the
  // list's size at 268 and the position of the tree's root at 270.
  ASSERT_GE(bytes.size(), 278u);
  EXPECT_EQ(ql::load32(bytes.data()), 0x4F424A03u);
  EXPECT_EQ(ql::load32(bytes.data() + 4), OBJKIND_BOOK);
  EXPECT_EQ(ql::load32(bytes.data() + 270), 278u) << "the tree follows the header";
  EXPECT_EQ(ql::load16(bytes.data() + 268), 84);
  const DWORD listAt = ql::load32(bytes.data() + 264);
  EXPECT_EQ(listAt + 84, bytes.size()) << "the free list is the last 84 bytes";
  // The first free extent begins where the file ends, so the copy has no holes inside.
  EXPECT_EQ(ql::load32(bytes.data() + listAt + 4), bytes.size());

  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("b.qln").c_str());
  ASSERT_NE(g, 0) << int(st);
  EXPECT_EQ(OBJGETHDRLONG(&st, g, 16), id);
  auto* p2 = static_cast<uint8_t*>(OBJLOCK(&st, g, id));
  ASSERT_NE(p2, nullptr);
  EXPECT_STREQ(reinterpret_cast<char*>(p2), "principal");
  // A near object can be locked directly by its full id, and each of the two locks needs its own
  // unlock.
  auto* q2 = static_cast<uint8_t*>(OBJLOCK(&st, g, qid));
  EXPECT_EQ(q2[297], 0x5A);
  OBJUNLOCK(&st, q2);
  OBJUNLOCK(&st, p2);
  std::vector<uint8_t> back(200000);
  // Asking for more than the item holds is allowed and returns the item's real size.
  EXPECT_EQ(HUGEGETDATA(&st, g, back.data(), item, 999999), 200000u);
  EXPECT_EQ(back, big);
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, g, problems)) << (problems.empty() ? "" : problems[0]);
  OBJFILECLOSE(&st, g, TRUE);
}

TEST_F(ObjFileTest, FlushWritesChangesAndLeavesAnUnchangedBookAlone) {
  HOBJFILE f = newBook("f.qln");
  CDBSTATUS st = 0;
  OBJID id = OBJNEWSEG(&st, f, 5, 100);
  auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, id));
  std::memcpy(p, "flushed", 8);
  OBJUNLOCK(&st, p);
  ASSERT_TRUE(OBJFILEFLUSH(&st, f)) << int(st);
  struct stat s1 {};
  stat(path("f.qln").c_str(), &s1);
  auto bytes1 = readAll(path("f.qln"));
  // The pause makes sure that a second write would get a later time stamp, even on a file system
  // that keeps whole seconds.
  sleep(1);
  // Success is expected although nothing is written; the same bytes and the same time stamp show
  // that the file was not touched.
  EXPECT_TRUE(OBJFILEFLUSH(&st, f)) << "nothing changed";
  struct stat s2 {};
  stat(path("f.qln").c_str(), &s2);
  EXPECT_EQ(readAll(path("f.qln")), bytes1);
  EXPECT_EQ(s1.st_mtim.tv_sec, s2.st_mtim.tv_sec);
  EXPECT_EQ(s1.st_mtim.tv_nsec, s2.st_mtim.tv_nsec);
  OBJFILECLOSE(&st, f, TRUE);

  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("f.qln").c_str());
  ASSERT_NE(g, 0) << int(st);
  auto* q = static_cast<char*>(OBJLOCK(&st, g, id));
  ASSERT_NE(q, nullptr) << int(st);
  EXPECT_STREQ(q, "flushed");
  OBJUNLOCK(&st, q);
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, g, problems)) << (problems.empty() ? "" : problems[0]);
  OBJFILECLOSE(&st, g, TRUE);
}

// A save replaces the book file by a new one; the new one keeps the old one's
// permission bits (and owner and group, which a test run cannot change).
TEST_F(ObjFileTest, ASaveKeepsTheModeOfTheBookFile) {
  for (mode_t mode : {mode_t(0600), mode_t(0640), mode_t(0664)}) {
    HOBJFILE f = newBook("m.qln");
    CDBSTATUS st = 0;
    // chmod sets the exact bits whatever the umask is. A save that just created a file with mode
    // 0664 under a umask of 022 would end up with 0644 and fail the check.
    ASSERT_EQ(chmod(path("m.qln").c_str(), mode), 0);
    struct stat before {};
    ASSERT_EQ(stat(path("m.qln").c_str(), &before), 0);
    // The new segment gives the flush something to write; an unchanged book would not be replaced
    // at all.
    ASSERT_NE(OBJNEWSEG(&st, f, 5, 100), 0u);
    ASSERT_TRUE(OBJFILEFLUSH(&st, f)) << int(st);
    struct stat after {};
    ASSERT_EQ(stat(path("m.qln").c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "the save wrote a new file";
    EXPECT_EQ(after.st_mode & 0777, mode) << std::oct << mode;
    EXPECT_EQ(after.st_uid, before.st_uid);
    EXPECT_EQ(after.st_gid, before.st_gid);
    OBJFILECLOSE(&st, f, TRUE);
    // The next round creates a book of the same name with another mode, so this one has to go.
    std::remove(path("m.qln").c_str());
  }
}

// A changed segment with much free room is tidied when it is saved: free
// runs merge and the free end goes; a little free room is left as it is.
TEST_F(ObjFileTest, SavingTidiesSegmentsWithMuchFreeRoom) {
  // Five objects among the first ten are freed in each case, on top of the count given here. The
  // flush thus meets 55 or 6 freed objects out of 60, and the save under another name meets 7.
  struct Case {
    const char* what;
    int freed;       // of 60 objects of 40 bytes, the last ones freed
    bool save_as;    // a save under another name instead of a flush
    bool shrinks;
  } cases[] = {
      {"most freed, flush", 50, false, true},
      {"one freed, flush", 1, false, false},
      {"two freed, save as", 2, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    HOBJFILE f = newBook("t.qln");
    CDBSTATUS st = 0;
    OBJID id = OBJNEWSEG(&st, f, 5, 20);
    auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, id));
    ASSERT_NE(p, nullptr);
    std::vector<WORD> objs;
    for (int i = 0; i < 60; ++i) {
      auto* o = static_cast<uint8_t*>(OBJNEWNEAR(&st, p, MAKELONG(42, 3)));
      ASSERT_NE(o, nullptr) << int(st);
      std::memset(o, 'a' + i % 26, 40);
      objs.push_back(LOWORD(OBJOPTOOH(&st, o)));
    }
    // Free every other one of the first ten (free runs to merge) and the last ones.
    for (int i = 1; i < 10; i += 2) ASSERT_TRUE(OBJFREENEAR(&st, p, objs[static_cast<size_t>(i)]));
    for (int i = 60 - c.freed; i < 60; ++i) ASSERT_TRUE(OBJFREENEAR(&st, p, objs[static_cast<size_t>(i)]));
    // The entry's length is read before and after the save through the same pointer, so the file
    // has to stay open until the comparison is done.
    auto* e = ql::store::findEntry(&st, *ql::store::fileOf(f), HIWORD(id));
    ASSERT_NE(e, nullptr);
    const DWORD before = e->blk.length;
    std::string saved = c.save_as ? path("t2.qln") : path("t.qln");
    if (c.save_as) {
      ASSERT_TRUE(OBJFILECOPY(&st, f, saved.c_str(), FALSE, OBJKIND_BOOK)) << int(st);
    } else {
      ASSERT_TRUE(OBJFILEFLUSH(&st, f)) << int(st);
    }
    // Compares two truth values, so the case with little free room fails if its segment does
    // shrink.
    EXPECT_EQ(e->blk.length < before, c.shrinks) << before << " -> " << e->blk.length;
    OBJUNLOCK(&st, p);
    OBJFILECLOSE(&st, f, TRUE);

    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, saved.c_str());
    ASSERT_NE(g, 0) << int(st);
    auto* q = static_cast<uint8_t*>(OBJLOCK(&st, g, id));
    ASSERT_NE(q, nullptr) << int(st);
    for (int i = 0; i < 60 - c.freed; ++i) {
      if (i < 10 && i % 2) continue;
      // Subtracting the principal's offset from q gives the start of the segment. The offsets were
      // recorded before the save, so this also shows that tidying does not move the objects that
      // remain.
      const uint8_t* o = q - LOWORD(id) + objs[static_cast<size_t>(i)];
      EXPECT_EQ(o[0], 'a' + i % 26) << i;
      EXPECT_EQ(o[39], 'a' + i % 26) << i;
    }
    // The tidied arena still takes new objects, in its merged free runs too.
    for (int i = 0; i < 8; ++i) EXPECT_NE(OBJNEWNEAR(&st, q, MAKELONG(42, 3)), nullptr) << int(st);
    OBJUNLOCK(&st, q);
    std::vector<std::string> problems;
    EXPECT_TRUE(ql::store::checkBook(&st, g, problems)) << (problems.empty() ? "" : problems[0]);
    OBJFILECLOSE(&st, g, TRUE);
    // Both names are used again in the next round, and a save that may not replace its target
    // would be refused if t2.qln were still there.
    std::remove(path("t.qln").c_str());
    std::remove(path("t2.qln").c_str());
  }
}

// Work files that no live process holds are removed at the next start; a
// work file of an open book, and one just made, stay.
TEST_F(ObjFileTest, WorkFilesOfEndedProcessesAreRemoved) {
  const std::string folder = ql::platform::dos::tempFolder();
  HOBJFILE f = newBook("w.qln");
  ASSERT_NE(f, 0);
  const std::string live = ql::platform::dos::resolve(ql::store::fileOf(f)->work.path());
  // Writes a file that holds only the four marker bytes of a work file. With old set, both its
  // times are moved far into the past, since the sweep leaves recent files alone.
  auto make = [&](const std::string& name, bool old) {
    const std::string p = folder + "/" + name;
    writeAll(p, {0xFC, 0xB5, 0xBD, 0xB0});
    if (old) {
      struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
      utimensat(AT_FDCWD, p.c_str(), times, 0);
    }
    return p;
  };
  const std::string dead = make("~OBJ1A2B.TMP", true);
  const std::string young = make("~OBJ1A2C.TMP", false);
  const std::string other = make("~OBX1A2D.TMP", true);  // not a work file's name
  struct timespec times[2] = {{1000000000, 0}, {1000000000, 0}};
  // The open book's work file is made to look just as old, so its age cannot be what saves it.
  utimensat(AT_FDCWD, live.c_str(), times, 0);

  // Another process runs the sweep, as its start would.
  pid_t child = fork();
  // The child reports the number of removed files as its exit status. It uses _exit so that none
  // of the exit handlers or static destructors copied from the parent run.
  if (child == 0) _exit(ql::store::removeStaleWorkFiles());
  int status = 0;
  waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status));
  // Of the four files only the dead one counts: the second is too young, the third has another
  // name, and the fourth belongs to an open book.
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_FALSE(std::filesystem::exists(dead));
  EXPECT_TRUE(std::filesystem::exists(young));
  EXPECT_TRUE(std::filesystem::exists(other));
  EXPECT_TRUE(std::filesystem::exists(live)) << "the open book's work file";
  CDBSTATUS st = 0;
  OBJFILECLOSE(&st, f, TRUE);
  EXPECT_FALSE(std::filesystem::exists(live));
}

TEST_F(ObjFileTest, OpeningTwiceSharesTheFile) {
  HOBJFILE f = newBook("s.qln");
  CDBSTATUS st = 0;
  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("s.qln").c_str());
  EXPECT_EQ(g, f);
  WORD status = OBJFILESTATUS(&st, f);
  // The high byte of the status counts the opens of this file, and each open needs its own close.
  EXPECT_EQ(status >> 8, 2);
  EXPECT_TRUE(status & 8);
  EXPECT_TRUE(OBJFILECLOSE(&st, f, TRUE));
  EXPECT_EQ(OBJFILESTATUS(&st, f) >> 8, 1) << "the first close keeps it open";
  // The refused open must not add to the count: the single close that follows ends the file, and
  // its status becomes 0.
  EXPECT_EQ(OBJFILEOPEN(&st, OBJKIND_OTHER, path("s.qln").c_str()), 0);
  EXPECT_EQ(st, 9) << "open under another kind";
  OBJFILECLOSE(&st, f, TRUE);
  EXPECT_EQ(OBJFILESTATUS(&st, f), 0);
  EXPECT_EQ(st, 6);
}

// Thrown by the fatal hook, so a fatal error unwinds to the test instead of returning into the
// call that raised it.
struct Fatal : std::runtime_error {
  using std::runtime_error::runtime_error;
};
void throwFatal(const std::string& text, const char*, int) { throw Fatal(text); }

TEST_F(ObjFileTest, HeaderLongs) {
  HOBJFILE f = newBook("h.qln");
  CDBSTATUS st = 0;
  // The setter returns the previous value, 0 in a new book. 238 is the highest offset accepted;
  // 239 already goes to the fatal hook.
  EXPECT_EQ(OBJSETHDRLONG(&st, f, 238, 0x11223344u), 0u);
  EXPECT_EQ(OBJGETHDRLONG(&st, f, 238), 0x11223344u);
  ASSERT_TRUE(OBJFILEFLUSH(&st, f)) << int(st);
  auto bytes = readAll(path("h.qln"));
  EXPECT_EQ(ql::load32(bytes.data() + 246), 0x11223344u) << "offset 238 is bytes 246 to 249";
  auto old = ql::store::setFatalHook(throwFatal);
  EXPECT_THROW(OBJGETHDRLONG(&st, f, 239), Fatal);
  ql::store::setFatalHook(old);
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, WorkFileMarkerAndStatusesOfFlush) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  auto* file = ql::store::fileOf(f);
  auto work = readAll(ql::platform::dos::resolve(file->work.path()));
  ASSERT_GE(work.size(), 4u);
  const uint8_t marker[4] = {0xFC, 0xB5, 0xBD, 0xB0};
  EXPECT_EQ(std::memcmp(work.data(), marker, 4), 0);
  EXPECT_FALSE(OBJFILEFLUSH(&st, f));
  EXPECT_EQ(st, 17) << "a book without a name is saved under a path first";
  char buf[8];
  OBJGETFILEPATH(&st, f, buf, sizeof buf);
  EXPECT_EQ(st, 18);
  // The path is copied before the close, because the close ends the file object that holds it.
  std::string workPath = ql::platform::dos::resolve(file->work.path());
  OBJFILECLOSE(&st, f, TRUE);
  EXPECT_FALSE(std::filesystem::exists(workPath)) << "the work file goes with the file";

  HOBJFILE g = newBook("ro.qln");
  OBJFILECLOSE(&st, g, TRUE);
  chmod(path("ro.qln").c_str(), 0444);
  if (geteuid() != 0) {  // root may write anything
    HOBJFILE r = OBJFILEOPEN(&st, OBJKIND_BOOK, path("ro.qln").c_str());
    ASSERT_NE(r, 0);
    // The open itself succeeds on a read-only file. Only with a change to write does the flush
    // reach the refusal, status 34.
    OBJSETHDRLONG(&st, r, 20, 1);
    EXPECT_FALSE(OBJFILEFLUSH(&st, r));
    EXPECT_EQ(st, 34);
    OBJFILECLOSE(&st, r, TRUE);
  }
}

// Status 43 means that the target exists and replacing was not asked for, even when it is the
// book's own file. Status 77 means that the target is open as a book, which the replace argument
// does not override.
TEST_F(ObjFileTest, SaveAsRefusals) {
  HOBJFILE f = newBook("one.qln");
  HOBJFILE g = newBook("two.qln");
  CDBSTATUS st = 0;
  EXPECT_FALSE(OBJFILECOPY(&st, f, path("one.qln").c_str(), FALSE, OBJKIND_BOOK));
  EXPECT_EQ(st, 43);
  EXPECT_FALSE(OBJFILECOPY(&st, f, path("two.qln").c_str(), TRUE, OBJKIND_BOOK));
  EXPECT_EQ(st, 77);
  writeAll(path("other.qln"), {1, 2, 3});
  EXPECT_FALSE(OBJFILECOPY(&st, f, path("other.qln").c_str(), FALSE, OBJKIND_BOOK));
  EXPECT_EQ(st, 43);
  // The three bytes are not a book, yet they are protected in the same way; the next call replaces
  // them because it passes TRUE.
  EXPECT_EQ(readAll(path("other.qln")).size(), 3u) << "a refused save leaves the target alone";
  EXPECT_TRUE(OBJFILECOPY(&st, f, path("other.qln").c_str(), TRUE, OBJKIND_BOOK)) << int(st);
  EXPECT_EQ(OBJFILETYPE(&st, path("other.qln").c_str()), OBJKIND_BOOK);
  // A target that is there but cannot be opened (a folder) is left alone.
  std::filesystem::create_directory(path("folder.qln"));
  EXPECT_FALSE(OBJFILECOPY(&st, f, path("folder.qln").c_str(), TRUE, OBJKIND_BOOK));
  EXPECT_EQ(st, 119);
  EXPECT_TRUE(std::filesystem::is_directory(path("folder.qln")));
  EXPECT_FALSE(std::filesystem::exists(path("folder.qln~"))) << "no copy is left beside it";
  OBJFILECLOSE(&st, f, TRUE);
  OBJFILECLOSE(&st, g, TRUE);
}

TEST_F(ObjFileTest, KindsAndBadFiles) {
  HOBJFILE f = newBook("k.qln");
  CDBSTATUS st = 0;
  OBJFILECLOSE(&st, f, TRUE);
  auto good = readAll(path("k.qln"));

  // Each file is judged twice, because finding the type looks at less than opening does. A book
  // with a damaged free list or root still gives its kind with status 0, and only the open reports
  // 116.
  struct Case {
    const char* name;
    std::vector<uint8_t> bytes;
    DWORD kind;   // OBJFILETYPE's answer
    BYTE typeSt;  // its status
    BYTE openSt;  // status of an open as a book
  };
  auto withKind = [&](DWORD k) {
    auto b = good;
    ql::store32(b.data() + 4, k);
    return b;
  };
  auto truncated = good;
  // 100 bytes are fewer than the 278 of the header, so not even the kind is reported.
  truncated.resize(100);
  auto garbledList = good;
  ql::store16(garbledList.data() + 268, 5);
  auto garbledRoot = good;
  ql::store32(garbledRoot.data() + 270, 0x7FFFFFF0);
  std::vector<Case> cases = {
      {"version1", withKind(0x02000001), 0x02000001, 0, 9},
      {"otherkind", withKind(0x03000003), 0x03000003, 0, 9},
      {"truncated", truncated, 0, 3, 3},
      {"garbage", std::vector<uint8_t>(500, 0xAB), 0, 3, 3},
      {"empty", {}, 0, 3, 3},
      {"badfreelist", garbledList, OBJKIND_BOOK, 0, 116},
      {"badroot", garbledRoot, OBJKIND_BOOK, 0, 116},
  };
  for (const auto& c : cases) {
    writeAll(path(c.name), c.bytes);
    // The status is cleared before each call, so a value from the previous case cannot pass for
    // this one's answer.
    st = 0;
    EXPECT_EQ(OBJFILETYPE(&st, path(c.name).c_str()), c.kind) << c.name;
    EXPECT_EQ(st, c.typeSt) << c.name;
    st = 0;
    EXPECT_EQ(OBJFILEOPEN(&st, OBJKIND_BOOK, path(c.name).c_str()), 0) << c.name;
    EXPECT_EQ(st, c.openSt) << c.name;
  }
  // The same missing file gives status 2 when asked for its type but 73 when opened.
  EXPECT_EQ(OBJFILETYPE(&st, path("missing.qln").c_str()), 0u);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(OBJFILEOPEN(&st, OBJKIND_BOOK, path("missing.qln").c_str()), 0);
  EXPECT_EQ(st, 73);
}

TEST_F(ObjFileTest, BookInsideAnExecutable) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 1, 30);
  auto* p = static_cast<char*>(OBJLOCK(&st, f, id));
  std::strcpy(p, "wrapped");
  OBJUNLOCK(&st, p);
  ASSERT_TRUE(OBJFILESAVEASEXE(&st, f, path("w.exe").c_str(), FALSE, OBJKIND_BOOK, 0)) << int(st);
  ASSERT_TRUE(OBJFILECOPY(&st, f, path("w.qln").c_str(), FALSE, OBJKIND_BOOK));
  OBJFILECLOSE(&st, f, TRUE);
  auto exe = readAll(path("w.exe"));
  auto plain = readAll(path("w.qln"));
  ASSERT_GT(exe.size(), plain.size());
  EXPECT_EQ(exe[0], 'M');
  EXPECT_EQ(exe[1], 'Z');
  // These are the standard marks of a 16-bit Windows program: a relocation offset of at least 64
  // at byte 24, the position of the second header at byte 60, and the letters NE there.
  EXPECT_GE(ql::load16(exe.data() + 24), 64);
  const DWORD ne = ql::load32(exe.data() + 60);
  EXPECT_EQ(exe[ne], 'N');
  EXPECT_EQ(exe[ne + 1], 'E');
  // Bit 0x8000 of the flags word marks a library; it must be clear here, and the copy made further
  // down sets it to be refused.
  EXPECT_FALSE(ql::load16(exe.data() + ne + 12) & 0x8000);
  // The book is the last part of the executable, so the difference between the two sizes is where
  // it starts.
  const DWORD base = static_cast<DWORD>(exe.size() - plain.size());
  EXPECT_EQ(base % 16, 0u) << "the book starts at the stub's alignment";
  EXPECT_EQ(OBJFILETYPE(&st, path("w.exe").c_str()), OBJKIND_BOOK);
  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("w.exe").c_str());
  ASSERT_NE(g, 0) << int(st);
  auto* q = static_cast<char*>(OBJLOCK(&st, g, id));
  ASSERT_NE(q, nullptr);
  EXPECT_STREQ(q, "wrapped");
  OBJUNLOCK(&st, q);
  OBJSETHDRLONG(&st, g, 20, 7);
  ASSERT_TRUE(OBJFILEFLUSH(&st, g)) << int(st);  // a flush keeps the wrapper
  OBJFILECLOSE(&st, g, TRUE);
  EXPECT_EQ(OBJFILETYPE(&st, path("w.exe").c_str()), OBJKIND_BOOK);

  // A library executable is not a book.
  auto lib = exe;
  ql::store16(lib.data() + ne + 12, static_cast<uint16_t>(ql::load16(lib.data() + ne + 12) | 0x8000));
  writeAll(path("lib.exe"), lib);
  EXPECT_EQ(OBJFILETYPE(&st, path("lib.exe").c_str()), 0u);
  EXPECT_EQ(st, 3);
  // A resource table one byte long (no room for its shift) is no book.
  auto tiny = exe;
  // The words at 36 and 38 are the starts of the resource table and of the table that follows it.
  // Setting the second to the first plus 1, say 65 after 64, leaves one byte where the shift needs
  // two.
  ql::store16(tiny.data() + ne + 38, static_cast<uint16_t>(ql::load16(tiny.data() + ne + 36) + 1));
  writeAll(path("tiny.exe"), tiny);
  EXPECT_EQ(OBJFILETYPE(&st, path("tiny.exe").c_str()), 0u);
  EXPECT_EQ(st, 3);
}

TEST_F(ObjFileTest, HugeItems) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  WORD first = HUGENEWDATA(&st, f, 10);
  EXPECT_EQ(first, 1);
  // A null buffer with length 0 asks only for the item's size.
  EXPECT_EQ(HUGEGETDATA(&st, f, nullptr, first, 0), 10u);
  char buf[32] = {};
  EXPECT_EQ(HUGEPUTDATA(&st, f, first, "0123456789abcdef", 16), 10u) << "no more than the item's size";
  EXPECT_EQ(HUGEGETDATA(&st, f, buf, first, 32), 10u);
  EXPECT_EQ(std::string(buf), "0123456789");
  WORD last = 0;
  // With the first item this makes 4,089. The item number jumps to 0x1001, so its upper four bits
  // select the table and the entries count from 1 in each table.
  for (int i = 1; i < 4089; ++i) last = HUGENEWDATA(&st, f, 1);
  EXPECT_EQ(last, 0x1001) << "the 4,089th item lands in the second table";
  EXPECT_TRUE(HUGEFREEDATA(&st, f, first));
  EXPECT_EQ(HUGEGETDATA(&st, f, buf, first, 1), 0u);
  EXPECT_EQ(st, 2);
  EXPECT_EQ(HUGENEWDATA(&st, f, 5), first) << "the first free entry is taken";
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, HugeItemsAfterAFlushReadFromTheBook) {
  HOBJFILE f = newBook("hh.qln");
  CDBSTATUS st = 0;
  WORD item = HUGENEWDATA(&st, f, 6);
  HUGEPUTDATA(&st, f, item, "abcdef", 6);
  ASSERT_TRUE(OBJFILEWRITE(&st, f)) << int(st);  // flush, then a fresh work file
  char buf[8] = {};
  EXPECT_EQ(HUGEGETDATA(&st, f, buf, item, 6), 6u);
  EXPECT_STREQ(buf, "abcdef");
  // A put after the work file started afresh takes new space there and keeps the rest.
  EXPECT_EQ(HUGEPUTDATA(&st, f, item, "XY", 2), 2u);
  EXPECT_EQ(HUGEGETDATA(&st, f, buf, item, 6), 6u);
  EXPECT_STREQ(buf, "XYcdef");
  ASSERT_TRUE(OBJFILEFLUSH(&st, f));
  OBJFILECLOSE(&st, f, TRUE);
  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("hh.qln").c_str());
  EXPECT_EQ(HUGEGETDATA(&st, g, buf, item, 6), 6u);
  EXPECT_STREQ(buf, "XYcdef");
  OBJFILECLOSE(&st, g, TRUE);
}

// The limits are 64 KB and 8 segments. Eight segments of 4,000 bytes take about 32,000, so the
// count is reached first, and most of the 40 have to leave memory while the loop runs.
TEST_F(ObjFileTest, SegmentsOverTheBudgetGoToTheWorkFileAndComeBack) {
  ql::store::setCacheLimits(64 * 1024, 8);
  HOBJFILE f = newBook("big.qln");
  CDBSTATUS st = 0;
  std::vector<OBJID> ids;
  for (int i = 0; i < 40; ++i) {
    OBJID id = OBJNEWSEG(&st, f, 5, 4000);
    ASSERT_NE(id, 0u) << i << " status " << int(st);
    auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, id));
    // Each segment is filled with its own number over the full 3,998 bytes after the type word, so
    // a segment read back from the wrong place, or only in part, is noticed.
    std::memset(p, i, 3998);
    OBJUNLOCK(&st, p);
    ids.push_back(id);
  }
  size_t loaded = 0;
  for (const auto& s : ql::store::store().segs) loaded += s ? 1 : 0;
  EXPECT_LE(loaded, 8u) << "at most the cache's capacity is loaded";
  for (int i = 0; i < 40; ++i) {
    // Locking loads a segment that was written out, which pushes others out in turn, so this loop
    // goes through the work file in both directions.
    auto* p = static_cast<uint8_t*>(OBJLOCK(&st, f, ids[static_cast<size_t>(i)]));
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p[3997], i);
    OBJUNLOCK(&st, p);
  }
  ASSERT_TRUE(OBJFILEFLUSH(&st, f)) << int(st);
  OBJFILECLOSE(&st, f, TRUE);
  HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("big.qln").c_str());
  auto* p = static_cast<uint8_t*>(OBJLOCK(&st, g, ids[17]));
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 17);
  OBJUNLOCK(&st, p);
  OBJFILECLOSE(&st, g, TRUE);
  ql::store::setCacheLimits(512000, 100);
}

// Killing the program at any write of a save leaves the old book or the new one.
// The provider's writes are counted on their way to it; the process ends
// before the write that would overrun the count.
int g_writesLeft = 0;
ql::store::InProcessProvider g_provider;
LONG stopAfterWrites(WORD code, NETFILEREQ& req, const char* path) {
  // A count of n lets n writes through and ends the process before the next one; with 0 not even
  // the first is made. Exit code 0 keeps this apart from the 3 and 4 of a save that returned.
  if (code == NETREQ_WRITE && --g_writesLeft < 0) _exit(0);
  return g_provider.serve(code, req, path);
}

TEST_F(ObjFileTest, InterruptedSavesLeaveAWholeBook) {
  {
    HOBJFILE f = newBook("kill.qln");
    CDBSTATUS st = 0;
    OBJID id = OBJNEWSEG(&st, f, 5, 200);
    auto* p = static_cast<char*>(OBJLOCK(&st, f, id));
    std::strcpy(p, "old");
    OBJUNLOCK(&st, p);
    OBJFILEFLUSH(&st, f);
    OBJFILECLOSE(&st, f, TRUE);
  }
  const auto oldBytes = readAll(path("kill.qln"));
  std::vector<uint8_t> newBytes;
  // Round n lets a child change the book and die after n writes of its save, and the parent then
  // inspects what is on disk. The loop stops after the first save that completes, since a larger
  // count would not interrupt it either.
  for (int n = 0; n < 40; ++n) {
    pid_t pid = fork();
    if (pid == 0) {
      CDBSTATUS st = 0;
      HOBJFILE f = OBJFILEOPEN(&st, OBJKIND_BOOK, path("kill.qln").c_str());
      auto* p = static_cast<char*>(OBJLOCK(&st, f, 0xF0000014));
      std::strcpy(p, "new");
      // Three objects of 3,000 bytes and an item of 70,000 make the segment and the file grow,
      // which gives the save several writes to be stopped at.
      for (int k = 0; k < 3; ++k) OBJNEWNEAR(&st, p, MAKELONG(3000, 20));
      OBJUNLOCK(&st, p);
      HUGEPUTDATA(&st, f, HUGENEWDATA(&st, f, 70000), std::vector<uint8_t>(70000, 1).data(), 70000);
      g_writesLeft = n;
      // The provider is installed twice. The first call is made to get the previous provider,
      // which stopAfterWrites forwards to; the second adds that provider's freeSpace function,
      // unknown until then.
      g_provider = ql::store::setInProcessProvider({stopAfterWrites, nullptr});
      ql::store::setInProcessProvider({stopAfterWrites, g_provider.freeSpace});
      OBJFILEFLUSH(&st, f);
      _exit(st == 0 ? 3 : 4);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    auto now = readAll(path("kill.qln"));
    if (now != oldBytes) {
      // The first changed file seen becomes the reference, and every later one must equal it byte
      // for byte, so a half-written mixture fails.
      if (newBytes.empty()) newBytes = now;
      EXPECT_EQ(now, newBytes) << "after " << n << " writes";
    }
    CDBSTATUS st = 0;
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("kill.qln").c_str());
    ASSERT_NE(g, 0) << "after " << n << " writes, status " << int(st);
    auto* p = static_cast<char*>(OBJLOCK(&st, g, 0xF0000014));
    ASSERT_NE(p, nullptr) << "after " << n << " writes, status " << int(st);
    // The text in the segment has to agree with the bytes: the old text in an unchanged file, the
    // new text in any other.
    EXPECT_TRUE(!std::strcmp(p, now == oldBytes ? "old" : "new")) << p;
    OBJUNLOCK(&st, p);
    std::vector<std::string> problems;
    EXPECT_TRUE(ql::store::checkBook(&st, g, problems)) << n << ": " << (problems.empty() ? "" : problems[0]);
    OBJFILECLOSE(&st, g, TRUE);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 3) {
      // The save ran to its end: restore the old book for the next round.
      writeAll(path("kill.qln"), oldBytes);
      if (n > 0) break;
    }
  }
  EXPECT_FALSE(newBytes.empty()) << "some round must have finished its save";
}

// Frees the segment that contains the object it was called for, while the caller and the send
// still hold locks on it.
DWORD freeingProc(CDBSTATUS* st, void* object, WORD number, OBJARG, OBJARG) {
  if (number == 0x3001) {
    HOBJFILE f = OBJGETFILE(st, object);
    OBJFREESEG(st, f, OBJOPTOOH(st, object));
    return 77;
  }
  return 0;
}

TEST_F(ObjFileTest, DispatchToTheClassOfTheObject) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 8, 30);
  // Type 8 has no class yet. The store answers the type question itself, and any other message
  // gives 0 with status 0 instead of an error.
  EXPECT_EQ(OBJMSGID(&st, f, id, GOMSG_TYPE, 0, 0), 8u) << "message 13 answers the type without a procedure";
  EXPECT_EQ(OBJMSGID(&st, f, id, 0x3001, 0, 0), 0u);
  EXPECT_EQ(st, 0);
  OBJCLASS cls;
  cls.procs[OBJMODE_MESSAGE] = freeingProc;
  ql::store::setClass(8, cls);
  void* p = OBJLOCK(&st, f, id);
  // The answer 77 must still come back although the segment was freed during the call; its memory
  // stays until the caller's own lock is released.
  EXPECT_EQ(OBJMSGNEAR(&st, p, 0x3001, 0, 0), 77u) << "a procedure that frees its own segment";
  OBJUNLOCK(&st, p);  // the last lock lets the memory go
  EXPECT_EQ(OBJLOCK(&st, f, id), nullptr);
  EXPECT_EQ(st, 6);
  ql::store::setClass(8, OBJCLASS{});
  OBJFILECLOSE(&st, f, TRUE);
}

}  // namespace

namespace {

// A base class that answers property 0x4001 and message 0x3005, and a class on
// top of it that handles 0x4002 itself and hands everything else down.
DWORD baseProc(CDBSTATUS* st, void*, WORD number, OBJARG a, OBJARG) {
  // The argument is part of the answer, so 7 gives 507 and shows that arguments survive being
  // handed down.
  if (number == 0x3005) return 500 + static_cast<DWORD>(a);
  if (number == 0x4001) return 41;
  *st = CDBSTATUS_NOT_APPLICABLE;
  return 0;
}
DWORD derivedGet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  if (number == 0x4002) return 42;
  // Handing down means calling the procedure that class 8 has for the same mode, with the object
  // and arguments unchanged. Class 8 must therefore be set before an object of type 9 is sent
  // anything.
  return ql::store::classOf(8)->procs[OBJMODE_GET](st, object, number, a, b);
}
DWORD derivedMsg(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  return ql::store::classOf(8)->procs[OBJMODE_MESSAGE](st, object, number, a, b);
}
DWORD derivedSet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG) {
  if (number != 0x4002) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  static_cast<uint8_t*>(object)[0] = static_cast<uint8_t>(a);
  // The byte is written straight into the segment, so the store learns of the change only through
  // this call; the test reads the mark back with OBJSEGSTATE.
  OBJTOUCH(object);
  return 1;
}

TEST_F(ObjFileTest, PropertiesAndMessagesPassToTheBaseType) {
  OBJCLASS base, derived;
  base.procs[OBJMODE_MESSAGE] = baseProc;
  base.procs[OBJMODE_GET] = baseProc;
  derived.procs[OBJMODE_MESSAGE] = derivedMsg;
  derived.procs[OBJMODE_GET] = derivedGet;
  derived.procs[OBJMODE_SET] = derivedSet;
  ql::store::setClass(8, base);
  ql::store::setClass(9, derived);
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 9, 10);
  void* p = OBJLOCK(&st, f, id);
  struct Case {
    WORD mode, number;
    OBJARG arg;
    DWORD result;
    BYTE status;
  };
  const Case cases[] = {
      {OBJMODE_GET, 0x4002, 0, 42, 0},     // the type's own property
      {OBJMODE_GET, 0x4001, 0, 41, 0},     // the base type's
      {OBJMODE_GET, 0x4003, 0, 0, 127},    // nobody's
      {OBJMODE_MESSAGE, 0x3005, 7, 507, 0},
      {OBJMODE_SET, 0x4002, 0x33, 1, 0},
      {OBJMODE_SET, 0x4001, 1, 0, 127},
  };
  for (const auto& c : cases) {
    DWORD r = OBJEXPORTMSGNEAR(&st, p, c.number, c.arg, 0, c.mode);
    EXPECT_EQ(r, c.result) << std::hex << c.number << " mode " << c.mode;
    EXPECT_EQ(st, c.status) << std::hex << c.number << " mode " << c.mode;
  }
  EXPECT_EQ(static_cast<uint8_t*>(p)[0], 0x33);
  EXPECT_TRUE(LOWORD(OBJSEGSTATE(&st, p))) << "the setter marked the segment changed";
  // The exported sends above ran in several modes, so message mode is set again before the plain
  // send. Its answer is 9, the object's own type, not the base type 8.
  ql::store::setSendMode(OBJMODE_MESSAGE);
  EXPECT_EQ(OBJMSGNEAR(&st, p, GOMSG_TYPE, 0, 0), 9u);
  OBJUNLOCK(&st, p);
  ql::store::setClass(8, OBJCLASS{});
  ql::store::setClass(9, OBJCLASS{});
  OBJFILECLOSE(&st, f, TRUE);
}

TEST_F(ObjFileTest, DamagedSegmentsAndTablesAreRefused) {
  CDBSTATUS st = 0;
  HOBJFILE f = OBJFILECREATE(&st, OBJKIND_BOOK);
  OBJID id = OBJNEWSEG(&st, f, 5, 40);
  void* p = OBJLOCK(&st, f, id);
  OBJNEWNEAR(&st, p, MAKELONG(30, 20));
  OBJUNLOCK(&st, p);
  WORD item = HUGENEWDATA(&st, f, 100);
  HUGEPUTDATA(&st, f, item, std::string(100, 'h').data(), 100);
  ASSERT_TRUE(OBJFILECOPY(&st, f, path("dmg.qln").c_str(), FALSE, OBJKIND_BOOK));
  OBJFILECLOSE(&st, f, TRUE);
  const auto good = readAll(path("dmg.qln"));
  // The header keeps the position of the table of huge items at byte 260; two of the damages below
  // change that table.
  const DWORD hugeAt = ql::load32(good.data() + 260);
  // Where the damage shows: at the open, when the piece is read, or only to the check.
  enum Shows { kAtOpen, kOnRead, kToCheck };
  struct Damage {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> apply;
    Shows shows;
  };
  // Where the segment sits, as the store itself finds it.
  size_t segAt = 0;
  {
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("dmg.qln").c_str());
    ASSERT_NE(g, 0);
    auto* e = ql::store::findEntry(&st, *ql::store::fileOf(g), HIWORD(id));
    ASSERT_NE(e, nullptr);
    segAt = e->blk.bookPos;
    OBJFILECLOSE(&st, g, TRUE);
  }
  ASSERT_EQ(ql::load16(good.data() + segAt), HIWORD(id));
  // In the file a segment starts with the upper word of its id. The words at 10 and 12 after that
  // start are the link in front of the principal object and the principal's type, so neighbouring
  // words are damaged in two separate ways.
  const std::vector<Damage> damages = {
      {"arena link past the end", [&](auto& b) { ql::store16(b.data() + segAt + 2 + 8, 0x7FF0); }, kOnRead},
      {"segment id of another place", [&](auto& b) { ql::store16(b.data() + segAt, 0xE000); }, kOnRead},
      {"principal of another type than its entry", [&](auto& b) { ql::store16(b.data() + segAt + 12, 9); }, kOnRead},
      {"huge table capacity", [&](auto& b) { ql::store16(b.data() + hugeAt + 8, 4000); }, kAtOpen},
      {"huge table in-use count", [&](auto& b) { ql::store16(b.data() + hugeAt + 10, 7); }, kAtOpen},
      {"kind word 0x0280", [&](auto& b) { ql::store16(b.data() + 6, 0x0280); }, kAtOpen},
      {"book object inside another object", [&](auto& b) { ql::store32(b.data() + 24, id + 2); }, kToCheck},
  };
  for (const auto& d : damages) {
    // Every damage is applied to a fresh copy of the good bytes, so each case tests a single
    // change.
    auto bytes = good;
    d.apply(bytes);
    writeAll(path("dmg2.qln"), bytes);
    st = 0;
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("dmg2.qln").c_str());
    if (d.shows == kAtOpen) {
      EXPECT_EQ(g, 0) << d.what;
      EXPECT_EQ(st, 116) << d.what;
      // A refused open gives no handle, so there is nothing to lock, check or close.
      continue;
    }
    ASSERT_NE(g, 0) << d.what << " status " << int(st);
    if (d.shows == kOnRead) {
      EXPECT_EQ(OBJLOCK(&st, g, id), nullptr) << d.what;
      EXPECT_EQ(st, 116) << d.what;
    }
    std::vector<std::string> problems;
    // The check must find damage that a read already reported as well as damage that no open or
    // lock notices, such as a book object id pointing 2 bytes into another object.
    EXPECT_FALSE(ql::store::checkBook(&st, g, problems)) << d.what;
    EXPECT_EQ(st, 116) << d.what;
    OBJFILECLOSE(&st, g, TRUE);
  }
}

}  // namespace

namespace {
TEST_F(ObjFileTest, UnlockingAPlainGlobalBlockFreesIt) {
  const DWORD before = GlobalHandleCount();
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 100);
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  CDBSTATUS st = 0;
  // The address lies inside the block, not at its start, and no segment of the store owns it. The
  // store then finds the global block around it, unlocks it and frees it.
  OBJUNLOCK(&st, p + 10);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(GlobalSize(h), 0u) << "the block is gone";
  EXPECT_EQ(GlobalHandleCount(), before);
  int local = 0;
  OBJUNLOCK(&st, &local);
  EXPECT_EQ(st, 6) << "an address of nobody's";
}

TEST_F(ObjFileTest, CopyingASegmentIntoAnotherFile) {
  CDBSTATUS st = 0;
  HOBJFILE a = OBJFILECREATE(&st, OBJKIND_BOOK), b = OBJFILECREATE(&st, OBJKIND_BOOK);
  // Without this segment the copy could get the same upper word as the original, and the check
  // that the two differ would show nothing.
  OBJNEWSEG(&st, b, 5, 10);  // b's first id is taken, so the copy gets another
  OBJID id = OBJNEWSEG(&st, a, 5, 40);
  auto* p = static_cast<char*>(OBJLOCK(&st, a, id));
  std::strcpy(p, "copied");
  auto* q = static_cast<char*>(OBJNEWNEAR(&st, p, MAKELONG(20, 20)));
  std::strcpy(q, "near");
  const WORD qoff = LOWORD(OBJOPTOOH(&st, q));
  OBJUNLOCK(&st, p);
  OBJID copy = OBJCOPYSEG(&st, a, b, id);
  ASSERT_NE(copy, 0u) << int(st);
  EXPECT_EQ(LOWORD(copy), LOWORD(id));
  EXPECT_NE(HIWORD(copy), HIWORD(id));
  auto* c = static_cast<char*>(OBJLOCK(&st, b, copy));
  ASSERT_NE(c, nullptr);
  EXPECT_STREQ(c, "copied");
  EXPECT_STREQ(static_cast<char*>(OBJLOCKNEAR(&st, c, qoff)), "near") << "near offsets stay valid in the copy";
  EXPECT_EQ(OBJGETFILE(&st, c), b);
  // Two unlocks are needed, one for OBJLOCK and one for the OBJLOCKNEAR call inside the comparison
  // above.
  OBJUNLOCK(&st, c);
  OBJUNLOCK(&st, c);
  OBJFILECLOSE(&st, a, TRUE);
  OBJFILECLOSE(&st, b, TRUE);
}
}  // namespace

namespace {
// The copy a killed save left beside a book goes at the next open; one that
// another process may be writing now (written within the last minute) stays.
TEST_F(StoreTest, OpeningABookRemovesTheCopyAKilledSaveLeft) {
  HOBJFILE f = newBook("kept.qln");
  CDBSTATUS st = 0;
  OBJFILECLOSE(&st, f, TRUE);
  const std::string copy = path("kept.qln~");
  // The fresh copy is tried first and must survive the open; the second round writes it again and
  // sets its time back two hours. The book is closed in each round, so the next open starts from
  // the file.
  for (bool old : {false, true}) {
    writeAll(copy, {1, 2, 3});
    if (old)
      std::filesystem::last_write_time(copy, std::filesystem::file_time_type::clock::now() - std::chrono::hours(2));
    HOBJFILE g = OBJFILEOPEN(&st, OBJKIND_BOOK, path("kept.qln").c_str());
    ASSERT_NE(g, 0) << int(st);
    EXPECT_EQ(std::filesystem::exists(copy), !old) << (old ? "an old copy goes" : "a fresh copy stays");
    OBJFILECLOSE(&st, g, TRUE);
  }
}
}  // namespace
