// Points (kind 12, and kind 8 on the interpreter's stack), rectangles (13)
// and icons (19).
//
// A point is x, y (signed 16 bits each); a rectangle four signed 16-bit
// numbers in the order its text gives them; an icon an unsigned 16-bit
// length n followed by n bytes of the platform's icon data.
#pragma once

#include "values/value.h"

extern "C" {

// `xy` points to x and y (4 bytes, little-endian).
BOOL VALUENEWPOINT(PLCONTEXT* ctx, VALUE* out, const void* xy);
// `numbers` points to the four numbers (8 bytes).
BOOL VALUENEWRECT(PLCONTEXT* ctx, VALUE* out, const void* numbers);
BOOL VALUENEWICON(PLCONTEXT* ctx, VALUE* out, const void* data, UINT length);
// Reads `count` coordinates from the text into out (16-bit each); records
// class 3 with `message` and the text when the text is not such a list.
BOOL VALUEPARSECOORD(PLCONTEXT* ctx, VALUE text, UINT count, SHORT* out, WORD message);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_NOTRECT = 8042;   // class 3: not four numbers
constexpr WORD ERR_NOTPOINT = 8146;  // class 3: not two numbers
constexpr UINT COORD_MAX_CHARS = 32;

}  // namespace ql::value
