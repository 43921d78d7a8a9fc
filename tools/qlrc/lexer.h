// Tokens of resource scripts, with #include and #define handled on the way.
#pragma once

#include <map>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

namespace qlrc {

// An error in a script, reported as "file:line: message".
struct ScriptError : std::runtime_error {
  ScriptError(const std::string& file, int line, const std::string& message)
      : std::runtime_error(file + ":" + std::to_string(line) + ": " + message) {}
};

enum class Tok { End, Ident, Number, String, Punct };

struct Token {
  Tok kind = Tok::End;
  std::string text;  // identifier or number as written; string bytes (Windows-1252); the punctuation
  std::string file;
  int line = 0;
  bool is(const char* punct) const { return kind == Tok::Punct && text == punct; }
};

class Lexer {
 public:
  // Files read (scripts and included scripts), for the depfile.
  explicit Lexer(std::vector<std::string>& filesRead) : filesRead_(filesRead) {}

  // Starts reading a top-level script. Throws ScriptError when it cannot be read.
  void open(const std::string& path, const std::string& fromFile = {}, int fromLine = 0);

  Token next();
  const Token& peek();
  // True, and the token consumed, when the next token is the punctuation or
  // the keyword (identifiers compare without regard to case).
  bool accept(const char* punctOrKeyword);
  Token expect(const char* punctOrKeyword, const char* what);

  // Where the last token came from (for errors at the end of input).
  const std::string& file() const { return lastFile_; }
  int line() const { return lastLine_; }

 private:
  struct Source {
    std::string path;
    std::string text;
    size_t pos = 0;
    int line = 1;
    bool atLineStart = true;
  };
  Token lex();
  Token lexRaw(Source& s);
  void directive(Source& s);
  std::string restOfLine(Source& s);
  std::vector<Token> lexLine(const std::string& text, const std::string& file, int line);

  std::vector<std::string>& filesRead_;
  std::vector<std::unique_ptr<Source>> stack_;
  std::map<std::string, std::vector<Token>> defines_;
  std::vector<Token> pending_;  // expanded macro tokens, last first
  bool havePeek_ = false;
  Token peeked_;
  std::string lastFile_;
  int lastLine_ = 0;
};

// Case-insensitive comparison of an identifier with an upper-case keyword.
bool isKeyword(const Token& t, const char* keyword);

}  // namespace qlrc
