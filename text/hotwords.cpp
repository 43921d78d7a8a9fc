// Making and removing hotwords from text ranges, finding them by position,
// point and id, listing them, and reading and replacing their text.
#include <algorithm>
#include <cstring>
#include <vector>

#include "render/gobject.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "text/caret.h"
#include "text/hotwords.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"

namespace ql::text {
namespace {

// Keeps the records of a hotword in step: its object in the owner segment, the hotword word of the
// runs it covers and, outside record fields, an entry in the field's hotword list. Creation makes
// the object, marks the runs, then lists it; removal clears runs and list entry before freeing the
// object, so neither is left naming a freed handle. A handle is a 16-bit offset from lpOwnerBase,
// and hotwordId turns it into the 32-bit id. Queries by point or position go from character to run
// to handle. Handles are checked here for size and type before use.
uint8_t* hotwordAt(WORD hw) {
  FLDCURRENT& c = current();
  if (!hw || !c.lpOwner) return nullptr;
  CDBSTATUS st = 0;
  WORD n = OBJNEARSIZE(&st, c.lpOwner, hw);
  if (st || n < kHotwordSize) return nullptr;
  WORD type = load16(c.lpOwnerBase + hw - 2);
  if (type != kTypeHotword && type != kTypeRecordHotword) return nullptr;
  return c.lpOwnerBase + hw;
}

uint8_t* listBlock(WORD* count) {
  FLDCURRENT& c = current();
  *count = 0;
  WORD h = fieldWord(fld::kHotwordList);
  WORD n = fieldWord(fld::kHotwordCount);
  if (!h || !n || !c.lpOwner) return nullptr;
  CDBSTATUS st = 0;
  WORD room = OBJNEARSIZE(&st, c.lpOwner, h);
  // The product is taken in 32 bits, so a large stored count cannot wrap round and seem to fit the
  // block.
  if (st || DWORD{n} * kHotwordEntry > room) return nullptr;  // a damaged list reads as none
  *count = n;
  return c.lpOwnerBase + h;
}

// The hotword of the run before the caret (0 at the start).
WORD caretHotword() {
  const EditState& e = editState();
  if (e.caret == 0 || !current().lpRuns) return 0;
  return FLDRUNHOTWORD(FLDRUNOFPOS(static_cast<WORD>(e.caret - 1)));
}

// Distinct hotwords of the runs, in text order.
std::vector<WORD> runHotwords() {
  std::vector<WORD> v;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
    if (WORD h = FLDRUNHOTWORD(i); h && std::find(v.begin(), v.end(), h) == v.end()) v.push_back(h);
  return v;
}

}  // namespace

// Callers first clear the runs and the list entry that name hw. A handle that does not read as a
// hotword with an id is left alone. The id is fetched before the free because the member table is
// keyed by it, and the cached block pointers are reloaded afterwards.
void freeHotword(WORD hw) {
  FLDCURRENT& c = current();
  const DWORD id = hotwordId(hw);
  if (!id) return;
  CDBREMOVEMEMBER(id, c.lpOwner, nullptr);
  CDBSTATUS st = 0;
  OBJFREENEAR(&st, c.lpOwner, hw);
  reloadBlocks();
}

BYTE hotwordFlags(WORD hw) {
  const uint8_t* p = hotwordAt(hw);
  return p ? p[kHotwordFlags] : 0;
}
DWORD hotwordId(WORD hw) {
  const uint8_t* p = hotwordAt(hw);
  return p ? load32(p) : 0;
}

WORD charUnderPoint(POINT pt) {
  FLDCURRENT& c = current();
  if (!c.lpText || !c.wTextLength) return kNoCharacter;
  if (pt.x < c.rcText.left || pt.x >= c.rcText.right || pt.y < c.rcText.top || pt.y >= c.rcText.bottom)
    return kNoCharacter;
  // Below the last line a point is on no character, however far right the
  // last line reaches.
  BOOL below = FALSE;
  const WORD line = FLDLINEATPOINT(pt, &below);
  if (below) return kNoCharacter;
  const int x = pt.x - c.rcText.left;
  const int lineLeft = lineStartX(line);
  BYTE align = FLDLINEALIGN(line);
  // For alignments 1 and 3 the hit area runs to the right indent; otherwise it stops before the
  // line's trailing width. With a line start of 100, a width of 500 and a trailing width of 40, x
  // from 100 to 559 can hit.
  const int lineRight = (align == 1 || align == 3)
                            ? c.wTextWidth - static_cast<SHORT>(fieldWord(fld::kRightIndent))
                            : lineLeft + FLDLINEWIDTH(line) - FLDLINETRAILWIDTH(line);
  if (x < lineLeft || x >= lineRight) return kNoCharacter;
  WORD pos = kNoCharacter;
  walkLine(line, [&](const WalkChar& w) {
    // Cells are half-open, so a point on the border of two characters belongs to the right one;
    // returning false ends the walk.
    if (x >= w.x && x < w.x + w.width) {
      pos = w.pos;
      return false;
    }
    return true;
  });
  return pos;
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

DWORD FLDMAKEHOTWORD(WORD start, WORD count) {
  FLDCURRENT& c = current();
  if (count == 0) {
    c.bStatus = CDBSTATUS_EMPTY_SELECTION;
    return 0;
  }
  if (start >= c.wTextLength) {
    c.bStatus = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  // Clamping keeps start + count within the text and so within a WORD: length 10, start 7 and
  // count 5 give count 3.
  if (count > c.wTextLength - start) count = static_cast<WORD>(c.wTextLength - start);
  // Both limits must be reached before a hotword is refused; a field with many hotwords but few
  // runs still accepts more.
  if (FLDHOTWORDCOUNT() >= kMaxHotwords && FLDRUNCOUNT() > kMaxRunsWithHotwords) {
    c.bStatus = CDBSTATUS_HOTWORDS_FULL;
    return 0;
  }
  CDBSTATUS st = 0;
  const WORD type = isRecordField() ? kTypeRecordHotword : kTypeHotword;
  uint8_t* p = newNear(&st, c.lpOwner, kHotwordSize, type);
  if (!p) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return 0;
  }
  std::memset(p, 0, kHotwordSize);
  // The offset is kept because later steps address the object as lpOwnerBase + hw, which stays
  // right when reloadBlocks changes the base.
  const WORD hw = static_cast<WORD>(p - c.lpOwnerBase);
  // The layer's next object id, entered in its member table; a segment
  // without a layer list names it by its place.
  CDBSTATUS ids = 0;
  DWORD id = OBJMSGNEAR(&ids, c.lpOwner, GOMSG_NEWID, 0, 0);
  if (ids || !id) id = OBJOPTOOH(&st, c.lpOwnerBase + hw);
  // The id fills the first four bytes, where hotwordId reads it, and the word at 4 is the field's
  // offset from lpBase. The id must be in place before FLDLISTHOTWORD, which copies it from the
  // object.
  store32(c.lpOwnerBase + hw, id);
  store16(c.lpOwnerBase + hw + 4, static_cast<WORD>(c.lpField - c.lpBase));
  CDBSTATUS ms = 0;
  CDBADDMEMBER(&ms, hw, id, c.lpOwner, 1);
  reloadBlocks();
  const WORD end = static_cast<WORD>(start + count);
  // Runs are marked whole, so the range must begin and end on run borders. A run 0-10 with a
  // hotword over 3-6 becomes 0-3, 3-6 and 6-10, and only the middle one is marked. On failure no
  // run names the object yet, so freeing it is enough.
  if (!FLDSPLITRUNSAT(start, end)) {
    freeHotword(hw);
    return 0;
  }
  for (WORD i = FLDRUNOFPOS(start), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < end; ++i) FLDSETRUNHOTWORD(i, hw);
  if (!isRecordField() && !FLDLISTHOTWORD(hw, TRUE)) {
    // Undoes the marking before the object is freed, since the runs would otherwise keep its
    // handle.
    for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
      if (FLDRUNHOTWORD(i) == hw) FLDSETRUNHOTWORD(i, 0);
    FLDRUNSMERGE();
    freeHotword(hw);
    return 0;
  }
  FLDINVALIDATELINES(FLDLINEOFPOS(start), FLDLINEOFPOS(end));
  return id;
}

DWORD FLDREMOVEHOTWORDOF(WORD hw) {
  FLDCURRENT& c = current();
  // Read first, because the answer is needed after the object that holds it is gone.
  const DWORD id = hotwordId(hw);
  WORD first = 0, last = 0;
  if (!id || !FLDHOTWORDRUNS(hw, &first, &last)) {
    c.bStatus = CDBSTATUS_GONE;
    return 0;
  }
  // Positions are saved because FLDRUNSMERGE can renumber the runs, after which first and last no
  // longer fit.
  const WORD from = FLDRUNSTART(first), to = FLDRUNEND(last);
  for (WORD i = first; i <= last; ++i)
    if (FLDRUNHOTWORD(i) == hw) FLDSETRUNHOTWORD(i, 0);
  if (!isRecordField()) FLDLISTHOTWORD(hw, FALSE);
  freeHotword(hw);
  FLDRUNSMERGE();
  FLDINVALIDATELINES(FLDLINEOFPOS(from), FLDLINEOFPOS(to));
  return id;
}

BOOL FLDHOTWORDONLYINRUN(WORD run) {
  const WORD h = FLDRUNHOTWORD(run);
  if (!h) return FALSE;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i)
    if (i != run && FLDRUNHOTWORD(i) == h) return FALSE;
  return TRUE;
}

// Frees the hotword only when this is the last run naming it; otherwise it answers FALSE and
// leaves the run marked.
BOOL FLDDROPRUNHOTWORD(WORD run) {
  if (!FLDHOTWORDONLYINRUN(run)) return FALSE;
  const WORD h = FLDRUNHOTWORD(run);
  FLDSETRUNHOTWORD(run, 0);
  if (!isRecordField()) FLDLISTHOTWORD(h, FALSE);
  freeHotword(h);
  return TRUE;
}

// Adjacent runs of one hotword form one stretch. With runs 3-5 and 5-8 of the same hotword, only 3
// is a start and only 8 an end; 5 is neither.
BOOL FLDISHOTWORDSTART(WORD position) {
  WORD i = FLDRUNOFPOS(position);
  if (FLDRUNSTART(i) != position || !FLDRUNHOTWORD(i)) return FALSE;
  return i == 0 || FLDRUNHOTWORD(static_cast<WORD>(i - 1)) != FLDRUNHOTWORD(i);
}

BOOL FLDISHOTWORDEND(WORD position) {
  if (position == 0) return FALSE;
  // An end is the position after the last character, so the run is looked up one character
  // earlier.
  WORD i = FLDRUNOFPOS(static_cast<WORD>(position - 1));
  if (FLDRUNEND(i) != position || !FLDRUNHOTWORD(i)) return FALSE;
  return i + 1 >= FLDRUNCOUNT() || FLDRUNHOTWORD(static_cast<WORD>(i + 1)) != FLDRUNHOTWORD(i);
}

// Outputs are filled on failure too, with a span beginning at run 0, so callers must go by the
// answer and not by the values.
BOOL FLDHOTWORDRUNS(WORD hw, WORD* first, WORD* last) {
  const WORD n = FLDRUNCOUNT();
  int f = -1, l = -1;
  for (WORD i = 0; i < n; ++i)
    if (hw && FLDRUNHOTWORD(i) == hw) {
      if (f < 0) f = i;
      l = i;
    }
  if (f < 0) {
    current().bStatus = CDBSTATUS_GONE;
    *first = 0;
    *last = static_cast<WORD>(n - 1);
    return FALSE;
  }
  *first = static_cast<WORD>(f);
  *last = static_cast<WORD>(l);
  return TRUE;
}

// Record fields keep no list, so stretches of runs are counted instead: runs A, A count 1, while
// A, plain, A count 2.
WORD FLDHOTWORDCOUNT(void) {
  if (!isRecordField()) return fieldWord(fld::kHotwordCount);
  WORD changes = 0, prev = 0;
  for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
    WORD h = FLDRUNHOTWORD(i);
    if (h && h != prev) ++changes;
    prev = h;
  }
  return changes;
}

// Answers the full number even when fewer entries fit. An entry here is the type followed by the
// id, unlike the field's own list, which stores the id followed by the handle.
WORD FLDLISTHOTWORDS(BYTE* buffer, WORD count) {
  std::vector<WORD> hws = runHotwords();
  const WORD type = isRecordField() ? kTypeRecordHotword : kTypeHotword;
  if (hws.size() > count) current().bStatus = CDBSTATUS_BUFFER_TOO_SMALL;
  for (size_t i = 0; i < hws.size() && i < count && buffer; ++i) {
    store16(buffer + i * kHotwordEntry, type);
    store32(buffer + i * kHotwordEntry + 2, hotwordId(hws[i]));
  }
  return static_cast<WORD>(hws.size());
}

BOOL FLDLISTHOTWORD(WORD hw, BOOL add) {
  FLDCURRENT& c = current();
  if (isRecordField()) return TRUE;
  WORD n = 0;
  uint8_t* list = listBlock(&n);
  // Works on a copy, so the list can be edited freely before its block is resized or freed.
  std::vector<uint8_t> entries(list ? list : nullptr, list ? list + n * kHotwordEntry : nullptr);
  if (add) {
    uint8_t e[kHotwordEntry];
    store32(e, hotwordId(hw));
    store16(e + 4, hw);
    entries.insert(entries.end(), e, e + kHotwordEntry);
  } else {
    for (size_t i = 0; i + kHotwordEntry <= entries.size(); i += kHotwordEntry)
      if (load16(entries.data() + i + 4) == hw) {
        entries.erase(entries.begin() + static_cast<long>(i), entries.begin() + static_cast<long>(i + kHotwordEntry));
        break;
      }
  }
  CDBSTATUS st = 0;
  WORD h = fieldWord(fld::kHotwordList);
  // A list that failed the check in listBlock is not resized; the entries go into a new block.
  if (!list) h = 0;
  if (entries.empty()) {
    if (h) OBJFREENEAR(&st, c.lpOwner, h);
    setFieldWord(fld::kHotwordList, 0);
    setFieldWord(fld::kHotwordCount, 0);
    reloadBlocks();
    return TRUE;
  }
  WORD nh = 0;
  if (h) {
    nh = resizeNear(&st, c.lpOwner, h, entries.size());
  } else if (uint8_t* p = newNear(&st, c.lpOwner, entries.size(), 0)) {
    nh = static_cast<WORD>(p - c.lpOwnerBase);
  }
  if (!nh) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return FALSE;
  }
  std::memcpy(c.lpOwnerBase + nh, entries.data(), entries.size());
  setFieldWord(fld::kHotwordList, nh);
  setFieldWord(fld::kHotwordCount, static_cast<WORD>(entries.size() / kHotwordEntry));
  reloadBlocks();
  return TRUE;
}

// Searches the runs and not the list, so a hotword that no run names is not found.
WORD FLDHOTWORDOFID(DWORD id) {
  for (WORD h : runHotwords())
    if (hotwordId(h) == id) return h;
  current().bStatus = CDBSTATUS_GONE;
  return 0;
}

// Size counts the closing zero: size 5 over ten characters copies 4. A from beyond to is pulled
// back to it and gives an empty string.
WORD FLDCOPYTEXT(char* buffer, WORD size, WORD from, WORD to) {
  if (!buffer || size == 0) return 0;
  const WORD len = current().wTextLength;
  to = std::min(to, len);
  from = std::min(from, to);
  WORD n = static_cast<WORD>(std::min<int>(to - from, size - 1));
  if (n) std::memcpy(buffer, textBytes() + from, n);
  buffer[n] = 0;
  return n;
}

// Size 0 asks for the length alone. The length leaves out the closing zero, so 5 characters need a
// size of 6; a smaller buffer stays untouched.
WORD FLDGETHOTWORDTEXT(WORD hw, WORD size, char* buffer) {
  WORD first = 0, last = 0;
  if (!FLDHOTWORDRUNS(hw, &first, &last)) return 0;
  const WORD from = FLDRUNSTART(first), to = FLDRUNEND(last);
  const WORD length = static_cast<WORD>(to - from);
  if (size == 0) return length;
  if (size <= length) {
    current().bStatus = CDBSTATUS_BUFFER_TOO_SMALL;
    return length;
  }
  FLDCOPYTEXT(buffer, size, from, to);
  return length;
}

BOOL FLDSETHOTWORDTEXT(WORD hw, WORD length, const char* text) {
  WORD first = 0, last = 0;
  if (!FLDHOTWORDRUNS(hw, &first, &last)) return FALSE;
  const WORD from = FLDRUNSTART(first), to = FLDRUNEND(last);
  // The new text joins the run of the hotword's first character.
  if (!FLDREPLACETEXT(from, static_cast<WORD>(to - from), text, length)) return FALSE;
  return relayoutAfterEdit(from, length);
}

BOOL FLDHOTWORDRECT(WORD hw, RECT* rect) {
  WORD first = 0, last = 0;
  *rect = RECT{};
  if (!FLDHOTWORDRUNS(hw, &first, &last)) return FALSE;
  FLDRANGERECT(rect, FLDRUNSTART(first), FLDRUNEND(last));
  return TRUE;
}

// Answers 1 for no hotword, 3 when a single hotword covers the whole range, and 2 for a mixture
// with plain text or of several hotwords. An empty range is widened to the character after it.
WORD FLDRANGEHOTWORDKIND(WORD start, WORD end) {
  if (end < start) std::swap(start, end);
  if (end == start) end = static_cast<WORD>(start + 1);
  WORD seen = 0;
  bool plain = false, several = false;
  for (WORD i = FLDRUNOFPOS(start), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < end; ++i) {
    if (FLDRUNEND(i) <= start && FLDRUNEND(i) != FLDRUNSTART(i)) continue;
    const WORD h = FLDRUNHOTWORD(i);
    if (!h) plain = true;
    else if (seen && h != seen) several = true;
    else seen = h;
  }
  if (!seen) return 1;
  return plain || several ? 2 : 3;
}

WORD FLDSELHOTWORDKIND(void) {
  const EditState& e = editState();
  // Without a selection, a pending hotword counts first, then that of the character before the
  // caret.
  if (e.anchor == e.caret) return e.hotwordPending || caretHotword() ? 3 : 1;
  return FLDRANGEHOTWORDKIND(std::min(e.anchor, e.caret), std::max(e.anchor, e.caret));
}

DWORD FLDSELECTIONHOTWORD(void) {
  const EditState& e = editState();
  if (FLDSELHOTWORDKIND() != 3) {
    current().bStatus = CDBSTATUS_GONE;
    return 0;
  }
  // Kind 3 means one hotword covers the selection, so the run at its start speaks for all of it.
  WORD h = e.anchor == e.caret ? (e.hotwordPending ? e.hotwordPending : caretHotword())
                               : FLDRUNHOTWORD(FLDRUNOFPOS(std::min(e.anchor, e.caret)));
  return hotwordId(h);
}

WORD FLDSELHOTWORDIDS(DWORD* ids, WORD capacity) {
  const EditState& e = editState();
  const WORD from = std::min(e.anchor, e.caret), to = std::max(e.anchor, e.caret);
  std::vector<DWORD> seen;
  // A bare caret at 4 examines the character at 4, whereas caretHotword looks at 3.
  for (WORD i = FLDRUNOFPOS(from), n = FLDRUNCOUNT(); i < n && FLDRUNSTART(i) < std::max<WORD>(to, from + 1); ++i)
    if (WORD h = FLDRUNHOTWORD(i)) {
      const DWORD id = hotwordId(h);
      if (id && std::find(seen.begin(), seen.end(), id) == seen.end()) seen.push_back(id);
    }
  for (size_t i = 0; ids && i < seen.size() && i < capacity; ++i) ids[i] = seen[i];
  if (seen.size() > capacity && ids) current().bStatus = CDBSTATUS_BUFFER_TOO_SMALL;
  return static_cast<WORD>(seen.size());
}

DWORD FLDREMOVEHOTWORD(void) {
  const DWORD id = FLDSELECTIONHOTWORD();
  if (!id) return 0;
  // Cleared before the removal, so the edit state does not keep the handle of a freed object.
  editState().hotwordPending = 0;
  return FLDREMOVEHOTWORDOF(FLDHOTWORDOFID(id));
}

BOOL FLDHOTWORDATPOINT(POINT pt, HOTWORDHIT* target) {
  FLDCURRENT& c = current();
  if (!c.lpRuns || !c.lpText) return FALSE;
  // Quick way out for fields without hotwords; record fields skip it because their hotwords are
  // not entered in the list.
  if (!isRecordField() && fieldWord(fld::kHotwordCount) == 0) return FALSE;
  const WORD pos = charUnderPoint(pt);
  if (pos == kNoCharacter) return FALSE;
  const WORD hw = FLDRUNHOTWORD(FLDRUNOFPOS(pos));
  if (!hw || !hotwordId(hw)) return FALSE;
  if (target) {
    const BYTE f = hotwordFlags(hw);
    target->kind = isRecordField() ? kTypeRecordHotword : kTypeHotword;
    target->id = hotwordId(hw);
    // Flag bits 0 and 1 move to 0x20 and 0x40, and a transparent field adds 0x10: flags 3 in such
    // a field give 0x70.
    target->flags = static_cast<BYTE>(((f & 1) << 5) | ((f & 2) << 5) |
                                      ((c.lpField[ql::render::head::kFlags] & ql::render::GOF_TRANSPARENT) ? 0x10 : 0));
  }
  return TRUE;
}

}  // extern "C"
