// Book resources: cursors, bitmaps, icons, menu bars, palettes and the shared
// scripts of objects, kept as objects of the book file (one list per kind),
// handed out as global blocks or GDI objects, counted by use, named,
// imported and exported through resource-type libraries, and edited by
// resource editor programs that connect as clients of their own.
#pragma once

#include <cstdint>

#include "platform/gdi.h"
#include "platform/types.h"
#include "store/msgids.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/dispatch.h"
#include "store/objfile.h"
#include "store/resfilter.h"

// Resource kinds in use; a kind is a number below RES_KINDS.
enum : WORD {
  RES_CURSOR = 0, RES_BITMAP = 1, RES_ICON = 2, RES_MENUBAR = 3,
  RES_SCRIPT = 9, RES_SCRIPTDATA = 10, RES_PALETTE = 14,
};
constexpr WORD RES_KINDS = 19;
// Object types of the resource objects.
enum : WORD { OBJTYPE_RESLIST = 40, OBJTYPE_RESSEG = 41, OBJTYPE_RESDATA = 42 };
// The header long of kind k's resource list.
constexpr WORD resKindSlot(WORD kind) { return static_cast<WORD>((kind + 5) * 4); }
// Data above this size goes into a huge item of the object file.
constexpr DWORD RES_NEAR_MAX = 65400;

// A reference to one resource: kind, number as the list gives it, book entry.
// Objects store the number plus 1 (0: no resource).
struct RESREF {
  WORD wKind;
  WORD wNumber;
  WORD hBook;
};

// Messages of the resource objects: GOMSG_INIT and GOMSG_RES* in store/msgids.h.
// Find modes of GOMSG_RESFIND, GOMSG_RESFINDDATA and GOMSG_RESDELETEENTRY.
enum : WORD { RESFIND_NUMBER = 0, RESFIND_NAME = 1, RESFIND_POSITION = 2 };
// The longest name a list keeps, terminator included, and what RESMGRGETNAME copies.
constexpr WORD RES_NAME_MAX = 256;

// ---- Requests of editor programs and the reader ----------------------------------------
struct RESMGRREQUEST {
  WORD cbSize;      // sizeof(RESMGRREQUEST)
  WORD wCaller;     // passed to the filter unchanged
  WORD wKind;
  WORD wNumber;     // 0: none
  WORD hBook;
  WORD wRequest;    // 1 to 15
  WORD wResult;     // set by the call
  OBJARG lArg1;
  OBJARG lArg2;
  OBJARG lArg3;
};

// Result codes of the connection routines and RESMGRSENDMSG.
enum : WORD {
  RESRC_OK = 0, RESRC_BADREQUEST = 1, RESRC_MEMORY = 2, RESRC_NORESOURCE = 3, RESRC_FILE = 4,
  RESRC_GDI = 5, RESRC_NOEDITOR = 7, RESRC_READ = 8, RESRC_OTHER = 10, RESRC_NOENTRY = 13,
};

// What RESMGRQUERYINFO fills.
struct RESMGRINFO {
  WORD wUnused;
  WORD fFound;
  WORD wInfo1;
  WORD wOne;
  WORD wInfo2;
  LPCSTR lpszTypeName;
  LPCSTR lpszDescription;
  LPCSTR lpszDefault;
  LPCSTR lpszFilter;
};

// The walk's data word is pointer-wide, so that callers can pass an address.
typedef WORD (*RESENUMPROC)(const RESREF* ref, OBJARG data, DWORD bookRef);

extern "C" {

// Connections of editor programs.
WORD RESMGRCONNECT(WORD* connection);
WORD RESMGRDISCONNECT(WORD connection);
WORD RESMGROPENBOOK(WORD connection, LPCSTR path, WORD* book);
WORD RESMGRCLOSEBOOK(WORD connection, WORD book, CDBCLEARREFSPROC saveQuery);
DWORD RESMGRSENDMSG(RESMGRREQUEST* request);

// Routines with a status byte.
DWORD RESMGRSENDMESSAGE(CDBSTATUS* st, RESMGRREQUEST* request);
WORD RESMGRENUM(CDBSTATUS* st, WORD kind, WORD book, RESENUMPROC callback, OBJARG data, WORD flag);
BOOL RESMGRGETNAME(CDBSTATUS* st, LPSTR buffer, WORD kind, WORD number, WORD book);
BOOL RESMGRSETNAME(CDBSTATUS* st, LPCSTR name, WORD kind, WORD number, WORD book);
HGLOBAL RESMGREXTRACT(CDBSTATUS* st, WORD kind, WORD number, WORD book);
DWORD RESMGREXTRACTGDI(CDBSTATUS* st, WORD kind, WORD number, WORD book);
WORD RESMGRIMPORT(CDBSTATUS* st, RESREF* out, WORD book, WORD kind, LPCSTR name, WORD form, OBJARG source);
WORD RESMGRCOPY(CDBSTATUS* st, WORD book, const RESREF* source, LPCSTR name);
BOOL RESMGRDELETE(CDBSTATUS* st, const RESREF* ref);
BOOL RESMGREXPORT(CDBSTATUS* st, const RESREF* ref, WORD book, WORD kind, WORD unused1, WORD unused2, LPCSTR path);
BOOL RESMGRCHOOSEFILE(CDBSTATUS* st, HWND owner, WORD kind, LPSTR buffer, WORD size, LPCSTR title, BOOL save);
BOOL RESMGRQUERYINFO(CDBSTATUS* st, WORD kind, RESMGRINFO* info);
DWORD RESMGRGETREFCNT(CDBSTATUS* st, WORD kind, WORD number, WORD book);

// Routines of the rest of the store.
RESREF RESMGRMAKEREF(HOBJFILE file, WORD kind, WORD stored);
DWORD RESMGRADDREF(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored);
DWORD RESMGRRELEASE(CDBSTATUS* st, HOBJFILE file, WORD kind, DWORD numberAndDelete);
void* RESMGRLOCKRESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored, DWORD* size);
void RESMGRUNLOCKRESOURCE(CDBSTATUS* st, const void* data);
DWORD RESMGRGETGDIOBJECT(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD stored, HDC dc);
BOOL RESMGRRELEASEGDIOBJECT(CDBSTATUS* st, DWORD gdi, HOBJFILE file, WORD kind, WORD stored);
void RESMGRFLUSHGDICACHE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD number);
WORD RESMGRFINDRESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD mode, OBJARG key);
WORD RESMGRNEWRESOURCE(CDBSTATUS* st, HOBJFILE file, const RESREF* takeOver, RESREF* out, WORD kind, WORD form,
                       OBJARG source);
OBJID RESMGRGETRESOURCEID(CDBSTATUS* st, HOBJFILE file, WORD kind, WORD number);
OBJID RESMGRGETKINDROOT(CDBSTATUS* st, HOBJFILE file, WORD kind);
void RESMGRSETKINDROOT(CDBSTATUS* st, HOBJFILE file, WORD kind, OBJID list);
WORD RESMGRMAKERESOURCE(CDBSTATUS* st, HOBJFILE file, WORD kind, LPCSTR name, DWORD size, const void* data);
OBJID RESMGRKINDLIST(CDBSTATUS* st, HOBJFILE file, WORD kind);
const FILTERRECORD* RESMGRFINDFILTER(CDBSTATUS* st, WORD kind);
WORD RESMGRCALLFILTER(CDBSTATUS* st, DWORD* out, WORD caller, WORD message, WORD kind, OBJARG p1, OBJARG p2,
                      OBJARG p3);
// The data of a resource as a new global block (gdi 0) or a GDI object made by
// the kind's filter (gdi 1); with book 0 the filter's own resource of that number.
DWORD RESMGRGETDATA(CDBSTATUS* st, WORD kind, WORD number, WORD book, WORD gdi);
// Adds a resource to an object file from a source of form 0 (a RESREF of
// another book), 1 (a global handle below 65536, else a file the filter
// imports), 2 (the filter's own resource) or 3 (a RESREF-shaped record).
WORD RESMGRADDRESOURCE(CDBSTATUS* st, RESREF* out, HOBJFILE file, WORD kind, LPCSTR name, WORD form,
                       OBJARG source);
// Replaces a resource's data with the bytes of a global block (kept by the caller).
BOOL RESMGRSETDATA(CDBSTATUS* st, const RESREF* ref, HGLOBAL data);
// The result code of the connection routines for a status byte.
WORD RESMGRRESULTCODE(CDBSTATUS st);
// Stops every loaded resource-type library and frees the kind table.
void RESMGRFREEFILTERS(void);

// The resources of a stream being read, by kind: `tables` is an array of 19
// pointers (null at first) to locked global tables of word pairs (capacity,
// count, then old number and new number). A resource whose old number is
// listed gets one more use; any other is added to `file` as by
// RESMGRNEWRESOURCE and its pair recorded. Answers the new number as the list
// gives it (store it plus 1), 0 and a status on failure.
WORD RESMGRIMPORTMAPPED(CDBSTATUS* st, WORD** tables, HOBJFILE file, WORD kind, WORD oldNumber, WORD form,
                        OBJARG source);
// Frees every table of such an array and clears its pointers.
void RESMGRFREEIMPORTTABLES(WORD** tables);

}  // extern "C"

namespace ql::store {
// The result code of a status byte.
WORD resultCodeOf(CDBSTATUS st);
// The object file of a book entry, opened when it is not (status 157 for no entry).
HOBJFILE resBookFile(CDBSTATUS* st, WORD book);
// Sends notification 55 (resources changed) to the instances of the book.
void notifyResourcesChanged(WORD book, WORD kind, WORD number);
// Records in an import table array (see RESMGRIMPORTMAPPED) that resource
// `oldNumber` of `kind` of the source is `newNumber` here: false when the
// table cannot grow (a later read then makes a copy of its own).
bool recordImportPair(WORD** tables, WORD kind, WORD oldNumber, WORD newNumber);
// Marks every GDI object made from a book entry's resources as no longer
// handed out (the book is closing; its holders keep theirs).
void flushGdiCacheOfBook(WORD book);
// Number of live entries of the GDI cache, for tests.
WORD gdiCacheEntries();
// Stops the libraries and empties the GDI cache, for tests.
void resetResourcesForTesting();
// Where the resource editor starts go (a test installs a recorder; null: WinExec).
using EditorLauncher = UINT (*)(LPCSTR commandLine, UINT show);
EditorLauncher setEditorLauncher(EditorLauncher launcher);
}  // namespace ql::store
