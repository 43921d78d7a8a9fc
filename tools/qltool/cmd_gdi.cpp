// qltool gdi: drawing-layer inspection. `gdi card OUT.png` draws a test card
// with every shape, pen style, pattern, binary raster mode, clipping and
// three faces of text; `gdi wmf` records it as a metafile, `gdi play` draws a
// metafile file into a PNG and `gdi print` prints the card as a PDF page.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "command.h"
#include "platform/surface.h"
#include "platform/windows.h"

namespace {
using ql::platform::gdi::Surface;

// Draws one fixed test card through a device context and delivers it as a PNG, a metafile or a
// printed page; it can also play a metafile into a PNG. drawCard knows only the HDC it is given,
// so the same calls serve a surface, a recording and a printer. The function for each target makes
// the context, has the card drawn, closes the context and turns failures into a message and exit
// status 1.
void label(HDC dc, int x, int y, const char* s) { TextOut(dc, x, y, s, static_cast<int>(std::strlen(s))); }

// All coordinates assume a 640 by 480 area, so a target of another size needs a mapping first, as
// print sets up. Selected objects are put back, but background mode, background colour and polygon
// fill mode stay changed on return.
void drawCard(HDC dc) {
  RECT all{0, 0, 640, 480};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  // A negative height asks for the character height, without internal leading.
  HFONT small = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "MS Sans Serif");
  HGDIOBJ oldFont = SelectObject(dc, small);

  // Row 1: shapes.
  label(dc, 10, 4, "Shapes");
  HBRUSH yellow = CreateSolidBrush(RGB(255, 255, 0));
  HGDIOBJ oldBrush = SelectObject(dc, yellow);
  Rectangle(dc, 10, 20, 70, 70);
  RoundRect(dc, 80, 20, 140, 70, 20, 20);
  Ellipse(dc, 150, 20, 210, 70);
  // The last four numbers are two points whose directions from the centre bound the curve, drawn
  // counter-clockwise. Here they lie right of and above the centre (250,45), which gives the upper
  // right quarter. Pie and Chord repeat this in their own boxes.
  Arc(dc, 220, 20, 280, 70, 280, 45, 250, 20);
  Pie(dc, 290, 20, 350, 70, 350, 45, 320, 20);
  Chord(dc, 360, 20, 420, 70, 420, 45, 390, 20);
  POINT star[5] = {{460, 20}, {480, 70}, {430, 38}, {490, 38}, {440, 70}};
  // The star's lines cross each other: ALTERNATE leaves its middle empty, while WINDING fills it
  // in the copy 70 units to the right.
  SetPolyFillMode(dc, ALTERNATE);
  Polygon(dc, star, 5);
  for (auto& p : star) p.x = static_cast<int16_t>(p.x + 70);
  SetPolyFillMode(dc, WINDING);
  Polygon(dc, star, 5);
  POINT zig[5] = {{580, 20}, {600, 70}, {610, 20}, {620, 70}, {630, 20}};
  Polyline(dc, zig, 5);

  // Row 2: pen styles and widths.
  label(dc, 10, 80, "Pens");
  const int styles[] = {PS_SOLID, PS_DASH, PS_DOT, PS_DASHDOT, PS_DASHDOTDOT, PS_INSIDEFRAME};
  for (int i = 0; i < 6; ++i) {
    // Width 1 matters, because the dashed and dotted styles apply only to thin pens.
    HPEN pen = CreatePen(styles[i], 1, RGB(0, 0, 128));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, 10, 100 + i * 6);
    LineTo(dc, 200, 100 + i * 6);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  const int widths[] = {1, 2, 3, 4, 6, 8};
  for (int i = 0; i < 6; ++i) {
    HPEN pen = CreatePen(PS_SOLID, widths[i], RGB(128, 0, 0));
    HGDIOBJ old = SelectObject(dc, pen);
    MoveTo(dc, 220 + i * 20, 100);
    LineTo(dc, 230 + i * 20, 135);
    SelectObject(dc, old);
    DeleteObject(pen);
  }
  // An inside-frame pen keeps its whole width of 6 within the rectangle, where a solid one would
  // straddle the edge.
  HPEN frame = CreatePen(PS_INSIDEFRAME, 6, RGB(0, 128, 0));
  HGDIOBJ oldPen = SelectObject(dc, frame);
  Rectangle(dc, 360, 95, 420, 140);
  SelectObject(dc, oldPen);
  DeleteObject(frame);

  // Row 3: brushes: hatches and a mono pattern.
  label(dc, 10, 150, "Brushes");
  // The hatch constants run from 0 to 5 and double as column numbers, so the last box spans 260 to
  // 305 and leaves room for the pattern at 310.
  for (int h = HS_HORIZONTAL; h <= HS_DIAGCROSS; ++h) {
    HBRUSH b = CreateHatchBrush(h, RGB(0, 0, 255));
    RECT r{static_cast<int16_t>(10 + h * 50), 165, static_cast<int16_t>(55 + h * 50), 205};
    FillRect(dc, &r, b);
    DeleteObject(b);
  }
  uint8_t bits[16];
  // Rows of a monochrome bitmap are padded to 16 bits, so each 8-pixel row takes two bytes and the
  // second is filler. The first byte overlays two shifted masks; for y = 1 that is 0x40 | 0x30 =
  // 0x70.
  for (int y = 0; y < 8; ++y) { bits[2 * y] = static_cast<uint8_t>(0x81 >> (y % 4)) | static_cast<uint8_t>(0x18 << (y % 4)); bits[2 * y + 1] = 0; }
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
  HBRUSH pat = CreatePatternBrush(bm);
  // A monochrome pattern brush has no colours of its own: clear bits take the text colour and set
  // bits the background colour, so both must be set before the fill.
  SetTextColor(dc, RGB(200, 0, 200));
  SetBkColor(dc, RGB(255, 255, 200));
  RECT pr{310, 165, 400, 205};
  FillRect(dc, &pr, pat);
  SetTextColor(dc, RGB(0, 0, 0));
  DeleteObject(pat);
  DeleteObject(bm);

  // Row 4: the sixteen binary raster modes over a striped background.
  label(dc, 10, 215, "ROP2 modes 1-16");
  for (int i = 0; i < 16; ++i) {
    RECT stripe{static_cast<int16_t>(10 + i * 38), 230, static_cast<int16_t>(44 + i * 38), 270};
    HBRUSH half = CreateSolidBrush(RGB(0, 128, 255));
    FillRect(dc, &stripe, half);
    DeleteObject(half);
    HBRUSH red = CreateSolidBrush(RGB(255, 64, 0));
    HGDIOBJ ob = SelectObject(dc, red);
    // Without an outline the ellipse shows only how the brush mixes with the stripe.
    HGDIOBJ op = SelectObject(dc, GetStockObject(NULL_PEN));
    // The raster modes are numbered consecutively from R2_BLACK, so i reaches all sixteen. Copy
    // mode is set again after each ellipse so that later drawing is not mixed.
    SetROP2(dc, R2_BLACK + i);
    Ellipse(dc, 14 + i * 38, 235, 41 + i * 38, 266);
    SetROP2(dc, R2_COPYPEN);
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(red);
  }

  // Row 5: clipping: an elliptic clip with a hole, filled with stripes.
  label(dc, 10, 280, "Clipping");
  // The saved state brings back the old clipping after the stripes; without it the text below
  // would be cut off.
  SaveDC(dc);
  HRGN ell = CreateEllipticRgn(10, 295, 210, 395);
  HRGN hole = CreateRectRgn(90, 330, 130, 360);
  CombineRgn(ell, ell, hole, RGN_DIFF);
  // The DC takes a copy of the region, so both regions remain ours to delete.
  SelectClipRgn(dc, ell);
  for (int y = 295; y < 395; y += 6) {
    RECT r{0, static_cast<int16_t>(y), 220, static_cast<int16_t>(y + 3)};
    FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
  }
  RestoreDC(dc, -1);
  DeleteObject(ell);
  DeleteObject(hole);

  // Text in three faces.
  const char* faces[] = {"Arial", "Times New Roman", "Courier New"};
  for (int i = 0; i < 3; ++i) {
    // Each face shows a different attribute: the first is underlined, the second bold, the third
    // italic.
    HFONT f = CreateFont(-18, 0, 0, 0, i == 1 ? FW_BOLD : FW_NORMAL, i == 2, i == 0, 0, ANSI_CHARSET, 0, 0, 0, 0,
                         faces[i]);
    HGDIOBJ o = SelectObject(dc, f);
    std::string s = std::string(faces[i]) + ": Quillon \xE9t\xE9 0123";
    TextOut(dc, 240, 295 + i * 30, s.c_str(), static_cast<int>(s.size()));
    SelectObject(dc, o);
    DeleteObject(f);
  }
  RECT box{240, 395, 630, 470};
  FrameRect(dc, &box, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  RECT inner{244, 399, 626, 466};
  DrawText(dc, "DrawText breaks words: the quick brown fox jumps over the lazy dog, centred in its box.", -1, &inner,
           DT_WORDBREAK | DT_CENTER);
  DrawFocusRect(dc, &inner);
  SelectObject(dc, oldBrush);
  DeleteObject(yellow);
  SelectObject(dc, oldFont);
  DeleteObject(small);
}

int fail(const char* what, const std::string& path) {
  std::fprintf(stderr, "qltool gdi: %s %s\n", what, path.c_str());
  return 1;
}

// The card on a 640x480 surface, written as PNG.
int card(const std::string& out) {
  Surface surf(640, 480);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, 640, 480});
  if (!dc) {
    std::fprintf(stderr, "qltool gdi: cannot make a drawing context\n");
    return 1;
  }
  drawCard(dc);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  return ql::platform::gdi::SavePng(surf, out) ? 0 : fail("cannot write", out);
}

// The card recorded in a metafile file.
int wmf(const std::string& out) {
  // Given a file name, the metafile is recorded on disk. Deleting the handle later frees only the
  // handle and leaves the file.
  HDC m = CreateMetaFile(out.c_str());
  if (!m) return fail("cannot write", out);
  drawCard(m);
  HMETAFILE mf = CloseMetaFile(m);
  if (!mf) return fail("cannot write", out);
  DeleteMetaFile(mf);
  return 0;
}

// A metafile file played on a white surface, written as PNG.
int play(const std::string& in, const std::string& out, int w, int h) {
  HMETAFILE mf = GetMetaFile(in.c_str());
  if (!mf) return fail("not a readable metafile:", in);
  Surface surf(w, h);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&surf, POINT{0, 0}, RECT{0, 0, int16_t(w), int16_t(h)});
  // A missing DC counts as a failed play. The result is tested only after the DC and metafile are
  // released, so both outcomes free them.
  BOOL ok = dc && PlayMetaFile(dc, mf);
  if (dc) ql::platform::gdi::ReleaseSurfaceDC(dc);
  DeleteMetaFile(mf);
  if (!ok) return fail("cannot play", in);
  return ql::platform::gdi::SavePng(surf, out) ? 0 : fail("cannot write", out);
}

// The card printed on the virtual printer, scaled to the width of the sheet.
int print(const std::string& out) {
  HDC p = CreateDC(nullptr, "Virtual Printer", nullptr, nullptr);
  if (!p) return fail("cannot open the printer for", out);
  // The third member sends the print job to the named file.
  DOCINFO di{sizeof(DOCINFO), "Test card", out.c_str()};
  bool ok = StartDoc(p, &di) > 0 && StartPage(p) > 0;
  if (ok) {
    int w = GetDeviceCaps(p, HORZRES);
    // The mode comes first because extents are ignored in the fixed mapping modes. Taking three
    // quarters of the width as height keeps the card's 4:3 shape: 2400 dots across give 1800 down,
    // or 3.75 dots per unit both ways.
    SetMapMode(p, MM_ANISOTROPIC);
    SetWindowExt(p, 640, 480);
    SetViewportExt(p, w, w * 3 / 4);
    drawCard(p);
    ok = EndPage(p) > 0 && EndDoc(p) > 0;
  }
  DeleteDC(p);
  return ok ? 0 : fail("cannot print to", out);
}

int cmdGdi(const QlArgs& args) {
  if (args.size() == 2 && args[0] == "card") return card(args[1]);
  if (args.size() == 2 && args[0] == "wmf") return wmf(args[1]);
  if (args.size() == 2 && args[0] == "print") return print(args[1]);
  if ((args.size() == 3 || args.size() == 5) && args[0] == "play") {
    int w = 640, h = 480;
    if (args.size() == 5) {
      w = std::atoi(args[3].c_str());
      h = std::atoi(args[4].c_str());
      // atoi gives 0 for text that is not a number, which the lower bound refuses. The upper bound
      // also keeps both sizes within the 16-bit casts in play.
      if (w < 1 || h < 1 || w > 8192 || h > 8192) return qlUsage("gdi");
    }
    return play(args[1], args[2], w, h);
  }
  return qlUsage("gdi");
}
QlCommand gdi{"gdi",
              "gdi card OUT.png|wmf OUT.wmf|print OUT.pdf|play IN.wmf OUT.png [W H]  test card; metafile playback",
              cmdGdi};
}  // namespace
