// Heap blocks: global blocks that stay locked, grow in place in 8 KB steps,
// and are kept as spares when released.
#include "memory/block.h"

#include <cstring>

#include "platform/kernel.h"

namespace ql::mem {

namespace {
// Hands out, grows and takes back the numbered blocks of one BlockSet. A new block draws its
// storage from the last spare or from GlobalAlloc, is entered in selBlocks, blockBase and
// byAddress, and can then be appended to a frame's chain. Release runs the other way: the entries
// go first, then the storage becomes a spare or is freed. dwgcThreshold moves with the size in
// each block header, so BH_SIZE must be current whenever a block grows or is released.
constexpr const char* kBlock = "memory\\block";

BYTE* headOf(BlockSet* set, DWORD head) { return set->blockBase[addressBlock(head)] + addressOffset(head); }

void forgetBlock(BlockSet* set, WORD block) {
  // The map key is the base address, so this erase must come before blockBase is cleared below.
  set->byAddress.erase(reinterpret_cast<uintptr_t>(set->blockBase[block]));
  set->selBlocks[block] = 0;
  set->blockBase[block] = nullptr;
  set->arenaHint[block] = ArenaHint{};
  QL_MEM_CHECK(set->nBlocks > 0, "hBlock", kBlock);
  --set->nBlocks;
}
}  // namespace

DWORD blockSeries(DWORD need) {
  DWORD size = BLOCK_MIN_SIZE;
  while (need > size && size < MAX_BLOCK_SIZE) size += BLOCK_STEP;
  // A need of 5,000 gives 12,288; a need of 62,000 steps from 61,440 to 69,632 and is cut to
  // 65,520. Larger needs also give 65,520, which is why BLOCKGROW tests its sum before calling.
  return size > MAX_BLOCK_SIZE ? MAX_BLOCK_SIZE : size;
}

DWORD BLOCKGETSTORAGE(BlockSet* set, DWORD size, HGLOBAL* handle, BYTE** base) {
  DWORD bsize = blockSeries(size);
  if (set->nSpareBlocks > 0) {
    WORD i = static_cast<WORD>(set->nSpareBlocks - 1);
    HGLOBAL h = set->selSpare[i];
    BYTE* p = set->spareBase[i];
    // A spare was kept at 4,096 bytes; its old contents are cleared.
    std::memset(p, 0, BLOCK_MIN_SIZE);
    // GMEM_ZEROINIT clears only the bytes the growth adds, so together with the memset above the
    // whole block reads as zero. If the growth fails, the spare is still listed, because the
    // arrays change only afterwards.
    if (bsize > BLOCK_MIN_SIZE) {
      HGLOBAL hNew = GlobalReAlloc(h, bsize, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!hNew) return 0;
      QL_MEM_CHECK(hNew == h, "hNew == hBlock", kBlock);
    }
    set->selSpare[i] = 0;
    set->spareBase[i] = nullptr;
    set->nSpareBlocks = i;
    *handle = h;
    *base = p;
  } else {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bsize);
    if (!h) return 0;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    if (!p) {
      GlobalFree(h);
      return 0;
    }
    *handle = h;
    *base = p;
  }
  set->dwgcThreshold += bsize;
  wr16(*base, BH_SIZE, static_cast<WORD>(bsize));
  return bsize;
}

int BLOCKFINDSLOT(BlockSet* set) {
  for (int i = 0; i < MAX_BLOCKS; ++i) {
    if (set->selBlocks[i] == 0) {
      // The entry is counted here but stays 0 until the caller stores a handle, so a caller that
      // gets no storage must take the count back, as BLOCKNEW does.
      ++set->nBlocks;
      return i;
    }
  }
  return -1;
}

int BLOCKNEW(BlockSet* set, DWORD owner, DWORD size) {
  int slot = BLOCKFINDSLOT(set);
  if (slot < 0) return -1;
  HGLOBAL h = 0;
  BYTE* base = nullptr;
  DWORD bsize = BLOCKGETSTORAGE(set, size, &h, &base);
  if (!bsize) {
    --set->nBlocks;
    return -1;
  }
  QL_MEM_CHECK(h != 0, "selBlock", kBlock);
  set->selBlocks[slot] = h;
  set->blockBase[slot] = base;
  set->arenaHint[slot] = ArenaHint{};
  set->byAddress[reinterpret_cast<uintptr_t>(base)] = static_cast<WORD>(slot);
  wr16(base, BH_NUMBER, static_cast<WORD>(slot));
  wr32(base, BH_OWNER, owner);
  std::memset(base + BH_HEAD, 0, FH_HEAD_SIZE);
  // The frame head's length leaves out the 8-byte block header: a 4,096-byte block gets 4,088.
  wr16(base, BH_HEAD + FH_LENGTH, static_cast<WORD>(bsize - BH_HEADER_SIZE));
  return slot;
}

DWORD BLOCKNEWFORFRAME(BlockSet* set, DWORD head, WORD arenaSize) {
  int b = BLOCKNEW(set, head, DWORD{arenaSize} + BLOCK_OVERHEAD);
  if (b < 0) return 0;
  BYTE* fh = headOf(set, head);
  WORD last = rd16(fh, FH_LAST);
  BYTE* nh = set->blockBase[b] + BH_HEAD;
  // Appending block 5 after block 3 sets next of 3 to 5, prev of 5 to 3 and the frame's last to 5.
  // The first additional block keeps prev 0 and is reached through the frame's own next link.
  if (last) {
    BYTE* lh = set->blockBase[last];
    QL_MEM_CHECK(lh != nullptr, "lpLast", kBlock);
    wr16(lh, BH_HEAD + FH_NEXT, static_cast<WORD>(b));
    wr16(nh, FH_PREV, last);
  } else {
    wr16(fh, FH_NEXT, static_cast<WORD>(b));
  }
  wr16(fh, FH_LAST, static_cast<WORD>(b));
  return blockAddress(static_cast<WORD>(b), BH_HEAD);
}

DWORD BLOCKGROW(BlockSet* set, WORD block, DWORD extra) {
  BYTE* base = set->blockBase[block];
  HGLOBAL h = set->selBlocks[block];
  QL_MEM_CHECK(base != nullptr && h != 0, "lpBlock", kBlock);
  DWORD cur = rd16(base, BH_SIZE);
  QL_MEM_CHECK(cur != 0, "lpBlock->wSize", kBlock);
  if (cur + extra > MAX_BLOCK_SIZE) return 0;
  // With 4,096 bytes and 100 extra, the sum 4,196 rounds to 12,288 and the answer is 8,192.
  DWORD next = blockSeries(cur + extra);
  QL_MEM_CHECK(next <= MAX_BLOCK_SIZE, "dwNewSize <= MAX_BLOCK_SIZE", kBlock);
  if (next <= cur) return 0;
  // The block stays locked: it grows where it is or not at all.
  HGLOBAL hNew = GlobalReAlloc(h, next, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!hNew) return 0;
  QL_MEM_CHECK(hNew == h, "hNew == hBlock", kBlock);
  // Only the block size is updated; FH_LENGTH and the arena keep their old extent, and the caller
  // learns the added room from the return value.
  wr16(base, BH_SIZE, static_cast<WORD>(next));
  set->dwgcThreshold += next - cur;
  return next - cur;
}

void BLOCKRELEASE(BlockSet* set, WORD block) {
  QL_MEM_CHECK(block < MAX_BLOCKS, "i<MAX_BLOCKS", kBlock);
  BYTE* base = set->blockBase[block];
  HGLOBAL h = set->selBlocks[block];
  QL_MEM_CHECK(h != 0 && base != nullptr, "hBlock", kBlock);
  DWORD size = rd16(base, BH_SIZE);
  QL_MEM_CHECK(set->dwgcThreshold >= size, "lpHeap->dwgcThreshold >= (DWORD)wSize", kBlock);
  set->dwgcThreshold -= size;
  if (set->dwLastGC > set->dwgcThreshold) set->dwLastGC = set->dwgcThreshold;
  // The handle, base and size were read above because this call clears the entries they came from.
  // Chain links in other blocks are left as they are.
  forgetBlock(set, block);
  // A spare stays locked, so its saved base can be reused without another GlobalLock. A block that
  // does not shrink under the same handle is freed instead.
  if (set->nSpareBlocks < MAX_SPARES &&
      (size == BLOCK_MIN_SIZE || GlobalReAlloc(h, BLOCK_MIN_SIZE, GMEM_MOVEABLE) == h)) {
    wr16(base, BH_SIZE, static_cast<WORD>(BLOCK_MIN_SIZE));
    set->selSpare[set->nSpareBlocks] = h;
    set->spareBase[set->nSpareBlocks] = base;
    ++set->nSpareBlocks;
  } else {
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

void BLOCKRELEASECHAIN(BlockSet* set, DWORD head) {
  BYTE* fh = headOf(set, head);
  WORD b = rd16(fh, FH_NEXT);
  while (b) {
    BYTE* base = set->blockBase[b];
    QL_MEM_CHECK(base != nullptr, "lpNext", kBlock);
    // The link must be read before the release, which may free the storage that holds it.
    WORD next = rd16(base, BH_HEAD + FH_NEXT);
    BLOCKRELEASE(set, b);
    b = next;
  }
  wr16(fh, FH_NEXT, 0);
  wr16(fh, FH_LAST, 0);
}

void blockFreeSpares(BlockSet* set) {
  for (WORD i = 0; i < set->nSpareBlocks; ++i) {
    GlobalUnlock(set->selSpare[i]);
    GlobalFree(set->selSpare[i]);
    set->selSpare[i] = 0;
    set->spareBase[i] = nullptr;
  }
  set->nSpareBlocks = 0;
}

int blockFromAddress(const BlockSet* set, const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  // upper_bound finds the first base above the address, so the entry before it is the only
  // candidate; an address below every base has none.
  auto it = set->byAddress.upper_bound(a);
  if (it == set->byAddress.begin()) return -1;
  --it;
  const BYTE* base = set->blockBase[it->second];
  // The data of an empty object at the very end of a block starts at the
  // block's end; the block's reserved room lies beyond, so no other block
  // can start there.
  if (a - it->first > rd16(base, BH_SIZE)) return -1;
  return it->second;
}

}  // namespace ql::mem
