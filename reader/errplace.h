// Where a script error stopped (the handler, its object, the line of the
// failing statement) and the "Where" text of the expanded error
// information made from it (reader/errplace.cpp).
#pragma once

#include <string>

#include "platform/types.h"
#include "script/executor.h"

namespace ql::reader {

struct ErrorWhere {
  bool found = false;             // the failing code lies in a handler of a registered block
  bool fromCommandWindow = false;  // text of the command window was running
  WORD line = 0;                  // 1-based; 0 when the line cannot be read back
  std::string handler;            // the handler's name
  std::string object;             // the name of the object whose script holds it
};

// Reads back the place of an error: `holder` is the reference of the object
// whose script holds the running handler (runtime variable 3).
ErrorWhere errorWhereOf(const ql::script::ErrorPlace& place, DWORD holder);
// "LINE - HANDLER dans OBJECT." (8080), "Fenêtre de commande" (8097) for
// the command window, or empty when nothing is known.
std::string whereText(const ErrorWhere& where);

// The name of a store object as scripts write it ("Rectangle id 7");
// empty when it has none. The pending script error is left as it was.
std::string objectName(DWORD ref);

// The place of the error being reported, kept for the report.
void noteErrorPlace(const ql::script::ErrorPlace& place, DWORD holder);
const ErrorWhere& lastErrorWhere();
void forgetErrorPlace();

// The expanded error information (dialog 900): the "Why" and "Where"
// texts, until Cancel; the reader's other windows are disabled meanwhile.
void showExpandedError(const char* why, const char* where);

// Marks a run of command-window text for the life of the guard.
class CommandWindowRun {
 public:
  CommandWindowRun();
  ~CommandWindowRun();
  CommandWindowRun(const CommandWindowRun&) = delete;
  CommandWindowRun& operator=(const CommandWindowRun&) = delete;
};

}  // namespace ql::reader
