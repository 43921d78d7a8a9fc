// fuzz-libs: ql30bas
// The scripts of objects are outside input: an own script's near object, or
// a shared script's resources, hold any bytes. The search, the copy out, the
// handler list and the free answer a status or succeed; nothing reads past a
// block. The first input byte picks own (even) or shared (odd); the rest is
// the script's data as stored.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "book_file.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "store/script.h"
#include "store/objref.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

struct Setup {
  CDBHANDLE client = 0;
  DWORD page = 0;
  HOBJFILE file = 0;
};

Setup& setup() {
  static Setup s = [] {
    Setup r;
    qlfuzz::privateFolder();
    CDBSTATUS st = 0;
    CDBINIT(&st);
    r.client = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    if (!r.client || !CDBFILENEW(&st, r.client, 9600, 7200) || !CDBVIEWPAGE(&st, r.client, CDBNAV_FIRST, 0))
      return r;
    DWORD book = CDBCREATEBOOKREF(&st, r.client, nullptr);
    r.page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 0);
    r.file = ql::store::bookEntryOf(LOWORD(book))->hObjFile;
    return r;
  }();
  return s;
}

BOOL stopNever(LPCSTR, BYTE, OBJARG) { return FALSE; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Setup& s = setup();
  if (!s.page || size < 1 || size > 60000) return 0;
  BYTE* page = ql::store::layerOf(LOWORD(s.page))->lpObject;
  CDBSTATUS st = 0;
  const bool shared = data[0] & 1;
  const BYTE* body = data + 1;
  const WORD n = static_cast<WORD>(size - 1);
  WORD word = 0;
  WORD textRes = 0;
  if (shared) {
    WORD number = RESMGRMAKERESOURCE(&st, s.file, RES_SCRIPT, nullptr, n, body);
    if (!number) return 0;
    word = static_cast<WORD>(number + 1);
    RESMGRADDREF(&st, s.file, RES_SCRIPT, word);
    // A text resource that the block's first word may name.
    WORD t = RESMGRMAKERESOURCE(&st, s.file, RES_SCRIPTDATA, nullptr, n, body);
    if (t) textRes = static_cast<WORD>(t + 1);
  } else {
    auto* p = static_cast<BYTE*>(OBJNEWNEAR(&st, page, MAKELONG(static_cast<WORD>(n + 2), 0)));
    if (!p) return 0;
    std::memcpy(p, body, n);
    CDBSTATUS os = 0;
    word = LOWORD(OBJOPTOOH(&os, p));
  }
  const BYTE kind = shared ? SCRIPT_SHARED : SCRIPT_OWN;
  ql::store::setScriptSlot(page, word, kind);
  const char* names[] = {"mouseUp", "", "a"};
  for (const char* name : names) {
    for (WORD mode : {WORD{1}, WORD{2}}) {
      PLMSGREC r;
      r.wMode = mode;
      r.lpszName = name;
      r.wHash = 0x1234;  // the hash of the seeds
      r.wMessage = static_cast<WORD>(data[0] >> 3);
      r.dwTarget = s.page;
      CDBSCRIPTSEARCH(&st, 0, &r);
      if (r.dwObjectList) GlobalFree(static_cast<HGLOBAL>(r.dwObjectList));
    }
  }
  CDBSCRIPTCOPY c;
  if (CDBGETOBJECTSCRIPT(&st, s.file, page, word, kind, &c, FALSE)) ql::store::freeScriptCopy(&c);
  char buf[40];
  CDBENUMHANDLERS walk{page, s.file, word, kind, stopNever, 0};
  CDBENUMSCRIPTHANDLERS(buf, sizeof buf, &walk);
  CDBFREEOBJECTSCRIPT(page, word, kind);
  ql::store::setScriptSlot(page, 0, 0);
  if (textRes) {
    // Whatever the free left of the text resource goes too.
    RESREF ref = RESMGRMAKEREF(s.file, RES_SCRIPTDATA, textRes);
    CDBSTATUS ds = 0;
    RESMGRDELETE(&ds, &ref);
  }
  return 0;
}
