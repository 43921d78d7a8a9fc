// qltool value convert: checks or converts a text to a type code.
//
//   qltool value convert CODE TEXT [--from CODE2] [--native]
//
// TEXT is a string value; with --from it is first made a value of CODE2 (so
// that a number, a list or a keyword can be converted). The result prints
// as its text and kind, or with --native as the bytes of its native form;
// a failure prints "error CLASS CODE: MESSAGE" and exits with 1.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "platform/cp1252.h"
#include "value_commands.h"
#include "values/typecode.h"

namespace {

bool codeArg(const std::string& s, WORD* code) {
  char* end = nullptr;
  unsigned long n = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end || n > 0xFFFF) return false;
  *code = static_cast<WORD>(n);
  return true;
}

bool validCode(WORD code) { return code <= 94 || (code >= 128 && code <= 192); }

int cmdConvert(QlValueSession& s, const QlArgs& args) {
  if (args.size() < 2) return qlValueUsage("convert");
  WORD code = 0, from = 0;
  bool native = false, haveFrom = false;
  if (!codeArg(args[0], &code) || !validCode(code)) return qlValueUsage("convert");
  for (size_t i = 2; i < args.size(); ++i) {
    if (args[i] == "--native") {
      native = true;
    } else if (args[i] == "--from" && i + 1 < args.size() && codeArg(args[i + 1], &from) && validCode(from)) {
      haveFrom = true;
      ++i;
    } else {
      return qlValueUsage("convert");
    }
  }
  std::string text = ql::platform::cp1252::fromUtf8(args[1]);
  VALUE v = VALUE_EMPTY;
  if (!text.empty() && !VALUENEWSTRING(&s.ctx, &v, text.c_str(), static_cast<UINT>(text.size())))
    return qlValueError(s);
  if (haveFrom && !VALUEAS(&s.ctx, from, &v, v)) return qlValueError(s);
  if (native) {
    BYTE out[VALUE_NATIVE_MAX] = {};
    if (!VALUEASC(&s.ctx, code, out, v)) return qlValueError(s);
    std::string hex;
    char b[4];
    for (UINT i = 0; i < VALUENATIVESIZE(code); ++i) {
      std::snprintf(b, sizeof b, i ? " %02X" : "%02X", out[i]);
      hex += b;
    }
    std::printf("native %s\n", hex.c_str());
    return 0;
  }
  VALUE out = 0;
  if (!VALUEAS(&s.ctx, code, &out, v)) return qlValueError(s);
  std::string kind = qlKindName(VALUEKIND(out));
  if (VALUEKIND(out) == VK_SETKEYWORD) {
    char set[24];
    std::snprintf(set, sizeof set, " %u:%u", unsigned{(out >> 16) & 0x3FF}, unsigned{out & 0xFFFF});
    kind += set;
  }
  std::printf("%s (%s)\n", out == VALUE_EMPTY ? "<empty>" : qlValueText(s, out).c_str(), kind.c_str());
  return 0;
}

QlValueCommand convert{"convert", "value convert CODE TEXT [--from CODE2] [--native]  check or convert a text to a type code",
                       cmdConvert};

}  // namespace
