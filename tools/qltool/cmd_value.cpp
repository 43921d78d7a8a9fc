// qltool value: script values of a fresh client.
//
//   qltool value number TEXT       parses TEXT as scripts read numbers and prints it
//                                  back in the system's number text, with the kind it
//                                  is kept in
//   qltool value save KIND TEXT    makes a value of KIND from TEXT and prints its saved
//                                  bytes in hex (KIND: a kind number or one of integer,
//                                  codestring, codenumber, string, number, long)
//   qltool value load HEX          loads saved bytes back and prints the value
//
// Other families add subcommands through value_commands.h.
#include <cstdio>
#include <cstring>
#include <map>

#include "platform/cp1252.h"
#include "value_commands.h"

namespace {

// Creates, saves, loads and prints script values through subcommands that register themselves.
// Each QlValueCommand enters itself in this map when it is constructed; cmdValue looks up the
// first argument, opens a QlValueSession and hands it to the handler with the remaining arguments.
// Handlers share the helpers at the end for usage, errors, kind names and value texts. The map is
// a local static, so it exists as soon as the first command asks for it, whatever order global
// objects in different source files are constructed in.
std::map<std::string, const QlValueCommand*>& subcommands() {
  static std::map<std::string, const QlValueCommand*> all;
  return all;
}

// The table is read in both directions, by kindFromName and by qlKindName, and the first match
// wins.
struct KindName {
  WORD kind;
  const char* name;
};
constexpr KindName kKindNames[] = {
    {VK_NONE, "none"},          {VK_KEYWORD, "keyword"},        {VK_INTEGER, "integer"},
    {VK_HLSCOLOR, "hlscolor"},  {VK_CODESTRING, "codestring"},  {VK_CODENUMBER, "codenumber"},
    {VK_STACKSTRING, "stackstring"}, {VK_STACKNUMBER, "stacknumber"}, {VK_STACKPOINT, "stackpoint"},
    {VK_STRING, "string"},      {VK_NUMBER, "number"},          {VK_LONG, "long"},
    {VK_POINT, "point"},        {VK_RECT, "rectangle"},         {VK_DATE, "date"},
    {VK_TIME, "time"},          {VK_LIST, "list"},              {VK_ARRAY, "array"},
    {VK_COLORTABLE, "colortable"}, {VK_ICON, "icon"},           {VK_BOOKOBJ, "book"},
    {VK_LAYEROBJ, "layer"},     {VK_GRAPHICOBJ, "graphic"},     {VK_RESOURCE, "resource"},
    {VK_SETKEYWORD, "setkeyword"}, {VK_RGBCOLOR, "rgbcolor"},
};

// Names are tried before numbers. Numbers may be decimal, octal or hexadecimal, so 0x10 means 16;
// "-1" wraps to a huge unsigned value and fails the range check. kind is left alone on failure.
bool kindFromName(const std::string& s, WORD* kind) {
  for (const KindName& k : kKindNames)
    if (s == k.name) return *kind = k.kind, true;
  char* end = nullptr;
  unsigned long n = std::strtoul(s.c_str(), &end, 0);
  if (s.empty() || *end || n >= VK_COUNT) return false;
  *kind = static_cast<WORD>(n);
  return true;
}

// The code of a pretend handler, for constants of kinds 4 and 5.
alignas(8) BYTE g_code[1024];

// The text goes to a double, then to a value, then back to text. The printed kind is the one
// VALUENEWFROMDOUBLE settled on, not one chosen here.
int cmdNumber(QlValueSession& s, const QlArgs& args) {
  if (args.size() != 1) return qlValueUsage("number");
  std::string text = ql::platform::cp1252::fromUtf8(args[0]);
  double d = 0;
  if (!LPSTRTODOUBLE(&s.ctx, &d, text.c_str(), 0)) return qlValueError(s);
  VALUE v = 0;
  if (!VALUENEWFROMDOUBLE(&s.ctx, &v, d)) return qlValueError(s);
  std::printf("%s (%s)\n", qlValueText(s, v).c_str(), qlKindName(VALUEKIND(v)).c_str());
  return 0;
}

// Strings are built directly, the two constant kinds place their data in g_code, and any other
// kind is converted from a temporary string value.
int cmdSave(QlValueSession& s, const QlArgs& args) {
  WORD kind = 0;
  if (args.size() != 2 || !kindFromName(args[0], &kind)) return qlValueUsage("save");
  std::string text = ql::platform::cp1252::fromUtf8(args[1]);
  VALUE v = 0;
  if (kind == VK_STRING || kind == VK_CODESTRING) {
    // The terminating zero is copied as well, so 1023 bytes of text fit into the 1024 of g_code
    // and 1024 do not.
    if (text.size() + 1 > sizeof g_code && kind == VK_CODESTRING) {
      std::printf("save: a constant of at most %zu bytes\n", sizeof g_code - 1);
      return 1;
    }
    if (kind == VK_STRING) {
      if (!VALUENEWSTRING(&s.ctx, &v, text.data(), static_cast<UINT>(text.size()))) return qlValueError(s);
    } else {
      std::memcpy(g_code, text.c_str(), text.size() + 1);
      // The text itself lies in g_code, the buffer the session was built on, so it has to be
      // copied there before the value is saved.
      v = MAKEVALUE(VK_CODESTRING, 1u << 16);
    }
  } else {
    VALUE t = 0;
    if (!VALUENEWSTRING(&s.ctx, &t, text.data(), static_cast<UINT>(text.size()))) return qlValueError(s);
    double d = 0;
    if (kind == VK_CODENUMBER) {
      if (!VALUETOC(&s.ctx, VK_NUMBER, &d, sizeof d, t)) return qlValueError(s);
      // The constant is stored as the raw bytes of a double, so the text is converted to a number
      // first.
      std::memcpy(g_code, &d, sizeof d);
      v = MAKEVALUE(VK_CODENUMBER, 1u << 16);
    } else if (!VALUEFROMSTRING(&s.ctx, kind, &v, t)) {
      // An error class means the conversion raised a script error, which is printed. Without one,
      // the kind simply has no conversion from text, and the message says so.
      if (s.ctx.err.wClass) return qlValueError(s);
      std::printf("save: no %s value can be made from a text\n", qlKindName(kind).c_str());
      return 1;
    }
  }
  // The size is asked for first so that the buffer and the stream's end pointer match it exactly.
  // A size of 0 is reported and counts as success.
  DWORD n = VALUESAVEDSIZE(&s.ctx, v);
  if (n == 0) {
    std::printf("%s: nothing saved\n", qlKindName(VALUEKIND(v)).c_str());
    return 0;
  }
  std::string bytes(n, '\0');
  VALUESTREAM st{reinterpret_cast<BYTE*>(bytes.data()), reinterpret_cast<BYTE*>(bytes.data()) + n};
  if (!VALUESAVESTREAM(&s.ctx, v, &st)) return s.ctx.err.wClass ? qlValueError(s) : 1;
  // Without the cast to BYTE a negative char would be sign-extended, and FF could print as
  // FFFFFFFF.
  for (DWORD i = 0; i < n; ++i) std::printf("%s%02X", i ? " " : "", static_cast<BYTE>(bytes[i]));
  std::printf("\n");
  return 0;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The arguments are joined before decoding, so the bytes may be given as one word or several.
int cmdLoad(QlValueSession& s, const QlArgs& args) {
  if (args.empty()) return qlValueUsage("load");
  std::string hex;
  for (const std::string& a : args) hex += a;
  std::string bytes;
  int high = -1;
  for (char c : hex) {
    if (c == ' ' || c == ':' || c == ',') continue;
    int h = hexDigit(c);
    if (h < 0) return qlValueUsage("load");
    // high holds the first digit of a pair, or -1 between pairs. For "4A" it becomes 4, then 4 <<
    // 4 | 10 gives 0x4A. Separators do not reset it, so "4 A" is the same byte.
    if (high < 0) {
      high = h;
    } else {
      bytes += static_cast<char>(high << 4 | h);
      high = -1;
    }
  }
  // A digit still waiting here means an odd number of digits.
  if (high >= 0) return qlValueUsage("load");
  auto* p = reinterpret_cast<BYTE*>(bytes.data());
  VALUESTREAM st{p, p + bytes.size()};
  VALUE v = 0;
  DWORD used = 0;
  if (!ql::value::loadValue(&s.ctx, &st, &v, &used)) return qlValueError(s);
  // Prints the kind of the loaded value next to the kind in the first 16-bit word of the input, so
  // a value that changes kind on loading can be seen.
  std::printf("%s (%s, saved as %s, %u bytes)\n", qlValueText(s, v).c_str(), qlKindName(VALUEKIND(v)).c_str(),
              qlKindName(ql::load16(p)).c_str(), used);
  if (used < bytes.size()) std::printf("%zu bytes left over\n", bytes.size() - used);
  return 0;
}

int cmdValue(const QlArgs& args) {
  if (args.empty()) return qlUsage("value");
  auto it = subcommands().find(args[0]);
  if (it == subcommands().end()) {
    std::fprintf(stderr, "qltool value: unknown subcommand '%s'; known:\n", args[0].c_str());
    for (const auto& [name, cmd] : subcommands()) std::fprintf(stderr, "  qltool %s\n", cmd->usage);
    return 2;
  }
  // Opened only after the name is known, so an unknown subcommand is answered without a script
  // heap.
  QlValueSession s;
  if (!s.session.ok()) {
    std::printf("value: no storage for a script heap\n");
    return 1;
  }
  return it->second->fn(s, QlArgs(args.begin() + 1, args.end()));
}

QlCommand value{"value", "value SUBCOMMAND ...  script values (qltool value help lists them)", cmdValue};

int cmdHelp(QlValueSession&, const QlArgs&) {
  for (const auto& [name, cmd] : subcommands()) std::printf("qltool %s\n", cmd->usage);
  return 0;
}

QlValueCommand help{"help", "value help  lists the subcommands", cmdHelp};
QlValueCommand number{"number", "value number TEXT  parse a number and print its text", cmdNumber};
QlValueCommand save{"save", "value save KIND TEXT  the saved bytes of a value, in hex", cmdSave};
QlValueCommand load{"load", "value load HEX  load saved bytes back", cmdLoad};

}  // namespace

// heap and ctx are taken from session, so the class must declare session before them: members are
// initialized in declaration order, not in the order written here.
QlValueSession::QlValueSession() : session(ql::session::valuesInFrame(g_code)), heap(session.heap()), ctx(*session.context()) {}

// The map keeps this pointer, so a command must live as long as lookups can happen, as the global
// ones do. A second command with the same name replaces the first.
QlValueCommand::QlValueCommand(const char* n, const char* u, QlValueFn f) : name(n), usage(u), fn(f) {
  subcommands()[n] = this;
}

// Returns 2 even for a name that is not registered, in which case nothing is printed.
int qlValueUsage(const char* name) {
  auto it = subcommands().find(name);
  if (it != subcommands().end()) std::fprintf(stderr, "usage: qltool %s\n", it->second->usage);
  return 2;
}

// The message is optional: if there is none, or it cannot be viewed as a string, the class and
// code are printed with an empty text.
int qlValueError(QlValueSession& s) {
  std::string msg;
  const char* p = nullptr;
  DWORD n = 0;
  if (s.ctx.err.vMessage != VALUE_EMPTY && ql::value::stringView(&s.ctx, s.ctx.err.vMessage, &p, &n))
    msg = ql::platform::cp1252::toUtf8(std::string_view(p, n));
  std::printf("error %u %u: %s\n", s.ctx.err.wClass, s.ctx.err.wCode, msg.c_str());
  return 1;
}

// A kind outside the table still gets a readable name made from its number, such as "kind 99".
std::string qlKindName(WORD kind) {
  for (const KindName& k : kKindNames)
    if (k.kind == kind) return k.name;
  return "kind " + std::to_string(kind);
}

std::string qlValueText(QlValueSession& s, VALUE v) {
  VALUE t = 0;
  if (!VALUETOSTRING(&s.ctx, &t, v)) return "<no text>";
  const char* p = nullptr;
  DWORD n = 0;
  std::string out = ql::value::stringView(&s.ctx, t, &p, &n) ? ql::platform::cp1252::toUtf8(std::string_view(p, n)) : "<no text>";
  // The conversion may hand back v itself, which still belongs to the caller, so only a different
  // value is freed. The text was copied into out beforehand, because p points at t's characters.
  if (t != v) VALUEFREE(&s.ctx, t);
  return out;
}
