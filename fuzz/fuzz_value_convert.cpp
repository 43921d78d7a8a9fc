// Conversions of arbitrary texts to every type code: the first byte picks
// the code, the rest is the text. A conversion answers a value, or fails
// with an error recorded; the native form stays inside its size.
// fuzz-libs: qlsession
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "values/typecode.h"
#include "value_client.h"

namespace {

using fuzzvalue::Client;
using fuzzvalue::require;

WORD codeOf(uint8_t b) { return b < 95 ? b : static_cast<WORD>(128 + b % 65); }

// Lists handed on element by element: an empty list fails without a message.
bool mayFailSilently(WORD code) {
  for (WORD c : {52, 57, 58, 59, 60, 67, 71, 73, 74, 85})
    if (c == code) return true;
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Client client;
  if (size == 0 || size > 4096) return 0;
  PLCONTEXT* ctx = &client.ctx;
  WORD code = codeOf(data[0]);
  require(HEAPCREATEFRAME(client.heap, 0));
  ctx->nFrame = 1;
  VALUE text = VALUE_EMPTY;
  if (size > 1) require(VALUENEWSTRING(ctx, &text, reinterpret_cast<const char*>(data + 1), static_cast<UINT>(size - 1)));
  CDBRESETPLERR(ctx);
  VALUE out = 0;
  if (!VALUEAS(ctx, code, &out, text)) require(ctx->err.wClass != 0 || mayFailSilently(code));
  CDBRESETPLERR(ctx);
  BYTE native[VALUE_NATIVE_MAX + 8];
  std::memset(native, 0xA5, sizeof native);
  if (VALUEASC(ctx, code, native, text)) {
    for (size_t i = VALUE_NATIVE_MAX; i < sizeof native; ++i) require(native[i] == 0xA5);
  } else {
    require(ctx->err.wClass != 0 || mayFailSilently(code));
  }
  ctx->nFrame = 0;
  HEAPRELEASEFRAME(client.heap);
  CDBRESETPLERR(ctx);
  return 0;
}
