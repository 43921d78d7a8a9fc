// Chunks of field text, text values and the text properties that read the
// line table.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "store/bookfont.h"
#include "text/caret.h"
#include "text/chunks.h"
#include "text/layout.h"
#include "text/lines.h"

namespace ql::text {
namespace {

constexpr WORD kToEnd = 0xFFFF;
constexpr WORD kDescFace = 0, kDescFaceBytes = 32, kDescSize = 32, kDescPitch = 34, kDescCharset = 35,
               kDescStyle = 36;

const char* separator(WORD kind) {
  switch (kind) {
    case CHUNK_ITEM: return ",";
    case CHUNK_LINE: return "\r\n";
    default: return "";
  }
}

// Where a put into chunks first..last goes in `text`: the stretch replaced
// and the separators to add before the value.
struct PutPlace {
  WORD start, length;
  std::string prefix;
};

PutPlace placeFor(const char* text, WORD len, WORD kind, WORD first, WORD last, WORD mode) {
  if (first == 0) first = 1;
  if (last < first) last = first;
  CHUNKPOS pos{};
  CDBCHUNKFIND(kind, first, static_cast<WORD>(last - first), text, len, &pos);
  PutPlace p{pos.oStart, 0, {}};
  if (pos.nFound == 0) {
    // Past the end: items and lines are made, words and characters go at the end.
    for (WORD i = 0; i < pos.nMissing; ++i) p.prefix += separator(kind);
    if (kind == CHUNK_WORD && len && pos.oStart == len) p.prefix.assign(1, ' ');
  } else if (mode == FLDPUT_AFTER) {
    p.start = static_cast<WORD>(pos.oStart + pos.cbLength);
  } else if (mode != FLDPUT_BEFORE) {
    p.length = pos.cbLength;
  }
  return p;
}

// The text line (1-based, by CR LF) of a position.
WORD textLineOf(WORD position) {
  const char* t = textBytes();
  const WORD len = current().wTextLength;
  WORD n = 1;
  for (WORD i = 0; t && i + 1 < len && i + 2 <= position; ++i)
    if (t[i] == '\r' && t[i + 1] == '\n') ++n;
  return n;
}

}  // namespace

std::string chunkGet(const std::string& text, WORD kind, WORD first, WORD last) {
  if (first == 0) first = 1;
  if (last < first) last = first;
  CHUNKPOS pos{};
  CDBCHUNKFIND(kind, first, static_cast<WORD>(last - first), text.data(), static_cast<WORD>(text.size()), &pos);
  if (pos.nFound == 0) return {};
  return text.substr(pos.oStart, pos.cbLength);
}

std::string chunkPut(const std::string& text, WORD kind, WORD first, WORD last, const std::string& value, WORD mode) {
  PutPlace p = placeFor(text.data(), static_cast<WORD>(text.size()), kind, first, last, mode);
  return text.substr(0, p.start) + p.prefix + value + text.substr(p.start + p.length);
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

BOOL FLDCHUNKFIND(const FLDCHUNKREQ* req, CHUNKPOS* pos) {
  const WORD len = current().wTextLength;
  WORD start = std::min(req->start, len);
  WORD length = req->length == kToEnd || req->length > len - start ? static_cast<WORD>(len - start) : req->length;
  WORD first = req->first ? req->first : 1;
  WORD last = std::max(req->last, first);
  const char* t = textBytes();
  BOOL ok = CDBCHUNKFIND(req->kind, first, static_cast<WORD>(last - first), t ? t + start : "", length, pos);
  pos->oStart = static_cast<WORD>(pos->oStart + start);
  return ok;
}

WORD FLDCHUNKLAST(WORD kind, WORD start, WORD length) {
  const WORD len = current().wTextLength;
  start = std::min(start, len);
  if (length == kToEnd || length > len - start) length = static_cast<WORD>(len - start);
  CHUNKPOS pos{};
  const char* t = textBytes();
  CDBCHUNKLAST(kind, t ? t + start : "", length, &pos);
  return pos.nFound;
}

BOOL FLDCHUNKREMOVE(WORD start, WORD count, WORD kind) {
  FLDCURRENT& c = current();
  if (!c.lpText || start >= c.wTextLength) return TRUE;
  DWORD r = CDBCHUNKREMOVE(kind, textBytes(), c.wTextLength, start, count);
  const WORD from = LOWORD(r), n = HIWORD(r);
  if (!FLDREPLACETEXT(from, n, nullptr, 0)) return FALSE;
  return relayoutAfterEdit(from);
}

BOOL FLDCHUNKPUT(WORD kind, WORD first, WORD last, const char* text, WORD length, WORD mode) {
  FLDCURRENT& c = current();
  const char* t = textBytes();
  PutPlace p = placeFor(t ? t : "", c.wTextLength, kind, first, last, mode);
  std::string value = p.prefix + std::string(text ? text : "", text ? length : 0);
  if (value.size() > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return FALSE;
  }
  if (!FLDREPLACETEXT(p.start, p.length, value.data(), static_cast<WORD>(value.size()))) return FALSE;
  if (!relayoutAfterEdit(p.start, static_cast<WORD>(value.size()))) return FALSE;
  return TRUE;
}

BOOL FLDTEXTVALUE(PLCONTEXT* ctx, VALUE* out, WORD maximum, WORD start, WORD count) {
  const WORD len = current().wTextLength;
  start = std::min(start, len);
  WORD n = std::min<WORD>(std::min<WORD>(count, static_cast<WORD>(len - start)), maximum);
  const char* t = textBytes();
  if (n && t && VALUENEWSTRING(ctx, out, t + start, n)) return TRUE;
  return VALUENEWSTRING(ctx, out, "", 0);
}

LONG FLDTEXTLINEATPOINT(POINT pt) {
  FLDCURRENT& c = current();
  if (pt.x < c.rcText.left || pt.x >= c.rcText.right || pt.y < c.rcText.top || pt.y >= c.rcText.bottom) return -1;
  if (!c.wTextLength) return 0;
  BOOL below = FALSE;
  WORD line = FLDLINEATPOINT(pt, &below);
  WORD pos = below ? c.wTextLength : FLDPOSATX(line, static_cast<SHORT>(pt.x - c.rcText.left), nullptr);
  const WORD number = textLineOf(pos);
  return static_cast<LONG>(MAKELONG(number, below ? 1 : 0));
}

DWORD FLDTEXTLINESOFRANGE(WORD start, WORD end) {
  const WORD len = current().wTextLength;
  return MAKELONG(textLineOf(std::min(start, len)), textLineOf(std::min(end, len)));
}

WORD FLDTEXTOVERFLOW(void) {
  FLDCURRENT& c = current();
  if (!c.wTextLength) return 0;
  layoutToEnd();
  if (isSingleLine()) {
    // One line: what lies past the text's right edge, and after the line.
    WORD shown = FLDLINETEXTEND(0);
    walkLine(0, [&](const WalkChar& w) {
      if (w.x + w.width > c.wTextWidth) {
        shown = w.pos;
        return false;
      }
      return true;
    });
    return static_cast<WORD>(c.wTextLength - shown);
  }
  const WORD n = FLDLINECOUNT();
  int h = 0;
  for (WORD i = fieldWord(fld::kFirstLine); i < n; ++i) {
    h += FLDLINEHEIGHT(i);
    if (h > c.wTextHeight) return static_cast<WORD>(c.wTextLength - FLDLINESTART(i));
  }
  return 0;
}

WORD FLDFIRSTVISIBLEPOS(void) { return FLDLINESTART(fieldWord(fld::kFirstLine)); }

WORD FLDRANGEFONTINFO(WORD start, WORD count, BYTE* desc) {
  const WORD len = current().wTextLength;
  start = std::min(start, len);
  const WORD end = static_cast<WORD>(std::min<int>(start + std::max<WORD>(count, 1), std::max<WORD>(len, 1)));
  WORD mixed = 0;
  BYTE first[FONTDESC_SIZE];
  styleDesc(FLDRUNSTYLE(FLDRUNOFPOS(start)), first);
  for (WORD i = FLDRUNOFPOS(start); i < FLDRUNCOUNT() && FLDRUNSTART(i) < end; ++i) {
    BYTE d[FONTDESC_SIZE];
    styleDesc(FLDRUNSTYLE(i), d);
    if (lstrcmpi(reinterpret_cast<const char*>(d), reinterpret_cast<const char*>(first)) != 0) mixed |= 1;
    if (load16(d + kDescSize) != load16(first + kDescSize)) mixed |= 2;
    if (d[kDescStyle] != first[kDescStyle]) mixed |= 4;
  }
  if (desc) std::memcpy(desc, first, FONTDESC_SIZE);
  return mixed;
}

BOOL FLDSETRANGEFONT(WORD change, const BYTE* desc, WORD start, WORD count) {
  FLDCURRENT& c = current();
  if (!count || start >= c.wTextLength) return TRUE;
  const WORD end = static_cast<WORD>(std::min<int>(start + count, c.wTextLength));
  if (!FLDSPLITRUNSAT(start, end)) return FALSE;
  for (WORD i = FLDRUNOFPOS(start); i < FLDRUNCOUNT() && FLDRUNSTART(i) < end; ++i) {
    BYTE d[FONTDESC_SIZE];
    const WORD old = FLDRUNSTYLE(i);
    styleDesc(old, d);
    if (change & 1) {
      std::memcpy(d + kDescFace, desc + kDescFace, kDescFaceBytes);
      d[kDescPitch] = desc[kDescPitch];
      d[kDescCharset] = desc[kDescCharset];
    }
    if (change & 2) std::memcpy(d + kDescSize, desc + kDescSize, 2);
    if (change & 4) d[kDescStyle] = desc[kDescStyle];
    CDBSTATUS st = 0;
    WORD style = CDBADDBOOKFONT(&st, d);
    if (!style) {
      c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
      return FALSE;
    }
    reloadBlocks();
    if (old > kDefaultStyleHandle) CDBRELEASEBOOKFONT(old);
    FLDSETRUNSTYLE(i, style);
  }
  FLDRUNSMERGE();
  markLayoutPending();
  return TRUE;
}

}  // extern "C"
