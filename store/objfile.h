// Object files: the store behind one book (its segments, huge data items and
// work file), and the objects inside its segments.
#pragma once

#include "platform/types.h"
#include "store/netfile.h"
#include "store/status.h"

typedef DWORD OBJID;
typedef WORD HOBJFILE;  // near handle of an open object file; 0 is none

constexpr DWORD OBJKIND_BOOK = 0x02000003;   // kind 0x0200, version 3
constexpr DWORD OBJKIND_OTHER = 0x03000003;  // another kind of object file
// True for a kind word of the book family (high byte 0x02) other than the book
// kind itself: no such file is made, so one read is damaged.
constexpr bool objKindDamaged(DWORD kind) {
  return (HIWORD(kind) & 0xFF00) == 0x0200 && HIWORD(kind) != HIWORD(OBJKIND_BOOK);
}
constexpr int OBJHEADER_SIZE = 278;

extern "C" {

// Files
void OBJINIT(CDBSTATUS* st, WORD count, const WORD* keepTypes);
DWORD OBJFILETYPE(CDBSTATUS* st, LPCSTR path);
HOBJFILE OBJFILEOPEN(CDBSTATUS* st, DWORD kind, LPCSTR path);
HOBJFILE OBJFILECREATE(CDBSTATUS* st, DWORD kind);
BOOL OBJFILECLOSE(CDBSTATUS* st, HOBJFILE file, BOOL discard);
BOOL OBJFILEFLUSH(CDBSTATUS* st, HOBJFILE file);
BOOL OBJFILEWRITE(CDBSTATUS* st, HOBJFILE file);
BOOL OBJFILECOPY(CDBSTATUS* st, HOBJFILE file, LPCSTR path, BOOL replace, DWORD kind);
BOOL OBJFILESAVEASEXE(CDBSTATUS* st, HOBJFILE file, LPCSTR path, BOOL replace, DWORD kind, HGLOBAL icon);
DWORD OBJGETHDRLONG(CDBSTATUS* st, HOBJFILE file, WORD offset);
DWORD OBJSETHDRLONG(CDBSTATUS* st, HOBJFILE file, WORD offset, DWORD value);
WORD OBJGETFILEPATH(CDBSTATUS* st, HOBJFILE file, LPSTR buffer, WORD size);
WORD OBJFILESTATUS(CDBSTATUS* st, HOBJFILE file);
void OBJFILECLEAN(CDBSTATUS* st, HOBJFILE file);
HOBJFILE OBJFILEFIND(const NETFILEREQ* req, BOOL byWorkPath);
BOOL OBJREADFAR(CDBSTATUS* st, HOBJFILE file, DWORD pos, void* buffer, WORD count);

// Segments and objects
void* OBJLOCK(CDBSTATUS* st, HOBJFILE file, OBJID id);
void* OBJLOCKSEG(CDBSTATUS* st, HOBJFILE file, WORD segId);
void* OBJLOCKNEAR(CDBSTATUS* st, const void* inSegment, WORD offset);
void OBJUNLOCK(CDBSTATUS* st, const void* object);
OBJID OBJNEWSEG(CDBSTATUS* st, HOBJFILE file, WORD type, WORD size);
void* OBJNEWNEAR(CDBSTATUS* st, const void* inSegment, DWORD sizeAndType);
WORD OBJREALLOCNEAR(CDBSTATUS* st, const void* inSegment, DWORD sizeAndOffset);
BOOL OBJFREENEAR(CDBSTATUS* st, const void* inSegment, WORD offset);
BOOL OBJFREE(CDBSTATUS* st, HOBJFILE file, OBJID id);
BOOL OBJFREESEG(CDBSTATUS* st, HOBJFILE file, OBJID id);
void* OBJTOUCH(const void* object);
OBJID OBJOOTOOH(CDBSTATUS* st, HGLOBAL selector, WORD offset);
OBJID OBJOPTOOH(CDBSTATUS* st, const void* object);
WORD OBJPRINCIPALOO(CDBSTATUS* st, const void* inSegment);
HOBJFILE OBJGETFILE(CDBSTATUS* st, const void* inSegment);
DWORD OBJSEGSTATE(CDBSTATUS* st, const void* inSegment);
// Data bytes of the near object at `offset` (its type word not counted);
// 0 with status 116 when no object in use starts there.
WORD OBJNEARSIZE(CDBSTATUS* st, const void* inSegment, WORD offset);
OBJID OBJCOPYSEG(CDBSTATUS* st, HOBJFILE from, HOBJFILE to, OBJID id);
WORD OBJSEGFREEPERCENT(CDBSTATUS* st, HOBJFILE file, OBJID id);
// Rebuilds the segment of `id` (principal type `type`) into the fresh arena
// memory `target` (mode: OBJREBUILD_ in store/rebuild.h): 1 when rebuilt;
// status 1 when the segment is not rebuilt, 13, 19 or 116 on failure.
WORD OBJREBUILDSEG(CDBSTATUS* st, void* target, HOBJFILE file, OBJID id, WORD type, WORD mode);

// Huge data items
WORD HUGENEWDATA(CDBSTATUS* st, HOBJFILE file, DWORD size);
DWORD HUGEPUTDATA(CDBSTATUS* st, HOBJFILE file, WORD item, const void* src, DWORD count);
DWORD HUGEGETDATA(CDBSTATUS* st, HOBJFILE file, void* dst, WORD item, DWORD count);
BOOL HUGEFREEDATA(CDBSTATUS* st, HOBJFILE file, WORD item);
BOOL HUGESAVEITEMS(CDBSTATUS* st, HOBJFILE file);
DWORD HUGECOPYITEMS(CDBSTATUS* st, HOBJFILE file, NETFILEREQ* target, DWORD pos);
BOOL HUGECOPYBYTES(CDBSTATUS* st, NETFILEREQ* target, DWORD targetPos, NETFILEREQ* source, DWORD sourcePos, DWORD count);

}  // extern "C"

namespace ql::store {
// Whether the segment that holds an object changed since it was last
// written, as pages, backgrounds and viewers answer property 0x403A: the low
// word of OBJSEGSTATE widened with its sign.
DWORD segmentChangedAnswer(const void* inSegment);
}  // namespace ql::store
