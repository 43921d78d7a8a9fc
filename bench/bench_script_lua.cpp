// Compiled Quilltalk against Lua 5.4 on the same programs, both measured in
// the same run: a counting loop with an addition, fib(25) by a recursive
// function, and a loop that builds a text. The "ratio" counter is
// Quilltalk time / Lua time (the goal: at most 2). Lua is embedded here only,
// as the yardstick.
// bench-libs: qlsession lua5.4
#include <benchmark/benchmark.h>

#include <lua5.4/lua.hpp>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"
#include "script/send.h"
#include "session/book.h"
#include "session/session.h"
#include "store/script.h"
#include "values/heap.h"
#include "store/objref.h"
#include "values/value.h"

namespace {

struct Program {
  const char* quilltalk;  // a get handler `run` of one parameter
  const char* lua;        // a function `run` of one parameter
  long n;
  const char* expect;     // the result's text
};

const Program kCount = {
    "to get run n\n  s = 0\n  i = 0\n  while i < n\n    s = s + i\n    i = i + 1\n  end\n  return s\nend\n",
    "function run(n) local s, i = 0, 0 while i < n do s = s + i i = i + 1 end return s end", 1000000,
    "499999500000"};
const Program kFib = {
    "to get run n\n  return fib(n)\nend\n"
    "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n",
    "function fib(n) if n < 2 then return n end return fib(n - 1) + fib(n - 2) end\n"
    "function run(n) return fib(n) end",
    25, "75025"};
const Program kText = {
    "to get run n\n  s = \"\"\n  step i from 1 to n\n    s = s & \"x\"\n  end\n  return s\nend\n",
    "function run(n) local s = '' for i = 1, n do s = s .. 'x' end return s end", 20000, nullptr};

// A fresh book whose script is the program, and the runtime over it.
class Runtime {
 public:
  explicit Runtime(const char* script) {
    CDBSTATUS st = 0;
    if (!books_.create(&st, 0, 0)) return;
    book_ = books_.bookRef(&st);
    COMPILERESULT r{};
    ok_ = COMPILERCOMPILETEXT(&r, script, CF_CODE) != FALSE;
    if (!ok_) return;
    if (r.hDebug) GlobalFree(r.hDebug);
    CDBSCRIPTCOPY c{};
    c.hBlock = r.hCode;
    c.cbBlock = r.cbCode;
    c.hText = r.hText;
    c.cbText = r.cbText;
    ok_ = ql::store::setObjectScript(&st, bookObject(), &c) != FALSE;
    ql::store::freeScriptCopy(&c);
  }
  ~Runtime() {
    if (book_) CDBDEREFVALUE(book_);
  }
  bool ok() const { return ok_; }
  BYTE* bookObject() { return books_.book(); }
  // run(n) sent to the book; the result's text.
  std::string run(long n) {
    PLCONTEXT& ctx = *session_.context();
    VALUE arg = 0;
    VALUENEWFROMLONG(&ctx, &arg, n);
    PLEXECRECORD rec{};
    VALUE v = PLSENDBYNAMEARGS(&rec, "run", PLSEND_GET, 1, &arg, book_);
    std::string out;
    VALUE t = 0;
    if (ctx.err.wClass) return "<error " + std::to_string(ctx.err.wCode) + ">";
    if (VALUETOSTRING(&ctx, &t, v)) {
      const char* p = nullptr;
      DWORD len = 0;
      if (ql::value::stringView(&ctx, t, &p, &len)) out.assign(p, len);
      if (t != v) VALUEFREE(&ctx, t);
    }
    while (session_.heap()->nFrames > 1) HEAPRELEASEFRAME(session_.heap());
    return out;
  }

 private:
  ql::session::BookClient books_;
  ql::session::Session session_;
  DWORD book_ = 0;
  bool ok_ = false;
};

std::string luaRun(lua_State* L, long n) {
  lua_getglobal(L, "run");
  lua_pushinteger(L, n);
  if (lua_pcall(L, 1, 1, 0) != LUA_OK) return "<lua error>";
  size_t len = 0;
  const char* s = lua_tolstring(L, -1, &len);
  std::string out(s ? s : "", len);
  lua_pop(L, 1);
  return out;
}

void compare(benchmark::State& state, const Program& p) {
  Runtime rt(p.quilltalk);
  if (!rt.ok()) {
    state.SkipWithError("the Quilltalk program does not compile");
    return;
  }
  lua_State* L = luaL_newstate();
  luaL_openlibs(L);
  if (luaL_dostring(L, p.lua) != LUA_OK) {
    state.SkipWithError("the Lua program does not load");
    lua_close(L);
    return;
  }
  double qt = 0, lu = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    std::string a = rt.run(p.n);
    auto t1 = std::chrono::steady_clock::now();
    std::string b = luaRun(L, p.n);
    auto t2 = std::chrono::steady_clock::now();
    if (a != b || (p.expect && a != p.expect)) state.SkipWithError(("results differ: " + a.substr(0, 40)).c_str());
    double q = std::chrono::duration<double>(t1 - t0).count();
    qt += q;
    lu += std::chrono::duration<double>(t2 - t1).count();
    state.SetIterationTime(q);
  }
  state.counters["ratio"] = lu > 0 ? qt / lu : 0;
  state.counters["lua_ms"] = state.iterations() ? 1000 * lu / state.iterations() : 0;
  lua_close(L);
}

void BM_CountingLoopAgainstLua(benchmark::State& s) { compare(s, kCount); }
void BM_FibonacciAgainstLua(benchmark::State& s) { compare(s, kFib); }
void BM_TextBuildingAgainstLua(benchmark::State& s) { compare(s, kText); }

}  // namespace

BENCHMARK(BM_CountingLoopAgainstLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FibonacciAgainstLua)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TextBuildingAgainstLua)->UseManualTime()->Unit(benchmark::kMillisecond);
