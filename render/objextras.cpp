// What every drawn object carries besides its shape: its script (property
// 0x4023, through the store's script copies) and its user properties (the
// store's named values, whose table the record links at head::kUserProps:
// 0x4033 the names as a list, 0x4057 and 0x4067 a value by name, 0x4058 a
// value's size), and giving both back at teardown.
//
// The table link comes from the book: it is handed to the named values only
// when it names plain data of the record's segment; the named-value code
// checks every handle inside the table.
#include "render/propids.h"
#include "render/shapes.h"
#include "store/named.h"
#include "store/propids.h"
#include "store/script.h"

namespace ql::render {
namespace {


// The user-property table of a record, 0 when it has none or its link is damaged.
WORD tableOf(const GraphicObjectView& v) {
  const WORD t = v.userProps();
  return t && plainDataLink(v, t) ? t : 0;
}

DWORD script(CDBSTATUS* st, void* object, OBJARG a, OBJARG b, bool get) {
  auto* copy = reinterpret_cast<CDBSCRIPTCOPY*>(a);
  if (!copy) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  if (!get) {
    if (!ql::store::setObjectScript(st, object, copy) || *st) return 0;
    OBJTOUCH(object);
    return 1;
  }
  WORD w = 0;
  BYTE k = 0;
  if (!ql::store::scriptSlotOf(object, &w, &k)) {
    *st = CDBSTATUS_BAD_HANDLE;
    return 0;
  }
  CDBSTATUS fs = 0;
  return CDBGETOBJECTSCRIPT(st, OBJGETFILE(&fs, object), object, w, k, copy, b != 0) ? 1 : 0;
}

DWORD userProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, bool get) {
  GraphicObjectView v = GraphicObjectView::of(object);
  const WORD table = tableOf(v);
  if (number == GOPROP_USERPROPERTIES) {
    if (!get) return *st = CDBSTATUS_NOT_APPLICABLE, 0;
    return CDBLISTNAMEDVALUES(st, object, table, reinterpret_cast<PLCONTEXT*>(a));
  }
  if (number == GOPROP_USERPROPSIZE) {
    if (!get) return *st = CDBSTATUS_NOT_APPLICABLE, 0;
    return CDBGETNAMEDVALUE(st, object, table, reinterpret_cast<LPCSTR>(a));
  }
  auto* req = reinterpret_cast<NAMEDVALUEREQ*>(a);
  if (!req) {
    *st = CDBSTATUS_BAD_VALUE;
    return 0;
  }
  if (get) return CDBGETNAMEDVALUEDATA(st, object, table, req);
  const WORD h = CDBSETNAMEDVALUE(st, object, table, req);
  if (*st) return 0;
  GraphicObjectView::of(object).setWord(head::kUserProps, h);
  OBJTOUCH(object);
  return 1;
}

}  // namespace

DWORD objectExtrasProperty(CDBSTATUS* st, void* object, WORD number, OBJARG a, OBJARG b, bool get, bool* handled) {
  *handled = true;
  switch (number) {
    case GOPROP_SCRIPT: return script(st, object, a, b, get);
    case GOPROP_USERPROPERTIES:
    case GOPROP_USERPROPVALUE:
    case GOPROP_USERPROPVALUE2:
    case GOPROP_USERPROPSIZE: return userProperty(st, object, number, a, get);
    default:
      *handled = false;
      return 0;
  }
}

void freeUserProperties(GraphicObjectView& v) {
  const WORD table = tableOf(v);
  v.setWord(head::kUserProps, 0);
  CDBSTATUS st = 0;
  if (table) CDBFREENAMEDVALUES(&st, v.data(), table);
}

}  // namespace ql::render
