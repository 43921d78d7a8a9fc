// The colour properties of objects that scripts set and get (`set
// fillcolor of self to ...`, `the strokecolor of button 1`): the built-ins
// the compiler calls for properties of the colour type, carried out through
// the reader's value wrappers, so that a property the object lacks or a
// value it refuses is the usual script error. The object's class answers the
// property and damages what changed; the shell repaints it once the message
// is done.
//
// Invariant: a built-in the runtime already provides is left in place.
#include "reader/shell.h"
#include "script/executor.h"

namespace {

// The built-ins of the colour properties of objects: get, and set one below.
constexpr unsigned kGetColourProperty = 148;
constexpr unsigned kSetColourProperty = 147;
constexpr DWORD kColourMask = 0x00FFFFFF;

// (object, colour, number): the object's property takes the colour.
DWORD setColour(ql::script::BuiltinCall& c) {
  WORD number = c.pop16();
  DWORD colour = c.pop32();
  VALUE object = c.pop32();
  if (c.ctx->err.wClass) return 0;
  VLCDBSETVALUE(object, number, static_cast<OBJARG>(colour & kColourMask), 0);
  return 0;
}

// (object, number): the colour of the object's property.
DWORD getColour(ql::script::BuiltinCall& c) {
  WORD number = c.pop16();
  VALUE object = c.pop32();
  if (c.ctx->err.wClass) return 0;
  DWORD colour = 0;
  if (!VLCDBGETVALUE(&colour, object, number, 0, 0)) return 0;
  return colour & kColourMask;
}

}  // namespace

namespace ql::reader {

void installObjectProperties() {
  struct Row {
    unsigned number;
    ql::script::Builtin fn;
  };
  const Row rows[] = {{kSetColourProperty, setColour}, {kGetColourProperty, getColour}};
  for (const Row& r : rows) {
    ql::script::Builtin old = ql::script::setBuiltin(r.number, r.fn);
    if (old) ql::script::setBuiltin(r.number, old);
  }
}

}  // namespace ql::reader
