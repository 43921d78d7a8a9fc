// The segment tree of an object file, and the reading and writing of blocks.
#include <cstring>

#include "store/objstore_internal.h"

namespace ql::store {

// Maps 16-bit segment ids to stored blocks through a tree of four levels with 16 slots each, and
// moves those blocks between memory and two files. A block may have a place in the book file and
// another in the work file, and a read takes the work copy first. Nodes are read when a walk first
// needs them: findEntry and newSegId call loadNode on the way down, and serializeNode gives the
// matching bytes back. newSegId and countDown keep the counts and full flags right along the whole
// path of an id. The file table and the list of kinds sit in one store shared by the process.
Store& store() {
  static Store s;
  return s;
}

// Handles count from 1, so handle 3 is files[2] and 0 is no file. A slot may be empty, and both
// magic words must match before the file is used. A successful lookup also makes h the store's
// current file, so this is more than a query.
ObjFile* fileOf(HOBJFILE h) {
  Store& s = store();
  if (h == 0 || h > s.files.size()) return nullptr;
  ObjFile* f = s.files[h - 1].get();
  if (!f || f->magic1 != kMagic1 || f->magic2 != kMagic2) return nullptr;
  s.current = h;
  return f;
}

// An unknown kind is appended and gets the next index. Indexes stay stable because kinds are only
// added here; -1 means that 100 kinds are already listed.
int kindIndex(DWORD kind) {
  Store& s = store();
  for (size_t i = 0; i < s.kinds.size(); ++i)
    if (s.kinds[i] == kind) return static_cast<int>(i);
  if (s.kinds.size() >= 100) return -1;
  s.kinds.push_back(kind);
  return static_cast<int>(s.kinds.size() - 1);
}

bool readBook(CDBSTATUS* st, ObjFile& f, DWORD pos, void* buf, DWORD n) {
  return NETFILEREADHUGE(st, &f.book, pos, buf, n) != 0;
}

bool readBlock(CDBSTATUS* st, ObjFile& f, const Block& b, void* buf) {
  // The work copy wins because writeWork writes only there, which leaves the book copy behind it.
  // buf must hold b.length bytes.
  if (b.workPos) return NETFILEREADHUGE(st, &f.work, b.workPos, buf, b.length) != 0;
  if (!b.bookPos || !f.bookOpen) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  return readBook(st, f, b.bookPos, buf, b.length);
}

bool writeWork(CDBSTATUS* st, ObjFile& f, Block& b, const void* data) {
  // The first write takes work space for b.length bytes and later writes reuse it. The length must
  // therefore be set before the first write, and must not change while the block keeps that space.
  if (!b.workPos) {
    DWORD at = f.workFree.allocate(b.length);
    if (!at) {
      *st = CDBSTATUS_BOOK_FULL;
      return false;
    }
    b.workPos = at;
  }
  return NETFILEWRITEHUGE(st, &f.work, b.workPos, data, b.length) != 0;
}

bool reserveBook(CDBSTATUS* st, ObjFile& f, Block& b, DWORD newLength) {
  // The old range is given back first, under the old b.length, so the new one may overlap it. The
  // caller sets b.length to newLength afterwards. On failure the block has no book place left.
  if (b.bookPos) f.bookFree.release(b.bookPos, b.length);
  DWORD at = f.bookFree.allocate(newLength);
  if (!at) {
    b.bookPos = 0;
    *st = CDBSTATUS_BOOK_FULL;
    return false;
  }
  b.bookPos = at;
  return true;
}

void releaseSpace(ObjFile& f, Block& b) {
  if (b.workPos) f.workFree.release(b.workPos, b.length);
  if (b.bookPos) f.bookFree.release(b.bookPos, b.length);
  b.workPos = b.bookPos = 0;
}

namespace {

void parseBlockHead(const uint8_t* r, Block& b) {
  b.bookPos = ql::load32(r);
  b.workPos = ql::load32(r + 4);
  b.length = ql::load16(r + 12);
  b.changed = false;
}

}  // namespace

bool loadNode(CDBSTATUS* st, ObjFile& f, Node& n) {
  // The loaded flag is set only at the very end, so a node whose reading failed is read again on
  // the next call.
  if (n.loaded) return true;
  const DWORD want = n.isLeaf() ? kLeafBytes : kNodeBytes;
  if (n.blk.length != want) {
    *st = CDBSTATUS_DAMAGED;
    return false;
  }
  std::vector<uint8_t> raw(want);
  if (!readBlock(st, f, n.blk, raw.data())) return false;
  DWORD below = 0;
  for (int i = 0; i < 16; ++i) {
    if (n.isLeaf()) {
      const uint8_t* r = raw.data() + 24 * i;
      SegEntry& e = n.segs[static_cast<size_t>(i)];
      e = SegEntry{};
      parseBlockHead(r, e.blk);
      e.segId = ql::load16(r + 20);
      e.type = ql::load16(r + 22);
      e.used = e.blk.bookPos || e.blk.workPos;
      // An entry counts as used when it has a place in either file. The top four bits of its id
      // must equal its index: entry 5 of a leaf can only hold ids 0x5000 to 0x5FFF.
      if (e.used) {
        // The entry must belong where it sits, and its segment must fit the limits.
        if (e.blk.length < 2 + 8 + 6 || e.blk.length > 2 + kMaxArena || (e.segId >> 12) != i) {
          *st = CDBSTATUS_DAMAGED;
          return false;
        }
        ++below;
      }
    } else {
      const uint8_t* r = raw.data() + 20 * i;
      Block b;
      parseBlockHead(r, b);
      if (!b.bookPos && !b.workPos) {
        n.kids[static_cast<size_t>(i)].reset();
        continue;
      }
      // The child is known from here on by its place, count and full flag, but its own slots stay
      // unread until a walk reaches it.
      auto kid = std::make_unique<Node>();
      kid->blk = b;
      kid->depth = n.depth + 1;
      kid->count = ql::load16(r + 16);
      kid->full = r[18] & 1;
      const DWORD cap = kid->depth == 1 ? 4096 : kid->depth == 2 ? 256 : 16;
      if (kid->count > cap) {
        *st = CDBSTATUS_DAMAGED;
        return false;
      }
      below += kid->count;
      n.kids[static_cast<size_t>(i)] = std::move(kid);
    }
  }
  n.loaded = true;
  return true;
}

std::vector<uint8_t> serializeNode(const Node& n) {
  // Slots that are skipped stay zero, and loadNode takes a slot with both places 0 as absent or
  // unused.
  std::vector<uint8_t> raw(n.isLeaf() ? kLeafBytes : kNodeBytes, 0);
  for (int i = 0; i < 16; ++i) {
    if (n.isLeaf()) {
      const SegEntry& e = n.segs[static_cast<size_t>(i)];
      if (!e.used) continue;
      uint8_t* r = raw.data() + 24 * i;
      ql::store32(r, e.blk.bookPos);
      ql::store32(r + 4, e.blk.workPos);
      ql::store16(r + 10, kSegHead);
      ql::store16(r + 12, static_cast<uint16_t>(e.blk.length));
      ql::store16(r + 20, e.segId);
      ql::store16(r + 22, e.type);
    } else {
      const Node* k = n.kids[static_cast<size_t>(i)].get();
      if (!k) continue;
      uint8_t* r = raw.data() + 20 * i;
      ql::store32(r, k->blk.bookPos);
      ql::store32(r + 4, k->blk.workPos);
      ql::store16(r + 10, kSegHead);
      ql::store16(r + 12, static_cast<uint16_t>(k->blk.length));
      ql::store16(r + 16, static_cast<uint16_t>(k->count));
      r[18] = k->full ? 1 : 0;
    }
  }
  return raw;
}

// Walks the id from its lowest four bits up: 0x5321 goes through slots 1, 2 and 3 and ends at leaf
// entry 5. With load false only nodes already in memory are followed. *st should be 0 on entry,
// since a status already there is kept when a node cannot be loaded. The result points into the
// leaf node.
SegEntry* findEntry(CDBSTATUS* st, ObjFile& f, WORD segId, bool load, bool mustBeUsed) {
  Node* n = f.root.get();
  if (!n || (!n->blk.bookPos && !n->blk.workPos && !n->loaded)) {
    *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  for (int depth = 0; depth < 3; ++depth) {
    if (!n->loaded && (!load || !loadNode(st, f, *n))) {
      if (!*st) *st = CDBSTATUS_BAD_HANDLE;
      return nullptr;
    }
    n = n->kids[(segId >> (4 * depth)) & 15].get();
    if (!n) {
      *st = CDBSTATUS_BAD_HANDLE;
      return nullptr;
    }
  }
  if (!n->loaded && (!load || !loadNode(st, f, *n))) {
    if (!*st) *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  SegEntry& e = n->segs[segId >> 12];
  if (!e.used && mustBeUsed) {
    *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  return &e;
}

namespace {
// Ids below a node of each depth: 16 to the power of 4 - depth.
DWORD capacityAt(int depth) { return depth == 0 ? 65536 : depth == 1 ? 4096 : depth == 2 ? 256 : 16; }

bool makeNode(CDBSTATUS* st, ObjFile& f, std::unique_ptr<Node>& slot, int depth) {
  auto n = std::make_unique<Node>();
  n->depth = depth;
  n->loaded = true;
  n->blk.changed = true;
  // Book space is reserved at once, and the slot is filled only after that succeeded, so a failure
  // leaves the tree without a half-made node.
  if (!reserveBook(st, f, n->blk, depth == 3 ? kLeafBytes : kNodeBytes)) return false;
  n->blk.length = depth == 3 ? kLeafBytes : kNodeBytes;
  slot = std::move(n);
  return true;
}
}  // namespace

bool newSegId(CDBSTATUS* st, ObjFile& f, WORD* id) {
  if (!f.root) {
    std::unique_ptr<Node> r;
    if (!makeNode(st, f, r, 0)) return false;
    f.root = std::move(r);
  }
  Node* path[4];
  int idx[4];
  Node* n = f.root.get();
  if (!n->loaded && !loadNode(st, f, *n)) return false;
  if (n->full) {
    *st = CDBSTATUS_BOOK_FULL;
    return false;
  }
  for (int depth = 0; depth < 3; ++depth) {
    path[depth] = n;
    int best = -1;
    // A loaded child with the most segments, else a stored one, else the lowest absent child.
    for (int pass = 0; pass < 2 && best < 0; ++pass) {
      DWORD most = 0;
      // Counting down with a strict comparison lets the highest slot win among children with equal
      // counts.
      for (int i = 15; i >= 0; --i) {
        Node* k = n->kids[static_cast<size_t>(i)].get();
        if (!k || k->full || (pass == 0) != k->loaded) continue;
        if (best < 0 || k->count > most) {
          best = i;
          most = k->count;
        }
      }
    }
    if (best < 0) {
      for (int i = 0; i < 16; ++i)
        if (!n->kids[static_cast<size_t>(i)]) {
          best = i;
          break;
        }
      if (best < 0) {
        *st = CDBSTATUS_BOOK_FULL;
        return false;
      }
      if (!makeNode(st, f, n->kids[static_cast<size_t>(best)], depth + 1)) return false;
    }
    idx[depth] = best;
    n = n->kids[static_cast<size_t>(best)].get();
    if (!n->loaded && !loadNode(st, f, *n)) return false;
  }
  path[3] = n;
  int leafIdx = -1;
  // The highest free entry is taken. It is not marked as used here; until the caller does so, the
  // leaf still shows it as free.
  for (int i = 15; i >= 0; --i)
    if (!n->segs[static_cast<size_t>(i)].used) {
      leafIdx = i;
      break;
    }
  if (leafIdx < 0) {
    *st = CDBSTATUS_DAMAGED;  // a leaf that is not full has a free entry
    return false;
  }
  idx[3] = leafIdx;
  *id = static_cast<WORD>(idx[0] | (idx[1] << 4) | (idx[2] << 8) | (idx[3] << 12));
  // Counts change only now, when nothing can fail any more. A node reaching its capacity is marked
  // full, so later searches pass it by.
  for (int d = 0; d < 4; ++d) {
    path[d]->count++;
    path[d]->blk.changed = true;
    if (path[d]->count >= capacityAt(d)) path[d]->full = true;
  }
  return true;
}

// The reverse of the counting in newSegId: each node on the path loses one and can no longer be
// full. The leaf entry itself is left to the caller, and the walk stops early where a child is
// absent.
void countDown(ObjFile& f, WORD segId) {
  Node* n = f.root.get();
  for (int depth = 0; n; ++depth) {
    if (n->count) n->count--;
    n->full = false;
    n->blk.changed = true;
    if (depth == 3) break;
    n = n->kids[(segId >> (4 * depth)) & 15].get();
  }
}

}  // namespace ql::store
