// Texts that name books, pages, backgrounds and graphic objects, read against
// a book of five pages whose first page holds a few objects. The first byte
// picks the reader (book, layer, graphic); the rest is the text. A text is
// read into a reference with one use, which is turned back into text and
// dropped, or it is refused with an error recorded. The home folder is one
// that does not exist, so that drive paths name nothing.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "new_book.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

using fuzzvalue::require;

struct Book : fuzzvalue::NewBook {
  Book() {
    CDBSTATUS st = 0;
    BYTE* b = ql::store::bookEntryOf(ql::store::clientStateOf(ql::store::instanceOf(c)->hClientState)->hBookEntry)->lpBook;
    for (WORD i = 1; i < 5; ++i) require(OBJCALLMSGNEAR(&st, b, GOMSG_INSERTPAGE, i, 0) != 0);
    showFirstPage();
    BYTE* page = ql::store::layerOf(LOWORD(client.ctx.vCurPage))->lpObject;
    for (DWORD id = 1; id <= 3; ++id) {
      auto* g = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(42, static_cast<WORD>(8 + id))));
      require(g != nullptr);
      std::memset(g, 0, 40);
      ql::store32(g, id);
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Book b;
  if (size == 0 || size > 2048) return 0;
  PLCONTEXT* ctx = &b.client.ctx;
  const char* text = reinterpret_cast<const char*>(data + 1);
  auto n = static_cast<UINT>(size - 1);
  require(HEAPCREATEFRAME(b.client.heap, 0));
  ctx->nFrame = 1;
  CDBRESETPLERR(ctx);
  DWORD ref = 0;
  BOOL ok = FALSE;
  switch (data[0] % 3) {
    case 0: ok = CDBVALUEBOOKFROMSTRING(ctx, &ref, text, n); break;
    case 1: ok = CDBVALUELAYERFROMSTRING(ctx, &ref, text, n); break;
    default: ok = CDBVALUEGRAPHICFROMSTRING(ctx, &ref, text, n); break;
  }
  if (!ok) {
    require(ctx->err.wClass != 0);
  } else {
    WORD k = CDBREFKIND(ref);
    require(k >= 26 && k <= 28);
    VALUE v = 0, s = 0;
    require(VALUEFROMCDBVALUE(ctx, &v, ref));
    require(VALUEREFERENCE(ctx, v) == ref);
    if (VALUETOSTRING(ctx, &s, v)) require(VALUESTRINGPOINTER(ctx, s) != nullptr);
    CDBDEREFVALUE(ref);
  }
  CDBRESETPLERR(ctx);
  HEAPRELEASEFRAME(b.client.heap);
  ctx->nFrame = 0;
  return 0;
}
