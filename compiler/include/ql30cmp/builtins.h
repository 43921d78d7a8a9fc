// Built-in descriptors and the pairing tables: what the code generator knows
// of each built-in number (call instruction, argument types, result type) and
// which built-ins the command forms, functions, system properties and object
// properties of the language compile to. The numbers are shared with the
// runtime's table of built-ins.
#pragma once

#include <cstdint>

#include "platform/types.h"

namespace ql::cmp {

constexpr int kBuiltinCount = 491;

// Descriptor flag bits.
enum : WORD {
  kBiObjectCommand = 0x0C,  // commands that act on objects or the screen (carried, not read)
  kBiShortRelease = 0x20,   // the execute/evaluate epilogue releases with the short form
  kBiResultSlot = 0x80,     // the result goes through a reserved slot and a conversion
  kBiBlockEpilogue = 0x100, // the execute/evaluate epilogue follows the call
  kBiCheck200 = 0x200,
  kBiCheck400 = 0x400,
};

// Implicit argument codes: supplied by the compiler, no source expression.
enum : short {
  kArgImplicitValue = 1000, kArgHandlerWord = 1001, kArgHandlerRef = 1002, kArgThreeGiven = 1003,
  kArgBlockRef = 1004, kArgCodeState = 1006, kArgNextKind = 1007, kArgRemaining = 1008,
};

struct Descriptor {
  int number = 0;
  BYTE callOp = 0;       // 0x1E-0x23
  int result = 0;        // type code, 0: none
  WORD flags = 0;
  const short* args = nullptr;
  int argCount = 0;
  int nested = 0;        // 30 for the execute and evaluate calls: they carry its descriptor too

  // 1: arguments in source order, the callee removes them (0x21-0x23);
  // 0: last argument first, the call carries the byte count (0x1E-0x20).
  int order() const { return callOp >= 0x21 ? 1 : 0; }
  int sourceArgCount() const;
  // The n-th source argument's type and its position in args; past the end
  // the position is argCount and the type 0.
  int sourceArgType(int n, int* position = nullptr) const;
  bool check200() const { return flags & kBiCheck200; }
  bool check400() const { return flags & kBiCheck400; }
};

// The descriptor of a built-in number, or null when it has none.
const Descriptor* descriptor(int number);

struct PairRecord {
  int word = 0;      // token number or function number
  int builtin = -1;  // -1: compiled inline
  WORD flags = 0;
};
// Command forms by token number 257-627, functions by number 0-148; null when none.
const PairRecord* commandRecord(int token);
const PairRecord* functionRecord(int function);

struct PropertyRecord {
  int number = 0;
  int get = -1;  // -1: none
  int set = -1;  // -1: read-only
  int type = 0;
  const Descriptor* getDescriptor() const { return get >= 0 ? descriptor(get) : nullptr; }
  const Descriptor* setDescriptor() const { return set >= 0 ? descriptor(set) : nullptr; }
};
// System properties by number 0-134, object properties by id 0x4000-0x42FF.
const PropertyRecord* systemProperty(int number);
const PropertyRecord* objectProperty(int id);

// Bytes a value of a type code takes on the stack: 10 real (the numeric
// accumulator), 8 double, 2 the word types (int, word, logical and the
// enumerations), 4 everything else (a VALUE, a long, a point, a colour).
int typeSize(int type);
// The runtime type code through which a compiler type converts to and from
// its C form (TOC, FROMCW, FROMCD); -1 for the types that stay VALUEs.
int runtimeTypeCode(int type);


// Comparison families: any value (numbers when both sides convert to
// numbers, else texts ignoring case), numbers, dates, texts ignoring case,
// names. The comparison built-in of an operator in a family; -1 for another
// operator. The any-value order "<" and "<=" are built-ins of their own.
enum class CompareFamily { Any, Number, Date, Text, Name };
constexpr int kBiAnyLess = 171, kBiAnyLessEq = 172;
// Parameters passed by reference: the handler hands back the final value of
// parameter i (value, word i) just before it leaves; the caller takes back
// argument j (word j, 0x8000 on the last) right after the call: the value,
// or 0 when the handler did not hand that one back.
constexpr int kBiKeepReference = 173, kBiTakeReference = 174;
// User properties, answered by the object's to get and to set handlers:
// get (name, object) -> value; set (value, name, object).
constexpr int kBiUserPropGet = 157, kBiUserPropSet = 158;
// Unlinking some functions of a linked library (`unlinkdll function(s) F
// from L`, the form's own built-in): (names, library), the names one text of
// names split at commas or a list of them.
constexpr int kBiUnlinkFunctions = 489;
// Lists: push (list, value) -> list; pop (list) -> value.
constexpr int kBiPush = 165, kBiPop = 166;
// Arrays of values: new (sizes) -> array; get (array, indexes) -> value;
// set (value, array, indexes). Sizes and indexes: one number or a list.
constexpr int kBiArrayNew = 267, kBiArrayGet = 268, kBiArraySet = 269;
// The command window's text: get () -> text; set (text). `put L` without a
// destination is a set.
constexpr int kBiCommandWindowGet = 153, kBiCommandWindowSet = 154;
// An object's text takes a new text (object, text), changed only over the
// stretch where the two differ: `put "x" into word 2 of field "Title"`.
constexpr int kBiObjectTextPut = 457;
// The transition commands (13-15) take the direction word of the
// utilities' keyword vocabulary in the low byte and the speed word in the
// high byte of their word.
constexpr unsigned kFxSpeedShift = 8;
// `show commandwindow` and `hide commandwindow` pass the show and hide
// built-ins (56, 33) this keyword value (past the keyword words).
constexpr WORD kKeywordCommandWindow = 421;
// `show menubar|scrollbar` (57) and `hide menubar|scrollbar` (238) take
// which bar as their word.
constexpr int kBiShowBar = 57, kBiHideBar = 238;
enum : WORD { kBarMenu = 1, kBarScroll = 2 };
// `select all` (), `select all T` (the object type), `select all from P to
// Q` (two points), `extend select L` and `select L` (an object or a list of
// them).
constexpr int kBiSelectAll = 51, kBiSelectAllOfType = 52, kBiSelectAllIn = 53, kBiExtendSelect = 54;
constexpr int kBiSelect = 363;
// `unselect O` (60), `align R` (17: the rule number), `drag O within R
// silently` (344: object, word, rectangle), and the author level's `edit
// script of O` (28) and `insert graphic …` (436), which a reader refuses.
constexpr int kBiUnselect = 60, kBiAlign = 17, kBiDrag = 344, kBiEdit = 28, kBiInsertGraphic = 436;
// `flip` and `flip all [pages]`: every page once.
constexpr int kBiFlipAll = 32;
// The search commands: `search … for E` (49), `search … in L for E` (237)
// and `search again` (257), each (options, fields, text). The options word:
constexpr int kBiSearch = 49, kBiSearchIn = 237, kBiSearchAgain = 257;
enum : WORD {
  kSearchWholeWord = 1,      // as word
  kSearchMatchCase = 2,      // by case
  kSearchThisPage = 4,       // page
  kSearchRecords = 8,        // records
  kSearchNoBackground = 16,  // excluding background
  kSearchLocateOnly = 32,    // locateonly
};
int comparisonFor(int opToken, CompareFamily family);

}  // namespace ql::cmp
