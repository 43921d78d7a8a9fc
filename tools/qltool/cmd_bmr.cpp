// qltool bmr: draws one bitmap drawing routine on a test canvas, writes the
// canvas as a PNG picture and prints the colours of the pixels asked for.
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "platform/surface.h"
#include "platform/user.h"
#include "ql30utl/bmr.h"

namespace {

// Also the limits for --pixel.
constexpr int kCanvasW = 64, kCanvasH = 48;
constexpr uint32_t kBackdrop = 0x00008080;  // teal, as a surface pixel (0x00RRGGBB)
// Inside the rectangle of area(), which starts at 4; the 16-pixel picture covers 8..23 both ways.
constexpr int kPictureAt = 8;

// The test picture, 16 x 16: a black-edged red square with a blue middle on
// the key colour (the window colour, white by default).
HBITMAP makePicture(HDC like) {
  // Made to match the canvas DC it is given, so this command draws without opening a display.
  HBITMAP b = CreateCompatibleBitmap(like, 16, 16);
  HDC dc = CreateCompatibleDC(like);
  if (!b || !dc) {
    if (b) DeleteObject(b);
    if (dc) DeleteDC(dc);
    return 0;
  }
  HGDIOBJ old = SelectObject(dc, b);
  // Read at run time, so the margin follows the current window colour instead of a fixed white.
  const COLORREF key = GetSysColor(COLOR_WINDOW);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      COLORREF c = RGB(255, 0, 0);
      // Tested from the outside in: the margin wins over the edge, and the edge over the blue
      // middle at 6..9.
      if (x < 2 || x >= 14 || y < 2 || y >= 14) c = key;
      else if (x == 2 || x == 13 || y == 2 || y == 13) c = RGB(0, 0, 0);
      else if (x >= 6 && x < 10 && y >= 6 && y < 10) c = RGB(0, 0, 255);
      SetPixel(dc, x, y, c);
    }
  SelectObject(dc, old);
  DeleteDC(dc);
  return b;
}

// The rectangle for the routines that fill or frame an area: 4,4 to 60,44, so 56 x 40 pixels with
// a 4-pixel rim of backdrop left around it.
RECT area() { return RECT{4, 4, kCanvasW - 4, kCanvasH - 4}; }

// Draws the named routine on an in-memory canvas, then reads pixels and the snapshot from that
// canvas. Bad options end in the usage text before anything is drawn; an unknown routine name is
// found only when the drawing call is chosen.
int cmdBmr(const QlArgs& args) {
  if (args.empty()) return qlUsage("bmr");
  const std::string routine = qltool::args::upper(args[0]);
  std::string snapshot;
  // Used by BMRDRAWBUTTON alone; the other routines ignore --flags.
  long flags = BMRB_BACKGROUND | BMRB_BITMAP | BMRB_RAISED;
  std::vector<std::pair<int, int>> pixels;
  for (size_t i = 1; i < args.size(); ++i) {
    std::vector<long> v;
    if (args[i] == "--snapshot" && i + 1 < args.size()) {
      snapshot = args[++i];
    } else if (args[i] == "--flags" && i + 1 < args.size()) {
      if (!qltool::args::number(args[++i], 0, 0xFFFF, &flags)) return qlUsage("bmr");
    } else if (args[i] == "--pixel" && i + 1 < args.size()) {
      // Both numbers are checked against the width, so y needs a second test against the height:
      // 50,47 passes and 50,48 does not. v[1] is read only after numbers has confirmed that there
      // are two values.
      if (!qltool::args::numbers(args[++i], 2, 0, kCanvasW - 1, &v) || v[1] >= kCanvasH) return qlUsage("bmr");
      pixels.emplace_back(static_cast<int>(v[0]), static_cast<int>(v[1]));
    } else {
      return qlUsage("bmr");
    }
  }

  // Must outlive the DC that draws on it; its pixels are read after that DC is released.
  ql::platform::gdi::Surface canvas(kCanvasW, kCanvasH, kBackdrop);
  HDC dc = ql::platform::gdi::CreateSurfaceDC(&canvas, POINT{0, 0}, RECT{0, 0, kCanvasW, kCanvasH});
  HBITMAP picture = dc ? makePicture(dc) : 0;
  // Covers a missing DC as well, since the picture is then 0 too.
  if (!picture) {
    std::fprintf(stderr, "qltool bmr: the test picture could not be made\n");
    if (dc) ql::platform::gdi::ReleaseSurfaceDC(dc);
    return 1;
  }
  const RECT r = area();
  // 0x55 and 0xAA are 01010101 and 10101010, so each row is shifted by one pixel against the row
  // above.
  const WORD checker[8] = {0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA};
  // BMRDRAWPATTERN is no routine of its own: it calls BMRDRAWBACKGROUND with this record, where
  // plain BMRDRAWBACKGROUND passes null.
  BMRTRANSFORMINFO patterned = {BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, BMR_DEFAULTCOLOR, -1, -1,
                                checker};
  const int at = kPictureAt;
  BOOL ok = FALSE;
  // Kept apart from `ok`, so that a misspelt name gets the usage text and a routine that fails
  // gets its own message.
  bool known = true;
  if (routine == "BMRDRAWBITMAP") ok = BMRDRAWBITMAP(dc, at, at, picture, nullptr, nullptr);
  else if (routine == "BMRDRAWBITMAPWITHSHADOW") ok = BMRDRAWBITMAPWITHSHADOW(dc, at, at, picture, nullptr, nullptr);
  else if (routine == "BMRDRAWDOWNBITMAP") ok = BMRDRAWDOWNBITMAP(dc, at, at, picture, nullptr, nullptr);
  else if (routine == "BMRDRAWSHADOW1") ok = BMRDRAWSHADOW1(dc, at, at, picture, nullptr, nullptr);
  else if (routine == "BMRDRAWSHADOW2") ok = BMRDRAWSHADOW2(dc, at, at, picture, nullptr, nullptr);
  else if (routine == "BMRDRAWBACKGROUND") ok = BMRDRAWBACKGROUND(dc, &r, nullptr);
  else if (routine == "BMRDRAWPATTERN") ok = BMRDRAWBACKGROUND(dc, &r, &patterned);
  else if (routine == "BMRDRAWBEVEL") ok = BMRDRAWBEVEL(dc, &r, TRUE, nullptr);
  else if (routine == "BMRDRAWSUNKENBEVEL") ok = BMRDRAWBEVEL(dc, &r, FALSE, nullptr);
  else if (routine == "BMRDRAWFRAMEAROUNDIT") ok = BMRDRAWFRAMEAROUNDIT(dc, &r);
  else if (routine == "BMRDRAWBUTTON") ok = BMRDRAWBUTTON(dc, &r, picture, nullptr, nullptr, static_cast<DWORD>(flags));
  else if (routine == "BMRDRAWSTATUSBAR") ok = BMRDRAWSTATUSBAR(dc, &r, nullptr);
  else known = false;
  // Released before the results are looked at, so that each return below leaves nothing behind.
  DeleteObject(picture);
  ql::platform::gdi::ReleaseSurfaceDC(dc);
  if (!known) {
    std::fprintf(stderr, "qltool bmr: unknown routine '%s'\n", args[0].c_str());
    return qlUsage("bmr");
  }
  // A failed routine prints no pixels and writes no snapshot.
  if (!ok) {
    std::fprintf(stderr, "qltool bmr: %s failed\n", routine.c_str());
    return 1;
  }
  for (auto [x, y] : pixels) {
    // Red is in bits 16 to 23, so untouched backdrop prints as 0,128,128.
    uint32_t p = canvas.at(x, y);
    std::printf("%d,%d %u,%u,%u\n", x, y, (p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
  }
  if (!snapshot.empty() && !ql::platform::gdi::SavePng(canvas, snapshot)) {
    std::fprintf(stderr, "qltool bmr: cannot write %s\n", snapshot.c_str());
    return 1;
  }
  return 0;
}

QlCommand bmr{"bmr",
              "bmr BMRDRAWBITMAP|BMRDRAWBITMAPWITHSHADOW|BMRDRAWDOWNBITMAP|BMRDRAWSHADOW1|BMRDRAWSHADOW2|"
              "BMRDRAWBACKGROUND|BMRDRAWPATTERN|BMRDRAWBEVEL|BMRDRAWSUNKENBEVEL|BMRDRAWFRAMEAROUNDIT|BMRDRAWBUTTON|"
              "BMRDRAWSTATUSBAR [--flags N] [--pixel X,Y]... [--snapshot OUT.png]  bitmap drawing on a test canvas",
              cmdBmr};

}  // namespace
