// The saved form of arrays, and the kind methods of lists and arrays.
//
// After the kind word: the head as in memory, with the first-chunk field
// holding the head's size and the last-chunk field the offset of the top
// level's last chunk (both 0 when a sparse array has no elements yet), then
// the chunks depth first, each as next (u32), previous (u32), capacity (u16,
// equal to the count), count (u16) and count slots. Offsets count from the
// first byte of the head; the chunks of one level link in a circle. A value
// element's slot holds the offset of its saved form (kind word and form),
// which follows its chunk; a slot of an upper level of a sparse array holds
// the offset of its child level's first chunk, which follows before the
// chunk's next sibling. Offset 0 in either slot means "nothing": an empty
// value element, or no child level.
#include <cstring>
#include <vector>

#include "values/array_internal.h"
#include "values/list.h"

using ql::load16;
using ql::load32;
using ql::store16;
using ql::store32;
using namespace ql::value;
using namespace ql::value::detail;

namespace {

constexpr int kMaxNesting = 16;  // arrays inside arrays inside a saved form
thread_local int g_nesting = 0;

struct NestingGuard {
  NestingGuard() { ++g_nesting; }
  ~NestingGuard() { --g_nesting; }
};

// Appends the chunk list at `first` to `out`; answers the first chunk's offset.
bool writeList(PLCONTEXT* ctx, const ArrayShape& s, DWORD first, UINT level, std::vector<BYTE>& out,
               DWORD* firstOff, DWORD* lastOff) {
  HEAP* heap = ctx->lpHeap;
  *firstOff = *lastOff = 0;
  if (!first) return true;
  UINT size = slotSizeOf(s, level);
  bool values = valueSlotsOf(s, level);
  std::vector<DWORD> offs;
  DWORD a = first;
  do {
    BYTE* c = at(heap, a);
    WORD n = load16(c + CH_COUNT);
    auto off = static_cast<DWORD>(out.size());
    offs.push_back(off);
    out.resize(off + CH_DATA + size * n);
    store16(&out[off + CH_CAPACITY], n);
    store16(&out[off + CH_COUNT], n);
    for (WORD i = 0; i < n; ++i) {
      const BYTE* from = c + CH_DATA + size * i;
      DWORD slot = off + CH_DATA + size * i;
      if (level + 1 < s.levels) {
        DWORD cf, cl;
        if (!writeList(ctx, s, load32(from), level + 1, out, &cf, &cl)) return false;
        store32(&out[slot], cf);
      } else if (values) {
        VALUE v = load32(from);
        DWORD bytes = v == VALUE_EMPTY ? 0 : VALUESAVEDSIZE(ctx, v);
        DWORD at = 0;
        if (bytes) {
          at = static_cast<DWORD>(out.size());
          out.resize(at + bytes);
          VALUESTREAM st{out.data() + at, out.data() + at + bytes};
          if (!VALUESAVESTREAM(ctx, v, &st)) return false;
        }
        store32(&out[slot], at);
      } else {
        std::memcpy(&out[slot], from, size);
      }
    }
    a = load32(c + CH_NEXT);
  } while (a != first);
  for (size_t k = 0; k < offs.size(); ++k) {
    store32(&out[offs[k] + CH_NEXT], offs[(k + 1) % offs.size()]);
    store32(&out[offs[k] + CH_PREV], offs[(k + offs.size() - 1) % offs.size()]);
  }
  *firstOff = offs.front();
  *lastOff = offs.back();
  return true;
}

bool buildSaved(PLCONTEXT* ctx, VALUE array, std::vector<BYTE>& out) {
  const BYTE* head = arrayHead(ctx, array);
  ArrayShape s = shapeOf(head);
  UINT headSize = AV_DIM0 + 4u * s.dims;
  out.assign(head, head + headSize);
  DWORD f, l;
  if (!writeList(ctx, s, load32(head + AV_FIRST), 0, out, &f, &l)) return false;
  store32(&out[AV_FIRST], f);
  store32(&out[AV_LAST], l);
  return true;
}

// Reading a saved array: every chunk and element must start at or after the
// end of what was read before it, so each byte is read once and the walk ends.
struct Reader {
  PLCONTEXT* ctx;
  const BYTE* base;
  DWORD avail;
  ArrayShape s;
  DWORD cursor;  // the end of what has been read so far

  bool fail(WORD code) {
    CDBSETPLERR(ctx, 2, code, 0);
    return false;
  }

  bool element(DWORD off, VALUE* out) {
    if (off == 0) {
      *out = VALUE_EMPTY;
      return true;
    }
    if (off < cursor) return fail(ERR_DAMAGED);
    if (off > avail || avail - off < 2) return fail(ERR_STREAMEND);
    VALUESTREAM st{const_cast<BYTE*>(base) + off, const_cast<BYTE*>(base) + avail};
    DWORD used = 0;
    VALUE v = 0;
    if (ctx->err.wClass != 0 || !loadValue(ctx, &st, &v, &used) || ctx->err.wClass != 0) {
      if (ctx->err.wClass == 0) fail(ERR_DAMAGED);
      return false;
    }
    if (v == VALUE_NULLREF || VALUEKIND(v) == VK_NONE || used > avail - off) return fail(ERR_DAMAGED);
    cursor = off + used;
    *out = v;
    return true;
  }

  // Reads the list at `off`; *first receives the new chunks' first address,
  // *total the slots of the level, *lastOff the saved offset of its last chunk.
  bool list(DWORD off, UINT level, DWORD* first, DWORD* total, DWORD* lastOff) {
    HEAP* heap = ctx->lpHeap;
    UINT size = slotSizeOf(s, level);
    bool values = valueSlotsOf(s, level);
    *first = 0;
    *total = 0;
    DWORD cur = off, prevOff = 0;
    for (;;) {
      if (cur < cursor) return fail(ERR_DAMAGED);
      if (cur > avail || avail - cur < CH_DATA) return fail(ERR_STREAMEND);
      const BYTE* ch = base + cur;
      DWORD next = load32(ch + CH_NEXT), prev = load32(ch + CH_PREV);
      WORD cap = load16(ch + CH_CAPACITY), n = load16(ch + CH_COUNT);
      if (n == 0 || cap != n || DWORD{n} * size > ARRAYCHUNK_MAX_BYTES) return fail(ERR_DAMAGED);
      if (cur != off && prev != prevOff) return fail(ERR_DAMAGED);
      if (avail - cur - CH_DATA < DWORD{n} * size) return fail(ERR_STREAMEND);
      cursor = cur + CH_DATA + DWORD{n} * size;
      *total += n;
      if (*total > 0xFFFF) return fail(ERR_DAMAGED);
      BYTE* c = newArrayChunk(ctx, ctx->nFrame, size, n, values);
      if (!c) return false;
      store16(c + CH_COUNT, n);
      linkLast(heap, first, c);
      for (WORD i = 0; i < n; ++i) {
        const BYTE* from = ch + CH_DATA + size * i;
        BYTE* to = c + CH_DATA + size * i;
        if (level + 1 < s.levels) {
          DWORD childOff = load32(from), child = 0, childTotal, childLast;
          if (childOff) {
            if (!list(childOff, level + 1, &child, &childTotal, &childLast)) return false;
            if (childTotal > limitOf(level + 1)) return fail(ERR_DAMAGED);
          }
          store32(to, child);
        } else if (values) {
          VALUE v;
          if (!element(load32(from), &v)) return false;
          store32(to, v);
        } else {
          std::memcpy(to, from, size);
        }
      }
      prevOff = cur;
      if (next == off) break;
      if (next <= cur) return fail(ERR_DAMAGED);
      cur = next;
    }
    // The circle closes: the first chunk's previous is the last.
    if (load32(base + off + CH_PREV) != prevOff) return fail(ERR_DAMAGED);
    *lastOff = prevOff;
    return true;
  }

  DWORD sizeAt(UINT k) const { return load16(base + AV_DIM0 + 4 * k); }
  DWORD limitOf(UINT level) const { return s.sparse ? sizeAt(level) : 0xFFFFFFFFu; }
};

bool headerSound(const BYTE* h, UINT headSize, const ArrayShape& s) {
  WORD sparse = load16(h + AV_SPARSE), values = load16(h + AV_VALUES);
  if (sparse > 1 || values > 1) return false;
  if (s.dims < 1 || s.dims > ARRAY_MAX_DIMS || s.elemSize < 1 || s.elemSize > ARRAYCHUNK_MAX_BYTES) return false;
  if ((values != 0) != (ARRAYHOLDSVALUES(load16(h + AV_TYPE), s.elemSize) != 0)) return false;
  DWORD first = load32(h + AV_FIRST), last = load32(h + AV_LAST);
  if (sparse) {
    if (load32(h + AV_COUNT) != 0) return false;
    return (first == 0 && last == 0) || first == headSize;
  }
  uint64_t count = 1;
  for (UINT k = s.dims; k-- > 0;) {
    if (load16(h + AV_DIM0 + 4 * k + 2) != count) return false;
    count *= load16(h + AV_DIM0 + 4 * k);
    if (count == 0 || count > 0xFFFFFFFFu || (k > 0 && count > 0xFFFF)) return false;
  }
  return count == load32(h + AV_COUNT) && first == headSize;
}

// Kind methods of lists.
BOOL listFromString(PLCONTEXT* ctx, VALUE* out, VALUE text, DWORD) {
  VALUE list;
  if (!VALUENEWSTACK(ctx, &list, 0)) return FALSE;
  const char* p = nullptr;
  DWORD len = 0;
  if (text != VALUE_EMPTY && !(stringView(ctx, text, &p, &len) && len == 0)) {
    CritScope cs(ctx->lpHeap);
    if (!STACKSPLITTEXT(ctx, list, text)) return FALSE;
  }
  *out = list;
  return TRUE;
}

// Kind methods of arrays.
BOOL arrayToString(PLCONTEXT* ctx, VALUE*, VALUE) {
  CDBSETPLERR(ctx, 2, ERR_ARRAYTEXT, 0);
  return FALSE;
}
BOOL arrayFromString(PLCONTEXT* ctx, VALUE*, VALUE text, DWORD) {
  CDBSETPLERR(ctx, 3, ERR_NOTARRAY, text);
  return FALSE;
}

BOOL noNativeForm(PLCONTEXT*, void*, DWORD, VALUE, DWORD) { return FALSE; }

const VALUEMETHODS kList = {VCLASS_OTHER, STACKTOTEXT, listFromString, heapDataPointer, noNativeForm,
                            listCopy, VALUEVALIDATEDEFAULT, textSavedSize, textLoad, textSave};
const VALUEMETHODS kArray = {VCLASS_OTHER, arrayToString, arrayFromString, heapDataPointer, noNativeForm,
                             arrayCopy, VALUEVALIDATEDEFAULT, arraySavedSize, arrayLoad, arraySave};
const KindMethodsRegistration kRegList(VK_LIST, &kList);
const KindMethodsRegistration kRegArray(VK_ARRAY, &kArray);
// Freeing and marking reach every chunk and element.
const bool kHooksInstalled = (installKindHooks(VK_LIST, {listFree, listMark}),
                              installKindHooks(VK_ARRAY, {arrayFree, arrayMark}), true);

}  // namespace

namespace ql::value {

DWORD arraySavedSize(PLCONTEXT* ctx, VALUE array) {
  std::vector<BYTE> out;
  if (VALUEKIND(array) != VK_ARRAY || !buildSaved(ctx, array, out)) return 0;
  return static_cast<DWORD>(out.size());
}

BOOL arraySave(PLCONTEXT* ctx, VALUE array, const VALUESTREAM* stream) {
  std::vector<BYTE> out;
  if (VALUEKIND(array) != VK_ARRAY || !buildSaved(ctx, array, out)) return FALSE;
  if (!stream->lpPos || stream->lpEnd < stream->lpPos ||
      static_cast<size_t>(stream->lpEnd - stream->lpPos) < out.size())
    return FALSE;
  std::memcpy(stream->lpPos, out.data(), out.size());
  return TRUE;
}

BOOL arrayLoad(PLCONTEXT* ctx, const VALUESTREAM* stream, WORD, VALUE* out, DWORD* used) {
  if (g_nesting >= kMaxNesting) {
    CDBSETPLERR(ctx, 2, ERR_DAMAGED, 0);
    return FALSE;
  }
  NestingGuard nest;
  if (!stream->lpPos || stream->lpEnd < stream->lpPos) {
    CDBSETPLERR(ctx, 2, ERR_STREAMEND, 0);
    return FALSE;
  }
  size_t avail = static_cast<size_t>(stream->lpEnd - stream->lpPos);
  Reader r{ctx, stream->lpPos, static_cast<DWORD>(avail > 0xFFFFFFF0u ? 0xFFFFFFF0u : avail), {}, 0};
  if (r.avail < AV_DIM0) return r.fail(ERR_STREAMEND);
  r.s = shapeOf(r.base);
  UINT headSize = AV_DIM0 + 4u * r.s.dims;
  if (r.avail < headSize) return r.fail(ERR_STREAMEND);
  if (!headerSound(r.base, headSize, r.s)) return r.fail(ERR_DAMAGED);
  r.cursor = headSize;
  CritScope cs(ctx->lpHeap);
  BYTE* head = allocIn(ctx, ctx->nFrame, VK_ARRAY, arrayHeadBytes(r.s.dims));
  if (!head) return FALSE;
  std::memcpy(head, r.base, headSize);
  clearArrayCursor(head);
  store32(head + AV_FIRST, 0);
  store32(head + AV_LAST, 0);
  DWORD firstOff = load32(r.base + AV_FIRST);
  if (firstOff) {
    DWORD first, total, lastOff;
    if (!r.list(firstOff, 0, &first, &total, &lastOff)) return FALSE;
    if (lastOff != load32(r.base + AV_LAST)) return r.fail(ERR_DAMAGED);
    if (r.s.sparse ? total > r.sizeAt(0) : total != load32(r.base + AV_COUNT)) return r.fail(ERR_DAMAGED);
    store32(head + AV_FIRST, first);
    store32(head + AV_LAST, load32(at(ctx->lpHeap, first) + CH_PREV));
  } else if (!r.s.sparse) {
    return r.fail(ERR_DAMAGED);
  }
  *used = r.cursor;
  *out = HEAPPOINTERTOVALUE(ctx->lpHeap, head);
  return TRUE;
}

}  // namespace ql::value
