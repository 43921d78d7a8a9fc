// The side index of a stored symbol table: built in the process when the
// library loads one of its vocabulary tables, never stored. It maps each
// hash held by the table to the first entry holding it, so that a lookup
// settles a hash no entry holds with one or two probes instead of a search.
//
// Invariants: only tables whose entries ascend by hash are indexed; an
// indexed table stays locked, unmoved and unchanged in its entries (data
// words aside) until its index is dropped; a lookup answers exactly what the
// search over the table itself answers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/types.h"

namespace ql::utl::sym::detail {

class HashIndex {
 public:
  // Builds the index of `table`; empty() when the table's entries do not
  // ascend by hash (such a table is looked up without an index).
  explicit HashIndex(const BYTE* table);
  bool empty() const { return slots_.empty(); }
  // The first entry holding `hash`, or -1 when none holds it.
  int firstOf(WORD hash) const {
    for (unsigned s = slotOf(hash);; s = (s + 1) & mask_) {
      uint32_t v = slots_[s];
      if (v == 0) return -1;
      if ((v >> 16) == hash) return static_cast<int>(v & 0xFFFF) - 1;
    }
  }

 private:
  unsigned slotOf(WORD hash) const { return (hash * kMix) >> shift_; }
  // Hashes are sums of squares, whose low bits are lopsided: a multiplier
  // spreads them before the top bits pick the slot.
  static constexpr uint32_t kMix = 0x9E3779B1u;
  // Each slot: the hash in the high half and 1 + the first entry holding it
  // in the low half; 0 is a free slot. At most half the slots are used, so
  // every probe ends.
  std::vector<uint32_t> slots_;
  unsigned mask_ = 0;
  unsigned shift_ = 32;
};

// The indexed tables, few (the vocabulary's kinds and its aliases).
constexpr size_t kMaxIndexed = 16;
// The tables, and their indexes (owned) at the same places.
extern const BYTE* g_indexedTables[kMaxIndexed];
extern std::unique_ptr<HashIndex> g_indexes[kMaxIndexed];
extern size_t g_indexedCount;

// The index of `table`, or null when it has none.
inline const HashIndex* indexOf(const BYTE* table) {
  for (size_t i = 0; i < g_indexedCount; ++i)
    if (g_indexedTables[i] == table) return g_indexes[i].get();
  return nullptr;
}

// Builds and keeps the index of a table that stays locked and unchanged
// until dropIndex; false (and nothing kept) when the table cannot be indexed.
bool addIndex(const BYTE* table);
// Forgets the index of `table`, before the table is unlocked or freed.
void dropIndex(const BYTE* table);

}  // namespace ql::utl::sym::detail
