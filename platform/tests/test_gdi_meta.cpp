// Metafiles: what a metafile DC records plays back to the pixels of drawing
// directly; metafile handles, files, global blocks and enumeration.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "files_fixture.h"
#include "meta_test_util.h"

using namespace metatest;

namespace {

// Size of each canvas in these tests. The scenes use literal coordinates that fit it, and some
// spell out 96 and 80 themselves, so a change here has to be carried into them.
constexpr int kW = 96, kH = 80;

// An 8-bit DIB of 16x8 pixels with a ramp of grey entries, bottom up.
struct Dib8 {
  // A 40-byte header followed by 256 colour entries of four bytes, 1064 bytes in one block, which
  // is the layout a BITMAPINFO pointer expects.
  std::vector<uint8_t> info = std::vector<uint8_t>(40 + 256 * 4, 0);
  std::vector<uint8_t> bits = std::vector<uint8_t>(16 * 8, 0);
  Dib8() {
    uint8_t* p = info.data();
    ql::store32(p, 40);
    ql::store32(p + 4, 16);
    ql::store32(p + 8, 8);
    ql::store16(p + 12, 1);
    ql::store16(p + 14, 8);
    for (int i = 0; i < 256; ++i) {
      // Entries are stored blue, green, red, and the red product wraps at 256: entry 40 holds blue
      // 40, green 215 and red 24.
      p[40 + 4 * i] = uint8_t(i);
      p[40 + 4 * i + 1] = uint8_t(255 - i);
      p[40 + 4 * i + 2] = uint8_t(i * 7);
    }
    // The largest index is 127 * 2 = 254, so no value wraps. Rows of 16 bytes are already a
    // multiple of four and need no padding.
    for (int i = 0; i < 16 * 8; ++i) bits[size_t(i)] = uint8_t(i * 2);
  }
  // The pointer refers to the info vector, so it is valid only while this object lives.
  const BITMAPINFO* bi() const { return reinterpret_cast<const BITMAPINFO*>(info.data()); }
};

// One drawing function serves both the direct canvas and the recording, so the two can be
// compared. The records list is checked for presence only, not for order, count or completeness.
struct Scene {
  const char* name;
  Draw draw;
  std::vector<uint16_t> records;  // functions the recording must hold
};

// Covers the outline and filled figures. Created pens and brushes are replaced in the DC before
// they are deleted, which the DC requires of a selected object.
void shapes(HDC dc) {
  HPEN thick = CreatePen(PS_SOLID, 3, RGB(200, 0, 0));
  HPEN dash = CreatePen(PS_DASH, 1, RGB(0, 0, 160));
  HBRUSH hatch = CreateHatchBrush(HS_DIAGCROSS, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(dc, thick);
  HGDIOBJ oldBrush = SelectObject(dc, hatch);
  Rectangle(dc, 4, 4, 30, 24);
  Ellipse(dc, 34, 4, 60, 30);
  RoundRect(dc, 64, 4, 92, 26, 10, 8);
  SelectObject(dc, dash);
  // Opaque mode fills the gaps of the dashed pen with the yellow background, so a lost mode or
  // colour record would change pixels.
  SetBkMode(dc, OPAQUE);
  SetBkColor(dc, RGB(255, 255, 0));
  MoveTo(dc, 2, 40);
  LineTo(dc, 90, 46);
  Arc(dc, 4, 30, 30, 56, 30, 30, 4, 56);
  SelectObject(dc, GetStockObject(BLACK_PEN));
  SelectObject(dc, GetStockObject(GRAY_BRUSH));
  Pie(dc, 34, 34, 60, 60, 60, 34, 34, 34);
  Chord(dc, 64, 30, 92, 58, 92, 44, 64, 44);
  POINT star[5] = {{20, 60}, {30, 78}, {6, 66}, {34, 66}, {10, 78}};
  // The star crosses itself and its centre is wound twice: WINDING fills it, while the alternate
  // mode would leave a hole there.
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  POINT zig[4] = {{40, 62}, {50, 76}, {60, 62}, {70, 76}};
  Polyline(dc, zig, 4);
  POINT two[6] = {{72, 60}, {90, 60}, {81, 70}, {72, 72}, {90, 72}, {81, 79}};
  // The counts split the point array in order, three points to each triangle, and must add up to
  // its six points.
  int16_t counts[2] = {3, 3};
  PolyPolygon(dc, two, counts, 2);
  SetPixel(dc, 94, 2, RGB(1, 2, 3));
  SelectObject(dc, oldPen);
  SelectObject(dc, oldBrush);
  DeleteObject(thick);
  DeleteObject(dash);
  DeleteObject(hatch);
}

// Window and viewport scale x by 80/200 and y by 60/100. The first rectangle's corner (110, 110)
// becomes (8 + 10 * 0.4, 4 + 10 * 0.6) = (12, 10), and (250, 180) becomes (68, 52).
void mapping(HDC dc) {
  SetMapMode(dc, MM_ANISOTROPIC);
  SetWindowOrg(dc, 100, 100);
  SetWindowExt(dc, 200, 100);
  SetViewportOrg(dc, 8, 4);
  SetViewportExt(dc, 80, 60);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  SelectObject(dc, red);
  Rectangle(dc, 110, 110, 250, 180);
  // The window origin moves to x = 80 and the viewport origin to y = 10, so the ellipse's corners
  // land at (24, 10) and (88, 64), still on the canvas.
  OffsetWindowOrg(dc, -20, 0);
  OffsetViewportOrg(dc, 0, 6);
  // The red brush is still selected, so the ellipse's interior is combined by XOR: where it covers
  // the red rectangle, red with red gives black. The result therefore depends on the drawing order
  // being kept.
  SetROP2(dc, R2_XORPEN);
  SelectObject(dc, GetStockObject(WHITE_PEN));
  Ellipse(dc, 120, 100, 280, 190);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(red);
}

void text(HDC dc) {
  // A negative height asks for the character height without internal leading, here 14 units.
  HFONT f = CreateFont(-14, 0, 0, 0, FW_BOLD, 1, 1, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
  HGDIOBJ old = SelectObject(dc, f);
  SetTextColor(dc, RGB(0, 0, 200));
  SetBkColor(dc, RGB(255, 230, 200));
  TextOut(dc, 2, 2, "Metafile", 8);
  RECT rc{2, 24, 90, 40};
  // One advance per character: five steps of 12 place the cells from x = 4 to x = 64, whatever the
  // font's own widths are.
  int16_t dx[5] = {12, 12, 12, 12, 12};
  ExtTextOut(dc, 4, 24, ETO_OPAQUE | ETO_CLIPPED, &rc, "wide!", 5, dx);
  // With this alignment the point (94, 60) names the bottom right corner of the string, so the
  // text grows to the left and stays on the canvas.
  SetTextAlign(dc, TA_RIGHT | TA_BOTTOM);
  SetBkMode(dc, TRANSPARENT);
  SetTextCharacterExtra(dc, 2);
  TextOut(dc, 94, 60, "Right", 5);
  // DrawText positions its text assuming left and top alignment, so the defaults go back before it
  // is called.
  SetTextAlign(dc, TA_LEFT | TA_TOP);
  SetTextCharacterExtra(dc, 0);
  RECT box{0, 60, 96, 80};
  DrawText(dc, "centred", -1, &box, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
  SelectObject(dc, old);
  DeleteObject(f);
}

void blits(HDC dc) {
  // A colour bitmap copied and stretched, a monochrome one through the colours.
  HDC mem = CreateCompatibleDC(0);
  HBITMAP colour = CreateBitmap(12, 10, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(mem, colour);
  // A bitmap created without bits has undefined contents, so it is painted white first; otherwise
  // two runs of the scene could differ.
  PatBlt(mem, 0, 0, 12, 10, WHITENESS);
  SelectObject(mem, GetStockObject(BLACK_BRUSH));
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255));
  SelectObject(mem, blue);
  Ellipse(mem, 0, 0, 12, 10);
  // Drawing into the memory DC is not recorded, since only dc may be a metafile. The blit record
  // has to carry the bitmap's pixels itself, as the DIB records listed for this scene show.
  BitBlt(dc, 2, 2, 12, 10, mem, 0, 0, SRCCOPY);
  StretchBlt(dc, 20, 2, 30, 20, mem, 2, 1, 8, 8, SRCCOPY);
  StretchBlt(dc, 80, 2, -12, 10, mem, 0, 0, 12, 10, SRCCOPY);  // mirrored
  SelectObject(mem, old);
  // Monochrome rows are padded to 16 bits, so the second byte of each pair is filler. 0xF0 sets
  // the four left pixels of a row.
  uint8_t rows[16] = {0xF0, 0, 0xF0, 0, 0x0F, 0, 0x0F, 0, 0xAA, 0, 0x55, 0, 0xFF, 0, 0x00, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  SelectObject(mem, mono);
  // In a monochrome to colour blit, clear bits take the text colour and set bits the background
  // colour: a 0xF0 row gives four green pixels, then four red.
  SetTextColor(dc, RGB(255, 0, 0));
  SetBkColor(dc, RGB(0, 255, 0));
  BitBlt(dc, 2, 30, 8, 8, mem, 0, 0, SRCCOPY);
  HBRUSH hatch = CreateHatchBrush(HS_CROSS, RGB(0, 0, 0));
  SelectObject(dc, hatch);
  // MERGECOPY combines the source with the selected brush by AND, so the hatch must be selected in
  // dc before this call.
  StretchBlt(dc, 14, 30, 16, 16, mem, 0, 0, 8, 8, MERGECOPY);
  PatBlt(dc, 40, 30, 20, 20, PATINVERT);
  PatBlt(dc, 50, 40, 20, 20, DSTINVERT);
  SelectObject(mem, old);
  Dib8 dib;
  StretchDIBits(dc, 2, 50, 32, 24, 0, 0, 16, 8, dib.bits.data(), dib.bi(), DIB_RGB_COLORS, SRCCOPY);
  SetDIBitsToDevice(dc, 60, 60, 16, 8, 0, 0, 0, 8, dib.bits.data(), dib.bi(), DIB_RGB_COLORS);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  // The memory DC goes first, its original bitmap already back in place, so none of the objects
  // deleted below is still selected.
  DeleteDC(mem);
  DeleteObject(colour);
  DeleteObject(mono);
  DeleteObject(blue);
  DeleteObject(hatch);
}

void clipping(HDC dc) {
  // The saved level holds both the clip region and the brush, so the RestoreDC below undoes the
  // two clip calls and the brush selection together.
  SaveDC(dc);
  IntersectClipRect(dc, 10, 10, 80, 70);
  ExcludeClipRect(dc, 30, 30, 50, 50);
  SelectObject(dc, GetStockObject(BLACK_BRUSH));
  Rectangle(dc, 0, 0, 96, 80);
  RestoreDC(dc, -1);
  HRGN ell = CreateEllipticRgn(50, 5, 94, 45);
  // Selecting a clip region copies it, which is why ell can still be used for InvertRgn and
  // deleted by the scene.
  SelectClipRgn(dc, ell);
  HBRUSH green = CreateSolidBrush(RGB(0, 160, 0));
  RECT all{0, 0, 96, 80};
  FillRect(dc, &all, green);
  // A null region removes clipping; without this the region fills below would be cut to the
  // ellipse.
  SelectClipRgn(dc, 0);
  HRGN a = CreateRectRgn(4, 50, 40, 76);
  HRGN b = CreateEllipticRgn(20, 40, 60, 78);
  // The destination is also the first source, which CombineRgn allows. Afterwards a holds the
  // points that lie in exactly one of the two shapes.
  CombineRgn(a, a, b, RGN_XOR);
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  FillRgn(dc, a, red);
  FrameRgn(dc, b, green, 2, 1);
  InvertRgn(dc, ell);
  SelectObject(dc, red);
  HRGN small = CreateRectRgn(70, 60, 90, 76);
  PaintRgn(dc, small);
  SelectObject(dc, GetStockObject(WHITE_BRUSH));
  DeleteObject(ell);
  DeleteObject(a);
  DeleteObject(b);
  DeleteObject(small);
  DeleteObject(green);
  DeleteObject(red);
}

void patterns(HDC dc) {
  uint8_t rows[16] = {0x81, 0, 0x42, 0, 0x24, 0, 0x18, 0, 0x18, 0, 0x24, 0, 0x42, 0, 0x81, 0};
  HBITMAP mono = CreateBitmap(8, 8, 1, 1, rows);
  HBRUSH monoBrush = CreatePatternBrush(mono);
  HBITMAP colour = CreateBitmap(8, 8, 1, 24, nullptr);
  HDC mem = CreateCompatibleDC(0);
  HGDIOBJ old = SelectObject(mem, colour);
  PatBlt(mem, 0, 0, 8, 8, BLACKNESS);
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  // Two yellow squares on the diagonal of a black 8x8 bitmap make a checkerboard when the brush
  // repeats it.
  RECT q{0, 0, 4, 4}, q2{4, 4, 8, 8};
  FillRect(mem, &q, yellow);
  FillRect(mem, &q2, yellow);
  SelectObject(mem, old);
  DeleteDC(mem);
  HBRUSH colourBrush = CreatePatternBrush(colour);
  // The monochrome brush has no colours of its own and takes the DC's text and background colours
  // when it paints, so these come before the fills.
  SetTextColor(dc, RGB(0, 0, 255));
  SetBkColor(dc, RGB(255, 200, 200));
  RECT r1{2, 2, 46, 40}, r2{50, 2, 94, 40};
  FillRect(dc, &r1, monoBrush);
  FillRect(dc, &r2, colourBrush);
  RECT r3{4, 44, 40, 76};
  FrameRect(dc, &r3, colourBrush);
  RECT r4{44, 44, 70, 70};
  InvertRect(dc, &r4);
  RECT r5{60, 50, 92, 78};
  DrawFocusRect(dc, &r5);
  DeleteObject(monoBrush);
  DeleteObject(colourBrush);
  DeleteObject(mono);
  DeleteObject(colour);
  DeleteObject(yellow);
}

void palettes(HDC dc) {
  // A LOGPALETTE built by hand: version, entry count, then four bytes per entry as red, green,
  // blue and flags. The alignment suits the cast to the structure below.
  alignas(4) uint8_t buf[4 + 3 * 4] = {};
  ql::store16(buf, 0x300);
  ql::store16(buf + 2, 3);
  const uint8_t entries[12] = {10, 20, 30, 0, 200, 100, 50, 0, 0, 128, 255, 0};
  std::memcpy(buf + 4, entries, 12);
  HPALETTE pal = CreatePalette(reinterpret_cast<const LOGPALETTE*>(buf));
  HPALETTE old = SelectPalette(dc, pal, FALSE);
  RealizePalette(dc);
  // The index is resolved through the selected palette when the brush paints: entry 1 gives
  // RGB(200, 100, 50), a value a later test looks for.
  HBRUSH b1 = CreateSolidBrush(PALETTEINDEX(1));
  HBRUSH b2 = CreateSolidBrush(PALETTEINDEX(2));
  RECT r1{4, 4, 40, 40}, r2{44, 4, 90, 40};
  FillRect(dc, &r1, b1);
  FillRect(dc, &r2, b2);
  // The old palette returns before pal is deleted. This makes a second selection record, which the
  // enumeration test counts.
  SelectPalette(dc, old, FALSE);
  DeleteObject(pal);
  DeleteObject(b1);
  DeleteObject(b2);
}

// Slots freed by a deletion are taken again by the next object.
void reuse(HDC dc) {
  for (int i = 0; i < 6; ++i) {
    // Width and colour change on each pass, so playing a line with a stale pen shows up: pass 0 is
    // 1 wide and blue, pass 5 is 3 wide with RGB(200, 0, 55).
    HPEN p = CreatePen(PS_SOLID, 1 + i % 3, RGB(40 * i, 0, 255 - 40 * i));
    HGDIOBJ old = SelectObject(dc, p);
    MoveTo(dc, 4, 4 + 12 * i);
    LineTo(dc, 90, 10 + 12 * i);
    SelectObject(dc, old);
    DeleteObject(p);
  }
}

const std::vector<Scene>& scenes() {
  // Built once on the first call and shared by the tests that loop over the scenes.
  static const std::vector<Scene> all = {
      {"shapes", shapes, {META_CREATEPENINDIRECT, META_CREATEBRUSHINDIRECT, META_SELECTOBJECT, META_RECTANGLE,
                          META_ELLIPSE, META_ROUNDRECT, META_ARC, META_PIE, META_CHORD, META_POLYGON, META_POLYLINE,
                          META_POLYPOLYGON, META_MOVETO, META_LINETO, META_SETPIXEL, META_SETPOLYFILLMODE,
                          META_SETBKMODE, META_SETBKCOLOR, META_DELETEOBJECT}},
      {"mapping", mapping, {META_SETMAPMODE, META_SETWINDOWORG, META_SETWINDOWEXT, META_SETVIEWPORTORG,
                            META_SETVIEWPORTEXT, META_OFFSETWINDOWORG, META_OFFSETVIEWPORTORG, META_SETROP2}},
      {"text", text, {META_CREATEFONTINDIRECT, META_TEXTOUT, META_EXTTEXTOUT, META_SETTEXTCOLOR, META_SETTEXTALIGN,
                      META_SETTEXTCHAREXTRA}},
      {"blits", blits, {META_DIBBITBLT, META_DIBSTRETCHBLT, META_PATBLT, META_STRETCHDIB, META_SETDIBTODEV}},
      {"clipping", clipping, {META_SAVEDC, META_RESTOREDC, META_INTERSECTCLIPRECT, META_EXCLUDECLIPRECT,
                              META_CREATEREGION, META_SELECTCLIPREGION, META_FILLREGION, META_FRAMEREGION,
                              META_INVERTREGION, META_PAINTREGION}},
      {"patterns", patterns, {META_DIBCREATEPATTERNBRUSH, META_PATBLT}},
      {"palettes", palettes, {META_CREATEPALETTE, META_SELECTPALETTE, META_REALIZEPALETTE}},
      {"reuse", reuse, {META_CREATEPENINDIRECT, META_DELETEOBJECT}},
  };
  return all;
}

// Draws each scene directly and through a recording, and asks for identical pixels. The check on
// changed pixels keeps two blank canvases from passing as equal.
TEST(MetaFile, RecordedDrawingPlaysBackToTheSamePixels) {
  for (const Scene& sc : scenes()) {
    SCOPED_TRACE(sc.name);
    Canvas direct(kW, kH), played(kW, kH);
    sc.draw(direct.dc);
    ASSERT_GT(direct.changed(), 20u) << "the scene draws something";
    HMETAFILE mf = record(sc.draw);
    ASSERT_NE(mf, 0);
    ASSERT_TRUE(PlayMetaFile(played.dc, mf));
    EXPECT_EQ(differences(direct.surf, played.surf), 0u);
    std::vector<uint8_t> bytes = bytesOf(mf);
    auto rs = records(bytes);
    for (uint16_t fn : sc.records) EXPECT_NE(findRecord(rs, fn), nullptr) << "record " << std::hex << fn;
  }
}

// The second recording is made by playing the first into a metafile DC, so playback itself must
// produce records that draw the same picture.
TEST(MetaFile, PlayingIntoAMetaFileRecordsTheSameDrawing) {
  for (const Scene& sc : scenes()) {
    SCOPED_TRACE(sc.name);
    HMETAFILE first = record(sc.draw);
    HMETAFILE second = record([&](HDC m) { PlayMetaFile(m, first); });
    Canvas a(kW, kH), b(kW, kH);
    ASSERT_TRUE(PlayMetaFile(a.dc, first));
    ASSERT_TRUE(PlayMetaFile(b.dc, second));
    EXPECT_GT(a.changed(), 0u);
    EXPECT_EQ(differences(a.surf, b.surf), 0u);
    DeleteMetaFile(first);
    DeleteMetaFile(second);
  }
}

TEST(MetaFile, HeaderCountsWordsObjectsAndTheLargestRecord) {
  HMETAFILE mf = record(reuse);
  std::vector<uint8_t> b = bytesOf(mf);
  ASSERT_GE(b.size(), 18u);
  EXPECT_EQ(ql::load16(b.data()), MEMORYMETAFILE);
  // The header size is counted in 16-bit words, 9 for 18 bytes. The file size and largest record
  // are word counts too, hence the doubling below.
  EXPECT_EQ(ql::load16(b.data() + 2), 9);
  EXPECT_EQ(ql::load16(b.data() + 4), 0x0300);
  EXPECT_EQ(size_t(ql::load32(b.data() + 6)) * 2, b.size());
  // The stock pen put back after each line, and one pen at a time whose slot
  // is reused after every deletion.
  EXPECT_EQ(ql::load16(b.data() + 10), 2);
  auto rs = records(b);
  uint32_t largest = 0;
  for (const auto& r : rs) largest = std::max(largest, r.words);
  EXPECT_EQ(ql::load32(b.data() + 12), largest);
  EXPECT_EQ(rs.back().function, META_EOF);
  // A record starts with a four-byte size and a two-byte function. The end record has no
  // parameters and is just those three words.
  EXPECT_EQ(rs.back().words, 3u);
  int deletions = 0;
  for (const auto& r : rs) {
    if (r.function == META_DELETEOBJECT) {
      // The first parameter follows the six-byte record head and is the slot number. Each new pen
      // takes slot 0 again because the previous one was deleted, while the stock pen keeps slot 1.
      EXPECT_EQ(ql::load16(b.data() + r.offset + 6), 0);
      ++deletions;
    }
  }
  EXPECT_EQ(deletions, 6);
}

TEST(MetaFile, PlaybackLeavesTheDCsObjectsAndLeaksNothing) {
  Canvas c(kW, kH);
  HPEN mine = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
  SelectObject(c.dc, mine);
  int depth = SaveDC(c.dc);
  HMETAFILE mf = record([](HDC m) {
    shapes(m);
    text(m);
    HPEN p = CreatePen(PS_SOLID, 2, RGB(9, 9, 9));
    SelectObject(m, p);  // left selected, never deleted
    SaveDC(m);           // never restored
    SetMapMode(m, MM_ANISOTROPIC);
  });
  // Counted after the recording is finished, so any difference comes from playback alone.
  size_t live = ql::platform::gdi::LiveObjectCount();
  ASSERT_TRUE(PlayMetaFile(c.dc, mf));
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live);
  EXPECT_EQ(SelectObject(c.dc, GetStockObject(BLACK_PEN)), mine);
  // The unbalanced SaveDC is undone: the caller's level restores.
  EXPECT_TRUE(RestoreDC(c.dc, depth));
  // Fails because no saved level is left, which shows that the recording's own SaveDC did not
  // remain on the stack.
  EXPECT_FALSE(RestoreDC(c.dc, -1));
  DeleteObject(mine);
  DeleteMetaFile(mf);
}

TEST(MetaFile, MetaFileBitsRoundTripAndTheHandleGoes) {
  HMETAFILE mf = record(shapes);
  // The metafile becomes a global block and its handle stops being valid, so a later delete must
  // fail. SetMetaFileBits then turns the block into a new handle.
  HGLOBAL g = GetMetaFileBits(mf);
  ASSERT_NE(g, 0);
  EXPECT_EQ(GetObjectType(mf), 0);
  EXPECT_FALSE(DeleteMetaFile(mf));
  HMETAFILE back = SetMetaFileBits(g);
  ASSERT_NE(back, 0);
  EXPECT_EQ(GetObjectType(back), OBJ_METAFILE);
  Canvas a(kW, kH), b(kW, kH);
  shapes(a.dc);
  PlayMetaFile(b.dc, back);
  EXPECT_EQ(differences(a.surf, b.surf), 0u);
  EXPECT_TRUE(DeleteMetaFile(back));
  EXPECT_FALSE(PlayMetaFile(b.dc, back));
}

TEST(MetaFile, ABlockLargerThanTheMetaFileIsAccepted) {
  std::vector<uint8_t> b = bytesOf(record(shapes));
  size_t n = b.size();
  // The real size comes from the header, not from the block: 64 filler bytes are added, yet the
  // metafile read back has its original n bytes.
  b.resize(n + 64, 0xCC);
  HMETAFILE mf = fromBytes(b);
  ASSERT_NE(mf, 0);
  EXPECT_EQ(bytesOf(mf).size(), n);
}

class MetaFileFiles : public FilesTest {};

TEST_F(MetaFileFiles, DiskMetaFilesAreWrittenReadAndCopied) {
  std::string path = home_ + "/drawing.wmf";
  HDC m = CreateMetaFile(path.c_str());
  ASSERT_NE(m, 0);
  EXPECT_EQ(GetObjectType(m), OBJ_METADC);
  EXPECT_EQ(GetDeviceCaps(m, TECHNOLOGY), DT_METAFILE);
  // A metafile DC is ended by CloseMetaFile, which also yields the handle; DeleteDC must refuse it
  // and leave it usable for the drawing below.
  EXPECT_FALSE(DeleteDC(m));
  text(m);
  HMETAFILE mf = CloseMetaFile(m);
  ASSERT_NE(mf, 0);
  std::string onDisk = readFile(path);
  ASSERT_GE(onDisk.size(), 18u);
  EXPECT_EQ(ql::load16(onDisk.data()), DISKMETAFILE);
  HMETAFILE read = GetMetaFile(path.c_str());
  ASSERT_NE(read, 0);
  std::string copyPath = home_ + "/copy.wmf";
  HMETAFILE copy = CopyMetaFile(read, copyPath.c_str());
  ASSERT_NE(copy, 0);
  EXPECT_EQ(readFile(copyPath), onDisk);
  HMETAFILE inMemory = CopyMetaFile(read, nullptr);
  std::vector<uint8_t> mem = bytesOf(inMemory);
  ASSERT_EQ(mem.size(), onDisk.size());
  EXPECT_EQ(ql::load16(mem.data()), MEMORYMETAFILE);
  // The first word tells memory from disk and is the only difference allowed, so the comparison
  // starts at byte 2.
  EXPECT_EQ(std::memcmp(mem.data() + 2, onDisk.data() + 2, mem.size() - 2), 0);
  Canvas a(kW, kH), b(kW, kH), c(kW, kH);
  text(a.dc);
  PlayMetaFile(b.dc, read);
  PlayMetaFile(c.dc, copy);
  EXPECT_GT(a.changed(), 0u);
  EXPECT_EQ(differences(a.surf, b.surf), 0u);
  EXPECT_EQ(differences(a.surf, c.surf), 0u);
  for (HMETAFILE h : {mf, read, copy}) EXPECT_TRUE(DeleteMetaFile(h));
}

TEST_F(MetaFileFiles, MissingAndDamagedFilesAreRefused) {
  EXPECT_EQ(GetMetaFile((home_ + "/none.wmf").c_str()), 0);
  EXPECT_EQ(CreateMetaFile((home_ + "/no/such/folder/x.wmf").c_str()), 0);
  // The explicit length is needed because the text contains zero bytes. Four bytes are fewer than
  // the 18 of a header.
  writeFile(home_ + "/short.wmf", std::string("\x01\x00\x09\x00", 4));
  EXPECT_EQ(GetMetaFile((home_ + "/short.wmf").c_str()), 0);
  std::vector<uint8_t> b = bytesOf(record(shapes));
  // Eight bytes take away the six-byte end record and the last word of the record before it, while
  // the header still states the full size.
  b.resize(b.size() - 8);  // the last records cut off
  writeFile(home_ + "/cut.wmf", std::string(b.begin(), b.end()));
  EXPECT_EQ(GetMetaFile((home_ + "/cut.wmf").c_str()), 0);
}

// The reader's picture callback: palette records skipped, DIB blits played
// with SRCAND in place of their own operation.
struct EnumState {
  int calls = 0;
  int skipped = 0;
  // A negative value means no limit.
  int stopAfter = -1;
};
int transparentPictures(HDC dc, HANDLETABLE* table, METARECORD* rec, int objects, LPARAM data) {
  auto* st = reinterpret_cast<EnumState*>(PlatformPtrFromLParam(data));
  ++st->calls;
  auto* p = reinterpret_cast<uint8_t*>(rec);
  uint16_t fn = ql::load16(p + 4);
  if (fn == META_REALIZEPALETTE || fn == META_SELECTPALETTE) {
    ++st->skipped;
    return 1;
  }
  if (fn == META_DIBBITBLT || fn == META_DIBSTRETCHBLT || fn == META_STRETCHDIB) {
    // In these three record types the raster operation is the first parameter, a double word at
    // byte 6. It is put back after playing so that the record leaves the callback unchanged.
    uint32_t own = ql::load32(p + 6);
    ql::store32(p + 6, SRCAND);
    PlayMetaFileRecord(dc, table, rec, UINT(objects));
    ql::store32(p + 6, own);
  } else {
    PlayMetaFileRecord(dc, table, rec, UINT(objects));
  }
  // Zero ends the enumeration. With stopAfter at 2 the first call returns 1 (1 < 2) and the second
  // returns 0.
  return st->stopAfter < 0 || st->calls < st->stopAfter;
}

// Ink on white through SRCAND leaves what was under the picture's white.
void overPicture(HDC dc) {
  HMETAFILE blue = record([](HDC m) {
    SelectObject(m, GetStockObject(NULL_PEN));
    HBRUSH b = CreateSolidBrush(RGB(0, 0, 255));
    SelectObject(m, b);
    // Without a pen a rectangle falls one pixel short on the right and bottom, so 97 by 81 covers
    // the full 96 by 80 canvas.
    Rectangle(m, 0, 0, 97, 81);
    SelectObject(m, GetStockObject(WHITE_BRUSH));
    DeleteObject(b);
  });
  PlayMetaFile(dc, blue);
  DeleteMetaFile(blue);
}

// A black disc on white, copied and stretched with `rop`.
void discs(HDC dc, DWORD rop) {
  HDC mem = CreateCompatibleDC(0);
  HBITMAP bm = CreateBitmap(20, 20, 1, 24, nullptr);
  HGDIOBJ old = SelectObject(mem, bm);
  // White around the disc is what SRCAND leaves transparent; the black disc itself turns the
  // destination black.
  PatBlt(mem, 0, 0, 20, 20, WHITENESS);
  SelectObject(mem, GetStockObject(BLACK_BRUSH));
  Ellipse(mem, 2, 2, 18, 18);
  BitBlt(dc, 50, 44, 20, 20, mem, 0, 0, rop);
  StretchBlt(dc, 10, 44, 30, 30, mem, 0, 0, 20, 20, rop);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bm);
}

void picture(HDC dc) {
  palettes(dc);
  discs(dc, SRCCOPY);
}

TEST(MetaFileEnum, ACallbackCanPlayBlitsWithItsOwnOperation) {
  HMETAFILE mf = record(picture);
  Canvas viaEnum(kW, kH), expected(kW, kH);
  // Both canvases start from the same blue, because the result of SRCAND depends on what is
  // already there.
  overPicture(viaEnum.dc);
  overPicture(expected.dc);
  EnumState st;
  size_t live = ql::platform::gdi::LiveObjectCount();
  ASSERT_TRUE(EnumMetaFile(viaEnum.dc, mf, transparentPictures, PlatformLParamFromPtr(&st)));
  EXPECT_EQ(ql::platform::gdi::LiveObjectCount(), live) << "objects the records made are deleted";
  EXPECT_EQ(st.skipped, 3);  // two selections and one realisation
  // The same drawing made directly with SRCAND for the blits.
  // Without the palette records the indices name entries of the DC's own palette.
  HBRUSH b1 = CreateSolidBrush(PALETTEINDEX(1)), b2 = CreateSolidBrush(PALETTEINDEX(2));
  RECT r1{4, 4, 40, 40}, r2{44, 4, 90, 40};
  FillRect(expected.dc, &r1, b1);
  FillRect(expected.dc, &r2, b2);
  discs(expected.dc, SRCAND);
  DeleteObject(b1);
  DeleteObject(b2);
  EXPECT_EQ(differences(viaEnum.surf, expected.surf), 0u);
  Canvas played(kW, kH);
  PlayMetaFile(played.dc, mf);
  // Surface pixels hold red in the high byte, so RGB(200, 100, 50) reads as 0x00C86432. The point
  // lies inside the first palette rectangle.
  EXPECT_EQ(played.surf.at(10, 10), 0x00C86432u) << "played in full, entry 1 of the picture's palette";
  EXPECT_NE(viaEnum.surf.at(10, 10), 0x00C86432u);
  // Blue stays around the disc: the white of the bitmap let it through.
  EXPECT_EQ(viaEnum.surf.at(51, 45), 0x000000FFu);
  // This is the middle of the disc copied to (50, 44), where black combined by AND gives black.
  EXPECT_EQ(viaEnum.surf.at(60, 54), 0u);
  DeleteMetaFile(mf);
}

TEST(MetaFileEnum, ACallbackReturningZeroStopsTheEnumeration) {
  HMETAFILE mf = record(shapes);
  Canvas c(kW, kH);
  EnumState st;
  st.stopAfter = 2;
  // The return value reports the early stop as a failure, while the unlimited run below returns
  // true.
  EXPECT_FALSE(EnumMetaFile(c.dc, mf, transparentPictures, PlatformLParamFromPtr(&st)));
  EXPECT_EQ(st.calls, 2);
  EnumState all;
  EXPECT_TRUE(EnumMetaFile(c.dc, mf, transparentPictures, PlatformLParamFromPtr(&all)));
  EXPECT_EQ(size_t(all.calls) + 1, records(bytesOf(mf)).size()) << "every record but EOF";
}

}  // namespace
