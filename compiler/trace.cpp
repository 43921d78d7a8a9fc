// The compiler's trace (ql30cmp/trace.h): the mask, the verbose switch and
// the one place lines are written.
#include "ql30cmp/trace.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "platform/kernel.h"

namespace ql::cmp {

namespace {

constexpr int kDefaultAux = 3;  // what an unset DebugAUX means
constexpr size_t kMaxLine = 1024;

WORD g_mask = 0;
bool g_verbose = false;
bool g_read = false;
const char* g_end = "\r\n";

}  // namespace

void setTraceMask(WORD mask) { g_mask = mask; }
WORD traceMask() { return g_mask; }
void setTraceVerbose(bool on) { g_verbose = on; }
bool traceVerbose() { return g_verbose; }
void resetTraceOutput() { g_read = false; }

bool tracing(WORD category) {
  if (!(g_mask & category)) return false;
  return category != kTraceParser || g_verbose;
}

void trace(WORD category, const char* format, ...) {
  if (!tracing(category) || !format) return;
  if (!g_read) {
    g_read = true;
    int aux = static_cast<int>(GetProfileInt("Quillon", "DebugAUX", kDefaultAux));
    g_end = aux == 0 || aux == kDefaultAux ? "\r\n" : "\n";
  }
  char line[kMaxLine];
  va_list args;
  va_start(args, format);
  std::vsnprintf(line, sizeof line, format, args);
  va_end(args);
  std::string out = std::string(line) + g_end;
  OutputDebugString(out.c_str());
}

}  // namespace ql::cmp
