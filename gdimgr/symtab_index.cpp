// The side indexes of stored symbol tables: building one, and the list of
// indexed tables that the lookups consult.
#include "symtab_index.h"

#include <memory>

namespace ql::utl::sym::detail {

const BYTE* g_indexedTables[kMaxIndexed];
std::unique_ptr<HashIndex> g_indexes[kMaxIndexed];
size_t g_indexedCount = 0;

namespace {
constexpr unsigned kMinSlotBits = 4;
}  // namespace

HashIndex::HashIndex(const BYTE* table) {
  const WORD count = load16(table);
  auto hashAt = [&](unsigned i) { return load16(table + 2 + 6 * i); };
  for (unsigned i = 1; i < count; ++i)
    if (hashAt(i) < hashAt(i - 1)) return;  // not sorted: no index
  unsigned bits = kMinSlotBits;
  while ((1u << bits) < 2u * count) ++bits;
  slots_.assign(size_t{1} << bits, 0);
  mask_ = (1u << bits) - 1;
  shift_ = 32 - bits;
  for (unsigned i = 0; i < count; ++i) {
    const WORD h = hashAt(i);
    if (i > 0 && hashAt(i - 1) == h) continue;  // only the first of equal hashes
    unsigned s = slotOf(h);
    while (slots_[s] != 0) s = (s + 1) & mask_;
    slots_[s] = (static_cast<uint32_t>(h) << 16) | (i + 1);
  }
}

bool addIndex(const BYTE* table) {
  if (!table || indexOf(table) || g_indexedCount == kMaxIndexed) return false;
  auto index = std::make_unique<HashIndex>(table);
  if (index->empty()) return false;
  g_indexedTables[g_indexedCount] = table;
  g_indexes[g_indexedCount] = std::move(index);
  ++g_indexedCount;
  return true;
}

void dropIndex(const BYTE* table) {
  for (size_t i = 0; i < g_indexedCount; ++i) {
    if (g_indexedTables[i] != table) continue;
    const size_t last = g_indexedCount - 1;
    g_indexedTables[i] = g_indexedTables[last];
    g_indexes[i] = std::move(g_indexes[last]);
    g_indexedTables[last] = nullptr;
    g_indexes[last].reset();
    --g_indexedCount;
    return;
  }
}

}  // namespace ql::utl::sym::detail
