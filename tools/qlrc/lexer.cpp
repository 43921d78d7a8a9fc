/*
 * Turns resource scripts into tokens, following #include and replacing #define names on the way.
 * The parser's calls all go through next and its one-token lookahead, which draw on lex; lex takes
 * tokens waiting from an expansion first, and otherwise reads from the file on top of the stack.
 * Directives are carried out while reading: an include puts a new file on the stack, and the file
 * below goes on when that one ends. Errors are thrown as ScriptError with a file and line.
 */
#include "lexer.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "text.h"

namespace qlrc {
namespace {
// Also what stops a file that includes itself.
constexpr int kMaxIncludeDepth = 32;
// Expansions allowed while looking for a single token; the count starts afresh with each call of
// lex.
constexpr int kMaxExpansion = 10000;

bool identStart(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool identChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }

int hexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Reads a string literal whose opening quote is at text[pos]. Advances pos past
// the closing quote. Literal characters are converted from UTF-8; escapes give bytes.
std::string readString(const std::string& text, size_t& pos, const std::string& file, int line) {
  std::string out, run;
  auto flush = [&] {
    if (run.empty()) return;
    std::string err;
    auto bytes = utf8ToCp1252(run, err);
    if (!bytes) throw ScriptError(file, line, err);
    out += *bytes;
    run.clear();
  };
  ++pos;
  for (;;) {
    if (pos >= text.size() || text[pos] == '\n' || text[pos] == '\r')
      throw ScriptError(file, line, "unterminated string");
    char c = text[pos++];
    if (c == '"') break;
    if (c != '\\') { run.push_back(c); continue; }
    if (pos >= text.size()) throw ScriptError(file, line, "unterminated string");
    char e = text[pos++];
    // What came before the escape has to be written first to keep the order.
    flush();
    switch (e) {
      case 'n': out.push_back('\n'); break;
      case 't': out.push_back('\t'); break;
      case 'r': out.push_back('\r'); break;
      case 'a': out.push_back('\a'); break;
      case '\\': out.push_back('\\'); break;
      case '"': out.push_back('"'); break;
      case '\'': out.push_back('\''); break;
      case '0': out.push_back('\0'); break;
      // Takes two digits at most, so \x414 is the byte 41 followed by the character 4.
      case 'x': {
        int v = 0, n = 0;
        while (n < 2 && pos < text.size() && hexValue(text[pos]) >= 0) v = v * 16 + hexValue(text[pos++]), ++n;
        if (n == 0) throw ScriptError(file, line, "\\x needs hexadecimal digits");
        out.push_back(static_cast<char>(v));
        break;
      }
      case '\n': case '\r': throw ScriptError(file, line, "unterminated string");
      default: throw ScriptError(file, line, std::string("unknown escape \\") + e);
    }
  }
  flush();
  return out;
}
}  // namespace

// The keyword has to be given in capitals, as only the token's text is raised to them. The whole
// word must match: "end" is END, "ends" is not.
bool isKeyword(const Token& t, const char* keyword) {
  if (t.kind != Tok::Ident) return false;
  size_t i = 0;
  for (; keyword[i]; ++i)
    if (i >= t.text.size() || std::toupper(static_cast<unsigned char>(t.text[i])) != keyword[i]) return false;
  return i == t.text.size();
}

void Lexer::open(const std::string& path, const std::string& fromFile, int fromLine) {
  if (static_cast<int>(stack_.size()) >= kMaxIncludeDepth)
    throw ScriptError(fromFile, fromLine, "#include nested too deeply");
  std::ifstream in(path, std::ios::binary);
  if (!in || std::filesystem::is_directory(path)) {
    // An empty fromFile marks the main script, which has no including line to report.
    if (fromFile.empty()) throw ScriptError(path, 0, "cannot open script");
    throw ScriptError(fromFile, fromLine, "cannot open included file '" + path + "'");
  }
  std::ostringstream ss;
  ss << in.rdbuf();
  auto src = std::make_unique<Source>();
  src->path = path;
  // The file is read whole, and the stream is not needed after this.
  src->text = ss.str();
  // A byte-order mark at the start of a UTF-8 file is not part of the script.
  if (src->text.compare(0, 3, "\xEF\xBB\xBF") == 0) src->pos = 3;
  filesRead_.push_back(path);
  // The stack holds pointers, so a Source stays where it is when the stack grows. lexRaw and
  // directive depend on that: they still use their reference to the including file after this
  // call.
  stack_.push_back(std::move(src));
}

std::string Lexer::restOfLine(Source& s) {
  // Stops in front of the line break, which lexRaw still has to see to count the line.
  size_t start = s.pos;
  while (s.pos < s.text.size() && s.text[s.pos] != '\n') ++s.pos;
  return s.text.substr(start, s.pos - start);
}

std::vector<Token> Lexer::lexLine(const std::string& text, const std::string& file, int line) {
  Source tmp;
  tmp.path = file;
  tmp.text = text;
  tmp.line = line;
  // A # further along a directive's line is thus an unexpected character and not another
  // directive.
  tmp.atLineStart = false;
  std::vector<Token> out;
  for (;;) {
    Token t = lexRaw(tmp);
    if (t.kind == Tok::End) break;
    out.push_back(t);
  }
  return out;
}

void Lexer::directive(Source& s) {
  int line = s.line;
  ++s.pos;  // '#'
  while (s.pos < s.text.size() && (s.text[s.pos] == ' ' || s.text[s.pos] == '\t')) ++s.pos;
  size_t start = s.pos;
  while (s.pos < s.text.size() && identChar(s.text[s.pos])) ++s.pos;
  std::string word = s.text.substr(start, s.pos - start);
  // The rest of the line is taken before an include opens its file, so that reading resumes on the
  // following line. It also means that a block comment begun on a directive's line must end on it.
  std::string rest = restOfLine(s);
  // A directive ends at the end of its line; a comment may follow it.
  std::vector<Token> toks = lexLine(rest, s.path, line);
  if (word == "include") {
    if (toks.size() != 1 || toks[0].kind != Tok::String)
      throw ScriptError(s.path, line, "#include needs a quoted file name");
    std::filesystem::path p(toks[0].text);
    // Relative to the file that holds the directive, not to the working directory: "b.h" included
    // from res/a.rc is res/b.h.
    if (p.is_relative()) p = std::filesystem::path(s.path).parent_path() / p;
    open(p.lexically_normal().string(), s.path, line);
  } else if (word == "define") {
    if (toks.empty() || toks[0].kind != Tok::Ident)
      throw ScriptError(s.path, line, "#define needs a name");
    std::string name = toks[0].text;
    std::vector<Token> body(toks.begin() + 1, toks.end());
    if (body.empty()) throw ScriptError(s.path, line, "#define " + name + " needs a value");
    auto it = defines_.find(name);
    // Defining a name again is accepted when the tokens are the same. They are compared as text,
    // so 10 and 0x0A count as different values.
    if (it != defines_.end()) {
      bool same = it->second.size() == body.size();
      for (size_t i = 0; same && i < body.size(); ++i)
        same = it->second[i].kind == body[i].kind && it->second[i].text == body[i].text;
      if (!same) throw ScriptError(s.path, line, name + " redefined with another value");
    }
    // The tokens are kept as written, and names among them are looked up when the constant is
    // used. A constant may therefore refer to one that is defined further down.
    defines_[name] = body;
  } else if (word == "undef") {
    if (toks.size() != 1 || toks[0].kind != Tok::Ident) throw ScriptError(s.path, line, "#undef needs a name");
    defines_.erase(toks[0].text);
  } else {
    throw ScriptError(s.path, line, "unknown directive #" + word);
  }
}

Token Lexer::lexRaw(Source& s) {
  const std::string& t = s.text;
  for (;;) {
    if (s.pos >= t.size()) return Token{Tok::End, {}, s.path, s.line};
    char c = t[s.pos];
    // Spaces and comments leave atLineStart alone, so a directive may be indented or follow a
    // comment on its line.
    if (c == '\n') { ++s.line; ++s.pos; s.atLineStart = true; continue; }
    if (c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v') { ++s.pos; continue; }
    if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '/') {
      while (s.pos < t.size() && t[s.pos] != '\n') ++s.pos;
      continue;
    }
    if (c == '/' && s.pos + 1 < t.size() && t[s.pos + 1] == '*') {
      int startLine = s.line;
      s.pos += 2;
      for (;;) {
        if (s.pos + 1 >= t.size()) throw ScriptError(s.path, startLine, "unterminated comment");
        if (t[s.pos] == '*' && t[s.pos + 1] == '/') { s.pos += 2; break; }
        if (t[s.pos] == '\n') ++s.line;
        ++s.pos;
      }
      continue;
    }
    if (c == '#' && s.atLineStart) {
      // Within directive, open is what changes the stack, so another depth means that a file was
      // included. The End token returned then carries the text "#include", by which lex knows that
      // this file is not finished.
      size_t depth = stack_.size();
      directive(s);
      // An included file is read before the rest of this one.
      if (stack_.size() != depth) return Token{Tok::End, "#include", s.path, s.line};
      continue;
    }
    s.atLineStart = false;
    Token tok{Tok::End, {}, s.path, s.line};
    if (c == '"') {
      tok.kind = Tok::String;
      tok.text = readString(t, s.pos, s.path, s.line);
      return tok;
    }
    if (identStart(c)) {
      size_t start = s.pos;
      while (s.pos < t.size() && identChar(t[s.pos])) ++s.pos;
      tok.kind = Tok::Ident;
      tok.text = t.substr(start, s.pos - start);
      return tok;
    }
    // Signs are tokens of their own, so a number starts with a digit and its text is not yet
    // checked or converted here.
    if (std::isdigit(static_cast<unsigned char>(c))) {
      // Everything that could belong to the number is taken, so that "12ab" is one bad number.
      size_t start = s.pos;
      while (s.pos < t.size() && identChar(t[s.pos])) ++s.pos;
      tok.kind = Tok::Number;
      tok.text = t.substr(start, s.pos - start);
      return tok;
    }
    if (std::string_view(",{}()+-|*&~").find(c) != std::string_view::npos) {
      ++s.pos;
      tok.kind = Tok::Punct;
      tok.text = std::string(1, c);
      return tok;
    }
    if (static_cast<unsigned char>(c) >= 0x80)
      throw ScriptError(s.path, s.line, "unexpected non-ASCII character outside a string");
    throw ScriptError(s.path, s.line, std::string("unexpected character '") + c + "'");
  }
}

Token Lexer::lex() {
  for (int guard = 0;; ++guard) {
    if (guard > kMaxExpansion) throw ScriptError(lastFile_, lastLine_, "#define expands without end");
    Token t;
    if (!pending_.empty()) {
      // Tokens are taken from the back, which is why an expansion is pushed in reverse: for 1 + 2
      // the 2 goes in first and the 1 comes out first.
      t = pending_.back();
      pending_.pop_back();
    } else {
      while (!stack_.empty()) {
        t = lexRaw(*stack_.back());
        if (t.kind != Tok::End) break;
        // A real end takes the file off the stack and the loop goes on with the one that included
        // it. After "#include" the new file is already on top and nothing is removed.
        if (t.text != "#include") stack_.pop_back();
      }
      if (stack_.empty()) return Token{Tok::End, {}, lastFile_, lastLine_};
    }
    if (t.kind == Tok::Ident) {
      auto it = defines_.find(t.text);
      if (it != defines_.end()) {
        // A constant's tokens take the place (and the line) of its name.
        for (auto r = it->second.rbegin(); r != it->second.rend(); ++r) {
          Token x = *r;
          x.file = t.file;
          x.line = t.line;
          pending_.push_back(x);
        }
        // Goes round again so that names inside the expansion are replaced too. A constant defined
        // as itself would do so for ever, which the guard ends.
        continue;
      }
    }
    return t;
  }
}

// The reference points at the one stored token and holds until a later peek reads a new one.
const Token& Lexer::peek() {
  if (!havePeek_) {
    peeked_ = lex();
    havePeek_ = true;
  }
  return peeked_;
}

Token Lexer::next() {
  Token t = havePeek_ ? peeked_ : lex();
  havePeek_ = false;
  // The end leaves the last position as it was, so that an error there names the last real token's
  // line.
  if (t.kind != Tok::End) {
    lastFile_ = t.file;
    lastLine_ = t.line;
  }
  return t;
}

bool Lexer::accept(const char* p) {
  const Token& t = peek();
  if (t.is(p) || isKeyword(t, p)) {
    next();
    return true;
  }
  return false;
}

// The token is taken even when it does not fit, since it carries the place to report; at the end
// of the script, that is the place of the last token read.
Token Lexer::expect(const char* p, const char* what) {
  const Token& t = peek();
  if (t.is(p) || isKeyword(t, p)) return next();
  Token bad = next();
  throw ScriptError(bad.kind == Tok::End ? lastFile_ : bad.file, bad.kind == Tok::End ? lastLine_ : bad.line,
                    std::string("expected ") + what);
}

}  // namespace qlrc
