// fuzz-libs: qlbookdesc
// Books are outside input to the describer too: any bytes opened as a book
// are described (or refused with a message); every record, list, group,
// script and resource that the description reads is checked first.
#include <cstdint>
#include <filesystem>
#include <string>

#include "book_file.h"
#include "store/client.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string files = [] {
    const std::string d = qlfuzz::privateFolder() + "/files";
    std::filesystem::create_directories(d);
    // One client for the whole run keeps the resource filter libraries loaded.
    CDBSTATUS st = 0;
    CDBINIT(&st);
    CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    return d;
  }();
  if (!qlfuzz::writeBook(data, size)) return 0;
  std::string json, notes, error;
  if (!ql::bookdesc::describeBook(qlfuzz::bookPath(), files, &json, &notes, &error) && error.empty())
    __builtin_trap();
  return 0;
}
