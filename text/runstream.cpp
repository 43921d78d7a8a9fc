// Runs as values and byte streams (see runstream.h).
#include "text/runstream.h"

#include <cstring>

#include "store/bookfont.h"
#include "store/booklist.h"
#include "store/resmgr.h"
#include "text/textpic.h"

namespace ql::text {

using ql::load16;
using ql::store16;

namespace {

// Copies the formatting of a stretch of the current field into values that hold no font handle,
// turns them into bytes and back, and lays them over text that is already in place. runsOf()
// collects the values, ByteWriter::runs() and ByteReader::runs() carry them through a stream, and
// putRuns() applies them. They work on the field that is current, and a failed put leaves its
// reason in current().bStatus. After a font or picture record is added to the store,
// reloadBlocks() must run before the field's blocks are used again.
constexpr BYTE kStatusNoSourceBook = CDBSTATUS_BAD_RESOURCE_REF;  // the book the picture came from is not open

// The serial number of a book entry (never given to another), 0 when none.
DWORD bookIdOf(WORD entry) {
  const CDBBOOKENTRY* e = entry ? ql::store::bookEntryOf(entry) : nullptr;
  return e ? e->dwSerial : 0;
}

// Writer and reader both mask with this, so other flag bits do not pass through a stream.
constexpr BYTE kKeptFlags = run::kAttrMask | run::kColor | run::kPicture;  // what a put run carries over
}

// Returns 0 on failure, with the store's status or, if it gave none, CDBSTATUS_NO_MEMORY. A handle
// returned here carries a use that the caller has to release, as putRuns() does.
WORD styleForDesc(const BYTE desc[37]) {
  CDBSTATUS st = 0;
  const WORD s = CDBADDBOOKFONT(&st, desc);
  reloadBlocks();
  if (!s) current().bStatus = st ? st : CDBSTATUS_NO_MEMORY;
  return s;
}

bool setRunStyleCounted(WORD i, WORD style) {
  const WORD old = FLDRUNSTYLE(i);
  if (old == style) return true;
  // The new style is counted before the run names it and the old one released only afterwards, so
  // a failure in between can be undone and leaves the run as it was. The default style is not
  // counted.
  if (style > kDefaultStyleHandle) CDBADDREFBOOKFONT(style);
  if (!FLDSETRUNSTYLE(i, style)) {
    if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
    current().bStatus = CDBSTATUS_NO_MEMORY;
    return false;
  }
  if (old > kDefaultStyleHandle) CDBRELEASEBOOKFONT(old);
  return true;
}

void setPictureBook(RunValue* r, WORD entry) {
  r->picBook = entry;
  r->picBookId = bookIdOf(entry);
}

std::vector<RunValue> runsOf(WORD from, WORD to) {
  std::vector<RunValue> out;
  if (to <= from) return out;
  // Starts are relative to `from`. For 10 to 20 over runs at 0, 12, 12 and 18, the values start at
  // 0, 2 and 8: the first run is clipped, and the empty one at 12 is replaced by its successor.
  for (WORD i = FLDRUNOFPOS(from), n = FLDRUNCOUNT(); i < n && (out.empty() || FLDRUNSTART(i) < to); ++i) {
    if (FLDRUNEND(i) <= from && i + 1 < n) continue;  // an empty run before the stretch
    RunValue r;
    r.start = static_cast<WORD>(FLDRUNSTART(i) > from ? FLDRUNSTART(i) - from : 0);
    if (!out.empty() && r.start >= to - from) break;
    const WORD style = FLDRUNSTYLE(i);
    r.defaultStyle = style <= kDefaultStyleHandle;
    // The font's description is kept instead of its handle; styleForDesc() gets a handle from it
    // when the run is put.
    if (!r.defaultStyle) styleDesc(style, r.desc);
    r.hotword = FLDRUNHOTWORD(i);
    r.flags = static_cast<BYTE>(FLDRUNATTR(i) | (FLDRUNHASCOLOR(i) ? run::kColor : 0));
    r.extra = FLDRUNHASCOLOR(i) ? FLDRUNCOLOR(i) : 0;
    if (const DWORD ref = pictureRefOfRun(i)) {
      r.flags |= run::kPicture;
      r.picKind = HIWORD(ref);
      r.picStored = LOWORD(ref);
      setPictureBook(&r, currentBookEntry());
      if (const uint8_t* rec = pictureOfRun(i)) {
        r.picWidth = load16(rec + pic::kWidth);
        r.picHeight = load16(rec + pic::kHeight);
        r.picDrop = load16(rec + pic::kDrop);
      }
    }
    if (!out.empty() && out.back().start == r.start) out.back() = r;  // an empty run gives way
    else out.push_back(r);
  }
  return out;
}

namespace {

// Makes the picture of a run value for the run at `i` (its one character).
bool putPicture(WORD i, const RunValue& v, WORD** tables) {
  FLDCURRENT& c = current();
  if (FLDRUNPICTURE(i)) return true;  // a picture already (never for text just put in)
  // The handle of a closed book may since name another one. If the entry had serial 7 when the run
  // was copied and has 9 now, the picture must not be looked up there.
  if (bookIdOf(v.picBook) != v.picBookId) {
    c.bStatus = kStatusNoSourceBook;
    return false;
  }
  const WORD stored = resolvePictureIn(v.picKind, v.picStored, v.picBook, tables);
  if (!stored) return false;
  CDBSTATUS st = 0;
  const WORD record = TEXTPICNEW(&st, c.lpOwner, pictureRef(v.picKind, stored));
  reloadBlocks();
  if (!record) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return false;
  }
  if (!FLDSETRUNPICTURE(i, record)) {
    // No run names the record yet, so it has to be freed here or it would stay with the owner.
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    c.bStatus = CDBSTATUS_NO_MEMORY;
    return false;
  }
  // The size and drop it stood at (none kept: the bitmap's, on the baseline).
  if (v.picWidth && v.picHeight) {
    // The address is taken from lpOwnerBase only now, after reloadBlocks(), since one from before
    // could be stale.
    uint8_t* rec = c.lpOwnerBase + record;
    store16(rec + pic::kWidth, v.picWidth);
    store16(rec + pic::kHeight, v.picHeight);
    store16(rec + pic::kDrop, v.picDrop);
  }
  return true;
}

}  // namespace

bool putRuns(WORD at, WORD length, const std::vector<RunValue>& runs, WORD (*hotwordOf)(WORD, void*), void* data) {
  if (!length || runs.empty()) return true;
  WORD* tables[RES_KINDS] = {};
  // Frees the import tables on every way out; they are shared by all pictures of this call.
  struct FreeTables {
    WORD** t;
    ~FreeTables() { RESMGRFREEIMPORTTABLES(t); }
  } freeTables{tables};
  const WORD end = static_cast<WORD>(at + length);
  if (!FLDSPLITRUNSAT(at, end)) return false;
  for (size_t k = 0; k < runs.size(); ++k) {
    // With at 100, length 10 and starts 0 and 4, the stretches are 100 to 104 and 104 to 110.
    // Starts must ascend and stay below the length, as ByteReader::runs() ensures; they are not
    // clamped here.
    const WORD s = static_cast<WORD>(at + (k ? runs[k].start : 0));
    const WORD e = k + 1 < runs.size() ? static_cast<WORD>(at + runs[k + 1].start) : end;
    if (e <= s) continue;
    if (!FLDSPLITRUNSAT(s, e)) return false;
    const RunValue& v = runs[k];
    const WORD style = v.defaultStyle ? kDefaultStyleHandle : styleForDesc(v.desc);
    if (!style) return false;
    // Lets the caller translate a hotword handle for this field; without a callback the handle is
    // used as it is.
    const WORD hotword = hotwordOf ? hotwordOf(v.hotword, data) : v.hotword;
    bool ok = true;
    for (WORD i = FLDRUNOFPOS(s); ok && i < FLDRUNCOUNT() && (i == FLDRUNOFPOS(s) || FLDRUNSTART(i) < e); ++i) {
      ok = setRunStyleCounted(i, style) && FLDSETRUNHOTWORD(i, hotword) &&
           FLDSETRUNATTR(i, v.flags & run::kAttrMask) &&
           FLDSETRUNCOLOR(i, v.extra & 0x00FFFFFFu, (v.flags & run::kColor) != 0);
    }
    // This comes before the test of ok so that a failure gives the use back as well.
    if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);  // the runs hold their own uses
    // A picture needs a stretch of exactly one character; over a longer one the rest of the format
    // is put and the picture left out.
    if (ok && (v.flags & run::kPicture) && e == s + 1) ok = putPicture(FLDRUNOFPOS(s), v, tables);
    // Runs already changed stay changed: there is no rollback.
    if (!ok) {
      if (!current().bStatus) current().bStatus = CDBSTATUS_NO_MEMORY;
      return false;
    }
  }
  FLDRUNSMERGE();
  return true;
}

// Low byte first, so 0x1234 becomes 34 12; u32() likewise puts the low word first.
void ByteWriter::u16(WORD v) {
  bytes.push_back(static_cast<uint8_t>(v));
  bytes.push_back(static_cast<uint8_t>(v >> 8));
}
void ByteWriter::u32(DWORD v) {
  u16(LOWORD(v));
  u16(HIWORD(v));
}
void ByteWriter::raw(const void* p, size_t n) {
  const auto* b = static_cast<const uint8_t*>(p);
  bytes.insert(bytes.end(), b, b + n);
}
// A run takes 10 bytes, plus 37 for the font unless it is the default, plus 16 for a picture.
// ByteReader::runs() must read the same fields in the same order.
void ByteWriter::runs(const std::vector<RunValue>& v) {
  u16(static_cast<WORD>(v.size()));
  for (const RunValue& r : v) {
    u16(r.start);
    u8(r.defaultStyle ? 1 : 0);
    if (!r.defaultStyle) raw(r.desc, sizeof r.desc);
    u16(r.hotword);
    u8(r.flags & kKeptFlags);
    u32(r.extra);
    if (r.flags & run::kPicture) {
      u16(r.picKind);
      u16(r.picStored);
      u16(r.picBook);
      u32(r.picBookId);
      u16(r.picWidth);
      u16(r.picHeight);
      u16(r.picDrop);
    }
  }
}

BYTE ByteReader::u8() {
  // ok stays false once set, so a caller can read several fields and test it once; the zeros
  // returned meanwhile mean nothing.
  if (left < 1) {
    ok = false;
    return 0;
  }
  --left;
  return *p++;
}
WORD ByteReader::u16() {
  // Read in its own statement because the operands of | have no fixed order of evaluation, and the
  // bytes could be swapped.
  const WORD lo = u8();
  return static_cast<WORD>(lo | (u8() << 8));
}
DWORD ByteReader::u32() {
  const WORD lo = u16();
  return MAKELONG(lo, u16());
}
bool ByteReader::raw(void* out, size_t n) {
  if (left < n) {
    ok = false;
    return false;
  }
  std::memcpy(out, p, n);
  p += n;
  left -= n;
  return true;
}

bool ByteReader::runs(std::vector<RunValue>* out, WORD length) {
  const WORD count = u16();
  // The sum is made in DWORD, so a length of 65535 does not wrap to 0. Text needs at least one
  // run; without text, none is fine.
  if (!ok || count > DWORD{length} + 1 || (length && !count)) return ok = false;
  out->clear();
  for (WORD i = 0; i < count; ++i) {
    RunValue r;
    r.start = u16();
    const BYTE def = u8();
    if (def > 1) return ok = false;
    r.defaultStyle = def == 1;
    if (!r.defaultStyle && !raw(r.desc, sizeof r.desc)) return false;
    r.desc[31] = 0;  // the face name ends inside its 32 bytes
    r.hotword = u16();
    r.flags = static_cast<BYTE>(u8() & kKeptFlags);
    r.extra = u32();
    if (r.flags & run::kPicture) {
      // The four bytes hold either a colour or a picture record's handle, and such a handle means
      // nothing outside its field.
      r.flags &= static_cast<BYTE>(~run::kColor);
      r.extra = 0;
      r.picKind = u16();
      r.picStored = u16();
      r.picBook = u16();
      r.picBookId = u32();
      r.picWidth = u16();
      r.picHeight = u16();
      r.picDrop = u16();
      // The kind has to be below RES_KINDS, the size of the import table array, and a stored
      // number of 0 names no picture.
      if (r.picWidth > pic::kMaxSide || r.picHeight > pic::kMaxSide || r.picDrop > r.picHeight) return ok = false;
      if (r.picKind >= RES_KINDS || !r.picStored) return ok = false;
    }
    if (!ok) return false;
    // Starts: the first at 0, then ascending inside the stretch.
    if (i == 0 ? r.start != 0 : (r.start <= out->back().start || r.start >= length)) return ok = false;
    // A picture stands on exactly one character.
    if (i > 0 && (out->back().flags & run::kPicture) && r.start != out->back().start + 1) return ok = false;
    out->push_back(r);
  }
  // The last run has no successor to check it against, so a picture there must stand on the final
  // character.
  if (count && (out->back().flags & run::kPicture) && out->back().start + 1 != length) return ok = false;
  return true;
}

}  // namespace ql::text
