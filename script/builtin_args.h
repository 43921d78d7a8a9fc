// The arguments of a standard built-in, taken off the stack by its compiler
// descriptor, and the helpers every family shares to answer results.
//
// Only the callee-removes forms (source order, last argument on top) are
// read here. Each argument keeps the bytes the descriptor's type puts on the
// stack: a numeric accumulator (real), a word (int, word, logical and the
// enumerations), a double word (a VALUE, a long, a dword, a point). A result
// of flag 0x80 goes into the slot reserved before the arguments; its stack
// offset lies on top of them and is taken first.
#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "script/executor.h"

namespace ql::script {

class BuiltinArgs {
 public:
  static constexpr unsigned kMax = 10;

  // Takes the built-in's arguments; false (error recorded) when the stack
  // does not hold them or the built-in has no descriptor.
  bool take(BuiltinCall& call);

  unsigned count() const { return count_; }
  // The accumulator of a real argument, as a double.
  double number(unsigned i) const { return acc_[i].value(); }
  const Accumulator& acc(unsigned i) const { return acc_[i]; }
  WORD word(unsigned i) const { return static_cast<WORD>(raw_[i]); }
  SHORT integer(unsigned i) const { return static_cast<SHORT>(raw_[i]); }
  DWORD dword(unsigned i) const { return raw_[i]; }
  VALUE value(unsigned i) const { return raw_[i]; }
  double real(unsigned i) const { return dbl_[i]; }  // an 8-byte double argument
  WORD slot() const { return slot_; }

 private:
  std::array<Accumulator, kMax> acc_{};
  std::array<DWORD, kMax> raw_{};
  std::array<double, kMax> dbl_{};
  unsigned count_ = 0;
  WORD slot_ = 0;
};

// The text of a value or far pointer (null and the empty value: ""). False
// with the error recorded (3/8139 naming the value when it has no text).
bool argText(BuiltinCall& call, DWORD v, std::string* out);
// A value as a double; false with 3/8144 naming it when it is no number.
bool argNumber(BuiltinCall& call, VALUE v, double* out);
// A value as a list (a text splits at its commas): its items, in order.
bool argItems(BuiltinCall& call, VALUE v, std::vector<VALUE>* out);
// A value as a list (a text splits at its commas): its items as numbers.
bool argNumbers(BuiltinCall& call, VALUE v, std::vector<double>* out);

// A new text of the current frame (the empty value for ""); the empty value
// with the error recorded when the heap refuses.
VALUE newText(PLCONTEXT* ctx, const std::string& s);
// A number as a value: a long when whole and in range, else a double.
VALUE newNumber(PLCONTEXT* ctx, double d);

// The reference a value names: an object value's, or a reference itself as
// `this page` pushes it (one the shell never set stands for the current
// page); 0 for any other value.
DWORD operandRef(PLCONTEXT* ctx, VALUE v);

// This page (no use added): runtime variable 7, else the context's current
// page, else outside a shell self (whatever object it is); 0 when none.
DWORD thisPageRef(PLCONTEXT* ctx);

// This book with one use for the caller: runtime variable 5, or the book of
// the current page when the shell never set it, or outside a shell the book
// of self; 0 when there is none.
DWORD thisBookRef(PLCONTEXT* ctx);

// Writes a number into the result slot and answers its far address: an
// integer when whole and in the 32-bit range, else a double.
DWORD slotResult(BuiltinCall& call, const BuiltinArgs& args, double r);

// Records an error whose message takes a text.
void raiseText(PLCONTEXT* ctx, WORD wClass, WORD code, const std::string& text);

// A family's table: built-in number -> routine.
struct BuiltinEntry {
  unsigned number;
  Builtin fn;
};

// The row of a family's table for a built-in number (rows have `number`),
// or null.
template <class Row, size_t N>
const Row* rowOf(const Row (&table)[N], unsigned number) {
  for (const Row& r : table)
    if (r.number == number) return &r;
  return nullptr;
}

}  // namespace ql::script

namespace ql::script {

// Ends a real function: writes r into the result slot and, when kind is not
// 0, reports the failure through the maths hook (3/8022 "Erreur <kind> dans
// name(x,y)"). Answers the slot's far address.
DWORD finishMath(BuiltinCall& call, const BuiltinArgs& a, const char* name, double x, double y, double r, int kind);

}  // namespace ql::script
