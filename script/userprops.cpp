// User properties: `total of button 1` and `set level of self to 21`. A get
// is answered by the object's `to get NAME` handler, a set by its
// `to set NAME to v` handler, found in the object's script or above it as
// every message is. Nothing handling it is error 4/8029 naming the property.
#include "script/userprops.h"

#include <string>

#include "script/executor.h"
#include "script/send.h"
#include "values/value.h"

namespace ql::script {

namespace {

constexpr unsigned BI_USERPROPGET = 157, BI_USERPROPSET = 158;

bool nameOf(BuiltinCall& c, VALUE v, std::string* out) {
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(v, &p, &n)) return false;
  out->assign(p ? p : "", n);
  return true;
}

// (name, object) -> the value the get handler returns.
DWORD getUserProperty(BuiltinCall& c) {
  VALUE object = c.pop32();
  VALUE name = c.pop32();
  std::string n;
  if (c.ctx->err.wClass || !nameOf(c, name, &n)) return VALUE_EMPTY;
  return sendFromBuiltin(c.ctx, n.c_str(), PLSEND_GET, 0, nullptr, object);
}

// (value, name, object): the set handler receives the value.
DWORD setUserProperty(BuiltinCall& c) {
  VALUE object = c.pop32();
  VALUE name = c.pop32();
  VALUE v = c.pop32();
  std::string n;
  if (c.ctx->err.wClass || !validValue(v) || !nameOf(c, name, &n)) return 0;
  sendFromBuiltin(c.ctx, n.c_str(), PLSEND_SET, 1, &v, object);
  return 0;
}

}  // namespace

void installUserProperties() {
  setBuiltin(BI_USERPROPGET, getUserProperty);
  setBuiltin(BI_USERPROPSET, setUserProperty);
}

}  // namespace ql::script
