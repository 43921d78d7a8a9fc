// The undo log: recording entries, groups, discarding, and the replay that
// undoes an action while recording its inverse. See undo.h for the entries.
//
// Invariants: a log's entries are kept oldest first (the newest is undone
// first); a removal entry's objects are out of their layer exactly while
// its snapshot says so, and only then are they freed with it; a replay
// never leaves an action half undone: when an entry no longer fits its
// object, what the replay did is undone again and the log stays as it was.
#include "render/undo.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <new>

#include "render/combo.h"
#include "render/create.h"
#include "render/display.h"
#include "render/focus.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/select.h"
#include "render/select_internal.h"
#include "render/undo_internal.h"
#include "render/viewer_class.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/rebuild.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/script.h"

namespace ql::render::undolog {

// Never destroyed at exit: a log's kept objects are freed through the
// display and store tables, which may be gone by then.
std::map<WORD, Log>& logs() {
  static auto* m = new std::map<WORD, Log>;
  return *m;
}
bool g_suspended = false;

void* layerOf(WORD instance, int layer) {
  IMCLIENTREC* c = clientRec(instance);
  return c && c->view ? viewLayerObject(*c->view, layer) : nullptr;
}

BYTE* baseOf(void* layer) { return layer ? ql::store::segmentBase(layer) : nullptr; }

WORD offsetIn(void* layer, const void* object) {
  BYTE* base = baseOf(layer);
  return base && object ? static_cast<WORD>(static_cast<const BYTE*>(object) - base) : 0;
}

// The record at `offset` of the layer's segment when it is still the object
// an entry names (same type and id); null otherwise.
uint8_t* objectAt(void* layer, WORD offset, WORD type, OBJID id) {
  GraphicObjectView lv = GraphicObjectView::of(layer);
  uint8_t* p = lv.valid() && offset ? lv.nearObject(offset, nullptr) : nullptr;
  GraphicObjectView v = p ? GraphicObjectView::of(p) : GraphicObjectView{};
  return v.valid() && v.type() == type && v.id() == id ? p : nullptr;
}

int layerIndexOf(WORD instance, const void* object) {
  return layerOf(instance, kBackground) && layerOfRecord(object) == layerOf(instance, kBackground) ? kBackground
                                                                                                   : kPage;
}

void notifyState(WORD instance) {
  const UndoState s = undoStateOf(instance);
  CDBNOTIFYINSTANCE(instance, UNDO_NOTIFY_STATE, s.redo, s.op, 0);
}

bool recording(WORD instance) {
  if (g_suspended || !instance || !clientRec(instance) || !clientRec(instance)->view) return false;
  return !logs()[instance].closed;
}

int g_failEntry = 0;  // the entry (1 the next) that cannot be kept; 0 none
bool replayEntries(CDBSTATUS* st, WORD instance, std::vector<Entry>& entries, size_t* done);

// Undoes entries newest first with recording suspended: what a failed
// action had done so far goes back.
void undoQuietly(WORD instance, std::vector<Entry> entries) {
  const bool was = g_suspended;
  g_suspended = true;
  size_t rolled = 0;
  CDBSTATUS rs = 0;
  replayEntries(&rs, instance, entries, &rolled);
  g_suspended = was;
}

// An entry that cannot be kept: the shell is asked (notification 41). Its
// answer other than 0 lets the action go on without the log (emptied when
// inside a group, and closed); 0 stops it: inside a group the log closes
// and what the group recorded so far is undone and discarded. True when
// the action may go on.
bool memoryLow(WORD instance) {
  const DWORD goOn = CDBNOTIFYINSTANCE(instance, UNDO_NOTIFY_MEMORY, 0, 0, 0);
  Log& log = logs()[instance];
  std::vector<Entry> partial;
  if (log.depth > 0) {
    partial = std::move(log.entries);
    log.entries.clear();
    log.closed = true;
  }
  if (!goOn) undoQuietly(instance, std::move(partial));
  notifyState(instance);
  return goOn != 0;
}

// Entries discarded while the text engine has a field current: freeing
// them may tear a field down, which would take the engine's current field
// away in the middle of its step. They go at the next change of a log.
std::vector<Entry>& graveyard() {
  static auto* g = new std::vector<Entry>;
  return *g;
}
void buryOld() {
  std::vector<Entry> gone = std::move(graveyard());
  graveyard().clear();
}

// Links an entry in: outside a group the old log goes first, so that a
// single change forms the log by itself (with `deferFree` its entries are
// freed later). False (the entry left with the caller) when it could not be
// kept and the action must stop.
bool add(WORD instance, Entry&& e, bool deferFree) {
  if (!deferFree) buryOld();
  Log& log = logs()[instance];
  if (log.depth == 0) {
    if (deferFree)
      for (Entry& old : log.entries) graveyard().push_back(std::move(old));
    log.entries.clear();
  }
  try {
    if (g_failEntry && --g_failEntry == 0) throw std::bad_alloc();
    log.entries.push_back(std::move(e));
  } catch (const std::bad_alloc&) {
    return memoryLow(instance);
  }
  notifyState(instance);
  return true;
}

// add() for the recording interface: TRUE, or FALSE with status 15.
BOOL keep(CDBSTATUS* st, WORD instance, Entry&& e) {
  if (add(instance, std::move(e))) return TRUE;
  *st = UNDO_ST_MEMORY;
  return FALSE;
}

Entry entryFor(WORD instance, void* object, WORD op) {
  Entry e;
  GraphicObjectView v = GraphicObjectView::of(object);
  const int layer = layerIndexOf(instance, object);
  e.object = offsetIn(layerOf(instance, layer), object);
  e.id = v.id();
  e.type = v.type();
  e.op = op;
  if (layer == kBackground) e.flags |= kOnBackground;
  return e;
}

DWORD getValue(CDBSTATUS* st, void* object, WORD property, OBJARG a, OBJARG b) {
  *st = 0;
  const DWORD r = OBJEXPORTMSGNEAR(st, object, property, a, b, OBJMODE_GET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}
DWORD setValue(CDBSTATUS* st, void* object, WORD property, OBJARG a, OBJARG b) {
  *st = 0;
  const DWORD r = OBJEXPORTMSGNEAR(st, object, property, a, b, OBJMODE_SET);
  ql::store::setSendMode(OBJMODE_MESSAGE);
  return r;
}

bool isTextOp(WORD op);

bool isField(WORD type) { return type == kFieldType || type == kRecordFieldType; }

// What an entry keeps of its object: the property, or nothing more than
// its operation (bounds, a script).
DWORD keptProperty(const Entry& e) {
  if (isTextOp(e.op)) return e.v1;
  return e.op == UNDOOP_BOUNDS || e.op == UNDOOP_SCRIPT ? 0 : e.v2;
}

// keep(), except that inside an open group an entry for the same property
// of the same object as the newest one is not kept again: a setter that
// records for itself, reached from a caller that recorded already (the
// selection's setter, a replay's inverse), keeps one entry. Outside a group
// the newest entry is an older action's, and the new one replaces it.
BOOL keepOnce(CDBSTATUS* st, WORD instance, Entry&& e) {
  const Log& log = logs()[instance];
  if (log.depth > 0 && !log.entries.empty()) {
    const Entry& n = log.entries.back();
    if (n.target == e.target && n.object == e.object && n.id == e.id && n.type == e.type && n.op == e.op &&
        (n.flags & kOnBackground) == (e.flags & kOnBackground) && keptProperty(n) == keptProperty(e))
      return TRUE;
  }
  return keep(st, instance, std::move(e));
}

bool isValueProperty(WORD property) {
  return std::find(std::begin(kValueProperties), std::end(kValueProperties), property) != std::end(kValueProperties);
}

// A text property read into an entry: the text with its zero, the
// property in the first value and the size in the second.
bool saveText(CDBSTATUS* st, void* object, WORD property, Entry& e) {
  std::vector<BYTE> text(kMaxCaption, 0);
  getValue(st, object, property, reinterpret_cast<OBJARG>(text.data()), kMaxCaption);
  if (*st) return *st = 0, false;
  text.resize(strnlen(reinterpret_cast<const char*>(text.data()), kMaxCaption) + 1);
  e.saved = std::move(text);
  e.v1 = property;
  e.v2 = static_cast<DWORD>(e.saved.size());
  return true;
}

const BlockProperty* blockPropertyOf(WORD property) {
  for (const BlockProperty& b : kBlockProperties)
    if (b.property == property) return &b;
  return nullptr;
}

bool isTextOp(WORD op) {
  return op == UNDOOP_CAPTION || op == UNDOOP_NAME || op == UNDOOP_BOOKTEXT || op == UNDOOP_PAGETEXT ||
         op == UNDOOP_BKGNDTEXT || op == UNDOOP_FRAMETEXT || op == UNDOOP_FRAMECAPTION;
}

// The book, background or page an instance shows, and the identity an
// entry keeps of it (a layer's object id; the book's entry).
void* targetObject(WORD instance, WORD target) {
  switch (target) {
    case UNDO_TARGET_BKGND: return layerOf(instance, kBackground);
    case UNDO_TARGET_PAGE: return layerOf(instance, kPage);
    case UNDO_TARGET_BOOK: {
      CDBINSTANCE* in = ql::store::instanceOf(instance);
      CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
      CDBBOOKENTRY* b = cs ? ql::store::bookEntryOf(cs->hBookEntry) : nullptr;
      return b ? b->lpBook : nullptr;
    }
    case UNDO_TARGET_FRAME: {
      auto* book = static_cast<BYTE*>(targetObject(instance, UNDO_TARGET_BOOK));
      DWORD id = 0;
      WORD handle = 0;
      CDBSTATUS st = 0;
      // The main viewer's word: its offset in the book's segment in the low half.
      constexpr WORD kByHandle = 2;
      if (!book || !findViewer(&st, book, kByHandle, LOWORD(ql::load32(book + BOOK_VIEWER)), &id, &handle))
        return nullptr;
      return ql::store::segmentBase(book) + handle;
    }
    default: return nullptr;
  }
}

WORD layerHandleOf(WORD instance, int layer);

DWORD targetIdentity(WORD instance, WORD target) {
  if (target == UNDO_TARGET_BOOK || target == UNDO_TARGET_FRAME) {
    CDBINSTANCE* in = ql::store::instanceOf(instance);
    CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
    if (!cs || target == UNDO_TARGET_BOOK) return cs ? cs->hBookEntry : 0;
    // The frame: the book's entry and the main viewer's offset.
    const auto* book = static_cast<const BYTE*>(targetObject(instance, UNDO_TARGET_BOOK));
    return MAKELONG(cs->hBookEntry, book ? LOWORD(ql::load32(book + BOOK_VIEWER)) : 0);
  }
  CDBLAYER* l = ql::store::layerOf(layerHandleOf(instance, target == UNDO_TARGET_BKGND ? kBackground : kPage));
  return l ? l->idObject : 0;
}

// The entry of a change to the book, background or page, by property: its
// operation, or 0 when the property is not recorded.
WORD targetOp(WORD target, WORD property) {
  if (target == UNDO_TARGET_FRAME) {
    if (property == GOPROP_CAPTION) return UNDOOP_FRAMECAPTION;
    switch (viewerPropertyKind(property)) {
      case ViewerValue::Text: return UNDOOP_FRAMETEXT;
      case ViewerValue::Number: return UNDOOP_FRAMEPROP;
      default: return 0;
    }
  }
  const bool book = target == UNDO_TARGET_BOOK, bkgnd = target == UNDO_TARGET_BKGND;
  switch (property) {
    case GOPROP_NAME: case GOPROP_CAPTION: case GOPROP_VIEWERCAPTION:
      return book ? UNDOOP_BOOKTEXT : bkgnd ? UNDOOP_BKGNDTEXT : UNDOOP_PAGETEXT;
    case GOPROP_CAPTIONSHOWN: return book ? UNDOOP_BOOKPROP : 0;
    case GOPROP_FILLCOLOR: case GOPROP_STROKECOLOR: case GOPROP_RGBFILL: case GOPROP_RGBSTROKE:
      return bkgnd ? UNDOOP_BKGNDCOLOUR : 0;
    case GOPROP_PATTERN: return bkgnd ? UNDOOP_BKGNDPATTERN : 0;
    case GOPROP_STOREIMAGE: return book ? 0 : bkgnd ? UNDOOP_BKGNDSTOREIMAGE : UNDOOP_PAGESTOREIMAGE;
    case GOPROP_SIZE: return book ? UNDOOP_BOOKSIZE : bkgnd ? UNDOOP_BKGNDSIZE : 0;
    case GOPROP_SAVEONCLOSE: case GOPROP_HOTWORDSTYLE: case GOPROP_SOLIDCOLORSENABLED:
      return book ? UNDOOP_BOOKFLAGS : 0;
    case GOPROP_SCRIPT: return book ? WORD{UNDOOP_BOOKSCRIPT} : bkgnd ? WORD{UNDOOP_BKGNDPROP} : WORD{UNDOOP_PAGEPROP};
    case GOPROP_BOOKTEXT: return book ? UNDOOP_BOOKTEXTS : 0;
    case GOMSG_MOVEPAGE: return book ? UNDOOP_PAGEMOVE : 0;
    default:
      if (!isValueProperty(property)) return 0;
      return book ? UNDOOP_BOOKPROP : bkgnd ? UNDOOP_BKGNDPROP : UNDOOP_PAGEPROP;
  }
}

// ---- taking objects out and putting them back

void collectMembers(BYTE* base, WORD group, int depth, std::vector<std::pair<WORD, OBJID>>* out) {
  GraphicObjectView g = GraphicObjectView::of(base + group);
  if (depth > kMaxDepth || !g.valid() || g.type() != GROUP_TYPE) return;
  for (WORD m : ownedMembers(g).value_or(std::vector<WORD>{})) {
    GraphicObjectView mv = GraphicObjectView::of(base + m);
    if (!mv.valid()) continue;
    out->push_back({m, mv.id()});
    collectMembers(base, m, depth + 1, out);
  }
}

// Whether every kept object is still where the snapshot says, as it was.
bool snapshotFits(const Snapshot& s, void* layer) {
  for (const Kept& k : s.objects)
    if (!objectAt(layer, k.offset, k.type, k.id)) return false;
  return true;
}

bool takeOut(CDBSTATUS* st, Snapshot& s, void* layer) {
  if (!snapshotFits(s, layer)) return *st = UNDO_ST_GONE, false;
  BYTE* base = baseOf(layer);
  // From the last place to the first, so that each recorded place still
  // holds when they go back first to last.
  std::vector<Kept*> order;
  for (Kept& k : s.objects) order.push_back(&k);
  for (Kept* k : order) {
    CDBSTATUS ps = 0;
    k->position = static_cast<WORD>(OBJMSGNEAR(&ps, layer, GOMSG_GETLAYER, k->offset, 0));
    if (ps) return *st = UNDO_ST_GONE, false;
    k->members.clear();
    collectMembers(base, k->offset, 0, &k->members);
  }
  std::sort(order.begin(), order.end(), [](const Kept* a, const Kept* b) { return a->position > b->position; });
  for (Kept* k : order) {
    void* object = base + k->offset;
    focusObjectGone(object);
    combo::comboGone(object);
    selectionObjectGone(layer, k->offset);
    damageWhole(s.instance, object, true);
    OBJMSGNEAR(st, layer, GOMSG_REMOVEENTRY, k->offset, 0);
    for (const auto& [m, id] : k->members) {
      focusObjectGone(base + m);
      CDBREMOVEMEMBER(id, layer, nullptr);
    }
    if (*st) return false;
  }
  s.out = true;
  IMINVALIDATEDRAWLISTS();  // the views' draw lists name the objects no more
  return true;
}

bool putBack(CDBSTATUS* st, Snapshot& s, void* layer) {
  if (!snapshotFits(s, layer)) return *st = UNDO_ST_GONE, false;
  BYTE* base = baseOf(layer);
  std::vector<Kept*> order;
  for (Kept& k : s.objects) order.push_back(&k);
  std::sort(order.begin(), order.end(), [](const Kept* a, const Kept* b) { return a->position < b->position; });
  for (Kept* k : order) {
    OBJMSGNEAR(st, layer, GOMSG_ADDENTRY, k->position, k->offset);
    if (*st) return false;
    for (const auto& [m, id] : k->members) CDBADDMEMBER(st, m, id, layer, 0);
    *st = 0;
    damageWhole(s.instance, base + k->offset, true);
  }
  s.out = false;
  IMINVALIDATEDRAWLISTS();
  return true;
}

// The layer the store's record `handle` holds while it is still the one
// with object id `id`; null otherwise.
void* layerByRecord(WORD handle, OBJID id) {
  CDBLAYER* l = handle ? ql::store::layerOf(handle) : nullptr;
  return l && l->idObject == id ? l->lpObject : nullptr;
}

void* Snapshot::layerObject() const { return layerByRecord(layerHandle, layerId); }

// A save does not rebuild a segment that an undo log names: its entries keep
// offsets of the layer's objects, and a removal keeps objects alive out of
// their layer, which a rebuild would leave behind.
bool undoHoldsSegment(const BYTE* base) {
  for (const auto& [instance, log] : logs()) {
    if (log.entries.empty()) continue;
    for (int layer : {kBackground, kPage})
      if (baseOf(layerOf(instance, layer)) == base) return true;
    for (const Entry& e : log.entries)
      if (e.snap && baseOf(e.snap->layerObject()) == base) return true;
  }
  for (const Entry& e : graveyard())
    if (e.snap && baseOf(e.snap->layerObject()) == base) return true;
  return false;
}
const bool g_undoVeto = (ql::store::addSegmentRebuildVeto(undoHoldsSegment), true);

// The store's record of the layer the instance shows at `layer`.
WORD layerHandleOf(WORD instance, int layer) {
  CDBINSTANCE* in = ql::store::instanceOf(instance);
  CDBCLIENTSTATE* cs = in ? ql::store::clientStateOf(in->hClientState) : nullptr;
  return cs ? (layer == kBackground ? cs->hBkgndLayer : cs->hPageLayer) : 0;
}

std::shared_ptr<Snapshot> newSnapshot(WORD instance, void* layer) {
  auto snap = std::make_shared<Snapshot>();
  snap->instance = instance;
  snap->layer = layer == layerOf(instance, kBackground) ? kBackground : kPage;
  snap->layerHandle = layerHandleOf(instance, snap->layer);
  CDBLAYER* l = snap->layerHandle ? ql::store::layerOf(snap->layerHandle) : nullptr;
  snap->layerId = l ? l->idObject : 0;
  return snap;
}

Snapshot::~Snapshot() {
  if (!out) return;
  // The objects leave with the entry: their teardown, then their records,
  // in their own layer (the instance may show another by now; a layer let
  // go took them with its segment).
  void* l = layerObject();
  for (const Kept& k : objects) {
    uint8_t* p = l ? objectAt(l, k.offset, k.type, k.id) : nullptr;
    // Only an object out of the drawing order is one this entry keeps.
    CDBSTATUS ps = 0;
    if (!p || (OBJMSGNEAR(&ps, l, GOMSG_GETLAYER, k.offset, 0), ps == 0)) continue;
    CDBSTATUS st = 0;
    GRAPHICDELETE(&st, p);
  }
}

// The inverse of a removal or an addition.
WORD inverseOf(WORD op) {
  switch (op) {
    case UNDOOP_CUT: return UNDOOP_ADDED_CUT;
    case UNDOOP_CLEARED: return UNDOOP_ADDED_CLEARED;
    case UNDOOP_REMOVED: return UNDOOP_ADDED_REMOVED;
    case UNDOOP_ADDED_CUT: return UNDOOP_CUT;
    case UNDOOP_ADDED_CLEARED: return UNDOOP_CLEARED;
    case UNDOOP_ADDED_REMOVED: return UNDOOP_REMOVED;
    default: return 0;
  }
}

// False when the entry could not be kept and the action must stop (the
// snapshot is then the caller's still).
bool recordSnapshot(WORD instance, WORD op, std::shared_ptr<Snapshot> snap) {
  if (!recording(instance)) return true;
  Entry e;
  e.op = op;
  if (snap->layer == kBackground) e.flags |= kOnBackground;
  e.snap = snap;
  return add(instance, std::move(e));
}

// ---- the replay of one entry, by operation


uint8_t* entryObject(const Replay& r, const Entry& e) { return objectAt(r.layer, e.object, e.type, e.id); }

bool undoBounds(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  if (!object || e.saved.size() != kBoundsBytes) return *st = UNDO_ST_GONE, false;
  UNDOLOGPROPERTY(st, r.instance, object, GOPROP_BOUNDS);
  *st = 0;
  damageWhole(r.instance, object);
  setValue(st, object, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(e.saved.data()), kBoundsBytes);
  damageWhole(r.instance, object);
  return *st == 0;
}

bool undoPoints(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  if (!object || e.saved.empty()) return *st = UNDO_ST_GONE, false;
  UNDOSAVEOBJECT(st, r.instance, object);
  *st = 0;
  damageWhole(r.instance, object);
  setValue(st, object, GOPROP_VERTICES, reinterpret_cast<OBJARG>(e.saved.data()), static_cast<OBJARG>(e.saved.size()));
  damageWhole(r.instance, object);
  return *st == 0;
}

// The object an entry names: its graphic object, or the book, background
// or page it changed when the instance still shows that one.
uint8_t* objectOfEntry(const Replay& r, const Entry& e) {
  if (!e.target) return entryObject(r, e);
  if (targetIdentity(r.instance, e.target) != e.id) return nullptr;
  return static_cast<uint8_t*>(targetObject(r.instance, e.target));
}

// Records the inverse of what the replay is about to change.
void recordInverse(const Replay& r, const Entry& e, void* object, WORD property, OBJARG a, OBJARG b) {
  CDBSTATUS ls = 0;
  if (e.target) UNDOLOGMESSAGE(&ls, r.instance, object, e.target, property, a, b);
  else UNDOLOGPROPERTY(&ls, r.instance, object, property);
}

bool undoText(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = objectOfEntry(r, e);
  if (!object || e.saved.empty()) return *st = UNDO_ST_GONE, false;
  const WORD property = static_cast<WORD>(e.v1);
  recordInverse(r, e, object, property);
  setValue(st, object, property, reinterpret_cast<OBJARG>(e.saved.data()), static_cast<OBJARG>(e.saved.size()));
  if (!e.target) damageWhole(r.instance, object);
  return *st == 0;
}

// A number-valued property of the book, background or page.
bool undoTargetValue(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = objectOfEntry(r, e);
  if (!object) return *st = UNDO_ST_GONE, false;
  const WORD property = static_cast<WORD>(e.v2);
  recordInverse(r, e, object, property);
  setValue(st, object, property, static_cast<OBJARG>(static_cast<LONG>(e.v1)), 0);
  return *st == 0;
}

bool undoProperty(CDBSTATUS* st, const Replay& r, Entry& e) {
  uint8_t* object = entryObject(r, e);
  if (!object) return *st = UNDO_ST_GONE, false;
  const WORD property = static_cast<WORD>(e.v2);
  UNDOLOGPROPERTY(st, r.instance, object, property);
  *st = 0;
  damageWhole(r.instance, object);
  setValue(st, object, property, static_cast<OBJARG>(static_cast<LONG>(e.v1)), 0);
  damageWhole(r.instance, object);
  if (*st == CDBSTATUS_NOT_APPLICABLE) *st = 0;  // a value its object only reads: nothing to put back
  return *st == 0;
}

bool undoSnapshot(CDBSTATUS* st, const Replay& r, Entry& e) {
  if (!e.snap || e.snap->layerObject() != r.layer) return *st = UNDO_ST_GONE, false;
  Snapshot& s = *e.snap;
  const bool wasOut = s.out;
  if (wasOut ? !putBack(st, s, r.layer) : !takeOut(st, s, r.layer)) return false;
  recordSnapshot(r.instance, inverseOf(e.op), e.snap);
  return true;
}

struct OpRow {
  WORD op;
  bool (*undo)(CDBSTATUS*, const Replay&, Entry&);
};
constexpr OpRow kOps[] = {
    {UNDOOP_BOUNDS, undoBounds},         {UNDOOP_POINTS, undoPoints},       {UNDOOP_PROPERTY, undoProperty},
    {UNDOOP_CAPTION, undoText},          {UNDOOP_NAME, undoText},           {UNDOOP_LINEENDS, undoProperty},
    {UNDOOP_BOOKTEXT, undoText},         {UNDOOP_PAGETEXT, undoText},       {UNDOOP_BKGNDTEXT, undoText},
    {UNDOOP_BOOKPROP, undoTargetValue},  {UNDOOP_BOOKSIZE, undoTargetValue}, {UNDOOP_BOOKFLAGS, undoTargetValue},
    {UNDOOP_PAGEPROP, undoTargetValueOrScript},  {UNDOOP_PAGESTOREIMAGE, undoTargetValue},
    {UNDOOP_BKGNDPROP, undoTargetValueOrScript}, {UNDOOP_BKGNDCOLOUR, undoTargetValue}, {UNDOOP_BKGNDPATTERN, undoTargetValue},
    {UNDOOP_BKGNDSTOREIMAGE, undoTargetValue}, {UNDOOP_BKGNDSIZE, undoTargetValue},
    {UNDOOP_CUT, undoSnapshot},          {UNDOOP_CLEARED, undoSnapshot},    {UNDOOP_REMOVED, undoSnapshot},
    {UNDOOP_ADDED_CUT, undoSnapshot},    {UNDOOP_ADDED_CLEARED, undoSnapshot}, {UNDOOP_ADDED_REMOVED, undoSnapshot},
    {UNDOOP_FONT, undoBlock},            {UNDOOP_BLOCK9, undoBlock},        {UNDOOP_GRAPHICS, undoBlock},
    {UNDOOP_GRAPHIC, undoBlock},         {UNDOOP_DRAGIMAGE, undoBlock},     {UNDOOP_NODROPIMAGE, undoBlock},
    {UNDOOP_SCRIPT, undoScript},         {UNDOOP_BOOKSCRIPT, undoScript},   {UNDOOP_VERTEX, undoVertex},
    {UNDOOP_LINEPOINTS, undoLineEnds},   {UNDOOP_BOOKTEXTS, undoBookTexts}, {UNDOOP_PAGEMOVE, undoPageMove},
    {UNDOOP_GROUPED, undoGrouped},       {UNDOOP_UNGROUPED, undoUngrouped},
    {UNDOOP_FRAMETEXT, undoText},        {UNDOOP_FRAMECAPTION, undoText},   {UNDOOP_FRAMEPROP, undoTargetValue},
};

bool undoEntry(CDBSTATUS* st, const Replay& r, Entry& e) {
  if (isTextStep(e.op)) return undoTextStep(st, r, e);
  for (const OpRow& row : kOps)
    if (row.op == e.op) return row.undo(st, r, e);
  return *st = UNDO_ST_GONE, false;
}

// Replays entries newest first into the instance's (new) log. False with
// a status at the first that fails; `done` counts the ones that ran.
bool replayEntries(CDBSTATUS* st, WORD instance, std::vector<Entry>& entries, size_t* done) {
  *done = 0;
  for (auto it = entries.rbegin(); it != entries.rend(); ++it) {
    Replay r{instance, layerOf(instance, (it->flags & kOnBackground) ? kBackground : kPage)};
    if (!r.layer) return *st = UNDO_ST_NOVIEW, false;
    Log& log = logs()[instance];
    const size_t before = log.entries.size();
    it->flags |= kReplaying;
    const bool ok = undoEntry(st, r, *it);
    it->flags &= static_cast<BYTE>(~kReplaying);
    if (!ok) return false;
    ++*done;
    // What this step recorded redoes it: its redo bit is the opposite.
    Log& now = logs()[instance];
    for (size_t i = before; i < now.entries.size(); ++i)
      now.entries[i].flags = static_cast<BYTE>((now.entries[i].flags & ~kRedo) | ((it->flags & kRedo) ? 0 : kRedo));
  }
  return true;
}

bool replay(CDBSTATUS* st, WORD instance) {
  Log& log = logs()[instance];
  std::vector<Entry> taken = std::move(log.entries);
  log.entries.clear();
  if (taken.empty()) return true;
  UNDOBEGINGROUP(st, instance);
  size_t done = 0;
  const bool ok = replayEntries(st, instance, taken, &done);
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, instance);
  if (!ok) {
    // Put back what this replay undid: its own entries undo it, with
    // recording suspended; then the log is as it was before.
    const CDBSTATUS failed = *st;
    std::vector<Entry> partial = std::move(logs()[instance].entries);
    logs()[instance].entries.clear();
    undoQuietly(instance, std::move(partial));
    logs()[instance].entries = std::move(taken);
    *st = failed;
  }
  CDBSTATUS ss = 0;
  CDBSYNCSCREENS(&ss, instance);
  notifyState(instance);
  return ok;
}

}  // namespace ql::render::undolog

namespace ql::render {

using namespace undolog;

void damageWhole(WORD instance, void* object, bool orderChanged) {
  // The layer's level, not the object's own mark: the record keeps its bytes.
  GraphicObjectView v = GraphicObjectView::of(object);
  auto b = v.valid() ? v.bounds() : std::nullopt;
  const int layer = b ? layerOfObject(object) : -1;
  if (layer < 0) return;
  constexpr WORD kDrawListStale = 1;
  if (orderChanged) IMLAYERCHANGED(instance, layer, 1, kDrawListStale);
  IMDAMAGELAYERVIEWS(instance, layer, &*b, FALSE);
  if (v.flag(GOF_DIRECT)) IMDAMAGELAYERVIEWS(instance, layer + 2, &*b, FALSE);
}

UndoState undoStateOf(WORD instance) {
  UndoState s;
  auto it = logs().find(instance);
  if (it == logs().end()) return s;
  s.entries = it->second.entries.size();
  s.depth = it->second.depth;
  if (!it->second.entries.empty()) {
    s.op = it->second.entries.back().op;
    s.redo = (it->second.entries.back().flags & kRedo) ? 1 : 0;
  }
  return s;
}

bool undoRemoveObjects(CDBSTATUS* st, WORD instance, void* layer, const std::vector<WORD>& objects, WORD op) {
  *st = 0;
  auto snap = newSnapshot(instance, layer);
  BYTE* base = baseOf(layer);
  for (WORD off : objects) {
    GraphicObjectView v = base ? GraphicObjectView::of(base + off) : GraphicObjectView{};
    if (!v.valid()) return *st = UNDO_ST_GONE, false;
    snap->objects.push_back(Kept{off, v.id(), v.type(), 0, {}});
  }
  if (!takeOut(st, *snap, layer)) {
    // Whatever went out before the failure comes back.
    if (snap->out) {
      CDBSTATUS ps = 0;
      putBack(&ps, *snap, layer);
    }
    snap->out = false;
    return false;
  }
  if (!recordSnapshot(instance, op, snap)) {
    // The action stops: the objects come back.
    CDBSTATUS ps = 0;
    putBack(&ps, *snap, layer);
    return *st = UNDO_ST_MEMORY, false;
  }
  // Not recorded: the objects go now (the snapshot frees them).
  return true;
}

bool undoRecordAdded(CDBSTATUS* st, WORD instance, void* layer, const std::vector<WORD>& objects, WORD op) {
  *st = 0;
  if (!recording(instance)) return false;
  auto snap = newSnapshot(instance, layer);
  BYTE* base = baseOf(layer);
  for (WORD off : objects) {
    GraphicObjectView v = base ? GraphicObjectView::of(base + off) : GraphicObjectView{};
    if (!v.valid()) return *st = UNDO_ST_GONE, false;
    snap->objects.push_back(Kept{off, v.id(), v.type(), 0, {}});
  }
  if (!recordSnapshot(instance, op, snap)) return *st = UNDO_ST_MEMORY, false;
  return true;
}

bool undoKeeps(WORD instance, WORD object, WORD op) {
  auto it = logs().find(instance);
  return it != logs().end() && !it->second.entries.empty() && it->second.entries.back().op == op &&
         it->second.entries.back().object == object;
}

void resetUndoForTesting() {
  buryOld();
  logs().clear();
  g_suspended = false;
  g_failEntry = 0;
}

void failUndoEntryForTesting(int n) { g_failEntry = n; }

}  // namespace ql::render

using namespace ql::render;
using namespace ql::render::undolog;

extern "C" {

BOOL CDBSENDUNDO(CDBSTATUS* st, WORD instance, WORD operation) {
  *st = 0;
  buryOld();
  if (!clientRec(instance) || !clientRec(instance)->view) return *st = UNDO_ST_NOVIEW, FALSE;
  BOOL ok = TRUE;
  switch (operation) {
    case UNDO_REPLAY:
      ok = replay(st, instance) ? TRUE : FALSE;
      FOCUSREFRESH(instance);
      break;
    case UNDO_DISCARD: UNDOCLEAR(instance); break;
    case UNDO_BEGINGROUP: return UNDOBEGINGROUP(st, instance);
    case UNDO_ENDGROUP: ok = UNDOENDGROUP(st, instance); break;
    default: return *st = UNDO_ST_BADGROUP, FALSE;
  }
  SELNOTIFY(instance);
  return ok;
}

BOOL UNDOBEGINGROUP(CDBSTATUS* st, WORD instance) {
  *st = 0;
  if (g_suspended) return TRUE;
  Log& log = logs()[instance];
  if (log.depth == 0) {
    log.entries.clear();
    log.closed = false;
  }
  ++log.depth;
  return TRUE;
}

BOOL UNDOENDGROUP(CDBSTATUS* st, WORD instance) {
  *st = 0;
  if (g_suspended) return TRUE;
  Log& log = logs()[instance];
  if (log.depth <= 0) return *st = UNDO_ST_BADGROUP, FALSE;
  if (--log.depth == 0) log.closed = false;
  return TRUE;
}

void UNDOCLEAR(WORD instance) {
  buryOld();
  auto it = logs().find(instance);
  if (it != logs().end()) {
    // Freeing removed objects may reach the store: the entries go first.
    std::vector<Entry> gone = std::move(it->second.entries);
    it->second.entries.clear();
    it->second.closed = false;
    CDBCONTEXT saved;
    CDBSAVECONTEXT(&saved);
    gone.clear();
    CDBRESTORECONTEXT(&saved);
  }
  CDBNOTIFYINSTANCE(instance, UNDO_NOTIFY_STATE, 0, 0, 0);
}

BOOL UNDOLOGPROPERTY(CDBSTATUS* st, WORD instance, void* object, WORD property) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || !recording(instance)) return FALSE;
  if (property == GOPROP_BOUNDS) {
    Entry e = entryFor(instance, object, UNDOOP_BOUNDS);
    e.saved.assign(kBoundsBytes, 0);
    getValue(st, object, GOPROP_BOUNDS, reinterpret_cast<OBJARG>(e.saved.data()), kBoundsBytes);
    if (*st) return FALSE;
    return keepOnce(st, instance, std::move(e));
  }
  if (property == GOPROP_VERTICES) return UNDOSAVEOBJECT(st, instance, object);
  // Without an index: a line's two ends, another shape's whole point list.
  if (property == GOPROP_VERTEXBLOCK)
    return v.type() == kLineType ? UNDOLOGVERTEX(st, instance, object, 0) : UNDOSAVEOBJECT(st, instance, object);
  if (property == GOPROP_SCRIPT) {
    Entry e = entryFor(instance, object, UNDOOP_SCRIPT);
    if (!(e.script = readScript(st, object))) return FALSE;
    return keepOnce(st, instance, std::move(e));
  }
  if (const BlockProperty* b = blockPropertyOf(property)) {
    // The font block is the one buttons, combo boxes and fields give (a
    // field's: its whole text's font, the description of its default style).
    if (b->op == UNDOOP_FONT && v.type() != kButtonType && v.type() != combo::kType && !isField(v.type()))
      return FALSE;
    if (isField(v.type()) && std::find(std::begin(kFieldKeepsOwnBlocks), std::end(kFieldKeepsOwnBlocks), b->op) !=
                                 std::end(kFieldKeepsOwnBlocks))
      return FALSE;
    Entry e = entryFor(instance, object, b->op);
    e.saved = readBlock(st, object, b->setAs, b->room);
    if (e.saved.empty()) return FALSE;
    e.v2 = b->setAs;
    return keepOnce(st, instance, std::move(e));
  }
  if (property == GOPROP_CAPTION || property == GOPROP_VIEWERCAPTION || property == GOPROP_NAME) {
    const bool name = property == GOPROP_NAME;
    Entry e = entryFor(instance, object, name ? WORD{UNDOOP_NAME} : WORD{UNDOOP_CAPTION});
    if (!saveText(st, object, name ? WORD{GOPROP_NAME} : WORD{GOPROP_VIEWERCAPTION}, e)) return FALSE;
    return keepOnce(st, instance, std::move(e));
  }
  const bool lineEnds = property == GOPROP_LINEENDS;
  if (!lineEnds && !isValueProperty(property)) return FALSE;
  const DWORD old = getValue(st, object, property);
  if (*st) return FALSE;
  Entry e = entryFor(instance, object, lineEnds ? WORD{UNDOOP_LINEENDS} : WORD{UNDOOP_PROPERTY});
  e.v1 = old;
  e.v2 = property;
  return keepOnce(st, instance, std::move(e));
}

BOOL UNDOLOGMESSAGE(CDBSTATUS* st, WORD instance, void* object, WORD target, WORD property, OBJARG a, OBJARG b) {
  *st = 0;
  if (!object || !recording(instance) || object != targetObject(instance, target)) return FALSE;
  const WORD op = targetOp(target, property);
  if (!op) return FALSE;
  Entry e;
  e.target = target;
  e.id = targetIdentity(instance, target);
  e.op = op;
  if (target == UNDO_TARGET_BKGND) e.flags |= kOnBackground;
  if (property == GOPROP_SCRIPT) {
    if (!(e.script = readScript(st, object))) return FALSE;
  } else if (op == UNDOOP_BOOKTEXTS) {
    const WORD slot = LOWORD(static_cast<DWORD>(a));
    std::vector<BYTE> text(kMaxCaption, 0);
    getValue(st, object, GOPROP_BOOKTEXT, static_cast<OBJARG>(MAKELONG(slot, kMaxCaption)),
             reinterpret_cast<OBJARG>(text.data()));
    if (*st) return *st = 0, FALSE;
    text.resize(strnlen(reinterpret_cast<const char*>(text.data()), kMaxCaption) + 1);
    e.saved = std::move(text);
    e.v1 = slot;
  } else if (op == UNDOOP_PAGEMOVE) {
    e.v1 = static_cast<DWORD>(a);
    e.v2 = static_cast<DWORD>(b);
  } else if (isTextOp(op)) {
    // A caption is read through its text, except the frame's, which has none.
    const bool viaText = property == GOPROP_CAPTION && target != UNDO_TARGET_FRAME;
    if (!saveText(st, object, viaText ? WORD{GOPROP_VIEWERCAPTION} : property, e)) return FALSE;
  } else {
    e.v1 = getValue(st, object, property);
    if (*st) return FALSE;
    e.v2 = property;
  }
  return keep(st, instance, std::move(e));
}

BOOL UNDOSAVEOBJECT(CDBSTATUS* st, WORD instance, void* object) {
  *st = 0;
  GraphicObjectView v = GraphicObjectView::of(object);
  if (!v.valid() || !recording(instance)) return FALSE;
  constexpr WORD kRoom = kMaxVertices * kVertexBytes;
  std::vector<BYTE> points(kRoom, 0);
  const DWORD n = getValue(st, object, GOPROP_VERTICES, reinterpret_cast<OBJARG>(points.data()), kRoom);
  if (*st || !n || n > kMaxVertices) return *st = 0, FALSE;
  points.resize(n * kVertexBytes);
  Entry e = entryFor(instance, object, UNDOOP_POINTS);
  e.saved = std::move(points);
  e.v2 = n;
  return keep(st, instance, std::move(e));
}

void UNDOSETSUSPENDED(BOOL suspended) { g_suspended = suspended != FALSE; }

}  // extern "C"
