// A new book in a store instance of its own, selected, with a value client
// beside it and a reference of the book: where the fuzz targets of texts that
// name things start. The home folder is one that does not exist, so that
// drive paths name nothing.
#pragma once

#include <cstdlib>

#include "store/booklist.h"
#include "store/client.h"
#include "store/objref.h"
#include "store/pagelist.h"
#include "value_client.h"

namespace fuzzvalue {

inline DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

struct NewBook {
  Client client;
  CDBHANDLE c = 0;
  NewBook() {
    setenv("HOME", "/nonexistent-quillon-fuzz", 1);
    CDBSTATUS st = 0;
    CDBINIT(&st);
    require(st == 0);
    c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    require(c && CDBFILENEW(&st, c, 9600, 7200));
    require(CDBSELECTCLIENT(&st, c, 1));
    book = CDBCREATEBOOKREF(&st, c, nullptr);
    require(book != 0);
  }
  // The book's first page and its background become the client's current ones.
  void showFirstPage() {
    CDBSTATUS st = 0;
    client.ctx.vCurPage = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 0);
    client.ctx.vCurBkgnd = CDBCREATEBKGNDREF(&st, client.ctx.vCurPage);
    require(client.ctx.vCurPage != CDBREF_NULL && client.ctx.vCurBkgnd != CDBREF_NULL);
  }
  DWORD book = 0;  // the book, with one use
};

}  // namespace fuzzvalue
