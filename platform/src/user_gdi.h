// The drawing routines the window layer calls.
#pragma once

#include "platform/gdi.h"
#include "platform/surface.h"

// Text output arrives in the drawing layer after shapes; until then captions
// are drawn without their text.
extern "C" __attribute__((weak)) int DrawText(HDC dc, LPCSTR text, int count, RECT* rect, UINT format);

namespace ql::user {
inline bool haveGdi() { return true; }
inline bool haveText() { return &DrawText != nullptr; }
}

#define QL_DT_CENTER DT_CENTER
#define QL_DT_VCENTER DT_VCENTER
#define QL_DT_SINGLELINE DT_SINGLELINE
#define QL_DT_NOPREFIX DT_NOPREFIX
#define QL_TRANSPARENT TRANSPARENT
