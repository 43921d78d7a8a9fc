// qltool path: the host path a DOS path resolves to under the drive map.
#include <cstdio>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"

namespace {

int cmdPath(const QlArgs& args) {
  if (args.empty()) return qlUsage("path");
  int rc = 0;
  for (const auto& a : args) {
    UINT err = 0;
    std::string host = ql::platform::dos::resolve(ql::platform::cp1252::fromUtf8(a), &err);
    if (err) {
      std::fprintf(stderr, "qltool path: %s: DOS error %u\n", a.c_str(), static_cast<unsigned>(err));
      rc = 1;
      continue;
    }
    std::printf("%s\n", host.c_str());
  }
  return rc;
}

QlCommand path{"path", "path DOSPATH...               host paths under the drive map", cmdPath};

}  // namespace
