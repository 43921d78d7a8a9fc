// The OLE parts of transfer items: an OLE object (type 39) carries its
// reference text (near link at 43) and its data block (near link at 45: u32
// native length N, N bytes, u32 picture length P, P bytes) by value after
// the common part of its item: the text as a string item (length 0: no
// text), then the block as a block item of exactly 8 + N + P bytes (length
// 0: no block).
//
// Invariants: the writer only reads and refuses a record whose links are
// damaged; the reader checks the kind and picture bytes and every length
// before it stores a link, notes each near object it makes so that a failed
// read frees it, and never leaves a link to a block it has not checked.
#include <cstring>

#include "store/members.h"
#include "store/transfer_internal.h"

namespace ql::store::xfer {

namespace {
constexpr WORD kOleType = 39;
constexpr WORD kKind = 38, kForm = 39;  // kind 0-2 (embedded, linked, static); picture 0-2 (none, metafile, DIB)
constexpr BYTE kLastKind = 2, kLastForm = 2;
constexpr DWORD kBlockHead = 4;
constexpr DWORD kMostBlock = 0xFFF0;  // the largest data block a record is given

// The bytes of a data block that its two lengths use, or 0 when they do not
// fit in `have` bytes.
DWORD blockUse(const BYTE* d, DWORD have) {
  if (have < 2 * kBlockHead) return 0;
  const DWORD native = ql::load32(d);
  if (native > have - 2 * kBlockHead) return 0;
  const DWORD picture = ql::load32(d + kBlockHead + native);
  if (picture > have - 2 * kBlockHead - native) return 0;
  return 2 * kBlockHead + native + picture;
}
}  // namespace

bool isOle(WORD type) { return type == kOleType; }

bool writeOleParts(CDBSTATUS* st, STREAMWRITER* w, const BYTE* obj) {
  const BYTE* base = segmentBase(obj);
  std::string text;
  if (const WORD ref = ql::load16(obj + XFER_OLEREFERENCE)) {
    DWORD have = 0;
    const BYTE* t = nearAt(base, ref, &have);
    const void* end = t ? std::memchr(t, 0, have) : nullptr;
    if (!end) return fail(st, CDBSTATUS_DAMAGED);
    text.assign(reinterpret_cast<const char*>(t), static_cast<const BYTE*>(end) - t);
  }
  if (!STREAMWRITESTRING(w, text.empty() ? nullptr : text.c_str())) return fail(st, CDBSTATUS_NO_MEMORY);
  const WORD data = ql::load16(obj + XFER_OLEDATA);
  if (!data) return STREAMWRITEBLOCK(w, nullptr, 0) || fail(st, CDBSTATUS_NO_MEMORY);
  DWORD have = 0;
  const BYTE* d = nearAt(base, data, &have);
  const DWORD use = d ? blockUse(d, have) : 0;
  if (!use) return fail(st, CDBSTATUS_DAMAGED);
  return STREAMWRITEBLOCK(w, d, use) || fail(st, CDBSTATUS_NO_MEMORY);
}

bool readOleParts(CDBSTATUS* st, STREAMREADER* r, BYTE* owner, WORD h, Made& made) {
  // The segment's memory is found again after each near object is made.
  const BYTE* rec = segmentBase(owner) + h;
  if (rec[kKind] > kLastKind || rec[kForm] > kLastForm) return fail(st, CDBSTATUS_DAMAGED);
  // The text's length word, so that a zero byte inside the text shows.
  const WORD length = ql::store::streamRemaining(r) >= 2 ? ql::load16(r->lpData + r->lPos) : 0;
  const WORD text = STREAMREADSTRING(st, r, owner);
  if (*st) return false;
  if (text) {
    made.nears.push_back({text, false});
    if (std::memchr(segmentBase(owner) + text, 0, length)) return fail(st, CDBSTATUS_DAMAGED);
  }
  DWORD n = 0;
  if (!peekBlock(st, r, &n)) return false;
  WORD data = 0;
  if (n == 0) {
    STREAMREADLONG(st, r);
    if (*st) return false;
  } else {
    if (n < 2 * kBlockHead || n > kMostBlock) return fail(st, CDBSTATUS_DAMAGED);
    data = readNear(st, r, 0, owner, n, made);
    if (!data) return false;
    if (blockUse(segmentBase(owner) + data, n) != n) return fail(st, CDBSTATUS_DAMAGED);
  }
  BYTE* base = segmentBase(owner);
  ql::store16(base + h + XFER_OLEREFERENCE, text);
  ql::store16(base + h + XFER_OLEDATA, data);
  return true;
}

}  // namespace ql::store::xfer
