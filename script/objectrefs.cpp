// Object references by name and idnumber. The layer is the `of` page or
// background (else the page shown); the type is the object type word's
// type, whose objects alone are found (a hotword's type takes hotwords).
//
// A record field lives on a background and keeps one text per page: it is
// named through the page whose text it shows. Looked for on a page, it is
// found on the page's background; looked for on the current page's
// background, it is named through the current page; on any other
// background through the background itself (which shows no text).
//
// Invariants: the answer is an object value of the current frame holding one
// use of its reference, or the empty value with an error raised: 3/8151 when
// the layer operand names no page or background, the store's status (class
// 2) when no such object is there. Objects named by number are counted
// among the objects of their type in the layer's drawing order, from 1.
#include "script/objectrefs.h"

#include <string>

#include "script/executor.h"
#include "script/shell_hooks.h"
#include "store/layer.h"
#include "store/layerlist.h"
#include "store/objref.h"
#include "store/objtext.h"
#include "values/typecode.h"

namespace ql::script {

namespace {

constexpr WORD kErrNotObject = 8151;  // class 3: the value names no object
constexpr WORD kCodeLong = 37;        // the values library's type code of a long

// The object type a graphic reference carries (0x70TTxxxx).
WORD graphicTypeOf(DWORD ref) { return static_cast<WORD>((ref >> 16) & 0xFF); }

// The layer reference of the operand, or 0 with 3/8151 raised.
DWORD layerOf(PLCONTEXT* ctx, VALUE v) {
  const DWORD ref = pageOperand(ctx, v);
  if (ref && CDBREFKIND(ref) == VK_LAYERREF) return ref;
  CDBSETPLERR(ctx, 3, kErrNotObject, ref && validValue(v) ? v : VALUE_EMPTY);
  if (!ctx->err.wClass) ctx->err.wClass = 3;
  return 0;
}

constexpr WORD kRecordFieldType = 22;

// The layer through which an object of the type found in the layer is named.
WORD ownerFor(PLCONTEXT* ctx, DWORD layer, WORD type) {
  const CDBLAYER* l = ql::store::layerOf(LOWORD(layer));
  if (type != kRecordFieldType || !l || l->isPage()) return LOWORD(layer);
  const DWORD page = ctx->vCurPage;
  const CDBLAYER* p = HIWORD(page) == CDBPAGEREF_TAG ? ql::store::layerOf(LOWORD(page)) : nullptr;
  return p && p->hBkgndLayer == LOWORD(layer) ? LOWORD(page) : LOWORD(layer);
}

// The layer whose objects are walked for objects of the type: a page's
// record fields are its background's.
DWORD walkedLayer(DWORD layer, WORD type) {
  const CDBLAYER* l = ql::store::layerOf(LOWORD(layer));
  if (type != kRecordFieldType || !l || !l->isPage() || !l->hBkgndLayer) return layer;
  return MAKELONG(l->hBkgndLayer, CDBBKGNDREF_TAG);
}

DWORD objectIn(PLCONTEXT* ctx, DWORD layer, WORD type, WORD lookup, OBJARG key) {
  CDBSTATUS st = 0;
  const DWORD ref = CDBCREATEGRAPHICREF(&st, type, ownerFor(ctx, layer, type), lookup, 0, key);
  if (!ref || ref == CDBREF_NULL || st) {
    if (ref && ref != CDBREF_NULL) CDBDEREFVALUE(ref);
    CDBSETPLERR(ctx, 2, st ? st : CDBSTATUS_GONE, 0);
    if (!ctx->err.wClass) ctx->err.wClass = 2;
    return VALUE_EMPTY;
  }
  VALUE out = VALUE_EMPTY;
  const BOOL ok = VALUEFROMCDBVALUE(ctx, &out, ref);
  CDBDEREFVALUE(ref);
  return ok ? out : VALUE_EMPTY;
}

void raiseStatus(PLCONTEXT* ctx, CDBSTATUS st) {
  CDBSETPLERR(ctx, 2, st ? st : CDBSTATUS_GONE, 0);
  if (!ctx->err.wClass) ctx->err.wClass = 2;
}

// The n-th object (from 1) of a type in the layer's drawing order: the
// layer's objects are walked by position, each named by its handle, whose
// reference carries its type.
DWORD objectByNumber(PLCONTEXT* ctx, DWORD named, WORD type, LONG n) {
  CDBSTATUS st = 0;
  const DWORD layer = walkedLayer(named, type);
  const DWORD count = n > 0 ? CDBSENDVALUE(&st, layer, GOMSG_OBJECTCOUNT, 0, 0) : 0;
  if (st) {
    raiseStatus(ctx, st);
    return VALUE_EMPTY;
  }
  LONG seen = 0;
  for (DWORD pos = 0; pos < count; ++pos) {
    const DWORD off = CDBSENDVALUE(&st, layer, GOMSG_FINDOBJECT, 0, static_cast<OBJARG>(pos));
    if (st || !off) break;
    const DWORD ref = CDBCREATEGRAPHICREF(&st, 0, LOWORD(layer), CDBFIND_BYHANDLE, 0, static_cast<OBJARG>(off));
    if (st || !ref || ref == CDBREF_NULL) break;
    const bool hit = graphicTypeOf(ref) == type && ++seen == n;
    if (hit) {
      CDBDEREFVALUE(ref);
      return objectIn(ctx, named, type, CDBFIND_BYHANDLE, static_cast<OBJARG>(off));
    }
    CDBDEREFVALUE(ref);
  }
  raiseStatus(ctx, st ? st : CDBSTATUS_GONE);
  return VALUE_EMPTY;
}

bool isNumberKind(WORD k) {
  return k == VK_INTEGER || k == VK_LONG || k == VK_NUMBER || k == VK_CODENUMBER || k == VK_STACKNUMBER;
}

// (layer, name, type) -> the object of that type and name.
DWORD objectByName(BuiltinCall& c) {
  const WORD type = c.pop16();
  const DWORD name = c.pop32();
  const VALUE layerValue = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  if (validValue(name) && isNumberKind(VALUEKIND(name))) {
    BYTE native[VALUE_NATIVE_MAX + 16] = {};
    if (!VALUECONVERTTOC(c.ctx, kCodeLong, native, name)) return VALUE_EMPTY;
    const LONG n = static_cast<LONG>(ql::load32(native));
    const DWORD layer = layerOf(c.ctx, layerValue);
    return layer ? objectByNumber(c.ctx, layer, type, n) : VALUE_EMPTY;
  }
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(name, &p, &n)) return VALUE_EMPTY;
  const std::string key(p ? p : "", n);
  const DWORD layer = layerOf(c.ctx, layerValue);
  if (!layer) return VALUE_EMPTY;
  return objectIn(c.ctx, layer, type, CDBFIND_BYNAME, reinterpret_cast<OBJARG>(key.c_str()));
}

// (layer, idnumber, type) -> the object of that type and idnumber.
DWORD objectById(BuiltinCall& c) {
  const WORD type = c.pop16();
  const DWORD id = c.pop32();
  const VALUE layerValue = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  const DWORD layer = layerOf(c.ctx, layerValue);
  if (!layer) return VALUE_EMPTY;
  return objectIn(c.ctx, layer, type, CDBFIND_BYID, static_cast<OBJARG>(id));
}

}  // namespace

void installObjectReferences() {
  setBuiltin(kBuiltinObjectByName, objectByName);
  setBuiltin(kBuiltinObjectById, objectById);
}

}  // namespace ql::script
