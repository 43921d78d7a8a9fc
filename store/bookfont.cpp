// The book's font table: entries of font descriptions with use counts.
#include "store/bookfont.h"

#include <cstring>
#include <vector>

#include "platform/kernel.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/objstore_internal.h"
#include "store/res_internal.h"

namespace ql::store {
namespace {

// Offsets inside an entry: the 37 description bytes come first, then the use count at 37 and the
// font handle at 41, which gives the 43 bytes of BOOKFONT_ENTRY.
constexpr WORD E_USES = FONTDESC_SIZE, E_FONT = FONTDESC_SIZE + 4;
constexpr BYTE kPositionBits = 0x60;  // bits 5 and 6 of the style byte

// A face that fills its 32 bytes has no terminator, so both go into zeroed 33-byte buffers before
// lstrcmpi reads them.
bool defaultEqual(const BYTE* a, const BYTE* b) {
  char fa[33] = {}, fb[33] = {};
  std::memcpy(fa, a, 32);
  std::memcpy(fb, b, 32);
  return lstrcmpi(fa, fb) == 0 && std::memcmp(a + 32, b + 32, FONTDESC_SIZE - 32) == 0;
}

// The stand-in font cache.
struct StandIn {
  BYTE desc[FONTDESC_SIZE];
  DWORD owner;
  // Zero marks the slot free for another description; slots are not erased, so a handle keeps its
  // place.
  DWORD locks;
};
std::vector<StandIn>& standIns() {
  static std::vector<StandIn> v;
  return v;
}
// Handles are the slot index plus one, which leaves 0 to mean failure. A locked slot with the same
// owner and description gains a lock; otherwise the first unlocked slot is taken over. With slots
// 0 and 1 locked and slot 2 free, a new description gets handle 3.
WORD standInFind(const BYTE* desc, DWORD owner) {
  auto& v = standIns();
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i].locks && v[i].owner == owner && defaultEqual(v[i].desc, desc)) {
      ++v[i].locks;
      return static_cast<WORD>(i + 1);
    }
  size_t i = 0;
  while (i < v.size() && v[i].locks) ++i;
  if (i == v.size()) {
    // Keeps the largest handle at 0xFFFE, so index plus one fits a WORD and cannot wrap to 0.
    if (v.size() >= 0xFFFE) return 0;
    v.emplace_back();
  }
  std::memcpy(v[i].desc, desc, FONTDESC_SIZE);
  v[i].owner = owner;
  v[i].locks = 1;
  return static_cast<WORD>(i + 1);
}
void standInUnlock(WORD font) {
  auto& v = standIns();
  if (font && font <= v.size() && v[font - 1].locks) --v[font - 1].locks;
}

FontServices g_fonts{};

// findOrAddFont and unlockFont are tested separately, so a services table must set both or
// neither: a handle has to go back to the side that gave it out.
WORD findOrAdd(const BYTE* desc, DWORD owner) {
  return g_fonts.findOrAddFont ? g_fonts.findOrAddFont(desc, owner) : standInFind(desc, owner);
}
void unlockFont(WORD font) {
  if (!font) return;
  if (g_fonts.unlockFont)
    g_fonts.unlockFont(font);
  else
    standInUnlock(font);
}
bool equal(const BYTE* a, const BYTE* b) { return g_fonts.equalDesc ? g_fonts.equalDesc(a, b) : defaultEqual(a, b); }

uint8_t* bookNow() { return static_cast<uint8_t*>(context().lpBook); }

uint8_t* baseOf(const void* p) {
  LoadedSeg* s = segAt(p);
  return s ? s->base : nullptr;
}

// The table of a book (its record pointer), checked; null while it has none.
struct Table {
  // rec stays null and count 0 when a check fails, so a loop over count does nothing. cap and
  // count are copies: after a change to the record, build a new Table.
  uint8_t* book = nullptr;
  uint8_t* rec = nullptr;
  WORD cap = 0, count = 0;
  explicit Table(uint8_t* b) : book(b) {
    if (!b) return;
    WORD h = ql::load16(b + BOOK_FONTTABLE_AT);
    uint8_t* t = h ? res::nearRecord(b, h, 4) : nullptr;
    if (!t) return;
    // The record is a capacity word, a count word, then one handle word per slot. The 4 header
    // bytes are checked first because the full length depends on the capacity in them: capacity 3
    // needs 4 + 3 * 2 = 10 bytes.
    WORD c = ql::load16(t), n = ql::load16(t + 2);
    if (n > c || !res::nearRecord(b, h, 4 + DWORD(c) * 2)) return;
    rec = t;
    cap = c;
    count = n;
  }
  WORD handle(WORD i) const { return ql::load16(rec + 4 + i * 2); }
  uint8_t* entry(WORD i) const { return res::nearRecord(book, handle(i), BOOKFONT_ENTRY); }
};

uint8_t* entryAt(WORD h) {
  uint8_t* b = bookNow();
  return b && h ? res::nearRecord(b, h, BOOKFONT_ENTRY) : nullptr;
}

DWORD ownerOf(const uint8_t* book) {
  CDBSTATUS st = 0;
  return CDBFINDBOOKBYFILE(OBJGETFILE(&st, book));
}

void addUses(uint8_t* e, DWORD n) {
  DWORD c = ql::load32(e + E_USES);
  // Tested before adding, because a wrapped count would let an entry be freed while objects still
  // refer to it.
  if (c > 0xFFFFFFFFu - n) CDBFATALHERE();
  ql::store32(e + E_USES, c + n);
  OBJTOUCH(e);
}

// Removes the entry at index i: its font given back, its object freed, the gap closed.
void removeAt(Table& t, WORD i) {
  // The handle is read before the memmove overwrites its slot, and the object is freed last, once
  // the table no longer names it. With count 4 and i 1, two handles (4 bytes) move down one slot.
  // t.count keeps the old value.
  WORD h = t.handle(i);
  if (uint8_t* e = t.entry(i)) unlockFont(ql::load16(e + E_FONT));
  std::memmove(t.rec + 4 + i * 2, t.rec + 4 + (i + 1) * 2, size_t(t.count - i - 1) * 2);
  ql::store16(t.rec + 2, static_cast<WORD>(t.count - 1));
  OBJTOUCH(t.rec);
  CDBSTATUS ignore = 0;
  OBJFREENEAR(&ignore, t.book, h);
}

int indexOf(const Table& t, WORD h) {
  for (WORD i = 0; t.rec && i < t.count; ++i)
    if (t.handle(i) == h) return i;
  return -1;
}

}  // namespace

FontServices setFontServices(const FontServices& services) {
  FontServices old = g_fonts;
  g_fonts = services;
  return old;
}

DWORD standInFontLocks() {
  DWORD n = 0;
  for (const StandIn& s : standIns()) n += s.locks;
  return n;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

// Returns the entry's near handle, not its index, and adds no use; 0 means no match, no table or a
// null description.
WORD CDBFINDBOOKFONT(const BYTE* desc) {
  Table t(bookNow());
  for (WORD i = 0; desc && i < t.count; ++i)
    if (uint8_t* e = t.entry(i); e && equal(e, desc)) return t.handle(i);
  return 0;
}

WORD CDBADDBOOKFONT(CDBSTATUS* st, const BYTE* desc) {
  *st = 0;
  uint8_t* book = bookNow();
  if (!book || !desc) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  if (!ql::load16(book + BOOK_FONTTABLE_AT)) {
    uint8_t* t = res::newNear(st, book, 4 + 2, 0);
    if (!t) return 0;
    ql::store16(t, 1);
    ql::store16(t + 2, 0);
    ql::store16(book + BOOK_FONTTABLE_AT, static_cast<WORD>(t - baseOf(book)));
    OBJTOUCH(book);
  }
  WORD found = CDBFINDBOOKFONT(desc);
  if (!found) {
    Table t(book);
    if (!t.rec) {
      *st = CDBSTATUS_DAMAGED;
      return 0;
    }
    // A full table grows by one slot: with count 1 the request is for 4 + 2 * 2 + 2 = 10 bytes in
    // the low word, with the old handle in the high word. The capacity is raised only after the
    // larger record is in place.
    if (t.count == t.cap) {
      WORD h = ql::load16(book + BOOK_FONTTABLE_AT);
      WORD to = OBJREALLOCNEAR(st, book, MAKELONG(static_cast<WORD>(4 + 2 * (t.count + 1) + 2), h));
      if (!to) return 0;
      ql::store16(book + BOOK_FONTTABLE_AT, to);
      t = Table(book);
      ql::store16(t.rec, static_cast<WORD>(t.count + 1));
      t = Table(book);
    }
    uint8_t* e = res::newNear(st, book, BOOKFONT_ENTRY, 0);
    if (!e) return 0;
    t = Table(book);  // the table does not move, but read it again all the same
    WORD eh = static_cast<WORD>(e - baseOf(book));
    ql::store16(t.rec + 4 + t.count * 2, eh);
    ql::store16(t.rec + 2, static_cast<WORD>(t.count + 1));
    // Cleared before the font is asked for: if that fails, removeAt finds font handle 0 and has
    // nothing to give back.
    std::memset(e, 0, BOOKFONT_ENTRY);
    WORD font = findOrAdd(desc, ownerOf(book));
    if (!font) {
      // t still holds the count from before the insertion, so a fresh Table is needed to reach the
      // new entry in the last slot.
      Table now(book);
      removeAt(now, static_cast<WORD>(now.count - 1));
      *st = CDBSTATUS_CANNOT_MAKE_FONT;
      return 0;
    }
    e = entryAt(eh);
    std::memcpy(e, desc, FONTDESC_SIZE);
    ql::store16(e + E_FONT, font);
    OBJTOUCH(e);
    found = eh;
  }
  // Both paths end here, so a new entry goes from 0 to 1 and a found one gains a use.
  addUses(entryAt(found), 1);
  return found;
}

DWORD CDBADDREFBOOKFONT(WORD entry) {
  uint8_t* e = entryAt(entry);
  if (!e) return 0;
  addUses(e, 1);
  return ql::load32(e + E_USES);
}

// The last use removes the entry and gives its font back, so the handle is dead afterwards.
// Releasing an entry whose count is already 0 is fatal.
void CDBRELEASEBOOKFONT(WORD entry) {
  uint8_t* e = entryAt(entry);
  if (!e) return;
  DWORD c = ql::load32(e + E_USES);
  if (c == 0) CDBFATALHERE();
  ql::store32(e + E_USES, c - 1);
  OBJTOUCH(e);
  if (c - 1) return;
  Table t(bookNow());
  int i = indexOf(t, entry);
  if (i >= 0) removeAt(t, static_cast<WORD>(i));
}

void CDBCOPYBOOKFONT(WORD entry, BYTE* buffer) {
  if (const uint8_t* e = entryAt(entry); e && buffer) std::memcpy(buffer, e, FONTDESC_SIZE);
}

WORD CDBBOOKFONTHANDLE(WORD entry) {
  const uint8_t* e = entryAt(entry);
  return e ? ql::load16(e + E_FONT) : 0;
}

WORD CDBBOOKFONTCOUNT(const void* table) { return table ? ql::load16(static_cast<const uint8_t*>(table) + 2) : 0; }

BOOL CDBLOCKBOOKFONTS(CDBSTATUS* st, WORD bookEntry, void* bookObject) {
  *st = 0;
  auto* book = static_cast<uint8_t*>(bookObject);
  // Works on the book passed in, not the current one, because loadBook calls this before the book
  // is made current.
  Table t(book);
  CDBBOOKENTRY* be = bookEntryOf(bookEntry);
  const bool version2 = be && be->dwKind == 0x02000002;
  bool styleBits = false;
  // ownerOf would answer 0 for a new book here: newBookEntry puts the entry in the list only after
  // loading it.
  DWORD owner = bookEntry;
  for (WORD i = 0; i < t.count; ++i) {
    uint8_t* e = t.entry(i);
    WORD font = 0;
    if (e) {
      // The style byte is the last of the description. Its position bits go before the font is
      // looked up, so 0x61 is looked up as 0x01.
      if (version2 && (e[FONTDESC_SIZE - 1] & kPositionBits)) {
        styleBits = true;
        e[FONTDESC_SIZE - 1] &= static_cast<BYTE>(~kPositionBits);
        OBJTOUCH(e);
      }
      font = findOrAdd(e, owner);
    }
    if (!font) {
      // All or nothing: the fonts taken for the entries before i are given back and their handles
      // zeroed.
      for (WORD j = i; j-- > 0;)
        if (uint8_t* back = t.entry(j)) {
          unlockFont(ql::load16(back + E_FONT));
          ql::store16(back + E_FONT, 0);
        }
      *st = CDBSTATUS_CANNOT_MAKE_FONT;
      return FALSE;
    }
    ql::store16(e + E_FONT, font);
  }
  // A version-2 book whose descriptions carried the old position bits is
  // written as version 3 from now on (any description counts, not only the last).
  if (version2 && styleBits) {
    CDBSTATUS ls = 0;
    if (ObjFile* f = fileOf(OBJGETFILE(&ls, book))) {
      int k = kindIndex(0x02000003);
      if (k >= 0) f->kindIndex = k;
      f->flags |= kFileChanged;
    }
    be->dwKind = 0x02000003;
  }
  return TRUE;
}

void CDBUNLOCKBOOKFONTS(void* bookObject) {
  Table t(static_cast<uint8_t*>(bookObject));
  for (WORD i = 0; i < t.count; ++i)
    if (uint8_t* e = t.entry(i)) {
      unlockFont(ql::load16(e + E_FONT));
      // Zeroed so that a second call does not give the same font back twice.
      ql::store16(e + E_FONT, 0);
    }
}

BOOL CDBMERGEBOOKFONTS(CDBSTATUS* st, const void* sourceSegment, const void* sourceTable, WORD* map) {
  *st = 0;
  (void)sourceSegment;
  const auto* src = static_cast<const uint8_t*>(sourceTable);
  uint8_t* srcBase = src ? baseOf(src) : nullptr;
  if (!src || !srcBase || !map) return TRUE;
  WORD srcTableHandle = static_cast<WORD>(src - srcBase);
  WORD cap = ql::load16(src), count = ql::load16(src + 2);
  if (count > cap || !res::nearRecord(src, srcTableHandle, 4 + DWORD(cap) * 2)) {
    *st = CDBSTATUS_DAMAGED;
    return FALSE;
  }
  struct Done {
    WORD dest;
    DWORD uses;
  };
  std::vector<Done> done;
  for (WORD i = 0; i < count; ++i) {
    WORD sh = ql::load16(src + 4 + i * 2);
    const uint8_t* se = res::nearRecord(src, sh, BOOKFONT_ENTRY);
    DWORD uses = se ? ql::load32(se + E_USES) : 0;
    map[i * 2] = sh;
    WORD dest = se ? CDBFINDBOOKFONT(se) : 0;
    bool ok = se != nullptr;
    if (dest) {
      addUses(entryAt(dest), uses);
    } else if (ok) {
      dest = CDBADDBOOKFONT(st, se);
      ok = dest != 0;
      // CDBADDBOOKFONT has counted one use already: a source count of 5 arrives as 1 + 4.
      if (ok && uses > 1) addUses(entryAt(dest), uses - 1);
    }
    if (!ok) {
      if (!*st) *st = CDBSTATUS_DAMAGED;
      CDBSTATUS keep = *st;
      for (size_t j = done.size(); j-- > 0;) {
        uint8_t* e = entryAt(done[j].dest);
        if (!e) CDBFATALHERE();
        DWORD c = ql::load32(e + E_USES);
        // Takes back what the earlier rounds added: a count of 5 with 3 recorded leaves 2.
        DWORD left = c > done[j].uses ? c - done[j].uses : 0;
        if (left) {
          ql::store32(e + E_USES, left);
          OBJTOUCH(e);
        } else {
          // Nothing would be left, so the count is set to 1 and released, which lets
          // CDBRELEASEBOOKFONT remove the entry and give back its font.
          ql::store32(e + E_USES, 1);
          CDBRELEASEBOOKFONT(done[j].dest);
        }
      }
      *st = keep;
      return FALSE;
    }
    map[i * 2 + 1] = dest;
    done.push_back(Done{dest, uses ? uses : 1});
  }
  return TRUE;
}

}  // extern "C"
