// The built-ins of linked libraries: `linkdll` (one call per declared
// function, with its declaration record from the code), `unlinkdll` (a
// library, or some of its functions by name),
// `DLLfunctions(lib)`, and the pointer functions, which read (and with a
// third argument write) a value at an offset of a script address:
//
//   pointerbyte(offset, address [, value])   and char, int, word, long,
//   dword, float, double, pointer, string alike
//
// An address outside the blocks the system knows, or a value that would run
// past the end of its block, is 4/8405 naming the address.
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30cmp/builtins.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/assembler.h"
#include "script/linked.h"
#include "script/send.h"
#include "values/list.h"

namespace ql::script {

namespace {

// The declaration record: result type, count, the types (each + 1, so never
// a zero), the script's name, a zero, the library's name, a zero. It is read
// as the texts its zero bytes end, from a far pointer into the code: at most
// four (a result type 0 and a count 0 end texts of their own).
bool parseDeclaration(const std::string& bytes, LinkedFunction* f) {
  if (bytes.size() < 2) return false;
  size_t count = static_cast<BYTE>(bytes[1]), at = 2 + count;
  if (bytes.size() < at) return false;
  size_t z = bytes.find('\0', at);
  if (z == std::string::npos) return false;
  size_t z2 = bytes.find('\0', z + 1);
  if (z2 == std::string::npos) return false;
  f->result = static_cast<BYTE>(bytes[0]);
  f->params.clear();
  for (size_t i = 0; i < count; ++i) f->params.push_back(static_cast<BYTE>(bytes[2 + i] - 1));
  f->scriptName = bytes.substr(at, z - at);
  f->external = bytes.substr(z + 1, z2 - z - 1);
  if (f->external.empty()) f->external = f->scriptName;
  return !f->scriptName.empty();
}

bool declaration(BuiltinCall& call, DWORD far, LinkedFunction* f) {
  constexpr int kMaxParts = 4;
  std::string bytes;
  for (int part = 0; part < kMaxParts; ++part) {
    const char* p = nullptr;
    DWORD n = 0;
    if (!call.text(far + static_cast<DWORD>(bytes.size()), &p, &n)) return false;
    bytes.append(p, n);
    bytes += '\0';
    if (parseDeclaration(bytes, f)) return true;
  }
  return false;
}

DWORD linkDll(BuiltinCall& call) {
  BuiltinArgs a;
  LinkedFunction f;
  if (!a.take(call) || !argText(call, a.value(0), &f.library)) return 0;
  if (!declaration(call, a.dword(1), &f)) {
    if (!call.ctx->err.wClass) CDBSETPLERR(call.ctx, 2, ERR_DAMAGED, 0);
    return 0;
  }
  linkFunction(call.ctx, f);
  return 0;
}

DWORD unlinkDll(BuiltinCall& call) {
  BuiltinArgs a;
  std::string lib;
  if (!a.take(call) || !argText(call, a.value(0), &lib)) return 0;
  unlinkLibrary(lib);
  return 0;
}

// (names, library): the names are one name, a text of names split at
// commas or a list; blanks around a name do not count.
DWORD unlinkNamed(BuiltinCall& call) {
  BuiltinArgs a;
  std::string lib;
  std::vector<VALUE> items;
  if (!a.take(call) || !argText(call, a.value(1), &lib) || !argItems(call, a.value(0), &items)) return 0;
  std::vector<std::string> names;
  for (VALUE v : items) {
    std::string name;
    if (!argText(call, v, &name)) return 0;
    const size_t from = name.find_first_not_of(" \t");
    if (from == std::string::npos) continue;
    names.push_back(name.substr(from, name.find_last_not_of(" \t") + 1 - from));
  }
  unlinkFunctions(lib, names);
  return 0;
}

DWORD dllFunctions(BuiltinCall& call) {
  BuiltinArgs a;
  std::string lib;
  VALUE list = VALUE_EMPTY;
  if (!a.take(call) || !argText(call, a.value(0), &lib) || !VALUENEWSTACK(call.ctx, &list, 0)) return VALUE_EMPTY;
  std::vector<std::string> names = linkedNames(lib);
  for (auto it = names.rbegin(); it != names.rend(); ++it) {  // the first item is the list's top
    VALUE t = newText(call.ctx, *it);
    if (t == VALUE_EMPTY || !STACKPUSH(call.ctx, list, t)) break;
  }
  return list;
}

// ---- the pointer functions
struct PointerEntry {
  unsigned number;
  size_t size;  // bytes read or written (0: a zero-terminated text)
  enum Kind { Char, Byte, Int, Word, Long, Dword, Float, Double, Pointer, String } kind;
};
constexpr PointerEntry kPointers[] = {
    {107, 1, PointerEntry::Char}, {108, 1, PointerEntry::Byte},   {109, 2, PointerEntry::Int},
    {110, 2, PointerEntry::Word}, {111, 4, PointerEntry::Long},   {112, 4, PointerEntry::Dword},
    {113, 4, PointerEntry::Float}, {114, 8, PointerEntry::Double}, {115, 4, PointerEntry::Pointer},
    {116, 0, PointerEntry::String},
};

void badPointer(BuiltinCall& call, DWORD address) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04X:%04X", static_cast<unsigned>(address >> 16),
                static_cast<unsigned>(address & 0xFFFF));
  raiseText(call.ctx, 4, ERR_BADPOINTER, buf);
}

DWORD pointerFunction(BuiltinCall& call) {
  const PointerEntry* e = rowOf(kPointers, call.index);
  BuiltinArgs a;
  if (!e || !a.take(call)) return 0;
  bool write = a.word(0) != 0;
  WORD offset = a.word(1);
  DWORD address = a.dword(2);
  if (e->kind == PointerEntry::String || e->kind == PointerEntry::Char) {
    std::string text;
    if (write) {
      if (!argText(call, a.value(3), &text)) return VALUE_EMPTY;
      size_t n = e->kind == PointerEntry::Char ? 1 : text.size() + 1;
      BYTE* p = knownBytes(address, offset, n);
      if (!p) return badPointer(call, address), VALUE_EMPTY;
      std::memcpy(p, text.c_str(), e->kind == PointerEntry::Char ? std::min<size_t>(1, text.size() + 1) : n);
      return newText(call.ctx, e->kind == PointerEntry::Char ? text.substr(0, 1) : text);
    }
    BYTE* p = knownBytes(address, offset, 1);
    if (!p) return badPointer(call, address), VALUE_EMPTY;
    if (e->kind == PointerEntry::Char) return *p ? newText(call.ctx, std::string(1, static_cast<char>(*p))) : VALUE_EMPTY;
    // The text must end inside its block.
    size_t room = 1;
    while (knownBytes(address, offset, room + 1) && p[room - 1]) ++room;
    if (p[room - 1]) return badPointer(call, address), VALUE_EMPTY;
    return newText(call.ctx, std::string(reinterpret_cast<const char*>(p)));
  }
  BYTE* p = knownBytes(address, offset, e->size);
  if (!p) return badPointer(call, address), 0;
  if (e->kind == PointerEntry::Float || e->kind == PointerEntry::Double) {
    double d = 0;
    if (write) {
      d = a.real(3);
      if (e->kind == PointerEntry::Float) {
        float f = static_cast<float>(d);
        std::memcpy(p, &f, 4);
      } else {
        std::memcpy(p, &d, 8);
      }
    }
    if (e->kind == PointerEntry::Float) {
      float f = 0;
      std::memcpy(&f, p, 4);
      d = f;
    } else {
      std::memcpy(&d, p, 8);
    }
    BYTE* slot = call.stackBytes(a.slot(), 8);
    if (!slot) return 0;
    std::memcpy(slot, &d, 8);
    return farPointer(SEG_STACK, a.slot());
  }
  if (write) {
    DWORD v = a.dword(3);
    if (e->size == 1) p[0] = static_cast<BYTE>(v);
    else if (e->size == 2) ql::store16(p, static_cast<WORD>(v));
    else ql::store32(p, v);
  }
  if (e->size == 1) return p[0];
  if (e->size == 2) return ql::load16(p);
  return ql::load32(p);
}

// The list system properties (built-in 124) answer sysLinkedDLLs here: the
// libraries that have linked functions; every other goes to its own routine.
constexpr WORD kGetListProperty = 124, kSysLinkedDlls = 128;
Builtin g_listProperties = nullptr;

DWORD listProperty(BuiltinCall& call) {
  if (call.arg16(0) != kSysLinkedDlls) return g_listProperties ? g_listProperties(call) : VALUE_EMPTY;
  call.pop16();
  VALUE list = VALUE_EMPTY;
  if (!VALUENEWSTACK(call.ctx, &list, 0)) return VALUE_EMPTY;
  std::vector<std::string> libs = linkedLibraries();
  for (auto it = libs.rbegin(); it != libs.rend(); ++it) {  // the first item is the list's top
    VALUE t = newText(call.ctx, *it);
    if (t == VALUE_EMPTY || !STACKPUSH(call.ctx, list, t)) break;
  }
  return list;
}

// ---- calls of linked functions from scripts
// A call `f(x)` that no script handles, of a linked function, runs a small
// handler of the runtime's own: it calls built-in kCallLinked (a number the
// compiler never calls), which calls the function the send found with the
// handler's arguments and answers its value.
constexpr unsigned kCallLinked = 155;
const char* const kStubSource = "handler linked\nENTER 0\nNEWFRAME\nCALLBIPD 155\nLEAVEVAL\n";

struct Stub {
  std::vector<BYTE> bytes;
  WORD segment = 0;
};
Stub& stub() {
  static Stub s;
  return s;
}
const LinkedFunction* g_pendingCall = nullptr;  // set by the send, taken by the call right after

DWORD linkedCallee(PLCONTEXT*, const char* name) {
  const LinkedFunction* f = name ? linkedFunction(name) : nullptr;
  if (!f || !stub().segment) return 0;
  g_pendingCall = f;
  return PLHANDLERADDRESS(stub().segment, 0);
}

DWORD callLinkedBuiltin(BuiltinCall& call) {
  const LinkedFunction* f = g_pendingCall;
  g_pendingCall = nullptr;
  if (!f) return VALUE_EMPTY;
  double count = 0;
  if (!argNumber(call, call.handlerArgument(0), &count)) return VALUE_EMPTY;
  std::vector<VALUE> args;
  for (unsigned n = 1; n <= static_cast<unsigned>(count) && n <= kMaxLinkedArgs * 2; ++n)
    args.push_back(call.handlerArgument(n));
  VALUE result = VALUE_EMPTY;
  callLinked(call.ctx, *f, args, &result);
  return result;
}

// The stub is registered again with each runtime start (the runtime drops
// every block when it stops).
void registerStub() {
  Stub& s = stub();
  if (s.bytes.empty()) {
    AssembledBlock b = assemble(kStubSource);
    if (!b.ok()) return;
    s.bytes = b.bytes;
  }
  WORD status = 0;
  s.segment = PLREGISTERBLOCK(s.bytes.data(), static_cast<DWORD>(s.bytes.size()), &status);
}

constexpr BuiltinEntry kLinking[] = {{8, linkDll},
                                     {9, unlinkDll},
                                     {ql::cmp::kBiUnlinkFunctions, unlinkNamed},
                                     {490, dllFunctions},
                                     {kCallLinked, callLinkedBuiltin}};

}  // namespace

void installLinking() {
  for (const BuiltinEntry& e : kLinking) setBuiltin(e.number, e.fn);
  registerStub();
  setFunctionFallback(linkedCallee);
  Builtin old = setBuiltin(kGetListProperty, listProperty);
  if (old != listProperty) g_listProperties = old;
  for (const PointerEntry& e : kPointers) setBuiltin(e.number, pointerFunction);
}

}  // namespace ql::script
