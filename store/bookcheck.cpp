/*
 * Collects the figures of an open book file and checks that its parts fit together. walkNode
 * descends the segment tree, noting the file extent of the nodes and segments it meets and
 * pointers to the segment entries. checkBook adds the header, free list, huge item tables and
 * items, then sorts the extents by position and looks for overlaps. Reading goes on past a bad
 * piece: the problem is put in words and the status reset. checkBook and listHugeItems call
 * bookInfo first, since it loads the whole chain of huge item tables that they then follow in
 * memory.
 */
#include "store/bookcheck.h"

#include <algorithm>
#include <cstdio>

#include "store/arena.h"
#include "store/objstore_internal.h"

namespace ql::store {
namespace {

// The header long that holds the id of a book's book object.
constexpr WORD kHdrBookObject = 16;

struct Extent {
  DWORD pos, len;
  std::string what;
};

// path gathers the segment id on the way down, lowest hex digit first: a node at depth d puts its
// slot number in digit d, and a leaf puts its own in the top digit. Slots 4, 3, 2 at depths 0 to 2
// and slot 1 in the leaf give 1234 hex.
void walkNode(CDBSTATUS* st, ObjFile& f, Node& n, WORD path, std::vector<Extent>& used,
              std::vector<std::string>& problems, std::vector<SegEntry*>* entries) {
  // An unreadable node ends only its own branch. The status is cleared so that the walk can go on
  // with the siblings.
  if (!loadNode(st, f, n)) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "node at %u (depth %d) cannot be read: status %u", n.blk.bookPos, n.depth, *st);
    problems.emplace_back(msg);
    *st = 0;
    return;
  }
  if (n.blk.bookPos) used.push_back({n.blk.bookPos, n.blk.length, "node"});
  DWORD below = 0;
  for (int i = 0; i < 16; ++i) {
    if (n.isLeaf()) {
      SegEntry& e = n.segs[static_cast<size_t>(i)];
      if (!e.used) continue;
      ++below;
      WORD expect = static_cast<WORD>(path | (i << 12));
      if (e.segId != expect) {
        char msg[80];
        std::snprintf(msg, sizeof msg, "segment %04X sits at the place of %04X", e.segId, expect);
        problems.emplace_back(msg);
      }
      if (e.blk.bookPos) used.push_back({e.blk.bookPos, e.blk.length, "segment"});
      if (entries) entries->push_back(&e);
    } else if (Node* k = n.kids[static_cast<size_t>(i)].get()) {
      walkNode(st, f, *k, static_cast<WORD>(path | (i << (4 * n.depth))), used, problems, entries);
      // The child's stated count is taken, not what was found below it, so a wrong count is
      // reported at the node that holds it and not again at its ancestors.
      below += k->count;
    }
  }
  if (below != n.count) {
    char msg[96];
    std::snprintf(msg, sizeof msg, "node at %u counts %u segments, %u found", n.blk.bookPos, n.count, below);
    problems.emplace_back(msg);
  }
}

bool allEntries(CDBSTATUS* st, ObjFile& f, std::vector<SegEntry*>& entries, std::vector<Extent>& used,
                std::vector<std::string>& problems) {
  if (f.root) walkNode(st, f, *f.root, 0, used, problems, &entries);
  // The tree is walked by the lowest digit of the id first, so id order needs a sort.
  std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->segId < b->segId; });
  return problems.empty();
}

}  // namespace

// The sums are added onto info, so the caller passes a fresh BookInfo. A huge item table that
// cannot be loaded ends the call with info partly filled.
bool bookInfo(CDBSTATUS* st, HOBJFILE file, BookInfo& info) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  info.kind = store().kinds[static_cast<size_t>(f->kindIndex)];
  info.base = f->base;
  info.rootPos = f->root ? f->root->blk.bookPos : 0;
  info.segments = f->root ? f->root->count : 0;
  info.freeEntries = static_cast<DWORD>(f->bookFree.extents.size());
  info.usedEnd = f->fileEnd;
  // The last free extent is left out: it begins where the used part ends. With extents of 20 bytes
  // at 100, 10 at 300 and a last one at 1000, freeInside is 30.
  for (size_t i = 0; i + 1 < f->bookFree.extents.size(); ++i) info.freeInside += f->bookFree.extents[i].len;
  for (HugeTable* t = f->huge.get(); t;) {
    if (!loadHugeTable(st, *f, *t)) return false;
    ++info.hugeTables;
    info.hugeItems += t->inUse;
    // A following table known only by its file position gets an empty record here, and the next
    // round of the loop loads it.
    if (!t->next && t->nextPos) {
      auto n = std::make_unique<HugeTable>();
      n->number = static_cast<WORD>(t->number + 1);
      n->blk.bookPos = t->nextPos;
      n->blk.length = t->nextLen;
      t->next = std::move(n);
    }
    t = t->next.get();
  }
  for (WORD off = 0; off < 239; off += 4) {
    DWORD v = ql::load32(f->hdrLongs.data() + off);
    if (v) info.headerLongs.emplace_back(off, v);
  }
  return true;
}

// Entries already in problems count as failures too, so it is passed in empty.
bool checkBook(CDBSTATUS* st, HOBJFILE file, std::vector<std::string>& problems) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  std::vector<Extent> used;
  used.push_back({f->base, static_cast<DWORD>(OBJHEADER_SIZE), "header"});
  if (f->bookFree.blk.bookPos) used.push_back({f->bookFree.blk.bookPos, f->bookFree.blk.length, "free list"});
  std::vector<SegEntry*> entries;
  allEntries(st, *f, entries, used, problems);
  for (SegEntry* e : entries) {
    WORD h = loadSegment(st, file, *e);
    if (!h) {
      char msg[80];
      std::snprintf(msg, sizeof msg, "segment %04X cannot be loaded: status %u", e->segId, *st);
      problems.emplace_back(msg);
      *st = 0;
    }
  }
  // A book's header names its book object: the start of an object in use.
  if (HIWORD(store().kinds[static_cast<size_t>(f->kindIndex)]) == HIWORD(OBJKIND_BOOK)) {
    const DWORD bookId = ql::load32(f->hdrLongs.data() + kHdrBookObject);
    // The lookup has its own status, which goes into the message and leaves the caller's alone. An
    // id of 0 is accepted.
    CDBSTATUS os = 0;
    if (bookId && !objectStartsAt(&os, file, bookId)) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "the book object %08X is not the start of an object (status %u)", bookId, os);
      problems.emplace_back(msg);
    }
  }
  BookInfo info;
  if (!bookInfo(st, file, info)) {
    char msg[64];
    std::snprintf(msg, sizeof msg, "huge item tables cannot be read: status %u", *st);
    problems.emplace_back(msg);
    *st = 0;
  } else {
    for (HugeTable* t = f->huge.get(); t && t->loaded; t = t->next.get()) {
      if (t->blk.bookPos) used.push_back({t->blk.bookPos, t->blk.length, "huge item table"});
      for (const auto& e : t->entries)
        if (e.size && !(e.size & 0x80000000u)) used.push_back({e.bookPos, e.size, "huge item"});
    }
  }
  // Pieces and free extents must not overlap, and all lie below the end of the used part.
  std::vector<Extent> all = used;
  // With no free extents the end is 0, and any piece that has a length is then reported as past
  // it.
  const DWORD end = f->bookFree.extents.empty() ? 0 : f->bookFree.extents.back().pos;
  for (size_t i = 0; i + 1 < f->bookFree.extents.size(); ++i)
    all.push_back({f->bookFree.extents[i].pos, f->bookFree.extents[i].len, "free extent"});
  std::sort(all.begin(), all.end(), [](const Extent& a, const Extent& b) { return a.pos < b.pos; });
  for (size_t i = 0; i < all.size(); ++i) {
    // The sum is made in 64 bits, as position FFFFFFF0 plus 20 hex would wrap to 10 hex and pass.
    if (static_cast<uint64_t>(all[i].pos) + all[i].len > end) {
      char msg[120];
      std::snprintf(msg, sizeof msg, "%s at %u (%u bytes) lies past the end of the used part (%u)", all[i].what.c_str(),
                    all[i].pos, all[i].len, end);
      problems.emplace_back(msg);
    }
    // Comparing neighbours is enough to find that an overlap exists, as an extent reaching a later
    // one also reaches the next in order; not every pair is named. 50 bytes at 100 overlap a piece
    // at 140, while 40 bytes there only touch it.
    if (i > 0 && static_cast<uint64_t>(all[i - 1].pos) + all[i - 1].len > all[i].pos) {
      char msg[160];
      std::snprintf(msg, sizeof msg, "%s at %u overlaps %s at %u", all[i].what.c_str(), all[i].pos,
                    all[i - 1].what.c_str(), all[i - 1].pos);
      problems.emplace_back(msg);
    }
  }
  if (!problems.empty() && !*st) *st = CDBSTATUS_DAMAGED;
  return problems.empty();
}

// Stops at the first segment that cannot be loaded; those listed before it stay in out.
bool listSegments(CDBSTATUS* st, HOBJFILE file, std::vector<SegmentInfo>& out) {
  *st = 0;
  ObjFile* f = fileOf(file);
  if (!f) {
    *st = CDBSTATUS_BAD_HANDLE;
    return false;
  }
  std::vector<Extent> used;
  std::vector<std::string> problems;
  std::vector<SegEntry*> entries;
  if (!allEntries(st, *f, entries, used, problems)) {
    if (!*st) *st = CDBSTATUS_DAMAGED;
    return false;
  }
  for (SegEntry* e : entries) {
    WORD h = loadSegment(st, file, *e);
    LoadedSeg* s = segOf(h);
    if (!s) return false;
    SegmentInfo info;
    info.segId = e->segId;
    info.type = e->type;
    info.length = e->blk.length;
    const uint8_t* m = s->base;
    for (WORD blk = arena::kFirstBlock; blk < arena::end(m);) {
      WORD w = ql::load16(m + blk) & 0xFFFE;
      WORD next = w ? w : arena::end(m);
      // The size counts the type word but not the block word: a block at 16 whose next is at 32
      // gives offset 20 and size 14.
      if (arena::inUse(m, blk))
        info.objects.push_back({static_cast<WORD>(blk + 4), ql::load16(m + blk + 2), static_cast<WORD>(next - blk - 2)});
      blk = next;
    }
    out.push_back(std::move(info));
  }
  return true;
}

bool listHugeItems(CDBSTATUS* st, HOBJFILE file, std::vector<WORD>& items) {
  BookInfo info;
  if (!bookInfo(st, file, info)) return false;
  ObjFile* f = fileOf(file);
  // A handle has the table number in the top four bits and the entry's index plus one below, so
  // the first entry of table 2 is 2001 hex.
  for (HugeTable* t = f->huge.get(); t && t->loaded; t = t->next.get())
    for (size_t i = 0; i < t->entries.size(); ++i)
      if (t->entries[i].size) items.push_back(static_cast<WORD>((t->number << 12) | (i + 1)));
  return true;
}

}  // namespace ql::store
