// Heap blocks: global blocks that stay locked, grow in place in 8 KB steps,
// and are kept as spares when released.
#include "memory/block.h"

#include <cstring>

#include "platform/kernel.h"

namespace ql::mem {

namespace {
constexpr const char* kBlock = "memory\\block";

BYTE* headOf(BlockSet* heap, DWORD head) { return heap->blockBase[HBLOCK(head)] + HOFFSET(head); }

void forgetBlock(BlockSet* heap, WORD block) {
  heap->byAddress.erase(reinterpret_cast<uintptr_t>(heap->blockBase[block]));
  heap->selBlocks[block] = 0;
  heap->blockBase[block] = nullptr;
  heap->arenaHint[block] = ArenaHint{};
  QL_MEM_CHECK(heap->nBlocks > 0, "hBlock", kBlock);
  --heap->nBlocks;
}
}  // namespace

DWORD BLOCKSERIES(DWORD need) {
  DWORD size = BLOCK_MIN_SIZE;
  while (need > size && size < MAX_BLOCK_SIZE) size += BLOCK_STEP;
  return size > MAX_BLOCK_SIZE ? MAX_BLOCK_SIZE : size;
}

DWORD BLOCKGETSTORAGE(BlockSet* heap, DWORD size, HGLOBAL* handle, BYTE** base) {
  DWORD bsize = BLOCKSERIES(size);
  if (heap->nSpareBlocks > 0) {
    WORD i = static_cast<WORD>(heap->nSpareBlocks - 1);
    HGLOBAL h = heap->selSpare[i];
    BYTE* p = heap->spareBase[i];
    // A spare was kept at 4,096 bytes; its old contents are cleared.
    std::memset(p, 0, BLOCK_MIN_SIZE);
    if (bsize > BLOCK_MIN_SIZE) {
      HGLOBAL hNew = GlobalReAlloc(h, bsize, GMEM_MOVEABLE | GMEM_ZEROINIT);
      if (!hNew) return 0;
      QL_MEM_CHECK(hNew == h, "hNew == hBlock", kBlock);
    }
    heap->selSpare[i] = 0;
    heap->spareBase[i] = nullptr;
    heap->nSpareBlocks = i;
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
  heap->dwgcThreshold += bsize;
  wr16(*base, BH_SIZE, static_cast<WORD>(bsize));
  return bsize;
}

int BLOCKFINDSLOT(BlockSet* heap) {
  for (int i = 0; i < MAX_BLOCKS; ++i) {
    if (heap->selBlocks[i] == 0) {
      ++heap->nBlocks;
      return i;
    }
  }
  return -1;
}

int BLOCKNEW(BlockSet* heap, DWORD owner, DWORD size) {
  int slot = BLOCKFINDSLOT(heap);
  if (slot < 0) return -1;
  HGLOBAL h = 0;
  BYTE* base = nullptr;
  DWORD bsize = BLOCKGETSTORAGE(heap, size, &h, &base);
  if (!bsize) {
    --heap->nBlocks;
    return -1;
  }
  QL_MEM_CHECK(h != 0, "selBlock", kBlock);
  heap->selBlocks[slot] = h;
  heap->blockBase[slot] = base;
  heap->arenaHint[slot] = ArenaHint{};
  heap->byAddress[reinterpret_cast<uintptr_t>(base)] = static_cast<WORD>(slot);
  wr16(base, BH_NUMBER, static_cast<WORD>(slot));
  wr32(base, BH_OWNER, owner);
  std::memset(base + BH_HEAD, 0, FH_HEAD_SIZE);
  wr16(base, BH_HEAD + FH_LENGTH, static_cast<WORD>(bsize - BH_HEADER_SIZE));
  return slot;
}

DWORD BLOCKNEWFORFRAME(BlockSet* heap, DWORD head, WORD arenaSize) {
  int b = BLOCKNEW(heap, head, DWORD{arenaSize} + BLOCK_OVERHEAD);
  if (b < 0) return 0;
  BYTE* fh = headOf(heap, head);
  WORD last = rd16(fh, FH_LAST);
  BYTE* nh = heap->blockBase[b] + BH_HEAD;
  if (last) {
    BYTE* lh = heap->blockBase[last];
    QL_MEM_CHECK(lh != nullptr, "lpLast", kBlock);
    wr16(lh, BH_HEAD + FH_NEXT, static_cast<WORD>(b));
    wr16(nh, FH_PREV, last);
  } else {
    wr16(fh, FH_NEXT, static_cast<WORD>(b));
  }
  wr16(fh, FH_LAST, static_cast<WORD>(b));
  return HADDR(static_cast<WORD>(b), BH_HEAD);
}

DWORD BLOCKGROW(BlockSet* heap, WORD block, DWORD extra) {
  BYTE* base = heap->blockBase[block];
  HGLOBAL h = heap->selBlocks[block];
  QL_MEM_CHECK(base != nullptr && h != 0, "lpBlock", kBlock);
  DWORD cur = rd16(base, BH_SIZE);
  QL_MEM_CHECK(cur != 0, "lpBlock->wSize", kBlock);
  if (cur + extra > MAX_BLOCK_SIZE) return 0;
  DWORD next = BLOCKSERIES(cur + extra);
  QL_MEM_CHECK(next <= MAX_BLOCK_SIZE, "dwNewSize <= MAX_BLOCK_SIZE", kBlock);
  if (next <= cur) return 0;
  // The block stays locked: it grows where it is or not at all.
  HGLOBAL hNew = GlobalReAlloc(h, next, GMEM_MOVEABLE | GMEM_ZEROINIT);
  if (!hNew) return 0;
  QL_MEM_CHECK(hNew == h, "hNew == hBlock", kBlock);
  wr16(base, BH_SIZE, static_cast<WORD>(next));
  heap->dwgcThreshold += next - cur;
  return next - cur;
}

void BLOCKRELEASE(BlockSet* heap, WORD block) {
  QL_MEM_CHECK(block < MAX_BLOCKS, "i<MAX_BLOCKS", kBlock);
  BYTE* base = heap->blockBase[block];
  HGLOBAL h = heap->selBlocks[block];
  QL_MEM_CHECK(h != 0 && base != nullptr, "hBlock", kBlock);
  DWORD size = rd16(base, BH_SIZE);
  QL_MEM_CHECK(heap->dwgcThreshold >= size, "lpHeap->dwgcThreshold >= (DWORD)wSize", kBlock);
  heap->dwgcThreshold -= size;
  if (heap->dwLastGC > heap->dwgcThreshold) heap->dwLastGC = heap->dwgcThreshold;
  forgetBlock(heap, block);
  if (heap->nSpareBlocks < MAX_SPARES &&
      (size == BLOCK_MIN_SIZE || GlobalReAlloc(h, BLOCK_MIN_SIZE, GMEM_MOVEABLE) == h)) {
    wr16(base, BH_SIZE, static_cast<WORD>(BLOCK_MIN_SIZE));
    heap->selSpare[heap->nSpareBlocks] = h;
    heap->spareBase[heap->nSpareBlocks] = base;
    ++heap->nSpareBlocks;
  } else {
    GlobalUnlock(h);
    GlobalFree(h);
  }
}

void BLOCKRELEASECHAIN(BlockSet* heap, DWORD head) {
  BYTE* fh = headOf(heap, head);
  WORD b = rd16(fh, FH_NEXT);
  while (b) {
    BYTE* base = heap->blockBase[b];
    QL_MEM_CHECK(base != nullptr, "lpNext", kBlock);
    WORD next = rd16(base, BH_HEAD + FH_NEXT);
    BLOCKRELEASE(heap, b);
    b = next;
  }
  wr16(fh, FH_NEXT, 0);
  wr16(fh, FH_LAST, 0);
}

void BLOCKFREESPARES(BlockSet* heap) {
  for (WORD i = 0; i < heap->nSpareBlocks; ++i) {
    GlobalUnlock(heap->selSpare[i]);
    GlobalFree(heap->selSpare[i]);
    heap->selSpare[i] = 0;
    heap->spareBase[i] = nullptr;
  }
  heap->nSpareBlocks = 0;
}

int BLOCKFROMADDRESS(const BlockSet* heap, const void* p) {
  auto a = reinterpret_cast<uintptr_t>(p);
  auto it = heap->byAddress.upper_bound(a);
  if (it == heap->byAddress.begin()) return -1;
  --it;
  const BYTE* base = heap->blockBase[it->second];
  // The data of an empty object at the very end of a block starts at the
  // block's end; the block's reserved room lies beyond, so no other block
  // can start there.
  if (a - it->first > rd16(base, BH_SIZE)) return -1;
  return it->second;
}

}  // namespace ql::mem
