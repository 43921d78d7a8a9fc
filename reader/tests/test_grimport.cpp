// Graphic import: the filter list from the built-in entries and the
// profile (a value that begins with a comma, the limit of entries), the
// kind of a file, a placeable metafile read (box and units kept) and drawn
// scaled into a window, files that hold no picture refused, and a library
// that is no filter refused by name.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include <cstring>

#include "reader/grimport.h"
#include "reader/libtext.h"
#include "reader/tests/reader_fixture.h"
#include "reader/tests/picture_files.h"
#include "render/gobject.h"
#include "render/select.h"
#include "render/shapes.h"
#include "store/members.h"
#include "store/resmgr.h"

namespace {

namespace rd = ql::reader;

// Builds the input files in the test's own folder. The importer holds the last picture it read,
// and the name for its last error, outside any object, so the tests read both back through
// rd::importedMetafile, rd::importedBitmap and GRIMPORTERRORNAME.
class GrImportTest : public readertest::ReaderTest {
 protected:
  void TearDown() override {
    // A picture still held would otherwise be carried into the next test.
    GRIMPORTFREE();
    ReaderTest::TearDown();
  }
  void writeOrva(const std::string& text) {
    // Binary mode keeps the profile's \r\n line ends as they are given.
    std::ofstream(path("config/quillon/ORVA.INI"), std::ios::binary) << text;
  }
  // A metafile that fills (0,0)-(100,100) with red, as its bytes.
  static std::string redSquareMetafile() {
    // A null name records the metafile in memory.
    HDC mdc = CreateMetaFile(nullptr);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    HGDIOBJ old = SelectObject(mdc, red);
    SelectObject(mdc, GetStockObject(NULL_PEN));
    // With the null pen GDI leaves out the last row and column, so 101 is needed to fill up to
    // 100.
    Rectangle(mdc, 0, 0, 101, 101);
    // The red brush must be out of the DC before it is deleted.
    SelectObject(mdc, old);
    DeleteObject(red);
    // GetMetaFileBits turns the metafile into a global memory block, so freeing that block is the
    // only release left to do.
    HGLOBAL bits = GetMetaFileBits(CloseMetaFile(mdc));
    std::string out(static_cast<const char*>(GlobalLock(bits)), GlobalSize(bits));
    GlobalUnlock(bits);
    GlobalFree(bits);
    return out;
  }
  // Puts the 22-byte placeable header before the metafile, low byte first: the key at 0, the box
  // at 6 to 13, the units per inch at 14. The checksum at 20 stays zero, which is not the true sum
  // for these values, so the good files here also show that the import does not insist on it.
  // Another key makes a file that must be refused.
  static std::string placeable(const std::string& metafile, DWORD key = 0x9AC6CDD7u) {
    std::string h(22, '\0');
    auto put16 = [&](size_t at, unsigned v) {
      h[at] = static_cast<char>(v & 0xFF);
      h[at + 1] = static_cast<char>((v >> 8) & 0xFF);
    };
    put16(0, key & 0xFFFF);
    put16(2, key >> 16);
    put16(6, 0);
    put16(8, 0);
    put16(10, 100);
    put16(12, 100);
    put16(14, 1440);
    return h + metafile;
  }
  // The temporary stream closes at the end of its statement, so the file is complete when the path
  // is returned and the call can stand inside an import call.
  std::string write(const std::string& name, const std::string& bytes) {
    std::ofstream(path(name), std::ios::binary) << bytes;
    return path(name);
  }
};

TEST_F(GrImportTest, TheFilterListHasTheBuiltInReadersThenTheProfilesFilters) {
  // Three built-in entries, TIFF and Odd make five, so of the 120 generated filters only F0 to F94
  // fit under the limit of 100.
  std::string profile = "[Graphic Import Filters]\r\nTIFF (*.tif)=tiffflt,tif\r\nOdd=,pcx\r\n";
  for (int i = 0; i < 120; ++i) {
    const std::string n = std::to_string(i);
    profile.append("F").append(n).append("=lib").append(n).append(",x\r\n");
  }
  writeOrva(profile);
  const std::vector<rd::ImportFilter> f = rd::importFilters();
  ASSERT_EQ(f.size(), 100u) << "the entries past 100 are not read";
  EXPECT_EQ(f[0].pattern, "*.bmp");
  EXPECT_EQ(f[1].pattern, "*.dib");
  EXPECT_EQ(f[2].pattern, "*.wmf");
  EXPECT_TRUE(f[0].library.empty());
  EXPECT_EQ(f[3].description, "TIFF (*.tif)");
  EXPECT_EQ(f[3].library, "tiffflt");
  EXPECT_EQ(f[3].pattern, "*.tif");
  EXPECT_EQ(f[4].library, "") << "a value that begins with a comma names no library";
  EXPECT_EQ(f[4].pattern, "*.pcx") << "and still lists its extension";
  // An overlong library name is cut to the limit, not refused.
  EXPECT_EQ(rd::filterFromProfile("d", std::string(200, 'L') + ",ext").library.size(), rd::kMaxFilterLibrary);

  HGLOBAL d = 0, p = 0, l = 0;
  WORD count = 0;
  // The three blocks run in parallel, one entry per filter, and belong to the caller, who frees
  // them below.
  ASSERT_EQ(GRIMPORTLISTFILTERS(&d, &p, &l, &count), 0);
  EXPECT_EQ(count, 100);
  char pattern[8] = "x";
  // 2 is a bitmap, 3 a metafile and 1 anything else, whether or not a filter takes it. Case is
  // ignored, and the pattern comes back as the list spells it.
  EXPECT_EQ(GRIMPORTKIND("c:\\pics\\A.BMP", pattern, p, count), 2);
  EXPECT_STREQ(pattern, "*.bmp");
  EXPECT_EQ(GRIMPORTKIND("scan.Wmf", pattern, p, count), 3);
  EXPECT_EQ(GRIMPORTKIND("photo.tif", pattern, p, count), 1);
  EXPECT_STREQ(pattern, "*.tif");
  // The dot belongs to the folder name, so it starts no extension. The pattern left by the call
  // before must be emptied.
  EXPECT_EQ(GRIMPORTKIND("dir.v2\\noext", pattern, p, count), 1);
  EXPECT_STREQ(pattern, "") << "no extension, no pattern";

  // A library that does not load, and an entry without a library, are no filters.
  HINSTANCE lib = 0;
  FARPROC entries[3] = {};
  // Index 3 is the TIFF entry, after the three built-in ones, and index 4 is Odd, which names no
  // library.
  EXPECT_EQ(GRIMPORTLOADFILTER(l, 3, &lib, entries), rd::ERR_GRBADFILTER);
  EXPECT_STREQ(GRIMPORTERRORNAME(), "tiffflt");
  EXPECT_EQ(lib, 0);
  EXPECT_EQ(GRIMPORTLOADFILTER(l, 4, &lib, entries), rd::ERR_GRBADFILTER);
  for (HGLOBAL h : {d, p, l}) GlobalFree(h);
}

TEST_F(GrImportTest, APlaceableMetafileIsReadAndDrawnScaledIntoAWindow) {
  ASSERT_EQ(GRIMPORTREADMETAFILE(write("sq.wmf", placeable(redSquareMetafile())).c_str()), 0);
  const rd::ImportedMetafile& m = rd::importedMetafile();
  EXPECT_EQ(m.right, 100);
  EXPECT_EQ(m.bottom, 100);
  EXPECT_EQ(m.unitsPerInch, 1440);
  ASSERT_NE(m.bits, 0);

  // The drawing starts 2 pixels in and measures 53 - 3 = 50, so it covers client pixels 2 to 51:
  // 26 and 48 are red, 52 is still white. Unscaled, the picture would be about 7 pixels wide and
  // miss the middle.
  HWND w = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 100, 53, 53, 0, 0, 0, nullptr);
  HDC dc = GetDC(w);
  RECT r{0, 0, 53, 53};
  FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  GRIMPORTDRAWPREVIEW(dc, w);
  GRIMPORTDRAWPREVIEW(dc, w);  // the picture held is played again, not used up
  ReleaseDC(w, dc);
  // The pixel is read from the screen, hence the window's origin of 100. Its value has red in the
  // high byte, the reverse of a COLORREF, and the mask drops the top byte.
  EXPECT_EQ(PlatformScreenPixel(100 + 26, 100 + 26) & 0xFFFFFF, 0xFF0000u) << "the middle is the picture's";
  EXPECT_EQ(PlatformScreenPixel(100 + 48, 100 + 48) & 0xFFFFFF, 0xFF0000u) << "scaled to the client, less 3";
  EXPECT_EQ(PlatformScreenPixel(100 + 52, 100 + 52) & 0xFFFFFF, 0xFFFFFFu) << "the 2-pixel margin stays";
  DestroyWindow(w);
  GRIMPORTFREE();
  EXPECT_EQ(rd::importedMetafile().bits, 0);
}

TEST_F(GrImportTest, FilesThatHoldNoPictureAreRefused) {
  const std::string good = redSquareMetafile();
  struct Case {
    const char* what;
    std::string bytes;
    WORD error;
  };
  // The damage moves deeper from case to case: a wrong key, 10 of the 22 header bytes, no metafile
  // after the header, 40 bytes that are no metafile, and a real one that stops halfway.
  const Case cases[] = {
      {"no placeable key", placeable(good, 0x12345678u), rd::ERR_GRNOPICTURE},
      {"a header cut short", placeable(good).substr(0, 10), rd::ERR_GRNOPICTURE},
      {"the header alone", placeable(""), rd::ERR_GRNOPICTURE},
      {"a damaged metafile", placeable(std::string(40, '\x7F')), rd::ERR_GRNOPICTURE},
      {"a metafile cut short", placeable(good.substr(0, good.size() / 2)), rd::ERR_GRNOPICTURE},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(GRIMPORTREADMETAFILE(write("bad.wmf", c.bytes).c_str()), c.error) << c.what;
    // A refused file must leave nothing held that a later draw could play.
    EXPECT_EQ(rd::importedMetafile().bits, 0) << c.what;
    EXPECT_EQ(std::string(GRIMPORTERRORNAME()), path("bad.wmf")) << c.what;
  }
  // A missing file, a folder and a null name share one error, distinct from a file that opens but
  // holds no picture.
  EXPECT_EQ(GRIMPORTREADMETAFILE(path("none.wmf").c_str()), rd::ERR_GRNOTFOUND);
  EXPECT_EQ(GRIMPORTREADMETAFILE(path("").c_str()), rd::ERR_GRNOTFOUND) << "a folder";
  EXPECT_EQ(GRIMPORTREADMETAFILE(nullptr), rd::ERR_GRNOTFOUND);
}

// The test filter's own format: "QLPIC", width, height, colour.
std::string testPicture(WORD w, WORD h, DWORD colour) {
  // Thirteen bytes in all, low byte first: the width 1440 (0x05A0) is stored as A0 05. The colour
  // is a COLORREF, so its red byte comes first.
  std::string f = "QLPIC";
  for (WORD v : {w, h}) f.push_back(static_cast<char>(v & 0xFF)), f.push_back(static_cast<char>(v >> 8));
  for (int i = 0; i < 4; ++i) f.push_back(static_cast<char>((colour >> (8 * i)) & 0xFF));
  return f;
}

using readertest::bmpFile;

// The second entry has an extension but no library, for the case where a filter is found and
// cannot be loaded.
constexpr char kTestFilter[] = "[Graphic Import Filters]\r\nTest pictures (*.qpc)=qltestgrflt,qpc\r\nNone=,zzz\r\n";

TEST_F(GrImportTest, AFilterReadsItsFormatAndItsFailuresAreNamed) {
  writeOrva(kTestFilter);
  HGLOBAL d = 0, p = 0, l = 0;
  WORD count = 0;
  ASSERT_EQ(GRIMPORTLISTFILTERS(&d, &p, &l, &count), 0);
  GRPICTINFO pic{};
  // The extension is given in capitals while the profile has "qpc", so the match ignores case.
  ASSERT_EQ(GRIMPORTBYFILTER("QPC", write("a.qpc", testPicture(1440, 720, RGB(255, 0, 0))).c_str(), count, p, l, &pic), 0);
  ASSERT_NE(pic.hmf, 0);
  EXPECT_EQ(pic.bbox.right, 1440);
  EXPECT_EQ(pic.bbox.bottom, 720);
  EXPECT_EQ(pic.inch, 1440);
  // The metafile a filter returns belongs to the caller.
  DeleteMetaFile(pic.hmf);
  // The first bytes of a .qpc file choose how the test filter fails. Its own 122 and 123 come
  // through unchanged at this level. The error names the file, except in the last case, where the
  // fault is the entry's and its library name is empty.
  struct Case {
    const char* what;
    const char* ext;
    std::string file;
    WORD error;
    std::string named;
  } cases[] = {
      {"the filter's own failure", "qpc", write("f.qpc", "FAIL"), rd::ERR_GRNOFILTERFIT, path("f.qpc")},
      {"no room to store it", "qpc", write("s.qpc", "FULL"), 122, path("s.qpc")},
      {"too large", "qpc", write("t.qpc", "HUGE"), 123, path("t.qpc")},
      {"success with no metafile", "qpc", write("n.qpc", "NOMF"), rd::ERR_GRNOPICTURE, path("n.qpc")},
      {"no picture of its format", "qpc", write("g.qpc", "GIF89a"), rd::ERR_GRNOPICTURE, path("g.qpc")},
      {"no such file", "qpc", path("none.qpc"), rd::ERR_GRNOTFOUND, path("none.qpc")},
      {"no filter takes the extension", "tga", write("a.tga", "x"), rd::ERR_GRNOFILTER, path("a.tga")},
      {"an entry without a library", "zzz", write("a.zzz", "x"), rd::ERR_GRBADFILTER, ""},
  };
  for (const Case& c : cases) {
    // Cleared each time, so that the handle deleted above, or one from an earlier case, cannot be
    // taken for a result.
    pic = GRPICTINFO{};
    EXPECT_EQ(GRIMPORTBYFILTER(c.ext, c.file.c_str(), count, p, l, &pic), c.error) << c.what;
    EXPECT_EQ(pic.hmf, 0) << c.what;
    EXPECT_EQ(std::string(GRIMPORTERRORNAME()), c.named) << c.what;
  }
  for (HGLOBAL h : {d, p, l}) GlobalFree(h);
}

TEST_F(GrImportTest, ABitmapFileIsReadAndADamagedOneRefused) {
  ASSERT_EQ(GRIMPORTREADBITMAP(write("a.bmp", bmpFile()).c_str()), 0);
  ASSERT_NE(rd::importedBitmap(), 0);
  // What is held is the DIB without the 14-byte BITMAPFILEHEADER.
  EXPECT_EQ(GlobalSize(rd::importedBitmap()), bmpFile().size() - 14) << "the file header goes";
  std::string cut = bmpFile();
  // The sample must stay longer than 60 bytes, since resize would pad a shorter one instead of
  // cutting it.
  cut.resize(60);
  EXPECT_EQ(GRIMPORTREADBITMAP(write("cut.bmp", cut).c_str()), rd::ERR_GRREAD);
  // The good bitmap read first is dropped even though the new read fails.
  EXPECT_EQ(rd::importedBitmap(), 0) << "what was held went";
  EXPECT_EQ(GRIMPORTREADBITMAP(path("none.bmp").c_str()), rd::ERR_GRNOTFOUND);
  EXPECT_EQ(std::string(GRIMPORTERRORNAME()), path("none.bmp"));
}

// The import command makes a picture object of the page, selected, drawn
// from its new bitmap resource; a filter's picture the same way, from a
// script.
TEST_F(GrImportTest, ImportedPicturesArePlacedOnThePageAndDrawn) {
  // The importgraphic command near the end needs the .qpc entry.
  writeOrva(kTestFilter);
  // The page hears the new picture's Make (no handler of its own takes it).
  ASSERT_TRUE(start(makeBook("pics.qln", 1, {{1, "to handle make\n  set syserror to syserror & \"m\"\nend\n"}})));
  pump();
  const WORD instance = static_cast<WORD>(main()->hClient);
  // Emptied after the book has opened, so the single "m" read below comes from this import alone.
  XDLLEXECUTE(0, "set syserror to empty");
  EXPECT_EQ(GRIMPORTFILE(main(), write("a.bmp", bmpFile()).c_str()), 0);
  // The new object is painted while messages are pumped; pixels read before that would show the
  // old page.
  pump();
  const std::vector<WORD> sel = ql::render::selectionOf(instance);
  ASSERT_EQ(sel.size(), 1u);
  void* layer = THREADCURRENTLAYER(instance);
  // The selection holds offsets into the layer's segment, so the segment base is added to reach
  // the object.
  ql::render::GraphicObjectView v = ql::render::GraphicObjectView::of(ql::store::segmentBase(layer) + sel[0]);
  EXPECT_EQ(v.type(), 25);
  WORD kind = 0, number = 0;
  BYTE form = 9;
  EXPECT_TRUE(PICTUREGETRESOURCE(v.data(), &kind, &number, &form));
  EXPECT_EQ(kind, RES_BITMAP);
  EXPECT_EQ(form, ql::render::picpart::kDib);
  EXPECT_EQ(clientPixel(0, 0), 0xFF0000u) << "the bitmap's top left, at its own size";
  EXPECT_EQ(clientPixel(1, 1), 0x000000u);
  EXPECT_EQ(clientPixel(3, 3), 0xFFFFFFu) << "nothing past its size";
  EXPECT_EQ(rd::importedBitmap(), 0) << "the state is freed";
  EXPECT_EQ(ql::reader::evaluateText("syserror", 100).value_or("<fails>"), "m") << "the picture heard Make";

  // A placeable metafile: its box of 100 units at 1440 an inch is 7 pixels.
  EXPECT_EQ(GRIMPORTFILE(main(), write("c.wmf", placeable(redSquareMetafile())).c_str()), 0);
  pump();
  // This pixel was white after the bitmap import, so red here can only come from the metafile.
  EXPECT_EQ(clientPixel(3, 3), 0xFF0000u) << "the metafile's red square, over the bitmap";
  EXPECT_EQ(clientPixel(9, 9), 0xFFFFFFu);

  // Through a filter, from a script: 1440 x 720 units of 1440 an inch.
  const std::string qpc = write("b.qpc", testPicture(1440, 720, RGB(0, 0, 255)));
  XDLLEXECUTE(0, ("importgraphic \"" + qpc + "\"").c_str());
  pump();
  // XDLLEXECUTE's result is not looked at; an error in the script would show in the shell's
  // context.
  EXPECT_EQ(ql::reader::shell().ctx.err.wCode, 0) << GRIMPORTERRORNAME();
  EXPECT_EQ(ql::render::selectionOf(instance).size(), 1u);
  // One selected object, and not the earlier one: an import replaces the selection and does not
  // add to it.
  EXPECT_NE(ql::render::selectionOf(instance), sel) << "a second picture";
  // 1440 x 720 units are 96 x 48 pixels, so (60, 30) lies inside the picture and x = 110 beyond
  // its right edge.
  EXPECT_EQ(clientPixel(60, 30), 0x0000FFu);
  EXPECT_EQ(clientPixel(110, 30), 0xFFFFFFu) << "an inch wide at 96 pixels an inch";
  EXPECT_EQ(countLog("messagebox"), 0);
}

// GRIMPORTFILE hands back a code, and GRIMPORTREPORT turns that code into the context's error, so
// each check here needs both calls.
TEST_F(GrImportTest, AFailedImportIsRaisedNamingItsFile) {
  ASSERT_TRUE(start(makeBook("pics.qln", 1)));
  pump();
  PLCONTEXT& ctx = ql::reader::shell().ctx;
  const WORD e = GRIMPORTFILE(main(), path("none.wmf").c_str());
  EXPECT_EQ(e, rd::ERR_GRNOTFOUND);
  GRIMPORTREPORT(&ctx, e);
  EXPECT_EQ(ctx.err.wClass, 4);
  EXPECT_EQ(ctx.err.wCode, rd::ERR_GRNOTFOUND);
  // Without the reset, the error just raised would still stand when the next one is checked.
  PLERRRESET();
  // A filter's own 122 and 123 reach the user as their texts.
  writeOrva(kTestFilter);
  for (auto [text, code] : {std::pair{"FULL", rd::ERR_GRSTORAGEFULL}, std::pair{"HUGE", rd::ERR_GRTOOLARGE}}) {
    GRIMPORTREPORT(&ctx, GRIMPORTFILE(main(), write("x.qpc", text).c_str()));
    EXPECT_EQ(ctx.err.wClass, 4) << text;
    EXPECT_EQ(ctx.err.wCode, code) << text;
    PLERRRESET();
  }
  // No file is needed, as the code is passed straight in. The class can only be 0 because the loop
  // reset the context after its last error.
  GRIMPORTREPORT(&ctx, GRFILTER_DECLINED);
  EXPECT_EQ(ctx.err.wClass, 0) << "a declined picture is no error";
}

}  // namespace
