// Key expressions from arbitrary text: compiling and evaluating them against a
// table either builds an index or fails with a code.
// fuzz-libs: ql30db3
#include <string>

#include "dbase_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static bool made = false;
  if (!made) {
    dbfuzz::makeTable();
    made = true;
  }
  OPENDBFILE("C:\\FIXED.DBF");
  std::string expression(reinterpret_cast<const char*>(data), size);
  if (expression.find('\0') != std::string::npos) return 0;
  if (CREATEDBINDEXFILE("C:\\E.NDX", expression.c_str(), 0, 0) == 1) {
    dbfuzz::drop(GETDBKEYVALUE());
    NEXTDBKEY();
    CHECKDBINDEX("C:\\E.NDX");
    CLOSEDBINDEXFILE("C:\\E.NDX");
  }
  return 0;
}
