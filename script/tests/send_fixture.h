// A book with a viewed page whose objects get compiled scripts, and a
// runtime whose errors are recorded: the fixture of the tests that send
// messages to the objects of a book.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "render/create.h"
#include "render/propids.h"
#include "ql30cmp/compile.h"
#include "script/executor.h"
#include "script/language.h"
#include "script/send.h"
#include "store/booklist.h"
#include "store/layer.h"
#include "store/tests/script_fixture.h"
#include "values/heap.h"
#include "script/tests/object_script_fixture.h"
#include "script/tests/runtime_fixture.h"

namespace sendtest {

// A graphic object of a type made on a layer, named; answers its reference
// (and, through `object`, where it lies).
inline DWORD makeGraphic(BYTE* layer, WORD type, RECT bounds, const std::string& name, BYTE** object = nullptr) {
  CDBSTATUS st = 0;
  const WORD off = GRAPHICCREATE(&st, layer, type, &bounds);
  EXPECT_NE(off, 0) << int(st);
  BYTE* made = layer - LOWORD(OBJOPTOOH(&st, layer)) + off;
  if (object) *object = made;
  const DWORD ref = CDBOBJECTTOREFVALUE(&st, made);
  EXPECT_EQ(st, 0);
  CDBSETVALUE(&st, ref, GOPROP_NAME, reinterpret_cast<OBJARG>(name.c_str()), static_cast<OBJARG>(name.size() + 1));
  EXPECT_EQ(st, 0);
  return ref;
}

struct Reported {
  WORD wClass, wCode;
  std::string message;  // UTF-8
  ql::script::ErrorPlace place{};
};
inline std::vector<Reported>* g_reports = nullptr;

class Sends : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (HasFatalFailure()) return;
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    ql::script::installLanguage();
    ql::script::installSends();
    g_reports = &reports;
    ql::script::ShellHooks hooks;
    hooks.reportError = [](PLCONTEXT* c, const ql::script::ErrorPlace& where) {
      std::string text;
      const char* p = nullptr;
      DWORD n = 0;
      if (c->err.vMessage != VALUE_EMPTY && ql::value::stringView(c, c->err.vMessage, &p, &n))
        text = ql::platform::cp1252::toUtf8(std::string(p, n));
      if (g_reports) g_reports->push_back(Reported{c->err.wClass, c->err.wCode, text, where});
    };
    ql::script::setShellHooks(hooks);
  }
  void TearDown() override {
    if (heap) {
      scripttest::stopRuntime(heap, ctx);
    }
    g_reports = nullptr;
    ScriptTest::TearDown();
  }
  // Compiles the text and stores it as the object's script.
  void script(void* object, const std::string& text) { scripttest::storeCompiledScript(object, text); }
  VALUE number(LONG n) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWFROMLONG(&ctx, &v, n));
    return v;
  }
  std::string text(VALUE v) {
    VALUE t = 0;
    if (!VALUETOSTRING(&ctx, &t, v)) return "<no text>";
    const char* p = nullptr;
    DWORD n = 0;
    std::string s = ql::value::stringView(&ctx, t, &p, &n) ? std::string(p, n) : "<no text>";
    if (t != v) VALUEFREE(&ctx, t);
    return s;
  }
  VALUE send(const char* name, WORD kind, std::vector<VALUE> args, VALUE target) {
    PLEXECRECORD rec{};
    CDBRESETPLERR(&ctx);
    return PLSENDBYNAMEARGS(&rec, name, kind, static_cast<WORD>(args.size()), args.data(), target);
  }

  // The store's use counts of the page and of the book: what a run must
  // give back whole.
  struct Uses {
    WORD page = 0, book = 0;
    bool operator==(const Uses&) const = default;
  };
  Uses uses() {
    const CDBLAYER* l = ql::store::layerOf(LOWORD(pageRef_));
    return Uses{l ? l->nUses : WORD{0}, ql::store::bookEntryOf(LOWORD(bookRef_))->nRefs};
  }

  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  std::vector<Reported> reports;
};

}  // namespace sendtest
