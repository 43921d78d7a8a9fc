// Selection commands beside the table in select.cpp: the keep-proportions
// bit of pictures, the rectangle test of the selected objects, opening and
// closing a group for member selection, and a new object made from a
// description in the form of the selection record.
//
// Invariants: pointer arguments come as pointer tokens and are checked
// before use; a new object enters the layer (or the open group) whole and
// recorded for undo, or not at all; an open group always lies in the
// instance's layer (a group that left it closes).
#include <algorithm>

#include "platform/user.h"
#include "render/classes.h"
#include "render/create.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/propids.h"
#include "render/ole.h"
#include "render/select_internal.h"
#include "render/shapes.h"
#include "render/undo.h"
#include "store/objfile.h"

namespace ql::render::sel {
namespace {

constexpr WORD kPaintObject = 21, kPicture = 25;
constexpr BYTE kKeepProportions = 0x02;  // of the picture's option byte
// The kinds of description 0x105F takes.
constexpr WORD kFirstKind = 1, kLastKind = 3;
// The head bits a description gives a new object.
constexpr BYTE kDescribedBits = GOF_TRANSPARENT | GOF_DIRECT;

std::vector<uint8_t*> selectedRecords(WORD instance, void* layer) {
  std::vector<uint8_t*> out;
  for (WORD off : selectionFor(instance).objects)
    if (uint8_t* p = recordIn(layer, off)) out.push_back(p);
  return out;
}

}  // namespace

DWORD keepProportionsCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags) {
  const WORD on = LOWORD(flags);
  if (on > 1) return *st = SEL_ST_UNKNOWN, 0;
  bool changed = false;
  for (uint8_t* p : selectedRecords(instance, layer)) {
    GraphicObjectView v = GraphicObjectView::of(p);
    // Pictures keep the bit in their flags byte, OLE objects in their options byte.
    const bool ole = v.type() == ole::kType;
    if (v.type() != kPaintObject && v.type() != kPicture && !ole) continue;
    const WORD at = ole ? ole::kOptions : picpart::kFlags;
    const BYTE bit = ole ? ole::kKeepProportions : kKeepProportions;
    auto option = v.byte(at);
    if (!option) continue;
    const BYTE next = static_cast<BYTE>(on ? (*option | bit) : (*option & ~bit));
    if (next == *option) continue;
    v.setByte(at, next);
    OBJTOUCH(p);
    damageWhole(instance, p);
    changed = true;
  }
  // Not recorded: the log must not name a state the pictures have left.
  if (changed) UNDOCLEAR(instance);
  return 0;
}

DWORD rectTestCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD, DWORD arg) {
  const auto* rect = static_cast<const RECT*>(PlatformPtrFromLParam(static_cast<LPARAM>(arg)));
  if (!rect) return *st = SEL_ST_UNKNOWN, 0;
  const std::vector<uint8_t*> objects = selectedRecords(instance, layer);
  if (objects.empty()) return *st = SEL_ST_NONE, 0;
  UNDOBEGINGROUP(st, instance);
  for (uint8_t* p : objects) {
    CDBSTATUS ms = 0;
    OBJMSGNEAR(&ms, p, GOMSG_INRECT, reinterpret_cast<OBJARG>(rect), 0);
  }
  CDBSTATUS es = 0;
  UNDOENDGROUP(&es, instance);
  return 0;
}

DWORD openGroupCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags) {
  Selection& s = selectionFor(instance);
  const WORD group = LOWORD(flags);
  if (group) {
    if (!groupOfLayer(layer, group)) return *st = SEL_ST_CONTAINER, 0;
    s.openGroup = group;
    s.flags = 0;
    // Only the group's own members stay selected.
    s.objects.erase(std::remove_if(s.objects.begin(), s.objects.end(),
                                   [&](WORD off) { return GraphicObjectView::of(recordIn(layer, off)).parent() != group; }),
                    s.objects.end());
    return 0;
  }
  // Closing: the selection becomes the outermost group of the first
  // selected object (or stays as it is when that lies on the layer).
  s.openGroup = 0;
  if (s.objects.empty()) return 0;
  uint8_t* first = recordIn(layer, s.objects[0]);
  void* top = first ? outermostGroup(first) : nullptr;
  if (!top) return 0;
  selectOnly(instance, {static_cast<WORD>(static_cast<BYTE*>(top) - baseOf(layer))});
  selectionFor(instance).openGroup = 0;
  return 0;
}

DWORD newObjectCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags, DWORD arg) {
  const WORD kind = LOWORD(flags);
  const auto* d = static_cast<const BYTE*>(PlatformPtrFromLParam(static_cast<LPARAM>(arg)));
  if (kind < kFirstKind || kind > kLastKind || !d) return *st = SEL_ST_UNKNOWN, 0;
  const WORD type = ql::load16(d + selinfo::kKind);
  const GRAPHICCLASSROW* row = graphicClassRow(type);
  if (!row || !row->kind) return *st = SEL_ST_UNKNOWN, 0;
  const RECT bounds{static_cast<SHORT>(ql::load16(d + selinfo::kBounds)),
                    static_cast<SHORT>(ql::load16(d + selinfo::kBounds + 2)),
                    static_cast<SHORT>(ql::load16(d + selinfo::kBounds + 4)),
                    static_cast<SHORT>(ql::load16(d + selinfo::kBounds + 6))};
  // Into the open group when one is open, else onto the layer.
  const WORD open = selectionFor(instance).openGroup;
  uint8_t* group = open ? groupOfLayer(layer, open) : nullptr;
  const WORD off = GRAPHICCREATE(st, group ? static_cast<void*>(group) : layer, type, &bounds);
  if (!off || *st) return 0;
  uint8_t* p = baseOf(layer) + off;
  GraphicObjectView v = GraphicObjectView::of(p);
  const BYTE bits = d[selinfo::kFlags] & kDescribedBits;
  v.setByte(head::kFlags, static_cast<BYTE>((v.flags() & ~kDescribedBits) | bits));
  v.setDword(head::kStroke, ql::load32(d + selinfo::kStroke));
  v.setDword(head::kFill, ql::load32(d + selinfo::kFill));
  if (row->lineStyle) v.setByte(row->lineStyle, d[selinfo::kLineStyle]);
  OBJTOUCH(p);
  if (!group) {
    CDBSTATUS us = 0;
    undoRecordAdded(&us, instance, layer, {off}, UNDOOP_ADDED_REMOVED);
  } else {
    UNDOCLEAR(instance);  // a member added is not one the log can take out again
  }
  selectOnly(instance, {off});
  damageWhole(instance, p, true);
  return 0;
}

}  // namespace ql::render::sel
