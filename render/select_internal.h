// What the selection's files share: the instance's layer and its drawing
// order, the selection record, the statuses and the commands' table row.
#pragma once

#include <functional>
#include <vector>

#include "platform/types.h"
#include "render/select.h"

namespace ql::render::sel {

struct Selection {
  std::vector<WORD> objects;  // offsets, selection order
  BYTE flags = 0;             // bit 0 the page itself, bit 1 the frame
  WORD openGroup = 0;         // the group whose members are selected one by one (0: none)
};
constexpr BYTE kPageItself = 0x01, kFrame = 0x02;

Selection& selectionFor(WORD instance);
// The layer's drawing order (offsets), first drawn first.
std::vector<WORD> drawingOrder(void* layer);
// What can be selected: the members of the open group, in member order, or
// else the layer's drawing order.
std::vector<WORD> candidates(WORD instance, void* layer);
// The group at `offset` when it is one of the layer's (it, or a group
// holding it, lies in the drawing order); null otherwise.
uint8_t* groupOfLayer(void* layer, WORD offset);
// The selected objects in the order of what can be selected.
std::vector<WORD> selectedInOrder(WORD instance, void* layer);
BYTE* baseOf(void* layer);
uint8_t* recordIn(void* layer, WORD offset);
// The store's layer record (the binding) of the instance's layer, 0: none.
WORD bindingOf(WORD instance, void* layer);
// Replaces the selection (the objects must be in the layer's order).
void selectOnly(WORD instance, const std::vector<WORD>& objects);

// Reads an object stream into the layer: new objects with new ids at the end
// of its drawing order, bound (binding 0: not) and shown; their offsets, or
// none and a status (the layer is then as it was).
std::vector<WORD> readObjectsInto(CDBSTATUS* st, void* layer, WORD binding, HGLOBAL stream);

// The commands of selectmore.cpp: keep proportions (flags lo 1 or 0), the
// rectangle test of the selected objects (argument: a pointer token to a
// RECT), opening and closing a group (flags lo: its offset, 0 to close) and
// a new object from a description (flags: the kind; argument: a pointer
// token to the description). Each answers the command's result.
DWORD keepProportionsCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags);
DWORD rectTestCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags, DWORD arg);
DWORD openGroupCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags);
DWORD newObjectCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags, DWORD arg);
// The background the instance shows (null: none).
void* backgroundOf(WORD instance);
// The page itself on the clipboard (selectpage.cpp): copy in both page
// formats, clear its contents recording `op` (11 cut, 14 clear), paste one
// of the page formats in place of the contents.
bool pageItselfSelected(WORD instance);
DWORD copyPageCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags);
DWORD clearPageCommand(CDBSTATUS* st, WORD instance, void* layer, WORD op);
DWORD pastePageCommand(CDBSTATUS* st, WORD instance, void* layer, UINT format);
// The frame (selectframe.cpp): selected alone (flags bit 1); its settings
// copied as "QL30 Window"; a paste of that format sets them on the frame.
bool frameSelected(WORD instance);
void selectFrame(WORD instance);
DWORD copyFrameCommand(CDBSTATUS* st, WORD instance, DWORD flags);
DWORD pasteFrameCommand(CDBSTATUS* st, WORD instance);
// Puts `data` on the clipboard alone as `format` (the owner window in flags
// lo); false with status 61 when it cannot, the data then freed.
// alsoPut runs while the clipboard is open, once the data is on it.
bool putOnClipboard(CDBSTATUS* st, DWORD flags, UINT format, HGLOBAL data,
                    const std::function<void()>& alsoPut = {});
// The clipboard commands (selectclip.cpp); each answers the command's result.
DWORD copyCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags);
DWORD cutCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags);
// Paste (and, with `link`, paste with link): the format in flags hi; with
// none, "QL30 Object", else an OLE object from the clipboard's object data
// (with `link`, a link from "ObjectLink" first).
DWORD pasteCommand(CDBSTATUS* st, WORD instance, void* layer, DWORD flags, bool link = false);
DWORD duplicateCommand(CDBSTATUS* st, WORD instance, void* layer);

}  // namespace ql::render::sel
