// The book list's state, shared by its sources (booklist.cpp, bookfile.cpp,
// multisave.cpp).
#pragma once

#include <map>
#include <vector>

#include "store/booklist.h"

namespace ql::store {

struct BookList {
  std::vector<WORD> order;  // front first
  std::map<WORD, CDBBOOKENTRY> recs;
  // The entry of each handle in recs (null: none), so that a handle is
  // found without a search: reference counting looks entries up on every
  // script call. Kept by addEntry/dropEntry, the only changes of recs.
  std::vector<CDBBOOKENTRY*> byHandle;
  DWORD serial = 0;
  bool fileLayerStarted = false;
  bool converting = false;   // a converter call is under way
  bool clearing = false;     // CDBCLEARBOOKREFS is under way
  bool queryPending = false; // a mode-0 save query waits for CDBMULTISAVE
  BookServices services = defaultBookServices();
};
BookList& books();

// A new entry in recs under handle h (made empty), and an entry taken out.
CDBBOOKENTRY& addEntry(BookList& b, WORD h);
void dropEntry(BookList& b, WORD h);

// The entry behind a handle; a handle that names none is an inconsistency
// of the store itself (fatal).
CDBBOOKENTRY& entryRef(WORD entry);

// The book object of a new book, through the book class or the plain
// record, its identifier recorded in the file's header.
OBJID makeBookObject(CDBSTATUS* st, HOBJFILE file, WORD word, DWORD value);
// Makes an entry for an open object file (the caller closes the file when
// this fails); 0 and a status on failure.
WORD newBookEntry(CDBSTATUS* st, HOBJFILE file, DWORD kind);
// Frees an entry that no client and no reference holds and whose file is
// closed: its OLE document revoked, taken out of the list.
void freeBookEntry(WORD entry);
// Unlocks the book and data objects of a loaded entry.
void unloadBook(CDBBOOKENTRY& e);
// The three save marks as they stand now.
std::array<DWORD, 3> currentMarks(const CDBBOOKENTRY& e);
// Makes the entry's book the current book of the context.
void makeCurrent(const CDBBOOKENTRY& e);
// Writes a loaded book in place: layer identifiers kept, the file written,
// new save marks taken (the identifiers put back on failure).
BOOL writeBook(CDBSTATUS* st, WORD entry);
// Clears the undo logs of the client states of the book that view a page
// or background.
void clearUndoOfViewers(WORD entry);

}  // namespace ql::store
