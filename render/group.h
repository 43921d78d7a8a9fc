// The group class (type 11): a drawn object made of other drawn objects of
// the same segment. The record is the graphic head, the member count at 36,
// a second copy of the bounds at 38 and the near offset of the member array
// at 46 (10-byte entries: member offset, then the member's bounds when it
// joined). The store makes, fills and empties groups (grouping, ungrouping,
// member order); this class answers for a group as one object: its bounds
// are the union of its members', it moves and resizes by moving and
// resizing every member, it is hit where a member is hit, and its teardown
// frees its members.
//
// Groups come from books: a count that passes the array, an array that is
// no object or is the group itself, a member that is no drawn object, the
// group itself or listed twice make the member list damaged (status 116),
// and nothing is done with it. Only members whose parent word names the
// group are moved, sized or freed (an ungrouped group keeps its old array).
#pragma once

#include <optional>
#include <vector>

#include "platform/types.h"
#include "render/gobject.h"
#include "store/dispatch.h"

constexpr WORD GROUP_TYPE = 11;
constexpr int GROUP_MAXDEPTH_HERE = 16;  // nesting followed at most

namespace ql::render {

// The member offsets of a group, in member order; nullopt when the list is
// damaged (as above).
std::optional<std::vector<WORD>> groupMembers(const GraphicObjectView& group);
// The members whose parent word names the group (the ones it owns).
std::optional<std::vector<WORD>> ownedMembers(const GraphicObjectView& group);
// The union of the owned members' bounds; nullopt without members or when
// the list is damaged.
std::optional<RECT> groupUnion(const GraphicObjectView& group);
// The outermost group that holds an object (through its parent words), or
// null when the object lies straight on its layer.
void* outermostGroup(void* object);

}  // namespace ql::render

extern "C" {
// Recomputes the bounds of the group from its members (both copies), and
// passes the news to an owning group. FALSE with status 116 for a damaged
// member list.
BOOL GROUPRECALCBOUNDS(CDBSTATUS* st, void* group);
// Moves every member by (dx, dy) and the group with them.
BOOL GROUPMOVE(CDBSTATUS* st, void* group, SHORT dx, SHORT dy);
// Sizes the group to the rectangle: every member's bounds are mapped from
// the group's old bounds to the new ones.
BOOL GROUPSETBOUNDS(CDBSTATUS* st, void* group, const RECT* bounds);

DWORD GROUPMSGPROC(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD GROUPGETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD GROUPSETPROP(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
}
