// The compiler's trace: lines formatted printf-style and written only when
// their category bit is set in the trace mask (0 at start, so nothing is
// written until a developer asks). The parser's own lines (category 128:
// the tokens it reads and the filter's look-ahead questions with their
// answers) also need the verbose switch, which starts off.
//
// Where lines go is read once, on the first line written, from key
// "DebugAUX" of section "Quillon" of the profile (default 3): every value
// writes to the platform's debug log (OutputDebugString; no DOS file
// handles exist on this system), each line ended by "\r\n" for the values
// 0 and 3 and by "\n" for any other.
#pragma once

#include "platform/types.h"

namespace ql::cmp {

constexpr WORD kTraceParser = 128;  // "Read char %d", "yyexpect(%d) in state %d", " -> TRUE"

void setTraceMask(WORD mask);
WORD traceMask();
void setTraceVerbose(bool on);
bool traceVerbose();
// True when a line of the category would be written.
bool tracing(WORD category);
void trace(WORD category, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Reads "DebugAUX" again on the next line (tests, a changed profile).
void resetTraceOutput();

}  // namespace ql::cmp
