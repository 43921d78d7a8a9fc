// Symbol tables of the utilities library: the character table, the one name
// hash of the system, tables built at run time in a global block, and the
// vocabulary of the script language stored as resources of type 100.
//
// Table layouts (all words little-endian):
//   entry (6 bytes): wHash, oName (offset of the zero-terminated name from the
//                    start of the table), wData
//   built table:     wCount, wCount entries, oEnd, string pool up to oEnd
//   stored table:    wCount, wCount entries sorted by wHash, then the names
#pragma once

#include <cstddef>
#include <string>

#include "platform/types.h"

extern "C" {

// One entry of the character table, indexed by a Windows-1252 byte.
typedef struct tagCHARINFO {
  BYTE bFlags;  // CI_* bits
  BYTE bFold;   // the lower-case form of the character
} CHARINFO;

#define CI_LETTER 0x01
#define CI_DIGIT 0x02
#define CI_HEXDIGIT 0x04
#define CI_OCTDIGIT 0x08
#define CI_BINDIGIT 0x10

// Resource type of stored symbol tables.
#define RT_SYMTABLE 100

// Return codes of SYMAPPENDTABLE.
#define SYM_ADDED 0
#define SYM_LOCKFAILED 1
#define SYM_NOROOM 2
#define SYM_DUPLICATE 3
#define SYM_EMPTYNAME 4

// Largest size of a built table up to the end of its last name.
#define SYM_MAXTABLE 32768u

// The callback of SYMENUM: table, user value, entry index, entry name, and a
// 32-bit value with wData in the low half. A nonzero result stops the walk.
typedef DWORD (*SYMENUMPROC)(const void* table, DWORD user, WORD index, LPCSTR name, DWORD data);

const CHARINFO* GETCHARINFO(void);
WORD SYMHASH(WORD count, LPCSTR name);
BOOL SYMCOMPARE(LPCSTR name1, WORD len1, LPCSTR name2, WORD len2);

HGLOBAL SYMCREATETABLE(void);
WORD SYMAPPENDTABLE(HGLOBAL table, WORD len, LPCSTR name, WORD data);
BOOL SYMREMOVETABLE(HGLOBAL table, WORD len, LPCSTR name);
WORD SYMFINISHTABLE(HGLOBAL table);

SHORT SYMLOOKUPINDEX(const void* table, WORD hash, WORD len, LPCSTR name);
DWORD SYMLOOKUPDATA(const void* table, WORD hash, WORD len, LPCSTR name);
SHORT SYMLOOKUPPREFIX(const void* table, LPCSTR text);
LPCSTR SYMGETNAME(const void* table, WORD index);
DWORD SYMGETDATA(const void* table, WORD index);
BOOL SYMSETDATA(void* table, WORD index, WORD data);
DWORD SYMENUM(const void* table, SYMENUMPROC proc, DWORD user);
BOOL SYMGETINDEX(const void* table, WORD data, WORD* index);

// The vocabulary: kind 0 to 8. The caller's buffer must hold the longest
// name of the kind (ql::utl::sym::lookupName takes a size instead).
BOOL SYMLOOKUPNAME(WORD kind, WORD number, LPSTR buffer);
SHORT SYMLOOKUPNUMBER(WORD kind, LPCSTR name);

}  // extern "C"

namespace ql::utl::sym {

// High half of the 32-bit results of SYMLOOKUPDATA, SYMGETDATA and the data
// value passed to SYMENUM callbacks: nonzero so that a found entry whose data
// word is 0 still reads as found. It is a marker, not a selector.
constexpr WORD kFoundMark = 0xFFFF;

constexpr int kKinds = 9;
// Resource id (type 100) of each vocabulary kind, and of the kind-0 aliases.
constexpr WORD kKindResource[kKinds] = {101, 103, 102, 106, 105, 107, 108, 109, 110};
constexpr WORD kAliasResource = 104;

// The kind's name for a number, copied with a bound: false when the kind is
// out of range, the number has no name, the resource is missing, or the
// buffer (size > 0) is too small for the name.
bool lookupName(int kind, WORD number, char* buffer, size_t size);

// The number of a name in a stored or built table, with an optional alias
// table (entries whose data word is the offset of the canonical name inside
// the alias table). -1 when absent.
int lookupNumberIn(const void* table, const void* aliases, const char* name);

// A vocabulary table held locked for the life of the object (null when its
// resource cannot be had or the kind is out of range).
class VocabularyLock {
 public:
  explicit VocabularyLock(int kind);
  ~VocabularyLock();
  VocabularyLock(const VocabularyLock&) = delete;
  VocabularyLock& operator=(const VocabularyLock&) = delete;
  const BYTE* table() const { return table_; }

 private:
  HGLOBAL handle_ = 0;
  const BYTE* table_ = nullptr;
};

// Entry count of a table (either layout).
inline WORD count(const void* table) {
  const auto* b = static_cast<const BYTE*>(table);
  return static_cast<WORD>(b[0] | (b[1] << 8));
}

}  // namespace ql::utl::sym
