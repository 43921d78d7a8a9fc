// Small services of the server library.
#include "memory/lowlevel.h"

#include <time.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "platform/kernel.h"
#include "ql30utl/units.h"

namespace {

// Provides independent helpers for time stamps, 16-bit arithmetic, point conversion, word search,
// large file transfers and drive tests. The exported functions do the work, partly through the
// ql::mem functions, which take explicit inputs in place of the clock or the drawing context.
// Replaceable function pointers supply the timer clock, the drawing scale and the CD-ROM answer.
// The timer state, these pointers and the point buffer are shared by all callers.
SHORT low16(int32_t v) { return static_cast<SHORT>(static_cast<uint16_t>(static_cast<uint32_t>(v))); }

// ---- Drawing context of SCALEPOINTSTODEVICE ----
ql::mem::DrawScaleQuery g_drawScale = nullptr;

// ---- Timer ----
uint64_t monotonicMicroseconds() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}
uint64_t (*g_clock)(void) = monotonicMicroseconds;
bool g_timerRunning = false;
uint64_t g_timerStart = 0;
// Before any timing has run, a sample gives this value, which reads as 0 microseconds elapsed.
DWORD g_frozenCount = 0xFFFFFFFFu;

DWORD countNow() {
  // 1,500 microseconds after the start the count is 4,294,965,795. The difference is kept in 64
  // bits so that a timing longer than about 71 minutes reaches the clamp and does not wrap.
  uint64_t elapsed = g_clock() - g_timerStart;
  // The count falls to 0 and stays there, as the wait count expires.
  return elapsed >= 0xFFFFFFFFu ? 0 : static_cast<DWORD>(0xFFFFFFFFu - elapsed);
}

// ---- CD-ROM ----
ql::mem::CdromAnswer noExtensions(UINT) { return {0x150B, 0}; }
// ISCDROMDRIVE calls through this pointer without a test, so it must not be null; setCdromQuery
// puts the default back when given null.
ql::mem::CdromQuery g_cdrom = noExtensions;

// ---- MAPPOINTSTORECT's buffer ----
std::vector<POINT>& mapBuffer() {
  // Static storage outlives the call, which lets MAPPOINTSTORECT return a pointer into it.
  static std::vector<POINT> buffer;
  return buffer;
}

}  // namespace

namespace ql::mem {

void fillDateStamp(BYTE* stamp, int year, int month, int day, int weekday, int hour, int minute,
                   int second, int hundredths) {
  ql::store16(stamp, static_cast<uint16_t>(year));
  stamp[2] = static_cast<BYTE>(month);
  stamp[3] = static_cast<BYTE>(day);
  stamp[4] = static_cast<BYTE>(weekday);
  stamp[5] = static_cast<BYTE>(hour);
  stamp[6] = static_cast<BYTE>(minute);
  stamp[7] = static_cast<BYTE>(second);
  stamp[8] = static_cast<BYTE>(hundredths);
}

SHORT scaleToDevice(SHORT v, int32_t scale) {
  // The product is taken in 64 bits because a 16-bit value times a 32-bit scale can exceed 32
  // bits.
  int64_t p = static_cast<int64_t>(v) * scale;
  // Adding or subtracting half of 1,440 before the truncating division does the rounding: 100 at
  // scale 96 gives (9,600 + 720) / 1,440 = 7, and -100 gives -7.
  int64_t q = p >= -720 ? (p + 720) / 1440 : (p - 720) / 1440;
  return low16(static_cast<int32_t>(q));
}

DrawScaleQuery setDrawScaleQuery(DrawScaleQuery query) {
  DrawScaleQuery old = g_drawScale;
  g_drawScale = query;
  return old;
}

std::vector<UINT> hugeTransferPieces(UINT offset, DWORD count) {
  std::vector<UINT> pieces;
  // The offset must be below 0x10000, so that the first piece is at least one byte and the loop
  // advances. Offset 0xFF00 with 0x200 bytes gives pieces of 256 and 256; offset 0 with 70,000
  // bytes gives 65,535, 1 and 4,464.
  uint32_t room = 0x10000u - offset;  // bytes left in the first segment
  while (count > 0) {
    uint32_t seg = std::min<uint32_t>(room, count);
    if (seg == 0x10000u) {  // a whole segment: 65,535 and 1
      pieces.push_back(0xFFFF);
      pieces.push_back(1);
    } else {
      pieces.push_back(static_cast<UINT>(seg));
    }
    count -= seg;
    room = 0x10000u;
  }
  return pieces;
}

void setTimerClock(uint64_t (*microseconds)(void)) {
  // A running timing keeps the start mark of the previous clock, so a new clock belongs before
  // STARTTIMER.
  g_clock = microseconds ? microseconds : monotonicMicroseconds;
}

CdromQuery setCdromQuery(CdromQuery query) {
  CdromQuery old = g_cdrom;
  g_cdrom = query ? query : noExtensions;
  return old;
}

}  // namespace ql::mem

extern "C" {

void DOSGETDATETIME(BYTE* stamp) {
  if (!stamp) return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  tm local{};
  localtime_r(&ts.tv_sec, &local);
  // The tm fields count years from 1900 and months from 0, while the stamp holds the full year and
  // months from 1. Ten million nanoseconds make one hundredth.
  ql::mem::fillDateStamp(stamp, local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_wday,
                         local.tm_hour, local.tm_min, local.tm_sec,
                         static_cast<int>(ts.tv_nsec / 10000000));
}

DWORD MULDIVROUND(SHORT value, SHORT multiplier, SHORT divisor) {
  uint32_t v = static_cast<uint32_t>(std::abs(static_cast<int32_t>(value)));
  uint32_t m = static_cast<uint32_t>(std::abs(static_cast<int32_t>(multiplier)));
  uint32_t d = static_cast<uint32_t>(std::abs(static_cast<int32_t>(divisor)));
  bool negative = ((value < 0) + (multiplier < 0) + (divisor < 0)) % 2 == 1;
  // Work is done on magnitudes and the sign is put back at the end, so adding half the divisor
  // rounds away from zero on both sides: 25 * 50 / 100 becomes (1,250 + 50) / 100 = 13.
  uint32_t p = v * m + d / 2;
  // The first test also catches a divisor of 0, since any high word is >= 0, and so the division
  // is not reached. A quotient magnitude of 0x8000 or more counts as not fitting, even for
  // -32,768.
  if ((p >> 16) >= d || ((p / d) & 0x8000u)) return negative ? 0x8000u : 0x7FFFu;
  uint32_t q = p / d;
  WORD result = static_cast<WORD>(negative ? (0u - q) & 0xFFFFu : q);
  return MAKELONG(result, 1);
}

POINT* MAPPOINTSTORECT(const RECT* source, const RECT* dest, UINT count, const POINT* points) {
  if (!source || !dest || (count && !points)) return nullptr;
  // Extents in 16-bit arithmetic, as rectangles hold them.
  SHORT sw = low16(source->right - source->left), sh = low16(source->bottom - source->top);
  SHORT dw = low16(dest->right - dest->left), dh = low16(dest->bottom - dest->top);
  // When both extents are 0 the points are only shifted, so no division by a zero extent arises.
  if ((sw == 0 && dw != 0) || (sh == 0 && dh != 0)) return nullptr;
  std::vector<POINT>& out = mapBuffer();
  out.assign(points, points + count);
  if (out.empty()) out.resize(1);  // a valid pointer even for no points
  if (std::memcmp(source, dest, sizeof(RECT)) == 0) return out.data();
  for (UINT i = 0; i < count; ++i) {
    POINT& p = out[i];
    // Equal extents need only a shift; otherwise the distance from the source edge is scaled
    // first. With source left 10 and width 100, destination left 0 and width 50, x = 35 becomes
    // 13. LOWORD drops the fit flag, so a result out of range enters as 0x7FFF or 0x8000.
    if (sw == dw) p.x = low16(p.x - source->left + dest->left);
    else p.x = low16(static_cast<SHORT>(LOWORD(MULDIVROUND(low16(p.x - source->left), dw, sw))) + dest->left);
    if (sh == dh) p.y = low16(p.y - source->top + dest->top);
    else p.y = low16(static_cast<SHORT>(LOWORD(MULDIVROUND(low16(p.y - source->top), dh, sh))) + dest->top);
  }
  return out.data();
}

void POINTSBOUNDS(const POINT* points, UINT count, RECT* bounds) {
  if (!bounds) return;
  *bounds = RECT{0, 0, 0, 0};
  if (count == 0 || !points) return;
  *bounds = RECT{points[0].x, points[0].y, points[0].x, points[0].y};
  // Starting from the first point keeps the origin out of the bounds. Right and bottom are the
  // largest coordinates themselves, not one past them.
  for (UINT i = 1; i < count; ++i) {
    bounds->left = std::min(bounds->left, points[i].x);
    bounds->top = std::min(bounds->top, points[i].y);
    bounds->right = std::max(bounds->right, points[i].x);
    bounds->bottom = std::max(bounds->bottom, points[i].y);
  }
}

void SCALEPOINTSTODEVICE(POINT* dest, const POINT* source, UINT count) {
  if (!dest || !source || count == 0) return;
  ql::mem::DrawScale ctx;
  if (!g_drawScale || !g_drawScale(&ctx)) {
    DWORD ppi = GETPPIXY();
    // The query may have written to ctx before answering false, so it is reset before the fallback
    // scale is stored.
    ctx = ql::mem::DrawScale{};
    ctx.xScale = static_cast<SHORT>(LOWORD(ppi));
    ctx.yScale = static_cast<SHORT>(HIWORD(ppi));
  }
  if (ctx.ownConversion && ctx.convert) {
    ctx.convert(dest, source, count);
    return;
  }
  for (UINT i = 0; i < count; ++i) {
    POINT p = source[i];  // source and destination may be the same array
    dest[i].x = ql::mem::scaleToDevice(p.x, ctx.xScale);
    dest[i].y = ql::mem::scaleToDevice(p.y, ctx.yScale);
  }
}

SHORT WORDARRAYFIND(WORD word, UINT count, const WORD* array) {
  if (!array) return -1;
  for (UINT i = 0; i < count; ++i)
    if (array[i] == word) return static_cast<SHORT>(i);
  return -1;
}

DWORD DOSHUGEFILEIO(UINT dosFunction, HFILE file, void* buffer, DWORD count) {
  if (dosFunction != DOS_READ && dosFunction != DOS_WRITE) return 0xFFFFFFFFu;
  if (count && !buffer) return 0xFFFFFFFFu;
  auto* p = static_cast<uint8_t*>(buffer);
  // Boundaries are those of the buffer's address, whose low 16 bits give the position in its 64 KB
  // segment. A count of 0 yields no pieces and returns 0 without a file call.
  UINT offset = static_cast<UINT>(reinterpret_cast<uintptr_t>(buffer) & 0xFFFFu);
  DWORD done = 0;
  for (UINT piece : ql::mem::hugeTransferPieces(offset, count)) {
    LONG n = dosFunction == DOS_READ ? _hread(file, p + done, piece) : _hwrite(file, p + done, piece);
    // An error hides the progress made: earlier pieces may already have been transferred, but
    // their count is not returned.
    if (n < 0) return 0xFFFFFFFFu;
    done += static_cast<DWORD>(n);
    if (static_cast<UINT>(n) != piece) break;  // end of file or a full disk: stop here
  }
  return done;
}

BOOL ISCDROMDRIVE(UINT drive) {
  ql::mem::CdromAnswer a = g_cdrom(drive);
  return a.bx == 0xADAD ? static_cast<BOOL>(a.ax) : 0;
}

void STARTTIMER(void) {
  g_timerStart = g_clock();
  g_timerRunning = true;
}

DWORD SAMPLETIMER(void) { return g_timerRunning ? countNow() : g_frozenCount; }

void STOPTIMER(void) {
  // The count is frozen only while a timing runs, so a second stop keeps the count of the first.
  if (g_timerRunning) g_frozenCount = countNow();
  g_timerRunning = false;
}

void QLNVERSION(void) {}

}  // extern "C"
