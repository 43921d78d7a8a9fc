// qltool parse and tokens: the script compiler's parser and token filter.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "ql30cmp/parser.h"

namespace {

using namespace ql::cmp;

// Arguments: [--command|--expr] (FILE | -e TEXT). Text arrives as UTF-8.
bool readInput(const QlArgs& args, size_t from, StartForm& form, std::string& text) {
  form = StartForm::Script;
  size_t i = from;
  // The form option counts only as the first argument; anywhere else it makes the argument count
  // wrong or is taken as a file name.
  if (i < args.size() && args[i] == "--command") {
    form = StartForm::Command;
    ++i;
  } else if (i < args.size() && args[i] == "--expr") {
    form = StartForm::Expression;
    ++i;
  }
  // Exactly two arguments must remain, so a lone "-e" is treated as a file name below.
  if (i + 2 == args.size() && args[i] == "-e") {
    text = ql::platform::cp1252::fromUtf8(args[i + 1]);
    return true;
  }
  if (i + 1 != args.size()) return false;
  std::ifstream in(args[i], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "qltool: cannot read %s\n", args[i].c_str());
    text.clear();
    return false;
  }
  std::ostringstream s;
  s << in.rdbuf();
  // The bytes of a file are taken as they stand; only text given with -e is converted from UTF-8.
  text = s.str();
  return true;
}

// Always gives 1, so callers can return it directly as their exit code.
int report(const ParseResult& r) {
  std::fprintf(stderr, "error %d (status %d) at line %u column %u (offset %u, length %u): %s\n", r.error.id,
               r.error.status, r.error.at.line, r.error.at.col, r.error.at.pos, r.error.at.len,
               ql::platform::cp1252::toUtf8(r.error.message()).c_str());
  return 1;
}

int cmdParse(const QlArgs& args) {
  StartForm form;
  std::string text;
  if (!readInput(args, 0, form, text)) return qlUsage("parse");
  ParseResult r = parse(text, form);
  if (!r.ok) return report(r);
  std::printf("%s\n", ql::platform::cp1252::toUtf8(printTree(r.tree, r.tree.root)).c_str());
  return 0;
}

int cmdTokens(const QlArgs& args) {
  StartForm form;
  std::string text;
  if (!readInput(args, 0, form, text)) return qlUsage("tokens");
  ParseResult r = parse(text, form, true);
  // The tokens are printed before r.ok is looked at, so a script with an error still shows those
  // collected, followed by the error.
  for (const Token& t : r.tokens) {
    std::string word(text.substr(t.at.pos, t.at.len));
    // A token 10 that is not a semicolon is shown as a backslash and an n, so each token keeps to
    // one output line.
    if (t.tok == 10 && word != ";") word = "\\n";
    std::printf("%d %u \"%s\"\n", t.tok, t.value, ql::platform::cp1252::toUtf8(word).c_str());
  }
  if (!r.ok) return report(r);
  return 0;
}

QlCommand parseCmd{"parse", "parse [--command|--expr] FILE | -e TEXT   the syntax tree of a script", cmdParse};
QlCommand tokensCmd{"tokens", "tokens [--command|--expr] FILE | -e TEXT  the tokens the parser reads",
                    cmdTokens};

}  // namespace
