// The function `textfrompoint(P) of F` (`my textfrompoint(P)` for self):
// the word of field F's text under the point P, in page units of F's page
// (as F's bounds are), the empty text off the text or on a blank. F may be
// a field or a record field (the text its class gives when selected alone);
// anything else is 3/8230 naming it, a value that names no object 3/8151.
#include "reader/textpoint.h"

#include <string>

#include "reader/objfuncs.h"
#include "script/builtin_args.h"
#include "script/shell_hooks.h"
#include "store/members.h"
#include "text/chunks.h"
#include "text/field.h"

namespace {

using ql::script::BuiltinArgs;
using ql::script::BuiltinCall;

constexpr unsigned kBiTextFromPoint = 256;
constexpr WORD kErrNotObject = 8151, kErrNotField = 8230;

DWORD textFromPoint(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  const VALUE what = a.value(1);
  const DWORD ref = ql::script::validValue(what) ? ql::script::referenceOf(call.ctx, what) : 0;
  if (!ref) {
    CDBSETPLERR(call.ctx, 3, kErrNotObject, ql::script::validValue(what) ? what : VALUE_EMPTY);
    return VALUE_EMPTY;
  }
  ql::reader::GraphicPlace at;
  BYTE* base = ql::reader::graphicPlace(ref, &at) && at.layer ? ql::store::segmentBase(at.layer) : nullptr;
  BYTE* field = base ? base + at.offset : nullptr;
  const WORD type = field ? ql::store::objectTypeAt(at.layer, at.offset) : 0;
  std::string word;
  if (!field || (type != ql::text::kTypeField && type != ql::text::kTypeRecordField) ||
      !ql::text::wordAtPoint(field, POINT{static_cast<SHORT>(LOWORD(a.dword(0))), static_cast<SHORT>(HIWORD(a.dword(0)))},
                             &word)) {
    CDBSETPLERR(call.ctx, 3, kErrNotField, what);
    return VALUE_EMPTY;
  }
  return ql::script::newText(call.ctx, word);
}

}  // namespace

namespace ql::reader {

void installTextFromPoint() { ql::script::setBuiltin(kBiTextFromPoint, textFromPoint); }

}  // namespace ql::reader
