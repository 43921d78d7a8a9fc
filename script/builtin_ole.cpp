// The OLE functions of scripts, read from the registration database:
//
//   oleclasslist()     the server classes known, by the descriptions the
//                      Insert Object dialog shows ("Paintbrush Picture,...")
//   oleactionlist(X)   the verbs of X, without their '&': X is an OLE object
//                      (its class), or a class by its name or description
//
// Both answer lists (texts separated by commas), empty when there is none.
// A value that is an object but no OLE object is 3/8151.
#include <string>

#include "platform/kernel.h"
#include "ql30utl/ole.h"
#include "render/ole.h"
#include "render/propids.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/executor.h"
#include "store/objref.h"
#include "store/propids.h"

namespace ql::script {

namespace {

constexpr unsigned kOleClassList = 317, kOleActionList = 318;
constexpr WORD ERR_NOTOLEOBJECT = 8151;
constexpr UINT kReferenceRoom = 512;

// The text of a block of texts joined by commas (null: none), freed.
std::string takeList(HGLOBAL block) {
  if (!block) return std::string();
  const char* p = static_cast<const char*>(GlobalLock(block));
  std::string out = p ? p : "";
  GlobalUnlock(block);
  GlobalFree(block);
  return out;
}

DWORD oleClassList(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  HGLOBAL list = 0;
  UINT count = 0;
  if (!OLEMGETCLASSLIST(&list, &count, TRUE)) list = 0;
  return newText(call.ctx, takeList(list));
}

DWORD oleActionList(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  const VALUE given = a.value(0);
  std::string cls;
  const DWORD ref = validValue(given) ? operandRef(call.ctx, given) : 0;
  if (ref && ref != CDBREF_NULL) {
    CDBSTATUS st = 0;
    if (CDBGETVALUE(&st, ref, GOPROP_TYPE, 0, 0) != ql::render::ole::kType || st) {
      CDBSETPLERR(call.ctx, 3, ERR_NOTOLEOBJECT, given);
      return VALUE_EMPTY;
    }
    char reference[kReferenceRoom] = {};
    CDBGETVALUE(&st, ref, GOPROP_REFERENCE, reinterpret_cast<OBJARG>(reference), sizeof reference);
    if (st) {
      CDBSETPLERR(call.ctx, 2, st, 0);
      return VALUE_EMPTY;
    }
    cls = ql::render::ole::classOfReference(reference);
  } else if (!argText(call, given, &cls)) {
    return VALUE_EMPTY;
  }
  HGLOBAL list = 0;
  UINT count = 0;
  if (cls.empty() || !OLEMGETVERBLIST(cls.c_str(), &list, &count, TRUE, TRUE)) list = 0;
  return newText(call.ctx, takeList(list));
}

constexpr BuiltinEntry kOle[] = {{kOleClassList, oleClassList}, {kOleActionList, oleActionList}};

}  // namespace

void installOleFunctions() {
  for (const BuiltinEntry& e : kOle) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
