// DBT memo files: 512-byte blocks, block 0 holding the next free block; a
// memo is its text ended by 0x1A, written from its first block on.
#include <algorithm>
#include <cstring>

#include "internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::db3 {
namespace {

constexpr long kBlock = 512;
// A memo is read up to its end byte, at most as long as the longest text a
// script value holds (other programs write memos far longer than the 5,120
// bytes this library writes at most).
constexpr long kMemoReadLimit = 65473;
constexpr long kMaxOffset = 0x7FFFFFFF;

MemoSlot& slotFor(Table& t, int fieldIndex) {
  for (auto& m : t.memos)
    if (m.field == fieldIndex) return m;
  fail(-8);
}

// The block number in a record's memo field: 0 when blank or not a number.
long storedBlock(const Table& t, const Field& f) {
  long block = 0;
  bool digits = false;
  for (int i = 0; i < f.width; ++i) {
    char c = static_cast<char>(t.image[f.offset + i]);
    if (c == ' ' && !digits) continue;
    if (c < '0' || c > '9') return digits && c == ' ' ? block : 0;
    digits = true;
    block = block * 10 + (c - '0');
    if (block > kMaxOffset / kBlock) return 0;
  }
  return block;
}

uint32_t get32(const uint8_t* p) {
  return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24);
}

}  // namespace

void createMemoFile(const std::string& path) {
  uint8_t block[kBlock] = {1};
  HFILE f = _lcreat(path.c_str(), 0);
  if (f == HFILE_ERROR) failInternal(kFailCreate);
  bool ok = _hwrite(f, block, kBlock) == kBlock;
  _lclose(f);
  if (!ok) failInternal(kFailWrite);
}

void openMemoFile(Table& t) {
  if (t.memo != HFILE_ERROR) return;
  OFSTRUCT of{};
  t.memo = OpenFile(withExtension(t.path, ".DBT").c_str(), &of, OF_READWRITE | OF_SHARE_DENY_NONE);
  if (t.memo == HFILE_ERROR) fail(-88);
}

std::string readMemoBlock(HFILE f, long block, long size) {
  if (block > kMaxOffset / kBlock) failInternal(kFailRead);
  std::string text(size, '\0');
  long got = readSome(f, block * kBlock, text.data(), size);
  if (got < 0) failInternal(kFailRead);
  text.resize(got);
  size_t end = text.find('\x1A');
  if (end != std::string::npos) text.resize(end);
  return text;
}

std::string memoText(Table& t, int fieldIndex) {
  MemoSlot& m = slotFor(t, fieldIndex);
  if (m.set) return m.text;
  long block = storedBlock(t, t.fields[fieldIndex]);
  if (block <= 0) return "";
  openMemoFile(t);
  return readMemoBlock(t.memo, block, kMemoReadLimit);
}

void setMemoText(Table& t, int fieldIndex, std::string_view text) {
  MemoSlot& m = slotFor(t, fieldIndex);
  m.text.assign(text);
  m.set = true;
}

void writeMemos(Table& t, bool append) {
  openMemoFile(t);
  for (auto& m : t.memos) {
    if (!m.set && !append) continue;
    const Field& f = t.fields[m.field];
    std::string text = m.set ? m.text : memoText(t, m.field);
    long length = static_cast<long>(text.size());
    long blocks = (length + kBlock - 1) / kBlock + 1;
    long block = append ? 0 : storedBlock(t, f);
    if (block > 0) {
      // The blocks the old memo occupies: pieces read up to its first 0x1A.
      long pieces = 0;
      char piece[kBlock];
      for (;;) {
        long got = readSome(t.memo, (block + pieces) * kBlock, piece, kBlock);
        if (got <= 0) break;
        ++pieces;
        if (std::memchr(piece, 0x1A, got) || got < kBlock || pieces > 128) break;
      }
      if (length + 1 > pieces * kBlock) block = 0;
      else blocks = pieces;
    }
    bool fresh = block <= 0;
    if (fresh) {
      uint8_t head[4];
      readAt(t.memo, 0, head, 4);
      long next = static_cast<long>(std::min<uint32_t>(get32(head), kMaxOffset));
      // A damaged next-free word never sends a memo over block 0 or over
      // memos already in the file.
      long size = fileSize(t.memo);
      next = std::max({next, 1L, (size + kBlock - 1) / kBlock});
      long increment = blocks & 0x7F;
      if ((next + increment + 1) > kMaxOffset / kBlock) failInternal(kFailWrite);
      block = next;
      uint8_t out[5];
      uint32_t v = static_cast<uint32_t>(next + increment);
      for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
      out[4] = 0x1A;
      writeAt(t.memo, 0, out, 5);
    }
    std::string bytes = text;
    bytes.push_back('\x1A');
    if (static_cast<long>(bytes.size()) < blocks * kBlock) bytes.push_back('\x1A');
    bytes.resize(blocks * kBlock, '\0');
    writeAt(t.memo, block * kBlock, bytes.data(), static_cast<long>(bytes.size()));
    std::string number = std::to_string(block);
    if (static_cast<int>(number.size()) > f.width) failInternal(kFailWrite);
    number.insert(0, f.width - number.size(), ' ');
    std::memcpy(&t.image[f.offset], number.data(), f.width);
    m.set = false;
    m.text = text;
  }
  // Texts kept above are the written ones; they are read again from the file.
  for (auto& m : t.memos) m.text.clear();
}

}  // namespace ql::db3
