// The compiled handler block: writer, validating reader and debug table.
#include "ql30cmp/block.h"

#include <cstring>

#include "platform/cp1252.h"
#include "ql30cmp/opcodes.h"
#include "ql30utl/sym.h"

namespace ql::cmp {

namespace {

// Words are stored low byte first and read byte by byte, so records may start at odd offsets:
// bytes 34 12 give 0x1234 on any host.
WORD rd16(const BYTE* p) { return static_cast<WORD>(p[0] | (p[1] << 8)); }
DWORD rd32(const BYTE* p) { return rd16(p) | (static_cast<DWORD>(rd16(p + 2)) << 16); }
void wr16(BYTE* p, WORD v) {
  p[0] = static_cast<BYTE>(v);
  p[1] = static_cast<BYTE>(v >> 8);
}
void put16(std::vector<BYTE>& v, WORD w) {
  v.push_back(static_cast<BYTE>(w));
  v.push_back(static_cast<BYTE>(w >> 8));
}

// Names match without regard to case under code page 1252, the same folding hashHandlerName uses,
// so equal names always have equal hashes.
bool sameName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (platform::cp1252::toLower(static_cast<uint8_t>(a[i])) != platform::cp1252::toLower(static_cast<uint8_t>(b[i]))) return false;
  return true;
}

// Checks the instructions of one handler: `code` is the first instruction,
// `len` the code length. Sets `end` past END.
bool checkInstructions(const BYTE* code, size_t len, size_t& end, std::string& why) {
  size_t at = 0;
  struct Target {
    size_t from;
    long to;
  };
  // Targets are collected first and judged after the loop, because the limit between instructions
  // and constants is known only once END has been reached.
  std::vector<Target> jumps, data, labels;
  while (true) {
    if (at >= len) {
      why = "the code has no END";
      return false;
    }
    const OpInfo* info = opInfo(code[at]);
    if (!info || !info->name || info->len == 0) {
      why = "unknown or reserved opcode at code offset " + std::to_string(at);
      return false;
    }
    // This must come before the operands are decoded, since the loop below reads their bytes
    // without a length test of its own.
    if (at + info->len > len) {
      why = "an instruction runs past the code at offset " + std::to_string(at);
      return false;
    }
    BYTE op = code[at];
    size_t next = at + info->len;
    if (op == END) {
      end = next;
      break;
    }
    // Relative operands: jumps stay inside the instructions, code data inside the code.
    const char* k = info->operands;
    const BYTE* p = code + at + 1;
    for (; *k; ++k) {
      switch (*k) {
        case 'b': p += 1; break;
        case 'w': case 'l': case 's': p += 2; break;
        case 'd': case 'p': p += 4; break;
        case 'q': p += 8; break;
        case 'r': {
          // The operand is signed and counts from the following instruction. A 3-byte instruction
          // at offset 10 with operand 0xFFFB (-5) names offset 13 - 5 = 8.
          long to = static_cast<long>(next) + static_cast<int16_t>(rd16(p));
          p += 2;
          if (op == PUSHCODEN || op == PUSHCODEF || op == PUSHCODEF2 || op == PUSHGLOBAL || op == POPGLOBAL)
            data.push_back({at, to});
          else if (op == PUSHLABEL)
            labels.push_back({at, to});   // an instruction or code data
          else
            jumps.push_back({at, to});
          break;
        }
      }
    }
    at = next;
  }
  for (const Target& t : jumps) {
    // END itself is still a legal jump target, because `end` is the offset just past it.
    if (t.to < 0 || static_cast<size_t>(t.to) >= end) {
      why = "a jump at code offset " + std::to_string(t.from) + " leaves the handler";
      return false;
    }
  }
  for (const Target& t : data) {
    // Constants occupy the range from `end` up to, but not including, `len`; an operand that names
    // data among the instructions is refused.
    if (t.to < static_cast<long>(end) || static_cast<size_t>(t.to) >= len) {
      why = "code data named at offset " + std::to_string(t.from) + " lies outside the handler's constants";
      return false;
    }
  }
  for (const Target& t : labels) {
    if (t.to < 0 || static_cast<size_t>(t.to) >= len) {
      why = "a label at code offset " + std::to_string(t.from) + " lies outside the handler";
      return false;
    }
  }
  return true;
}

}  // namespace

// Adds the squares of the lower-cased bytes to the seed and keeps the low 16 bits. With seed 0,
// "ab" gives 9409 + 9604 = 19013, and so do "BA" and "Ab". Anagrams collide, so a lookup must
// compare the names too. Callers pass the handler kind as the seed.
WORD hashHandlerName(std::string_view name, WORD seed) {
  unsigned sum = seed;
  for (char c : name) {
    unsigned b = platform::cp1252::toLower(static_cast<uint8_t>(c));
    sum += b * b;
  }
  return static_cast<WORD>(sum);
}

WORD eventNumber(std::string_view name) {
  // 0xFFFF lies outside 1 to 32, so such a name sets no bit in the event mask. The copy below
  // supplies the terminating zero that a string_view need not have.
  if (name.empty() || name.size() > 255) return 0xFFFF;
  std::string z(name);
  return static_cast<WORD>(SYMLOOKUPNUMBER(0, z.c_str()));
}

// Lays out header, code, name and a closing zero, which comes from the zero-filled vector. The
// length fields hold 16 bits, so append checks the vector's real size before it accepts the
// record.
std::vector<BYTE> handlerRecord(const HandlerCode& h) {
  size_t nameAt = kHandlerHeaderSize + h.code.size();
  std::vector<BYTE> r(nameAt + h.name.size() + 1, 0);
  if (!h.code.empty()) std::memcpy(r.data() + kHandlerHeaderSize, h.code.data(), h.code.size());
  if (!h.name.empty()) std::memcpy(r.data() + nameAt, h.name.data(), h.name.size());
  r[kRecKind] = h.kind;
  r[kRecParamBytes] = h.paramBytes;
  wr16(&r[kRecLength], static_cast<WORD>(r.size()));
  r[kRecFlags] = h.flags;
  wr16(&r[kRecNameOffset], static_cast<WORD>(nameAt));
  wr16(&r[kRecCodeLength], static_cast<WORD>(h.code.size()));
  wr16(&r[kRecParamCount], h.paramCount);
  wr16(&r[kRecLocalBytes], h.localBytes);
  wr16(&r[kRecTextPos], h.textPos);
  wr16(&r[kRecTextLen], h.textLen);
  return r;
}

// Every limit is tested before anything is stored, so a refused handler leaves the writer as it
// was and the earlier handlers can still be written out.
bool BlockWriter::append(const HandlerCode& h) {
  std::vector<BYTE> rec = handlerRecord(h);
  if (rec.size() > kMaxBufferSize || code_.size() + rec.size() > kMaxBufferSize) return false;
  // A debug group is a count word followed by its entries; a handler without entries gets no group
  // at all, so groups can be fewer than handlers.
  size_t debugBytes = h.debug.empty() ? 0 : 2 + kDebugEntrySize * h.debug.size();
  if (debug_.size() + debugBytes > kMaxBufferSize) return false;
  // The index needs 4 bytes per handler, counting the new one, plus its 2-byte count.
  if ((index_.size() + 1) * 4 + 2 > kMaxBufferSize) return false;
  WORD offset = static_cast<WORD>(code_.size());
  code_.insert(code_.end(), rec.begin(), rec.end());
  if (!h.debug.empty()) {
    put16(debug_, static_cast<WORD>(h.debug.size()));
    for (const DebugEntry& e : h.debug) {
      debug_.push_back(e.kind);
      put16(debug_, e.pc);
      put16(debug_, e.textPos);
      put16(debug_, e.textLen);
    }
  }
  index_.push_back({hashHandlerName(h.name, h.kind), offset, h.kind, h.name});
  variables_.push_back(h.variables);
  WORD n = eventNumber(h.name);
  // Event 1 sets bit 0 and event 32 sets bit 31. readBlock rebuilds the mask by the same rule and
  // refuses a block where the two differ.
  if (n >= 1 && n <= 32) mask_ |= DWORD{1} << (n - 1);
  return true;
}

bool BlockWriter::has(BYTE kind, std::string_view name) const {
  WORD hash = hashHandlerName(name, kind);
  for (const Entry& e : index_)
    if (e.kind == kind && e.hash == hash && sameName(e.name, name)) return true;
  return false;
}

size_t BlockWriter::blockSize() const { return kBlockHeaderSize + 2 + 4 * index_.size() + code_.size(); }

// Returns an empty vector when the block would be too long. The fields must be put in exactly this
// order, as readBlock finds them by fixed offsets. With two handlers the code area starts 2 + 8 =
// 10 bytes after the header.
std::vector<BYTE> BlockWriter::block(bool textStored, WORD flagWord) const {
  size_t total = blockSize();
  if (total > kMaxBlockSize) return {};
  std::vector<BYTE> b;
  b.reserve(total);
  put16(b, kBlockFormat);
  put16(b, static_cast<WORD>(mask_));
  put16(b, static_cast<WORD>(mask_ >> 16));
  put16(b, kBlockHeaderSize);
  put16(b, static_cast<WORD>(kBlockHeaderSize + 2 + 4 * index_.size()));
  put16(b, 0);
  // A zero here means the length is not given; the reader then works it out from the block's size
  // and skips the comparison.
  put16(b, textStored ? static_cast<WORD>(code_.size()) : 0);
  put16(b, flagWord);
  put16(b, static_cast<WORD>(index_.size()));
  for (const Entry& e : index_) {
    put16(b, e.hash);
    put16(b, e.offset);
  }
  b.insert(b.end(), code_.begin(), code_.end());
  return b;
}

// Without debug entries the result is empty, without even an end word; readDebugTable reports such
// input as a failure, so an empty table has to be told apart beforehand.
std::vector<BYTE> BlockWriter::debugTable() const {
  if (debug_.empty()) return {};
  std::vector<BYTE> t = debug_;
  put16(t, kDebugTableEnd);
  return t;
}

// Stops at the first rule broken and returns no handlers then, though header fields already read
// stay filled in. Each check relies on the ones before it for its bounds, so their order matters.
BlockInfo readBlock(const BYTE* data, size_t size) {
  BlockInfo info;
  auto fail = [&](std::string why) {
    info.status = BlockStatus::Damaged;
    info.why = std::move(why);
    info.handlers.clear();
    return info;
  };
  if (!data || size < kBlockHeaderSize + 2) return fail("shorter than a header and an index");
  if (size > kMaxBlockSize) return fail("longer than 65,535 bytes");
  WORD format = rd16(data);
  // An older format is reported as Old rather than Damaged, and before the other fields are read,
  // since they are checked only against the current layout.
  if (format < kBlockFormat) {
    info.status = BlockStatus::Old;
    info.why = "compiled by an older version";
    return info;
  }
  if (format > kBlockFormat) return fail("unknown format word");
  info.mask = rd32(data + 2);
  if (rd16(data + 6) != kBlockHeaderSize) return fail("the index does not follow the header");
  if (rd16(data + 10) != 0) return fail("header word 10 is not 0");
  info.codeAreaLength = rd16(data + 12);
  info.flagWord = rd16(data + 14);
  WORD count = rd16(data + kBlockHeaderSize);
  size_t codeArea = kBlockHeaderSize + 2 + 4 * static_cast<size_t>(count);
  // Has to precede the loop, which reads index entries without testing each one against the
  // block's size.
  if (codeArea > size) return fail("the index runs past the block");
  if (rd16(data + 8) != codeArea) return fail("the code area does not follow the index");
  info.codeArea = codeArea;
  size_t codeLen = size - codeArea;
  if (info.codeAreaLength != 0 && info.codeAreaLength != codeLen) return fail("the stored code length is wrong");
  DWORD mask = 0;
  size_t expect = 0;  // records stand back to back in index order
  for (WORD k = 0; k < count; ++k) {
    const BYTE* e = data + kBlockHeaderSize + 2 + 4 * k;
    BlockHandler h;
    h.hash = rd16(e);
    h.codeOffset = rd16(e + 2);
    std::string n = std::to_string(k);
    // Requiring the exact expected offset rules out gaps, overlaps and reordered records in one
    // test.
    if (h.codeOffset != expect) return fail("handler " + n + " does not follow the one before");
    h.record = codeArea + h.codeOffset;
    if (h.record + kHandlerHeaderSize + 1 > size) return fail("handler " + n + " runs past the block");
    const BYTE* r = data + h.record;
    size_t recLen = rd16(r + kRecLength);
    // The smallest record is a header, no code, a one-letter name and its zero.
    if (recLen < kHandlerHeaderSize + 2 || h.record + recLen > size)
      return fail("handler " + n + " has a bad length");
    size_t nameAt = rd16(r + kRecNameOffset);
    h.codeLength = rd16(r + kRecCodeLength);
    if (nameAt != kHandlerHeaderSize + h.codeLength || nameAt >= recLen)
      return fail("handler " + n + " has a bad name offset");
    const void* zero = std::memchr(r + nameAt, 0, recLen - nameAt);
    // The first zero must be the record's last byte, so a name can neither contain a zero nor be
    // followed by padding.
    if (!zero || static_cast<const BYTE*>(zero) != r + recLen - 1)
      return fail("handler " + n + " name is not terminated at the record's end");
    h.name.assign(reinterpret_cast<const char*>(r + nameAt), recLen - 1 - nameAt);
    if (h.name.empty()) return fail("handler " + n + " has no name");
    h.kind = r[kRecKind];
    if (h.kind != kHandlerMessage && h.kind != kHandlerFunction && h.kind != kHandlerNotifyBefore &&
        h.kind != kHandlerNotifyAfter && h.kind != kHandlerGet && h.kind != kHandlerSet)
      return fail("handler " + n + " has an unknown kind");
    // The stored hash has to be right because findHandler compares it first and would miss a
    // handler filed under another value.
    if (hashHandlerName(h.name, h.kind) != h.hash) return fail("handler " + n + " hash does not match its name");
    h.paramBytes = r[kRecParamBytes];
    h.flags = r[kRecFlags];
    h.paramCount = rd16(r + kRecParamCount);
    h.localBytes = rd16(r + kRecLocalBytes);
    h.textPos = rd16(r + kRecTextPos);
    h.textLen = rd16(r + kRecTextLen);
    h.code = h.record + kHandlerHeaderSize;
    size_t end = 0;
    std::string why;
    if (!checkInstructions(data + h.code, h.codeLength, end, why)) return fail("handler " + n + ": " + why);
    h.instructionsEnd = h.code + end;
    WORD ev = eventNumber(h.name);
    if (ev >= 1 && ev <= 32) mask |= DWORD{1} << (ev - 1);
    expect = h.codeOffset + recLen;
    if (expect > 0xFFFF) return fail("handler " + n + " ends past the last code offset");
    info.handlers.push_back(std::move(h));
  }
  if (codeArea + expect != size) return fail("bytes follow the last handler");
  if (mask != info.mask) return fail("the event mask does not match the handler names");
  info.status = BlockStatus::Ok;
  return info;
}

// Returns the position in index order of the first match, or -1 when there is none or the block
// did not read as Ok. The kind is part of the match, so a get and a set handler may share a name.
int findHandler(const BlockInfo& info, std::string_view name, BYTE kind) {
  if (info.status != BlockStatus::Ok) return -1;
  WORD hash = hashHandlerName(name, kind);
  for (size_t i = 0; i < info.handlers.size(); ++i) {
    const BlockHandler& h = info.handlers[i];
    if (h.hash == hash && h.kind == kind && sameName(h.name, name)) return static_cast<int>(i);
  }
  return -1;
}

// Reads groups, each a count and its entries, until the end word. A failure drops the groups read
// so far and leaves `ok` unset, with the reason in `why`.
DebugTableInfo readDebugTable(const BYTE* data, size_t size) {
  DebugTableInfo t;
  size_t at = 0;
  while (true) {
    if (at + 2 > size) {
      t.why = "the table has no end word";
      t.groups.clear();
      return t;
    }
    WORD m = rd16(data + at);
    at += 2;
    if (m == kDebugTableEnd) break;
    // A zero count is refused because append never writes an empty group. The size test covers the
    // whole group, so the entry reads below need none.
    if (m == 0 || at + kDebugEntrySize * m > size) {
      t.why = "a count runs past the table";
      t.groups.clear();
      return t;
    }
    std::vector<DebugEntry> g;
    for (WORD i = 0; i < m; ++i, at += kDebugEntrySize) {
      const BYTE* e = data + at;
      DebugEntry d{e[0], rd16(e + 1), rd16(e + 3), rd16(e + 5)};
      // Within a group the code positions may repeat but not fall: 0, 4, 4, 9 passes and 0, 9, 4
      // fails. The next group starts afresh.
      if ((d.kind != kDebugStatement && d.kind != kDebugHandler) || (!g.empty() && d.pc < g.back().pc)) {
        t.why = "a bad entry";
        t.groups.clear();
        return t;
      }
      g.push_back(d);
    }
    t.groups.push_back(std::move(g));
  }
  if (at != size) {
    t.why = "bytes follow the end word";
    t.groups.clear();
    return t;
  }
  t.ok = true;
  return t;
}

}  // namespace ql::cmp
