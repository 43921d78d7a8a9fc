// fuzz-libs: ql30bas
// Memory streams are outside input (the clipboard, undo records): the reader
// takes items apart by a script of reads and must answer a short or lying
// stream with a failed read, never read outside the block. The items it did
// read, written again by the writer, give back the very bytes they came from.
//
// Input: byte 0 is the number k of reads (at most 31), bytes 1..k the reads
// (low 3 bits the item kind, the rest a count for raw byte reads), then the
// stream block itself, its length word included.
#include <stdlib.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "book_file.h"
#include "platform/kernel.h"
#include "store/arena.h"
#include "store/members.h"
#include "store/objfile.h"
#include "store/status.h"
#include "store/stream.h"

namespace {

void require(bool ok) {
  if (!ok) std::abort();
}

// One object file for every input; each input reads into a fresh segment.
struct Segment {
  HOBJFILE file = 0;
  OBJID id = 0;
  Segment() {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    file = OBJFILECREATE(&st, OBJKIND_BOOK);
    require(file != 0);
  }
};

// What one successful read gave, to be written again.
struct Item {
  int kind;  // 0 word, 1 long, 2 bytes, 3 block, 4 string
  std::vector<uint8_t> bytes;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Segment seg;
  if (size < 1) return 0;
  const size_t k = data[0] & 31;
  if (size < 1 + k) return 0;
  const uint8_t* ops = data + 1;
  const uint8_t* stream = data + 1 + k;
  const size_t n = size - 1 - k;

  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
  if (n) {
    std::memcpy(GlobalLock(h), stream, n);
    GlobalUnlock(h);
  }
  STREAMREADER r;
  if (!STREAMREADOPEN(&r, h)) {
    require(n < 4 || ql::load32(stream) > n);
    GlobalFree(h);
    return 0;
  }
  require(n >= 4 && r.lLength <= n);

  CDBSTATUS st = 0;
  seg.id = OBJNEWSEG(&st, seg.file, 5, 20);
  require(seg.id != 0);
  void* base = OBJLOCK(&st, seg.file, seg.id);
  require(base != nullptr);
  std::vector<Item> items;
  std::vector<WORD> nearObjs;
  std::vector<OBJID> segObjs;
  bool failed = false;   // a read ran past the end: every later one must fail
  bool stopped = false;  // the items from here on are not compared
  DWORD goodEnd = 4;  // where the last successful read ended
  for (size_t i = 0; i < k; ++i) {
    const int kind = ops[i] & 7;
    const DWORD before = r.lPos;
    bool ok = false;
    Item item{0, {}};
    switch (kind) {
      case 0: {
        WORD v = STREAMREADWORD(&st, &r);
        ok = st == 0;
        item = {0, {uint8_t(v), uint8_t(v >> 8)}};
        break;
      }
      case 1: {
        DWORD v = STREAMREADLONG(&st, &r);
        ok = st == 0;
        item = {1, {uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)}};
        break;
      }
      case 2:
      case 6: {
        DWORD count = kind == 2 ? DWORD(ops[i] >> 3) * 37 : ql::store::streamRemaining(&r);
        std::vector<uint8_t> buf(count);
        ok = STREAMREADBYTES(&r, buf.data(), count);
        item = {2, buf};
        break;
      }
      case 3:
      case 4: {
        WORD o = 0;
        OBJID id = 0;
        if (kind == 3) o = STREAMREADNEAR(&st, &r, 0, base);
        else id = STREAMREADSEG(&st, &r, 3, seg.file);
        ok = st == 0;
        item.kind = 3;
        if (ok && (o || id)) {
          DWORD len = r.lPos - before - 4;
          const uint8_t* p = nullptr;
          void* locked = nullptr;
          if (o) {
            p = static_cast<const uint8_t*>(base) - LOWORD(seg.id) + o;
            nearObjs.push_back(o);
          } else {
            locked = OBJLOCK(&st, seg.file, id);
            require(locked != nullptr);
            p = static_cast<const uint8_t*>(locked);
            segObjs.push_back(id);
          }
          require(std::memcmp(p, stream + before + 4, len) == 0);
          item.bytes.assign(p, p + len);
          if (locked) OBJUNLOCK(&st, locked);
        }
        break;
      }
      case 5: {
        WORD o = STREAMREADSTRING(&st, &r, base);
        ok = st == 0;
        item.kind = 4;
        if (o) {
          const char* s = static_cast<const char*>(base) - LOWORD(seg.id) + o;
          item.bytes.assign(s, s + std::strlen(s));
          nearObjs.push_back(o);
        }
        break;
      }
      default: {
        ok = STREAMREADBYTES(&r, nullptr, 0);
        item = {2, {}};
        break;
      }
    }
    if (failed) require(!ok);  // a used-up reader stays used up
    if (!ok) {
      // Past the end the reader is used up; an item too large for a segment
      // leaves it after the item's length, and the comparison ends there.
      if (kind == 2 || kind == 6 || kind == 7 || st == CDBSTATUS_STREAM_SHORT) failed = true;
      stopped = true;
      continue;
    }
    require(r.lPos <= r.lLength);
    // A string with a zero inside reads back shorter; it cannot be compared.
    if (item.kind == 4 && item.bytes.size() != DWORD(r.lPos - before - 2)) stopped = true;
    if (stopped) continue;
    goodEnd = r.lPos;
    items.push_back(std::move(item));
  }
  STREAMREADCLOSE(&r);

  // Written again, the items read make the same bytes.
  STREAMWRITER w;
  require(STREAMWRITEOPEN(&w));
  for (const Item& it : items) {
    switch (it.kind) {
      case 0: require(STREAMWRITEWORD(&w, ql::load16(it.bytes.data()))); break;
      case 1: require(STREAMWRITELONG(&w, ql::load32(it.bytes.data()))); break;
      case 2: {
        size_t off = 0;
        do {
          WORD part = static_cast<WORD>(std::min<size_t>(it.bytes.size() - off, 0xFFFF));
          require(STREAMWRITEBYTES(&w, it.bytes.data() + off, part));
          off += part;
        } while (off < it.bytes.size());
        break;
      }
      case 3: require(STREAMWRITEBLOCK(&w, it.bytes.data(), static_cast<DWORD>(it.bytes.size()))); break;
      default: {
        std::string s(it.bytes.begin(), it.bytes.end());
        require(STREAMWRITESTRING(&w, s.empty() ? nullptr : s.c_str()));
        break;
      }
    }
  }
  HGLOBAL out = STREAMWRITECLOSE(&w);
  require(out && GlobalSize(out) == goodEnd);
  const auto* o = static_cast<const uint8_t*>(GlobalLock(out));
  require(ql::load32(o) == goodEnd && std::memcmp(o + 4, stream + 4, goodEnd - 4) == 0);
  GlobalUnlock(out);
  GlobalFree(out);

  const BYTE* m = ql::store::segmentBase(base);
  require(ql::store::arena::verify(m, 8u + ql::store::arena::size(m)));  // every item fitted its object
  for (WORD off : nearObjs) OBJFREENEAR(&st, base, off);
  for (OBJID id : segObjs) OBJFREE(&st, seg.file, id);
  OBJUNLOCK(&st, base);
  require(OBJFREESEG(&st, seg.file, seg.id));
  GlobalFree(h);
  return 0;
}
