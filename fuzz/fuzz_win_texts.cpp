// Texts that scripts give the Windows services: coordinate texts and key
// texts answer any bytes with a result or an error code.
// fuzz-libs: ql30win
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "../winsvc/internal.h"
#include "../winsvc/keys.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace {

// Aborts in any build, since the standard assert can be compiled out; the fuzzer then keeps the
// input as a crash.
void require(bool ok) {
  if (!ok) std::abort();
}

// The text's handle is the low word of the result; a zero low word leaves nothing to free.
// GlobalFree answers 0 on success.
void freeText(DWORD r) {
  if (HGLOBAL h = LOWORD(r)) require(GlobalFree(h) == 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool ready = PlatformInitDisplay("headless", 640, 480);
  require(ready);
  std::string in(reinterpret_cast<const char*>(data), size);
  // The input splits at its first NUL and the second text ends at the next: "12\0ab\0c" gives "12"
  // and "ab". Without a NUL the second text is empty.
  size_t cut = in.find('\0');
  std::string first = in.substr(0, cut);
  std::string second = cut == std::string::npos ? std::string() : in.substr(cut + 1);
  second = second.substr(0, second.find('\0'));

  std::vector<long long> v;
  if (ql::winsvc::parseNumbers(first, v)) require(!v.empty() && v.size() <= 16);
  std::vector<ql::winsvc::KeyEvent> keys;
  int code = ql::winsvc::parseKeys(first, keys);
  require(code >= 0 && code <= 5);
  if (code == 0) require(keys.size() <= ql::winsvc::kMaxKeyEvents);
  freeText(CLIENTFROMPAGE(second.c_str(), static_cast<SHORT>(size % 5), first.c_str()));
  freeText(PAGEFROMCLIENT(first.c_str(), static_cast<SHORT>(size % 3), second.c_str()));
  return 0;
}
