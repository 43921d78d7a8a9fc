// fuzz-libs: ql30bas
// Book files are outside input: opening, walking and reading a damaged book
// must answer with a status, never crash.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "book_file.h"
#include "store/bookcheck.h"
#include "store/objfile.h"

namespace {
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qlfuzz::writeBook(data, size)) return 0;
  const std::string path = qlfuzz::bookPath();
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  DWORD kind = OBJFILETYPE(&st, path.c_str());
  HOBJFILE h = OBJFILEOPEN(&st, kind ? kind : OBJKIND_BOOK, path.c_str());
  if (!h) return 0;
  std::vector<std::string> problems;
  ql::store::checkBook(&st, h, problems);
  std::vector<ql::store::SegmentInfo> segs;
  ql::store::listSegments(&st, h, segs);
  std::vector<WORD> items;
  if (ql::store::listHugeItems(&st, h, items)) {
    for (WORD item : items) {
      DWORD n = HUGEGETDATA(&st, h, nullptr, item, 0);
      if (n > (1u << 22)) continue;
      std::vector<uint8_t> buf(n);
      HUGEGETDATA(&st, h, buf.data(), item, n);
    }
  }
  OBJFILECLOSE(&st, h, TRUE);
  return 0;
}
