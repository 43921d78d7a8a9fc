// Member tables: how a container (a page, a background, the book's data
// object and other containers) finds its members by object id.
//
// A member table is a near object of type 7 (10 bytes, stored in the book)
// in the container's segment:
//   0 u16 capacity in entries
//   2 u16 entries in use
//   4 u32 object id of the owning container (kept, not read here)
//   8 u16 near handle of the entry table (0 while it never held an entry)
// The entry table (a near object of type 0) holds 6-byte entries sorted by
// object id as unsigned 32-bit numbers: u32 id, u16 offset of the member in
// the segment. An id stands there at most once. The first entry makes room
// for 5; a full table grows by 5; a removal that leaves more than 5 entries
// spare shrinks it by 5.
#pragma once

#include "platform/types.h"
#include "store/dispatch.h"
#include "store/msgids.h"
#include "store/objfile.h"

constexpr WORD OBJTYPE_BACKGROUND = 4;
constexpr WORD OBJTYPE_PAGE = 5;
constexpr WORD OBJTYPE_LAYERLIST = 6;
constexpr WORD OBJTYPE_MEMBERTABLE = 7;
constexpr WORD OBJTYPE_BUTTON = 9;
constexpr WORD OBJTYPE_FIELD = 10;
constexpr WORD OBJTYPE_GROUP = 11;
constexpr WORD OBJTYPE_RECORDFIELD = 22;
constexpr WORD OBJTYPE_HOTWORD = 23;
constexpr WORD OBJTYPE_HOTWORD2 = 24;
constexpr WORD OBJTYPE_COMBOBOX = 36;
constexpr WORD OBJTYPE_DATAOBJECT = 37;
constexpr WORD OBJTYPE_VIEWER = 38;

constexpr WORD MEMBERTABLE_SIZE = 10;
constexpr WORD MEMBERENTRY_SIZE = 6;
constexpr WORD MEMBERTABLE_STEP = 5;

// Messages of the member table class (and of the containers that pass
// them): GOMSG_COUNTBYTYPE, GOMSG_FINDOBJECT (a: member id), GOMSG_VISIT, in
// store/msgids.h.

// The visit procedure of a member table (message 0x306A, b holding the two
// words: first in the low half, second in the high half). `segment` points
// into the container's segment; offsets count from the segment's start.
typedef DWORD (*MEMBERVISITPROC)(void* segment, WORD offset, OBJID id, WORD w1, WORD w2);

extern "C" {

// With a table, enters the member there; without, in the container's own.
DWORD CDBADDMEMBERTO(CDBSTATUS* st, WORD member, OBJID id, void* container, void* table, WORD flag);
// Enters the member in the container's own table; a record field raises the
// container's record-field count and change counter. Unless `flag` is set
// the references to the member are revalidated. Answers the member's type
// when `flag` is set, else 0.
WORD CDBADDMEMBER(CDBSTATUS* st, WORD member, OBJID id, void* container, WORD flag);
BOOL CDBINSERTMEMBERENTRY(CDBSTATUS* st, void* segment, WORD member, OBJID id, void* table);
// Takes the member out (`table` null: the container's own); answers the
// container's type.
WORD CDBREMOVEMEMBER(OBJID id, void* container, void* table);
WORD CDBMEMBERCOUNT(const void* container);
void CDBSETMEMBERCOUNT(void* container, WORD count);
WORD CDBFINDMEMBER(OBJID id, const void* table);
// A movable global block: capacity word, count word, the entries.
HGLOBAL CDBSAVEMEMBERTABLE(CDBSTATUS* st, const void* container);
// TRUE when the saved table now is the container's; frees `saved` always.
BOOL CDBRESTOREMEMBERTABLE(CDBSTATUS* st, HGLOBAL saved, void* container);

}  // extern "C"

namespace ql::store {

// Where a container keeps its member table and its record-field counters
// (byte offsets in its record; kNone when it has no such field). Pages and
// backgrounds are known; the other container classes say theirs.
struct ContainerLayout {
  static constexpr WORD kNone = 0xFFFF;
  WORD memberTable = kNone;
  WORD recordFieldCount = kNone;  // u16
  WORD changeCounter = kNone;     // u32
};
void setContainerLayout(WORD type, const ContainerLayout& layout);
ContainerLayout containerLayout(WORD type);

// The container's member table record, or null. `exact` walks the arena to
// check it (for a table about to change); else its block word is enough.
BYTE* memberTableOf(const void* container, bool exact = true);
// The type word of the object at `offset` in the segment of `inSegment`.
WORD objectTypeAt(const void* inSegment, WORD offset);
// The start of the segment memory holding `p`, or null.
BYTE* segmentBase(const void* p);
// The generation of the segment holding `p` (0 for none): a number that
// changes whenever the segment is loaded again, an object is made, resized,
// freed or marked changed in it, so that what is worked out from its
// objects can be kept until the number changes.
DWORD segmentGeneration(const void* p);
// The data bytes of the near object at `offset` of the segment memory
// `base` (type word excluded), or 0 when no object in use starts there.
// The arena is walked from its first block, so an offset inside another
// object is never taken for one.
DWORD objectBytes(const BYTE* base, WORD offset);
// The data bytes of the array that a record at `owner` names by `handle`,
// or 0 when there is none. A damaged record may name an object that the
// store holds while it works on the array (the record itself, the layer,
// a book, list, table or group record): such a handle reads as no array,
// so that resizing the array never moves a record in use.
// `exact` walks the arena; else the block word before the array bounds it,
// which keeps every read inside the arena (for arrays that are only read).
DWORD arrayBytes(const BYTE* base, WORD handle, WORD owner, bool exact = true);
// The O(1) check of an object's extent by the block word before it.
DWORD objectBytesFast(const BYTE* base, WORD offset);

// What member tables need of their neighbours. A null member is skipped
// (registration then succeeds). By default the reference values of pages
// and backgrounds (store/objref.h) are revalidated and staled through the
// layer record that holds the container; the rest is left null.
struct MemberServices {
  // The segment learns that a member entered or left its container.
  bool (*registerMember)(CDBSTATUS* st, void* segment, WORD offset, OBJID id);
  void (*unregisterMember)(void* segment, WORD offset, OBJID id);
  // Reference values that name the member are bound to it again.
  void (*revalidateRefs)(CDBSTATUS* st, void* segment, WORD offset, OBJID id);
  // Reference values that name the member (of `type`) go stale.
  void (*staleRefs)(void* container, OBJID id, WORD type);
  // Reference values of resource-held graphics (type 38) in a type 37
  // container go stale.
  void (*staleResourceGraphicRefs)(void* container, OBJID id);
  // Every client whose focus is the member loses it.
  void (*dropFocus)(void* container, OBJID id, WORD offset);
};
MemberServices setMemberServices(const MemberServices& services);
const MemberServices& memberServices();

}  // namespace ql::store
