// The effect classes: wipe, rain, dissolve, zoom, split, iris, spiral,
// blinds, turn page and fade, with the helpers they share.
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace ql::utl::fx {
namespace {

uint32_t g_randomState = 0;  // FxRandom
uint32_t g_randState = 1;    // FxRand

// Keeps the low 16 bits as a signed coordinate, so values above 32767 come out negative.
int16_t i16(int v) { return static_cast<int16_t>(v); }
RECT mkRect(int l, int t, int r, int b) { return FxRect(l, t, r, b); }
// Rounds up for positive operands: ceilDiv(100, 16) is 115 / 16 = 7. A zero divisor answers 0.
int ceilDiv(int a, int b) { return b ? (a + b - 1) / b : 0; }

// Rain patterns, three-step and four-step patterns: rows 0 to 7.
void rainRows(int k, BYTE rows[8]) {
  // Each mask clears a different one of every four columns. Patterns 0 to 3 put it in the even
  // rows and 4 to 7 in the odd rows, so one pattern lets 8 of 64 pixels through and the eight
  // together let each pixel through once.
  static const BYTE kMasks[4] = {0x77, 0xBB, 0xDD, 0xEE};
  for (int r = 0; r < 8; ++r) {
    const bool even = r % 2 == 0;
    rows[r] = (k < 4) ? (even ? kMasks[k] : 0xFF) : (even ? 0xFF : kMasks[k - 4]);
  }
}
// In both tables a pair gives the even and the odd row, and a 0 bit shows the new picture. The
// zero bits of one table must cover every pixel between them. Here the steps add a quarter, a
// quarter and a half; in kFourStep each adds a quarter.
constexpr BYTE kThreeStep[3][2] = {{0xFF, 0x55}, {0xAA, 0xFF}, {0x55, 0xAA}};
constexpr BYTE kFourStep[4][2] = {{0xFF, 0x55}, {0xAA, 0xFF}, {0xFF, 0xAA}, {0x55, 0xFF}};

HBRUSH patternBrush(const BYTE rows[8]) {
  // Monochrome bitmap rows are padded to 16 bits.
  BYTE bits[16] = {};
  // The row goes in the first byte of each 16-bit pair; the second byte is padding and stays 0.
  for (int r = 0; r < 8; ++r) bits[r * 2] = rows[r];
  HBITMAP bm = CreateBitmap(8, 8, 1, 1, bits);
  if (!bm) return 0;
  HBRUSH b = CreatePatternBrush(bm);
  // The brush keeps its own copy of the pattern, so the bitmap can go at once.
  DeleteObject(bm);
  return b;
}
HBRUSH alternatingBrush(const BYTE pair[2]) {
  BYTE rows[8];
  for (int r = 0; r < 8; ++r) rows[r] = pair[r % 2];
  return patternBrush(rows);
}

// A blit through a pattern brush: where the pattern is 1 the destination
// stays, where it is 0 the source comes through. The DC's colours are set so
// that the pattern's bits map to white (1) and black (0).
BOOL patternBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, HBRUSH brush) {
  // GDI tiles a brush from the DC's brush origin and not from the corner of the blit. Successive
  // patterns on one DC therefore share one pixel grid, and their gaps add up to the whole picture.
  // The old brush and colours are put back because the DC may be the caller's.
  HGDIOBJ oldBrush = SelectObject(dst, brush);
  COLORREF oldText = SetTextColor(dst, RGB(0, 0, 0));
  COLORREF oldBk = SetBkColor(dst, RGB(255, 255, 255));
  BOOL ok = BitBlt(dst, x, y, w, h, src, sx, sy, kRopPatternMask);
  SetTextColor(dst, oldText);
  SetBkColor(dst, oldBk);
  SelectObject(dst, oldBrush);
  return ok;
}

// Null slots are skipped, so this also serves an effect whose Initialise stopped before filling
// its array.
void deleteAll(HBRUSH* brushes, int n) {
  for (int i = 0; i < n; ++i)
    if (brushes[i]) DeleteObject(brushes[i]);
}

// A bitmap holding the final picture of the rectangle over the destination's
// current one, in a memory DC compatible with `like`.
struct FinalPicture {
  HDC dc = 0;
  HBITMAP bitmap = 0;
  HGDIOBJ old = 0;
  // Answers false only when the DC or the bitmap can't be made; the destructor then frees
  // whichever exists. A failed blit is passed to takeResult instead, and the answer is still true.
  bool make(FXEFFECT& e, HDC like, HDC src, HDC dst) {
    dc = CreateCompatibleDC(like);
    // The size is raised to at least 1 by 1, so an empty rectangle still asks for a real bitmap.
    bitmap = dc ? CreateCompatibleBitmap(like, std::max(e.width, 1), std::max(e.height, 1)) : 0;
    if (!dc || !bitmap) return false;
    old = SelectObject(dc, bitmap);
    // The destination's pixels must be in place first, because a raster operation in the next call
    // may combine the source with them.
    BOOL a = BitBlt(dc, 0, 0, e.width, e.height, dst, e.rect.left, e.rect.top, SRCCOPY);
    BOOL b = e.fillOrCopy(dc, 0, 0, e.width, e.height, src, e.srcX, e.srcY, e.rop);
    e.takeResult(a && b);
    return true;
  }
  void release() {
    // A bitmap can't be deleted while it is selected into a DC, so the old one goes back before
    // the DC is deleted. The bitmap itself survives this call, which lets an owner take it over; a
    // second call does nothing.
    if (dc && old) SelectObject(dc, old);
    old = 0;
    if (dc) DeleteDC(dc);
    dc = 0;
  }
  ~FinalPicture() {
    release();
    if (bitmap) DeleteObject(bitmap);
  }
};

void clipTo(HDC dst, HRGN region, const RECT& r) { FxClipTo(dst, region, r); }

// Squares of side d + 1 along a line, each clipped to the effect rectangle and
// copied from the corresponding place of the source. Answers 1 while every
// piece succeeded; stops at the first failure.
BOOL FxStroke(FXEFFECT& e, HDC dst, HDC src, int x0, int y0, int x1, int y1, int d) {
  // The walk below advances by d, so a zero or negative d would never finish.
  if (d < 1) d = 1;
  auto paint = [&](int px, int py) -> BOOL {
    // With d = 8 and px = 100 the square runs from 96 to 105, nine pixels. Squares eight apart
    // overlap by one and leave no seam.
    RECT sq = mkRect(px - d / 2, py - d / 2, px - d / 2 + d + 1, py - d / 2 + d + 1);
    RECT piece;
    // A square wholly outside the rectangle counts as success, so a stroke may start or run
    // outside and still go on.
    if (!IntersectRect(&piece, &sq, &e.rect)) return TRUE;
    return e.copyPart(src, dst, piece);
  };
  const int dx = std::abs(x1 - x0), dy = std::abs(y1 - y0);
  const int xMove = x1 > x0 ? d : (x1 < x0 ? -d : 0), yMove = y1 > y0 ? d : (y1 < y0 ? -d : 0);
  // These waits tell how many steps an axis lets pass for one move. With dx = 100 and dy = 30,
  // xWait is 0 and yWait is 3: x moves at every step, y at every third. The zero tests keep a
  // horizontal or vertical line from dividing by zero.
  const int xWait = dx ? dy / dx : 0, yWait = dy ? dx / dy : 0;
  if (!paint(x0, y0)) return FALSE;
  int x = x0, y = y0, xc = 0, yc = 0;
  for (int t = 0; t < dx + dy; t += d) {
    bool moved = false;
    if (++xc >= xWait) {
      x += xMove;
      xc = 0;
      moved = true;
    }
    if (++yc >= yWait) {
      y += yMove;
      yc = 0;
      moved = true;
    }
    if (moved && !paint(x, y)) return FALSE;
  }
  return TRUE;
}

// ---- FXWIPE --------------------------------------------------------------------
class FXWIPE final : public FXEFFECT {
 public:
  int Initialise(HDC, HDC) override {
    if (totalFrames == 0) {
      // With no frames left FxStep goes straight to its final full copy, and the divisions below
      // are never reached with 0.
      framesLeft = 0;
      return 1;
    }
    strip_ = FxRectToDouble(rect);
    const int s = style();
    // The step stays fractional: 100 pixels in 30 frames move 3.33 at a time. Rounding it here
    // would add up to a visible error by the last frame.
    if (s == 0 || s == 1) dy_ = static_cast<double>(height) / totalFrames;
    else dx_ = static_cast<double>(width) / totalFrames;
    framesLeft = totalFrames;
    if (s == 1) {
      // The strip is made a pixel taller than the step. From top 0 with a step of 3.33 it starts
      // as 0 to 4, then draws as 3 to 7 and 6 to 10, so truncation opens no gaps.
      strip_.bottom = std::trunc(rect.top + dy_ + 1);
      // The extra frames carry the strip past the far edge after the planned count is used up.
      framesLeft = static_cast<WORD>(framesLeft + 3);
    } else if (s == 0) {
      dy_ = -dy_;
      // Travelling upwards from bottom 100, the strip is 96 to 100, then 92 to 96. The truncated
      // edges meet without an added pixel.
      strip_.top = std::trunc(rect.bottom + dy_);
    } else if (s == 3) {
      strip_.right = std::trunc(rect.left + dx_ + 1);
      framesLeft = static_cast<WORD>(framesLeft + 1);
    } else {
      dx_ = -dx_;
      strip_.left = std::trunc(rect.right + dx_);
    }
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    RECT strip = FxDoubleToRect(strip_), piece;
    // Only the part of the strip inside the rectangle is drawn.
    if (IntersectRect(&piece, &strip, &rect)) {
      BOOL ok = copyPart(src, dst, piece);
      takeResult(ok);
      if (ok) FxEffectNotify(FXN_FRAME);
    }
    // The move happens even when nothing was drawn, and on the double rectangle, so truncation
    // affects only the drawn copy.
    FxMoveDRect(strip_, dx_, dy_);
    return 1;
  }
  FXDRECT strip_;
  double dx_ = 0, dy_ = 0;
};

// ---- FXRAIN --------------------------------------------------------------------
class FXRAIN final : public FXEFFECT {
 public:
  ~FXRAIN() override {
    deleteAll(brushes_, 8);
    if (bitmap_) DeleteObject(bitmap_);
    // The base destructor doesn't delete workRegion. Each class that creates one has to free it,
    // as here.
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC src, HDC dst) override {
    // Sixteen cells cover the height. For 200 by 100 the cell is 7 and there are 29 columns, so
    // 464 frames are planned. That is an upper limit: 15 rows of 7 already pass the bottom, and
    // DrawFrame ends the effect itself after the last column.
    cell_ = ceilDiv(height, 16);
    if (cell_ <= 0 || width <= 0) {
      framesLeft = 0;
      return 1;
    }
    const int columns = ceilDiv(width, cell_);
    FxSetFrames(static_cast<DWORD>(columns) * 16);
    workRegion = CreateRectRgn(0, 0, 0, 0);
    for (int k = 0; k < 8; ++k) {
      BYTE rows[8];
      rainRows(k, rows);
      brushes_[k] = patternBrush(rows);
    }
    FinalPicture pic;
    if (!pic.make(*this, src, src, dst)) return 0;
    // DrawFrame selects this bitmap into a DC of its own, and a bitmap can be in only one DC at a
    // time, so the helper's DC has to let go of it first.
    pic.release();
    bitmap_ = pic.bitmap;
    // Ownership has moved to bitmap_; without this the helper's destructor would delete it too.
    pic.bitmap = 0;
    // column_ is the left edge of the current column when moving right and its right edge when
    // moving left. DrawFrame subtracts a cell in the second case.
    column_ = style() == 3 ? rect.left : rect.right;
    row_ = rect.top;
    return 1;
  }
  int DrawFrame(HDC, HDC dst) override {
    HDC mem = CreateCompatibleDC(dst);
    if (!mem) {
      takeResult(FALSE);
      return 1;
    }
    HGDIOBJ old = SelectObject(mem, bitmap_);
    const bool right = style() == 3;
    const int left = right ? column_ : column_ - cell_;
    clipTo(dst, workRegion, mkRect(left, row_, left + cell_, row_ + cell_));
    // The blit covers the whole rectangle and the clip region picks out the cell, so no source
    // offset has to be worked out.
    BOOL ok = BitBlt(dst, rect.left, rect.top, width, height, mem, 0, 0, SRCCOPY);
    takeResult(ok);
    // The two cells below the solid one get a random sparse pattern. They turn solid when the row
    // reaches them, so their gaps don't last.
    for (int i = 1; i <= 2; ++i) {
      clipTo(dst, workRegion, mkRect(left, row_ + i * cell_, left + cell_, row_ + (i + 1) * cell_));
      ok = patternBlt(dst, rect.left, rect.top, width, height, mem, 0, 0, brushes_[FxRandomRange(0, 7)]);
      takeResult(ok);
    }
    if (ok) FxEffectNotify(FXN_FRAME);
    SelectObject(mem, old);
    DeleteDC(mem);
    row_ += cell_;
    if (row_ >= rect.bottom) {
      row_ = rect.top;
      column_ += right ? cell_ : -cell_;
      // The end test follows the direction of travel. Clearing framesLeft along with done stops
      // the catch-up loop in FxStep.
      if (right ? column_ >= rect.right : column_ <= rect.left) {
        done = true;
        framesLeft = 0;
      }
    }
    return 1;
  }
  int cell_ = 0, column_ = 0, row_ = 0;
  HBRUSH brushes_[8] = {};
  HBITMAP bitmap_ = 0;
};

// ---- FXDISSOLVE ----------------------------------------------------------------
class FXDISSOLVE final : public FXEFFECT {
 public:
  ~FXDISSOLVE() override {
    deleteAll(brushes_, 3);
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC src, HDC dst) override {
    // Rounding up makes the 8 by 8 grid cover the rectangle: a width of 100 gives blocks of 13,
    // 104 in all.
    blockW_ = ceilDiv(width, 8);
    blockH_ = ceilDiv(height, 8);
    if (width <= 0 || height <= 0) {
      framesLeft = 0;
      return 1;
    }
    if (!pic_.make(*this, src, src, dst)) return 0;
    workRegion = CreateRectRgn(0, 0, 0, 0);
    for (int i = 0; i < 3; ++i) brushes_[i] = alternatingBrush(kThreeStep[i]);
    FxSetFrames(3 * 64);
    // This has to follow FxSetFrames, which computes interval afresh. A longer side above 600
    // shortens the time between frames by a fifth.
    if (std::max(width, height) > 600) interval *= 0.8;
    return 1;
  }
  int DrawFrame(HDC, HDC dst) override {
    // Guards the brush array against a call after the last pattern.
    if (pattern_ >= 3) return 1;
    // 11 and 64 have no common factor, so 64 steps visit every block once before repeating: 11,
    // 22, 33, 44, 55, 2, 13 and so on, back to 0. Block 11 is column 3, row 1.
    block_ = (block_ + 11) % 64;
    const int l = rect.left + (block_ % 8) * blockW_, t = rect.top + (block_ / 8) * blockH_;
    clipTo(dst, workRegion, mkRect(l, t, l + blockW_, t + blockH_));
    BOOL ok = patternBlt(dst, rect.left, rect.top, width, height, pic_.dc, 0, 0, brushes_[pattern_]);
    takeResult(ok);
    if (ok) FxEffectNotify(FXN_FRAME);
    // A full round of 64 blocks uses one pattern. After the third round the zero bits have covered
    // every pixel.
    if (++count_ % 64 == 0 && ++pattern_ >= 3) done = true;
    return 1;
  }
  int blockW_ = 0, blockH_ = 0, block_ = 0, count_ = 0, pattern_ = 0;
  HBRUSH brushes_[3] = {};
  // Kept for the whole effect because each frame reads its DC; it frees itself with the object.
  FinalPicture pic_;
};

// ---- FXZOOM --------------------------------------------------------------------
class FXZOOM final : public FXEFFECT {
 public:
  // The rate must be set in the constructor: FxPrepare reads it before Initialise runs, when the
  // description gives no frame rate.
  FXZOOM() { defaultRate = 20; }
  ~FXZOOM() override {
    if (workRegion) DeleteObject(workRegion);
    if (second_) DeleteObject(second_);
  }
  int Initialise(HDC, HDC) override {
    const int F = totalFrames;
    if (F == 0 || width <= 0 || height <= 0) {
      framesLeft = 0;
      return 1;
    }
    dy_ = static_cast<double>(height) / F;
    dx_ = static_cast<double>(width) / F;
    // The ring's thickness is the step rounded up, taken before the halving further down. With 200
    // pixels and 40 frames it is 6; a centred zoom then moves each side 2.5, so successive rings
    // overlap.
    iy_ = static_cast<int>(dy_ + 1);
    ix_ = static_cast<int>(dx_ + 1);
    const bool point = info[FXI_POINTGIVEN] != 0;
    int s = style();
    int ax = rect.left + width / 2, ay = rect.top + height / 2;
    RECT cover{};
    if (point) {
      // The centre point is taken relative to the rectangle's corner.
      const DWORD pt = load32(info + FXI_POINT);
      // The low word is x and the high word y, both signed, so a point left of or above the corner
      // keeps its sign.
      const int px = static_cast<int16_t>(pt & 0xFFFF), py = static_cast<int16_t>(pt >> 16);
      s = 5;
      info[FXI_STYLE] = 5;
      ax = rect.left + px;
      ay = rect.top + py;
      // The cover rectangle is centred on the point and reaches the farther edge on each axis.
      // With width 200, px = 150 gives 0 to 300 and px = 50 gives -100 to 200.
      const int cl = px > width / 2 ? 0 : 2 * px - width, cr = px > width / 2 ? 2 * px : width;
      const int ct = py > height / 2 ? 0 : 2 * py - height, cb = py > height / 2 ? 2 * py : height;
      cover = mkRect(rect.left + cl, rect.top + ct, rect.left + cr, rect.top + cb);
    } else {
      // The anchor is the middle of an edge, a corner or, for other styles, the centre set above.
      switch (s) {
        case 0: ay = rect.top; break;
        case 1: ay = rect.bottom; break;
        case 2: ax = rect.left; break;
        case 3: ax = rect.right; break;
        case 4: ax = rect.left; ay = rect.bottom; break;
        case 6: ax = rect.right; ay = rect.top; break;
        case 7: ax = rect.right; ay = rect.bottom; break;
        case 8: ax = rect.left; ay = rect.top; break;
        default: break;
      }
    }
    // FxGrowDRect moves both opposite sides. Where the anchor is central on an axis, each side
    // needs only half the step. Where it lies on an edge, the full step stays and half of the ring
    // falls outside the rectangle.
    if (s == 0 || s == 1) dx_ /= 2;
    else if (s == 2 || s == 3) dy_ /= 2;
    else if (s == 5 && !point) {
      dx_ /= 2;
      dy_ /= 2;
    }
    if (point) {
      dx_ = static_cast<double>(cover.right - cover.left) / F;
      dy_ = static_cast<double>(cover.bottom - cover.top) / F;
      iy_ = static_cast<int>(dy_ + 1);
      ix_ = static_cast<int>(dx_ + 1);
    }
    // Direction 0 starts from the outer rectangle and shrinks by negative steps. Other directions
    // grow from a rectangle of no size at the anchor.
    if (direction() == 0) {
      dx_ = -dx_;
      dy_ = -dy_;
      // Twice the picture's size around the anchor suits a corner; the tests below halve each axis
      // on which the anchor is central. For style 0 on 200 by 100 at the origin this gives 0,
      // -100, 200, 100.
      RECT r = mkRect(ax - width, ay - height, ax + width, ay + height);
      if (point) {
        r = cover;
      } else {
        if (s == 0 || s == 1 || s == 5) {
          r.left = i16(ax - width / 2);
          r.right = i16(ax + width / 2);
        }
        if (s == 2 || s == 3 || s == 5) {
          r.top = i16(ay - height / 2);
          r.bottom = i16(ay + height / 2);
        }
      }
      ring_ = FxRectToDouble(r);
    } else {
      ring_ = FxRectToDouble(mkRect(ax, ay, ax, ay));
      framesLeft = static_cast<WORD>(framesLeft + 1);
      // One frame more at 0.95 of the interval keeps the total time nearly the same: 21 × 0.95 is
      // 19.95 intervals for 20 planned frames.
      interval *= 0.95;
    }
    workRegion = CreateRectRgn(0, 0, 0, 0);
    second_ = CreateRectRgn(0, 0, 0, 0);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    RECT r = FxDoubleToRect(ring_);
    // The outer rectangle minus the inner one leaves a ring. The whole picture is then copied
    // through it, so pixels already shown inside or outside aren't touched.
    SetRectRgn(workRegion, r.left, r.top, r.right + 1, r.bottom + 1);
    SetRectRgn(second_, r.left + ix_, r.top + iy_, r.right - ix_, r.bottom - iy_);
    CombineRgn(workRegion, workRegion, second_, RGN_DIFF);
    SelectClipRgn(dst, workRegion);
    BOOL ok = copyWhole(src, dst);
    takeResult(ok);
    if (ok) FxEffectNotify(FXN_FRAME);
    // FxStep lowers framesLeft before it calls here, so 0 means that this was the last frame.
    if (framesLeft == 0) done = true;
    else FxGrowDRect(ring_, dx_, dy_);
    return 1;
  }
  FXDRECT ring_;
  double dx_ = 0, dy_ = 0;
  int ix_ = 0, iy_ = 0;
  HRGN second_ = 0;
};

// ---- FXSPLIT -------------------------------------------------------------------
class FXSPLIT final : public FXEFFECT {
 public:
  ~FXSPLIT() override {
    if (workRegion) DeleteObject(workRegion);
    if (second_) DeleteObject(second_);
  }
  int Initialise(HDC, HDC) override {
    if (totalFrames == 0) {
      framesLeft = 0;
      return 1;
    }
    vertical_ = style() == 0;
    // Half the step, because two opposite edges move at once: 200 pixels in 20 frames give 5 per
    // edge and strips 6 wide.
    step_ = static_cast<double>(vertical_ ? width : height) / totalFrames * 0.5;
    strip_ = static_cast<int>(step_ + 1);
    RECT r = rect;
    // Opening starts as a line in the middle; closing starts with the whole rectangle and a
    // negative step.
    if (direction() != 0) {
      if (vertical_) r.left = r.right = i16(rect.left + width / 2);
      else r.top = r.bottom = i16(rect.top + height / 2);
    } else {
      step_ = -step_;
    }
    r_ = FxRectToDouble(r);
    workRegion = CreateRectRgn(0, 0, 0, 0);
    second_ = CreateRectRgn(0, 0, 0, 0);
    framesLeft = static_cast<WORD>(framesLeft + 1);
    // Makes up for the added frame: when 14 were planned, 15 × 14/15 is again 14 intervals.
    interval *= 14.0 / 15.0;
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    RECT r = FxDoubleToRect(r_);
    SetRectRgn(workRegion, r.left, r.top, r.right, r.bottom);
    // Only the moving axis is reduced, which leaves two bands, one along each travelling edge.
    if (vertical_) SetRectRgn(second_, r.left + strip_, r.top, r.right - strip_, r.bottom);
    else SetRectRgn(second_, r.left, r.top + strip_, r.right, r.bottom - strip_);
    CombineRgn(workRegion, workRegion, second_, RGN_DIFF);
    SelectClipRgn(dst, workRegion);
    BOOL ok = copyWhole(src, dst);
    takeResult(ok);
    if (ok) FxEffectNotify(FXN_FRAME);
    if (framesLeft > 0) FxGrowDRect(r_, vertical_ ? step_ : 0, vertical_ ? 0 : step_);
    return 1;
  }
  bool vertical_ = true;
  double step_ = 0;
  int strip_ = 0;
  FXDRECT r_;
  HRGN second_ = 0;
};

// ---- FXIRIS --------------------------------------------------------------------
class FXIRIS final : public FXEFFECT {
 public:
  int Initialise(HDC src, HDC dst) override {
    step_ = 8;
    const int q = std::max(width, height) / 100;
    // From 600 pixels up the step grows with the picture: 800 gives 8 + 8 = 16.
    if (q > 5) step_ = 8 + q;
    cx_ = rect.left + width / 2;
    cy_ = rect.top + height / 2;
    radius_ = 0;
    limit_ = std::max(width, height);
    more = true;
    // The centre square is painted before the first frame. If the copy fails, more is false, the
    // first DrawFrame paints nothing and FxStep ends the effect.
    RECT sq = mkRect(cx_ - step_, cy_ - step_, cx_ + step_ + 1, cy_ + step_ + 1), piece;
    if (IntersectRect(&piece, &sq, &rect)) {
      more = copyPart(src, dst, piece);
      if (more) FxEffectNotify(FXN_FRAME);
    }
    // 800 with a step of 16 gives 50 frames. A side shorter than the step gives 0, which
    // FxSetFrames replaces by rate times duration.
    FxSetFrames(static_cast<DWORD>(limit_ / step_));
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    const int r = radius_;
    // The corners of a diamond, with the top repeated to close it. Each neighbouring pair is one
    // stroke.
    const int pts[5][2] = {{cx_, cy_ - r}, {cx_ + r, cy_}, {cx_, cy_ + r}, {cx_ - r, cy_}, {cx_, cy_ - r}};
    for (int i = 0; i < 4 && more; ++i)
      more = FxStroke(*this, dst, src, pts[i][0], pts[i][1], pts[i + 1][0], pts[i + 1][1], step_);
    radius_ += step_;
    // The radius runs to the longer side and not to half of it, because a diamond reaches the
    // corners late: in 800 by 600 a corner is 400 + 300 = 700 from the centre along the axes.
    if (radius_ >= limit_) {
      done = true;
      framesLeft = 0;
    }
    return 1;
  }
  int step_ = 8, cx_ = 0, cy_ = 0, radius_ = 0, limit_ = 0;
};

// ---- FXSPIRAL ------------------------------------------------------------------
class FXSPIRAL final : public FXEFFECT {
 public:
  ~FXSPIRAL() override {
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC, HDC) override {
    // Half the side of the painted square, from 4 to 32: a longer side of 400 gives 25.
    half_ = std::clamp(std::max(width, height) / 16, 4, 32);
    points_ = 15;
    limit_ = std::max(width, height) / 2;
    const int q = limit_ / half_;
    // Turn k has 15k points, so q turns need 15q(q + 1)/2. With half_ 25 and limit_ 200, q is 8
    // and the plan is 541 frames.
    FxSetFrames(static_cast<DWORD>(q) * (q + 1) * 15 / 2 + 1);
    if (direction() == 0) {
      turn_ = rect;
      InflateRect(&turn_, -half_, -half_);
      ringStep_ = -half_;
    } else {
      const int cx = rect.left + width / 2, cy = rect.top + height / 2;
      turn_ = mkRect(cx, cy, cx, cy);
      ringStep_ = half_;
    }
    progress_ = 0;
    angle_ = 0;
    // ring() derives radius, centre and angle step from turn_ and points_, so both must be set
    // before it, here and after each turn.
    ring();
    framesLeft = static_cast<WORD>(framesLeft + 3);
    workRegion = CreateRectRgn(0, 0, 0, 0);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    // Angle 0 lies straight below the centre, since the cosine drives y.
    const int px = cx_ + static_cast<int>(std::sin(angle_) * radius_);
    const int py = cy_ + static_cast<int>(std::cos(angle_) * radius_);
    // Three more pixels on each side make neighbouring squares overlap.
    clipTo(dst, workRegion, mkRect(px - half_ - 3, py - half_ - 3, px + half_ + 3, py + half_ + 3));
    BOOL ok = copyWhole(src, dst);
    takeResult(ok);
    if (ok) FxEffectNotify(FXN_FRAME);
    angle_ += angleStep_;
    if (angle_ >= kFullTurn) {
      // The next turn gets 15 more points. With half_ 25 and limit_ 200 the eighth full turn ends
      // the effect.
      points_ += 15;
      InflateRect(&turn_, ringStep_, ringStep_);
      progress_ += half_;
      ring();
      angle_ = 0;
      if (progress_ >= limit_) {
        done = true;
        framesLeft = 0;
      }
    }
    return 1;
  }
  void ring() {
    radius_ = std::max(turn_.right - turn_.left, turn_.bottom - turn_.top);
    cx_ = (turn_.left + turn_.right) / 2;
    cy_ = (turn_.top + turn_.bottom) / 2;
    angleStep_ = kFullTurn / points_;
  }
  // Slightly above two pi. The angle step and the test for a finished turn must use the same
  // value.
  static constexpr double kFullTurn = 6.283192;
  int half_ = 4, points_ = 15, limit_ = 0, ringStep_ = 0, progress_ = 0, radius_ = 0, cx_ = 0, cy_ = 0;
  double angle_ = 0, angleStep_ = 0;
  RECT turn_{};
};

// ---- FXBLINDS ------------------------------------------------------------------
class FXBLINDS final : public FXEFFECT {
 public:
  ~FXBLINDS() override {
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC, HDC) override {
    slat_ = ceilDiv(height, 18);
    // A short effect gets thicker slats. At height 360 a slat is 20 and a strip 5, giving 4
    // passes; under two seconds it is 30 and 7.
    if (FxDuration(info) < 2000) slat_ += slat_ / 2;
    strip_ = std::max(slat_ / 4, 1);
    // Rounded up because the strips needn't divide the slat: 30 / 7 takes 5 passes, the last one
    // overlapping the next slat.
    passes_ = ceilDiv(slat_, strip_);
    row_ = rect.top;
    if (slat_ <= 0) {
      framesLeft = 0;
      return 1;
    }
    FxSetFrames(static_cast<DWORD>(passes_) * 18);
    workRegion = CreateRectRgn(0, 0, 0, 0);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    clipTo(dst, workRegion, mkRect(rect.left, row_, rect.right, row_ + strip_));
    BOOL ok = copyWhole(src, dst);
    takeResult(ok);
    if (ok) FxEffectNotify(FXN_FRAME);
    row_ += slat_;
    // One pass paints one strip in every slat. With slats of 20 it visits rows 0, 20, 40 and so
    // on; the next begins at 5.
    if (row_ >= rect.bottom) {
      offset_ += strip_;
      row_ = rect.top + offset_;
      if (++pass_ >= passes_) {
        done = true;
        framesLeft = 0;
      }
    }
    return 1;
  }
  int slat_ = 0, strip_ = 1, passes_ = 0, row_ = 0, offset_ = 0, pass_ = 0;
};

// ---- FXTURNPAGE ----------------------------------------------------------------
class FXTURNPAGE final : public FXEFFECT {
 public:
  FXTURNPAGE() { defaultRate = 20; }
  int Initialise(HDC, HDC) override {
    fromLeft_ = style() == 3;
    // Both ends of the moving line start in the bottom corner from which the page turns.
    x0_ = x1_ = fromLeft_ ? rect.left : rect.right;
    y0_ = y1_ = rect.bottom;
    switch (info[FXI_SPEED]) {
      case 0: step_ = 4; break;
      case 1: step_ = 6; break;
      case 2: step_ = 12; break;
      case 3: {
        const DWORD seconds = FxDuration(info) / 1000;
        // A 10-second effect moves 4 pixels a frame, one over 12 seconds 2, and one under 7
        // seconds 8.
        step_ = seconds > 12 ? 2 : (seconds > 6 ? 4 : 8);
        break;
      }
      default: step_ = 8; break;
    }
    FxSetFrames(static_cast<DWORD>((width + height) / step_));
    framesLeft = static_cast<WORD>(framesLeft + 3);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    if (more) {
      // The line is painted first and its ends move afterwards for the next frame. A failed stroke
      // clears more, and FxStep then ends the effect.
      more = FxStroke(*this, dst, src, x0_, y0_, x1_, y1_, step_);
      if (more) FxEffectNotify(FXN_FRAME);
    }
    const int dir = fromLeft_ ? 1 : -1;
    // An end must be about one step beyond the far edge, so the thick stroke has left the
    // rectangle.
    auto passed = [&](int at) { return fromLeft_ ? at > rect.right + step_ + 1 : at < rect.left - step_ + 1; };
    // In phase 1 one end climbs the side while the other runs along the bottom at half speed. For
    // height 480 and step 8 that takes 60 frames and puts x1 240 ahead. Phase 2 moves both ends
    // across; phase 3 waits for x1 to pass.
    if (phase_ == 1) {
      if (count_ < height) {
        y0_ -= step_;
        x1_ += dir * std::max(step_ / 2, 1);
        count_ += step_;
      } else {
        phase_ = 2;
      }
    } else if (phase_ == 2) {
      if (passed(x0_)) {
        phase_ = 3;
      } else {
        x0_ += dir * step_;
        x1_ += dir * step_;
      }
    } else {
      if (passed(x1_)) done = true;
      else x1_ += dir * step_;
    }
    return 1;
  }
  bool fromLeft_ = false;
  int x0_ = 0, y0_ = 0, x1_ = 0, y1_ = 0, step_ = 8, count_ = 0, phase_ = 1;
};

// ---- FXFADE --------------------------------------------------------------------
class FXFADE final : public FXEFFECT {
 public:
  ~FXFADE() override {
    deleteAll(brushes_, 4);
    for (int i = 0; i < 2; ++i) {
      // The old bitmap must be back in the DC before the DC and then the bitmap are deleted. The
      // tests allow for an Initialise that stopped halfway.
      if (dc_[i] && old_[i]) SelectObject(dc_[i], old_[i]);
      if (dc_[i]) DeleteDC(dc_[i]);
      if (bitmap_[i]) DeleteObject(bitmap_[i]);
    }
  }
  int Initialise(HDC src, HDC dst) override {
    const int w = std::max(width, 1), h = std::max(height, 1);
    for (int i = 0; i < 2; ++i) {
      dc_[i] = CreateCompatibleDC(src);
      bitmap_[i] = dc_[i] ? CreateCompatibleBitmap(src, w, h) : 0;
      if (!dc_[i] || !bitmap_[i]) return 0;
      old_[i] = SelectObject(dc_[i], bitmap_[i]);
    }
    // dc_[0] holds the picture as shown so far, dc_[1] the final one.
    BOOL ok = BitBlt(dc_[0], 0, 0, width, height, dst, rect.left, rect.top, SRCCOPY);
    // These four operations ignore the destination; any other one needs its pixels in dc_[1]
    // before the source is applied.
    if (rop != SRCCOPY && rop != NOTSRCCOPY && rop != BLACKNESS && rop != WHITENESS)
      ok = BitBlt(dc_[1], 0, 0, width, height, dst, rect.left, rect.top, SRCCOPY) && ok;
    ok = fillOrCopy(dc_[1], 0, 0, width, height, src, srcX, srcY, rop) && ok;
    takeResult(ok);
    patterns_ = FxDuration(info) > 2000 ? 4 : 3;
    for (int i = 0; i < patterns_; ++i) brushes_[i] = alternatingBrush(patterns_ == 4 ? kFourStep[i] : kThreeStep[i]);
    // One frame for each pattern, so the duration is split evenly among three or four steps.
    FxSetFrames(static_cast<DWORD>(patterns_));
    return 1;
  }
  int DrawFrame(HDC, HDC dst) override {
    if (index_ >= patterns_) return 1;
    // The mix is built off screen and kept in dc_[0], so each pattern adds to the ones before. The
    // destination then changes in a single blit.
    BOOL a = patternBlt(dc_[0], 0, 0, width, height, dc_[1], 0, 0, brushes_[index_]);
    BOOL b = BitBlt(dst, rect.left, rect.top, width, height, dc_[0], 0, 0, SRCCOPY);
    takeResult(a && b);
    if (b) FxEffectNotify(FXN_FRAME);
    if (++index_ >= patterns_) {
      done = true;
      framesLeft = 0;
    }
    return 1;
  }
  HDC dc_[2] = {};
  HBITMAP bitmap_[2] = {};
  HGDIOBJ old_[2] = {};
  HBRUSH brushes_[4] = {};
  int patterns_ = 3, index_ = 0;
};

}  // namespace

FXDRECT FxRectToDouble(const RECT& r) {
  FXDRECT d;
  d.top = r.top;
  d.bottom = r.bottom;
  d.left = r.left;
  d.right = r.right;
  return d;
}
RECT FxDoubleToRect(const FXDRECT& d) {
  // The casts cut towards zero: 96.67 becomes 96 and -0.5 becomes 0.
  return mkRect(static_cast<int>(d.left), static_cast<int>(d.top), static_cast<int>(d.right),
                static_cast<int>(d.bottom));
}
// Each side moves, so the width changes by 2 × dx. Negative values shrink the rectangle.
void FxGrowDRect(FXDRECT& d, double dx, double dy) {
  d.left -= dx;
  d.top -= dy;
  d.right += dx;
  d.bottom += dy;
}
void FxMoveDRect(FXDRECT& d, double dx, double dy) {
  d.left += dx;
  d.right += dx;
  d.top += dy;
  d.bottom += dy;
}

int FxRandom() {
  // Unsigned arithmetic wraps by definition. The answer, 0 to 32767, comes from the upper bits,
  // which repeat less quickly than the low ones.
  g_randomState = g_randomState * 1103515245u + 12345u;
  return static_cast<int>((g_randomState >> 16) & 0x7FFF);
}
// Both ends are included, so (0, 7) takes the remainder by 8. high must not be below low; one
// below would divide by zero.
int FxRandomRange(int low, int high) { return low + FxRandom() % (high - low + 1); }
int FxRand() {
  // Has a state of its own, so drawing from one generator doesn't shift the other's sequence.
  g_randState = g_randState * 214013u + 2531011u;
  return static_cast<int>((g_randState >> 16) & 0x7FFF);
}
void FxResetRandomForTests(uint32_t randomState, uint32_t randState) {
  g_randomState = randomState;
  g_randState = randState;
}

// The caller owns the object. Null, as when memory runs out, makes the creating call fall back to
// a plain copy.
FXEFFECT* FxMakeEffect(int type) {
  switch (type) {
    case 1: return new (std::nothrow) FXWIPE;
    case 2: return new (std::nothrow) FXDISSOLVE;
    case 3: return new (std::nothrow) FXZOOM;
    case 4: return new (std::nothrow) FXSPLIT;
    case 5: return new (std::nothrow) FXIRIS;
    case 6: return new (std::nothrow) FXSPIRAL;
    case 7: return new (std::nothrow) FXRAIN;
    case 8: return new (std::nothrow) FXBLINDS;
    case 9: return new (std::nothrow) FXTURNPAGE;
    case 10: return new (std::nothrow) FXFADE;
    default: return FxMakeMovingEffect(type);
  }
}

}  // namespace ql::utl::fx
