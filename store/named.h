// Named values of objects: the user properties that scripts set and read by
// name, and the store's own entries whose names begin with ":".
//
// The values live in the object's segment. The object keeps the near handle
// of a table (a near object of type word 0, stored in the book):
//   0 u16 capacity in entries (a new table has room for 4, it grows by 4)
//   2 u16 entries in use
//   4 entries of 8 bytes, in the order they were added:
//       u8 kind (0 near data block, 1 huge data item), u8 0,
//       u16 near handle of the data block or of the huge-item record,
//       u16 near handle of the name (zero-terminated, as it was first given),
//       u16 SYMHASH of the name.
// A near data block is u16 n, then n bytes: raw bytes, or a saved value
// (kind word, then the kind's saved form). A block of more than 1,024 bytes
// (its length word counted) goes to a huge data item of the book file; its
// 7-byte record is a tag byte (the value's kind, or the first raw byte), the
// u32 data size and the u16 item number.
//
// Tables come from books: every handle is checked against the segment's
// arena before it is read, and a table, name, block or record that does not
// fit the object holding it answers status 116.
#pragma once

#include <string>
#include <vector>

#include "platform/types.h"
#include "store/propids.h"
#include "store/objfile.h"
#include "values/value.h"

constexpr WORD NAMEDVALUE_FIRSTCAPACITY = 4;
constexpr WORD NAMEDVALUE_STEP = 4;
constexpr WORD NAMEDVALUE_ENTRYSIZE = 8;
constexpr WORD NAMEDVALUE_HEADSIZE = 4;
constexpr DWORD NAMEDVALUE_NEARLIMIT = 1024;  // a near block, its length word counted
constexpr WORD NAMEDVALUE_HUGERECORD = 7;
constexpr BYTE NAMEDVALUE_NEAR = 0, NAMEDVALUE_HUGE = 1;
// A copy sets GOPROP_USERPROPVALUE on its target.

// The caller's request.
struct NAMEDVALUEREQ {
  WORD fValue;            // 0 raw bytes, otherwise a script value
  PLCONTEXT* lpContext;   // for loading and saving values
  LPCSTR lpName;
  WORD wHash;             // filled in by the routines
  VALUE vValue;           // the value to store, or the value read
  void* lpData;           // raw mode: the bytes to store, or the caller's buffer
  DWORD cbData;           // raw mode: size to store or buffer capacity; size read
};

// The callback of CDBENUMNAMEDVALUES: 0 (or a status set) stops the walk.
typedef BOOL (*NAMEDVALUEENUMPROC)(CDBSTATUS* st, LPCSTR name, LPCSTR text, DWORD length, DWORD user);

extern "C" {

// Stores, replaces or (empty value, null data, size 0) deletes the value of a
// name; answers the table handle (a new one when 0 was given). On failure the
// table keeps its former contents and the handle given is answered (or,
// when 0 was given, the new empty table's).
WORD CDBSETNAMEDVALUE(CDBSTATUS* st, void* segment, WORD table, NAMEDVALUEREQ* req);
// 1 on success. Value mode: the value (empty when absent). Raw mode: status
// 18 when the data passes cbData; a null lpData asks only for the size.
BOOL CDBGETNAMEDVALUEDATA(CDBSTATUS* st, void* segment, WORD table, NAMEDVALUEREQ* req);
// The raw size request that the property getters make first: always 0 (a
// failure other than a small buffer gives status 66).
DWORD CDBGETNAMEDVALUE(CDBSTATUS* st, void* segment, WORD table, LPCSTR name);
// Offset (from the segment's start) of the first byte of the name's near
// data, after its length word; 0 when absent, held in a huge item or damaged.
WORD CDBFINDNAMEDVALUE(void* segment, WORD table, NAMEDVALUEREQ* req);
// The entry index of the name, -1 when absent (or the table is damaged).
int CDBFINDNAMEDENTRY(void* segment, WORD table, LPCSTR name, WORD* hash);
// Frees every entry (huge items, blocks, names) and the table.
void CDBFREENAMEDVALUES(CDBSTATUS* st, void* segment, WORD table);
// A list of the names not beginning with ":" as strings, the first entry on
// top; the empty value when there is none.
VALUE CDBLISTNAMEDVALUES(CDBSTATUS* st, void* segment, WORD table, PLCONTEXT* ctx);
// Calls the procedure with the text of every near-held value whose name does
// not begin with ":" and whose value is neither null nor empty.
BOOL CDBENUMNAMEDVALUES(CDBSTATUS* st, PLCONTEXT* ctx, void* segment, WORD table, NAMEDVALUEENUMPROC proc,
                        DWORD user);
// Sets every entry of the source on the target through its property setter
// (see ql::store::NamedValueServices); stops at the first failure.
BOOL CDBCOPYNAMEDVALUES(CDBSTATUS* st, OBJID target, void* sourceSegment, WORD table);

}  // extern "C"

namespace ql::store {

// What the named values need of the object classes. A copy hands each
// entry's data (raw, with fValue telling what it is) to the target's
// property setter; without a setter a copy fails with status 2.
struct NamedValueServices {
  BOOL (*setObjProp)(CDBSTATUS* st, OBJID target, WORD prop, NAMEDVALUEREQ* req) = nullptr;
};
NamedValueServices setNamedValueServices(const NamedValueServices& services);

// One entry as read from a table, for tools and tests.
struct NamedEntryInfo {
  BYTE kind = 0;
  WORD hData = 0, hName = 0, hash = 0;
  std::string name;
  DWORD size = 0;  // bytes of data
  BYTE tag = 0;    // huge items: the record's tag byte
  WORD item = 0;   // huge items: the item number
};
// The table's entries; false with status 116 when it is damaged.
bool readNamedTable(CDBSTATUS* st, void* segment, WORD table, std::vector<NamedEntryInfo>* out,
                    WORD* capacity = nullptr);

}  // namespace ql::store
