// The parser of Quilltalk: recursive descent over the token filter, with the
// language's ten binary precedence levels. At each point where it reads a
// token it names the tokens it could take there (its "site"); together with
// what the enclosing construct takes next (the innermost follow set) that
// answers the token filter's question whether a token is accepted here.
#include "ql30cmp/parser.h"
#include "ql30cmp/trace.h"

#include <algorithm>
#include <bitset>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "platform/kernel.h"
#include "ql30utl/sym.h"
#include "ql30cmp/tokens.h"
#include "ql30cmp/vocabulary.h"

namespace ql::cmp {

namespace {

using namespace tok;

// Turns a script, a command or an expression into a Tree with one token of lookahead, stopping at
// the first failure. parse makes a Parser and calls run, which leads through block and statement
// to the command routines, and these return to expr and container for operands. Reading and
// tokenising depend on each other: peek publishes the tokens wanted, the filter calls accepts
// while it reads, and the answer can change what a word becomes. Scope objects keep the shared
// state in step: the follow sets, the nesting depth and the flag that holds back "of".
constexpr WORD kVocabResourceTypes = 5;  // the utilities' vocabulary of resource type words

// A set of token numbers, one bit each. has answers false for a number outside 0 to 639, while
// building or extending a set with such a number throws std::out_of_range from bitset::set.
struct TokSet {
  std::bitset<tok::Limit> bits;
  TokSet() = default;
  TokSet(std::initializer_list<int> l) {
    for (int t : l) bits.set(static_cast<size_t>(t));
  }
  bool has(int t) const { return t >= 0 && t < tok::Limit && bits.test(static_cast<size_t>(t)); }
  TokSet operator|(const TokSet& o) const {
    TokSet s;
    s.bits = bits | o.bits;
    return s;
  }
  TokSet& add(int t) {
    bits.set(static_cast<size_t>(t));
    return *this;
  }
};

// The binary operators by level, loosest first.
const std::vector<std::vector<int>>& levels() {
  // Row order is precedence: binary works through the rows by index and passes to unary after the
  // tenth. kCaretLevel and kCompareLevel are positions in this list, so inserting or moving a row
  // means changing them too.
  static const std::vector<std::vector<int>> l = {
      {Or},
      {And},
      {Compare, Is, IsIn, IsNot, IsNotIn, Contains},
      {Amp, AmpAmp},
      {Plus, Minus},
      {Star, Slash, Div, Mod},
      {Caret},
      {BitOr, BitXor},
      {BitAnd},
      {ShiftLeft, ShiftRight},
  };
  return l;
}
constexpr size_t kCaretLevel = 6;
constexpr size_t kCompareLevel = 2;

const TokSet& binaryOps() {
  static const TokSet s = [] {
    TokSet t;
    for (const auto& l : levels())
      for (int op : l) t.add(op);
    // This word is no operator, but it may follow a comparison. Having it in the set lets the
    // filter accept it where an operator could stand.
    t.add(As);
    return t;
  }();
  return s;
}

// These take a single index, as in word 2 of t. The plural words of rangeWords take two bounds, as
// in words 2 to 5 of t, and chunk tells the two forms apart by testing that set.
const TokSet& chunkWords() {
  static const TokSet s{Char, Word, TextLine, Item};
  return s;
}
const TokSet& rangeWords() {
  static const TokSet s{Chars, Words, TextLines, Items};
  return s;
}
// Last, Any and Mid count as ordinals too. With a chunk or a page the token is stored as it is;
// with an object type it has to become a number, which works for First to Tenth and for Last.
const TokSet& ordinals() {
  static const TokSet s{First, Second, Third, Fourth, Fifth, Sixth, Seventh, Eighth, Ninth, Tenth, Last, Any, Mid};
  return s;
}

// Tokens that begin an operand.
const TokSet& operandStart() {
  // primary needs a case for each of these tokens, or has to find it in the chunk, range or
  // ordinal sets. A token added here without either ends in the syntax error at the bottom of
  // primary.
  static const TokSet s = TokSet{Number, String, Constant, Literal, Function, Property, SysVar, It,
                                 CommandWindow, My, Name, ResourceType, ObjectType, This, Self, Target,
                                 LParen, Book, Background, Page, Next, Prev, MenuState, MenuItemChecked,
                                 MenuItemEnabled, MenuEnabled, SetMenuName, SetMenuHelpText, SetMenuItemName,
                                 SetMenuItemHelpText, Dimensions, ChooseResource, ResourceCount, ResourceList,
                                 TextFromPoint} |
                          chunkWords() | rangeWords() | ordinals();
  return s;
}
const TokSet& exprStart() {
  // What may begin a whole expression: an operand or one of the four prefix operators that unary
  // reads. Commands also test against this set to see whether an optional operand is there.
  static const TokSet s = operandStart() | TokSet{Minus, Not, BitNot, Argument};
  return s;
}

const TokSet& statementWords() {
  // Words that choose a statement form. statement handles the block forms and declarations itself
  // and passes the rest to commandFamily, so a new command needs an entry here and a row there.
  static const TokSet s{Activate, Add, Align, Ask, Beep, Break, Clear, CloseFile, CloseRemote, KeepRemote,
                        Continue, Copy, CreateFile, Decrement, Disable, Enable, Deactivate, Check, Uncheck,
                        Remove, Drag, Draw, Edit, Execute, ExecuteRemote, GetRemote, Export, Extend, Fill,
                        Flip, Format, Forward, ForwardTo, FxDissolve, FxWipe, FxZoom, Transition, Get, Go,
                        Hide, Import, ImportGraphic, Increment, Insert, Local, System, Magnify, Move, New,
                        Open, Close, OpenFile, Pause, Pop, Print, Push, Put, ReadFile, Store, Replace,
                        Request, Reset, RespondRemote, Restore, Return, Run, Save, Search, Seed, SeekFile,
                        Select, Send, SendNotifyBefore, SendNotifyAfter, Set, SetRemote, Show, Sort,
                        UntranslateWM, UntranslateAllWM, UnlinkDll, Unselect, WriteFile, If, While, Do,
                        Step, Conditions, Start, In, LinkDll, TranslateWM};
  return s;
}
const TokSet& statementStart() {
  static const TokSet s = statementWords() | operandStart();
  return s;
}

// What may end a command. End is included because in the Command form the last line may stop at
// the end of the text; inside a handler, block still insists on Line.
const TokSet kLineEnd{Line, End};

}  // namespace

class Parser {
 public:
  // The filter keeps a callback that holds this, so the object must stay where it was built. The
  // text is viewed and not copied, so it has to outlive the parser.
  Parser(std::string_view text, Tree& tree)
      : filter_(text, [this](int t) { return accepts(t); }), tree_(tree), text_(text) {}

  NodeId run(StartForm form);

  // Asks the innermost follow set only, not the ones outside it. A construct that opens a Follow
  // must therefore include whatever the enclosing one allows at that point, as unary and operand
  // do by merging follow_.back(). The filter calls this while peek is reading.
  bool accepts(int t) const {
    bool yes = (site_ && site_->has(t)) || (!follow_.empty() && follow_.back()->has(t));
    if (tracing(kTraceParser)) {
      trace(kTraceParser, "yyexpect(%d) in state %d", t, 0);  // no parser states here: 0
      trace(kTraceParser, "%s", yes ? " -> TRUE" : " -> FALSE");
    }
    return yes;
  }

 private:
  // Reading tokens.
  const Token& peek(const TokSet& site) {
    // A token is read only when none is waiting, so the first peek at a position decides what the
    // filter was told; a later peek with another set gets the same token back. The reference
    // points into la_ and must not be used after take.
    if (!la_) {
      // Set just for the length of this read, since the set is often a temporary of the caller.
      site_ = &site;
      la_ = filter_.next();
      site_ = nullptr;
      if (tracing(kTraceParser)) trace(kTraceParser, "Read char %d", la_->tok);
      if (tokens_) tokens_->push_back(*la_);
    }
    return *la_;
  }
  int peekTok(const TokSet& site) { return peek(site).tok; }
  // A token must be waiting, so callers peek first. Its span is kept in last_, which gives an
  // error a place when no token is waiting.
  Token take() {
    Token t = *la_;
    la_.reset();
    last_ = t.at;
    return t;
  }
  // Takes the token only when it is t; otherwise it stays waiting for the next test.
  bool accept(int t) {
    TokSet s{t};
    if (peekTok(s) != t) return false;
    take();
    return true;
  }
  Token expect(int t) {
    TokSet s{t};
    if (peekTok(s) != t) syntaxError();
    return take();
  }
  Token expectOneOf(const TokSet& s) {
    if (!s.has(peekTok(s))) syntaxError();
    return take();
  }
  // Reports message 1 at the waiting token, or at the last one taken when none is waiting.
  [[noreturn]] void syntaxError() {
    TextSpan at = la_ ? la_->at : last_;
    throw ParseFailure{ParseError{1, kParseScriptError, at}};
  }
  [[noreturn]] void failAt(int id, int status, const TextSpan& at) {
    throw ParseFailure{ParseError{id, status, at}};
  }

  // Follow sets: each names everything the enclosing construct may take
  // after the part being parsed.
  struct Follow {
    // The set is copied in because callers pass temporaries, and the address of that copy goes on
    // the stack of follow sets. Copying a Follow is barred, since a copy's destructor would pop an
    // entry that the copy did not push.
    Follow(Parser& parser, TokSet s) : p(parser), set(std::move(s)) { p.follow_.push_back(&set); }
    ~Follow() { p.follow_.pop_back(); }
    Follow(const Follow&) = delete;
    Follow& operator=(const Follow&) = delete;
    Parser& p;
    TokSet set;
  };
  struct Nest {
    // Counts one level of recursion: level 150 passes, level 151 ends the parse with message 10.
    // unary, block, statement and the right side of ^ each hold one, which bounds the call depth
    // on deeply nested text.
    explicit Nest(Parser& parser, const TextSpan& at) : p(parser) {
      if (++p.depth_ > kMaxNesting) p.failAt(10, kParseInternal, at);
    }
    ~Nest() { --p.depth_; }
    Parser& p;
  };
  // "of" after a chunk index ends the index.
  struct NoOf {
    // Sets the flag for a scope and then restores the old value. It is true while an index or a
    // designator is read, and false again inside brackets and full expressions, where an "of"
    // belongs to the inner text.
    NoOf(Parser& parser, bool v) : p(parser), old(parser.noOf_) { p.noOf_ = v; }
    ~NoOf() { p.noOf_ = old; }
    Parser& p;
    bool old;
  };

  // The place for a node that is made before its own first token is taken.
  TextSpan here() { return la_ ? la_->at : last_; }
  NodeId leaf(NodeKind k, const Token& t, int op = 0) {
    NodeId n = tree_.add(k, op, t.at);
    return n;
  }
  NodeId word(const Token& t) { return tree_.add(NodeKind::Word, t.tok, t.at); }
  std::string textOf(const TextSpan& s) const {
    // substr throws when the start lies past the end, so that case gives an empty string here.
    if (s.pos > text_.size()) return std::string();
    return std::string(text_.substr(s.pos, s.len));
  }
  // The text of a string token without its quotes.
  std::string stringBody(const TextSpan& s) const {
    // One byte is dropped at each end: a span at 10 of length 7 yields the 5 bytes from 11. A span
    // too short for two quotes gives empty text.
    if (s.len < 2) return std::string();
    return textOf(TextSpan{s.pos + 1, s.len - 2, s.line, s.col});
  }
  // Empty while noOf_ is set, because the reader of an index must not claim the "of". The
  // construct around it names the word in its follow set instead.
  TokSet ofSite() const { return noOf_ ? TokSet{} : TokSet{OfObject}; }

  // Expressions.
  NodeId expr(const TokSet& follow);
  NodeId binary(size_t level);
  NodeId unary();
  NodeId operand(const TokSet& follow);
  NodeId primary();
  NodeId nameTail(const Token& t);
  NodeId args(NodeId into);
  NodeId parenArgs();
  NodeId ofClause(NodeId ref);
  NodeId objectRef(const Token& head, int op, int aux);
  NodeId chunk(const Token& head, int ordinal);
  NodeId menuFunction(const Token& head, bool setter);
  NodeId list(const TokSet& follow);
  NodeId point(const TokSet& follow);
  NodeId container(const TokSet& follow);
  bool isContainer(NodeId n) const;

  // Statements.
  NodeId script();
  NodeId handler();
  NodeId params(const TokSet& follow);
  NodeId param(const TokSet& follow, bool declaration, const Token* takenName = nullptr);
  NodeId params(const TokSet& follow, const Token* takenFirst);
  NodeId dims();
  NodeId block(const TokSet& terminators, int nestWord);
  void endOf(int blockWord);
  NodeId statement();
  NodeId command(const Token& head);
  // Commands, read by family: commandFamily is the one table that chooses.
  // A family's function gets the command's node and the parts that add to it.
  struct CommandParts {
    // Shared steps of the command routines. Each adds its piece to the command's node as soon as
    // it is read, so the kids stand in source order.
    Parser& p;
    NodeId c;
    void e(const TokSet& follow) { p.tree_.addKid(c, p.expr(follow)); }
    void v(const TokSet& follow) { p.tree_.addKid(c, p.container(follow)); }
    // Reads the keyword and its expression as a Clause if the keyword comes next, and says whether
    // it did. follow takes part in the test as well, because the token read here may already be
    // what ends the command.
    bool opt(int kw, const TokSet& follow) {
      if (p.peekTok(TokSet{kw} | follow) != kw) return false;
      p.clause(c, kw, follow);
      return true;
    }
    // The site names just the keyword. A line end is still accepted through the follow set that
    // block keeps around each statement.
    bool optWord(int kw) {
      if (p.peekTok(TokSet{kw}) != kw) return false;
      p.tree_.addKid(c, p.word(p.take()));
      return true;
    }
    void oneWord(const TokSet& s) { p.tree_.addKid(c, p.word(p.expectOneOf(s))); }
    // Both parts are optional, but their order is fixed: application, then topic.
    void remoteTail() {
      opt(Application, kLineEnd | TokSet{Topic});
      opt(Topic, kLineEnd);
    }
    // Reads the item, an optional "in menu" path and an optional level, as in x in menu m at
    // reader. The caller has taken the word before the item.
    void menuItemTail() {
      TokSet f = kLineEnd | TokSet{In, At};
      e(f);
      if (p.peekTok(f) == In) {
        p.take();
        p.menuPath(c, kLineEnd | TokSet{At});
      }
      p.atLevel(c);
    }
  };
  using CommandFamily = NodeId (Parser::*)(const Token&, CommandParts&);
  static CommandFamily commandFamily(int tok);
  NodeId cmdActivate(const Token& head, CommandParts& k);
  NodeId cmdDeactivate(const Token& head, CommandParts& k);
  NodeId cmdAdd(const Token& head, CommandParts& k);
  NodeId cmdOneExpression(const Token& head, CommandParts& k);
  NodeId cmdAsk(const Token& head, CommandParts& k);
  NodeId cmdDecrement(const Token& head, CommandParts& k);
  NodeId cmdGet(const Token& head, CommandParts& k);
  NodeId cmdPop(const Token& head, CommandParts& k);
  NodeId cmdStore(const Token& head, CommandParts& k);
  NodeId cmdReplace(const Token& head, CommandParts& k);
  NodeId cmdReset(const Token& head, CommandParts& k);
  NodeId cmdRestore(const Token& head, CommandParts& k);
  NodeId cmdSet(const Token& head, CommandParts& k);
  NodeId cmdSort(const Token& head, CommandParts& k);
  NodeId cmdBreak(const Token& head, CommandParts& k);
  NodeId cmdContinue(const Token& head, CommandParts& k);
  NodeId cmdForward(const Token& head, CommandParts& k);
  NodeId cmdForwardTo(const Token& head, CommandParts& k);
  NodeId cmdReturn(const Token& head, CommandParts& k);
  NodeId cmdGo(const Token& head, CommandParts& k);
  NodeId cmdPause(const Token& head, CommandParts& k);
  NodeId cmdSend(const Token& head, CommandParts& k);
  NodeId cmdClear(const Token& head, CommandParts& k);
  NodeId cmdCopy(const Token& head, CommandParts& k);
  NodeId cmdEdit(const Token& head, CommandParts& k);
  NodeId cmdExtend(const Token& head, CommandParts& k);
  NodeId cmdFormat(const Token& head, CommandParts& k);
  NodeId cmdHide(const Token& head, CommandParts& k);
  NodeId cmdShow(const Token& head, CommandParts& k);
  NodeId cmdInsert(const Token& head, CommandParts& k);
  NodeId cmdSearch(const Token& head, CommandParts& k);
  NodeId cmdSelect(const Token& head, CommandParts& k);
  NodeId cmdDrag(const Token& head, CommandParts& k);
  NodeId cmdDraw(const Token& head, CommandParts& k);
  NodeId cmdFill(const Token& head, CommandParts& k);
  NodeId cmdFlip(const Token& head, CommandParts& k);
  NodeId cmdMagnify(const Token& head, CommandParts& k);
  NodeId cmdMove(const Token& head, CommandParts& k);
  NodeId cmdCloseRemote(const Token& head, CommandParts& k);
  NodeId cmdExecuteRemote(const Token& head, CommandParts& k);
  NodeId cmdSetRemote(const Token& head, CommandParts& k);
  NodeId cmdRequest(const Token& head, CommandParts& k);
  NodeId cmdExport(const Token& head, CommandParts& k);
  NodeId cmdImport(const Token& head, CommandParts& k);
  NodeId cmdPrint(const Token& head, CommandParts& k);
  NodeId cmdRun(const Token& head, CommandParts& k);
  NodeId cmdSave(const Token& head, CommandParts& k);
  NodeId cmdUntranslateWM(const Token& head, CommandParts& k);
  NodeId cmdUntranslateAllWM(const Token& head, CommandParts& k);
  NodeId cmdUnlinkDll(const Token& head, CommandParts& k);
  NodeId cmdFxDissolve(const Token& head, CommandParts& k);
  NodeId cmdFxWipe(const Token& head, CommandParts& k);
  NodeId cmdTransition(const Token& head, CommandParts& k);
  NodeId cmdReadFile(const Token& head, CommandParts& k);
  NodeId cmdSeekFile(const Token& head, CommandParts& k);
  NodeId cmdWriteFile(const Token& head, CommandParts& k);
  NodeId clause(NodeId cmd, int keyword, const TokSet& follow);
  NodeId message(int op, const TokSet& follow);
  NodeId menuPath(NodeId cmd, const TokSet& follow);
  void atLevel(NodeId cmd);
  void speedAndTo(NodeId cmd, const TokSet& follow);
  NodeId sortKeys(NodeId cmd);
  NodeId searchOptions(NodeId cmd);
  NodeId declaration(const Token& head);
  NodeId linkDll(const Token& head);
  NodeId translate(const Token& head);
  NodeId assignmentOrMessage();

  TokenFilter filter_;
  Tree& tree_;
  std::string_view text_;
  // The one token of lookahead, empty between take and the next peek.
  std::optional<Token> la_;
  const TokSet* site_ = nullptr;
  // Points at the sets inside Follow objects on the call stack, innermost last. expr and block
  // push one before an operand can be read, which is why operand uses back() without a test.
  std::vector<const TokSet*> follow_;
  TextSpan last_;
  int depth_ = 0;
  // True while an "of" belongs to the construct outside the operand being read.
  bool noOf_ = false;
  // Name of the handler being read, for checking a name repeated after its end.
  std::string handlerName_;

 public:
  // When set, peek appends each token as it is read, so a token is recorded once however often it
  // is peeked at.
  std::vector<Token>* tokens_ = nullptr;
};

// ---------------------------------------------------------------- expressions

NodeId Parser::expr(const TokSet& follow) {
  // follow is what the caller takes next, such as Comma and RParen for an argument. The flag is
  // cleared because a full expression owns the "of" words inside it; operand, which reads an index
  // or a designator, leaves the flag alone.
  Follow f(*this, follow);
  NoOf no(*this, false);
  return binary(0);
}

// The left side comes from the next tighter level, then operators of this level are folded in by a
// loop. In 1 + 2 * 3 the + is found at level 4 and its right side is read at level 5, so 2 * 3 is
// grouped first; a - b - c becomes (a - b) - c without deeper recursion.
NodeId Parser::binary(size_t level) {
  if (level == levels().size()) return unary();
  NodeId lhs = binary(level + 1);
  const auto& ops = levels()[level];
  for (;;) {
    // All operators are offered, not just this row's, because the looser levels test the same
    // waiting token after this one returns.
    const Token& t = peek(binaryOps());
    bool here = false;
    for (int op : ops) here |= t.tok == op;
    if (!here) return lhs;
    Token opTok = take();
    NodeId rhs;
    if (level == kCaretLevel) {
      // a ^ b ^ c recurses once for each ^ and gives a ^ (b ^ c), so a chain of them counts
      // towards the nesting limit.
      Nest n(*this, opTok.at);
      rhs = binary(level);  // right-associative
    } else {
      rhs = binary(level + 1);
    }
    NodeId b = tree_.add(NodeKind::Binary, opTok.tok, opTok.at);
    if (opTok.tok == Compare) {
      tree_[b].aux = opTok.value;
    }
    tree_.addKid(b, lhs);
    tree_.addKid(b, rhs);
    // These three comparisons may carry a type word, as in a = b as number. Its token number goes
    // into flags, so on a Binary node flags holds a token and not the bits of kFixed and its
    // neighbours.
    if (level == kCompareLevel && (opTok.tok == Compare || opTok.tok == Is || opTok.tok == IsNot)) {
      if (peekTok(binaryOps()) == As) {
        take();
        static const TokSet kAsWords{NumberWord, Text, Date, NameWord};
        Token w = expectOneOf(kAsWords);
        tree_[b].flags = static_cast<uint16_t>(w.tok);
        tree_.cover(b, w.at);
      }
    }
    lhs = b;
    // The recursive call has taken any further ^, so there is nothing left to loop for.
    if (level == kCaretLevel) return lhs;
  }
}

// Prefix operators bind tighter than the binary ones, so -a ^ 2 is (-a) ^ 2. They stack by
// recursion, each costing a nesting level. Without one, a single operand is read under a follow
// set that joins the binary operators to whatever may follow the whole expression.
NodeId Parser::unary() {
  const Token& t = peek(exprStart());
  if (t.tok == Minus || t.tok == Not || t.tok == BitNot || t.tok == Argument) {
    Token op = take();
    Nest n(*this, op.at);
    NodeId u = tree_.add(NodeKind::Unary, op.tok, op.at);
    tree_.addKid(u, unary());
    return u;
  }
  Nest n(*this, t.at);
  // What follows the operand: an operator, or what follows the expression.
  Follow f(*this, follow_.empty() ? binaryOps() : binaryOps() | *follow_.back());
  return primary();
}

// An operand with the enclosing follow: the object after "of", the
// designator of an object reference, a chunk index.
NodeId Parser::operand(const TokSet& follow) {
  // Takes one operand and leaves an operator after it to the expression outside: for a property p,
  // p of page 3 + 1 is (p of page 3) + 1. The outer follow set is merged in because accepts looks
  // at the innermost one, so a follow set must already be in place.
  Follow f(*this, follow | binaryOps() | *follow_.back());
  return unary();
}

NodeId Parser::parenArgs() {
  Token open = expect(LParen);
  NodeId a = tree_.add(NodeKind::Args, 0, open.at);
  NoOf no(*this, false);
  static const TokSet kClose{RParen};
  // f() gives an Args node without kids. The closing bracket is offered just for this first test;
  // after a comma an expression must come.
  if (peekTok(exprStart() | kClose) != RParen) {
    for (;;) {
      tree_.addKid(a, expr(TokSet{Comma, RParen}));
      if (!accept(Comma)) break;
    }
  }
  tree_.cover(a, expect(RParen).at);
  return a;
}

NodeId Parser::ofClause(NodeId ref) {
  // Adds a Clause with the object if "of" comes next, and otherwise returns ref as it was. Chains
  // group to the right: in p of a of b the operand after the first "of" is a of b as a whole.
  if (!noOf_ && peekTok(ofSite()) == OfObject) {
    Token of = take();
    NodeId c = tree_.add(NodeKind::Clause, OfObject, of.at);
    tree_.addKid(c, operand(TokSet{}));
    tree_.addKid(ref, c);
  }
  return ref;
}

// Reads what follows a type word already taken: an id with its operand, a plain designator, or
// nothing, and then an optional "of". In button x of page 3 the designator x is read with noOf_
// set, so it stops before the "of" and page 3 attaches to the button.
NodeId Parser::objectRef(const Token& head, int op, int aux) {
  NodeId r = tree_.add(NodeKind::ObjectRef, op, head.at);
  tree_[r].aux = aux;
  TokSet after = ofSite();
  TokSet site = operandStart() | TokSet{Id} | after;
  const Token& t = peek(site);
  if (t.tok == Id) {
    take();
    tree_[r].flags |= kById;
    NoOf no(*this, true);
    tree_.addKid(r, operand(after));
  } else if (operandStart().has(t.tok) && t.tok != LParen) {
    NoOf no(*this, true);
    tree_.addKid(r, operand(after));
  } else if (op == ResourceType) {
    // A resource type needs a designator, whereas an object type, a page, a book or a background
    // may stand alone.
    syntaxError();
  }
  return ofClause(r);
}

// words 2 to 5 of t gives the kids 2, 5 and t; word 2 of t gives 2 and t; first word of t gives t
// alone, with the ordinal in aux. The text cut from is the last kid in each form, and isContainer
// relies on that.
NodeId Parser::chunk(const Token& head, int ordinal) {
  if (rangeWords().has(head.tok)) {
    NodeId c = tree_.add(NodeKind::ChunkRange, head.tok, head.at);
    {
      // Keeps a name or reference used as a bound from taking an "of" that belongs to the chunk.
      NoOf no(*this, true);
      tree_.addKid(c, operand(TokSet{To}));
    }
    expect(To);
    {
      NoOf no(*this, true);
      tree_.addKid(c, operand(TokSet{OfChunk}));
    }
    expect(OfChunk);
    tree_.addKid(c, operand(TokSet{}));
    return c;
  }
  NodeId c = tree_.add(NodeKind::Chunk, head.tok, head.at);
  tree_[c].aux = ordinal;
  if (!ordinal) {
    NoOf no(*this, true);
    tree_.addKid(c, operand(TokSet{OfChunk}));
  }
  expect(OfChunk);
  tree_.addKid(c, operand(TokSet{}));
  return c;
}

// Kids come in this order: the first argument, one Clause for each "in menu", an optional level,
// then the arguments after commas. A setter must have one such argument, and both kinds may end
// with one more.
NodeId Parser::menuFunction(const Token& head, bool setter) {
  NodeId m = tree_.add(NodeKind::MenuFunction, head.tok, head.at);
  expect(LParen);
  NoOf no(*this, false);
  TokSet follow{In, At, Comma, RParen};
  tree_.addKid(m, expr(follow));
  {
    // expr has popped its own follow set by now, so the tokens that may come after it are put back
    // for the clause tests.
    Follow f(*this, follow);
    while (peekTok(TokSet{In}) == In) {
      Token in = take();
      NodeId c = tree_.add(NodeKind::Clause, In, in.at);
      expect(Menu);
      tree_.addKid(c, expr(follow));
      tree_.addKid(m, c);
    }
    atLevel(m);
  }
  if (setter) {
    expect(Comma);
    tree_.addKid(m, expr(TokSet{Comma, RParen}));
  }
  if (accept(Comma)) tree_.addKid(m, expr(TokSet{RParen}));
  tree_.cover(m, expect(RParen).at);
  return m;
}

// A name already read, with what may follow it: a call, array indexes or
// "of" and an object (a user property).
NodeId Parser::nameTail(const Token& t) {
  // The node starts as a Name and changes kind in place once the next token shows what it is, so
  // the text stays with it.
  NodeId n = leaf(NodeKind::Name, t);
  tree_[n].text = textOf(t.at);
  int next = peekTok(TokSet{LParen, LBracket} | ofSite());
  if (next == LParen) {
    tree_[n].kind = NodeKind::Call;
    tree_.addKid(n, parenArgs());
    return ofClause(n);
  }
  if (next == LBracket) {
    tree_[n].kind = NodeKind::Index;
    // Each bracket group becomes an Args of its own: a[1,2][3] has two, the first with two kids
    // and the second with one.
    while (peekTok(TokSet{LBracket}) == LBracket) {
      Token open = take();
      NodeId a = tree_.add(NodeKind::Args, 0, open.at);
      NoOf no(*this, false);
      for (;;) {
        tree_.addKid(a, expr(TokSet{Comma, RBracket}));
        if (!accept(Comma)) break;
      }
      tree_.cover(a, expect(RBracket).at);
      tree_.addKid(n, a);
    }
    return n;
  }
  if (next == OfObject && !noOf_) {
    tree_[n].kind = NodeKind::UserProp;
    Token of = take();
    NodeId c = tree_.add(NodeKind::Clause, OfObject, of.at);
    tree_.addKid(c, operand(TokSet{}));
    tree_.addKid(n, c);
  }
  return n;
}

// Reads one operand, chosen by its first token. The readers it calls expect that token to be taken
// already, and t is a copy because take empties la_.
NodeId Parser::primary() {
  const Token& peeked = peek(exprStart());
  if (!operandStart().has(peeked.tok)) syntaxError();
  Token t = take();
  switch (t.tok) {
    case Number: {
      NodeId n = leaf(NodeKind::Number, t);
      tree_[n].number = t.number;
      tree_[n].text = textOf(t.at);
      return n;
    }
    case String: {
      NodeId n = leaf(NodeKind::String, t);
      tree_[n].text = stringBody(t.at);
      return n;
    }
    // The 16-bit value is read as signed, which turns 65523 into -13, the form in which key codes
    // are kept.
    case Constant: return leaf(NodeKind::Constant, t, static_cast<SHORT>(t.value));
    case Literal: return leaf(NodeKind::Literal, t, t.value);
    case Function: {
      NodeId f = leaf(NodeKind::Function, t, t.value);
      if (peekTok(TokSet{LParen}) == LParen) {
        // Records that brackets were written, so f() and f stay distinct in the tree.
        tree_[f].flags |= kParens;
        tree_.addKid(f, parenArgs());
      }
      return f;
    }
    case Property: return ofClause(leaf(NodeKind::Property, t, t.value));
    case SysVar: return leaf(NodeKind::SysVar, t, t.value);
    case It: return leaf(NodeKind::It, t);
    case CommandWindow: return leaf(NodeKind::CmdWindow, t);
    case Self: return leaf(NodeKind::Self, t);
    case Target: return leaf(NodeKind::Target, t);
    case My: {
      NodeId m = leaf(NodeKind::My, t);
      // A property, a name with or without arguments, or TextFromPoint with its arguments may
      // follow. The flag kMy marks the last of these, as the same node kind is also made without
      // "my".
      Token w = expectOneOf(TokSet{Property, Name, TextFromPoint});
      NodeId k;
      if (w.tok == Property) {
        k = leaf(NodeKind::Property, w, w.value);
      } else if (w.tok == TextFromPoint) {
        k = leaf(NodeKind::TextFromPoint, w);
        tree_[k].flags |= kMy;
        tree_.addKid(k, parenArgs());
      } else {
        k = leaf(NodeKind::Name, w);
        tree_[k].text = textOf(w.at);
        if (peekTok(TokSet{LParen}) == LParen) {
          tree_[k].kind = NodeKind::Call;
          tree_.addKid(k, parenArgs());
        }
      }
      tree_.addKid(m, k);
      return m;
    }
    case Name: return nameTail(t);
    case ResourceType: {
      // Tells icon of x, the resource an object has, from icon 5, a particular resource. The site
      // covers all that objectRef would ask for, since objectRef is given this same waiting token.
      if (peekTok(operandStart() | TokSet{Id} | ofSite()) == OfObject && !noOf_) {
        take();
        NodeId r = leaf(NodeKind::ResourceOf, t);
        tree_[r].aux = t.value;
        tree_.addKid(r, operand(TokSet{}));
        return r;
      }
      return objectRef(t, ResourceType, t.value);
    }
    case ObjectType: return objectRef(t, ObjectType, t.value);
    case Book: case Background: case Page: return objectRef(t, t.tok, 0);
    case Next: case Prev: {
      expect(Page);
      NodeId r = tree_.add(NodeKind::ObjectRef, Page, t.at);
      // The direction is kept in aux, the place where an ordinal page such as third page keeps its
      // ordinal token.
      tree_[r].aux = t.tok;
      return ofClause(r);
    }
    case This: {
      Token w = expectOneOf(TokSet{Book, Background, Page, Window});
      NodeId n = leaf(NodeKind::This, t, w.tok);
      tree_.cover(n, w.at);
      return n;
    }
    case LParen: {
      NodeId inner = expr(TokSet{RParen});
      expect(RParen);
      // No node marks the brackets, so (x) is still a container when x is one, and the span is
      // that of the inner expression.
      return inner;
    }
    case MenuState: case MenuItemChecked: case MenuItemEnabled: case MenuEnabled:
      return menuFunction(t, false);
    case SetMenuName: case SetMenuHelpText: case SetMenuItemName: case SetMenuItemHelpText:
      return menuFunction(t, true);
    case Dimensions: {
      NodeId d = leaf(NodeKind::Dimensions, t);
      expect(LParen);
      tree_.addKid(d, container(TokSet{RParen}));
      tree_.cover(d, expect(RParen).at);
      return d;
    }
    case ChooseResource: case ResourceCount: case ResourceList: {
      NodeId r = leaf(NodeKind::ResourceFunction, t, t.tok);
      expect(LParen);
      NoOf no(*this, false);
      if (peekTok(exprStart() | TokSet{ResourceType}) == ResourceType) {
        // A bare resource type names the kind; with a designator it is a reference.
        Token rt = take();
        if (peekTok(TokSet{Comma}) == Comma) {
          NodeId w = tree_.add(NodeKind::Word, ResourceType, rt.at);
          tree_[w].aux = rt.value;
          tree_.addKid(r, w);
        } else {
          Follow f(*this, TokSet{Comma});
          tree_.addKid(r, objectRef(rt, ResourceType, rt.value));
        }
      } else {
        NodeId first = expr(TokSet{Comma});
        // A property word that is also a resource type ("icon", "palette")
        // standing alone names the type.
        const Node& f = tree_[first];
        if (f.kind == NodeKind::Property && f.kids.empty()) {
          const std::string w = textOf(f.at);
          // A negative answer means the word is no resource type, and the Property node then stays
          // as the argument.
          const SHORT type = SYMLOOKUPNUMBER(kVocabResourceTypes, w.c_str());
          if (type >= 0 && w.size() < 64) {
            first = tree_.add(NodeKind::Word, ResourceType, f.at);
            tree_[first].aux = type;
          }
        }
        tree_.addKid(r, first);
      }
      expect(Comma);
      tree_.addKid(r, expr(TokSet{RParen}));
      tree_.cover(r, expect(RParen).at);
      return r;
    }
    case TextFromPoint: {
      NodeId n = leaf(NodeKind::TextFromPoint, t);
      tree_.addKid(n, parenArgs());
      return ofClause(n);
    }
    default:
      break;
  }
  if (chunkWords().has(t.tok) || rangeWords().has(t.tok)) return chunk(t, 0);
  if (ordinals().has(t.tok)) {
    // The word after an ordinal chooses the node: a chunk, a page with the ordinal token in aux,
    // or an object type with a Number as its kid.
    Token w = expectOneOf(chunkWords() | TokSet{Page, ObjectType});
    if (w.tok == ObjectType) {
      // "second button": the object of that type by its number (last: 0).
      static const int kNumbers[] = {First, Second, Third, Fourth, Fifth, Sixth, Seventh, Eighth, Ninth, Tenth};
      const int* at = std::find(std::begin(kNumbers), std::end(kNumbers), t.tok);
      // Any and Mid have no number, so with an object type they fail at the ordinal. third button
      // passes and gets the kid 3.
      if (at == std::end(kNumbers) && t.tok != Last) failAt(1, kParseScriptError, t.at);
      NodeId r = tree_.add(NodeKind::ObjectRef, ObjectType, t.at);
      tree_[r].aux = static_cast<SHORT>(w.value);
      tree_.cover(r, w.at);
      NodeId n = tree_.add(NodeKind::Number, 0, t.at);
      tree_[n].number = at == std::end(kNumbers) ? 0 : static_cast<double>(at - std::begin(kNumbers) + 1);
      tree_[n].text = textOf(t.at);
      tree_.addKid(r, n);
      return ofClause(r);
    }
    if (w.tok == Page) {
      NodeId r = tree_.add(NodeKind::ObjectRef, Page, t.at);
      tree_[r].aux = t.tok;
      tree_.cover(r, w.at);
      return ofClause(r);
    }
    NodeId c = chunk(w, t.tok);
    // chunk starts its span at the chunk word; this takes in the ordinal before it.
    tree_.cover(c, t.at);
    return c;
  }
  // Reached only by a token that operandStart lists and nothing above handles.
  syntaxError();
}

// A lone expression comes back as it is, so a List node has at least two kids. Comma joins the
// follow set of each item, and the caller's own set says what may come after the last.
NodeId Parser::list(const TokSet& follow) {
  TokSet f = follow | TokSet{Comma};
  NodeId first = expr(f);
  if (peekTok(f) != Comma) return first;
  NodeId l = tree_.add(NodeKind::List, 0, tree_[first].at);
  tree_.addKid(l, first);
  while (accept(Comma)) tree_.addKid(l, expr(f));
  return l;
}

// Takes one comma at most: 10, 20 becomes a Point, while a lone expression is returned unchanged.
// A second comma is left waiting for the caller.
NodeId Parser::point(const TokSet& follow) {
  TokSet f = follow | TokSet{Comma};
  NodeId x = expr(f);
  if (peekTok(f) != Comma) return x;
  take();
  NodeId p = tree_.add(NodeKind::Point, 0, tree_[x].at);
  tree_.addKid(p, x);
  tree_.addKid(p, expr(follow));
  return p;
}

// Says whether the node names a place that a value can go to. A chunk counts when the text it is
// cut from does, through as many chunks as there are: word 2 of x passes for a name x, word 2 of
// "ab" does not.
bool Parser::isContainer(NodeId id) const {
  const Node& n = tree_[id];
  switch (n.kind) {
    case NodeKind::Name: case NodeKind::Property: case NodeKind::SysVar: case NodeKind::It:
    case NodeKind::CmdWindow: case NodeKind::My: case NodeKind::Call: case NodeKind::UserProp:
    case NodeKind::Index: case NodeKind::ResourceOf: case NodeKind::ObjectRef:
      return true;
    case NodeKind::Chunk: case NodeKind::ChunkRange:
      return !n.kids.empty() && isContainer(n.kids.back());
    default:
      return false;
  }
}

NodeId Parser::container(const TokSet& follow) {
  // A normal expression is read and its result judged afterwards, so a target is not parsed by
  // rules of its own. a + 1 parses, then fails with message 6 at the span of its Binary node.
  NodeId v = expr(follow);
  if (!isContainer(v)) failAt(6, kParseScriptError, tree_[v].at);
  return v;
}

// ----------------------------------------------------------------- statements

NodeId Parser::dims() {
  // Collects the bounds of all bracket groups in one flat list, so [3][4] and [3,4] give the same
  // kids. An empty place becomes a Word with op 0: [,5] gives that Word and then 5.
  NodeId d = tree_.add(NodeKind::Dims, 0, here());
  while (peekTok(TokSet{LBracket}) == LBracket) {
    Token open = take();
    tree_.cover(d, open.at);
    NoOf no(*this, false);
    for (;;) {
      int t = peekTok(exprStart() | TokSet{Comma, RBracket});
      if (t == Comma || t == RBracket) tree_.addKid(d, tree_.add(NodeKind::Word, 0, here()));
      else tree_.addKid(d, expr(TokSet{Comma, RBracket}));
      if (!accept(Comma)) break;
    }
    tree_.cover(d, expect(RBracket).at);
  }
  return d;
}

// Reads an optional type, Fixed or Dynamic, the name, bounds and "by reference", in that order.
// With takenName the parts before the name are skipped, as the caller found a bare name at the
// start of the list. Type codes are signed, hence the cast to SHORT.
NodeId Parser::param(const TokSet& follow, bool declaration, const Token* takenName) {
  Follow f(*this, follow);
  NodeId p = tree_.add(NodeKind::Param, 0, takenName ? takenName->at : here());
  TokSet start{ValueType, Fixed, Dynamic, Name};
  if (takenName) {
    // The name was read already (a handler head deciding on its second name).
    tree_[p].text = textOf(takenName->at);
  } else if (peekTok(start) == ValueType) {
    Token vt = take();
    tree_[p].op = static_cast<SHORT>(vt.value);
    tree_.cover(p, vt.at);
  }
  if (!takenName) {
    int t = peekTok(TokSet{Fixed, Dynamic, Name});
    if (t == Fixed || t == Dynamic) {
      tree_[p].flags |= t == Fixed ? kFixed : kDynamic;
      tree_.cover(p, take().at);
    }
    Token name = expect(Name);
    tree_[p].text = textOf(name.at);
    tree_.cover(p, name.at);
  }
  // After Fixed or Dynamic, bounds are required. A name without either may still have them.
  bool mustHaveDims = tree_[p].flags & (kFixed | kDynamic);
  if (peekTok(TokSet{LBracket, By}) == LBracket) tree_.addKid(p, dims());
  else if (mustHaveDims) syntaxError();
  // A declaration does not look for "by"; if the word stands there it stays waiting and fails
  // where a comma or line end is due.
  if (!declaration && peekTok(TokSet{By}) == By) {
    take();
    tree_.cover(p, expect(Reference).at);
    tree_[p].flags |= kByRef;
  }
  return p;
}

NodeId Parser::params(const TokSet& follow) { return params(follow, nullptr); }

// The parameter list; `takenFirst`, when given, is the first parameter's
// name, read already.
NodeId Parser::params(const TokSet& follow, const Token* takenFirst) {
  NodeId ps = tree_.add(NodeKind::Params, 0, takenFirst ? takenFirst->at : here());
  TokSet start{ValueType, Fixed, Dynamic, Name};
  // An empty list is allowed: a token that starts no parameter is left for the caller to check.
  if (!takenFirst && !start.has(peekTok(start | follow))) return ps;
  for (bool firstOne = true;; firstOne = false) {
    tree_.addKid(ps, param(follow | TokSet{Comma}, false, firstOne ? takenFirst : nullptr));
    if (!accept(Comma)) break;
  }
  return ps;
}

// "end", optionally followed by the word that opened the block.
void Parser::endOf(int blockWord) {
  // The opening word is optional, but a different one stays waiting and fails at the line end that
  // must follow, so "end while" cannot close an if.
  expect(EndWord);
  accept(blockWord);
}

// Statements up to one of the terminators (which is left unread).
NodeId Parser::block(const TokSet& terminators, int nestWord) {
  // The node's op keeps the word that opened the block, 0 for a handler body or a command text.
  // Blank lines add nothing, and leaving the terminator waiting lets the caller tell else from
  // end.
  Nest n(*this, here());
  NodeId b = tree_.add(NodeKind::Block, nestWord, here());
  for (;;) {
    int t;
    {
      // A terminator can only stand where a statement would start.
      Follow f(*this, terminators);
      t = peekTok(statementStart() | TokSet{Line});
    }
    if (t == Line) {
      take();
      continue;
    }
    if (terminators.has(t)) return b;
    {
      // A statement is read with the line end as its innermost follow set. Command routines count
      // on this when they test for an optional word alone.
      Follow f(*this, kLineEnd);
      tree_.addKid(b, statement());
    }
    // A statement must be followed by Line. The text may stop right after it only if the caller
    // lists End as a terminator, as run does for a command text.
    TokSet ends{Line};
    if (terminators.has(End)) ends.add(End);
    if (peekTok(ends) == End && terminators.has(End)) return b;
    expect(Line);
  }
}

// Reads from the head of a handler to the line end after its last line. Kids are the Params, then
// for a Set handler the Param that takes the value, then the Block, which is the last kid in each
// form.
NodeId Parser::handler() {
  const Token& first = peek(TokSet{To, NotifyBefore, NotifyAfter});
  TextSpan startAt = first.at;
  Token head = expectOneOf(TokSet{To, NotifyBefore, NotifyAfter});
  int kind = head.tok;
  if (kind == To) kind = expectOneOf(TokSet{Handle, Get, Set}).tok;
  NodeId h = tree_.add(NodeKind::Handler, kind, startAt);
  static const TokSet kNameSite{Name, Property, SysVar, Function, NameWord, PositionWord, ScriptWord, Text};
  Token name = expectOneOf(kNameSite);
  tree_[h].text = textOf(name.at);
  // What ends the parameter list: "to" before the value of a Set handler, the line end for the
  // others.
  TokSet after = kind == Set ? TokSet{To} : TokSet{Line};
  // The name may be followed by a second name: a name that another name or
  // a parameter's type word follows (`to handle move it x, y`). Otherwise
  // the name read is the first parameter. The second name is accepted and
  // not kept: the handler answers its first name only.
  static const TokSet kParamStart{Name, ValueType, Fixed, Dynamic};
  if (peekTok(kParamStart | after) == Name) {
    Token a = take();
    // In move it x, y the name x comes after it, so "it" is the second name and x, y are the
    // parameters. In move x, y a comma comes after x, so x is handed to params as the first
    // parameter.
    if (kParamStart.has(peekTok(kParamStart | after | TokSet{Comma, LBracket, By}))) {
      tree_.cover(h, a.at);
      tree_.addKid(h, params(after));
    } else {
      tree_.addKid(h, params(after, &a));
    }
  } else {
    tree_.addKid(h, params(after));
  }
  if (kind == Set) {
    expect(To);
    tree_.addKid(h, param(TokSet{Line}, false));
  }
  expect(Line);
  std::string saved = handlerName_;
  handlerName_ = tree_[h].text;
  NodeId body = block(TokSet{EndWord}, 0);
  tree_.addKid(h, body);
  expect(EndWord);
  // "end" may repeat the handler's name.
  const Token& t = peek(kNameSite | TokSet{Line});
  if (t.tok != Line) {
    Token again = take();
    std::string w = textOf(again.at);
    if (w.size() != handlerName_.size() ||
        !std::equal(w.begin(), w.end(), handlerName_.begin(), [](char a, char b) {
          // tolower is undefined for negative values other than EOF, and a byte from 128 up may be
          // negative in a plain char, hence the casts.
          return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
        }))
      failAt(1, kParseScriptError, again.at);
    tree_.cover(h, again.at);
  }
  handlerName_ = saved;
  expect(Line);
  return h;
}

NodeId Parser::script() {
  // Handlers and blank lines are all that may stand at this level. For another token handler is
  // called as well and fails on its first word.
  NodeId s = tree_.add(NodeKind::Script, 0, here());
  for (;;) {
    int t = peekTok(TokSet{To, NotifyBefore, NotifyAfter, Line, End});
    if (t == Line) {
      take();
      continue;
    }
    if (t == End) return s;
    tree_.addKid(s, handler());
  }
}

NodeId Parser::run(StartForm form) {
  // start has to come first, since it primes the start token that the expect below removes. The
  // Command form is a block that closes at End, and the final expect refuses text left over after
  // a complete expression.
  filter_.start(form);
  int startTok = form == StartForm::Script ? StartScript : form == StartForm::Command ? StartCommand
                                                                                         : StartExpression;
  expect(startTok);
  NodeId root;
  if (form == StartForm::Script) {
    root = script();
  } else if (form == StartForm::Command) {
    root = block(TokSet{End}, 0);
  } else {
    root = expr(TokSet{End});
  }
  expect(End);
  return root;
}

// ------------------------------------------------------------ statement forms

NodeId Parser::clause(NodeId cmd, int keyword, const TokSet& follow) {
  // The keyword must come next or the parse fails; CommandParts::opt is the optional form. The
  // clause joins cmd once its expression is complete.
  Token k = expect(keyword);
  NodeId c = tree_.add(NodeKind::Clause, keyword, k.at);
  tree_.addKid(c, expr(follow));
  tree_.addKid(cmd, c);
  return c;
}

void Parser::atLevel(NodeId cmd) {
  // Adds nothing when no "at" follows. After an "at", a word other than the three levels is a
  // syntax error.
  if (peekTok(TokSet{At}) != At) return;
  Token at = take();
  NodeId c = tree_.add(NodeKind::Clause, At, at.at);
  tree_.addKid(c, word(expectOneOf(TokSet{Reader, Author, Both})));
  tree_.addKid(cmd, c);
}

NodeId Parser::menuPath(NodeId cmd, const TokSet& follow) {
  // The caller has taken the "in" or "to" before the first menu. Further menus are added to cmd
  // side by side and not nested: menu a in menu b gives a Menu Clause for a and then an In Clause
  // for b.
  Token m = expect(Menu);
  NodeId c = tree_.add(NodeKind::Clause, Menu, m.at);
  TokSet f = follow | TokSet{In};
  tree_.addKid(c, expr(f));
  tree_.addKid(cmd, c);
  while (peekTok(f) == In) {
    Token in = take();
    NodeId ic = tree_.add(NodeKind::Clause, In, in.at);
    expect(Menu);
    tree_.addKid(ic, expr(f));
    tree_.addKid(cmd, ic);
  }
  return c;
}

// Speed and target are both optional, in that order. The three colours are kept as Words; a target
// that starts with another token is read as an expression.
void Parser::speedAndTo(NodeId cmd, const TokSet& follow) {
  TokSet site = TokSet{Slow, Normal, Fast, To} | follow;
  int t = peekTok(site);
  if (t == Slow || t == Normal || t == Fast) tree_.addKid(cmd, word(take()));
  if (peekTok(site) == To) {
    Token to = take();
    NodeId c = tree_.add(NodeKind::Clause, To, to.at);
    TokSet colours{Black, Gray, White};
    int w = peekTok(colours | exprStart());
    if (colours.has(w)) tree_.addKid(c, word(take()));
    else tree_.addKid(c, expr(follow));
    tree_.addKid(cmd, c);
  }
}

// The name is a word kept in text, or an expression in round brackets kept as the first kid with
// text left empty. An Args node is added last in both cases, even without arguments, so it can be
// found from the end.
NodeId Parser::message(int op, const TokSet& follow) {
  NodeId m = tree_.add(NodeKind::Message, op, here());
  int t = peekTok(TokSet{Name, LParen});
  if (t == LParen) {
    take();
    tree_.addKid(m, expr(TokSet{RParen}));
    expect(RParen);
  } else {
    Token name = expect(Name);
    tree_[m].text = textOf(name.at);
    tree_.cover(m, name.at);
  }
  NodeId a = tree_.add(NodeKind::Args, 0, here());
  TokSet f = follow | TokSet{Comma};
  // follow is offered too, because a message without arguments may be followed at once by "to",
  // "in" or the line end.
  if (exprStart().has(peekTok(exprStart() | follow))) {
    for (;;) {
      tree_.addKid(a, expr(f));
      if (!accept(Comma)) break;
    }
  }
  tree_.addKid(m, a);
  return m;
}

NodeId Parser::sortKeys(NodeId cmd) {
  Token by = expect(By);
  NodeId c = tree_.add(NodeKind::Clause, By, by.at);
  for (;;) {
    // Each key is a Clause with op 0 that holds its direction and kind words, if any, and then its
    // expression. by descending number x, y makes two keys, and the second holds y alone: the
    // words of the first are not copied to it.
    NodeId key = tree_.add(NodeKind::Clause, 0, here());
    TokSet dir{Ascending, Descending};
    TokSet kind{Text, NumberWord, NameWord, Date};
    int t = peekTok(dir | kind | exprStart());
    if (dir.has(t)) {
      tree_.addKid(key, word(take()));
      t = peekTok(kind | exprStart());
    }
    if (kind.has(t)) tree_.addKid(key, word(take()));
    tree_.addKid(key, expr(kLineEnd | TokSet{Comma}));
    tree_.addKid(c, key);
    if (!accept(Comma)) break;
  }
  tree_.addKid(cmd, c);
  return c;
}

NodeId Parser::searchOptions(NodeId cmd) {
  // The options are read in one fixed order: "by case", "as word", LocateOnly. The first two
  // become Clauses without kids, widened over their second word.
  Follow f(*this, kLineEnd);
  if (peekTok(TokSet{By}) == By) {
    NodeId c = tree_.add(NodeKind::Clause, By, take().at);
    tree_.cover(c, expect(Case).at);
    tree_.addKid(cmd, c);
  }
  if (peekTok(TokSet{As}) == As) {
    NodeId c = tree_.add(NodeKind::Clause, As, take().at);
    tree_.cover(c, expect(Word).at);
    tree_.addKid(cmd, c);
  }
  if (peekTok(TokSet{LocateOnly}) == LocateOnly) tree_.addKid(cmd, word(take()));
  return cmd;
}

NodeId Parser::declaration(const Token& head) {
  // A type written before the list is stored once, in the aux of this node, and not on each Param.
  // The words Variable and Variables are taken without a trace in the tree.
  NodeId d = tree_.add(NodeKind::Declare, head.tok, head.at);
  TokSet site{ValueType, Variable, Variables, Fixed, Dynamic, Name};
  if (peekTok(site) == ValueType) {
    Token vt = take();
    tree_[d].aux = static_cast<SHORT>(vt.value);
  }
  int t = peekTok(site);
  if (t == Variable || t == Variables) take();
  for (;;) {
    tree_.addKid(d, param(kLineEnd | TokSet{Comma}, true));
    if (!accept(Comma)) break;
  }
  return d;
}

// After the library, each line declares one function: result type, name, an optional second name,
// an optional = with the external name, and the parameter types in brackets. The Params node is
// added after the optional names, even when it is empty, so it is the last kid of the function.
NodeId Parser::linkDll(const Token& head) {
  NodeId l = tree_.add(NodeKind::LinkDll, 0, head.at);
  tree_.addKid(l, expr(TokSet{Line}));
  expect(Line);
  for (;;) {
    int t = peekTok(TokSet{DllType, EndWord, Line});
    if (t == Line) {
      take();
      continue;
    }
    if (t == EndWord) break;
    Token rt = expect(DllType);
    NodeId f = tree_.add(NodeKind::DllFunction, rt.value, rt.at);
    Token name = expect(Name);
    tree_[f].text = textOf(name.at);
    if (peekTok(TokSet{Name, Equals, LParen}) == Name) {
      Token second = take();
      NodeId n = tree_.add(NodeKind::Name, 0, second.at);
      tree_[n].text = textOf(second.at);
      tree_.addKid(f, n);
    }
    if (peekTok(TokSet{Equals, LParen}) == Equals) {
      take();
      Token ext = expectOneOf(TokSet{Name, String});
      NodeId n = tree_.add(ext.tok == Name ? NodeKind::Name : NodeKind::String, 0, ext.at);
      // A quoted external name loses its quotes; a bare one is kept as written.
      tree_[n].text = ext.tok == Name ? textOf(ext.at) : stringBody(ext.at);
      tree_.addKid(f, n);
    }
    expect(LParen);
    NodeId types = tree_.add(NodeKind::Params, 0, here());
    if (peekTok(TokSet{DllType, RParen}) == DllType) {
      for (;;) {
        Token ty = expect(DllType);
        tree_.addKid(types, tree_.add(NodeKind::DllType, ty.value, ty.at));
        if (!accept(Comma)) break;
      }
    }
    tree_.addKid(f, types);
    tree_.cover(f, expect(RParen).at);
    tree_.addKid(l, f);
    expect(Line);
  }
  endOf(LinkDll);
  return l;
}

// Each entry is a timing word, a message number, Send or Get, and a name. Send may add "to" with a
// target. Get may add "of" with an object, and must end in Return and a type. The timing word
// becomes the entry's op, Send or Get its aux.
NodeId Parser::translate(const Token& head) {
  NodeId w = tree_.add(NodeKind::TranslateWM, 0, head.at);
  if (peekTok(TokSet{For, Line}) == For) clause(w, For, TokSet{Line});
  expect(Line);
  TokSet when{Before, After, InsteadOf, On};
  for (;;) {
    int t = peekTok(when | TokSet{EndWord, Line});
    if (t == Line) {
      take();
      continue;
    }
    if (t == EndWord) break;
    Token k = expectOneOf(when);
    NodeId e = tree_.add(NodeKind::WMEntry, k.tok, k.at);
    tree_.addKid(e, expr(TokSet{Send, Get}));
    Token how = expectOneOf(TokSet{Send, Get});
    tree_[e].aux = how.tok;
    Token name = expect(Name);
    tree_[e].text = textOf(name.at);
    if (how.tok == Send) {
      if (peekTok(TokSet{To, Line}) == To) clause(e, To, TokSet{Line});
    } else {
      if (peekTok(TokSet{OfObject, Return}) == OfObject) clause(e, OfObject, TokSet{Return});
      expect(Return);
      Token ty = expect(DllType);
      tree_.addKid(e, tree_.add(NodeKind::DllType, ty.value, ty.at));
    }
    tree_.addKid(w, e);
    expect(Line);
  }
  endOf(TranslateWM);
  return w;
}

// A statement that starts with an operand: an assignment, or a message
// sent by name.
NodeId Parser::assignmentOrMessage() {
  // t refers into la_, so it is not read again once a branch below has taken the token.
  const Token& t = peek(statementStart());
  auto assign = [&](NodeId v) {
    // The sign is tested before the kind of v. A line with just 5 is therefore a syntax error at
    // the line end, whereas "a" = 3 gets to the second test and gives message 6 at the string.
    if (peekTok(TokSet{Equals}) != Equals) syntaxError();
    if (!isContainer(v)) failAt(6, kParseScriptError, tree_[v].at);
    Token eq = take();
    NodeId a = tree_.add(NodeKind::Assign, 0, eq.at);
    tree_.addKid(a, v);
    // x = 1, 2 stores one List as the value.
    tree_.addKid(a, list(kLineEnd));
    return a;
  };
  auto messageArgs = [&](NodeId m) {
    NodeId a = tree_.add(NodeKind::Args, 0, here());
    if (exprStart().has(peekTok(exprStart() | kLineEnd))) {
      for (;;) {
        tree_.addKid(a, expr(kLineEnd | TokSet{Comma}));
        if (!accept(Comma)) break;
      }
    }
    tree_.addKid(m, a);
    return m;
  };
  if (t.tok == Name) {
    Token name = take();
    // The token after the name decides. A =, a square bracket or an "of" makes it an assignment. A
    // round bracket does not, so foo (1), 2 is a message with the arguments 1 and 2.
    int next = peekTok(exprStart() | TokSet{Equals, LBracket, OfObject} | kLineEnd);
    if (next == Equals || next == LBracket || next == OfObject) {
      // nameTail merges the innermost follow set into its operands, so = has to be in it for x of
      // page 2 = 3.
      Follow f(*this, TokSet{Equals});
      return assign(nameTail(name));
    }
    NodeId m = tree_.add(NodeKind::Message, 0, name.at);
    tree_[m].text = textOf(name.at);
    return messageArgs(m);
  }
  if (t.tok == LParen) {
    take();
    // This is either a target in brackets, as in (x) = 3, or a message whose name comes from the
    // expression, as in (x) 1, 2.
    NodeId inner = expr(TokSet{RParen});
    expect(RParen);
    if (peekTok(exprStart() | TokSet{Equals} | kLineEnd) == Equals) return assign(inner);
    NodeId m = tree_.add(NodeKind::Message, 0, tree_[inner].at);
    tree_.addKid(m, inner);
    return messageArgs(m);
  }
  NodeId v = expr(TokSet{Equals} | kLineEnd);
  return assign(v);
}

// A line that starts with no statement word is an assignment or a message. The others hold a
// nesting level until they are complete, so a block form costs one for itself and one for each
// block while that is open.
NodeId Parser::statement() {
  const Token& t = peek(statementStart());
  if (!statementWords().has(t.tok)) return assignmentOrMessage();
  Token head = take();
  Nest n(*this, head.at);
  switch (head.tok) {
    case If: {
      NodeId i = tree_.add(NodeKind::If, 0, head.at);
      tree_.addKid(i, expr(TokSet{Then, Line}));
      // Then may be left out, but the body has to start on a new line either way.
      accept(Then);
      expect(Line);
      tree_.addKid(i, block(TokSet{Else, EndWord}, If));
      // No else-if form exists: a further if goes inside this block and needs its own end.
      if (accept(Else)) {
        expect(Line);
        tree_.addKid(i, block(TokSet{EndWord}, If));
      }
      endOf(If);
      return i;
    }
    case While: {
      NodeId w = tree_.add(NodeKind::While, 0, head.at);
      tree_.addKid(w, expr(TokSet{Line}));
      expect(Line);
      tree_.addKid(w, block(TokSet{EndWord}, While));
      endOf(While);
      return w;
    }
    case Do: {
      NodeId d = tree_.add(NodeKind::DoUntil, 0, head.at);
      expect(Line);
      tree_.addKid(d, block(TokSet{Until}, Do));
      expect(Until);
      // The condition closes the loop, so no "end" is read. The line end after it is left for the
      // enclosing block.
      tree_.addKid(d, expr(kLineEnd));
      return d;
    }
    case Step: {
      NodeId s = tree_.add(NodeKind::Step, 0, head.at);
      Token var = expect(Name);
      tree_[s].text = textOf(var.at);
      expect(From);
      tree_.addKid(s, expr(TokSet{To}));
      expect(To);
      tree_.addKid(s, expr(TokSet{By, Line}));
      // The "by" Clause, when given, stands between the two bounds and the Block, so the Block is
      // found from the end of the kids and not by a fixed index.
      if (peekTok(TokSet{By, Line}) == By) clause(s, By, TokSet{Line});
      expect(Line);
      tree_.addKid(s, block(TokSet{EndWord}, Step));
      endOf(Step);
      return s;
    }
    case Conditions: {
      NodeId c = tree_.add(NodeKind::Conditions, 0, head.at);
      for (;;) {
        // block stops at When, Else or EndWord without taking it, so this test sees the terminator
        // of the branch before.
        int k = peekTok(TokSet{Line, When, Else, EndWord});
        if (k == Line) {
          take();
          continue;
        }
        if (k == When) {
          Token w = take();
          NodeId wn = tree_.add(NodeKind::When, 0, w.at);
          tree_.addKid(wn, expr(TokSet{Line}));
          expect(Line);
          tree_.addKid(wn, block(TokSet{When, Else, EndWord}, Conditions));
          tree_.addKid(c, wn);
          continue;
        }
        // After its block Else falls through to the break, which makes it the last branch.
        if (k == Else) {
          Token e = take();
          NodeId en = tree_.add(NodeKind::Else, 0, e.at);
          expect(Line);
          tree_.addKid(en, block(TokSet{EndWord}, Conditions));
          tree_.addKid(c, en);
        }
        break;
      }
      endOf(Conditions);
      return c;
    }
    case Start: {
      expect(Spooler);
      NodeId s = tree_.add(NodeKind::Spooler, 0, head.at);
      expect(Line);
      tree_.addKid(s, block(TokSet{EndWord}, Spooler));
      endOf(Spooler);
      return s;
    }
    case In: {
      NodeId i = tree_.add(NodeKind::InBlock, 0, head.at);
      // "in x" and "in context of x" share one node kind; op is 0 for the first and Context, 332,
      // for the second.
      if (peekTok(exprStart() | TokSet{Context}) == Context) {
        take();
        expect(Of);
        tree_[i].op = Context;
      }
      tree_.addKid(i, expr(TokSet{Line}));
      expect(Line);
      tree_.addKid(i, block(TokSet{EndWord}, In));
      endOf(In);
      return i;
    }
    case LinkDll: return linkDll(head);
    case TranslateWM: return translate(head);
    case Local: case System: return declaration(head);
    default: return command(head);
  }
}

// A command is read by its own routine (one for commands read alike), chosen
// by the table in commandFamily, the one list of the command words, grouped
// there by family; `k` holds the command's node and the parts that add to it.
NodeId Parser::command(const Token& head) {
  CommandParts k{*this, tree_.add(NodeKind::Command, head.tok, head.at)};
  const CommandFamily family = commandFamily(head.tok);
  // No routine is found only for a word that statementWords has and kRoutes lacks.
  if (!family) syntaxError();
  return (this->*family)(head, k);
}

Parser::CommandFamily Parser::commandFamily(int tok) {
  struct Route {
    int tok;
    CommandFamily parse;
  };
  // One row for each command word, searched from the top. Words that are read alike share a
  // routine, which looks at head.tok where they differ.
  static const Route kRoutes[] = {
      // menus and menu items
      {Activate, &Parser::cmdActivate}, {Enable, &Parser::cmdActivate}, {Disable, &Parser::cmdActivate},
      {Remove, &Parser::cmdActivate}, {Deactivate, &Parser::cmdDeactivate}, {Check, &Parser::cmdDeactivate},
      {Uncheck, &Parser::cmdDeactivate}, {Add, &Parser::cmdAdd},
      // commands of one expression
      {Align, &Parser::cmdOneExpression}, {CloseFile, &Parser::cmdOneExpression},
      {CreateFile, &Parser::cmdOneExpression}, {Execute, &Parser::cmdOneExpression},
      {ImportGraphic, &Parser::cmdOneExpression}, {New, &Parser::cmdOneExpression},
      {Open, &Parser::cmdOneExpression}, {Close, &Parser::cmdOneExpression},
      {OpenFile, &Parser::cmdOneExpression}, {Seed, &Parser::cmdOneExpression},
      {Unselect, &Parser::cmdOneExpression}, {Beep, &Parser::cmdOneExpression},
      // containers and values
      {Ask, &Parser::cmdAsk}, {Decrement, &Parser::cmdDecrement}, {Increment, &Parser::cmdDecrement},
      {Get, &Parser::cmdGet}, {RespondRemote, &Parser::cmdGet}, {Pop, &Parser::cmdPop}, {Put, &Parser::cmdPop},
      {Push, &Parser::cmdPop}, {Store, &Parser::cmdStore}, {Replace, &Parser::cmdReplace},
      {Reset, &Parser::cmdReset}, {Restore, &Parser::cmdRestore}, {Set, &Parser::cmdSet},
      {Sort, &Parser::cmdSort},
      // control flow and messages
      {Break, &Parser::cmdBreak}, {Continue, &Parser::cmdContinue}, {Forward, &Parser::cmdForward},
      {ForwardTo, &Parser::cmdForwardTo}, {Return, &Parser::cmdReturn}, {Go, &Parser::cmdGo},
      {Pause, &Parser::cmdPause}, {Send, &Parser::cmdSend}, {SendNotifyBefore, &Parser::cmdSend},
      {SendNotifyAfter, &Parser::cmdSend},
      // objects, their text and the selection; drawing
      {Clear, &Parser::cmdClear}, {Copy, &Parser::cmdCopy}, {Edit, &Parser::cmdEdit},
      {Extend, &Parser::cmdExtend}, {Format, &Parser::cmdFormat}, {Hide, &Parser::cmdHide},
      {Show, &Parser::cmdShow}, {Insert, &Parser::cmdInsert}, {Search, &Parser::cmdSearch},
      {Select, &Parser::cmdSelect},
      {Drag, &Parser::cmdDrag}, {Draw, &Parser::cmdDraw}, {Fill, &Parser::cmdFill}, {Flip, &Parser::cmdFlip},
      {Magnify, &Parser::cmdMagnify}, {Move, &Parser::cmdMove},
      // programs across DDE
      {CloseRemote, &Parser::cmdCloseRemote}, {KeepRemote, &Parser::cmdCloseRemote},
      {ExecuteRemote, &Parser::cmdExecuteRemote}, {GetRemote, &Parser::cmdExecuteRemote},
      {SetRemote, &Parser::cmdSetRemote}, {Request, &Parser::cmdRequest},
      // books, printing, programs and libraries
      {Export, &Parser::cmdExport}, {Import, &Parser::cmdImport}, {Print, &Parser::cmdPrint},
      {Run, &Parser::cmdRun}, {Save, &Parser::cmdSave}, {UntranslateWM, &Parser::cmdUntranslateWM},
      {UntranslateAllWM, &Parser::cmdUntranslateAllWM}, {UnlinkDll, &Parser::cmdUnlinkDll},
      // transition effects
      {FxDissolve, &Parser::cmdFxDissolve}, {FxZoom, &Parser::cmdFxDissolve}, {FxWipe, &Parser::cmdFxWipe},
      {Transition, &Parser::cmdTransition},
      // files
      {ReadFile, &Parser::cmdReadFile}, {SeekFile, &Parser::cmdSeekFile}, {WriteFile, &Parser::cmdWriteFile},
  };
  for (const Route& r : kRoutes)
    if (r.tok == tok) return r.parse;
  return nullptr;
}

// Activate, Enable, Disable, Remove.
NodeId Parser::cmdActivate(const Token& head, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Activate takes MenuItem or an expression, Enable and Disable take MenuItem or Menu, and Remove
  // takes those two and four more words. enable menuItem x in menu m at reader yields the kids
  // menuItem, x, a Menu Clause and an At Clause.
  TokSet site{MenuItem};
  if (head.tok != Activate) site.add(Menu);
  if (head.tok == Remove) site = site | TokSet{Separator, Resource, BackgroundImage, PageImage};
  int t = peekTok(head.tok == Activate ? site | exprStart() : site);
  if (t == MenuItem || t == Menu) {
    tree_.addKid(c, word(take()));
    k.menuItemTail();
  } else if (t == Separator) {
    tree_.addKid(c, word(take()));
    // A separator must say which menu it is in, so "in" is required here, while menuItemTail
    // treats it as optional.
    k.e(TokSet{In});
    expect(In);
    menuPath(c, end | TokSet{At});
    atLevel(c);
  } else if (t == Resource) {
    tree_.addKid(c, word(take()));
    k.e(end);
  } else if (t == BackgroundImage || t == PageImage) {
    tree_.addKid(c, word(take()));
  } else if (head.tok == Activate) {
    k.e(end);
  } else {
    syntaxError();
  }
  return c;
}

// Deactivate, Check, Uncheck.
NodeId Parser::cmdDeactivate(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  // No other word is accepted here, so a Menu that Enable would take is a syntax error.
  k.oneWord(TokSet{MenuItem});
  k.menuItemTail();
  return c;
}

NodeId Parser::cmdAdd(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  Token w = expectOneOf(TokSet{Menu, MenuItem});
  tree_.addKid(c, word(w));
  // The parts come in one order: text, alias, menu, position, level, help text. Each test offers
  // the words that can still follow, so a part out of order stays waiting and fails at the line
  // end.
  TokSet tail = end | TokSet{PositionWord, At, With};
  k.e(tail | TokSet{Alias, In, To});
  k.opt(Alias, tail | TokSet{In, To});
  // An item must name its menu with "to menu"; a menu may name one with "in menu" or leave it out.
  if (w.tok == MenuItem) {
    expect(To);
    menuPath(c, tail);
  } else if (peekTok(tail | TokSet{In}) == In) {
    take();
    menuPath(c, tail);
  }
  k.opt(PositionWord, end | TokSet{At, With});
  atLevel(c);
  if (peekTok(end | TokSet{With}) == With) {
    Token with = take();
    NodeId cl = tree_.add(NodeKind::Clause, With, with.at);
    expect(HelpText);
    tree_.addKid(cl, expr(end));
    tree_.addKid(c, cl);
  }
  return c;
}

// Align, CloseFile, CreateFile, Execute, ImportGraphic, New, Open, Close, OpenFile, Seed, Unselect, Beep.
NodeId Parser::cmdOneExpression(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The op of the node already tells these commands apart, so the expression is all there is to
  // add.
  k.e(end);
  return c;
}

NodeId Parser::cmdAsk(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The password form reads one expression and has no "with" part.
  if (peekTok(exprStart() | TokSet{Password}) == Password) {
    tree_.addKid(c, word(take()));
    k.e(end);
    return c;
  }
  k.e(end | TokSet{With});
  k.opt(With, end);
  return c;
}

// Decrement, Increment.
NodeId Parser::cmdDecrement(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // A container is required, so increment 5 fails with message 6. The step is a By Clause and is
  // absent when not written.
  k.v(end | TokSet{By});
  k.opt(By, end);
  return c;
}

// Get, RespondRemote.
NodeId Parser::cmdGet(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Several values, as in get 1, 2, become one List kid.
  tree_.addKid(c, list(end));
  return c;
}

// Pop, Put, Push.
NodeId Parser::cmdPop(const Token& head, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Push has a destination word of its own. In all three commands the destination may be left out.
  TokSet dest = head.tok == Push ? TokSet{Onto} : TokSet{Into, Before, After};
  // put needs its value; push and pop may go without theirs.
  if (head.tok == Put || exprStart().has(peekTok(exprStart() | dest | end))) {
    // Pop reads a container here, where Put and Push read a value or a list of values.
    if (head.tok == Pop) k.v(end | dest);
    else tree_.addKid(c, list(end | dest));
  }
  if (dest.has(peekTok(dest | end))) {
    Token w = take();
    NodeId cl = tree_.add(NodeKind::Clause, w.tok, w.at);
    tree_.addKid(cl, container(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdStore(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  k.oneWord(TokSet{BackgroundImage, PageImage});
  return c;
}

NodeId Parser::cmdReplace(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.oneWord(TokSet{Resource});
  // "with" must follow, so it is read by clause and not by the optional opt.
  k.e(TokSet{With});
  clause(c, With, end);
  return c;
}

NodeId Parser::cmdReset(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.v(end);
  return c;
}

NodeId Parser::cmdRestore(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  Token w = expectOneOf(TokSet{MenuBar, System});
  tree_.addKid(c, word(w));
  // A level may follow the menu bar; after System the command is complete.
  if (w.tok == MenuBar) atLevel(c);
  return c;
}

NodeId Parser::cmdSet(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.v(TokSet{To});
  {
    // The value sits in a To Clause beside the container, as one expression or a List, and the
    // node stays a Command where x = 1 would make an Assign.
    NodeId cl = tree_.add(NodeKind::Clause, To, expect(To).at);
    tree_.addKid(cl, list(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdSort(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Three forms are read: sort alone, sort with keys, and sort pages a to b with or without keys.
  // The page range gives an expression and a To Clause ahead of the By Clause.
  if (peekTok(end | TokSet{By, Pages}) == Pages) {
    tree_.addKid(c, word(take()));
    k.e(TokSet{To});
    clause(c, To, end | TokSet{By});
  }
  if (peekTok(end | TokSet{By}) == By) sortKeys(c);
  return c;
}

NodeId Parser::cmdBreak(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  static const TokSet kSite = TokSet{To, While, Do, Conditions, In, Step, Name} | end;
  // A bare break adds no kid. "break to system" adds two Words, a block word adds one, Step may
  // add the name of its variable after that, and a name on its own is kept as a Name.
  int t = peekTok(kSite);
  if (t == To) {
    tree_.addKid(c, word(take()));
    k.oneWord(TokSet{System});
  } else if (t == While || t == Do || t == Conditions || t == In) {
    tree_.addKid(c, word(take()));
  } else if (t == Step) {
    tree_.addKid(c, word(take()));
    if (peekTok(TokSet{Name} | end) == Name) {
      Token nm = take();
      NodeId n2 = tree_.add(NodeKind::Name, 0, nm.at);
      tree_[n2].text = textOf(nm.at);
      tree_.addKid(c, n2);
    }
  } else if (t == Name) {
    Token nm = take();
    NodeId n = tree_.add(NodeKind::Name, 0, nm.at);
    tree_[n].text = textOf(nm.at);
    tree_.addKid(c, n);
  }
  return c;
}

NodeId Parser::cmdContinue(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // A name may follow Step here, but unlike in cmdBreak it cannot stand by itself, nor can
  // Conditions or In.
  int t = peekTok(TokSet{While, Do, Step} | end);
  if (t == While || t == Do) tree_.addKid(c, word(take()));
  else if (t == Step) {
    tree_.addKid(c, word(take()));
    if (peekTok(TokSet{Name} | end) == Name) {
      Token nm = take();
      NodeId n = tree_.add(NodeKind::Name, 0, nm.at);
      tree_[n].text = textOf(nm.at);
      tree_.addKid(c, n);
    }
  }
  return c;
}

NodeId Parser::cmdForward(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // la_ still holds the token just peeked at, so it can be tested a second time. Anything but a
  // line end has to be a message, and message fails if it is not.
  if (peekTok(TokSet{Name, LParen} | end) != Line && la_->tok != End) {
    NodeId m = message(Forward, end);
    tree_.addKid(c, m);
  }
  return c;
}

NodeId Parser::cmdForwardTo(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  k.oneWord(TokSet{System});
  return c;
}

NodeId Parser::cmdReturn(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The command may stand alone; several values become one List.
  if (exprStart().has(peekTok(exprStart() | end))) tree_.addKid(c, list(end));
  return c;
}

NodeId Parser::cmdGo(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // "to" is optional and kept as a Word. After "with", Password and an expression are required.
  if (peekTok(exprStart() | TokSet{To}) == To) tree_.addKid(c, word(take()));
  k.e(end | TokSet{With});
  if (peekTok(end | TokSet{With}) == With) {
    NodeId cl = tree_.add(NodeKind::Clause, With, take().at);
    expect(Password);
    tree_.addKid(cl, expr(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdPause(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{Ticks, Seconds});
  // The unit may be left out, but a token that stands here has to be Ticks or Seconds.
  if (peekTok(end | TokSet{Ticks, Seconds}) != Line && la_->tok != End) k.oneWord(TokSet{Ticks, Seconds});
  return c;
}

// Send, SendNotifyBefore, SendNotifyAfter.
NodeId Parser::cmdSend(const Token& head, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The message gets op 0, since the command node already says how it is sent. "to" and "in" are
  // passed down so that the arguments end before them.
  tree_.addKid(c, message(0, end | TokSet{To, In}));
  if (peekTok(end | TokSet{To, In}) == To) {
    Token to = take();
    NodeId cl = tree_.add(NodeKind::Clause, To, to.at);
    // Plain Send alone can address System. That form returns early: it takes one optional
    // expression and no "in" part.
    if (head.tok == Send && peekTok(exprStart() | TokSet{System}) == System) {
      tree_.addKid(cl, word(take()));
      tree_.addKid(c, cl);
      if (exprStart().has(peekTok(exprStart() | end))) k.e(end);
      return c;
    }
    tree_.addKid(cl, expr(end | TokSet{In}));
    tree_.addKid(c, cl);
  }
  k.opt(In, end);
  return c;
}

NodeId Parser::cmdClear(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // A container, target, self or an object.
  NodeId what = expr(end);
  // Wider than container: Target, Self and This are allowed as well, though isContainer refuses
  // them.
  NodeKind kind = tree_[what].kind;
  if (!isContainer(what) && kind != NodeKind::Target && kind != NodeKind::Self && kind != NodeKind::This)
    failAt(6, kParseScriptError, tree_[what].at);
  tree_.addKid(c, what);
  return c;
}

NodeId Parser::cmdCopy(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.oneWord(TokSet{Resource});
  k.e(TokSet{To});
  clause(c, To, end);
  return c;
}

NodeId Parser::cmdEdit(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.oneWord(TokSet{ScriptWord});
  // This is the fixed word Of and not OfObject: what follows is the command's own operand and
  // becomes its second kid.
  expect(Of);
  k.e(end);
  return c;
}

NodeId Parser::cmdExtend(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.oneWord(TokSet{Select});
  tree_.addKid(c, list(end));
  return c;
}

NodeId Parser::cmdFormat(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  int t = peekTok(exprStart() | TokSet{NumberWord, Date, Time});
  // The kind word is optional and a container must follow it. "as" and "from" may come after that,
  // in this order.
  if (t == NumberWord || t == Date || t == Time) tree_.addKid(c, word(take()));
  k.v(end | TokSet{As, From});
  k.opt(As, end | TokSet{From});
  k.opt(From, end);
  return c;
}

NodeId Parser::cmdHide(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The line end is offered here because the command may stand alone; cmdShow has no such form.
  int t = peekTok(exprStart() | TokSet{MenuBar, ScrollBar} | end);
  if (t == MenuBar || t == ScrollBar) tree_.addKid(c, word(take()));
  else if (exprStart().has(t)) k.e(end);
  return c;
}

NodeId Parser::cmdShow(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  int t = peekTok(exprStart() | TokSet{MenuBar, ScrollBar});
  if (t == MenuBar || t == ScrollBar) tree_.addKid(c, word(take()));
  else k.e(end | TokSet{As, At});
  // "as" has to come before "at", and just NotActive or Modal may follow it.
  if (peekTok(end | TokSet{As, At}) == As) {
    NodeId cl = tree_.add(NodeKind::Clause, As, take().at);
    tree_.addKid(cl, word(expectOneOf(TokSet{NotActive, Modal})));
    tree_.addKid(c, cl);
  }
  if (peekTok(end | TokSet{At}) == At) {
    NodeId cl = tree_.add(NodeKind::Clause, At, take().at);
    tree_.addKid(cl, point(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdInsert(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.oneWord(TokSet{Graphic});
  k.e(TokSet{Into, Before, After});
  {
    // A destination is required here, unlike in cmdPop.
    Token w = expectOneOf(TokSet{Into, Before, After});
    NodeId cl = tree_.add(NodeKind::Clause, w.tok, w.at);
    tree_.addKid(cl, container(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdSearch(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // An optional Page comes first, then at most one of "in", Records or "excluding background",
  // then the required "for", then the options. Again stands alone and returns at once.
  TokSet site{Again, Page, Records, Excluding, For, In};
  int t = peekTok(site);
  if (t == Again) {
    tree_.addKid(c, word(take()));
    return c;
  }
  if (t == Page) {
    tree_.addKid(c, word(take()));
    t = peekTok(TokSet{Records, Excluding, For, In});
  }
  if (t == In) {
    NodeId cl = tree_.add(NodeKind::Clause, In, take().at);
    tree_.addKid(cl, list(TokSet{For}));
    tree_.addKid(c, cl);
  } else if (t == Records) {
    tree_.addKid(c, word(take()));
  } else if (t == Excluding) {
    NodeId cl = tree_.add(NodeKind::Clause, Excluding, take().at);
    tree_.cover(cl, expect(Background).at);
    tree_.addKid(c, cl);
  }
  clause(c, For, end | TokSet{By, As, LocateOnly});
  return searchOptions(c);
}

NodeId Parser::cmdSelect(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  if (peekTok(exprStart() | TokSet{All}) == All) {
    tree_.addKid(c, word(take()));
    // "all" may stand alone, be narrowed to one object type, whose number goes into the Word's
    // aux, or be narrowed by two points. The points become a From and a To Clause.
    int t = peekTok(end | TokSet{ObjectType, From});
    if (t == ObjectType) {
      Token ty = take();
      NodeId w = tree_.add(NodeKind::Word, ObjectType, ty.at);
      tree_[w].aux = ty.value;
      tree_.addKid(c, w);
    } else if (t == From) {
      NodeId cl = tree_.add(NodeKind::Clause, From, take().at);
      tree_.addKid(cl, point(TokSet{To}));
      tree_.addKid(c, cl);
      NodeId to = tree_.add(NodeKind::Clause, To, expect(To).at);
      tree_.addKid(to, point(end));
      tree_.addKid(c, to);
    }
    return c;
  }
  tree_.addKid(c, list(end));
  return c;
}

NodeId Parser::cmdDrag(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{Within, Silently});
  // Within and Silently are both optional, in this order.
  k.opt(Within, end | TokSet{Silently});
  k.optWord(Silently);
  return c;
}

NodeId Parser::cmdDraw(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  int t = peekTok(TokSet{With, A, An, ObjectType});
  // These words are taken and leave no trace in the tree.
  if (t == With || t == A || t == An) take();
  Token ty = expect(ObjectType);
  NodeId w = tree_.add(NodeKind::Word, ObjectType, ty.at);
  tree_[w].aux = ty.value;
  tree_.addKid(c, w);
  if (peekTok(TokSet{Tool, At, From}) == Tool) tree_.addKid(c, word(take()));
  int how = peekTok(TokSet{At, From});
  if (how == At) {
    NodeId cl = tree_.add(NodeKind::Clause, At, take().at);
    tree_.addKid(cl, point(end | TokSet{With}));
    tree_.addKid(c, cl);
  } else {
    NodeId cl = tree_.add(NodeKind::Clause, From, expect(From).at);
    tree_.addKid(cl, point(TokSet{To}));
    tree_.addKid(c, cl);
    // At least one "to" is required and more may follow: from 0,0 to 5,5 to 9,9 gives one From
    // Clause and two To Clauses. The "at" form has a single point.
    do {
      NodeId to = tree_.add(NodeKind::Clause, To, expect(To).at);
      tree_.addKid(to, point(end | TokSet{To, With}));
      tree_.addKid(c, to);
    } while (peekTok(end | TokSet{To, With}) == To);
  }
  if (peekTok(end | TokSet{With}) == With) {
    NodeId cl = tree_.add(NodeKind::Clause, With, take().at);
    Token k1 = expectOneOf(TokSet{Shift, Ctrl});
    tree_.addKid(cl, word(k1));
    if (peekTok(end | TokSet{And}) == And) {
      take();
      // The second key has to be the other one: after Shift just Ctrl is accepted, and the
      // reverse.
      tree_.addKid(cl, word(expectOneOf(TokSet{k1.tok == Shift ? Ctrl : Shift})));
    }
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdFill(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  Token nm = expect(Name);
  NodeId n = tree_.add(NodeKind::Name, 0, nm.at);
  tree_[n].text = textOf(nm.at);
  tree_.addKid(c, n);
  clause(c, With, end | TokSet{In});
  if (peekTok(end | TokSet{In}) == In) {
    NodeId cl = tree_.add(NodeKind::Clause, In, take().at);
    // Each bracket pair adds one kid, so in [item] order has one and in order, without brackets,
    // has none.
    while (peekTok(TokSet{LBracket, Order}) == LBracket) {
      take();
      NoOf no(*this, false);
      // A chunk word right after the bracket is kept as a bare word and not read as the start of a
      // chunk expression.
      if (chunkWords().has(peekTok(exprStart()))) {
        tree_.addKid(cl, word(take()));
      } else {
        tree_.addKid(cl, expr(TokSet{RBracket}));
      }
      expect(RBracket);
    }
    tree_.cover(cl, expect(Order).at);
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdFlip(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The command may stand alone, with All, or with an expression. Pages may follow the last two
  // and is kept as a Word.
  int t = peekTok(exprStart() | TokSet{All} | end);
  if (t == All) {
    tree_.addKid(c, word(take()));
    if (peekTok(TokSet{Pages} | end) == Pages) tree_.addKid(c, word(take()));
  } else if (exprStart().has(t)) {
    k.e(end | TokSet{Pages});
    k.optWord(Pages);
  }
  return c;
}

NodeId Parser::cmdMagnify(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The expression and the "at" point are each optional, so the command may also stand alone.
  if (exprStart().has(peekTok(exprStart() | end | TokSet{At}))) k.e(end | TokSet{At});
  if (peekTok(end | TokSet{At}) == At) {
    NodeId cl = tree_.add(NodeKind::Clause, At, take().at);
    tree_.addKid(cl, point(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdMove(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The list in front may be left out, but By or To has to come, and the op of the Clause records
  // which.
  if (exprStart().has(peekTok(exprStart() | TokSet{By, To}))) tree_.addKid(c, list(TokSet{By, To}));
  Token w = expectOneOf(TokSet{By, To});
  NodeId cl = tree_.add(NodeKind::Clause, w.tok, w.at);
  tree_.addKid(cl, point(end));
  tree_.addKid(c, cl);
  return c;
}

// CloseRemote, KeepRemote.
NodeId Parser::cmdCloseRemote(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  k.remoteTail();
  return c;
}

// ExecuteRemote, GetRemote.
NodeId Parser::cmdExecuteRemote(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Application and Topic are in the follow set so that the expression may end before them.
  k.e(end | TokSet{Application, Topic});
  k.remoteTail();
  return c;
}

NodeId Parser::cmdSetRemote(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(TokSet{To});
  // The value after "to" is required; the application and topic after it are not.
  clause(c, To, end | TokSet{Application, Topic});
  k.remoteTail();
  return c;
}

NodeId Parser::cmdRequest(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{With});
  if (peekTok(end | TokSet{With}) == With) {
    // One With Clause and up to two OrChoice Clauses give three choices at most. A fourth stays
    // waiting and fails at the line end.
    clause(c, With, end | TokSet{OrChoice});
    if (peekTok(end | TokSet{OrChoice}) == OrChoice) {
      clause(c, OrChoice, end | TokSet{OrChoice});
      if (peekTok(end | TokSet{OrChoice}) == OrChoice) clause(c, OrChoice, end);
    }
  }
  return c;
}

NodeId Parser::cmdExport(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The resource form is complete after "as"; the other form must also have "using".
  if (peekTok(exprStart() | TokSet{Resource}) == Resource) {
    tree_.addKid(c, word(take()));
    k.e(TokSet{As});
    clause(c, As, end);
    return c;
  }
  k.e(TokSet{As});
  clause(c, As, TokSet{Using});
  clause(c, Using, end);
  return c;
}

NodeId Parser::cmdImport(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Three forms start here: a range of pages with its source, a resource type, or an expression.
  int t = peekTok(exprStart() | TokSet{Pages, ResourceType});
  if (t == Pages) {
    tree_.addKid(c, word(take()));
    k.e(TokSet{To});
    clause(c, To, TokSet{Of});
    clause(c, Of, end | TokSet{Without});
    if (peekTok(end | TokSet{Without}) == Without) {
      NodeId cl = tree_.add(NodeKind::Clause, Without, take().at);
      tree_.cover(cl, expect(Background).at);
      tree_.addKid(c, cl);
    }
    return c;
  }
  if (t == ResourceType) {
    // "import bitmap resource ..." names the kind; otherwise the word starts an expression.
    Token rt = take();
    // One more token decides. Resource turns the type into a Word with its number in aux;
    // otherwise the type begins a reference, and objectRef gets the token that is still waiting.
    if (peekTok(TokSet{Resource} | operandStart() | TokSet{Id} | ofSite()) == Resource) {
      NodeId w = tree_.add(NodeKind::Word, ResourceType, rt.at);
      tree_[w].aux = rt.value;
      tree_.addKid(c, w);
      tree_.addKid(c, word(take()));
      k.e(end | TokSet{As});
      k.opt(As, end);
      return c;
    }
    NodeId ref;
    {
      Follow f(*this, end | TokSet{As} | binaryOps());
      ref = objectRef(rt, ResourceType, rt.value);
    }
    // The reference may continue as an expression.
    tree_.addKid(c, ref);
  } else {
    k.e(end | TokSet{As});
  }
  if (peekTok(end | TokSet{As}) == As) {
    // In this form "as" and "using" come as a pair: the second is required once the first is
    // there.
    clause(c, As, TokSet{Using});
    clause(c, Using, end);
  }
  return c;
}

NodeId Parser::cmdPrint(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // Eject takes nothing more. All and an expression may each be followed by Pages, and the command
  // may also stand alone.
  int t = peekTok(exprStart() | TokSet{Eject, All} | end);
  if (t == Eject) tree_.addKid(c, word(take()));
  else if (t == All) {
    tree_.addKid(c, word(take()));
    if (peekTok(end | TokSet{Pages}) == Pages) tree_.addKid(c, word(take()));
  } else if (exprStart().has(t)) {
    k.e(end | TokSet{Pages});
    k.optWord(Pages);
  }
  return c;
}

NodeId Parser::cmdRun(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{Minimized});
  k.optWord(Minimized);
  return c;
}

NodeId Parser::cmdSave(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  Token w = expectOneOf(TokSet{As, Changes});
  tree_.addKid(c, word(w));
  if (w.tok == As) {
    if (peekTok(exprStart() | TokSet{Exe}) == Exe) tree_.addKid(c, word(take()));
    // The comma is required, so the two parts are read as two expressions and become two kids, not
    // one List.
    k.e(TokSet{Comma});
    expect(Comma);
    k.e(end);
  } else {
    expect(To);
    k.e(end);
  }
  return c;
}

NodeId Parser::cmdUntranslateWM(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{For});
  k.opt(For, end);
  return c;
}

NodeId Parser::cmdUntranslateAllWM(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // No message is named in this command; an optional "for" is all that may follow.
  k.opt(For, end);
  return c;
}

NodeId Parser::cmdUnlinkDll(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // With FunctionWord the first expression names the function and "from" must give the library.
  // Without it the single expression is all.
  if (peekTok(exprStart() | TokSet{FunctionWord}) == FunctionWord) {
    tree_.addKid(c, word(take()));
    k.e(TokSet{From});
    clause(c, From, end);
    return c;
  }
  k.e(end);
  return c;
}

// FxDissolve, FxZoom.
NodeId Parser::cmdFxDissolve(const Token& head, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  speedAndTo(c, end | TokSet{At});
  // The point is read for FxZoom only. After FxDissolve an "at" stays waiting and fails at the
  // line end.
  if (head.tok == FxZoom && peekTok(end | TokSet{At}) == At) {
    NodeId cl = tree_.add(NodeKind::Clause, At, take().at);
    tree_.addKid(cl, point(end));
    tree_.addKid(c, cl);
  }
  return c;
}

NodeId Parser::cmdFxWipe(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  // The direction is required, ahead of the optional speed and target.
  k.oneWord(TokSet{Top, Bottom, Left, Right});
  speedAndTo(c, end);
  return c;
}

NodeId Parser::cmdTransition(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(end | TokSet{At, To});
  // "at" is tested first, so it must come before "to"; both may be left out.
  if (peekTok(end | TokSet{At, To}) == At) {
    NodeId cl = tree_.add(NodeKind::Clause, At, take().at);
    tree_.addKid(cl, point(end | TokSet{To}));
    tree_.addKid(c, cl);
  }
  k.opt(To, end);
  return c;
}

NodeId Parser::cmdReadFile(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(TokSet{To, For});
  // One of the two is required, and the op of the Clause keeps them apart.
  Token w = expectOneOf(TokSet{To, For});
  NodeId cl = tree_.add(NodeKind::Clause, w.tok, w.at);
  tree_.addKid(cl, expr(end));
  tree_.addKid(c, cl);
  return c;
}

NodeId Parser::cmdSeekFile(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(TokSet{For});
  // Both clauses are required, in this order.
  clause(c, For, TokSet{From});
  clause(c, From, end);
  return c;
}

NodeId Parser::cmdWriteFile(const Token&, CommandParts& k) {
  const NodeId c = k.c;
  const TokSet& end = kLineEnd;
  k.e(TokSet{To});
  clause(c, To, end);
  return c;
}

// ------------------------------------------------------------------- entries

ParseResult parse(std::string_view text, StartForm form, bool keepTokens) {
  ParseResult r;
  // The limit is tested on the whole length, before the cut at a zero byte: 65535 bytes pass,
  // while 65536 give message 8 without a token being read.
  if (text.size() > kMaxText) {
    r.error = ParseError{8, kParseLimit, TextSpan{0, 0, 1, 1}};
    return r;
  }
  // Text ends at its first zero byte, as a zero-terminated string does.
  size_t nul = text.find('\0');
  if (nul != std::string_view::npos) text = text.substr(0, nul);
  try {
    // Nodes hold their own copies of names and strings, so the tree does not depend on text after
    // the return.
    Parser p(text, r.tree);
    if (keepTokens) p.tokens_ = &r.tokens;
    r.tree.root = p.run(form);
    r.ok = true;
  } catch (const ParseFailure& f) {
    r.error = f.error;
    // A half-built tree is dropped, while the kept tokens remain as far as the parser had read.
    r.tree.clear();
  }
  return r;
}

std::string compileMessage(int id) {
  HINSTANCE inst = GetModuleHandle("QL30CMP");
  // Room for 90 characters and the closing zero; LoadString cuts a longer message to fit. It
  // returns 0 for a missing string, which leads to the fallback text.
  char buf[91];
  if (inst && id >= 0 && LoadString(inst, static_cast<UINT>(id), buf, sizeof buf) > 0) return buf;
  return "Could not load compiler error string!";
}

std::string ParseError::message() const { return compileMessage(id); }

}  // namespace ql::cmp
