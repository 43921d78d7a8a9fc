// The graphics of buttons: the 77-byte graphics record made when a graphic
// is first set, the four slots set from resource references (each used slot
// holds one use of its resource in the book, given back when the slot is
// emptied or the button torn down), and the slots read back as references.
#include <algorithm>
#include <cstring>

#include "ql30utl/units.h"
#include "render/button_internal.h"
#include "render/resdata.h"
#include "render/shapes.h"
#include "store/resmgr.h"

namespace ql::render::btn {

// The four graphic slots' resources: each used slot holds one use of its
// resource in the book.
void releaseSlot(GraphicObjectView& v, uint8_t* slot) {
  const WORD kind = load16(slot + gfx::kKind), id = load16(slot + gfx::kResId);
  store16(slot + gfx::kHandle, 0);
  store16(slot + gfx::kResId, 0);
  CDBSTATUS st = 0;
  const HOBJFILE file = id ? OBJGETFILE(&st, v.data()) : 0;
  if (file && kind < RES_KINDS) RESMGRRELEASE(&st, file, kind, MAKELONG(0, id));
}


// The graphics record of a button, made when a graphic is first set.
uint8_t* ensureGraphics(CDBSTATUS* st, void* object) {
  GraphicObjectView v = GraphicObjectView::of(object);
  if (uint8_t* g = graphicsOf(v)) return g;
  if (v.word(kGraphics).value_or(0)) {  // a damaged link: left alone
    *st = CDBSTATUS_BAD_HANDLE;
    return nullptr;
  }
  auto* fresh = static_cast<uint8_t*>(OBJNEWNEAR(st, object, MAKELONG(static_cast<WORD>(gfx::kSize + 2), 0)));
  if (!fresh) {
    if (!*st) *st = CDBSTATUS_NO_MEMORY;
    return nullptr;
  }
  std::memset(fresh, 0, gfx::kSize);
  store16(fresh + gfx::kFormat, gfx::kCurrentFormat);
  CDBSTATUS os = 0;
  GraphicObjectView::of(object).setWord(kGraphics, LOWORD(OBJOPTOOH(&os, fresh)));
  return graphicsOf(GraphicObjectView::of(object));
}

int slotOfProperty(WORD id) {
  switch (id) {
    case GOPROP_NORMALGRAPHIC: return gfx::kNormal;
    case GOPROP_INVERTGRAPHIC: return gfx::kInvertSlot;
    case GOPROP_DISABLEDGRAPHIC: return gfx::kDisabled;
    case GOPROP_CHECKEDGRAPHIC: return gfx::kCheckedSlot;
    default: return -1;
  }
}

// A slot's graphic from a resource reference: kind in the high word, the
// stored resource number in the low word (0: the slot is emptied). The
// resource's pixel size is kept in page units.
DWORD setGraphic(CDBSTATUS* st, void* object, int slot, DWORD ref) {
  const WORD kind = HIWORD(ref), id = LOWORD(ref);
  if (id && kind >= RES_KINDS) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  CDBSTATUS fs = 0;
  const HOBJFILE file = OBJGETFILE(&fs, object);
  DWORD size = 0;
  SIZE px{0, 0};
  if (id) {
    if (!file) {
      *st = CDBSTATUS_BAD_HANDLE;
      return 0;
    }
    LockedResource res(GraphicObjectView::of(object), kind, id);
    const BYTE* data = res.data();
    size = res.size();
    if (!data) {
      *st = CDBSTATUS_BAD_VALUE;
      return 0;
    }
    // A bitmap's size from its header; cursors and icons take the system sizes when shown.
    if (kind != gfx::kCursorKind && kind != gfx::kIconKind && size >= 12) {
      px.cx = static_cast<int16_t>(std::clamp<int32_t>(static_cast<int32_t>(load32(data + 4)), 0, 2048));
      const int32_t h = static_cast<int32_t>(load32(data + 8));
      px.cy = static_cast<int16_t>(std::clamp<int32_t>(h < 0 ? -h : h, 0, 2048));
    }
    RESMGRADDREF(st, file, kind, id);
    if (*st) return 0;
  }
  uint8_t* g = ensureGraphics(st, object);
  if (!g) {
    CDBSTATUS rs = 0;
    if (id) RESMGRRELEASE(&rs, file, kind, MAKELONG(0, id));
    return 0;
  }
  GraphicObjectView v = GraphicObjectView::of(object);
  const int before = slotOnShow(v);
  uint8_t* s = g + gfx::kSlots + slot * gfx::kSlotSize;
  releaseSlot(v, s);
  std::memset(s, 0, gfx::kSlotSize);
  if (id) {
    store16(s + gfx::kKind, kind);
    store16(s + gfx::kWidth, static_cast<WORD>(CXTTOPXT(px.cx)));
    store16(s + gfx::kHeight, static_cast<WORD>(CYTTOPYT(px.cy)));
    store16(s + gfx::kResId, id);
  }
  if (before == slot || slotOnShow(v) == slot) redraw(object);
  OBJTOUCH(object);
  return 1;
}

DWORD graphicRef(const GraphicObjectView& v, int slot) {
  const uint8_t* g = graphicsOf(v);
  if (!g) return 0;
  const uint8_t* s = g + gfx::kSlots + slot * gfx::kSlotSize;
  const WORD id = load16(s + gfx::kResId);
  return id ? MAKELONG(id, load16(s + gfx::kKind)) : 0;
}


}  // namespace ql::render::btn
