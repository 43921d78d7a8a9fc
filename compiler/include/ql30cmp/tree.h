// The syntax tree of Quilltalk: nodes kept in one arena, linked by index, so
// that a long script neither recurses on destruction nor moves nodes that
// are still referred to. See docs/compiler.md for what each kind holds.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "ql30cmp/scanner.h"

namespace ql::cmp {

enum class NodeKind : uint8_t {
  // Structure
  Script,      // kids: handlers
  Handler,     // op: 375 handle, 372 get, 508 set, 551 notifybefore, 552 notifyafter; text: name;
               // kids: Params, Block, [set parameter]
  Params,      // kids: Param
  Param,       // text: name; op: value type code or 0; flags: kFixed, kDynamic, kByRef; kids: Dims
  Dims,        // kids: bound expressions (a Word node with op 0 for an open bound)
  Block,       // kids: statements
  // Statements
  If,          // kids: condition, Block, [Block of else]
  While,       // kids: condition, Block
  DoUntil,     // kids: Block, condition
  Step,        // text: variable; kids: from, to, [Clause by], Block
  Conditions,  // kids: When..., [Else]
  When,        // kids: condition, Block
  Else,        // kids: Block
  Spooler,     // kids: Block
  InBlock,     // op: 0, or 332 for "in context of"; kids: object, Block
  LinkDll,     // kids: library, DllFunction...
  DllFunction, // op: result type; text: name; kids: [Name of second word], [external Name or String], Params of DllType
  DllType,     // op: type number
  TranslateWM, // kids: [Clause for], WMEntry...
  WMEntry,     // op: 316 before, 302 after, 388 insteadof, 426 on; aux: 507 send or 372 get;
               // text: message; kids: message number, [Clause to|of], [DllType returned]
  Command,     // op: the command's first keyword; kids: operands, Word and Clause nodes in source order
  Assign,      // kids: container, value
  Message,     // text: name (empty when given by an expression); op: 0, 366 forward, 507 send ...;
               // kids: [name expression], Args
  Declare,     // op: 396 local or 523 system; aux: value type code or 0; kids: Param (no by reference)
  // Expressions
  Number,      // number, text
  String,      // text: without the quotes
  Constant,    // op: constant number (negative: a key code)
  Literal,     // op: keyword value number
  Name,        // text
  Binary,      // op: operator token (630 comparisons: aux the operator); flags: the "as" type word
  Unary,       // op: 453 -, 455 not, 431 bitnot, 429 argument
  Function,    // op: function number; flags: kParens; kids: Args
  Property,    // op: property id; kids: [object]
  SysVar,      // op: system property number
  It,
  CmdWindow,
  My,          // kids: Property, Name or Call
  Call,        // text: handler name; kids: Args, [object]
  UserProp,    // text: name; kids: object
  Index,       // text: array name; kids: one Args per bracket group
  Chunk,       // op: chunk word token; aux: ordinal token or 0; kids: [index], [to], of
  ChunkRange,  // op: chunk range token; kids: from, to, of
  This,        // op: 317 book, 314 background, 462 page, 545 window
  Self,
  Target,
  ObjectRef,   // op: 317 book, 314 background, 462 page, 274 object type, 613 resource type;
               // aux: the object or resource type number, or the ordinal/414 next/469 previous;
               // flags: kById; kids: [designator], [Clause of]
  ResourceOf,  // aux: resource type number; kids: object
  MenuFunction,// op: keyword; kids: arguments, Clause in/at
  Dimensions,  // kids: container
  ResourceFunction, // op: keyword; kids: type (ObjectRef-less Word with the resource type) or expression, expression
  TextFromPoint,    // flags: kMy; kids: Args, [object]
  Args,        // kids: expressions
  List,        // kids: two or more expressions
  Point,       // kids: x, y
  Word,        // op: a keyword that chose a form; aux: a value it carries (a type or constant number)
  Clause,      // op: the keyword that starts it; kids: its operands and words
};

// Node flags.
enum : uint16_t {
  kFixed = 1, kDynamic = 2, kByRef = 4, kParens = 8, kById = 16, kMy = 32,
};

using NodeId = uint32_t;
constexpr NodeId kNoNode = 0xFFFFFFFF;

struct Node {
  NodeKind kind = NodeKind::Word;
  int op = 0;
  int aux = 0;
  uint16_t flags = 0;
  TextSpan at;
  std::string text;
  double number = 0;
  std::vector<NodeId> kids;
};

class Tree {
 public:
  NodeId add(NodeKind kind, int op = 0, TextSpan at = {});
  Node& operator[](NodeId id) { return nodes_[id]; }
  const Node& operator[](NodeId id) const { return nodes_[id]; }
  void addKid(NodeId parent, NodeId kid);
  // Widens a node's span to cover another span.
  void cover(NodeId id, const TextSpan& s);
  size_t size() const { return nodes_.size(); }
  NodeId root = kNoNode;
  void clear() { nodes_.clear(); root = kNoNode; }

 private:
  std::vector<Node> nodes_;
};

// The tree below a node as one s-expression per line of structure: blocks
// and handlers indent their statements. Words print as the script spells
// them in the word tables.
std::string printTree(const Tree& tree, NodeId node);

// The word of a token number (keyword, context word or operator), or the
// number when there is none.
std::string tokenWord(int token);

}  // namespace ql::cmp
