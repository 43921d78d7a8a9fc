// qltool book build and book describe: books made from JSON descriptions,
// and the description of a book.
//
//   qltool book build DESC.json OUT.qln       builds the book; OUT is replaced only on success
//   qltool book describe BOOK.qln [--files DIR]
//                                             prints the description; the book's bitmaps and
//                                             other resources are written into DIR (default:
//                                             the current folder) as the files it names
#include <cstdio>
#include <string>

#include "bookdesc_commands.h"
#include "tools/bookdesc/bookdesc.h"

int qlBookBuild(const QlArgs& args) {
  if (args.size() != 3) return qlUsage("book");
  std::string error;
  if (!ql::bookdesc::buildBookFile(args[1], args[2], &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  return 0;
}

int qlBookDescribe(const QlArgs& args) {
  std::string dir = ".";
  if (args.size() == 4 && args[2] == "--files") dir = args[3];
  else if (args.size() != 2) return qlUsage("book");
  std::string json, notes, error;
  if (!ql::bookdesc::describeBook(args[1], dir, &json, &notes, &error)) {
    std::fprintf(stderr, "%s\n", error.c_str());
    return 1;
  }
  std::fputs(json.c_str(), stdout);
  if (!notes.empty()) std::fputs(notes.c_str(), stderr);
  return 0;
}
