// fuzz-libs: ql30bas
// Rich text from outside (files, the clipboard, scripts): any bytes are read
// to their end with events only, imported into a field over a range the
// first byte chooses, and the field stays sound: its blocks load, its text
// keeps to its limit, its lines agree with it. What the field then holds is
// exported and imported again, which must give back the same text.
//
// Pictures: each picture the reader gives is turned into a bitmap on its
// own as well; the bitmaps an import adds to the book are taken out again
// after each input, so that the book does not grow from one to the next.
//
// Input: one byte (the range replaced: start and length in the field's
// seed text), then the RTF bytes.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include <vector>

#include "store/booklist.h"
#include "store/objfile.h"
#include "store/resmgr.h"
#include "text/layout.h"
#include "text/lines.h"
#include "text/rtf.h"
#include "text/scratchfield.h"

namespace {

constexpr char kSeed[] = "seed text\r\nof two lines";

std::string fieldText() {
  const char* t = ql::text::textBytes();
  return std::string(t ? t : "", ql::text::current().wTextLength);
}

// The numbers of the book's bitmaps.
std::vector<WORD> bitmaps(WORD book) {
  std::vector<WORD> out;
  CDBSTATUS st = 0;
  RESMGRENUM(&st, RES_BITMAP, book,
             [](const RESREF* ref, OBJARG data, DWORD) -> WORD {
               reinterpret_cast<std::vector<WORD>*>(data)->push_back(ref->wNumber);
               return 1;
             },
             reinterpret_cast<OBJARG>(&out), 0);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 || size > 64 * 1024) return 0;
  const std::string_view rtf(reinterpret_cast<const char*>(data + 1), size - 1);
  {
    ql::text::rtf::Reader r(rtf);
    size_t events = 0;
    for (int k = r.next(); k != ql::text::rtf::EV_END && k != ql::text::rtf::EV_STOP; k = r.next())
      if (++events > 4 * size + 16) __builtin_trap();  // every event reads input: no loop without it
      else if (k == ql::text::rtf::EV_PICTURE) ql::text::rtf::dibOfPicture(r.event().picture);
  }
  WORD off = 0;
  uint8_t* f = ql::text::scratch::newTextField(&off);
  if (!f) return 0;
  CDBSTATUS st = 0;
  const WORD book = CDBFINDBOOKBYFILE(OBJGETFILE(&st, f));
  const std::vector<WORD> had = bitmaps(book);
  FLDSETTEXTOF(&st, f, kSeed, sizeof kSeed - 1);
  if (FLDSELECT(&st, f, TRUE)) {
    const WORD start = data[0] & 0x0F, end = static_cast<WORD>(start + (data[0] >> 4));
    ql::text::importRtf(rtf, start, end);
    if (ql::text::current().wTextLength > ql::text::kMaxTextLength) __builtin_trap();
    if (!ql::text::layoutToEnd() && ql::text::current().bStatus != CDBSTATUS_FIELD_TOO_MANY_LINES) __builtin_trap();
    if (FLDLINESTART(static_cast<WORD>(FLDLINECOUNT() - 1)) > ql::text::current().wTextLength) __builtin_trap();
    const std::string before = fieldText();
    std::string again;
    if (!ql::text::exportRtf(&again)) __builtin_trap();
    if (!ql::text::importRtf(again, 0, ql::text::current().wTextLength)) __builtin_trap();
    if (fieldText() != before) __builtin_trap();  // our own document reads back the same
    FLDRELEASE();
    st = 0;
    if (!FLDSELECT(&st, f, TRUE)) __builtin_trap();  // the engine's own blocks never read as damaged
    FLDRELEASE();
  }
  ql::text::scratch::freeTextField(f, off);
  for (WORD n : bitmaps(book)) {
    if (std::find(had.begin(), had.end(), n) != had.end()) continue;
    const RESREF made{RES_BITMAP, n, book};
    RESMGRDELETE(&st, &made);
  }
  return 0;
}
