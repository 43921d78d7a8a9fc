// Off-screen surfaces and the device contexts that draw on them: the meeting
// point of the drawing layer and the window layer.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/types.h"

namespace ql::platform::gdi {

// 32-bit pixels, 0x00RRGGBB, rows top to bottom.
struct Surface {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> pixels;
  Surface() = default;
  Surface(int w, int h, uint32_t fill = 0x00FFFFFF) : width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// A device context drawing on `surface` (not owned), with device point (0,0)
// at `origin` in surface coordinates and output clipped to `clip` (surface
// coordinates). The window layer makes one per BeginPaint/GetDC and releases it
// with ReleaseSurfaceDC.
HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip);
void SetSurfaceDCClip(HDC dc, POINT origin, const RECT& clip);
void ReleaseSurfaceDC(HDC dc);

// Writes a surface, or a rectangle of it, as a PNG file. False on failure.
bool SavePng(const Surface& surface, const std::string& path);
bool SavePng(const Surface& surface, const RECT& part, const std::string& path);
// A PNG image in memory as a packed 24-bit DIB (40-byte header, rows bottom
// to top, each padded to 4 bytes; transparency laid over white). Empty when
// the bytes are no PNG, or the picture is wider or higher than maxSide or
// its DIB would pass maxBytes.
std::vector<uint8_t> DibOfPng(const uint8_t* data, size_t size, int maxSide, size_t maxBytes);

// The screen that CreateDC("DISPLAY") draws on and whose size the display
// reports (HORZRES, VERTRES). Until the window layer sets one, a private
// 1024x768 surface stands in. The surface is not owned.
void SetDisplaySurface(Surface* surface);
Surface* GetDisplaySurface();
// Counts drawing through display DCs (CreateDC("DISPLAY")), which may land
// anywhere on the screen; the window layer shows the whole screen again
// when the count has moved.
unsigned long DisplayDrawingCount();

// A palette display (8 bits, RC_PALETTE, 20 static colours) in place of the
// default true-colour display; DCs made afterwards take the setting.
void SetPaletteDisplay(bool on);
bool IsPaletteDisplay();

// Forgets the display resolution read from QUILLON.INI, so that the next
// query reads it again.
void ResetDisplayMetrics();

// Number of live GDI objects (DCs included), for leak checks in tests.
size_t LiveObjectCount();

}  // namespace ql::platform::gdi
