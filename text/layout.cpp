// Line breaking, the layout pass and the text walk of the current field.
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "text/layout.h"
#include "text/marks.h"
#include "text/lines.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

constexpr SHORT kNewLineWidth = 48;   // a new line starts this wide
constexpr SHORT kLineReserve = 48;    // kept free at the end of a wrapped line
constexpr BYTE kMark126 = 126;

SHORT wholePixels(int v) { return CYTTOPYT(PYTTOCYT(static_cast<SHORT>(v))); }

// Keeps a CR LF pair inside one run: a run that starts at the LF starts one
// on (and goes when that empties it).
void FLDEXTENDRUNOVERLF(WORD lf) {
  const WORD i = FLDRUNOFPOS(lf);
  if (i == 0 || FLDRUNSTART(i) != lf) return;
  FLDSETRUNSTART(i, static_cast<WORD>(lf + 1));
  FLDRUNSMERGE();
}

struct BreakResult {
  WORD end = 0;
  int width = 0;
  bool paraEnd = false;
  bool textEnd = false;
  bool progress = true;
};

// Breaks one line from `start` against `limit` (page units). With wrap off
// the line is cut before the first character that does not fit; in fields
// that do not wrap at all it runs to its paragraph's end.
BreakResult breakFrom(WORD start, int limit, int indent, bool wrap, bool cutChars) {
  FLDCURRENT& c = current();
  const char* t = textBytes();
  const WORD len = c.wTextLength;
  const int px = onePixelX();
  BreakResult r;
  int width = 0;
  WORD lastBreak = 0;
  int widthAtBreak = 0;
  WORD runIndex = FLDRUNOFPOS(start);
  WORD runEnd = FLDRUNEND(runIndex);
  const StyleFont* font = &styleFont(FLDRUNSTYLE(runIndex));
  for (WORD pos = start; pos < len; ++pos) {
    while (pos >= runEnd && runIndex + 1 < FLDRUNCOUNT()) {
      ++runIndex;
      runEnd = FLDRUNEND(runIndex);
      font = &styleFont(FLDRUNSTYLE(runIndex));
    }
    const BYTE ch = static_cast<BYTE>(t[pos]);
    if (ch == '\n') {
      r.end = static_cast<WORD>(pos + 1);
      r.width = width;
      return r;
    }
    if (ch == '\r' && pos + 1 < len && t[pos + 1] == '\n') {
      if (c.lpRuns) FLDEXTENDRUNOVERLF(static_cast<WORD>(pos + 1));
      r.end = static_cast<WORD>(pos + 2);
      r.width = width;
      r.paraEnd = true;
      return r;
    }
    const int w = ch == '\t' ? tabAdvanceAt(indent + width, pos) : glyphWidth(*font, ch, runIndex);
    if (wrap) {
      if (ch == ' ') {
        width += w;  // blanks hang past the end of the line
        lastBreak = static_cast<WORD>(pos + 1);
        widthAtBreak = width;
        continue;
      }
      width += w;
      const bool fits = width - limit < px;  // a line may overrun by less than a pixel
      if ((ch == '\t' || ch == '-') && fits) {
        lastBreak = static_cast<WORD>(pos + 1);
        widthAtBreak = width;
        continue;
      }
      if (!fits) {
        if (lastBreak > start) {
          r.end = lastBreak;
          r.width = widthAtBreak;
          return r;
        }
        r.progress = false;  // a word longer than the line: cut it between characters
        return r;
      }
    } else {
      if (cutChars && pos > start && width + w - limit >= px) {
        r.end = pos;
        r.width = width;
        return r;
      }
      width += w;
    }
  }
  r.end = len;
  r.width = width;
  r.paraEnd = true;
  r.textEnd = true;
  return r;
}

// The largest ascent and descent over the runs that a stretch crosses.
void stretchMetrics(WORD start, WORD end, SHORT* ascent, SHORT* descent) {
  FLDDEFAULTMETRICS(ascent, descent);
  if (end <= start) return;
  for (WORD i = FLDRUNOFPOS(start), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < end; ++i) {
    if (FLDRUNEND(i) <= start && FLDRUNEND(i) != FLDRUNSTART(i)) continue;
    SHORT a = 0, d = 0;
    lineMetricsOfStyle(FLDRUNSTYLE(i), &a, &d);
    pictureMetrics(i, &a, &d);
    if (a > *ascent) *ascent = a;
    if (d > *descent) *descent = d;
  }
}

}  // namespace

SHORT onePixelX() { return CXTTOPXT(1); }

void lineMetricsOfStyle(WORD style, SHORT* ascent, SHORT* descent) {
  const StyleFont& f = styleFont(style);
  int a = f.ascent, d = f.descent;
  if (f.position == 1) {
    a *= 2;
    d += f.scriptOffset;
  } else if (f.position == 2) {
    a -= f.scriptOffset;
    d *= 2;
  }
  switch (fieldByte(fld::kSpacing)) {
    case 1: a = a * 3 / 2, d = d * 3 / 2; break;
    case 2: a *= 2, d *= 2; break;
    default: break;
  }
  *ascent = wholePixels(a);
  *descent = wholePixels(d);
}

SHORT charWidthAt(WORD position) {
  const BYTE ch = static_cast<BYTE>(FLDCHARAT(position));
  if (ch == '\r' || ch == '\n') return 0;
  const WORD run = FLDRUNOFPOS(position);
  return static_cast<SHORT>(glyphWidth(styleFont(FLDRUNSTYLE(run)), ch, run));
}

int lineStartX(WORD line) { return FLDLINEINDENT(line) + FLDLINEOFFSET(line); }

void walkLine(WORD line, const std::function<bool(const WalkChar&)>& visit) {
  const char* t = textBytes();
  if (!t) return;
  const WORD start = FLDLINESTART(line), end = FLDLINETEXTEND(line);
  if (end <= start) return;
  // Justification: the slack is spread over the blanks after the last tab,
  // trailing blanks left out.
  int blanks = 0, extra = 0, seen = 0;
  WORD lastTab = start, trimmed = end;
  if (FLDLINEALIGN(line) == 3) {
    while (trimmed > start && t[trimmed - 1] == ' ') --trimmed;
    for (WORD p = start; p < trimmed; ++p)
      if (t[p] == '\t') lastTab = static_cast<WORD>(p + 1);
    for (WORD p = lastTab; p < trimmed; ++p)
      if (t[p] == ' ') ++blanks;
    extra = FLDLINESLACK(line);
    if (extra < 0 || blanks == 0) extra = 0;
  }
  const int quotient = blanks ? extra / blanks : 0, remainder = blanks ? extra % blanks : 0;
  int x = lineStartX(line);
  const int offset = FLDLINEOFFSET(line);
  WORD runIndex = FLDRUNOFPOS(start);
  WORD runEnd = FLDRUNEND(runIndex);
  const StyleFont* font = &styleFont(FLDRUNSTYLE(runIndex));
  for (WORD p = start; p < end; ++p) {
    while (p >= runEnd && runIndex + 1 < FLDRUNCOUNT()) {
      ++runIndex;
      runEnd = FLDRUNEND(runIndex);
      font = &styleFont(FLDRUNSTYLE(runIndex));
    }
    const BYTE ch = static_cast<BYTE>(t[p]);
    // Tabs are measured from the line's indent, as the line was broken, so
    // that aligned lines keep the width their break measured.
    int w = ch == '\t' ? tabAdvanceAt(x - offset, p) : glyphWidth(*font, ch, runIndex);
    if (ch == ' ' && blanks && p >= lastTab && p < trimmed) {
      ++seen;
      w += quotient + (seen > blanks - remainder ? 1 : 0);
    }
    if (!visit(WalkChar{p, ch, x, w, runIndex})) return;
    x += w;
  }
}

int xOfPosition(WORD line, WORD position) {
  int x = lineStartX(line);
  walkLine(line, [&](const WalkChar& w) {
    if (w.pos >= position) return false;
    x = w.x + w.width;
    return true;
  });
  return x;
}

WORD positionAtX(WORD line, int x) {
  const WORD start = FLDLINESTART(line);
  if (x <= lineStartX(line)) return start;
  WORD pos = FLDLINETEXTEND(line);
  walkLine(line, [&](const WalkChar& w) {
    if (x < w.x + w.width / 2) {
      pos = w.pos;
      return false;
    }
    return true;
  });
  return pos;
}

BOOL layoutToEnd() {
  FLDCURRENT& c = current();
  if (flagA(FLA_LAIDOUT) && !flagA(FLA_LAYOUTPENDING)) return TRUE;
  WORD from = c.lpLines ? static_cast<WORD>(FLDLINECOUNT() - 1) : 0;
  if (flagA(FLA_LAYOUTPENDING)) from = 0;
  return FLDLAYOUTLINES(from, 0, -1);
}

void noteRepaint(WORD from, WORD to) {
  FLDCURRENT& c = current();
  if (c.nRepaintFirst < 0 || from < c.nRepaintFirst) c.nRepaintFirst = from;
  if (c.nRepaintLast < to) c.nRepaintLast = to;
}

BOOL relayoutAfterEdit(WORD position, WORD length) {
  BOOL ok = FALSE;
  if (!current().lpLines) {
    ok = FLDLAYOUTLINES(0, 0, -1);
  } else {
    // The line that holds the character before the edit (lines the edit
    // swallowed start at its position), and the one before it, whose last
    // word may move down or take the edited one up.
    WORD line = FLDLINEOFPOS(position);
    while (line > 0 && FLDLINESTART(line) >= position) --line;
    const WORD from = line ? static_cast<WORD>(line - 1) : 0;
    current().wEditEnd = static_cast<WORD>(position + length);
    ok = FLDLAYOUTLINES(from, 2, -1);
    current().wEditEnd = 0;
  }
  // The lines that hold the edited text are drawn again even when their breaks stay.
  if (ok && current().lpLines) noteRepaint(FLDLINEOFPOS(position), FLDLINEOFPOS(static_cast<WORD>(position + length)));
  return ok;
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

SHORT FLDCHARWIDTH(BYTE ch, WORD style, SHORT mark) {
  if (mark == FLDMARK_PICTURE) return static_cast<SHORT>(pictureWidth(style));
  const StyleFont& font = styleFont(style);
  if (mark >= kFirstMark && mark <= kLastMark) return static_cast<SHORT>(markWidth(font, static_cast<BYTE>(mark)));
  return font.widths[ch];
}

LONG FLDBREAKLINE(WORD line, WORD start, BOOL wrap) {
  FLDCURRENT& c = current();
  FLDINITLINE(line);
  FLDSETLINESTART(line, start);
  const SHORT room = FLDLINEROOM(line);
  const int limit = room > kLineReserve ? room - kLineReserve : room;
  const int indent = FLDLINEINDENT(line);
  BYTE flags = 0;
  BreakResult r;
  if (start >= c.wTextLength) {
    r.end = c.wTextLength;
    r.paraEnd = r.textEnd = true;
  } else {
    r = breakFrom(start, limit, indent, wrap != FALSE, wraps() || isSingleLine());
    if (!r.progress) return start;
    if (!wrap) flags |= LNF_NOWRAP;
  }
  const char* t = textBytes();
  for (WORD p = start; p < r.end; ++p) {
    if (t[p] == '\t') flags |= LNF_TAB;
    if (static_cast<BYTE>(t[p]) == kMark126) flags |= LNF_MARK126;
  }
  if (r.paraEnd) flags |= LNF_PARAEND;
  SHORT a = 0, d = 0;
  stretchMetrics(start, r.end, &a, &d);
  FLDSETLINEASCENT(line, a);
  FLDSETLINEDESCENT(line, d);
  FLDSETLINEWIDTH(line, static_cast<SHORT>(r.width > 0x7FFF ? 0x7FFF : r.width));
  FLDSETLINEEND(line, r.end);
  FLDSETLINEFLAG(line, static_cast<BYTE>(LNF_TAB | LNF_NOWRAP | LNF_PARAEND | LNF_MARK126), FALSE);
  FLDSETLINEFLAG(line, flags, TRUE);
  return r.textEnd ? -1 : r.end;
}

BOOL FLDLAYOUTLINES(WORD first, WORD minimum, LONG limit) {
  FLDCURRENT& c = current();
  if (c.wTextLength == 0) {
    setFieldWord(fld::kFirstLine, 0);
    setFlagA(FLA_LAYOUTPENDING, false);
    setFlagA(FLA_LAIDOUT, true);
    if (c.lpLines) {
      freeLineTable();
      editState().caretLine = 0;
    }
    return TRUE;
  }
  if (flagA(FLA_LAIDOUT)) return TRUE;
  setFlagA(FLA_LAIDOUT, false);
  WORD count = c.lpLines ? FLDLINECOUNT() : 0;
  if (first >= count) first = count ? static_cast<WORD>(count - 1) : 0;
  const WORD firstVisible = fieldWord(fld::kFirstLine);
  int y = 0;
  if (limit == 0)
    for (WORD i = firstVisible; i < first; ++i) y += FLDLINEHEIGHT(i);
  WORD position = first < count ? FLDLINESTART(first) : 0;
  WORD done = 0;
  WORD n = first;
  bool reachedEnd = false;
  for (;; ++n) {
    count = c.lpLines ? FLDLINECOUNT() : 0;
    const bool existing = n < count;
    // The rest is unchanged once a stored line starts where this pass got to,
    // past the edited text.
    if (minimum && done >= minimum && existing && FLDLINESTART(n) == position && position > c.wEditEnd) break;
    if ((isSingleLine() && n > 0) || (limit > 0 && y >= limit) || (!limit && !minimum && y >= c.wTextHeight)) {
      // Lines past this one were broken for text that may have changed:
      // they go, and a later pass goes on from the last line kept.
      if (existing) FLDDROPLINES(static_cast<WORD>(count - n));
      break;
    }
    const SHORT oldHeight = existing ? FLDLINEHEIGHT(n) : 0;
    uint8_t old[kLineRecord] = {};
    if (existing) std::memcpy(old, c.lpLines + kLineHeader + DWORD{n} * kLineRecord, kLineRecord);
    if (!existing) {
      if (!FLDAPPENDLINE(n)) {
        setFlagA(FLA_LAYOUTPENDING, false);
        return FALSE;
      }
      FLDINITLINE(n);
      FLDSETLINEWIDTH(n, kNewLineWidth);
    }
    LONG r = -1;
    if (wraps()) {
      r = FLDBREAKLINE(n, position, TRUE);
      if (r == position) r = FLDBREAKLINE(n, position, FALSE);
    } else {
      r = FLDBREAKLINE(n, position, FALSE);
    }
    if (FLDLINEHEIGHT(n) != oldHeight) c.fRelayoutToEnd = true;
    // Only lines whose breaks or measures moved are repainted.
    const uint8_t* now = c.lpLines + kLineHeader + DWORD{n} * kLineRecord;
    if (!existing || std::memcmp(old, now, ln::kFlags) != 0 ||
        ((old[ln::kFlags] ^ now[ln::kFlags]) & ~LNF_SELECTED) != 0)
      noteRepaint(n, n);
    if (n >= firstVisible || limit) y += FLDLINEHEIGHT(n);
    ++done;
    if (r < 0) {
      count = FLDLINECOUNT();
      if (count > n + 1) {
        FLDDROPLINES(static_cast<WORD>(count - n - 1));
        c.fRelayoutToEnd = true;
      }
      reachedEnd = true;
      break;
    }
    position = static_cast<WORD>(r);
  }
  // Stopped at an unchanged line: the table is laid out when it reaches the end.
  count = FLDLINECOUNT();
  if (!reachedEnd && minimum && n < count && FLDLINESTART(n) == position) {
    const WORD last = static_cast<WORD>(count - 1);
    reachedEnd = FLDLINEEND(last) == c.wTextLength && !FLDLINEENDSWITHLF(last);
  }
  if (reachedEnd) setFlagA(FLA_LAIDOUT, true);
  // Shrink the table to its count.
  if (c.lpLines && load16(c.lpLines + lth::kCapacity) > count + kLineGrowth) {
    GlobalUnlock(c.hLines);
    HGLOBAL h = GlobalReAlloc(c.hLines, kLineHeader + DWORD{count} * kLineRecord, GMEM_MOVEABLE);
    if (h && h != c.hLines) {
      unregisterLineTable(c.hLines);
      registerLineTable(h, c.lpField);
      c.hLines = h;
      setFieldWord(fld::kLines, h);
    }
    c.lpLines = static_cast<uint8_t*>(GlobalLock(c.hLines));
    if (h) store16(c.lpLines + lth::kCapacity, count);
  }
  if (isRecordField() && c.lpLines) store32(c.lpLines + lth::kPage, pageKey(c.lpOwner));
  if (fieldWord(fld::kFirstLine) >= count) setFieldWord(fld::kFirstLine, static_cast<WORD>(count - 1));
  EditState& e = editState();
  if (e.caretLine >= count) e.caretLine = static_cast<WORD>(count - 1);
  setFlagA(FLA_LAYOUTPENDING, false);
  return TRUE;
}

}  // extern "C"
