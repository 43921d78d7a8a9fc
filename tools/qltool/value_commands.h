// Subcommands of `qltool value`. Each family of values adds its own with a
// static QlValueCommand in its own cmd_value_*.cpp file:
//
//   static QlValueCommand convert{"convert", "value convert CODE TEXT  ...", cmdConvert};
//
// `qltool value` opens a script session without the runtime (a heap, a
// context and a frame 1 for the command's values), runs the subcommand with
// it and its own arguments, and closes it.
// A subcommand returns the exit code: 0 success, 1 a failure it reported,
// 2 bad usage (qlValueUsage).
#pragma once

#include <string>

#include "command.h"
#include "session/session.h"
#include "values/value.h"

struct QlValueSession {
  QlValueSession();
  ql::session::Session session;
  HEAP* heap;
  PLCONTEXT& ctx;
};

using QlValueFn = int (*)(QlValueSession& session, const QlArgs& args);

struct QlValueCommand {
  QlValueCommand(const char* name, const char* usage, QlValueFn fn);
  const char* name;
  const char* usage;
  QlValueFn fn;
};

// Prints "usage: qltool USAGE" of the named subcommand to stderr and returns 2.
int qlValueUsage(const char* name);
// Prints the pending error as "error CLASS CODE: MESSAGE" (message in UTF-8) and returns 1.
int qlValueError(QlValueSession& session);
// The name of a kind ("integer", "string", ...), or its number for kinds without a name here.
std::string qlKindName(WORD kind);
// The text form of a value in UTF-8, or "<no text>".
std::string qlValueText(QlValueSession& session, VALUE v);
