// Help context trees from arbitrary bytes: the walk answers a number, no
// match or a bad tree, never reads outside the bytes and always ends.
// Input: one byte of depth (taken modulo 10, so that refused depths come up
// too), that many 16-bit path words, then the tree.
// fuzz-libs: ql30utl
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "ql30utl/help.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  int depth = data[0] % 10;
  size_t pathBytes = static_cast<size_t>(depth) * 2;
  if (size < 1 + pathBytes) return 0;
  WORD path[9] = {};
  for (int i = 0; i < depth; ++i) path[i] = ql::load16(data + 1 + 2 * i);
  // The tree in a buffer of exactly its size, so that a read past it is seen.
  std::vector<BYTE> tree(data + 1 + pathBytes, data + size);
  DWORD number = 0xFFFFFFFF;
  ql::utl::help::TreeResult r = ql::utl::help::lookupTree(tree.data(), tree.size(), path, depth, &number);
  if (r == ql::utl::help::TreeResult::kFound && number == 0) std::abort();
  if (r != ql::utl::help::TreeResult::kFound && number != 0) std::abort();
  if ((depth < 1 || depth > HELP_MAXDEPTH) && r != ql::utl::help::TreeResult::kBadTree) std::abort();
  return 0;
}
