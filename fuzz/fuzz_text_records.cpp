// Text files of records as arbitrary bytes, read in the delimited form
// (with the delimiter taken from the first byte) and in the fixed form
// (with widths from the next bytes), then written and read again: reading
// never fails on any input, and what is written reads back as the same
// records.
// fuzz-libs: qlreader
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader/textrecords.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  ql::reader::TextFormat delimited;
  delimited.delimiter = std::string(1, static_cast<char>(data[0]));
  if (delimited.delimiter == "\"" || delimited.delimiter == "\r" || delimited.delimiter == "\n" ||
      delimited.delimiter == std::string(1, '\0') || delimited.delimiter == "\x1A")
    delimited.delimiter = ",";
  ql::reader::TextFormat fixed;
  fixed.delimited = false;
  for (size_t i = 1; i < 4; ++i) fixed.lengths.push_back(1 + data[i] % 40);
  const std::string_view text(reinterpret_cast<const char*>(data + 4), size - 4);
  for (const ql::reader::TextFormat& f : {delimited, fixed}) {
    const auto records = ql::reader::readTextRecords(text, f);
    if (!f.delimited) continue;  // fixed fields lose what passes their widths
    // Field texts hold no NUL or end-of-file mark and line ends as CR LF.
    const auto again = ql::reader::readTextRecords(ql::reader::writeTextRecords(records, f), f);
    bool plain = true;
    for (const auto& r : records)
      for (const auto& field : r)
        for (size_t i = 0; i < field.size(); ++i)
          if ((field[i] == '\r' && (i + 1 >= field.size() || field[i + 1] != '\n')) ||
              (field[i] == '\n' && (i == 0 || field[i - 1] != '\r')))
            plain = false;
    if (plain && again != records) std::abort();
  }
  return 0;
}
