// The mathematical functions of the language and `random`/`seed`.
//
// Real arguments arrive as numeric accumulators and the result goes into the
// slot reserved before them (an integer when whole and in the 32-bit range).
// A failure of a function goes through the maths hook: a domain error
// (`sqrt(-1)`), a singularity (`ln(0)`), an overflow (`exp(1000)`) or an
// underflow to zero is error 3/8022 "Erreur Domain dans sqrt(-1,0)", the
// function's name and its two arguments (0 for the second of a function of
// one). One table maps each built-in number to its function.
#include "script/builtin_families.h"

#include <cfenv>
#include <cmath>
#include <random>

#include "script/builtin_args.h"
#include "values/matherr.h"

namespace ql::script {

namespace {

constexpr WORD ERR_LIMITS = 56;  // class 2: a number out of the command's limits
constexpr double kDefaultLogBase = 10;
constexpr double kRandomMax = 32767;

using Fn1 = double (*)(double);
using Fn2 = double (*)(double, double);

struct MathEntry {
  unsigned number;
  const char* name;
  Fn1 one;  // exactly one of one and two is set
  Fn2 two;
};

double roundAway(double x) { return std::round(x); }
double logBase(double x, double base) {
  if (base == 0) base = kDefaultLogBase;
  return std::log(x) / std::log(base);
}
double annuityFactor(double rate, double n) {
  if (rate == 0) return n;
  return (1 - std::pow(1 + rate, -n)) / rate;
}
double compoundFactor(double rate, double n) { return std::pow(1 + rate, n); }

constexpr MathEntry kMath[] = {
    {74, "abs", [](double x) { return std::fabs(x); }, nullptr},
    {75, "acos", [](double x) { return std::acos(x); }, nullptr},
    {77, "asin", [](double x) { return std::asin(x); }, nullptr},
    {78, "atan", [](double x) { return std::atan(x); }, nullptr},
    {79, "ceiling", [](double x) { return std::ceil(x); }, nullptr},
    {82, "cos", [](double x) { return std::cos(x); }, nullptr},
    {83, "cosh", [](double x) { return std::cosh(x); }, nullptr},
    {85, "floor", [](double x) { return std::floor(x); }, nullptr},
    {89, "ln", [](double x) { return std::log(x); }, nullptr},
    {93, "sin", [](double x) { return std::sin(x); }, nullptr},
    {94, "sinh", [](double x) { return std::sinh(x); }, nullptr},
    {95, "tan", [](double x) { return std::tan(x); }, nullptr},
    {96, "tanh", [](double x) { return std::tanh(x); }, nullptr},
    {97, "truncate", [](double x) { return std::trunc(x); }, nullptr},
    {189, "sqrt", [](double x) { return std::sqrt(x); }, nullptr},
    {227, "exp", [](double x) { return std::exp(x); }, nullptr},
    {101, "annuityfactor", nullptr, annuityFactor},
    {102, "atan2", nullptr, [](double y, double x) { return std::atan2(y, x); }},
    {103, "compoundfactor", nullptr, compoundFactor},
    {104, "hypotenuse", nullptr, [](double a, double b) { return std::hypot(a, b); }},
    {105, "log", nullptr, logBase},
};

// The hook's kind of what the unit raised while computing r, or 0.
int faultKind(double r, double x) {
  if (std::fetestexcept(FE_INVALID)) return 1;
  if (std::fetestexcept(FE_DIVBYZERO)) return 2;
  if (std::fetestexcept(FE_OVERFLOW)) return 3;
  if (std::fetestexcept(FE_UNDERFLOW) && r == 0 && x != 0) return 4;
  return 0;
}

DWORD mathFunction(BuiltinCall& call) {
  BuiltinArgs a;
  const MathEntry* e = rowOf(kMath, call.index);
  if (!e || !a.take(call)) return 0;
  volatile double x = a.number(0), y = e->two ? a.number(1) : 0.0;
  std::feclearexcept(FE_ALL_EXCEPT);
  double r = e->one ? e->one(x) : e->two(x, y);
  return finishMath(call, a, e->name, x, y, r, faultKind(r, x));
}

// round(x, digits): half away from zero at that decimal place.
DWORD roundTo(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  double x = a.number(0);
  int digits = a.integer(1);
  if (digits == 0) return slotResult(call, a, roundAway(x));
  double scale = std::pow(10.0, digits);
  double r = roundAway(x * scale) / scale;
  if (!std::isfinite(r)) r = x;  // more digits than a double holds: x as it is
  return slotResult(call, a, r);
}

std::mt19937& generator() {
  static std::mt19937 g{std::random_device{}()};
  return g;
}

// random(n) -> a whole number from 1 to n.
DWORD randomTo(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  double n = 0;
  if (!argNumber(call, a.value(0), &n)) return 0;
  n = std::trunc(n);
  if (!(n >= 1 && n <= kRandomMax)) {
    CDBSETPLERR(call.ctx, 2, ERR_LIMITS, 0);
    return 0;
  }
  std::uniform_int_distribution<DWORD> d(1, static_cast<DWORD>(n));
  return d(generator());
}

// seed n: the next numbers of random follow from n.
DWORD seedWith(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  double n = 0;
  if (!argNumber(call, a.value(0), &n)) return 0;
  generator().seed(static_cast<std::mt19937::result_type>(static_cast<int64_t>(n)));
  return 0;
}

}  // namespace

DWORD finishMath(BuiltinCall& call, const BuiltinArgs& a, const char* name, double x, double y, double r,
                 int kind) {
  MATHERRFLOAT();  // what the unit raised is reported here through the hook
  DWORD far = slotResult(call, a, r);
  if (kind) {
    MATHEXCEPTIONREC rec{kind, name, x, y, r};
    MATHEXCEPTION(&rec);
    MATHERROR(call.ctx);
  }
  return far;
}

void installMath() {
  for (const MathEntry& e : kMath) setBuiltin(e.number, mathFunction);
  static constexpr BuiltinEntry kOthers[] = {{92, roundTo}, {91, randomTo}, {50, seedWith}};
  for (const BuiltinEntry& e : kOthers) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
