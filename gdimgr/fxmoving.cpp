// The effect classes that move pictures (slide, push) and those that uncover
// the final picture through shapes of their own in a random order (tear,
// puzzle, drip).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "platform/kernel.h"
#include "ql30utl/fx.h"
#include "ql30utl/fxeffect.h"

namespace ql::utl::fx {
namespace {

// ---- Steps of the moving classes -------------------------------------------------
// The extent is cut into n steps of d pixels and a last one of r pixels.
struct FxSteps {
  // For a positive extent, n * d + r equals the extent.
  int n = 0, d = 0, r = 0;
};
// Spreads the extent over the frames. For extent 100 and 31 frames, n is 30, d is 3 and r is 10;
// that exceeds 2 * 3 + 2, so n grows by 10 / 3 to 33 and r becomes 1.
FxSteps FxMoveSteps(int extent, int frames) {
  FxSteps s;
  // One frame is set aside for the remainder. A single frame still needs one step, as the division
  // below cannot take 0.
  s.n = frames == 1 ? 1 : frames - 1;
  // More steps than pixels would carry the picture past its place.
  if (s.n > extent) s.n = std::max(extent, 1);
  s.d = std::max(extent / s.n, 1);
  s.r = extent - s.n * s.d;
  // Rounding d down can leave a remainder many times the step, and the picture would jump at the
  // end. Extent 199 with 100 steps of 1 leaves 99; the correction makes it 199 steps and no
  // remainder.
  if (s.r > 2 * s.d + 2) {
    s.n += s.r / s.d;
    s.r = extent % s.n;
    s.d = extent / s.n;
  }
  return s;
}

// Slide and push share the step rule and the geometry of the moving edge.
class FxMover : public FXEFFECT {
 public:
  FxMover() { defaultRate = 20; }
  // Both regions are made in Initialise and stay null when it returned early.
  ~FxMover() override {
    if (update_) DeleteObject(update_);
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC, HDC) override {
    const int s = style();
    // Styles 2 and 3 are left and right; the others move vertically.
    horizontal_ = s == 2 || s == 3;
    extent_ = horizontal_ ? width : height;
    if (totalFrames == 0 || extent_ <= 0 || width <= 0 || height <= 0) {
      // With nothing to show, the effect ends without frames, yet initialisation counts as
      // successful.
      framesLeft = 0;
      return 1;
    }
    steps_ = FxMoveSteps(extent_, totalFrames);
    // One frame for each of the n steps and a last one for the remainder.
    FxSetFrames(static_cast<DWORD>(steps_.n) + 1);
    // Both regions start empty, but they have to exist, because ScrollDC and CombineRgn write into
    // a region they are given.
    update_ = CreateRectRgn(0, 0, 0, 0);
    workRegion = CreateRectRgn(0, 0, 0, 0);
    return 1;
  }

 protected:
  // Pixels of the new picture shown before and after frame k.
  int shown(int k) const { return std::min(k * steps_.d, extent_); }
  // `framesLeft` counts the frames after the current one, so k is 0 in the first frame. The last
  // frame answers the full extent: with 33 steps of 3 over 100 pixels it goes from 99 to 100.
  int shownAfterThisFrame() const {
    const int k = steps_.n - framesLeft;
    return framesLeft == 0 ? extent_ : shown(k + 1);
  }
  int shownBeforeThisFrame() const { return shown(steps_.n - framesLeft); }
  // The sign of the motion: left and top move toward smaller coordinates.
  int sign() const { return (style() == 2 || style() == 0) ? -1 : 1; }
  // The part of the rectangle at the entering edge, `amount` pixels deep.
  RECT enteringPart(int amount) const {
    // RECT takes 16-bit coordinates here, hence the narrowing in each case.
    RECT r = rect;
    switch (style()) {
      case 2: r.left = static_cast<int16_t>(rect.right - amount); break;   // enters at the right
      case 3: r.right = static_cast<int16_t>(rect.left + amount); break;   // enters at the left
      case 0: r.top = static_cast<int16_t>(rect.bottom - amount); break;   // enters at the bottom
      default: r.bottom = static_cast<int16_t>(rect.top + amount); break;  // enters at the top
    }
    return r;
  }
  // The rest of the rectangle behind the entering part.
  RECT restPart(int amount) const {
    // Complements enteringPart for the same amount: for a rectangle from 0 to 100, style 2 and
    // amount 30, the entering part is 70 to 100 and the rest 0 to 70.
    RECT r = rect;
    switch (style()) {
      case 2: r.right = static_cast<int16_t>(rect.right - amount); break;
      case 3: r.left = static_cast<int16_t>(rect.left + amount); break;
      case 0: r.bottom = static_cast<int16_t>(rect.bottom - amount); break;
      default: r.top = static_cast<int16_t>(rect.top + amount); break;
    }
    return r;
  }
  // Scrolls one part of the destination by the step; the update region gets
  // what the move uncovered.
  void scroll(HDC dst, const RECT& part, int step) {
    // A clip region still selected would limit the scroll.
    SelectClipRgn(dst, 0);
    const int dx = horizontal_ ? sign() * step : 0, dy = horizontal_ ? 0 : sign() * step;
    RECT updateRect{};
    // Emptied beforehand, so that skipping the scroll for an empty part leaves an empty update
    // region and not the previous frame's.
    SetRectRgn(update_, 0, 0, 0, 0);
    // The effect's rectangle is the clip, so pixels pushed past its edge are dropped and do not
    // land outside it.
    if (part.right > part.left && part.bottom > part.top) ScrollDC(dst, dx, dy, &part, &rect, update_, &updateRect);
  }
  // Copies the new picture as it stands after `amount` pixels came in at the
  // entering edge, through the destination's clip.
  BOOL copyEntered(HDC src, HDC dst, int amount) {
    const RECT part = enteringPart(amount);
    // An empty part counts as success, since there is nothing to copy.
    if (part.right <= part.left || part.bottom <= part.top) return TRUE;
    // For left and up, the leading edge of the source shows first, so the source origin stays. For
    // right and down, its far end shows first: at width 100 and amount 30, style 3 copies from
    // srcX + 70.
    int sx = srcX, sy = srcY;
    switch (style()) {
      case 3: sx = srcX + width - amount; break;   // its right part shows at the left
      case 1: sy = srcY + height - amount; break;  // its bottom part shows at the top
      default: break;                              // its left (top) part leads
    }
    return fillOrCopy(dst, part.left, part.top, part.right - part.left, part.bottom - part.top, src, sx, sy, rop);
  }
  bool horizontal_ = true;
  int extent_ = 0;
  FxSteps steps_;
  HRGN update_ = 0;
};

// ---- FXPUSH: the new picture pushes the old one out ------------------------------
class FXPUSH final : public FxMover {
 public:
  int DrawFrame(HDC src, HDC dst) override {
    const int before = shownBeforeThisFrame(), after = shownAfterThisFrame();
    // The whole rectangle moves, including what has already arrived of the new picture, so just
    // the uncovered pixels need drawing afterwards.
    scroll(dst, rect, after - before);
    // Whatever the scroll uncovered outside the new picture is unknown: grey.
    SetRectRgn(workRegion, 0, 0, 0, 0);
    const RECT entered = enteringPart(after);
    HRGN inside = CreateRectRgn(entered.left, entered.top, entered.right, entered.bottom);
    if (inside) {
      // The scroll can also uncover places outside the strip at the edge, for example where
      // another window hid the pixels to be moved. What lies beyond the new picture is singled out
      // here.
      CombineRgn(workRegion, update_, inside, RGN_DIFF);
      FillRgn(dst, workRegion, static_cast<HBRUSH>(GetStockObject(DKGRAY_BRUSH)));
      DeleteObject(inside);
    }
    // The copy covers all of the entered part, but the clip confines it to the uncovered pixels,
    // leaving the scrolled ones alone.
    SelectClipRgn(dst, update_);
    takeResult(copyEntered(src, dst, after));
    SelectClipRgn(dst, 0);
    // Set in the frame whose `after` is the full extent, when the new picture is in place.
    if (framesLeft == 0) done = true;
    return 1;
  }
};

// ---- FXSLIDE: in, the new picture slides over the old; out, the old slides
// away from over the new ---------------------------------------------------------
class FXSLIDE final : public FxMover {
 public:
  int DrawFrame(HDC src, HDC dst) override {
    const int before = shownBeforeThisFrame(), after = shownAfterThisFrame();
    if (direction() == 0) {
      // Just the part that has already come in moves; the old picture beneath it stays where it
      // is.
      scroll(dst, enteringPart(before), after - before);
      if (before == 0) {
        // In the first frame nothing was scrolled and the update region is empty. Clipping to it
        // would suppress the whole copy, so the clip is removed.
        SelectClipRgn(dst, 0);
      } else {
        // The part entered anew: the update region plus the strip at the edge.
        const RECT fresh = enteringPart(after - before);
        HRGN strip = CreateRectRgn(fresh.left, fresh.top, fresh.right, fresh.bottom);
        if (strip) {
          CombineRgn(update_, update_, strip, RGN_OR);
          DeleteObject(strip);
        }
        SelectClipRgn(dst, update_);
      }
      takeResult(copyEntered(src, dst, after));
    } else {
      // What is left of the old picture moves on; the new one shows in place.
      scroll(dst, restPart(before), after - before);
      const RECT uncovered = enteringPart(after);
      SelectClipRgn(dst, 0);
      takeResult(copyPart(src, dst, uncovered));
    }
    SelectClipRgn(dst, 0);
    if (framesLeft == 0) done = true;
    return 1;
  }
};

// ---- FXTEAR ----------------------------------------------------------------------
bool g_bandUsed[6] = {};

// Uncovers the picture in six parallel bands taken in random order, each running piece by piece
// from a randomly chosen end. A small random sideways shift for each piece makes the edges ragged.
class FXTEAR final : public FXEFFECT {
 public:
  FXTEAR() {
    defaultRate = 120;
    // All six bands must be free at the start, or FxTearPickBand would find none. The marks lie
    // outside the class and are shared by its objects.
    for (bool& used : g_bandUsed) used = false;
  }
  ~FXTEAR() override {
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC, HDC) override {
    vertical_ = style() == 0;
    along_ = vertical_ ? height : width;
    const int across = vertical_ ? width : height;
    if (totalFrames == 0 || along_ <= 0 || across <= 0) {
      framesLeft = 0;
      return 1;
    }
    pieces_ = std::max(totalFrames / 6, 1);
    // Bands are a fifth of the breadth wide but lie a sixth apart, so neighbours overlap. At 600
    // pixels that is 120 wide and 100 apart.
    size_ = across / 5;
    spacing_ = across / 6;
    step_ = along_ / pieces_;
    // With more pieces than pixels, each piece becomes one pixel long.
    if (step_ == 0) {
      step_ = 1;
      pieces_ = along_;
    }
    rest_ = along_ - step_ * pieces_;
    // The same correction as in FxMoveSteps: a long remainder is turned into further pieces.
    if (rest_ > 2 * step_ + 2) {
      pieces_ += rest_ / step_;
      step_ = along_ / pieces_;
      rest_ = along_ - step_ * pieces_;
    }
    // One extra piece is the remainder, drawn first in each band, and the other is a step past the
    // far end. For length 300 and step 15, 20 pieces become 22, making 132 frames in all.
    pieces_ += 2;
    FxSetFrames(static_cast<DWORD>(6 * pieces_));
    workRegion = CreateRectRgn(0, 0, 0, 0);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    // Position within the current band. In the first frame `framesLeft` is one below the total,
    // which gives 0.
    const int j = (totalFrames - framesLeft - 1) % pieces_;
    int a0 = 0, a1 = 0;
    if (j == 0) {
      band_ = FxTearPickBand();
      if (band_ < 0) return 1;
      // Half the overlap goes to each side: at 600 pixels band 0 starts at -10 and ends at 110.
      offset_ = band_ * spacing_ + (spacing_ - size_) / 2;
      if (FxRand() % 2) {
        position_ = along_;
        // Starting from the far end, the remainder is taken off there first and the steps then run
        // backward.
        signedStep_ = -step_;
        a0 = position_;
        a1 = position_ - rest_;
        position_ -= rest_;
      } else {
        position_ = 0;
        signedStep_ = step_;
        a0 = 0;
        a1 = rest_;
        position_ += rest_;
      }
    } else {
      if (band_ < 0) return 1;
      // Piece j begins where piece j - 1 ended, counted from the point just behind the remainder.
      a0 = position_ + (j - 1) * signedStep_;
      a1 = position_ + j * signedStep_;
    }
    const int lo = std::min(a0, a1), hi = std::max(a0, a1);
    RECT piece = vertical_ ? FxRect(offset_, lo, offset_ + size_, hi) : FxRect(lo, offset_, hi, offset_ + size_);
    // Until here the coordinates are relative to the effect's rectangle.
    OffsetRect(&piece, rect.left, rect.top);
    SetRectRgn(workRegion, piece.left, piece.top, piece.right, piece.bottom);
    // A jitter across the band; bands too narrow for one get none.
    const int range = (size_ - spacing_) / 2;
    // The check also keeps the modulo from dividing by 0: a breadth of 20 gives size 4, spacing 3
    // and range 0. At 600 pixels the shift is 0 to 9, small enough that the band still covers its
    // own sixth.
    if (range > 0) {
      const int jitter = FxRand() % range;
      OffsetRgn(workRegion, vertical_ ? jitter : 0, vertical_ ? 0 : jitter);
    }
    SelectClipRgn(dst, workRegion);
    takeResult(copyWhole(src, dst));
    return 1;
  }
  // Starts at a random band and takes the next free one, so a choice needs at most six looks. The
  // band is marked at once; -1 means all are used.
  static int FxTearPickBand() {
    const int start = FxRand() % 6;
    for (int i = 0; i < 6; ++i) {
      const int b = (start + i) % 6;
      if (!g_bandUsed[b]) {
        g_bandUsed[b] = true;
        return b;
      }
    }
    return -1;
  }
  bool vertical_ = true;
  int along_ = 0, pieces_ = 1, size_ = 0, spacing_ = 0, step_ = 1, rest_ = 0;
  int band_ = -1, offset_ = 0, position_ = 0, signedStep_ = 0;
};

// A global block of zeroed 16-bit words, locked while the effect lives.
class FxWords {
 public:
  ~FxWords() {
    if (handle_) {
      GlobalUnlock(handle_);
      GlobalFree(handle_);
    }
  }
  bool make(size_t count) {
    // At least one word is requested, so a count of 0 does not ask for an empty block. Meant for
    // one call per object, as a second would replace the handle of the first block.
    handle_ = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, static_cast<DWORD>(std::max<size_t>(count, 1) * 2));
    words_ = handle_ ? static_cast<WORD*>(GlobalLock(handle_)) : nullptr;
    return words_ != nullptr;
  }
  WORD* get() const { return words_; }

 private:
  HGLOBAL handle_ = 0;
  WORD* words_ = nullptr;
};

// ---- FXPUZZLE --------------------------------------------------------------------
class FXPUZZLE final : public FXEFFECT {
 public:
  FXPUZZLE() { defaultRate = 20; }
  ~FXPUZZLE() override {
    for (HRGN r : tabs_)
      if (r) DeleteObject(r);
  }
  int Initialise(HDC, HDC) override {
    if (width <= 0 || height <= 0) return 0;
    // Taking the root gives roughly as many pieces along each side, so that their product comes
    // near the requested frame count.
    const int a = static_cast<int>(std::sqrt(static_cast<double>(totalFrames)));
    if (a == 0) {
      framesLeft = 0;
      return 1;
    }
    // Pieces are square and at least 30 pixels wide. For 640 by 480 and 100 frames the size is 64,
    // giving 11 columns, 8 rows and 88 frames; the added column and row cover what the division
    // leaves over.
    size_ = std::max(std::max(width / a, height / a), 30);
    columns_ = width / size_ + 1;
    rows_ = height / size_ + 1;
    pieces_ = columns_ * rows_;
    FxSetFrames(static_cast<DWORD>(pieces_));
    tab_ = size_ / 4;
    neck_ = size_ / 16;
    notch_ = tab_ / 3;
    // The four tab shapes are built once near the origin and copied for every piece. At size 64, K
    // is 16, E is 4, N is 5, P is 15 and H is 2.
    const int K = tab_, E = neck_, N = notch_, P = K + E - N, H = N / 2;
    tabs_[kLeft] = shape(FxRect(0, 0, K, K), FxRect(K - E, H, K + E, K - H), FxRect(P, 0, P + N, N),
                         FxRect(P, K - N, P + N, K));
    tabs_[kRight] = shape(FxRect(E, 0, K + E, K), FxRect(0, H, 2 * E, K - H), FxRect(0, 0, N, N),
                          FxRect(0, K - N, N, K));
    tabs_[kUp] = shape(FxRect(0, 0, K, K), FxRect(H, K - E, K - H, K + E), FxRect(0, P, N, P + N),
                       FxRect(K - N, P, K, P + N));
    tabs_[kDown] = shape(FxRect(0, E, K, K + E), FxRect(H, 0, K - H, 2 * E), FxRect(0, 0, N, N),
                         FxRect(K - N, 0, K, N));
    // The table must begin as zeros, because FxPuzzleSides reads 0 as a side not yet decided.
    if (!table_.make(static_cast<size_t>(columns_ + 1) * (rows_ + 1))) return 0;
    FxPuzzleSides(table_.get(), columns_, rows_);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    const int piece = FxPuzzlePickPiece();
    if (piece < 0) return 1;
    HRGN region = FxPuzzlePieceRegion(piece);
    if (!region) {
      takeResult(FALSE);
      return 1;
    }
    SelectClipRgn(dst, region);
    takeResult(copyWhole(src, dst));
    DeleteObject(region);
    // The mark overwrites the piece's side codes, so it has to come after the region is built.
    // Neighbours hold their own codes and are not affected. A piece whose region failed stays
    // unmarked and can be picked again.
    table_.get()[piece] = kPuzzleDrawn;
    return 1;
  }

 private:
  enum { kLeft, kRight, kUp, kDown };
  // Joins a round head and a rectangular neck, then cuts two small circles out beside the neck to
  // narrow it. The caller owns the result, which is 0 if the head could not be made.
  static HRGN shape(const RECT& circle, const RECT& neck, const RECT& n1, const RECT& n2) {
    HRGN r = CreateEllipticRgn(circle.left, circle.top, circle.right, circle.bottom);
    HRGN t = CreateRectRgn(neck.left, neck.top, neck.right, neck.bottom);
    if (r && t) CombineRgn(r, r, t, RGN_OR);
    for (const RECT* n : {&n1, &n2}) {
      HRGN c = CreateEllipticRgn(n->left, n->top, n->right, n->bottom);
      if (r && c) CombineRgn(r, r, c, RGN_DIFF);
      if (c) DeleteObject(c);
    }
    if (t) DeleteObject(t);
    return r;
  }
  // Adds or cuts one tab shape at (x, y) of a piece's region.
  void withTab(HRGN region, int which, int atX, int atY, int mode) const {
    HRGN t = CreateRectRgn(0, 0, 0, 0);
    // Without the shape, this side of the piece simply stays straight.
    if (!t || !tabs_[which]) {
      if (t) DeleteObject(t);
      return;
    }
    // Works on a copy, since moving the stored shape would displace it for later pieces.
    CombineRgn(t, tabs_[which], 0, RGN_COPY);
    OffsetRgn(t, atX, atY);
    CombineRgn(region, region, t, mode);
    DeleteObject(t);
  }
  HRGN FxPuzzlePieceRegion(int piece) const {
    // `tx` centres a tab along its side and `ty` is how far it sticks out: 24 and -20 at size 64.
    const int S = size_, tx = (S - tab_) / 2, ty = -tab_ - neck_;
    const WORD w = table_.get()[piece];
    HRGN r = CreateRectRgn(0, 0, S, S);
    if (!r) return 0;
    // Four bits describe each side, in the order top, bottom, left, right from the highest. 2 adds
    // a tab and 3 cuts a hole; 1 leaves the side straight. A hole uses the neighbour's tab at the
    // place where the neighbour draws it, so the two fit: a hole at the top is the down tab of the
    // piece above.
    switch ((w >> 12) & 0xF) {
      case 2: withTab(r, kUp, tx, ty, RGN_OR); break;
      case 3: withTab(r, kDown, tx, 0, RGN_DIFF); break;
      default: break;
    }
    switch ((w >> 8) & 0xF) {
      case 2: withTab(r, kDown, tx, S, RGN_OR); break;
      case 3: withTab(r, kUp, tx, ty + S, RGN_DIFF); break;
      default: break;
    }
    switch ((w >> 4) & 0xF) {
      case 2: withTab(r, kLeft, ty, tx, RGN_OR); break;
      case 3: withTab(r, kRight, 0, tx, RGN_DIFF); break;
      default: break;
    }
    switch (w & 0xF) {
      case 2: withTab(r, kRight, S, tx, RGN_OR); break;
      case 3: withTab(r, kLeft, ty + S, tx, RGN_DIFF); break;
      default: break;
    }
    // The shape is finished in its own coordinates before it moves to its column and row in the
    // rectangle.
    const int column = piece % columns_, row = piece / columns_;
    OffsetRgn(r, column * S + rect.left, row * S + rect.top);
    return r;
  }
  // Random start, then onward to the first undrawn piece. Choosing does not mark it; DrawFrame
  // does that once it is drawn.
  int FxPuzzlePickPiece() const {
    const int start = FxRand() % pieces_;
    for (int i = 0; i < pieces_; ++i) {
      const int p = (start + i) % pieces_;
      if (table_.get()[p] != kPuzzleDrawn) return p;
    }
    return -1;
  }
  int size_ = 30, columns_ = 0, rows_ = 0, pieces_ = 0, tab_ = 0, neck_ = 0, notch_ = 0;
  HRGN tabs_[4] = {};
  FxWords table_;
};

// ---- FXDRIP ----------------------------------------------------------------------
class FXDRIP final : public FXEFFECT {
 public:
  FXDRIP() { defaultRate = 300; }
  ~FXDRIP() override {
    if (workRegion) DeleteObject(workRegion);
  }
  int Initialise(HDC, HDC) override {
    if (width <= 0 || height <= 0) return 0;
    const int a = static_cast<int>(std::sqrt(static_cast<double>(totalFrames)));
    if (a == 0) {
      framesLeft = 0;
      return 1;
    }
    // Drops are narrower and taller than an even grid would give. For 640 by 480 and 300 frames, a
    // is 17, and a drop is 23 wide and 48 high.
    dropW_ = 3 * width / (5 * a) + 1;
    columns_ = width / dropW_;
    while (width - columns_ * dropW_ >= dropW_) columns_ += (width - columns_ * dropW_) / dropW_ + 1;
    // The additional column covers the remainder: 27 full columns of 23 pixels reach 621, so 28
    // are used.
    columns_ += 1;
    dropH_ = 5 * height / (3 * a) + 1;
    rows_ = height / dropH_;
    while (height - rows_ * dropH_ >= dropH_) rows_ += (height - rows_ * dropH_) / dropH_ + 1;
    rows_ += 1;
    // Slightly more frames than drops: 29 * 12 = 348 in the example, against 28 columns of 12
    // drops. Frames that find no free column draw nothing.
    FxSetFrames(static_cast<DWORD>(columns_ + 1) * (rows_ + 1));
    if (!counts_.make(static_cast<size_t>(columns_))) return 0;
    const int M = std::max(dropW_, dropH_);
    workRegion = CreateRectRgn(0, 0, dropW_ + 1, dropH_ + 1);
    HRGN end = CreateEllipticRgn(0, 0, dropW_ + 1, M);
    if (!workRegion || !end) {
      if (end) DeleteObject(end);
      return 0;
    }
    // The ellipse is centred on the lower edge of the rectangle, so the drop ends in a rounded tip
    // reaching into the next row. The region serves as the pattern for all drops.
    OffsetRgn(end, 0, dropH_ - M / 2);
    CombineRgn(workRegion, workRegion, end, RGN_OR);
    DeleteObject(end);
    return 1;
  }
  int DrawFrame(HDC src, HDC dst) override {
    const int column = FxDripPickColumn();
    if (column < 0) return 1;
    // FxDripPickColumn has already counted this drop, so the first in a column has count 1 and
    // lies at row 0.
    const int count = counts_.get()[column];
    HRGN drop = CreateRectRgn(0, 0, 0, 0);
    if (!drop) {
      takeResult(FALSE);
      return 1;
    }
    // The pattern in `workRegion` stays at the origin; the copy is what moves.
    CombineRgn(drop, workRegion, 0, RGN_COPY);
    OffsetRgn(drop, rect.left + column * (dropW_ + 1), rect.top + (count - 1) * (dropH_ + 1));
    SelectClipRgn(dst, drop);
    takeResult(copyWhole(src, dst));
    DeleteObject(drop);
    return 1;
  }
  // Picks a random column that is not yet full and counts the new drop in it. A column takes rows_
  // + 1 drops, always from the top down, which makes it seem to run.
  int FxDripPickColumn() {
    WORD* c = counts_.get();
    const int start = FxRand() % columns_;
    for (int i = 0; i < columns_; ++i) {
      const int col = (start + i) % columns_;
      if (c[col] <= rows_) {
        ++c[col];
        return col;
      }
    }
    return -1;
  }
  int dropW_ = 1, dropH_ = 1, columns_ = 1, rows_ = 1;
  FxWords counts_;
};

}  // namespace

// Decides the sides of all pieces so that facing sides match. For two pieces in one row, the first
// may get 0x1112, a tab at its right; the second then gets 0x1131, a hole at its left.
void FxPuzzleSides(WORD* pieces, int columns, int rows) {
  // Shifts of the side codes: top, bottom, right, left; and the facing side
  // of the neighbour across each.
  constexpr int kTop = 12, kBottom = 8, kLeftSide = 4, kRightSide = 0;
  auto side = [&](int i, int shift) { return (pieces[i] >> shift) & 0xF; };
  auto set = [&](int i, int shift, int code) {
    // Clears the four bits first, so a code replaces the old one and does not mix with it.
    pieces[i] = static_cast<WORD>((pieces[i] & ~(0xF << shift)) | (code << shift));
  };
  for (int c = 0; c < columns; ++c)
    for (int r = 0; r < rows; ++r) {
      const int i = c + r * columns;
      struct {
        int shift, facing;
        bool border;
        int neighbour;
      } sides[] = {
          {kTop, kBottom, r == 0, i - columns},
          {kBottom, kTop, r == rows - 1, i + columns},
          {kRightSide, kLeftSide, c == columns - 1, i + 1},
          {kLeftSide, kRightSide, c == 0, i - 1},
      };
      for (const auto& s : sides) {
        // Outer sides get 1, which FxPuzzlePieceRegion leaves straight. This test also keeps the
        // neighbour index from being used where no neighbour exists.
        if (s.border) {
          set(i, s.shift, 1);
        } else if (side(i, s.shift) == 0) {
          // A side is drawn by lot once. The neighbour receives the opposite code right away and,
          // finding it nonzero on its own turn, leaves it alone.
          const int code = FxRand() % 2 == 0 ? 3 : 2;
          set(i, s.shift, code);
          set(s.neighbour, s.facing, code == 2 ? 3 : 2);
        }
      }
    }
}

// The case numbers are the effect values of the keyword table: push, slide, drip, tear, puzzle.
// Null means either another type or no memory. The caller owns the object, which still needs
// Initialise before its first frame.
FXEFFECT* FxMakeMovingEffect(int type) {
  switch (type) {
    case 12: return new (std::nothrow) FXPUSH;
    case 13: return new (std::nothrow) FXSLIDE;
    case 17: return new (std::nothrow) FXDRIP;
    case 19: return new (std::nothrow) FXTEAR;
    case 20: return new (std::nothrow) FXPUZZLE;
    default: return nullptr;
  }
}

}  // namespace ql::utl::fx
