// Pictures through rich text: a picture of field text exported and imported
// again keeps its pixels; DIB and metafile pictures written by other programs
// become bitmaps of the book in the text; damaged pictures and a failed
// import leave no resource behind.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "platform/surface.h"
#include "store/resmgr.h"
#include "text/rtf.h"
#include "text/textpic.h"
#include "text_fixture.h"

using namespace ql::text;

namespace {

// A packed 24-bit DIB whose pixel (x, y) (bottom-up rows) is colourOf(x, y).
template <typename F>
std::vector<uint8_t> dibOf(int w, int h, F colourOf) {
  // A BITMAPINFOHEADER of 40 bytes: width at 4, height at 8, planes at 12, bits per pixel at 14.
  // The positive height means bottom-up rows, and the fields left at zero include the compression.
  std::vector<uint8_t> b(40, 0);
  ql::store32(b.data(), 40);
  ql::store32(b.data() + 4, static_cast<DWORD>(w));
  ql::store32(b.data() + 8, static_cast<DWORD>(h));
  ql::store16(b.data() + 12, 1);
  ql::store16(b.data() + 14, 24);
  // Rows are padded to a multiple of four bytes: five pixels take 15 bytes and the stride is 16.
  const int stride = (w * 3 + 3) / 4 * 4;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < stride; ++x) {
      // x counts bytes here, not pixels. The padding is written as zeros so that two DIBs of the
      // same picture can be compared byte for byte.
      if (x >= w * 3) {
        b.push_back(0);
        continue;
      }
      const COLORREF c = colourOf(x / 3, y);
      b.push_back(x % 3 == 0 ? GetBValue(c) : x % 3 == 1 ? GetGValue(c) : GetRValue(c));
    }
  return b;
}
std::vector<uint8_t> checkerDib() {
  // The even squares have a colour that depends on x and y, and the odd ones have three different
  // channels, so mirrored rows, shifted columns and swapped red and blue all change the result.
  // The whole is 40 + 3 * 16 = 88 bytes.
  return dibOf(5, 3, [](int x, int y) { return (x + y) % 2 ? RGB(200, 10, 30) : RGB(x * 40, 250, y * 90); });
}

// The colour of pixel (x, y) of a 24-bit packed DIB (bottom-up).
COLORREF pixelOf(const std::vector<uint8_t>& dib, int x, int y) {
  // The pixels are looked for right after the header, whose size is its first field, so this suits
  // DIBs without a colour table. y = 0 is the bottom row.
  const int w = static_cast<int>(ql::load32(dib.data() + 4));
  const size_t at = ql::load32(dib.data()) + static_cast<size_t>(y) * ((w * 3 + 3) / 4 * 4) + x * 3;
  return RGB(dib[at + 2], dib[at + 1], dib[at]);
}

std::string hexOf(const std::vector<uint8_t>& bytes) {
  static const char kHex[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) s += {kHex[b >> 4], kHex[b & 15]};
  return s;
}

// The bytes of a metafile of what `draw` draws.
template <typename F>
std::vector<uint8_t> metafileOf(F draw) {
  HDC mdc = CreateMetaFile(nullptr);
  draw(mdc);
  HGLOBAL bits = GetMetaFileBits(CloseMetaFile(mdc));
  const auto* p = static_cast<const uint8_t*>(GlobalLock(bits));
  // The length comes from the metafile header, which gives the size in 16-bit words at offset 6;
  // hence the factor of two.
  std::vector<uint8_t> bytes(p, p + ql::load32(p + 6) * 2);
  GlobalUnlock(bits);
  GlobalFree(bits);
  return bytes;
}

class RtfPictureTest : public FieldTest {
 protected:
  uint8_t* make(const std::string& text = "") {
    uint8_t* f = makeField(RECT{0, 0, 6000, 4000});
    fill(f, text);
    return f;
  }
  DWORD bitmap(const std::vector<uint8_t>& dib) {
    CDBSTATUS st = 0;
    const WORD n = RESMGRMAKERESOURCE(&st, file_, RES_BITMAP, nullptr, static_cast<DWORD>(dib.size()), dib.data());
    EXPECT_NE(n, 0) << int(st);
    reloadBlocks();
    // The low word of a picture reference is the resource number plus one and the high word its
    // type. uses() and dibAt() take the one off again before they ask for the resource.
    return pictureRef(RES_BITMAP, static_cast<WORD>(n + 1));
  }
  DWORD uses(DWORD ref) {
    CDBSTATUS st = 0;
    return RESMGRGETREFCNT(&st, RES_BITMAP, static_cast<WORD>(LOWORD(ref) - 1), CDBFINDBOOKBYFILE(file_));
  }
  // The bytes of the bitmap the current field shows at a position (empty
  // when no picture stands there).
  std::vector<uint8_t> dibAt(WORD position) {
    // A reference of 0 means the run has no picture. The extracted block belongs to the caller, so
    // its bytes are copied and it is freed here.
    const DWORD ref = pictureRefOfRun(FLDRUNOFPOS(position));
    if (!ref) return {};
    CDBSTATUS st = 0;
    HGLOBAL h = RESMGREXTRACT(&st, HIWORD(ref), static_cast<WORD>(LOWORD(ref) - 1), currentBookEntry());
    reloadBlocks();
    if (!h) return {};
    const auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::vector<uint8_t> out(p, p + GlobalSize(h));
    GlobalUnlock(h);
    GlobalFree(h);
    return out;
  }
  static std::string picture(const std::string& kind, const std::vector<uint8_t>& data) {
    // The letters around the picture show that text goes on correctly on both sides. \picw and
    // \pich differ from the goal sizes, so a test can tell which pair was used.
    return "{\\rtf1 a{\\pict\\" + kind + "\\picw100\\pich100\\picwgoal300\\pichgoal150 " + hexOf(data) + "}b}";
  }
};

TEST_F(RtfPictureTest, AnExportedPictureComesBackWithItsPixelsOrAsTheBitmapItNames) {
  const std::vector<uint8_t> dib = checkerDib();
  const DWORD ref = bitmap(dib);
  make("ab");
  CDBSTATUS st = 0;
  ASSERT_TRUE(TEXTPICINSERTCORE(&st, ref, 1)) << int(st);
  std::string rtf;
  ASSERT_TRUE(exportRtf(&rtf));
  FLDRELEASE();
  const size_t group = rtf.find("{\\*\\orvares \\restype1 \\resid" + std::to_string(LOWORD(ref) - 1) + " ");
  ASSERT_NE(group, std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\resmagic ", group), std::string::npos) << rtf;
  EXPECT_NE(rtf.find("\\wmetafile8 "), std::string::npos) << rtf;
  EXPECT_EQ(rtf.find('\x01'), std::string::npos) << "the placeholder is not written as text";

  std::string stripped = rtf, otherData = rtf;
  // Cuts from the opening brace of the group through its closing one, leaving the picture itself
  // with nothing that names a bitmap.
  stripped.erase(group, rtf.find('}', group) + 1 - group);
  // "\resmagic " is 10 characters long, so adding 11 lands behind the first character of its
  // value. The inserted digit changes the value while the resource number still fits.
  const size_t magic = otherData.find("\\resmagic ") + 11;
  otherData.insert(magic, "1");  // the size word of other data
  const struct {
    const char* what;
    const std::string& rtf;
    bool same;
  } cases[] = {{"the group names this book's bitmap", rtf, true},
               {"no group", stripped, false},
               {"the bitmap's data differs", otherData, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const WORD before = bitmaps();
    make("xy");
    WORD n = 0;
    ASSERT_TRUE(importRtf(c.rtf, 1, 1, &n)) << int(current().bStatus);
    // The three characters are "a", the placeholder 0x01 and "b". They go in between "x" and "y",
    // which puts the picture at position 2.
    EXPECT_EQ(n, 3);
    EXPECT_EQ(fieldText(), "xa\x01" "by");
    EXPECT_FALSE(pictureRefOfRun(FLDRUNOFPOS(1)) || pictureRefOfRun(FLDRUNOFPOS(3))) << "only the placeholder";
    // When the named bitmap matches, its reference is used again and no resource is added.
    // Otherwise the picture data in the stream becomes one new bitmap, and the pixels must agree
    // either way.
    EXPECT_EQ(bitmaps(), before + (c.same ? 0 : 1));
    EXPECT_EQ(pictureRefOfRun(FLDRUNOFPOS(2)) == ref, c.same);
    const std::vector<uint8_t> back = dibAt(2);
    ASSERT_FALSE(back.empty());
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelOf(back, x, y), pixelOf(dib, x, y)) << x << "," << y;
    FLDRELEASE();
  }
  EXPECT_EQ(uses(ref), 2u) << "the field it came from and the import that named it";
}

TEST_F(RtfPictureTest, PicturesOfOtherProgramsBecomeBitmapsOfTheBook) {
  // A metafile that draws more than a bitmap is played at its goal size.
  const std::vector<uint8_t> drawing = metafileOf([](HDC mdc) {
    SetWindowOrg(mdc, 0, 0);
    SetWindowExt(mdc, 100, 100);
    HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
    // The old brush is selected back before the blue one is deleted, since a GDI object must not
    // be deleted while it is selected.
    HGDIOBJ old = SelectObject(mdc, blue);
    Rectangle(mdc, 0, 0, 50, 100);  // the left half
    SelectObject(mdc, old);
    DeleteObject(blue);
  });

  const std::vector<uint8_t> dib = checkerDib();
  // The same pixels as a PNG image.
  ql::platform::gdi::Surface surface(5, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 5; ++x) {
      const COLORREF c = pixelOf(dib, x, 2 - y);  // the surface's rows go top to bottom
      // The surface packs red in the high byte and blue in the low one, the reverse of a COLORREF,
      // so the channels are put together one by one.
      surface.pixels[static_cast<size_t>(y) * 5 + x] = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    }
  const std::string pngPath = ::testing::TempDir() + "rtf_picture.png";
  ASSERT_TRUE(ql::platform::gdi::SavePng(surface, pngPath));
  std::ifstream in(pngPath, std::ios::binary);
  const std::vector<uint8_t> png((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::remove(pngPath.c_str());
  struct Case {
    const char* what;
    std::string rtf;
  } cases[] = {
      {"a packed DIB", picture("dibitmap0", dib)},
      {"a PNG image", picture("pngblip", png)},
      {"a drawing metafile", picture("wmetafile8", drawing)},
      {"a DIB as binary data", "{\\rtf1 a{\\pict\\dibitmap0\\bin" + std::to_string(dib.size()) + " " +
                                   std::string(dib.begin(), dib.end()) + "}b}"},
  };
  make();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case replaces the whole text of the one before, so a single field serves them all.
    ASSERT_TRUE(importRtf(c.rtf, 0, current().wTextLength)) << int(current().bStatus);
    EXPECT_EQ(fieldText(), "a\x01" "b");
    const std::vector<uint8_t> got = dibAt(1);
    ASSERT_GE(got.size(), 40u);
    if (c.rtf.find("pngblip") != std::string::npos) {
      for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(pixelOf(got, x, y), pixelOf(dib, x, y)) << x << "," << y;
      continue;
    }
    // The two DIB cases must come back byte for byte, header included. The PNG was compared by
    // pixel above, and the metafile, which has no pixels of its own, is checked below by size and
    // by two samples.
    if (c.rtf.find("wmetafile") == std::string::npos) {
      EXPECT_EQ(got, dib);
      continue;
    }
    const int w = static_cast<int>(ql::load32(got.data() + 4)), h = static_cast<int>(ql::load32(got.data() + 8));
    // The size follows the goal of 300 by 150 twips converted to pixels, not the 100 by 100 of
    // \picw and \pich.
    EXPECT_EQ(w, PXTTOCXT(300));
    EXPECT_EQ(h, PYTTOCYT(150));
    EXPECT_EQ(pixelOf(got, w / 4, h / 2), RGB(0, 0, 255)) << "the drawn half";
    EXPECT_EQ(pixelOf(got, w * 3 / 4, h / 2), RGB(255, 255, 255)) << "the white half";
  }
}

TEST_F(RtfPictureTest, DamagedPicturesGiveTheTextAndNoResource) {
  std::vector<uint8_t> cut = checkerDib();
  // Leaves 81 of the 88 bytes, so the header promises more pixels than there are.
  cut.resize(cut.size() - 7);
  std::vector<uint8_t> badMeta(40, 0x11);
  const std::string cases[] = {
      picture("dibitmap0", cut),
      picture("dibitmap0", std::vector<uint8_t>(3, 0)),
      picture("wmetafile8", badMeta),
      picture("wmetafile8", {}),
      "{\\rtf1 a{\\pict\\pngblip 89504e47}b}",                           // a PNG cut after its signature
      "{\\rtf1 a{\\pict\\jpegblip ffd8ffe0}b}",
      "{\\rtf1 a{\\pict\\dibitmap0 " + hexOf(checkerDib()).substr(0, 60),  // cut off in the picture
  };
  make();
  const WORD before = bitmaps();
  for (const std::string& rtf : cases) {
    SCOPED_TRACE(rtf.substr(0, 40));
    // A picture that cannot be read does not fail the import: the call succeeds, and the text
    // simply holds no picture.
    ASSERT_TRUE(importRtf(rtf, 0, current().wTextLength)) << int(current().bStatus);
    EXPECT_FALSE(TEXTHASPICTURES());
  }
  EXPECT_EQ(bitmaps(), before);
}

TEST_F(RtfPictureTest, PlayedPicturesStopAtWhatOneImportMayHold) {
  // A small metafile asked to be played at the largest size, many times.
  const std::vector<uint8_t> drawing = metafileOf([](HDC mdc) { Rectangle(mdc, 0, 0, 10, 10); });
  std::string rtf = "{\\rtf1 ";
  for (int i = 0; i < 8; ++i) rtf += "{\\pict\\wmetafile8\\picwgoal32767\\pichgoal32767 " + hexOf(drawing) + "}";
  rtf += "}";
  const size_t w = static_cast<size_t>(PXTTOCXT(32767)), h = static_cast<size_t>(PYTTOCYT(32767));
  // The size of one played picture as a 24-bit DIB: the header plus h rows, each padded to four
  // bytes.
  const size_t each = 40 + (w * 3 + 3) / 4 * 4 * h;
  make();
  const WORD before = bitmaps();
  ASSERT_TRUE(importRtf(rtf, 0, 0)) << int(current().bStatus);
  // The stream has no text besides the pictures, so the length counts the placeholders. Whole
  // pictures are taken while they fit, which is the integer quotient; the rest are passed over and
  // the import still succeeds.
  EXPECT_EQ(current().wTextLength, rtf::kMaxImportedPictureBytes / each);
  EXPECT_EQ(bitmaps(), before + rtf::kMaxImportedPictureBytes / each);
  // Makes sure that the bound was what stopped it, not the end of the eight pictures.
  EXPECT_LT(current().wTextLength, 8);
}

TEST_F(RtfPictureTest, AFailedImportTakesItsPicturesOutAgain) {
  make(std::string(31990, 'x'));
  const WORD before = bitmaps();
  // The picture comes first and the text that breaks the limit after it: 31990 + 1 + 20 = 32011,
  // over 32000. The count of bitmaps must be back where it was although the picture itself was
  // sound.
  const std::string rtf = "{\\rtf1 {\\pict\\dibitmap0 " + hexOf(checkerDib()) + "}" + std::string(20, 'y') + "}";
  EXPECT_FALSE(importRtf(rtf, 0, 0));
  EXPECT_EQ(current().bStatus, CDBSTATUS_FIELD_TOO_LONG);
  EXPECT_EQ(current().wTextLength, 31990);
  EXPECT_EQ(bitmaps(), before);
}

}  // namespace
