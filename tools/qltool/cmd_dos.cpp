// qltool dos: calls a routine of the DOS services library by name, as a
// script would, and prints its result.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "command.h"
#include "export_table.h"
#include "dossvc/dossvc.h"
#include "platform/cp1252.h"
#include "platform/kernel.h"

namespace {

using ql::platform::cp1252::fromUtf8;

// A table drives the command: a row gives a routine's name, its argument count, the kind of its
// result and a small lambda that makes the call. cmdDos finds the row, converts the arguments,
// starts the library and calls through the row. Every routine's result is passed on as a long, and
// the kind alone decides whether that is a success flag, a number or a text result. A wrong kind
// in a row would therefore misread the result without any compile error.
enum class Kind { kStatus, kNumber, kText };

// call gets a bare pointer with no length, so a row's lambda may read only the strings cmdDos
// provides, which are three. Since it is a plain function pointer, the lambdas cannot capture
// anything.
struct Export {
  const char* name;
  int args;
  Kind kind;
  long (*call)(const std::string* a);
};

// The macros expand inside the lambdas and rely on the parameter being named a. They are undefined
// after the table so that such short names do not reach the code below.
#define S(i) a[i].c_str()
// atoi gives 0 for text that is not a number, and so also for an argument left out: SETSYSTEMDATE
// with 5 alone passes 5, 0, 0.
#define N(i) static_cast<SHORT>(std::atoi(a[i].c_str()))
const Export kExports[] = {
    {"FILEEXISTS", 1, Kind::kStatus, [](const std::string* a) -> long { return FILEEXISTS(S(0)); }},
    {"GETFILESIZE", 1, Kind::kNumber, [](const std::string* a) -> long { return GETFILESIZE(S(0)); }},
    {"GETFILEDATE", 1, Kind::kText, [](const std::string* a) -> long { return GETFILEDATE(S(0)); }},
    {"SETFILEDATE", 3, Kind::kStatus, [](const std::string* a) -> long { return SETFILEDATE(S(0), S(1), S(2)); }},
    {"GETFILEATTRIBUTES", 1, Kind::kText, [](const std::string* a) -> long { return GETFILEATTRIBUTES(S(0)); }},
    {"SETFILEATTRIBUTES", 2, Kind::kStatus, [](const std::string* a) -> long { return SETFILEATTRIBUTES(S(0), S(1)); }},
    {"COPYFILE", 2, Kind::kStatus, [](const std::string* a) -> long { return COPYFILE(S(0), S(1)); }},
    {"MOVEFILE", 2, Kind::kStatus, [](const std::string* a) -> long { return MOVEFILE(S(0), S(1)); }},
    {"REMOVEFILE", 1, Kind::kStatus, [](const std::string* a) -> long { return REMOVEFILE(S(0)); }},
    {"CREATEDIRECTORY", 1, Kind::kStatus, [](const std::string* a) -> long { return CREATEDIRECTORY(S(0)); }},
    {"REMOVEDIRECTORY", 1, Kind::kStatus, [](const std::string* a) -> long { return REMOVEDIRECTORY(S(0)); }},
    {"GETCURRENTDIRECTORY", 1, Kind::kText, [](const std::string* a) -> long { return GETCURRENTDIRECTORY(S(0)); }},
    {"SETCURRENTDIRECTORY", 1, Kind::kStatus, [](const std::string* a) -> long { return SETCURRENTDIRECTORY(S(0)); }},
    {"GETCURRENTDRIVE", 0, Kind::kText, [](const std::string*) -> long { return GETCURRENTDRIVE(); }},
    {"SETCURRENTDRIVE", 1, Kind::kStatus, [](const std::string* a) -> long { return SETCURRENTDRIVE(S(0)); }},
    {"GETFREEDISKSPACE", 1, Kind::kNumber, [](const std::string* a) -> long { return GETFREEDISKSPACE(S(0)); }},
    {"GETDRIVELIST", 0, Kind::kText, [](const std::string*) -> long { return GETDRIVELIST(); }},
    {"GETCDDRIVELIST", 0, Kind::kText, [](const std::string*) -> long { return GETCDDRIVELIST(); }},
    {"ISCDDRIVE", 1, Kind::kNumber, [](const std::string* a) -> long { return ISCDDRIVE(S(0)); }},
    {"GETDRIVEKIND", 1, Kind::kText, [](const std::string* a) -> long { return GETDRIVEKIND(S(0)); }},
    {"GETVOLUMENAME", 1, Kind::kText, [](const std::string* a) -> long { return GETVOLUMENAME(S(0)); }},
    {"GETFILELIST", 1, Kind::kText, [](const std::string* a) -> long { return GETFILELIST(S(0)); }},
    {"GETFILEONLYLIST", 3, Kind::kText,
     [](const std::string* a) -> long { return GETFILEONLYLIST(S(0), S(1), S(2)); }},
    {"GETDIRECTORYONLYLIST", 3, Kind::kText,
     [](const std::string* a) -> long { return GETDIRECTORYONLYLIST(S(0), S(1), S(2)); }},
    {"GETDOSENVIRONMENTSTRING", 1, Kind::kText,
     [](const std::string* a) -> long { return GETDOSENVIRONMENTSTRING(S(0)); }},
    {"SETSYSTEMDATE", 3, Kind::kStatus, [](const std::string* a) -> long { return SETSYSTEMDATE(N(0), N(1), N(2)); }},
    {"SETSYSTEMTIME", 3, Kind::kStatus, [](const std::string* a) -> long { return SETSYSTEMTIME(N(0), N(1), N(2)); }},
};
#undef S
#undef N

int cmdDos(const QlArgs& args) {
  if (args.empty()) return qlUsage("dos");
  // Tried before the lookup, so a request for the list is not taken for a routine name.
  if (listExports(kExports, args[0])) return 0;
  const Export* found = findExport(kExports, args[0], "dos");
  if (!found) return 2;
  // Three is the largest argument count in the table; a row with more needs a larger array here.
  std::string a[3];
  // Missing trailing arguments are empty texts, as a script passes them.
  if (args.size() - 1 > static_cast<size_t>(found->args)) return qlUsage("dos");
  // args[0] is the routine's name, so args[1] goes to a[0]. SETFILEDATE with two arguments fills
  // a[0] and a[1] and leaves a[2] empty. The count check above keeps the index inside the array.
  for (size_t i = 1; i < args.size(); ++i) a[i - 1] = fromUtf8(args[i]);
  // Started only once the name and the argument count are accepted, and before the routine is
  // called.
  DOSLIBMAIN(1);
  long r = found->call(a);
  switch (found->kind) {
    case Kind::kStatus:
    case Kind::kNumber:
      std::printf("%ld\n", r);
      // A negative result fails for both kinds, but zero fails only as a status. FILEEXISTS giving
      // 0 exits with 1, while GETFILESIZE giving 0 for an empty file exits with 0.
      return r < 0 || (found->kind == Kind::kStatus && r == 0) ? 1 : 0;
    // The long stands for a text result here, so its sign is not tested; qlPrintTextResult handles
    // it and supplies the exit status.
    case Kind::kText: return qlPrintTextResult(static_cast<unsigned long>(r));
  }
  // Each of the three kinds returns inside the switch; this covers the path after it.
  return 0;
}

QlCommand dos{"dos", "dos ROUTINE [ARG...] | dos list   call a DOS services routine as a script would", cmdDos};

}  // namespace
