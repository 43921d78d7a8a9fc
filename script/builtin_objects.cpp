// Commands that change drawn objects through their properties, as a `set`
// would, so the class damages only what changes:
//
//   show O / hide O    sets O's visible to true or false
//   move O by P        adds the point P to O's position
//   move O to P        gives O the position P
//   save changes to B  writes the book B to its file (nothing when unchanged)
//   new page           a page after this page, on its background
//   new background     a page after this page, on a new background
//   new book           the New command (its default: a new untitled book in
//                      the main window); objects are made by authoring, not
//                      here (2/8021)
//                      the page, background or book made goes into `it`
//   draw T from P to Q makes an object: the author level's (2/8021)
//   save as [exe] F, R writes a copy of this book to the file F (a DOS path in
//                      the drive map), a program with `exe`; an existing F is
//                      replaced only when R is true. The book stays on its
//                      own file.
//   flip [N] [pages]   shows the next N pages one after another (N below 0:
//                      the ones before), stopping at the book's first or last;
//                      without N, and `flip all [pages]`, every page once,
//                      ending where it started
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
#include "script/send.h"
#include "script/script_files.h"
#include "script/shell_hooks.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/msgids.h"
#include "store/pagelist.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "store/propids.h"

namespace ql::script {

namespace {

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
  if (ref && !setNative(ref, GOPROP_VISIBLE, Show ? 1 : 0)) CDBSETPLERR(call.ctx, 2, ERR_NOSHOW, 0);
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
    DWORD at = CDBGETVALUE(&st, ref, GOPROP_POSITION, 0, 0);
    if (st) {
      CDBSETPLERR(call.ctx, 3, ERR_NOMOVE, a.value(0));
      return 0;
    }
    auto x = static_cast<SHORT>(LOWORD(at) + LOWORD(to)), y = static_cast<SHORT>(HIWORD(at) + HIWORD(to));
    to = MAKELONG(static_cast<WORD>(x), static_cast<WORD>(y));
  }
  if (!setNative(ref, GOPROP_POSITION, to)) CDBSETPLERR(call.ctx, 3, ERR_NOMOVE, a.value(0));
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

constexpr WORD kMakePage = 5, kMakeBackground = 4, kMakeBook = 1;
constexpr size_t kDescLayerId = 4, kDescIndex = 12;  // in the store's description of a value
constexpr WORD ERR_AUTHORONLY = 8021;

// The page made after this page (a reference with one use), on its own
// background or, with `newBackground`, on a new one; 0 with the error raised.
DWORD pageAfterThisPage(BuiltinCall& call, bool newBackground) {
  const DWORD page = thisPageRef(call.ctx);
  CDBSTATUS st = 0;
  CDBVALUEDESC pd{}, bd{};
  if (!page || HIWORD(page) != CDBPAGEREF_TAG || !CDBQUERYVALUE(&st, page, &pd)) {
    CDBSETPLERR(call.ctx, 3, ERR_NOTOBJECT, VALUE_EMPTY);
    return 0;
  }
  const DWORD bkgnd = CDBCREATEBKGNDREF(&st, page);
  const bool known = bkgnd && bkgnd != CDBREF_NULL && CDBQUERYVALUE(&st, bkgnd, &bd);
  if (bkgnd && bkgnd != CDBREF_NULL) CDBDEREFVALUE(bkgnd);
  const DWORD book = known ? CDBBOOKOFVALUE(&st, page) : 0;
  if (!book || book == CDBREF_NULL) {
    CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
    return 0;
  }
  const WORD at = static_cast<WORD>(ql::load16(pd.bytes + kDescIndex) + 1);
  const OBJID on = newBackground ? 0 : ql::load32(bd.bytes + kDescLayerId);
  DWORD made = 0;
  if (CDBSENDVALUE(&st, book, GOMSG_INSERTPAGE, at, static_cast<OBJARG>(on)) && !st)
    made = CDBCREATEPAGEREF(&st, book, FINDPAGE_POSITION, at);
  CDBDEREFVALUE(book);
  if (!made || made == CDBREF_NULL) {
    CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
    return 0;
  }
  return made;
}

// Making objects is the author level's: this reader answers 8021.
DWORD authorOnly(BuiltinCall& call) {
  BuiltinArgs a;
  if (a.take(call)) CDBSETPLERR(call.ctx, 2, ERR_AUTHORONLY, 0);
  return 0;
}

DWORD newLayer(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  const WORD kind = a.word(0);
  if (kind == kMakeBook) {
    const DWORD page = thisPageRef(call.ctx);
    if (page) sendFromBuiltin(call.ctx, "New", PLSEND_MESSAGE, 0, nullptr, page);
    const DWORD book = call.ctx->err.wClass ? 0 : thisBookRef(call.ctx);
    VALUE out = VALUE_EMPTY;
    if (book && !VALUEFROMCDBVALUE(call.ctx, &out, book)) out = VALUE_EMPTY;
    if (book) CDBDEREFVALUE(book);
    return out;
  }
  if (kind != kMakePage && kind != kMakeBackground) {
    CDBSETPLERR(call.ctx, 2, ERR_AUTHORONLY, 0);  // objects are made by authoring
    return VALUE_EMPTY;
  }
  DWORD made = pageAfterThisPage(call, kind == kMakeBackground);
  if (!made) return VALUE_EMPTY;
  if (kind == kMakeBackground) {
    CDBSTATUS st = 0;
    const DWORD bkgnd = CDBCREATEBKGNDREF(&st, made);
    CDBDEREFVALUE(made);
    made = bkgnd && bkgnd != CDBREF_NULL ? bkgnd : 0;
    if (!made) {
      CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
      return VALUE_EMPTY;
    }
  }
  VALUE out = VALUE_EMPTY;
  if (!VALUEFROMCDBVALUE(call.ctx, &out, made)) out = VALUE_EMPTY;
  CDBDEREFVALUE(made);
  return out;
}

constexpr WORD kRtThisBook = 5, kRtThisPage = 7;
constexpr size_t kDescHandle = 12;  // a page's index in the store's description of a value

// Shows the pages `howMany` names (the empty value: every page once).
DWORD flipThrough(BuiltinCall& call, VALUE howMany) {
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
  LONG count = static_cast<LONG>(CDBGETVALUE(&st, book, GOPROP_PAGECOUNT, 0, 0));
  if (st || count <= 0) {
    CDBSETPLERR(call.ctx, 2, st ? st : ERR_DAMAGED, 0);
    return 0;
  }
  LONG at = ql::load16(desc.bytes + kDescHandle);
  std::vector<LONG> shown;
  if (howMany == VALUE_EMPTY) {
    for (LONG i = 1; i <= count; ++i) shown.push_back((at + i) % count);
  } else {
    double n = 0;
    if (!argNumber(call, howMany, &n)) return 0;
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

// flip N [pages] (31); flip and flip all [pages] (32) take no number.
DWORD flipPages(BuiltinCall& call) {
  BuiltinArgs a;
  return a.take(call) ? flipThrough(call, a.value(0)) : 0;
}
DWORD flipAll(BuiltinCall& call) { return flipThrough(call, VALUE_EMPTY); }

constexpr BuiltinEntry kObjects[] = {
    {31, flipPages}, {32, flipAll},
    {56, showOrHide<true>}, {33, showOrHide<false>}, {34, moveObject<true>}, {35, moveObject<false>},
    {47, saveChanges}, {48, saveAs}, {326, newLayer}, {27, authorOnly},
};

}  // namespace

void installObjectCommands() {
  for (const BuiltinEntry& e : kObjects) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
