// qltool field: the texts of a book's fields and search and replace across
// them. `field runs BOOK` prints every field in search order (page number,
// layer kind, offset) with its text and its runs (start, face, size in
// twentieths of a point, style bits, colour); `field find BOOK PATTERN`
// prints each match (page, field offset, start, end); `field replace BOOK
// PATTERN REPLACEMENT OUT` replaces every match and saves the book as OUT;
// `field picture BOOK POSITION BITMAP OUT` puts bitmap resource BITMAP into
// the first field's text at POSITION and saves the book as OUT (a picture
// run prints as "picture NUMBER").
// Options: --case (match case), --word (whole words), --page N (that page
// only, 1-based). Texts print with C escapes for line ends and tabs.
#include <cstdio>
#include <string>

#include "command.h"
#include "store/bookfont.h"
#include "store/client.h"
#include "store/pagelist.h"
#include "store/resmgr.h"
#include "text/field.h"
#include "text/search.h"
#include "text/searchdrv.h"
#include "text/textpic.h"
#include "tools/bookdesc/bookclient.h"

namespace {

using namespace ql::text;

std::string escaped(const char* t, WORD n) {
  std::string out;
  for (WORD i = 0; i < n; ++i) {
    const char c = t[i];
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '\t') out += "\\t";
    else if (c == '\\') out += "\\\\";
    else out += c;
  }
  return out;
}

struct Options {
  WORD search = 0;
  SearchScope scope;
  WORD page = 0;
  std::vector<std::string> rest;
};

bool parse(const QlArgs& args, Options* o) {
  for (size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--case") o->search |= FLDSEARCH_MATCHCASE;
    else if (args[i] == "--word") o->search |= FLDSEARCH_WHOLEWORD;
    else if (args[i] == "--page" && i + 1 < args.size()) {
      const long n = std::strtol(args[++i].c_str(), nullptr, 10);
      if (n < 1 || n > 0xFFFF) return false;
      o->page = static_cast<WORD>(n - 1);
      o->scope.thisPageOnly = true;
    } else {
      o->rest.push_back(args[i]);
    }
  }
  return true;
}

// Page numbers (1-based) of page ids.
int pageNumber(BYTE* book, OBJID id) {
  const WORD pages = ql::load16(book + BOOK_PAGECOUNT);
  for (WORD i = 0; i < pages; ++i) {
    BYTE e[CHUNK_ENTRY];
    CDBSTATUS st = 0;
    if (ql::store::layerEntry(&st, book, true, i, e) && ql::load32(e + 8) == id) return i + 1;
  }
  return 0;
}

std::string placeName(BYTE* book, const FieldPlace& f) {
  const bool onBackground = f.layer != f.page;
  return std::to_string(pageNumber(book, f.page)) + (onBackground ? " background " : " page ") + std::to_string(f.offset);
}

int runs(ql::bookdesc::BookClient& book, const Options& o) {
  for (const FieldPlace& f : fieldsInScope(book.file(), book.book(), o.page, o.scope)) {
    withField(book.file(), f, [&] {
      const FLDCURRENT& c = current();
      std::printf("field %s text \"%s\"\n", placeName(book.book(), f).c_str(),
                  escaped(textBytes() ? textBytes() : "", c.wTextLength).c_str());
      for (WORD i = 0, n = FLDRUNCOUNT(); i < n; ++i) {
        BYTE d[37];
        styleDesc(FLDRUNSTYLE(i), d);
        const DWORD picture = pictureRefOfRun(i);
        const std::string shows = picture ? " picture " + std::to_string(LOWORD(picture) - 1) : std::string();
        std::printf("  run %u \"%s\" %u %u %06X%s%s\n", FLDRUNSTART(i), reinterpret_cast<char*>(d), ql::load16(d + 32),
                    d[36], static_cast<unsigned>(FLDRUNCOLOR(i)), FLDRUNHOTWORD(i) ? " hotword" : "", shows.c_str());
      }
    });
  }
  return 0;
}

// Puts bitmap resource NUMBER into the first field in scope at POSITION and
// saves the book as OUT.
int picture(ql::bookdesc::BookClient& book, const Options& o) {
  char* end = nullptr;
  const long at = std::strtol(o.rest[1].c_str(), &end, 10);
  const long number = std::strtol(o.rest[2].c_str(), nullptr, 10);
  if (*end || at < 0 || number < 0 || number >= 0xFFFF) return qlUsage("field");
  const std::vector<FieldPlace> fields = fieldsInScope(book.file(), book.book(), o.page, o.scope);
  if (fields.empty()) {
    std::fprintf(stderr, "no field\n");
    return 1;
  }
  CDBSTATUS st = 0;
  withField(book.file(), fields.front(), [&] {
    TEXTPICINSERT(&st, pictureRef(RES_BITMAP, static_cast<WORD>(number + 1)), at);
  });
  if (st) {
    std::fprintf(stderr, "picture: status %d\n", st);
    return 1;
  }
  if (!CDBFILESAVEAS(&st, 1, book.handle(), o.rest[3].c_str(), TRUE, 0, FALSE, FALSE)) {
    std::fprintf(stderr, "%s: cannot be saved (status %d)\n", o.rest[3].c_str(), st);
    return 1;
  }
  return 0;
}

int cmdField(const QlArgs& args) {
  Options o;
  if (args.empty() || !parse(QlArgs(args.begin() + 1, args.end()), &o) || o.rest.empty()) return qlUsage("field");
  const std::string& what = args[0];
  ql::bookdesc::BookClient book;
  CDBSTATUS st = 0;
  if (!book.open(&st, o.rest[0])) {
    std::fprintf(stderr, "%s: cannot be opened (status %d)\n", o.rest[0].c_str(), st);
    return 1;
  }
  if (what == "runs" && o.rest.size() == 1) return runs(book, o);
  if (what == "picture" && o.rest.size() == 4) return picture(book, o);
  if (what == "find" && o.rest.size() == 2) {
    for (const FoundMatch& m : findAll(book.file(), book.book(), o.rest[1], o.search, o.scope, o.page))
      std::printf("match %s %u %u\n", placeName(book.book(), m.place).c_str(), m.start, m.end);
    return 0;
  }
  if (what == "replace" && o.rest.size() == 4) {
    size_t fields = 0;
    const size_t n = replaceAll(book.file(), book.book(), o.rest[1], o.rest[2], o.search, o.scope, &fields, &st);
    std::printf("replaced %zu in %zu fields\n", n, fields);
    if (st) std::fprintf(stderr, "some fields were left as they were (status %d)\n", st);
    CDBSTATUS s = 0;
    if (!CDBFILESAVEAS(&s, 1, book.handle(), o.rest[3].c_str(), TRUE, 0, FALSE, FALSE)) {
      std::fprintf(stderr, "%s: cannot be saved (status %d)\n", o.rest[3].c_str(), s);
      return 1;
    }
    return st ? 1 : 0;
  }
  return qlUsage("field");
}

QlCommand g_field{"field",
                  "field runs BOOK | field find BOOK PATTERN | field replace BOOK PATTERN REPLACEMENT OUT"
                  " | field picture BOOK POSITION BITMAP OUT"
                  " [--case] [--word] [--page N]   fields' texts and runs, search and replace across a book,"
                  " a bitmap resource into a field's text",
                  cmdField};

}  // namespace
