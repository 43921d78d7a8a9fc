// The parser of Quilltalk and the token filter that feeds it. Script text is
// outside input: every failure ends the parse with a message id, a status
// and the place in the text, never a crash.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "ql30cmp/scanner.h"
#include "ql30cmp/tree.h"

namespace ql::cmp {

// What the text is parsed as (the start token the filter hands out first).
enum class StartForm { Script, Command, Expression };

// Failure statuses, as the compile result carries them.
enum ParseStatus : int { kParseOk = 0, kParseScriptError = 1, kParseLimit = 2, kParseInternal = 3 };

struct ParseError {
  int id = 0;      // compile message id: 1 syntax error, 6 not a container, 8 script too long,
                   // 9 unterminated string, 10 parser stack overflow, 12 logic error of the compiler
  int status = kParseOk;
  TextSpan at;     // the failing token or construct
  std::string message() const;  // the message text of the id
};

// One token as the filter hands it to the parser.
struct Token {
  int tok = 0;
  WORD value = 0;
  TextSpan at;
  double number = 0;
};

struct ParseResult {
  bool ok = false;
  Tree tree;
  ParseError error;
  std::vector<Token> tokens;  // with keepTokens: every token the parser read, in order
};

// Deepest nesting the parser takes (its stack of 150 entries).
constexpr int kMaxNesting = 150;
// Longest script text.
constexpr size_t kMaxText = 65535;

ParseResult parse(std::string_view text, StartForm form, bool keepTokens = false);

// The message text of a compile message id, from the library's string table;
// "Could not load compiler error string!" when it has none.
std::string compileMessage(int id);


// The token filter: reads the scanner, asks `accepts` whether the parser
// could take a token in its present state, and decides which token each
// word is. Failures are thrown as ParseFailure.
class TokenFilter {
 public:
  TokenFilter(std::string_view text, std::function<bool(int)> accepts);
  // Empties the queue, clears the end flag and primes the start token.
  void start(StartForm form);
  Token next();
  std::string_view text() const { return scanner_.text(); }

 private:
  ScanToken read();
  void pushBack(const ScanToken& t);
  Token fromContext(const ScanToken& t);
  bool tryAlternate(const ScanToken& t, Token& out);
  bool resourceTypeAhead(const ScanToken& t, Token& out);

  Scanner scanner_;
  std::function<bool(int)> accepts_;
  ScanToken queue_[4];
  int queued_ = 0;
  bool endAnswered_ = false;
};

// Thrown inside the parse; parse() turns it into the result's error.
struct ParseFailure {
  ParseError error;
};

}  // namespace ql::cmp
