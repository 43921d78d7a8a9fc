// fuzz-libs: ql30bas
// Member orders come from books: a layer's order array, a group's count and
// entries and every parent word may be anything. Attaching, detaching,
// moving, reordering, listing, saving and restoring must stay inside the
// segment and leave its arena sound.
//
// Input: the layer list's capacity and count words, the group's count word,
// a byte with the number of shapes (at most 8), then words: the layer's
// order entries (count of them), the group's entries (5 words each), the
// shapes' parent words, and a script of operations (a byte each, with the
// next byte as argument). A word with bit 15 set names object n of the
// segment (0 the layer, 1 the group, 2.. the shapes), so that the bytes can
// reach real objects; others stand as they are.
#include <stdlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "store/arena.h"
#include "store/layerlist.h"
#include "store/memberorder.h"
#include "store/members.h"
#include "store/objfile.h"
#include "store/objstore_internal.h"
#include "store/status.h"

namespace {

HOBJFILE fileOnce() {
  static HOBJFILE f = [] {
    char tmpl[] = "/tmp/qlfuzzorderXXXXXX";
    std::string dir = mkdtemp(tmpl);
    setenv("HOME", dir.c_str(), 1);
    setenv("XDG_CONFIG_HOME", (dir + "/cfg").c_str(), 1);
    setenv("XDG_CACHE_HOME", (dir + "/cache").c_str(), 1);
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    return OBJFILECREATE(&st, OBJKIND_BOOK);
  }();
  return f;
}

struct Reader {
  const uint8_t* p;
  size_t n, pos = 0;
  WORD word() {
    WORD w = pos + 2 <= n ? ql::load16(p + pos) : 0;
    pos += 2;
    return w;
  }
  BYTE byte() { return pos < n ? p[pos++] : 0; }
  bool more() const { return pos < n; }
};

BYTE* newNear(void* seg, WORD bytes, WORD type) {
  CDBSTATUS st = 0;
  auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(bytes + 2), type)));
  if (!p) std::abort();
  std::memset(p, 0, bytes);
  return p;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 7) return 0;
  HOBJFILE file = fileOnce();
  if (!file) return 0;
  CDBSTATUS st = 0;
  OBJID id = OBJNEWSEG(&st, file, OBJTYPE_BACKGROUND, 101 + 2);
  if (!id) return 0;
  auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file, id));
  if (!layer) std::abort();
  BYTE* base = ql::store::segAt(layer)->base;
  auto sound = [&](int line) {
    ql::store::LoadedSeg* s = ql::store::segAt(layer);
    if (!s || !ql::store::arena::verify(s->base, s->memSize())) {
      std::fprintf(stderr, "arena unsound at line %d\n", line);
      std::abort();
    }
  };
  auto off = [&](const void* p) { return static_cast<WORD>(static_cast<const BYTE*>(p) - base); };

  Reader r{data, size};
  const WORD cap = r.word() % 64, count = r.word(), gcount = r.word();
  const BYTE nShapes = static_cast<BYTE>(r.byte() % 9);
  BYTE* list = newNear(layer, LAYEROBJLIST_SIZE, OBJTYPE_LAYERLIST);
  ql::store16(layer + LAYER_LISTHANDLE, off(list));
  BYTE* group = newNear(layer, GROUP_SIZE, OBJTYPE_GROUP);
  std::vector<WORD> objs{off(layer), off(group)};
  for (BYTE i = 0; i < nShapes; ++i) objs.push_back(off(newNear(layer, 40, 8)));
  auto handle = [&](WORD w) -> WORD { return (w & 0x8000) ? objs[(w & 0xFF) % objs.size()] : w; };

  const WORD shownL = static_cast<WORD>(std::min<size_t>(count, 64));
  BYTE* arr = newNear(layer, static_cast<WORD>(2 * std::max<WORD>(cap, shownL)), 0);
  list = base + ql::load16(layer + LAYER_LISTHANDLE);
  ql::store16(list, cap);
  ql::store16(list + 2, count);
  ql::store16(list + 12, off(arr));
  for (WORD i = 0; i < shownL; ++i) ql::store16(arr + 2 * i, handle(r.word()));
  const WORD shownG = static_cast<WORD>(std::min<size_t>(gcount, 32));
  if (shownG) {
    BYTE* ga = newNear(layer, static_cast<WORD>(MEMBERORDER_ENTRY * shownG), 0);
    for (WORD i = 0; i < shownG; ++i) {
      ql::store16(ga + MEMBERORDER_ENTRY * i, handle(r.word()));
      for (int k = 1; k < 5; ++k) ql::store16(ga + MEMBERORDER_ENTRY * i + 2 * k, r.word());
    }
    ql::store16(group + GROUP_MEMBERS, off(ga));
  }
  ql::store16(group + GROUP_COUNT, gcount);
  for (size_t i = 2; i < objs.size(); ++i) ql::store16(base + objs[i] + GRAPHIC_PARENT, handle(r.word()));
  ql::store16(group + GRAPHIC_PARENT, handle(r.word()));
  sound(__LINE__);

  // The script: each operation names a shape and a container (layer or group).
  for (int steps = 0; steps < 32 && r.more(); ++steps) {
    const BYTE op = r.byte(), arg = r.byte();
    BYTE* shape = nShapes ? base + objs[2 + arg % nShapes] : group;
    BYTE* target = (arg & 0x80) ? group : layer;
    switch (op % 10) {
      case 0: CDBATTACHTOPARENT(&st, shape, target, static_cast<int>(arg % 12) - 1); break;
      case 1: CDBDETACHFROMPARENT(&st, shape); break;
      case 2: if (shape != group) CDBSETPARENT(&st, shape, target); break;
      case 3: CDBINDEXINPARENT(shape); break;
      case 4: CDBMEMBERORDERCOMPARE(&st, group, off(shape), handle(static_cast<WORD>(0x8000 | arg))); break;
      case 5: CDBREORDERMEMBER(arg % 5, handle(static_cast<WORD>(0x8000 | (arg >> 3))), off(shape), group); break;
      case 6: CDBSETMEMBERINDEX(&st, group, off(shape), arg); break;
      case 7: {
        MEMBERLISTENTRY out[40];
        WORD n = CDBLISTMEMBERS(&st, group, out, static_cast<WORD>(arg % 41));
        if (!st && n > 40) std::abort();
        break;
      }
      case 8: {
        HGLOBAL h = CDBSAVEMEMBERORDER(&st, group);
        if (h) {
          if (CDBRESTOREMEMBERORDER(&st, group, h) == FALSE && st != CDBSTATUS_DAMAGED) std::abort();
          GlobalFree(h);
        }
        break;
      }
      case 9: {
        // A block from the input, with offsets that reach real objects.
        const WORD n = static_cast<WORD>(arg % 6);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 2 + MEMBERORDER_ENTRY * n);
        auto* p = static_cast<BYTE*>(GlobalLock(h));
        ql::store16(p, static_cast<WORD>(arg % 8));
        for (WORD i = 0; i < n; ++i) {
          ql::store16(p + 2 + MEMBERORDER_ENTRY * i, handle(r.word()));
          for (int k = 1; k < 5; ++k) ql::store16(p + 2 + MEMBERORDER_ENTRY * i + 2 * k, 0);
        }
        GlobalUnlock(h);
        CDBRESTOREMEMBERORDER(&st, group, h);
        GlobalFree(h);
        break;
      }
    }
    sound(__LINE__);
  }
  OBJUNLOCK(&st, layer);
  OBJFREESEG(&st, file, id);
  return 0;
}
