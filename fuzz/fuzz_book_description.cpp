// fuzz-libs: qlbookdesc
// Book descriptions are outside input: any text is built into a book (or
// refused with a message that names its path), and a book that was built is
// described again. Nothing crashes; a refusal leaves no book behind.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <string>

#include "book_file.h"
#include "store/client.h"
#include "tools/bookdesc/bookdesc.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

// A 2 by 2 bitmap that descriptions can name as "a.bmp".
void writeBitmap(const std::string& dir) {
  static const uint8_t bmp[] = {'B', 'M', 70, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0, 0, 0, 2, 0, 0, 0, 2, 0,
                                0,   0,   1,  0, 24, 0, 0, 0, 0, 0, 16, 0, 0, 0, 0,  0, 0, 0, 0, 0, 0, 0, 0, 0,
                                0,   0,   0,  0, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0, 0, 0, 255, 0, 0, 0, 0, 0};
  FILE* f = std::fopen((dir + "/a.bmp").c_str(), "wb");
  if (!f) return;
  std::fwrite(bmp, 1, sizeof bmp, f);
  std::fclose(f);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string dir = [] {
    const std::string d = qlfuzz::privateFolder();
    // One client for the whole run keeps the resource filter libraries
    // loaded: the builder's own clients come and go with each input.
    CDBSTATUS st = 0;
    CDBINIT(&st);
    CDBCREATEINSTANCE(&st, noNotify, 1, 0);
    writeBitmap(d);
    std::filesystem::create_directories(d + "/out");
    return d;
  }();
  const std::string out = dir + "/built.qln";
  std::error_code ec;
  std::filesystem::remove(out, ec);
  std::string error;
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (!ql::bookdesc::buildBook(text, dir, out, &error)) {
    if (error.empty() || std::filesystem::exists(out)) __builtin_trap();
    return 0;
  }
  std::string json, notes;
  if (!ql::bookdesc::describeBook(out, dir + "/out", &json, &notes, &error)) __builtin_trap();
  return 0;
}
