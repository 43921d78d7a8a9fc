// The command window's text (cmdwindow.h) and its two built-ins.
#include "script/cmdwindow.h"

#include "ql30cmp/builtins.h"
#include "script/executor.h"
#include "values/value.h"

namespace ql::script {

namespace {

std::string g_text;
CommandWindowListener g_listener = nullptr;

DWORD getText(BuiltinCall& call) {
  VALUE v = VALUE_EMPTY;
  if (!g_text.empty() && !VALUENEWSTRING(call.ctx, &v, g_text.data(), static_cast<DWORD>(g_text.size())))
    return VALUE_EMPTY;
  return v;
}

DWORD setText(BuiltinCall& call) {
  DWORD raw = call.pop32();
  if (call.ctx->err.wClass) return 0;
  const char* p = nullptr;
  DWORD n = 0;
  if (!call.text(raw, &p, &n)) return 0;
  setCommandWindowText(std::string(p ? p : "", n));
  return 0;
}

}  // namespace

const std::string& commandWindowText() { return g_text; }

void setCommandWindowText(const std::string& text) {
  g_text = text.substr(0, kMaxCommandText);
  if (g_listener) g_listener(g_text);
}

void setCommandWindowListener(CommandWindowListener fn) { g_listener = fn; }

void installCommandWindow() {
  setBuiltin(ql::cmp::kBiCommandWindowGet, getText);
  setBuiltin(ql::cmp::kBiCommandWindowSet, setText);
}

}  // namespace ql::script
