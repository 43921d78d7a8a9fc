// NDX indexes from arbitrary bytes under a good table: opening refuses a bad
// header, and walking, searching, checking and updating a damaged tree fail
// with a code (no endless walk over looping pages, no stray access).
// fuzz-libs: ql30db3
#include "dbase_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbfuzz::makeTable();
  dbfuzz::put("T.NDX", data, size);
  OPENDBINDEXFILE("C:\\T.NDX");
  if (GETDBKEYTYPE() > 0) {
    for (int i = 0; i < 20 && NEXTDBKEY() == 1; ++i) dbfuzz::drop(GETDBKEYVALUE());
    LASTDBKEY();
    PREVIOUSDBKEY();
    FINDDBKEY("b");
    FINDDBKEY("1");
    CHECKDBINDEX("C:\\T.NDX");
    SETDBFIELDVALUE("NAME", "echo");
    SETDBFIELDVALUE("NUM", "7");
    WRITEDBRECORD(0);
    WRITEDBRECORD(-1);
  }
  CLOSEALLDBFILES();
  return 0;
}
