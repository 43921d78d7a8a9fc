// Texts that name resources ("bitmap id 100", "cursor \"Hand\" of Livre
// \"\""), read as resource values against a book that holds two bitmaps and
// a cursor. A text is read into a value, which is turned back into text,
// named, copied and saved; or it is refused.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <string>

#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "new_book.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/resvalue.h"

namespace {

using fuzzvalue::require;

struct Book : fuzzvalue::NewBook {
  Book() {
    CDBSTATUS st = 0;
    const WORD entry = LOWORD(book);
    HOBJFILE file = ql::store::resBookFile(&st, entry);
    require(file != 0);
    const BYTE bytes[16] = {1, 2, 3, 4};
    require(RESMGRMAKERESOURCE(&st, file, RES_BITMAP, "Sunset", sizeof bytes, bytes) != 0);
    require(RESMGRMAKERESOURCE(&st, file, RES_BITMAP, nullptr, sizeof bytes, bytes) != 0);
    require(RESMGRMAKERESOURCE(&st, file, RES_CURSOR, "Hand", sizeof bytes, bytes) != 0);
    showFirstPage();
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Book b;
  if (size > 2048) return 0;
  PLCONTEXT* ctx = &b.client.ctx;
  require(HEAPCREATEFRAME(b.client.heap, 0));
  ctx->nFrame = 1;
  CDBRESETPLERR(ctx);
  VALUE text = VALUE_EMPTY, v = 0;
  if (size) require(VALUENEWSTRING(ctx, &text, reinterpret_cast<const char*>(data), static_cast<UINT>(size)));
  if (VALUEFROMSTRING(ctx, VK_RESOURCE, &v, text)) {
    RESOURCEVALUE r{};
    require(VALUERESOURCE(ctx, v, &r));
    require(r.hBook == LOWORD(b.book) && r.wNumber >= 100);
    VALUE s = 0, name = 0, copy = 0;
    require(VALUETOSTRING(ctx, &s, v) && VALUESTRINGPOINTER(ctx, s) != nullptr);
    require(OBJECTNAME(ctx, &name, v));
    require(VALUECOPY(ctx, VALUECOPY_OUTERMOST, &copy, v));
    BYTE saved[600];
    VALUESTREAM out{saved, saved + sizeof saved};
    require(VALUESAVESTREAM(ctx, v, &out));
    VALUEFREE(ctx, copy);
  }
  CDBRESETPLERR(ctx);
  HEAPRELEASEFRAME(b.client.heap);
  ctx->nFrame = 0;
  return 0;
}
