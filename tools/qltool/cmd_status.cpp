// qltool status: the text of an object-store status code.
#include <cstdio>
#include <cstdlib>

#include "command.h"
#include "platform/cp1252.h"
#include "ql30utl/strmgr.h"

namespace {
// Turns a decimal status number into its text: the argument is parsed, checked against 0 to 255,
// looked up with LOADRESSTR and printed as UTF-8. It returns 2 for a rejected number and 1 for a
// number that has no text.
int cmdStatus(const QlArgs& args) {
  if (args.size() != 1) return qlUsage("status");
  char* end = nullptr;
  long code = std::strtol(args[0].c_str(), &end, 10);
  if (*end || code < 0 || code > 255) {
    std::fprintf(stderr, "qltool status: a status is a number from 0 to 255\n");
    return 2;
  }
  char text[512];
  if (!LOADRESSTR(static_cast<SHORT>(code), text, sizeof text)) {
    std::fprintf(stderr, "status %ld has no text\n", code);
    return 1;
  }
  std::printf("%s\n", ql::platform::cp1252::toUtf8(text).c_str());
  return 0;
}
QlCommand status{"status", "status N                     the text of object-store status N", cmdStatus};
}  // namespace
