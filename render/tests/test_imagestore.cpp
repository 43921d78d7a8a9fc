// The image store: the packings of picture data, and pictures of pages kept
// in the book and drawn from the store on a page change.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "render/classes.h"
#include "render/create.h"
#include "render/display.h"
#include "render/tests/surface_reader.h"
#include "render/drawlevels.h"
#include "render/gobject.h"
#include "render/imagepack.h"
#include "render/imagestore.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/transfer.h"
#include "store/stream.h"
#include "store/named.h"
#include "render/layerbind.h"
#include "render/patterns.h"
#include "store/layerclass.h"
#include "store/members.h"
#include "store/tests/view_fixture.h"

namespace {

using namespace ql::render;

std::vector<uint8_t> noise(size_t n, unsigned seed) {
  std::mt19937 g(seed);
  std::vector<uint8_t> v(n);
  for (auto& b : v) b = static_cast<uint8_t>(g());
  return v;
}

// Raw data of every kind the pictures hold: nothing, a byte, runs, noise,
// and pieces past 64 KB whose tokens meet the segment boundaries.
TEST(ImagePack, CompressedStreamsGiveBackEveryByte) {
  std::vector<std::pair<const char*, std::vector<uint8_t>>> cases;
  cases.push_back({"empty", {}});
  cases.push_back({"one byte", {42}});
  cases.push_back({"four equal", {7, 7, 7, 7}});
  cases.push_back({"long run", std::vector<uint8_t>(300000, 0xEE)});
  cases.push_back({"noise", noise(150000, 1)});
  std::vector<uint8_t> mixed;
  for (int i = 0; i < 4000; ++i) {
    auto n = noise(static_cast<size_t>(i % 37), static_cast<unsigned>(i));
    mixed.insert(mixed.end(), n.begin(), n.end());
    mixed.insert(mixed.end(), static_cast<size_t>(i % 23), static_cast<uint8_t>(i));
  }
  cases.push_back({"noise and runs", mixed});
  for (auto& [what, raw] : cases) {
    std::vector<uint8_t> packed, back;
    ASSERT_TRUE(imageCompress(raw.data(), raw.size(), &packed)) << what;
    ASSERT_TRUE(imageDecompress(packed.data(), packed.size(), raw.size(), &back)) << what;
    EXPECT_EQ(back, raw) << what;
    if (std::string(what) == "long run") {
      EXPECT_LT(packed.size(), raw.size() / 100) << "a run packs small";
    }
  }
}

TEST(ImagePack, DamagedStreamsAreRefused) {
  const auto raw = noise(5000, 3);
  std::vector<uint8_t> packed, back;
  ASSERT_TRUE(imageCompress(raw.data(), raw.size(), &packed));
  EXPECT_FALSE(imageDecompress(packed.data(), packed.size() - 3, raw.size(), &back)) << "cut short";
  EXPECT_FALSE(imageDecompress(packed.data(), packed.size(), raw.size() - 1, &back)) << "more than the raw size";
  const uint8_t farBack[] = {1, 0, 0x80, 0xFF, 0xF0, 0, 0};  // a match 4096 back at the start
  EXPECT_FALSE(imageDecompress(farBack, sizeof farBack, 4, &back));
  // A raw size far past what the packed bytes can give (a book's list says
  // it) is refused without first taking room for all of it.
  std::vector<uint8_t> huge;
  EXPECT_FALSE(imageDecompress(packed.data(), packed.size(), 0xFFFFFFFFu, &huge));
  EXPECT_LT(huge.capacity(), size_t{64} << 20) << "room for 4 GB taken from a " << packed.size() << "-byte stream";
  // The progress procedure stops the compression.
  auto stop = [](void*, DWORD) { return false; };
  EXPECT_FALSE(imageCompress(raw.data(), raw.size(), &packed, stop));
}

TEST(ImagePack, RunLengthFormRoundTripsAndChecksItsInput) {
  std::vector<uint8_t> raw = noise(1000, 5);
  raw.insert(raw.end(), 600, 9);
  raw.push_back(1);
  const auto packed = rlePack(raw.data(), raw.size());
  std::vector<uint8_t> back;
  ASSERT_TRUE(rleUnpack(packed.data(), packed.size(), raw.size(), &back));
  EXPECT_EQ(back, raw);
  EXPECT_FALSE(rleUnpack(packed.data(), packed.size(), raw.size() - 1, &back)) << "more than the room given";
  EXPECT_FALSE(rleUnpack(packed.data(), packed.size() - 1, raw.size(), &back)) << "cut short";
  const uint8_t tokens[] = {2, 0, 2, 0xAB, 247, 1, 2};  // 5 × AB, then two literal bytes
  ASSERT_TRUE(rleUnpack(tokens, sizeof tokens, 16, &back));
  EXPECT_EQ(back, (std::vector<uint8_t>{0xAB, 0xAB, 0xAB, 0xAB, 0xAB, 1, 2}));
}

using surfacereader::drawingReader;

// A book of two pages shown in a client with two images, drawn onto a
// surface as the reader draws it.
class ImageStoreTest : public viewtest::ViewTest {
 protected:
  void SetUp() override {
    ViewTest::SetUp();
    GRAPHICREGISTERCLASSES();
    oldDisplay_ = setDisplayServices(DisplayServices{});
    IMINSTALLDISPLAY();
    ql::store::LayerServices ls = ql::store::layerServices();
    ls.bindGdi = nullptr;
    ls.releaseGdi = nullptr;
    ql::store::setLayerServices(ls);
    resetImageStoreForTesting();
    surface_ = ql::platform::gdi::Surface(PXTTOCXT(kWidth), PYTTOCYT(kHeight), 0x00123456);
    surfacereader::window() = ql::platform::gdi::CreateSurfaceDC(&surface_, POINT{0, 0}, RECT{0, 0, SHORT(surface_.width), SHORT(surface_.height)});
    CDBSTATUS st = 0;
    client_ = CDBCREATEINSTANCE(&st, drawingReader, 1, IMMODEL_TWO);
    ASSERT_NE(client_, 0);
    ASSERT_TRUE(CDBFILENEW(&st, client_, kWidth, kHeight)) << int(st);
    addPage(client_, 1, false);
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0)) << int(st);
  }
  void TearDown() override {
    CDBSTATUS st = 0;
    // The pens and brushes the drawn objects took go back: the caches are
    // shared by every test of the process.
    CDBVIEWPAGE(&st, client_, CDBNAV_FIRST, 0);
    if (page()) OBJRELEASEGDI(page(), 0);
    CDBFILECLOSE(&st, client_, TRUE);
    ql::platform::gdi::ReleaseSurfaceDC(surfacereader::window());
    surfacereader::window() = 0;
    resetDisplayForTesting();
    resetDrawingForTesting();
    resetImageStoreForTesting();
    setDisplayServices(oldDisplay_);
    ViewTest::TearDown();
  }
  uint8_t* page() {
    WORD cs = ql::store::instanceOf(client_)->hClientState;
    CDBLAYER* l = ql::store::layerOf(ql::store::clientStateOf(cs)->hPageLayer);
    return l ? l->lpObject : nullptr;
  }
  uint8_t* background() {
    WORD cs = ql::store::instanceOf(client_)->hClientState;
    CDBLAYER* l = ql::store::layerOf(ql::store::clientStateOf(cs)->hBkgndLayer);
    return l ? l->lpObject : nullptr;
  }
  // A filled shape of `type` on the current page.
  WORD shape(WORD type, RECT bounds, COLORREF fill) {
    CDBSTATUS st = 0;
    const WORD off = GRAPHICCREATE(&st, page(), type, &bounds);
    EXPECT_NE(off, 0) << int(st);
    if (!off) return 0;
    GraphicObjectView v = GraphicObjectView::of(ql::store::segmentBase(page()) + off);
    v.setDword(head::kFill, fill);
    v.setByte(graphicClassRow(type)->pattern, PATTERN_BACKGROUND);
    IMINVALIDATEDRAWLISTS();
    return off;
  }
  // Shows the first page, or the next one after the page shown.
  void show(WORD kind) {
    CDBSTATUS st = 0;
    const WORD from = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hPageLayer;
    // The page change brings the window up to date itself (IMDRAW would
    // damage and draw everything).
    ASSERT_TRUE(CDBVIEWPAGE(&st, client_, kind, kind == CDBNAV_NEXT ? from : 0)) << int(st);
  }
  // The ":IMAGELIST" record of a layer, and writing it back.
  static std::vector<BYTE> listOf(BYTE* l) {
    CDBSTATUS st = 0;
    NAMEDVALUEREQ req{};
    req.lpName = IMLIST_NAME;
    req.cbData = 0xFFFFFFFFu;
    EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, l, ql::load16(l + LAYER_NAMEDVALUES), &req));
    std::vector<BYTE> rec(req.cbData);
    req.lpData = rec.data();
    EXPECT_TRUE(CDBGETNAMEDVALUEDATA(&st, l, ql::load16(l + LAYER_NAMEDVALUES), &req));
    return rec;
  }
  static void putList(BYTE* l, std::vector<BYTE>& rec) {
    CDBSTATUS st = 0;
    NAMEDVALUEREQ req{};
    req.lpName = IMLIST_NAME;
    req.lpData = rec.data();
    req.cbData = static_cast<DWORD>(rec.size());
    ql::store16(l + LAYER_NAMEDVALUES, CDBSETNAMEDVALUE(&st, l, ql::load16(l + LAYER_NAMEDVALUES), &req));
    EXPECT_EQ(st, 0);
  }
  std::vector<uint32_t> pixels() const {
    std::vector<uint32_t> v;
    for (int y = 0; y < surface_.height; ++y)
      for (int x = 0; x < surface_.width; ++x) v.push_back(surface_.at(x, y));
    return v;
  }

  static constexpr WORD kWidth = 2880, kHeight = 1440;  // two inches by one
  CDBHANDLE client_ = 0;
  ql::platform::gdi::Surface surface_;
  DisplayServices oldDisplay_{};
};

TEST_F(ImageStoreTest, APageChangeDrawsAStoredPageFromTheStoreAsAFreshDrawWould) {
  const WORD red = shape(8, {200, 200, 1400, 1000}, RGB(255, 0, 0));
  shape(12, {1000, 400, 2600, 1300}, RGB(0, 0, 255));
  IMDRAW();
  const auto fresh = pixels();
  ASSERT_EQ(surface_.at(PXTTOCXT(600), PYTTOCYT(600)), 0x00FF0000u) << "the page was drawn";

  CDBSTATUS st = 0;
  EXPECT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  EXPECT_EQ(IMSTORECHECK(page(), static_cast<WORD>(displayRec(client_)->slot[0].cx),
                         static_cast<WORD>(displayRec(client_)->slot[0].cy),
                         imageStoreKey(background())),
            IMCHECK_READY);
  // The stored picture found and made into a bitmap of its own.
  const WORD cx = static_cast<WORD>(displayRec(client_)->slot[0].cx), cy = static_cast<WORD>(displayRec(client_)->slot[0].cy);
  EXPECT_EQ(IMSTORELOOKUP(static_cast<WORD>(cx + 1), cy, page()), 0u) << "none of another size";
  const DWORD found = IMSTORELOOKUP(cx, cy, page());
  ASSERT_NE(LOWORD(found), 0);
  HPALETTE palette = HPALETTE(1);
  HBITMAP made = IMSTOREMAKEBITMAP(page(), found, &palette);
  ASSERT_NE(made, HBITMAP(0));
  EXPECT_EQ(palette, HPALETTE(0));
  BITMAP bm{};
  ASSERT_TRUE(GetObject(made, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, cx);
  EXPECT_EQ(bm.bmHeight, cy);
  {
    HDC dc = CreateCompatibleDC(0);
    HGDIOBJ old = SelectObject(dc, made);
    EXPECT_EQ(GetPixel(dc, PXTTOCXT(600), PYTTOCYT(600)), RGB(255, 0, 0)) << "the stored picture's colour";
    SelectObject(dc, old);
    DeleteDC(dc);
  }
  DeleteObject(made);
  EXPECT_EQ(HIWORD(IMSTORELOOKUP(cx, cy, page())), IMLOOKUP_CACHED) << "it is loaded now";
  // Behind the store's back (no damage, no out-of-date mark) the record
  // changes: a picture that shows the old colour can only come from the store.
  GraphicObjectView::of(ql::store::segmentBase(page()) + red).setDword(head::kFill, RGB(0, 255, 0));
  show(CDBNAV_NEXT);
  EXPECT_NE(pixels(), fresh) << "the second page looks otherwise";
  const DWORD before = picturesFromStore();
  show(CDBNAV_FIRST);
  EXPECT_EQ(picturesFromStore(), before + 1) << "the first page came from its store";
  EXPECT_EQ(surface_.at(PXTTOCXT(600), PYTTOCYT(600)), 0x00FF0000u) << "the stored colour";
  EXPECT_EQ(pixels(), fresh) << "and looks as it did when drawn";
}

TEST_F(ImageStoreTest, AChangedPageOrAClientThatTakesNoStoresIsDrawnAfresh) {
  shape(8, {200, 200, 1400, 1000}, RGB(0, 255, 0));
  IMDRAW();
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  // A client that takes no stored pictures.
  clientRec(client_)->fNoStore = 1;
  show(CDBNAV_NEXT);
  DWORD before = picturesFromStore();
  show(CDBNAV_FIRST);
  EXPECT_EQ(picturesFromStore(), before);
  clientRec(client_)->fNoStore = 0;
  // The page changes: its pictures are out of date.
  page()[LAYER_FLAGBYTE] |= IMSTORE_OUTOFDATE;
  show(CDBNAV_NEXT);
  before = picturesFromStore();
  show(CDBNAV_FIRST);
  EXPECT_EQ(picturesFromStore(), before);
  EXPECT_EQ(surface_.at(PXTTOCXT(600), PYTTOCYT(600)), 0x0000FF00u) << "drawn afresh";
  // Storing again starts a new list; discarding drops it with its data.
  page()[LAYER_FLAGBYTE] &= static_cast<BYTE>(~IMSTORE_OUTOFDATE);
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  HGLOBAL info = 0;
  EXPECT_EQ(IMSTOREGETINFO(&st, page(), &info), 1);
  ASSERT_NE(info, 0);
  auto* d = static_cast<BYTE*>(GlobalLock(info));
  EXPECT_EQ(ql::load16(d + 8), displayRec(client_)->slot[0].cx) << "the width of the picture";
  GlobalUnlock(info);
  GlobalFree(info);
  EXPECT_EQ(CDBIMAGESTORE(&st, client_, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(IMSTOREGETINFO(&st, page(), nullptr), 0);
  EXPECT_EQ(IMSTORECHECK(page(), 1, 1, 0), IMCHECK_NONE);
}

TEST_F(ImageStoreTest, AStoppedStoreKeepsThePicturesStoredBefore) {
  shape(8, {200, 200, 1400, 1000}, RGB(0, 255, 0));
  IMDRAW();
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  auto stop = [](void*, DWORD, DWORD) -> BOOL { return FALSE; };
  EXPECT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, stop, nullptr), 0);
  EXPECT_EQ(st, 78);
  EXPECT_EQ(IMSTOREGETINFO(&st, page(), nullptr), 1);
  // A client without a page cannot store.
  CDBVIEWNONE(&st, client_);
  EXPECT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 0);
  EXPECT_EQ(st, 19);
}


// A page copied through a transfer stream brings its stored picture, into a
// data item of its own: the copy's picture is found and shows what the
// stored one does.
TEST_F(ImageStoreTest, APageCopiedThroughAStreamBringsItsStoredPicture) {
  shape(8, {200, 200, 1400, 1000}, RGB(255, 0, 0));
  IMDRAW();
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  const WORD cx = static_cast<WORD>(displayRec(client_)->slot[0].cx), cy = static_cast<WORD>(displayRec(client_)->slot[0].cy);
  STREAMWRITER w{};
  ASSERT_TRUE(STREAMWRITEOPEN(&w));
  ASSERT_TRUE(CDBWRITEOBJECT(&st, page(), &w, 1)) << int(st);
  HGLOBAL block = STREAMWRITECLOSE(&w);
  CDBBOOKENTRY* entry =
      ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBookEntry);
  BYTE* book = entry->lpBook;
  CDBPASTEPAGE paste{};
  paste.wPosition = ql::load16(book + BOOK_PAGECOUNT);
  paste.idBackground = ql::load32(page() + PAGE_BKGND);
  ASSERT_NE(
      OBJCALLMSGNEAR(&st, book, GOMSG_INSERTREADPAGE, reinterpret_cast<OBJARG>(&paste), static_cast<OBJARG>(block)), 0u)
      << int(st);
  GlobalFree(block);
  auto* copy = static_cast<BYTE*>(OBJLOCK(&st, entry->hObjFile, paste.idPage));
  ASSERT_NE(copy, nullptr) << int(st);
  HGLOBAL info = 0;
  EXPECT_EQ(IMSTOREGETINFO(&st, copy, &info), 1) << "one stored picture came along";
  if (info) GlobalFree(info);
  const DWORD found = IMSTORELOOKUP(cx, cy, copy);
  ASSERT_NE(LOWORD(found), 0) << "for this display and size, on the same background";
  HBITMAP made = IMSTOREMAKEBITMAP(copy, found, nullptr);
  ASSERT_NE(made, HBITMAP(0));
  HDC dc = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(dc, made);
  EXPECT_EQ(GetPixel(dc, PXTTOCXT(600), PYTTOCYT(600)), RGB(255, 0, 0));
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(made);
  // Its data item is its own: discarding the original's leaves the copy's.
  EXPECT_TRUE(IMSTOREDISCARD(page(), 0));
  resetImageStoreForTesting();  // nothing loaded: the copy's picture is read from its item
  EXPECT_NE(LOWORD(IMSTORELOOKUP(cx, cy, copy)), 0);
  HBITMAP still = IMSTOREMAKEBITMAP(copy, IMSTORELOOKUP(cx, cy, copy), nullptr);
  EXPECT_NE(still, HBITMAP(0));
  if (still) DeleteObject(still);
  OBJUNLOCK(&st, copy);
}



// A damaged list in a book (a kind of ours it is not, a picture claiming
// more bytes than its bitmap holds) is no stored picture: the page is drawn
// afresh, and storing again makes a sound list.
TEST_F(ImageStoreTest, ADamagedListIsNoStoredPicture) {
  constexpr DWORD kEntryRawSize = 16, kEntryBitsSize = 20;
  struct Damage {
    const char* what;
    size_t at;
    DWORD value;
    bool wide;
  };
  const Damage damages[] = {
      {"unknown kind", 0, 7, false},
      {"raw size past the bitmap", IMLIST_HEAD + kEntryRawSize, 0xFFFFFFFFu, true},
      {"bits size past the bitmap", IMLIST_HEAD + kEntryBitsSize, 0xFFFFFFFFu, true},
  };
  shape(8, {200, 200, 1400, 1000}, RGB(0, 255, 0));
  IMDRAW();
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    CDBSTATUS st = 0;
    ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
    BYTE* l = page();
    std::vector<BYTE> rec = listOf(l);
    if (d.wide) ql::store32(rec.data() + d.at, d.value);
    else ql::store16(rec.data() + d.at, static_cast<WORD>(d.value));
    putList(l, rec);
    EXPECT_EQ(IMSTOREMAKEBITMAP(l, MAKELONG(1, IMLOOKUP_LISTED), nullptr), HBITMAP(0)) << "no bitmap of it";
    show(CDBNAV_NEXT);
    const DWORD before = picturesFromStore();
    show(CDBNAV_FIRST);
    EXPECT_EQ(picturesFromStore(), before) << "drawn afresh";
    EXPECT_EQ(surface_.at(PXTTOCXT(600), PYTTOCYT(600)), 0x0000FF00u);
  }
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  EXPECT_EQ(IMSTOREGETINFO(&st, page(), nullptr), 1);
}

// On a palette display the picture keeps the palette the layer draws with
// in a block behind its bits, and the bitmap made of it comes with that
// palette; a block that does not say what the entry does makes no bitmap.
TEST_F(ImageStoreTest, AStoredPictureCarriesTheLayersPaletteBehindItsBits) {
  constexpr DWORD kEntryRawSize = 16, kEntryBitsSize = 20, kEntryPaletteAt = 24;
  constexpr size_t kEntry = IMLIST_HEAD;
  shape(8, {200, 200, 1400, 1000}, RGB(10, 200, 30));
  IMDRAW();
  CDBSTATUS st = 0;
  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  EXPECT_EQ(ql::load32(listOf(page()).data() + kEntry + kEntryPaletteAt), 0u) << "a true-colour display: no block";

  // The background's binding gets a palette of its own (a large book palette).
  LayerBindServices old = setLayerBindServices({});
  LayerBindServices mine = old;
  mine.bookPaletteColours = [](WORD) { return 64; };
  setLayerBindServices(mine);
  ql::platform::gdi::SetPaletteDisplay(true);
  const WORD bkgndBinding = ql::store::clientStateOf(ql::store::instanceOf(client_)->hClientState)->hBkgndLayer;
  ASSERT_TRUE(LAYERBINDGDI(&st, background(), bkgndBinding, BIND_TAKE)) << int(st);
  const HPALETTE drawnWith = bindingPalette(bkgndBinding);
  ASSERT_NE(drawnWith, HPALETTE(0));
  const UINT n = GetPaletteEntries(drawnWith, 0, 0, nullptr);
  std::vector<PALETTEENTRY> want(n);
  GetPaletteEntries(drawnWith, 0, n, want.data());

  ASSERT_EQ(CDBIMAGESTORE(&st, client_, 0, 1, nullptr, nullptr), 1) << int(st);
  std::vector<BYTE> rec = listOf(page());
  const DWORD bits = ql::load32(rec.data() + kEntry + kEntryBitsSize);
  EXPECT_EQ(ql::load32(rec.data() + kEntry + kEntryPaletteAt), bits) << "the block stands right behind the bits";
  EXPECT_EQ(ql::load32(rec.data() + kEntry + kEntryRawSize), bits + (n + 1) * 4);
  const WORD cx = static_cast<WORD>(displayRec(client_)->slot[0].cx), cy = static_cast<WORD>(displayRec(client_)->slot[0].cy);
  HPALETTE palette = 0;
  HBITMAP made = IMSTOREMAKEBITMAP(page(), IMSTORELOOKUP(cx, cy, page()), &palette);
  ASSERT_NE(made, HBITMAP(0));
  ASSERT_NE(palette, HPALETTE(0));
  ASSERT_EQ(GetPaletteEntries(palette, 0, 0, nullptr), n);
  std::vector<PALETTEENTRY> got(n);
  GetPaletteEntries(palette, 0, n, got.data());
  for (UINT i = 0; i < n; ++i) {
    EXPECT_EQ(RGB(got[i].peRed, got[i].peGreen, got[i].peBlue), RGB(want[i].peRed, want[i].peGreen, want[i].peBlue)) << i;
    EXPECT_EQ(got[i].peFlags, want[i].peFlags) << i;
  }
  DeleteObject(palette);
  DeleteObject(made);
  // A page change still takes the picture from the store.
  show(CDBNAV_NEXT);
  const DWORD before = picturesFromStore();
  show(CDBNAV_FIRST);
  EXPECT_EQ(picturesFromStore(), before + 1);

  // Damaged blocks: a raw size the block does not fill, a block elsewhere.
  struct Damage {
    const char* what;
    DWORD at, value;
  } damages[] = {{"raw size one entry short", kEntryRawSize, bits + n * 4},
                 {"block not behind the bits", kEntryPaletteAt, bits - 4},
                 {"raw size past any palette", kEntryRawSize, bits + 0x10000}};
  for (const Damage& d : damages) {
    std::vector<BYTE> bad = rec;
    ql::store32(bad.data() + kEntry + d.at, d.value);
    putList(page(), bad);
    palette = HPALETTE(1);
    EXPECT_EQ(IMSTOREMAKEBITMAP(page(), MAKELONG(1, IMLOOKUP_LISTED), &palette), HBITMAP(0)) << d.what;
    EXPECT_EQ(palette, HPALETTE(0)) << d.what;
  }
  OBJRELEASEGDI(background(), bkgndBinding);
  ql::platform::gdi::SetPaletteDisplay(false);
  setLayerBindServices(old);
}

}  // namespace
