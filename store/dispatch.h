// Type dispatch of object messages and properties: one class table, indexed
// by the type word that precedes every object in its segment.
//
// The send mode picks the procedure of the row (message, get or set). While
// a class procedure runs the mode is message, and when it returns the
// sender's mode is back, whatever the procedure left.
//
// Arguments are pointer-wide: a message's two 32-bit arguments each travel in
// one; a property's value (or the address where the getter puts it) travels
// in the first and its size in the second.
#pragma once

#include <cstdint>

#include "store/msgids.h"
#include "store/objfile.h"

typedef intptr_t OBJARG;
typedef DWORD (*OBJCLASSPROC)(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);

enum : WORD { OBJMODE_MESSAGE = 0, OBJMODE_GET = 1, OBJMODE_SET = 2 };
constexpr WORD OBJ_MAXTYPE = 42;  // 40 to 42: the resource objects

struct OBJCLASS {
  OBJCLASSPROC procs[3] = {nullptr, nullptr, nullptr};  // by send mode
  WORD flags[16] = {};
  WORD recordSize = 0;
  BYTE fieldOffsets[8] = {};
};

extern "C" {
DWORD OBJMSGID(CDBSTATUS* st, HOBJFILE file, OBJID id, WORD number, OBJARG a, OBJARG b);
DWORD OBJMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
DWORD OBJEXPORTMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, WORD mode);
DWORD OBJCALLMSGNEAR(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b);
BOOL OBJSENDFREE(CDBSTATUS* st, const void* inSegment, WORD offset);
OBJCLASSPROC OBJCLASSPROCOF(WORD mode, const void* typeWord);
}

namespace ql::store {
// The data size of the near object that starts at `object` (what OBJNEARSIZE
// gives for it), or 0 when no object in use starts there: OBJOPTOOH and
// OBJNEARSIZE in one look-up of the segment, for views made per message.
WORD nearSizeAt(const void* object);

// The classes fill their rows when their library starts.
void setClass(WORD type, const OBJCLASS& cls);
const OBJCLASS* classOf(WORD type);
void setSendMode(WORD mode);
WORD sendMode();
// Called with the memory of every segment read from the book file itself (not
// from the work file), before anyone uses it: run-time caches that a saved
// record may still hold are cleared there.
using SegmentLoadHook = void (*)(uint8_t* base, DWORD memSize);
void setSegmentLoadHook(SegmentLoadHook hook);
// Limits of the loaded-segment cache: a byte budget and a number of segments.
void setCacheLimits(DWORD budget, size_t capacity);
bool segmentFreed(const void* p);
void releaseFreedSegment(const void* p);
}  // namespace ql::store
