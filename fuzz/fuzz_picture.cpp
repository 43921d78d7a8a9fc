// Icon and cursor images from outside (resources of modules and books): a
// damaged image must be refused, never read past its bytes.
// fuzz-libs: qlplatform
#include <cstddef>
#include <cstdint>

#include "../platform/src/user_picture.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  ql::platform::user::Picture p;
  if (ql::platform::user::decodePicture(data, size, p) &&
      (p.color.size() != static_cast<size_t>(p.width) * p.height || p.transparent.size() != p.color.size()))
    __builtin_trap();
  return 0;
}
