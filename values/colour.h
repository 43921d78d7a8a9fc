// Colours (kinds 3 and 32, held in the word), colour tables (18) and the
// integer conversion between red-green-blue and hue-lightness-saturation.
//
// A colour payload holds red in bits 7-0, green in 15-8 and blue in 23-16.
// Kind 3 shows it as hue, lightness and saturation, kind 32 as red, green and
// blue. In the integer conversion red, green and blue run 0-255, lightness
// and saturation 0-1020 and hue 0-359 degrees; texts show lightness and
// saturation in percent. A colour table is 64 payloads of 32 bits.
#pragma once

#include "values/value.h"

extern "C" {

constexpr UINT COLORTABLE_ENTRIES = 64;
constexpr UINT COLORTABLE_SIZE = 256;
constexpr UINT COLOR_LINE_MAX = 127;  // a colour-table line holds at most this many characters

BOOL VALUENEWCOLOR(PLCONTEXT* ctx, VALUE* out, DWORD payload, BOOL fRgb);
BOOL VALUENEWCOLORTABLE(PLCONTEXT* ctx, VALUE* out, const DWORD* entries, UINT count);
DWORD COLORHLSTORGB(PLCONTEXT* ctx, LONG hue, LONG lightness, LONG saturation);
LONG COLORRGBTOHLS(PLCONTEXT* ctx, DWORD rgb, LONG* hue, LONG* lightness, LONG* saturation);
// The hue, lightness and saturation texts of a payload (each at most 11
// characters and a 0; the buffers hold 12 bytes or more).
BOOL COLORSTRINGS(PLCONTEXT* ctx, DWORD payload, LPSTR hue, LPSTR lightness, LPSTR saturation);
// Parses "a,b,c" as red, green, blue (fRgb) or hue, lightness, saturation.
BOOL VALUEPARSECOLOR(PLCONTEXT* ctx, VALUE text, BOOL fRgb, DWORD* payload);

}  // extern "C"

namespace ql::value {

constexpr WORD ERR_NOTCOLOR = 8027;       // class 3
constexpr WORD ERR_NOTCOLORTABLE = 8216;  // class 3

// The kind-3 text of a payload ("h,l,s").
bool colourHlsText(PLCONTEXT* ctx, DWORD payload, char* out, UINT size);
// Parses a colour table's 64 lines into entries.
BOOL colourTableParse(PLCONTEXT* ctx, VALUE text, DWORD* entries);

}  // namespace ql::value
