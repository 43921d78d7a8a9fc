// Functions that ask the system: the keyboard, the system's measures, the
// clipboard's formats, the message queue, and whether a value is an object.
//
//   keystate(key)        1 while the key is down, + 2 while it is toggled (Caps Lock)
//   systemMetrics(n)     the measure n of the display (GetSystemMetrics)
//   clipboardFormats()   the list of the format numbers on the clipboard
//   flushMessageQueue()  drops the waiting keyboard and mouse input; the count dropped
//   isObject(v)          true when v names an object that exists
//   windowfrompoint(P)   the handle of the window at screen point P (0: none)
//   istype(code, v)      true when v converts to the value type of that code
//                        (33 number, 9 text, 7 date, 12 point, ...), silently
//   restore system       the system properties as they were at start-up, then
//                        message SystemRestored to this page (outside a shell,
//                        to self)
#include <vector>

#include "platform/user.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "script/sysprops.h"
#include "values/list.h"
#include "store/objref.h"
#include "values/typecode.h"

namespace ql::script {

namespace {

constexpr WORD kDown = 1, kToggled = 2;
constexpr WORD kKeyDownBit = 0x8000, kKeyToggleBit = 0x0001;

DWORD keyState(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  auto s = static_cast<WORD>(GetKeyState(a.word(0)));
  return ((s & kKeyDownBit) ? kDown : 0) | ((s & kKeyToggleBit) ? kToggled : 0);
}

DWORD systemMetrics(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  return static_cast<DWORD>(GetSystemMetrics(a.word(0)));
}

DWORD clipboardFormats(BuiltinCall& call) {
  BuiltinArgs a;
  VALUE list = VALUE_EMPTY;
  if (!a.take(call) || !VALUENEWSTACK(call.ctx, &list, 0)) return VALUE_EMPTY;
  if (!OpenClipboard(0)) return list;
  std::vector<UINT> formats;
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) formats.push_back(f);
  CloseClipboard();
  for (auto it = formats.rbegin(); it != formats.rend(); ++it) {  // the first item is the list's top
    VALUE n = newNumber(call.ctx, *it);
    if (n == VALUE_EMPTY || !STACKPUSH(call.ctx, list, n)) break;
  }
  return list;
}

DWORD flushMessageQueue(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD n = 0;
  MSG m;
  while (PeekMessage(&m, 0, WM_KEYFIRST, WM_KEYLAST, PM_REMOVE)) ++n;
  while (PeekMessage(&m, 0, WM_MOUSEFIRST, WM_MOUSELAST, PM_REMOVE)) ++n;
  return n;
}

DWORD isObject(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD ref = operandRef(call.ctx, a.value(0));
  CDBSTATUS st = 0;
  CDBVALUEDESC desc{};
  return ref && CDBQUERYVALUE(&st, ref, &desc) ? 1 : 0;
}

DWORD windowFromPoint(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return VALUE_EMPTY;
  DWORD p = a.dword(0);
  POINT pt{static_cast<SHORT>(LOWORD(p)), static_cast<SHORT>(HIWORD(p))};
  return newNumber(call.ctx, static_cast<double>(WindowFromPoint(pt)));
}

DWORD isType(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  VALUE v = a.value(1);
  if (!validValue(v)) return 0;
  BYTE native[VALUE_NATIVE_MAX] = {};
  ql::value::QuietScope quiet;
  BOOL ok = VALUECONVERTTOC(call.ctx, a.word(0), native, v);
  if (!ok) CDBRESETPLERR(call.ctx);  // a failed conversion is the answer, not an error
  return ok ? 1 : 0;
}


DWORD restoreSystem(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  restoreSettings(call.ctx);
  const DWORD page = thisPageRef(call.ctx);
  if (page) sendFromBuiltin(call.ctx, "SystemRestored", PLSEND_MESSAGE, 0, nullptr, page);
  return 0;
}

constexpr BuiltinEntry kSystem[] = {
    {87, keyState},          {345, systemMetrics}, {423, clipboardFormats},
    {364, flushMessageQueue}, {337, isObject},      {258, isType},
    {325, windowFromPoint}, {45, restoreSystem},
};

}  // namespace

void installSystemQueries() {
  for (const BuiltinEntry& e : kSystem) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
