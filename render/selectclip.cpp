// The clipboard commands of the selection: copy, cut, paste and duplicate.
// Objects travel as the store's transfer stream of an object list (format
// "QL30 Object"); a paste reads them back as new objects with new ids at the
// end of the layer's drawing order, and they become the selection. One
// object copied alone adds its own formats (an OLE object its object data),
// and a paste without objects on the clipboard makes an OLE object from
// such data.
//
// Invariants: a cut takes nothing out unless the copy was written; a paste or
// duplicate whose stream does not read whole leaves the layer as it was (the
// stream reader undoes what it made, and objects already entered are taken
// out again).
#include <algorithm>

#include "platform/kernel.h"
#include "platform/user.h"
#include "render/create.h"
#include "render/display.h"
#include "render/gobject.h"
#include "render/group.h"
#include "render/layerbind.h"
#include "render/ole.h"
#include "render/select_internal.h"
#include "render/undo.h"
#include "store/layerlist.h"
#include "store/members.h"
#include "store/transfer.h"

namespace ql::render::sel {

constexpr char kObjectFormat[] = "QL30 Object";

namespace {
constexpr WORD kAppend = 0xFFFF;
constexpr int kMaxDepth = GROUP_MAXDEPTH_HERE;

// The selected objects as a transfer stream (0 and a status when none).
HGLOBAL writeSelection(CDBSTATUS* st, WORD instance, void* layer) {
  const std::vector<WORD> objects = selectedInOrder(instance, layer);
  if (objects.empty()) return *st = SEL_ST_NONE, HGLOBAL(0);
  std::vector<WORD> list;
  list.push_back(static_cast<WORD>(objects.size()));
  list.insert(list.end(), objects.begin(), objects.end());
  return CDBWRITEOBJECTLIST(st, layer, list.data());
}

// A new group's members take new ids of the layer (the stream reader asks
// their group, which gives none) and enter the layer's member table.
void enterMembers(BYTE* base, void* layer, WORD off, int depth) {
  GraphicObjectView v = GraphicObjectView::of(base + off);
  if (!v.valid() || v.type() != GROUP_TYPE || depth > kMaxDepth) return;
  for (WORD m : ownedMembers(v).value_or(std::vector<WORD>{})) {
    GraphicObjectView mv = GraphicObjectView::of(base + m);
    if (!mv.valid()) continue;
    CDBSTATUS st = 0;
    const OBJID id = OBJMSGNEAR(&st, layer, GOMSG_NEWID, 0, 0);
    if (st || !id) continue;
    mv.setDword(head::kId, id);
    CDBADDMEMBER(&st, m, id, layer, 1);
    enterMembers(base, layer, m, depth + 1);
  }
}

}  // namespace

// Reads a stream into the layer and enters the new objects at the end of
// the drawing order; their offsets, or empty with a status.
std::vector<WORD> readObjectsInto(CDBSTATUS* st, void* layer, WORD binding, HGLOBAL stream) {
  std::vector<WORD> made;
  HGLOBAL list = CDBREADOBJECTLIST(st, layer, stream);
  // A stream that reads no list is damaged, whatever the reader said.
  if (!list) return *st = *st ? *st : CDBSTATUS_STREAM_SHORT, made;
  const auto* words = static_cast<const BYTE*>(GlobalLock(list));
  const WORD count = words ? ql::load16(words) : 0;
  std::vector<WORD> offsets;
  for (WORD i = 0; i < count && 2u * (i + 3) <= GlobalSize(list); ++i) offsets.push_back(ql::load16(words + 4 + 2 * i));
  if (words) GlobalUnlock(list);
  GlobalFree(list);
  BYTE* base = baseOf(layer);
  for (size_t i = 0; i < offsets.size(); ++i) {
    OBJMSGNEAR(st, layer, GOMSG_ADDENTRY, kAppend, offsets[i]);
    if (*st) {
      // The ones entered go again; the rest were never entered.
      const CDBSTATUS keep = *st;
      for (WORD off : made) {
        CDBSTATUS ds = 0;
        GRAPHICDELETE(&ds, base + off);
      }
      for (size_t j = i; j < offsets.size(); ++j) {
        CDBSTATUS ds = 0;
        GRAPHICDELETE(&ds, base + offsets[j]);
      }
      *st = keep;
      return {};
    }
    enterMembers(base, layer, offsets[i], 0);
    // The new object takes its pens and brushes as its shown layer's did.
    if (binding) {
      CDBSTATUS bs = 0;
      OBJBINDGDI(&bs, binding, base + offsets[i], BIND_TAKE);
    }
    if (const WORD shown = IMCLIENTOFOBJECT(base + offsets[i])) damageWhole(shown, base + offsets[i], true);
    made.push_back(offsets[i]);
  }
  IMINVALIDATEDRAWLISTS();  // the views' draw lists take the new objects in
  return made;
}

namespace {

std::vector<WORD> readInto(CDBSTATUS* st, WORD instance, void* layer, HGLOBAL stream) {
  return readObjectsInto(st, layer, bindingOf(instance, layer), stream);
}

}  // namespace

bool putOnClipboard(CDBSTATUS* st, DWORD flags, UINT format, HGLOBAL data,
                    const std::function<void()>& alsoPut) {
  if (!OpenClipboard(static_cast<HWND>(LOWORD(flags)))) {
    GlobalFree(data);
    return *st = SEL_ST_NOCLIP, false;
  }
  EmptyClipboard();
  const bool set = SetClipboardData(format, data) != 0;
  if (set && alsoPut) alsoPut();
  CloseClipboard();
  if (!set) {
    GlobalFree(data);
    return *st = SEL_ST_NOCLIP, false;
  }
  return true;
}

DWORD copyCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags) {
  if (pageItselfSelected(instance)) return copyPageCommand(st, instance, layer, flags);
  if (frameSelected(instance)) return copyFrameCommand(st, instance, flags);
  HGLOBAL stream = writeSelection(st, instance, layer);
  if (!stream) return 0;
  const std::vector<WORD> objects = selectedInOrder(instance, layer);
  putOnClipboard(st, flags, SELOBJECTFORMAT(), stream, [&] {
    if (objects.size() != 1) return;
    // The object adds its own formats; a class without any answers a status, which is no failure.
    CDBSTATUS os = 0;
    OBJMSGNEAR(&os, baseOf(layer) + objects[0], GOMSG_OWNFORMATS, 0, 0);
  });
  return 0;
}

DWORD cutCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags) {
  if (pageItselfSelected(instance)) {
    copyPageCommand(st, instance, layer, flags);
    return *st ? 0 : clearPageCommand(st, instance, layer, UNDOOP_CUT);
  }
  if (frameSelected(instance)) {
    // The window keeps its settings: what goes is the frame's selection.
    copyFrameCommand(st, instance, flags);
    if (!*st) selectionFor(instance) = Selection{};
    return 0;
  }
  const std::vector<WORD> objects = selectedInOrder(instance, layer);
  copyCommand(st, instance, layer, flags);
  if (*st) return 0;  // nothing goes that was not copied
  undoRemoveObjects(st, instance, layer, objects, UNDOOP_CUT);
  return 0;
}

namespace {

constexpr SHORT kOlePasteSide = 1440;  // page units, until the picture gives the size

// Which OLE object the clipboard's object data makes without a format named:
// a link only when asked for and "ObjectLink" is there; 0 for none.
UINT oleFormatOnClipboard(bool link) {
  if (link && IsClipboardFormatAvailable(ole::objectLinkFormat())) return ole::objectLinkFormat();
  if (IsClipboardFormatAvailable(ole::nativeFormat()) && IsClipboardFormatAvailable(ole::ownerLinkFormat()))
    return ole::nativeFormat();
  return 0;
}

// A new OLE object at the layer's top-left corner made from the clipboard
// (a link from "ObjectLink"), sized to its picture; it becomes the selection.
DWORD pasteOleCommand(CDBSTATUS* st, WORD instance, void* layer, bool link) {
  const RECT r{0, 0, kOlePasteSide, kOlePasteSide};
  const WORD off = GRAPHICCREATE(st, layer, ole::kType, &r);
  if (!off) return 0;
  void* object = baseOf(layer) + off;
  if (!OLEOBJCREATEFROMCLIP(st, object, link ? TRUE : FALSE)) {
    CDBSTATUS ds = 0;
    GRAPHICDELETE(&ds, object);
    return 0;
  }
  CDBSTATUS ns = 0;
  OLEOBJSIZETONATURAL(&ns, object);  // an object without a picture keeps its square
  selectOnly(instance, {off});
  undoRecordAdded(st, instance, layer, {off}, UNDOOP_ADDED_REMOVED);
  *st = 0;
  return 1;
}

}  // namespace

DWORD pasteCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags, bool link) {
  UINT format = HIWORD(flags) ? HIWORD(flags) : SELOBJECTFORMAT();
  if (!HIWORD(flags) && !IsClipboardFormatAvailable(format))
    if (const UINT own = oleFormatOnClipboard(link)) format = own;
  if (format == SELPAGEFORMAT() || format == SELPAGEBKGNDFORMAT()) return pastePageCommand(st, instance, layer, format);
  if (format == SELWINDOWFORMAT()) return pasteFrameCommand(st, instance);
  if (format == ole::nativeFormat() || format == ole::ownerLinkFormat()) return pasteOleCommand(st, instance, layer, false);
  if (format == ole::objectLinkFormat()) return pasteOleCommand(st, instance, layer, true);
  if (format != SELOBJECTFORMAT()) return *st = SEL_ST_UNKNOWN, 0;
  if (!OpenClipboard(0)) return *st = SEL_ST_NOCLIP, 0;
  HGLOBAL data = static_cast<HGLOBAL>(GetClipboardData(format));
  std::vector<WORD> made;
  if (data) made = readInto(st, instance, layer, data);
  else *st = SEL_ST_NOCLIP;
  CloseClipboard();
  if (made.empty()) return 0;
  selectOnly(instance, made);
  undoRecordAdded(st, instance, layer, made, UNDOOP_ADDED_REMOVED);
  *st = 0;
  return 1;
}

DWORD duplicateCommand(CDBSTATUS* st, WORD instance, void* layer) {
  HGLOBAL stream = writeSelection(st, instance, layer);
  if (!stream) return 0;
  std::vector<WORD> made = readInto(st, instance, layer, stream);
  GlobalFree(stream);
  if (made.empty()) return 0;
  selectOnly(instance, made);
  undoRecordAdded(st, instance, layer, made, UNDOOP_ADDED_REMOVED);
  *st = 0;
  return 0;
}

}  // namespace ql::render::sel

extern "C" {

UINT SELOBJECTFORMAT(void) {
  static UINT format = 0;
  if (!format) format = RegisterClipboardFormat(ql::render::sel::kObjectFormat);
  return format;
}

}  // extern "C"
