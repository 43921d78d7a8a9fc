// qltool rtf: rich text in and out of a book's fields. `rtf export BOOK FIELD
// FILE` writes the field's text as an RTF document to FILE ("-": standard
// output); `rtf import BOOK FIELD FILE` replaces the field's text by the RTF
// document in FILE ("-": standard input) and saves the book. FIELD is the
// field's name (without regard to case) or its number in search order
// (1-based: the fields of the first page's background, then its own, then
// the next page's). A failure prints the status and exits 1.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "render/gobject.h"
#include "store/booklist.h"
#include "text/rtf.h"
#include "text/searchdrv.h"
#include "tools/bookdesc/bookclient.h"

namespace {

using namespace ql::text;

bool readAll(const std::string& file, std::string* out) {
  if (file == "-") {
    out->assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    return true;
  }
  std::ifstream in(file, std::ios::binary);
  if (!in) return false;
  std::ostringstream s;
  s << in.rdbuf();
  *out = s.str();
  return true;
}

bool writeAll(const std::string& file, const std::string& bytes) {
  if (file == "-") return std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

// The field a name or number gives, in search order.
bool findField(ql::bookdesc::BookClient& book, const std::string& which, FieldPlace* out) {
  const std::vector<FieldPlace> all = fieldsInScope(book.file(), book.book(), 0, SearchScope{});
  char* end = nullptr;
  const long n = std::strtol(which.c_str(), &end, 10);
  if (!which.empty() && *end == 0) {
    if (n < 1 || static_cast<size_t>(n) > all.size()) return false;
    *out = all[static_cast<size_t>(n - 1)];
    return true;
  }
  const std::string wanted = ql::platform::cp1252::fromUtf8(which);
  for (const FieldPlace& f : all) {
    bool match = false;
    withField(book.file(), f, [&] {
      const auto name = ql::render::GraphicObjectView::of(current().lpField).name();
      match = name && ql::platform::cp1252::equalNoCase(*name, wanted);
    });
    if (match) {
      *out = f;
      return true;
    }
  }
  return false;
}

int cmdRtf(const QlArgs& args) {
  if (args.size() != 4 || (args[0] != "import" && args[0] != "export")) return qlUsage("rtf");
  const bool import = args[0] == "import";
  const std::string &bookPath = args[1], &which = args[2], &file = args[3];
  std::string rtf;
  if (import && !readAll(file, &rtf)) {
    std::fprintf(stderr, "%s: cannot be read\n", file.c_str());
    return 1;
  }
  ql::bookdesc::BookClient book;
  CDBSTATUS st = 0;
  if (!book.open(&st, bookPath)) {
    std::fprintf(stderr, "%s: cannot be opened (status %d)\n", bookPath.c_str(), st);
    return 1;
  }
  FieldPlace place;
  if (!findField(book, which, &place)) {
    std::fprintf(stderr, "%s: no field %s\n", bookPath.c_str(), which.c_str());
    return 1;
  }
  BYTE why = 0;
  WORD inserted = 0;
  const bool reached = withField(book.file(), place, [&] {
    const bool ok = import ? importRtf(rtf, 0, current().wTextLength, &inserted) : exportRtf(&rtf);
    why = ok ? 0 : (current().bStatus ? current().bStatus : CDBSTATUS_NO_MEMORY);
    if (ok && import) OBJTOUCH(current().lpField);
  });
  if (!reached || why) {
    std::fprintf(stderr, "%s: the field's rich text cannot be %s (status %d)\n", which.c_str(),
                 import ? "imported" : "exported", why);
    return 1;
  }
  if (!import) {
    if (!writeAll(file, rtf)) {
      std::fprintf(stderr, "%s: cannot be written\n", file.c_str());
      return 1;
    }
    return 0;
  }
  if (!CDBFILESAVE(&st, 1, book.handle())) {
    std::fprintf(stderr, "%s: cannot be saved (status %d)\n", bookPath.c_str(), st);
    return 1;
  }
  std::printf("imported %u characters\n", inserted);
  return 0;
}

QlCommand g_rtf{"rtf",
                "rtf import BOOK FIELD FILE | rtf export BOOK FIELD FILE   a field's text from or to an RTF document"
                " (FIELD: its name or number; FILE - for standard input or output)",
                cmdRtf};

}  // namespace
