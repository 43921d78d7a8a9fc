// The current field: selecting an object, loading and checking its blocks,
// releasing it, and making and freeing text records.
#include <algorithm>
#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "ql30utl/units.h"
#include "render/gobject.h"
#include "store/arena.h"
#include "store/bookfont.h"
#include "store/client.h"
#include "store/layerclass.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/rebuild.h"
#include "text/field.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/paint.h"
#include "text/textpic.h"

namespace ql::text {
namespace {

FLDCURRENT g_cur;
EditState g_edit;
bool g_bkgndMode = false;
const void* g_focus = nullptr;  // the field that has the focus (its edit state applies)

// The book of the current field, made the store's current book while the
// field is current: its font table names the field's styles, whichever
// client is current.
struct BookBinding {
  void* locked = nullptr;  // the book record, locked for the selection
  void* saved = nullptr;   // the current book it stands in for
  bool swapped = false;
};
BookBinding g_book;
constexpr WORD kHeaderBookId = 16;  // header long: the OBJID of the book object

BookBinding bookOf(const void* record) {
  BookBinding b;
  CDBSTATUS st = 0;
  const HOBJFILE file = OBJGETFILE(&st, record);
  const OBJID id = file ? OBJGETHDRLONG(&st, file, kHeaderBookId) : 0;
  void* book = id && !st ? OBJLOCK(&st, file, id) : nullptr;
  if (!book || st) return b;
  b.locked = book;
  CDBCONTEXT& ctx = ql::store::context();
  if (ctx.lpBook != book) {
    b.saved = ctx.lpBook;
    b.swapped = true;
    ctx.lpBook = book;
  }
  return b;
}

void unbind(BookBinding& b) {
  if (b.swapped) ql::store::context().lpBook = b.saved;
  if (b.locked) {
    CDBSTATUS st = 0;
    OBJUNLOCK(&st, b.locked);
  }
  b = BookBinding{};
}

void bindBook(const void* record) { g_book = bookOf(record); }
void unbindBook() { unbind(g_book); }
void* g_recordPage = nullptr;
bool g_noRecordPage = false;

constexpr WORD kPageValueTable = 75;  // page record: near handle of its table of record-field texts

uint8_t* segmentBase(const void* object) {
  CDBSTATUS st = 0;
  OBJID id = OBJOPTOOH(&st, object);
  if (st || !id) return nullptr;
  return const_cast<uint8_t*>(static_cast<const uint8_t*>(object)) - LOWORD(id);
}

// Size of the near object at `handle` in the segment holding `inSegment`;
// 0 when no object in use starts there.
WORD nearSize(const void* inSegment, WORD handle) {
  if (!handle || !inSegment) return 0;
  CDBSTATUS st = 0;
  WORD n = OBJNEARSIZE(&st, inSegment, handle);
  return st ? 0 : n;
}

// Size of a plain data object (type 0, not the segment's principal object):
// what text records, text blocks and run tables are. A link that names any
// other object reads as none, so it is never changed or freed as text.
WORD plainSize(const void* inSegment, WORD handle) {
  WORD n = nearSize(inSegment, handle);
  if (!n) return 0;
  CDBSTATUS st = 0;
  const uint8_t* base = segmentBase(inSegment);
  if (!base || handle == OBJPRINCIPALOO(&st, inSegment) || load16(base + handle - 2) != 0) return 0;
  return n;
}

// The text record of a record field on the page: found in the page's value
// table by the record field's id; 0 when the page holds none.
WORD pageTextRecord(uint8_t* page, DWORD fieldId) {
  uint8_t* base = segmentBase(page);
  WORD pageRoom = base ? nearSize(page, static_cast<WORD>(page - base)) : 0;
  if (pageRoom < kPageValueTable + 2) return 0;
  WORD table = load16(page + kPageValueTable);
  WORD tableRoom = nearSize(page, table);
  if (tableRoom < 2) return 0;
  const uint8_t* t = base + table;
  WORD count = load16(t) & 0x7FFF;
  if (2u + 2u * count > tableRoom) return 0;
  for (WORD i = 0; i < count; ++i) {
    WORD rec = load16(t + 2 + 2 * i);
    if (nearSize(page, rec) >= kRecordTextRecSize && load32(base + rec + 4) == fieldId) return rec;
  }
  return 0;
}

// The page's table of record-field texts, made (empty, marked made) when the
// page has none yet.
bool ensurePageValueTable(uint8_t* page) {
  if (load16(page + kPageValueTable)) return true;
  CDBSTATUS st = 0;
  constexpr WORD kMade = 0x8000;
  uint8_t* t = newNear(&st, page, 2, 0);
  if (!t) return false;
  store16(t, kMade);
  store16(page + kPageValueTable, static_cast<WORD>(t - segmentBase(page)));
  return true;
}

void clearEditing(FLDCURRENT& c) {
  c.nRepaintFirst = c.nRepaintLast = -1;
  c.fRelayoutToEnd = false;
}

}  // namespace

FLDCURRENT& current() { return g_cur; }
EditState& editState() { return g_edit; }

WORD fieldWord(WORD at) { return g_cur.lpField ? load16(g_cur.lpField + at) : 0; }
void setFieldWord(WORD at, WORD v) {
  if (g_cur.lpField) store16(g_cur.lpField + at, v);
}
BYTE fieldByte(WORD at) { return g_cur.lpField ? g_cur.lpField[at] : 0; }
void setFieldByte(WORD at, BYTE v) {
  if (g_cur.lpField) g_cur.lpField[at] = v;
}
bool flagA(BYTE bit) { return (fieldByte(fld::kFlagsA) & bit) != 0; }
bool flagB(BYTE bit) { return (fieldByte(fld::kFlagsB) & bit) != 0; }
void setFlagA(BYTE bit, bool on) {
  BYTE f = fieldByte(fld::kFlagsA);
  setFieldByte(fld::kFlagsA, static_cast<BYTE>(on ? f | bit : f & ~bit));
}
void setFlagB(BYTE bit, bool on) {
  BYTE f = fieldByte(fld::kFlagsB);
  setFieldByte(fld::kFlagsB, static_cast<BYTE>(on ? f | bit : f & ~bit));
}
void markLayoutPending() {
  setFlagA(FLA_LAIDOUT, false);
  setFlagA(FLA_LAYOUTPENDING, true);
}
DWORD pageKey(const void* owner) {
  CDBSTATUS st = 0;
  return owner ? OBJOPTOOH(&st, owner) | (backgroundMode() ? 1u : 0u) : 0;
}
bool isRecordField() { return g_cur.wType == kTypeRecordField; }
bool isSingleLine() { return flagB(FLB_SINGLELINE); }
bool wraps() { return !flagB(FLB_SINGLELINE) && !flagB(FLB_NOWRAP); }
const char* textBytes() {
  return g_cur.lpText ? reinterpret_cast<const char*>(g_cur.lpText + kBlockHead) : nullptr;
}

uint8_t* newNear(CDBSTATUS* st, const void* inSegment, DWORD bytes, WORD type) {
  constexpr DWORD kTypeWord = 2;
  if (bytes + kTypeWord > 0xFFF0) {
    *st = CDBSTATUS_NO_MEMORY;
    return nullptr;
  }
  return static_cast<uint8_t*>(OBJNEWNEAR(st, inSegment, MAKELONG(static_cast<WORD>(bytes + kTypeWord), type)));
}
WORD resizeNear(CDBSTATUS* st, const void* inSegment, WORD handle, DWORD bytes) {
  constexpr DWORD kTypeWord = 2;
  if (bytes + kTypeWord > 0xFFF0) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  return OBJREALLOCNEAR(st, inSegment, MAKELONG(static_cast<WORD>(bytes + kTypeWord), handle));
}

RECT recordBounds(const void* record) {
  const auto* p = static_cast<const uint8_t*>(record) + ql::render::head::kBounds;
  return RECT{static_cast<SHORT>(load16(p)), static_cast<SHORT>(load16(p + 2)), static_cast<SHORT>(load16(p + 4)),
              static_cast<SHORT>(load16(p + 6))};
}

void reloadBlocks() {
  FLDCURRENT& c = g_cur;
  c.lpTextRec = c.hTextRec && c.lpOwnerBase ? c.lpOwnerBase + c.hTextRec : nullptr;
  c.lpRuns = c.lpText = nullptr;
  c.wTextLength = 0;
  if (!c.lpTextRec || (isRecordField() && backgroundMode())) return;
  if (WORD h = load16(c.lpTextRec)) c.lpRuns = c.lpOwnerBase + h;
  if (WORD h = load16(c.lpTextRec + 2)) {
    c.lpText = c.lpOwnerBase + h;
    c.wTextLength = load16(c.lpText + 2);
  }
}

// A save rebuilt a segment: the focused field and the owners of line tables
// in it take their records' new places (a field left behind has neither);
// what was worked out from its texts is worked out again (the segment's
// generation changed).
void followRebuild(const BYTE* base, const ql::store::RebuiltOffset& to) {
  if (const auto* f = static_cast<const uint8_t*>(g_focus); f && ql::store::segmentBase(f) == base) {
    const WORD moved = to(static_cast<WORD>(f - base));
    g_focus = moved ? base + moved : nullptr;
  }
  moveLineTableOwners(base, to);
}
const bool g_followsRebuild = (ql::store::addSegmentRebuiltHook(followRebuild), true);

void setFocusField(const void* record) { g_focus = record; }
const void* focusField() { return g_focus; }

void setBackgroundMode(bool on) { g_bkgndMode = on; }
bool backgroundMode() { return g_bkgndMode || ql::store::context().fViewBkgnd; }
void setRecordFieldPage(void* page) { g_recordPage = page; }
void* recordFieldPage() {
  if (g_noRecordPage) return nullptr;
  return g_recordPage ? g_recordPage : ql::store::context().lpPage;
}
void setNoRecordPage(bool on) { g_noRecordPage = on; }

WORD plainObjectSize(const void* inSegment, WORD handle) { return plainSize(inSegment, handle); }

bool textBlockSound(const uint8_t* inSegment, WORD handle, WORD* length) {
  WORD room = plainSize(inSegment, handle);
  const uint8_t* base = segmentBase(inSegment);
  if (room < kBlockHead || !base) return false;
  WORD cap = load16(base + handle), len = load16(base + handle + 2);
  if (len > cap || len > kMaxTextLength || kBlockHead + DWORD{cap} > room) return false;
  if (length) *length = len;
  return true;
}

namespace {

constexpr WORD kTypePage = 5;

// The picture records a run table of the segment names (none when the table
// is not a sound plain object).
void addPictureRecords(const uint8_t* inSegment, WORD runs, std::vector<WORD>* out) {
  const WORD room = plainSize(inSegment, runs);
  const uint8_t* base = segmentBase(inSegment);
  if (room < kBlockHead || !base) return;
  const uint8_t* t = base + runs;
  const WORD count = std::min(load16(t + 2), static_cast<WORD>((room - kBlockHead) / kRunSize));
  for (WORD i = 0; i < count; ++i) {
    const uint8_t* r = t + kBlockHead + i * kRunSize;
    if (r[run::kFlags] & run::kPicture) out->push_back(load16(r + run::kExtra));
  }
}

// The run table of a text record of the segment, 0 when none.
WORD runsOfTextRecord(const uint8_t* inSegment, WORD textRec) {
  return plainSize(inSegment, textRec) >= kTextRecSize ? load16(segmentBase(inSegment) + textRec) : 0;
}

// The picture records each text of a segment names: the texts of its fields
// and, in a page, of its record fields, one entry per text (a table two
// texts name comes twice). Worked out once per generation of the segment
// (any object made, resized or freed there gives it a new one, and a picture
// comes or goes only with its record), for the few segments used last.
unsigned long g_segmentWalks = 0;
struct SegmentPictures {
  const uint8_t* base = nullptr;
  DWORD generation = 0;
  std::vector<std::pair<WORD, std::vector<WORD>>> texts;  // run table, its records
};
constexpr size_t kPictureCacheSegments = 8;
std::vector<SegmentPictures>& pictureCache() {
  static std::vector<SegmentPictures> cache;
  return cache;
}

// Calls take(run table) for each record field's text a page holds (in its
// value table), when the principal object of the segment is a page.
template <typename Take>
void forEachPageText(const uint8_t* inSegment, Take&& take) {
  const uint8_t* m = segmentBase(inSegment);
  CDBSTATUS st = 0;
  const WORD principal = m ? OBJPRINCIPALOO(&st, inSegment) : 0;
  if (!principal || load16(m + principal - 2) != kTypePage || nearSize(inSegment, principal) < kPageValueTable + 2)
    return;
  const WORD table = load16(m + principal + kPageValueTable);
  const WORD tableRoom = nearSize(inSegment, table);
  const WORD count = tableRoom >= 2 ? std::min<WORD>(load16(m + table) & 0x7FFF, (tableRoom - 2) / 2) : 0;
  for (WORD i = 0; i < count; ++i) take(runsOfTextRecord(inSegment, load16(m + table + 2 + 2 * i)));
}

SegmentPictures picturesOfSegmentWalked(const uint8_t* inSegment) {
  namespace arena = ql::store::arena;
  SegmentPictures out;
  const uint8_t* m = segmentBase(inSegment);
  if (!m) return out;
  auto take = [&](WORD runs) {
    if (!runs) return;
    out.texts.emplace_back(runs, std::vector<WORD>{});
    addPictureRecords(inSegment, runs, &out.texts.back().second);
  };
  arena::forEachInUse(m, [&](WORD object, WORD type, WORD room) {
    if (type == kTypeField && room >= fld::kRecordSize) take(runsOfTextRecord(inSegment, load16(m + object + fld::kTextRec)));
    return true;
  });
  forEachPageText(inSegment, take);
  return out;
}

const SegmentPictures& picturesOfSegment(const uint8_t* inSegment) {
  const uint8_t* base = segmentBase(inSegment);
  const DWORD generation = ql::store::segmentGeneration(inSegment);
  auto& cache = pictureCache();
  for (SegmentPictures& p : cache)
    if (p.base == base && p.generation == generation) return p;
  SegmentPictures fresh = picturesOfSegmentWalked(inSegment);
  fresh.base = base;
  fresh.generation = generation;
  ++g_segmentWalks;
  for (SegmentPictures& p : cache)
    if (p.base == base) return p = std::move(fresh);
  if (cache.size() == kPictureCacheSegments) cache.erase(cache.begin());
  cache.push_back(std::move(fresh));
  return cache.back();
}

// The picture records that the segment's texts other than the run table
// `own` name. A book whose texts share a record would free it twice.
std::vector<WORD> picturesOfOtherTexts(const uint8_t* inSegment, WORD own) {
  std::vector<WORD> out;
  for (const auto& [runs, records] : picturesOfSegment(inSegment).texts)
    if (runs != own) out.insert(out.end(), records.begin(), records.end());
  return out;
}

bool hasPictureRun(const uint8_t* table, WORD count) {
  for (WORD i = 0; i < count; ++i)
    if (table[kBlockHead + i * kRunSize + run::kFlags] & run::kPicture) return true;
  return false;
}

}  // namespace

unsigned long segmentPictureWalks() { return g_segmentWalks; }

std::vector<WORD> pictureRecordsOf(const void* field) {
  std::vector<WORD> out;
  const auto* f = static_cast<const uint8_t*>(field);
  const uint8_t* base = f ? segmentBase(f) : nullptr;
  if (!base || load16(f - 2) != kTypeField || ql::store::objectRoom(f) < fld::kRecordSize) return out;
  if (const WORD runs = runsOfTextRecord(f, load16(f + fld::kTextRec))) addPictureRecords(f, runs, &out);
  return out;
}

std::vector<WORD> pagePictureRecordsOf(const void* page) {
  std::vector<WORD> out;
  const auto* p = static_cast<const uint8_t*>(page);
  const uint8_t* base = p ? segmentBase(p) : nullptr;
  if (!base) return out;
  CDBSTATUS st = 0;
  if (OBJPRINCIPALOO(&st, p) != static_cast<WORD>(p - base)) return out;
  forEachPageText(p, [&](WORD runs) {
    if (runs) addPictureRecords(p, runs, &out);
  });
  return out;
}

bool runTableSound(const uint8_t* inSegment, WORD handle, WORD textLength, WORD textBlock, WORD textRec) {
  WORD room = plainSize(inSegment, handle);
  const uint8_t* base = segmentBase(inSegment);
  if (room < kBlockHead || !base) return false;
  const uint8_t* t = base + handle;
  WORD cap = load16(t), count = load16(t + 2);
  if (count == 0 || count > cap || kBlockHead + DWORD{cap} * kRunSize > room) return false;
  WORD prev = 0;
  for (WORD i = 0; i < count; ++i) {
    WORD start = load16(t + kBlockHead + i * kRunSize + run::kStart);
    if ((i == 0 && start != 0) || start < prev || start > textLength) return false;
    prev = start;
  }
  if (!hasPictureRun(t, count)) return true;
  std::vector<WORD> taken = picturesOfOtherTexts(inSegment, handle);
  taken.insert(taken.end(), {handle, textBlock, textRec});
  return pictureRunsSound(inSegment, t, count, textLength, taken);
}

bool freeRecordFieldText(void* page, WORD handle) {
  // The styles its runs name are entries of the page's book.
  BookBinding b = bookOf(page);
  CDBSTATUS st = 0;
  FLDFREETEXTREC(&st, page, handle);
  unbind(b);
  return st == 0;
}

}  // namespace ql::text

using namespace ql::text;
using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;

extern "C" {

WORD FLDLOADTEXT(void* object, void* owner) {
  FLDCURRENT& c = g_cur;
  auto* rec = static_cast<uint8_t*>(object);
  c.lpField = rec;
  c.wType = load16(rec - 2);
  c.lpBase = segmentBase(rec);
  c.wRoom = c.lpBase ? nearSize(rec, static_cast<WORD>(rec - c.lpBase)) : 0;
  c.lpOwner = static_cast<uint8_t*>(owner);
  c.lpOwnerBase = owner ? segmentBase(owner) : nullptr;
  c.lpTextRec = c.lpRuns = c.lpText = nullptr;
  c.wTextLength = 0;
  c.bStatus = 0;
  clearEditing(c);
  if (c.wRoom < fld::kRecordSize) {
    c.bStatus = CDBSTATUS_DAMAGED;
    return 0;
  }
  const bool rf = c.wType == kTypeRecordField;
  if (rf) {
    // A record field's text is the page's: found in the page's table each
    // time, never written into the background's record.
    c.hTextRec = c.lpOwner && !backgroundMode() ? pageTextRecord(c.lpOwner, load32(rec)) : 0;
  } else {
    c.hTextRec = load16(rec + fld::kTextRec);
  }
  const WORD needRec = rf ? kRecordTextRecSize : kTextRecSize;
  if (c.hTextRec) {
    if (!c.lpOwnerBase || plainSize(c.lpOwner, c.hTextRec) < needRec) {
      c.bStatus = CDBSTATUS_DAMAGED;
      return 0;
    }
    c.lpTextRec = c.lpOwnerBase + c.hTextRec;
  }
  const bool showText = !(rf && backgroundMode());
  if (c.lpTextRec && showText) {
    WORD hText = load16(c.lpTextRec + 2), hRuns = load16(c.lpTextRec);
    WORD len = 0;
    if (hText) {
      if (!textBlockSound(c.lpOwner, hText, &len)) {
        c.bStatus = CDBSTATUS_DAMAGED;
        return 0;
      }
      c.lpText = c.lpOwnerBase + hText;
      c.wTextLength = len;
    }
    if (hRuns) {
      if (!runTableSound(c.lpOwner, hRuns, len, hText, c.hTextRec)) {
        c.bStatus = CDBSTATUS_DAMAGED;
        return 0;
      }
      c.lpRuns = c.lpOwnerBase + hRuns;
    }
  }
  c.wFirstLine = 0;
  if (rf && c.lpTextRec && !(rec[fld::kFlagsB] & FLB_SINGLELINE)) c.wFirstLine = load16(c.lpTextRec + 8);
  if (rf) store16(rec + fld::kFirstLine, c.wFirstLine);
  c.rcText.left = FLDCALCTEXTLEFT(rec);
  c.rcText.top = FLDCALCTEXTTOP(rec);
  c.rcText.right = FLDCALCTEXTRIGHT(rec);
  c.rcText.bottom = FLDCALCTEXTBOTTOM(rec);
  c.wTextWidth = static_cast<SHORT>(c.rcText.right - c.rcText.left);
  c.wTextHeight = static_cast<SHORT>(c.rcText.bottom - c.rcText.top);
  return 0;
}

BOOL FLDSELECT(CDBSTATUS* st, void* object, BOOL layout) {
  if (!object) return TRUE;
  if (g_cur.lpField) FLDRELEASE();
  auto* rec = static_cast<uint8_t*>(object);
  WORD type = load16(rec - 2);
  void* owner = nullptr;
  CDBSTATUS s = 0;
  if (type == kTypeRecordField) {
    owner = backgroundMode() ? ql::store::context().lpBkgnd : recordFieldPage();
  } else {
    WORD p = OBJPRINCIPALOO(&s, rec);
    uint8_t* base = segmentBase(rec);
    owner = p && base ? base + p : nullptr;
  }
  FLDLOADTEXT(rec, owner);
  if (g_cur.bStatus) {
    if (st) *st = g_cur.bStatus;
    FLDRELEASE();
    return FALSE;
  }
  bindBook(rec);
  // The line table: only one this engine made for this very record is used.
  HGLOBAL h = load16(rec + fld::kLines);
  if (h && !lineTableOf(h, rec)) {
    store16(rec + fld::kLines, 0);
    h = 0;
    markLayoutPending();
  }
  if (h && type == kTypeRecordField) {
    // A record field's lines belong to the page they were laid out for.
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    const bool other = !p || GlobalSize(h) < kLineHeader || load32(p + lth::kPage) != pageKey(g_cur.lpOwner);
    if (p) GlobalUnlock(h);
    if (other) {
      unregisterLineTable(h);
      GlobalFree(h);
      store16(rec + fld::kLines, 0);
      markLayoutPending();
      h = 0;
    }
  }
  if (h) {
    auto* p = static_cast<uint8_t*>(GlobalLock(h));
    const bool scrolled = (rec[fld::kFlagsB] & FLB_SINGLELINE) && (rec[fld::kFlagsA] & FLA_SIDEWAYS);
    if (!p || !lineTableSound(p, GlobalSize(h), g_cur.wTextLength, scrolled)) {
      if (p) GlobalUnlock(h);
      if (st) *st = CDBSTATUS_DAMAGED;
      g_cur.hLines = 0;
      FLDRELEASE();
      return FALSE;
    }
    g_cur.hLines = h;
    g_cur.lpLines = p;
  }
  FLDLINECOUNT();
  g_cur.fFocus = rec == g_focus;
  if (g_cur.fFocus) {
    // A text changed behind the edit state (a property, a script) leaves no
    // caret past its end.
    g_edit.anchor = std::min(g_edit.anchor, g_cur.wTextLength);
    g_edit.caret = std::min(g_edit.caret, g_cur.wTextLength);
  }
  if (layout && flagA(FLA_LAYOUTPENDING) && !flagA(FLA_LAIDOUT)) {
    if (!FLDLAYOUTLINES(0, 0, 0)) {
      if (st) *st = g_cur.bStatus;
      FLDRELEASE();
      return FALSE;
    }
  }
  if (fieldByte(fld::kBorderStyle) == 2) g_cur.wThumbPos = PYTTOCYT(FLDSCROLLTHUMBPOS());
  return TRUE;
}

void FLDRELEASE(void) {
  settlePictureChange();
  unbindBook();
  FLDCURRENT& c = g_cur;
  if (c.hLines && c.lpLines) GlobalUnlock(c.hLines);
  if (c.lpField && c.wType == kTypeRecordField && c.lpTextRec && !backgroundMode())
    store16(c.lpTextRec + 8, load16(c.lpField + fld::kFirstLine));
  c = FLDCURRENT{};
  c.nLines = 0;
}

WORD FLDNEWTEXTREC(void* owner) {
  FLDCURRENT& c = g_cur;
  if (!owner || !c.lpField) {
    c.bStatus = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  const bool rf = isRecordField();
  CDBSTATUS st = 0;
  uint8_t* p = newNear(&st, owner, rf ? kRecordTextRecSize : kTextRecSize, 0);
  if (!p) {
    c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
    return 0;
  }
  std::memset(p, 0, rf ? kRecordTextRecSize : kTextRecSize);
  uint8_t* base = segmentBase(owner);
  WORD h = static_cast<WORD>(p - base);
  if (rf) {
    OBJID id = load32(c.lpField);
    if (!ensurePageValueTable(static_cast<uint8_t*>(owner)) || !CDBINSERTPAGEVALUE(&st, id, owner, h)) {
      OBJFREENEAR(&st, owner, h);
      c.bStatus = st ? st : CDBSTATUS_NO_MEMORY;
      return 0;
    }
  }
  if (!rf) store16(c.lpField + fld::kTextRec, h);
  c.hTextRec = h;
  reloadBlocks();
  return h;
}

void FLDFREETEXTREC(CDBSTATUS* st, void* owner, WORD textRec) {
  uint8_t* base = owner ? segmentBase(owner) : nullptr;
  if (!base || plainSize(owner, textRec) < kTextRecSize) return;
  CDBSTATUS s = 0;
  WORD hRuns = load16(base + textRec), hText = load16(base + textRec + 2);
  if (hText == textRec) hText = 0;
  if (hRuns == textRec || hRuns == hText) hRuns = 0;
  WORD length = 0;
  const bool textSound = !hText || textBlockSound(static_cast<uint8_t*>(owner), hText, &length);
  if (hText && plainSize(owner, hText)) OBJFREENEAR(&s, owner, hText);
  if (hRuns && plainSize(owner, hRuns)) {
    // Each run holds a use of its style (style 1 holds none) and a picture
    // run its picture record; a table that cannot be trusted frees neither.
    if (textSound && runTableSound(static_cast<uint8_t*>(owner), hRuns, length, hText, textRec)) {
      const WORD count = load16(segmentBase(owner) + hRuns + 2);
      for (WORD i = 0; i < count; ++i) {
        const uint8_t* r = segmentBase(owner) + hRuns + kBlockHead + i * kRunSize;
        const WORD style = load16(r + run::kStyle);
        if (style > kDefaultStyleHandle) CDBRELEASEBOOKFONT(style);
        if (r[run::kFlags] & run::kPicture) TEXTPICFREE(owner, load16(r + run::kExtra));
      }
    }
    OBJFREENEAR(&s, owner, hRuns);
  }
  OBJFREENEAR(&s, owner, textRec);
  if (st && s) *st = s;
}

}  // extern "C"
