// Key expressions: field names, constants, operators and a small set of
// functions, compiled into a tree and evaluated against a table's record.
//
// Precedence, tightest first: ^ and ** ; * / ; + - ; comparisons (= <> # < >
// <= >= $) ; .NOT. ; .AND. ; .OR. Operators of equal precedence group from
// the left.
#include <cmath>
#include <cstring>

#include "internal.h"
#include "platform/kernel.h"

namespace ql::db3 {

// A node owns its operands by value in kids: none for a constant or field, one for .NOT., two for
// a binary operator, as many as were written for a function. The evaluator reads kids[0] and
// kids[1] of operators unchecked, so whoever builds such a node must fill them.
struct ExprNode {
  enum Kind { kConst, kField, kUnary, kBinary, kFunc } kind = kConst;
  KeyValue value;       // kConst
  std::string op;       // kUnary, kBinary: operator text; kFunc: name
  int table = -1;       // kField: table slot (-1 the expression's own table)
  // Copied from the field definition at compile time, so evaluation needs no name lookup; the tree
  // fits only records laid out as they were then.
  int offset = 0, width = 0;
  char type = 'C';
  std::vector<ExprNode> kids;
};

struct Expr {
  int table = -1;
  std::string text;
  ExprNode root;
};

// Defined here, where Expr is complete, so that holders of an ExprPtr can do with a forward
// declaration.
void ExprDeleter::operator()(Expr* e) const { delete e; }

namespace {

// Counted by Depth. Each parenthesis costs three levels (orExpr, notExpr, operand), so 32 nested
// pairs reach 99 and pass, while a 33rd would need 102 and fails with -61.
constexpr int kMaxDepth = 100;
constexpr size_t kWorkArea = 3000;

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }
bool letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_'; }
bool digit(char c) { return c >= '0' && c <= '9'; }

// Names the parser lets through. Evaluator::function tests names one by one and ends in -64 for a
// name without a branch, so a new function needs an entry here and a branch there.
const char* const kFunctions[] = {"DATE", "DTOC", "DTOS",    "CTOD", "RECCOUNT", "TIME",  "STR",
                                  "VAL",  "SUBSTR", "IIF", "DELETED", "DEL",     "UPPER"};

// Recursive descent with one method per precedence level, each calling the next tighter one and
// looping over its own operators. Errors are thrown by fail, so no half-built node is returned.
// The text is held as a view and must outlive the parser.
class Parser {
 public:
  Parser(Client& c, int table, std::string_view text) : c_(c), table_(table), s_(text) {}

  ExprNode parse() {
    ExprNode n = orExpr();
    skip();
    // Leftover text is an error: a stray closing parenthesis, as in A=B), gives -59 and anything
    // else -65.
    if (i_ < s_.size()) fail(s_[i_] == ')' ? -59 : -65);
    return n;
  }

 private:
  Client& c_;
  int table_;
  std::string_view s_;
  size_t i_ = 0;
  int depth_ = 0;

  void skip() {
    while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t')) ++i_;
  }
  // w must be in upper case, since only the text is folded. Blanks are consumed even without a
  // match, the word only with one, so callers can try several words in turn.
  bool word(const char* w) {  // a dotted word such as .AND., any case
    skip();
    size_t n = std::strlen(w);
    if (i_ + n > s_.size()) return false;
    for (size_t k = 0; k < n; ++k)
      if (upper(s_[i_ + k]) != w[k]) return false;
    i_ += n;
    return true;
  }
  bool sym(const char* w) {
    skip();
    size_t n = std::strlen(w);
    if (s_.substr(i_, n) != w) return false;
    i_ += n;
    return true;
  }

  static ExprNode binary(std::string op, ExprNode a, ExprNode b) {
    ExprNode n;
    n.kind = ExprNode::kBinary;
    n.op = std::move(op);
    n.kids.push_back(std::move(a));
    n.kids.push_back(std::move(b));
    return n;
  }

  // Holds one level of recursion for as long as the method's local lives, so an early return gives
  // it back too.
  struct Depth {
    Parser& p;
    explicit Depth(Parser& pp) : p(pp) {
      if (++p.depth_ > kMaxDepth) fail(-61);
    }
    ~Depth() { --p.depth_; }
  };

  // Entry point for a whole condition, used again for each parenthesis and function argument. The
  // loop folds to the left: A .OR. B .OR. C becomes (A .OR. B) .OR. C.
  ExprNode orExpr() {
    Depth d(*this);
    ExprNode n = andExpr();
    while (word(".OR.")) n = binary(".OR.", std::move(n), andExpr());
    return n;
  }
  ExprNode andExpr() {
    ExprNode n = notExpr();
    while (word(".AND.")) n = binary(".AND.", std::move(n), notExpr());
    return n;
  }
  // Tested above compare, so .NOT. A = B negates the whole comparison.
  ExprNode notExpr() {
    Depth d(*this);
    if (word(".NOT.")) {
      ExprNode n;
      n.kind = ExprNode::kUnary;
      n.op = ".NOT.";
      n.kids.push_back(notExpr());
      return n;
    }
    return compare();
  }
  ExprNode compare() {
    ExprNode n = additive();
    for (;;) {
      // Two-character operators stand before their first characters; with < tried first, A<>B
      // would match < and leave > to be read as an operand.
      const char* ops[] = {"<>", "<=", ">=", "=", "#", "<", ">", "$"};
      const char* found = nullptr;
      for (const char* op : ops)
        if (sym(op)) {
          found = op;
          break;
        }
      if (!found) return n;
      // # is stored as <>, so the evaluator knows one spelling. A chain such as A=B=C parses as
      // (A=B)=C but fails in evaluation, as a logical cannot be compared.
      n = binary(std::strcmp(found, "#") == 0 ? "<>" : found, std::move(n), additive());
    }
  }
  ExprNode additive() {
    ExprNode n = multiplicative();
    // After an operand a sign is the operator, and a second sign belongs to the next number: 3 -2
    // gives 1 and 3--2 gives 5.
    for (;;) {
      if (sym("+")) n = binary("+", std::move(n), multiplicative());
      else if (sym("-")) n = binary("-", std::move(n), multiplicative());
      else return n;
    }
  }
  ExprNode multiplicative() {
    ExprNode n = power();
    for (;;) {
      skip();
      if (s_.substr(i_, 2) == "**") return n;
      if (sym("*")) n = binary("*", std::move(n), power());
      else if (sym("/")) n = binary("/", std::move(n), power());
      else return n;
    }
  }
  // Groups from the left, so 2^3^2 is 8^2 = 64. A sign is part of the constant, so -2^2 is (-2)^2
  // = 4.
  ExprNode power() {
    ExprNode n = operand();
    for (;;) {
      if (sym("**") || sym("^")) n = binary("^", std::move(n), operand());
      else return n;
    }
  }

  ExprNode constant(KeyValue v) {
    ExprNode n;
    n.value = std::move(v);
    return n;
  }

  ExprNode operand() {
    Depth d(*this);
    skip();
    if (i_ >= s_.size()) fail(-59);
    char ch = s_[i_];
    if (ch == '(') {
      ++i_;
      ExprNode n = orExpr();
      if (!sym(")")) fail(-63);
      return n;
    }
    if (word(".TRUE.") || word(".T.")) return constant({'L', "", 0, true});
    if (word(".FALSE.") || word(".F.")) return constant({'L', "", 0, false});
    if (word(".NOT.")) {
      ExprNode n;
      n.kind = ExprNode::kUnary;
      n.op = ".NOT.";
      n.kids.push_back(operand());
      return n;
    }
    if (ch == '\'' || ch == '"') {
      // The text ends at the same quote that opened it, so the other kind may stand inside; there
      // is no escape character.
      size_t end = s_.find(ch, i_ + 1);
      if (end == std::string_view::npos || end - i_ - 1 > 255) fail(-57);
      KeyValue v{'C', std::string(s_.substr(i_ + 1, end - i_ - 1)), 0, false};
      i_ = end + 1;
      return constant(std::move(v));
    }
    // A sign is taken as the start of a number, so -FIELD ends in -65 for want of digits.
    if (digit(ch) || ch == '-' || ch == '+' || (ch == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1])))
      return number();
    if (letter(ch)) return name();
    fail(-65);
  }

  ExprNode number() {
    size_t start = i_;
    if (s_[i_] == '-' || s_[i_] == '+') ++i_;
    size_t digitsAt = i_;
    while (i_ < s_.size() && digit(s_[i_])) ++i_;
    // The point counts only when a digit follows, so in X=1.AND.Y the constant is 1 and .AND.
    // stays for the operator.
    if (i_ < s_.size() && s_[i_] == '.' && i_ + 1 < s_.size() && digit(s_[i_ + 1])) {
      ++i_;
      while (i_ < s_.size() && digit(s_[i_])) ++i_;
    }
    if (i_ == digitsAt) fail(-65);
    if (i_ < s_.size() && upper(s_[i_]) == 'E') {
      size_t e = i_ + 1;
      if (e < s_.size() && (s_[e] == '-' || s_[e] == '+')) ++e;
      if (e < s_.size() && digit(s_[e])) {
        i_ = e;
        while (i_ < s_.size() && digit(s_[i_])) ++i_;
      }
    }
    // strtod needs a terminating NUL, which a view lacks, hence the copy. 1E999 becomes infinite
    // and is refused.
    double v = std::strtod(std::string(s_.substr(start, i_ - start)).c_str(), nullptr);
    if (!std::isfinite(v)) fail(-61);
    return constant({'N', "", v, false});
  }

  ExprNode name() {
    size_t start = i_;
    // Takes path characters too, because an alias may be a full path, as in
    // C:\DATA\CUST.DBF->NAME; only the -> behind it tells an alias from a plain name.
    while (i_ < s_.size() && (letter(s_[i_]) || digit(s_[i_]) || s_[i_] == '\\' || s_[i_] == '.' || s_[i_] == ':'))
      ++i_;
    std::string full(s_.substr(start, i_ - start));
    skip();
    if (s_.substr(i_, 2) == "->") {
      i_ += 2;
      // The slot goes into the node, so evaluation reads that table's image instead of the record
      // passed in.
      int slot = aliasTable(full);
      skip();
      size_t f = i_;
      while (i_ < s_.size() && (letter(s_[i_]) || digit(s_[i_]))) ++i_;
      return field(*c_.tables[slot], slot, std::string(s_.substr(f, i_ - f)));
    }
    // Dots end a plain name: FIELD.AND.X is FIELD .AND. X.
    size_t dot = full.find_first_of(".\\:");
    if (dot != std::string::npos) {
      i_ = start + dot;
      full.resize(dot);
    }
    skip();
    if (i_ < s_.size() && s_[i_] == '(') {
      ++i_;
      return function(full);
    }
    if (full.size() > 10) fail(-81);
    return field(*c_.tables[table_], -1, full);
  }

  // Compares bare file names without regard to case, so cust matches C:\DATA\CUST.DBF. If two open
  // tables share a name, the first in openOrder wins.
  int aliasTable(const std::string& alias) {
    for (int slot : c_.openOrder) {
      const std::string& path = c_.tables[slot]->path;
      size_t sep = path.find_last_of("\\/:");
      std::string base = path.substr(sep == std::string::npos ? 0 : sep + 1);
      base = base.substr(0, base.find('.'));
      std::string a = alias;
      size_t asep = a.find_last_of("\\/:");
      if (asep != std::string::npos) a = a.substr(asep + 1);
      a = a.substr(0, a.find('.'));
      if (lstrcmpi(base.c_str(), a.c_str()) == 0) return slot;
    }
    fail(-56);
  }

  ExprNode field(const Table& t, int slot, const std::string& fname) {
    for (const auto& f : t.fields)
      if (lstrcmpi(f.name.c_str(), fname.c_str()) == 0) {
        ExprNode n;
        n.kind = ExprNode::kField;
        n.table = slot;
        n.offset = f.offset;
        n.width = f.width;
        n.type = f.type;
        return n;
      }
    fail(-81);
  }

  // Only the name and the punctuation are checked here; argument counts and types wait for
  // evaluation.
  ExprNode function(const std::string& fname) {
    std::string up = fname;
    for (auto& ch : up) ch = upper(ch);
    bool known = false;
    for (const char* f : kFunctions) known = known || up == f;
    if (!known) fail(-64);
    ExprNode n;
    n.kind = ExprNode::kFunc;
    n.op = up;
    if (sym(")")) return n;
    for (;;) {
      n.kids.push_back(orExpr());
      if (sym(")")) return n;
      if (!sym(",")) {
        skip();
        fail(i_ >= s_.size() ? -63 : -58);
      }
    }
  }
};

bool truth(char c) { return c == 'Y' || c == 'y' || c == 'T' || c == 't' || c == '1'; }

// Caps text results at kWorkArea, so a chain of concatenations cannot grow past it.
KeyValue charValue(std::string s) {
  if (s.size() > kWorkArea) fail(-61);
  return {'C', std::move(s), 0, false};
}
// Overflow and undefined results end here: (-8)^0.5 is not a number and gives -61.
KeyValue numberValue(double d) {
  if (!std::isfinite(d)) fail(-61);
  return {'N', "", d, false};
}
KeyValue logicalValue(bool b) { return {'L', "", 0, b}; }

// Walks the tree without changing it, so one Expr serves many records. The client and the record
// are held by reference and must outlive the evaluator.
class Evaluator {
 public:
  Evaluator(Client& c, const std::vector<uint8_t>& record) : c_(c), record_(record) {}

  KeyValue eval(const ExprNode& n) {
    switch (n.kind) {
      case ExprNode::kConst: return n.value;
      case ExprNode::kField: return fieldValue(n);
      case ExprNode::kUnary: {
        KeyValue v = eval(n.kids[0]);
        if (v.type != 'L') fail(-62);
        return logicalValue(!v.logical);
      }
      // Both sides are evaluated first, so .AND. and .OR. do not stop early: an error on the right
      // surfaces even when the left decides the result.
      case ExprNode::kBinary: return binary(n.op, eval(n.kids[0]), eval(n.kids[1]));
      case ExprNode::kFunc: return function(n);
    }
    fail(-58);
  }

 private:
  Client& c_;
  const std::vector<uint8_t>& record_;

  KeyValue fieldValue(const ExprNode& n) {
    const std::vector<uint8_t>* rec = &record_;
    if (n.table >= 0) {
      // The other table may have been closed since the expression was compiled, so the slot is
      // tested on each read.
      if (n.table >= static_cast<int>(c_.tables.size()) || !c_.tables[n.table]) fail(-56);
      rec = &c_.tables[n.table]->image;
    }
    if (static_cast<size_t>(n.offset + n.width) > rec->size()) fail(-58);
    std::string text(reinterpret_cast<const char*>(rec->data() + n.offset), n.width);
    switch (n.type) {
      case 'N': return numberValue(leadingNumber(text));
      case 'L': return logicalValue(!text.empty() && truth(text[0]));
      case 'D': return {'D', text, 0, false};
      // Trailing blanks stay, so a character field yields its full width in each record, which
      // keeps key lengths constant.
      default: return charValue(text);
    }
  }

  // Compares only the shorter length, so "SMITH" equals "SMITHSON" and an empty text equals any
  // other.
  static int compareBytes(const std::string& a, const std::string& b) {
    size_t n = std::min(a.size(), b.size());
    return std::memcmp(a.data(), b.data(), n);
  }

  KeyValue binary(const std::string& op, const KeyValue& a, const KeyValue& b) {
    if (op == ".AND." || op == ".OR.") {
      if (a.type != 'L' || b.type != 'L') fail(-62);
      return logicalValue(op == ".AND." ? a.logical && b.logical : a.logical || b.logical);
    }
    if (op == "$") {
      if (a.type != 'C' || b.type != 'C') fail(-62);
      return logicalValue(a.text.empty() || b.text.find(a.text) != std::string::npos);
    }
    if (op == "=" || op == "<>" || op == "<" || op == ">" || op == "<=" || op == ">=") {
      if (a.type != b.type || a.type == 'L') fail(-62);
      int r = a.type == 'N' ? (a.number < b.number ? -1 : a.number > b.number ? 1 : 0) : compareBytes(a.text, b.text);
      bool v = op == "=" ? r == 0 : op == "<>" ? r != 0 : op == "<" ? r < 0 : op == ">" ? r > 0 : op == "<=" ? r <= 0 : r >= 0;
      return logicalValue(v);
    }
    if (a.type == 'N' && b.type == 'N') {
      if (op == "+") return numberValue(a.number + b.number);
      if (op == "-") return numberValue(a.number - b.number);
      if (op == "*") return numberValue(a.number * b.number);
      // A zero divisor gives back the dividend instead of an error: 7/0 is 7.
      if (op == "/") return numberValue(b.number == 0 ? a.number : a.number / b.number);
      if (op == "^") return numberValue(std::pow(a.number, b.number));
    }
    if (a.type == 'C' && b.type == 'C') {
      if (op == "+") return charValue(a.text + b.text);
      // Moves the left text's trailing blanks to the end: "AB  " - "CD" is "ABCD  ". The length
      // stays the sum of both, whatever the contents.
      if (op == "-") {
        size_t keep = a.text.find_last_not_of(' ');
        keep = keep == std::string::npos ? 0 : keep + 1;
        return charValue(a.text.substr(0, keep) + b.text + std::string(a.text.size() - keep, ' '));
      }
    }
    fail(-62);
  }

  KeyValue arg(const ExprNode& n, size_t k, char type) {
    if (k >= n.kids.size()) fail(-62);
    KeyValue v = eval(n.kids[k]);
    if (v.type != type) fail(-62);
    return v;
  }

  KeyValue function(const ExprNode& n) {
    const std::string& f = n.op;
    auto arity = [&](size_t lo, size_t hi) {
      if (n.kids.size() < lo || n.kids.size() > hi) fail(-62);
    };
    if (f == "DATE") {
      arity(0, 0);
      return {'D', today(), 0, false};
    }
    if (f == "TIME") {
      arity(0, 0);
      return charValue(timeText());
    }
    if (f == "RECCOUNT") fail(-64);
    if (f == "DTOC" || f == "DTOS") {
      arity(1, 1);
      KeyValue d = arg(n, 0, 'D');
      std::string out;
      if (!formatDate(d.text, c_.dateFormat, out) || blankDate(d.text)) out.clear();
      // Exactly 8 characters for any date, blank ones included, so keys built on this do not vary
      // in length.
      out.resize(8, ' ');
      return charValue(out);
    }
    if (f == "CTOD") {
      arity(1, 1);
      KeyValue s = arg(n, 0, 'C');
      std::string date;
      if (!parseDate(s.text, c_.dateFormat, date)) date = "        ";
      return {'D', date, 0, false};
    }
    if (f == "STR") {
      arity(1, 3);
      double v = arg(n, 0, 'N').number;
      int width = n.kids.size() > 1 ? static_cast<int>(arg(n, 1, 'N').number) : 10;
      int decimals = n.kids.size() > 2 ? static_cast<int>(arg(n, 2, 'N').number) : 2;
      std::string out;
      numberText(v, width, decimals, out);
      return charValue(out);
    }
    if (f == "VAL") {
      arity(1, 1);
      return numberValue(leadingNumber(arg(n, 0, 'C').text));
    }
    if (f == "SUBSTR") {
      arity(3, 3);
      std::string s = arg(n, 0, 'C').text;
      double start = arg(n, 1, 'N').number, length = arg(n, 2, 'N').number;
      // The clamp below would turn the start into 0 for an empty text, and from - 1 would then lie
      // outside it.
      if (s.empty()) return charValue("");
      // Start is held within 1 to the text's length and length within 0 to the same, fractions
      // dropped: SUBSTR("ABCDE",9,2) starts at 5 and gives "E".
      long from = start < 1 ? 1 : start > static_cast<double>(s.size()) ? static_cast<long>(s.size()) : static_cast<long>(start);
      long len = length < 0 ? 0 : length > static_cast<double>(s.size()) ? static_cast<long>(s.size()) : static_cast<long>(length);
      return charValue(s.substr(from - 1, len));
    }
    if (f == "IIF") {
      arity(3, 3);
      bool cond = arg(n, 0, 'L').logical;
      // Both branches are evaluated and must agree in type, so the result's type cannot change
      // from record to record.
      KeyValue a = eval(n.kids[1]), b = eval(n.kids[2]);
      if (a.type != b.type) fail(-62);
      return cond ? a : b;
    }
    if (f == "DELETED") {
      arity(0, 0);
      return logicalValue(!record_.empty() && record_[0] == '*');
    }
    if (f == "DEL") {
      arity(0, 0);
      return charValue(std::string(1, record_.empty() ? ' ' : static_cast<char>(record_[0])));
    }
    if (f == "UPPER") {
      arity(1, 1);
      std::string s = arg(n, 0, 'C').text;
      for (auto& ch : s)
        if (ch >= 'a' && ch <= 'z') ch = static_cast<char>(ch - 32);
      return charValue(s);
    }
    fail(-64);
  }
};

}  // namespace

ExprPtr compileExpr(Client& c, int tableSlot, std::string_view text) {
  if (tableSlot < 0 || tableSlot >= static_cast<int>(c.tables.size()) || !c.tables[tableSlot]) fail(-12);
  if (text.size() > 255) fail(-52);
  ExprPtr e(new Expr);
  e->table = tableSlot;
  e->text.assign(text);
  Parser p(c, tableSlot, text);
  e->root = p.parse();
  return e;
}

// The record may be any buffer in the table's layout: the current image, the stored one, or a row
// read during a build.
KeyValue evalExpr(Client& c, const Expr& e, const std::vector<uint8_t>& record) {
  Evaluator ev(c, record);
  return ev.eval(e.root);
}

}  // namespace ql::db3
