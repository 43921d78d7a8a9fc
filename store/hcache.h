// The handler cache: where the compiled handler of a message was found, by
// message name, message type and target, so that repeated sends skip the
// script search.
//
// At most 100 entries, kept in a use order: a hit moves its entry one place
// forward, and when the cache is full an insert reuses the entry at the last
// place. The message names are copied into a local heap of the cache's own
// global block, so a purge gives their room back without touching the
// library's heap.
//
// Entries hold object reference values (of the object whose script has the
// handler, and of the target) with one use each. Compiled scripts are
// CSBLOCKs: the format word 0x221, the offset of the handler index at byte
// 6 and the base of its offsets (the code area) at byte 8; the index is a
// count word and then 4-byte entries (key word, offset word); a handler
// record has its kind at byte 0, the offset of its zero-terminated name at
// byte 5, and its code 29 bytes past its start.
#pragma once

#include "platform/types.h"

constexpr WORD CSBLOCK_FORMAT = 0x0221;
constexpr WORD CSHANDLER_CODE = 29;  // code offset inside a handler record
constexpr WORD HCACHE_MAX = 100;
constexpr DWORD HCACHE_BLOCK_SIZE = 5112;
constexpr WORD HCACHE_NAMES_START = 3048;

constexpr DWORD CDBREF_NULL = 0x04000000;   // no object
constexpr DWORD CDBREF_EMPTY = 0x04000001;  // no target, or an entry bound to an object

// Entry kinds.
enum : BYTE {
  HCACHE_NOHANDLER = 1,  // the search found no handler
  HCACHE_CODE = 2,       // a handler with a valid code address
  HCACHE_RELOCATE = 3,   // a handler whose code must be located again
  HCACHE_BREAKCOPY = 4,  // a handler running from its breakpoint copy
};
constexpr BYTE HCACHE_BOUND = 0x80;  // flag bit: bound to one object identifier

// What a script search hands the cache, and gets back from it.
struct HCACHESEARCH {
  LPCSTR lpszName = nullptr;  // the message name
  WORD wKey = 0;              // its key (hash) from the script search
  BYTE bType = 0;             // message type
  DWORD dwTarget = 0;         // reference value of the target, 0 for none
  WORD wTargetType = 0;       // object type of the target (22: a record field)
  BOOL fBound = FALSE;        // bound to the object dwObjectId rather than a target
  DWORD dwObjectId = 0;
  // Found (lookup) or to store (insert):
  DWORD dwFoundIn = CDBREF_NULL;  // reference of the object whose script holds the handler
  const BYTE* lpCode = nullptr;   // the handler's code
  WORD wHandler = 0;              // number of the handler in its script
  WORD fExtra = 0;
};

extern "C" {

// True on a hit; the found-in object, the extra flag and the code (null for
// a cached "no handler") are copied into the search record.
BOOL HCACHELOOKUP(HCACHESEARCH* search);
// Stores the search's result as an entry of kind 1 or 2. False only when the
// name cannot be copied.
BOOL HCACHEINSERT(const HCACHESEARCH* search, BYTE kind);
void HCACHEPURGE(void);
// 1 hits of kinds 2 to 4, 2 hits of kind 1, 3 inserts with a found-in
// object, 4 inserts of kind 1, 5 purges, 6 entries in use, 7 lookups that
// missed; 0 for any other index.
DWORD HCACHEMETRICS(WORD index);
// The compiled script `block` of the object `ref` is about to move or go:
// frames running its handlers take copies, and entries pointing into its
// handlers will locate their code again.
void HCACHESTALESCRIPT(HGLOBAL block, DWORD ref);
// The global block is about to go away.
void HCACHESTALEBLOCK(HGLOBAL block);
// As HCACHESTALESCRIPT for a compiled script that lies elsewhere than in a
// global block of its own (an object's script in its segment).
void HCACHESTALERANGE(const BYTE* block, DWORD size, DWORD ref);

}  // extern "C"

namespace ql::store::hcache {
// A routine of another layer that follows the same scripts (the runtime's
// own cache of sends): called after every purge and every time a script is
// about to move or go, so that what it keeps never outlives them. One slot;
// null takes it out.
using ChangeListener = void (*)();
void setChangeListener(ChangeListener fn);
}  // namespace ql::store::hcache

namespace ql::store::hcache {

// What the cache needs of object reference values; installed by the object
// references. Until then uses are not counted, record fields match only by
// their reference and no compiled script can be found.
struct ReferenceOps {
  void (*addUse)(DWORD ref);
  void (*dropUse)(DWORD ref);
  // Whether two references name the same record field through its page.
  bool (*sameRecordField)(DWORD a, DWORD b);
  // The loaded compiled script of the object `ref` names, 0 when none.
  HGLOBAL (*scriptOf)(DWORD ref);
};
ReferenceOps setReferenceOps(const ReferenceOps& ops);

// True for the reference kinds that carry uses: books, layers and graphics.
bool isCountedReference(DWORD ref);

// The cache's switch; while it is off every lookup misses and every insert
// succeeds without storing. Answers the previous setting.
bool setEnabled(bool on);

// Views for tools and tests.
struct EntryView;
}  // namespace ql::store::hcache

// Breakpoints. A handler is named by the reference value of the object that
// owns the script and the handler's key in the script's index. A handler
// with breakpoints runs from a private copy of its record in which the break
// opcode 0x1A stands at each breakpoint while breakpoints are armed.
constexpr BYTE CS_BREAK_OPCODE = 0x1A;
constexpr WORD BREAKS_MAX = 100;

extern "C" {
WORD CDBGETHANDLERBREAKCOUNT(DWORD ref, WORD key);
// Copies the offsets into the buffer; answers their number.
WORD CDBGETHANDLERBREAKS(DWORD ref, WORD key, WORD* buffer);
// Replaces the breakpoints (code offsets) of the handler; count 0 removes
// them. False when the handler cannot be found, an offset lies outside its
// code, or 100 handlers already have breakpoints.
BOOL CDBSETHANDLERBREAKS(DWORD ref, WORD key, WORD count, const WORD* offsets);
void CDBCLEAROBJECTBREAKS(DWORD ref);
// 0 removes every entry, 1 arms the breakpoints in every copy, 2 disarms
// them; answers whether breakpoints are armed.
WORD CDBBREAKPOINTSTATE(WORD operation);
// The byte of the handler's own code at `offset` (0x1A when the handler
// cannot be found); the low byte of the result.
WORD CDBGETBREAKOPCODE(DWORD ref, WORD key, WORD offset);
// An object, or every object of a book, goes away.
void BREAKSDROPOBJECT(DWORD ref);
void BREAKSDROPBOOK(void* bookEntry);
}  // extern "C"

namespace ql::store::hcache {

// Whether a reference names an object of the book; installed by the object
// references with the other operations.
using InBook = bool (*)(DWORD ref, void* bookEntry);
InBook setInBook(InBook inBook);

WORD breakCount();  // entries in use, free ones inside the table counted

// Between the cache and the breakpoints.
namespace detail {
// The copy's code of the entry for (object, handler number); null when none.
const BYTE* breakCopyCode(DWORD object, WORD handler, WORD* entry);
const BYTE* breakCopyCodeOf(WORD entry);
WORD breakHandlerOf(WORD entry);
void moveLiveFramesToCopies();  // at each purge
void dropBreaksOf(DWORD ref, const BYTE* start, DWORD length);
void liveBlockGone(const BYTE* start, DWORD length);
void cacheUseCopy(DWORD object, WORD handler, WORD entry, const BYTE* code);
void cacheLeaveCopy(WORD entry);
void resetBreaks();
const ReferenceOps& referenceOps();
}  // namespace detail

struct EntryView {
  WORD wKey;
  BYTE bType;
  BYTE bFlags;
  DWORD dwFoundIn;
  DWORD dwTarget;
  DWORD dwObjectId;
  const BYTE* lpCode;
  WORD wHandler;
  char name[64];
};
WORD count();
// The entry at use position `pos` (0 is the front); false past the end.
bool entryAt(WORD pos, EntryView* out);
// Frees the cache and its statistics.
void reset();

// Handler records of a compiled script (also used by the breakpoints).
// The start of handler `number`'s record, null when the block is not a
// 0x221 script or the record does not lie inside it.
const BYTE* handlerRecord(const BYTE* block, DWORD size, WORD number);
// Number of handlers of the script, 0 when it is not a 0x221 script.
WORD handlerCount(const BYTE* block, DWORD size);
// Length of a record: its name offset, the name and its zero; 0 when the
// name does not end inside the block.
DWORD handlerRecordLength(const BYTE* block, DWORD size, const BYTE* record);

}  // namespace ql::store::hcache
