// The script runtime as qltool's commands run it: a heap and a context over
// a client's book, every built-in of the language installed, and errors
// printed as they are reported ("error CLASS/CODE: MESSAGE", UTF-8).
#pragma once

#include <string>

#include "platform/types.h"
#include "values/heap.h"
#include "values/value.h"

class ScriptSession {
 public:
  ScriptSession();
  ~ScriptSession();
  ScriptSession(const ScriptSession&) = delete;
  ScriptSession& operator=(const ScriptSession&) = delete;

  PLCONTEXT* context() { return &ctx_; }
  // Errors reported since the session started.
  int errors() const;
  // "result 0xVALUE \"TEXT\"" of a value (the text when it has one).
  void printResult(VALUE v);
  // The text of a value (empty when it has none), UTF-8.
  std::string textOf(VALUE v);

 private:
  HEAP* heap_ = nullptr;
  PLCONTEXT ctx_{};
};
