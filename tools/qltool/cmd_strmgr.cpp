// qltool str: the texts of the string manager.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "platform/cp1252.h"
#include "ql30utl/strmgr.h"

namespace {

bool parseNumber(const std::string& s, long lo, long hi, long& out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (*end || v < lo || v > hi) return false;
  out = v;
  return true;
}

// "str ID" takes the group from the id; "str -g GROUP ID" names the group
// (group 10 is reached only that way).
int cmdStr(const QlArgs& args) {
  long id = 0, group = -1;
  char buf[1024];
  BOOL found;
  if (args.size() == 1 && parseNumber(args[0], -32768, 32767, id)) {
    found = LOADRESSTR(static_cast<SHORT>(id), buf, sizeof buf);
  } else if (args.size() == 3 && args[0] == "-g" && parseNumber(args[1], 0, 0xFFFF, group) &&
             parseNumber(args[2], 0, 0xFFFF, id)) {
    found = GETSTRMGRSTRING(static_cast<WORD>(group), static_cast<WORD>(id), buf, sizeof buf);
  } else {
    return qlUsage("str");
  }
  if (!found) return 1;
  std::printf("%s\n", ql::platform::cp1252::toUtf8(buf).c_str());
  return 0;
}

QlCommand str{"str", "str [-g GROUP] ID             a text of the string manager", cmdStr};

}  // namespace
