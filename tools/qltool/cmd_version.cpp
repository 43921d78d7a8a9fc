#include <cstdio>

#include "command.h"
#include "platform/kernel.h"

namespace {
int cmdVersion(const QlArgs& args) {
  if (!args.empty()) return qlUsage("version");
  DWORD v = GetVersion();
  std::printf("Quillon 3.0 (Windows %u.%02u layer)\n", LOBYTE(LOWORD(v)), HIBYTE(LOWORD(v)));
  return 0;
}
QlCommand version{"version", "version                      the system's version", cmdVersion};
}  // namespace
