// Member order of containers: every graphic object belongs to one container
// (the page or background it lies on, or a group), which keeps its members
// in order. The object's parent word (offset 4 of its record) holds the near
// offset of the container in the same segment, 0 when it has none.
//
// - A page (type 5) or background (4) keeps the order in its layer object
//   list (store/layerlist.h): an array of u16 member offsets that grows by 5
//   entries when full and shrinks by 5 when a removal leaves more than 5
//   spare.
// - A group (11) keeps its member count at 36 and the near handle of an
//   array of 10-byte entries at 46: member offset, then the four bound words
//   of the member's record (offset 15) as they were when it joined. The array
//   is resized for every change and freed when the last member leaves.
//
// A saved member order (a moveable global block) is a u16 count, then count
// 10-byte entries.
//
// Orders come from books: a list or array that does not fit its object, or a
// parent word that names no container, answers status 116 and is not changed.
#pragma once

#include "platform/types.h"
#include "store/objfile.h"

constexpr WORD GRAPHIC_PARENT = 4;
constexpr WORD MEMBERORDER_ENTRY = 10;

// Modes of CDBREORDERMEMBER.
enum : WORD {
  CDBMEMBER_BEFORESTOP = 0,  // forward, to the place before the stop member
  CDBMEMBER_AFTERSTOP = 1,   // backward, to the place after the stop member
  CDBMEMBER_FORWARD = 2,     // one place forward
  CDBMEMBER_BACKWARD = 3,    // one place back
};

// One member of CDBLISTMEMBERS.
struct MEMBERLISTENTRY {
  WORD wType;
  OBJID id;
};

extern "C" {

// Moves the object to the end of the new container; on failure it goes back
// where it was and the answer is 0.
BOOL CDBSETPARENT(CDBSTATUS* st, void* object, void* container);
// Takes the object out of its container and clears its parent word; 0 when it had none.
BOOL CDBDETACHFROMPARENT(CDBSTATUS* st, void* object);
// Enters the object at the position (-1 or past the count: the end). An
// object that has a container is taken out of it first.
BOOL CDBATTACHTOPARENT(CDBSTATUS* st, void* object, void* container, int position);
// The object's position in its container, -1 when it has none (or it is no list container).
int CDBINDEXINPARENT(const void* object);
// 1 when member a comes before member b, 0 when b comes first; status 54 when neither is there.
BOOL CDBMEMBERORDERCOMPARE(CDBSTATUS* st, const void* group, WORD a, WORD b);
// Moves a member's entry by the mode, relative to the stop member.
void CDBREORDERMEMBER(WORD mode, WORD stop, WORD member, void* group);
// Moves a member to the index (clamped to the last); status 7 when it is no member.
BOOL CDBSETMEMBERINDEX(CDBSTATUS* st, void* group, WORD member, WORD index);
// Type word and id of each member; status 18 when the capacity is below the count. Answers the count.
WORD CDBLISTMEMBERS(CDBSTATUS* st, const void* group, MEMBERLISTENTRY* out, WORD capacity);
// The group's order as a saved block (the caller's); status 13 when memory fails.
HGLOBAL CDBSAVEMEMBERORDER(CDBSTATUS* st, const void* group);
// Replaces the group's entries by the block's (which stays the caller's).
BOOL CDBRESTOREMEMBERORDER(CDBSTATUS* st, void* group, HGLOBAL block);

}  // extern "C"

namespace ql::store {

// What the member order tells its neighbours; null members are skipped.
struct MemberOrderServices {
  // A member of a group moved; `holder` is the page or background the group lies on (or null).
  void (*memberMoved)(void* holder, void* group, WORD member) = nullptr;
  // A group's order was restored.
  void (*layerChanged)(void* holder) = nullptr;
};
MemberOrderServices setMemberOrderServices(const MemberOrderServices& services);

}  // namespace ql::store
