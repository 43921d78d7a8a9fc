// The undo log of each client instance: what the last user action changed,
// so that one undo command puts it back. The selection commands record their
// changes here (bounds, point data, property values, objects removed and
// added); replaying the log undoes the action and, because the replay is
// recorded in turn, leaves a log that redoes it.
//
// Entries (newest first when replayed), by operation code:
//   2  bounds: the old bounds (8 bytes); undone by setting `bounds` again
//   10 a property of a graphic object: the old 32-bit value and the property
//   39 `caption`: the old text; undone by setting the caption's text again
//   11, 14, 17  objects cut, cleared or removed: the objects are out of the
//      layer but kept alive in the entry (their records, and every near
//      object they own, unchanged); undone by putting them back at their
//      places in the drawing order and the member table, recording 15, 18 or
//      13 (the inverse)
//   13, 15, 18  objects added (pasted, duplicated, put back): undone by
//      taking them out again (kept alive), recording 17, 11 or 14
//   74 the point data of an object (`vertices`): undone by setting them again
//   5, 6 a grouping, an ungrouping: the group taken apart again, or the
//      kept group put back together (undo_group.cpp)
//   8, 57 one vertex, a line's two ends; 38 the script; 40, 9, 48, 67, 71,
//      72 the font and other block-valued properties (undo_values.cpp)
//   19-30, 50, 51, 65 a step of the text engine: the field undoes or redoes
//      the text engine's newest step (its own log keeps the text itself)
// Objects a removal entry keeps are freed (their teardown, then the record)
// when the entry is discarded while they are out of the layer.
//
// An entry names its object by offset in the layer's segment and keeps the
// object's id and type: a replay checks that the offset still holds that
// object (a script may have deleted or changed it since), and an entry that
// no longer fits stops the replay with status 66 after putting back what the
// replay had already undone. Nothing is recorded while recording is
// suspended, while the log is closed, or for an instance without a view.
//
// Notification 51 tells the instance the newest entry's redo bit (first
// word) and operation code (second word) after every change of the log.
#pragma once

#include <vector>

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/status.h"

// Operations of CDBSENDUNDO.
enum : WORD { UNDO_REPLAY = 0x1011, UNDO_DISCARD = 0x1054, UNDO_BEGINGROUP = 0x1056, UNDO_ENDGROUP = 0x1057 };
// Operation codes recorded here.
enum : WORD {
  UNDOOP_BOUNDS = 2, UNDOOP_PROPERTY = 10, UNDOOP_CUT = 11, UNDOOP_ADDED_REMOVED = 13, UNDOOP_CLEARED = 14,
  UNDOOP_ADDED_CUT = 15, UNDOOP_REMOVED = 17, UNDOOP_ADDED_CLEARED = 18, UNDOOP_CAPTION = 39, UNDOOP_POINTS = 74,
};
// Operation codes of names, line ends and of changes to the book, the
// background and the page themselves (recorded by UNDOLOGMESSAGE).
enum : WORD {
  UNDOOP_NAME = 37, UNDOOP_BOOKPROP = 43, UNDOOP_BOOKTEXT = 44, UNDOOP_BOOKSIZE = 45, UNDOOP_PAGETEXT = 49,
  UNDOOP_PAGEPROP = 52, UNDOOP_BKGNDTEXT = 53, UNDOOP_BKGNDPROP = 54, UNDOOP_BKGNDCOLOUR = 55,
  UNDOOP_BKGNDPATTERN = 56, UNDOOP_BKGNDSTOREIMAGE = 59, UNDOOP_PAGESTOREIMAGE = 60, UNDOOP_BKGNDSIZE = 64,
  UNDOOP_BOOKFLAGS = 66, UNDOOP_LINEENDS = 75,
};
// Operation codes of grouping, single points, scripts and block-valued
// properties, and of the book's texts and page order.
enum : WORD {
  UNDOOP_GROUPED = 5, UNDOOP_UNGROUPED = 6, UNDOOP_VERTEX = 8, UNDOOP_GRAPHIC = 9, UNDOOP_SCRIPT = 38,
  UNDOOP_FONT = 40, UNDOOP_BOOKSCRIPT = 46, UNDOOP_BOOKTEXTS = 47, UNDOOP_BLOCK9 = 48, UNDOOP_LINEPOINTS = 57,
  UNDOOP_PAGEMOVE = 58, UNDOOP_GRAPHICS = 67, UNDOOP_FRAMETEXT = 68, UNDOOP_FRAMECAPTION = 69,
  UNDOOP_FRAMEPROP = 70, UNDOOP_DRAGIMAGE = 71, UNDOOP_NODROPIMAGE = 72,
};
// The targets of UNDOLOGMESSAGE.
// The frame (38) is the book's main viewer, the settings of its window.
enum : WORD { UNDO_TARGET_BOOK = 1, UNDO_TARGET_BKGND = 4, UNDO_TARGET_PAGE = 5, UNDO_TARGET_FRAME = 38 };
// Notification 51: the log's state; 41: an entry could not be kept (the
// shell answers whether the action goes on without the log).
enum : WORD { UNDO_NOTIFY_STATE = 51, UNDO_NOTIFY_MEMORY = 41 };
enum : BYTE { UNDO_ST_GONE = 66, UNDO_ST_BADGROUP = 54, UNDO_ST_NOVIEW = 29, UNDO_ST_MEMORY = 15 };

extern "C" {
// 0x1011 undo (replay), 0x1054 discard, 0x1056 open a group, 0x1057 close it.
// Answers TRUE when the operation ran.
BOOL CDBSENDUNDO(CDBSTATUS* st, WORD instance, WORD operation);
// Opens and closes a group: at depth 0 opening discards the old log. A
// close without an open group answers status 54 and changes nothing.
BOOL UNDOBEGINGROUP(CDBSTATUS* st, WORD instance);
BOOL UNDOENDGROUP(CDBSTATUS* st, WORD instance);
// Frees every entry; notification 51 with zeros.
void UNDOCLEAR(WORD instance);
// Records the value of `property` of `object` before it changes (bounds
// as 2, `vertices` as 74, `caption` as 39, the name as 37, the line ends as
// 75, the recorded number-valued properties as 10; the script as 38; the
// font (0x400E-0x4010, 0x4047) as 40, 0x404E as 48, the graphics record
// 0x409D as 67, `graphic` as 9, `dragImage` 71, `noDropImage` 72, each as
// the block its getter gives; 0x4042 as a line's ends 57 or the points 74;
// others nothing). FALSE when nothing was recorded.
BOOL UNDOLOGPROPERTY(CDBSTATUS* st, WORD instance, void* object, WORD property);
// Records the value of `property` of the book, background or page the
// instance shows (`target` 1, 4 or 5; `object` its record) before it
// changes: `captionshown` 43; the colours 55, `pattern` 56, `storeimage` 59
// (background) or 60 (page); `size` 45 (book) or 64 (background); the name
// and caption texts 44, 53, 49 by target; `saveonclose`, `hotwordstyle`,
// `solidcolorsenabled` 66; the script 46, 54, 52 by target; the book's
// texts 0x4051 (slot in the low word of `a`) 47; the book's page move
// 0x3048 (from `a` to `b`) 58; the other recorded number-valued properties
// 43, 54, 52 by target. For the frame (38, the book's main viewer): its
// name and other texts 68, its caption 69, its number-valued properties 70.
// FALSE when nothing was recorded.
BOOL UNDOLOGMESSAGE(CDBSTATUS* st, WORD instance, void* object, WORD target, WORD property, OBJARG a, OBJARG b);
// Records one vertex of a shape with vertices (8: the old point and its
// index), or both ends of a line (57). FALSE when nothing was recorded.
BOOL UNDOLOGVERTEX(CDBSTATUS* st, WORD instance, void* object, WORD index);
// Records a grouping (5) or an ungrouping (6) of the group at `object` of
// the instance's layer, as the store's grouping asks it; for 6 the first
// value is the layer's order snapshot from before, which the log owns from
// here. Other codes answer status 54.
BOOL UNDOADDENTRY(CDBSTATUS* st, WORD instance, WORD object, WORD op, DWORD v1, DWORD v2);
// Records a step of the text engine (19-22, 24-30, 50, 51, 65) for the
// field it changed, in the log of the instance that shows the field; its
// replay has the field undo (or redo) the text engine's newest step
// (message 0x305A). FALSE when no instance shows the field.
BOOL UNDOLOGTEXT(void* field, WORD code);
// Records the object's point data (74) when it has any.
BOOL UNDOSAVEOBJECT(CDBSTATUS* st, WORD instance, void* object);
// Suspends (TRUE) or resumes all recording.
void UNDOSETSUSPENDED(BOOL suspended);
}

namespace ql::render {

// The state of an instance's log, for the selection notification: the
// newest entry's operation and redo bit (0, 0 when empty).
struct UndoState {
  WORD op = 0;
  WORD redo = 0;
  size_t entries = 0;
  int depth = 0;
};
UndoState undoStateOf(WORD instance);

// Takes the objects (offsets of objects in the layer's drawing order) out of
// the layer, kept alive, and records `op` (11, 14 or 17) for them. FALSE
// with a status when one of them is no object of the layer's order (then
// nothing is taken out).
bool undoRemoveObjects(CDBSTATUS* st, WORD instance, void* layer, const std::vector<WORD>& objects, WORD op);
// Records that the objects were added to the layer (13, 15 or 18), so that
// an undo takes them out again.
bool undoRecordAdded(CDBSTATUS* st, WORD instance, void* layer, const std::vector<WORD>& objects, WORD op);

// The area of the object is drawn again whole, with what lies under it (an
// object that leaves or moves off an area gives it back to what is under it);
// `orderChanged`: the object entered or left the drawing order.
void damageWhole(WORD instance, void* object, bool orderChanged = false);

// True when the newest entry of the instance's log is `op` for the object
// at `object`.
bool undoKeeps(WORD instance, WORD object, WORD op);

// Forgets every log (tests).
void resetUndoForTesting();
// Entry `n` from now (1 the next) cannot be kept, as when memory runs out
// (tests).
void failUndoEntryForTesting(int n);

}  // namespace ql::render
