// Commands that change drawn objects through their properties, as a `set`
// would, so the class damages only what changes:
//
//   show O / hide O    sets O's visible to true or false
//   move O by P        adds the point P to O's position
//   move O to P        gives O the position P
//   save changes to B  writes the book B to its file (nothing when unchanged)
//
// A value that names no object is 3/8151; an object whose class refuses is
// 2/8326 (show, hide) or 3/8363 naming it (move).
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "store/booklist.h"
#include "values/objref.h"

namespace ql::script {

namespace {

constexpr WORD kPropVisible = 0x4035, kPropPosition = 0x4022;
constexpr WORD ERR_NOTOBJECT = 8151, ERR_NOSHOW = 8326, ERR_NOMOVE = 8363;

DWORD objectRef(BuiltinCall& call, VALUE v) {
  DWORD ref = validValue(v) ? referenceOf(call.ctx, v) : 0;
  if (!ref) CDBSETPLERR(call.ctx, 3, ERR_NOTOBJECT, validValue(v) ? v : VALUE_EMPTY);
  return ref;
}

bool setNative(DWORD ref, WORD id, DWORD native) {
  PropertyInfo p;
  std::string why;
  if (!propertyById(id, &p, &why)) return false;
  SetterArg arg = nativeSetterArg(p, native);
  CDBSTATUS st = 0;
  CDBSETVALUE(&st, ref, id, arg.a, arg.b);
  return st == 0;
}

template <bool Show>
DWORD showOrHide(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD ref = objectRef(call, a.value(0));
  if (ref && !setNative(ref, kPropVisible, Show ? 1 : 0)) CDBSETPLERR(call.ctx, 2, ERR_NOSHOW, 0);
  return 0;
}

template <bool By>
DWORD moveObject(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD ref = objectRef(call, a.value(0));
  if (!ref) return 0;
  DWORD to = a.dword(1);
  if (By) {
    CDBSTATUS st = 0;
    DWORD at = CDBGETVALUE(&st, ref, kPropPosition, 0, 0);
    if (st) {
      CDBSETPLERR(call.ctx, 3, ERR_NOMOVE, a.value(0));
      return 0;
    }
    auto x = static_cast<SHORT>(LOWORD(at) + LOWORD(to)), y = static_cast<SHORT>(HIWORD(at) + HIWORD(to));
    to = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  }
  if (!setNative(ref, kPropPosition, to)) CDBSETPLERR(call.ctx, 3, ERR_NOMOVE, a.value(0));
  return 0;
}

constexpr WORD kByBookRef = 2;  // the store names the book by a reference

DWORD saveChanges(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD ref = objectRef(call, a.value(0));
  if (!ref) return 0;
  CDBSTATUS st = 0;
  if (!CDBFILESAVE(&st, kByBookRef, ref)) CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
  return 0;
}

constexpr BuiltinEntry kObjects[] = {
    {56, showOrHide<true>}, {33, showOrHide<false>}, {34, moveObject<true>}, {35, moveObject<false>},
    {47, saveChanges},
};

}  // namespace

void installObjectCommands() {
  for (const BuiltinEntry& e : kObjects) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
