// qltool sort: QUICKSORT and the string-list sort on given input.
//
//   qltool sort keys [--size B] [--scratch N] VALUE...      built-in key order
//   qltool sort callback [--size B] [--scratch N] VALUE...  compare routine
//   qltool sort strings TEXT...                              SORTSTRINGPTRLIST
//
// Keys are the unsigned 16-bit word at the start of each element (values are
// taken modulo 65536, so -1 sorts last); the compare routine orders the
// signed 32-bit value at the start of each element. Elements are B bytes
// (keys: at least 1, default 2; callback: at least 4, default 4); each
// element of 4 bytes or more past its value carries its input position, shown
// as VALUE@POSITION. The scratch area defaults to 70 bytes; one smaller than
// the element rounded up to even plus 4 sorts by neighbour exchange.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "command.h"
#include "platform/kernel.h"
#include "ql30utl/sort.h"

namespace {

SHORT compareSigned(const void* a, const void* b) {
  int32_t x, y;
  std::memcpy(&x, a, 4);
  std::memcpy(&y, b, 4);
  return x < y ? -1 : x > y ? 1 : 0;
}

bool parseLong(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

int cmdSort(const QlArgs& args) {
  if (args.empty()) return qlUsage("sort");
  const std::string mode = args[0];
  if (mode == "strings") {
    std::vector<LPCSTR> list;
    for (size_t i = 1; i < args.size(); ++i) list.push_back(args[i].c_str());
    SORTSTRINGPTRLIST(list.data(), static_cast<UINT>(list.size()));
    for (size_t i = 0; i < list.size(); ++i) std::printf("%s%s", i ? " " : "", list[i]);
    std::printf("\n");
    return 0;
  }
  if (mode != "keys" && mode != "callback") return qlUsage("sort");
  const bool callback = mode == "callback";
  const size_t valueBytes = callback ? 4 : 2;
  long size = callback ? 4 : 2, scratch = 70;
  std::vector<long> values;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--size" || a == "--scratch") {
      if (i + 1 >= args.size()) return qlUsage("sort");
      long* target = a == "--size" ? &size : &scratch;
      if (!parseLong(args[++i], 0, 65535, target)) return qlUsage("sort");
      continue;
    }
    long v;
    if (!parseLong(a, callback ? INT32_MIN : -32768, callback ? INT32_MAX : 65535, &v)) return qlUsage("sort");
    values.push_back(v);
  }
  if (size < (callback ? 4 : 1)) {
    std::fprintf(stderr, "qltool sort: elements of %s mode take at least %d bytes\n", mode.c_str(), callback ? 4 : 1);
    return 2;
  }
  if (values.size() > 65535) return qlUsage("sort");
  const size_t esize = static_cast<size_t>(size);
  const bool tagged = esize >= valueBytes + 2;
  std::vector<uint8_t> elements(values.size() * esize, 0);
  for (size_t i = 0; i < values.size(); ++i) {
    uint8_t* e = &elements[i * esize];
    if (callback) ql::store32(e, static_cast<uint32_t>(values[i]));
    else if (esize == 1) e[0] = static_cast<uint8_t>(values[i]);
    else ql::store16(e, static_cast<uint16_t>(values[i]));
    if (tagged) ql::store16(e + valueBytes, static_cast<uint16_t>(i));
  }
  std::vector<uint8_t> area(static_cast<size_t>(scratch));
  SORTPARAMS p{callback ? compareSigned : nullptr, static_cast<UINT>(values.size()), static_cast<UINT>(esize),
               elements.data(), static_cast<UINT>(scratch), area.empty() ? nullptr : area.data()};
  QUICKSORT(&p);
  for (size_t i = 0; i < values.size(); ++i) {
    const uint8_t* e = &elements[i * esize];
    if (callback) std::printf("%s%d", i ? " " : "", static_cast<int32_t>(ql::load32(e)));
    else std::printf("%s%u", i ? " " : "", esize == 1 ? e[0] : ql::load16(e));
    if (tagged) std::printf("@%u", ql::load16(e + valueBytes));
  }
  std::printf("\n");
  return 0;
}

QlCommand sort{"sort",
               "sort keys|callback [--size B] [--scratch N] VALUE... | sort strings TEXT...  in-place sorts",
               cmdSort};

}  // namespace
