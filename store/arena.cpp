// The arena routines: first-fit blocks in one segment image, the free list
// linked both ways, neighbouring free blocks merged as blocks are freed, and
// the index of block starts kept in step by every routine given one.
// Invariant: blocks start at even offsets from 16 and their links run forward.
#include "store/arena.h"

#include <cstring>
#include <vector>

namespace ql::store::arena {
namespace {

WORD nextOf(const uint8_t* m, WORD blk) {
  WORD w = ql::load16(m + blk) & 0xFFFE;
  return w == 0 ? end(m) : w;
}
void setWord(uint8_t* m, WORD at, WORD v) { ql::store16(m + at, v); }
WORD freeNext(const uint8_t* m, WORD blk) { return ql::load16(m + blk + 2); }
WORD freePrev(const uint8_t* m, WORD blk) { return ql::load16(m + blk + 4); }
WORD lastBlock(const uint8_t* m) { return ql::load16(m + 12) & 0xFFFE; }

// The block word of blk pointing at `next`, with the in-use bit.
void link(uint8_t* m, WORD blk, WORD next, bool used) {
  WORD w = next >= end(m) ? 0 : next;
  setWord(m, blk, static_cast<WORD>(w | (used ? 1 : 0)));
  if (w == 0) setWord(m, 12, static_cast<WORD>(blk | (used ? 1 : 0)));
}

void unlinkFree(uint8_t* m, WORD blk) {
  WORD n = freeNext(m, blk), p = freePrev(m, blk);
  if (p) setWord(m, p + 2, n);
  else setWord(m, 10, n);
  if (n) setWord(m, n + 4, p);
}

void pushFree(uint8_t* m, WORD blk) {
  WORD head = ql::load16(m + 10);
  setWord(m, blk + 2, head);
  setWord(m, blk + 4, 0);
  if (head) setWord(m, head + 4, blk);
  setWord(m, 10, blk);
}

void noteAdd(BlockIndex* idx, WORD blk) {
  if (idx && idx->built()) idx->add(blk);
}
void noteRemove(BlockIndex* idx, WORD blk) {
  if (idx && idx->built()) idx->remove(blk);
}
void noteSeal(BlockIndex* idx, const uint8_t* m) {
  if (idx) idx->seal(m);
}

constexpr size_t kIndexWords = 65536 / 128;  // one bit per even offset of 64 KB

}  // namespace

void BlockIndex::build(const uint8_t* m) {
  bits_.assign(kIndexWords, 0);
  const WORD stop = end(m);
  for (WORD blk = kFirstBlock; blk < stop;) {
    add(blk);
    WORD w = ql::load16(m + blk) & 0xFFFE;
    WORD next = w == 0 ? stop : w;
    if (next <= blk || next > stop) break;  // a damaged link ends the walk
    blk = next;
  }
  built_ = true;
  seal(m);
}

void setCount(uint8_t* m, WORD c, bool principal) {
  setWord(m, 14, static_cast<WORD>((c & 0x7FFF) | (principal ? kPrincipalFlag : 0)));
}

namespace {

// Splits the tail off a block in use when more than `keep` bytes would be left.
void splitTail(uint8_t* m, WORD blk, DWORD needBytes, DWORD minRest, BlockIndex* idx) {
  WORD next = nextOf(m, blk);
  DWORD have = static_cast<DWORD>(next - blk);
  if (have <= needBytes || have - needBytes < minRest) return;
  WORD rest = static_cast<WORD>(blk + needBytes);
  link(m, rest, next, false);
  link(m, blk, rest, true);
  pushFree(m, rest);
  noteAdd(idx, rest);
  // Merge the new free block with free blocks that follow it.
  for (WORD after = nextOf(m, rest); after < end(m) && !inUse(m, after); after = nextOf(m, rest)) {
    unlinkFree(m, after);
    link(m, rest, nextOf(m, after), false);
    noteRemove(idx, after);
  }
}

}  // namespace

bool inUse(const uint8_t* m, WORD blk) { return ql::load16(m + blk) & 1; }
WORD room(const uint8_t* m, WORD blk) { return static_cast<WORD>(nextOf(m, blk) - blk - 2); }

void init(uint8_t* m, WORD bytes) {
  setWord(m, 8, bytes);
  setWord(m, 10, kFirstBlock);
  setWord(m, 12, kFirstBlock);
  setWord(m, 14, 0);
  setWord(m, kFirstBlock, 0);
  setWord(m, kFirstBlock + 2, 0);
  setWord(m, kFirstBlock + 4, 0);
}

WORD alloc(uint8_t* m, DWORD n, BlockIndex* idx) {
  const DWORD want = need(n);
  for (WORD blk = ql::load16(m + 10); blk; blk = freeNext(m, blk)) {
    if (static_cast<DWORD>(nextOf(m, blk) - blk) < want) continue;
    unlinkFree(m, blk);
    link(m, blk, nextOf(m, blk), true);
    splitTail(m, blk, want, 6, idx);
    std::memset(m + blk + 2, 0, room(m, blk));
    setCount(m, static_cast<WORD>(count(m) + 1), hasPrincipal(m));
    noteSeal(idx, m);
    return blk;
  }
  return 0;
}

bool free(uint8_t* m, WORD blk, BlockIndex* idx) {
  if (blk < kFirstBlock || blk >= end(m) || !inUse(m, blk) || count(m) == 0) return false;
  bool principal = hasPrincipal(m) && blk != kFirstBlock;
  setCount(m, static_cast<WORD>(count(m) - 1), principal);
  link(m, blk, nextOf(m, blk), false);
  pushFree(m, blk);
  for (WORD after = nextOf(m, blk); after < end(m) && !inUse(m, after); after = nextOf(m, blk)) {
    unlinkFree(m, after);
    link(m, blk, nextOf(m, after), false);
    noteRemove(idx, after);
  }
  noteSeal(idx, m);
  return true;
}

void grow(uint8_t* m, WORD extra, BlockIndex* idx) {
  WORD oldEnd = end(m);
  WORD last = lastBlock(m);
  bool lastUsed = ql::load16(m + 12) & 1;
  setWord(m, 8, static_cast<WORD>(size(m) + extra));
  if (!lastUsed) {
    link(m, last, end(m), false);  // the last free block takes the new room
    noteSeal(idx, m);
    return;
  }
  link(m, last, oldEnd, true);
  link(m, oldEnd, end(m), false);
  pushFree(m, oldEnd);
  noteAdd(idx, oldEnd);
  noteSeal(idx, m);
}

WORD realloc(uint8_t* m, WORD blk, DWORD n, BlockIndex* idx) {
  const DWORD want = need(n);
  const DWORD have = static_cast<DWORD>(nextOf(m, blk) - blk);
  if (want <= have) {
    splitTail(m, blk, want, 7, idx);
    noteSeal(idx, m);
    return blk;
  }
  // Take the free blocks that follow, when they make enough room.
  DWORD reach = have;
  for (WORD after = nextOf(m, blk); after < end(m) && !inUse(m, after) && reach < want; after = nextOf(m, after))
    reach = static_cast<DWORD>(nextOf(m, after) - blk);
  if (reach >= want) {
    const WORD oldRoom = room(m, blk);
    while (static_cast<DWORD>(nextOf(m, blk) - blk) < want) {
      WORD after = nextOf(m, blk);
      unlinkFree(m, after);
      link(m, blk, nextOf(m, after), true);
      noteRemove(idx, after);
    }
    std::memset(m + blk + 2 + oldRoom, 0, room(m, blk) - oldRoom);
    splitTail(m, blk, want, 6, idx);
    noteSeal(idx, m);
    return blk;
  }
  // Move to a first-fit block.
  const WORD oldRoom = room(m, blk);
  WORD to = alloc(m, n, idx);
  if (!to) return 0;
  std::memcpy(m + to + 2, m + blk + 2, oldRoom);
  free(m, blk, idx);
  return to;
}

bool verify(const uint8_t* m, DWORD memSize) {
  if (memSize < kFirstBlock + 6 || static_cast<DWORD>(end(m)) > memSize || (size(m) & 1) || size(m) < 14)
    return false;
  DWORD used = 0, freeCount = 0, blocks = 0, freeSum = 0, usedSum = 0;
  WORD last = 0;
  for (WORD blk = kFirstBlock; blk < end(m);) {
    WORD w = ql::load16(m + blk) & 0xFFFE;
    WORD next = w == 0 ? end(m) : w;
    if (next <= blk || next > end(m) || next - blk < 6 || ++blocks > 32768) return false;
    if (inUse(m, blk)) {
      ++used;
      usedSum += next - blk;
    } else {
      ++freeCount;
      freeSum += next - blk;
    }
    last = blk;
    blk = next;
  }
  if ((ql::load16(m + 12) & 0xFFFE) != last || ((ql::load16(m + 12) & 1) != 0) != inUse(m, last)) return false;
  if (used != count(m) || usedSum + freeSum != DWORD(size(m)) - 8u) return false;
  // The free list holds exactly the free blocks, linked both ways.
  DWORD listed = 0;
  WORD prev = 0;
  for (WORD blk = ql::load16(m + 10); blk; blk = freeNext(m, blk)) {
    if (blk < kFirstBlock || blk >= end(m) || (blk & 1) || inUse(m, blk) || freePrev(m, blk) != prev ||
        ++listed > freeCount)
      return false;
    prev = blk;
  }
  return listed == freeCount;
}

WORD tidy(uint8_t* m, BlockIndex* idx) {
  if (idx) idx->drop();  // runs merge and the end may go: built again when next asked
  std::vector<WORD> frees;
  WORD last = 0, beforeLast = 0;
  for (WORD blk = kFirstBlock; blk < end(m);) {
    WORD next = nextOf(m, blk);
    if (!inUse(m, blk)) {
      while (next < end(m) && !inUse(m, next)) next = nextOf(m, next);
      link(m, blk, next, false);
      frees.push_back(blk);
    }
    beforeLast = last;
    last = blk;
    blk = next;
  }
  WORD cut = 0;
  if (!frees.empty() && frees.back() == last && beforeLast) {
    cut = static_cast<WORD>(end(m) - last);
    frees.pop_back();
    std::memset(m + last, 0, cut);
    setWord(m, 8, static_cast<WORD>(size(m) - cut));
    link(m, beforeLast, end(m), true);  // a block before a free one is in use: runs were merged
  }
  setWord(m, 10, 0);
  for (auto it = frees.rbegin(); it != frees.rend(); ++it) pushFree(m, *it);
  return cut;
}

DWORD freeBytes(const uint8_t* m) {
  DWORD sum = 0;
  for (WORD blk = ql::load16(m + 10); blk; blk = freeNext(m, blk)) sum += nextOf(m, blk) - blk;
  return sum;
}

DWORD largestFree(const uint8_t* m) {
  DWORD best = 0;
  for (WORD blk = ql::load16(m + 10); blk; blk = freeNext(m, blk))
    if (static_cast<DWORD>(nextOf(m, blk) - blk - 2) > best) best = nextOf(m, blk) - blk - 2;
  return best;
}

WORD blockOfObject(const uint8_t* m, WORD offset) {
  for (WORD blk = kFirstBlock; blk < end(m); blk = nextOf(m, blk)) {
    if (blk + 4 == offset) return inUse(m, blk) ? blk : 0;
    if (blk + 4 > offset) return 0;
  }
  return 0;
}

WORD blockOfObject(const uint8_t* m, WORD offset, BlockIndex& idx) {
  if (offset < kFirstBlock + 4 || (offset & 1)) return 0;
  const WORD blk = static_cast<WORD>(offset - 4);
  if (blk >= end(m) || !idx.startsAt(m, blk)) return 0;
  return inUse(m, blk) ? blk : 0;
}

}  // namespace ql::store::arena
