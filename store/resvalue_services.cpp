// What the resource values of scripts (values/resvalue.h) ask of a book's
// resources: finding one by number or name, and its name; and of books: the
// context's current book, the book a book text names, and a book's text.
// Installed when the library loads; a book entry that is not open, a kind without a list or a
// resource not in it answers "not there", never an error of its own.
#include <string>
#include <string_view>

#include "store/objref.h"
#include "store/objtext.h"
#include "store/resmgr.h"
#include "values/resvalue.h"

namespace ql::store {

namespace {

WORD findResource(WORD book, WORD kind, WORD mode, WORD number, const char* name) {
  if (!bookEntryOf(book)) return 0;
  CDBSTATUS st = 0;
  HOBJFILE file = resBookFile(&st, book);
  if (!file) return 0;
  const WORD how = mode == RESVALUE_BYNAME ? RESFIND_NAME : RESFIND_NUMBER;
  const OBJARG key = mode == RESVALUE_BYNAME ? reinterpret_cast<OBJARG>(name) : static_cast<OBJARG>(number);
  const WORD found = RESMGRFINDRESOURCE(&st, file, kind, how, key);
  return st ? 0 : found;
}

bool resourceName(WORD book, WORD kind, WORD number, std::string* out) {
  if (!findResource(book, kind, RESVALUE_BYNUMBER, number, nullptr)) return false;
  char buffer[RES_NAME_MAX] = {};
  CDBSTATUS st = 0;
  if (!RESMGRGETNAME(&st, buffer, kind, number, book)) {
    if (st) return false;
    buffer[0] = 0;
  }
  buffer[RES_NAME_MAX - 1] = 0;
  *out = buffer;
  return true;
}

// The entry of a book reference, whose use is given back.
WORD entryOfBookRef(DWORD book) {
  const WORD entry = LOWORD(book);
  CDBDEREFVALUE(book);
  return entry;
}

WORD currentBookEntry(PLCONTEXT* ctx) {
  const DWORD book = currentBook(ctx);
  return book ? entryOfBookRef(book) : 0;
}

bool bookOfText(PLCONTEXT* ctx, std::string_view text, WORD* entry) {
  DWORD book = 0;
  if (!bookFromText(ctx, text, &book)) return false;
  *entry = entryOfBookRef(book);
  return true;
}

const bool g_installed = (ql::value::installResourceServices(
                              {findResource, resourceName, currentBookEntry, bookOfText, inContextBook, bookTextOf}),
                          true);

}  // namespace

}  // namespace ql::store
