// The script session of qltool's send, eval and exec commands.
#include "script_session.h"

#include <cstdio>

ScriptSession::ScriptSession() {
  onReport([](const ql::session::Reported& r) {
    std::printf("error %u/%u: %s\n", r.wClass, r.wCode, r.message.c_str());
  });
}

void ScriptSession::printResult(VALUE v) {
  std::printf("result 0x%08x", v);
  std::string t = textOf(v);
  if (v != VALUE_EMPTY && !t.empty()) std::printf(" \"%s\"", t.c_str());
  std::printf("\n");
}
