// Huge data items: runs of bytes of any 31-bit size outside the segments,
// named by a 16-bit item handle (table << 12 | index + 1).
#include <algorithm>
#include <cstring>

#include "store/objstore_internal.h"

namespace ql::store {

constexpr DWORD kInWork = 0x80000000u;

std::vector<uint8_t> serializeHugeTable(const HugeTable& t) {
  std::vector<uint8_t> out(t.storedLength(), 0);
  ql::store16(out.data(), t.number);
  const HugeTable* n = t.next.get();
  ql::store32(out.data() + 2, n ? n->blk.bookPos : 0);
  ql::store16(out.data() + 6, static_cast<uint16_t>(n ? n->blk.length : 0));
  ql::store16(out.data() + 8, static_cast<uint16_t>(t.entries.size()));
  ql::store16(out.data() + 10, t.inUse);
  for (size_t i = 0; i < t.entries.size(); ++i) {
    uint8_t* e = out.data() + 12 + 12 * i;
    ql::store32(e, t.entries[i].size & ~kInWork);
    ql::store32(e + 4, 0);
    ql::store32(e + 8, t.entries[i].size ? t.entries[i].bookPos : 0);
  }
  return out;
}

bool parseHugeTable(HugeTable& t, const uint8_t* data, size_t size) {
  if (size < 14) return false;
  WORD cap = ql::load16(data + 8), used = ql::load16(data + 10);
  if (size != 14u + 12u * cap || cap > kHugeMaxEntries || used > cap || ql::load16(data) != t.number) return false;
  t.nextPos = ql::load32(data + 2);
  t.nextLen = ql::load16(data + 6);
  t.entries.assign(cap, HugeEntry{});
  WORD counted = 0;
  for (size_t i = 0; i < cap; ++i) {
    const uint8_t* e = data + 12 + 12 * i;
    // Saved books hold no bytes in a work file.
    t.entries[i].size = ql::load32(e) & ~kInWork;
    t.entries[i].workPos = 0;
    t.entries[i].bookPos = ql::load32(e + 8);
    if (t.entries[i].size) {
      ++counted;
      if (!t.entries[i].bookPos) return false;
    }
  }
  if (counted != used) return false;
  t.inUse = used;
  t.loaded = true;
  return true;
}

bool loadHugeTable(CDBSTATUS* st, ObjFile& f, HugeTable& t) {
  if (t.loaded) return true;
  std::vector<uint8_t> raw(t.blk.length);
  if (!readBlock(st, f, t.blk, raw.data())) return false;
  if (!parseHugeTable(t, raw.data(), raw.size())) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  return true;
}

namespace {

HugeTable* tableAt(CDBSTATUS* st, ObjFile& f, WORD number) {
  HugeTable* t = f.huge.get();
  for (WORD k = 0; t; ++k) {
    if (!loadHugeTable(st, f, *t)) return nullptr;
    if (k == number) return t;
    if (!t->next && t->nextPos) {
      auto n = std::make_unique<HugeTable>();
      n->number = static_cast<WORD>(k + 1);
      n->blk.bookPos = t->nextPos;
      n->blk.length = t->nextLen;
      t->next = std::move(n);
    }
    t = t->next.get();
  }
  return nullptr;
}

HugeEntry* entryOf(CDBSTATUS* st, ObjFile& f, WORD item, HugeTable** table = nullptr) {
  WORD idx = item & 0xFFF;
  HugeTable* t = item ? tableAt(st, f, item >> 12) : nullptr;
  if (!t || idx == 0 || idx > t->entries.size()) return nullptr;
  if (table) *table = t;
  return &t->entries[idx - 1];
}

bool growTable(CDBSTATUS* st, ObjFile& f, HugeTable& t, size_t newCap) {
  if (!reserveBook(st, f, t.blk, static_cast<DWORD>(14 + 12 * newCap))) return false;
  if (t.blk.workPos) {
    f.workFree.release(t.blk.workPos, t.blk.length);
    t.blk.workPos = 0;
  }
  t.entries.resize(newCap);
  t.blk.length = static_cast<DWORD>(14 + 12 * newCap);
  t.blk.changed = true;
  return true;
}

}  // namespace

// A table for a new file (or a book without one): capacity 8, with book space.
bool makeFirstHugeTable(CDBSTATUS* st, ObjFile& f) {
  auto t = std::make_unique<HugeTable>();
  t->loaded = true;
  if (!growTable(st, f, *t, 8)) return false;
  f.huge = std::move(t);
  return true;
}

// Writes every item held in the work file to its book position in `target`,
// then every changed table.
bool saveHugeItems(CDBSTATUS* st, ObjFile& f, NETFILEREQ& target) {
  for (HugeTable* t = f.huge.get(); t; t = t->next.get()) {
    if (!t->loaded) continue;  // never loaded: nothing of it changed
    for (auto& e : t->entries) {
      if (!(e.size & kInWork)) continue;
      if (!HUGECOPYBYTES(st, &target, e.bookPos, &f.work, e.workPos, e.size & ~kInWork)) return false;
      e.size &= ~kInWork;
    }
  }
  for (HugeTable* t = f.huge.get(); t; t = t->next.get()) {
    if (!t->loaded || (!t->blk.changed && !t->blk.workPos)) continue;
    auto raw = serializeHugeTable(*t);
    if (!NETFILEWRITEHUGE(st, &target, t->blk.bookPos, raw.data(), static_cast<DWORD>(raw.size()))) return false;
    t->blk.changed = false;
  }
  return true;
}

// Save under another path: every item and then its table go to consecutive
// positions of the target from `pos`; the open file's own records stay as
// they are. Returns the position after the last byte written, or 0.
DWORD copyHugeItems(CDBSTATUS* st, ObjFile& f, NETFILEREQ& target, DWORD pos, DWORD* firstPos, WORD* firstLen) {
  *firstPos = 0;
  *firstLen = 0;
  std::vector<HugeTable*> chain;
  for (WORD k = 0; k < kHugeMaxTables; ++k) {
    HugeTable* t = tableAt(st, f, k);
    if (!t) break;
    chain.push_back(t);
  }
  if (*st) return 0;
  // Items first, table by table, each table right after its items.
  std::vector<std::pair<DWORD, DWORD>> tablePlace;  // (position, length) in the target
  std::vector<std::vector<uint8_t>> images;
  for (HugeTable* t : chain) {
    HugeTable copy;
    copy.number = t->number;
    copy.entries = t->entries;
    copy.inUse = t->inUse;
    for (auto& e : copy.entries) {
      DWORD size = e.size & ~kInWork;
      if (!size) continue;
      NETFILEREQ* from = (e.size & kInWork) ? &f.work : &f.book;
      DWORD at = (e.size & kInWork) ? e.workPos : e.bookPos;
      if (!HUGECOPYBYTES(st, &target, pos, from, at, size)) return 0;
      e.size = size;
      e.bookPos = pos;
      e.workPos = 0;
      pos += size;
    }
    images.push_back(serializeHugeTable(copy));
    tablePlace.emplace_back(pos, static_cast<DWORD>(images.back().size()));
    pos += static_cast<DWORD>(images.back().size());
  }
  for (size_t i = 0; i < images.size(); ++i) {
    if (i + 1 < images.size()) {
      ql::store32(images[i].data() + 2, tablePlace[i + 1].first);
      ql::store16(images[i].data() + 6, static_cast<uint16_t>(tablePlace[i + 1].second));
    }
    if (!NETFILEWRITEHUGE(st, &target, tablePlace[i].first, images[i].data(), static_cast<DWORD>(images[i].size())))
      return 0;
  }
  if (!tablePlace.empty()) {
    *firstPos = tablePlace[0].first;
    *firstLen = static_cast<WORD>(tablePlace[0].second);
  }
  return pos;
}

// After the work file starts afresh, nothing of the store lives in it.
void forgetWorkPositions(ObjFile& f) {
  for (HugeTable* t = f.huge.get(); t; t = t->next.get()) {
    t->blk.workPos = 0;
    for (auto& e : t->entries) e.workPos = 0;
  }
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

WORD HUGENEWDATA(CDBSTATUS* st, HOBJFILE file, DWORD size) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f || !f->huge) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  if (size == 0 || (size & kInWork)) {
    *st = CDBSTATUS_BOOK_FULL;
    return 0;
  }
  HugeTable* t = f->huge.get();
  size_t idx = 0;
  for (;;) {
    if (!loadHugeTable(st, *f, *t)) return 0;
    auto free = std::find_if(t->entries.begin(), t->entries.end(), [](const HugeEntry& e) { return e.size == 0; });
    if (free != t->entries.end()) {
      idx = static_cast<size_t>(free - t->entries.begin());
      break;
    }
    if (t->entries.size() < kHugeMaxEntries) {
      idx = t->entries.size();
      if (!growTable(st, *f, *t, std::min<size_t>(t->entries.size() + 8, kHugeMaxEntries))) return 0;
      break;
    }
    if (t->number == kHugeMaxTables - 1) {
      *st = CDBSTATUS_HUGE_FULL;
      return 0;
    }
    HugeTable* n = tableAt(st, *f, static_cast<WORD>(t->number + 1));
    if (!n) {
      if (*st) return 0;
      auto made = std::make_unique<HugeTable>();
      made->number = static_cast<WORD>(t->number + 1);
      made->loaded = true;
      if (!growTable(st, *f, *made, 8)) return 0;
      t->next = std::move(made);
      t->blk.changed = true;
      n = t->next.get();
    }
    t = n;
  }
  DWORD workPos = f->workFree.allocate(size);
  if (!workPos) {
    *st = CDBSTATUS_BOOK_FULL;
    return 0;
  }
  DWORD bookPos = f->bookFree.allocate(size);
  if (!bookPos) {
    f->workFree.release(workPos, size);
    *st = CDBSTATUS_BOOK_FULL;
    return 0;
  }
  t->entries[idx] = HugeEntry{size | kInWork, workPos, bookPos};
  t->inUse++;
  t->blk.changed = true;
  f->flags |= kFileChanged;
  return static_cast<WORD>((t->number << 12) | (idx + 1));
}

DWORD HUGEPUTDATA(CDBSTATUS* st, HOBJFILE file, WORD item, const void* src, DWORD count) {
  *st = 0;
  ObjFile* f = fileOf(file);
  HugeTable* t = nullptr;
  HugeEntry* e = f ? entryOf(st, *f, item, &t) : nullptr;
  if (!e || !e->size) {
    if (!*st) *st = CDBSTATUS_NO_SUCH_PAGE;
    return 0;
  }
  DWORD size = e->size & ~kInWork;
  DWORD n = std::min(count, size);
  if (!e->workPos) {  // the work file started afresh since: take new space there
    e->workPos = f->workFree.allocate(size);
    if (!e->workPos) {
      *st = CDBSTATUS_BOOK_FULL;
      return 0;
    }
    // Bytes not written now must keep what the book holds.
    if (n < size && !HUGECOPYBYTES(st, &f->work, e->workPos, &f->book, e->bookPos, size)) return 0;
  }
  if (n && !NETFILEWRITEHUGE(st, &f->work, e->workPos, src, n)) return 0;
  e->size = size | kInWork;
  t->blk.changed = true;
  f->flags |= kFileChanged;
  return n;
}

DWORD HUGEGETDATA(CDBSTATUS* st, HOBJFILE file, void* dst, WORD item, DWORD count) {
  *st = 0;
  ObjFile* f = fileOf(file);
  HugeEntry* e = f ? entryOf(st, *f, item) : nullptr;
  if (!e || !e->size) {
    if (!*st) *st = CDBSTATUS_NO_SUCH_PAGE;
    return 0;
  }
  DWORD size = e->size & ~kInWork;
  if (!dst) return size;
  DWORD n = std::min(count, size);
  bool ok = (e->size & kInWork) ? NETFILEREADHUGE(st, &f->work, e->workPos, dst, n)
                                : NETFILEREADHUGE(st, &f->book, e->bookPos, dst, n);
  return ok ? n : 0;
}

BOOL HUGEFREEDATA(CDBSTATUS* st, HOBJFILE file, WORD item) {
  *st = 0;
  ObjFile* f = fileOf(file);
  HugeTable* t = nullptr;
  HugeEntry* e = f ? entryOf(st, *f, item, &t) : nullptr;
  if (!e || !e->size) {
    if (!*st) *st = CDBSTATUS_NO_SUCH_PAGE;
    return FALSE;
  }
  DWORD size = e->size & ~kInWork;
  if (e->workPos) f->workFree.release(e->workPos, size);
  if (e->bookPos) f->bookFree.release(e->bookPos, size);
  *e = HugeEntry{};
  t->inUse--;
  t->blk.changed = true;
  f->flags |= kFileChanged;
  return TRUE;
}

BOOL HUGESAVEITEMS(CDBSTATUS* st, HOBJFILE file) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return FALSE;
  }
  return saveHugeItems(st, *f, f->book);
}

DWORD HUGECOPYITEMS(CDBSTATUS* st, HOBJFILE file, NETFILEREQ* target, DWORD pos) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f || !target) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  DWORD firstPos = 0;
  WORD firstLen = 0;
  DWORD end = copyHugeItems(st, *f, *target, pos, &firstPos, &firstLen);
  return end ? end - pos : 0;
}

BOOL HUGECOPYBYTES(CDBSTATUS* st, NETFILEREQ* target, DWORD targetPos, NETFILEREQ* source, DWORD sourcePos,
                   DWORD count) {
  *st = 0;
  if (!target || !source) {
    *st = CDBSTATUS_IO_ERROR;
    return FALSE;
  }
  if (!count) return TRUE;
  // One buffer of the whole count, halved until it can be had.
  DWORD chunk = count;
  HGLOBAL h = 0;
  while (!(h = GlobalAlloc(GMEM_MOVEABLE, chunk))) {
    chunk /= 2;
    if (chunk < 4192) {
      *st = CDBSTATUS_NO_MEMORY;
      return FALSE;
    }
  }
  auto* buf = static_cast<uint8_t*>(GlobalLock(h));
  DWORD done = 0;
  BOOL ok = TRUE;
  while (ok && done < count) {
    DWORD n = std::min(chunk, count - done);
    ok = NETFILEREADHUGE(st, source, sourcePos + done, buf, n) &&
         NETFILEWRITEHUGE(st, target, targetPos + done, buf, n);
    done += n;
  }
  GlobalUnlock(h);
  GlobalFree(h);
  return ok;
}

}  // extern "C"
