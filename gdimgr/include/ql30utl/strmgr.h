// The string manager: every user-visible text of the system, and many fixed
// names, as numbered strings in groups. Each group is a resource of type 213
// of this library whose id is the group number; texts that have been read
// stay in a small cache shared by all callers.
//
// Group layout (words little-endian):
//   wCount, wMinId, wMaxId, then wCount entries ascending by id, each
//   wId, cchText (length without the terminator), oText (offset from the
//   start of the text area), then the text area: the texts, each followed
//   by a zero byte.
#pragma once

#include <cstddef>
#include <memory>

#include "platform/types.h"

extern "C" {

#define RT_STRMGRGROUP 213

// The string of a message id: the group is id / 1000 (0 is group 6, the
// status texts; 1, 3, 4, 5, 7, 8 and 9 are the groups of those numbers).
// Returns 1 when found and copied, else 0.
BOOL LOADRESSTR(SHORT id, LPSTR buffer, UINT size);

// The string id of a group, copied into the buffer and always ended with a
// zero (a longer text is cut at size - 1 characters). Returns 1 when found.
BOOL GETSTRMGRSTRING(WORD group, WORD id, LPSTR buffer, UINT size);

}  // extern "C"

namespace ql::utl::strmgr {

constexpr int kCacheSize = 64;
constexpr WORD kHeaderSize = 6;
constexpr WORD kEntrySize = 6;
constexpr WORD kChunkEntries = 5;

// An open group resource, positioned at its first byte.
class GroupReader {
 public:
  virtual ~GroupReader() = default;
  // Bytes read, fewer at the end of the resource; -1 on error.
  virtual long read(void* buffer, unsigned bytes) = 0;
  // Moves forward from the current position; false when that fails.
  virtual bool skip(long bytes) = 0;
};

// Where groups come from: this library's resources, or a test's own.
class GroupSource {
 public:
  virtual ~GroupSource() = default;
  // Null when the group has no resource.
  virtual std::unique_ptr<GroupReader> open(WORD group) = 0;
};

// What reading has cost since the last reset.
struct Stats {
  unsigned opens = 0;     // group resources opened
  unsigned reads = 0;     // read calls made on them
  unsigned bytes = 0;     // bytes those calls returned
  unsigned hits = 0;      // requests answered from the cache
  unsigned dropped = 0;   // cached texts dropped for room
};

Stats stats();
void resetStats();
// Number of texts cached now.
int cachedCount();
// Empties the cache and sets its clock (tests of the clock's wrap).
void clearCache(WORD clock = 0);
// Replaces the source of groups (null: this library's resources again).
// The cache is emptied either way.
void setSourceForTesting(GroupSource* source);
// Makes the next n allocations of cached texts fail.
void failAllocationsForTesting(unsigned n);

}  // namespace ql::utl::strmgr
