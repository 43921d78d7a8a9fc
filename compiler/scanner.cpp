// The scanner of Quilltalk. Its fixed characters are those of the library's
// resource 102: comments start with "--", strings are quoted with straight
// or curly quotes, "\" at the end of a line joins the next, ";" ends a
// statement like a line break.
#include "ql30cmp/scanner.h"

#include <cstdlib>
#include <string>

#include "ql30cmp/vocabulary.h"
#include "ql30utl/sym.h"

namespace ql::cmp {

namespace {

// The curly quotes are bytes above 0x7F, so text bytes are cast to BYTE before they are compared;
// a signed char would not match.
constexpr BYTE kLeftQuote = 0x93;
constexpr BYTE kRightQuote = 0x94;

// The table is fetched on the first call and the pointer kept for later ones.
const CHARINFO* charInfo() {
  static const CHARINFO* ci = GETCHARINFO();
  return ci;
}

bool isLetter(BYTE c) { return c == '_' || (charInfo()[c].bFlags & CI_LETTER); }
bool isDigit(BYTE c) { return c >= '0' && c <= '9'; }
bool isWordChar(BYTE c) { return isLetter(c) || isDigit(c); }

// Word tables in the order a word is looked up, with the class each gives.
struct Reading {
  WORD table;  // a word table of the library, or 0 for a table of the utilities library
  int utlKind; // vocabulary kind of the utilities library when table is 0
  BYTE cls;
};
// The order is a priority. A word found in both kTableFunctions and kTableProperties becomes
// kScanFunction, with kScanProperty as its first alternate, so moving a row changes how shared
// words are read.
constexpr Reading kSearchOrder[] = {
    {kTableKeywords, 0, kScanKeyword},       {kTableContextWords, 0, kScanContext},
    {kTableFunctions, 0, kScanFunction},     {kTableSysProperties, 0, kScanSysVar},
    {kTableProperties, 0, kScanProperty},    {kTableValueTypes, 0, kScanValueType},
    {kTableDllTypes, 0, kScanDllType},       {0, 3, kScanObjectType},
    {0, 5, kScanResourceType},               {kTableKeyNames, 0, kScanKeyName},
    {kTableKeywordValues, 0, kScanKeywordValue},
};

// data is written only on a hit. A table that wordTable does not give counts as a miss, so the
// search goes on with the next row.
bool lookup(const Reading& r, const std::string& word, WORD& data) {
  if (r.table) {
    const WordTable* t = wordTable(r.table);
    if (!t) return false;
    auto n = t->find(word);
    if (!n) return false;
    data = *n;
    return true;
  }
  // The result must stay signed: a negative number means not found, while 0 is a valid entry.
  SHORT n = SYMLOOKUPNUMBER(static_cast<WORD>(r.utlKind), word.c_str());
  if (n < 0) return false;
  data = static_cast<WORD>(n);
  return true;
}

}  // namespace

// Moves over n bytes, or fewer at the end of the text, and keeps line_ and col_ in step. In CR LF
// the CR adds a column and the LF then starts the new line, so the pair counts as one break; a CR
// alone counts as a break too. Columns count bytes, and a tab is one.
void Scanner::advance(size_t n) {
  for (size_t i = 0; i < n && pos_ < text_.size(); ++i) {
    BYTE c = static_cast<BYTE>(text_[pos_++]);
    if (c == '\n' || (c == '\r' && (pos_ >= text_.size() || text_[pos_] != '\n'))) {
      ++line_;
      col_ = 1;
    } else {
      ++col_;
    }
  }
}

// The length runs from start to the present pos_, so call this after advance, with the line and
// column saved before it.
TextSpan Scanner::spanFrom(size_t start, uint32_t line, uint32_t col) const {
  return TextSpan{static_cast<uint32_t>(start), static_cast<uint32_t>(pos_ - start), line, col};
}

void Scanner::classifyWord(std::string_view word, ScanToken& out) const {
  std::string w(word);
  out.cls = kScanNone;
  int alts = 0;
  for (const Reading& r : kSearchOrder) {
    WORD data = 0;
    if (!lookup(r, w, data)) continue;
    if (out.cls == kScanNone) {
      out.cls = r.cls;
      out.data = data;
    } else {
      out.alt[alts].cls = r.cls;
      out.alt[alts].data = data;
      // Stops once kMaxAlternates readings are stored, which keeps alts within that bound; tables
      // further down the order are then not consulted.
      if (++alts == ScanToken::kMaxAlternates) break;
    }
  }
  // An unknown word is no error here: it leaves as a context word with the number kPlainWord.
  if (out.cls == kScanNone) {
    out.cls = kScanContext;
    out.data = kPlainWord;
  }
}

// Repeats scanOne while it reports a skipped word. This ends because a skip has consumed at least
// one letter. After a failure pos_ is already past the offending text, so a further call goes on
// from there.
bool Scanner::next(ScanToken& out, ScanError& err) {
  bool skipped = false;
  for (;;) {
    bool ok = scanOne(out, err, skipped);
    if (!skipped) return ok;
  }
}

bool Scanner::scanOne(ScanToken& out, ScanError& err, bool& skipped) {
  // Clears what the previous token left behind, its alternates included.
  out = ScanToken{};
  skipped = false;
  {
    // Blanks, comments and joined lines.
    while (pos_ < text_.size()) {
      BYTE c = static_cast<BYTE>(text_[pos_]);
      if (c == ' ' || c == '\t' || c == '\f' || c == '\v' || c == 0x1A || c == 0xA0) {
        advance(1);
      } else if (c == '-' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '-') {
        while (pos_ < text_.size() && text_[pos_] != '\n' && text_[pos_] != '\r') advance(1);
      } else if (c == '\\') {
        // Blanks may stand between the backslash and the line break. A backslash followed by
        // something else, or by the end of the text, is left for the operator lookup below.
        size_t p = pos_ + 1;
        while (p < text_.size() && (text_[p] == ' ' || text_[p] == '\t')) ++p;
        if (p < text_.size() && (text_[p] == '\n' || text_[p] == '\r')) {
          advance(p - pos_);
          // CR LF is passed as two bytes; taking one would leave the LF to be read as a line
          // token.
          advance(text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n' ? 2 : 1);
        } else {
          break;
        }
      } else {
        break;
      }
    }
  }
  // Saved after the blanks, so a token's span starts at its first own character.
  const size_t start = pos_;
  const uint32_t line = line_, col = col_;
  // The end token has length 0 and moves nothing, so further calls give it again.
  if (pos_ >= text_.size()) {
    out.cls = kScanEnd;
    out.at = spanFrom(start, line, col);
    return true;
  }
  const BYTE c = static_cast<BYTE>(text_[pos_]);
  if (c == '\n' || c == '\r' || c == ';') {
    advance(c == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n' ? 2 : 1);
    out.cls = kScanLine;
    out.at = spanFrom(start, line, col);
    return true;
  }
  if (c == '"' || c == kLeftQuote || c == kRightQuote) {
    // A straight quote is closed by a straight one. Either curly quote opens a string that the
    // right curly one closes, so each style can hold the other's quotes as text.
    const BYTE close = c == '"' ? '"' : kRightQuote;
    advance(1);
    while (pos_ < text_.size() && static_cast<BYTE>(text_[pos_]) != close && text_[pos_] != '\n' &&
           text_[pos_] != '\r')
      advance(1);
    // A string may not cross a line break. For x = "abc the error covers 4 bytes from offset 4,
    // and the break stays unread for the next call.
    if (pos_ >= text_.size() || static_cast<BYTE>(text_[pos_]) != close) {
      err.id = 9;
      err.at = spanFrom(start, line, col);
      return false;
    }
    advance(1);
    out.cls = kScanString;
    out.at = spanFrom(start, line, col);
    return true;
  }
  if (isDigit(c) || (c == '.' && pos_ + 1 < text_.size() && isDigit(static_cast<BYTE>(text_[pos_ + 1])))) {
    size_t p = pos_;
    while (p < text_.size() && isDigit(static_cast<BYTE>(text_[p]))) ++p;
    // Digits after the point are optional: "1." reads as 1.
    if (p < text_.size() && text_[p] == '.') {
      ++p;
      while (p < text_.size() && isDigit(static_cast<BYTE>(text_[p]))) ++p;
    }
    if (p < text_.size() && (text_[p] == 'e' || text_[p] == 'E')) {
      size_t q = p + 1;
      if (q < text_.size() && (text_[q] == '+' || text_[q] == '-')) ++q;
      // The exponent is taken only when a digit follows it. "2e5" is 200000, but in "2e" p stays
      // behind the 2 and the letter check below rejects the whole run.
      if (q < text_.size() && isDigit(static_cast<BYTE>(text_[q]))) {
        while (q < text_.size() && isDigit(static_cast<BYTE>(text_[q]))) ++q;
        p = q;
      }
    }
    // strtod needs a terminated string, which a view does not promise. The copy also limits it to
    // the characters accepted above.
    std::string digits(text_.substr(pos_, p - pos_));
    advance(p - pos_);
    out.cls = kScanNumber;
    out.number = std::strtod(digits.c_str(), nullptr);
    out.at = spanFrom(start, line, col);
    // A number run straight into a word ("12abc") is not a number.
    if (pos_ < text_.size() && isLetter(static_cast<BYTE>(text_[pos_]))) {
      while (pos_ < text_.size() && isWordChar(static_cast<BYTE>(text_[pos_]))) advance(1);
      err.id = 1;
      err.at = spanFrom(start, line, col);
      return false;
    }
    return true;
  }
  if (isLetter(c)) {
    size_t p = pos_;
    while (p < text_.size() && isWordChar(static_cast<BYTE>(text_[p]))) ++p;
    std::string_view word = text_.substr(pos_, p - pos_);
    advance(p - pos_);
    out.at = spanFrom(start, line, col);
    if (word.size() > kMaxWord) {
      err.id = 1;
      err.at = out.at;
      return false;
    }
    // The article is a noise word.
    const WordTable* articles = wordTable(kTableArticles);
    // find gives an optional, so a word missing from the table compares unequal to 1 and goes on
    // to classifyWord.
    if (articles && articles->find(word) == WORD{1}) {
      skipped = true;
      return true;
    }
    classifyWord(word, out);
    return true;
  }
  // Operators: the longest symbol of the operator table.
  const WordTable* ops = wordTable(kTableOperators);
  // Trying 3, 2, then 1 bytes keeps a long symbol from being split when its first byte is a symbol
  // as well. Lengths that would pass the end of the text are left out.
  for (size_t n = 3; n >= 1; --n) {
    if (pos_ + n > text_.size()) continue;
    std::string_view sym = text_.substr(pos_, n);
    auto found = ops ? ops->find(sym) : std::nullopt;
    if (found) {
      advance(n);
      out.cls = kScanOperator;
      out.data = *found;
      out.at = spanFrom(start, line, col);
      return true;
    }
  }
  // Consumes the unknown byte so that the next call makes progress.
  advance(1);
  err.id = 1;
  err.at = spanFrom(start, line, col);
  return false;
}

}  // namespace ql::cmp
