// Page units and their conversion to the pixels of the conversion device.
//
// Books store coordinates in twips (1440 to the inch) and text sizes in points
// (72 to the inch). One system-wide conversion state (conversion DC, pixels
// per inch, scale, origin and mode flag) turns them into device pixels and
// back. The plain forms saturate; the scaled forms wrap to 16 bits.
#pragma once

#include "platform/types.h"

extern "C" {

// The saved form of the conversion state: nine 16-bit words, origins and
// scale as their low 16 bits.
typedef struct tagGDIMETRICS {
  WORD hdcConv;
  WORD xOrigin;
  WORD yOrigin;
  WORD nScale;
  WORD fScaledMode;
  WORD nPpiX;
  WORD nPpiY;
  WORD nHalfPpiX;
  WORD nHalfPpiY;
} GDIMETRICS;
static_assert(sizeof(GDIMETRICS) == 18, "GDIMETRICS is nine words");

// State.
BOOL INITMETRICS(HDC hdc, SHORT xOrigin, SHORT yOrigin, DWORD scaleAndMode);
HDC SETCONVERSIONDC(HDC hdc);
DWORD GETPPIXY(void);
UINT GETGDISCALE(void);
void GETGDIMETRICS(GDIMETRICS* out);
void RESTOREGDIMETRICS(const GDIMETRICS* in);

// One coordinate: twips to pixels (P*TTOC*T), pixels to twips (C*TTOP*T).
SHORT PXTTOCXT(SHORT d);
SHORT PYTTOCYT(SHORT d);
SHORT CXTTOPXT(SHORT d);
SHORT CYTTOPYT(SHORT d);
SHORT FMPXTTOCXT(SHORT d);
SHORT FMPYTTOCYT(SHORT d);
SHORT MAGPXTTOCXT(SHORT d);
SHORT MAGPYTTOCYT(SHORT d);
SHORT FMCXTTOPXT(SHORT d);
SHORT FMCYTTOPYT(SHORT d);
SHORT PXTTOPPXT(SHORT d);
SHORT PYTTOPPYT(SHORT d);
SHORT PPXTTOPXT(SHORT d);
SHORT PPYTTOPYT(SHORT d);
SHORT TYTTOCYT(SHORT d);
SHORT CYTTOTYT(SHORT d);

// Points and rectangles.
POINT PAGETOCLIENT(POINT pt, SHORT xOrigin, SHORT yOrigin, SHORT multiplier);
POINT CLIENTTOPAGE(POINT pt, SHORT xOrigin, SHORT yOrigin, UINT divisor);
void ORIENTRECT(RECT* rc);

}  // extern "C"

namespace ql::utl {
// Pixels per inch of a device context. The default asks the DC itself
// (GetDeviceCaps LOGPIXELSX/Y): the screen gives its logical resolution, the
// printer its own (300). Tests may put another query in. Returns false when
// the DC is unknown; its resolution then reads as 0, as GetDeviceCaps
// answers for a bad DC, and conversions answer 0.
using DeviceResolutionQuery = bool (*)(HDC hdc, SHORT* ppiX, SHORT* ppiY);
DeviceResolutionQuery setDeviceResolutionQuery(DeviceResolutionQuery query);

// A picture's length of `pixels` in twips, as CXTTOPXT/CYTTOPYT convert it
// (the view's scale and origin in scaled mode), but worked out in 64 bits
// and held to 1..0x7FFF (the largest a page's coordinates take), so a wide
// picture neither wraps nor comes out empty.
SHORT pictureTwipsX(long pixels);
SHORT pictureTwipsY(long pixels);
}  // namespace ql::utl
