// Commands that change drawn objects through their properties, as a `set`
// would, so the class damages only what changes:
//
//   show O / hide O    sets O's visible to true or false
//   move O by P        adds the point P to O's position
//   move O to P        gives O the position P
//   save changes to B  writes the book B to its file (nothing when unchanged)
//   save as [exe] F, R writes a copy of this book to the file F (a DOS path in
//                      the drive map), a program with `exe`; an existing F is
//                      replaced only when R is true. The book stays on its
//                      own file.
//   flip [N] [pages]   shows the next N pages one after another (N below 0:
//                      the ones before), stopping at the book's first or last;
//                      without N every page once, ending where it started
//
// A value that names no object is 3/8151; an object whose class refuses is
// 2/8326 (show, hide) or 3/8363 naming it (move).
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/propvalue.h"
#include "script/script_files.h"
#include "script/shell_hooks.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/pagelist.h"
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

DWORD saveAs(BuiltinCall& call) {
  BuiltinArgs a;
  std::string file, dosForm, host;
  if (!a.take(call) || !argText(call, a.value(0), &file)) return 0;
  if (!scriptPath(call.ctx, file, &dosForm, &host)) return 0;
  const DWORD book = thisBookRef(call.ctx);
  if (!book) {
    CDBSETPLERR(call.ctx, 3, ERR_NOTOBJECT, VALUE_EMPTY);
    return 0;
  }
  CDBSTATUS st = 0;
  const BOOL ok = CDBFILESAVEAS(&st, kByBookRef, book, host.c_str(), a.word(2) != 0, 0, FALSE, a.word(1) != 0);
  CDBDEREFVALUE(book);
  if (!ok) CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
  return 0;
}

constexpr WORD kPropPageCount = 0x401E;
constexpr WORD kRtThisBook = 5, kRtThisPage = 7;
constexpr size_t kDescHandle = 12;  // a page's index in the store's description of a value

DWORD flipPages(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  auto goTo = shellCommandHooks().goTo;
  if (!goTo) {
    raiseText(call.ctx, 4, ERR_NOTAVAILABLE, "flip");
    return 0;
  }
  DWORD page = operandRef(call.ctx, runtimeVariable(kRtThisPage));
  DWORD book = runtimeVariable(kRtThisBook);
  CDBVALUEDESC desc{};
  CDBSTATUS st = 0;
  if (!page || !CDBQUERYVALUE(&st, page, &desc)) {
    CDBSETPLERR(call.ctx, 3, ERR_NOTOBJECT, VALUE_EMPTY);
    return 0;
  }
  LONG count = static_cast<LONG>(CDBGETVALUE(&st, book, kPropPageCount, 0, 0));
  if (st || count <= 0) {
    CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
    return 0;
  }
  LONG at = ql::load16(desc.bytes + kDescHandle);
  std::vector<LONG> shown;
  if (a.value(0) == VALUE_EMPTY) {
    for (LONG i = 1; i <= count; ++i) shown.push_back((at + i) % count);
  } else {
    double n = 0;
    if (!argNumber(call, a.value(0), &n)) return 0;
    LONG steps = static_cast<LONG>(std::max(-65535.0, std::min(65535.0, std::trunc(n))));
    LONG dir = steps > 0 ? 1 : -1;
    for (LONG k = 1; k <= std::labs(steps); ++k) {
      LONG p = at + dir * k;
      if (p < 0 || p >= count) break;  // the book's first or last page ends it
      shown.push_back(p);
    }
  }
  for (LONG p : shown) {
    DWORD ref = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, static_cast<OBJARG>(p));
    if (ref == CDBREF_NULL) break;
    BOOL ok = goTo(call.ctx, ref);
    CDBDEREFVALUE(ref);
    if (!ok || call.ctx->err.wClass) break;
  }
  return 0;
}

constexpr BuiltinEntry kObjects[] = {
    {31, flipPages},
    {56, showOrHide<true>}, {33, showOrHide<false>}, {34, moveObject<true>}, {35, moveObject<false>},
    {47, saveChanges}, {48, saveAs},
};

}  // namespace

void installObjectCommands() {
  for (const BuiltinEntry& e : kObjects) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
