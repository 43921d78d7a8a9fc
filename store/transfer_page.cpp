// Pages and backgrounds in object transfer streams.
//
// A layer part is the layer record (its handles, book id and notification
// words 0), its script item, its named-values item and its object list: the
// count, the list's next object id, then each object item in drawing order.
// A page item is a flag word (0: the page travels with its background, 1:
// alone), for flag 0 the book identification, the background's idnumber, the
// stream position after the background part and the background's layer part;
// then the page's layer part and its record-field texts: the count, then per
// text the position after it, a flag word 1, the record field's id, the text
// length and, when not 0, the text block and the runs item.
//
// Invariants: the writer only reads the layers. The reader makes the page
// (and, for flag 0, a new background) through the book's own insertion, so
// the book's lists stay whole, then fills them; when anything fails the new
// page goes again through the book's deletion (its background with it) and
// the record texts the read put in are taken back whole (their near objects,
// huge items, font and resource uses), so the book is as it was. A failed
// read of the texts alone leaves the page with its value table empty again.
#include <algorithm>
#include <cstring>
#include <vector>

#include "store/bookfont.h"
#include "store/layerclass.h"
#include "store/layerlist.h"
#include "store/memberorder.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/pagelist.h"
#include "store/stream.h"
#include "store/transfer.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {
namespace {

constexpr BYTE kScriptBits = 0x03;
constexpr WORD kListNextId = 4, kListCount = 2, kListOrder = 12;
constexpr WORD kWithBackground = 0, kPageAlone = 1;
constexpr WORD kTextFlag = 1;
constexpr DWORD kNameRowBytes = 37;  // a row of the name table of a page copied alone
constexpr WORD kValuesMask = 0x7FFF;
constexpr DWORD kRecordTextBytes = 10, kBlockHead = 4, kMaxText = 32000;
constexpr WORD kRecTextRuns = 0, kRecTextBlock = 2, kRecTextId = 4;
constexpr DWORD kNoPosition = 0xFFFFFFFFu;
constexpr WORD kDrawWordReset = 0xF000;
constexpr WORD kPageStamp = 51, kPageStamp2 = 53;
constexpr WORD kEntryNumber = 4, kEntryObject = 8;  // in a list chunk's entry
constexpr char kImageList[] = ":IMAGELIST";  // the image store's list of a layer's pictures

// The words of a layer record that mean something only in its own book.
struct Span {
  WORD at, bytes;
};
constexpr Span kLayerOwn[] = {{LAYER_BOOK, 4}, {LAYER_SCRIPT, 2}, {LAYER_LISTHANDLE, 2}, {46, 2},
                              {LAYER_NAMEDVALUES, 2}, {67, 2}, {69, 2}};
constexpr Span kPageOwn[] = {{PAGE_BKGND, 4}, {PAGE_VALUES, 2}};
constexpr Span kBkgndOwn[] = {{BKGND_PATTERNHANDLE, 2}};
// What a layer made by the book keeps of its own when the stream's record
// is laid over it.
constexpr Span kKeepPage[] = {{LAYER_IDNUMBER, 4}, {PAGE_BKGND, 4}, {PAGE_VALUES, 2}};
constexpr Span kKeepBkgnd[] = {{LAYER_IDNUMBER, 4}, {BKGND_PAGECOUNT, 2}, {BKGND_PATTERNHANDLE, 2},
                               {BKGND_ATTACHED, 2}};

template <size_t N>
void clearSpans(BYTE* rec, const Span (&spans)[N]) {
  for (const Span& s : spans) std::memset(rec + s.at, 0, s.bytes);
}

bool patchLong(STREAMWRITER* w, DWORD at, DWORD value) {
  if (at + 4 > w->lCapacity) return false;
  ql::store32(w->lpData + at, value);
  return true;
}

bool writeLayerPart(CDBSTATUS* st, STREAMWRITER* w, const BYTE* layer, bool page) {
  const WORD size = page ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE;
  std::vector<BYTE> rec(layer, layer + size);
  clearSpans(rec.data(), kLayerOwn);
  rec[LAYER_FLAGBYTE] &= static_cast<BYTE>(~kScriptBits);
  if (page) clearSpans(rec.data(), kPageOwn);
  else clearSpans(rec.data(), kBkgndOwn);
  if (!STREAMWRITEBLOCK(w, rec.data(), size)) return fail(st, CDBSTATUS_NO_MEMORY);
  if (!CDBWRITESCRIPT(st, w, layer, ql::load16(layer + LAYER_SCRIPT), layer[LAYER_FLAGBYTE] & kScriptBits))
    return false;
  if (!CDBWRITENAMEDVALUES(st, w, layer, ql::load16(layer + LAYER_NAMEDVALUES))) return false;
  if (!writeImageList(st, w, layer)) return false;
  return CDBWRITELAYERLIST(st, w, layer) != 0;
}

// The record-field texts of a page; a page copied alone names their record
// fields first, for the background it goes onto.
bool writeRecordTexts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* page, WORD flag) {
  const BYTE* base = segmentBase(page);
  DWORD have = 0;
  const BYTE* values = nearAt(base, ql::load16(page + PAGE_VALUES), &have);
  const WORD n = values && have >= 2 ? ql::load16(values) & kValuesMask : 0;
  if (values && 2 + DWORD(n) * 2 > have) return fail(st, CDBSTATUS_DAMAGED);
  if (flag == kPageAlone) {
    std::vector<OBJID> ids;
    for (WORD i = 0; i < n; ++i) {
      const BYTE* tr = nearAt(base, ql::load16(values + 2 + 2 * i), &have);
      if (!tr || have < kRecordTextBytes) return fail(st, CDBSTATUS_DAMAGED);
      ids.push_back(ql::load32(tr + kRecTextId));
    }
    if (!writeRecordFieldNames(st, w, page, ids)) return false;
  }
  if (!STREAMWRITEWORD(w, n)) return fail(st, CDBSTATUS_NO_MEMORY);
  for (WORD i = 0; i < n; ++i) {
    const WORD h = ql::load16(values + 2 + 2 * i);
    const BYTE* tr = nearAt(base, h, &have);
    if (!tr || have < kRecordTextBytes) return fail(st, CDBSTATUS_DAMAGED);
    const DWORD at = w->lPos;
    if (!STREAMWRITELONG(w, kNoPosition)) return fail(st, CDBSTATUS_NO_MEMORY);
    if (!writeTextItem(st, w, base, h, kTextFlag, ql::load32(tr + kRecTextId))) return false;
    if (!patchLong(w, at, w->lPos)) return fail(st, CDBSTATUS_DAMAGED);
  }
  return true;
}

// Lays a layer part over a layer the book made.
bool readLayerPart(CDBSTATUS* st, STREAMREADER* r, BYTE* layer, bool page, Made& made) {
  const WORD size = page ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE;
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return false;
  if (n != size) return fail(st, CDBSTATUS_DAMAGED);
  std::vector<BYTE> rec(size);
  r->lPos += 4;
  if (!STREAMREADBYTES(r, rec.data(), size)) return fail(st, CDBSTATUS_STREAM_SHORT);
  std::vector<BYTE> fresh(layer, layer + size);
  std::memcpy(layer, rec.data(), size);
  auto keep = [&](const Span& s) { std::memcpy(layer + s.at, fresh.data() + s.at, s.bytes); };
  for (const Span& s : kLayerOwn) keep(s);
  if (page) {
    for (const Span& s : kKeepPage) keep(s);
    ql::store16(layer + kPageStamp, 0);
    ql::store16(layer + kPageStamp2, 0);
  } else {
    for (const Span& s : kKeepBkgnd) keep(s);
  }
  layer[LAYER_FLAGBYTE] = static_cast<BYTE>((layer[LAYER_FLAGBYTE] & ~kScriptBits) |
                                            (fresh[LAYER_FLAGBYTE] & kScriptBits));
  const DWORD script = CDBREADSCRIPT(st, r, layer);
  if (*st) return false;
  if (LOWORD(script)) {
    ql::store16(layer + LAYER_SCRIPT, LOWORD(script));
    layer[LAYER_FLAGBYTE] = static_cast<BYTE>((layer[LAYER_FLAGBYTE] & ~kScriptBits) | (HIWORD(script) & kScriptBits));
  }
  const WORD named = CDBREADNAMEDVALUES(st, r, layer);
  if (*st) return false;
  if (named) {
    // The stored pictures of the layer name data items of the book it came
    // from: they do not travel, and their list goes.
    NAMEDVALUEREQ drop{};
    drop.lpName = kImageList;
    CDBSTATUS ds = 0;
    ql::store16(layer + LAYER_NAMEDVALUES, CDBSETNAMEDVALUE(&ds, layer, named, &drop));
  }
  // The pictures themselves come as their own item, into data items here.
  if (!readImageList(st, r, layer)) return false;
  return CDBREADLAYERLIST(st, r, layer) != 0;
}

bool readRecordTexts(CDBSTATUS* st, STREAMREADER* r, BYTE* page, BYTE* background, WORD pageFlag, Made& made) {
  BYTE* base = segmentBase(page);
  std::vector<BYTE> rows;
  if (pageFlag == kPageAlone && !readRecordFieldNames(st, r, &rows)) return false;
  const WORD n = STREAMREADWORD(st, r);
  if (*st) return false;
  const WORD named = static_cast<WORD>(rows.size() / kNameRowBytes);
  if (pageFlag == kPageAlone && named != n) return fail(st, CDBSTATUS_DAMAGED);
  // Worked out once for the page's texts.
  const std::vector<OBJID> matched =
      pageFlag == kPageAlone ? matchRecordFields(background, rows.data(), named) : std::vector<OBJID>{};
  std::vector<OBJID> taken;
  for (WORD i = 0; i < n; ++i) {
    const DWORD end = STREAMREADLONG(st, r);
    const WORD flag = *st ? 0 : STREAMREADWORD(st, r);
    if (*st) return false;
    if (end > r->lLength || end < r->lPos) return fail(st, CDBSTATUS_DAMAGED);
    if (flag != kTextFlag) break;
    OBJID field = STREAMREADLONG(st, r);
    if (*st) return false;
    // A page copied alone finds its record fields on the background it goes
    // onto; a text whose record field the background does not hold (or that
    // an earlier text took) is left out.
    if (pageFlag == kPageAlone) field = matched[i];
    CDBSTATUS ms = 0;
    if (!field || !background || std::find(taken.begin(), taken.end(), field) != taken.end() ||
        !OBJCALLMSGNEAR(&ms, background, GOMSG_FINDOBJECT, 1, static_cast<OBJARG>(field))) {
      r->lPos = end;
      continue;
    }
    taken.push_back(field);
    const WORD length = STREAMREADWORD(st, r);
    if (*st) return false;
    const WORD owner = static_cast<WORD>(page - base);
    WORD block = 0, runs = 0;
    if (length) {
      DWORD bytes = 0;
      if (!peekBlock(st, r, &bytes)) return false;
      block = readNear(st, r, 0, page, 0, made);
      if (!block) return false;
      base = segmentBase(page);
      const WORD capacity = bytes >= kBlockHead ? ql::load16(base + block) : 0;
      if (bytes != kBlockHead + capacity || ql::load16(base + block + 2) != length || length > capacity ||
          length > kMaxText)
        return fail(st, CDBSTATUS_DAMAGED);
      if (!readRunsItem(st, r, base, owner, length, made, &runs)) return false;
    }
    if (r->lPos != end) return fail(st, CDBSTATUS_DAMAGED);
    CDBSTATUS ns = 0;
    auto* tr = static_cast<BYTE*>(OBJNEWNEAR(&ns, page, MAKELONG(static_cast<WORD>(kRecordTextBytes + 2), 0)));
    if (!tr) return fail(st, ns ? ns : CDBSTATUS_NO_MEMORY);
    base = segmentBase(page);
    made.nears.push_back({static_cast<WORD>(tr - base), false});
    std::memset(tr, 0, kRecordTextBytes);
    ql::store16(tr + kRecTextRuns, runs);
    ql::store16(tr + kRecTextBlock, block);
    ql::store32(tr + kRecTextId, field);
    if (!CDBINSERTPAGEVALUE(&ns, field, page, static_cast<WORD>(tr - base))) return fail(st, ns ? ns : CDBSTATUS_NO_MEMORY);
  }
  return true;
}

// Takes back the record texts a failed read put into the page: its value
// table names none again (keeping its flag bit), then each thing the texts
// took (their records, blocks, run tables, hotwords, picture records, font
// and resource uses, huge items) is freed or given back once.
void takeBackTexts(BYTE* page, const Made& made) {
  BYTE* base = segmentBase(page);
  const WORD table = ql::load16(page + PAGE_VALUES);
  DWORD have = 0;
  if (base && nearAt(base, table, &have) && have >= 2)
    ql::store16(base + table, static_cast<WORD>(ql::load16(base + table) & ~kValuesMask));
  undoMade(page, made);
}

// The background of the book with this idnumber, 0 when there is none.
OBJID backgroundByNumber(BYTE* book, DWORD number) {
  const WORD n = ql::load16(book + BOOK_BKGNDCOUNT);
  for (WORD i = 0; i < n; ++i) {
    BYTE e[CHUNK_ENTRY];
    CDBSTATUS es = 0;
    if (ql::store::layerEntry(&es, book, false, i, e) && ql::load32(e + kEntryNumber) == number)
      return ql::load32(e + kEntryObject);
  }
  return 0;
}

// The book's position of a page by id, for its deletion.
WORD pagePosition(BYTE* book, OBJID page) {
  CDBSTATUS ps = 0;
  return static_cast<WORD>(OBJCALLMSGNEAR(&ps, book, GOMSG_POSITIONOF, 1, static_cast<OBJARG>(page)));
}

void deletePage(BYTE* book, OBJID page) {
  // The deletion record: the position, then room for two list entries.
  BYTE del[2 + 2 * (CHUNK_ENTRY + 2)] = {};
  ql::store16(del, pagePosition(book, page));
  CDBSTATUS ds = 0;
  OBJCALLMSGNEAR(&ds, book, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
}

}  // namespace
}  // namespace ql::store::xfer

using namespace ql::store::xfer;
using ql::store::segmentBase;

extern "C" {

BOOL CDBWRITELAYERLIST(CDBSTATUS* st, STREAMWRITER* w, const void* layer) {
  const BYTE* base = segmentBase(layer);
  const BYTE* list = base ? nearAt(base, ql::load16(static_cast<const BYTE*>(layer) + LAYER_LISTHANDLE), nullptr) : nullptr;
  const WORD n = list ? ql::load16(list + kListCount) : 0;
  DWORD have = 0;
  const BYTE* order = n ? nearAt(base, ql::load16(list + kListOrder), &have) : nullptr;
  if (n && (!order || have < DWORD(n) * 2)) return fail(st, CDBSTATUS_DAMAGED);
  if (!STREAMWRITEWORD(w, n) || !STREAMWRITELONG(w, list ? ql::load32(list + kListNextId) : 0))
    return fail(st, CDBSTATUS_NO_MEMORY);
  for (WORD i = 0; i < n; ++i) {
    const BYTE* obj = nearAt(base, ql::load16(order + 2 * i), nullptr);
    if (!obj) return fail(st, CDBSTATUS_DAMAGED);
    if (!CDBWRITEANYOBJECT(st, w, obj)) return FALSE;
  }
  return TRUE;
}

BOOL CDBWRITELAYER(CDBSTATUS* st, STREAMWRITER* w, const void* layer) {
  *st = 0;
  const auto* l = static_cast<const BYTE*>(layer);
  const WORD type = l ? ql::load16(l - 2) : 0;
  if (type != OT_PAGEOBJ && type != OT_BKGNDOBJ) return fail(st, CDBSTATUS_DAMAGED);
  return writeLayerPart(st, w, l, type == OT_PAGEOBJ);
}

BOOL CDBWRITEOBJECT(CDBSTATUS* st, const void* page, STREAMWRITER* w, WORD flag) {
  *st = 0;
  const auto* p = static_cast<const BYTE*>(page);
  if (!p || ql::load16(p - 2) != OT_PAGEOBJ || flag > kPageAlone) return fail(st, CDBSTATUS_DAMAGED);
  if (!STREAMWRITEWORD(w, flag)) return fail(st, CDBSTATUS_NO_MEMORY);
  if (flag == kWithBackground) {
    CDBSTATUS ls = 0;
    const HOBJFILE file = OBJGETFILE(&ls, page);
    auto* bk = static_cast<BYTE*>(OBJLOCK(&ls, file, ql::load32(p + PAGE_BKGND)));
    if (!bk) return fail(st, ls ? ls : CDBSTATUS_DAMAGED);
    bool ok = ql::load16(bk - 2) == OT_BKGNDOBJ && CDBWRITEBOOKID(st, w, file) &&
              STREAMWRITELONG(w, ql::load32(bk + LAYER_IDNUMBER));
    const DWORD at = w->lPos;
    ok = ok && STREAMWRITELONG(w, kNoPosition) && writeLayerPart(st, w, bk, false) && patchLong(w, at, w->lPos);
    CDBSTATUS us = 0;
    OBJUNLOCK(&us, bk);
    if (!ok) return fail(st, CDBSTATUS_NO_MEMORY);
  }
  return writeLayerPart(st, w, p, true) && writeRecordTexts(st, w, p, flag);
}

BOOL CDBREADLAYERLIST(CDBSTATUS* st, STREAMREADER* r, void* layer) {
  const WORD n = STREAMREADWORD(st, r);
  const DWORD next = *st ? 0 : STREAMREADLONG(st, r);
  if (*st) return FALSE;
  auto* l = static_cast<BYTE*>(layer);
  for (WORD i = 0; i < n; ++i) {
    const WORD type = STREAMREADWORD(st, r);
    if (*st) return FALSE;
    const WORD h = CDBREADANYOBJECT(st, r, type, l, FALSE);
    if (!h) return FALSE;
    CDBSTATUS as = 0;
    if (!CDBATTACHTOPARENT(&as, segmentBase(layer) + h, layer, -1)) return fail(st, as ? as : CDBSTATUS_NO_MEMORY);
  }
  if (BYTE* list = ql::store::layerListOf(l); list && ql::load32(list + kListNextId) < next)
    ql::store32(list + kListNextId, next);
  return TRUE;
}

BOOL CDBREADLAYER(CDBSTATUS* st, STREAMREADER* r, void* layer) {
  *st = 0;
  auto* l = static_cast<BYTE*>(layer);
  const WORD type = l && segmentBase(l) ? ql::load16(l - 2) : 0;
  if (!r || (type != OT_PAGEOBJ && type != OT_BKGNDOBJ)) return fail(st, CDBSTATUS_DAMAGED);
  Made made;
  return readLayerPart(st, r, l, type == OT_PAGEOBJ, made);
}

BOOL CDBREADBKGND(CDBSTATUS* st, STREAMREADER* r, void* background) {
  *st = 0;
  auto* b = static_cast<BYTE*>(background);
  if (!b || !segmentBase(b) || ql::load16(b - 2) != OT_BKGNDOBJ) return fail(st, CDBSTATUS_DAMAGED);
  if (!CDBREADLAYER(st, r, b)) return FALSE;
  ql::store16(b + BKGND_ATTACHED, kDrawWordReset);
  return TRUE;
}

BOOL CDBREADRFTEXTS(CDBSTATUS* st, STREAMREADER* r, void* page, void* background, WORD flag) {
  *st = 0;
  auto* p = static_cast<BYTE*>(page);
  const BYTE* base = p ? segmentBase(p) : nullptr;
  if (!r || !base || ql::load16(p - 2) != OT_PAGEOBJ || flag > kPageAlone) return fail(st, CDBSTATUS_DAMAGED);
  DWORD have = 0;
  const BYTE* values = nearAt(base, ql::load16(p + PAGE_VALUES), &have);
  if (values && have >= 2 && (ql::load16(values) & kValuesMask)) return fail(st, CDBSTATUS_DAMAGED);  // texts of its own
  Made made;
  if (readRecordTexts(st, r, p, static_cast<BYTE*>(background), flag, made)) return TRUE;
  // The page goes on as it was, without the texts this read put in.
  takeBackTexts(p, made);
  return FALSE;
}

OBJID CDBREADPAGE(CDBSTATUS* st, STREAMREADER* r, CDBPASTEPAGE* paste) {
  *st = 0;
  BYTE* book = paste ? paste->lpBook : nullptr;
  if (!book) return fail(st, CDBSTATUS_DAMAGED), 0;
  const WORD flag = STREAMREADWORD(st, r);
  if (*st) return 0;
  if (flag > kPageAlone || (flag == kPageAlone && !paste->idBackground)) return fail(st, CDBSTATUS_DAMAGED), 0;
  DWORD backgroundAt = 0, end = 0;
  OBJID background = paste->idBackground;
  if (flag == kWithBackground) {
    BOOL same = FALSE;
    if (!CDBREADBOOKID(st, r, paste->hFile, &same)) return 0;
    const DWORD number = STREAMREADLONG(st, r);  // the background's idnumber
    end = *st ? 0 : STREAMREADLONG(st, r);
    if (*st) return 0;
    if (end > r->lLength || end < r->lPos) return fail(st, CDBSTATUS_DAMAGED), 0;
    backgroundAt = r->lPos;
    // Within its own book a page goes onto its background when that is still there.
    if (!background && same) background = backgroundByNumber(book, number);
    if (background) r->lPos = end;  // the background is there: the stored one is skipped
  }
  CDBSTATUS is = 0;
  const OBJID page = static_cast<OBJID>(
      OBJCALLMSGNEAR(&is, book, GOMSG_INSERTPAGE, paste->wPosition, static_cast<OBJARG>(background)));
  if (!page) return fail(st, is ? is : CDBSTATUS_NO_MEMORY), 0;
  Made made;
  CDBSTATUS ls = 0;
  auto* p = static_cast<BYTE*>(OBJLOCK(&ls, paste->hFile, page));
  const OBJID madeBackground = p && !background ? ql::load32(p + PAGE_BKGND) : 0;
  auto* bk = p ? static_cast<BYTE*>(OBJLOCK(&ls, paste->hFile, ql::load32(p + PAGE_BKGND))) : nullptr;
  bool ok = p && bk;
  if (ok && madeBackground) {
    r->lPos = backgroundAt;
    ok = readLayerPart(st, r, bk, false, made) && (r->lPos == end || fail(st, CDBSTATUS_DAMAGED));
  }
  ok = ok && readLayerPart(st, r, p, true, made) && readRecordTexts(st, r, p, bk, flag, made);
  if (ok) {
    ql::store16(bk + BKGND_ATTACHED, kDrawWordReset);
    paste->idPage = page;
    paste->idNewBackground = madeBackground;
    paste->fSkipNav = (p[LAYER_FLAGBYTE] & LAYER_SKIPNAV) ? 1 : 0;
    OBJTOUCH(p);
    OBJTOUCH(bk);
  }
  // The record texts this read put into the new page hold the uses noted
  // in `made`: they go before the page, so each is given back once.
  if (!ok && p) takeBackTexts(p, made);
  CDBSTATUS us = 0;
  if (bk) OBJUNLOCK(&us, bk);
  if (p) OBJUNLOCK(&us, p);
  if (ok) return page;
  if (!*st) *st = ls ? ls : CDBSTATUS_DAMAGED;
  deletePage(book, page);
  return 0;
}

}  // extern "C"
