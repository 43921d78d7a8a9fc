// Text undo: snapshots of a field's text state (characters, runs with the
// descriptions of their styles, anchor, caret and caret line) kept in one
// log for the process, undone and redone by field message.
//
// Invariants:
// - An entry names its field by file, the file's path and object id (and a
//   record field's page by its id), never by a pointer: the field is looked
//   up again when the entry is undone, and an entry whose field or book is
//   gone is dropped.
// - Consecutive typing in one field is one step: a typing step stays open
//   until another command closes it.
// - Undoing an entry records the state it replaces, so that the undo can be
//   undone (redo); a new step clears what could be redone.
// - The log keeps at most kMaxUndoEntries steps; the oldest go first.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "text/field.h"
#include "text/fieldmsgs.h"

// Action codes of the text steps.
enum : WORD {
  UNDO_TYPING = 20,
  UNDO_PASTE = 21,
  UNDO_CLEAR = 22,
  UNDO_FORMAT = 24,
  UNDO_CUT = 28,
  UNDO_REPLACE = 30,
  UNDO_PICTURE = 65,
};


namespace ql::text {

constexpr size_t kMaxUndoEntries = 200;

// The current field's text state as bytes, and back; restoring refuses a
// damaged snapshot (status 116) and leaves the field as it was.
std::vector<uint8_t> snapshotText(bool withSelection);
bool restoreText(const std::vector<uint8_t>& snapshot, bool withSelection);

// Entries of the log, for tests and the reader's menus.
size_t undoDepth();
size_t redoDepth();
WORD undoCodeOfTop();
// Forgets the whole log; drops the last step (a command that recorded it failed).
void clearUndo();
void dropLastUndo();
// Suspended recording answers success and records nothing (Paste
// records one step and suspends the inner ones).
void setUndoSuspended(bool on);
// The steps recorded between the two are one step of the log (undone and
// redone together, the last changed field first), of which the instance
// showing one of its fields hears once. Batches nest: the outermost counts.
void beginUndoBatch();
void endUndoBatch();
bool undoSuspended();
// The newest step (redo: the newest undone step) names the current field,
// or, for a batch, one of its fields: a field asked to undo a step refuses
// one that belongs to another field.
bool topStepNamesCurrent(bool redo);

}  // namespace ql::text

extern "C" {
// Records a step of the current field before a change: marks it and its
// owner changed; typing joins an open typing step. 0 with status 13 when no
// snapshot can be made.
BOOL FLDRECORDUNDO(WORD code);
void FLDCLOSETYPINGUNDO(void);
// Undoes (redo FALSE) or redoes the last step: the field it names is made
// current, its text restored and its caret scrolled into view; FALSE when
// the log holds nothing to undo. The field is released afterwards.
BOOL FLDUNDO(CDBSTATUS* st, BOOL redo);
}
