// Installs the standard built-in families and, for every number the compiler
// calls that still has no routine, a stand-in that raises 4/8017 naming the
// built-in's word ("Ce terme Quilltalk n'est pas valide: menustate."), so a
// writer sees which command or function this reader does not run yet.
//
// A built-in's word comes from the pairing tables: the command word of the
// form or the function's name; forms without a word of their own take the
// statement's words from one small table.
#include <array>
#include <string>

#include "ql30cmp/builtins.h"
#include "ql30cmp/vocabulary.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"

namespace ql::script {

namespace {

constexpr int kFirstToken = 257, kLastToken = 627, kFunctionCount = 149;

// Words of the forms and implicit calls the pairing tables give no word.
constexpr struct {
  unsigned number;
  const char* word;
} kFormWords[] = {
    {34, "move"}, {35, "move"}, {39, "readfile"}, {40, "readfile"}, {41, "seekfile"},
    {44, "restore menubar"}, {45, "restore system"}, {209, "ask password"}, {218, "start spooler"},
    {219, "start spooler"}, {246, "activate"}, {327, "copy resource"}, {363, "select"},
    {175, "book"}, {176, "background"}, {177, "background"}, {178, "page"}, {179, "page"}, {180, "page"},
    {181, "page"}, {182, "object"}, {183, "object"}, {328, "resource"}, {329, "resource"}, {221, "sort"},
    {223, "sort"}, {224, "sort"}, {225, "sort"}, {226, "sort"},
    {424, "menuitemenabled"}, {425, "menuenabled"}, {426, "menustate"}, {427, "menuitemchecked"},
    {188, "setmenuname"}, {371, "setmenuitemname"}, {372, "setmenuhelptext"}, {373, "setmenuitemhelptext"},
    {256, "textfrompoint"}, {32, "flip"}, {51, "select all"}, {52, "select all"}, {53, "select all"},
    {54, "extend select"}, {57, "show"}, {238, "hide"}, {229, "deactivate menuitem"},
    {231, "activate menuitem"}, {319, "remove separator"}, {489, "unlinkdll"},
};
// Families of numbers that only the code generator calls.
constexpr struct {
  unsigned first, last;
  const char* word;
} kFamilyWords[] = {
    {121, 136, "propri\xE9t\xE9 syst\xE8me"}, {137, 152, "propri\xE9t\xE9"},
};

std::array<std::string, kBuiltinCount>& words() {
  static std::array<std::string, kBuiltinCount> w;
  return w;
}

const char* firstWord(WORD table, WORD number) {
  const ql::cmp::WordTable* t = ql::cmp::wordTable(table);
  if (!t) return nullptr;
  auto all = t->words(number);
  return all.empty() ? nullptr : all.front();
}

void nameBuiltins() {
  auto& w = words();
  for (const auto& f : kFormWords) w[f.number] = f.word;
  for (int tok = kFirstToken; tok <= kLastToken; ++tok) {
    const ql::cmp::PairRecord* r = ql::cmp::commandRecord(tok);
    if (!r || r->builtin < 0 || !w[r->builtin].empty()) continue;
    if (const char* s = firstWord(ql::cmp::kTableKeywords, static_cast<WORD>(tok))) w[r->builtin] = s;
  }
  for (int f = 0; f < kFunctionCount; ++f) {
    const ql::cmp::PairRecord* r = ql::cmp::functionRecord(f);
    if (!r || r->builtin < 0 || !w[r->builtin].empty()) continue;
    if (const char* s = firstWord(ql::cmp::kTableFunctions, static_cast<WORD>(f))) w[r->builtin] = s;
  }
  for (const auto& f : kFamilyWords)
    for (unsigned n = f.first; n <= f.last; ++n)
      if (w[n].empty()) w[n] = f.word;
}

// A number that no word, form, property or compiled code reaches has no word
// either (`sort` is 221 and 223-226, never 222): the error names the number.
DWORD notBuiltYet(BuiltinCall& call) {
  const std::string& w = words()[call.index];
  std::string what = w.empty() ? "fonction int\xE9gr\xE9" "e " + std::to_string(call.index) : w;
  raiseText(call.ctx, 4, ERR_NOTAVAILABLE, what);
  return 0;
}

}  // namespace

namespace {
bool g_outside = true;
}  // namespace

void setOutsideAccess(bool allowed) { g_outside = allowed; }
bool outsideAccess() { return g_outside; }

std::string builtinWord(unsigned number) {
  static const bool named = (nameBuiltins(), true);
  (void)named;
  return number < kBuiltinCount ? words()[number] : std::string();
}

bool runsStandIn(unsigned number) {
  Builtin entry = setBuiltin(number, nullptr);
  setBuiltin(number, entry);
  return entry == notBuiltYet;
}

void installStandardBuiltins() {
  installMath();
  installFinance();
  installText();
  installFiles();
  installShellCommands();
  installSort();
  installLinking();
  installSystemQueries();
  installObjectCommands();
  installUnits();
  installMenus();
  installFill();
  installRichTextCommands();
  installResourceBuiltins();
  installOleFunctions();
  builtinWord(0);
  for (unsigned n = 0; n < kBuiltinCount; ++n) {
    if (!ql::cmp::descriptor(static_cast<int>(n))) continue;
    Builtin old = setBuiltin(n, notBuiltYet);
    if (old) setBuiltin(n, old);
  }
}

}  // namespace ql::script
