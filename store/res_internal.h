// Inner helpers of the resource objects, shared by the resource manager's
// source files only.
#pragma once

#include <cstdint>

#include "store/resmgr.h"

namespace ql::store::res {

// Fields of a resource data object (type 42, 11 bytes).
constexpr WORD kDataMagic = 0x0201;
struct DataInfo {
  WORD uses = 0;
  DWORD size = 0;
  bool huge = false;
  WORD handle = 0;  // near handle of the data, or the huge item
  bool valid = false;  // the object's block holds the whole record
};
DataInfo dataInfo(const void* dataObject);

// A near object of `bytes` record bytes (the type word comes on top) in the
// segment of `inSegment`; null and a status when the segment has no room.
uint8_t* newNear(CDBSTATUS* st, const void* inSegment, DWORD bytes, WORD type);
// The record of the near object at `handle` when it is an object in use
// with room for `bytes`; null otherwise (a damaged book).
uint8_t* nearRecord(const void* inSegment, WORD handle, DWORD bytes);
// The bytes a near object has room for, 0 when `handle` names no object.
DWORD nearRoom(const void* inSegment, WORD handle);

// The near bytes of a data object, checked against its block; null when the
// data lies in a huge item or the object is damaged.
const uint8_t* nearData(const void* dataObject);

// Makes a data object holding `size` bytes in one of the segments that the
// kind's list records, or in a new one: its id, 0 and a status on failure.
OBJID newDataObject(CDBSTATUS* st, HOBJFILE file, OBJID list, WORD kind, DWORD size, const void* data);
// Frees a data object and, when it was the last of its segment, the segment
// and its place in the list's segment table.
void freeDataObject(CDBSTATUS* st, HOBJFILE file, void* list, OBJID data);

// Registers the classes of types 40 to 42 (done when the library loads).
void registerResourceClasses();

}  // namespace ql::store::res
