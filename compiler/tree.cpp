// The syntax tree arena and its printed form.
#include "ql30cmp/tree.h"

#include <cstdio>

// GCC 12 warns falsely about joining a literal and a string at -O2 (its bug 105651).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wrestrict"
#endif

#include "ql30cmp/tokens.h"
#include "ql30cmp/vocabulary.h"
#include "ql30utl/sym.h"

namespace ql::cmp {

// Builds a syntax tree in one growing vector and prints it as nested parentheses. Nodes refer to
// each other by their index in that vector, so an id survives later additions, while a reference
// to a node may dangle once another is added. A node starts with its own text span, and linking a
// kid widens the parent's span to take in the kid's. Printing walks the tree with a stack of its
// own instead of recursion, and asks the word tables for the spelling of the numbers the nodes
// hold.
NodeId Tree::add(NodeKind kind, int op, TextSpan at) {
  Node n;
  n.kind = kind;
  n.op = op;
  n.at = at;
  nodes_.push_back(std::move(n));
  return static_cast<NodeId>(nodes_.size() - 1);
}

// An absent kid (kNoNode) is skipped, so a caller can pass an optional part without testing it.
// The parent takes in the kid's span as it is at this moment: if the kid grows later, or the
// parent itself already hangs under another node, nothing is passed further up. Kids should
// therefore be finished before they are linked.
void Tree::addKid(NodeId parent, NodeId kid) {
  if (kid == kNoNode) return;
  nodes_[parent].kids.push_back(kid);
  cover(parent, nodes_[kid].at);
}

// A span with no length at position 0, line and column at most 1, counts as unset. An unset s
// leaves a real span alone, and an unset target takes s over whole; without these two cases a node
// with no place of its own would stretch its parent back to the start of the text.
void Tree::cover(NodeId id, const TextSpan& s) {
  TextSpan& a = nodes_[id].at;
  if (s.len == 0 && s.pos == 0 && s.line <= 1 && s.col <= 1 && a.len) return;
  if (a.len == 0 && a.pos == 0 && a.line <= 1 && a.col <= 1) {
    a = s;
    return;
  }
  // The end is worked out before a.pos moves, since the old end depends on it. With a at 10 of
  // length 5 and s at 4 of length 3, end is 15, the start becomes 4 and the length 11.
  uint32_t end = std::max(a.pos + a.len, s.pos + s.len);
  if (s.pos < a.pos) {
    a.pos = s.pos;
    a.line = s.line;
    a.col = s.col;
  }
  a.len = end - a.pos;
}

namespace {

std::string number(long v) { return std::to_string(v); }

// A missing table or an unlisted number prints as "#" and the number, so printing goes on without
// the table. Among spellings of equal length the first one listed wins, because the comparison
// below is strict.
std::string tableWord(WORD table, int n) {
  const WordTable* t = wordTable(table);
  if (t) {
    auto w = t->words(static_cast<WORD>(n));
    if (!w.empty()) {
      // Of synonyms, the shortest spelling.
      const char* best = w[0];
      for (const char* s : w)
        if (std::string(s).size() < std::string(best).size()) best = s;
      return best;
    }
  }
  return "#" + number(n);
}

std::string utlWord(int kind, int n) {
  char buf[64];
  if (ql::utl::sym::lookupName(kind, static_cast<WORD>(n), buf, sizeof buf)) return buf;
  return "#" + number(n);
}

// Negative values are key names, looked up by their absolute value. Other values index kByValue,
// which holds token numbers: 5 gives token 565 and so its word, while 9 has a 0 entry and prints
// as "#9", like any value from 23 up.
std::string constantWord(int v) {
  if (v < 0) return tableWord(kTableKeyNames, -v);
  // Values 0..22 in order of their numbers: formfeed null pi quote cr lf crlf
  // space tab white(10) black(11) red yellow green cyan blue magenta gray(18)
  // lightgray leftquote rightquote eof.
  static const int kByValue[23] = {557, 558, 559, 560, 561, 565, 562, 563, 564, 0, 285, 283, 566, 567,
                                   569, 568, 570, 571, 284, 572, 573, 574, 575};
  if (v >= 0 && v < 23 && kByValue[v]) return tokenWord(kByValue[v]);
  return "#" + number(v);
}

// These kinds are printed in parentheses even when they have no kids; printTree makes the same
// exception for Handler. Other kinds without kids print as a bare label.
bool statementKind(NodeKind k) {
  switch (k) {
    case NodeKind::Command: case NodeKind::Assign: case NodeKind::Message: case NodeKind::Declare:
    case NodeKind::If: case NodeKind::While: case NodeKind::DoUntil: case NodeKind::Step:
    case NodeKind::Conditions: case NodeKind::Spooler: case NodeKind::InBlock: case NodeKind::LinkDll:
    case NodeKind::TranslateWM: case NodeKind::Script: case NodeKind::Block: case NodeKind::Args:
    case NodeKind::Params: case NodeKind::Param: case NodeKind::Clause: case NodeKind::ObjectRef:
      return true;
    default:
      return false;
  }
}

bool blockKind(NodeKind k) { return k == NodeKind::Block || k == NodeKind::Script; }

// Gives the text of one node without its parentheses or kids. What op, aux and flags hold depends
// on the kind: op may be a token, a number in a word table or a plain yes or no, so a new kind
// needs its own case here.
std::string label(const Node& n) {
  switch (n.kind) {
    case NodeKind::Script: return "script";
    case NodeKind::Handler: return "handler " + tokenWord(n.op) + " " + n.text;
    case NodeKind::Params: return "params";
    case NodeKind::Param: {
      std::string s = "param";
      if (n.op) s += " " + tableWord(kTableValueTypes, n.op);
      if (n.flags & kFixed) s += " fixed";
      if (n.flags & kDynamic) s += " dynamic";
      s += " " + n.text;
      if (n.flags & kByRef) s += " byref";
      return s;
    }
    case NodeKind::Dims: return "dims";
    case NodeKind::Block: return "block";
    case NodeKind::If: return "if";
    case NodeKind::While: return "while";
    case NodeKind::DoUntil: return "do";
    case NodeKind::Step: return "step " + n.text;
    case NodeKind::Conditions: return "conditions";
    case NodeKind::When: return "when";
    case NodeKind::Else: return "else";
    case NodeKind::Spooler: return "spooler";
    case NodeKind::InBlock: return n.op ? "in context" : "in";
    case NodeKind::LinkDll: return "linkdll";
    case NodeKind::DllFunction: return "dllfunction " + tableWord(kTableDllTypes, n.op) + " " + n.text;
    case NodeKind::DllType: return tableWord(kTableDllTypes, n.op);
    case NodeKind::TranslateWM: return "translatewindowmessage";
    case NodeKind::WMEntry: return tokenWord(n.op) + " " + tokenWord(n.aux) + " " + n.text;
    case NodeKind::Command: return tokenWord(n.op);
    case NodeKind::Assign: return "=";
    case NodeKind::Message: {
      std::string s = n.op ? tokenWord(n.op) : "message";
      if (!n.text.empty()) s += " " + n.text;
      return s;
    }
    case NodeKind::Declare: {
      std::string s = tokenWord(n.op);
      if (n.aux) s += " " + tableWord(kTableValueTypes, n.aux);
      return s;
    }
    case NodeKind::Number: return n.text;
    case NodeKind::String: return "\"" + n.text + "\"";
    case NodeKind::Constant: return "constant " + constantWord(n.op);
    case NodeKind::Literal: return "literal " + tableWord(kTableKeywordValues, n.op);
    case NodeKind::Name: return n.text;
    case NodeKind::Binary: {
      // A comparison keeps its actual operator in aux. The three lines below replace the word for
      // operators spelled with several words, and a nonzero flags is itself a token, printed after
      // "as".
      std::string s = tokenWord(n.op == tok::Compare ? n.aux : n.op);
      if (n.op == tok::IsIn) s = "is in";
      if (n.op == tok::IsNot) s = "is not";
      if (n.op == tok::IsNotIn) s = "is not in";
      if (n.flags) s += " as " + tokenWord(n.flags);
      return s;
    }
    case NodeKind::Unary: return tokenWord(n.op);
    case NodeKind::Function: return "fn " + tableWord(kTableFunctions, n.op);
    // Four property numbers have fixed words here and never reach the property table.
    case NodeKind::Property: return "prop " + (n.op == 0x401B ? std::string("name")
                                                : n.op == 0x4022 ? std::string("position")
                                                : n.op == 0x4023 ? std::string("script")
                                                : n.op == 0x404D ? std::string("text")
                                                                 : tableWord(kTableProperties, n.op));
    case NodeKind::SysVar: return tableWord(kTableSysProperties, n.op);
    case NodeKind::It: return "it";
    case NodeKind::CmdWindow: return "commandwindow";
    case NodeKind::My: return "my";
    case NodeKind::Call: return "call " + n.text;
    case NodeKind::UserProp: return "userprop " + n.text;
    case NodeKind::Index: return "index " + n.text;
    case NodeKind::Chunk: return (n.aux ? tokenWord(n.aux) + " " : std::string()) + tokenWord(n.op);
    case NodeKind::ChunkRange: return tokenWord(n.op);
    case NodeKind::This: return "this " + tokenWord(n.op);
    case NodeKind::Self: return "self";
    case NodeKind::Target: return "target";
    case NodeKind::ObjectRef: {
      std::string s;
      // For these two tokens the specific word is in aux and comes from the name lists of ql30utl.
      // For other tokens aux is an optional token printed before op.
      if (n.op == tok::ObjectType) s = utlWord(3, n.aux);
      else if (n.op == tok::ResourceType) s = utlWord(5, n.aux);
      else s = (n.aux ? tokenWord(n.aux) + " " : std::string()) + tokenWord(n.op);
      if (n.flags & kById) s += " id";
      return s;
    }
    case NodeKind::ResourceOf: return utlWord(5, n.aux) + " of";
    case NodeKind::MenuFunction: return tokenWord(n.op);
    case NodeKind::Dimensions: return "dimensions";
    case NodeKind::ResourceFunction: return tokenWord(n.op);
    case NodeKind::TextFromPoint: return n.flags & kMy ? "my textfrompoint" : "textfrompoint";
    case NodeKind::Args: return "args";
    case NodeKind::List: return "list";
    case NodeKind::Point: return "point";
    case NodeKind::Word:
      if (n.op == tok::ObjectType) return utlWord(3, n.aux);
      if (n.op == tok::ResourceType) return utlWord(5, n.aux);
      if (n.op == tok::DllType) return tableWord(kTableDllTypes, n.aux);
      if (n.op == tok::ValueType) return tableWord(kTableValueTypes, n.aux);
      if (n.op == 0) return "_";
      return tokenWord(n.op);
    case NodeKind::Clause: return n.op ? tokenWord(n.op) : "key";
  }
  return "?";
}

}  // namespace

// Fixed words come first, then the tables in the order operators, keywords, context words. The
// first table that knows the number decides, even if a later one has a shorter spelling; the order
// of the list is thus part of the result.
std::string tokenWord(int token) {
  switch (token) {
    case tok::Compare: return "compare";
    case tok::OfObject: case tok::OfChunk: return "of";
    case tok::OrChoice: return "or";
    case tok::ForwardTo: return "forward to";
    case tok::Is: return "is";
    default: break;
  }
  for (WORD t : {kTableOperators, kTableKeywords, kTableContextWords}) {
    const WordTable* table = wordTable(t);
    if (!table) continue;
    auto w = table->words(static_cast<WORD>(token));
    if (!w.empty()) {
      const char* best = w[0];
      for (const char* s : w)
        if (std::string(s).size() < std::string(best).size()) best = s;
      return best;
    }
  }
  return "#" + std::to_string(token);
}

// Returns an empty text for kNoNode or an id past the end of the tree. Each frame remembers which
// kid comes next and how far its node is indented, so deep nesting uses heap memory and not the
// call stack.
std::string printTree(const Tree& tree, NodeId root) {
  if (root == kNoNode || root >= tree.size()) return "";
  std::string out;
  struct Frame {
    NodeId id;
    size_t next;
    int indent;
  };
  std::vector<Frame> stack;
  // A plain leaf is written at once and gets no frame. Other nodes write "(" and their label, and
  // the loop writes the matching ")" when their kids run out.
  auto open = [&](NodeId id, int indent) {
    const Node& n = tree[id];
    if (n.kids.empty() && !statementKind(n.kind) && n.kind != NodeKind::Handler) {
      out += label(n);
      return;
    }
    out += "(" + label(n);
    stack.push_back(Frame{id, 0, indent});
  };
  open(root, 0);
  while (!stack.empty()) {
    Frame& f = stack.back();
    const Node& n = tree[f.id];
    if (f.next == n.kids.size()) {
      out += ")";
      stack.pop_back();
      continue;
    }
    // The kid and the indent are copied out of the frame before open is called, because open may
    // push a frame and move the stack's storage. The reference f must not be used after that call.
    NodeId kid = n.kids[f.next++];
    int indent = f.indent;
    // Kids of these kinds start a new line two spaces deeper; other kids follow on the same line
    // and pass the indent on unchanged. A Block holding an If without kids prints "(block", a line
    // break, two spaces and "(if))".
    if (blockKind(n.kind) || n.kind == NodeKind::Handler || n.kind == NodeKind::Conditions ||
        n.kind == NodeKind::LinkDll || n.kind == NodeKind::TranslateWM) {
      out += "\n" + std::string(static_cast<size_t>(indent + 2), ' ');
      indent += 2;
    } else {
      out += " ";
    }
    open(kid, indent);
  }
  return out;
}

}  // namespace ql::cmp
