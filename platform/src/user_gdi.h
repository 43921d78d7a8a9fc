// The drawing routines the window layer calls. They live in the drawing
// layer; the window layer binds to them weakly so that it also builds and
// runs (without drawing into device contexts) in a tree that lacks them.
#pragma once

#include "platform/surface.h"
#include "platform/types.h"

extern "C" {
__attribute__((weak)) int FillRect(HDC dc, const RECT* rect, HBRUSH brush);
__attribute__((weak)) HBRUSH CreateSolidBrush(COLORREF color);
__attribute__((weak)) BOOL DeleteObject(HGDIOBJ obj);
__attribute__((weak)) COLORREF SetTextColor(HDC dc, COLORREF color);
__attribute__((weak)) int SetBkMode(HDC dc, int mode);
__attribute__((weak)) int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);
__attribute__((weak)) int GetRgnBox(HRGN rgn, RECT* out);
}

namespace ql::gdi {
__attribute__((weak)) HDC CreateSurfaceDC(Surface* surface, POINT origin, const RECT& clip);
__attribute__((weak)) void SetSurfaceDCClip(HDC dc, POINT origin, const RECT& clip);
__attribute__((weak)) void ReleaseSurfaceDC(HDC dc);
__attribute__((weak)) bool SavePng(const Surface& surface, const RECT& part, const std::string& path);
}

namespace ql::user {
inline bool haveGdi() { return &gdi::CreateSurfaceDC != nullptr && &gdi::ReleaseSurfaceDC != nullptr; }
}

#ifndef DT_CENTER
#define QL_DT_CENTER 0x0001
#define QL_DT_VCENTER 0x0004
#define QL_DT_SINGLELINE 0x0020
#define QL_DT_NOPREFIX 0x0800
#define QL_TRANSPARENT 1
#endif
