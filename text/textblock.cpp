// The text block and the run table of the current field: inserting and
// deleting characters, run accessors and setters with the implicit run, and
// replacing a stretch of text with its runs kept sound.
#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "render/gobject.h"
#include "store/bookfont.h"
#include "text/field.h"
#include "text/hotwords.h"
#include "text/lines.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

using RunRec = std::array<uint8_t, kRunSize>;

// Rounds n up to the next multiple of granularity: with a granularity of 32, 33 gives 64 and 64
// stays 64. The granularity must not be 0, and the result is cut to a WORD.
WORD roundUp(DWORD n, WORD granularity) {
  return static_cast<WORD>((n + granularity - 1) / granularity * granularity);
}

// Resizes or makes a block of (capacity × element) bytes after the 4-byte
// head; the handle, or 0 with the status in the current field.
WORD resizeBlock(WORD handle, WORD capacity, WORD elementSize) {
  // The returned handle is an offset from lpOwnerBase and may differ from the one passed in. The
  // caller has to store it and reload the block pointers before using them.
  FLDCURRENT& c = current();
  CDBSTATUS st = 0;
  DWORD bytes = kBlockHead + DWORD{capacity} * elementSize;
  // The head counts towards the limit: one-byte elements fit up to a capacity of 65516, since 4 +
  // 65516 is exactly 0xFFF0.
  if (bytes > 0xFFF0) {
    c.bStatus = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  WORD h = 0;
  if (handle) {
    h = resizeNear(&st, c.lpOwner, handle, bytes);
  } else {
    uint8_t* p = newNear(&st, c.lpOwner, bytes, 0);
    if (p) {
      // A new block starts zeroed, so its count in the second word of the head is 0 until the
      // caller raises it.
      std::memset(p, 0, bytes);
      h = static_cast<WORD>(p - c.lpOwnerBase);
    }
  }
  if (!h) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return 0;
  }
  // Only the capacity word is written. The count at offset 2 is the caller's to keep, which lets a
  // resized block hold on to its old count.
  store16(c.lpOwnerBase + h, capacity);
  return h;
}

bool ensureTextRec() {
  FLDCURRENT& c = current();
  if (c.lpTextRec) return true;
  return FLDNEWTEXTREC(c.lpOwner) != 0;
}

// There is no bounds check and a table must exist. The pointer goes stale once the table is
// resized, so it is fetched again after each reloadBlocks.
uint8_t* runAt(WORD i) { return current().lpRuns + kBlockHead + i * kRunSize; }

// The owner's segment holds changed text: it is saved with the book.
void touchOwner() {
  if (current().lpOwner) OBJTOUCH(current().lpOwner);
}

// Works on copies, so the table may be moved or freed while a caller edits the list. Without a
// table the list holds the implicit run as one record, which spares callers a special case.
std::vector<RunRec> readRuns() {
  std::vector<RunRec> v;
  WORD n = FLDRUNCOUNT();
  for (WORD i = 0; i < n; ++i) {
    RunRec r{};
    if (current().lpRuns) std::memcpy(r.data(), runAt(i), kRunSize);
    else store16(r.data() + run::kStyle, kDefaultStyleHandle);
    v.push_back(r);
  }
  return v;
}

// The extra value is not compared, because without the colour or picture flag it means nothing.
bool isImplicit(const RunRec& r) {
  return load16(r.data()) == 0 && load16(r.data() + run::kStyle) == kDefaultStyleHandle &&
         load16(r.data() + run::kHotword) == 0 && r[run::kFlags] == 0;
}

// Writes runs as the table: no table for the one implicit run.
bool writeRuns(const std::vector<RunRec>& runs) {
  FLDCURRENT& c = current();
  if (runs.empty() || (runs.size() == 1 && isImplicit(runs[0]))) {
    if (c.lpRuns) {
      CDBSTATUS st = 0;
      OBJFREENEAR(&st, c.lpOwner, static_cast<WORD>(c.lpRuns - c.lpOwnerBase));
      // The slot is cleared before the reload, since the record must no longer name the freed
      // block when the pointers are looked up again.
      store16(c.lpTextRec, 0);
      reloadBlocks();
    }
    return true;
  }
  if (!ensureTextRec()) return false;
  WORD h = load16(c.lpTextRec);
  WORD cap = h ? load16(c.lpOwnerBase + h) : 0;
  // The table grows here but is not shrunk: a shorter list leaves the spare capacity in place and
  // only lowers the count.
  if (cap < runs.size()) {
    h = resizeBlock(h, static_cast<WORD>(runs.size()), kRunSize);
    if (!h) return false;
    store16(c.lpTextRec, h);
  }
  reloadBlocks();
  store16(c.lpRuns + 2, static_cast<WORD>(runs.size()));
  for (size_t i = 0; i < runs.size(); ++i) std::memcpy(runAt(static_cast<WORD>(i)), runs[i].data(), kRunSize);
  touchOwner();
  return true;
}

// Sets the text block to `text`; nothing changes on failure.
bool writeText(const std::string& text) {
  FLDCURRENT& c = current();
  if (text.size() > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return false;
  }
  // An empty text has no block at all, so a null lpText and a handle of 0 both stand for length 0.
  if (text.empty()) {
    if (c.lpText) {
      CDBSTATUS st = 0;
      OBJFREENEAR(&st, c.lpOwner, load16(c.lpTextRec + 2));
      store16(c.lpTextRec + 2, 0);
      reloadBlocks();
    }
    return true;
  }
  if (!ensureTextRec()) return false;
  WORD h = load16(c.lpTextRec + 2);
  WORD cap = h ? load16(c.lpOwnerBase + h) : 0;
  if (cap < text.size()) {
    // The first block is made to the exact size, as many fields are filled once. Only a text that
    // outgrows its block gets the spare room of the rounding.
    WORD want = h ? roundUp(text.size(), kTextGranularity) : static_cast<WORD>(text.size());
    h = resizeBlock(h, want, 1);
    if (!h) return false;
    store16(c.lpTextRec + 2, h);
  }
  reloadBlocks();
  store16(c.lpText + 2, static_cast<WORD>(text.size()));
  std::memcpy(c.lpText + kBlockHead, text.data(), text.size());
  c.wTextLength = static_cast<WORD>(text.size());
  return true;
}

// Hotwords whose text is gone: a hotword that no run names any more is
// taken off the field's list and freed.
void dropOrphanHotwords(const std::vector<WORD>& candidates) {
  // The run table must already be in its final state, because a hotword survives if a run still
  // names it. A hotword spread over two runs thus stays when only one of them goes.
  for (WORD h : candidates) {
    bool named = false;
    for (WORD i = 0, n = FLDRUNCOUNT(); i < n && !named; ++i) named = FLDRUNHOTWORD(i) == h;
    if (named || !hotwordId(h)) continue;
    FLDLISTHOTWORD(h, FALSE);
    freeHotword(h);
  }
}

// Picture records whose runs are gone.
void freePictures(const std::vector<WORD>& records) {
  for (WORD h : records) TEXTPICFREE(current().lpOwner, h);
  if (records.empty()) return;
  current().fPicturesChanged = true;
  reloadBlocks();
}

// Where inserted text goes when the run it would join is a picture run:
// a picture keeps its one character, so the text joins the run after the
// picture, or a plain run made for it in the picture's style. The index of
// the run that takes the text; -1 with the status when no run can be made.
int holderBesidePicture(WORD holder, WORD start) {
  FLDCURRENT& c = current();
  const WORD n = FLDRUNCOUNT();
  // True when the picture starts at the insertion point, as when text goes in at 0 before a
  // picture in run 0. For a picture at 4 and an insertion at 5 it is false.
  const bool before = FLDRUNSTART(holder) >= start;  // the text goes before the picture
  if (!before && holder + 1 < n && FLDRUNSTART(static_cast<WORD>(holder + 1)) == start) return holder + 1;
  const WORD at = before ? holder : static_cast<WORD>(holder + 1);
  if (!FLDINSERTRUNS(1, at)) {
    if (!c.bStatus) c.bStatus = CDBSTATUS_NO_MEMORY;
    return -1;
  }
  // Inserting at the picture's own index has pushed the picture one place up, so its index is
  // worked out again before the copy.
  const WORD pictureRun = before ? static_cast<WORD>(holder + 1) : holder;
  uint8_t* made = runAt(at);
  std::memcpy(made, runAt(pictureRun), kRunSize);
  // Keeps the attribute bits and drops the colour and picture bits. With the extra value zeroed as
  // well, two runs cannot name the same picture record.
  made[run::kFlags] &= run::kAttrMask;
  store32(made + run::kExtra, 0);
  store16(made + run::kStart, start);
  const WORD style = load16(made + run::kStyle);
  if (style > kDefaultStyleHandle) CDBADDREFBOOKFONT(style);  // the new run holds its own use
  return at;
}

// Each table run holds one use of its book font. The default handle and those below it are not
// counted, so the same test guards taking a use and giving it back.
void releaseStyle(const RunRec& r) {
  WORD style = load16(r.data() + run::kStyle);
  if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
}

}  // namespace
}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

// Changes the text block only: run starts and line positions stay as they were, unlike in
// FLDREPLACETEXT. With null chars the gap is opened but not filled, and the caller must write it.
BOOL FLDINSERTCHARS(const char* chars, WORD count, WORD position) {
  FLDCURRENT& c = current();
  if (count == 0) return TRUE;
  if (DWORD{c.wTextLength} + count > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return FALSE;
  }
  // A position past the end means append.
  if (position > c.wTextLength) position = c.wTextLength;
  if (!ensureTextRec()) return FALSE;
  WORD h = load16(c.lpTextRec + 2);
  WORD len = h ? load16(c.lpOwnerBase + h + 2) : 0;
  WORD cap = h ? load16(c.lpOwnerBase + h) : 0;
  if (cap < len + count) {
    WORD want = h ? roundUp(DWORD{len} + count, kTextGranularity) : count;
    WORD nh = resizeBlock(h, want, 1);
    if (!nh) {
      // No block exists, so the cached length is set to match.
      if (!h) c.wTextLength = 0;
      return FALSE;
    }
    store16(c.lpTextRec + 2, nh);
    if (!h) store16(c.lpOwnerBase + nh + 2, 0);
  }
  // The block may have moved when it grew, so lpText is read afresh before the bytes are shifted.
  reloadBlocks();
  uint8_t* t = c.lpText + kBlockHead;
  // Source and target overlap, hence memmove. Inserting 2 characters at 1 in "abcd" moves the 3
  // bytes "bcd" from 1 to 3.
  std::memmove(t + position + count, t + position, len - position);
  if (chars) std::memcpy(t + position, chars, count);
  store16(c.lpText + 2, static_cast<WORD>(len + count));
  c.wTextLength = static_cast<WORD>(len + count);
  touchOwner();
  return TRUE;
}

BOOL FLDINSERTCHAR(char ch, WORD position) { return FLDINSERTCHARS(&ch, 1, position); }

// A position at or past the end is a success that changes nothing, and the count is clipped to the
// text: at 7 of 10 characters a count of 5 becomes 3. Run starts are not adjusted.
BOOL FLDDELETECHARS(WORD count, WORD position) {
  FLDCURRENT& c = current();
  if (!c.lpText || position >= c.wTextLength || count == 0) return TRUE;
  if (count > c.wTextLength - position) count = static_cast<WORD>(c.wTextLength - position);
  uint8_t* t = c.lpText + kBlockHead;
  std::memmove(t + position, t + position + count, c.wTextLength - position - count);
  WORD len = static_cast<WORD>(c.wTextLength - count);
  // Deleting the last character frees the block rather than keeping one of length 0.
  if (len == 0) return writeText(std::string()) ? TRUE : FALSE;
  store16(c.lpText + 2, len);
  c.wTextLength = len;
  touchOwner();
  return TRUE;
}

BOOL FLDDELETECHAR(WORD position) { return FLDDELETECHARS(1, position); }

// Reads the length from the block head and refreshes the cached wTextLength, which the other
// functions rely on.
WORD FLDTEXTLENGTH(void) {
  FLDCURRENT& c = current();
  c.wTextLength = c.lpText ? load16(c.lpText + 2) : 0;
  return c.wTextLength;
}

char FLDCHARAT(WORD position) {
  FLDCURRENT& c = current();
  return c.lpText && position < c.wTextLength ? static_cast<char>(c.lpText[kBlockHead + position]) : 0;
}

// Makes room for add more elements without raising the count, which the caller does after writing
// them. On failure the handle is unchanged; on success it may be a new one, so pointers into the
// old block must be dropped.
BOOL FLDGROWBLOCK(WORD* handle, WORD add, WORD elementSize, WORD granularity) {
  FLDCURRENT& c = current();
  if (!handle || !granularity || !elementSize) return FALSE;
  WORD len = *handle ? load16(c.lpOwnerBase + *handle + 2) : 0;
  WORD cap = *handle ? load16(c.lpOwnerBase + *handle) : 0;
  if (*handle && cap >= DWORD{len} + add) return TRUE;
  WORD h = resizeBlock(*handle, roundUp(DWORD{len} + add, granularity), elementSize);
  if (!h) return FALSE;
  if (!*handle) store16(c.lpOwnerBase + h + 2, 0);
  *handle = h;
  return TRUE;
}

// A field without a table counts as one implicit run covering the whole text, so loops over runs
// need no special case.
WORD FLDRUNCOUNT(void) {
  FLDCURRENT& c = current();
  return c.lpRuns ? load16(c.lpRuns + 2) : 1;
}
// Run 0 starts at 0 whatever its record says. An index out of range also gives 0.
WORD FLDRUNSTART(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i > 0 && i < FLDRUNCOUNT() ? load16(runAt(i) + run::kStart) : 0;
}
// Ends are not stored: a run ends where the next one starts, and the last at the text length.
// wTextLength must therefore be current before this is called.
WORD FLDRUNEND(WORD i) { return i + 1 < FLDRUNCOUNT() ? FLDRUNSTART(i + 1) : current().wTextLength; }
WORD FLDRUNSTYLE(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i < FLDRUNCOUNT() ? load16(runAt(i) + run::kStyle) : kDefaultStyleHandle;
}
WORD FLDRUNHOTWORD(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i < FLDRUNCOUNT() ? load16(runAt(i) + run::kHotword) : 0;
}
BYTE FLDRUNATTR(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i < FLDRUNCOUNT() ? runAt(i)[run::kFlags] & run::kAttrMask : 0;
}
// Colour and picture share the extra value, so the picture flag wins. Otherwise a record handle
// would be read as a colour.
BOOL FLDRUNHASCOLOR(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i < FLDRUNCOUNT() && (runAt(i)[run::kFlags] & run::kColor) &&
         !(runAt(i)[run::kFlags] & run::kPicture);
}
COLORREF FLDRUNCOLOR(WORD i) {
  if (FLDRUNHASCOLOR(i)) return load32(runAt(i) + run::kExtra) & 0x00FFFFFFu;
  return load32(current().lpField + ql::render::head::kStroke) & 0x00FFFFFFu;  // the field's text colour
}
BOOL FLDRUNHASPICTURE(WORD i) {
  FLDCURRENT& c = current();
  return c.lpRuns && i < FLDRUNCOUNT() && (runAt(i)[run::kFlags] & run::kPicture);
}
WORD FLDRUNPICTURE(WORD i) { return FLDRUNHASPICTURE(i) ? load16(runAt(i) + run::kExtra) : 0; }

// Turns the implicit run into a real one with the same meaning, so the setters have a record to
// write to. Pointers from runAt are valid after it returns TRUE.
BOOL FLDCREATERUNTABLE(void) {
  FLDCURRENT& c = current();
  if (c.lpRuns) return TRUE;
  if (!ensureTextRec()) return FALSE;
  WORD h = resizeBlock(0, 1, kRunSize);
  if (!h) return FALSE;
  store16(c.lpTextRec, h);
  reloadBlocks();
  store16(c.lpRuns + 2, 1);
  std::memset(runAt(0), 0, kRunSize);
  store16(runAt(0) + run::kStyle, kDefaultStyleHandle);
  return TRUE;
}

// Setting the start of run 0 is accepted and ignored. For the others the order is not checked: the
// caller must keep starts ascending, as FLDRUNOFPOS searches by halves.
BOOL FLDSETRUNSTART(WORD i, WORD position) {
  if (i == 0) return TRUE;
  if (!current().lpRuns || i >= FLDRUNCOUNT()) return FALSE;
  store16(runAt(i) + run::kStart, position);
  touchOwner();
  return TRUE;
}
// Setting the default on a field without a table succeeds without making one. Book font uses are
// neither taken nor released here, so the caller must balance them when it swaps a style.
BOOL FLDSETRUNSTYLE(WORD i, WORD style) {
  if (!current().lpRuns && style == kDefaultStyleHandle) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  store16(runAt(i) + run::kStyle, style);
  touchOwner();
  return TRUE;
}
BOOL FLDSETRUNHOTWORD(WORD i, WORD hotword) {
  if (!current().lpRuns && hotword == 0) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  store16(runAt(i) + run::kHotword, hotword);
  touchOwner();
  return TRUE;
}
BOOL FLDSETRUNATTR(WORD i, BYTE attr) {
  if (!current().lpRuns && attr == 0) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  uint8_t* r = runAt(i);
  // Only the attribute bits are replaced; the colour and picture flags of the run stay.
  r[run::kFlags] = static_cast<BYTE>((r[run::kFlags] & ~run::kAttrMask) | (attr & run::kAttrMask));
  return TRUE;
}
BOOL FLDSETRUNCOLOR(WORD i, COLORREF colour, BOOL on) {
  if (!current().lpRuns && !on) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  uint8_t* r = runAt(i);
  // The extra value of a picture run is its record handle, so a colour is refused quietly.
  // Reporting success lets a range with pictures in it be coloured in one pass.
  if (r[run::kFlags] & run::kPicture) {
    r[run::kFlags] &= static_cast<BYTE>(~run::kColor);
    return TRUE;
  }
  if (on) {
    r[run::kFlags] |= run::kColor;
    store32(r + run::kExtra, colour);
  } else {
    r[run::kFlags] &= static_cast<BYTE>(~run::kColor);
    // Clearing the value as well lets the run compare equal to uncoloured neighbours in
    // FLDRUNSMERGE.
    store32(r + run::kExtra, 0);
  }
  return TRUE;
}

// Stores or clears the handle but does not free the record it replaces. A caller that wants the
// old record freed must read it first, as FLDREPLACETEXT does.
BOOL FLDSETRUNPICTURE(WORD i, WORD record) {
  if (!current().lpRuns && !record) return TRUE;
  if (!FLDCREATERUNTABLE() || i >= FLDRUNCOUNT()) return FALSE;
  uint8_t* r = runAt(i);
  if (record || (r[run::kFlags] & run::kPicture)) current().fPicturesChanged = true;
  r[run::kFlags] = static_cast<BYTE>(record ? (r[run::kFlags] & run::kAttrMask) | run::kPicture
                                            : r[run::kFlags] & ~(run::kPicture | run::kColor));
  store32(r + run::kExtra, record);
  touchOwner();
  return TRUE;
}

// The new runs are all zero, so the caller must give them a start and a style. On an empty field
// without a table, asking for 3 yields 3 runs in all, the one just made included.
BOOL FLDINSERTRUNS(WORD count, WORD index) {
  FLDCURRENT& c = current();
  if (count == 0) return TRUE;
  bool made = false;
  if (!c.lpRuns) {
    if (!FLDCREATERUNTABLE()) return FALSE;
    made = true;
  }
  // On an empty text the run just made serves for one of those asked for.
  if (made && c.wTextLength == 0 && --count == 0) return TRUE;
  WORD n = FLDRUNCOUNT();
  if (index > n) index = n;
  WORD h = load16(c.lpTextRec);
  WORD nh = resizeBlock(h, static_cast<WORD>(n + count), kRunSize);
  if (!nh) return FALSE;
  store16(c.lpTextRec, nh);
  reloadBlocks();
  // With 3 runs, inserting 2 at index 1 moves runs 1 and 2 to 3 and 4, then clears 1 and 2.
  std::memmove(runAt(index + count), runAt(index), DWORD{kRunSize} * (n - index));
  std::memset(runAt(index), 0, DWORD{kRunSize} * count);
  store16(c.lpRuns + 2, static_cast<WORD>(n + count));
  return TRUE;
}

// Removes records only: font uses, hotwords and picture records named by the runs are left to the
// caller. Text that the deleted runs covered falls to the run before.
BOOL FLDDELETERUNS(WORD count, WORD index) {
  FLDCURRENT& c = current();
  if (!c.lpRuns || count == 0) return TRUE;
  WORD n = FLDRUNCOUNT();
  if (index >= n) return TRUE;
  if (count > n - index) count = static_cast<WORD>(n - index);
  // Deleting every run frees the table, which brings back the implicit run.
  if (index == 0 && count == n) {
    CDBSTATUS st = 0;
    OBJFREENEAR(&st, c.lpOwner, load16(c.lpTextRec));
    store16(c.lpTextRec, 0);
    reloadBlocks();
    return TRUE;
  }
  std::memmove(runAt(index), runAt(index + count), DWORD{kRunSize} * (n - index - count));
  store16(c.lpRuns + 2, static_cast<WORD>(n - count));
  // The first run must start at 0: deleting run 0 from starts 0, 5, 9 leaves 0, 9.
  if (index == 0) store16(runAt(0) + run::kStart, 0);
  return TRUE;
}

WORD FLDRUNOFPOS(WORD position) {
  WORD n = FLDRUNCOUNT();
  // The last run whose start is at or before the position (binary search).
  WORD lo = 0, hi = n;
  // Run lo starts at or before the position, and run hi, if there is one, starts after it. For
  // starts 0, 4, 4, 9 and position 4, lo goes to 2, hi to 3, and the result is 2.
  while (hi - lo > 1) {
    WORD mid = static_cast<WORD>((lo + hi) / 2);
    if (FLDRUNSTART(mid) <= position) lo = mid;
    else hi = mid;
  }
  // Empty runs at the same start: the last of them holds the text.
  return lo;
}

// Makes run borders at both positions: one run over 10 characters split at 3 and 7 gives starts 0,
// 3, 7. A position at 0, at or past the end, or on an existing border needs no split. If the
// second split fails, the first remains.
BOOL FLDSPLITRUNSAT(WORD start, WORD end) {
  std::vector<RunRec> runs = readRuns();
  WORD len = current().wTextLength;
  for (WORD at : {start, end}) {
    if (at == 0 || at >= len) continue;
    // The index comes from the live table but is used on the local list. They agree because each
    // split is written back before the next search.
    size_t i = FLDRUNOFPOS(at);
    if (load16(runs[i].data()) == at) continue;
    RunRec copy = runs[i];
    store16(copy.data(), at);
    WORD style = load16(copy.data() + run::kStyle);
    if (style > kDefaultStyleHandle) CDBADDREFBOOKFONT(style);  // the copy holds its own use
    runs.insert(runs.begin() + static_cast<long>(i) + 1, copy);
    if (!writeRuns(runs)) {
      if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
      return FALSE;
    }
  }
  return TRUE;
}

// Drops empty runs and joins equal neighbours. With starts 0, 3, 3, 8 and length 10, the empty
// second run goes, and if the third equals the first it goes too, leaving 0, 8. On an empty text
// the last run survives and keeps its style.
void FLDRUNSMERGE(void) {
  if (!current().lpRuns) return;
  std::vector<RunRec> runs = readRuns();
  std::vector<RunRec> out;
  std::vector<WORD> gone, goneRecords;
  const WORD len = current().wTextLength;
  for (size_t i = 0; i < runs.size(); ++i) {
    RunRec r = runs[i];
    const WORD end = i + 1 < runs.size() ? load16(runs[i + 1].data()) : len;
    const bool empty = load16(r.data()) >= end;
    const bool picture = (r[run::kFlags] & run::kPicture) != 0;
    // The comparison skips the two bytes of the start. Picture runs are not joined, since each
    // must keep its one character.
    const bool same = !out.empty() && !picture && std::memcmp(out.back().data() + 2, r.data() + 2, kRunSize - 2) == 0;
    // An empty run goes unless it is the only one left; so does a run equal to the one before.
    if ((empty && (!out.empty() || i + 1 < runs.size())) || same) {
      releaseStyle(r);
      // Only empty runs can orphan a hotword; a run dropped as equal leaves a neighbour that names
      // the same one.
      if (WORD h = load16(r.data() + run::kHotword); h && empty) gone.push_back(h);
      if (picture) goneRecords.push_back(load16(r.data() + run::kExtra));
      continue;
    }
    if (picture && empty) {  // the one run left is no picture without its character
      goneRecords.push_back(load16(r.data() + run::kExtra));
      r[run::kFlags] &= static_cast<BYTE>(~run::kPicture);
      store32(r.data() + run::kExtra, 0);
    }
    if (out.empty()) store16(r.data(), 0);
    out.push_back(r);
  }
  // The table is written first, so that the hotword check below sees the runs that remain and no
  // run names a picture record about to be freed.
  writeRuns(out);
  freePictures(goneRecords);
  dropOrphanHotwords(gone);
}

// Replaces text and keeps runs, hotwords, pictures and line positions in step; insertion has a
// count of 0 and deletion a length of 0. The new text must not lie in the field's own block, which
// can move or shift before the copy.
BOOL FLDREPLACETEXT(WORD start, WORD count, const char* text, WORD length) {
  FLDCURRENT& c = current();
  const WORD len = c.wTextLength;
  if (start > len) start = len;
  if (count > len - start) count = static_cast<WORD>(len - start);
  const DWORD newLen = DWORD{len} - count + length;
  if (newLen > kMaxTextLength) {
    c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return FALSE;
  }
  // Room first: the only step that can fail, before anything changes.
  if (newLen > len) {
    if (!ensureTextRec()) return FALSE;
    WORD h = load16(c.lpTextRec + 2);
    WORD cap = h ? load16(c.lpOwnerBase + h) : 0;
    if (cap < newLen) {
      WORD nh = resizeBlock(h, h ? roundUp(newLen, kTextGranularity) : static_cast<WORD>(newLen), 1);
      if (!nh) return FALSE;
      if (!h) store16(c.lpOwnerBase + nh + 2, 0);
      store16(c.lpTextRec + 2, nh);
      reloadBlocks();
    }
  }
  // Runs: the new text joins the run of its first replaced character, or of
  // the character before it when nothing is replaced. Runs wholly replaced go.
  bool tidy = false;
  std::vector<WORD> goneHotwords, goneRecords;
  if (c.lpRuns) {
    // Inserting at 5, on the border of two runs, takes the run of character 4, so typed text
    // continues the style before it. Replacing from 5 takes the run of character 5.
    WORD holder = count ? FLDRUNOFPOS(start) : (start ? FLDRUNOFPOS(static_cast<WORD>(start - 1)) : 0);
    if (FLDRUNHASPICTURE(holder)) {
      if (count) {
        // The picture's character is replaced: the run becomes plain text.
        goneRecords.push_back(FLDRUNPICTURE(holder));
        FLDSETRUNPICTURE(holder, 0);
      } else if (length) {
        const int other = holderBesidePicture(holder, start);
        if (other < 0) return FALSE;
        holder = static_cast<WORD>(other);
      }
    }
    // Counted only now, as holderBesidePicture may have added a run.
    const WORD n = FLDRUNCOUNT();
    const int delta = int(length) - int(count);
    WORD kept = 0;
    for (WORD i = 0; i < n; ++i) {
      uint8_t* r = runAt(i);
      const WORD s = load16(r + run::kStart);
      // The next start is still the old one: kept runs are written at or below index i, so the
      // pass can compact the table in place.
      const WORD e = i + 1 < n ? load16(runAt(static_cast<WORD>(i + 1)) + run::kStart) : len;
      WORD ns = s;
      if (i != holder) {
        // With a count of 0 this catches the empty runs sitting at the insertion point.
        if (s >= start && e <= start + count) {  // wholly replaced
          RunRec gone;
          std::memcpy(gone.data(), r, kRunSize);
          releaseStyle(gone);
          if (WORD h = load16(gone.data() + run::kHotword)) goneHotwords.push_back(h);
          if (gone[run::kFlags] & run::kPicture) goneRecords.push_back(load16(gone.data() + run::kExtra));
          tidy = true;
          continue;
        }
        // Replacing 3 characters at 2 by 1 gives a delta of -2, so a run at 7 moves to 5. A run at
        // 4 that reaches past the stretch starts at 3, right after the new text.
        if (s >= start + count) ns = static_cast<WORD>(int(s) + delta);
        else if (s > start) ns = static_cast<WORD>(start + length);
      }
      if (kept != i) std::memmove(runAt(kept), r, kRunSize);
      store16(runAt(kept) + run::kStart, ns);
      ++kept;
    }
    if (kept != n) store16(c.lpRuns + 2, kept);
    // A run left empty by the replacement is merged away.
    for (WORD i = 0; i + 1 < kept && !tidy; ++i)
      tidy = load16(runAt(i) + run::kStart) >= load16(runAt(static_cast<WORD>(i + 1)) + run::kStart);
  }
  // The text.
  if (newLen == 0) {
    writeText(std::string());
  } else {
    // The block exists here: either the text was not empty before or room was made above.
    uint8_t* t = c.lpText + kBlockHead;
    std::memmove(t + start + length, t + start + count, len - start - count);
    // A null text stands for blanks: the new stretch is filled with spaces.
    if (length) {
      if (text) std::memcpy(t + start, text, length);
      else std::memset(t + start, ' ', length);
    }
    store16(c.lpText + 2, static_cast<WORD>(newLen));
    c.wTextLength = static_cast<WORD>(newLen);
  }
  // Must follow the update of wTextLength, which is where the last run ends. An emptied text is
  // merged too, to reduce it to one run.
  if (tidy || newLen == 0) FLDRUNSMERGE();
  freePictures(goneRecords);
  dropOrphanHotwords(goneHotwords);
  touchOwner();
  // Takes the clipped start and count, so the line positions shift by exactly what changed in the
  // text.
  shiftLinePositions(start, count, length);
  markLayoutPending();
  return TRUE;
}

// Loads the given field as the current one first, and does not put the previous one back.
BOOL FLDINSERTRUNSIN(void* field, void* owner, WORD count, WORD index) {
  FLDLOADTEXT(field, owner);
  return current().bStatus ? FALSE : FLDINSERTRUNS(count, index);
}
BOOL FLDDELETERUNSIN(void* field, void* owner, WORD count, WORD index) {
  FLDLOADTEXT(field, owner);
  return current().bStatus ? FALSE : FLDDELETERUNS(count, index);
}
// Works in a given segment without the current field. The table has room for capacity runs but a
// count of 0, and the caller fills in both runs and count.
WORD FLDNEWRUNTABLE(CDBSTATUS* st, void* inSegment, WORD capacity) {
  uint8_t* p = newNear(st, inSegment, kBlockHead + DWORD{capacity} * kRunSize, 0);
  if (!p) return 0;
  store16(p, capacity);
  store16(p + 2, 0);
  CDBSTATUS s = 0;
  return LOWORD(OBJOPTOOH(&s, p));
}

// Swaps the pending style handle for its font description, which FLDRESOLVEPENDINGFONT can later
// turn into a handle again. The handle must become 0, or that function would return early.
void FLDSAVEPENDINGFONT(void) {
  EditState& e = editState();
  if (e.stylePending <= kDefaultStyleHandle) return;
  styleDesc(e.stylePending, e.fdPending);
  e.stylePending = 0;
  e.fontPending = true;
}

// TRUE only when an entry was added to the book. FALSE covers nothing pending, a matching font
// found, and failure, which sets the field's status and leaves the description pending for another
// try.
BOOL FLDRESOLVEPENDINGFONT(void) {
  EditState& e = editState();
  if (e.stylePending || !e.fontPending) return FALSE;
  if (WORD found = CDBFINDBOOKFONT(e.fdPending)) {
    e.stylePending = found;
    e.fontPending = false;
    return FALSE;
  }
  CDBSTATUS st = 0;
  const WORD added = CDBADDBOOKFONT(&st, e.fdPending);
  reloadBlocks();
  if (!added) {
    current().bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return FALSE;
  }
  e.stylePending = added;
  e.fontPending = false;
  return TRUE;
}

// Looks at every run of the field, not at one line. An ascent of 200 with a script offset of 60
// counts as 260, and a picture counts with its full height.
SHORT FLDMAXRUNASCENT(SHORT minimum) {
  SHORT best = minimum;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const StyleFont& f = styleFont(FLDRUNSTYLE(i));
    best = std::max<SHORT>(best, static_cast<SHORT>(f.ascent + f.scriptOffset));
    if (const uint8_t* p = pictureOfRun(i)) best = std::max<SHORT>(best, static_cast<SHORT>(load16(p + pic::kHeight)));
  }
  return best;
}
// Pictures add nothing here, as their whole height is counted in the ascent.
SHORT FLDMAXRUNDESCENT(SHORT minimum) {
  SHORT best = minimum;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    const StyleFont& f = styleFont(FLDRUNSTYLE(i));
    best = std::max<SHORT>(best, static_cast<SHORT>(f.descent + f.scriptOffset));
  }
  return best;
}

BOOL FLDREMOVETEXT(WORD start, WORD count) { return FLDREPLACETEXT(start, count, nullptr, 0); }

COLORREF FLDRANGECOLOR(WORD position) { return FLDRUNCOLOR(FLDRUNOFPOS(position)); }

// Splits at both ends so that whole runs can be coloured, then merges runs that have become equal.
// A failed split returns before any colour is set.
BOOL FLDSETRANGECOLOR(WORD start, WORD count, COLORREF colour, BOOL on) {
  FLDCURRENT& c = current();
  if (!count || start >= c.wTextLength) return TRUE;
  // The sum is taken as an int, so a large count cannot wrap a WORD before it is clipped to the
  // text length.
  const WORD end = static_cast<WORD>(std::min<int>(start + count, c.wTextLength));
  if (!FLDSPLITRUNSAT(start, end)) return FALSE;
  for (WORD i = FLDRUNOFPOS(start); i < FLDRUNCOUNT() && FLDRUNSTART(i) < end; ++i)
    if (!FLDSETRUNCOLOR(i, colour, on)) return FALSE;
  FLDRUNSMERGE();
  return TRUE;
}

HFONT FLDGETSTYLEFONT(WORD style) { return styleFont(style).font; }
void FLDGETSTYLEDESC(WORD style, BYTE* buffer) {
  if (buffer) styleDesc(style, buffer);
}

}  // extern "C"
