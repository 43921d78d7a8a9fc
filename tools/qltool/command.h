// Subcommand registry of qltool. Each cmd_*.cpp file adds its commands with
// a static QlCommand object:
//
//   static QlCommand ini{"ini", "ini get|set FILE SECTION KEY ...  profile files", cmdIni};
//
// A command receives its own arguments (without the command name) and returns
// the process exit code: 0 success, 1 a failure it reported, 2 bad usage.
#pragma once

#include <string>
#include <vector>

using QlArgs = std::vector<std::string>;
using QlCommandFn = int (*)(const QlArgs& args);

struct QlCommand {
  QlCommand(const char* name, const char* usage, QlCommandFn fn);
  const char* name;
  const char* usage;
  QlCommandFn fn;
};

// Prints "usage: qltool USAGE" of the named command to stderr and returns 2.
int qlUsage(const char* name);

// Prints a text result of a companion library's routine (its block freed;
// carriage returns left out) and answers 0, or "error N" and 1 for a failure.
int qlPrintTextResult(unsigned long result);
