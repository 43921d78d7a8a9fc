// The search commands of scripts: `search [page] [records | excluding
// background] for E [by case] [as word] [locateonly]` (built-in 49),
// `search [page] in L for E ...` (237) and `search again` (257), each
// (options, fields, text) as the compiler passes them (ql30cmp/builtins.h).
// They search the book's fields with the Find dialog's one state, from the
// page shown: the match's page is shown and its text selected in its field
// (with `locateonly`, only its page is shown). Nothing found changes
// nothing.
//
// `in L` names record fields of the background shown, by name (L a list:
// "Name, City"), as the Find dialog's "these record fields only" chooses
// them: only they are searched, on every page of that background. Its
// answer (into `it`) is the name of the record field where the text was
// found, empty when it was not. A name that is no record field there is
// error 3/8089 naming it.
#include <string>
#include <vector>

#include "ql30cmp/builtins.h"
#include "reader/print_sheets.h"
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

// The items of a list's text (separated by commas), blanks around them
// dropped and empty ones left out.
std::vector<std::string> itemsOf(const std::string& list) {
  constexpr char kBlanks[] = " \t";
  std::vector<std::string> out;
  for (std::string item : commaItems(list)) {
    const size_t last = item.find_last_not_of(kBlanks);
    if (last == std::string::npos) continue;
    item.erase(last + 1);
    out.push_back(item.substr(item.find_first_not_of(kBlanks)));
  }
  return out;
}

constexpr WORD kErrNotValidHere = 8089;  // the object named is not valid in this context

DWORD searchIn(BuiltinCall& c) {
  const VALUE text = c.pop32();
  const VALUE fields = c.pop32();
  const WORD options = c.pop16();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  std::string pattern, list;
  if (!ql::script::argText(c, text, &pattern) || !ql::script::argText(c, fields, &list)) return VALUE_EMPTY;
  const std::vector<RecordFieldName> known = backgroundRecordFields();
  std::vector<DWORD> ids;
  std::vector<const RecordFieldName*> chosen;
  for (const std::string& item : itemsOf(list)) {
    const RecordFieldName* f = nullptr;
    for (const RecordFieldName& k : known)
      if (lstrcmpi(k.name.c_str(), item.c_str()) == 0) f = &k;
    if (!f) {
      CDBSETPLERR(c.ctx, 3, kErrNotValidHere, fields);
      return VALUE_EMPTY;
    }
    ids.push_back(f->id);
    chosen.push_back(f);
  }
  if (ids.empty()) return VALUE_EMPTY;
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  if (!searchFromScript(v, &pattern, options, true, (options & ql::cmp::kSearchLocateOnly) == 0, &ids))
    return VALUE_EMPTY;
  const ql::text::FieldPlace at = lastMatchPlace();
  for (const RecordFieldName* f : chosen)
    if (f->offset == at.offset) {
      VALUE name = VALUE_EMPTY;
      if (!VALUENEWSTRING(c.ctx, &name, f->name.data(), static_cast<UINT>(f->name.size()))) return VALUE_EMPTY;
      return name;
    }
  return VALUE_EMPTY;
}

DWORD biSearch(BuiltinCall& c) { return search(c, false); }
DWORD biSearchIn(BuiltinCall& c) { return searchIn(c); }
DWORD biSearchAgain(BuiltinCall& c) {
  DWORD r = search(c, true);
  c.pop16();  // the compiler's own word
  return r;
}

}  // namespace

void installSearchCommands() {
  ql::script::setBuiltin(ql::cmp::kBiSearch, biSearch);
  ql::script::setBuiltin(ql::cmp::kBiSearchIn, biSearchIn);
  ql::script::setBuiltin(ql::cmp::kBiSearchAgain, biSearchAgain);
}

}  // namespace ql::reader
