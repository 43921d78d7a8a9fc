// Code generation: the syntax tree of a script, command or expression to the
// handlers of a compiled block. See docs/compiler.md for the code each form
// compiles to.
#pragma once

#include <string>
#include <string_view>

#include "ql30cmp/block.h"
#include "ql30cmp/parser.h"
#include "ql30cmp/tree.h"

namespace ql::cmp {

// The name of the single handler of text compiled as a command or expression.
constexpr const char* kBodyName = "<Execute/Evaluate body>";

struct CodegenError {
  int id = 0;        // compile message id
  TextSpan at;
  std::string text;  // for id 12: what the compiler was missing; else empty (the message's own text)
};

// Generates every handler of the tree into the writer. Returns false with the
// error filled on the first failure.
bool generate(const Tree& tree, std::string_view text, StartForm form, BlockWriter& out, CodegenError& error);

// A handler whose body calls built-in `number` with `given` number
// arguments and drops the result: how every descriptor compiles.
bool generateBuiltinCall(int number, int given, BlockWriter& out, CodegenError& error);

}  // namespace ql::cmp
