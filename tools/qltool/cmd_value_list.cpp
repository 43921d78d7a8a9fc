// qltool value list|array|colour: lists, arrays and colours of a fresh client.
//
//   qltool value list STEP...     runs steps on one list and prints what each gives:
//       push TEXT     push a text (split at its commas)    pushint N   push an integer
//       pushpoint X,Y push a point                          pop         remove the top
//       get N         element N from the top                set N TEXT  replace element N
//       split TEXT    a new list from a text                size        the element count
//       native SIZE   to a native array of 1-, 2- or 4-byte integers and back
//   qltool value array [sparse] TYPE SIZE DIMS STEP...
//       DIMS like 3x5 (0 for a growing dimension); steps:
//       set I,J TEXT  store a text (value arrays) or a number (native arrays)
//       get I,J       the element as a value     info   the shape
//       save          the saved bytes in hex, then loads them back and prints the shape
//   qltool value colour rgb|hls TEXT
//       parses a colour text and prints its word, both texts and the parse of each text
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "value_commands.h"
#include "values/array.h"
#include "values/colour.h"
#include "values/geom.h"
#include "values/list.h"

namespace {

VALUE text(QlValueSession& s, const std::string& utf8) {
  std::string t = ql::platform::cp1252::fromUtf8(utf8);
  VALUE v = VALUE_EMPTY;
  if (!t.empty()) VALUENEWSTRING(&s.ctx, &v, t.data(), static_cast<UINT>(t.size()));
  return v;
}

bool number(const std::string& a, long* n) {
  char* end = nullptr;
  *n = std::strtol(a.c_str(), &end, 0);
  return !a.empty() && *end == 0;
}

std::string show(QlValueSession& s, VALUE v) {
  if (v == VALUE_EMPTY) return "<empty>";
  return qlValueText(s, v) + " (" + qlKindName(VALUEKIND(v)) + ")";
}

void printList(QlValueSession& s, VALUE l) {
  std::printf("list of %u: %s\n", STACKGETSIZE(&s.ctx, l), qlValueText(s, l).c_str());
}

int cmdList(QlValueSession& s, const QlArgs& args) {
  VALUE l = 0;
  if (!VALUENEWSTACK(&s.ctx, &l, 0)) return qlValueError(s);
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& step = args[i];
    bool hasArg = i + 1 < args.size();
    long n = 0;
    if (step == "push" && hasArg) {
      if (!STACKPUSH(&s.ctx, l, text(s, args[++i]))) return qlValueError(s);
      printList(s, l);
    } else if (step == "pushint" && hasArg && number(args[i + 1], &n)) {
      ++i;
      if (n < VALUE_INT_MIN || n > VALUE_INT_MAX) return qlValueUsage("list");
      if (!STACKPUSH(&s.ctx, l, VALUEFROMINT(static_cast<LONG>(n)))) return qlValueError(s);
      printList(s, l);
    } else if (step == "pushpoint" && hasArg) {
      VALUE p = 0;
      if (!VALUEFROMSTRING(&s.ctx, VK_POINT, &p, text(s, args[++i])) || !STACKPUSH(&s.ctx, l, p))
        return qlValueError(s);
      printList(s, l);
    } else if (step == "pop") {
      VALUE v = 0;
      if (!STACKPOP(&s.ctx, l, &v)) return qlValueError(s);
      std::printf("popped %s\n", show(s, v).c_str());
    } else if (step == "get" && hasArg && number(args[i + 1], &n) && n >= 0 && n <= 0xFFFF) {
      ++i;
      VALUE v = 0;
      if (!STACKELEMENT(&s.ctx, &v, l, static_cast<UINT>(n))) return qlValueError(s);
      std::printf("element %ld: %s\n", n, show(s, v).c_str());
    } else if (step == "set" && i + 2 < args.size() && number(args[i + 1], &n) && n >= 0 && n <= 0xFFFF) {
      VALUE v = text(s, args[i + 2]);
      i += 2;
      if (!STACKSETELEMENT(&s.ctx, l, static_cast<UINT>(n), v)) return qlValueError(s);
      printList(s, l);
    } else if (step == "split" && hasArg) {
      if (!VALUEFROMSTRING(&s.ctx, VK_LIST, &l, text(s, args[++i]))) return qlValueError(s);
      printList(s, l);
    } else if (step == "size") {
      std::printf("size %u\n", STACKGETSIZE(&s.ctx, l));
    } else if (step == "native" && hasArg && number(args[i + 1], &n) && (n == 1 || n == 2 || n == 4)) {
      ++i;
      UINT count = STACKGETSIZE(&s.ctx, l);
      std::vector<BYTE> bytes(count * static_cast<size_t>(n) + 1);
      if (!VALUELISTTOARRAY(&s.ctx, l, bytes.data(), static_cast<UINT>(n), TRUE, count)) return qlValueError(s);
      std::printf("native:");
      for (size_t k = 0; k + 1 < bytes.size(); ++k) std::printf(" %02X", bytes[k]);
      std::printf("\n");
      if (!VALUELISTFROMARRAY(&s.ctx, &l, count, bytes.data(), static_cast<UINT>(n), TRUE)) {
        if (s.ctx.err.wClass) return qlValueError(s);
      }
      if (l == VALUE_EMPTY && !VALUENEWSTACK(&s.ctx, &l, 0)) return qlValueError(s);
      printList(s, l);
    } else {
      return qlValueUsage("list");
    }
  }
  return 0;
}

bool indices(const std::string& a, std::vector<LONG>* out) {
  out->clear();
  size_t pos = 0;
  for (;;) {
    size_t c = a.find(',', pos);
    long n = 0;
    if (!number(a.substr(pos, c == std::string::npos ? c : c - pos), &n)) return false;
    out->push_back(static_cast<LONG>(n));
    if (c == std::string::npos) return true;
    pos = c + 1;
  }
}

void printInfo(QlValueSession& s, VALUE a) {
  WORD d[5 + ARRAY_MAX_DIMS];
  if (!VALUEARRAYINFO(&s.ctx, a, d, sizeof d / sizeof d[0])) return;
  std::printf("array %s%s type %u size %u dims", d[0] ? "sparse" : "dense", d[1] ? " of values," : " native,",
              d[2], d[3]);
  for (UINT k = 0; k < d[4]; ++k) std::printf("%s%u", k ? "x" : " ", d[5 + k]);
  std::printf("\n");
}

int cmdArray(QlValueSession& s, const QlArgs& all) {
  QlArgs args = all;
  bool sparse = !args.empty() && args[0] == "sparse";
  if (sparse) args.erase(args.begin());
  long type = 0, size = 0;
  if (args.size() < 3 || !number(args[0], &type) || !number(args[1], &size) || type < 0 || type > 0xFFFF ||
      size < 0 || size > 0xFFFF)
    return qlValueUsage("array");
  std::vector<WORD> dims;
  for (size_t pos = 0;;) {
    size_t x = args[2].find('x', pos);
    long n = 0;
    if (!number(args[2].substr(pos, x == std::string::npos ? x : x - pos), &n) || n < 0 || n > 0xFFFF)
      return qlValueUsage("array");
    dims.push_back(static_cast<WORD>(n));
    if (x == std::string::npos) break;
    pos = x + 1;
  }
  if (dims.size() > ARRAY_MAX_DIMS) return qlValueUsage("array");
  VALUE a = 0;
  if (!ql::value::newArray(&s.ctx, &a, static_cast<UINT>(type), static_cast<UINT>(size),
                           static_cast<UINT>(dims.size()), dims.data(), sparse))
    return qlValueError(s);
  printInfo(s, a);
  WORD d[5 + ARRAY_MAX_DIMS];
  VALUEARRAYINFO(&s.ctx, a, d, sizeof d / sizeof d[0]);
  bool values = d[1] != 0;
  std::vector<LONG> idx;
  for (size_t i = 3; i < args.size(); ++i) {
    const std::string& step = args[i];
    if (step == "set" && i + 2 < args.size() && indices(args[i + 1], &idx)) {
      std::vector<BYTE> element(size > 4 ? size : 4, 0);
      if (values) {
        ql::store32(element.data(), text(s, args[i + 2]));
      } else {
        long n = 0;
        if (!number(args[i + 2], &n)) return qlValueUsage("array");
        for (long k = 0; k < size && k < 4; ++k) element[k] = static_cast<BYTE>(static_cast<unsigned long>(n) >> (8 * k));
      }
      i += 2;
      if (!VALUEARRAYSET(&s.ctx, a, static_cast<UINT>(idx.size()), idx.data(), element.data(),
                         static_cast<UINT>(element.size())))
        return qlValueError(s);
      std::printf("set %s\n", args[i - 1].c_str());
    } else if (step == "get" && i + 1 < args.size() && indices(args[i + 1], &idx)) {
      ++i;
      VALUE v = 0;
      if (!VALUEARRAYGETVALUE(&s.ctx, &v, a, static_cast<UINT>(idx.size()), idx.data())) return qlValueError(s);
      std::printf("element %s: %s\n", args[i].c_str(), show(s, v).c_str());
    } else if (step == "info") {
      printInfo(s, a);
    } else if (step == "save") {
      DWORD n = VALUESAVEDSIZE(&s.ctx, a);
      std::vector<BYTE> bytes(n);
      VALUESTREAM st{bytes.data(), bytes.data() + n};
      if (!n || !VALUESAVESTREAM(&s.ctx, a, &st)) return qlValueError(s);
      for (DWORD k = 0; k < n; ++k) std::printf("%s%02X", k ? " " : "", bytes[k]);
      std::printf("\n");
      VALUE back = VALUELOADSTREAM(&s.ctx, &st);
      if (!back) return qlValueError(s);
      std::printf("loaded back: ");
      printInfo(s, back);
    } else {
      return qlValueUsage("array");
    }
  }
  return 0;
}

int cmdColour(QlValueSession& s, const QlArgs& args) {
  if (args.size() != 2 || (args[0] != "rgb" && args[0] != "hls")) return qlValueUsage("colour");
  BOOL fRgb = args[0] == "rgb";
  DWORD payload = 0;
  if (!VALUEPARSECOLOR(&s.ctx, text(s, args[1]), fRgb, &payload)) return qlValueError(s);
  VALUE word = 0;
  VALUENEWCOLOR(&s.ctx, &word, payload, fRgb);
  std::printf("word 0x%08X payload 0x%06X\n", word, payload);
  for (WORD kind : {VK_RGBCOLOR, VK_HLSCOLOR}) {
    VALUE v = MAKEVALUE(kind, payload), back = 0;
    std::string t = qlValueText(s, v);
    const char* name = kind == VK_RGBCOLOR ? "rgb" : "hls";
    if (!VALUEFROMSTRING(&s.ctx, kind, &back, text(s, t))) return qlValueError(s);
    std::printf("%s %s -> 0x%06X%s\n", name, t.c_str(), VALUEPAYLOAD(back),
                VALUEPAYLOAD(back) == payload ? "" : " (differs)");
  }
  return 0;
}

const QlValueCommand kList{"list", "value list STEP...  (push TEXT, pushint N, pushpoint X,Y, pop, get N, "
                                   "set N TEXT, split TEXT, size, native 1|2|4)",
                           cmdList};
const QlValueCommand kArray{"array", "value array [sparse] TYPE SIZE DIMS STEP...  (DIMS like 3x5; set I,J TEXT, "
                                     "get I,J, info, save)",
                            cmdArray};
const QlValueCommand kColour{"colour", "value colour rgb|hls TEXT", cmdColour};

}  // namespace
