// Lookups over the built-in tables: each table is indexed once, at first use,
// from the static rows of builtins_data.cpp; nothing is allocated per record.
#include "ql30cmp/builtins.h"

#include <array>

#include "builtins_data.h"
#include "ql30cmp/tokens.h"

namespace ql::cmp {

namespace {

// Turns the static row lists into arrays addressed directly by number, so a lookup is a range
// check, a flag test and an index. The flag arrays mark which entries a row filled, since a gap
// would otherwise look like a zeroed record. Lookups answer null for a gap or an out-of-range
// number, else a pointer into one shared table that callers may keep. The type functions below
// them give the code generator an argument's stack size and its conversion code, and the last
// function picks a comparison built-in.
struct Tables {
  std::array<Descriptor, kBuiltinCount> desc{};
  std::array<bool, kBuiltinCount> hasDesc{};
  // Slot 0 is token 257 and slot 370 is token 627; commandRecord repeats these bounds, so they
  // change together.
  std::array<PairRecord, 627 - 257 + 1> cmd{};
  std::array<bool, 627 - 257 + 1> hasCmd{};
  std::array<PairRecord, 149> fun{};
  std::array<bool, 149> hasFun{};
  std::array<PropertyRecord, 135> sys{};
  std::array<bool, 135> hasSys{};
  std::array<PropertyRecord, 0x300> obj{};
  std::array<bool, 0x300> hasObj{};

  Tables() {
    for (int i = 0; i < data::kDescriptorCount; ++i) {
      const data::DescriptorData& d = data::kDescriptors[i];
      // The row's number is used as the index unchecked, so it must lie below kBuiltinCount; a
      // repeated number overwrites the earlier row.
      Descriptor& o = desc[d.number];
      o.number = d.number;
      o.callOp = d.callOp;
      o.result = d.result;
      o.flags = d.flags;
      // Points into the shared argument list rather than copying it.
      o.args = data::kArgTypes + d.argAt;
      o.argCount = d.argCount;
      o.nested = d.nested;
      hasDesc[d.number] = true;
    }
    for (int i = 0; i < data::kCommandFormCount; ++i) {
      const data::PairData& p = data::kCommandForms[i];
      cmd[p.word - 257] = {p.word, p.builtin, p.flags};
      hasCmd[p.word - 257] = true;
    }
    for (int i = 0; i < data::kFunctionCount; ++i) {
      const data::PairData& p = data::kFunctions[i];
      fun[p.word] = {p.word, p.builtin, p.flags};
      hasFun[p.word] = true;
    }
    for (int i = 0; i < data::kSystemPropertiesCount; ++i) {
      const data::PropertyData& p = data::kSystemProperties[i];
      sys[p.number] = {p.number, p.get, p.set, p.type};
      hasSys[p.number] = true;
    }
    for (int i = 0; i < data::kObjectPropertiesCount; ++i) {
      const data::PropertyData& p = data::kObjectProperties[i];
      // Ids are rebased: 0x402E lands in slot 0x2E.
      obj[p.number - 0x4000] = {p.number, p.get, p.set, p.type};
      hasObj[p.number - 0x4000] = true;
    }
  }
};

const Tables& tables() {
  static const Tables t;
  return t;
}

// Codes for arguments the compiler supplies itself; builtinCall in the code generator tests the
// same range with its own literals.
bool isImplicit(short t) { return t >= 1000 && t <= 1008; }

}  // namespace

int Descriptor::sourceArgCount() const {
  int n = 0;
  for (int i = 0; i < argCount; ++i) n += !isImplicit(args[i]);
  return n;
}

// With args {1000, 5, -27} and n = 1, the implicit 1000 is skipped, 5 uses up n, and -27 is
// returned with position 2.
int Descriptor::sourceArgType(int n, int* position) const {
  for (int i = 0; i < argCount; ++i) {
    if (isImplicit(args[i])) continue;
    if (n-- == 0) {
      if (position) *position = i;
      return args[i];
    }
  }
  if (position) *position = argCount;
  return 0;
}

const Descriptor* descriptor(int number) {
  if (number < 0 || number >= kBuiltinCount) return nullptr;
  const Tables& t = tables();
  return t.hasDesc[number] ? &t.desc[number] : nullptr;
}

// A record may still hold built-in -1 (compiled inline), so callers test that as well as null.
const PairRecord* commandRecord(int token) {
  if (token < 257 || token > 627) return nullptr;
  const Tables& t = tables();
  return t.hasCmd[token - 257] ? &t.cmd[token - 257] : nullptr;
}

const PairRecord* functionRecord(int function) {
  if (function < 0 || function >= 149) return nullptr;
  const Tables& t = tables();
  return t.hasFun[function] ? &t.fun[function] : nullptr;
}

const PropertyRecord* systemProperty(int number) {
  if (number < 0 || number >= 135) return nullptr;
  const Tables& t = tables();
  return t.hasSys[number] ? &t.sys[number] : nullptr;
}

const PropertyRecord* objectProperty(int id) {
  if (id < 0x4000 || id >= 0x4300) return nullptr;
  const Tables& t = tables();
  return t.hasObj[id - 0x4000] ? &t.obj[id - 0x4000] : nullptr;
}

// Bytes on the stack. The generator reserves result slots and counts argument bytes with these
// sizes, so a wrong one unbalances the stack.
int typeSize(int type) {
  switch (type) {
    case -29: return 10;
    case -32: return 8;
    case -5: case -8: case -10: case -18: case -30: case -31: case -54: case -84: return 4;
    default: return type < 0 ? 2 : 4;
  }
}

// A result of -1 means the argument stays a VALUE: toC then emits nothing.
int runtimeTypeCode(int type) {
  switch (type) {
    case -2: return 34;    // int: -32768 to 32767
    case -27: return 35;   // word: 0 to 65535
    case -4: return 128;   // logical: the keyword set of true and false
    case -29: return 33;   // real: the numeric accumulator
    case -32: return 10;   // double
    case -30: return 38;   // dword
    case -31: return 37;   // long
    case -54: return 38;   // pointer
    case -10: return 12;   // point
    case -18: return 3;    // colour
    case -84: return 32;   // RGB colour
    case -5: case -8: return -1;
    default: return type < 0 ? 35 : -1;  // enumerations travel as words
  }
}

// Greater and GreaterEq have no row and give -1; the generator asks for LessEq or Less instead and
// negates the answer.
int comparisonFor(int opToken, CompareFamily family) {
  // Rows: "=", "<", "<=", "<>"; columns: the families in their enum order.
  static const int kTable[4][5] = {
      {194, 194, 195, 193, 196},
      {kBiAnyLess, 202, 203, 201, 204},
      {kBiAnyLessEq, 206, 207, 205, 208},
      {198, 198, 199, 197, 200},
  };
  int row;
  switch (opToken) {
    case tok::Equals: row = 0; break;
    case tok::Less: row = 1; break;
    case tok::LessEq: row = 2; break;
    case tok::NotEqual: row = 3; break;
    default: return -1;
  }
  return kTable[row][static_cast<int>(family)];
}

}  // namespace ql::cmp
