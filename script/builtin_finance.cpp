// The financial functions, by the usual spreadsheet definitions. Money paid
// out is negative, money received positive; `type` is true when payments
// fall at the start of each period. A rate of 0 takes the straight-line
// limit of each formula. Arguments a function cannot take (a life of 0, a
// period outside the life, cash flows with no sign change, a rate that does
// not converge) are the maths hook's domain error, 3/8022 "Erreur Domain
// dans irr(...)".
//
//   nper(rate, pmt, pv, fv, type)          the number of periods
//   pmt(rate, nper, pv, fv, type)          the payment per period
//   pv(rate, nper, pmt, fv, type)          the present value
//   fv(rate, nper, pmt, pv, type)          the future value
//   rate(nper, pmt, pv, fv, type, guess)   the rate per period (guess 0: 0.1)
//   npv(rate, values, type)                net present value of a list
//   irr(values, guess)                     the internal rate of return
//   ppmt(rate, per, nper, pv, fv, type)    the principal part of payment per
//   ipmt(rate, per, nper, pv, fv, type)    the interest part of payment per
//   ddb(cost, salvage, life, per, factor)  double-declining depreciation (factor 0: 2)
//   syd(cost, salvage, life, per)          sum-of-years'-digits depreciation
#include <cfenv>
#include <cmath>
#include <optional>
#include <vector>

#include "script/builtin_args.h"
#include "script/builtin_families.h"

namespace ql::script {

namespace {

constexpr int kDomain = 1;
constexpr double kDefaultGuess = 0.1;
constexpr double kDefaultFactor = 2;
constexpr int kMaxIterations = 100;
constexpr double kTolerance = 1e-10;

using Result = std::optional<double>;  // nothing: a domain error

double growth(double r, double n) { return std::pow(1 + r, n); }

Result fv(double r, double n, double pmt, double pv, bool start) {
  if (r == 0) return -(pv + pmt * n);
  double g = growth(r, n);
  return -(pv * g + pmt * (1 + r * start) * (g - 1) / r);
}

Result pv(double r, double n, double pmt, double fv, bool start) {
  if (r == 0) return -(fv + pmt * n);
  double g = growth(r, n);
  return -(fv + pmt * (1 + r * start) * (g - 1) / r) / g;
}

Result pmt(double r, double n, double pv, double fv, bool start) {
  if (n == 0) return std::nullopt;
  if (r == 0) return -(pv + fv) / n;
  double g = growth(r, n);
  return -(pv * g + fv) * r / ((1 + r * start) * (g - 1));
}

Result nper(double r, double pmt, double pv, double fv, bool start) {
  if (r == 0) {
    if (pmt == 0) return std::nullopt;
    return -(pv + fv) / pmt;
  }
  double p = pmt * (1 + r * start);
  double q = (p - fv * r) / (p + pv * r);
  if (!(q > 0) || r <= -1) return std::nullopt;
  return std::log(q) / std::log(1 + r);
}

// Newton's method on f from a guess; nothing when it does not converge.
template <class F, class D>
Result solve(F f, D df, double guess) {
  double x = guess;
  for (int i = 0; i < kMaxIterations; ++i) {
    double y = f(x), d = df(x);
    if (!std::isfinite(y) || !std::isfinite(d) || d == 0) return std::nullopt;
    double next = x - y / d;
    if (next <= -1) next = (x - 1) / 2;  // keep 1 + rate positive
    if (std::fabs(next - x) < kTolerance) return next;
    x = next;
  }
  return std::nullopt;
}

Result rate(double n, double pmt, double pv, double fv, bool start, double guess) {
  if (guess == 0) guess = kDefaultGuess;
  auto f = [&](double r) {
    if (std::fabs(r) < 1e-12) return pv + pmt * n + fv;
    double g = growth(r, n);
    return pv * g + pmt * (1 + r * start) * (g - 1) / r + fv;
  };
  auto df = [&](double r) {
    constexpr double h = 1e-7;
    return (f(r + h) - f(r - h)) / (2 * h);
  };
  return solve(f, df, guess);
}

// The value at the start of period 1 of flows at periods first, first+1, ...
double discounted(const std::vector<double>& v, double r, int first) {
  double s = 0;
  for (size_t i = 0; i < v.size(); ++i) s += v[i] / growth(r, static_cast<double>(i) + first);
  return s;
}

Result npv(double r, const std::vector<double>& v, bool start) {
  if (r <= -1) return std::nullopt;
  return discounted(v, r, start ? 0 : 1);
}

Result irr(const std::vector<double>& v, double guess) {
  bool pos = false, neg = false;
  for (double x : v) {
    pos |= x > 0;
    neg |= x < 0;
  }
  if (!pos || !neg) return std::nullopt;
  if (guess == 0) guess = kDefaultGuess;
  auto f = [&](double r) { return discounted(v, r, 0); };
  auto df = [&](double r) {
    double s = 0;
    for (size_t i = 1; i < v.size(); ++i) s -= static_cast<double>(i) * v[i] / growth(r, static_cast<double>(i) + 1);
    return s;
  };
  return solve(f, df, guess);
}

Result ipmt(double r, double per, double n, double pv, double fv, bool start) {
  if (per < 1 || per > n) return std::nullopt;
  Result p = pmt(r, n, pv, fv, start);
  if (!p) return std::nullopt;
  if (start) {
    if (per == 1) return 0.0;
    Result before = ::ql::script::fv(r, per - 2, *p, pv, true);
    return (*before - *p) * r;
  }
  return *::ql::script::fv(r, per - 1, *p, pv, false) * r;
}

Result ppmt(double r, double per, double n, double pv, double fv, bool start) {
  Result p = pmt(r, n, pv, fv, start);
  Result i = ipmt(r, per, n, pv, fv, start);
  if (!p || !i) return std::nullopt;
  return *p - *i;
}

Result ddb(double cost, double salvage, double life, double per, double factor) {
  if (factor == 0) factor = kDefaultFactor;
  if (life <= 0 || per < 1 || per > life || cost < 0 || salvage < 0 || factor <= 0) return std::nullopt;
  double total = 0, dep = 0;
  for (int p = 1; p <= static_cast<int>(std::ceil(per)); ++p) {
    dep = std::min((cost - total) * factor / life, std::max(0.0, cost - salvage - total));
    total += dep;
  }
  return dep;
}

Result syd(double cost, double salvage, double life, double per) {
  if (life <= 0 || per < 1 || per > life) return std::nullopt;
  return (cost - salvage) * (life - per + 1) * 2 / (life * (life + 1));
}

// A list argument's numbers, or false with the error recorded.
bool flows(BuiltinCall& call, const BuiltinArgs& a, unsigned i, std::vector<double>* v) {
  return argNumbers(call, a.value(i), v);
}

struct FinanceEntry {
  unsigned number;
  const char* name;
  Result (*fn)(BuiltinCall& call, const BuiltinArgs& a, bool* failed);
};

#define N(i) a.number(i)
#define B(i) (a.word(i) != 0)
constexpr FinanceEntry kFinance[] = {
    {282, "nper", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return nper(N(0), N(1), N(2), N(3), B(4)); }},
    {283, "pmt", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return pmt(N(0), N(1), N(2), N(3), B(4)); }},
    {284, "pv", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return pv(N(0), N(1), N(2), N(3), B(4)); }},
    {285, "fv", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return fv(N(0), N(1), N(2), N(3), B(4)); }},
    {286, "rate",
     [](BuiltinCall&, const BuiltinArgs& a, bool*) { return rate(N(0), N(1), N(2), N(3), B(4), N(5)); }},
    {287, "npv",
     [](BuiltinCall& c, const BuiltinArgs& a, bool* failed) -> Result {
       std::vector<double> v;
       if (!flows(c, a, 1, &v)) return *failed = true, std::nullopt;
       return npv(N(0), v, B(2));
     }},
    {288, "irr",
     [](BuiltinCall& c, const BuiltinArgs& a, bool* failed) -> Result {
       std::vector<double> v;
       if (!flows(c, a, 0, &v)) return *failed = true, std::nullopt;
       return irr(v, N(1));
     }},
    {289, "ppmt",
     [](BuiltinCall&, const BuiltinArgs& a, bool*) { return ppmt(N(0), N(1), N(2), N(3), N(4), B(5)); }},
    {290, "ipmt",
     [](BuiltinCall&, const BuiltinArgs& a, bool*) { return ipmt(N(0), N(1), N(2), N(3), N(4), B(5)); }},
    {291, "ddb", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return ddb(N(0), N(1), N(2), N(3), N(4)); }},
    {292, "syd", [](BuiltinCall&, const BuiltinArgs& a, bool*) { return syd(N(0), N(1), N(2), N(3)); }},
};
#undef N
#undef B

DWORD financeFunction(BuiltinCall& call) {
  const FinanceEntry* e = rowOf(kFinance, call.index);
  BuiltinArgs a;
  if (!e || !a.take(call)) return 0;
  bool failed = false;
  std::feclearexcept(FE_ALL_EXCEPT);
  Result r = e->fn(call, a, &failed);
  if (failed) return 0;
  // The first real argument of a list function is its second.
  double x = a.count() ? a.number(0) : 0, y = a.count() > 1 ? a.number(1) : 0;
  if (!r || !std::isfinite(*r)) return finishMath(call, a, e->name, x, y, 0, kDomain);
  return finishMath(call, a, e->name, x, y, *r, 0);
}

}  // namespace

void installFinance() {
  for (const FinanceEntry& e : kFinance) setBuiltin(e.number, financeFunction);
}

}  // namespace ql::script
