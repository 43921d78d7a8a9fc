// OLE objects: the status map, the streams, the stored record drawn from
// its presentation and kept byte-exact, its properties, what needs a server
// (it fails with the mapped status), damaged records, the client callback
// and the wait for a server.
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "platform/kernel.h"
#include "platform/shell.h"
#include "platform/user.h"
#include "../../platform/tests/reg_file.h"
#include "ole_images.h"
#include "render/ole.h"
#include "shape_fixture.h"
#include "store/propids.h"

using namespace ql::render;
using namespace ql::render::ole;

namespace {


using platformtest::RegFile;

using oletest::fourColourDib;
using oletest::kPaintServer;

// An embedded object with a picture and 300 bytes of native data. The bytes step by 7 and wrap at
// 256 (i = 37 gives 259, stored as 3), so neighbours differ and a shifted or shortened copy is
// noticed.
OleImage paintObject() {
  OleImage im;
  im.reference = "PBrush";
  im.form = kDib;
  im.presentation = fourColourDib();
  for (int i = 0; i < 300; ++i) im.native.push_back(static_cast<char>(i * 7));
  return im;
}

// Writes an image to a memory stream and reads it from the start again.
struct ImageStream {
  QlOleStream s;
  // Writing leaves the stream at its end, hence the rewind before anyone loads from it. The checks
  // are EXPECT because ASSERT returns from the function, which a constructor does not allow.
  explicit ImageStream(const OleImage& im) {
    EXPECT_TRUE(openMemoryStream(&s));
    EXPECT_TRUE(saveImage(&s.base, im));
    rewindStream(&s);
  }
  // The stream closes with this object, so loading has to be finished before it goes out of scope.
  ~ImageStream() { closeStream(&s); }
};

}  // namespace

// Each row gives the client's status, the expected result and the store's status. Statuses 0, 1
// and 34 count as success and leave the store's status at 0. Statuses 13 and 99 both end at 130,
// the general answer, while the other failures listed have a number of their own.
TEST(OleStatus, MapsClientStatusesToStoreStatuses) {
  struct Case {
    OLESTATUS ole;
    BOOL ok;
    int store;
  } cases[] = {{0, TRUE, 0},    {34, TRUE, 0},   {1, TRUE, 0},    {2, FALSE, 136},  {6, FALSE, 137},
               {7, FALSE, 155}, {20, FALSE, 181}, {28, FALSE, 146}, {31, FALSE, 139}, {32, FALSE, 140},
               {33, FALSE, 144}, {35, FALSE, 141}, {36, FALSE, 145}, {37, FALSE, 142}, {39, FALSE, 147},
               {40, FALSE, 148}, {42, FALSE, 150}, {43, FALSE, 149}, {46, FALSE, 151}, {53, FALSE, 143},
               {99, FALSE, 130}, {13, FALSE, 130}};
  for (const Case& c : cases) {
    CDBSTATUS st = 0;
    EXPECT_EQ(OLESTATUSTOERR(&st, nullptr, c.ole), c.ok) << c.ole;
    EXPECT_EQ(int(st), c.store) << c.ole;
  }
}

TEST(OleStream, MemoryStreamGivesBackWhatWasWrittenAndNoMore) {
  QlOleStream s;
  ASSERT_TRUE(openMemoryStream(&s));
  std::string big(5000, '\0');
  // A period of 251 does not line up with blocks of 256 or 4096 bytes, so a block repeated or
  // swapped would change the text.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i % 251);
  EXPECT_EQ(OLEWRITE(&s.base, big.data(), 5000), 5000u);
  rewindStream(&s);
  std::string back(5000, '\0');
  EXPECT_EQ(OLEREAD(&s.base, back.data(), 5000), 5000u);
  EXPECT_EQ(back, big);
  char more = 0;
  // Reading at the end answers 0 bytes; it does not repeat old data or fill the buffer.
  EXPECT_EQ(OLEREAD(&s.base, &more, 1), 0u) << "past the end";
  closeStream(&s);
}

TEST(OleStream, FileStreamWritesInPiecesOfAtMost30000Bytes) {
  char path[] = "/tmp/qlolestreamXXXXXX";
  ::close(mkstemp(path));
  // mkstemp has made the file and its descriptor is closed already; the test opens it again by
  // name to get the kind of handle the stream works on.
  const HFILE f = _lcreat(path, 0);
  ASSERT_NE(f, HFILE_ERROR);
  QlOleStream s;
  openFileStream(&s, f);
  std::string data(70000, 'x');
  // Only the last byte differs, so a lost or misplaced last piece cannot pass for the run of x
  // before it.
  data[69999] = 'y';
  EXPECT_EQ(OLEWRITE(&s.base, data.data(), 70000), 70000u);
  // 70000 bytes go out as 30000, 30000 and 10000.
  EXPECT_EQ(s.cPieces, 3u);
  _lclose(f);
  const HFILE r = _lopen(path, OF_READ);
  // The same stream variable is set up afresh over the reading handle. The test opens and closes
  // the file handles itself; the stream only borrows them.
  openFileStream(&s, r);
  std::string back(70000, '\0');
  EXPECT_EQ(OLEREAD(&s.base, back.data(), 70000), 70000u);
  EXPECT_EQ(back, data);
  EXPECT_EQ(OLEREAD(&s.base, back.data(), 1), 0u) << "the file has no more";
  _lclose(r);
  std::remove(path);
}

TEST(OleStream, DamagedImagesAreRefused) {
  ImageStream good(paintObject());
  const DWORD size = good.s.lSize;
  // The cuts run from a single byte to all but the last one, so the loader meets the end of the
  // data at several depths. Any status but OLE_OK will do here.
  for (DWORD cut : {1u, 4u, 14u, 20u, size - 1}) {
    QlOleStream s;
    ASSERT_TRUE(openMemoryStream(&s));
    std::string bytes(size, '\0');
    OLEREAD(&good.s.base, bytes.data(), size);
    // The intact stream is the source for every round and for the part after the loop, so it goes
    // back to its start each time.
    rewindStream(&good.s);
    OLEWRITE(&s.base, bytes.data(), cut);
    rewindStream(&s);
    OleImage im;
    EXPECT_NE(loadImage(&s.base, &im), OLE_OK) << "cut at " << cut;
    closeStream(&s);
  }
  // A reference whose class is not the client library's class.
  QlOleStream s;
  ASSERT_TRUE(openMemoryStream(&s));
  std::string bytes(size, '\0');
  OLEREAD(&good.s.base, bytes.data(), size);
  const size_t ref = bytes.find("PBrush", 20);
  ASSERT_NE(ref, std::string::npos);
  // One letter is changed and the length stays, so the lengths stored in the stream still hold and
  // only the class name is wrong. That is why one exact status can be expected here.
  bytes[ref] = 'Q';
  OLEWRITE(&s.base, bytes.data(), size);
  rewindStream(&s);
  OleImage im;
  EXPECT_EQ(loadImage(&s.base, &im), OLE_ERROR_STREAM);
  closeStream(&s);
}

// Adds OLE records to the shape fixture. Records come from blank, which notes them in made_, and
// oleObject fills one from an image by way of a stream, the path a stored object takes.
class OleTest : public ShapeTest {
 protected:
  // Each record gets its teardown, so that its pen goes back to the cache.
  void TearDown() override {
    // Runs before the base teardown, while the records still exist. Records a test has damaged are
    // in the list too, so the destroy message reaches those as well.
    for (uint8_t* rec : made_) msg(rec, GOMSG_DESTROY);
    ShapeTest::TearDown();
  }
  uint8_t* blank(int l, int t, int r, int b) {
    made_.push_back(shape(kType, l, t, r, b, kWhite, kBlack));
    return made_.back();
  }
  uint8_t* oleObject(const OleImage& im, int l = 20, int t = 20, int r = 60, int b = 60) {
    uint8_t* rec = blank(l, t, r, b);
    set(rec, GOPROP_LINESTYLE, 1);
    // The stream is closed when this function returns, yet tests go on to draw and save the
    // record, so the record has to hold the data itself by then.
    ImageStream s(im);
    CDBSTATUS st = 0;
    EXPECT_TRUE(OLEOBJLOADFROMSTREAM(&st, rec, &s.s.base)) << int(st);
    return rec;
  }
  std::string text(uint8_t* rec, WORD id, CDBSTATUS* st) {
    // Zeroed, so a property that cannot be read comes back as an empty string; the status tells
    // that apart from an empty value.
    char b[256] = {};
    get(rec, id, reinterpret_cast<OBJARG>(b), sizeof b, st);
    return b;
  }
  DWORD setText(uint8_t* rec, WORD id, const std::string& t, CDBSTATUS* st) {
    // The length passed includes the closing zero.
    return set(rec, id, reinterpret_cast<OBJARG>(t.c_str()), static_cast<OBJARG>(t.size() + 1), st);
  }
  std::vector<uint8_t*> made_;
};

TEST_F(OleTest, DrawsItsStoredDibStretchedToItsBounds) {
  uint8_t* rec = oleObject(paintObject());
  EXPECT_NE(draw(rec), 0u);
  // The bounds run from 20 to 60 and the picture is two pixels square, so each of its pixels
  // covers 20 on the page and the colours change at 40. The four probes lie well inside their
  // quarters.
  EXPECT_EQ(px(25, 25), kRed);
  EXPECT_EQ(px(55, 25), kGreen);
  EXPECT_EQ(px(25, 55), kBlue);
  EXPECT_EQ(px(55, 55), kBlack);
  EXPECT_EQ(px(62, 40), kWhite) << "nothing beyond the bounds";
}

TEST_F(OleTest, PlaysItsStoredMetafileFromItsFrameIntoItsBounds) {
  const std::vector<BYTE> bits = redRightHalfMetafile();
  ASSERT_FALSE(bits.empty());
  OleImage im = paintObject();
  im.form = kMetafile;
  // The frame's width of 100 is mapped to 20 through 120, so its middle falls at x = 70; the
  // probes at 100 and 40 lie on either side of it.
  im.frame = RECT{0, 0, 100, 100};
  im.presentation.assign(bits.begin(), bits.end());
  uint8_t* obj = oleObject(im, 20, 20, 120, 60);
  EXPECT_NE(draw(obj), 0u);
  EXPECT_EQ(px(100, 40), kRed) << "the right half, stretched";
  EXPECT_EQ(px(40, 40), kWhite) << "the left half is empty";
  EXPECT_EQ(px(100, 62), kWhite) << "below the bounds";
}

TEST_F(OleTest, WithoutAPictureItShowsItsFrame) {
  OleImage im = paintObject();
  im.form = kNoPicture;
  // The bytes go together with the form, so the image does not carry a picture its form denies.
  im.presentation.clear();
  uint8_t* rec = oleObject(im);
  set(rec, GOPROP_LINESTYLE, 2);
  // Drawing still reports success: a missing picture is a valid state, unlike a damaged record,
  // for which draw answers 0.
  EXPECT_NE(draw(rec), 0u);
  EXPECT_EQ(px(40, 40), kWhite) << "hollow";
  EXPECT_EQ(px(20, 40), kBlack) << "the left edge";
}

TEST_F(OleTest, SavesExactlyWhatItLoaded) {
  const OleImage im = paintObject();
  uint8_t* rec = oleObject(im);
  QlOleStream out;
  ASSERT_TRUE(openMemoryStream(&out));
  CDBSTATUS st = 0;
  ASSERT_TRUE(OLEOBJSAVETOSTREAM(&st, rec, &out.base));
  rewindStream(&out);
  OleImage back;
  ASSERT_EQ(loadImage(&out.base, &back), OLE_OK);
  // The fields are compared one by one after a second load, so the saved stream has to be complete
  // as well as equal.
  EXPECT_EQ(back.native, im.native);
  EXPECT_EQ(back.presentation, im.presentation);
  EXPECT_EQ(back.reference, im.reference);
  EXPECT_EQ(back.form, im.form);
  closeStream(&out);
}

TEST_F(OleTest, AnswersItsProperties) {
  OleImage im = paintObject();
  im.kind = kLinked;
  im.reference = "PBrush,C:\\ART\\SUN.BMP,1";
  im.linkFlags = kManualUpdate | kOutOfDate;
  uint8_t* rec = oleObject(im);
  CDBSTATUS st = 0;
  EXPECT_EQ(text(rec, GOPROP_REFERENCE, &st), "PBrush,C:\\ART\\SUN.BMP,1");
  // The manual flag reads as 116 and its counterpart as 115. The out-of-date flag comes back
  // inverted, as 0 for the up-to-date property.
  EXPECT_EQ(get(rec, GOPROP_UPDATETYPE), 116u);
  EXPECT_EQ(get(rec, GOPROP_UPTODATE), 0u);
  // The link state packs two values: the kind in the low word, the link flags in the high word.
  EXPECT_EQ(get(rec, GOPROP_OLELINKSTATE), static_cast<DWORD>(MAKELONG(kLinked, kManualUpdate | kOutOfDate)));
  set(rec, GOPROP_UPDATETYPE, 115);
  EXPECT_EQ(get(rec, GOPROP_UPDATETYPE), 115u);
  set(rec, GOPROP_UPDATETYPE, 7, 0, &st);
  EXPECT_EQ(int(st), 54) << "neither automatic nor manual";
  // A link takes a new source and waits for an update.
  st = 0;
  EXPECT_EQ(setText(rec, GOPROP_REFERENCE, "PBrush,C:\\ART\\MOON.BMP,1", &st), 1u);
  EXPECT_EQ(int(st), 0);
  // The new source is one character longer than the old one, so this also covers a reference that
  // grows inside the record; the native data is compared below for the same reason.
  EXPECT_EQ(text(rec, GOPROP_REFERENCE, &st), "PBrush,C:\\ART\\MOON.BMP,1");
  EXPECT_EQ(get(rec, GOPROP_UPTODATE), 0u);
  // Its data is still whole after the change.
  auto after = readRecord(&st, rec);
  ASSERT_TRUE(after);
  EXPECT_EQ(after->native, im.native);
}

TEST_F(OleTest, WhatNeedsAServerFailsWithTheMappedStatus) {
  uint8_t* rec = oleObject(paintObject());
  {
    // No server registered for the class.
    CDBSTATUS st = 0;
    EXPECT_FALSE(OLEOBJACTIVATE(&st, rec, 0));
    EXPECT_EQ(int(st), 181);
  }
  // From here to the end of the test a server is registered for the class, so failures move from
  // 181, no such server, to 141, a server that could not be started. It must stay in scope for the
  // checks on the fresh object too.
  RegFile reg(kPaintServer);
  struct Case {
    const char* what;
    // The calls return different types; each is turned into a DWORD so that one loop can expect 0
    // from all of them.
    std::function<DWORD(CDBSTATUS*)> run;
  } cases[] = {
      {"activate", [&](CDBSTATUS* st) { return DWORD(OLEOBJACTIVATE(st, rec, 0)); }},
      {"action", [&](CDBSTATUS* st) { return setText(rec, GOPROP_ACTION, "Play", st); }},
      {"update", [&](CDBSTATUS* st) { return DWORD(OLEOBJUPDATE(st, rec)); }},
      {"from clipboard", [&](CDBSTATUS* st) { return DWORD(OLEOBJCREATEFROMCLIP(st, rec, FALSE)); }},
  };
  for (const Case& c : cases) {
    CDBSTATUS st = 0;
    EXPECT_EQ(c.run(&st), 0u) << c.what;
    EXPECT_NE(int(st), 0) << c.what;
    // The clipboard case fails for its own reason, so only a status other than 0 is asked of it.
    if (std::string(c.what) != "from clipboard") {
      EXPECT_EQ(int(st), 141) << c.what;
    }
  }
  // Closing what is not open succeeds.
  CDBSTATUS st = 0;
  EXPECT_TRUE(OLEOBJCLOSE(&st, rec));
  // A new object of the class cannot be made.
  uint8_t* fresh = blank(100, 100, 140, 140);
  st = 0;
  // On a record that holds no object yet, setting the reference to a class name tries to make one,
  // which needs the server. On a link, the same property only changes the source.
  EXPECT_EQ(setText(fresh, GOPROP_REFERENCE, "PBrush", &st), 0u);
  EXPECT_EQ(int(st), 141);
  st = 0;
  EXPECT_EQ(setText(fresh, GOPROP_REFERENCE, "Unknown.Class", &st), 0u);
  // The registration above covers one class only, so an unknown name still answers 181.
  EXPECT_EQ(int(st), 181);
}

TEST_F(OleTest, DamagedRecordsAnswer130AndAreNeitherDrawnNorRead) {
  struct Case {
    const char* what;
    std::function<void(GraphicObjectView&)> damage;
  } cases[] = {
      {"kind", [](GraphicObjectView& v) { v.setByte(kKind, 9); }},
      {"form", [](GraphicObjectView& v) { v.setByte(kForm, 7); }},
      {"data link", [](GraphicObjectView& v) { v.setWord(kData, 0xFFF0); }},
      {"reference link", [](GraphicObjectView& v) { v.setWord(kReference, 3); }},
      {"native length",
       [](GraphicObjectView& v) {
         WORD n = 0;
         BYTE* d = v.nearObject(v.word(kData).value_or(0), &n);
         // The data block starts with the native length. A value this large reaches far past the
         // block, so a reader that trusted it would leave the record.
         ql::store32(d, 0xFFFFFF00);
       }},
      {"presentation length",
       [](GraphicObjectView& v) {
         WORD n = 0;
         BYTE* d = v.nearObject(v.word(kData).value_or(0), &n);
         // The presentation length follows the native bytes: with 300 of them it lies at offset 4
         // + 300 = 304. It is set to n, the size of the whole block, which cannot fit in what is
         // left after 304.
         ql::store32(d + 4 + ql::load32(d), n);
       }},
  };
  for (const Case& c : cases) {
    // The damage is done in place, so each case needs a record of its own.
    uint8_t* rec = oleObject(paintObject());
    GraphicObjectView v = GraphicObjectView::of(rec);
    c.damage(v);
    CDBSTATUS st = 0;
    text(rec, GOPROP_REFERENCE, &st);
    EXPECT_EQ(int(st), 130) << c.what;
    EXPECT_EQ(draw(rec), 0u) << c.what;
    // The link state gives no error but a kind of 3 without flags, so a caller that only asks for
    // the state can tell the object is of no use.
    EXPECT_EQ(get(rec, GOPROP_OLELINKSTATE), static_cast<DWORD>(MAKELONG(3, 0))) << c.what << ": cannot be used";
    st = 0;
    QlOleStream out;
    ASSERT_TRUE(openMemoryStream(&out));
    EXPECT_FALSE(OLEOBJSAVETOSTREAM(&st, rec, &out.base)) << c.what;
    EXPECT_EQ(int(st), 130) << c.what;
    closeStream(&out);
    // The two numbers have different types, and the list needs one type for its elements, hence
    // the cast.
    for (WORD m : {static_cast<WORD>(GOMSG_OWNFORMATS), kMsgUpdateLinkOptions}) {
      st = 0;
      EXPECT_EQ(OLEMSGPROC(&st, rec, m, 0, 0), 0u) << c.what << " message " << m;
      EXPECT_EQ(int(st), 130) << c.what << " message " << m;
    }
  }
}

// A link's update type reaches the client library without its server; an
// embedded object has none to give and answers as well.
TEST_F(OleTest, ALinksUpdateTypeGoesToTheClientLibrary) {
  OleImage link = paintObject();
  link.kind = kLinked;
  link.reference = "PBrush,C:\\ART\\SUN.PBR,1";
  struct Case {
    BYTE flags;
    UINT held;
  };
  // With the manual flag set the client library has to hold oleupdate_oncall, without it
  // oleupdate_always.
  for (const Case& c : {Case{kManualUpdate, oleupdate_oncall}, Case{0, oleupdate_always}}) {
    link.linkFlags = c.flags;
    uint8_t* rec = oleObject(link);
    CDBSTATUS st = 0;
    EXPECT_EQ(OLEMSGPROC(&st, rec, kMsgUpdateLinkOptions, 0, 0), 1u) << int(c.flags);
    EXPECT_EQ(int(st), 0) << int(c.flags);
    // The next call made on the link finds the option already set.
    UINT held = 99;
    // withRecord opens the stored record as a live client object for the length of the call. The
    // variable starts at 99, so an option that was not read at all fails the comparison.
    EXPECT_TRUE(withRecord(&st, rec, false, [&held](OLEOBJRECORD* r, DWORD) {
      return OleGetLinkUpdateOptions(r->lpObject, &held);
    }));
    EXPECT_EQ(held, c.held) << int(c.flags);
  }
  // An embedded object has no link option to give.
  uint8_t* rec = oleObject(paintObject());
  CDBSTATUS st = 0;
  EXPECT_EQ(OLEMSGPROC(&st, rec, kMsgUpdateLinkOptions, 0, 0), 1u);
  EXPECT_EQ(int(st), 0);
}

TEST_F(OleTest, SizesToItsPicturesNaturalSize) {
  uint8_t* rec = oleObject(paintObject(), 20, 20, 90, 90);
  CDBSTATUS st = 0;
  ASSERT_TRUE(OLEOBJSIZETONATURAL(&st, rec)) << int(st);
  const int border = GetSystemMetrics(SM_CXBORDER);
  const RECT r = bounds(rec);
  EXPECT_EQ(r.left, 20 * kTwipsPerPixel);
  // The picture is 2 pixels wide and gets one border on each side; the sum is then turned into
  // twips. The left edge stays where it was and only the far edges move.
  EXPECT_EQ(r.right - r.left, (2 + 2 * border) * kTwipsPerPixel);
  // A picture wider than the page's coordinates take ends at the largest.
  OleImage wide = paintObject();
  constexpr int kWide = 3000;
  // A header of 40 bytes and one row of 3000 pixels at 3 bytes each. The row's 9000 bytes divide
  // by 4, so it needs no padding.
  wide.presentation.assign(40 + kWide * 3, '\0');
  auto* dib = reinterpret_cast<BYTE*>(wide.presentation.data());
  // The fields of the bitmap header in order: its own size, width, height, one plane and 24 bits a
  // pixel.
  ql::store32(dib, 40);
  ql::store32(dib + 4, kWide);
  ql::store32(dib + 8, 1);
  ql::store16(dib + 12, 1);
  ql::store16(dib + 14, 24);
  uint8_t* far = oleObject(wide, 20, 20, 90, 90);
  ASSERT_TRUE(OLEOBJSIZETONATURAL(&st, far)) << int(st);
  const RECT f = bounds(far);
  EXPECT_EQ(f.left, 20 * kTwipsPerPixel);
  // The right edge is held at 32767, the largest signed word, and the left edge stays in place, so
  // the object gets narrower than its picture but keeps a valid size.
  EXPECT_EQ(f.right, 0x7FFF) << "neither wrapped nor cut to nothing";
  EXPECT_GT(f.bottom, f.top);
  // A metafile's frame is in HIMETRIC: 2540 a side is an inch.
  OleImage im;
  im.form = kMetafile;
  im.frame = RECT{0, 0, 2540, 1270};
  auto n = naturalPixels(im, 96, 96);
  ASSERT_TRUE(n);
  EXPECT_EQ(n->cx, 96);
  // 1270 of 2540 is half an inch, at 96 pixels an inch 48.
  EXPECT_EQ(n->cy, 48);
}

TEST(OleRecord, TheCallbackAnswersOnlyItsOwnRecords) {
  OLEOBJRECORD* rec = newRecord(12, 12);
  ASSERT_NE(rec, nullptr);
  EXPECT_EQ(rec->name, "Quillon #12");
  // The client library knows only the client structure, which lies inside the record; the callback
  // finds its way back to the record from that pointer.
  auto* client = reinterpret_cast<LPOLECLIENT>(&rec->client);
  EXPECT_TRUE(OLENOTIFY(client, OLE_QUERY_PAINT, nullptr));
  EXPECT_TRUE(OLENOTIFY(client, OLE_QUERY_RETRY, nullptr));
  // Cancelling is a flag on the record and is read when the library asks whether to go on trying,
  // so the same query changes its answer.
  rec->wFlags |= kCancelled;
  EXPECT_FALSE(OLENOTIFY(client, OLE_QUERY_RETRY, nullptr)) << "the user cancelled";
  OLENOTIFY(client, OLE_RELEASE, nullptr);
  EXPECT_FALSE(rec->wFlags & kCancelled) << "a release clears the cancel";
  OLECLIENT stranger{};
  // A client structure that belongs to no record is answered with FALSE, even for a query that a
  // real record grants.
  EXPECT_FALSE(OLENOTIFY(&stranger, OLE_QUERY_PAINT, nullptr));
  freeRecord(rec);
  EXPECT_FALSE(isRecord(rec));
}

TEST(OleRecord, APostedNotificationKeepsTheObjectBusyUntilTaken) {
  const HWND main = CreateWindow("STATIC", "main", 0, 0, 0, 10, 10, 0, 0, 0, nullptr);
  ASSERT_NE(main, 0);
  setNotifyWindow(main);
  // The two arguments differ on purpose, so that the check on lParam can show which of them
  // travels with the message.
  OLEOBJRECORD* rec = newRecord(5, 77);
  EXPECT_FALSE(OLEOBJISBUSY(rec));
  EXPECT_TRUE(OLENOTIFY(reinterpret_cast<LPOLECLIENT>(&rec->client), OLE_CHANGED, nullptr));
  EXPECT_TRUE(OLEOBJISBUSY(rec));
  MSG m{};
  // The filter lets through only the notification, so other messages for the window cannot be
  // taken for it.
  ASSERT_TRUE(PeekMessage(&m, main, QLM_OLENOTIFY, QLM_OLENOTIFY, PM_REMOVE));
  EXPECT_EQ(m.wParam, static_cast<WPARAM>(OLE_CHANGED));
  EXPECT_EQ(m.lParam, 77) << "the owner's reference, not the record";
  // The record is found again by the owner's reference. It counts as busy from the moment of
  // posting until this call, which whoever handles the message has to make.
  notificationTaken(static_cast<DWORD>(m.lParam));
  EXPECT_FALSE(OLEOBJISBUSY(rec));
  freeRecord(rec);
  // The target is cleared before the window goes, so no later notification is posted to a
  // destroyed window.
  setNotifyWindow(0);
  DestroyWindow(main);
}

TEST(OleRecord, TheWaitCountsAndEndsOnCancel) {
  OLEOBJRECORD* rec = newRecord(1, 1);
  EXPECT_FALSE(CDBOLEWAITINGFORSERVER());
  int rounds = 0;
  // The callback answers true as long as the server is awaited. The cancel set in round 3 ends the
  // wait although that round still answers true, and no fourth round is run.
  waitWhile(rec, [&] {
    EXPECT_TRUE(CDBOLEWAITINGFORSERVER());
    EXPECT_TRUE(rec->wFlags & kWaiting);
    if (++rounds == 3) rec->wFlags |= kCancelled;
    PostMessage(0, WM_NULL, 0, 0);  // something to pump
    return true;
  });
  EXPECT_EQ(rounds, 3);
  // Both the global count and the record's waiting flag have to be back, or later calls would take
  // the program to be still waiting.
  EXPECT_FALSE(CDBOLEWAITINGFORSERVER());
  EXPECT_FALSE(rec->wFlags & kWaiting);
  freeRecord(rec);
}

// The wait shows the library's own dialog; once cancelling is allowed its
// button says so, and pressing it ends the wait.
TEST(OleRecord, TheWaitShowsTheLibrarysDialogWhoseButtonCancels) {
  OLEOBJRECORD* rec = newRecord(1, 1);
  HWND dialog = 0;
  char before[32] = {}, after[32] = {};
  int rounds = 0;
  waitWhile(rec, [&] {
    // The dialog is already up when the callback runs for the first time. The button is read, then
    // cancelling is allowed, then it is read again; in another order the two captions would not
    // show the change.
    if (++rounds == 1) {
      dialog = FindWindow(nullptr, "Waiting For Object's Application");
      // Answering false ends the wait at once, so a missing dialog is reported after the loop and
      // not by running out of rounds.
      if (!dialog) return false;
      GetWindowText(GetDlgItem(dialog, 1), before, sizeof before);
      SendMessage(dialog, kMsgAllowCancel, 0, 0);
      GetWindowText(GetDlgItem(dialog, 1), after, sizeof after);
      // Command 1 carries the id of the button read above, so this acts like a press of it.
      SendMessage(dialog, WM_COMMAND, 1, 0);
    }
    PostMessage(0, WM_NULL, 0, 0);
    // A limit, so that a button without effect fails the test and does not hang it.
    return rounds < 50;
  });
  ASSERT_NE(dialog, HWND(0)) << "the dialog 0x425 of the library's resources";
  EXPECT_STREQ(before, "OK");
  EXPECT_STREQ(after, "&Cancel");
  EXPECT_LT(rounds, 50) << "the button ended the wait";
  EXPECT_TRUE(rec->wFlags & kCancelled);
  // The wait takes its dialog down itself; the caller has no window to clean up.
  EXPECT_FALSE(IsWindow(dialog));
  freeRecord(rec);
}

TEST(OleDocument, TheBooksDocumentIsRegisteredOnceAndRevoked) {
  CDBSTATUS st = 0;
  const DWORD a = OLEDOCHANDLE(&st, "/books/a.qln");
  ASSERT_NE(a, 0u);
  // Asking again for the same path gives the handle already registered, so callers need not
  // remember whether they asked before.
  EXPECT_EQ(OLEDOCHANDLE(&st, "/books/a.qln"), a);
  EXPECT_TRUE(OLEDOCSAVED(&st, "/books/a.qln"));
  EXPECT_TRUE(OLEDOCRENAME(&st, "/books/a.qln", "/books/b.qln"));
  // A rename moves the registration to the new path and keeps the handle, so objects made under
  // the old name still belong to a valid document.
  EXPECT_EQ(OLEDOCHANDLE(&st, "/books/b.qln"), a);
  EXPECT_TRUE(OLEDOCREVOKE(&st, "/books/b.qln"));
  // Asked of the client library and not of the book's own table, so it shows that the document was
  // really revoked there.
  EXPECT_FALSE(OleIsClientDoc(a));
}
