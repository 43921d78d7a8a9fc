// Functions that ask the system: the keyboard, the system's measures, the
// clipboard's formats, the message queue, and whether a value is an object.
//
//   keystate(key)        1 while the key is down, + 2 while it is toggled (Caps Lock)
//   systemMetrics(n)     the measure n of the display (GetSystemMetrics)
//   clipboardFormats()   the list of the format numbers on the clipboard
//   flushMessageQueue()  drops the waiting keyboard and mouse input; the count dropped
//   isObject(v)          true when v names an object that exists
#include "platform/user.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/shell_hooks.h"
#include "values/list.h"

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
  for (UINT f = EnumClipboardFormats(0); f; f = EnumClipboardFormats(f)) {
    VALUE n = newNumber(call.ctx, f);
    if (n == VALUE_EMPTY || !STACKPUSH(call.ctx, list, n)) break;
  }
  CloseClipboard();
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
  VALUE v = a.value(0);
  return validValue(v) && referenceOf(call.ctx, v) != 0 ? 1 : 0;
}

constexpr BuiltinEntry kSystem[] = {
    {87, keyState}, {345, systemMetrics}, {423, clipboardFormats}, {364, flushMessageQueue}, {337, isObject},
};

}  // namespace

void installSystemQueries() {
  for (const BuiltinEntry& e : kSystem) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
