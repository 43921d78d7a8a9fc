// DBF tables from arbitrary bytes: opening refuses or repairs the file, and
// every navigation, field read, write and pack answers with a code, never a
// crash or an out-of-bounds access.
// fuzz-libs: ql30db3
#include "dbase_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbfuzz::put("T.DBF", data, size);
  uint8_t memo[512] = {1};
  dbfuzz::put("T.DBT", memo, sizeof memo);
  SETDBNAVIGATETODELETED(size % 2);
  if (OPENDBFILE("C:\\T.DBF") == 1) {
    // A header may claim millions of records (the file is then extended to
    // match); packing those only costs time, so it is left to small tables.
    const bool small = GETDBRECORDCOUNT() < 5000;
    for (int i = 0; i < 8 && NEXTDBRECORD() == 1; ++i) dbfuzz::readFields();
    LASTDBRECORD();
    dbfuzz::readFields();
    dbfuzz::setFields(size % 3 ? "1" : "");
    WRITEDBRECORD(0);
    WRITEDBRECORD(-1);
    SETDBRECORDDELETED(1);
    if (small) PACKDBFILE();
  }
  CLOSEALLDBFILES();
  return 0;
}
