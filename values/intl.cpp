// The international settings packet and the client formats derived from it.
#include "values/intl.h"

#include <cstring>
#include <map>

#include "platform/kernel.h"
#include "ql30utl/strmgr.h"

namespace ql::value {
namespace {

// Fills a packet of country settings from the user's profile and turns its short date and time
// settings into format strings that a context keeps as heap values. One table pairs each packet
// field with a key id, and a single loop loads them all from it. VALUELOADINTLPKT allocates the
// packet, fills it and then builds the two formats; releaseIntlPacket undoes this. A map shared by
// all contexts remembers the global handle behind each packet address, because a context stores
// only the address.
enum class FieldKind { Number, Text };

// Size counts the bytes of the field, for text including the terminating zero, so a size of 2
// holds one character.
struct Field {
  FieldKind kind;
  size_t offset;
  size_t size;
};

// In the order of the key ids 5618 to 5639.
constexpr Field kFields[] = {
    {FieldKind::Number, offsetof(INTLPKT, iCountry), 2},
    {FieldKind::Number, offsetof(INTLPKT, iCurrDigits), 2},
    {FieldKind::Number, offsetof(INTLPKT, iCurrency), 2},
    {FieldKind::Number, offsetof(INTLPKT, iDate), 2},
    {FieldKind::Number, offsetof(INTLPKT, iDigits), 2},
    {FieldKind::Number, offsetof(INTLPKT, iLzero), 2},
    {FieldKind::Number, offsetof(INTLPKT, iMeasure), 2},
    {FieldKind::Number, offsetof(INTLPKT, iNegCurr), 2},
    {FieldKind::Number, offsetof(INTLPKT, iTime), 2},
    {FieldKind::Number, offsetof(INTLPKT, iTLZero), 2},
    {FieldKind::Text, offsetof(INTLPKT, s1159), 3},
    {FieldKind::Text, offsetof(INTLPKT, s2359), 3},
    {FieldKind::Text, offsetof(INTLPKT, sCountry), 64},
    {FieldKind::Text, offsetof(INTLPKT, sCurrency), 4},
    {FieldKind::Text, offsetof(INTLPKT, sDecimal), 2},
    {FieldKind::Text, offsetof(INTLPKT, sLanguage), 64},
    {FieldKind::Text, offsetof(INTLPKT, sList), 2},
    {FieldKind::Text, offsetof(INTLPKT, sLongDate), 32},
    {FieldKind::Text, offsetof(INTLPKT, sShortDate), 16},
    {FieldKind::Text, offsetof(INTLPKT, sThousand), 2},
    {FieldKind::Text, offsetof(INTLPKT, sTime), 2},
    {FieldKind::Text, offsetof(INTLPKT, sDate), 2},
};
// Key ids are computed as first id plus table index, so the section id must directly follow the
// last key: 5618 + 22 entries = 5640. An entry added or moved here needs the same change in the
// string ids.
static_assert(sizeof(kFields) / sizeof(kFields[0]) == kIntlSectionId - kIntlFirstKeyId);

BYTE* at(INTLPKT* p, size_t offset) { return reinterpret_cast<BYTE*>(p) + offset; }
const BYTE* at(const INTLPKT* p, size_t offset) { return reinterpret_cast<const BYTE*>(p) + offset; }

// Where the first occurrence of a pattern starts (letters A-Z compared
// without case), or npos.
size_t findNoCase(const std::string& text, const char* pattern) {
  // The hit points into text's own buffer, so the subtraction gives an index usable with erase.
  LPCSTR hit = VALUESTRSTRI(text.c_str(), pattern);
  return hit ? static_cast<size_t>(hit - text.c_str()) : std::string::npos;
}

// The packets made for contexts, by address, with their global blocks.
std::map<const INTLPKT*, HGLOBAL>& packets() {
  static std::map<const INTLPKT*, HGLOBAL> m;
  return m;
}

constexpr WORD kNoRoom = 15;  // class 2: not enough memory

}  // namespace

void fillIntlPacket(INTLPKT* packet) {
  const INTLPKT& defaults = ql::value::defaultIntl();
  char section[32];
  bool haveSection = LOADRESSTR(kIntlSectionId, section, sizeof section) != 0;
  for (size_t i = 0; i < sizeof(kFields) / sizeof(kFields[0]); ++i) {
    const Field& f = kFields[i];
    char key[32];
    bool haveKey = haveSection && LOADRESSTR(static_cast<SHORT>(kIntlFirstKeyId + i), key, sizeof key) != 0;
    if (f.kind == FieldKind::Number) {
      if (haveKey) {
        // This default is what GetProfileInt answers when the profile lacks the key.
        auto def = static_cast<SHORT>(ql::load16(at(&defaults, f.offset)));
        ql::store16(at(packet, f.offset), GetProfileInt(section, key, def));
      }
      continue;
    }
    const char* def = reinterpret_cast<const char*>(at(&defaults, f.offset));
    char* dst = reinterpret_cast<char*>(at(packet, f.offset));
    std::memset(dst, 0, f.size);
    if (haveKey)
      GetProfileString(section, key, def, dst, static_cast<int>(f.size));
    else
      std::memcpy(dst, def, f.size);
    // A copied default that fills the whole field would otherwise lack its end; longer text is cut
    // to size - 1 characters.
    dst[f.size - 1] = 0;
  }
}

// Shortens runs of letters: "M/d/yyyy" becomes "m/d/y", and "dddd, MMMM dd, yyyy" becomes "dd, M
// dd, y". Only the first match of each pattern changes, and null gives an empty string.
std::string dateFormatFromShortDate(const char* shortDate) {
  std::string f(shortDate ? shortDate : "");
  // The longer run goes first, because "ddd" also matches inside "dddd" and would leave three
  // letters instead of two.
  size_t at4 = findNoCase(f, "dddd");
  if (at4 != std::string::npos) f.erase(at4, 2);
  size_t at3 = findNoCase(f, "ddd");
  if (at3 != std::string::npos) f.erase(at3, 1);
  size_t month4 = findNoCase(f, "MMMM");
  if (month4 != std::string::npos) f.erase(month4, 3);
  // The month4 found before the erase still serves as a flag here: a collapsed "MMMM" is now a
  // single "M", which the "MMM" search would miss, and lowering would lose its capital.
  if (month4 == std::string::npos && findNoCase(f, "MMM") == std::string::npos && !f.empty())
    AnsiLowerBuff(f.data(), static_cast<UINT>(f.size()));
  size_t year3 = findNoCase(f, "yyy");
  if (year3 != std::string::npos) f.erase(year3, 3);
  return f;
}

// With iTLZero and iTime set, separator ":" and s1159 empty, the result is "hh24:min:sec"; with
// both zero and s1159 "AM" it is "h:min:sec AMPM".
std::string timeFormatFromIntl(const INTLPKT& packet) {
  std::string f = "h";
  if (packet.iTLZero != 0) f += 'h';
  if (packet.iTime != 0) f += "24";
  char sep = packet.sTime[0];
  if (sep) f += sep;
  f += "min";
  if (sep) f += sep;
  f += "sec";
  if (packet.s1159[0]) f += " AMPM";
  return f;
}

namespace {

// A format as a heap string; when it cannot be made, class 2, code 15 is
// recorded and the result is the empty value, or the null object reference
// while an error is pending (so that the next use tries again).
VALUE formatValue(PLCONTEXT* ctx, const std::string& format) {
  VALUE v = VALUE_EMPTY;
  // An empty format counts as made, not failed, so VALUELOADINTLPKT does not build it again.
  if (format.empty()) return VALUE_EMPTY;
  if (VALUENEWSTRING(ctx, &v, format.c_str(), static_cast<UINT>(format.size()))) return v;
  CDBSETPLERR(ctx, 2, kNoRoom, 0);
  return ctx->err.wClass ? VALUE_NULLREF : VALUE_EMPTY;
}

// Lets the formats be asked for before a packet is loaded. The result is a reference, not a copy,
// so it must not be used after releaseIntlPacket.
const INTLPKT& packetOf(PLCONTEXT* ctx) { return ctx->lpIntl ? *ctx->lpIntl : ql::value::defaultIntl(); }

}  // namespace

void releaseIntlPacket(PLCONTEXT* ctx) {
  for (VALUE* v : {&ctx->vDateFormat, &ctx->vTimeFormat}) {
    // Without a heap there is nothing left to free the value from, but it is still reset so that a
    // later load builds it anew.
    if (VALUEISHEAPWORD(*v) && ctx->lpHeap) VALUEFREE(ctx, *v);
    *v = VALUE_NULLREF;
  }
  auto it = packets().find(ctx->lpIntl);
  // Only packets allocated by VALUELOADINTLPKT are in the map; any other address is just dropped
  // from the context.
  if (it != packets().end()) {
    GlobalUnlock(it->second);
    GlobalFree(it->second);
    packets().erase(it);
  }
  ctx->lpIntl = nullptr;
}

}  // namespace ql::value

using namespace ql::value;

extern "C" {

VALUE VALUEDATEFORMAT(PLCONTEXT* ctx) { return formatValue(ctx, dateFormatFromShortDate(packetOf(ctx).sShortDate)); }

VALUE VALUETIMEFORMAT(PLCONTEXT* ctx) { return formatValue(ctx, timeFormatFromIntl(packetOf(ctx))); }

// A packet already present is kept, so changed profile settings are picked up only after
// releaseIntlPacket. FALSE means no packet could be allocated; a format that fails still gives
// TRUE, with the error recorded in the context.
BOOL VALUELOADINTLPKT(PLCONTEXT* ctx) {
  if (!ctx->lpIntl) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, sizeof(INTLPKT));
    // The block stays locked until releaseIntlPacket, since the context holds the raw address and
    // a movable block could otherwise shift.
    auto* p = h ? static_cast<INTLPKT*>(GlobalLock(h)) : nullptr;
    if (!p) {
      if (h) GlobalFree(h);
      return FALSE;
    }
    fillIntlPacket(p);
    packets()[p] = h;
    ctx->lpIntl = p;
  }
  // The formats live in the outermost frame, as long as the context.
  ql::value::FrameScope outermost(ctx, 0);
  // The null reference marks a format not yet made, or one that failed with an error pending, so a
  // repeated call fills in just what is missing.
  if (ctx->vDateFormat == VALUE_NULLREF) ctx->vDateFormat = VALUEDATEFORMAT(ctx);
  if (ctx->vTimeFormat == VALUE_NULLREF) ctx->vTimeFormat = VALUETIMEFORMAT(ctx);
  return TRUE;
}

}  // extern "C"
