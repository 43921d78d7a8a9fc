// The page and background classes: initialisation, the messages and
// properties the two classes answer themselves, the container messages they
// pass to their layer object list and member table, and teardown.
#include "store/layerclass.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/named.h"
#include "store/objstore_internal.h"
#include "store/propids.h"
#include "store/script.h"
#include "store/status.h"

namespace ql::store {

namespace {

// Hooks supplied by other parts of the program. Each use tests its member for null first; a
// missing hook is mostly just skipped, but a missing imageFits counts as an image that does not
// fit, and a missing freeTextRecord falls back to a plain free.
LayerClassServices g_services{};

// The type word lies in the two bytes just before the address the object is known by, so this
// needs a real object pointer and not merely an offset into a segment.
WORD typeOf(const BYTE* layer) { return ql::load16(layer - 2); }
bool isPage(const BYTE* layer) { return typeOf(layer) == OT_PAGEOBJ; }
WORD recordSize(const BYTE* layer) { return isPage(layer) ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE; }
// The message, get and set entry points test this before anything else. The helpers below read
// fixed field offsets without a test of their own and depend on it. A page and a background have
// different minimum sizes.
bool sound(const BYTE* layer) { return objectRoom(layer) >= recordSize(layer); }

WORD offsetIn(const BYTE* base, const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base); }
// Errors go to a local status and are dropped, so asking for the id cannot disturb the caller's
// status.
OBJID idOf(const void* layer) {
  CDBSTATUS s = 0;
  return OBJOPTOOH(&s, layer);
}
HOBJFILE fileOf(const void* layer) {
  CDBSTATUS s = 0;
  return OBJGETFILE(&s, layer);
}

// A message to a near object in message mode, whatever mode the caller is in.
DWORD sendMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  // The mode is shared state, so it is saved and put back around the call; otherwise a property
  // read that counts members would leave its caller in message mode.
  const WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  DWORD r = OBJCALLMSGNEAR(st, object, number, a, b);
  setSendMode(saved);
  return r;
}

// The selector is an object type or one of two special values used by the getter: 0 for the draw
// count and 0xFFFF for the count of all objects. No member table counts as 0, and a failed count
// does not reach the caller's status.
DWORD countMembers(BYTE* layer, WORD selector) {
  BYTE* t = memberTableOf(layer);
  if (!t) return 0;
  CDBSTATUS s = 0;
  return sendMessage(&s, t, GOMSG_COUNTBYTYPE, selector, 0);
}

// The page's value table: its offset and its entry count, when the handle
// names an array that holds the count it says; else 0.
WORD valueTable(BYTE* page, WORD* count) {
  // A null segment base gives 0 bytes and so the answer 0 before anything is read through it. On a
  // 0 answer *count is left as it was, so callers start it at 0.
  BYTE* base = segmentBase(page);
  const WORD h = ql::load16(page + PAGE_VALUES);
  const DWORD bytes = base ? arrayBytes(base, h, offsetIn(base, page)) : 0;
  if (bytes < 2) return 0;
  // The first word holds the count in its low 15 bits and a flag in the top bit. The entries
  // follow as words, so 3 entries need 2 + 2 * 3 = 8 bytes; a count that claims more than the
  // array holds is refused, which keeps the loops over the entries inside it.
  const WORD n = ql::load16(base + h) & 0x7FFF;
  if (DWORD{2} + DWORD{2} * n > bytes) return 0;
  *count = n;
  return h;
}

// The record-field id that a text record of the value table carries, or
// 0xFFFFFFFF when the handle names no text record of 8 bytes or more.
DWORD valueId(BYTE* base, WORD textRecord, WORD owner) {
  // The id is at bytes 4 to 7, hence the minimum of 8. The failure value 0xFFFFFFFF is the largest
  // DWORD, so a caller that compares ids must rule it out itself.
  if (arrayBytes(base, textRecord, owner, false) < 8) return 0xFFFFFFFFu;
  return ql::load32(base + textRecord + 4);
}

// Makes a zeroed near record beside the layer and returns its offset in the segment, or 0 when the
// allocation fails. The request packs the size plus 2 in the low word and the type in the high
// word; only the asked-for bytes are zeroed.
WORD newRecord(CDBSTATUS* st, BYTE* layer, WORD type, WORD bytes) {
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, layer, MAKELONG(static_cast<WORD>(bytes + 2), type)));
  if (!p) return 0;
  std::memset(p, 0, bytes);
  return offsetIn(segmentBase(layer), p);
}

// A zero handle means nothing was made, so teardown and rollback can call this without a test.
void freeNear(BYTE* layer, WORD handle) {
  if (!handle) return;
  CDBSTATUS s = 0;
  OBJFREENEAR(&s, layer, handle);
}

// Makes the object list, the member table and, for a page, the value table, then fills in the
// record. The handles go into the layer only after the last allocation has succeeded; a failure
// frees what was made, newest first, and leaves the layer's fields untouched.
DWORD init(CDBSTATUS* st, BYTE* layer, const LAYERCREATEREC* r) {
  const bool page = isPage(layer);
  BYTE* base = segmentBase(layer);
  const OBJID self = idOf(layer);
  const WORD list = newRecord(st, layer, OBJTYPE_LAYERLIST, LAYEROBJLIST_SIZE);
  if (!list) return 0;
  // The list and the member table each keep the id of the layer they belong to, at different
  // offsets: 8 in the list, 4 in the table.
  ql::store32(base + list + 8, self);
  const WORD table = newRecord(st, layer, OBJTYPE_MEMBERTABLE, MEMBERTABLE_SIZE);
  if (!table) {
    freeNear(layer, list);
    return 0;
  }
  ql::store32(base + table + 4, self);
  WORD values = 0;
  if (page) {
    values = newRecord(st, layer, 0, 2);
    if (!values) {
      freeNear(layer, table);
      freeNear(layer, list);
      return 0;
    }
    // An empty value table is one word: flag bit set, count 0. Later inserts carry the flag along,
    // so the first entry turns 0x8000 into 0x8001.
    ql::store16(base + values, 0x8000);
  }
  ql::store16(layer + LAYER_LISTHANDLE, list);
  ql::store16(layer + 46, table);
  ql::store16(layer + LAYER_FLAGS, 0x0200);
  ql::store32(layer + LAYER_IDNUMBER, page ? r->pageNumber : r->bkgndNumber);
  ql::store32(layer + LAYER_BOOK, r->idBook);
  layer[LAYER_FLAGBYTE] = static_cast<BYTE>(layer[LAYER_FLAGBYTE] & ~LAYER_SKIPNAV);
  ql::store16(layer + 67, 0);
  ql::store16(layer + 69, 0);
  if (page) {
    ql::store32(layer + PAGE_BKGND, r->idBkgnd);
    ql::store16(layer + PAGE_VALUES, values);
  } else {
    layer[BKGND_PATTERN] = 254;
    ql::store16(layer + BKGND_WIDTH, 0);
    ql::store16(layer + BKGND_HEIGHT, 0);
    ql::store32(layer + BKGND_STROKE, 0);
    ql::store32(layer + BKGND_FILL, 0xFFFFFFFFu);
    layer[BKGND_FLAGS2] = static_cast<BYTE>(layer[BKGND_FLAGS2] & ~BKGND_WINCOLOURS);
    // The high word of the background's own id is the resting value of this field; releasing the
    // GDI resources puts the same value back.
    ql::store16(layer + BKGND_ATTACHED, HIWORD(self));
  }
  OBJTOUCH(layer);
  return 1;
}

// The book's id as the layer knows it: a page asks its background.
OBJID bookOf(BYTE* layer) {
  // A background holds the book's id itself. A page takes it from the background it names, which
  // must be locked for the read; a page with no background, or one naming something that is not a
  // whole background record, gets 0.
  if (!isPage(layer)) return ql::load32(layer + LAYER_BOOK);
  const OBJID bkgnd = ql::load32(layer + PAGE_BKGND);
  if (!bkgnd) return 0;
  CDBSTATUS s = 0;
  // The page's word comes from the book: it must name an object of its segment.
  if (!objectStartsAt(&s, fileOf(layer), bkgnd)) return 0;
  auto* b = static_cast<BYTE*>(OBJLOCK(&s, fileOf(layer), bkgnd));
  if (!b) return 0;
  const OBJID book =
      typeOf(b) == OT_BKGNDOBJ && objectRoom(b) >= BKGND_RECORD_SIZE ? ql::load32(b + LAYER_BOOK) : 0;
  // The unlock pairs with the lock above whether or not the object turned out to be a background,
  // so the test of its type must not return early.
  OBJUNLOCK(&s, b);
  return book;
}

// Asks the book for the layer's position, with 1 for a page and 0 for a background. A layer whose
// book cannot be found has number 0.
DWORD layerNumber(CDBSTATUS* st, BYTE* layer) {
  const bool page = isPage(layer);
  if (page && ql::load32(layer + PAGE_BKGND) == 0) return 0;
  const OBJID book = bookOf(layer);
  if (!book) return 0;
  const WORD saved = sendMode();
  // The book is reached by id and not by pointer, so sendMessage cannot be used and the mode is
  // saved and restored here in the same way.
  setSendMode(OBJMODE_MESSAGE);
  DWORD r = OBJMSGID(st, fileOf(layer), book, GOMSG_POSITIONOF, page ? 1 : 0, static_cast<OBJARG>(idOf(layer)));
  setSendMode(saved);
  return r;
}

// Grouping by ids: each is looked up in the member table, the offsets go to
// the list as a selection.
DWORD groupByIds(CDBSTATUS* st, BYTE* layer, WORD count, const DWORD* ids) {
  BYTE* list = layerListOf(layer);
  BYTE* table = memberTableOf(layer);
  if (!list || !table || (count && !ids)) return 0;
  // Braces make this a vector with one element, the count; parentheses would make count zeros
  // instead. Two ids become {2, first offset, second offset}.
  std::vector<WORD> sel{count};
  for (WORD i = 0; i < count; ++i) {
    const WORD off = CDBFINDMEMBER(ids[i], table);
    // One unknown id ends the whole request before the list is sent anything, so no partial group
    // is made.
    if (!off) return 0;
    sel.push_back(off);
  }
  const auto& ls = layerListServices();
  const WORD client = ls.currentClient ? ls.currentClient() : 0;
  return sendMessage(st, list, GOMSG_GROUP, reinterpret_cast<OBJARG>(sel.data()), client);
}

void freeScriptAndExtras(BYTE* layer) {
  WORD w = 0;
  BYTE k = 0;
  // The slot gives both a word and a kind byte, and the script is freed only when the word is
  // non-zero. The field is cleared afterwards in either case, so no stale handle stays behind.
  if (scriptSlotOf(layer, &w, &k) && w) CDBFREEOBJECTSCRIPT(layer, w, k);
  ql::store16(layer + LAYER_SCRIPT, 0);
  if (g_services.discardImages) g_services.discardImages(layer);
  const WORD named = ql::load16(layer + LAYER_NAMEDVALUES);
  BYTE* base = segmentBase(layer);
  // The named values are freed only when the handle names an array of this segment; a bad one is
  // just cleared, since following it would free something else.
  if (named && arrayBytes(base, named, offsetIn(base, layer))) {
    CDBSTATUS s = 0;
    CDBFREENAMEDVALUES(&s, layer, named);
  }
  ql::store16(layer + LAYER_NAMEDVALUES, 0);
}

void freeList(BYTE* layer) {
  if (BYTE* list = layerListOf(layer)) freeNear(layer, offsetIn(segmentBase(layer), list));
  ql::store16(layer + LAYER_LISTHANDLE, 0);
}
void freeTable(BYTE* layer) {
  if (BYTE* table = memberTableOf(layer)) freeNear(layer, offsetIn(segmentBase(layer), table));
  ql::store16(layer + 46, 0);
}

// Frees the text records first and the table that names them last, because the loop reads the
// handles out of the table. A free that fails is fatal.
void freeValues(BYTE* page) {
  WORD n = 0;
  const WORD h = valueTable(page, &n);
  BYTE* base = segmentBase(page);
  if (h) {
    const WORD owner = offsetIn(base, page);
    // Each handle is read again: freeing a text record leaves the table where it is.
    for (WORD i = 0; i < n; ++i) {
      const WORD text = ql::load16(base + h + 2 + 2 * i);
      // Skips an empty entry, one that names no array, and one that names the table itself:
      // freeing the table here would leave the rest of the loop reading freed memory.
      if (!text || !arrayBytes(base, text, owner) || text == h) continue;
      bool ok;
      if (g_services.freeTextRecord) {
        ok = g_services.freeTextRecord(page, text);
      } else {
        CDBSTATUS s = 0;
        ok = OBJFREENEAR(&s, page, text) != FALSE;
      }
      if (!ok) CDBFATALHERE();
    }
    CDBSTATUS s = 0;
    if (!OBJFREENEAR(&s, page, h)) CDBFATALHERE();
  }
  ql::store16(page + PAGE_VALUES, 0);
}

// Lets go of what the layer owns inside its segment, and of a background's pattern, which the
// unlockPattern hook releases. The layer record itself is not freed here. Each part clears its
// handle field once it is done.
void teardown(BYTE* layer) {
  freeList(layer);
  if (isPage(layer)) {
    freeValues(layer);
    freeTable(layer);
  } else {
    freeTable(layer);
    const WORD pattern = ql::load16(layer + BKGND_PATTERNHANDLE);
    if (pattern && g_services.unlockPattern) g_services.unlockPattern(pattern);
    ql::store16(layer + BKGND_PATTERNHANDLE, 0);
    layer[BKGND_PATTERN] = 0;
  }
  freeScriptAndExtras(layer);
}

// Messages that the layer object list answers in the layer's place, with both arguments passed on
// as they came. The two record field messages are forwarded for a background only; a page falls
// through to the default answer of 0.
bool forwardedToList(WORD number, bool page) {
  switch (number) {
    case GOMSG_ADDENTRY:
    case GOMSG_REMOVEENTRY:
    case GOMSG_OBJECTCOUNT:
    case GOMSG_ORDERTEST:
    case GOMSG_REORDER:
    case GOMSG_GETLAYER:
    case GOMSG_SETLAYER:
    case GOMSG_NEWID:
    case GOMSG_GROUP:
    case GOMSG_UNGROUP:
    case GOMSG_IDOF:
    case GOMSG_SNAPSHOT:
    case GOMSG_RESTOREORDER:
    case GOMSG_VISIT:
    case GOMSG_LISTTYPED:
    case GOMSG_SETNEXTID:
    case GOMSG_REORDERBYID:
    case GOMSG_BROADCAST:
      return true;
    case GOMSG_RECORDFIELDCOUNT:
    case GOMSG_RECORDFIELDAT:
      return !page;
    default:
      return false;
  }
}

DWORD value(OBJARG a) { return static_cast<DWORD>(a); }

// Changes only the given bit, as the flag bytes hold other settings beside it.
void setBit(BYTE* p, BYTE bit, bool on) { *p = static_cast<BYTE>(on ? (*p | bit) : (*p & ~bit)); }

// Which properties each class answers in its getter (get) and its setter.
bool answers(WORD number, bool page, bool set) {
  switch (number) {
    case GOPROP_NAME:
    case GOPROP_SCRIPT:
    case GOPROP_STOREIMAGE:
    case GOPROP_USERPROPVALUE:
    case GOPROP_USERPROPVALUE2:
    case GOPROP_SKIPNAVIGATION:
    case GOPROP_VISIBLEALL:
      return true;
    case GOPROP_IDNUMBER:
    case GOPROP_OBJECTS:
    case GOPROP_USERPROPERTIES:
    case GOPROP_BUTTONCOUNT:
    case GOPROP_SEGMENTCHANGED:
    case GOPROP_FIELDCOUNT:
    case GOPROP_DRAWCOUNT:
    case GOPROP_TYPE:
    case GOPROP_USERPROPSIZE:
    case GOPROP_OBJECTCOUNT:
    case GOPROP_PERCENTFREESPACE:
    case GOPROP_STOREDIMAGES:
    case GOPROP_IMAGEINVALID:
      return !set;
    case GOPROP_FILLCOLOR:
    case GOPROP_RGBFILL:
    case GOPROP_PATTERN:
    case GOPROP_SIZE:
    case GOPROP_STROKECOLOR:
    case GOPROP_RGBSTROKE:
    case GOPROP_USEWINDOWSCOLORS:
      return !page;
    case GOPROP_PAGECOUNT:
    case GOPROP_BOOKID:
      return !page && !set;
    case GOPROP_BACKGROUNDID:
      return page && !set;
    case GOPROP_ALLOWDROP:
      return page;
    default:
      return false;
  }
}

void redraw(BYTE* bkgnd) {
  if (g_services.redrawBackground) g_services.redrawBackground(bkgnd);
}

// A colour or pattern set: stored, and when it changed, the background is
// marked changed and drawn again.
template <typename Store>
void setLook(BYTE* bkgnd, bool changed, Store store) {
  // Setting the value already held does nothing, which avoids a needless redraw and leaves the
  // segment unmarked. The caller works out the comparison before the store runs.
  if (!changed) return;
  store();
  OBJTOUCH(bkgnd);
  redraw(bkgnd);
}

// The view is resized only when the stored size differs, while the background is marked changed in
// both cases.
void setSize(BYTE* bkgnd, WORD width, WORD height) {
  if (width != ql::load16(bkgnd + BKGND_WIDTH) || height != ql::load16(bkgnd + BKGND_HEIGHT)) {
    ql::store16(bkgnd + BKGND_WIDTH, width);
    ql::store16(bkgnd + BKGND_HEIGHT, height);
    if (g_services.setViewSize) {
      WORD w = width, h = height;
      // Only 0 by 0 takes the book's size; 0 by 480 goes to the view as it is. The stored fields
      // keep the zeros, and if the book cannot be read the view is told 0 by 0.
      if (w == 0 && h == 0) {
        // The book's page size stands in for 0 by 0.
        CDBSTATUS s = 0;
        auto* book = static_cast<BYTE*>(OBJLOCK(&s, fileOf(bkgnd), ql::load32(bkgnd + LAYER_BOOK)));
        if (book && typeOf(book) == OT_BOOKOBJ && objectRoom(book) >= BOOK_RECORD_SIZE) {
          w = ql::load16(book + BOOK_WIDTH);
          h = ql::load16(book + BOOK_HEIGHT);
        }
        if (book) OBJUNLOCK(&s, book);
      }
      g_services.setViewSize(bkgnd, w, h);
    }
  }
  OBJTOUCH(bkgnd);
}

}  // namespace

// Replaces the whole set and does not merge, so a member left null switches that hook off. The old
// set is returned so that a caller can put it back.
LayerClassServices setLayerClassServices(const LayerClassServices& services) {
  LayerClassServices old = g_services;
  g_services = services;
  return old;
}

DWORD layerClassMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* layer = static_cast<BYTE*>(object);
  if (!sound(layer)) {
    // Destroying a damaged record does nothing and reports no error; the other messages set the
    // status.
    if (number != GOMSG_DESTROY) *st = CDBSTATUS_DAMAGED;
    return 0;  // a damaged record lets nothing go: its handles cannot be trusted
  }
  const bool page = isPage(layer);
  if (forwardedToList(number, page)) {
    BYTE* list = layerListOf(layer);
    return list ? OBJCALLMSGNEAR(st, list, number, a, b) : 0;
  }
  switch (number) {
    case GOMSG_DESTROY:
      teardown(layer);
      return 0;
    case GOMSG_INSERTPAGE:  // a page that uses this background was made
      if (page) return 0;
      // The count of pages is kept in the background's own record and is what GOPROP_PAGECOUNT
      // answers, so this message must be sent once for each page made.
      ql::store16(layer + BKGND_PAGECOUNT, static_cast<WORD>(ql::load16(layer + BKGND_PAGECOUNT) + 1));
      OBJTOUCH(layer);
      return 1;
    case GOMSG_INIT:
      if (!a) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      return init(st, layer, reinterpret_cast<const LAYERCREATEREC*>(a));
    case GOMSG_LAYERNUMBER:
      return layerNumber(st, layer);
    case GOMSG_GROUPLISTED:
      // Takes a count and an array of ids, unlike GOMSG_GROUP, which goes straight to the list and
      // there expects the count followed by offsets.
      return groupByIds(st, layer, static_cast<WORD>(a), reinterpret_cast<const DWORD*>(b));
    case GOMSG_COUNTBYTYPE: {
      BYTE* t = memberTableOf(layer);
      return t ? OBJCALLMSGNEAR(st, t, number, a, b) : 0;
    }
    case GOMSG_FINDOBJECT: {
      // Kind 1 is answered by the member table, which takes the search value as its first
      // argument, so b moves into the place of a. Other kinds go to the list with the arguments
      // unchanged.
      if (static_cast<WORD>(a) == 1) {
        BYTE* t = memberTableOf(layer);
        return t ? OBJCALLMSGNEAR(st, t, GOMSG_FINDOBJECT, b, 0) : 0;
      }
      BYTE* list = layerListOf(layer);
      return list ? OBJCALLMSGNEAR(st, list, number, a, b) : 0;
    }
    case GOMSG_RELEASEGDI: {  // the background lets its GDI resources go
      if (page) return 0;
      const WORD pattern = ql::load16(layer + BKGND_PATTERNHANDLE);
      if (pattern && g_services.unlockPattern) g_services.unlockPattern(pattern);
      // Cleared as soon as the pattern is unlocked, so that a later teardown does not unlock it a
      // second time.
      ql::store16(layer + BKGND_PATTERNHANDLE, 0);
      if (BYTE* list = layerListOf(layer)) OBJCALLMSGNEAR(st, list, number, a, b);
      ql::store16(layer + BKGND_ATTACHED, HIWORD(idOf(layer)));
      return 0;
    }
    default:
      return 0;
  }
}

DWORD layerClassGet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* layer = static_cast<BYTE*>(object);
  if (!sound(layer)) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  const bool page = isPage(layer);
  if (!answers(number, page, false)) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  const WORD named = ql::load16(layer + LAYER_NAMEDVALUES);
  switch (number) {
    case GOPROP_FILLCOLOR:
    case GOPROP_RGBFILL:
      return ql::load32(layer + BKGND_FILL);
    case GOPROP_STROKECOLOR:
    case GOPROP_RGBSTROKE:
      return ql::load32(layer + BKGND_STROKE);
    case GOPROP_IDNUMBER:
      return ql::load32(layer + LAYER_IDNUMBER);
    case GOPROP_NAME:
      return CDBLAYERNAME(st, layer, reinterpret_cast<LPSTR>(a), static_cast<WORD>(b));
    case GOPROP_OBJECTS: {
      BYTE* list = layerListOf(layer);
      if (!list) return 0;
      // The number is a property and not a message, so the mode is set to say so before the list
      // is called.
      setSendMode(OBJMODE_GET);
      return OBJCALLMSGNEAR(st, list, number, a, b);
    }
    case GOPROP_PAGECOUNT:
      return ql::load16(layer + BKGND_PAGECOUNT);
    case GOPROP_PATTERN:
      return layer[BKGND_PATTERN];
    case GOPROP_SCRIPT: {
      auto* copy = reinterpret_cast<CDBSCRIPTCOPY*>(a);
      if (!copy) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      WORD w = 0;
      BYTE k = 0;
      // Both start at 0 and the result is not tested, so a layer without a script slot asks for
      // the script with zeros.
      scriptSlotOf(layer, &w, &k);
      return CDBGETOBJECTSCRIPT(st, fileOf(layer), layer, w, k, copy, b != 0) ? 1 : 0;
    }
    case GOPROP_SIZE:
      // Both sizes come back in one DWORD, width in the low word: 640 by 480 is 0x01E00280. The
      // setter takes them apart, the width in the low word of a and the height in b.
      return MAKELONG(ql::load16(layer + BKGND_WIDTH), ql::load16(layer + BKGND_HEIGHT));
    case GOPROP_STOREDIMAGES: {
      // The count of stored images; the block of their descriptions into *a.
      // The text form (a buffer and its size) is the shell's to give.
      if (b) {
        *st = CDBSTATUS_NOT_APPLICABLE;
        return 0;
      }
      auto* out = reinterpret_cast<HGLOBAL*>(a);
      // Cleared before the early return, so the caller never finds an old handle there. When there
      // are descriptions but no place to put them, the block is freed here because nobody else
      // would own it.
      if (out) *out = 0;
      if (!g_services.imageInfo) return 0;
      HGLOBAL block = 0;
      const WORD n = g_services.imageInfo(st, layer, &block);
      if (out) *out = block;
      else if (block) GlobalFree(block);
      return n;
    }
    case GOPROP_STOREIMAGE:
      return (layer[LAYER_FLAGBYTE] & LAYER_STOREIMAGE) ? 1 : 0;
    case GOPROP_IMAGEINVALID:
      return g_services.imageFits && g_services.imageFits(layer) ? 0 : 1;
    case GOPROP_USERPROPERTIES:
      return CDBLISTNAMEDVALUES(st, layer, named, reinterpret_cast<PLCONTEXT*>(a));
    case GOPROP_BACKGROUNDID:
      return ql::load32(layer + PAGE_BKGND);
    case GOPROP_BOOKID:
      return ql::load32(layer + LAYER_BOOK);
    case GOPROP_BUTTONCOUNT:
      return countMembers(layer, OBJTYPE_BUTTON);
    case GOPROP_SEGMENTCHANGED:
      return segmentChangedAnswer(layer);
    case GOPROP_FIELDCOUNT:
      // Combo boxes count as fields: 3 fields and 2 combo boxes give 5.
      return countMembers(layer, OBJTYPE_FIELD) + countMembers(layer, OBJTYPE_COMBOBOX);
    case GOPROP_DRAWCOUNT:
      return countMembers(layer, 0);
    case GOPROP_TYPE:
      return page ? OT_PAGEOBJ : OT_BKGNDOBJ;
    case GOPROP_USERPROPVALUE:
    case GOPROP_USERPROPVALUE2: {
      auto* req = reinterpret_cast<NAMEDVALUEREQ*>(a);
      if (!req) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      return CDBGETNAMEDVALUEDATA(st, layer, named, req);
    }
    case GOPROP_USERPROPSIZE:
      return CDBGETNAMEDVALUE(st, layer, named, reinterpret_cast<LPCSTR>(a));
    case GOPROP_OBJECTCOUNT:
      return countMembers(layer, 0xFFFF);
    case GOPROP_PERCENTFREESPACE:
      return OBJSEGFREEPERCENT(st, fileOf(layer), idOf(layer));
    case GOPROP_ALLOWDROP:
      return layer[PAGE_FLAGS2] & PAGE_ALLOWDROP;
    case GOPROP_SKIPNAVIGATION:
      return (layer[LAYER_FLAGBYTE] & LAYER_SKIPNAV) ? 1 : 0;
    case GOPROP_USEWINDOWSCOLORS:
      return layer[BKGND_FLAGS2] & BKGND_WINCOLOURS;
    default: return 0;
  }
}

DWORD layerClassSet(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* layer = static_cast<BYTE*>(object);
  if (!sound(layer)) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  const bool page = isPage(layer);
  const WORD type = page ? OT_PAGEOBJ : OT_BKGNDOBJ;
  if (!answers(number, page, true)) {
    *st = CDBSTATUS_NOT_APPLICABLE;
    return 0;
  }
  if (g_services.logSet) {
    // Runs before any change, so a status set by the log stops the set with the layer as it was. A
    // status that was already non-zero on entry stops it here as well.
    g_services.logSet(st, layer, type, number, a, b);
    if (*st) return 0;
  }
  const DWORD v = value(a);
  switch (number) {
    case GOPROP_FILLCOLOR:
    case GOPROP_RGBFILL:
      setLook(layer, ql::load32(layer + BKGND_FILL) != v, [&] { ql::store32(layer + BKGND_FILL, v); });
      return 0;
    case GOPROP_STROKECOLOR:
    case GOPROP_RGBSTROKE:
      setLook(layer, ql::load32(layer + BKGND_STROKE) != v, [&] { ql::store32(layer + BKGND_STROKE, v); });
      return 0;
    case GOPROP_PATTERN:
      // A pattern is one byte, so only the low byte of the value counts, both in the comparison
      // and in the store: 0x0105 is taken as 5.
      setLook(layer, layer[BKGND_PATTERN] != LOBYTE(v), [&] { layer[BKGND_PATTERN] = LOBYTE(v); });
      return 0;
    case GOPROP_NAME:
      return CDBSETLAYERNAME(st, layer, type, reinterpret_cast<LPCSTR>(a));
    case GOPROP_SCRIPT:
      // Marked changed only when the call succeeded and left the status clear. Success answers 1
      // here and for user properties, while the simple settings answer 0 either way.
      if (!setObjectScript(st, layer, reinterpret_cast<const CDBSCRIPTCOPY*>(a)) || *st) return 0;
      OBJTOUCH(layer);
      return 1;
    case GOPROP_SIZE:
      setSize(layer, LOWORD(v), static_cast<WORD>(b));
      return 0;
    case GOPROP_STOREIMAGE: {
      setBit(layer + LAYER_FLAGBYTE, LAYER_STOREIMAGE, v != 0);
      // Turning the setting off also discards the images already stored; turning it on makes none
      // here.
      if (!v && g_services.discardImages) g_services.discardImages(layer);
      OBJTOUCH(layer);
      return 0;
    }
    case GOPROP_USERPROPVALUE:
    case GOPROP_USERPROPVALUE2: {
      auto* req = reinterpret_cast<NAMEDVALUEREQ*>(a);
      if (!req) {
        *st = CDBSTATUS_BAD_VALUE;
        return 0;
      }
      const WORD old = ql::load16(layer + LAYER_NAMEDVALUES);
      BYTE* base = segmentBase(layer);
      // A damaged handle is not given to the named values to work on.
      const WORD table = old && arrayBytes(base, old, offsetIn(base, layer)) ? old : 0;
      const WORD h = CDBSETNAMEDVALUE(st, layer, table, req);
      // On an error the record keeps its old handle. On success the returned handle is stored,
      // since it may differ from the one passed in.
      if (*st) return 0;
      ql::store16(layer + LAYER_NAMEDVALUES, h);
      OBJTOUCH(layer);
      return 1;
    }
    case GOPROP_ALLOWDROP:
      // Only bit 0 of the value counts: 3 turns the setting on and 2 turns it off, unlike the
      // neighbouring settings, which take any non-zero value as on.
      setBit(layer + PAGE_FLAGS2, PAGE_ALLOWDROP, v & 1);
      OBJTOUCH(layer);
      return 0;
    case GOPROP_SKIPNAVIGATION: {
      setBit(layer + LAYER_FLAGBYTE, LAYER_SKIPNAV, v != 0);
      OBJTOUCH(layer);
      if (page) {
        // The book's stored page list keeps the setting beside the page.
        const OBJID book = bookOf(layer);
        // The page is named to the book by its idnumber and not by its object id. With no book
        // found, only the layer's own bit changes.
        if (book)
          OBJMSGID(st, fileOf(layer), book, GOMSG_SETSKIPNAV, static_cast<OBJARG>(ql::load32(layer + LAYER_IDNUMBER)),
                   v != 0 ? 1 : 0);
      }
      return 0;
    }
    case GOPROP_USEWINDOWSCOLORS: {
      const bool on = v != 0;
      if (on != ((layer[BKGND_FLAGS2] & BKGND_WINCOLOURS) != 0)) {
        setBit(layer + BKGND_FLAGS2, BKGND_WINCOLOURS, on);
        redraw(layer);
      }
      OBJTOUCH(layer);
      return 0;
    }
    case GOPROP_VISIBLEALL: {
      BYTE* list = layerListOf(layer);
      if (!list) return 0;
      setSendMode(OBJMODE_SET);
      // Sent as a set of GOPROP_VISIBLE, so the list handles it as the visible property of its
      // objects and the layer keeps no flag of its own.
      OBJCALLMSGNEAR(st, list, GOPROP_VISIBLE, a, b);
      OBJTOUCH(layer);
      return 0;
    }
    default:
      return 0;
  }
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// Returns the length with the closing zero, so a name of 4 bytes gives 5 and needs room for 5. An
// unnamed layer gives 0 and not 1, and is no error even without a buffer.
WORD CDBLAYERNAME(CDBSTATUS* st, const void* layer, LPSTR buffer, WORD capacity) {
  const auto* l = static_cast<const BYTE*>(layer);
  if (!l || objectRoom(l) < LAYER_NAME + LAYER_NAME_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  // A name that fills the slot has no closing zero in the record, so the scan stops at the slot's
  // size as well as at a zero byte.
  WORD len = 0;
  while (len < LAYER_NAME_SIZE && l[LAYER_NAME + len]) ++len;
  if (len == 0) {
    if (capacity && buffer) buffer[0] = 0;
    return 0;
  }
  if (!buffer || capacity < len + 1) {
    *st = CDBSTATUS_BUFFER_TOO_SMALL;
    return 0;
  }
  std::memcpy(buffer, l + LAYER_NAME, len);
  buffer[len] = 0;
  return static_cast<WORD>(len + 1);
}

// Returns 0 on success and on failure alike, so the status is the place to look for errors.
WORD CDBSETLAYERNAME(CDBSTATUS* st, void* layer, WORD type, LPCSTR name) {
  auto* l = static_cast<BYTE*>(layer);
  if (!l || objectRoom(l) < LAYER_NAME + LAYER_NAME_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  // The index is asked before the record is written, so a refused name leaves the stored one in
  // place. The status is tested too, as the hook may set it and still answer yes.
  if (g_services.renameInIndex && !g_services.renameInIndex(st, l, type, name)) return 0;
  if (*st) return 0;
  if (name) {
    // Copied as stored: up to 32 bytes, the rest of the slot zeroed.
    size_t n = 0;
    while (n < LAYER_NAME_SIZE && name[n]) ++n;
    std::memset(l + LAYER_NAME, 0, LAYER_NAME_SIZE);
    std::memcpy(l + LAYER_NAME, name, n);
  } else {
    // Clearing the first byte is enough to remove the name, because the reader stops at the first
    // zero.
    l[LAYER_NAME] = 0;
  }
  OBJTOUCH(l);
  return 0;
}

// Adds a text record to the page's value table, which is kept in rising order of record field id.
// The new entry goes before the first larger id, so one with an equal id lands after those already
// there.
BOOL CDBINSERTPAGEVALUE(CDBSTATUS* st, OBJID recordField, void* page, WORD textRecord) {
  auto* p = static_cast<BYTE*>(page);
  if (!p || typeOf(p) != OT_PAGEOBJ || objectRoom(p) < PAGE_RECORD_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  BYTE* base = segmentBase(p);
  const WORD owner = offsetIn(base, p);
  WORD n = 0;
  const WORD h = valueTable(p, &n);
  // The text record must have room for the id written into it below, and must not be the table
  // itself, or that write would overwrite the table's entries.
  if (!h || arrayBytes(base, textRecord, owner) < 8 || textRecord == h) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  // The count has 15 bits, so one more than 0x7FFF would spill into the flag bit. This refusal
  // leaves the status as it was.
  if (n >= 0x7FFF) return FALSE;
  // Room for the count word and n + 1 entries, plus 2 bytes, the same extra that newRecord asks
  // for: going from 3 entries to 4 asks for 2 + 8 + 2 = 12.
  const WORD grown = newOrResizeNear(st, p, base, h, DWORD{2} + 2u * (n + 1) + 2);
  if (!grown) return FALSE;
  // Stored at once, since growing may move the table and the old offset must not be used again.
  // From here on the table is reached through the new one.
  ql::store16(p + PAGE_VALUES, grown);
  BYTE* t = base + grown;
  ql::store32(base + textRecord + 4, recordField);
  WORD at = n;
  for (WORD i = 0; i < n; ++i) {
    // Entries whose text record cannot be read give 0xFFFFFFFF and are passed over, as they would
    // otherwise look larger than the new id and draw it in front of them.
    if (valueId(base, ql::load16(t + 2 + 2 * i), owner) > recordField &&
        valueId(base, ql::load16(t + 2 + 2 * i), owner) != 0xFFFFFFFFu) {
      at = i;
      break;
    }
  }
  // With ids 10, 20, 30 and a new 20, the place is 2: the one entry after it moves from byte 6 to
  // byte 8 and the new handle goes to byte 6. The regions can overlap, hence memmove; at the end
  // of the table it moves 0 bytes.
  std::memmove(t + 2 + 2 * (at + 1), t + 2 + 2 * at, 2u * (n - at));
  ql::store16(t + 2 + 2 * at, textRecord);
  // The count is raised only once the entry is in place, and the flag bit is carried over from the
  // old word.
  ql::store16(t, static_cast<WORD>((ql::load16(t) & 0x8000) | (n + 1)));
  OBJTOUCH(p);
  return TRUE;
}

}  // extern "C"
