// Checked access to graphic object records and the record allocator.
#include "render/gobject.h"

#include <algorithm>
#include <cstring>

#include "render/classes.h"
#include "store/dispatch.h"

namespace ql::render {

// Reads and writes packed graphic object records inside store segments, builds new ones and clears
// their cached drawing handles. GraphicObjectView::of takes a record's room and type from the
// store, and the typed accessors then test offsets against that room. Links between records are
// near offsets, which nearObject turns into pointers; name, dragRecord and the two vertex readers
// all go through it. Those pointers lead straight into the segment, so the caller keeps it locked
// while using them.
GraphicObjectView GraphicObjectView::of(void* object) {
  const WORD size = ql::store::nearSizeAt(object);
  if (!size) return {};
  auto* p = static_cast<uint8_t*>(object);
  // The type word sits in the two bytes just before the data, so it is read only after nearSizeAt
  // has reported an object here.
  GraphicObjectView v(p, size, ql::load16(p - 2));
  v.inSegment_ = true;
  return v;
}

std::optional<RECT> GraphicObjectView::rect(WORD at) const {
  if (!p_ || at + size_t{8} > size_) return std::nullopt;
  RECT r;
  // Sides are stored as signed 16-bit values: 0xFFFF reads as -1, and setRect writes -1 back as
  // 0xFFFF.
  r.left = static_cast<int16_t>(ql::load16(p_ + at));
  r.top = static_cast<int16_t>(ql::load16(p_ + at + 2));
  r.right = static_cast<int16_t>(ql::load16(p_ + at + 4));
  r.bottom = static_cast<int16_t>(ql::load16(p_ + at + 6));
  return r;
}
bool GraphicObjectView::setRect(WORD at, const RECT& r) {
  if (!p_ || at + size_t{8} > size_) return false;
  ql::store16(p_ + at, static_cast<WORD>(r.left));
  ql::store16(p_ + at + 2, static_cast<WORD>(r.top));
  ql::store16(p_ + at + 4, static_cast<WORD>(r.right));
  ql::store16(p_ + at + 6, static_cast<WORD>(r.bottom));
  return true;
}
// `bit` is a mask and the other flags keep their state: 0x05 with mask 0x04 switched off becomes
// 0x01. A record shorter than 32 bytes has no flag byte and answers false.
bool GraphicObjectView::setFlag(BYTE bit, bool on) {
  auto f = byte(head::kFlags);
  if (!f) return false;
  return setByte(head::kFlags, static_cast<BYTE>(on ? (*f | bit) : (*f & ~bit)));
}

uint8_t* GraphicObjectView::nearObject(WORD offset, WORD* size) const {
  if (size) *size = 0;
  // Only of() sets inSegment_, so a view over a caller's buffer follows no links.
  if (!inSegment_ || !offset) return nullptr;
  CDBSTATUS st = 0;
  WORD n = OBJNEARSIZE(&st, p_, offset);
  if (st || !n) return nullptr;
  void* q = OBJLOCKNEAR(&st, p_, offset);
  if (!q) return nullptr;
  OBJUNLOCK(&st, q);  // the caller's lock on the record's segment keeps it in place
  if (size) *size = n;
  return static_cast<uint8_t*>(q);
}

// An unnamed record gives an empty string, while a dead link or a text without a zero inside its
// object gives nullopt. GRAPHICGETPROP relies on the difference to report damage.
std::optional<std::string> GraphicObjectView::name() const {
  WORD off = nameOffset();
  if (!off) return std::string();
  WORD n = 0;
  const uint8_t* t = nearObject(off, &n);
  if (!t) return std::nullopt;
  const void* end = std::memchr(t, 0, n);
  if (!end) return std::nullopt;
  return std::string(reinterpret_cast<const char*>(t), static_cast<const uint8_t*>(end) - t);
}

uint8_t* GraphicObjectView::dragRecord() const {
  WORD n = 0;
  uint8_t* d = nearObject(dragInfo(), &n);
  return d && n >= drag::kSize ? d : nullptr;
}

POINT* vertexArray(const GraphicObjectView& v, WORD* count) {
  *count = 0;
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row || !row->vertexCount) return nullptr;
  auto n = v.word(row->vertexCount);
  auto link = v.word(row->vertexArray);
  // A zero link gives null here even when the count is 0, whereas readVertices answers that case
  // with an empty vector.
  if (!n || !link || *n > kMaxVertices || !*link) return nullptr;
  WORD size = 0;
  uint8_t* a = v.nearObject(*link, &size);
  if (!a || size < *n * kVertexBytes) return nullptr;
  *count = *n;
  return reinterpret_cast<POINT*>(a);
}

std::optional<std::vector<POINT>> readVertices(const GraphicObjectView& v) {
  const GRAPHICCLASSROW* row = graphicClassRow(v.type());
  if (!row || !row->vertexCount) return std::nullopt;
  auto n = v.word(row->vertexCount);
  auto link = v.word(row->vertexArray);
  if (!n || !link || *n > kMaxVertices) return std::nullopt;
  if (!*link) {
    if (*n) return std::nullopt;  // a count without an array
    return std::vector<POINT>{};
  }
  WORD size = 0;
  const uint8_t* a = v.nearObject(*link, &size);
  // Three vertices need an array of at least 12 bytes; a larger one is accepted and its tail
  // ignored.
  if (!a || size < *n * kVertexBytes) return std::nullopt;
  std::vector<POINT> out(*n);
  for (WORD i = 0; i < *n; ++i) {
    out[i].x = static_cast<int16_t>(ql::load16(a + i * kVertexBytes));
    out[i].y = static_cast<int16_t>(ql::load16(a + i * kVertexBytes + 2));
  }
  return out;
}

void clearRunTimeSlots(uint8_t* base, DWORD memSize) {
  if (memSize < 16) return;
  const DWORD end = std::min<DWORD>(memSize, 8u + ql::load16(base + 8));
  for (DWORD b = 16; b + 4 <= end;) {
    const WORD word = ql::load16(base + b);
    // Bit 0 of the word marks a block in use and the rest is the offset of the next block: 0x0029
    // at 16 is a used block, followed by one at 40. A link that does not lead forward counts as
    // the end, so the walk cannot loop.
    const DWORD next = (word & ~1u) > b ? (word & ~1u) : end;
    if (word & 1) {
      const GRAPHICCLASSROW* row = graphicClassRow(ql::load16(base + b + 2));
      uint8_t* rec = base + b + 4;
      const DWORD room = next > b + 4 ? next - b - 4 : 0;
      if (row && row->lineStyle && row->penSlot + 2u <= room) ql::store16(rec + row->penSlot, 0);
      if (row && row->pattern && row->brushSlot + 2u <= room) ql::store16(rec + row->brushSlot, 0);
    }
    if (next >= end) break;
    b = next;
  }
}

}  // namespace ql::render

using namespace ql::render;

extern "C" {

WORD GRAPHICALLOC(CDBSTATUS* st, const void* inSegment, WORD owner, DWORD sizeAndType) {
  *st = 0;
  const WORD size = LOWORD(sizeAndType), type = HIWORD(sizeAndType);
  // The upper limit leaves space for the type word added below: 0xFFF0 + 2 still fits in a WORD.
  if (size < head::kSize || size > 0xFFF0) {
    *st = CDBSTATUS_LAYER_FULL;
    return 0;
  }
  // The store's request counts the type word with the data.
  auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(st, inSegment, MAKELONG(static_cast<WORD>(size + 2), type)));
  if (!rec) return 0;
  CDBSTATUS ls = 0;
  const WORD offset = LOWORD(OBJOPTOOH(&ls, rec));
  std::memset(rec, 0, size);
  ql::store16(rec + head::kParent, owner);
  rec[head::kFlags] = GOF_VISIBLE;
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (row && row->vertexArray && type != 15) {
    // Two vertices take 8 bytes, and the type word makes the request 10.
    auto* arr = static_cast<uint8_t*>(OBJNEWNEAR(st, rec, MAKELONG(2 * kVertexBytes + 2, 0)));
    if (!arr) {
      // The record is still all zeros: its class's teardown has nothing to release.
      CDBSTATUS fs = 0;
      // The separate status keeps the allocation's own error in *st for the caller.
      OBJFREENEAR(&fs, inSegment, offset);
      return 0;
    }
    std::memset(arr, 0, 2 * kVertexBytes);
    ql::store16(rec + row->vertexArray, LOWORD(OBJOPTOOH(&ls, arr)));
    ql::store16(rec + row->vertexCount, 2);
  }
  OBJTOUCH(rec);
  return offset;
}

}  // extern "C"
