// Bitmap drawing routines: transparent drawing with a key colour, shadowed,
// pressed and disabled renderings, patterned backgrounds, bevels, whole button
// faces and the status-bar band.
//
// Every routine composes in memory DCs compatible with the target, frees the
// objects it makes, restores the colours and selections it changed in the
// caller's DC and answers nonzero on success, 0 on failure. A source rectangle
// that is null or empty means the whole bitmap.
#pragma once

#include "platform/gdi.h"
#include "platform/types.h"

extern "C" {

// The colour record of the drawing routines (null: all defaults). A colour
// with bit 31 set or a negative depth takes its default: the window colour
// as key, the button shadow, highlight and face colours, shadow depth 2,
// highlight depth 1. The pattern is eight 16-bit rows of an 8 x 8 monochrome
// pattern (low byte used), or null for a solid face. Offsets 0-19 are those of
// the 24-byte 16-bit record; the pattern pointer is native here.
#pragma pack(push, 1)
typedef struct tagBMRTRANSFORMINFO {
  COLORREF clrKey;         // 0: pixels of this colour are transparent
  COLORREF clrShadow;      // 4
  COLORREF clrHighlight;   // 8
  COLORREF clrFace;        // 12
  int16_t nShadowDepth;    // 16
  int16_t nHighlightDepth; // 18
  const WORD* lpPattern;   // 20
} BMRTRANSFORMINFO;
#pragma pack(pop)
static_assert(sizeof(BMRTRANSFORMINFO) == 20 + sizeof(void*), "BMRTRANSFORMINFO layout");

#define BMR_DEFAULTCOLOR 0xFFFFFFFFu

// Flags of BMRDRAWBUTTON.
#define BMRB_BACKGROUND 0x0001
#define BMRB_PRESSED 0x0002
#define BMRB_BITMAP 0x0004
#define BMRB_DISABLED 0x0008
#define BMRB_RAISED 0x0010
#define BMRB_SUNKEN 0x0020
#define BMRB_DISABLED2 0x0040
#define BMRB_FRAME 0x0100
#define BMRB_ASIS 0x1000
#define BMRB_FLATDOWN 0x2000
#define BMRB_FOCUS 0x4000

BOOL BMRGETDEFAULTTRANSFORMINFO(BMRTRANSFORMINFO* info);
BOOL BMRDRAWFRAMEAROUNDIT(HDC dc, const RECT* rect);
HBITMAP BMREXTRACTBITMAP(HBITMAP bitmap, const RECT* part);
HBITMAP BMRREPLACEBITMAP(HBITMAP dest, const RECT* rect, HBITMAP source);
HBITMAP BMRCREATECOLORMASK(HDC dc, const RECT* part, COLORREF color);
BOOL BMRAPPLYCOLORMASK(HDC dc, const RECT* rect, HBITMAP mask, DWORD rop);
BOOL BMRDRAWBITMAP(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWBITMAPWITHSHADOW(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWDOWNBITMAP(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWDOWNBITMAPEX(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info,
                         BOOL flag);
BOOL BMRDRAWSHADOW1(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWSHADOW2(HDC dc, int x, int y, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWBACKGROUND(HDC dc, const RECT* rect, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWBEVEL(HDC dc, const RECT* rect, BOOL raised, const BMRTRANSFORMINFO* info);
BOOL BMRDRAWBUTTON(HDC dc, const RECT* button, HBITMAP bitmap, const RECT* part, const BMRTRANSFORMINFO* info,
                   DWORD flags);
BOOL BMRDRAWSTATUSBAR(HDC dc, const RECT* rect, const BMRTRANSFORMINFO* info);

}  // extern "C"
