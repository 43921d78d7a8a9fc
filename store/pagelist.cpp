// The book's stored lists of pages and backgrounds, the list chunk class,
// the page and background makers and the book messages that go through the
// lists: insert a page, find a page, the position of a layer, the walk that
// passes over pages that skip navigation, and the skip-navigation bit.
#include "store/pagelist.h"

#include <cstring>

#include "platform/kernel.h"
#include "store/arena.h"
#include "store/msgids.h"
#include "store/objstore_internal.h"
#include "store/layer.h"
#include "store/layerclass.h"
#include "store/propids.h"
#include "store/status.h"
#include "store/bookobj_internal.h"
#include "store/booklist.h"
#include "store/objref.h"

#include <new>
#include <vector>

namespace ql::store {

namespace {

// Keeps the ordered lists of pages and backgrounds of a book and answers the book messages that
// read or change them. Each list is a table inside the book's segment; its entries name chunks,
// which are segments of their own and hold the layer entries. bookMessage checks both tables
// first, then a handler turns a book-wide position into a chunk and a rest and sends that chunk a
// message, which chunkMessage answers. A chunk's own count, the count in its table entry and the
// book's total have to agree again after every change. A find leaves its details in the shared
// g_find, where the next find overwrites them.
constexpr WORD kPageTableStart = 32, kPageTableGrow = 16;
constexpr WORD kBkgndTableStart = 4, kBkgndTableGrow = 2;
// A table starts with three words (capacity, chunks in use, entries per chunk). Then come six-byte
// entries, each a count word and the chunk's object id, so entry 2 starts at 6 + 6 * 2 = 18.
constexpr WORD kTableHead = 6, kTableEntry = 6;
constexpr WORD kPageNameBuckets = 32, kBkgndNameBuckets = 16;
constexpr WORD kColoursBytes = 256;
constexpr WORD kNearType = 0;  // store-internal near objects: no class

LAYERFINDREC g_find{};
BookObjectServices g_bookServices{};


// The low word of an object id is the object's offset in its segment; segBase subtracts it to get
// back to the start of the segment.
WORD offsetOf(const void* p) {
  CDBSTATUS s = 0;
  return LOWORD(OBJOPTOOH(&s, p));
}
BYTE* segBase(const void* inSeg) { return const_cast<BYTE*>(static_cast<const BYTE*>(inSeg)) - offsetOf(inSeg); }
// Offset 0 stands for no object. The offset is not checked here; nearObject is the variant for
// offsets read from a stored record.
BYTE* nearAt(const void* inSeg, WORD off) { return off ? segBase(inSeg) + off : nullptr; }
HOBJFILE fileOfObject(const void* p) {
  CDBSTATUS s = 0;
  return OBJGETFILE(&s, p);
}
void touch(const void* p) { OBJTOUCH(p); }

// A zeroed near object of `size` bytes in the segment of `inSeg`; its offset.
// (The size asked of the segment counts the object's type word.)
WORD newNear(CDBSTATUS* st, const void* inSeg, WORD size) {
  // The low word of the request is the size with the two-byte type word, the high word is the
  // type.
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(st, inSeg, MAKELONG(static_cast<WORD>(size + 2), kNearType)));
  if (!p) return 0;
  std::memset(p, 0, size);
  return offsetOf(p);
}

// ---- list chunks ---------------------------------------------------------------------

BYTE* entryAt(BYTE* chunk, WORD i) { return chunk + CHUNK_ENTRIES + CHUNK_ENTRY * i; }

void found(BYTE* chunk, WORD i) {
  const BYTE* e = entryAt(chunk, i);
  g_find.bkgndNumber = ql::load32(e);
  g_find.idnumber = ql::load32(e + 4);
  // Adds to the index instead of setting it: the sender has put the number of entries in earlier
  // chunks there. With 10 entries before this chunk, a match at i = 2 gives index 12.
  g_find.index = static_cast<WORD>(g_find.index + i);
  g_find.found = ql::load32(e + 8);
  g_find.flag = static_cast<BYTE>((g_find.flag & ~1) | (e[12] & 1));
}

// A chunk as stored must hold what its capacity says, and no more entries.
bool chunkSound(const BYTE* c) {
  WORD room = objectRoom(c);
  // The header must fit before the capacity and count in it may be read.
  if (room < CHUNK_ENTRIES) return false;
  WORD capacity = ql::load16(c + CHUNK_CAPACITY), count = ql::load16(c + CHUNK_COUNT);
  return capacity <= CHUNK_PAGE_CAPACITY && count <= capacity &&
         DWORD{CHUNK_ENTRIES} + DWORD{CHUNK_ENTRY} * capacity <= room;
}

DWORD chunkMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* c = static_cast<BYTE*>(object);
  if (number == GOMSG_DESTROY) return 0;  // nothing of its own to let go
  // A chunk being initialised has no valid capacity yet, so it is the one case that goes on
  // without the check and tests its room itself.
  if (number != GOMSG_INIT && !chunkSound(c)) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  WORD count = ql::load16(c + CHUNK_COUNT);
  WORD capacity = ql::load16(c + CHUNK_CAPACITY);
  switch (number) {
    case GOMSG_INIT: {
      bool bkgnd = a != 0;
      if (objectRoom(c) < CHUNK_ENTRIES + CHUNK_ENTRY * (bkgnd ? CHUNK_BKGND_CAPACITY : CHUNK_PAGE_CAPACITY)) {
        *st = CDBSTATUS_DAMAGED;
        return 0;
      }
      // Bit 0 tells a page chunk from a background chunk; insertion reads it to decide which
      // numbers and which object id go into an entry.
      c[CHUNK_FLAGS] = static_cast<BYTE>((bkgnd ? 0 : 1) | 2);
      ql::store16(c + CHUNK_CAPACITY, bkgnd ? CHUNK_BKGND_CAPACITY : CHUNK_PAGE_CAPACITY);
      ql::store16(c + CHUNK_COUNT, 0);
      touch(c);
      return 1;
    }
    case GOMSG_FINDPAGE: {
      // Mode 0 takes an index inside this chunk, mode 1 compares the layer's own idnumber, and
      // mode 7 compares the background number, which gives the first page on that background.
      auto mode = static_cast<WORD>(a);
      auto key = static_cast<DWORD>(b);
      if (mode == 0) {
        if (key < count) {
          found(c, static_cast<WORD>(key));
          return g_find.found;
        }
      } else if (mode == 1 || mode == 7) {
        for (WORD i = 0; i < count; ++i) {
          if (ql::load32(entryAt(c, i) + (mode == 1 ? 4 : 0)) == key) {
            found(c, i);
            return g_find.found;
          }
        }
      } else {
        CDBFATALHERE();
      }
      *st = CDBSTATUS_GONE;
      return 0;
    }
    case GOMSG_INSERTENTRY: {
      const auto* rec = reinterpret_cast<const LAYERCREATEREC*>(b);
      // A position past the end appends. A full chunk is fatal, so the sender must have made room
      // before, as insertEntry does.
      WORD pos = static_cast<WORD>(a) > count ? count : static_cast<WORD>(a);
      if (count >= capacity) CDBFATALHERE();
      std::memmove(entryAt(c, static_cast<WORD>(pos + 1)), entryAt(c, pos), size_t{CHUNK_ENTRY} * (count - pos));
      BYTE* e = entryAt(c, pos);
      bool page = c[CHUNK_FLAGS] & 1;
      ql::store32(e, page ? rec->bkgndNumber : 0);
      ql::store32(e + 4, page ? rec->pageNumber : rec->bkgndNumber);
      ql::store32(e + 8, page ? rec->idPage : rec->idBkgnd);
      e[12] = static_cast<BYTE>(rec->bSkipNav & 1);
      ql::store16(c + CHUNK_COUNT, static_cast<WORD>(count + 1));
      touch(c);
      // Answers the object id of the new entry. An id of 0 with a clear status is no failure,
      // which is why senders test the status as well.
      return ql::load32(e + 8);
    }
    // Index 0 is a valid answer, so only the status tells a missing id from the first entry.
    case GOMSG_POSITIONOF:
      for (WORD i = 0; i < count; ++i)
        if (ql::load32(entryAt(c, i) + 8) == static_cast<DWORD>(a)) return i;
      *st = CDBSTATUS_GONE;
      return 0;
    case GOMSG_REMOVEAT: {
      if (count == 0) CDBFATALHERE();
      // A position past the end removes the last entry.
      WORD pos = static_cast<WORD>(a) >= count ? static_cast<WORD>(count - 1) : static_cast<WORD>(a);
      std::memmove(entryAt(c, pos), entryAt(c, static_cast<WORD>(pos + 1)), size_t{CHUNK_ENTRY} * (count - pos - 1));
      ql::store16(c + CHUNK_COUNT, static_cast<WORD>(count - 1));
      touch(c);
      return 1;
    }
    case GOMSG_ENTRYRECORD: {
      // The low word of a is the index in the chunk; a high word other than 0 means write. rec
      // must have CHUNK_ENTRY bytes in either direction.
      WORD pos = LOWORD(static_cast<DWORD>(a));
      bool set = HIWORD(static_cast<DWORD>(a)) != 0;
      auto* rec = reinterpret_cast<BYTE*>(b);
      if (pos >= count) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      if (set) {
        std::memcpy(entryAt(c, pos), rec, CHUNK_ENTRY);
        touch(c);
      } else {
        std::memcpy(rec, entryAt(c, pos), CHUNK_ENTRY);
      }
      return 1;
    }
    case GOMSG_SETSKIPNAV:
      for (WORD i = 0; i < count; ++i) {
        BYTE* e = entryAt(c, i);
        // The key is the layer's idnumber, not its object id, and only the lowest bit of b is
        // used. The other bits of the flag byte stay as they are.
        if (ql::load32(e + 4) == static_cast<DWORD>(a)) {
          e[12] = static_cast<BYTE>((e[12] & ~1) | (b & 1));
          touch(c);
          return 1;
        }
      }
      *st = CDBSTATUS_GONE;
      return 0;
    default:
      return 0;
  }
}

// ---- the chunk tables of the book ----------------------------------------------------

struct Table {
  // Holds just the book pointer and the choice of list. Each accessor reads the table's offset
  // from the book again, so a Table stays usable after tableRoom has moved the table.
  BYTE* book;
  bool pages;
  WORD off() const { return ql::load16(book + (pages ? BOOK_PAGETABLE : BOOK_BKGNDTABLE)); }
  BYTE* p() const { return nearAt(book, off()); }
  WORD capacity() const { return ql::load16(p()); }
  WORD chunks() const { return ql::load16(p() + 2); }
  WORD chunkCapacity() const { return ql::load16(p() + 4); }
  BYTE* entry(WORD i) const { return p() + kTableHead + kTableEntry * i; }
  WORD countOf(WORD i) const { return ql::load16(entry(i)); }
  OBJID idOf(WORD i) const { return ql::load32(entry(i) + 2); }
  // Changes only the table's copy of the count; the chunk keeps its own, which its messages
  // change.
  void setCount(WORD i, WORD n) const {
    ql::store16(entry(i), n);
    touch(book);
  }
  // The total is a field of the book record, which insertEntry and removeEntry leave alone. Their
  // callers update it.
  WORD total() const { return ql::load16(book + (pages ? BOOK_PAGECOUNT : BOOK_BKGNDCOUNT)); }
  HOBJFILE file() const { return fileOfObject(book); }
};

// A chunk table as stored: a near object of the book that holds its
// entries, whose chunk counts add up to the book's count of layers.
bool tableSound(BYTE* book, bool pages) {
  Table t{book, pages};
  // nearObject answers null for offset 0 or an object too small for the head. The accessors of t
  // may be used only after this.
  const BYTE* p = nearObject(book, t.off(), kTableHead);
  if (!p) return false;
  WORD room = objectRoom(p);
  if (t.chunks() > t.capacity() || DWORD{kTableHead} + DWORD{kTableEntry} * t.capacity() > room) return false;
  if (t.chunkCapacity() != (pages ? CHUNK_PAGE_CAPACITY : CHUNK_BKGND_CAPACITY)) return false;
  DWORD sum = 0;
  for (WORD i = 0; i < t.chunks(); ++i) {
    if (t.countOf(i) > t.chunkCapacity()) return false;
    sum += t.countOf(i);
  }
  // This equality lets callers treat a failed chunkOf as fatal: each position below the total must
  // lie in some chunk.
  return sum == t.total();
}

bool bookSound(BYTE* book) {
  return objectRoom(book) >= BOOK_RECORD_SIZE && tableSound(book, true) && tableSound(book, false);
}

// How deep sends to chunks may nest. A chunk answers its book's request
// without asking a book again, so a sound book nests one or two deep; a
// damaged table whose chunk names a book (or itself) would go round for ever.
constexpr int kMostChunkNesting = 8;
int g_chunkNesting = 0;

DWORD sendChunk(CDBSTATUS* st, HOBJFILE file, OBJID chunk, WORD msg, OBJARG a, OBJARG b) {
  if (g_chunkNesting >= kMostChunkNesting) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  ++g_chunkNesting;
  // Object calls go by a global send mode. It is saved and put back because a send may happen
  // while another one is under way.
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  DWORD r = OBJMSGID(st, file, chunk, msg, a, b);
  setSendMode(saved);
  --g_chunkNesting;
  return r;
}

// Makes room for one more entry in a full table.
bool tableRoom(CDBSTATUS* st, const Table& t) {
  // A table with a free entry stays as it is. A full page table of 32 grows to 48, which asks for
  // 6 + 6 * 48 + 2 = 296 bytes with the type word.
  if (t.chunks() < t.capacity()) return true;
  WORD grow = t.pages ? kPageTableGrow : kBkgndTableGrow;
  WORD cap = static_cast<WORD>(t.capacity() + grow);
  WORD to = OBJREALLOCNEAR(st, t.book, MAKELONG(static_cast<WORD>(kTableHead + kTableEntry * cap + 2), t.off()));
  if (!to) return false;
  // The table may have moved, so its new offset has to be in the book before t.p() is used again.
  ql::store16(t.book + (t.pages ? BOOK_PAGETABLE : BOOK_BKGNDTABLE), to);
  ql::store16(t.p(), cap);
  touch(t.book);
  return true;
}

// Enters chunk `id` (empty or not) in the table at index i.
bool enterChunk(CDBSTATUS* st, const Table& t, WORD i, OBJID id, WORD count) {
  // Room comes first, as it may move the table; the entry addresses are worked out after it. On
  // failure the table is unchanged and the chunk still belongs to the caller.
  if (!tableRoom(st, t)) return false;
  WORD n = t.chunks();
  std::memmove(t.entry(static_cast<WORD>(i + 1)), t.entry(i), size_t{kTableEntry} * (n - i));
  ql::store16(t.entry(i), count);
  ql::store32(t.entry(i) + 2, id);
  ql::store16(t.p() + 2, static_cast<WORD>(n + 1));
  touch(t.book);
  return true;
}

// Appends an empty chunk to the table.
bool appendChunk(CDBSTATUS* st, const Table& t) {
  HOBJFILE f = t.file();
  OBJID id = CDBNEWLAYERLISTCHUNK(st, &f, t.pages ? 0 : 1);
  if (!id) return false;
  if (enterChunk(st, t, t.chunks(), id, 0)) return true;
  // The chunk is in no table, so nothing else would free it. A separate status keeps the cause of
  // the failure in *st.
  CDBSTATUS fs = 0;
  OBJFREESEG(&fs, f, id);
  return false;
}

// Moves one entry between chunks: from the start of chunk `from` to the end
// of chunk `to` (from == to + 1), or from the end of `from` to the start of
// `to` (to == from + 1).
bool shiftEntry(CDBSTATUS* st, const Table& t, WORD from, WORD to) {
  HOBJFILE f = t.file();
  BYTE e[CHUNK_ENTRY];
  // Only the outer entry next to the other chunk moves, which leaves the order of the whole list
  // as it was. With chunks [A B] and [C D E], a shift from 1 to 0 gives [A B C] and [D E].
  WORD srcPos = from > to ? 0 : static_cast<WORD>(t.countOf(from) - 1);
  if (!sendChunk(st, f, t.idOf(from), GOMSG_ENTRYRECORD, MAKELONG(srcPos, 0), reinterpret_cast<OBJARG>(e)))
    return false;
  LAYERCREATEREC r{};
  bool page = t.pages;
  // INSERTENTRY takes a creation record, so the raw entry is turned back into one. A background
  // has its own number at 4, not at 0.
  r.bkgndNumber = page ? ql::load32(e) : ql::load32(e + 4);
  r.pageNumber = ql::load32(e + 4);
  (page ? r.idPage : r.idBkgnd) = ql::load32(e + 8);
  r.bSkipNav = e[12];
  WORD dstPos = from > to ? t.countOf(to) : 0;
  if (!sendChunk(st, f, t.idOf(to), GOMSG_INSERTENTRY, dstPos, reinterpret_cast<OBJARG>(&r)) && *st) return false;
  // The entry is removed only after it stands in the other chunk, so a failed insertion loses
  // nothing.
  sendChunk(st, f, t.idOf(from), GOMSG_REMOVEAT, srcPos, 0);
  t.setCount(to, static_cast<WORD>(t.countOf(to) + 1));
  t.setCount(from, static_cast<WORD>(t.countOf(from) - 1));
  return true;
}

// Splits a full chunk: a new chunk takes its upper half.
bool splitChunk(CDBSTATUS* st, const Table& t, WORD i) {
  HOBJFILE f = t.file();
  OBJID id = CDBNEWLAYERLISTCHUNK(st, &f, t.pages ? 0 : 1);
  if (!id) return false;
  WORD half = static_cast<WORD>(t.chunkCapacity() / 2);
  CDBSTATUS ls = 0;
  auto* src = static_cast<BYTE*>(OBJLOCK(&ls, f, t.idOf(i)));
  auto* dst = static_cast<BYTE*>(OBJLOCK(&ls, f, id));
  if (!src || !dst) CDBFATALHERE();
  WORD count = ql::load16(src + CHUNK_COUNT);
  if (!chunkSound(src) || !chunkSound(dst) || count < half) {
    OBJUNLOCK(&ls, src);
    OBJUNLOCK(&ls, dst);
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, f, id);
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  WORD moved = static_cast<WORD>(count - half);
  // The copied entries stay in the source behind its reduced count. That is why the failure path
  // below can restore the chunk by writing the old count alone.
  std::memcpy(entryAt(dst, 0), entryAt(src, half), size_t{CHUNK_ENTRY} * moved);
  ql::store16(dst + CHUNK_COUNT, moved);
  ql::store16(src + CHUNK_COUNT, half);
  touch(src);
  touch(dst);
  OBJUNLOCK(&ls, src);
  OBJUNLOCK(&ls, dst);
  if (!enterChunk(st, t, static_cast<WORD>(i + 1), id, moved)) {
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, f, id);
    // Put the moved entries back.
    src = static_cast<BYTE*>(OBJLOCK(&ls, f, t.idOf(i)));
    if (!src) CDBFATALHERE();
    ql::store16(src + CHUNK_COUNT, count);
    OBJUNLOCK(&ls, src);
    return false;
  }
  // Last, because entering the new chunk may move the table and must succeed before the old
  // entry's count shrinks.
  t.setCount(i, half);
  return true;
}

// Each pass either inserts and returns, or makes room and looks the position up afresh, since a
// shift or split changes which chunk holds it. The book's total is left to the caller.
bool insertEntry(CDBSTATUS* st, BYTE* book, bool pages, WORD position, LAYERCREATEREC* rec) {
  Table t{book, pages};
  if (position > t.total()) position = t.total();
  for (int guard = 0; guard < 1024; ++guard) {
    WORD rest = position;
    WORD n = t.chunks();
    WORD i = 0;
    for (; i < n; ++i) {
      WORD c = t.countOf(i);
      // A position just behind a chunk's last entry belongs to that chunk while it has room, else
      // to the start of the next. With counts 10 and 4, position 10 is rest 10 of chunk 0, or rest
      // 0 of chunk 1 when chunk 0 is full.
      if (rest < c || (rest == c && c < t.chunkCapacity())) break;
      rest = static_cast<WORD>(rest - c);
    }
    if (i == n) {
      // No chunk can take the position, as when appending behind a full last chunk. The next pass
      // finds the new, empty one.
      if (!appendChunk(st, t)) return false;
      continue;
    }
    if (t.countOf(i) < t.chunkCapacity()) {
      if (!sendChunk(st, t.file(), t.idOf(i), GOMSG_INSERTENTRY, rest, reinterpret_cast<OBJARG>(rec)) && *st)
        return false;
      t.setCount(i, static_cast<WORD>(t.countOf(i) + 1));
      return true;
    }
    // A neighbour with room is used before a split, the left one first, which keeps the number of
    // chunks down.
    if (i > 0 && t.countOf(static_cast<WORD>(i - 1)) < t.chunkCapacity()) {
      if (!shiftEntry(st, t, i, static_cast<WORD>(i - 1))) return false;
    } else if (i + 1 < n && t.countOf(static_cast<WORD>(i + 1)) < t.chunkCapacity()) {
      if (!shiftEntry(st, t, i, static_cast<WORD>(i + 1))) return false;
    } else if (!splitChunk(st, t, i)) {
      return false;
    }
  }
  CDBFATALHERE();
}

// The chunk holding a book-wide position, and the position inside it.
bool chunkOf(const Table& t, WORD position, WORD* chunk, WORD* rest) {
  // With counts 10 and 4, position 12 gives chunk 1 and rest 2. Empty chunks are passed over,
  // since r is never below 0.
  WORD r = position;
  for (WORD i = 0; i < t.chunks(); ++i) {
    if (r < t.countOf(i)) {
      *chunk = i;
      *rest = r;
      return true;
    }
    r = static_cast<WORD>(r - t.countOf(i));
  }
  return false;
}

void removeEntry(CDBSTATUS* st, BYTE* book, bool pages, WORD position) {
  Table t{book, pages};
  WORD total = t.total();
  if (total == 0) return;
  // A position past the end means the last entry. The book's total is not changed here, and a
  // chunk that becomes empty stays in the table.
  if (position >= total) position = static_cast<WORD>(total - 1);
  WORD c = 0, rest = 0;
  if (!chunkOf(t, position, &c, &rest)) CDBFATALHERE();
  sendChunk(st, t.file(), t.idOf(c), GOMSG_REMOVEAT, rest, 0);
  t.setCount(c, static_cast<WORD>(t.countOf(c) - 1));
}

// Asks the chunk holding `position` to find it (mode 0).
OBJID findByPosition(CDBSTATUS* st, BYTE* book, WORD position) {
  Table t{book, true};
  if (position >= t.total()) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  WORD c = 0, rest = 0;
  if (!chunkOf(t, position, &c, &rest)) CDBFATALHERE();
  g_find = LAYERFINDREC{};
  // The number of entries before the chunk; found adds the index inside it, which makes
  // g_find.index the book-wide position again.
  g_find.index = static_cast<WORD>(position - rest);
  return sendChunk(st, t.file(), t.idOf(c), GOMSG_FINDPAGE, 0, rest);
}

// Asks each page chunk in turn with mode 1 or 7.
OBJID findInChunks(CDBSTATUS* st, BYTE* book, WORD mode, DWORD key) {
  Table t{book, true};
  g_find = LAYERFINDREC{};
  for (WORD i = 0; i < t.chunks(); ++i) {
    // Each chunk gets its own status, so that GONE from one chunk only means asking the next. Any
    // other status ends the search.
    CDBSTATUS cs = 0;
    OBJID id = sendChunk(&cs, t.file(), t.idOf(i), GOMSG_FINDPAGE, mode, key);
    if (!cs) return id;
    if (cs != CDBSTATUS_GONE) {
      *st = cs;
      return 0;
    }
    // Counts the entries passed so far, so that a match in a later chunk gets its book-wide index.
    g_find.index = static_cast<WORD>(g_find.index + t.countOf(i));
  }
  *st = CDBSTATUS_GONE;
  return 0;
}

// out must have room for CHUNK_ENTRY bytes.
bool entryOf(CDBSTATUS* st, BYTE* book, bool pages, WORD position, BYTE* out) {
  Table t{book, pages};
  WORD c = 0, rest = 0;
  if (position >= t.total() || !chunkOf(t, position, &c, &rest)) {
    *st = CDBSTATUS_GONE;
    return false;
  }
  return sendChunk(st, t.file(), t.idOf(c), GOMSG_ENTRYRECORD, MAKELONG(rest, 0), reinterpret_cast<OBJARG>(out)) != 0;
}

// The name of a layer object, at most 32 characters.
bool sameName(const BYTE* layer, const char* name) {
  // The extra byte ends a name that fills its whole field. A layer without a name matches nothing.
  char a[LAYER_NAME_SIZE + 1] = {};
  std::memcpy(a, layer + LAYER_NAME, LAYER_NAME_SIZE);
  return a[0] && lstrcmpi(a, name) == 0;
}

// A page or background by name: the list is walked and each layer asked.
// (The book's name indexes are kept by the drawing side; a walk gives the
// same answer.)
OBJID findByName(CDBSTATUS* st, BYTE* book, bool pages, const char* name) {
  Table t{book, pages};
  HOBJFILE f = t.file();
  for (WORD pos = 0; pos < t.total(); ++pos) {
    BYTE e[CHUNK_ENTRY];
    if (!entryOf(st, book, pages, pos, e)) return 0;
    CDBSTATUS ls = 0;
    auto* layer = static_cast<BYTE*>(OBJLOCK(&ls, f, ql::load32(e + 8)));
    if (!layer) continue;
    bool same = objectRoom(layer) >= LAYER_NAME + LAYER_NAME_SIZE && sameName(layer, name);
    OBJUNLOCK(&ls, layer);
    // The second search fills g_find. It runs over the page list in both cases, so a background's
    // name answers the first page on that background, not the background object.
    if (same) return pages ? findInChunks(st, book, FINDPAGE_IDNUMBER, ql::load32(e + 4))
                           : findInChunks(st, book, FINDPAGE_BKGNDNUMBER, ql::load32(e + 4));
  }
  // No match leaves the status clear; the caller has to test the answer for 0.
  return 0;
}

OBJID findPage(CDBSTATUS* st, BYTE* book, WORD kind, OBJARG value) {
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  switch (kind) {
    // A larger value is held at 0xFFFF, which no page count exceeds, so it ends as GONE. Cut to
    // its low word, 0x10002 would find page 2.
    case FINDPAGE_POSITION: return findByPosition(st, book, static_cast<WORD>(value > 0xFFFF ? 0xFFFF : value));
    case FINDPAGE_IDNUMBER: return findInChunks(st, book, 1, static_cast<DWORD>(value));
    case FINDPAGE_BKGNDNUMBER: return findInChunks(st, book, 7, static_cast<DWORD>(value));
    case FINDPAGE_NAME:
    case FINDPAGE_BKGNDNAME: {
      const char* name = reinterpret_cast<const char*>(value);
      if (!name || !*name) return 0;
      return findByName(st, book, kind == FINDPAGE_NAME, name);
    }
    case FINDPAGE_SPARE: {
      // The spare page is made on first request and then kept in the book record. Neither it nor
      // its background is entered in the lists, so counts and next numbers stay as they are.
      OBJID spare = ql::load32(book + BOOK_SPAREPAGE);
      if (spare) return spare;
      LAYERCREATEREC r{};
      r.hFile = fileOfObject(book);
      r.idBook = OBJOPTOOH(st, book);
      r.bkgndNumber = r.pageNumber = 0xFFFFFFFFu;
      if (!CDBNEWBACKGROUNDOBJECT(st, &r)) return 0;
      if (!CDBNEWPAGEOBJECT(st, &r)) {
        CDBSTATUS fs = 0;
        OBJFREESEG(&fs, r.hFile, r.idBkgnd);
        return 0;
      }
      ql::store32(book + BOOK_SPAREPAGE, r.idPage);
      touch(book);
      return r.idPage;
    }
    case FINDPAGE_NEXTSAME:
    case FINDPAGE_PREVSAME: {
      auto pos = static_cast<DWORD>(value);
      BYTE e[CHUNK_ENTRY];
      if (pos >= count || !entryOf(st, book, true, static_cast<WORD>(pos), e)) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      DWORD bk = ql::load32(e);
      // Looks from pos towards one end of the book without wrapping. A signed long lets the
      // backward walk go below 0 and stop.
      for (long p = static_cast<long>(pos) + (kind == FINDPAGE_NEXTSAME ? 1 : -1); p >= 0 && p < count;
           p += kind == FINDPAGE_NEXTSAME ? 1 : -1) {
        if (!entryOf(st, book, true, static_cast<WORD>(p), e)) return 0;
        if (ql::load32(e) == bk) return findByPosition(st, book, static_cast<WORD>(p));
      }
      *st = CDBSTATUS_GONE;
      return 0;
    }
    case FINDPAGE_NTHOFBKGND: {
      const auto* rec = reinterpret_cast<const BYTE*>(value);
      if (!rec) {
        *st = CDBSTATUS_GONE;
        return 0;
      }
      DWORD bk = ql::load32(rec);
      WORD n = ql::load16(rec + 4);
      for (WORD p = 0; p < count; ++p) {
        BYTE e[CHUNK_ENTRY];
        if (!entryOf(st, book, true, p, e)) return 0;
        // n counts from 0 and goes down only at pages of this background: n = 1 passes the first
        // match and answers the second.
        if (ql::load32(e) == bk && n-- == 0) return findByPosition(st, book, p);
      }
      *st = CDBSTATUS_GONE;
      return 0;
    }
    default:
      CDBFATALHERE();
  }
}

DWORD layerPosition(CDBSTATUS* st, BYTE* book, bool pages, OBJID id) {
  if (WORD layer = CDBFINDLOADEDLAYER(pages, id, fileOfObject(book))) {
    const CDBLAYER* l = layerOf(layer);
    // A loaded page may know its position already; 0xFFFF means it does not, and then the chunks
    // are asked.
    if (pages && l->iPage != 0xFFFF) return l->iPage;
  }
  Table t{book, pages};
  WORD base = 0;
  for (WORD i = 0; i < t.chunks(); ++i) {
    CDBSTATUS cs = 0;
    DWORD r = sendChunk(&cs, t.file(), t.idOf(i), GOMSG_POSITIONOF, static_cast<OBJARG>(id), 0);
    // Answers the number of entries in the chunks before plus the index in this one. As 0 is a
    // valid position, callers have to look at the status.
    if (!cs) return base + r;
    base = static_cast<WORD>(base + t.countOf(i));
  }
  *st = CDBSTATUS_GONE;
  return 0;
}

OBJID walkPages(CDBSTATUS* st, BYTE* book, WORD start, WORD fallback, WORD kind) {
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  if (start >= count) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  // Kinds 15 and 17 walk forward, other kinds backward.
  bool forward = kind == 15 || kind == 17;
  WORD p = start;
  do {
    BYTE e[CHUNK_ENTRY];
    // The start page is tested first, so it is itself the answer when it does not skip navigation.
    if (!entryOf(st, book, true, p, e)) return 0;
    if (!(e[12] & 1)) return findByPosition(st, book, p);
    // Both directions wrap: of 5 pages, 4 is followed by 0 going forward, and 0 by 4 going
    // backward. Adding count before subtracting 1 keeps the value from going below 0.
    p = forward ? static_cast<WORD>((p + 1) % count) : static_cast<WORD>((p + count - 1) % count);
  } while (p != start);
  // Reached after a full round in which each page skips navigation.
  return findByPosition(st, book, fallback);
}

bool makeTable(CDBSTATUS* st, BYTE* book, bool pages) {
  WORD cap = pages ? kPageTableStart : kBkgndTableStart;
  WORD off = newNear(st, book, static_cast<WORD>(kTableHead + kTableEntry * cap));
  if (!off) return false;
  BYTE* t = nearAt(book, off);
  ql::store16(t, cap);
  ql::store16(t + 2, 0);
  ql::store16(t + 4, pages ? CHUNK_PAGE_CAPACITY : CHUNK_BKGND_CAPACITY);
  // The offset is stored before appendChunk, whose Table finds the table through the book record.
  ql::store16(book + (pages ? BOOK_PAGETABLE : BOOK_BKGNDTABLE), off);
  return appendChunk(st, Table{book, pages});
}

bool makeNameIndex(CDBSTATUS* st, BYTE* book, WORD at, WORD buckets) {
  // One word with the number of buckets, then four zeroed bytes for each: 2 + 4 * 32 = 130 bytes
  // for the page names.
  WORD off = newNear(st, book, static_cast<WORD>(2 + 4 * buckets));
  if (!off) return false;
  ql::store16(nearAt(book, off), buckets);
  ql::store16(book + at, off);
  return true;
}

void freeTableChunks(BYTE* book, bool pages) {
  Table t{book, pages};
  // Offset 0 means the table was never made; initBook clears the record first, so this holds after
  // an early failure too.
  if (!t.off()) return;
  CDBSTATUS fs = 0;
  for (WORD i = 0; i < t.chunks(); ++i) OBJFREESEG(&fs, t.file(), t.idOf(i));
}

DWORD initBook(CDBSTATUS* st, BYTE* book) {
  std::memset(book, 0, BOOK_RECORD_SIZE);
  touch(book);
  bool ok = makeTable(st, book, true) && makeTable(st, book, false) &&
            makeNameIndex(st, book, BOOK_PAGENAMES, kPageNameBuckets) &&
            makeNameIndex(st, book, BOOK_BKGNDNAMES, kBkgndNameBuckets);
  if (ok) {
    WORD colours = newNear(st, book, kColoursBytes);
    ok = colours != 0;
    ql::store16(book + BOOK_COLOURS, colours);
  }
  // The services are optional: without them the book keeps 0 for its data object and viewer.
  if (ok && g_bookServices.newDataObject) {
    // The data object and, in it, the main viewer come from the drawing side.
    OBJID viewer = 0;
    OBJID data = g_bookServices.newDataObject(st, book, &viewer);
    ok = data != 0;
    ql::store32(book + BOOK_DATAOBJECT, data);
    ql::store32(book + BOOK_VIEWER, data ? viewer : 0);
    if (!ok && !*st) *st = CDBSTATUS_NO_LOCAL_MEMORY;
  }
  book[BOOK_FLAGS1] = static_cast<BYTE>(book[BOOK_FLAGS1] & ~0x30);  // save on close: ask
  if (!ok) {
    // Chunks are segments of their own and would outlast the book segment. The tables and name
    // indexes lie inside the book segment and go with it.
    freeTableChunks(book, true);
    freeTableChunks(book, false);
    return 0;
  }
  return 1;
}

OBJID insertPage(CDBSTATUS* st, BYTE* book, WORD position, OBJID bkgnd) {
  LAYERCREATEREC r{};
  r.hFile = fileOfObject(book);
  r.idBook = OBJOPTOOH(st, book);
  // A page needs a background: 0 asks for a new one, entered at the end of the background list,
  // and another id must name an existing background.
  bool newBkgnd = bkgnd == 0;
  if (newBkgnd) {
    r.bkgndNumber = ql::load32(book + BOOK_NEXTBKGNDNO);
    if (!CDBNEWBACKGROUNDOBJECT(st, &r)) return 0;
    if (!insertEntry(st, book, false, ql::load16(book + BOOK_BKGNDCOUNT), &r)) {
      CDBSTATUS fs = 0;
      OBJFREESEG(&fs, r.hFile, r.idBkgnd);
      return 0;
    }
  } else {
    CDBSTATUS ls = 0;
    auto* b = static_cast<BYTE*>(OBJLOCK(&ls, r.hFile, bkgnd));
    if (!b) {
      *st = ls ? ls : CDBSTATUS_GONE;
      return 0;
    }
    // The type word lies just before the object. Both the size and the type are checked before the
    // id is accepted as a background.
    if (objectRoom(b) < BKGND_RECORD_SIZE || ql::load16(b - 2) != OT_BKGNDOBJ) {
      OBJUNLOCK(&ls, b);
      *st = CDBSTATUS_GONE;
      return 0;
    }
    r.bkgndNumber = ql::load32(b + LAYER_IDNUMBER);
    OBJUNLOCK(&ls, b);
    r.idBkgnd = bkgnd;
  }
  auto undoBkgnd = [&] {
    if (!newBkgnd) return;
    CDBSTATUS fs = 0;
    removeEntry(&fs, book, false, ql::load16(book + BOOK_BKGNDCOUNT));
    OBJFREESEG(&fs, r.hFile, r.idBkgnd);
  };
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  if (position > count) position = count;
  r.pageNumber = ql::load32(book + BOOK_NEXTPAGENO);
  if (!CDBNEWPAGEOBJECT(st, &r)) {
    undoBkgnd();
    return 0;
  }
  if (!insertEntry(st, book, true, position, &r)) {
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, r.hFile, r.idPage);
    undoBkgnd();
    return 0;
  }
  CDBPAGESINSERTED(fileOfObject(book), position, 1);
  // Totals and next numbers are written only after the page stands in the list, so a failed
  // insertion uses up no idnumber.
  ql::store16(book + BOOK_PAGECOUNT, static_cast<WORD>(count + 1));
  ql::store32(book + BOOK_NEXTPAGENO, r.pageNumber + 1);
  if (newBkgnd) {
    ql::store16(book + BOOK_BKGNDCOUNT, static_cast<WORD>(ql::load16(book + BOOK_BKGNDCOUNT) + 1));
    ql::store32(book + BOOK_NEXTBKGNDNO, r.bkgndNumber + 1);
  }
  touch(book);
  CDBNOTIFYCURBOOK(47, 0, position, 1);
  CDBNOTIFYCURBOOK(40, 0, 0, 0);
  return r.idPage;
}

// An entry read back as what the chunks enter.
LAYERCREATEREC recordOfEntry(const BYTE* e, bool pages) {
  LAYERCREATEREC r{};
  r.bkgndNumber = pages ? ql::load32(e) : ql::load32(e + 4);
  r.pageNumber = ql::load32(e + 4);
  (pages ? r.idPage : r.idBkgnd) = ql::load32(e + 8);
  r.bSkipNav = e[12];
  return r;
}

// Describes a move as a permutation in the terms of permutePages: slot q[k] gets what stood at
// q[d[k]]. Moving 1 to 3 gives q = 1 2 3 and d = 1 2 0; moving 3 to 1 gives d = 2 0 1.
void moveUpkeep(HOBJFILE file, WORD a, WORD b) {
  WORD lo = a < b ? a : b, n = static_cast<WORD>((a < b ? b - a : a - b) + 1);
  std::vector<WORD> q(n), d(n);
  for (WORD k = 0; k < n; ++k) q[k] = static_cast<WORD>(lo + k);
  for (WORD k = 0; k < n; ++k) {
    if (a < b) d[k] = k + 1 < n ? static_cast<WORD>(k + 1) : 0;
    else d[k] = k == 0 ? static_cast<WORD>(n - 1) : static_cast<WORD>(k - 1);
  }
  CDBPAGESSORTED(file, n, q.data(), d.data());
}

DWORD movePage(CDBSTATUS* st, BYTE* book, WORD a, WORD b) {
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  if (!count) return 0;
  WORD last = static_cast<WORD>(count - 1);
  // Positions past the end mean the last page. Moving a page onto itself succeeds without any
  // notification.
  if (a > last) a = last;
  if (b > last) b = last;
  if (a == b) return 1;
  BYTE e[CHUNK_ENTRY];
  if (!entryOf(st, book, true, a, e)) return 0;
  LAYERCREATEREC r = recordOfEntry(e, true);
  // The list holds the entry twice for a moment: its count does too.
  ql::store16(book + BOOK_PAGECOUNT, static_cast<WORD>(count + 1));
  // b is the final position. Moving 1 to 3, the copy goes in at 4 and the removal at 1 brings it
  // down to 3. Moving 3 to 1, the copy goes in at 1, and the old entry, pushed to 4, is removed
  // there.
  if (!insertEntry(st, book, true, a < b ? static_cast<WORD>(b + 1) : b, &r)) {
    ql::store16(book + BOOK_PAGECOUNT, count);
    return 0;
  }
  CDBSTATUS rs = 0;
  removeEntry(&rs, book, true, a >= b ? static_cast<WORD>(a + 1) : a);
  ql::store16(book + BOOK_PAGECOUNT, count);
  // The insertion has already been made, so a failed removal would leave the page in the list
  // twice.
  if (rs) CDBFATALHERE();
  touch(book);
  moveUpkeep(fileOfObject(book), a, b);
  if (g_bookServices.logMove) g_bookServices.logMove(book, a, b);
  CDBNOTIFYCURBOOK(47, a, b, 2);
  CDBNOTIFYCURBOOK(40, 0, 0, 0);
  return 1;
}

// A loaded background record of an object that is about to go: it is found
// no more and its object is let go before the segment is freed.
void resetBkgndRecord(HOBJFILE file, OBJID id) {
  for (WORD h : bkgndLayers()) {
    CDBLAYER* l = layerOf(h);
    if (!l || l->fReset || l->idObject != id) continue;
    CDBBOOKENTRY* e = bookEntryOf(l->hBookEntry);
    // Object ids are unique only within a file, so the record's book must also be open on this
    // file.
    if (!e || e->hObjFile != file) continue;
    if (l->lpObject) {
      CDBSTATUS us = 0;
      OBJUNLOCK(&us, l->lpObject);
      l->lpObject = nullptr;
    }
    l->fReset = true;
    l->idObject = 0;
    CDBSTALEREFSOFOWNER(h);
  }
}

void teardownLayer(HOBJFILE file, OBJID id, bool bkgnd) {
  CDBSTATUS s = 0;
  auto* obj = static_cast<BYTE*>(OBJLOCK(&s, file, id));
  if (obj && objectRoom(obj)) {
    // While it handles DESTROY, the layer is made the current page or background of the context.
    CDBCONTEXT& x = context();
    void* oldPage = x.lpPage;
    void* oldBkgnd = x.lpBkgnd;
    WORD oldFlag = x.fViewBkgnd;
    (bkgnd ? x.lpBkgnd : x.lpPage) = obj;
    x.fViewBkgnd = bkgnd ? 1 : 0;
    WORD saved = sendMode();
    setSendMode(OBJMODE_MESSAGE);
    OBJCALLMSGNEAR(&s, obj, GOMSG_DESTROY, 0, 0);
    setSendMode(saved);
    // The old pointers come back, except one to the object being destroyed: that becomes null, as
    // its segment is freed below.
    x.lpPage = oldPage == obj ? nullptr : oldPage;
    x.lpBkgnd = oldBkgnd == obj ? nullptr : oldBkgnd;
    x.fViewBkgnd = oldFlag;
  }
  if (obj) OBJUNLOCK(&s, obj);
  // The segment is freed with a fresh status, whatever the lock or the message reported.
  s = 0;
  OBJFREESEG(&s, file, id);
}

// Deletion record: position (16), page entry (13), background position
// (16), background entry (13).
DWORD deletePage(CDBSTATUS* st, BYTE* book, BYTE* del) {
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  // A book keeps at least one page.
  if (count <= 1) {
    *st = CDBSTATUS_LAST_PAGE;
    return 0;
  }
  if (!del) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  HOBJFILE file = fileOfObject(book);
  WORD pos = ql::load16(del);
  if (pos >= count) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  // del is filled as the checks proceed. It takes 2 + 13 + 2 + 13 = 30 bytes, which the caller
  // must provide.
  BYTE* pe = del + 2;
  if (!entryOf(st, book, true, pos, pe)) return 0;
  OBJID pageId = ql::load32(pe + 8);
  CDBSTATUS ls = 0;
  auto* page = static_cast<BYTE*>(OBJLOCK(&ls, file, pageId));
  if (!page || objectRoom(page) < PAGE_RECORD_SIZE || ql::load16(page - 2) != OT_PAGEOBJ) {
    if (page) OBJUNLOCK(&ls, page);
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  OBJID bkId = ql::load32(page + PAGE_BKGND);
  OBJUNLOCK(&ls, page);
  CDBSTATUS ps = 0;
  DWORD bkPos = layerPosition(&ps, book, false, bkId);
  BYTE* be = del + 2 + CHUNK_ENTRY + 2;
  auto* bk = ps ? nullptr : static_cast<BYTE*>(OBJLOCK(&ls, file, bkId));
  // The background stays locked from here until its page count has been written. Everything that
  // can fail without harm is done before the first removal.
  if (!bk || objectRoom(bk) < BKGND_RECORD_SIZE || ql::load16(bk - 2) != OT_BKGNDOBJ ||
      !entryOf(st, book, false, static_cast<WORD>(bkPos), be)) {
    if (bk) OBJUNLOCK(&ls, bk);
    if (!*st) *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  ql::store16(del + 2 + CHUNK_ENTRY, static_cast<WORD>(bkPos));
  // Read before the count goes down: 1 or less means that the deleted page was the last one on
  // this background.
  WORD uses = ql::load16(bk + BKGND_PAGECOUNT);
  // From here on the book must end consistent: a failure is fatal.
  removeEntry(st, book, true, pos);
  if (*st) CDBFATALHERE();
  if (g_bookServices.forgetShownPage) g_bookServices.forgetShownPage(pageId);
  CDBPAGEDELETED(file, pos);
  teardownLayer(file, pageId, false);
  ql::store16(book + BOOK_PAGECOUNT, static_cast<WORD>(count - 1));
  ql::store16(bk + BKGND_PAGECOUNT, static_cast<WORD>(uses ? uses - 1 : 0));
  touch(bk);
  OBJUNLOCK(&ls, bk);
  DWORD answer = 0;
  if (uses <= 1) {
    removeEntry(st, book, false, static_cast<WORD>(bkPos));
    if (*st) CDBFATALHERE();
    // The loaded record must let go of the object before teardownLayer frees its segment.
    resetBkgndRecord(file, bkId);
    teardownLayer(file, bkId, true);
    ql::store16(book + BOOK_BKGNDCOUNT, static_cast<WORD>(ql::load16(book + BOOK_BKGNDCOUNT) - 1));
    answer = 1;
  }
  touch(book);
  CDBNOTIFYCURBOOK(40, 0, 0, 0);
  // 1 tells the caller that the background went too, 0 that only the page did.
  return answer;
}

// Rearranges pages: position q[k] receives the entry that stood at q[d[k]].
DWORD permutePages(CDBSTATUS* st, BYTE* book, WORD n, HGLOBAL hd, HGLOBAL hq) {
  if (n < 2) return 1;
  // Both handles must hold n words. They are copied and unlocked at once, so that no later exit
  // has to release them.
  if (GlobalSize(hd) < DWORD{2} * n || GlobalSize(hq) < DWORD{2} * n) {
    *st = CDBSTATUS_GONE;
    return 0;
  }
  auto* d = static_cast<const BYTE*>(GlobalLock(hd));
  auto* q = static_cast<const BYTE*>(GlobalLock(hq));
  std::vector<WORD> D(n), Q(n);
  for (WORD k = 0; k < n; ++k) {
    D[k] = ql::load16(d + 2 * k);
    Q[k] = ql::load16(q + 2 * k);
  }
  GlobalUnlock(hd);
  GlobalUnlock(hq);
  bool identity = true;
  for (WORD k = 0; k < n; ++k) identity = identity && D[k] == k;
  if (identity) return 1;
  // The caller's numbers are checked: ascending positions of the book, and
  // a permutation of 0 .. n - 1.
  WORD count = ql::load16(book + BOOK_PAGECOUNT);
  std::vector<bool> seen(n, false);
  for (WORD k = 0; k < n; ++k) {
    // Ascending positions cannot repeat, and a value of d seen twice would lose one entry and
    // double another.
    if (Q[k] >= count || (k && Q[k] <= Q[k - 1]) || D[k] >= n || seen[D[k]]) {
      *st = CDBSTATUS_GONE;
      return 0;
    }
    seen[D[k]] = true;
  }
  std::vector<BYTE> slots;
  try {
    slots.resize(size_t{16} * n);
  } catch (const std::bad_alloc&) {
    *st = CDBSTATUS_NO_MEMORY;
    return 0;
  }
  // All entries are read before the first is written, because a write replaces an entry that a
  // later slot may still need.
  for (WORD k = 0; k < n; ++k)
    if (!entryOf(st, book, true, Q[k], &slots[size_t{16} * k])) return 0;
  // Second pass; what was written is put back when a write fails.
  std::vector<WORD> done;
  for (WORD k = 0; k < n; ++k) {
    Table t{book, true};
    WORD c = 0, rest = 0;
    if (!chunkOf(t, Q[k], &c, &rest)) CDBFATALHERE();
    if (!sendChunk(st, t.file(), t.idOf(c), GOMSG_ENTRYRECORD, MAKELONG(rest, 1),
                   reinterpret_cast<OBJARG>(&slots[size_t{16} * D[k]]))) {
      // slots still holds what first stood at each position, so slot j goes back to Q[j]. If that
      // fails too, the list cannot be restored.
      for (WORD j : done) {
        CDBSTATUS us = 0;
        WORD c2 = 0, r2 = 0;
        if (!chunkOf(t, Q[j], &c2, &r2) || !sendChunk(&us, t.file(), t.idOf(c2), GOMSG_ENTRYRECORD, MAKELONG(r2, 1),
                                                      reinterpret_cast<OBJARG>(&slots[size_t{16} * j])))
          CDBFATALHERE();
      }
      if (!*st) *st = CDBSTATUS_DAMAGED;
      return 0;
    }
    done.push_back(k);
  }
  touch(book);
  CDBPAGESSORTED(fileOfObject(book), n, Q.data(), D.data());
  CDBNOTIFYCURBOOK(47, static_cast<WORD>(count - 1), 0, 3);
  CDBNOTIFYCURBOOK(40, 0, 0, 0);
  return 1;
}

DWORD bookMessage(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* book = static_cast<BYTE*>(object);
  if (number == GOMSG_INIT)
    return objectRoom(book) >= BOOK_RECORD_SIZE ? initBook(st, book) : (*st = CDBSTATUS_DAMAGED, 0);
  bool lists = number == GOMSG_INSERTPAGE || number == GOMSG_FINDPAGE || number == GOMSG_POSITIONOF ||
               number == GOMSG_NAVIGABLEPAGE || number == GOMSG_SETSKIPNAV || number == GOMSG_MOVEPAGE ||
               number == GOMSG_DELETEPAGE || number == GOMSG_PERMUTEPAGES;
  // The list handlers follow offsets and counts stored in the book, so both tables are checked
  // before each of these messages. Initialisation comes before this, as the tables do not exist
  // yet.
  if (lists && !bookSound(book)) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  switch (number) {
    case GOMSG_INSERTPAGE:
      return insertPage(st, book, static_cast<WORD>(a), static_cast<OBJID>(b));
    case GOMSG_FINDPAGE:
      return findPage(st, book, static_cast<WORD>(a), b);
    case GOMSG_POSITIONOF:
      return layerPosition(st, book, a != 0, static_cast<OBJID>(b));
    case GOMSG_MOVEPAGE:
      return movePage(st, book, static_cast<WORD>(a), static_cast<WORD>(b));
    case GOMSG_DELETEPAGE:
      return deletePage(st, book, reinterpret_cast<BYTE*>(b));
    case GOMSG_PERMUTEPAGES:
      // a carries two values: the number of pages in its low word and the handle of the
      // permutation in its high word; b is the handle of the positions.
      return permutePages(st, book, LOWORD(static_cast<DWORD>(a)), static_cast<HGLOBAL>(HIWORD(static_cast<DWORD>(a))),
                          static_cast<HGLOBAL>(b));
    case GOMSG_NAVIGABLEPAGE:
      return walkPages(st, book, LOWORD(static_cast<DWORD>(a)), HIWORD(static_cast<DWORD>(a)), static_cast<WORD>(b));
    case GOMSG_SETSKIPNAV: {
      Table t{book, true};
      // The message does not say which chunk holds the page, so the chunks are asked in turn until
      // one answers 1.
      for (WORD i = 0; i < t.chunks(); ++i) {
        CDBSTATUS cs = 0;
        if (sendChunk(&cs, t.file(), t.idOf(i), GOMSG_SETSKIPNAV, a, b)) return 1;
      }
      *st = CDBSTATUS_GONE;
      return 0;
    }
    default:
      return bookMessageMore(st, book, number, a, b);
  }
}

DWORD bookGetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* book = static_cast<BYTE*>(object);
  if (objectRoom(book) < BOOK_RECORD_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  switch (number) {
    case GOPROP_BACKGROUNDCOUNT:
      return ql::load16(book + BOOK_BKGNDCOUNT);
    case GOPROP_PAGECOUNT:
      return ql::load16(book + BOOK_PAGECOUNT);
    case GOPROP_SIZE:
      return MAKELONG(ql::load16(book + BOOK_WIDTH), ql::load16(book + BOOK_HEIGHT));
    case GOPROP_TYPE:
      return 1;
    default: return bookGetMore(st, book, number, a, b);
  }
}

DWORD bookSetter(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b) {
  auto* book = static_cast<BYTE*>(object);
  if (objectRoom(book) < BOOK_RECORD_SIZE) {
    *st = CDBSTATUS_DAMAGED;
    return 0;
  }
  if (number == GOPROP_SIZE) {
    // The low word is the width and the high word the height, the same packing that bookGetter
    // answers.
    ql::store16(book + BOOK_WIDTH, LOWORD(static_cast<DWORD>(a)));
    ql::store16(book + BOOK_HEIGHT, HIWORD(static_cast<DWORD>(a)));
    touch(book);
    CDBNOTIFYCURBOOK(40, 0, 0, 0);
    return 1;
  }
  return bookSetMore(st, book, number, a, b);
}

// ---- pages and backgrounds -----------------------------------------------------------

OBJID newLayerObject(CDBSTATUS* st, LAYERCREATEREC* rec, WORD type, WORD size) {
  // The two extra bytes are for the type word.
  OBJID id = OBJNEWSEG(st, rec->hFile, type, static_cast<WORD>(size + 2));
  if (!id) return 0;
  (type == OT_PAGEOBJ ? rec->idPage : rec->idBkgnd) = id;
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  // The new id is already in the record when INIT is sent. It is taken out again on failure, so
  // the caller never sees the id of a freed segment.
  DWORD ok = OBJMSGID(st, rec->hFile, id, GOMSG_INIT, reinterpret_cast<OBJARG>(rec), 0);
  setSendMode(saved);
  if (!ok) {
    if (!*st) *st = CDBSTATUS_NO_LOCAL_MEMORY;
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, rec->hFile, id);
    (type == OT_PAGEOBJ ? rec->idPage : rec->idBkgnd) = 0;
    return 0;
  }
  return id;
}

}  // namespace

// Valid until the next find, including the finds that a search by name makes internally.
const LAYERFINDREC& lastFind() { return g_find; }

const BookObjectServices& bookObjectServices() { return g_bookServices; }

BookObjectServices setBookObjectServices(const BookObjectServices& services) {
  BookObjectServices old = g_bookServices;
  g_bookServices = services;
  return old;
}

WORD objectRoom(const void* object) {
  LoadedSeg* s = segAt(object);
  // Answers 0 for a pointer outside any loaded segment, in a segment freed during the running
  // call, or not at an object. Callers can test doubtful pointers with one comparison against the
  // size they need.
  if (!s || s->freedDuringCall) return 0;
  auto off = static_cast<DWORD>(static_cast<const BYTE*>(object) - s->base);
  if (off > 0xFFFF) return 0;
  WORD blk = arena::blockOfObject(s->base, static_cast<WORD>(off));
  if (!blk) return 0;
  WORD room = arena::room(s->base, blk);
  // The block's room includes the type word, which is not part of the object's bytes.
  return room >= 2 ? static_cast<WORD>(room - 2) : 0;
}

BYTE* nearObject(const void* inSeg, WORD offset, WORD bytes) {
  if (!offset) return nullptr;
  BYTE* p = segBase(inSeg) + offset;
  // The pointer is only computed before this; objectRoom decides whether an object with enough
  // bytes lies there.
  return objectRoom(p) >= bytes ? p : nullptr;
}

// The entry point for callers outside the book messages, which have not been through the check in
// bookMessage.
bool layerEntry(CDBSTATUS* st, BYTE* book, bool pages, WORD position, BYTE* entry) {
  if (!bookSound(book)) {  // its chunk tables are read only once they hold what they say
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  return entryOf(st, book, pages, position, entry);
}

void installPageListClasses() {
  struct Row {
    WORD type;
    OBJCLASSPROC msg, get, set;
  };
  const Row rows[] = {{OT_BOOKOBJ, bookMessage, bookGetter, bookSetter},
                      {OT_LISTCHUNK, chunkMessage, nullptr, nullptr},
                      {OT_BKGNDOBJ, layerClassMessage, layerClassGet, layerClassSet},
                      {OT_PAGEOBJ, layerClassMessage, layerClassGet, layerClassSet}};
  for (const Row& r : rows) {
    const OBJCLASS* c = classOf(r.type);
    // A class that already has a procedure is left alone, so repeated calls do no harm and
    // handlers installed earlier stay.
    if (!c || c->procs[0] || c->procs[1] || c->procs[2]) continue;
    OBJCLASS cls = *c;
    cls.procs[OBJMODE_MESSAGE] = r.msg;
    cls.procs[OBJMODE_GET] = r.get;
    cls.procs[OBJMODE_SET] = r.set;
    setClass(r.type, cls);
  }
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// The chunk belongs to the caller until it is entered in a table. bkgndFlag sets the size here
// and, passed on with INIT, the capacity the chunk records.
OBJID CDBNEWLAYERLISTCHUNK(CDBSTATUS* st, const HOBJFILE* file, WORD bkgndFlag) {
  WORD bytes = bkgndFlag ? static_cast<WORD>(CHUNK_ENTRIES + CHUNK_ENTRY * CHUNK_BKGND_CAPACITY)
                         : static_cast<WORD>(CHUNK_ENTRIES + CHUNK_ENTRY * CHUNK_PAGE_CAPACITY);
  OBJID id = OBJNEWSEG(st, *file, OT_LISTCHUNK, static_cast<WORD>(bytes + 2));
  if (!id) return 0;
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  DWORD ok = OBJMSGID(st, *file, id, GOMSG_INIT, bkgndFlag ? 1 : 0, 0);
  setSendMode(saved);
  if (!ok) {
    if (!*st) *st = CDBSTATUS_NO_LOCAL_MEMORY;
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, *file, id);
    return 0;
  }
  return id;
}

OBJID CDBNEWBACKGROUNDOBJECT(CDBSTATUS* st, LAYERCREATEREC* rec) {
  return newLayerObject(st, rec, OT_BKGNDOBJ, BKGND_RECORD_SIZE);
}

OBJID CDBNEWPAGEOBJECT(CDBSTATUS* st, LAYERCREATEREC* rec) {
  OBJID id = newLayerObject(st, rec, OT_PAGEOBJ, PAGE_RECORD_SIZE);
  // Without a background id the page is made alone. Otherwise the background is told of the new
  // page, and the page is freed again if it refuses.
  if (!id || !rec->idBkgnd) return id;
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  DWORD ok = OBJMSGID(st, rec->hFile, rec->idBkgnd, GOMSG_INSERTPAGE, static_cast<OBJARG>(id), 0);
  setSendMode(saved);
  if (!ok) {
    if (!*st) *st = CDBSTATUS_GONE;
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, rec->hFile, id);
    rec->idPage = 0;
    return 0;
  }
  return id;
}

OBJID CDBNEWBOOKOBJECT(CDBSTATUS* st, HOBJFILE file, WORD width, WORD height) {
  *st = 0;
  // The classes must be in place before INIT is sent, since their procedures answer it.
  installPageListClasses();
  OBJID id = OBJNEWSEG(st, file, OT_BOOKOBJ, BOOK_RECORD_SIZE + 2);
  if (!id) return 0;
  auto fail = [&] {
    CDBSTATUS fs = 0;
    OBJFREESEG(&fs, file, id);
    return OBJID{0};
  };
  WORD saved = sendMode();
  setSendMode(OBJMODE_MESSAGE);
  bool ok = OBJMSGID(st, file, id, GOMSG_INIT, reinterpret_cast<OBJARG>(&file), 0) != 0;
  // Background 0 makes the first page together with a new background, so a new book starts with
  // one of each.
  if (ok) ok = OBJMSGID(st, file, id, GOMSG_INSERTPAGE, 0, 0) != 0;
  setSendMode(saved);
  if (!ok) return fail();
  CDBSTATUS ls = 0;
  auto* book = static_cast<BYTE*>(OBJLOCK(&ls, file, id));
  if (!book) return fail();
  ql::store16(book + BOOK_WIDTH, width);
  ql::store16(book + BOOK_HEIGHT, height);
  book[BOOK_FLAGS2] = static_cast<BYTE>(book[BOOK_FLAGS2] & ~7);  // hotword style 0
  ql::store16(book + BOOK_HOTWORDCOLOUR, 255);
  OBJTOUCH(book);
  OBJUNLOCK(&ls, book);
  OBJSETHDRLONG(st, file, 16, id);
  return *st ? 0 : id;
}

}  // extern "C"
