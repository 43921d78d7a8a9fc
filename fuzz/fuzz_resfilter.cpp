// fuzz-libs: ql30flt
// Files given to the resource filters are outside input: the first byte picks
// the kind (cursor, bitmap, icon, menu bar, palette), the rest is the file.
// Importing, checking, decoding and writing back must never crash.
#include <cstdint>
#include <string>

#include "filters/fltformats.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  static const WORD kKinds[] = {0, 1, 2, 3, 14};
  const WORD kind = kKinds[data[0] % 5];
  const uint8_t* file = data + 1;
  const size_t n = size - 1;
  ql::flt::Bytes stored, back;
  std::string why;
  // The same bytes as a stored form of a damaged book.
  if (ql::flt::checkStored(kind, file, n, why)) {
    ql::flt::Image im;
    if (kind == 0 || kind == 2) ql::flt::decodeIconFile(file, n, im, why);
    if (kind == 1) ql::flt::decodeDib(file, n, im, why);
  }
  ql::flt::describeStored(kind, file, n);
  if (!ql::flt::importFile(kind, file, n, stored, why)) return 0;
  if (!ql::flt::exportData(kind, stored.data(), stored.size(), back, why)) __builtin_trap();  // imported data is sound
  ql::flt::Bytes again;
  if (!ql::flt::importFile(kind, back.data(), back.size(), again, why) || again != stored) __builtin_trap();
  return 0;
}
