// The resource manager over real books, with the resource filter library
// loaded by name.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "book_fixture.h"
#include "store/msgids.h"
#include "tools/testdata/file_samples.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/bookcheck.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/objstore_internal.h"
#include "store/rebuild.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace {

using booktest::BookTest;
using booktest::g_codes;
using fltsample::Bytes;

class ResMgrTest : public BookTest {
 protected:
  void SetUp() override {
    BookTest::SetUp();
    client_ = newClient();
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILENEW(&st, client_, 0, 0)) << int(st);
    book_ = entryOf(client_);
    file_ = rec(book_).hObjFile;
  }
  void TearDown() override {
    ql::store::resetResourcesForTesting();
    BookTest::TearDown();
  }
  std::string file(const std::string& name, const Bytes& b) {
    std::string p = path(name);
    writeAll(p, b);
    return p;
  }
  WORD import(WORD kind, const std::string& p, const char* name = nullptr, CDBSTATUS* status = nullptr) {
    CDBSTATUS st = 0;
    RESREF ref{};
    WORD n = RESMGRIMPORT(&st, &ref, book_, kind, name, 1, reinterpret_cast<OBJARG>(p.c_str()));
    if (status) *status = st;
    if (n) {
      EXPECT_EQ(ref.wKind, kind);
      EXPECT_EQ(ref.wNumber, n);
      EXPECT_EQ(ref.hBook, book_);
    }
    return n;
  }
  Bytes extract(WORD kind, WORD n, WORD book = 0xFFFF) {
    CDBSTATUS st = 0;
    HGLOBAL h = RESMGREXTRACT(&st, kind, n, book == 0xFFFF ? book_ : book);
    EXPECT_NE(h, 0) << int(st);
    if (!h) return {};
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    Bytes v(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return v;
  }
  CDBHANDLE client_ = 0;
  WORD book_ = 0;
  HOBJFILE file_ = 0;
};

TEST_F(ResMgrTest, EachKindImportsExtractsAndExports) {
  struct Case {
    WORD kind;
    const char* name;
    Bytes bytes;
  };
  const Case cases[] = {
      {RES_BITMAP, "a.bmp", fltsample::bmpFile(fltsample::packedDib4())},
      {RES_ICON, "a.ico", fltsample::iconFile(1)},
      {RES_CURSOR, "a.cur", fltsample::iconFile(2)},
      {RES_PALETTE, "a.pal", fltsample::palFile(5)},
      {RES_MENUBAR, "a.mnu", fltsample::menuBar()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_codes.clear();
    booktest::g_notes.clear();
    WORD n = import(c.kind, file(c.name, c.bytes));
    ASSERT_EQ(n, 100);
    EXPECT_EQ(booktest::firstNote(55), (booktest::Note{55, 0, c.kind, n})) << "the book's instances hear of it";
    RESREF ref{c.kind, n, book_};
    std::string out = path(std::string("out-") + c.name);
    CDBSTATUS st = 0;
    ASSERT_TRUE(RESMGREXPORT(&st, &ref, book_, c.kind, 0, 0, out.c_str())) << int(st);
    Bytes expect = c.bytes;
    if (c.kind == RES_BITMAP) ql::store32(expect.data() + 14 + 20, 8);  // the size of the bits is filled in
    if (c.kind != RES_PALETTE) {  // the palette's extra chunk is not kept
      EXPECT_EQ(readAll(out), expect);
    }
    // What was exported imports again to the same stored data.
    WORD again = import(c.kind, out);
    EXPECT_EQ(extract(c.kind, again), extract(c.kind, n));
  }
}

TEST_F(ResMgrTest, BadFilesAndUnservedKinds) {
  CDBSTATUS st = 0;
  EXPECT_EQ(import(RES_BITMAP, file("bad.bmp", Bytes{'B', 'M', 0}), nullptr, &st), 0);
  EXPECT_EQ(st, 157) << "a damaged file is refused";
  EXPECT_EQ(import(RES_BITMAP, path("missing.bmp"), nullptr, &st), 0);
  EXPECT_EQ(st, 10);
  EXPECT_EQ(import(5, file("x.bin", Bytes{1}), nullptr, &st), 0);
  EXPECT_EQ(st, 135) << "no library serves kind 5";
  RESMGRINFO info{};
  EXPECT_TRUE(RESMGRQUERYINFO(&st, 5, &info));
  EXPECT_EQ(st, 135);
  EXPECT_EQ(info.fFound, 0);
  EXPECT_TRUE(RESMGRQUERYINFO(&st, RES_ICON, &info));
  EXPECT_EQ(st, 0);
  EXPECT_EQ(info.fFound, 1);
  EXPECT_EQ(info.wOne, 1);
  EXPECT_STREQ(info.lpszTypeName, "Icon");
  EXPECT_STREQ(info.lpszDefault, "*.ico");
  EXPECT_EQ(RESMGRGETKINDROOT(&st, file_, RES_BITMAP), 0u) << "failed imports leave no list behind";
}

TEST_F(ResMgrTest, LibrariesComeFromTheProfileThenTheDefault) {
  // A listed library that cannot be found is passed over, and one named with a
  // path is refused: libraries load from the installation's folders only.
  WritePrivateProfileString("Resources", "filters", "NOSUCHFLT.DLL; /tmp/evil.so ;QL30FLT.DLL", "QUILLON.INI");
  CDBSTATUS st = 0;
  EXPECT_NE(RESMGRFINDFILTER(&st, RES_PALETTE), nullptr);
  EXPECT_EQ(st, 0);
  EXPECT_EQ(import(RES_PALETTE, file("p.pal", fltsample::palFile(2))), 100);
}

TEST_F(ResMgrTest, TheLibraryLoadedLastServesAKind) {
  WritePrivateProfileString("Resources", "filters", "QLTESTFLT", "QUILLON.INI");
  std::string any = file("x.bin", Bytes{1, 2, 3});
  // Kind 5 is served by the listed library only.
  WORD n = import(5, any);
  ASSERT_EQ(n, 100);
  EXPECT_EQ(extract(5, n), (Bytes{'T', 'E', 'S', 'T', 'F', 'L', 'T', '5'}));
  // Both serve bitmaps; the default library is loaded after the listed ones and wins.
  std::string bmp = file("y.bmp", fltsample::bmpFile(fltsample::packedDib24()));
  WORD b = import(RES_BITMAP, bmp);
  ASSERT_EQ(b, 100);
  EXPECT_EQ(extract(RES_BITMAP, b).size(), 40u + 24u);
  HINSTANCE test = GetModuleHandle("QLTESTFLT");
  ASSERT_NE(test, 0);
  auto starts = reinterpret_cast<int (*)()>(GetProcAddress(test, "TESTFLTSTARTS"));
  auto stops = reinterpret_cast<int (*)()>(GetProcAddress(test, "TESTFLTSTOPS"));
  ASSERT_TRUE(starts && stops);
  EXPECT_EQ(starts(), 2) << "each kind it registers is started";
  int stopsBefore = stops();
  HINSTANCE keep = LoadLibrary("QLTESTFLT");  // holds the library across the stop
  RESMGRFREEFILTERS();
  EXPECT_EQ(stops(), stopsBefore + 1) << "the kinds it still serves are stopped";
  FreeLibrary(keep);
}

TEST_F(ResMgrTest, EnumerationNamesAndCounts) {
  struct Seen {
    std::vector<WORD> numbers;
    WORD stopAfter;
  };
  auto cb = [](const RESREF* r, OBJARG data, DWORD) -> WORD {
    auto* s = reinterpret_cast<Seen*>(data);
    s->numbers.push_back(r->wNumber);
    return s->numbers.size() < s->stopAfter;
  };
  CDBSTATUS st = 0;
  Seen none{{}, 99};
  EXPECT_EQ(RESMGRENUM(&st, RES_ICON, book_, cb, reinterpret_cast<OBJARG>(&none), 0), 0);
  EXPECT_EQ(st, 0) << "a kind with no resources visits nothing and leaves the status 0";
  std::string ico = file("i.ico", fltsample::iconFile());
  import(RES_ICON, ico, "One");
  import(RES_ICON, ico, "Two");
  import(RES_ICON, ico);
  Seen all{{}, 99};
  EXPECT_EQ(RESMGRENUM(&st, RES_ICON, book_, cb, reinterpret_cast<OBJARG>(&all), 1), 3);
  EXPECT_EQ(all.numbers, (std::vector<WORD>{100, 101, 102}));
  Seen two{{}, 2};
  EXPECT_EQ(RESMGRENUM(&st, RES_ICON, book_, cb, reinterpret_cast<OBJARG>(&two), 0), 2) << "a zero answer stops the walk";
  EXPECT_EQ(st, 0);
  char name[RES_NAME_MAX];
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_ICON, 101, book_));
  EXPECT_STREQ(name, "Two");
  EXPECT_TRUE(RESMGRSETNAME(&st, "Deux", RES_ICON, 101, book_));
  EXPECT_EQ(RESMGRFINDRESOURCE(&st, file_, RES_ICON, RESFIND_NAME, reinterpret_cast<OBJARG>("deux")), 101);
  EXPECT_FALSE(RESMGRGETNAME(&st, name, RES_CURSOR, 100, book_));
  EXPECT_EQ(st, 54) << "no list of that kind";
}

TEST_F(ResMgrTest, UsesReleaseAndDelete) {
  std::string bmp = file("b.bmp", fltsample::bmpFile(fltsample::packedDib24()));
  WORD n = import(RES_BITMAP, bmp);
  CDBSTATUS st = 0;
  const WORD stored = static_cast<WORD>(n + 1);
  EXPECT_EQ(RESMGRADDREF(&st, file_, RES_BITMAP, stored), 1u);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, n, book_), 1u);
  RESREF ref{RES_BITMAP, n, book_};
  EXPECT_FALSE(RESMGRDELETE(&st, &ref));
  EXPECT_EQ(st, 44) << "still in use";
  EXPECT_EQ(RESMGRRELEASE(&st, file_, RES_BITMAP, MAKELONG(0, stored)), 0u);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, n, book_), 0u) << "released without deletion it stays";
  EXPECT_EQ(st, 0);
  RESMGRADDREF(&st, file_, RES_BITMAP, stored);
  EXPECT_EQ(RESMGRRELEASE(&st, file_, RES_BITMAP, MAKELONG(1, stored)), 0u);
  RESMGRGETREFCNT(&st, RES_BITMAP, n, book_);
  EXPECT_EQ(st, 66) << "the last release with deletion removes it";
  EXPECT_EQ(RESMGRADDREF(&st, file_, RES_BITMAP, 0), 0u);
  EXPECT_EQ(st, 157) << "the null reference";
  RESREF nullRef = RESMGRMAKEREF(file_, RES_BITMAP, 0);
  EXPECT_EQ(nullRef.wKind | nullRef.wNumber | nullRef.hBook, 0);
}

TEST_F(ResMgrTest, NearAndHugeDataExtractTheSameBytes) {
  for (DWORD size : {65400u, 65401u}) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    for (DWORD i = 0; i < size; ++i) p[i] = static_cast<uint8_t>(i % 251);
    Bytes want(p, p + size);
    GlobalUnlock(h);
    CDBSTATUS st = 0;
    RESREF ref{};
    WORD n = RESMGRIMPORT(&st, &ref, book_, RES_SCRIPT, nullptr, 1, h);
    GlobalFree(h);
    ASSERT_NE(n, 0) << int(st);
    EXPECT_EQ(extract(RES_SCRIPT, n), want) << size;
    DWORD got = 0;
    void* inPlace = RESMGRLOCKRESOURCE(&st, file_, RES_SCRIPT, static_cast<WORD>(n + 1), &got);
    if (size <= RES_NEAR_MAX) {
      ASSERT_NE(inPlace, nullptr);
      EXPECT_EQ(got, size);
      EXPECT_EQ(std::memcmp(inPlace, want.data(), size), 0);
      RESMGRUNLOCKRESOURCE(&st, inPlace);
    } else {
      EXPECT_EQ(inPlace, nullptr) << "huge data is not handed out in place";
    }
  }
}

TEST_F(ResMgrTest, GdiCacheSharesFlushesAndReleases) {
  WORD n = import(RES_PALETTE, file("c.pal", fltsample::palFile(3)));
  const WORD stored = static_cast<WORD>(n + 1);
  CDBSTATUS st = 0;
  DWORD a = RESMGRGETGDIOBJECT(&st, file_, RES_PALETTE, stored, 0);
  ASSERT_NE(a, 0u) << int(st);
  EXPECT_EQ(RESMGRGETGDIOBJECT(&st, file_, RES_PALETTE, stored, 0), a) << "the cached object gets one more use";
  EXPECT_EQ(ql::store::gdiCacheEntries(), 1);
  RESMGRFLUSHGDICACHE(&st, file_, RES_PALETTE, 0);
  DWORD b = RESMGRGETGDIOBJECT(&st, file_, RES_PALETTE, stored, 0);
  EXPECT_NE(b, a) << "after a flush a new object is made";
  EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(a)), OBJ_PAL) << "the stale one stays valid for its holders";
  EXPECT_TRUE(RESMGRRELEASEGDIOBJECT(&st, a, file_, RES_PALETTE, stored));
  EXPECT_TRUE(RESMGRRELEASEGDIOBJECT(&st, a, file_, RES_PALETTE, stored));
  EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(a)), 0) << "destroyed at its last release";
  EXPECT_FALSE(RESMGRRELEASEGDIOBJECT(&st, a, file_, RES_PALETTE, stored));
  EXPECT_EQ(st, 157);
  EXPECT_TRUE(RESMGRRELEASEGDIOBJECT(&st, b, file_, RES_PALETTE, stored));
  EXPECT_EQ(ql::store::gdiCacheEntries(), 0);
  // Bitmaps for a drawing context come from the stored DIB.
  WORD bm = import(RES_BITMAP, file("d.bmp", fltsample::bmpFile(fltsample::packedDib24())));
  HDC dc = CreateCompatibleDC(0);
  DWORD hb = RESMGRGETGDIOBJECT(&st, file_, RES_BITMAP, static_cast<WORD>(bm + 1), dc);
  ASSERT_NE(hb, 0u) << int(st);
  BITMAP info{};
  GetObject(static_cast<HGDIOBJ>(hb), sizeof info, &info);
  EXPECT_EQ(info.bmWidth, 3);
  EXPECT_TRUE(RESMGRRELEASEGDIOBJECT(&st, hb, file_, RES_BITMAP, static_cast<WORD>(bm + 1)));
  DeleteDC(dc);
  EXPECT_EQ(RESMGRGETGDIOBJECT(&st, file_, RES_MENUBAR, 5, 0), 0u);
  EXPECT_EQ(st, 157) << "menu bars have no GDI object";
}

TEST_F(ResMgrTest, HugeBitmapsMakeGdiObjectsBothWays) {
  // 150 by 150 at 24 bits: 67,500 bytes of pixels, so the data is a huge item.
  Bytes dib;
  fltsample::header(dib, 150, 150, 24);
  for (int r = 0; r < 150; ++r) {
    for (int c = 0; c < 150; ++c) dib.insert(dib.end(), {0, 0, 255});  // red: blue, green, red
    dib.insert(dib.end(), {0, 0});                                       // rows padded to 452 bytes
  }
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(dib.size()));
  std::memcpy(GlobalLock(h), dib.data(), dib.size());
  GlobalUnlock(h);
  CDBSTATUS st = 0;
  RESREF ref{};
  WORD n = RESMGRIMPORT(&st, &ref, book_, RES_BITMAP, nullptr, 1, h);
  GlobalFree(h);
  ASSERT_NE(n, 0) << int(st);
  const WORD stored = static_cast<WORD>(n + 1);
  HDC dc = CreateCompatibleDC(0);
  for (HDC with : {dc, HDC(0)}) {
    DWORD bmp = RESMGRGETGDIOBJECT(&st, file_, RES_BITMAP, stored, with);
    ASSERT_NE(bmp, 0u) << int(st);
    BITMAP info{};
    GetObject(static_cast<HGDIOBJ>(bmp), sizeof info, &info);
    EXPECT_EQ(info.bmWidth, 150);
    HDC m = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(m, static_cast<HGDIOBJ>(bmp));
    EXPECT_EQ(GetPixel(m, 149, 0), RGB(255, 0, 0));
    SelectObject(m, old);
    DeleteDC(m);
    EXPECT_TRUE(RESMGRRELEASEGDIOBJECT(&st, bmp, file_, RES_BITMAP, stored));
  }
  DeleteDC(dc);
  EXPECT_EQ(ql::store::gdiCacheEntries(), 0);
}

TEST_F(ResMgrTest, CopyBetweenBooksCarriesTheName) {
  WORD n = import(RES_ICON, file("e.ico", fltsample::iconFile()), "Smile");
  CDBHANDLE other = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0));
  WORD otherBook = entryOf(other);
  RESREF src{RES_ICON, n, book_};
  WORD copied = RESMGRCOPY(&st, otherBook, &src, nullptr);
  ASSERT_EQ(copied, 100) << int(st);
  char name[RES_NAME_MAX];
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_ICON, copied, otherBook));
  EXPECT_STREQ(name, "Smile");
  EXPECT_EQ(extract(RES_ICON, copied, otherBook), extract(RES_ICON, n));
  EXPECT_EQ(RESMGRCOPY(&st, book_, &src, nullptr), 0);
  EXPECT_EQ(st, 132) << "not into its own book";
  // A new resource for an object: the same book's resource is shared and counted.
  RESREF out{};
  EXPECT_EQ(RESMGRNEWRESOURCE(&st, file_, nullptr, &out, RES_ICON, 0, reinterpret_cast<OBJARG>(&src)), n + 1);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_ICON, n, book_), 1u);
  EXPECT_EQ(RESMGRNEWRESOURCE(&st, file_, nullptr, &out, RES_CURSOR, 0, reinterpret_cast<OBJARG>(&src)), 0);
  EXPECT_EQ(st, 157) << "a resource of another kind";
}

TEST_F(ResMgrTest, AStreamsResourcesAreCopiedOncePerRead) {
  WORD a = import(RES_BITMAP, file("s.bmp", fltsample::bmpFile(fltsample::packedDib24())), "Shared");
  WORD b = import(RES_BITMAP, file("t.bmp", fltsample::bmpFile(fltsample::packedDib4())));
  CDBHANDLE other = newClient();
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0));
  HOBJFILE dest = rec(entryOf(other)).hObjFile;
  WORD* tables[RES_KINDS] = {};
  RESREF ra{RES_BITMAP, a, book_}, rb{RES_BITMAP, b, book_};
  WORD first = RESMGRIMPORTMAPPED(&st, tables, dest, RES_BITMAP, a, 0, reinterpret_cast<OBJARG>(&ra));
  ASSERT_EQ(first, 100) << int(st);
  EXPECT_EQ(RESMGRIMPORTMAPPED(&st, tables, dest, RES_BITMAP, a, 0, reinterpret_cast<OBJARG>(&ra)), first)
      << "met again in the same read: the same copy";
  EXPECT_EQ(RESMGRIMPORTMAPPED(&st, tables, dest, RES_BITMAP, b, 0, reinterpret_cast<OBJARG>(&rb)), 101);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_BITMAP, first, entryOf(other)), 2u);
  ASSERT_NE(tables[RES_BITMAP], nullptr);
  EXPECT_EQ(tables[RES_BITMAP][0], 100) << "room for 100 pairs at first";
  EXPECT_EQ(tables[RES_BITMAP][1], 2);
  char name[RES_NAME_MAX];
  EXPECT_TRUE(RESMGRGETNAME(&st, name, RES_BITMAP, first, entryOf(other)));
  EXPECT_STREQ(name, "Shared");
  RESMGRFREEIMPORTTABLES(tables);
  EXPECT_EQ(tables[RES_BITMAP], nullptr);
}

TEST_F(ResMgrTest, RequestsOfEditorsAndTheBuiltInMenus) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);
  RESMGRREQUEST req{};
  req.cbSize = sizeof req;
  req.wKind = RES_SCRIPT;
  req.hBook = book_;
  req.wRequest = 1;
  req.lArg1 = h;
  req.lArg2 = reinterpret_cast<OBJARG>("shared");
  EXPECT_EQ(RESMGRSENDMSG(&req), 100u);
  EXPECT_EQ(req.wResult, 0);
  GlobalFree(h);
  req.wRequest = 6;
  req.wNumber = 100;
  char name[RES_NAME_MAX] = {};
  req.lArg1 = reinterpret_cast<OBJARG>(name);
  EXPECT_EQ(RESMGRSENDMSG(&req), 1u);
  EXPECT_STREQ(name, "shared");
  req.wRequest = 2;
  auto got = static_cast<HGLOBAL>(RESMGRSENDMSG(&req));
  ASSERT_NE(got, 0);
  EXPECT_EQ(std::memcmp(GlobalLock(got), "abcd", 4), 0);
  GlobalUnlock(got);
  GlobalFree(got);
  req.wNumber = 555;
  EXPECT_EQ(RESMGRSENDMSG(&req), 0u);
  EXPECT_EQ(req.wResult, RESRC_NOENTRY);
  req.wRequest = 99;
  EXPECT_EQ(RESMGRSENDMSG(&req), 0u);
  EXPECT_EQ(req.wResult, RESRC_BADREQUEST);
  // Request 13 copies data over another resource and raises its change counter.
  CDBSTATUS st = 0;
  HGLOBAL h2 = GlobalAlloc(GMEM_MOVEABLE, 2);
  RESREF second{};
  WORD n2 = RESMGRIMPORT(&st, &second, book_, RES_SCRIPT, nullptr, 1, h2);
  GlobalFree(h2);
  RESREF first{RES_SCRIPT, 100, book_};
  RESMGRREQUEST copy{};
  copy.wRequest = 13;
  copy.lArg1 = reinterpret_cast<OBJARG>(&second);
  copy.lArg2 = reinterpret_cast<OBJARG>(&first);
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &copy), 1u) << int(st);
  EXPECT_EQ(extract(RES_SCRIPT, n2), (Bytes{'a', 'b', 'c', 'd'}));
  RESMGRREQUEST changes{};
  changes.wRequest = 4;
  changes.wKind = RES_SCRIPT;
  changes.wNumber = n2;
  changes.hBook = book_;
  changes.lArg1 = 15;
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &changes), 1u);
  // Requests the filter does not serve come back with its error code.
  RESMGRREQUEST other{};
  other.wRequest = 8;
  other.wKind = RES_BITMAP;
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &other), 0u);
  EXPECT_EQ(other.wResult, FLTERR_UNSERVED);
  EXPECT_EQ(st, 202);
  // Request 11 duplicates a resource in its book and points the reference at the copy.
  RESREF dup{RES_SCRIPT, 100, book_};
  RESMGRREQUEST dupReq{};
  dupReq.wRequest = 11;
  dupReq.lArg1 = reinterpret_cast<OBJARG>(&dup);
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &dupReq), 1u) << int(st);
  EXPECT_EQ(dup.wNumber, n2 + 1);
  EXPECT_EQ(extract(RES_SCRIPT, dup.wNumber), (Bytes{'a', 'b', 'c', 'd'}));
  // Request 12 replaces data from a handle, which it frees.
  HGLOBAL h3 = GlobalAlloc(GMEM_MOVEABLE, 1);
  *static_cast<char*>(GlobalLock(h3)) = 'z';
  GlobalUnlock(h3);
  RESMGRREQUEST rep{};
  rep.wRequest = 12;
  rep.lArg1 = reinterpret_cast<OBJARG>(&dup);
  rep.lArg2 = h3;
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &rep), 1u) << int(st);
  EXPECT_EQ(extract(RES_SCRIPT, dup.wNumber), (Bytes{'z'}));
  EXPECT_EQ(GlobalSize(h3), 0u) << "the handle was freed";
  rep.lArg2 = 0;
  EXPECT_EQ(RESMGRSENDMESSAGE(&st, &rep), 0u);
  EXPECT_EQ(st, 157);
  // The filter's own menu bars come with a null book.
  Bytes bar = extract(RES_MENUBAR, 800, 0);
  ASSERT_GE(bar.size(), 16u);
  EXPECT_EQ(ql::load16(bar.data() + 8), 1);
  RESREF menu{};
  EXPECT_EQ(RESMGRIMPORT(&st, &menu, book_, RES_MENUBAR, "default", 2, 801), 100);
}

TEST_F(ResMgrTest, ChoosingAFileUsesTheKindsTypes) {
  char err[128];
  char buf[128];
  CDBSTATUS st = 0;
  ASSERT_TRUE(PlatformLoadInputScript("press Cancel\n", err, sizeof err)) << err;
  EXPECT_FALSE(RESMGRCHOOSEFILE(&st, 0, RES_BITMAP, buf, sizeof buf, "Export", TRUE));
  EXPECT_STREQ(buf, "") << "a cancel empties the buffer";
  ASSERT_TRUE(PlatformLoadInputScript("settext 1152 \"C:\\PICTURE\"\npress OK\n", err, sizeof err)) << err;
  ASSERT_TRUE(RESMGRCHOOSEFILE(&st, 0, RES_BITMAP, buf, sizeof buf, "Export", TRUE));
  EXPECT_STREQ(buf, "C:\\PICTURE.bmp") << "the default extension comes from the kind's pattern";
  EXPECT_FALSE(RESMGRCHOOSEFILE(&st, 0, 5, buf, sizeof buf, "Export", TRUE));
  EXPECT_EQ(st, 135);
}

std::vector<std::string> g_started;
UINT recordStart(LPCSTR line, UINT) {
  g_started.push_back(line);
  return 33;
}

TEST_F(ResMgrTest, EditorsStartWithTheBookAndResource) {
  g_started.clear();
  auto old = ql::store::setEditorLauncher(recordStart);
  std::string p = makeBook("ed it.qln");
  CDBSTATUS st = 0;
  WORD entry = LOWORD(CDBCREATEBOOKREF(&st, client_, p.c_str()));
  ASSERT_NE(entry, 0) << int(st);
  RESMGRREQUEST req{};
  req.wRequest = 3;
  req.wKind = RES_ICON;
  req.wNumber = 101;
  req.hBook = entry;
  RESMGRSENDMESSAGE(&st, &req);
  EXPECT_EQ(st, 191) << "no editor in the profile";
  EXPECT_EQ(req.wResult, RESRC_NOEDITOR);
  WritePrivateProfileString("Resource Editors", "Icon", "iconedit --fast", "QUILLON.INI");
  WORD refs = rec(entry).nRefs;
  req.wResult = 0;
  RESMGRSENDMESSAGE(&st, &req);
  EXPECT_EQ(st, 0);
  ASSERT_EQ(g_started.size(), 1u);
  char dosPath[256];
  CDBFILEPATH(&st, 2, MAKELONG(entry, CDBBOOKREF_TAG), dosPath, sizeof dosPath);
  EXPECT_EQ(g_started[0], std::string("iconedit\x1F--fast\x1F-QL300") + dosPath + "," + std::to_string(entry) + ",2,101")
      << "the book path stays one argument";
  EXPECT_EQ(rec(entry).nRefs, refs + 1) << "the editor owns a book reference";
  ql::store::setEditorLauncher(old);
}

TEST_F(ResMgrTest, ConnectionsOpenBooksAsClientsOfTheirOwn) {
  std::string p = makeBook("conn.qln");
  WORD conn = 0;
  ASSERT_EQ(RESMGRCONNECT(&conn), RESRC_OK);
  ASSERT_NE(conn, 0);
  WORD book = 0;
  ASSERT_EQ(RESMGROPENBOOK(conn, p.c_str(), &book), RESRC_OK);
  ASSERT_NE(book, 0);
  RESMGRREQUEST req{};
  req.wRequest = 1;
  req.wKind = RES_PALETTE;
  req.hBook = book;
  std::string pal = file("q.pal", fltsample::palFile(2));
  req.lArg1 = reinterpret_cast<OBJARG>(pal.c_str());
  EXPECT_EQ(RESMGRSENDMSG(&req), 100u) << req.wResult;
  EXPECT_EQ(RESMGRCLOSEBOOK(conn, book, nullptr), RESRC_OK);
  EXPECT_EQ(RESMGRDISCONNECT(conn), RESRC_OK);
  EXPECT_EQ(RESMGRDISCONNECT(conn), RESRC_OTHER);
  EXPECT_EQ(RESMGROPENBOOK(conn, p.c_str(), &book), RESRC_OTHER);
}

}  // namespace

namespace {
// A save rebuilds a resource list that has much free room: its tables shrink
// to the entries in use, every name survives with its terminating zero, and
// the resources read back after the book is opened again.
TEST_F(ResMgrTest, ASaveRebuildsAResourceListToItsEntries) {
  const std::string pal = file("a.pal", fltsample::palFile(3));
  std::vector<WORD> numbers;
  for (int i = 0; i < 20; ++i) {
    const std::string name = "colours " + std::to_string(i) + (i % 2 ? "x" : "");  // odd and even lengths
    numbers.push_back(import(RES_PALETTE, pal, name.c_str()));
    ASSERT_NE(numbers.back(), 0) << i;
  }
  CDBSTATUS st = 0;
  for (int i = 0; i < 17; ++i) {
    RESREF ref{RES_PALETTE, numbers[static_cast<size_t>(i)], book_};
    ASSERT_TRUE(RESMGRDELETE(&st, &ref)) << int(st);
  }
  auto listWords = [&](WORD* capacity, WORD* count) {
    OBJID list = RESMGRKINDLIST(&st, file_, RES_PALETTE);
    auto* p = static_cast<BYTE*>(OBJLOCK(&st, file_, list));
    ASSERT_NE(p, nullptr);
    *capacity = ql::load16(p);
    *count = ql::load16(p + 2);
    OBJUNLOCK(&st, p);
  };
  WORD cap = 0, count = 0;
  listWords(&cap, &count);
  ASSERT_EQ(count, 3);
  ASSERT_GT(cap, 3);
  const std::string saved = path("rebuilt.qln");
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, saved.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  file_ = rec(book_).hObjFile;
  listWords(&cap, &count);
  EXPECT_EQ(cap, 3) << "the tables hold just the entries in use";
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, saved.c_str())) << int(st);
  book_ = entryOf(client_);
  file_ = rec(book_).hObjFile;
  for (int i = 17; i < 20; ++i) {
    char name[RES_NAME_MAX] = {};
    ASSERT_TRUE(RESMGRGETNAME(&st, name, RES_PALETTE, numbers[static_cast<size_t>(i)], book_)) << int(st);
    EXPECT_EQ(std::string(name), "colours " + std::to_string(i) + (i % 2 ? "x" : ""));
    EXPECT_FALSE(extract(RES_PALETTE, numbers[static_cast<size_t>(i)]).empty());
  }
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, file_, problems)) << (problems.empty() ? "" : problems[0]);
}
}  // namespace

namespace {
// The snapshot table lives through one save; without it, or for an object
// that is no resource list, the hook leaves the list alone.
TEST_F(ResMgrTest, TheSaveHookOnlyTouchesResourceListsWithASnapshot) {
  import(RES_PALETTE, file("a.pal", fltsample::palFile(2)), nullptr);
  CDBSTATUS st = 0;
  auto* list = static_cast<BYTE*>(OBJLOCK(&st, file_, RESMGRKINDLIST(&st, file_, RES_PALETTE)));
  ASSERT_NE(list, nullptr) << int(st);
  EXPECT_EQ(OBJRESLISTSAVEHOOK(&st, list, 0, RES_PALETTE), 0) << "no table";
  ASSERT_EQ(OBJSNAPSHOTTABLE(1), 1);
  EXPECT_EQ(OBJRESLISTSAVEHOOK(&st, list, 0, RES_PALETTE), 0) << "no snapshot of the kind";
  EXPECT_EQ(OBJRESLISTSAVEHOOK(&st, list, 0, OBJREBUILD_KINDS), 0) << "no such kind";
  EXPECT_EQ(OBJSNAPSHOTTABLE(0), 1);
  OBJUNLOCK(&st, list);
  // A segment whose principal object is the book is never rebuilt.
  std::vector<BYTE> target(64, 0);
  const OBJID bookId = OBJGETHDRLONG(&st, file_, 16);
  EXPECT_EQ(OBJREBUILDSEG(&st, target.data(), file_, bookId, 1, OBJREBUILD_INPLACE), 0);
  EXPECT_EQ(st, OBJREBUILD_NOTREBUILT);
}
}  // namespace

namespace {
// Resource items of transfer streams: read back into the book they came
// from they keep their number and take a use; read into another book they
// are imported once per read, with their name; script resources always
// become new ones.
HGLOBAL resourceStream(HOBJFILE file, WORD kind, std::initializer_list<std::pair<WORD, BOOL>> items) {
  STREAMWRITER w{};
  EXPECT_TRUE(STREAMWRITEOPEN(&w));
  for (auto [number, withBook] : items) {
    CDBSTATUS st = 0;
    EXPECT_TRUE(CDBWRITERESREF(&st, &w, file, kind, number, withBook)) << int(st);
  }
  return STREAMWRITECLOSE(&w);
}

TEST_F(ResMgrTest, ResourceItemsComeBackIntoTheirBookAndAreImportedOnceIntoAnother) {
  const WORD pal = import(RES_PALETTE, file("a.pal", fltsample::palFile(3)), "Sunset");
  ASSERT_NE(pal, 0);
  CDBSTATUS st = 0;
  HGLOBAL block = resourceStream(file_, RES_PALETTE, {{pal, TRUE}, {pal, TRUE}, {pal, FALSE}});
  ASSERT_NE(block, 0);

  // The same book: the number stays, each item one use more.
  const DWORD uses = RESMGRGETREFCNT(&st, RES_PALETTE, pal, book_);
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  EXPECT_EQ(CDBREADRESREF(&st, &r, file_, RES_PALETTE, pal), pal) << int(st);
  EXPECT_EQ(CDBREADRESREF(&st, &r, file_, RES_PALETTE, pal), pal) << int(st);
  EXPECT_EQ(RESMGRGETREFCNT(&st, RES_PALETTE, pal, book_), uses + 2);
  const WORD script = CDBREADRESREF(&st, &r, file_, RES_PALETTE, pal);
  EXPECT_NE(script, 0) << int(st);
  EXPECT_NE(script, pal) << "a script resource becomes a new one";
  STREAMREADCLOSE(&r);

  // Another book: one import for both items of one read, name and data kept.
  CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  const WORD otherBook = entryOf(other);
  const HOBJFILE otherFile = rec(otherBook).hObjFile;
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  const WORD first = CDBREADRESREF(&st, &r, otherFile, RES_PALETTE, pal);
  ASSERT_NE(first, 0) << int(st);
  EXPECT_EQ(CDBREADRESREF(&st, &r, otherFile, RES_PALETTE, pal), first) << "shared in the source, shared here";
  STREAMREADCLOSE(&r);
  EXPECT_EQ(extract(RES_PALETTE, first, otherBook), extract(RES_PALETTE, pal));
  char name[RES_NAME_MAX] = {};
  ASSERT_TRUE(RESMGRGETNAME(&st, name, RES_PALETTE, first, otherBook)) << int(st);
  EXPECT_STREQ(name, "Sunset");
  // A second read imports it again.
  ASSERT_TRUE(STREAMREADOPEN(&r, block));
  const WORD second = CDBREADRESREF(&st, &r, otherFile, RES_PALETTE, pal);
  EXPECT_NE(second, 0);
  EXPECT_NE(second, first);
  STREAMREADCLOSE(&r);
  GlobalFree(block);
  CDBFILECLOSE(&st, other, TRUE);
  CDBDESTROYINSTANCE(&st, other);
}

// Book identifications: a book without a file names itself by the session
// stamp and its entry's key, so another new book of the same run is not
// taken for it; a saved book by its path; a stamp of another length is
// refused.
TEST_F(ResMgrTest, BookIdentificationsNameOneBookOnly) {
  CDBSTATUS st = 0;
  CDBHANDLE other = newClient();
  ASSERT_TRUE(CDBFILENEW(&st, other, 0, 0)) << int(st);
  const HOBJFILE otherFile = rec(entryOf(other)).hObjFile;
  auto idOf = [](HOBJFILE f) {
    STREAMWRITER w{};
    STREAMWRITEOPEN(&w);
    CDBSTATUS ws = 0;
    EXPECT_TRUE(CDBWRITEBOOKID(&ws, &w, f)) << int(ws);
    return STREAMWRITECLOSE(&w);
  };
  auto names = [&](HGLOBAL block, HOBJFILE f) {
    STREAMREADER r{};
    EXPECT_TRUE(STREAMREADOPEN(&r, block));
    BOOL same = FALSE;
    CDBSTATUS rs = 0;
    EXPECT_TRUE(CDBREADBOOKID(&rs, &r, f, &same)) << int(rs);
    STREAMREADCLOSE(&r);
    return same != FALSE;
  };
  HGLOBAL mine = idOf(file_);
  EXPECT_TRUE(names(mine, file_));
  EXPECT_FALSE(names(mine, otherFile)) << "another new book of the same run";
  // Saved, the book names itself by its path.
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, path("named.qln").c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, path("named.qln").c_str())) << int(st);
  const HOBJFILE saved = rec(entryOf(client_)).hObjFile;
  HGLOBAL byPath = idOf(saved);
  EXPECT_TRUE(names(byPath, saved));
  EXPECT_FALSE(names(byPath, otherFile));
  EXPECT_FALSE(names(mine, saved)) << "the stamp form names no saved book";
  // A stamp block of 9 bytes.
  auto* p = static_cast<BYTE*>(GlobalLock(mine));
  ql::store32(p + 6, 9);
  GlobalUnlock(mine);
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, mine));
  BOOL same = TRUE;
  EXPECT_FALSE(CDBREADBOOKID(&st, &r, file_, &same));
  EXPECT_EQ(st, 60);
  STREAMREADCLOSE(&r);
  GlobalFree(mine);
  GlobalFree(byPath);
  CDBFILECLOSE(&st, other, TRUE);
  CDBDESTROYINSTANCE(&st, other);
}
}  // namespace

TEST_F(ResMgrTest, AKindRootThatNamesNoResourceListIsRefused) {
  // A damaged header can name any object as a kind's list; a walk over it
  // must end at once instead of asking an object of another class forever.
  constexpr WORD kNoClassType = 30;  // no class answers its messages
  CDBSTATUS st = 0;
  const OBJID other = OBJNEWSEG(&st, file_, kNoClassType, 64);
  ASSERT_NE(other, 0u) << int(st);
  RESMGRSETKINDROOT(&st, file_, RES_ICON, other);
  ASSERT_EQ(st, 0);
  DWORD calls = 0;
  auto cb = [](const RESREF*, OBJARG data, DWORD) -> WORD { return ++*reinterpret_cast<DWORD*>(data) < 100000; };
  EXPECT_EQ(RESMGRENUM(&st, RES_ICON, book_, cb, reinterpret_cast<OBJARG>(&calls), 0), 0);
  EXPECT_EQ(calls, 0u);
  EXPECT_NE(st, 0) << "the damage is reported";
  EXPECT_EQ(RESMGRKINDLIST(&st, file_, RES_ICON), 0u) << "no new list is laid over the slot";
  EXPECT_NE(st, 0);
  std::string ico = file("i.ico", fltsample::iconFile());
  CDBSTATUS imported = 0;
  EXPECT_EQ(import(RES_ICON, ico, "One", &imported), 0);
  EXPECT_NE(imported, 0);
  EXPECT_EQ(RESMGRGETKINDROOT(&st, file_, RES_ICON), 0u);
}

namespace {

TEST_F(ResMgrTest, AClosedBooksGdiObjectsAreNotHandedToTheBookThatTakesItsEntry) {
  const WORD n = import(RES_PALETTE, file("c.pal", fltsample::palFile(3)));
  CDBSTATUS st = 0;
  const DWORD first = RESMGRGETGDIOBJECT(&st, file_, RES_PALETTE, static_cast<WORD>(n + 1), 0);
  ASSERT_NE(first, 0u) << int(st);  // held: its use is never given back here
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE)) << int(st);
  ASSERT_TRUE(CDBFILENEW(&st, client_, 0, 0)) << int(st);
  book_ = entryOf(client_);
  file_ = rec(book_).hObjFile;
  const WORD again = import(RES_PALETTE, file("d.pal", fltsample::palFile(5)));
  ASSERT_EQ(again, n) << "the new book's palette has the old one's number";
  const DWORD second = RESMGRGETGDIOBJECT(&st, file_, RES_PALETTE, static_cast<WORD>(again + 1), 0);
  ASSERT_NE(second, 0u) << int(st);
  EXPECT_NE(second, first) << "the closed book's palette is not handed out again";
  EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(first)), OBJ_PAL) << "its holder keeps it";
  RESMGRRELEASEGDIOBJECT(&st, first, file_, RES_PALETTE, static_cast<WORD>(n + 1));
  RESMGRRELEASEGDIOBJECT(&st, second, file_, RES_PALETTE, static_cast<WORD>(again + 1));
}

}  // namespace

namespace {
// Resource-segment rebuilds at a flush: the list learns new ids only of a
// rebuild that took the segment's place, and the segment being rebuilt stays
// in memory while its list is read in.
class ResSegmentRebuildTest : public ResMgrTest {
 protected:
  // A saved book of 24 palettes of which every sixth is kept; `kept` holds
  // their bytes and `numbers` every number.
  void makeHoles() {
    reopenSaved("segment.qln");
    CDBSTATUS st = 0;
    importPalettes();
    for (size_t i = 0; i < numbers.size(); ++i) {
      if (i % 6 == 5) {
        kept.push_back(extract(RES_PALETTE, numbers[i]));
        continue;
      }
      RESREF ref{RES_PALETTE, numbers[i], book_};
      ASSERT_TRUE(RESMGRDELETE(&st, &ref)) << int(st);
    }
  }
  // The new book saved under `name` and opened again.
  void reopenSaved(const char* name) {
    const std::string saved = path(name);
    CDBSTATUS st = 0;
    ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, saved.c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
    ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
    ASSERT_TRUE(CDBFILEOPEN(&st, client_, saved.c_str())) << int(st);
    book_ = entryOf(client_);
    file_ = rec(book_).hObjFile;
  }
  // 24 palettes of 2 to 6 colours, their numbers in `numbers`.
  void importPalettes() {
    for (int i = 0; i < 24; ++i) {
      std::string name = "p";
      name += std::to_string(i);
      name += ".pal";
      numbers.push_back(import(RES_PALETTE, file(name, fltsample::palFile(static_cast<WORD>(2 + i % 5))), nullptr));
      ASSERT_NE(numbers.back(), 0) << i;
    }
  }
  OBJID dataId(WORD number) {
    CDBSTATUS st = 0;
    return static_cast<OBJID>(
        OBJMSGID(&st, file_, RESMGRKINDLIST(&st, file_, RES_PALETTE), GOMSG_RESDATAOF, number, 0));
  }
  // Every kept palette before `upTo` reads back whole.
  void expectKept(size_t upTo) {
    for (size_t i = 5, k = 0; i < upTo; i += 6, ++k) EXPECT_EQ(extract(RES_PALETTE, numbers[i]), kept[k]) << i;
  }
  // Writes a loaded segment to the work file and drops it from memory, as
  // the cache does with the oldest one.
  void pushOut(WORD segId) {
    CDBSTATUS st = 0;
    ql::store::ObjFile* f = ql::store::fileOf(file_);
    ASSERT_NE(f, nullptr);
    ql::store::SegEntry* e = ql::store::findEntry(&st, *f, segId);
    ASSERT_NE(e, nullptr) << int(st);
    if (!e->loaded) return;
    ASSERT_TRUE(ql::store::writeSegmentToWork(&st, *f, *e)) << int(st);
    ql::store::unloadSegment(e->loaded);
  }
  std::vector<WORD> numbers;
  std::vector<std::vector<uint8_t>> kept;
};

// A flush that rebuilds the resource segment moves the data objects of the
// resources that are left to its front; the list learns their new ids, so
// each resource reads back whole, before and after the book is reopened.
TEST_F(ResSegmentRebuildTest, AFlushRebuildsAResourceSegmentAndTheListFollowsItsDataObjects) {
  makeHoles();
  CDBSTATUS st = 0;
  const OBJID lastBefore = dataId(numbers[23]);
  const DWORD rebuilt = ql::store::rebuiltSegments();
  ASSERT_TRUE(CDBFILESAVE(&st, 1, client_)) << int(st);
  EXPECT_GT(ql::store::rebuiltSegments(), rebuilt);
  EXPECT_LT(LOWORD(dataId(numbers[23])), LOWORD(lastBefore)) << "the last data object moved forward";
  EXPECT_EQ(HIWORD(dataId(numbers[23])), HIWORD(lastBefore)) << "in its own segment";
  expectKept(numbers.size());
  ASSERT_TRUE(CDBFILECLOSE(&st, client_, TRUE));
  ASSERT_TRUE(CDBFILEOPEN(&st, client_, path("segment.qln").c_str())) << int(st);
  book_ = entryOf(client_);
  file_ = rec(book_).hObjFile;
  expectKept(numbers.size());
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, file_, problems)) << (problems.empty() ? "" : problems[0]);
}

// A data object whose near block is damaged makes the segment's rebuild
// fail after the data objects before it were copied: the segment is written
// as it was, so the list keeps the ids it had and every sound palette reads
// back.
TEST_F(ResSegmentRebuildTest, AFailedRebuildLeavesTheListsIdsAsTheyWere) {
  makeHoles();
  CDBSTATUS st = 0;
  const OBJID last = dataId(numbers[23]);
  auto* d = static_cast<BYTE*>(OBJLOCK(&st, file_, last));
  ASSERT_NE(d, nullptr) << int(st);
  constexpr WORD kFlags = 8, kNear = 9;
  ASSERT_EQ(d[kFlags] & 1, 0) << "the palette's bytes are near";
  ql::store16(d + kNear, 3);  // names no object
  OBJTOUCH(d);
  OBJUNLOCK(&st, d);
  const OBJID firstKept = dataId(numbers[5]);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, client_)) << int(st);
  EXPECT_EQ(dataId(numbers[5]), firstKept) << "the segment was not rebuilt, its ids hold";
  expectKept(23);
}

// The list of a resource segment is read in during the segment's rebuild;
// with the cache over its budget that load pushes out every unlocked
// segment, which must not take the one being rebuilt.
TEST_F(ResSegmentRebuildTest, TheSegmentBeingRebuiltStaysInMemoryWhileItsListIsRead) {
  makeHoles();
  CDBSTATUS st = 0;
  const OBJID last = dataId(numbers[23]);
  const WORD listSeg = HIWORD(RESMGRKINDLIST(&st, file_, RES_PALETTE));
  ASSERT_NE(listSeg, HIWORD(last)) << "the list lives in a segment of its own";
  pushOut(listSeg);
  void* d = OBJLOCK(&st, file_, last);  // the resource segment is in memory
  ASSERT_NE(d, nullptr) << int(st);
  OBJUNLOCK(&st, d);
  const DWORD rebuilt = ql::store::rebuiltSegments();
  ql::store::setCacheLimits(1, 100);
  const bool saved = CDBFILESAVE(&st, 1, client_);
  ql::store::setCacheLimits(512000, 100);
  ASSERT_TRUE(saved) << int(st);
  EXPECT_GT(ql::store::rebuiltSegments(), rebuilt);
  EXPECT_LT(LOWORD(dataId(numbers[23])), LOWORD(last)) << "the rebuilt segment was written";
  expectKept(numbers.size());
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, file_, problems)) << (problems.empty() ? "" : problems[0]);
}
}  // namespace

namespace {
// A resource segment with some free room that a flush leaves alone (under
// its threshold) is compacted by a save under another path, once, while the
// snapshots are there: its data objects move forward and the list follows.
TEST_F(ResSegmentRebuildTest, ASaveAsCompactsASegmentTheFlushLeftOnceWithItsSnapshots) {
  reopenSaved("room.qln");
  CDBSTATUS st = 0;
  importPalettes();
  for (size_t i = 0; i < numbers.size(); ++i) kept.push_back(extract(RES_PALETTE, numbers[i]));
  ASSERT_TRUE(CDBFILESAVE(&st, 1, client_)) << int(st);  // the segment's free end goes
  for (size_t i : {4u, 5u}) {  // a little room, under a fifth and under 512 bytes
    RESREF ref{RES_PALETTE, numbers[i], book_};
    ASSERT_TRUE(RESMGRDELETE(&st, &ref)) << int(st);
  }
  const OBJID last = dataId(numbers[23]);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, client_)) << int(st);
  ASSERT_EQ(dataId(numbers[23]), last) << "the flush left the segment as it was";
  ASSERT_TRUE(CDBFILESAVEAS(&st, 1, client_, path("again.qln").c_str(), FALSE, 0, FALSE, FALSE)) << int(st);
  file_ = rec(book_).hObjFile;
  EXPECT_LT(LOWORD(dataId(numbers[23])), LOWORD(last)) << "the save under another path rebuilt it";
  for (size_t i = 0; i < numbers.size(); ++i) {
    if (i == 4 || i == 5) continue;
    EXPECT_EQ(extract(RES_PALETTE, numbers[i]), kept[i]) << i;
  }
  std::vector<std::string> problems;
  EXPECT_TRUE(ql::store::checkBook(&st, file_, problems)) << (problems.empty() ? "" : problems[0]);
}
}  // namespace

namespace {
// A shared script (its block and text held as resources) in a script item:
// read back it becomes new resources of the book, the new block naming the
// new text, with the same bytes; a stream cut before the text makes nothing.
TEST_F(ResMgrTest, SharedScriptsTravelAsNewResourcesOfTheirBlockAndText) {
  CDBSTATUS st = 0;
  const BYTE text[] = "to handle openBook\n  put 1 into x\nend";
  const BYTE block[] = {9, 8, 7, 6, 5, 4};
  const WORD textRes = CDBMAKESCRIPTTEXTRES(&st, file_, text, sizeof text);
  ASSERT_NE(textRes, 0) << int(st);
  const WORD script = CDBMAKESCRIPTBLOCKRES(&st, file_, textRes, block, sizeof block);
  ASSERT_NE(script, 0) << int(st);
  BYTE* book = rec(book_).lpBook;
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITESCRIPT(&st, &w, book, script, 2)) << int(st);
  HGLOBAL item = STREAMWRITECLOSE(&w);
  ASSERT_NE(item, HGLOBAL(0));
  auto bytesOf = [&](WORD kind, WORD stored) {
    DWORD size = 0;
    CDBSTATUS ls = 0;
    auto* p = static_cast<const BYTE*>(RESMGRLOCKRESOURCE(&ls, file_, kind, stored, &size));
    std::vector<BYTE> out = p ? std::vector<BYTE>(p, p + size) : std::vector<BYTE>{};
    if (p) RESMGRUNLOCKRESOURCE(&ls, p);
    return out;
  };
  STREAMREADER r{};
  ASSERT_TRUE(STREAMREADOPEN(&r, item));
  const DWORD got = CDBREADSCRIPT(&st, &r, book);
  STREAMREADCLOSE(&r);
  ASSERT_NE(got, 0u) << int(st);
  EXPECT_EQ(HIWORD(got), 2);
  const WORD copy = LOWORD(got);
  ASSERT_NE(copy, script) << "a new block resource";
  const std::vector<BYTE> oldBlock = bytesOf(RES_SCRIPT, script), newBlock = bytesOf(RES_SCRIPT, copy);
  ASSERT_EQ(newBlock.size(), oldBlock.size());
  const WORD newText = ql::load16(newBlock.data());
  EXPECT_NE(newText, textRes) << "naming a new text resource";
  EXPECT_TRUE(std::equal(oldBlock.begin() + 2, oldBlock.end(), newBlock.begin() + 2));
  EXPECT_EQ(bytesOf(RES_SCRIPTDATA, newText), bytesOf(RES_SCRIPTDATA, textRes));
  // Cut before the text's item: the block made is deleted again.
  auto scripts = [&] {
    DWORD n = 0;
    CDBSTATUS es = 0;
    RESMGRENUM(&es, RES_SCRIPT, book_, [](const RESREF*, OBJARG data, DWORD) -> WORD {
      ++*reinterpret_cast<DWORD*>(data);
      return 1;
    }, reinterpret_cast<OBJARG>(&n), 0);
    return n;
  };
  const DWORD resources = scripts();
  ASSERT_GE(resources, 2u);
  HGLOBAL cut = booktest::cutStream(item, 8);
  ASSERT_TRUE(STREAMREADOPEN(&r, cut));
  EXPECT_EQ(CDBREADSCRIPT(&st, &r, book), 0u);
  EXPECT_NE(st, 0);
  STREAMREADCLOSE(&r);
  EXPECT_EQ(scripts(), resources) << "the block made is gone again";
  GlobalFree(cut);
  GlobalFree(item);
}

// A block resource shorter than its head cannot be read back, so it is not
// written either; one of its head alone (no text) travels.
TEST_F(ResMgrTest, SharedScriptBlocksAreWrittenOnlyWhenTheyCanBeReadBack) {
  BYTE* book = rec(book_).lpBook;
  struct Case {
    std::vector<BYTE> block;
    bool travels;
  } cases[] = {{{0, 0}, false}, {{0, 0, 0}, false}, {{0, 0, 0, 0}, true}, {{0, 0, 2, 0, 7, 7}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.block.size() << "-byte block");
    CDBSTATUS st = 0;
    const WORD number = RESMGRMAKERESOURCE(&st, file_, RES_SCRIPT, nullptr, static_cast<DWORD>(c.block.size()),
                                           c.block.data());
    ASSERT_NE(number, 0) << int(st);
    STREAMWRITER w{};
    ASSERT_TRUE(STREAMWRITEOPEN(&w));
    const BOOL written = CDBWRITESCRIPT(&st, &w, book, static_cast<WORD>(number + 1), 2);
    EXPECT_EQ(written != 0, c.travels) << int(st);
    if (!written) {
      EXPECT_EQ(st, 116);
      ql::store::streamWriteDiscard(&w);
      continue;
    }
    HGLOBAL item = STREAMWRITECLOSE(&w);
    STREAMREADER r{};
    ASSERT_TRUE(STREAMREADOPEN(&r, item));
    const DWORD got = CDBREADSCRIPT(&st, &r, book);
    STREAMREADCLOSE(&r);
    GlobalFree(item);
    EXPECT_NE(LOWORD(got), 0) << int(st);
    EXPECT_EQ(HIWORD(got), 2);
  }
}
}  // namespace
