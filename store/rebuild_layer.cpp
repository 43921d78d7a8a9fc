// Rebuilding a page or background segment: the layer record, its own
// script, member table, layer object list, named values and (pages) the
// texts of its record fields, then every object in drawing order with the
// near objects its class names (names, scripts, named values, drag records,
// captions, images, texts with their runs, hotwords and pictures, group
// members, vertices, colour headers and bits).
//
// Invariants: every near object is copied whole, so no byte an object holds
// is lost; an object reached twice (hotwords that several runs share) is
// copied once; each copied graphic record's owner word names its owner's
// copy. Member-table entries take the new offsets of their members; a
// member the walk did not reach fails the rebuild, so nothing a table names
// is ever left behind. An object reached again (a text or a named-value
// table two holders share) is not walked again: its copy already holds the
// new handles.
#include <cstring>

#include "store/arena.h"
#include "store/dispatch.h"
#include "store/layerclass.h"
#include "store/members.h"
#include "store/pagelist.h"
#include "store/rebuild_internal.h"

namespace ql::store::rebuild {
namespace {

constexpr BYTE kScriptKindBits = 0x03;
constexpr BYTE kOwnScript = 0;
constexpr int kMaxDepth = 32;  // groups and hotwords nest no deeper

// Graphic record words.
constexpr WORD kOwner = 4, kName = 6, kNamed = 8, kScriptKind = 10, kScript = 11, kDrag = 13;
// Layer record words (the script kind sits in the flag byte).
constexpr WORD kLayerList = 44, kMemberTable = 46, kLayerScriptKind = LAYER_FLAGBYTE,
               kNotifyBefore = 67, kNotifyAfter = 69;
constexpr WORD kDrawWordReset = 0xF000;
// Layer object list: count, order array; member table: count, entry table.
constexpr WORD kListCount = 2, kListOrder = 12, kTableCount = 2, kTableEntries = 8;
// Named values: count at 2, 8-byte entries from 4 (data handle at 2, name at 4).
constexpr WORD kNamedCount = 2, kNamedHead = 4, kNamedEntry = 8, kNamedData = 2, kNamedName = 4;
// Classes.
constexpr WORD kButton = 9, kField = 10, kGroup = 11, kPaint = 21, kPicture = 25, kCombo = 36, kOle = 39;
constexpr WORD kButtonCaption = 34, kButtonImage = 40;
constexpr WORD kFieldText = 36, kFieldHotCount = 56, kFieldHotList = 58, kHotEntry = 6, kHotHandle = 4;
constexpr WORD kComboText = 36, kComboList = 68;
constexpr WORD kGroupCount = 36, kGroupMembers = 46, kGroupEntry = 10;
constexpr WORD kPaintFlags = 34, kPaintColours = 81, kPaintBits = 77;
constexpr BYTE kBitsInHugeItem = 0x01;
constexpr WORD kOleString = 43, kOleArray = 45;
constexpr int kVertexArraySlot = 5;
// Texts: run table (capacity, count, 11-byte runs), text block.
constexpr WORD kTextRuns = 0, kTextBlock = 2, kRunsCount = 2, kRunsHead = 4, kRunBytes = 11, kRunHotword = 4,
               kRunFlags = 6, kRunPicture = 7;
constexpr BYTE kPictureRun = 0x08;
constexpr DWORD kFieldTextBytes = 4, kRecordTextBytes = 10, kPictureBytes = 18;
constexpr WORD kValuesCountMask = 0x7FFF;

class LayerRebuild {
 public:
  LayerRebuild(Copier& c, WORD principal) : c_(c), layer_(principal) {}

  // The named-value table the copy `obj` names at `at`, with each entry's
  // data and name.
  bool named(WORD obj, WORD at) {
    // A table two holders share is walked once: the copy already holds new handles.
    const bool seen = c_.find(c_.word(obj, at)) != 0;
    if (!c_.link(obj, at, kNamedHead)) return false;
    const WORD t = c_.word(obj, at);
    if (!t || seen) return true;
    const WORD n = c_.word(t, kNamedCount);
    if (kNamedHead + DWORD(n) * kNamedEntry > c_.bytes(t)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD e = static_cast<WORD>(kNamedHead + i * kNamedEntry);
      if (!c_.link(t, e + kNamedData) || !c_.link(t, e + kNamedName)) return false;
    }
    return true;
  }

  // An own script (kind 0) the copy names at `at`; other kinds keep the word.
  bool script(WORD obj, WORD at, BYTE kind) { return (kind & kScriptKindBits) != kOwnScript || c_.link(obj, at); }

  // A text record and its blocks: hotwords of its runs are rebuilt as
  // objects owned by `hotOwner`, picture records copied.
  bool text(WORD oldText, DWORD form, WORD hotOwner, int depth) {
    const bool seen = c_.find(oldText) != 0;
    const WORD t = c_.copy(oldText, form);
    if (!t) return false;
    if (seen) return true;  // a shared text is walked once
    if (!c_.link(t, kTextBlock) || !c_.link(t, kTextRuns)) return false;
    const WORD runs = c_.word(t, kTextRuns);
    if (!runs) return true;
    const WORD n = c_.word(runs, kRunsCount);
    if (kRunsHead + DWORD(n) * kRunBytes > c_.bytes(runs)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD r = static_cast<WORD>(kRunsHead + i * kRunBytes);
      if ((c_.fresh[runs + r + kRunFlags] & kPictureRun) && !c_.link(runs, r + kRunPicture, kPictureBytes))
        return false;
      if (const WORD hot = c_.word(runs, r + kRunHotword)) {
        const WORD nh = object(hot, hotOwner, depth + 1);
        if (!nh) return false;
        c_.setWord(runs, r + kRunHotword, nh);
      }
    }
    return true;
  }

  // A graphic object and what its class names: the copy's offset, 0 on failure.
  WORD object(WORD old, WORD owner, int depth) {
    if (WORD done = c_.find(old)) return done;
    if (depth > kMaxDepth) return c_.fail(CDBSTATUS_DAMAGED), 0;
    if (!objectBytes(c_.src, old)) return c_.fail(CDBSTATUS_DAMAGED), 0;
    const WORD type = ql::load16(c_.src + old - 2);
    const OBJCLASS* cls = classOf(type);
    if (!cls || !cls->recordSize) return c_.fail(CDBSTATUS_DAMAGED), 0;
    const WORD o = c_.copy(old, cls->recordSize);
    if (!o) return 0;
    // The owner word names the owner's copy (the layer, a group or a field).
    const WORD oldOwner = c_.word(o, kOwner);
    const WORD movedOwner = oldOwner ? c_.find(oldOwner) : 0;
    c_.setWord(o, kOwner, movedOwner ? movedOwner : owner);
    // An empty name is not kept.
    if (const WORD name = c_.word(o, kName); name && objectBytes(c_.src, name) && c_.src[name] == 0)
      c_.setWord(o, kName, 0);
    if (!c_.link(o, kName) || !script(o, kScript, c_.fresh[o + kScriptKind]) || !named(o, kNamed) ||
        !c_.link(o, kDrag))
      return 0;
    if (!classParts(o, type, *cls, depth)) return 0;
    return o;
  }

  bool classParts(WORD o, WORD type, const OBJCLASS& cls, int depth) {
    switch (type) {
      case kButton:
        return c_.link(o, kButtonCaption) && c_.link(o, kButtonImage);
      case kField:
        return field(o, depth);
      case kCombo:
        return c_.link(o, kComboText) && c_.link(o, kComboList);
      case kGroup:
        return group(o, depth);
      case kPaint:
      case kPicture:
        if (!c_.link(o, kPaintColours)) return false;
        return (c_.fresh[o + kPaintFlags] & kBitsInHugeItem) || c_.link(o, kPaintBits);
      case kOle:
        return c_.link(o, kOleString) && c_.link(o, kOleArray);
      default:
        if (BYTE va = cls.fieldOffsets[kVertexArraySlot]) return c_.link(o, va);
        return true;
    }
  }

  bool field(WORD o, int depth) {
    if (const WORD t = c_.word(o, kFieldText)) {
      if (!text(t, kFieldTextBytes, o, depth)) return false;
      c_.setWord(o, kFieldText, c_.find(t));
    }
    if (!c_.word(o, kFieldHotCount)) return true;
    if (!c_.link(o, kFieldHotList)) return false;
    const WORD list = c_.word(o, kFieldHotList);
    const WORD n = c_.word(o, kFieldHotCount);
    if (!list) return true;
    if (DWORD(n) * kHotEntry > c_.bytes(list)) return c_.fail(CDBSTATUS_DAMAGED);
    // Hotwords no run names still keep their copy: the list names them.
    for (WORD i = 0; i < n; ++i) {
      const WORD at = static_cast<WORD>(i * kHotEntry + kHotHandle);
      if (const WORD hot = c_.word(list, at)) {
        const WORD nh = object(hot, o, depth + 1);
        if (!nh) return false;
        c_.setWord(list, at, nh);
      }
    }
    return true;
  }

  bool group(WORD o, int depth) {
    if (!c_.link(o, kGroupMembers)) return false;
    const WORD members = c_.word(o, kGroupMembers);
    if (!members) return true;
    const WORD n = c_.word(o, kGroupCount);
    if (DWORD(n) * kGroupEntry > c_.bytes(members)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD at = static_cast<WORD>(i * kGroupEntry);
      if (const WORD m = c_.word(members, at)) {
        const WORD nm = object(m, o, depth + 1);
        if (!nm) return false;
        c_.setWord(members, at, nm);
      }
    }
    return true;
  }

  // The texts of a page's record fields: a count word, then handles.
  bool pageValues() {
    if (!c_.link(layer_, PAGE_VALUES, 2)) return false;
    const WORD v = c_.word(layer_, PAGE_VALUES);
    if (!v) return true;
    const WORD n = c_.word(v, 0) & kValuesCountMask;
    if (2 + DWORD(n) * 2 > c_.bytes(v)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD at = static_cast<WORD>(2 + 2 * i);
      const WORD t = c_.word(v, at);
      if (!t) continue;
      if (!text(t, kRecordTextBytes, 0, 0)) return false;
      c_.setWord(v, at, c_.find(t));
    }
    return true;
  }

  // The objects in drawing order.
  bool objects() {
    if (!c_.link(layer_, kLayerList, kListOrder + 2)) return false;
    const WORD list = c_.word(layer_, kLayerList);
    if (!list) return true;
    if (!c_.link(list, kListOrder)) return false;
    const WORD order = c_.word(list, kListOrder);
    const WORD n = c_.word(list, kListCount);
    if (!order) return n == 0 || c_.fail(CDBSTATUS_DAMAGED);
    if (DWORD(n) * 2 > c_.bytes(order)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD m = object(c_.word(order, static_cast<WORD>(2 * i)), layer_, 0);
      if (!m) return false;
      c_.setWord(order, static_cast<WORD>(2 * i), m);
    }
    return true;
  }

  // The member table's entries take their members' new offsets.
  bool members(WORD table) {
    if (!table) return true;
    const WORD entries = c_.word(table, kTableEntries);
    const WORD n = c_.word(table, kTableCount);
    if (!entries) return n == 0 || c_.fail(CDBSTATUS_DAMAGED);
    if (DWORD(n) * MEMBERENTRY_SIZE > c_.bytes(entries)) return c_.fail(CDBSTATUS_DAMAGED);
    for (WORD i = 0; i < n; ++i) {
      const WORD at = static_cast<WORD>(i * MEMBERENTRY_SIZE + 4);
      const WORD moved = c_.find(c_.word(entries, at));
      if (!moved) return c_.fail(CDBSTATUS_DAMAGED);
      c_.setWord(entries, at, moved);
    }
    return true;
  }

  bool run(WORD type) {
    // Notification tables are kept by segments that are not rebuilt.
    if (c_.word(layer_, kNotifyBefore) || c_.word(layer_, kNotifyAfter)) return c_.fail(CDBSTATUS_NOT_REBUILT);
    if (type == OT_BKGNDOBJ) c_.setWord(layer_, BKGND_ATTACHED, kDrawWordReset);
    if (!script(layer_, LAYER_SCRIPT, c_.fresh[layer_ + kLayerScriptKind])) return false;
    if (!c_.link(layer_, kMemberTable, MEMBERTABLE_SIZE)) return false;
    const WORD table = c_.word(layer_, kMemberTable);
    if (table && !c_.link(table, kTableEntries)) return false;
    if (!named(layer_, LAYER_NAMEDVALUES)) return false;
    if (type == OT_PAGEOBJ && !pageValues()) return false;
    return objects() && members(table);
  }

 private:
  Copier& c_;
  WORD layer_;
};

}  // namespace

bool rebuildLayer(Copier& c, WORD type) {
  const WORD principal = arena::kFirstBlock + 4;
  const WORD size = type == OT_PAGEOBJ ? PAGE_RECORD_SIZE : BKGND_RECORD_SIZE;
  if (!arena::hasPrincipal(c.src) || c.copy(principal, size) != principal) return c.fail(CDBSTATUS_DAMAGED);
  arena::setCount(c.fresh, arena::count(c.fresh), true);
  LayerRebuild r(c, principal);
  return r.run(type);
}

}  // namespace ql::store::rebuild
