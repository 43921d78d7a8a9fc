// fuzz-libs: ql30bas
// Page transfer streams come from other books and the clipboard: a read of a
// damaged one answers with a status and leaves the book with the pages and
// backgrounds it had; a page that is read is taken out again.
//
// Input: the stream block without its length word (the fuzzer stores it).
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "store/msgids.h"
#include "stream_book.h"
#include "platform/kernel.h"
#include "store/pagelist.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace {

#define require QLFUZZ_REQUIRE

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qlfuzz::NewBook book;
  if (size > (1u << 16)) return 0;
  BYTE* b = book.entry->lpBook;
  const WORD pages = ql::load16(b + BOOK_PAGECOUNT), backgrounds = ql::load16(b + BOOK_BKGNDCOUNT);
  HGLOBAL block = qlfuzz::streamBlock(data, size);
  CDBPASTEPAGE paste{};
  paste.hFile = book.entry->hObjFile;
  paste.lpBook = b;
  paste.wPosition = pages;
  STREAMREADER r{};
  require(STREAMREADOPEN(&r, block));
  CDBSTATUS st = 0;
  const OBJID page = CDBREADPAGE(&st, &r, &paste);
  STREAMREADCLOSE(&r);
  GlobalFree(block);
  if (!page) {
    require(st != 0);
    require(ql::load16(b + BOOK_PAGECOUNT) == pages && ql::load16(b + BOOK_BKGNDCOUNT) == backgrounds);
    return 0;
  }
  BYTE del[2 + 2 * (CHUNK_ENTRY + 2)] = {};
  ql::store16(del, pages);
  CDBSTATUS ds = 0;
  OBJCALLMSGNEAR(&ds, b, GOMSG_DELETEPAGE, 0, reinterpret_cast<OBJARG>(del));
  require(ql::load16(b + BOOK_PAGECOUNT) == pages && ql::load16(b + BOOK_BKGNDCOUNT) == backgrounds);
  return 0;
}
