// The Edit commands of a viewer: a table from each command to the selection
// command or undo operation it sends for the viewer's instance, and whether
// it can run now (an undo entry that is no redo for Undo, one that is for
// Redo, a selection for Cut, Copy and Clear, objects, a picture or OLE
// object data on the clipboard for Paste and Paste Special).
#include "reader/editing.h"

#include "platform/olecli.h"
#include "platform/user.h"
#include "reader/viewer.h"
#include "render/display.h"
#include "render/select.h"
#include "render/undo.h"

namespace ql::reader {
namespace {

enum class Need { Undo, Redo, Selection, Clipboard, Nothing };

struct EditRow {
  WORD command;
  WORD select;  // a CDBSENDSELECT command, or 0 for the undo replay
  Need need;
};
constexpr EditRow kEdits[] = {
    {kEditUndo, 0, Need::Undo},          {kEditRedo, 0, Need::Redo},
    {kEditCut, SEL_CUT, Need::Selection}, {kEditCopy, SEL_COPY, Need::Selection},
    {kEditPaste, SEL_PASTE, Need::Clipboard}, {kEditClear, SEL_CLEAR, Need::Selection},
    {kEditSelectAll, SEL_ALL, Need::Nothing}, {kEditPasteSpecial, SEL_PASTE, Need::Clipboard},
};

const EditRow* rowOf(WORD command) {
  for (const EditRow& r : kEdits)
    if (r.command == command) return &r;
  return nullptr;
}

WORD instanceOf(VIEWERREC* v) { return v ? static_cast<WORD>(v->hClient) : 0; }

// What Paste puts on a page: the reader's objects or pages, a picture, or an
// OLE object the client library could embed or link from the clipboard's
// object data.
bool clipboardHasObjects() { return firstPageFormat() || clipboardOffersOle(); }

}  // namespace

UINT firstPageFormat() {
  for (UINT f : {SELOBJECTFORMAT(), SELPAGEBKGNDFORMAT(), SELPAGEFORMAT(), static_cast<UINT>(CF_DIB),
                 static_cast<UINT>(CF_BITMAP), static_cast<UINT>(CF_METAFILEPICT)})
    if (IsClipboardFormatAvailable(f)) return f;
  return 0;
}

bool clipboardOffersOle() {
  constexpr char kProtocol[] = "StdFileEditing";
  return OleQueryCreateFromClip(kProtocol, olerender_draw, 0) == OLE_OK ||
         OleQueryLinkFromClip(kProtocol, olerender_draw, 0) == OLE_OK;
}

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

BOOL READEREDITAVAILABLE(VIEWERREC* viewer, WORD command) {
  const EditRow* row = rowOf(command);
  const WORD instance = instanceOf(viewer);
  if (!row || !instance || !THREADCURRENTLAYER(instance)) return FALSE;
  const ql::render::UndoState undo = ql::render::undoStateOf(instance);
  switch (row->need) {
    case Need::Undo: return undo.entries && !undo.redo;
    case Need::Redo: return undo.entries && undo.redo;
    case Need::Selection: return !ql::render::selectionOf(instance).empty();
    case Need::Clipboard: return clipboardHasObjects();
    case Need::Nothing: return TRUE;
  }
  return FALSE;
}

BOOL READEREDITCOMMAND(VIEWERREC* viewer, WORD command) {
  const EditRow* row = rowOf(command);
  if (!row || !READEREDITAVAILABLE(viewer, command)) return FALSE;
  const WORD instance = instanceOf(viewer);
  CDBSTATUS st = 0;
  if (!row->select) {
    CDBSENDUNDO(&st, instance, UNDO_REPLAY);
  } else {
    const DWORD owner = static_cast<DWORD>(static_cast<WORD>(viewer->hwndFrame));
    CDBSENDSELECT(&st, instance, row->select, owner, 0);
  }
  return st == 0;
}

}  // extern "C"
