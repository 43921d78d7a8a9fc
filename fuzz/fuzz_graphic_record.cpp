// fuzz-libs: ql30bas
// Graphic object records come from book files: every property read, the
// pattern setters and the teardown of a damaged record must answer with a
// status, never crash or reach outside what the record owns.
//
// The script and user-property identifiers take records of the caller; a
// user property is asked by name with a well-formed request.
//
// Input: a type byte, a second object's size byte, then the record's bytes
// (its near links may point anywhere in the segment, at the second object
// too).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "book_file.h"
#include "graphic_fuzz.h"
#include "render/classes.h"
#include "render/patterns.h"
#include "store/dispatch.h"
#include "store/named.h"
#include "store/objfile.h"
#include "store/propids.h"

namespace {
void setUp() {
  static bool done = [] {
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    WORD none = 0;
    OBJINIT(&st, 0, &none);
    return true;
  }();
  (void)done;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  setUp();
  if (size < 2 || size > 600) return 0;
  const WORD type = static_cast<WORD>(data[0] % (GRAPHIC_MAXTYPE + 1));
  const WORD extra = data[1];
  data += 2;
  size -= 2;
  qlfuzz::PageSegment book;
  CDBSTATUS& st = book.st;
  uint8_t* seg = book.seg;
  if (seg) {
    void* other = OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(extra + 2), 0));
    auto* rec = static_cast<uint8_t*>(OBJNEWNEAR(&st, seg, MAKELONG(static_cast<WORD>(size + 2), type)));
    if (rec && other) {
      std::memcpy(rec, data, size);
      BYTE buf[64];
      for (WORD id = 0x4000; id <= 0x4220; ++id) {
        // The script and user properties take a caller's record, not a buffer: asked below.
        if (id == GOPROP_SCRIPT || id == GOPROP_USERPROPERTIES || id == GOPROP_USERPROPVALUE ||
            id == GOPROP_USERPROPSIZE || id == GOPROP_USERPROPVALUE2)
          continue;
        CDBSTATUS ps = 0;
        OBJEXPORTMSGNEAR(&ps, rec, id, reinterpret_cast<OBJARG>(buf), sizeof buf, OBJMODE_GET);
      }
      // A user property by name, through whatever table link the record holds.
      char value[16] = {};
      NAMEDVALUEREQ req{};
      req.lpName = "x";
      req.lpData = value;
      req.cbData = sizeof value;
      CDBSTATUS ns = 0;
      OBJEXPORTMSGNEAR(&ns, rec, GOPROP_USERPROPVALUE, reinterpret_cast<OBJARG>(&req), 0, OBJMODE_GET);
      OBJEXPORTMSGNEAR(&ns, rec, GOPROP_USERPROPSIZE, reinterpret_cast<OBJARG>("x"), 0, OBJMODE_GET);
      ql::store::setSendMode(OBJMODE_MESSAGE);
      CDBSTATUS ps = 0;
      const BYTE style = size ? data[0] : 4, pattern = size > 1 ? data[1] : 255;
      OBJSETPATTERNS(&ps, rec, type, style, pattern);
      OBJSETPATTERNCOLOR(&ps, rec, type, 0x12, 0x3456, size & 1);
      CDBSTATUS ls = 0;
      const WORD off = LOWORD(OBJOPTOOH(&ls, rec));
      OBJFREENEAR(&ps, seg, off);  // the class's teardown follows the record's links
    }
  }
  return 0;
}
