// The assertion and fatal-error reports. The box itself is shown through the
// sink: the default one shows a message box with no owner and also writes the
// text to the standard error.
#include "ql30utl/report.h"

#include <cstdio>
#include <cstdlib>

#include "platform/kernel.h"
#include "platform/user.h"

namespace {

void stderrSink(const char* caption, const char* text, UINT style) {
  std::fprintf(stderr, "%s\n%s", caption ? caption : "", text ? text : "");
  std::fflush(stderr);
  MessageBox(0, text ? text : "", caption, style);
}

ql::utl::ReportSink g_sink = stderrSink;

// The library's report buffer; long expressions or names are cut, never
// written past its end.
char g_reportBuffer[512];

}  // namespace

namespace ql::utl {

ReportSink setReportSink(ReportSink sink) {
  ReportSink old = g_sink;
  g_sink = sink ? sink : stderrSink;
  return old;
}

void showReportBox(const char* caption, const char* text, UINT style) { g_sink(caption, text, style); }

const char* assertionText(const char* expression, const char* source, int line) {
  std::snprintf(g_reportBuffer, sizeof g_reportBuffer, "Expression %s, File %s, Line %d\n",
                expression ? expression : "", source ? source : "", line);
  return g_reportBuffer;
}

const char* fatalText(const char* source, int line) {
  std::snprintf(g_reportBuffer, sizeof g_reportBuffer,
                "A fatal error has occurred in File '%s' line %d.\n"
                "Please restart Windows and try again.\n"
                "Do not save other books before quitting.\n"
                "A fatal error is usually an isolated incident and will not recur.",
                source && *source ? source : "Unknown", line);
  return g_reportBuffer;
}

void assertionReport(const char* expression, const char* source, int line) {
  showReportBox("ASSERTION FAILED", assertionText(expression, source, line), kBoxTaskModal | kBoxIconStop);
  std::abort();
}

void fatalReport(const char* caption, const char* source, int line, UINT style, int exitCode) {
  showReportBox(caption, fatalText(source, line), style);
  FatalExit(exitCode);
  std::abort();  // FatalExit does not come back
}

}  // namespace ql::utl
