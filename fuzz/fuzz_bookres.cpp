// fuzz-libs: ql30bas
// The resource lists of a book file are outside input: walking the lists of
// a damaged book, reading names, counts and data must answer with a status.
#include <stdlib.h>

#include <cstdint>
#include <string>

#include "book_file.h"
#include "platform/kernel.h"
#include "store/objfile.h"
#include "store/resmgr.h"

namespace {
}  // namespace

// Opens the input as a book through the object file layer, without a client, then goes through
// each resource kind by position and passes the number found there to the other list messages.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!qlfuzz::writeBook(data, size)) return 0;
  const std::string path = qlfuzz::bookPath();
  CDBSTATUS st = 0;
  WORD none = 0;
  OBJINIT(&st, 0, &none);
  HOBJFILE h = OBJFILEOPEN(&st, OBJKIND_BOOK, path.c_str());
  if (!h) return 0;
  for (WORD kind = 0; kind < RES_KINDS; ++kind) {
    OBJID list = RESMGRGETKINDROOT(&st, h, kind);
    if (!list) continue;
    // The fixed limit of 64 ends the walk whatever length a damaged list claims.
    for (WORD i = 0; i < 64; ++i) {
      WORD number = static_cast<WORD>(OBJMSGID(&st, h, list, GOMSG_RESFIND, RESFIND_POSITION, i));
      // The number is meaningful only when the find left st at zero.
      if (st) break;
      char name[RES_NAME_MAX];
      OBJMSGID(&st, h, list, GOMSG_RESGETNAME, number, reinterpret_cast<OBJARG>(name));
      OBJMSGID(&st, h, list, GOMSG_RESCHANGES, number, 0);
      OBJID d = OBJMSGID(&st, h, list, GOMSG_RESDATAOF, number, 0);
      if (!d) continue;
      OBJMSGID(&st, h, d, GOMSG_RESUSECOUNT, 0, 0);
      if (auto copy = static_cast<HGLOBAL>(OBJMSGID(&st, h, d, GOMSG_RESCOPYDATA, 0, 0))) GlobalFree(copy);
      DWORD n = 0;
      // The lock call takes the list's number plus one, so number 0 is locked as 1.
      if (void* p = RESMGRLOCKRESOURCE(&st, h, kind, static_cast<WORD>(number + 1), &n)) {
        volatile uint8_t sum = 0;
        // Touching all n bytes shows whether the reported size fits the block; the volatile sum
        // keeps the reads from being optimised away.
        for (DWORD k = 0; k < n; ++k) sum = static_cast<uint8_t>(sum + static_cast<uint8_t*>(p)[k]);
        RESMGRUNLOCKRESOURCE(&st, p);
      }
    }
    OBJMSGID(&st, h, list, GOMSG_RESFIND, RESFIND_NAME, reinterpret_cast<OBJARG>("name"));
  }
  OBJFILECLOSE(&st, h, TRUE);
  return 0;
}
