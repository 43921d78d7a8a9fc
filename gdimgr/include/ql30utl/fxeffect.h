// Inside the transition effects: the effect base class that the engine
// drives, the helpers that the effect classes share, and the factory of the
// classes by effect type.
#pragma once

#include <cstdint>
#include <cstring>

#include "ql30utl/fx.h"

namespace ql::utl::fx {

class FXEFFECT;

// What FXINFO holds behind its 64 bytes.
struct FxNative {
  FXNOTIFYPROC notify = nullptr;
  FXDCREQPROC dcRequest = nullptr;
  FXDCRELPROC dcRelease = nullptr;
  FXEFFECT* effect = nullptr;
};
constexpr DWORD kInfoBytes = FXINFO_SIZE + sizeof(FxNative);

inline FxNative readNative(const BYTE* info) {
  FxNative n;
  std::memcpy(&n, info + FXINFO_SIZE, sizeof n);
  return n;
}
inline void writeNative(BYTE* info, const FxNative& n) { std::memcpy(info + FXINFO_SIZE, &n, sizeof n); }

// The colour destination or the plain copy: with destination kind 1 a fill one
// pixel wider and taller than the copy, with the description's solid brush
// (made on first use and kept in the description).
BOOL FxFillOrCopy(BYTE* info, HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop);

// Duration of an effect by the speed of its description, in milliseconds.
DWORD FxDuration(const BYTE* info);

// Longest custom duration kept; longer ones are cut to it.
constexpr DWORD kMaxDuration = 60000;

// A rectangle in double precision.
struct FXDRECT {
  double top = 0, bottom = 0, left = 0, right = 0;
};
FXDRECT FxRectToDouble(const RECT& r);
RECT FxDoubleToRect(const FXDRECT& d);
void FxGrowDRect(FXDRECT& d, double dx, double dy);
void FxMoveDRect(FXDRECT& d, double dx, double dy);

// The two random generators; both are library-wide.
int FxRandom();
int FxRandomRange(int low, int high);
int FxRand();
void FxResetRandomForTests(uint32_t randomState, uint32_t randState);

// The pattern raster operation: the destination where the pattern is 1, the
// source where it is 0.
constexpr DWORD kRopPatternMask = 0xAC0744;

// The base of every effect class.
class FXEFFECT {
 public:
  FXEFFECT();
  virtual ~FXEFFECT();
  FXEFFECT(const FXEFFECT&) = delete;
  FXEFFECT& operator=(const FXEFFECT&) = delete;

  virtual int Initialise(HDC src, HDC dst) = 0;
  virtual int DrawFrame(HDC src, HDC dst) = 0;

  // Clock.
  DWORD startTick = 0, currentTick = 0, endTick = 0;
  double interval = 0, nextDue = 0;
  WORD defaultRate = 10;
  WORD rate = 0, totalFrames = 0, framesLeft = 0, framesDrawn = 0;
  RECT rect{};
  int x = 0, y = 0, width = 0, height = 0, srcX = 0, srcY = 0;
  DWORD rop = 0;
  HDC heldDC = 0;
  HRGN workRegion = 0;
  WORD notifyWnd = 0, notifyMsg = 0, msgFlags = 0, fnFlags = 0;
  BYTE info[FXINFO_SIZE]{};
  HGLOBAL handle = 0;
  bool more = false, done = false, paused = false;
  bool async = false;
  HDC srcDC = 0, dstDC = 0;
  FXNOTIFYPROC notifyProc = nullptr;
  FXDCREQPROC dcRequest = nullptr;
  FXDCRELPROC dcRelease = nullptr;
  DWORD cbData = 0;
  int busy = 0;           // steps in progress
  bool doomed = false;    // destroyed while a step was in progress

  // Frame count (0: by the rate and the duration) and the clock start.
  void FxSetFrames(DWORD frames);
  // Sends a notification by the effect's copy of the notify settings.
  void FxEffectNotify(WORD flags);

  // Helpers of the classes.
  BOOL fillOrCopy(HDC dst, int dx, int dy, int w, int h, HDC src, int sx, int sy, DWORD op) {
    return FxFillOrCopy(info, dst, dx, dy, w, h, src, sx, sy, op);
  }
  // The whole rectangle from the source; the destination's clip decides.
  BOOL copyWhole(HDC src, HDC dst) { return fillOrCopy(dst, rect.left, rect.top, width, height, src, srcX, srcY, rop); }
  // One piece of the rectangle from the corresponding place of the source.
  BOOL copyPart(HDC src, HDC dst, const RECT& part) {
    return fillOrCopy(dst, part.left, part.top, part.right - part.left, part.bottom - part.top, src,
                      srcX + part.left - rect.left, srcY + part.top - rect.top, rop);
  }
  void takeResult(BOOL ok) { more = more && ok; }
  BYTE style() const { return info[FXI_STYLE]; }
  BYTE direction() const { return info[FXI_DIRECTION]; }
};

// A rectangle from ints, and the clip of a DC to one rectangle through a
// region of the effect.
inline RECT FxRect(int l, int t, int r, int b) {
  return RECT{static_cast<int16_t>(l), static_cast<int16_t>(t), static_cast<int16_t>(r), static_cast<int16_t>(b)};
}
inline void FxClipTo(HDC dc, HRGN region, const RECT& r) {
  SetRectRgn(region, r.left, r.top, r.right, r.bottom);
  SelectClipRgn(dc, region);
}

// The effect object of a type, or null for a type without a class.
FXEFFECT* FxMakeEffect(int type);
// The classes that move pictures and uncover them in shapes of their own.
FXEFFECT* FxMakeMovingEffect(int type);

// Puzzle sides: for a grid of columns x rows, the piece words (index
// column + row x columns) with four 4-bit side codes: top in bits 12-15,
// bottom 8-11, left 4-7, right 0-3; 1 flat, 2 a tab, 3 a blank.
void FxPuzzleSides(WORD* pieces, int columns, int rows);
constexpr WORD kPuzzleDrawn = 0xFFFF;

// Stops the effect of a locked description: takes it out of the list of
// running effects and destroys the attached effect object.
void FxStopEffect(HGLOBAL handle, BYTE* info);

// One engine step (used by the engine and by tests that drive frames).
int FxStep(WORD* flags, FXEFFECT* e);

}  // namespace ql::utl::fx
