// Reading and writing the files of the resource filters, and the filter
// procedure itself.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>

#include "filters/fltformats.h"
#include "tools/testdata/file_samples.h"
#include "platform/dospath.h"
#include "platform/gdi.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "store/resfilter.h"

extern "C" {
// Exercises the resource filters at two levels. The FilterFormats tests call the format functions
// directly on sample files held in memory, some with one field damaged. The FilterProcTest tests
// send whole requests through FILTERPROC, using real files in a private folder and checking both
// the answer and the error code. Handles that come back are released by the test that asked for
// them.
DWORD FILTERPROC(FILTERREQUEST* r);
const FILTERREGISTRATION* QLREGISTERFILTER(void);
}

namespace {

using namespace fltsample;
using ql::flt::Bytes;

// The gap is unused space before the pixels, which the reader must skip by following the file's
// pixel offset.
TEST(FilterFormats, BitmapFileLosesItsHeaderAndGap) {
  Bytes dib = packedDib24();
  for (size_t gap : {0u, 6u}) {
    Bytes file = bmpFile(dib, gap), stored, back;
    std::string why;
    ASSERT_TRUE(ql::flt::importFile(1, file.data(), file.size(), stored, why)) << why;
    Bytes expect = dib;
    // Three pixels of 3 bytes make 9, padded to 12 per row; two rows give 24.
    ql::store32(expect.data() + 20, 24);  // the size of the bits is filled in
    EXPECT_EQ(stored, expect);
    ASSERT_TRUE(ql::flt::exportData(1, stored.data(), stored.size(), back, why)) << why;
    EXPECT_EQ(back, bmpFile(expect)) << "written back with no gap";
  }
}

// Each damaged sample starts from a valid file and has one thing changed, so a refusal points to
// the check for that field.
TEST(FilterFormats, DamagedFilesAreRefusedWithAReason) {
  struct Case {
    const char* what;
    WORD kind;
    Bytes bytes;
  };
  Bytes bmp = bmpFile(packedDib24());
  Bytes shortBits(bmp.begin(), bmp.end() - 1);
  Bytes badOff = bmp;
  // Byte 10 of the file header holds the pixel offset. A value this near the 32-bit limit also
  // catches a bounds check whose sum wraps round.
  ql::store32(badOff.data() + 10, 0xFFFFFF00u);
  Bytes deep = bmp;
  // 14 bytes of file header, then offset 14 in the DIB header, where the bits per pixel stand;
  // only 1, 4, 8 and 24 are read.
  ql::store16(deep.data() + 14 + 14, 16);
  Bytes ico = iconFile();
  Bytes icoOut = ico;
  // The first directory entry begins at byte 6, with the image's size at 8 and its offset at 12
  // within the entry.
  ql::store32(icoOut.data() + 6 + 12, 0xFFFFFFF0u);  // image offset far outside
  Bytes icoBig = ico;
  ql::store32(icoBig.data() + 6 + 8, 0x7FFFFFFFu);
  Bytes icoCount = ico;
  // Forty entries would need a directory of 6 + 40 * 16 = 646 bytes.
  ql::store16(icoCount.data() + 4, 40);
  Bytes pal = palFile();
  Bytes palLong = pal;
  // Counts on the palette being the last 16 bytes: version, count and three entries of 4. A count
  // of 500 would need 2004 bytes.
  ql::store16(palLong.data() + palLong.size() - 16 + 2, 500);  // count beyond the chunk
  Bytes palChunk = pal;
  // Bytes 16 to 19 hold the data chunk's length, after RIFF, the total size, the form type and the
  // chunk name.
  ql::store32(palChunk.data() + 16, 0xFFFFFFF0u);
  Bytes mnu = menuBar();
  Bytes mnuCount = mnu;
  ql::store16(mnuCount.data() + 14, 90);
  Bytes mnuText = mnu;
  ql::store16(mnuText.data() + 16, 0xFFF0);
  const Case cases[] = {
      {"empty bmp", 1, {}},
      {"bits cut short", 1, shortBits},
      {"pixel offset outside", 1, badOff},
      {"16-bit pixels", 1, deep},
      {"cursor given as icon", 2, iconFile(2)},
      {"icon image outside", 2, icoOut},
      {"icon image size huge", 2, icoBig},
      {"icon count beyond directory", 2, icoCount},
      {"palette count beyond chunk", 14, palLong},
      {"palette chunk outside", 14, palChunk},
      {"not riff", 14, Bytes{'R', 'I', 'F'}},
      {"menu items beyond end", 3, mnuCount},
      {"menu text outside", 3, mnuText},
      {"unserved kind", 9, bmp},
  };
  for (const Case& c : cases) {
    Bytes out;
    std::string why;
    EXPECT_FALSE(ql::flt::importFile(c.kind, c.bytes.data(), c.bytes.size(), out, why)) << c.what;
    // The reason is part of the contract: a false answer without text fails here too.
    EXPECT_FALSE(why.empty()) << c.what;
  }
}

TEST(FilterFormats, PaletteTakesTheDataChunkAndWritesRiff) {
  Bytes file = palFile(3), stored, back;
  std::string why;
  ASSERT_TRUE(ql::flt::importFile(14, file.data(), file.size(), stored, why)) << why;
  ASSERT_EQ(stored.size(), 4u + 12u);
  EXPECT_EQ(ql::load16(stored.data()), 0x300);
  EXPECT_EQ(ql::load16(stored.data() + 2), 3);
  ASSERT_TRUE(ql::flt::exportData(14, stored.data(), stored.size(), back, why));
  // The second import is compared with the first stored form, not file with file, so the writer
  // may lay out the RIFF file differently from the sample.
  Bytes again;
  ASSERT_TRUE(ql::flt::importFile(14, back.data(), back.size(), again, why)) << why;
  EXPECT_EQ(again, stored);
  EXPECT_EQ(std::string(back.begin() + 8, back.begin() + 16), "PAL data");
}

// A cursor's directory entry keeps the hot spot where an icon's keeps planes and bits per pixel,
// so the depth in the listing cannot come from those words.
TEST(FilterFormats, IconPixelsAndMaskDecode) {
  Bytes ico = iconFile(2, 7, 9);
  ql::flt::Image im;
  std::string why;
  ASSERT_TRUE(ql::flt::decodeIconFile(ico.data(), ico.size(), im, why)) << why;
  EXPECT_EQ(im.width, 16);
  EXPECT_EQ(im.height, 16);
  EXPECT_EQ(im.xHot, 7);
  EXPECT_EQ(im.yHot, 9);
  EXPECT_EQ(im.colours[0], 0x000000FFu) << "red as 0x00BBGGRR";
  EXPECT_EQ(im.mask[0], 1) << "left half shows the screen";
  EXPECT_EQ(im.mask[15], 0);
  EXPECT_EQ(ql::flt::describeStored(0, ico.data(), ico.size()), "1 image: 16x16 4 bpp hot spot 7,9");
}

// The image is two pixels wide, so indices 2 and 3 are the lower row. In 0x12 the high nibble is
// the left pixel: 1 gives 0x111111 and 2 gives 0x222222.
TEST(FilterFormats, FourBitDibDecodesNibbles) {
  Bytes dib = packedDib4();
  ql::flt::Image im;
  std::string why;
  ASSERT_TRUE(ql::flt::decodeDib(dib.data(), dib.size(), im, why)) << why;
  // Bottom-up: the first stored row (0x12) is the lower one.
  EXPECT_EQ(im.colours[2], 0x111111u);
  EXPECT_EQ(im.colours[3], 0x222222u);
  EXPECT_EQ(im.colours[0], 0x333333u);
  EXPECT_EQ(im.colours[1], 0xFFFFFFu);
}

class FilterProcTest : public testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this buffer, so it must be an array and not a string
    // literal.
    char tmpl[] = "/tmp/qlfltXXXXXX";
    dir_ = mkdtemp(tmpl);
    setenv("HOME", dir_.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir_ + "/cfg").c_str(), 1);
    // Comes after the variables are set, so that path state built from here on sees this test's
    // folder.
    ql::platform::dos::resetForTests();
  }
  void TearDown() override {
    std::error_code ec;
    // With the error code argument a failed clean-up does not throw, and so does not fail the
    // test.
    std::filesystem::remove_all(dir_, ec);
  }
  // The request starts zeroed and the code is copied out on success as well, so err reads 0 unless
  // the procedure set it.
  DWORD call(WORD kind, WORD msg, FLTARG p1, FLTARG p2, WORD* err) {
    FILTERREQUEST r{};
    r.cbSize = sizeof r;
    r.wKind = kind;
    r.wMessage = msg;
    r.lParam1 = p1;
    r.lParam2 = p2;
    DWORD v = FILTERPROC(&r);
    *err = r.wError;
    return v;
  }
  std::string write(const std::string& name, const Bytes& b) {
    std::string p = dir_ + "/" + name;
    // The stream is a temporary and closes at the end of this statement, so the file is complete
    // before its path is returned.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
    return p;
  }
  std::string dir_;
};

TEST_F(FilterProcTest, RegistersFiveKinds) {
  const FILTERREGISTRATION* reg = QLREGISTERFILTER();
  ASSERT_EQ(reg->nRecords, 5);
  // Same order as the library's table; the index checks below rely on it too, 2 being the bitmap
  // and 4 the palette.
  const WORD kinds[] = {2, 0, 1, 3, 14};
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(reg->lpRecords[i].wKind, kinds[i]);
    EXPECT_EQ(reg->lpRecords[i].wVersion, 0x0200);
    EXPECT_NE(reg->lpRecords[i].lpfnProc, nullptr);
  }
  EXPECT_STREQ(reg->lpRecords[2].szDefault, "*.bmp;*.dib");
  EXPECT_STREQ(reg->lpRecords[4].szTypeName, "Palette");
}

TEST_F(FilterProcTest, ImportExportAndErrors) {
  WORD err = 0;
  std::string in = write("a.bmp", bmpFile(packedDib24()));
  auto h = static_cast<HGLOBAL>(call(1, FLTMSG_IMPORT, reinterpret_cast<FLTARG>(in.c_str()), 0, &err));
  ASSERT_NE(h, 0);
  EXPECT_EQ(err, 0);
  // The block holds the packed DIB alone: 40 bytes of header and 24 of bits, without the 14-byte
  // file header.
  EXPECT_EQ(GlobalSize(h), 40u + 24u);
  std::string out = dir_ + "/b.bmp";
  EXPECT_EQ(call(1, FLTMSG_EXPORT, h, reinterpret_cast<FLTARG>(out.c_str()), &err), 1u);
  EXPECT_TRUE(std::filesystem::exists(out));
  // Export only reads the block, so the test still owns it and frees it here.
  GlobalFree(h);
  std::string missing = dir_ + "/none.bmp";
  EXPECT_EQ(call(1, FLTMSG_IMPORT, reinterpret_cast<FLTARG>(missing.c_str()), 0, &err), 0u);
  // A file that cannot be opened and one that opens but does not parse, as below, must give
  // different codes.
  EXPECT_EQ(err, FLTERR_FILE);
  std::string bad = write("bad.bmp", Bytes{'B', 'M', 1, 2});
  EXPECT_EQ(call(1, FLTMSG_IMPORT, reinterpret_cast<FLTARG>(bad.c_str()), 0, &err), 0u);
  EXPECT_EQ(err, FLTERR_BADDATA);
  EXPECT_EQ(call(1, FLTMSG_EDIT, 0, 0, &err), 0u);
  EXPECT_EQ(err, FLTERR_UNSERVED) << "editing is not served";
  // The kind is refused before the null path is looked at, hence unserved and not a file error.
  EXPECT_EQ(call(9, FLTMSG_IMPORT, 0, 0, &err), 0u);
  EXPECT_EQ(err, FLTERR_UNSERVED);
}

TEST_F(FilterProcTest, GdiObjectsOfEachKind) {
  WORD err = 0;
  Bytes dib = packedDib24();
  DWORD bmp = call(1, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(dib.data()), static_cast<FLTARG>(dib.size()), &err);
  ASSERT_NE(bmp, 0u) << err;
  BITMAP bm{};
  ASSERT_TRUE(GetObject(static_cast<HGDIOBJ>(bmp), sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 3);
  EXPECT_EQ(bm.bmHeight, 2);
  DeleteObject(static_cast<HGDIOBJ>(bmp));
  // Data shorter than its header says: refused, never read past.
  EXPECT_EQ(call(1, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(dib.data()), 50, &err), 0u);
  EXPECT_EQ(err, FLTERR_BADDATA);
  Bytes pal;
  std::string why;
  Bytes palf = palFile(4);
  ASSERT_TRUE(ql::flt::importFile(14, palf.data(), palf.size(), pal, why));
  // Four entries make a stored form of 4 + 4 * 4 = 20 bytes, which is passed by address and
  // length.
  DWORD hp = call(14, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(pal.data()), static_cast<FLTARG>(pal.size()), &err);
  ASSERT_NE(hp, 0u);
  EXPECT_EQ(GetObjectType(static_cast<HGDIOBJ>(hp)), OBJ_PAL);
  DeleteObject(static_cast<HGDIOBJ>(hp));
  Bytes cur = iconFile(2, 4, 6);
  DWORD hc = call(0, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(cur.data()), static_cast<FLTARG>(cur.size()), &err);
  ASSERT_NE(hc, 0u);
  int w = 0, h = 0;
  BOOL isCursor = FALSE;
  POINT hot{};
  ASSERT_TRUE(PlatformGetIconInfo(static_cast<HICON>(hc), &w, &h, &isCursor, &hot));
  EXPECT_EQ(w, 16);
  EXPECT_TRUE(isCursor);
  EXPECT_EQ(hot.x, 4);
  EXPECT_EQ(hot.y, 6);
  // The refused call must leave the cursor alive, or DestroyCursor on the next line would fail.
  EXPECT_FALSE(DestroyIcon(static_cast<HICON>(hc))) << "a cursor is not an icon";
  EXPECT_TRUE(DestroyCursor(static_cast<HCURSOR>(hc)));
  EXPECT_FALSE(PlatformGetIconInfo(static_cast<HICON>(hc), &w, &h, &isCursor, &hot));
  Bytes mnu = menuBar();
  EXPECT_EQ(call(3, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(mnu.data()), static_cast<FLTARG>(mnu.size()), &err), 0u);
  // Unserved and not bad data shows that the menu bar passed the check and was turned down for its
  // kind.
  EXPECT_EQ(err, FLTERR_UNSERVED);
}

TEST_F(FilterProcTest, BuiltInMenuBarsAreListFormat) {
  WORD err = 0;
  for (WORD n : {800, 801, 802, 803}) {
    auto h = static_cast<HGLOBAL>(call(3, FLTMSG_BUILTIN, n, 0, &err));
    ASSERT_NE(h, 0) << n;
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    std::string why;
    // The answer must already be in stored form, so it goes through the same check as imported
    // data.
    EXPECT_TRUE(ql::flt::checkStored(3, p, GlobalSize(h), why)) << n << why;
    EXPECT_EQ(ql::load16(p + 8), 1);
    GlobalUnlock(h);
    GlobalFree(h);
  }
  // No menu bar has this number; the test asks only for some error, not a particular one.
  EXPECT_EQ(call(3, FLTMSG_BUILTIN, 799, 0, &err), 0u);
  EXPECT_NE(err, 0);
}

TEST_F(FilterProcTest, BuiltInIconsAreIconFiles) {
  WORD err = 0;
  for (WORD n : {100, 101}) {
    auto h = static_cast<HGLOBAL>(call(2, FLTMSG_BUILTIN, n, 0, &err));
    ASSERT_NE(h, 0) << n << " error " << err;
    auto* p = static_cast<const uint8_t*>(GlobalLock(h));
    EXPECT_EQ(ql::flt::describeStored(2, p, GlobalSize(h)), "1 image: 32x32 4 bpp");
    // The block stays locked during this call because the request carries its address. That the
    // call succeeds shows the assembled directory's offsets lead to a readable image.
    DWORD icon = call(2, FLTMSG_MAKEGDI, reinterpret_cast<FLTARG>(p), static_cast<FLTARG>(GlobalSize(h)), &err);
    EXPECT_NE(icon, 0u);
    EXPECT_TRUE(DestroyIcon(static_cast<HICON>(icon)));
    GlobalUnlock(h);
    GlobalFree(h);
  }
  EXPECT_EQ(call(2, FLTMSG_BUILTIN, 102, 0, &err), 0u);
  // A missing icon group is reported as bad data, not as an unserved request.
  EXPECT_EQ(err, FLTERR_BADDATA);
}

}  // namespace
