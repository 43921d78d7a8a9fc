// fuzz-libs: ql30bas
// Viewer list streams come from other books and the clipboard: a read of a
// damaged one answers with a status and leaves the book with the viewers it
// had; viewers that are read are taken out again, and the book's segment
// stays sound throughout.
//
// Input: the stream block without its length word (the fuzzer stores it).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "store/msgids.h"
#include "stream_book.h"
#include "platform/kernel.h"
#include "render/viewer_class.h"
#include "store/arena.h"
#include "store/objstore_internal.h"
#include "store/pagelist.h"
#include "store/stream.h"
#include "store/transfer.h"

namespace {

#define require QLFUZZ_REQUIRE

bool sound(BYTE* book) {
  ql::store::LoadedSeg* s = ql::store::segAt(book);
  return s && ql::store::arena::verify(s->base, s->memSize());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static qlfuzz::NewBook book;
  if (size > (1u << 16)) return 0;
  BYTE* b = book.entry->lpBook;
  const WORD viewers = ql::render::viewerCount(b);
  HGLOBAL block = qlfuzz::streamBlock(data, size);
  CDBSTATUS st = 0;
  const DWORD last = CDBREADOBJECTS(&st, b, block);
  GlobalFree(block);
  require(sound(b));
  if (!last) {
    require(ql::render::viewerCount(b) == viewers);
    return 0;
  }
  require(st == 0 && ql::render::viewerCount(b) > viewers);
  // Take the new viewers out again, last first.
  BYTE* d = ql::store::nearObject(b, LOWORD(ql::load32(b + BOOK_DATAOBJECT)), kDataObjectSize);
  require(d != nullptr);
  while (ql::render::viewerCount(b) > viewers) {
    const BYTE* v = ql::store::nearObject(b, ql::render::viewerAt(b, static_cast<WORD>(ql::render::viewerCount(b) - 1)), 10);
    require(v != nullptr);
    CDBSTATUS ds = 0;
    require(OBJCALLMSGNEAR(&ds, d, GOMSG_REMOVEENTRY, static_cast<OBJARG>(ql::load32(v + 6)), 0) == 1);
  }
  require(sound(b));
  return 0;
}
