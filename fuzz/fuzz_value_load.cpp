// Saved values from arbitrary bytes: loading answers a value or an error,
// never reads outside the bytes, and whatever loads can be saved again to
// the same number of bytes as its saved size says.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "values/value.h"
#include "value_client.h"

namespace {

using fuzzvalue::Client;
using fuzzvalue::require;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  PLCONTEXT* ctx = &client.ctx;
  // The bytes live in a buffer of their own size, so any read past them is caught.
  std::vector<BYTE> bytes(data, data + size);
  require(HEAPCREATEFRAME(client.heap, 0));
  ctx->nFrame = 1;
  VALUESTREAM s{bytes.data(), bytes.data() + bytes.size()};
  while (s.lpPos < s.lpEnd) {
    VALUE v = 0;
    DWORD used = 0;
    CDBRESETPLERR(ctx);
    if (!ql::value::loadValue(ctx, &s, &v, &used)) {
      require(ctx->err.wClass != 0);
      break;
    }
    require(used >= 2 && used <= static_cast<size_t>(s.lpEnd - s.lpPos));
    require(VALUEVALIDATE(client.heap, v));
    DWORD n = VALUESAVEDSIZE(ctx, v);
    if (n) {
      std::vector<BYTE> out(n);
      VALUESTREAM w{out.data(), out.data() + n};
      require(VALUESAVESTREAM(ctx, v, &w));
    }
    VALUEFREE(ctx, v);
    s.lpPos += used;
  }
  ctx->nFrame = 0;
  HEAPRELEASEFRAME(client.heap);
  CDBRESETPLERR(ctx);
  return 0;
}
