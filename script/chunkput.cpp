// Text put into a graphic object: built-in 457 (object, text), what
// `put "Hello" into word 2 of field "Title"`, `put x after field 1` and
// `field "A" = ""` compile to. The code computes the object's new text with
// the same chunk routines as for text values (script/chunks.h), from the
// object's text read through its text property; this routine then changes
// only the stretch where the old and the new text differ, through the
// field's chunk property, so the runs outside the change keep their styles
// and the field lays out and repaints only the lines that changed.
//
// Invariants: a pending error stops the routine before it calls anything;
// the object must be an object value (else 3/8151); a class that has no text
// is 4/8033 naming "text"; a class without the chunk property takes the whole
// text through its text property; the object is not called when the text is
// unchanged. Store statuses (114 over the longest text) are class 2 errors
// and change nothing.
#include "script/chunkput.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "ql30cmp/builtins.h"
#include "script/builtin_args.h"
#include "script/executor.h"
#include "script/objprops.h"
#include "script/propvalue.h"
#include "script/shell_hooks.h"
#include "store/chunk.h"
#include "text/chunks.h"
#include "text/fieldclass.h"

namespace ql::script {

namespace {


// The object's whole text; false with the error raised.
bool objectText(PLCONTEXT* ctx, DWORD ref, std::string* out) {
  const CDBSTATUS st = readObjectText(ctx, ref, out);
  if (st || ctx->err.wClass) {
    if (!ctx->err.wClass) raisePropertyStatus(ctx, st, GOPROP_TEXT);
    return false;
  }
  return true;
}

// The whole text through the text property, for a class without chunks.
bool setWholeText(PLCONTEXT* ctx, DWORD ref, VALUE text) {
  PropertyInfo p;
  std::string why;
  SetterArg arg;
  if (!propertyById(GOPROP_TEXT, &p, &why) || !toSetterArg(ctx, p, text, &arg)) {
    if (!ctx->err.wClass) raisePropertyStatus(ctx, CDBSTATUS_NOT_APPLICABLE, GOPROP_TEXT);
    return false;
  }
  CDBSTATUS st = 0;
  setObjectProperty(ctx, &st, ref, GOPROP_TEXT, arg.a, arg.b);
  if (st && !ctx->err.wClass) raisePropertyStatus(ctx, st, GOPROP_TEXT);
  return !ctx->err.wClass;
}

}  // namespace

TextChange textChange(const std::string& before, const std::string& after) {
  size_t head = 0;
  const size_t shorter = std::min(before.size(), after.size());
  while (head < shorter && before[head] == after[head]) ++head;
  size_t tail = 0;
  while (tail < shorter - head && before[before.size() - 1 - tail] == after[after.size() - 1 - tail]) ++tail;
  return TextChange{head, before.size() - head - tail, after.substr(head, after.size() - head - tail)};
}

FLDCHUNKARG changeArg(const TextChange& c, size_t length, char* text) {
  // Characters are numbered from 1. A change that removes nothing goes
  // before the character at its place, or after the last one at the end.
  FLDCHUNKARG a{CHUNK_CHAR, 0, 0, text, static_cast<WORD>(c.text.size()), FLDPUT_INTO};
  if (c.removed) {
    a.first = static_cast<WORD>(c.at + 1);
    a.last = static_cast<WORD>(c.at + c.removed);
  } else if (c.at < length) {
    a.first = a.last = static_cast<WORD>(c.at + 1);
    a.mode = FLDPUT_BEFORE;
  } else {
    a.first = a.last = static_cast<WORD>(length ? length : 1);
    a.mode = length ? FLDPUT_AFTER : FLDPUT_INTO;
  }
  return a;
}

namespace {

DWORD putObjectText(BuiltinCall& c) {
  const VALUE text = c.pop32();
  const VALUE object = c.pop32();
  PLCONTEXT* ctx = c.ctx;
  if (ctx->err.wClass) return 0;
  const DWORD ref = referenceOf(ctx, object);
  if (!ref) {
    raiseNotObject(ctx, object);
    return 0;
  }
  std::string after;
  if (!argText(c, text, &after)) return 0;
  std::string before;
  if (!objectText(ctx, ref, &before)) return 0;
  if (before == after) return 0;
  TextChange change = textChange(before, after);
  FLDCHUNKARG arg = changeArg(change, before.size(), change.text.data());
  CDBSTATUS st = 0;
  setObjectProperty(ctx, &st, ref, GOPROP_TEXTCHUNK, reinterpret_cast<OBJARG>(&arg), sizeof arg);
  if (ctx->err.wClass) return 0;
  if (st == CDBSTATUS_NOT_APPLICABLE) {
    setWholeText(ctx, ref, text);
    return 0;
  }
  if (st) raisePropertyStatus(ctx, st, GOPROP_TEXT);
  return 0;
}

}  // namespace

void installObjectTextPut() { setBuiltin(ql::cmp::kBiObjectTextPut, putObjectText); }

}  // namespace ql::script
