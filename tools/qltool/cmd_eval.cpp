// qltool eval and exec: Quilltalk text run on the spot in a fresh book, as
// the reader runs commands typed into its command window.
//
//   qltool eval (-e EXPR | FILE)       prints the expression's value: result 0xVALUE "TEXT"
//   qltool exec (-e COMMANDS | FILE)   runs the commands; prints only the errors
//
// The text runs with the book's first page as self. Errors print as
// "error CLASS/CODE: MESSAGE" and make the exit status 1. A file is read as
// UTF-8 when it is valid UTF-8, else as Windows-1252.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "script/evaluate.h"
#include "script/executor.h"
#include "script_session.h"
#include "session/book.h"
#include "store/booklist.h"
#include "store/client.h"
#include "store/layer.h"
#include "store/pagelist.h"
#include "store/objref.h"

namespace {

// The text of -e TEXT or of a file, as Windows-1252.
bool sourceText(const QlArgs& a, std::string* out) {
  if (a.size() == 2 && a[0] == "-e") {
    *out = ql::platform::cp1252::fromUtf8(a[1]);
    return true;
  }
  if (a.size() != 1) return false;
  std::ifstream in(a[0], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qltool: cannot read %s\n", a[0].c_str());
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  std::string bytes = s.str();
  *out = ql::platform::cp1252::fromFileText(bytes);
  return true;
}

int run(const QlArgs& a, bool expression, const char* usage) {
  std::string text;
  if (!sourceText(a, &text)) return qlUsage(usage);
  CDBSTATUS st = 0;
  ql::session::BookClient books;
  if (!books.create(&st, 0, 0)) {
    std::fprintf(stderr, "qltool: no fresh book (status %u)\n", st);
    return 1;
  }
  DWORD book = books.bookRef(&st);
  DWORD page = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, 0);  // positions count from 0
  if (page != CDBREF_NULL) CDBLOADLAYER(&st, LOWORD(page), 1);
  int rc = 0;
  {
    ScriptSession session;
    ql::script::setRuntimeVariable(5, book);
    if (page != CDBREF_NULL) {
      ql::script::setRuntimeVariable(4, CDBREFVALUE(page));
      ql::script::setRuntimeVariable(7, page);
    }
    VALUE v = ql::script::runText(session.context(), text, expression);
    PLCONTEXT* ctx = session.context();
    if (ctx->err.wClass && ctx->err.wClass != 1) {
      // A text that does not compile: its error was left pending.
      ql::script::reportSendError();
    }
    if (expression) session.printResult(v);
    rc = session.errors() ? 1 : 0;
    if (page != CDBREF_NULL) CDBDEREFVALUE(ql::script::runtimeVariable(4));
    for (unsigned n : {4u, 5u, 7u}) ql::script::setRuntimeVariable(n, VALUE_EMPTY);
  }
  if (page != CDBREF_NULL) CDBDEREFVALUE(page);
  CDBDEREFVALUE(book);
  return rc;
}

int cmdEval(const QlArgs& a) { return run(a, true, "eval"); }
int cmdExec(const QlArgs& a) { return run(a, false, "exec"); }

const QlCommand eval{"eval",
                     "eval (-e EXPR | FILE)  the value of a Quilltalk expression, run in a fresh book", cmdEval};
const QlCommand exec{"exec",
                     "exec (-e COMMANDS | FILE)  run Quilltalk commands in a fresh book (files: UTF-8, else "
                     "Windows-1252)",
                     cmdExec};

}  // namespace
