// qltool value date|time: date and time texts of a fresh client, with the
// international settings of the Windows profile.
//
//   qltool value date TEXT [--format F]   parses TEXT by F (default: the
//                                         client's date format) and prints
//                                         the text by the same format, the
//                                         fields and the date's seconds
//   qltool value time TEXT [--format F]   the same for a time
#include <cinttypes>
#include <cstdio>
#include <string>

#include "platform/cp1252.h"
#include "value_commands.h"
#include "values/date.h"

namespace {

using namespace ql::value;

// The format text: the option's, or the client's own format value.
bool formatArg(QlValueSession& s, const QlArgs& args, bool isDate, std::string* text, VALUE* format) {
  if (args.size() == 3 && args[1] == "--format") {
    *text = ql::platform::cp1252::fromUtf8(args[2]);
    return VALUENEWSTRING(&s.ctx, format, text->c_str(), static_cast<UINT>(text->size())) != 0;
  }
  VALUELOADINTLPKT(&s.ctx);
  *format = isDate ? s.ctx.vDateFormat : s.ctx.vTimeFormat;
  const char* p = nullptr;
  DWORD n = 0;
  if (*format != VALUE_EMPTY && ql::value::stringView(&s.ctx, *format, &p, &n)) text->assign(p, n);
  return true;
}

int run(QlValueSession& s, const QlArgs& args, bool isDate) {
  const char* name = isDate ? "date" : "time";
  if (args.size() != 1 && !(args.size() == 3 && args[1] == "--format")) return qlValueUsage(name);
  std::string text = ql::platform::cp1252::fromUtf8(args[0]), format;
  VALUE fmt = VALUE_EMPTY, v = 0, out = 0;
  if (!formatArg(s, args, isDate, &format, &fmt)) return qlValueError(s);
  BYTE rec[DATEREC_SIZE] = {};
  if (isDate ? !PSTRTODATEWITHFMT(&s.ctx, rec, text.c_str(), format.c_str())
             : !PSTRTOTIMEWITHFMT(&s.ctx, rec, text.c_str(), format.c_str()))
    return qlValueError(s);
  if (isDate ? !VALUENEWDATE(&s.ctx, &v, rec) : !VALUENEWTIME(&s.ctx, &v, rec)) return qlValueError(s);
  if (isDate ? !STRINGFROMDATEWITHFMT(fmt, v, &out, &s.ctx) : !STRINGFROMTIMEWITHFMT(fmt, v, &out, &s.ctx))
    return qlValueError(s);
  std::string printed = out == VALUE_EMPTY ? "" : qlValueText(s, out);
  if (isDate) {
    DateRec d = loadDate(rec);
    std::printf("%s (date %04u-%02u-%02u %02u:%02u:%02u, seconds %" PRId64 ")\n", printed.c_str(), d.year, d.month,
                d.day, d.hour, d.minute, d.second, dateSeconds(d));
  } else {
    TimeRec t = loadTime(rec);
    std::printf("%s (time %02u:%02u:%02u)\n", printed.c_str(), t.hour, t.minute, t.second);
  }
  return 0;
}

int cmdDate(QlValueSession& s, const QlArgs& args) { return run(s, args, true); }
int cmdTime(QlValueSession& s, const QlArgs& args) { return run(s, args, false); }

QlValueCommand date{"date", "value date TEXT [--format F]  parse a date and print it back", cmdDate};
QlValueCommand time{"time", "value time TEXT [--format F]  parse a time and print it back", cmdTime};

}  // namespace
