// The scanner of Quilltalk: script text (Windows-1252) to classified words,
// numbers, strings, operators and line ends. See docs/compiler.md.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/types.h"

namespace ql::cmp {

// Scanner classes, as the token filter reads them.
enum ScanClass : BYTE {
  kScanEnd = 0,
  kScanLine = 1,
  kScanNumber = 2,
  kScanString = 3,
  kScanOperator = 4,
  kScanStartScript = 5,
  kScanStartCommand = 6,
  kScanStartExpression = 7,
  kScanKeyName = 8,       // a key name: a constant whose value is the negated key code
  kScanKeyword = 9,
  kScanKeywordValue = 10, // a keyword value word (token 389)
  kScanFunction = 11,
  kScanProperty = 12,
  kScanSysVar = 13,
  kScanContext = 14,      // a context word; data 0xFFFF is a plain word (a name)
  kScanObjectType = 16,
  kScanDllType = 17,
  kScanValueType = 18,
  kScanResourceType = 29,
  kScanNone = 0xFF,       // no reading (for the alternate of a word)
};

constexpr WORD kPlainWord = 0xFFFF;

// Where a token lies in the text.
struct TextSpan {
  uint32_t pos = 0;   // byte offset
  uint32_t len = 0;   // bytes
  uint32_t line = 1;  // 1-based
  uint32_t col = 1;   // 1-based, in bytes
};

struct ScanToken {
  BYTE cls = kScanEnd;
  WORD data = 0;
  TextSpan at;
  // A word found in more than one table keeps its other readings here, in
  // search order; the token filter uses one where only that reading fits.
  struct Reading {
    BYTE cls = kScanNone;
    WORD data = 0;
  };
  static constexpr int kMaxAlternates = 3;
  Reading alt[kMaxAlternates];
  double number = 0;  // numbers
};

// A failure of the scanner: the compile message id and where.
struct ScanError {
  int id = 0;  // 1 syntax error (a character outside the language, a word too long), 9 unterminated string
  TextSpan at;
};

class Scanner {
 public:
  explicit Scanner(std::string_view text) : text_(text) {}
  // The next token; false with the error filled when the text cannot be read.
  bool next(ScanToken& out, ScanError& err);
  std::string_view text() const { return text_; }

 private:
  bool scanOne(ScanToken& out, ScanError& err, bool& skipped);
  void advance(size_t n);
  TextSpan spanFrom(size_t start, uint32_t line, uint32_t col) const;
  void classifyWord(std::string_view word, ScanToken& out) const;

  std::string_view text_;
  size_t pos_ = 0;
  uint32_t line_ = 1;
  uint32_t col_ = 1;
};

// The longest word the scanner accepts.
constexpr size_t kMaxWord = 255;

}  // namespace ql::cmp
