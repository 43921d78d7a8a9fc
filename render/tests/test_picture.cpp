// Pictures: DIBs and metafiles kept as book resources, stretched to the
// object's bounds, transparent ones ANDed onto what lies under them, and
// damaged picture data that draws nothing.
#include "platform/kernel.h"
#include "shape_fixture.h"
#include "store/resmgr.h"
#include "tools/testdata/file_samples.h"

using namespace ql::render;

namespace {

// The class number given to shape() for picture records. PICTURESETRESOURCE refuses a record of
// class 8 with status 127.
constexpr WORD kPicture = 25;

// A bottom-up 24-bit DIB of w × h pixels, each given as 0x00RRGGBB, rows top first.
std::vector<BYTE> dib(int w, int h, const std::vector<uint32_t>& topFirst) {
  // topFirst must hold w * h entries; pixel (x, y) counted from the top left is entry y * w + x.
  return fltsample::packedDib24Of(w, h, [&](int x, int y) { return topFirst[static_cast<size_t>(y * w + x)]; });
}

}  // namespace

// Stores picture data as a resource of the fixture's file, hangs it on a picture record and asks
// the resource how often it is used. The helpers report failures but go on, so a test with a bad
// resource still reaches its own checks.
class PictureTest : public ShapeTest {
 protected:
  WORD resource(const std::vector<BYTE>& data, WORD kind = RES_BITMAP) {
    CDBSTATUS st = 0;
    WORD n = RESMGRMAKERESOURCE(&st, file_, kind, "pic", static_cast<DWORD>(data.size()), data.data());
    EXPECT_NE(n, 0) << int(st);
    return n;
  }
  // A picture of the data's form showing resource `number`.
  uint8_t* picture(BYTE form, WORD number, int l, int t, int r, int b, const RECT* frame = nullptr) {
    uint8_t* rec = shape(kPicture, l, t, r, b, kWhite, kBlack);
    set(rec, GOPROP_LINESTYLE, 1);  // no frame
    CDBSTATUS st = 0;
    EXPECT_TRUE(PICTURESETRESOURCE(&st, rec, form, RES_BITMAP, number, frame)) << int(st);
    return rec;
  }
  DWORD uses(WORD number) {
    CDBSTATUS st = 0;
    const OBJID id = RESMGRGETRESOURCEID(&st, file_, RES_BITMAP, number);
    // A resource that cannot be found counts as 0 uses, the same answer as for one that nobody
    // uses.
    return id ? OBJMSGID(&st, file_, id, GOMSG_RESUSECOUNT, 0, 0) : 0;
  }
};

TEST_F(PictureTest, ADibIsStretchedToTheBounds) {
  // Stretched to 40 by 40, each source pixel covers a 20 by 20 block. The probes at 25 and 55 lie
  // well inside the blocks, away from the seams at 40.
  const WORD n = resource(dib(2, 2, {0xFF0000, 0x00FF00, 0x0000FF, 0x000000}));
  uint8_t* rec = picture(picpart::kDib, n, 20, 20, 60, 60);
  EXPECT_NE(draw(rec), 0u);
  EXPECT_EQ(px(25, 25), kRed) << "top left";
  EXPECT_EQ(px(55, 25), kGreen) << "top right";
  EXPECT_EQ(px(25, 55), kBlue) << "bottom left";
  EXPECT_EQ(px(55, 55), kBlack) << "bottom right";
  EXPECT_EQ(px(61, 40), kWhite) << "nothing beyond the bounds";
  // Hidden, it shows only a dotted frame.
  GraphicObjectView::of(rec).setByte(picpart::kFlags, picpart::kHidden);
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  draw(rec);
  EXPECT_EQ(px(40, 40), kWhite);
  EXPECT_GT(changedPixels(), 0u);
}

TEST_F(PictureTest, APictureHoldsOneUseOfItsResourceUntilItsTeardown) {
  const WORD a = resource(dib(1, 1, {0xFF0000})), b = resource(dib(1, 1, {0x00FF00}));
  uint8_t* rec = picture(picpart::kDib, a, 0, 0, 10, 10);
  EXPECT_EQ(uses(a), 1u);
  CDBSTATUS st = 0;
  // Setting the resource the picture already shows must neither add a second use nor drop the
  // first.
  ASSERT_TRUE(PICTURESETRESOURCE(&st, rec, picpart::kDib, RES_BITMAP, a, nullptr));
  EXPECT_EQ(uses(a), 1u) << "the same resource again";
  ASSERT_TRUE(PICTURESETRESOURCE(&st, rec, picpart::kDib, RES_BITMAP, b, nullptr));
  EXPECT_EQ(uses(a), 0u);
  EXPECT_EQ(uses(b), 1u);
  // A resource that is not there leaves the picture as it was.
  EXPECT_FALSE(PICTURESETRESOURCE(&st, rec, picpart::kDib, RES_BITMAP, 999, nullptr));
  EXPECT_NE(int(st), 0);
  WORD kind = 0, number = 0;
  // The starting value 9 is no known form, so the check below proves that the getter wrote one.
  BYTE form = 9;
  EXPECT_TRUE(PICTUREGETRESOURCE(rec, &kind, &number, &form));
  EXPECT_EQ(number, b);
  EXPECT_EQ(form, picpart::kDib);
  EXPECT_EQ(uses(b), 1u);
  // The teardown gives the use back and also clears the reference, so the getter answers FALSE
  // afterwards.
  msg(rec, GOMSG_DESTROY);
  EXPECT_EQ(uses(b), 0u);
  EXPECT_FALSE(PICTUREGETRESOURCE(rec, &kind, &number, &form));
  // Other classes have no picture.
  uint8_t* box = shape(8, 0, 0, 10, 10);
  EXPECT_FALSE(PICTURESETRESOURCE(&st, box, picpart::kDib, RES_BITMAP, a, nullptr));
  EXPECT_EQ(int(st), 127);
}

TEST_F(PictureTest, ALargeDibKeptInAHugeItemIsDrawnToo) {
  // 200 × 120 pixels of 24 bits: more than a segment keeps.
  std::vector<uint32_t> px(200 * 120, 0x0000FF);
  for (int y = 0; y < 120; ++y)
    for (int x = 100; x < 200; ++x) px[static_cast<size_t>(y * 200 + x)] = 0x00FF00;
  const std::vector<BYTE> d = dib(200, 120, px);
  ASSERT_GT(d.size(), RES_NEAR_MAX);
  const WORD n = resource(d);
  CDBSTATUS st = 0;
  DWORD size = 0;
  // This call takes the number one higher than the one RESMGRMAKERESOURCE returned. It is also how
  // a picture record stores it, leaving 0 to mean no resource.
  EXPECT_EQ(RESMGRLOCKRESOURCE(&st, file_, RES_BITMAP, static_cast<WORD>(n + 1), &size), nullptr)
      << "its bytes are not in a segment";
  uint8_t* rec = picture(picpart::kDib, n, 0, 0, 100, 60);
  EXPECT_NE(draw(rec), 0u);
  // Halved to 100 pixels wide, the blue and green halves meet at x = 50, between the two probes.
  EXPECT_EQ(this->px(20, 30), kBlue);
  EXPECT_EQ(this->px(80, 30), kGreen);
}

TEST_F(PictureTest, ATransparentPictureLetsTheLowerObjectThrough) {
  uint8_t* under = shape(8, 0, 0, 200, 200, kBlue, kBlue);
  draw(under);
  // ANDing white, all ones, leaves the blue beneath as it is, and ANDing black gives black
  // whatever is there.
  const WORD n = resource(dib(2, 1, {0xFFFFFF, 0x000000}));
  uint8_t* rec = picture(picpart::kDib, n, 20, 20, 60, 60);
  set(rec, GOPROP_TRANSPARENT, 1);
  draw(rec);
  EXPECT_EQ(px(25, 40), kBlue) << "white lets the lower object through";
  EXPECT_EQ(px(55, 40), kBlack);
  set(rec, GOPROP_TRANSPARENT, 0);
  // The lower object need not be drawn again, since an opaque picture overwrites whatever the last
  // drawing left.
  draw(rec);
  EXPECT_EQ(px(25, 40), kWhite) << "opaque";
}

TEST_F(PictureTest, DamagedPictureDataDrawsNothing) {
  struct Case {
    const char* what;
    void (*spoil)(std::vector<BYTE>&);
  };
  const Case cases[] = {
      {"header size beyond the data", [](std::vector<BYTE>& d) { ql::store32(&d[0], 4000); }},
      {"header too small", [](std::vector<BYTE>& d) { ql::store32(&d[0], 12); }},
      {"height beyond the pixels", [](std::vector<BYTE>& d) { ql::store32(&d[8], 3000); }},
      {"negative width", [](std::vector<BYTE>& d) { ql::store32(&d[4], 0xFFFFFFF0u); }},
      {"unknown bit count", [](std::vector<BYTE>& d) { ql::store16(&d[14], 7); }},
      {"compressed", [](std::vector<BYTE>& d) { ql::store32(&d[16], 1); }},
      {"colour table beyond the data", [](std::vector<BYTE>& d) {
         ql::store16(&d[14], 8);
         ql::store32(&d[32], 200);
       }},
      {"cut short", [](std::vector<BYTE>& d) { d.resize(50); }},
  };
  for (const Case& c : cases) {
    // Fresh data for each case, as the spoiling changes it in place. The sound DIB is 88 bytes: a
    // 40-byte header and four rows of 12. Cutting it to 50 thus leaves 10 bytes of pixels, a
    // height of 3000 would need 36000, and 200 colours would need a table of 800.
    std::vector<BYTE> d = dib(4, 4, std::vector<uint32_t>(16, 0xFF0000));
    c.spoil(d);
    surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
    // Attaching damaged data succeeds, because the setter does not judge the bytes; it is the
    // drawing that has to refuse them.
    uint8_t* rec = picture(picpart::kDib, resource(d), 20, 20, 60, 60);
    EXPECT_EQ(draw(rec), 0u) << c.what;
    EXPECT_EQ(changedPixels(), 0u) << c.what;
  }
  // A resource that is not there (as a damaged record may name), a form the
  // picture does not know, a resource kind out of range, and no resource at all.
  const WORD good = resource(dib(1, 1, {0xFF0000}));
  uint8_t* rec = picture(picpart::kDib, good, 20, 20, 60, 60);
  GraphicObjectView v = GraphicObjectView::of(rec);
  // Written straight into the record because the setter would refuse a missing resource.
  v.setWord(picpart::kResNumber, 999);
  EXPECT_EQ(draw(rec), 0u);
  // The record's number is one above the resource's, so this is the good resource again. Each step
  // puts the previous field right before spoiling the next, leaving one fault at a time.
  v.setWord(picpart::kResNumber, static_cast<WORD>(good + 1));
  v.setByte(picpart::kForm, 9);
  EXPECT_EQ(draw(rec), 0u);
  v.setByte(picpart::kForm, picpart::kDib);
  v.setWord(picpart::kResKind, 300);
  EXPECT_EQ(draw(rec), 0u);
  v.setWord(picpart::kResKind, RES_BITMAP);
  v.setWord(picpart::kResNumber, 0);
  EXPECT_EQ(draw(rec), 0u);
  EXPECT_EQ(changedPixels(), 0u);
  v.setWord(picpart::kResNumber, static_cast<WORD>(good + 1));
  EXPECT_NE(draw(rec), 0u) << "the same record with its resource back";
}

TEST_F(PictureTest, AMetafileIsPlayedFromItsFrameIntoTheBounds) {
  std::vector<BYTE> data = redRightHalfMetafile();
  ASSERT_FALSE(data.empty());
  const RECT frame{0, 0, 100, 100};
  // The frame's 100 by 100 units go into 100 by 40 pixels, so its middle falls at x = 70: the
  // probe at 100 is in the right half, the one at 40 in the left.
  uint8_t* pic = picture(picpart::kMetafile, resource(data), 20, 20, 120, 60, &frame);
  EXPECT_NE(draw(pic), 0u);
  EXPECT_EQ(px(100, 40), kRed) << "the right half, stretched";
  EXPECT_EQ(px(40, 40), kWhite) << "the left half is empty";
  EXPECT_EQ(px(100, 62), kWhite) << "below the bounds";
  // The DC comes back as it was: a rectangle drawn afterwards lands in pixels.
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  // Drawn after the metafile, this box would land elsewhere if the picture's mapping were still
  // set in the DC.
  uint8_t* box = shape(8, 150, 150, 160, 160);
  draw(box);
  EXPECT_EQ(px(155, 155), kRed);
  // A cut metafile draws nothing.
  data.resize(data.size() / 2);
  surf_ = ql::platform::gdi::Surface(200, 200, 0x00FFFFFF);
  uint8_t* cut = picture(picpart::kMetafile, resource(data), 20, 20, 120, 60, &frame);
  EXPECT_EQ(draw(cut), 0u);
  EXPECT_EQ(changedPixels(), 0u);
}

TEST_F(PictureTest, ATransparentMetafileAndsItsBlitsOntoWhatIsUnder) {
  const std::vector<BYTE> d = dib(2, 1, {0xFFFFFF, 0x000000});
  HDC rec = CreateMetaFile(nullptr);
  // The pixels start 40 bytes in, right behind the header, as a 24-bit DIB without a colour table
  // has nothing between them.
  StretchDIBits(rec, 0, 0, 100, 100, 0, 0, 2, 1, d.data() + 40, reinterpret_cast<const BITMAPINFO*>(d.data()),
                DIB_RGB_COLORS, SRCCOPY);
  HMETAFILE mf = CloseMetaFile(rec);
  ASSERT_NE(mf, 0);
  HGLOBAL bits = GetMetaFileBits(mf);
  const auto* p = static_cast<const BYTE*>(GlobalLock(bits));
  std::vector<BYTE> data(p, p + GlobalSize(bits));
  GlobalUnlock(bits);
  GlobalFree(bits);
  uint8_t* under = shape(8, 0, 0, 200, 200, kBlue, kBlue);
  draw(under);
  const RECT frame{0, 0, 100, 100};
  // The white source pixel covers x from 20 to 70 and the black one from 70 to 120, so the probes
  // at 40 and 100 hit one each.
  uint8_t* pic = picture(picpart::kMetafile, resource(data), 20, 20, 120, 120, &frame);
  draw(pic);
  EXPECT_EQ(px(40, 70), kWhite) << "opaque: the blit's own copy";
  set(pic, GOPROP_TRANSPARENT, 1);
  // The opaque drawing covered the blue, so the lower object is drawn again before the transparent
  // one is ANDed onto it.
  draw(under);
  draw(pic);
  EXPECT_EQ(px(40, 70), kBlue) << "transparent: white lets the lower object through";
  EXPECT_EQ(px(100, 70), kBlack);
}

TEST(PictureCallback, PaletteRecordsAreSkippedAndBlitsKeepTheirOwnOperation) {
  // A select-palette record with a bad handle index would fail if played: skipped, it answers 1.
  BYTE palette[8] = {};
  // A record's size counts 16-bit words and includes the header: 4 words are these 8 bytes, with
  // the function number at offset 4 and the first parameter at 6.
  ql::store32(palette, 4);
  ql::store16(palette + 4, 0x0234);
  ql::store16(palette + 6, 500);
  EXPECT_EQ(DRAWPICTURECALLBACK(0, nullptr, reinterpret_cast<METARECORD*>(palette), 0, 0), 1);
  // A blit keeps its own raster operation once played.
  BYTE blit[22] = {};
  ql::store32(blit, 11);
  ql::store16(blit + 4, 0x0940);
  ql::store32(blit + 6, SRCCOPY);
  // The last argument is 1 here and 0 above. Whatever the callback does to play the blit, the
  // operation stored at offset 6 must read SRCCOPY afterwards, so that the record can be played
  // again.
  EXPECT_EQ(DRAWPICTURECALLBACK(0, nullptr, reinterpret_cast<METARECORD*>(blit), 0, 1), 1);
  EXPECT_EQ(ql::load32(blit + 6), static_cast<DWORD>(SRCCOPY));
}
