// Saved arrays from arbitrary bytes: loading answers an array or an error,
// never reads outside the bytes, and an array that loads saves again to
// bytes that load back and save to the very same bytes.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "platform/types.h"
#include "values/array.h"
#include "values/value.h"
#include "value_client.h"

namespace {

using fuzzvalue::Client;
using fuzzvalue::require;

std::vector<BYTE> saveOf(PLCONTEXT* ctx, VALUE v) {
  DWORD n = VALUESAVEDSIZE(ctx, v);
  std::vector<BYTE> out(n);
  VALUESTREAM w{out.data(), out.data() + n};
  require(n > 2 && VALUESAVESTREAM(ctx, v, &w));
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  PLCONTEXT* ctx = &client.ctx;
  if (size < 2) return 0;
  std::vector<BYTE> bytes(data, data + size);
  ql::store16(bytes.data(), VK_ARRAY);  // every input is read as an array
  require(HEAPCREATEFRAME(client.heap, 0));
  ctx->nFrame = 1;
  CDBRESETPLERR(ctx);
  VALUESTREAM s{bytes.data(), bytes.data() + bytes.size()};
  VALUE v = 0;
  DWORD used = 0;
  if (ql::value::loadValue(ctx, &s, &v, &used)) {
    require(VALUEKIND(v) == VK_ARRAY && used <= bytes.size());
    std::vector<BYTE> once = saveOf(ctx, v);
    VALUESTREAM again{once.data(), once.data() + once.size()};
    VALUE w = VALUELOADSTREAM(ctx, &again);
    require(VALUEKIND(w) == VK_ARRAY);
    require(saveOf(ctx, w) == once);
  } else {
    require(ctx->err.wClass != 0);
  }
  ctx->nFrame = 0;
  HEAPRELEASEFRAME(client.heap);
  CDBRESETPLERR(ctx);
  return 0;
}
