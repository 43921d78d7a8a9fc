// The font table of a book: each font description that the book's objects
// use, entered once with a use count, and while the book is open the handle
// of the font made for it. Objects refer to an entry by its near handle in
// the book object's segment. The routines work on the current book.
#pragma once

#include "platform/types.h"
#include "store/objfile.h"
#include "store/status.h"

constexpr WORD FONTDESC_SIZE = 37;     // face (32), size (16), pitch and family, character set, style
constexpr WORD BOOKFONT_ENTRY = 43;    // description, use count (32), font handle (16)
constexpr WORD BOOK_FONTTABLE_AT = 44; // the book record's near handle of its font table

extern "C" {
WORD CDBADDBOOKFONT(CDBSTATUS* st, const BYTE* desc);
DWORD CDBADDREFBOOKFONT(WORD entry);
void CDBRELEASEBOOKFONT(WORD entry);
WORD CDBFINDBOOKFONT(const BYTE* desc);
void CDBCOPYBOOKFONT(WORD entry, BYTE* buffer);
WORD CDBBOOKFONTHANDLE(WORD entry);
WORD CDBBOOKFONTCOUNT(const void* table);
BOOL CDBLOCKBOOKFONTS(CDBSTATUS* st, WORD bookEntry, void* book);
void CDBUNLOCKBOOKFONTS(void* book);
// map receives two words per source entry: source handle, destination handle.
BOOL CDBMERGEBOOKFONTS(CDBSTATUS* st, const void* sourceSegment, const void* sourceTable, WORD* map);
}

namespace ql::store {
// What the font table needs of the font services. Left null, a stand-in
// keeps locked descriptions in a table of its own (1-based handles, equal
// descriptions of one owner share a handle), compared as below.
struct FontServices {
  WORD (*findOrAddFont)(const BYTE* desc, DWORD owner);  // 0 when the font cannot be made
  void (*unlockFont)(WORD font);
  // Equal descriptions: faces compared without regard to case, the other bytes exactly.
  bool (*equalDesc)(const BYTE* a, const BYTE* b);
};
FontServices setFontServices(const FontServices& services);
// Locks held in the stand-in's table, for tests.
DWORD standInFontLocks();
}  // namespace ql::store
