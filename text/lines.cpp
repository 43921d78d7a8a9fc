// The line table of the current field: the block and its register, line
// records with their defaults, per-line geometry and vertical geometry.
#include <cstring>
#include <unordered_map>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "store/members.h"
#include "text/layout.h"
#include "text/lines.h"

namespace ql::text {
namespace {

// Maps each line table's handle to the field record it was made for. An entry has to go before its
// handle is freed, since Windows may hand the same handle value out again for another block.
std::unordered_map<HGLOBAL, const void*>& registry() {
  static std::unordered_map<HGLOBAL, const void*> m;
  return m;
}

// Checks against the lines in use, not the capacity. The pointer goes into the locked block, so a
// call that may reallocate the table, such as FLDAPPENDLINE, makes it stale.
uint8_t* rec(WORD line) {
  FLDCURRENT& c = current();
  if (!c.lpLines || line >= load16(c.lpLines + lth::kLines)) return nullptr;
  return c.lpLines + kLineHeader + DWORD{line} * kLineRecord;
}

}  // namespace

void registerLineTable(HGLOBAL h, const void* record) { registry()[h] = record; }
void unregisterLineTable(HGLOBAL h) { registry().erase(h); }
// Rebases the owners in one segment after its records moved. `to` maps an old offset to the new
// one. On 0 the handle stays registered with a null owner, so lineTableOf no longer matches it to
// a real record.
void moveLineTableOwners(const uint8_t* base, const ql::store::RebuiltOffset& to) {
  for (auto& [h, record] : registry()) {
    const auto* r = static_cast<const uint8_t*>(record);
    if (!r || ql::store::segmentBase(r) != base) continue;
    const WORD moved = to(static_cast<WORD>(r - base));
    record = moved ? base + moved : nullptr;
  }
}

bool lineTableOf(HGLOBAL h, const void* record) {
  auto it = registry().find(h);
  return it != registry().end() && it->second == record;
}

bool lineTableSound(const uint8_t* t, DWORD blockSize, WORD textLength, bool scrolled) {
  if (blockSize < kLineHeader) return false;
  WORD cap = load16(t + lth::kCapacity), n = load16(t + lth::kLines);
  if (n == 0 || n > cap || n > kMaxLines || kLineHeader + DWORD{cap} * kLineRecord > blockSize) return false;
  WORD prev = 0;
  for (WORD i = 0; i < n; ++i) {
    const uint8_t* r = t + kLineHeader + DWORD{i} * kLineRecord;
    WORD s = load16(r + ln::kStart), e = load16(r + ln::kEnd);
    if (s > textLength || e > textLength || s < prev || (i == 0 && s != 0 && !(scrolled && n == 1))) return false;
    prev = s;
  }
  return true;
}

// Moves the stored starts and ends along with an edit; widths and breaks wait for the next layout.
// With start 10, removed 5 and inserted 2, position 20 becomes 17, 12 falls back to 10, and 10
// stays.
void shiftLinePositions(WORD start, WORD removed, WORD inserted) {
  FLDCURRENT& c = current();
  if (!c.lpLines) return;
  const WORD n = load16(c.lpLines + lth::kLines);
  const int delta = int(inserted) - int(removed);
  auto move = [&](WORD p) -> WORD {
    // The second test matters for a pure insertion (removed 0): a line that starts right at the
    // edit keeps its start, so the new text falls inside it.
    if (p >= start + removed && p > start) return static_cast<WORD>(int(p) + delta);
    if (p > start) return start;
    return p;
  };
  for (WORD i = 0; i < n; ++i) {
    uint8_t* r = c.lpLines + kLineHeader + DWORD{i} * kLineRecord;
    store16(r + ln::kStart, move(load16(r + ln::kStart)));
    store16(r + ln::kEnd, move(load16(r + ln::kEnd)));
  }
}

// Undoes FLDCREATELINETABLE: drops the lock held since then, the registry entry, the block and the
// field's handle. The count goes back to 1 because a field without a table counts as a single
// line.
void freeLineTable() {
  FLDCURRENT& c = current();
  if (!c.hLines) return;
  GlobalUnlock(c.hLines);
  unregisterLineTable(c.hLines);
  GlobalFree(c.hLines);
  c.hLines = 0;
  c.lpLines = nullptr;
  setFieldWord(fld::kLines, 0);
  c.nLines = 1;
}

WORD headerWord(WORD at) { return current().lpLines ? load16(current().lpLines + at) : 0; }
void setHeaderWord(WORD at, WORD v) {
  if (current().lpLines) store16(current().lpLines + at, v);
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

// The block comes back unlocked, unregistered and with no lines in use; the caller does the rest.
// Failure is also left in bStatus.
HGLOBAL FLDNEWLINETABLE(WORD capacity) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, kLineHeader + DWORD{capacity} * kLineRecord);
  if (!h) {
    current().bStatus = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  auto* p = static_cast<uint8_t*>(GlobalLock(h));
  store16(p + lth::kCapacity, capacity);
  store16(p + lth::kLines, 0);
  GlobalUnlock(h);
  return h;
}

BOOL FLDCREATELINETABLE(void) {
  FLDCURRENT& c = current();
  if (c.lpLines) return TRUE;
  HGLOBAL h = FLDNEWLINETABLE(1);
  if (!h) return FALSE;
  c.hLines = h;
  c.lpLines = static_cast<uint8_t*>(GlobalLock(h));
  // The count has to be stored before FLDINITLINE, because rec() finds no record for a line beyond
  // it.
  store16(c.lpLines + lth::kLines, 1);
  registerLineTable(h, c.lpField);
  setFieldWord(fld::kLines, h);
  FLDINITLINE(0);
  c.nLines = 1;
  return TRUE;
}

// Adds at most one line, at the end, however large `line` is; a line that exists already is a
// success. A slot left over from FLDDROPLINES keeps its old contents, so the caller runs
// FLDINITLINE on it, as FLDLAYOUTLINES does.
BOOL FLDAPPENDLINE(WORD line) {
  FLDCURRENT& c = current();
  if (!c.lpLines) {
    if (!FLDCREATELINETABLE()) return FALSE;
    if (line == 0) return TRUE;
  }
  WORD n = load16(c.lpLines + lth::kLines);
  if (line < n) return TRUE;
  if (DWORD{n} + 1 > kMaxLines) {
    c.bStatus = CDBSTATUS_FIELD_TOO_MANY_LINES;
    return FALSE;
  }
  WORD cap = load16(c.lpLines + lth::kCapacity);
  if (n + 1 > cap) {
    WORD newCap = static_cast<WORD>(cap + kLineGrowth > kMaxLines ? kMaxLines : cap + kLineGrowth);
    // The block is unlocked so that it can move while growing. If that fails, the old block is
    // still valid and is locked again, which leaves the table as it was.
    GlobalUnlock(c.hLines);
    HGLOBAL h = GlobalReAlloc(c.hLines, kLineHeader + DWORD{newCap} * kLineRecord, GMEM_MOVEABLE | GMEM_ZEROINIT);
    if (!h) {
      c.lpLines = static_cast<uint8_t*>(GlobalLock(c.hLines));
      c.bStatus = CDBSTATUS_NO_MEMORY;
      return FALSE;
    }
    // When the handle itself changes, the registry, the current state and the field's record must
    // all follow it.
    if (h != c.hLines) {
      unregisterLineTable(c.hLines);
      registerLineTable(h, c.lpField);
      c.hLines = h;
      setFieldWord(fld::kLines, h);
    }
    c.lpLines = static_cast<uint8_t*>(GlobalLock(h));
    store16(c.lpLines + lth::kCapacity, newCap);
  }
  store16(c.lpLines + lth::kLines, static_cast<WORD>(n + 1));
  FLDSETLINEFLAG(n, LNF_SELECTED, FALSE);
  c.nLines = static_cast<WORD>(n + 1);
  return TRUE;
}

// Cuts lines off the end by lowering the count; the block keeps its size. Dropping them all frees
// the table, after which FLDLINECOUNT answers 1, not 0.
void FLDDROPLINES(WORD count) {
  FLDCURRENT& c = current();
  if (!c.lpLines) return;
  WORD n = load16(c.lpLines + lth::kLines);
  n = count >= n ? 0 : static_cast<WORD>(n - count);
  if (n == 0) {
    freeLineTable();
    return;
  }
  store16(c.lpLines + lth::kLines, n);
  c.nLines = n;
}

WORD FLDLINECOUNT(void) {
  FLDCURRENT& c = current();
  c.nLines = c.lpLines ? load16(c.lpLines + lth::kLines) : 1;
  return c.nLines;
}

void FLDDEFAULTMETRICS(SHORT* ascent, SHORT* descent) {
  lineMetricsOfStyle(kDefaultStyleHandle, ascent, descent);
}

// The room depends on the indent, and that on the paragraph-end flag of the line before, so lines
// must be broken in order. A text width of 5000 with indent 200 and right indent 100 leaves 4700.
void FLDINITLINE(WORD line) {
  uint8_t* r = rec(line);
  if (!r) return;
  std::memset(r, 0, kLineRecord);
  SHORT a = 0, d = 0;
  FLDDEFAULTMETRICS(&a, &d);
  store16(r + ln::kAscent, static_cast<WORD>(a));
  store16(r + ln::kDescent, static_cast<WORD>(d));
  r[ln::kFlags] = LNF_EXTENDED;
  store16(r + ln::kRoom, static_cast<WORD>(current().wTextWidth - FLDLINEINDENT(line) -
                                           static_cast<SHORT>(fieldWord(fld::kRightIndent))));
}

WORD FLDLINESTART(WORD line) {
  const uint8_t* r = rec(line);
  return r ? load16(r + ln::kStart) : 0;
}
// Without a record the line is measured as the first of a paragraph.
SHORT FLDLINEROOM(WORD line) {
  if (const uint8_t* r = rec(line)) return static_cast<SHORT>(load16(r + ln::kRoom));
  return static_cast<SHORT>(current().wTextWidth - static_cast<SHORT>(fieldWord(fld::kFirstIndent)) -
                            static_cast<SHORT>(fieldWord(fld::kRightIndent)));
}
SHORT FLDLINEWIDTH(WORD line) {
  const uint8_t* r = rec(line);
  return r ? static_cast<SHORT>(load16(r + ln::kWidth)) : 0;
}
SHORT FLDLINEASCENT(WORD line) {
  if (const uint8_t* r = rec(line)) return static_cast<SHORT>(load16(r + ln::kAscent));
  SHORT a = 0, d = 0;
  FLDDEFAULTMETRICS(&a, &d);
  return a;
}
SHORT FLDLINEDESCENT(WORD line) {
  if (const uint8_t* r = rec(line)) return static_cast<SHORT>(load16(r + ln::kDescent));
  SHORT a = 0, d = 0;
  FLDDEFAULTMETRICS(&a, &d);
  return d;
}
// Without a table the one line runs over the whole text; with a table, a line past its count
// answers 0.
WORD FLDLINEEND(WORD line) {
  const uint8_t* r = rec(line);
  return r ? load16(r + ln::kEnd) : (current().lpLines ? 0 : current().wTextLength);
}
SHORT FLDLINEHEIGHT(WORD line) { return static_cast<SHORT>(FLDLINEASCENT(line) + FLDLINEDESCENT(line)); }
BYTE FLDLINEFLAGS(WORD line) {
  const uint8_t* r = rec(line);
  return r ? r[ln::kFlags] : 0;
}

namespace {
// Creates the table on demand, but with one line only, so a missing line other than 0 still fails.
BOOL setWordOf(WORD line, WORD at, WORD v) {
  if (!rec(line)) {
    if (!FLDCREATELINETABLE() || !rec(line)) return FALSE;
  }
  store16(rec(line) + at, v);
  return TRUE;
}
}  // namespace

BOOL FLDSETLINESTART(WORD line, WORD v) { return setWordOf(line, ln::kStart, v); }
BOOL FLDSETLINEROOM(WORD line, SHORT v) { return setWordOf(line, ln::kRoom, static_cast<WORD>(v)); }
BOOL FLDSETLINEWIDTH(WORD line, SHORT v) { return setWordOf(line, ln::kWidth, static_cast<WORD>(v)); }
BOOL FLDSETLINEASCENT(WORD line, SHORT v) { return setWordOf(line, ln::kAscent, static_cast<WORD>(v)); }
BOOL FLDSETLINEDESCENT(WORD line, SHORT v) { return setWordOf(line, ln::kDescent, static_cast<WORD>(v)); }
BOOL FLDSETLINEEND(WORD line, WORD v) { return setWordOf(line, ln::kEnd, v); }
BOOL FLDSETLINEFLAG(WORD line, BYTE bit, BOOL on) {
  uint8_t* r = rec(line);
  if (!r) {
    // A flag on a missing record already reads as clear, so no table is created for it.
    if (!on) return TRUE;
    if (!FLDCREATELINETABLE() || !(r = rec(line))) return FALSE;
  }
  r[ln::kFlags] = static_cast<BYTE>(on ? r[ln::kFlags] | bit : r[ln::kFlags] & ~bit);
  return TRUE;
}
BOOL FLDLINEHASTAB(WORD line) { return (FLDLINEFLAGS(line) & LNF_TAB) != 0; }
BOOL FLDLINENOWRAP(WORD line) { return (FLDLINEFLAGS(line) & LNF_NOWRAP) != 0; }
// The last stored line counts as a paragraph end even without the flag, which keeps FLDLINEALIGN
// from justifying it.
BOOL FLDLINEENDSPARA(WORD line) {
  if (!current().lpLines) return TRUE;
  return (FLDLINEFLAGS(line) & LNF_PARAEND) != 0 || line + 1 >= FLDLINECOUNT();
}
BOOL FLDISLINESELECTED(WORD line) { return (FLDLINEFLAGS(line) & LNF_SELECTED) != 0; }
BOOL FLDLINEHASMARK126(WORD line) { return (FLDLINEFLAGS(line) & LNF_MARK126) != 0; }
BOOL FLDLINEEXTENDED(WORD line) { return (FLDLINEFLAGS(line) & LNF_EXTENDED) != 0; }

WORD FLDLINETEXTEND(WORD line) {
  WORD s = FLDLINESTART(line), e = FLDLINEEND(line);
  if (e > s && FLDCHARAT(static_cast<WORD>(e - 1)) == '\n') {
    --e;
    if (e > s && FLDCHARAT(static_cast<WORD>(e - 1)) == '\r') --e;
  }
  return e;
}
BOOL FLDLINEENDSWITHLF(WORD line) {
  WORD e = FLDLINEEND(line);
  return e > FLDLINESTART(line) && FLDCHARAT(static_cast<WORD>(e - 1)) == '\n';
}
// Only blanks add width here, as charWidthAt answers 0 for CR and LF. A tab ends the scan.
SHORT FLDLINETRAILWIDTH(WORD line) {
  if (flagA(FLA_SIDEWAYS) && isSingleLine() && FLDLINESTART(line) != 0) return 0;
  WORD s = FLDLINESTART(line), e = FLDLINEEND(line);
  int w = 0;
  while (e > s) {
    char ch = FLDCHARAT(static_cast<WORD>(e - 1));
    if (ch != ' ' && ch != '\r' && ch != '\n') break;
    --e;
    w += charWidthAt(e);
  }
  return static_cast<SHORT>(w);
}
// A line after a lone LF takes the left indent, because only CR LF or the end of the text sets the
// paragraph-end flag.
SHORT FLDLINEINDENT(WORD line) {
  bool first = line == 0 || (FLDLINEFLAGS(static_cast<WORD>(line - 1)) & LNF_PARAEND);
  return static_cast<SHORT>(fieldWord(first ? fld::kFirstIndent : fld::kLeftIndent));
}
// The stored width includes trailing blanks, so they are added back: room 4000, width 3900 and 300
// of blanks give 400. Negative when the visible text is wider than the room.
SHORT FLDLINESLACK(WORD line) {
  if (flagA(FLA_SIDEWAYS) && isSingleLine() && FLDLINESTART(line) != 0) return 0;
  return static_cast<SHORT>(FLDLINEROOM(line) + FLDLINETRAILWIDTH(line) - FLDLINEWIDTH(line));
}
BYTE FLDLINEALIGN(WORD line) {
  if (!wraps() && !isSingleLine()) return 0;
  BYTE a = fieldByte(fld::kAlignment);
  if (a == 3 && (FLDLINEENDSPARA(line) || FLDLINEENDSWITHLF(line))) return 0;
  return a;
}
// Justified lines (3) start at 0 too, since walkLine spreads their slack over the blanks. Clamping
// keeps an overlong line from starting left of its indent.
SHORT FLDLINEOFFSET(WORD line) {
  SHORT slack = FLDLINESLACK(line);
  if (slack < 0) slack = 0;
  switch (FLDLINEALIGN(line)) {
    case 1: return slack;
    case 2: return static_cast<SHORT>(slack / 2);
    default: return 0;
  }
}
SHORT FLDLINEWIDTHWITHBREAK(WORD line) { return FLDLINEWIDTH(line); }
WORD FLDNEXTLINESTART(WORD line) {
  return line + 1 < FLDLINECOUNT() ? FLDLINESTART(static_cast<WORD>(line + 1)) : current().wTextLength;
}
WORD FLDLINEOFPOS(WORD position) {
  WORD n = FLDLINECOUNT();
  WORD lo = 0, hi = n;
  while (hi - lo > 1) {
    WORD mid = static_cast<WORD>((lo + hi) / 2);
    if (FLDLINESTART(mid) <= position) lo = mid;
    else hi = mid;
  }
  return lo;
}

// Answers -1 for a line scrolled off above. Heights are summed as int and capped, so a far line
// cannot wrap to a negative top.
SHORT FLDLINETOP(WORD line) {
  FLDCURRENT& c = current();
  WORD first = fieldWord(fld::kFirstLine);
  if (line < first) return -1;
  int y = c.rcText.top + (flagB(FLB_COMBOEDIT) ? 1 : 0);
  for (WORD i = first; i < line; ++i) y += FLDLINEHEIGHT(i);
  return static_cast<SHORT>(y > 0x7FFF ? 0x7FFF : y);
}
WORD FLDLASTVISIBLELINE(void) {
  FLDCURRENT& c = current();
  WORD first = fieldWord(fld::kFirstLine), n = FLDLINECOUNT();
  int h = 0;
  WORD last = first;
  for (WORD i = first; i < n; ++i) {
    h += FLDLINEHEIGHT(i);
    if (h > c.wTextHeight) break;
    last = i;
  }
  // When no line after the first fits whole, the next one is still reported. In an area of 500
  // with lines of 300, that is first + 1.
  if (last == first && first + 1 < n) last = static_cast<WORD>(first + 1);
  return last;
}
WORD FLDTOPLINEFOR(WORD line, WORD /*fill*/) {
  FLDCURRENT& c = current();
  int h = 0;
  WORD top = line;
  for (int i = line; i >= 0; --i) {
    h += FLDLINEHEIGHT(static_cast<WORD>(i));
    if (h > c.wTextHeight) break;
    top = static_cast<WORD>(i);
  }
  return top;
}
WORD FLDLASTTOPLINE(void) { return FLDTOPLINEFOR(static_cast<WORD>(FLDLINECOUNT() - 1), 1); }
WORD FLDLINEAFTERHEIGHT(WORD line, SHORT height) {
  WORD n = FLDLINECOUNT();
  int h = 0;
  while (line + 1 < n && h + FLDLINEHEIGHT(line) <= height) h += FLDLINEHEIGHT(line++);
  return line;
}
WORD FLDLINEBEFOREHEIGHT(WORD line, SHORT height) {
  int h = 0;
  while (line > 0 && h + FLDLINEHEIGHT(static_cast<WORD>(line - 1)) <= height) h += FLDLINEHEIGHT(--line);
  return line;
}
BOOL FLDTEXTOVERFLOWS(void) {
  int h = 0;
  for (WORD i = 0, n = FLDLINECOUNT(); i < n; ++i) h += FLDLINEHEIGHT(i);
  return h > current().wTextHeight;
}
void FLDLINESRECT(RECT* r, WORD first, WORD last) {
  FLDCURRENT& c = current();
  WORD top = fieldWord(fld::kFirstLine);
  *r = RECT{};
  if (last < top) return;
  // A range that begins past the stored lines covers the whole text area.
  if (first >= FLDLINECOUNT()) {
    *r = c.rcText;
    return;
  }
  // Must come before FLDLINETOP, whose -1 for scrolled-off lines would otherwise become the
  // rectangle's top.
  if (first < top) first = top;
  const WORD n = FLDLINECOUNT();
  const bool toBottom = last >= n;  // past the last line: down to the text's bottom
  if (toBottom) last = static_cast<WORD>(n - 1);
  r->left = c.rcText.left;
  r->right = c.rcText.right;
  r->top = FLDLINETOP(first);
  int bottom = FLDLINETOP(last) + FLDLINEHEIGHT(last);
  r->bottom = static_cast<SHORT>(bottom > c.rcText.bottom || toBottom ? c.rcText.bottom : bottom);
  // Lines wholly below the text area give an empty rectangle, not one with its top under its
  // bottom.
  if (r->top >= c.rcText.bottom) *r = RECT{};
}

}  // extern "C"
