// The packings of picture data (see imagepack.h): the compressor and its
// reader for stored page pictures, and the run-length form of object
// pictures.
#include "render/imagepack.h"

#include <algorithm>
#include <cstring>

namespace ql::render {
namespace {

// Positions inside a piece stay below 65536, so packPiece can keep them as 32-bit chain links.
constexpr size_t kPiece = 65536;        // raw bytes of one block at most
constexpr size_t kSegment = 65536;      // no token crosses a multiple of this
// A block needs 2 bytes for its count and up to 3 for its first token. Started at 0xFFFB it still
// has 3 bytes after the count, enough for a match. Started at 0xFFFC it would have 2, and a match
// would close the block with a count of 0, which the reader takes for the end of the stream.
constexpr size_t kLastOffsets = 0xFFFC; // a block ending at or after this moves to the boundary
constexpr size_t kWindow = 4096, kMinMatch = 4, kMaxMatch = 2051, kMaxLiteral = 128;
constexpr int kMaxTries = 50;
constexpr size_t kMatchBytes = 3;
constexpr WORD kMaxTokens = 0xFFFF;
constexpr BYTE kMatchBit = 0x80;
constexpr size_t kHashBits = 15;

size_t offsetInSegment(size_t pos) { return pos % kSegment; }
// The outer remainder leaves a position that is already on a boundary where it is: offset 0xFFFD
// gains 3 bytes, offset 0 gains none.
size_t toBoundary(size_t pos) { return pos + (kSegment - offsetInSegment(pos)) % kSegment; }

// Appends tokens to a stream whose count words are known only when a block closes: startBlock
// leaves two zero bytes, literal and match count their tokens, endBlock writes the count back.
// countAt_ is an index because the vector moves as it grows. Tokens need an open block, so
// startBlock comes first.
class Writer {
 public:
  explicit Writer(std::vector<uint8_t>* out) : out_(out) {}
  void startBlock() {
    if (offsetInSegment(out_->size()) >= kLastOffsets) out_->resize(toBoundary(out_->size()), 0);
    countAt_ = out_->size();
    count_ = 0;
    out_->push_back(0);
    out_->push_back(0);
  }
  void endBlock() {
    ql::store16(out_->data() + countAt_, count_);
    if (offsetInSegment(out_->size()) >= kLastOffsets) out_->resize(toBoundary(out_->size()), 0);
  }
  // Room for a token of `n` bytes in this segment and block.
  void makeRoom(size_t n) {
    // A block ends when it holds its most tokens or its segment is full; a
    // full segment ends at 0xFFFE or after, so the block end moves to the
    // boundary there.
    if (count_ == kMaxTokens || room() < n) {
      endBlock();
      startBlock();
    }
  }
  // Room left in the segment (after makeRoom(2) at least 2).
  size_t room() const { return kSegment - offsetInSegment(out_->size()); }
  // The 1 taken off the room pays for the length byte. 300 bytes with room to spare become runs of
  // 128, 128 and 44, with first bytes 0x7F, 0x7F and 0x2B.
  void literal(const uint8_t* p, size_t n) {
    while (n) {
      makeRoom(2);
      const size_t take = std::min({n, kMaxLiteral, room() - 1});
      out_->push_back(static_cast<uint8_t>(take - 1));
      out_->insert(out_->end(), p, p + take);
      ++count_;
      p += take;
      n -= take;
    }
  }
  // Expects length 4-2051 and distance 1-4096, which fit 11 and 12 bits once 4 and 1 are taken
  // off. Length 200 at distance 300 gives l = 196 and d = 299, stored as 0xC4 0x2B 0x11.
  void match(size_t length, size_t distance) {
    makeRoom(kMatchBytes);
    const size_t l = length - kMinMatch, d = distance - 1;
    out_->push_back(static_cast<uint8_t>(kMatchBit | (l & 0x7F)));
    out_->push_back(static_cast<uint8_t>(d & 0xFF));
    out_->push_back(static_cast<uint8_t>(((d >> 8) << 4) | ((l >> 7) & 0x0F)));
    ++count_;
  }
  void finish() {
    // The two zero bytes are never patched, so they stand as the count of 0. Empty input gives
    // just these two bytes.
    startBlock();  // the empty block that ends the stream
  }

 private:
  std::vector<uint8_t>* out_;
  size_t countAt_ = 0;
  WORD count_ = 0;
};

// Reads 4 bytes, so the caller must have that many left. Different bytes may share a hash;
// packPiece compares the bytes themselves, so a clash costs time and not correctness.
uint32_t hash4(const uint8_t* p) {
  const uint32_t w0 = ql::load16(p), w1 = ql::load16(p + 2);
  return ((w0 * 1553u) ^ (w1 * 1009u)) & ((1u << kHashBits) - 1);
}

// One piece of at most 64 KB: its tokens, matches only inside the piece.
bool packPiece(const uint8_t* p, size_t n, Writer& w, size_t coveredBefore, PackProgress progress, void* user) {
  // head holds the newest position for a hash and prev links a position to the one before it with
  // the same hash, -1 ending the chain.
  std::vector<int32_t> head(size_t{1} << kHashBits, -1), prev(n, -1);
  auto insert = [&](size_t i) {
    if (i + kMinMatch > n) return;
    const uint32_t h = hash4(p + i);
    prev[i] = head[h];
    head[h] = static_cast<int32_t>(i);
  };
  size_t pending = 0, i = 0;
  auto flush = [&] {
    if (i > pending) w.literal(p + pending, i - pending);
  };
  while (i < n) {
    size_t best = 0, bestAt = 0;
    if (n > kMinMatch && i + kMinMatch <= n) {
      const size_t limit = std::min(kMaxMatch, n - i);
      int tries = 0;
      // Chain positions only get older, so the first one beyond the window ends the search. tries
      // counts candidates in a row that brought nothing better, and on equal length the nearer
      // position stays.
      for (int32_t c = head[hash4(p + i)]; c >= 0 && i - static_cast<size_t>(c) <= kWindow && tries < kMaxTries;
           c = prev[static_cast<size_t>(c)]) {
        // The compared run may pass i and overlap the bytes being packed: eight equal bytes become
        // one literal and a match of length 7 at distance 1.
        size_t len = 0;
        while (len < limit && p[static_cast<size_t>(c) + len] == p[i + len]) ++len;
        if (len > best) {
          best = len;
          bestAt = static_cast<size_t>(c);
          tries = 0;
          if (len == limit) break;
        } else {
          ++tries;
        }
      }
    }
    if (best >= kMinMatch) {
      // Waiting literals lie before the match in the raw data, so they must go out first.
      flush();
      w.match(best, i - bestAt);
      // Positions inside the match enter the chains too, so that later matches can start there.
      for (size_t k = 0; k < best; ++k) insert(i + k);
      i += best;
      pending = i;
      if (progress && !progress(user, static_cast<DWORD>(coveredBefore + i))) return false;
    } else {
      insert(i);
      ++i;
    }
  }
  flush();
  return !progress || progress(user, static_cast<DWORD>(coveredBefore + n));
}

}  // namespace

// On a false return `out` keeps an unfinished stream whose last count was not written, so the
// caller must drop it.
bool imageCompress(const uint8_t* raw, size_t n, std::vector<uint8_t>* out, PackProgress progress, void* user) {
  out->clear();
  Writer w(out);
  for (size_t at = 0; at < n; at += kPiece) {
    w.startBlock();
    if (!packPiece(raw + at, std::min(kPiece, n - at), w, at, progress, user)) return false;
    w.endBlock();
  }
  w.finish();
  return true;
}

// Follows the same boundary rule as Writer. A false return may leave part of the picture in `out`,
// and bytes after the closing count of 0 are not looked at.
bool imageDecompress(const uint8_t* packed, size_t n, size_t rawSize, std::vector<uint8_t>* out) {
  out->clear();
  // The raw size comes from the book: room is taken for no more than the
  // packed bytes can give (a match token its longest run).
  out->reserve(std::min(rawSize, n / kMatchBytes * kMaxMatch + kMaxLiteral));
  size_t pos = 0;
  for (;;) {
    if (offsetInSegment(pos) >= kLastOffsets) pos = toBoundary(pos);
    if (pos + 2 > n) return false;
    const WORD count = ql::load16(packed + pos);
    pos += 2;
    if (!count) break;
    for (WORD t = 0; t < count; ++t) {
      if (pos >= n) return false;
      const uint8_t b0 = packed[pos];
      if (b0 < kMatchBit) {
        const size_t len = size_t{b0} + 1;
        if (pos + 1 + len > n || out->size() + len > rawSize) return false;
        out->insert(out->end(), packed + pos + 1, packed + pos + 1 + len);
        pos += 1 + len;
        continue;
      }
      if (pos + kMatchBytes > n) return false;
      const uint8_t b1 = packed[pos + 1], b2 = packed[pos + 2];
      pos += kMatchBytes;
      const size_t len = ((size_t{b2} & 0x0F) << 7 | (b0 & 0x7F)) + kMinMatch;
      const size_t dist = (size_t{b2} >> 4) * 256 + b1 + 1;
      // A distance beyond what has been unpacked would read before the start of the output.
      if (dist > out->size() || out->size() + len > rawSize) return false;
      // The index is taken anew for each byte because the output grows: at distance 1 the last
      // byte is repeated len times.
      for (size_t k = 0; k < len; ++k) out->push_back((*out)[out->size() - dist]);
    }
    if (offsetInSegment(pos) >= kLastOffsets) pos = toBoundary(pos);
  }
  return out->size() == rawSize;
}

namespace {
constexpr BYTE kRleLiteralBase = 245;  // above: a literal run of (byte - 245) bytes
constexpr size_t kRleMaxLiteral = 10, kRleMinRepeat = 3, kRleMaxRepeat = 248;
}  // namespace

// Five A bytes followed by B and C give a count of 2, then 2 'A' for the repeat and 247 'B' 'C'
// for the literal run.
std::vector<uint8_t> rlePack(const uint8_t* raw, size_t n) {
  std::vector<uint8_t> out;
  size_t countAt = 0;
  // A full count makes the first token open a block, so empty input gives no bytes at all.
  WORD count = kMaxTokens;
  auto token = [&] {
    if (count == kMaxTokens) {
      if (!out.empty()) ql::store16(out.data() + countAt, count);
      countAt = out.size();
      count = 0;
      out.push_back(0);
      out.push_back(0);
    }
    ++count;
  };
  size_t i = 0, literalFrom = 0;
  auto literals = [&](size_t upTo) {
    while (literalFrom < upTo) {
      const size_t take = std::min(kRleMaxLiteral, upTo - literalFrom);
      token();
      out.push_back(static_cast<uint8_t>(kRleLiteralBase + take));
      out.insert(out.end(), raw + literalFrom, raw + literalFrom + take);
      literalFrom += take;
    }
  };
  while (i < n) {
    size_t run = 1;
    while (i + run < n && run < kRleMaxRepeat && raw[i + run] == raw[i]) ++run;
    if (run >= kRleMinRepeat) {
      literals(i);
      token();
      out.push_back(static_cast<uint8_t>(run - kRleMinRepeat));
      out.push_back(raw[i]);
      i += run;
      literalFrom = i;
    } else {
      // Runs of 1 or 2 join the waiting literals, as literalFrom does not move.
      i += run;
    }
  }
  literals(n);
  if (!out.empty()) ql::store16(out.data() + countAt, count);
  return out;
}

// There is no closing count here: the form ends where the packed bytes end, on a block border.
bool rleUnpack(const uint8_t* packed, size_t n, size_t capacity, std::vector<uint8_t>* out) {
  out->clear();
  size_t pos = 0;
  while (pos < n) {
    if (pos + 2 > n) return false;
    const WORD count = ql::load16(packed + pos);
    pos += 2;
    for (WORD t = 0; t < count; ++t) {
      if (pos >= n) return false;
      const uint8_t b = packed[pos++];
      if (b > kRleLiteralBase) {
        const size_t len = b - kRleLiteralBase;
        if (pos + len > n || out->size() + len > capacity) return false;
        out->insert(out->end(), packed + pos, packed + pos + len);
        pos += len;
      } else {
        const size_t len = size_t{b} + kRleMinRepeat;
        if (pos >= n || out->size() + len > capacity) return false;
        out->insert(out->end(), len, packed[pos++]);
      }
    }
  }
  return true;
}

}  // namespace ql::render

namespace {
// An empty result gives 0 just as too little room does; nothing is written in either case.
DWORD copyOut(const std::vector<uint8_t>& v, void* out, DWORD capacity) {
  if (v.size() > capacity) return 0;
  if (!v.empty()) std::memcpy(out, v.data(), v.size());
  return static_cast<DWORD>(v.size());
}
}  // namespace

extern "C" {

DWORD IMCOMPRESS(const void* raw, DWORD size, void* out, DWORD capacity) {
  std::vector<uint8_t> v;
  if (!raw || !ql::render::imageCompress(static_cast<const uint8_t*>(raw), size, &v)) return 0xFFFFFFFFu;
  return copyOut(v, out, capacity);
}

DWORD IMRLEPACK(const void* raw, DWORD size, void* out, DWORD capacity) {
  if (!raw) return 0;
  return copyOut(ql::render::rlePack(static_cast<const uint8_t*>(raw), size), out, capacity);
}

DWORD IMRLEUNPACK(const void* packed, DWORD size, void* out, DWORD capacity) {
  std::vector<uint8_t> v;
  if (!packed || !ql::render::rleUnpack(static_cast<const uint8_t*>(packed), size, capacity, &v)) return 0;
  return copyOut(v, out, capacity);
}

}  // extern "C"
