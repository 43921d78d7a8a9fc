// The objects that hold a book's resources: per kind one named-entry list
// (type 40), the segments of that kind's data objects (type 41) and one data
// object per resource (type 42).
#include <algorithm>
#include <cstring>

#include "ql30utl/sym.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store/res_internal.h"

namespace ql::store::res {

namespace {

// RESLISTOBJECT fields.
constexpr WORD kListBytes = 18;
// L_CURSEG holds a four-byte segment id, which is why the next field starts at 10; the other
// fields are words. The table fields hold near offsets within the list's own segment, so they must
// be stored again whenever a table is reallocated.
constexpr WORD L_CAP = 0, L_COUNT = 2, L_NEXT = 4, L_CURSEG = 6, L_SEGCAP = 10, L_SEGTAB = 12, L_ENTRIES = 14,
               L_NAMES = 16;
// An entry holds a change counter in byte 1, the data object's id at 2 and the resource number at
// 6. The name table runs parallel to it, with the name's handle at 0 and its hash at 2. A segment
// entry is an in-use word followed by the segment id at 2.
constexpr WORD kEntryBytes = 8, kNameEntryBytes = 4, kSegEntryBytes = 6;
constexpr WORD kFirstNumber = 100;
// RESSEGOBJECT fields.
constexpr WORD kSegBytes = 6;
constexpr WORD S_COUNT = 2, S_KIND = 4;
// RESDATAOBJECT fields.
constexpr WORD kDataBytes = 11;
// The fields are packed: the flag byte at 8 puts the handle at the odd offset 9, so the record
// takes 9 + 2 = 11 bytes. Bit 0 of the flags tells whether the handle is a huge item or a near
// object.
constexpr WORD D_USES = 2, D_SIZE = 4, D_FLAGS = 8, D_HANDLE = 9;
// Offset of a segment's first object. Joined with the segment half of a data object's id, it
// reaches the segment record that counts that object.
constexpr WORD kPrincipal = arena::kFirstBlock + 4;

uint8_t* segBase(const void* p) {
  LoadedSeg* s = segAt(p);
  return s ? s->base : nullptr;
}

// 0 doubles as "no object", so a pointer outside a loaded segment gives the same answer as an
// empty handle.
WORD offsetOf(const void* p) {
  uint8_t* b = segBase(p);
  return b ? static_cast<WORD>(static_cast<const uint8_t*>(p) - b) : 0;
}

// The tables of a list, checked against their blocks.
struct ListView {
  // The pointers reach straight into the segment, and allocating or resizing there can move the
  // tables. Methods that do so build the view again before touching an entry.
  uint8_t* rec;
  uint8_t* entries = nullptr;
  uint8_t* names = nullptr;
  WORD count = 0;
  bool ok = false;
  // Both tables must have room for the full capacity, not just for the count, because listAdd
  // writes at index count without checking the room again. When a check fails, ok stays false
  // while count may already be set, so test ok first.
  explicit ListView(void* p) : rec(static_cast<uint8_t*>(p)) {
    WORD cap = ql::load16(rec + L_CAP);
    count = ql::load16(rec + L_COUNT);
    if (count > cap) return;
    entries = nearRecord(rec, ql::load16(rec + L_ENTRIES), DWORD(cap) * kEntryBytes);
    names = nearRecord(rec, ql::load16(rec + L_NAMES), DWORD(cap) * kNameEntryBytes);
    ok = entries && names;
  }
  uint8_t* entry(WORD i) const { return entries + i * kEntryBytes; }
  uint8_t* name(WORD i) const { return names + i * kNameEntryBytes; }
  WORD number(WORD i) const { return ql::load16(entry(i) + 6); }
  OBJID dataId(WORD i) const { return ql::load32(entry(i) + 2); }
};

// The text of a name object (length word, text), bounded by its block.
std::string nameText(const void* inSeg, WORD h) {
  // Handle 0 is an unnamed resource. The stored length word is not used: the text ends at its
  // terminator or at the end of the block, so a wrong length or a lost terminator cannot lead the
  // read outside.
  if (!h) return {};
  DWORD room = nearRoom(inSeg, h);
  if (room < 2) return {};
  const char* t = reinterpret_cast<const char*>(segBase(inSeg) + h + 2);
  size_t n = strnlen(t, room - 2);
  return std::string(t, n);
}

// A name object for `name`, 0 when the name is empty (or on failure, with status).
WORD newName(CDBSTATUS* st, const void* inSeg, LPCSTR name, bool plusOne, WORD* hash) {
  *hash = 0;
  // An empty name also returns 0, so callers tell it from a failure by the status, which must
  // therefore be 0 on entry.
  if (!name || !*name) return 0;
  // Longer names are cut here, and findEntry cuts its search text at the same length, so a
  // resource is still found by its full long name.
  size_t len = strnlen(name, RES_NAME_MAX - 1);
  uint8_t* n = newNear(st, inSeg, static_cast<DWORD>(2 + len + 1), 0);
  if (!n) return 0;
  // For a name of 4 characters the object takes 2 + 4 + 1 = 7 bytes, and the length word is 4, or
  // 5 with plusOne, which counts the terminator.
  ql::store16(n, static_cast<WORD>(len + (plusOne ? 1 : 0)));
  std::memcpy(n + 2, name, len);
  n[2 + len] = 0;
  *hash = SYMHASH(static_cast<WORD>(len), reinterpret_cast<LPCSTR>(n + 2));
  return offsetOf(n);
}

// Used for cleanup, so a failing free is dropped rather than replacing the status the caller is
// about to report.
void freeNear(const void* inSeg, WORD h) {
  if (!h) return;
  CDBSTATUS ignore = 0;
  OBJFREENEAR(&ignore, inSeg, h);
}

// Index of the entry the key names, -1 (status 66) when none.
int findEntry(CDBSTATUS* st, const ListView& v, WORD mode, OBJARG key) {
  if (v.ok) {
    if (mode == RESFIND_NUMBER) {
      // The key is cut to a word before the comparison. Entries stand in the order they were
      // added, not by number, hence the linear search.
      for (WORD i = 0; i < v.count; ++i)
        if (v.number(i) == static_cast<WORD>(key)) return i;
    } else if (mode == RESFIND_NAME) {
      auto name = reinterpret_cast<LPCSTR>(key);
      // An empty search text matches nothing; otherwise it would find the first unnamed resource,
      // whose hash is 0 only because no name was hashed.
      if (name && *name) {
        size_t len = strnlen(name, RES_NAME_MAX - 1);
        std::string want(name, len);
        WORD hash = SYMHASH(static_cast<WORD>(len), want.c_str());
        for (WORD i = 0; i < v.count; ++i) {
          // The stored hash is tested first so that text is fetched only for likely matches. Equal
          // hashes don't prove equal names, so the text decides, without regard to case.
          if (ql::load16(v.name(i) + 2) != hash) continue;
          std::string have = nameText(v.rec, ql::load16(v.name(i)));
          if (lstrcmpi(have.c_str(), want.c_str()) == 0) return i;
        }
      }
    } else if (mode == RESFIND_POSITION) {
      if (key >= 0 && key < v.count) return static_cast<int>(key);
    }
  }
  *st = CDBSTATUS_GONE;
  // Unusable tables, an unknown mode and a missing entry all end here with the same status.
  return -1;
}

// Resizes the near object at *h to `bytes` (a new one when *h is 0).
bool resizeNear(CDBSTATUS* st, const void* inSeg, WORD* h, DWORD bytes) {
  // A list starts without a segment table, so its first growth arrives here with handle 0.
  if (!*h) {
    uint8_t* p = newNear(st, inSeg, bytes, 0);
    if (!p) return false;
    *h = offsetOf(p);
    return true;
  }
  // The two extra bytes are the type word, which counts toward the block's size but not toward the
  // record's.
  if (bytes + 2 > kMaxRequest) {
    *st = CDBSTATUS_LAYER_FULL;
    return false;
  }
  // The new size goes in the low word and the handle in the high word. *h changes only on success,
  // so after a failure the caller still holds the handle of the old table.
  WORD to = OBJREALLOCNEAR(st, inSeg, MAKELONG(static_cast<WORD>(bytes + 2), *h));
  if (!to) return false;
  *h = to;
  return true;
}

// The record is cleared first, so the segment table starts with capacity 0 and handle 0, the state
// listAddSeg takes as "none yet". The entry table (64 bytes) and the name table (32 bytes) both
// start with room for 8 resources.
DWORD listInit(CDBSTATUS* st, uint8_t* p) {
  std::memset(p, 0, kListBytes);
  uint8_t* e = newNear(st, p, 8 * kEntryBytes, 0);
  if (!e) return 0;
  WORD he = offsetOf(e);
  uint8_t* n = newNear(st, p, 8 * kNameEntryBytes, 0);
  if (!n) {
    // Nothing in the record names the entry table yet, so it must be freed here or it would stay
    // in the segment with no owner.
    freeNear(p, he);
    return 0;
  }
  ql::store16(p + L_CAP, 8);
  ql::store16(p + L_NEXT, kFirstNumber);
  ql::store16(p + L_ENTRIES, he);
  ql::store16(p + L_NAMES, offsetOf(n));
  OBJTOUCH(p);
  return 1;
}

// Adds the entry at the end and returns its number, 0 on failure. The count is raised only after
// both table rows are filled, so a failure before that leaves the listed resources as they were.
DWORD listAdd(CDBSTATUS* st, uint8_t* p, LPCSTR name, OBJID data) {
  ListView v(p);
  if (!v.ok) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  // The next number not in use. Numbers 0 and 0xFFFF are never given: objects
  // store the number plus 1, and 0 there means no resource.
  WORD n = ql::load16(p + L_NEXT);
  // The stored next number is only a starting point, since it can wrap to numbers still in use.
  // The counter ends the search after all 65536 word values have been tried.
  DWORD tried = 0;
  for (;;) {
    CDBSTATUS ignore = 0;
    // The search writes its "not found" status to a throwaway variable, because here not found is
    // the wanted result.
    if (n != 0 && n != 0xFFFF && findEntry(&ignore, v, RESFIND_NUMBER, n) < 0) break;
    ++n;
    if (++tried >= 0x10000) {
      *st = CDBSTATUS_CANNOT_IMPORT;
      return 0;
    }
  }
  WORD hash = 0;
  WORD hn = newName(st, p, name, false, &hash);
  // The status decides, not the handle: a resource without a name has handle 0 and is still added.
  if (*st) return 0;
  WORD cap = ql::load16(p + L_CAP);
  // Capacity grows by 16, so 8 becomes 24 and the tables grow to 192 and 96 bytes.
  if (v.count >= cap) {
    WORD he = ql::load16(p + L_ENTRIES), hnm = ql::load16(p + L_NAMES);
    DWORD newCap = DWORD(cap) + 16;
    if (newCap > 0xFFFF || !resizeNear(st, p, &he, newCap * kEntryBytes)) {
      if (!*st) *st = CDBSTATUS_LAYER_FULL;
      freeNear(p, hn);
      return 0;
    }
    // Stored at once, because the old handle may no longer be good even if resizing the name table
    // fails next. The capacity is raised only when both tables have grown; a larger entry table
    // under the old capacity still passes the view's check.
    ql::store16(p + L_ENTRIES, he);
    if (!resizeNear(st, p, &hnm, newCap * kNameEntryBytes)) {
      freeNear(p, hn);
      return 0;
    }
    ql::store16(p + L_NAMES, hnm);
    ql::store16(p + L_CAP, static_cast<WORD>(newCap));
    v = ListView(p);
  }
  // Byte 1 starts the change counter at 0; listReplace raises it.
  uint8_t* e = v.entry(v.count);
  e[0] = 0;
  e[1] = 0;
  ql::store32(e + 2, data);
  ql::store16(e + 6, n);
  ql::store16(v.name(v.count), hn);
  ql::store16(v.name(v.count) + 2, hash);
  ql::store16(p + L_COUNT, static_cast<WORD>(v.count + 1));
  ql::store16(p + L_NEXT, static_cast<WORD>(n + 1));
  OBJTOUCH(p);
  return n;
}

// Removes a resource that nobody uses. The data object goes first and the entry after it, so an
// error from freeing the data leaves the entry in place.
DWORD listDelete(CDBSTATUS* st, uint8_t* p, WORD mode, OBJARG key) {
  ListView v(p);
  int i = findEntry(st, v, mode, key);
  if (i < 0) return 0;
  HOBJFILE file = OBJGETFILE(st, p);
  OBJID data = v.dataId(static_cast<WORD>(i));
  DWORD uses = OBJMSGID(st, file, data, GOMSG_RESUSECOUNT, 0, 0);
  if (*st) return 0;
  if (uses != 0) {
    *st = CDBSTATUS_RESOURCE_IN_USE;
    return 0;
  }
  freeDataObject(st, file, p, data);
  if (*st) return 0;
  v = ListView(p);
  freeNear(p, ql::load16(v.name(static_cast<WORD>(i))));
  // With 5 entries and i = 1, after is 3: entries 2 to 4 move down to 1 to 3. For the last entry
  // it is 0 and nothing moves. Both tables shift alike, because they are matched by index alone.
  WORD after = static_cast<WORD>(v.count - i - 1);
  std::memmove(v.entry(static_cast<WORD>(i)), v.entry(static_cast<WORD>(i + 1)), after * kEntryBytes);
  std::memmove(v.name(static_cast<WORD>(i)), v.name(static_cast<WORD>(i + 1)), after * kNameEntryBytes);
  ql::store16(p + L_COUNT, static_cast<WORD>(v.count - 1));
  OBJTOUCH(p);
  return 1;
}

DWORD listSetName(CDBSTATUS* st, uint8_t* p, WORD number, LPCSTR name) {
  ListView v(p);
  int i = findEntry(st, v, RESFIND_NUMBER, number);
  if (i < 0) return 0;
  WORD hash = 0;
  // The new name is made before the old one is freed, so the resource keeps its old name when the
  // segment has no room. An empty name clears it: handle and hash both become 0.
  WORD hn = newName(st, p, name, true, &hash);
  if (*st) return 0;
  // Making the name may have moved the tables, so the row is looked up again by its index, which
  // is unchanged.
  v = ListView(p);
  uint8_t* ne = v.name(static_cast<WORD>(i));
  freeNear(p, ql::load16(ne));
  ql::store16(ne, hn);
  ql::store16(ne + 2, hash);
  OBJTOUCH(p);
  return 1;
}

DWORD listGetName(CDBSTATUS* st, uint8_t* p, WORD number, LPSTR buffer) {
  ListView v(p);
  int i = findEntry(st, v, RESFIND_NUMBER, number);
  // The buffer must hold RES_NAME_MAX bytes, terminator included. An unnamed resource counts as a
  // success and gives an empty string.
  if (i < 0 || !buffer) return 0;
  std::string t = nameText(p, ql::load16(v.name(static_cast<WORD>(i))));
  if (t.size() > RES_NAME_MAX - 1) t.resize(RES_NAME_MAX - 1);
  std::memcpy(buffer, t.c_str(), t.size() + 1);
  return 1;
}

// Records a segment so that newDataObject can look for room in it. Slots emptied by freeDataObject
// are used again before the table grows.
DWORD listAddSeg(CDBSTATUS* st, uint8_t* p, OBJID seg) {
  WORD cap = ql::load16(p + L_SEGCAP);
  WORD h = ql::load16(p + L_SEGTAB);
  // Capacity 0 means no table exists yet, which is valid; a capacity without a table large enough
  // for it means damage.
  uint8_t* t = cap ? nearRecord(p, h, DWORD(cap) * kSegEntryBytes) : nullptr;
  if (cap && !t) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  for (WORD i = 0; i < cap; ++i)
    if (ql::load16(t + i * kSegEntryBytes) == 0) {
      ql::store16(t + i * kSegEntryBytes, 1);
      ql::store32(t + i * kSegEntryBytes + 2, seg);
      OBJTOUCH(p);
      return 1;
    }
  WORD newCap = static_cast<WORD>(cap ? cap + 16 : 8);
  if (!resizeNear(st, p, &h, DWORD(newCap) * kSegEntryBytes)) return 0;
  // The address is worked out again from the new handle, because resizing can move the table.
  t = segBase(p) + h;
  // Only the added part is cleared. Going from 8 to 24 slots clears 16 * 6 = 96 bytes from offset
  // 48, and the new segment then takes slot 8. Left uncleared, stray words could pass for slots in
  // use.
  std::memset(t + cap * kSegEntryBytes, 0, (newCap - cap) * kSegEntryBytes);
  ql::store16(t + cap * kSegEntryBytes, 1);
  ql::store32(t + cap * kSegEntryBytes + 2, seg);
  ql::store16(p + L_SEGTAB, h);
  ql::store16(p + L_SEGCAP, newCap);
  OBJTOUCH(p);
  return 1;
}

// Gives a resource new data under its old number, so whoever holds that number needs no change.
// The new object is complete before the entry is redirected, and the old one is freed last.
DWORD listReplace(CDBSTATUS* st, uint8_t* p, const RESREF* ref, HGLOBAL data) {
  if (!ref) {
    *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  ListView v(p);
  int i = findEntry(st, v, RESFIND_NUMBER, ref->wNumber);
  if (i < 0) return 0;
  HOBJFILE file = OBJGETFILE(st, p);
  OBJID old = v.dataId(static_cast<WORD>(i));
  DWORD uses = OBJMSGID(st, file, old, GOMSG_RESUSECOUNT, 0, 0);
  if (*st) return 0;
  // The old data object makes the replacement, since it can read its kind from its own segment.
  OBJID made = OBJMSGID(st, file, old, GOMSG_RESREPLACE, static_cast<OBJARG>(data), 0);
  if (!made) {
    if (!*st) *st = CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  if (uint8_t* d = static_cast<uint8_t*>(OBJLOCK(st, file, made))) {
    // A new data object starts with 0 uses. The old count is carried over, or listDelete would
    // treat a resource still in use as free.
    ql::store16(d + D_USES, static_cast<WORD>(uses));
    OBJTOUCH(d);
    CDBSTATUS ignore = 0;
    OBJUNLOCK(&ignore, d);
  }
  v = ListView(p);
  uint8_t* e = v.entry(static_cast<WORD>(i));
  ql::store32(e + 2, made);
  // GOMSG_RESCHANGES returns this counter. It is one byte and goes from 255 back to 0, so compare
  // it for difference, not for order.
  e[1] = static_cast<uint8_t>(e[1] + 1);
  OBJTOUCH(p);
  CDBSTATUS ignore = 0;
  // The entry already names the new object, so a failure to free the old one doesn't undo the
  // replacement.
  freeDataObject(&ignore, file, p, old);
  return 1;
}

// True when the object's block holds its whole record (a damaged book may say otherwise).
bool holds(CDBSTATUS* st, const void* object, DWORD bytes) {
  if (nearRoom(object, offsetOf(object)) >= bytes) return true;
  *st = CDBSTATUS_DAMAGED;
  return false;
}

// Handles the messages of a list object. For the find and delete messages the arguments are a
// search mode and a key read by that mode; the other messages that look up an entry take a
// resource number.
DWORD listProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* p = static_cast<uint8_t*>(object);
  if (!holds(st, p, kListBytes)) return 0;
  switch (number) {
    case GOMSG_INIT:
      return listInit(st, p);
    case GOMSG_RESADDENTRY:
      return listAdd(st, p, reinterpret_cast<LPCSTR>(a), static_cast<OBJID>(b));
    case GOMSG_RESDELETEENTRY:
      return listDelete(st, p, static_cast<WORD>(a), b);
    case GOMSG_RESFIND:
    case GOMSG_RESFINDDATA: {
      ListView v(p);
      // Both messages search alike and differ only in the answer: the resource number or the id of
      // its data object.
      int i = findEntry(st, v, static_cast<WORD>(a), b);
      if (i < 0) return 0;
      return number == GOMSG_RESFIND ? v.number(static_cast<WORD>(i)) : v.dataId(static_cast<WORD>(i));
    }
    case GOMSG_RESDATAOF: {
      ListView v(p);
      int i = findEntry(st, v, RESFIND_NUMBER, a);
      return i < 0 ? 0 : v.dataId(static_cast<WORD>(i));
    }
    case GOMSG_RESSETNAME:
      return listSetName(st, p, static_cast<WORD>(a), reinterpret_cast<LPCSTR>(b));
    case GOMSG_RESGETNAME:
      return listGetName(st, p, static_cast<WORD>(a), reinterpret_cast<LPSTR>(b));
    case GOMSG_RESREPLACE:
      return listReplace(st, p, reinterpret_cast<const RESREF*>(a), static_cast<HGLOBAL>(b));
    case GOMSG_RESADDSEG:
      return listAddSeg(st, p, static_cast<OBJID>(a));
    case GOMSG_RESCHANGES: {
      ListView v(p);
      int i = findEntry(st, v, RESFIND_NUMBER, a);
      return i < 0 ? 0 : v.entry(static_cast<WORD>(i))[1];
    }
    default:
      return 0;
  }
}

// Handles the messages of a segment's first object, which counts the data objects in the segment
// and keeps their kind. freeDataObject releases the segment when the count reaches 0.
DWORD segProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* p = static_cast<uint8_t*>(object);
  if (!holds(st, p, kSegBytes)) return 0;
  switch (number) {
    case GOMSG_INIT:
      ql::store16(p, kDataMagic);
      ql::store16(p + S_COUNT, 0);
      ql::store16(p + S_KIND, static_cast<WORD>(a));
      OBJTOUCH(p);
      return 1;
    case GOMSG_RESSEGUP:
    case GOMSG_RESSEGDOWN: {
      WORD n = ql::load16(p + S_COUNT);
      // The count stops at 0xFFFF and at 0 instead of wrapping; a wrap from 0 would make an empty
      // segment look full of objects.
      if (number == GOMSG_RESSEGUP && n < 0xFFFF) ++n;
      if (number == GOMSG_RESSEGDOWN && n > 0) --n;
      ql::store16(p + S_COUNT, n);
      OBJTOUCH(p);
      return n;
    }
    default:
      return 0;
  }
}

// Fills a new data object, keeping the bytes in its own segment up to RES_NEAR_MAX and in a huge
// item above that. The handle starts as 0 and is set only once the data is stored.
DWORD dataInitProc(CDBSTATUS* st, uint8_t* p, DWORD size, const void* data) {
  ql::store16(p, kDataMagic);
  ql::store16(p + D_USES, 0);
  ql::store32(p + D_SIZE, size);
  p[D_FLAGS] = 0;
  ql::store16(p + D_HANDLE, 0);
  if (size > RES_NEAR_MAX) {
    HOBJFILE file = OBJGETFILE(st, p);
    WORD item = HUGENEWDATA(st, file, size);
    if (!item) return 0;
    if (HUGEPUTDATA(st, file, item, data, size) != size) {
      CDBSTATUS ignore = 0;
      // The record doesn't name the item yet, and the caller frees only the near object, so the
      // item has to be released here.
      HUGEFREEDATA(&ignore, file, item);
      if (!*st) *st = CDBSTATUS_BOOK_FULL;
      return 0;
    }
    p[D_FLAGS] = 1;
    ql::store16(p + D_HANDLE, item);
  } else {
    uint8_t* d = newNear(st, p, size, 0);
    if (!d) return 0;
    // Empty data still gets a near object, but its source pointer may be null and is not read.
    if (size) std::memcpy(d, data, size);
    ql::store16(p + D_HANDLE, offsetOf(d));
  }
  OBJTOUCH(p);
  return 1;
}

DWORD dataProc(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* p = static_cast<uint8_t*>(object);
  if (!holds(st, p, kDataBytes)) return 0;
  switch (number) {
    case GOMSG_INIT:
      return dataInitProc(st, p, static_cast<DWORD>(a), reinterpret_cast<const void*>(b));
    case GOMSG_RESADDUSE:
    case GOMSG_RESDROPUSE: {
      // The use count stops at both ends of its range. listDelete refuses to remove a resource
      // while it isn't 0.
      WORD n = ql::load16(p + D_USES);
      if (number == GOMSG_RESADDUSE && n < 0xFFFF) ++n;
      if (number == GOMSG_RESDROPUSE && n > 0) --n;
      ql::store16(p + D_USES, n);
      OBJTOUCH(p);
      return n;
    }
    case GOMSG_RESUSECOUNT:
      return ql::load16(p + D_USES);
    // Returns a global memory block with a copy of the data, which the receiver then owns. A
    // damaged object gives no near bytes and fails before anything is allocated.
    case GOMSG_RESCOPYDATA: {
      DataInfo info = dataInfo(p);
      const uint8_t* src = info.huge ? nullptr : nearData(p);
      if (!info.huge && !src) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      // Empty data gets a one-byte block, so that success still returns a handle and 0 stays the
      // sign of failure.
      HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, info.size ? info.size : 1);
      if (!h) {
        *st = CDBSTATUS_NO_MEMORY;
        return 0;
      }
      void* dst = GlobalLock(h);
      bool ok = true;
      if (info.huge) {
        ok = HUGEGETDATA(st, OBJGETFILE(st, p), dst, info.handle, info.size) == info.size;
        if (!ok && !*st) *st = CDBSTATUS_DAMAGED;
      } else if (info.size) {
        std::memcpy(dst, src, info.size);
      }
      GlobalUnlock(h);
      if (!ok) {
        GlobalFree(h);
        return 0;
      }
      return h;
    }
    case GOMSG_RESREPLACE: {
      auto h = static_cast<HGLOBAL>(a);
      // An empty or null block has size 0 and is refused, so a resource can't be replaced with
      // nothing. The block is only locked and unlocked here, so it remains the caller's.
      DWORD size = GlobalSize(h);
      const void* src = size ? GlobalLock(h) : nullptr;
      if (!src) {
        *st = CDBSTATUS_BAD_RESOURCE_REF;
        return 0;
      }
      HOBJFILE file = OBJGETFILE(st, p);
      const uint8_t* seg = segBase(p);
      // The kind is read from the segment's first object, so its room and its type word, two bytes
      // before the record, are checked first.
      if (nearRoom(p, kPrincipal) < kSegBytes || ql::load16(seg + kPrincipal - 2) != OBJTYPE_RESSEG) {
        GlobalUnlock(h);
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      WORD kind = ql::load16(seg + kPrincipal + S_KIND);
      OBJID list = RESMGRGETKINDROOT(st, file, kind);
      OBJID made = list ? newDataObject(st, file, list, kind, size, src) : 0;
      if (!list && !*st) *st = CDBSTATUS_BAD_VALUE;
      GlobalUnlock(h);
      return made;
    }
    // Releases what the handle names, which freeing the record alone would leave behind. A near
    // handle is freed only if it names an object in use; the fields are then cleared so that the
    // handle isn't used twice.
    case GOMSG_DESTROY: {
      DataInfo info = dataInfo(p);
      CDBSTATUS ignore = 0;
      if (info.huge) {
        if (info.handle) HUGEFREEDATA(&ignore, OBJGETFILE(&ignore, p), info.handle);
      } else if (info.handle && nearRoom(p, info.handle)) {
        OBJFREENEAR(&ignore, p, info.handle);
      }
      ql::store16(p + D_USES, 0);
      ql::store16(p + D_HANDLE, 0);
      return 0;
    }
    default:
      return 0;
  }
}

// Data objects have no properties: getting and setting both answer with this status.
DWORD dataPropProc(CDBSTATUS* st, void*, WORD, OBJARG, OBJARG) {
  *st = CDBSTATUS_NOT_APPLICABLE;
  return 0;
}

// The constructor of this static object registers the classes while the library loads, before any
// of them is needed by a message.
struct Registrar {
  Registrar() { registerResourceClasses(); }
} g_registrar;

}  // namespace

void registerResourceClasses() {
  OBJCLASS list{};
  list.procs[OBJMODE_MESSAGE] = listProc;
  list.recordSize = kListBytes;
  setClass(OBJTYPE_RESLIST, list);
  OBJCLASS seg{};
  seg.procs[OBJMODE_MESSAGE] = segProc;
  seg.recordSize = kSegBytes;
  setClass(OBJTYPE_RESSEG, seg);
  OBJCLASS data{};
  data.procs[OBJMODE_MESSAGE] = dataProc;
  data.procs[OBJMODE_GET] = dataPropProc;
  data.procs[OBJMODE_SET] = dataPropProc;
  data.recordSize = kDataBytes;
  setClass(OBJTYPE_RESDATA, data);
}

DataInfo dataInfo(const void* dataObject) {
  auto* p = static_cast<const uint8_t*>(dataObject);
  DataInfo d;
  // A record that doesn't fit its block returns the defaults: valid is false and the size is 0.
  // Check valid before taking that 0 for empty data.
  if (nearRoom(p, offsetOf(p)) < kDataBytes) return d;
  d.valid = true;
  d.uses = ql::load16(p + D_USES);
  d.size = ql::load32(p + D_SIZE);
  d.huge = p[D_FLAGS] & 1;
  d.handle = ql::load16(p + D_HANDLE);
  return d;
}

uint8_t* newNear(CDBSTATUS* st, const void* inSegment, DWORD bytes, WORD type) {
  if (bytes + 2 > kMaxRequest) {
    *st = CDBSTATUS_LAYER_FULL;
    return nullptr;
  }
  // The size, type word included, goes in the low word and the type in the high word. Plain tables
  // and texts use type 0.
  return static_cast<uint8_t*>(OBJNEWNEAR(st, inSegment, MAKELONG(static_cast<WORD>(bytes + 2), type)));
}

DWORD nearRoom(const void* inSegment, WORD handle) {
  uint8_t* b = segBase(inSegment);
  if (!b || !handle) return 0;
  WORD blk = arena::blockOfObject(b, handle);
  if (!blk) return 0;
  WORD room = arena::room(b, blk);
  // The block's room includes the type word, so room 16 leaves 14 bytes for the record.
  return room >= 2 ? room - 2u : 0u;
}

uint8_t* nearRecord(const void* inSegment, WORD handle, DWORD bytes) {
  if (!handle || nearRoom(inSegment, handle) < bytes) return nullptr;
  return segBase(inSegment) + handle;
}

const uint8_t* nearData(const void* dataObject) {
  DataInfo d = dataInfo(dataObject);
  if (!d.valid || d.huge) return nullptr;
  // The pointer only has to be non-null here, since callers take null for damage; no byte may be
  // read through it.
  if (d.size == 0) return static_cast<const uint8_t*>(dataObject);  // nothing to read
  return nearRecord(dataObject, d.handle, d.size);
}

// Tries the listed segments in turn and makes a new one only when none takes the object. The list
// stays locked throughout, because its record is read and written between the calls.
OBJID newDataObject(CDBSTATUS* st, HOBJFILE file, OBJID list, WORD kind, DWORD size, const void* data) {
  auto* lp = static_cast<uint8_t*>(OBJLOCK(st, file, list));
  if (!lp) return 0;
  auto unlock = [&](const void* q) {
    CDBSTATUS ignore = 0;
    OBJUNLOCK(&ignore, q);
  };
  // A data object in the segment of `sp`; its id or 0.
  auto makeIn = [&](uint8_t* sp) -> OBJID {
    // Errors go to a local status at first, so a full segment just returns 0 and the search moves
    // on to the next one.
    CDBSTATUS ls = 0;
    uint8_t* dp = newNear(&ls, sp, kDataBytes, OBJTYPE_RESDATA);
    if (!dp) return 0;
    WORD at = offsetOf(dp);
    if (!OBJMSGNEAR(&ls, dp, GOMSG_INIT, static_cast<OBJARG>(size), reinterpret_cast<OBJARG>(data))) {
      *st = ls;
      CDBSTATUS ignore = 0;
      OBJFREENEAR(&ignore, sp, at);
      return 0;
    }
    OBJID id = OBJOPTOOH(&ls, dp);
    // Counted only once the object is complete. freeDataObject takes this count back, and the two
    // must balance for the segment to be released at the right time.
    OBJMSGNEAR(&ls, sp, GOMSG_RESSEGUP, 0, 0);
    return id;
  };
  OBJID made = 0;
  WORD cap = ql::load16(lp + L_SEGCAP);
  const uint8_t* t = cap ? nearRecord(lp, ql::load16(lp + L_SEGTAB), DWORD(cap) * kSegEntryBytes) : nullptr;
  for (WORD i = 0; t && i < cap && !made; ++i) {
    // Slots emptied earlier hold 0 and are skipped.
    if (ql::load16(t + i * kSegEntryBytes) != 1) continue;
    OBJID seg = ql::load32(t + i * kSegEntryBytes + 2);
    CDBSTATUS ls = 0;
    auto* sp = static_cast<uint8_t*>(OBJLOCK(&ls, file, seg));
    if (!sp) continue;
    // The table's id is not taken on trust: an object is added only where the segment's first
    // object has the resource segment type.
    if (OBJMSGNEAR(&ls, sp, GOMSG_TYPE, 0, 0) == OBJTYPE_RESSEG) made = makeIn(sp);
    unlock(sp);
    // The table may have moved if the list's segment grew meanwhile.
    t = nearRecord(lp, ql::load16(lp + L_SEGTAB), DWORD(cap) * kSegEntryBytes);
  }
  if (!made) {
    *st = 0;
    // The size covers the segment record and its type word, 6 + 2 = 8 bytes.
    OBJID seg = OBJNEWSEG(st, file, OBJTYPE_RESSEG, kSegBytes + 2);
    if (!seg) {
      unlock(lp);
      return 0;
    }
    auto* sp = static_cast<uint8_t*>(OBJLOCK(st, file, seg));
    CDBSTATUS ls = 0;
    bool ok = sp && OBJMSGNEAR(&ls, sp, GOMSG_INIT, kind, 0);
    if (ok) made = makeIn(sp);
    if (sp) unlock(sp);
    // A segment missing from the list's table would not be searched again, so failing to record it
    // counts as failing to make the object.
    if (made && !OBJMSGNEAR(st, lp, GOMSG_RESADDSEG, static_cast<OBJARG>(seg), 0)) made = 0;
    if (!made) {
      if (!*st) *st = ls ? ls : CDBSTATUS_NO_MEMORY;
      CDBSTATUS ignore = 0;
      // Freeing the whole segment also removes a data object already made in it. The segment was
      // unlocked just before.
      OBJFREESEG(&ignore, file, seg);
      unlock(lp);
      return 0;
    }
    ql::store32(lp + L_CURSEG, seg);
    OBJTOUCH(lp);
  }
  *st = 0;
  unlock(lp);
  return made;
}

// The list must be locked by the caller, since its record is changed here. The list's entry for
// the resource is left to the caller as well.
void freeDataObject(CDBSTATUS* st, HOBJFILE file, void* list, OBJID data) {
  auto* lp = static_cast<uint8_t*>(list);
  // An id holds the segment in its high word and the object's offset in its low word. Swapping the
  // offset gives the id of the segment's first object.
  OBJID seg = MAKELONG(kPrincipal, HIWORD(data));
  CDBSTATUS ls = 0;
  DWORD left = OBJMSGID(&ls, file, seg, GOMSG_RESSEGDOWN, 0, 0);
  // A count of 0 is believed only when the message went through and the first object really is a
  // resource segment; otherwise a damaged book could cause an unrelated segment to be freed.
  bool segOk = ls == 0 && OBJMSGID(&ls, file, seg, GOMSG_TYPE, 0, 0) == OBJTYPE_RESSEG;
  if (!OBJFREE(st, file, data)) return;
  if (!segOk || left != 0) return;
  WORD cap = ql::load16(lp + L_SEGCAP);
  uint8_t* t = cap ? nearRecord(lp, ql::load16(lp + L_SEGTAB), DWORD(cap) * kSegEntryBytes) : nullptr;
  // Clearing the slot lets listAddSeg use it again; the capacity stays as it is. The remembered
  // current segment is cleared too, so that the list names the segment nowhere once it is freed.
  for (WORD i = 0; t && i < cap; ++i)
    if (ql::load32(t + i * kSegEntryBytes + 2) == seg) {
      ql::store16(t + i * kSegEntryBytes, 0);
      ql::store32(t + i * kSegEntryBytes + 2, 0);
    }
  if (ql::load32(lp + L_CURSEG) == seg) ql::store32(lp + L_CURSEG, 0);
  OBJTOUCH(lp);
  OBJFREESEG(st, file, seg);
}

}  // namespace ql::store::res

using namespace ql::store;
using namespace ql::store::res;

extern "C" {

OBJID RESMGRGETKINDROOT(CDBSTATUS* st, HOBJFILE file, WORD kind) {
  *st = 0;
  if (kind >= RES_KINDS) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  const OBJID list = OBJGETHDRLONG(st, file, resKindSlot(kind));
  // 0 with status 0 means the kind has no list yet, which is no error. RESMGRKINDLIST relies on
  // telling this from a failure.
  if (!list || *st) return list;
  // A damaged header can name any object here: only a resource list answers
  // the list's messages, and a walk over another would never end.
  // (The type is read from the block, whatever the store's send mode.)
  CDBSTATUS ts = 0;
  void* p = OBJLOCK(&ts, file, list);
  const WORD type = p ? ql::store::objectTypeAt(p, LOWORD(list)) : 0;
  if (p) OBJUNLOCK(&ts, p);
  if (type != OBJTYPE_RESLIST) {
    *st = ts ? ts : CDBSTATUS_BAD_RESOURCE_REF;
    return 0;
  }
  return list;
}

void RESMGRSETKINDROOT(CDBSTATUS* st, HOBJFILE file, WORD kind, OBJID list) {
  *st = 0;
  if (kind >= RES_KINDS) {
    *st = CDBSTATUS_BAD_VALUE;
    return;
  }
  OBJSETHDRLONG(st, file, resKindSlot(kind), list);
}

// Returns the kind's list and makes one on first use.
OBJID RESMGRKINDLIST(CDBSTATUS* st, HOBJFILE file, WORD kind) {
  OBJID list = RESMGRGETKINDROOT(st, file, kind);
  // An error stops here, so a list that can't be read is not replaced by a new, empty one.
  if (list || *st) return list;
  list = OBJNEWSEG(st, file, OBJTYPE_RESLIST, kListBytes + 2);
  if (!list) return 0;
  if (!OBJMSGID(st, file, list, GOMSG_INIT, 0, 0)) {
    if (!*st) *st = CDBSTATUS_NO_MEMORY;
    CDBSTATUS ignore = 0;
    OBJFREESEG(&ignore, file, list);
    return 0;
  }
  // The header is set only after the list is initialised, so a failure above leaves no reference
  // to the freed segment.
  RESMGRSETKINDROOT(st, file, kind, list);
  return list;
}

// Stores the data first and then the entry that names it, and returns the resource number or 0. In
// a new list the first resource gets number 100 and the next 101.
WORD RESMGRMAKERESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, LPCSTR name, DWORD size, const void* data) {
  OBJID list = RESMGRKINDLIST(st, file, kind);
  if (!list) return 0;
  OBJID obj = newDataObject(st, file, list, kind, size, data);
  if (!obj) return 0;
  WORD number = static_cast<WORD>(
      OBJMSGID(st, file, list, GOMSG_RESADDENTRY, reinterpret_cast<OBJARG>(name), static_cast<OBJARG>(obj)));
  if (!number) {
    // The lock below writes to the same status, so the reason for the failure is saved first. The
    // data object is then freed, because no entry leads to it.
    CDBSTATUS keep = *st;
    void* lp = OBJLOCK(st, file, list);
    if (lp) {
      CDBSTATUS ignore = 0;
      freeDataObject(&ignore, file, lp, obj);
      OBJUNLOCK(&ignore, lp);
    }
    *st = keep ? keep : CDBSTATUS_CANNOT_IMPORT;
    return 0;
  }
  return number;
}

}  // extern "C"
