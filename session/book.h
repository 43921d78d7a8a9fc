// A client of the object store that holds one book for a session (the book
// builder and describer, qltool's commands, benchmarks, fuzz targets and
// test fixtures): a new book or one opened from a file, closed again without
// saving (and the client given up) when it goes. Saving is the caller's.
// Invariant: entry() is non-zero exactly while a book is open.
#pragma once

#include <string>

#include "store/booklist.h"
#include "store/client.h"
#include "store/hcache.h"

namespace ql::session {

class BookClient {
 public:
  BookClient() = default;
  ~BookClient();
  BookClient(const BookClient&) = delete;
  BookClient& operator=(const BookClient&) = delete;

  // A new book of the page size; false with the store's status.
  bool create(CDBSTATUS* st, WORD width, WORD height);
  // The book at a host path (made absolute here).
  bool open(CDBSTATUS* st, const std::string& path);
  // Closes the book, discarding what was not saved.
  void close();

  CDBHANDLE handle() const { return client_; }
  WORD entry() const { return entry_; }
  HOBJFILE file() const;
  BYTE* book() const;
  // A new reference to the open book (the caller gives it back with
  // CDBDEREFVALUE), or CDBREF_NULL.
  DWORD bookRef(CDBSTATUS* st) const;

 private:
  bool start(CDBSTATUS* st);
  void opened();
  CDBHANDLE client_ = 0;
  WORD entry_ = 0;
  bool open_ = false;
};

}  // namespace ql::session
