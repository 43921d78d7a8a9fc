// The selection of each client instance and the selection commands: a list
// of selected objects of the layer the instance works on (the page in a page
// view, the background in a background view), or the page itself; the
// commands that act on it (cut, copy, clear, paste, select all, group and
// ungroup, drawing order, move, align, duplicate, ...) through
// CDBSENDSELECT; and property requests of the selected objects.
//
// The list holds the objects' offsets in the layer's segment, in selection
// order; only objects of the layer's drawing order are listed (not members
// of a group), each once. Flag bit 0 marks the page itself selected, bit 1
// the window's frame; both go when the list is emptied.
//
// After a command (unless it is quiet or failed) the instance hears the
// selection (notification 48 with a SELINFO, below); unless the command is
// marked "no caret", the caret and focus notifications 43 and 49 follow
// (FOCUSREFRESH). An unknown command answers status 54.
//
// The frame is selected alone by SEL_ADDQUIET with no object (flags bit 1,
// kind 38): copy puts its settings on the clipboard as "QL30 Window", cut
// copies them and leaves the frame unselected (the window keeps them),
// paste of "QL30 Window" sets them on the frame (undone as one group).
//
// The clipboard: cut and copy put the selected objects on the clipboard as
// "QL30 Object" (the memory-stream form of the object store's transfer
// streams, docs/streams-and-members.md); paste reads that format back as new
// objects (with new identifiers) at the end of the drawing order. Paste data
// can come from any program: it is read through the checked stream reader,
// and a stream that does not read whole leaves the layer as it was.
#pragma once

#include <vector>

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/status.h"
#include "values/value.h"

// Commands of CDBSENDSELECT (flags and argument: "lo"/"hi" their halves).
enum : WORD {
  SEL_CUT = 0x1000,          // copy, then take the objects out (undo 11)
  SEL_COPY = 0x1001,         // to the clipboard; flags lo: the owner window
  SEL_CLEAR = 0x1002,        // take the objects out (undo 14)
  SEL_PASTE = 0x1003,        // flags hi: the format (0: "QL30 Object"); undo 13
  SEL_NONE = 0x1005,         // deselect all; discards the undo log
  SEL_ALL = 0x1006,          // every visible object; answers the count
  SEL_ADD = 0x1007,          // flags lo: the object's offset
  SEL_REMOVE = 0x1008,
  SEL_HITTEST = 0x100C,      // argument: the point; message 0x300F, last to first
  SEL_GROUP = 0x100D,
  SEL_UNGROUP = 0x100E,
  SEL_KINDOF = 0x100F,       // flags lo: the index; 5 page, 38 frame, else the type
  SEL_ORDER = 0x1012,        // flags lo: 0 front, 1 back, 2 forward, 3 backward
  SEL_HANDLES = 0x1013,      // the sizing handles (of object lo, or of the selection) as notifications 42
  SEL_SETBOUNDS = 0x1025,    // argument: a RECT (8 bytes) for the one selected object
  SEL_SETBOUNDS2 = 0x1026,
  SEL_BOUNDSCHANGED = 0x1027,
  SEL_MOVE = 0x102B,         // argument: dx lo, dy hi (page units)
  SEL_MOVE2 = 0x102C,
  SEL_MOVE3 = 0x102D,
  SEL_PAGE = 0x103E,         // select the page itself
  SEL_RECORDVERTEX = 0x103F, // the one object's points recorded for undo (74)
  SEL_SETVERTEX = 0x1040,    // message 0x3033 (vertex lo, the point in the argument), recorded
  SEL_MOVEVERTEX = 0x1041,   // message 0x3034, recorded
  SEL_VERTEXRECTS = 0x1042,  // the vertex handles as notifications 45
  SEL_HITVERTICES = 0x1043,  // message 0x3036 with the flags and the argument
  SEL_ALIGN = 0x1046,        // flags lo: 0 left, 1 right, 2 top, 3 bottom, 4 vertical, 5 horizontal centres
  SEL_INRECT = 0x1047,       // flags: left lo, top hi; argument: right lo, bottom hi
  SEL_IDOF = 0x104D,         // flags lo: the index
  SEL_BYTYPE = 0x1052,       // flags lo: the type
  SEL_RESEND = 0x105D,
  SEL_COUNTTYPE = 0x105E,    // flags lo: the type; group members at any depth count
  SEL_DUPLICATE = 0x1067,    // undo 13
  SEL_DELETEVERTEX = 0x1068, // message 0x309C (vertex lo), recorded
  SEL_INSERTVERTEX = 0x1069, // message 0x309D (after vertex lo), recorded
  SEL_ADDQUIET = 0x106A,     // flags lo: the object's offset, without the container check; 0: the frame
  SEL_REMOVEQUIET = 0x106B,
  SEL_ADDID = 0x106C,        // flags: the id (hi, lo)
  SEL_REMOVEID = 0x106D,
  SEL_FITS = 0x1085,
  SEL_NEWOBJECT = 0x105F,      // flags: the kind (1, 2, 3); argument: a pointer token to the description
  SEL_KEEPPROPORTIONS = 0x1060, // flags lo: 1 set, 0 clear the keep-proportions bit of pictures
  SEL_RECTTEST = 0x1061,       // argument: a pointer token to a RECT; message 0x30BB to each selected object
  SEL_OPENGROUP = 0x106E,      // flags lo: the group opened for member selection, 0 to close it
  SEL_PASTELINK = 0x1066,      // paste with link: as SEL_PASTE (a link only for linked objects)
};
enum : WORD { SEL_NOTIFY = 48 };
enum : WORD { SELKIND_NONE = 0, SELKIND_PAGE = 5, SELKIND_FRAME = 38, SELKIND_SEVERAL = 59 };
enum : BYTE {
  SEL_ST_SEVERAL = 55, SEL_ST_NONE = 62, SEL_ST_NOPROP = 67, SEL_ST_PAST = 66, SEL_ST_CONTAINER = 112,
  SEL_ST_HIDDEN = 113, SEL_ST_UNKNOWN = 54, SEL_ST_NOCLIP = 61, SEL_ST_NOVIEW = 29,
};

// SELINFO, notification 48's record (packed, little-endian, 18-byte head):
// kind word, reserved word, count word, bounds (4 words, page units), the
// newest undo entry's operation word and redo word; for exactly one
// selected object then its id (32 bits), its flag byte (transparent bit 1,
// drawdirect bit 5, bit 6), its stroke and fill colours (32 bits each).
namespace ql::render::selinfo {
constexpr WORD kKind = 0, kCount = 4, kBounds = 6, kUndoOp = 14, kUndoRedo = 16, kHead = 18;
constexpr WORD kId = 18, kFlags = 22, kStroke = 23, kFill = 27, kLineStyle = 31, kPattern = 32, kLineHandle = 33,
               kLineEnds = 35, kSize = 39;
}  // namespace ql::render::selinfo

extern "C" {
DWORD CDBSENDSELECT(CDBSTATUS* st, WORD instance, WORD command, DWORD flags, DWORD arg);
// Exactly one object selected (55 several, 67 none): its property.
DWORD CDBGETSELECTPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b);
// Every selected object, last to first, in one undo group; an object without
// the property is passed over, and status 127 comes back only when none had it.
DWORD CDBSETSELECTPROP(CDBSTATUS* st, WORD instance, WORD property, OBJARG a, OBJARG b);
BOOL SELADD(CDBSTATUS* st, WORD instance, WORD offset, BOOL skipCheck);
BOOL SELREMOVE(CDBSTATUS* st, WORD instance, WORD offset);
void SELCLEAR(WORD instance);
void SELNOTIFY(WORD instance);
// The layer worked on: the background in a background view, else the page.
void* THREADCURRENTLAYER(WORD instance);
// The clipboard format of objects ("QL30 Object"), registered on first use.
UINT SELOBJECTFORMAT(void);
// The clipboard formats of the page itself: "QL30 Page" (its objects) and
// "QL30 Page and Background" (its objects and its background's).
UINT SELPAGEFORMAT(void);
UINT SELPAGEBKGNDFORMAT(void);
// The clipboard format of the frame's settings ("QL30 Window").
UINT SELWINDOWFORMAT(void);
// Copies the graphic object `source` names into the page or background
// `destination` names: the new object's reference (one use for the caller),
// or the null reference with a status; references of other kinds raise
// script error 3/8381 in `ctx` (null: no error is raised).
DWORD CDBCOPYOBJECTVALUE(CDBSTATUS* st, PLCONTEXT* ctx, DWORD source, DWORD destination, WORD flags);
}

namespace ql::render {
// The selected objects' offsets, in selection order.
std::vector<WORD> selectionOf(WORD instance);
BYTE selectionFlags(WORD instance);
// Why the object at `offset` of the current layer could not be the whole
// selection (a select that empties the selection first): 112 it is no
// object of the layer's drawing order (a group's member, say), 113 it is
// hidden; 0 when it could.
CDBSTATUS aloneRefusal(WORD instance, WORD offset);
// Why the object could not join the selection as it is (the check SEL_ADD
// makes: the open group's members when a group is open); 0 when it could.
CDBSTATUS joinRefusal(WORD instance, WORD offset);
bool isSelected(WORD instance, const void* object);
// An object leaves every selection (it left its layer).
void selectionObjectGone(void* layer, WORD offset);
void resetSelectionForTesting();
// Puts the selection into hit testing (isSelected, the combo box's text
// bits) and into the store's view changes (the selection and the undo log
// end with the view). Called when the display starts.
void installSelectionHooks();
}  // namespace ql::render
