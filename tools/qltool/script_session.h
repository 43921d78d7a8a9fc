// The script session of qltool's send, eval and exec commands: the one
// session (session/session.h) with the runtime and every built-in of the
// language, its errors printed as they are reported ("error CLASS/CODE:
// MESSAGE", UTF-8).
#pragma once

#include <string>

#include "session/session.h"

class ScriptSession : public ql::session::Session {
 public:
  ScriptSession();
  // Errors reported since the session started.
  int errors() const { return static_cast<int>(reported().size()); }
  // "result 0xVALUE \"TEXT\"" of a value (the text when it has one).
  void printResult(VALUE v);
};
