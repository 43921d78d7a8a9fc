// Small services of the server library: the DOS date-time stamp, rounded
// multiply-divide, point mapping and bounds, page units to device units,
// word search, file transfers of more than 64 KB, the CD-ROM drive test and
// the high-resolution timer.
#pragma once

#include <vector>

#include "platform/types.h"

extern "C" {

// Fills the 9-byte stamp: year (16-bit little-endian), month, day, day of the
// week (0 = Sunday), hour, minute, second, hundredths.
void DOSGETDATETIME(BYTE* stamp);

// value * multiplier / divisor rounded half away from zero, in the low word;
// high word 1, or 0 with 0x7FFF / 0x8000 when the result does not fit.
DWORD MULDIVROUND(SHORT value, SHORT multiplier, SHORT divisor);

// Maps points from one rectangle onto another. The result lives in a buffer
// of the library that holds any count and stays valid until the next call;
// null when a source extent is 0 and the destination extent is not.
POINT* MAPPOINTSTORECT(const RECT* source, const RECT* dest, UINT count, const POINT* points);

// The bounding rectangle (left, top, right, bottom) of the points; all zero
// for no points.
void POINTSBOUNDS(const POINT* points, UINT count, RECT* bounds);

// Page units to device units with the current drawing context's scale.
void SCALEPOINTSTODEVICE(POINT* dest, const POINT* source, UINT count);

// Index of the first equal word, or -1.
SHORT WORDARRAYFIND(WORD word, UINT count, const WORD* array);

// Reads (DOS function 0x3F) or writes (0x40) count bytes in pieces that
// never cross a 64 KB boundary of the buffer nor exceed 65,535 bytes. Returns
// the bytes transferred; a short piece ends the transfer there; a DOS error
// or another function gives 0xFFFFFFFF.
#define DOS_READ 0x3F
#define DOS_WRITE 0x40
DWORD DOSHUGEFILEIO(UINT dosFunction, HFILE file, void* buffer, DWORD count);

// Non-zero when the drive (0 = A) is a CD-ROM drive.
BOOL ISCDROMDRIVE(UINT drive);

// The high-resolution timer: a count in microseconds that falls from
// 0xFFFFFFFF from the start; elapsed = 0xFFFFFFFF - sample. One timing runs
// at a time; STOPTIMER ends it for every caller and freezes the count.
void STARTTIMER(void);
DWORD SAMPLETIMER(void);
void STOPTIMER(void);

void QLNVERSION(void);

}  // extern "C"

namespace ql::mem {

// The 9-byte stamp from broken-down local time.
void fillDateStamp(BYTE* stamp, int year, int month, int day, int weekday, int hour, int minute,
                   int second, int hundredths);

// SCALEPOINTSTODEVICE for explicit scale factors (device pixels per 1440
// page units), rounding half away from zero except for a product of exactly
// -720, which gives 0.
SHORT scaleToDevice(SHORT v, int32_t scale);

// The drawing context that SCALEPOINTSTODEVICE reads. The drawing code
// installs it; without one, the scale factors are the conversion state's
// pixels per inch (the screen at 100 %).
struct DrawScale {
  bool ownConversion = false;  // convert through `convert` instead
  int32_t xScale = 0;
  int32_t yScale = 0;
  void (*convert)(POINT* dest, const POINT* source, UINT count) = nullptr;
};
using DrawScaleQuery = bool (*)(DrawScale* out);  // false: no drawing context
DrawScaleQuery setDrawScaleQuery(DrawScaleQuery query);

// Pieces of a transfer of `count` bytes that starts at `offset` within a 64 KB
// segment: none crosses a segment boundary or exceeds 65,535 bytes.
std::vector<UINT> hugeTransferPieces(UINT offset, DWORD count);

// The timer's microsecond source (tests drive it; null restores the monotonic
// clock).
void setTimerClock(uint64_t (*microseconds)(void));

// The CD-ROM extensions' answer for a drive: (AX, BX) after the drive check
// call; BX must come back as 0xADAD for AX to count. The default stands for a
// system without the extensions.
struct CdromAnswer {
  WORD ax;
  WORD bx;
};
using CdromQuery = CdromAnswer (*)(UINT drive);
CdromQuery setCdromQuery(CdromQuery query);

}  // namespace ql::mem
