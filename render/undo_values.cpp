// The undo log's entries for single vertices, a line's ends, scripts,
// block-valued properties, the book's texts and page moves, and the text
// engine's steps: what is read for them and how they are replayed.
//
// Invariants: an entry is replayed only while its object is the one it
// names; a replay records the inverse before it changes anything.
#include <cstring>

#include "render/display.h"
#include "render/gobject.h"
#include "render/propids.h"
#include "render/undo_internal.h"
#include "store/client.h"
#include "store/dispatch.h"

namespace ql::render::undolog {

// A block-valued property read whole, `room` bytes asked; empty when the
// object has no such value.
std::vector<BYTE> readBlock(CDBSTATUS* st, void* object, WORD property, WORD room) {
  std::vector<BYTE> b(room, 0);
  getValue(st, object, property, reinterpret_cast<OBJARG>(b.data()), room);
  if (*st) return *st = 0, std::vector<BYTE>{};
  return b;
}

// The vertices of a shape with vertices (4 bytes a point); empty when it
// has none.
std::vector<BYTE> vertexBlock(CDBSTATUS* st, void* object) {
  constexpr WORD kRoom = kMaxVertices * kVertexBytes;
  std::vector<BYTE> b(kRoom, 0);
  const DWORD n = getValue(st, object, GOPROP_VERTEXBLOCK, reinterpret_cast<OBJARG>(b.data()), kRoom);
  if (*st || !n || n > kMaxVertices) return *st = 0, std::vector<BYTE>{};
  b.resize(n * kVertexBytes);
  return b;
}

// The two end points of a line; empty when it has not two.
std::vector<BYTE> lineEnds(CDBSTATUS* st, void* object) {
  std::vector<BYTE> b(2 * kVertexBytes, 0);
  const DWORD n = getValue(st, object, GOPROP_VERTICES, reinterpret_cast<OBJARG>(b.data()), 2 * kVertexBytes);
  if (*st || n != 2) return *st = 0, std::vector<BYTE>{};
  return b;
}

// The script of an object, the book or a layer, copied whole; null when it
// cannot be read.
std::shared_ptr<KeptScript> readScript(CDBSTATUS* st, void* object) {
  auto k = std::make_shared<KeptScript>();
  getValue(st, object, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&k->copy), 0);
  if (*st) return *st = 0, nullptr;
  return k;
}

// A block-valued property of a graphic object, set back whole.
bool undoBlock(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  if (!object || e.saved.empty()) return *st = UNDO_ST_GONE, false;
  const WORD property = static_cast<WORD>(e.v2);
  recordInverse(r, e, object, property);
  damageWhole(r.instance, object);
  setValue(st, object, property, reinterpret_cast<OBJARG>(e.saved.data()), static_cast<OBJARG>(e.saved.size()));
  damageWhole(r.instance, object);
  if (*st == CDBSTATUS_NOT_APPLICABLE) *st = 0;  // a block its object only reads: nothing to put back
  return *st == 0;
}

// A script: of a graphic object (38), or of the book, background or page.
bool undoScript(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = objectOfEntry(r, e);
  if (!object || !e.script) return *st = UNDO_ST_GONE, false;
  recordInverse(r, e, object, GOPROP_SCRIPT);
  setValue(st, object, GOPROP_SCRIPT, reinterpret_cast<OBJARG>(&e.script->copy), 0);
  return *st == 0;
}

bool undoTargetValueOrScript(CDBSTATUS* st, const Replay& r, Entry& e) {
  return e.script ? undoScript(st, r, e) : undoTargetValue(st, r, e);
}

// One vertex of a shape with vertices: the old point put back in place.
bool undoVertex(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  std::vector<BYTE> block = object ? vertexBlock(st, object) : std::vector<BYTE>{};
  if (block.size() <= e.v2 * kVertexBytes) return *st = UNDO_ST_GONE, false;
  UNDOLOGVERTEX(st, r.instance, object, static_cast<WORD>(e.v2));
  ql::store32(block.data() + e.v2 * kVertexBytes, e.v1);
  damageWhole(r.instance, object);
  setValue(st, object, GOPROP_VERTEXBLOCK, reinterpret_cast<OBJARG>(block.data()), static_cast<OBJARG>(block.size()));
  damageWhole(r.instance, object);
  return *st == 0;
}

// Both ends of a line: the current ones recorded first, then the old set
// with recording off (setting the points records nothing of its own).
bool undoLineEnds(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  if (!object || lineEnds(st, object).size() != 2 * kVertexBytes) return *st = UNDO_ST_GONE, false;
  UNDOLOGVERTEX(st, r.instance, object, 0);
  BYTE ends[2 * kVertexBytes];
  ql::store32(ends, e.v1);
  ql::store32(ends + kVertexBytes, e.v2);
  const bool was = g_suspended;
  g_suspended = true;
  damageWhole(r.instance, object);
  setValue(st, object, GOPROP_VERTICES, reinterpret_cast<OBJARG>(ends), sizeof ends);
  damageWhole(r.instance, object);
  g_suspended = was;
  return *st == 0;
}

// One of the book's three texts (the slot in the first value).
bool undoBookTexts(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* book = objectOfEntry(r, e);
  if (!book || e.saved.empty()) return *st = UNDO_ST_GONE, false;
  recordInverse(r, e, book, GOPROP_BOOKTEXT, static_cast<OBJARG>(e.v1), 0);
  setValue(st, book, GOPROP_BOOKTEXT, static_cast<OBJARG>(e.v1), reinterpret_cast<OBJARG>(e.saved.data()));
  return *st == 0;
}

namespace {
WORD g_replayingMoveFor = 0;  // the instance whose replay moves a page back
}  // namespace

// A page moved from the first value's place to the second's goes back; the
// book's move records the inverse in the replaying instance's log.
bool undoPageMove(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* book = objectOfEntry(r, e);
  if (!book) return *st = UNDO_ST_GONE, false;
  *st = 0;
  g_replayingMoveFor = r.instance;
  const DWORD moved = OBJMSGNEAR(st, book, GOMSG_MOVEPAGE, static_cast<OBJARG>(e.v2), static_cast<OBJARG>(e.v1));
  g_replayingMoveFor = 0;
  return moved && *st == 0;
}

void logPageMove(BYTE* book, WORD from, WORD to) {
  // The instance replaying, else the one the command came through, else
  // the first that shows the book: one log hears of the move.
  const CDBCONTEXT& c = ql::store::context();
  WORD n = 0;
  const auto& table = ql::store::instanceTable(&n);
  std::vector<WORD> order{g_replayingMoveFor, c.hUndoClient, c.hInstance};
  order.insert(order.end(), table.begin(), table.begin() + n);
  for (WORD instance : order) {
    if (!instance || targetObject(instance, UNDO_TARGET_BOOK) != book) continue;
    CDBSTATUS st = 0;
    UNDOLOGMESSAGE(&st, instance, book, UNDO_TARGET_BOOK, GOMSG_MOVEPAGE, from, to);
    return;
  }
}

// A step of the text engine: the field undoes it (redo bit clear) or redoes
// it through the text engine's own log, and the inverse is recorded.
bool undoTextStep(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* field = entryObject(r, e);
  if (!field) return *st = UNDO_ST_GONE, false;
  *st = 0;
  const DWORD done = OBJMSGNEAR(st, field, GOMSG_TEXTUNDOSTEP, (e.flags & kRedo) ? 1 : 0, 0);
  if (!done || *st) return *st = *st ? *st : BYTE{UNDO_ST_GONE}, false;
  if (recording(r.instance)) add(r.instance, entryFor(r.instance, field, e.op));
  return true;
}

}  // namespace ql::render::undolog

using namespace ql::render;
using namespace ql::render::undolog;

extern "C" {

BOOL UNDOLOGVERTEX(CDBSTATUS* st, WORD instance, void* object, WORD index) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || !recording(instance)) return FALSE;
  if (v.type() == kLineType) {
    const std::vector<BYTE> ends = lineEnds(st, object);
    if (ends.empty()) return FALSE;
    Entry e = entryFor(instance, object, UNDOOP_LINEPOINTS);
    e.v1 = ql::load32(ends.data());
    e.v2 = ql::load32(ends.data() + kVertexBytes);
    return keep(st, instance, std::move(e));
  }
  const std::vector<BYTE> block = vertexBlock(st, object);
  if (block.size() <= static_cast<size_t>(index) * kVertexBytes) return FALSE;
  Entry e = entryFor(instance, object, UNDOOP_VERTEX);
  e.v1 = ql::load32(block.data() + static_cast<size_t>(index) * kVertexBytes);
  e.v2 = index;
  return keep(st, instance, std::move(e));
}

BOOL UNDOLOGTEXT(void* field, WORD code) {
  const WORD instance = field ? IMCLIENTOFOBJECT(field) : 0;
  GraphicObjectView v = GraphicObjectView::of(field);
  if (!instance || !v.valid() || !isTextStep(code) || !recording(instance)) return FALSE;
  Entry e = entryFor(instance, field, code);
  if (!objectAt(layerOf(instance, (e.flags & kOnBackground) ? kBackground : kPage), e.object, e.type, e.id)) return FALSE;
  // The engine's field is current now: what the new entry replaces goes later.
  return add(instance, std::move(e), true) ? TRUE : FALSE;
}

}  // extern "C"
