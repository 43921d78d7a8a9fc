// Reports of failed internal checks and fatal inconsistencies.
//
// A report is a message box followed by the end of the program. Every box
// goes through one sink; the default writes caption and text to standard
// error. Tests install a sink that records the box and throws, so that they
// see the report without the program ending.
#pragma once

#include "platform/types.h"

namespace ql::utl {

// Message box styles of the reports.
constexpr UINT kBoxIconStop = 0x0010;
constexpr UINT kBoxSystemModal = 0x1000;
constexpr UINT kBoxTaskModal = 0x2000;

using ReportSink = void (*)(const char* caption, const char* text, UINT style);

// Installs a sink (null restores the default) and returns the previous one.
ReportSink setReportSink(ReportSink sink);

// Shows one report box through the current sink.
void showReportBox(const char* caption, const char* text, UINT style);

// "ASSERTION FAILED" / "Expression %s, File %s, Line %d\n", task-modal with
// the stop icon, then the program ends.
[[noreturn]] void assertionReport(const char* expression, const char* source, int line);

// The fatal-error text for a source name ("Unknown" when there is none) and
// line, shown under the caller's caption and style; the program then ends
// with FatalExit(exitCode).
[[noreturn]] void fatalReport(const char* caption, const char* source, int line, UINT style,
                              int exitCode);

// The texts themselves, for callers and tests.
const char* assertionText(const char* expression, const char* source, int line);
const char* fatalText(const char* source, int line);

}  // namespace ql::utl

// A checked condition of the system's own code. The source name is the
// reporting module's name as the report shows it (for example "gdimgr/symbol").
#define QL_ASSERT(cond, source) \
  ((cond) ? static_cast<void>(0) : ::ql::utl::assertionReport(#cond, (source), __LINE__))
