// qltool send: sends a message (or a get, set or function call) to an object
// of a book and prints the handler's result and the errors reported.
//
//   qltool send BOOK TARGET NAME [--get|--set|--function] [ARG...]
//
// TARGET is book, page:N or bkgnd:N. An argument that is a whole number goes
// as a number, any other as a text. The operator built-ins are installed.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "command.h"
#include "script_session.h"
#include "session/book.h"
#include "platform/cp1252.h"
#include "script/send.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "values/value.h"

namespace {

int cmdSend(const QlArgs& a) {
  if (a.size() < 3) return qlUsage("send");
  WORD kind = PLSEND_MESSAGE;
  std::vector<std::string> args;
  for (size_t i = 3; i < a.size(); ++i) {
    if (a[i] == "--get") kind = PLSEND_GET;
    else if (a[i] == "--set") kind = PLSEND_SET;
    else if (a[i] == "--function") kind = PLSEND_FUNCTION;
    else args.push_back(ql::platform::cp1252::fromUtf8(a[i]));
  }
  CDBSTATUS st = 0;
  ql::session::BookClient books;
  if (!books.open(&st, a[0])) {
    std::fprintf(stderr, "%s: status %u\n", a[0].c_str(), st);
    return 1;
  }
  DWORD book = books.bookRef(&st);
  DWORD target = CDBREF_NULL;
  const std::string& t = a[1];
  if (t == "book") {
    target = CDBREFVALUE(book);
  } else {
    size_t colon = t.find(':');
    std::string k = t.substr(0, colon);
    char* end = nullptr;
    unsigned long n = colon == std::string::npos ? 0 : std::strtoul(t.c_str() + colon + 1, &end, 0);
    if ((k == "page" || k == "bkgnd") && end && !*end) {
      DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, static_cast<OBJARG>(n));
      if (page != CDBREF_NULL) {
        target = k == "page" ? page : CDBCREATEBKGNDREF(&st, page);
        if (target != page) CDBDEREFVALUE(page);
        if (target != CDBREF_NULL) CDBLOADLAYER(&st, LOWORD(target), 1);
      }
    }
  }
  int rc = 0;
  if (target == CDBREF_NULL) {
    std::fprintf(stderr, "qltool: no target %s\n", t.c_str());
    rc = 1;
  } else {
    ScriptSession session;
    PLCONTEXT& ctx = *session.context();
    std::vector<VALUE> values;
    for (const std::string& s : args) {
      VALUE v = VALUE_EMPTY;
      char* end = nullptr;
      long n = std::strtol(s.c_str(), &end, 10);
      if (!s.empty() && end && !*end) VALUENEWFROMLONG(&ctx, &v, n);
      else VALUENEWSTRING(&ctx, &v, s.data(), static_cast<DWORD>(s.size()));
      values.push_back(v);
    }
    PLEXECRECORD rec{};
    VALUE v = PLSENDBYNAMEARGS(&rec, ql::platform::cp1252::fromUtf8(a[2]).c_str(), kind, static_cast<WORD>(values.size()),
                               values.data(), target);
    session.printResult(v);
    rc = session.errors() ? 1 : 0;
    CDBDEREFVALUE(target);
  }
  CDBDEREFVALUE(book);
  return rc;
}

const QlCommand send{"send",
                     "send BOOK TARGET NAME [--get|--set|--function] [ARG...]  send a message to an object of a "
                     "book and print the handler's result; TARGET is book, page:N or bkgnd:N",
                     cmdSend};

}  // namespace
