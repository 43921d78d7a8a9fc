// qltool value object: texts that name books, pages, backgrounds and graphic
// objects, read against a book and turned back into text.
//
//   qltool value object PATH [--page N] TEXT...
//
// PATH is opened by a client of the store, which views page N (1 first) as
// the context's current page. Each TEXT is read as a book text, else a page
// or background text, else a graphic text; the object value made from it
// prints as its kind, its full text and its short name. A text that is none
// of them prints the error of the last kind tried.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp1252.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "value_commands.h"
#include "store/objref.h"
#include "store/objtext.h"

namespace {

DWORD noNotify(WORD, WORD, WORD, CDBNOTIFYPARAM*) { return 0; }

int storeFailure(const char* what, CDBSTATUS st) {
  std::printf("%s: status %u\n", what, st);
  return 1;
}

std::string text(QlValueSession& s, VALUE v) { return qlValueText(s, v); }

int cmdObject(QlValueSession& s, const QlArgs& args) {
  if (args.size() < 2) return qlValueUsage("object");
  size_t first = 1;
  unsigned long page = 1;
  if (args[1] == "--page") {
    char* end = nullptr;
    if (args.size() < 4) return qlValueUsage("object");
    page = std::strtoul(args[2].c_str(), &end, 10);
    if (!*args[2].c_str() || *end || page < 1 || page > 65535) return qlValueUsage("object");
    first = 3;
  }
  CDBSTATUS st = 0;
  CDBINIT(&st);
  if (st) return storeFailure("start", st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, noNotify, 1, 0);
  if (!c) return storeFailure("client", st);
  if (!CDBFILEOPEN(&st, c, args[0].c_str())) return storeFailure(args[0].c_str(), st);
  if (!CDBVIEWPAGE(&st, c, FINDPAGE_POSITION, static_cast<OBJARG>(page - 1))) return storeFailure("view", st);
  DWORD book = CDBCREATEBOOKREF(&st, c, nullptr);
  s.ctx.vCurPage = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, static_cast<OBJARG>(page - 1));
  s.ctx.vCurBkgnd = CDBCREATEBKGNDREF(&st, s.ctx.vCurPage);
  int rc = 0;
  for (size_t i = first; i < args.size(); ++i) {
    std::string t = ql::platform::cp1252::fromUtf8(args[i]);
    VALUE str = VALUE_EMPTY, v = 0;
    if (!t.empty() && !VALUENEWSTRING(&s.ctx, &str, t.c_str(), static_cast<UINT>(t.size()))) return qlValueError(s);
    bool ok = false;
    for (WORD kind : {VK_BOOKOBJ, VK_LAYEROBJ, VK_GRAPHICOBJ}) {
      CDBRESETPLERR(&s.ctx);
      if (VALUEFROMSTRING(&s.ctx, kind, &v, str)) {
        ok = true;
        break;
      }
    }
    std::printf("%s -> ", args[i].c_str());
    if (!ok) {
      qlValueError(s);
      rc = 1;
      continue;
    }
    VALUE name = 0;
    std::string full = text(s, v);
    std::string shortName = OBJECTNAME(&s.ctx, &name, v) ? text(s, name) : "<none>";
    std::printf("%s: %s (name: %s)\n", qlKindName(VALUEKIND(v)).c_str(), full.c_str(), shortName.c_str());
  }
  CDBDEREFVALUE(s.ctx.vCurPage);
  CDBDEREFVALUE(s.ctx.vCurBkgnd);
  s.ctx.vCurPage = s.ctx.vCurBkgnd = VALUE_NULLREF;
  CDBDEREFVALUE(book);
  return rc;
}

const QlValueCommand object{"object", "value object PATH [--page N] TEXT...  texts of books, pages and objects",
                            cmdObject};

}  // namespace
