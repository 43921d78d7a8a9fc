// The Edit commands of a viewer's page, for the menus and keys that offer
// them: Undo and Redo replay the instance's undo log; Cut, Copy, Paste and
// Clear work on the page's selection through the clipboard (the frame
// window owns what is put there); Select All selects every visible object.
// Each answers TRUE when the command ran; READEREDITAVAILABLE says whether a
// menu item for it should be enabled now.
#pragma once

#include "platform/types.h"

struct VIEWERREC;

namespace ql::reader {
// The command numbers of the Edit menu's items (the system messages).
constexpr WORD kEditClear = 55, kEditCopy = 56, kEditCut = 57, kEditPaste = 60, kEditRedo = 61,
               kEditSelectAll = 64, kEditUndo = 67, kEditPasteSpecial = 153;
// Whether the clipboard holds an OLE object the client library can embed or link.
bool clipboardOffersOle();
// The first format the clipboard offers of those a page takes besides an OLE
// object: the reader's objects, pages and backgrounds, then a picture
// (CF_DIB, CF_BITMAP, CF_METAFILEPICT); 0 when it offers none.
UINT firstPageFormat();
}  // namespace ql::reader

extern "C" {
BOOL READEREDITCOMMAND(VIEWERREC* viewer, WORD command);
BOOL READEREDITAVAILABLE(VIEWERREC* viewer, WORD command);
}
