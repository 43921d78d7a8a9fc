// Inserting, reading and replacing pictures in the current field's text:
// the field message 0x311B, the picture property (0x41FA) and the insertion
// at the caret that pasting uses.
//
// A picture goes in as its placeholder character in a run of its own made a
// picture run; when any step fails the placeholder is taken out again and
// the record freed, so the text is as it was.
#include <algorithm>
#include <vector>

#include "store/bookfont.h"

#include "text/caret.h"
#include "text/edit.h"
#include "text/fieldmsgs.h"
#include "text/layout.h"
#include "text/runstream.h"
#include "text/textpic.h"
#include "text/textundo.h"

using namespace ql::text;

namespace {

constexpr LONG kAtSelection = -1;

// The position a property names: -1 the focused field's one-character
// selection; -1 answered when there is none.
LONG positionOf(LONG position) {
  if (position >= 0) return position < current().wTextLength ? position : -1;
  if (!current().fFocus || selEnd() - selStart() != 1) return -1;
  return selStart();
}

// After the text changed at a position: lines again, caret line, caret in view.
bool settleAt(WORD position, WORD length) {
  if (!relayoutAfterEdit(position, length)) return false;
  setFlagA(FLA_LAYOUTPENDING, false);
  if (current().fFocus) {
    FLDCARETLINEFROMPOS();
    FLDSCROLLTOCARET(TRUE);
  }
  return true;
}

// Moves the focused field's selection over an insertion of one character.
void shiftSelection(WORD at) {
  if (!current().fFocus) return;
  EditState& e = editState();
  if (e.anchor >= at) ++e.anchor;
  if (e.caret >= at) ++e.caret;
}

// A record for a picture that replaces `removed` characters; 0 with the
// status (114 when the text would grow too long, else the resource's).
WORD recordForInsertion(CDBSTATUS* st, DWORD reference, WORD removed) {
  FLDCURRENT& c = current();
  if (DWORD{c.wTextLength} - removed + 1 > kMaxTextLength) {
    *st = c.bStatus = CDBSTATUS_FIELD_TOO_LONG;
    return 0;
  }
  const WORD record = TEXTPICNEW(st, c.lpOwner, reference);
  reloadBlocks();
  if (!record) c.bStatus = *st;
  return record;
}

// Puts a made record into the text at a position as the picture of a new
// placeholder; on failure the record is freed and the text is as it was.
BOOL placePicture(CDBSTATUS* st, WORD record, WORD position) {
  FLDCURRENT& c = current();
  // The placeholder takes the pending style at the focused field's caret,
  // else the style of the text it joins.
  const bool atCaret = c.fFocus && position == editState().caret;
  const char placeholder = pic::kPlaceholder;
  if (!FLDREPLACETEXT(position, 0, &placeholder, 1)) {
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    *st = c.bStatus;
    return FALSE;
  }
  bool ok = FLDSPLITRUNSAT(position, static_cast<WORD>(position + 1)) != FALSE;
  const WORD i = FLDRUNOFPOS(position);
  if (ok && atCaret) {
    const bool added = FLDRESOLVEPENDINGFONT() != FALSE;
    const WORD style = editState().stylePending;
    if (style) ok = setRunStyleCounted(i, style);
    FLDSAVEPENDINGFONT();
    if (added) CDBRELEASEBOOKFONT(style);  // the run holds its own use
  }
  ok = ok && FLDSETRUNPICTURE(i, record);
  if (!ok) {
    const BYTE why = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
    if (!FLDRUNHASPICTURE(i)) {
      TEXTPICFREE(c.lpOwner, record);
      reloadBlocks();
    }
    FLDREPLACETEXT(position, 1, nullptr, 0);  // frees the record when the run holds it
    FLDRUNSMERGE();
    *st = c.bStatus = why;
    return FALSE;
  }
  CDBSTATUS bs = 0;
  TEXTPICBINDALL(&bs, 0);  // a picture that cannot be bound now draws nothing
  c.bStatus = 0;
  return TRUE;
}

DWORD onInsertPicture(CDBSTATUS* st, WORD, OBJARG a, OBJARG b) {
  return TEXTPICINSERT(st, static_cast<DWORD>(a), static_cast<LONG>(b));
}

struct Registration {
  Registration() { FLDSETMESSAGEHANDLER(GOMSG_INSERTPICTURE, onInsertPicture); }
} g_registration;

}  // namespace

extern "C" {

BOOL TEXTPICINSERTCORE(CDBSTATUS* st, DWORD reference, WORD position) {
  *st = 0;
  const WORD record = recordForInsertion(st, reference, 0);
  return record ? placePicture(st, record, std::min(position, current().wTextLength)) : FALSE;
}

BOOL TEXTPICINSERTATCARET(CDBSTATUS* st, DWORD reference) {
  FLDCURRENT& c = current();
  EditState& e = editState();
  *st = 0;
  if (!c.fFocus) return FALSE;
  // The record first: a picture that cannot be made leaves the selection.
  const WORD record = recordForInsertion(st, reference, static_cast<WORD>(selEnd() - selStart()));
  if (!record) return FALSE;
  const bool selected = selStart() != selEnd();
  const std::vector<uint8_t> before = selected ? snapshotText(true) : std::vector<uint8_t>();
  const EditState kept = e;
  if (selected && !FLDDELETESELECTION()) {
    *st = c.bStatus;
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    return FALSE;
  }
  const WORD at = e.caret;
  if (!placePicture(st, record, at)) {
    if (selected) {
      restoreText(before, true);
      e = kept;
      FLDCARETLINEFROMPOS();
      c.bStatus = *st;
    }
    return FALSE;
  }
  e.caret = e.anchor = static_cast<WORD>(at + 1);
  return settleAt(at, 1) ? TRUE : FALSE;
}

BOOL TEXTPICINSERT(CDBSTATUS* st, DWORD reference, LONG position) {
  FLDCURRENT& c = current();
  *st = 0;
  if (!FLDRECORDUNDO(UNDO_PICTURE)) {
    *st = c.bStatus;
    return FALSE;
  }
  FLDCLOSETYPINGUNDO();
  BOOL ok = FALSE;
  if (position < 0 && c.fFocus) {
    ok = TEXTPICINSERTATCARET(st, reference);
  } else {
    // Without the focus a negative position is the text's end.
    const WORD at = position < 0 ? c.wTextLength : static_cast<WORD>(std::min<LONG>(position, c.wTextLength));
    ok = TEXTPICINSERTCORE(st, reference, at);
    if (ok) {
      shiftSelection(at);
      ok = settleAt(at, 1);
    }
  }
  if (!ok) {
    dropLastUndo();
    if (!*st) *st = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
  }
  return ok;
}

DWORD TEXTPICGETAT(LONG position) {
  const LONG at = positionOf(position);
  return at < 0 ? 0 : pictureRefOfRun(FLDRUNOFPOS(static_cast<WORD>(at)));
}

BOOL TEXTPICSETAT(CDBSTATUS* st, LONG position, DWORD reference) {
  FLDCURRENT& c = current();
  *st = 0;
  const LONG found = positionOf(position);
  if (found < 0) {
    *st = c.bStatus = position == kAtSelection ? CDBSTATUS_EMPTY_SELECTION : CDBSTATUS_BAD_VALUE;
    return FALSE;
  }
  const WORD at = static_cast<WORD>(found);
  if (!LOWORD(reference)) {
    // A plain character again (the placeholder stays as it is).
    const WORD i = FLDRUNOFPOS(at);
    const WORD record = FLDRUNPICTURE(i);
    if (!record) return TRUE;
    if (!FLDRECORDUNDO(UNDO_PICTURE)) {
      *st = c.bStatus;
      return FALSE;
    }
    FLDSETRUNPICTURE(i, 0);
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    FLDRUNSMERGE();
    markLayoutPending();
    return settleAt(at, 1) ? TRUE : FALSE;
  }
  const WORD record = recordForInsertion(st, reference, 1);
  if (!record) return FALSE;
  const bool recorded = FLDRECORDUNDO(UNDO_PICTURE) != FALSE;
  if (!recorded || !FLDSPLITRUNSAT(at, static_cast<WORD>(at + 1))) {
    const BYTE why = c.bStatus ? c.bStatus : CDBSTATUS_NO_MEMORY;
    if (recorded) dropLastUndo();
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    *st = c.bStatus = why;
    return FALSE;
  }
  const WORD i = FLDRUNOFPOS(at);
  const WORD old = FLDRUNPICTURE(i);
  if (!FLDSETRUNPICTURE(i, record)) {
    TEXTPICFREE(c.lpOwner, record);
    reloadBlocks();
    FLDRUNSMERGE();
    *st = c.bStatus = CDBSTATUS_NO_MEMORY;
    return FALSE;
  }
  if (old) {
    TEXTPICFREE(c.lpOwner, old);
    reloadBlocks();
  }
  CDBSTATUS bs = 0;
  TEXTPICBINDALL(&bs, 0);
  c.bStatus = 0;
  markLayoutPending();
  return settleAt(at, 1) ? TRUE : FALSE;
}

}  // extern "C"
