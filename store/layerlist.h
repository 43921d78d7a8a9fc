// The layer object list: the drawing order of a page's or background's
// objects (first drawn first), and the container messages that depend on it.
//
// A near object of type 6 (14 bytes, stored in the book) in the layer's
// segment; the layer record keeps its handle at offset 44, beside the member
// table's at 46:
//    0 u16 capacity of the order array, in entries
//    2 u16 number of objects
//    4 u32 next object id
//    8 u32 object id of the owning layer (kept, not read here)
//   12 u16 near handle of the order array (0 while it never held an object)
// The order array (a near object of type 0) holds one u16 object offset per
// object; it grows by 5 entries.
//
// Objects in the list are graphic objects: u32 id number at offset 0 (the
// key of the layer's member table), u16 near handle of the owner at 4, u16
// near handle of the name (a zero-terminated text) at 6.
//
// Message arguments travel in the two pointer-wide arguments of the object
// message form; each message below says what each holds.
#pragma once

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/members.h"
#include "store/msgids.h"
#include "store/propids.h"

constexpr WORD LAYEROBJLIST_SIZE = 14;
constexpr WORD LAYERLIST_STEP = 5;
constexpr WORD LAYER_LISTHANDLE = 44;  // in page and background records
constexpr WORD LAYERSNAPSHOT_HEAD = 4;

// The messages of the layer object list are named in store/msgids.h
// (GOMSG_ADDENTRY to GOMSG_BROADCAST); each says what a and b hold.

// Reorder kinds.
enum : WORD { CDBORDER_FRONT = 0, CDBORDER_BACK = 1, CDBORDER_FORWARD = 2, CDBORDER_BACKWARD = 3 };

// Visits (message 0x306A): a is the procedure, b a LAYERVISITARGS. Flags:
// bit 2 from the last object to the first; bits 0-1 the descent (0: a group
// or field is entered right after it, 1: groups and fields are entered in a
// second pass, 2 and 3: none); a flags byte from 16 to 31 enters groups but
// not fields. A nonzero answer of the procedure ends the visit with 1.
typedef DWORD (*LAYERVISITPROC)(void* segment, WORD offset, OBJID id, WORD type, void* data);
struct LAYERVISITARGS {
  WORD wFlags;
  void* lpData;
};

// One entry of message 0x306D: the first word is left as it was.
struct LAYERTYPEDENTRY {
  WORD wReserved;
  WORD wType;
  OBJID id;
};

// The data of CDBVISITSENDMESSAGE: the message goes to every object that
// the filter (when there is one) accepts; the visit ends when it sets the
// status.
struct CDBVISITMSG {
  CDBSTATUS* lpStatus;
  WORD wMessage;
  OBJARG a, b;
  DWORD (*lpfnFilter)(void* segment, WORD offset, OBJID id, WORD type);
};

// Group records (type 11, 48 bytes): the graphic head, then the member
// count at 36, a second rectangle at 38 and the near handle of the member
// array at 46; member entries are 10 bytes (member offset, bounds). Bit 0 of
// the byte at 32 marks a group made by grouping.
constexpr WORD GROUP_SIZE = 48;
constexpr WORD GROUP_COUNT = 36, GROUP_RECT2 = 38, GROUP_MEMBERS = 46, GROUP_FLAGS2 = 32;
constexpr WORD GROUPENTRY_SIZE = 10;
constexpr WORD GROUP_MAXDEPTH = 16;
constexpr WORD GRAPHIC_BOUNDS = 15, GRAPHIC_FLAGS = 31;

extern "C" {
// Makes a group of the selected objects (a count word, then their offsets in
// drawing order); `client` 0 for none.
void CDBGROUPOBJECTS(CDBSTATUS* st, void* list, const WORD* selection, WORD client);
// Dissolves the one selected group.
void CDBUNGROUPOBJECT(CDBSTATUS* st, void* list, const WORD* selection, WORD client);
// Moves object A by `kind` relative to the reference object B (0: none).
void CDBREORDEROBJECT(CDBSTATUS* st, void* list, WORD a, WORD b, WORD kind);
void CDBRESTOREORDER(CDBSTATUS* st, void* list, HGLOBAL snapshot, WORD clientState);
void CDBOBJECTPALETTECHECK(void* segment, void* object);
DWORD CDBVISITSENDMESSAGE(void* segment, WORD offset, OBJID id, WORD type, void* data);
}

namespace ql::store {

// The layer's list record, or null.
BYTE* layerListOf(const void* layer);

// What the list needs of the client states, views, selection and undo.
// A null member is skipped.
struct LayerListServices {
  // The object that the current client state hands new objects to, or null.
  void* (*newObjectTarget)();
  // The views of the layer in the clients are drawn again.
  void (*redrawViews)(void* layer);
  // Every client state other than the current one that shows the layer.
  void (*refreshLayerViews)(void* layer);
  // A removed object's area is damaged where it was visible.
  void (*damageRemoved)(void* layer, void* object);
  // The client states that show the layer (at most `max`), and the current one.
  WORD (*clientsShowing)(void* layer, WORD* out, WORD max);
  WORD (*currentClient)();
  void (*layerChanged)(WORD client, WORD flags);
  // A reordered object's area in a client (the class knows whether whole).
  void (*damageObject)(WORD client, void* object);
  // An object newly in the order (restore), and one no longer in it.
  void (*damageNewObject)(WORD client, void* object);
  void (*invalidateObject)(WORD client, void* object);
  void (*rebuildPalette)(WORD client, void* layer);
  // The selection of a client state: count, then offsets; null for none.
  const WORD* (*selection)(WORD client);
  BOOL (*selRemove)(CDBSTATUS* st, WORD client, WORD offset);
  void (*selAdd)(CDBSTATUS* st, WORD client, WORD offset);
  void (*undoClear)(WORD client);
  void (*selNotify)(WORD client);
  BOOL (*undoAddEntry)(CDBSTATUS* st, WORD client, WORD offset, WORD op, DWORD v1, DWORD v2);
  void (*syncScreens)();
  bool (*fieldHasPictures)(void* field);
  // Grouping and ungrouping: the selection snapshot and the container's
  // answer that go with the undo step; the other client states that show
  // the layer select the group instead of its members (grouping) or the
  // members instead of the group; a client's selection emptied; the size
  // of one device unit in page units (15 when not given).
  DWORD (*snapSelection)(CDBSTATUS* st, void* list, const WORD* selection);
  DWORD (*sendToSelectionGroup)(CDBSTATUS* st, void* layer, const WORD* selection);
  void (*refreshSelections)(WORD client, void* layer, WORD group, const WORD* members, WORD count, bool grouped);
  void (*selClear)(WORD client);
  WORD (*deviceUnit)();
};
LayerListServices setLayerListServices(const LayerListServices& services);
const LayerListServices& layerListServices();

}  // namespace ql::store
