// DBT memo files from arbitrary bytes under a good table: memo reads stop at
// the buffer or the file's end, and writes never go over block 0.
// fuzz-libs: ql30db3
#include <cstring>
#include <vector>

#include "dbase_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbfuzz::makeTable();
  CLOSEALLDBFILES();
  dbfuzz::put("FIXED.DBT", data, size);
  if (OPENDBFILE("C:\\FIXED.DBF") == 1) {
    do dbfuzz::readFields();
    while (NEXTDBRECORD() == 1);
    SETDBFIELDVALUE("NOTE", "a new text that is written somewhere");
    WRITEDBRECORD(0);
    WRITEDBRECORD(-1);
    dbfuzz::readFields();
  }
  CLOSEALLDBFILES();
  return 0;
}
