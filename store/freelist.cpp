// Free lists of book and work files.
#include <algorithm>

#include "store/objstore_internal.h"

namespace ql::store {

void FreeList::reset(DWORD firstFree) {
  extents.assign(1, Extent{firstFree, static_cast<DWORD>(0x100000000ull - firstFree)});
  spare = 9;
  loaded = true;
  blk.changed = true;
}

DWORD FreeList::allocate(DWORD n) {
  const uint64_t want = n ? n : 65536u;
  // Best fit: the smallest extent that holds n; between equals, the higher one.
  size_t best = extents.size();
  for (size_t i = 0; i < extents.size(); ++i) {
    const uint64_t len = i + 1 == extents.size() ? 0x100000000ull - extents[i].pos : extents[i].len;
    if (len < want) continue;
    if (best == extents.size()) { best = i; continue; }
    const uint64_t blen = best + 1 == extents.size() ? 0x100000000ull - extents[best].pos : extents[best].len;
    if (len <= blen) best = i;
  }
  if (best == extents.size()) return 0;
  Extent& e = extents[best];
  const DWORD pos = e.pos;
  if (best + 1 == extents.size()) {
    if (0x100000000ull - e.pos - want == 0) return 0;  // the open end must stay
    e.pos = static_cast<DWORD>(e.pos + want);
    e.len = static_cast<DWORD>(0x100000000ull - e.pos);
  } else if (e.len == want) {
    extents.erase(extents.begin() + static_cast<long>(best));
    ++spare;
  } else {
    e.pos = static_cast<DWORD>(e.pos + want);
    e.len = static_cast<DWORD>(e.len - want);
  }
  blk.changed = true;
  return pos;
}

void FreeList::release(DWORD pos, DWORD n) {
  if (!loaded || pos == 0) return;  // space that could not be recorded is given up
  const DWORD len = n ? n : 65536u;
  auto it = std::lower_bound(extents.begin(), extents.end(), pos,
                             [](const Extent& e, DWORD p) { return e.pos < p; });
  size_t i = static_cast<size_t>(it - extents.begin());
  bool mergedBefore = false;
  if (i > 0 && static_cast<uint64_t>(extents[i - 1].pos) + extents[i - 1].len == pos) {
    extents[i - 1].len += len;
    mergedBefore = true;
  }
  if (i < extents.size() && static_cast<uint64_t>(pos) + len == extents[i].pos) {
    if (mergedBefore) {
      bool last = i + 1 == extents.size();
      extents[i - 1].len = last ? static_cast<DWORD>(0x100000000ull - extents[i - 1].pos)
                                : extents[i - 1].len + extents[i].len;
      extents.erase(extents.begin() + static_cast<long>(i));
      ++spare;
    } else {
      bool last = i + 1 == extents.size();
      extents[i].pos = pos;
      extents[i].len = last ? static_cast<DWORD>(0x100000000ull - pos) : extents[i].len + len;
    }
    blk.changed = true;
    return;
  }
  if (mergedBefore) {
    blk.changed = true;
    return;
  }
  if (spare == 0) {
    size_t total = extents.size();
    if (total + 11 <= kMaxEntries) {
      spare = 11;
    } else if (total < kMaxEntries) {
      spare = static_cast<WORD>(kMaxEntries - total);
    } else {
      // Full: give up the smallest extent when it is smaller than this one.
      size_t smallest = 0;
      for (size_t k = 1; k + 1 < extents.size(); ++k)
        if (extents[k].len < extents[smallest].len) smallest = k;
      if (extents.size() < 2 || extents[smallest].len >= len) return;
      extents.erase(extents.begin() + static_cast<long>(smallest));
      if (smallest < i) --i;
      ++spare;
    }
  }
  extents.insert(extents.begin() + static_cast<long>(i), Extent{pos, len});
  --spare;
  blk.changed = true;
}

std::vector<uint8_t> FreeList::serialize() const {
  std::vector<uint8_t> out(storedLength(), 0);
  ql::store16(out.data(), static_cast<uint16_t>(extents.size()));
  ql::store16(out.data() + 2, spare);
  for (size_t i = 0; i < extents.size(); ++i) {
    ql::store32(out.data() + 4 + 8 * i, extents[i].pos);
    ql::store32(out.data() + 8 + 8 * i, extents[i].len);
  }
  return out;
}

bool FreeList::parse(const uint8_t* data, size_t size) {
  if (size < 4) return false;
  size_t used = ql::load16(data), sp = ql::load16(data + 2);
  if (used == 0 || used + sp > kMaxEntries || size != 4 + 8 * (used + sp)) return false;
  std::vector<Extent> ex(used);
  for (size_t i = 0; i < used; ++i) {
    ex[i].pos = ql::load32(data + 4 + 8 * i);
    ex[i].len = ql::load32(data + 8 + 8 * i);
    if (i > 0 && static_cast<uint64_t>(ex[i - 1].pos) + ex[i - 1].len > ex[i].pos) return false;
    if (i + 1 < used && (ex[i].len == 0 || static_cast<uint64_t>(ex[i].pos) + ex[i].len > 0xFFFFFFFFull)) return false;
  }
  if (static_cast<uint64_t>(ex.back().pos) + ex.back().len != 0x100000000ull) return false;
  extents = std::move(ex);
  spare = static_cast<WORD>(sp);
  loaded = true;
  return true;
}

}  // namespace ql::store
