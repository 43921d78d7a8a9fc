// Colours and colour tables: the integer RGB/HLS conversion, texts, parsers
// and kind methods.
#include "values/colour.h"

#include <cmath>
#include <cstdio>
#include <algorithm>
#include <cstring>
#include <string>

#include "values/container_internal.h"

using ql::load32;
using ql::store32;
using namespace ql::value;
using namespace ql::value::detail;

namespace {

// Four times 255, so the lightness of an RGB colour comes out as exactly twice the sum of its
// largest and smallest channel.
constexpr LONG kScale = 1020;     // lightness and saturation run 0-1020
// The scale of the products in COLORHLSTORGB: a channel at full strength is 1040400 there, and is
// brought down to 0-255 at the end.
constexpr LONG kSquare = 1040400;  // kScale * kScale

using Wide = long long;

// Integer division rounding half away from zero.
Wide divRound(Wide num, Wide den, Wide half) { return (num >= 0 ? num + half : num - half) / den; }

// One channel of the colour as a function of hue: a ramp from m1 up to m2 over 0-60, m2 up to 180,
// a ramp down to 240, then m1. The callers shift h by a third of a turn for red and blue. The
// remainder keeps the sign of h, so -120 stays -120 until 360 is added, giving 240 and the result
// m1.
Wide huePart(Wide m1, Wide m2, Wide h) {
  h %= 360;  // the hue may arrive a turn above or below its range
  if (h > 360) h -= 360;
  if (h < 0) h += 360;
  if (h < 60) return m1 + divRound((m2 - m1) * h, 60, 30);
  if (h < 180) return m2;
  if (h < 240) return m1 + divRound((m2 - m1) * (240 - h), 60, 30);
  return m1;
}

// Rounds as the value layer does: to the ceiling unless that is more than
// half away.
double roundHalf(double x) {
  // 2.5 gives 3 and 2.4 gives 2, but -2.5 gives -2: exact halves go up, unlike in divRound.
  double i = std::ceil(x);
  return i - x > 0.5 ? i - 1 : i;
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

bool textOf(PLCONTEXT* ctx, VALUE v, std::string* s) {
  const char* p = nullptr;
  DWORD len = 0;
  if (!stringView(ctx, v, &p, &len)) return false;
  s->assign(p ? p : "", len);
  return true;
}

// Parses one number of a colour text.
bool number(PLCONTEXT* ctx, const std::string& item, double* d) {
  if (item.empty()) return false;
  // Conversion errors are silenced and the caller's setting put back afterwards, so that
  // VALUEPARSECOLOR can report one colour error for the whole text.
  BYTE quiet = ctx->fNoErrors;
  ctx->fNoErrors = 1;
  bool ok = LPSTRTODOUBLE(ctx, d, item.c_str(), 0);
  ctx->fNoErrors = quiet;
  return ok;
}

// Parses a colour text held in `s`; on failure *bad is the message argument
// (the text, or a number value of the component out of range).
bool parseColour(PLCONTEXT* ctx, const std::string& s, bool rgb, DWORD* payload, VALUE text, VALUE* bad) {
  *bad = text;
  // Exactly two commas are required. In "120,50,100" they are found at 3 and 6, which cuts the
  // parts "120", "50" and "100".
  size_t c1 = s.find(','), c2 = c1 == std::string::npos ? c1 : s.find(',', c1 + 1);
  if (c2 == std::string::npos || s.find(',', c2 + 1) != std::string::npos) return false;
  std::string part[3] = {s.substr(0, c1), s.substr(c1 + 1, c2 - c1 - 1), s.substr(c2 + 1)};
  while (!part[2].empty() && isBlank(part[2].back())) part[2].pop_back();
  double d[3];
  // All three parts are converted before a range is checked, so a part that is no number leaves
  // *bad as the text even when an earlier one is out of range.
  for (int i = 0; i < 3; ++i)
    if (!number(ctx, part[i], &d[i])) return false;
  for (int i = 0; i < 3; ++i) {
    double top = rgb ? 255 : (i == 0 ? 360 : 100);
    // Written as a negated test so that a NaN, for which both comparisons are false, is refused
    // too.
    if (!(d[i] >= 0 && d[i] <= top)) {
      VALUE v;
      QuietScope quiet;
      // If no value can be made for the number, *bad stays the text.
      if (VALUENEWFROMDOUBLE(ctx, &v, d[i])) *bad = v;
      return false;
    }
  }
  // Fractions of RGB parts and of the hue are cut off (12.9 gives 12); percentages keep theirs
  // until they are scaled.
  if (rgb) {
    *payload = static_cast<DWORD>(d[0]) | static_cast<DWORD>(d[1]) << 8 | static_cast<DWORD>(d[2]) << 16;
  } else {
    // Percent to the 0-1020 scale, rounded: 50 gives 51000, then 51050 / 100 = 510.
    auto pct = [](double x) { return (static_cast<LONG>(roundHalf(x * kScale)) + 50) / 100; };
    *payload = COLORHLSTORGB(ctx, static_cast<LONG>(d[0]), pct(d[1]), pct(d[2]));
  }
  return true;
}

int rgbText(DWORD payload, char* out, size_t size) {
  return std::snprintf(out, size, "%d,%d,%d", static_cast<int>(payload & 0xFF),
                       static_cast<int>((payload >> 8) & 0xFF), static_cast<int>((payload >> 16) & 0xFF));
}

// Kind methods of the colour words.
BOOL colourToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  // Both kinds carry an RGB payload and the kind just picks the text. An HLS text is therefore
  // computed back from RGB and can differ from the one parsed: "120,50,0" is stored as grey 128,
  // which reads back with hue 0 and lightness 50.1875.
  char text[64];
  DWORD payload = VALUEPAYLOAD(v);
  int n;
  if (VALUEKIND(v) == VK_RGBCOLOR) {
    n = rgbText(payload, text, sizeof text);
  } else {
    colourHlsText(ctx, payload, text, sizeof text);
    n = static_cast<int>(std::strlen(text));
  }
  return VALUENEWSTRING(ctx, out, text, static_cast<UINT>(n));
}
BOOL hlsFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  DWORD p;
  return VALUEPARSECOLOR(ctx, text, FALSE, &p) && VALUENEWCOLOR(ctx, out, p, FALSE);
}
BOOL rgbFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  DWORD p;
  return VALUEPARSECOLOR(ctx, text, TRUE, &p) && VALUENEWCOLOR(ctx, out, p, TRUE);
}
// The native form is the packed RGB number even for an HLS text. A buffer under 4 bytes fails
// before the text is parsed.
BOOL hlsToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  DWORD p;
  if (cbOut < 4 || !VALUEPARSECOLOR(ctx, text, FALSE, &p)) return FALSE;
  store32(out, p);
  return TRUE;
}
BOOL rgbToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  DWORD p;
  if (cbOut < 4 || !VALUEPARSECOLOR(ctx, text, TRUE, &p)) return FALSE;
  store32(out, p);
  return TRUE;
}
uintptr_t colourData(HEAP*, VALUE v) { return VALUEPAYLOAD(v); }

// Colour tables.
BOOL tableToString(PLCONTEXT* ctx, VALUE* out, VALUE v) {
  const BYTE* t = static_cast<const BYTE*>(HEAPVALUETOPOINTER(ctx->lpHeap, v));
  std::string text;
  for (UINT i = 0; i < COLORTABLE_ENTRIES; ++i) {
    char line[3 * 32 + 4];
    colourHlsText(ctx, load32(t + 4 * i), line, sizeof line);
    if (i) text += "\r\n";
    text += line;
  }
  return VALUENEWSTRING(ctx, out, text.data(), static_cast<UINT>(text.size()));
}
BOOL tableFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  DWORD e[COLORTABLE_ENTRIES];
  return colourTableParse(ctx, text, e) && VALUENEWCOLORTABLE(ctx, out, e, COLORTABLE_ENTRIES);
}
// The entries are parsed into a local array first, so a bad line leaves the caller's buffer
// untouched.
BOOL tableToC(PLCONTEXT* ctx, void* out, DWORD cbOut, VALUE text, DWORD) {
  DWORD e[COLORTABLE_ENTRIES];
  if (cbOut < COLORTABLE_SIZE || !colourTableParse(ctx, text, e)) return FALSE;
  for (UINT i = 0; i < COLORTABLE_ENTRIES; ++i) store32(static_cast<BYTE*>(out) + 4 * i, e[i]);
  return TRUE;
}
// Entries are plain numbers that refer to no other heap object, so copying the bytes copies the
// whole table.
BOOL tableCopy(PLCONTEXT* ctx, WORD frame, VALUE* out, VALUE v) {
  BYTE* p = allocIn(ctx, frame, VK_COLORTABLE, COLORTABLE_SIZE);
  if (!p) return FALSE;
  std::memcpy(p, HEAPVALUETOPOINTER(ctx->lpHeap, v), COLORTABLE_SIZE);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

// A colour lies wholly in its value word, so copying and saving work on the word; a table is a
// heap object and needs its own copy method.
const VALUEMETHODS kHls = {VCLASS_OTHER, colourToString, hlsFromString, colourData, hlsToC,
                           copyWordUnchanged, VALUEVALIDATEDEFAULT, wordSavedSize, wordLoad, wordSave};
const VALUEMETHODS kRgb = {VCLASS_OTHER, colourToString, rgbFromString, colourData, rgbToC,
                           copyWordUnchanged, VALUEVALIDATEDEFAULT, wordSavedSize, wordLoad, wordSave};
const VALUEMETHODS kTable = {VCLASS_OTHER, tableToString, tableFromString, heapDataPointer, tableToC,
                             tableCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const KindMethodsRegistration kRegHls(VK_HLSCOLOR, &kHls);
const KindMethodsRegistration kRegRgb(VK_RGBCOLOR, &kRgb);
const KindMethodsRegistration kRegTable(VK_COLORTABLE, &kTable);

}  // namespace

extern "C" {

// The payload is RGB for both kinds; fRgb does not convert it.
BOOL VALUENEWCOLOR(PLCONTEXT*, VALUE* out, DWORD payload, BOOL fRgb) {
  *out = MAKEVALUE(fRgb ? VK_RGBCOLOR : VK_HLSCOLOR, payload);
  return TRUE;
}

// Surplus entries are dropped and missing ones become 0; a null `entries` gives a table of zeros.
BOOL VALUENEWCOLORTABLE(PLCONTEXT* ctx, VALUE* out, const DWORD* entries, UINT count) {
  if (count > COLORTABLE_ENTRIES) count = COLORTABLE_ENTRIES;
  BYTE* p = allocIn(ctx, ctx->nFrame, VK_COLORTABLE, COLORTABLE_SIZE);
  if (!p) return FALSE;
  for (UINT i = 0; i < COLORTABLE_ENTRIES; ++i) store32(p + 4 * i, entries && i < count ? entries[i] : 0);
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, p);
  return TRUE;
}

DWORD COLORHLSTORGB(PLCONTEXT*, LONG hue, LONG lightness, LONG saturation) {
  // Worked in 64 bits: callers may pass components outside their scales.
  Wide h = hue, l = lightness, s = saturation;
  Wide r, g, b;
  // Without saturation the hue has no effect. The product puts the grey on the same scale as m1
  // and m2.
  if (s == 0) {
    r = g = b = l * kScale;
  } else {
    // m2 is the strongest channel and m1 the weakest, mirrored about the lightness. For hue 120,
    // lightness 510, saturation 1020, m2 is 1040400 and m1 is 0; green gets m2, red and blue get
    // m1, so the result is pure green.
    Wide m2 = l <= kScale / 2 ? l * (kScale + s) : l * (kScale - s) + s * kScale;
    Wide m1 = 2 * kScale * l - m2;
    r = huePart(m1, m2, h + 120);
    g = huePart(m1, m2, h);
    b = huePart(m1, m2, h - 120);
  }
  // Clamping keeps a channel from spilling into its neighbour's byte when a component was outside
  // its scale.
  auto channel = [](Wide c) {
    Wide v = divRound(c * 255, kSquare, kSquare / 2);
    return static_cast<DWORD>(v < 0 ? 0 : v > 255 ? 255 : v);
  };
  return channel(r) | channel(g) << 8 | channel(b) << 16;
}

LONG COLORRGBTOHLS(PLCONTEXT*, DWORD rgb, LONG* hue, LONG* lightness, LONG* saturation) {
  LONG r = rgb & 0xFF, g = (rgb >> 8) & 0xFF, b = (rgb >> 16) & 0xFF;
  LONG mx = std::max(r, std::max(g, b)), mn = std::min(r, std::min(g, b));
  LONG sum = mx + mn;
  LONG l = (sum * kScale + 255) / 510;
  LONG h = 0, s = 0;
  // Greys keep hue and saturation 0. Otherwise sum lies in 1-509, so none of the divisors below
  // can be 0.
  if (mx != mn) {
    LONG d = mx - mn;
    if (l <= kScale / 2)
      s = (d * kScale + sum / 2) / sum;
    else
      s = (d * kScale + (510 - sum) / 2) / (510 - sum);
    LONG rd = ((mx - r) * 255 + d / 2) / d;
    LONG gd = ((mx - g) * 255 + d / 2) / d;
    LONG bd = ((mx - b) * 255 + d / 2) / d;
    // 255 units make 60 degrees, and the offsets 510 and 1020 place green at 120 and blue at 240.
    // When channels tie for the largest, red is taken before green and green before blue.
    LONG raw = r == mx ? bd - gd : g == mx ? 510 + rd - bd : 1020 + gd - rd;
    h = static_cast<LONG>(divRound(raw * 60, 255, 127));
    // Hues on the magenta side of red come out negative: 255,0,255 gives raw -255, so -60, so 300.
    if (h < 0) h += 360;
  }
  *hue = h;
  *lightness = l;
  *saturation = s;
  return s;
}

// Each buffer must hold 12 bytes. Percentages are rounded to sixteenths: 510 gives 800 sixteenths,
// which is 50.
BOOL COLORSTRINGS(PLCONTEXT* ctx, DWORD payload, LPSTR hue, LPSTR lightness, LPSTR saturation) {
  LONG h, l, s;
  COLORRGBTOHLS(ctx, payload, &h, &l, &s);
  VALUENUMBERTEXT(h, hue, 12);
  VALUENUMBERTEXT(roundHalf(l * 1600.0 / kScale) * 0.0625, lightness, 12);
  VALUENUMBERTEXT(roundHalf(s * 1600.0 / kScale) * 0.0625, saturation, 12);
  return TRUE;
}

// *payload is written on success only. The error's argument is the text, or the number that was
// out of range.
BOOL VALUEPARSECOLOR(PLCONTEXT* ctx, VALUE text, BOOL fRgb, DWORD* payload) {
  if (text == VALUE_EMPTY) {
    CDBSETPLERR(ctx, 3, ERR_NOTNUMBER, text);
    return FALSE;
  }
  std::string s;
  VALUE bad = text;
  if (!textOf(ctx, text, &s) || !parseColour(ctx, s, fRgb, payload, text, &bad)) {
    CDBSETPLERR(ctx, 3, ERR_NOTCOLOR, bad);
    return FALSE;
  }
  return TRUE;
}

}  // extern "C"

namespace ql::value {

// False means the text did not fit in `size` bytes and was cut.
bool colourHlsText(PLCONTEXT* ctx, DWORD payload, char* out, UINT size) {
  char h[12], l[12], s[12];
  COLORSTRINGS(ctx, payload, h, l, s);
  int n = std::snprintf(out, size, "%s,%s,%s", h, l, s);
  return n >= 0 && static_cast<UINT>(n) < size;
}

// Reads one HLS line per entry and stores RGB payloads. A run of line breaks counts as one
// separator, so blank lines between entries are skipped, but a break at the very start makes the
// first line empty and fails. Text after the last entry is not looked at. On failure, earlier
// entries may already have been written.
BOOL colourTableParse(PLCONTEXT* ctx, VALUE text, DWORD* entries) {
  std::string s;
  bool ok = text != VALUE_EMPTY && textOf(ctx, text, &s);
  size_t pos = 0;
  for (UINT i = 0; ok && i < COLORTABLE_ENTRIES; ++i) {
    size_t end = s.find_first_of("\r\n", pos);
    if (end == std::string::npos) end = s.size();
    std::string line = s.substr(pos, end - pos);
    pos = end;
    while (pos < s.size() && (s[pos] == '\r' || s[pos] == '\n')) ++pos;
    VALUE bad;
    ok = !line.empty() && line.size() <= COLOR_LINE_MAX && parseColour(ctx, line, false, &entries[i], text, &bad);
    if (!ok && bad != text) VALUEFREE(ctx, bad);
  }
  if (!ok) CDBSETPLERR(ctx, 3, ERR_NOTCOLORTABLE, text);
  return ok;
}

}  // namespace ql::value
