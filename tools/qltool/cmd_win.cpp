// qltool win: calls a routine of the Windows services library by name, as a
// script would, and prints its result.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "export_table.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace {

using ql::platform::cp1252::fromUtf8;

struct Export {
  const char* name;
  int args;
  bool text;  // a text handle result, else a number
  long (*call)(const std::string* a);
};

#define S(i) a[i].c_str()
#define N(i) static_cast<SHORT>(std::atoi(a[i].c_str()))
#define D(i) std::atof(a[i].c_str())
const Export kExports[] = {
    {"HORIZONTALDISPLAYRES", 0, false, [](const std::string*) -> long { return HORIZONTALDISPLAYRES(); }},
    {"VERTICALDISPLAYRES", 0, false, [](const std::string*) -> long { return VERTICALDISPLAYRES(); }},
    {"DISPLAYLOGPIXELSX", 0, false, [](const std::string*) -> long { return DISPLAYLOGPIXELSX(); }},
    {"DISPLAYLOGPIXELSY", 0, false, [](const std::string*) -> long { return DISPLAYLOGPIXELSY(); }},
    {"DISPLAYBITSPERPIXEL", 0, false, [](const std::string*) -> long { return DISPLAYBITSPERPIXEL(); }},
    {"CLIENTFROMPAGE", 3, true, [](const std::string* a) -> long { return CLIENTFROMPAGE(S(0), N(1), S(2)); }},
    {"PAGEFROMCLIENT", 3, true, [](const std::string* a) -> long { return PAGEFROMCLIENT(S(0), N(1), S(2)); }},
    {"XPIXELSFROMUNITS", 1, false, [](const std::string* a) -> long { return XPIXELSFROMUNITS(N(0)); }},
    {"YPIXELSFROMUNITS", 1, false, [](const std::string* a) -> long { return YPIXELSFROMUNITS(N(0)); }},
    {"XUNITSFROMPIXELS", 1, false, [](const std::string* a) -> long { return XUNITSFROMPIXELS(N(0)); }},
    {"YUNITSFROMPIXELS", 1, false, [](const std::string* a) -> long { return YUNITSFROMPIXELS(N(0)); }},
    {"RGBTOHLS", 3, true, [](const std::string* a) -> long { return RGBTOHLS(N(0), N(1), N(2)); }},
    {"HLSTORGB", 3, true, [](const std::string* a) -> long { return HLSTORGB(D(0), D(1), D(2)); }},
    {"GETWININIVAR", 2, true, [](const std::string* a) -> long { return GETWININIVAR(S(0), S(1)); }},
    {"GETINIVAR", 3, true, [](const std::string* a) -> long { return GETINIVAR(S(0), S(1), S(2)); }},
    {"SETWININIVAR", 3, false, [](const std::string* a) -> long { return SETWININIVAR(S(0), S(1), S(2)); }},
    {"SETINIVAR", 4, false, [](const std::string* a) -> long { return SETINIVAR(S(0), S(1), S(2), S(3)); }},
    {"DISPLAYFONTS", 1, true, [](const std::string* a) -> long { return DISPLAYFONTS(S(0)); }},
    {"PRINTERFONTS", 1, true, [](const std::string* a) -> long { return PRINTERFONTS(S(0)); }},
    {"GETFILEVERSION", 1, true, [](const std::string* a) -> long { return GETFILEVERSION(S(0)); }},
    {"GETMODULELIST", 0, true, [](const std::string*) -> long { return GETMODULELIST(); }},
    {"GETMODULEPATH", 1, true, [](const std::string* a) -> long { return GETMODULEPATH(S(0)); }},
};
#undef S
#undef N
#undef D

int cmdWin(const QlArgs& args) {
  if (args.empty()) return qlUsage("win");
  if (listExports(kExports, args[0])) return 0;
  const Export* found = findExport(kExports, args[0], "win");
  if (!found) return 2;
  if (args.size() - 1 > static_cast<size_t>(found->args)) return qlUsage("win");
  std::string a[4];
  for (size_t i = 1; i < args.size(); ++i) a[i - 1] = fromUtf8(args[i]);
  PlatformInitDisplay("headless", 640, 480);
  WINLIBMAIN(1);
  long r = found->call(a);
  if (!found->text) {
    std::printf("%ld\n", r);
    return 0;
  }
  return qlPrintTextResult(static_cast<unsigned long>(r));
}

QlCommand win{"win", "win ROUTINE [ARG...] | win list   call a Windows services routine as a script would", cmdWin};

}  // namespace
