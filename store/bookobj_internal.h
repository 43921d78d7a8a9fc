// Between the book object's list messages (store/pagelist.cpp) and its
// properties and other messages (store/bookobj.cpp).
#pragma once

#include "store/dispatch.h"
#include "store/objfile.h"

namespace ql::store {

DWORD bookMessageMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);
DWORD bookGetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);
DWORD bookSetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);
// Message 0x306C: merges the book whose book object is `other` (store/bookmerge.cpp).
DWORD mergeBookInto(CDBSTATUS* st, BYTE* book, BYTE* other);

}  // namespace ql::store

#include "store/pagelist.h"
namespace ql::store {
const BookObjectServices& bookObjectServices();
}
#include "store/transfer.h"
namespace ql::store {
// Message 0x3065: reads the page of a transfer stream into the book.
DWORD insertReadPage(CDBSTATUS* st, BYTE* book, CDBPASTEPAGE* paste, HGLOBAL block);
}
