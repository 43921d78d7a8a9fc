// qltool geom: calls the geometry routines by name and prints their results.
#include <cstdio>
#include <string>
#include <vector>

#include "args.h"
#include "command.h"
#include "ql30utl/geometry.h"

namespace {

// Picks a geometry routine by name in any letter case, converts the words after it to
// range-checked numbers and prints what the routine returns. Each branch tests the argument count
// before it reads an argument, and a wrong count, a bad number or an unknown name ends in the
// usage text. Points are written as "X,Y" and must fit 16-bit coordinates.
bool point(const std::string& s, POINT* p) {
  std::vector<long> v;
  if (!qltool::args::numbers(s, 2, -32768, 32767, &v)) return false;
  p->x = static_cast<int16_t>(v[0]);
  p->y = static_cast<int16_t>(v[1]);
  return true;
}

int cmdGeom(const QlArgs& args) {
  if (args.empty()) return qlUsage("geom");
  const std::string routine = qltool::args::upper(args[0]);
  // Counts the words after the routine name, so args[n] is the last one.
  const size_t n = args.size() - 1;
  long a = 0, b = 0, c = 0;
  POINT p{}, q{}, r{};
  if (routine == "GDIATAN2") {
    // The range test comes before the cast to SHORT, so 40000 is refused instead of wrapping to
    // -25536.
    if (n != 2 || !qltool::args::number(args[1], -32768, 32767, &a) || !qltool::args::number(args[2], -32768, 32767, &b))
      return qlUsage("geom");
    std::printf("%u\n", GDIATAN2(static_cast<SHORT>(a), static_cast<SHORT>(b)));
    return 0;
  }
  if (routine == "GDIELLIPSEPOINTFROMANGLE") {
    // The lowest 32-bit value is written as a subtraction because 2147483648 does not fit a 32-bit
    // long.
    if (n != 4 || !point(args[1], &p) || !qltool::args::number(args[2], -2147483647L - 1, 2147483647L, &a) ||
        !qltool::args::number(args[3], -2147483647L - 1, 2147483647L, &b) || !qltool::args::number(args[4], 0, 65535, &c))
      return qlUsage("geom");
    POINT out = GDIELLIPSEPOINTFROMANGLE(p, static_cast<LONG>(a), static_cast<LONG>(b), static_cast<WORD>(c));
    std::printf("%d,%d\n", out.x, out.y);
    return 0;
  }
  if (routine == "PTONLINE") {
    if (n != 4 || !point(args[1], &p) || !point(args[2], &q) || !point(args[3], &r) ||
        !qltool::args::number(args[4], -32768, 32767, &a))
      return qlUsage("geom");
    // Only the low 16 bits are printed, so a result of -1 would show as 65535.
    std::printf("%u\n", PTONLINE(p.x, p.y, q.x, q.y, r.x, r.y, static_cast<SHORT>(a)) & 0xFFFF);
    return 0;
  }
  if (routine == "COMPUTEPOLYPOINTS") {
    if (n != 3 || !point(args[1], &p) || !point(args[2], &q) || !qltool::args::number(args[3], 0, 32767, &a))
      return qlUsage("geom");
    // The buffer must hold as many points as the count passed to the routine. A count of 0 prints
    // nothing.
    std::vector<POINT> out(static_cast<size_t>(a));
    COMPUTEPOLYPOINTS(p, q, static_cast<SHORT>(a), out.data());
    for (const POINT& v : out) std::printf("%d,%d\n", v.x, v.y);
    return 0;
  }
  if (routine == "GDIATOF") {
    if (n != 1) return qlUsage("geom");
    SHORT i = 0;
    double d = 0;
    SHORT code = GDIATOF(&i, &d, args[1].c_str());
    // The leading 1 or 0 tells an integer from a double, and 17 digits are enough to read the same
    // double back. Any other code is printed alone.
    if (code == GDIATOF_INTEGER) std::printf("1 %d\n", i);
    else if (code == GDIATOF_DOUBLE) std::printf("0 %.17g\n", d);
    else std::printf("%d\n", code);
    return 0;
  }
  std::fprintf(stderr, "qltool geom: unknown routine '%s'\n", args[0].c_str());
  return qlUsage("geom");
}

QlCommand geom{"geom",
               "geom GDIATAN2 DY DX | GDIELLIPSEPOINTFROMANGLE CX,CY RX RY ANGLE | PTONLINE X1,Y1 X2,Y2 X,Y WIDTH"
               " | COMPUTEPOLYPOINTS CX,CY VX,VY N | GDIATOF TEXT  geometry routines",
               cmdGeom};

}  // namespace
