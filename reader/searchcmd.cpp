// The search commands of scripts: `search [page] [records | excluding
// background] for E [by case] [as word] [locateonly]` (built-in 49) and
// `search again` (257), each (options, fields, text) as the compiler passes
// them (ql30cmp/builtins.h). They search the book's fields with the Find
// dialog's one state, from the page shown: the match's page is shown and
// its text selected in its field (with `locateonly`, only its page is
// shown). Nothing found changes nothing.
#include <string>

#include "ql30cmp/builtins.h"
#include "reader/searchcmd.h"
#include "reader/shell.h"
#include "reader/textdlg.h"
#include "script/builtin_args.h"
#include "script/executor.h"

namespace ql::reader {

namespace {

using ql::script::BuiltinCall;


// The arguments, last pushed first: the text, the fields, the options.
DWORD search(BuiltinCall& c, bool again) {
  const VALUE text = c.pop32();
  c.pop32();  // the fields of `search in`: that form is 237's
  const WORD options = c.pop16();
  if (c.ctx->err.wClass) return 0;
  std::string pattern;
  if (!again && !ql::script::argText(c, text, &pattern)) return 0;
  searchFromScript(ql::reader::currentOrMainViewer(), again ? nullptr : &pattern, options, true,
                   (options & ql::cmp::kSearchLocateOnly) == 0);
  return 0;
}

DWORD biSearch(BuiltinCall& c) { return search(c, false); }
DWORD biSearchAgain(BuiltinCall& c) {
  DWORD r = search(c, true);
  c.pop16();  // the compiler's own word
  return r;
}

}  // namespace

void installSearchCommands() {
  ql::script::setBuiltin(ql::cmp::kBiSearch, biSearch);
  ql::script::setBuiltin(ql::cmp::kBiSearchAgain, biSearchAgain);
}

}  // namespace ql::reader
