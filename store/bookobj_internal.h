// Between the book object's list messages (store/pagelist.cpp) and its
// properties and other messages (store/bookobj.cpp).
#pragma once

#include "store/dispatch.h"
#include "store/objfile.h"

namespace ql::store {

DWORD bookMessageMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);
DWORD bookGetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);
DWORD bookSetMore(CDBSTATUS* st, BYTE* book, WORD number, OBJARG a, OBJARG b);

}  // namespace ql::store

#include "store/pagelist.h"
namespace ql::store {
const BookObjectServices& bookObjectServices();
}
