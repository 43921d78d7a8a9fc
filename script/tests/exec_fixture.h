// Shared fixture of the executor tests: a client context with its heap, the
// executor started over it, and helpers that assemble or compile a block,
// run one of its handlers and collect the errors reported.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "ql30cmp/compile.h"
#include "script/assembler.h"
#include "script/executor.h"
#include "values/heap.h"
#include "values/value.h"
#include "script/tests/runtime_fixture.h"

namespace exectest {

struct Reported {
  WORD wClass, wCode;
  DWORD offset;  // of the failing instruction in its segment
  BYTE opcode;
  std::string message;
};

inline std::vector<Reported>* g_reports = nullptr;
inline int g_refreshes = 0;

class ExecTest : public ::testing::Test {
 protected:
  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  std::vector<Reported> reports;
  std::vector<BYTE> block;
  WORD segment = 0;

  void SetUp() override {
    ql::value::resetStateForTesting();
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    g_reports = &reports;
    g_refreshes = 0;
    ql::script::ShellHooks hooks;
    hooks.reportError = &ExecTest::report;
    hooks.endOfScript = [] { ++g_refreshes; };
    ql::script::setShellHooks(hooks);
    ql::script::setStackLimit(0);
    ql::script::setStepBudget(0);
  }
  void TearDown() override {
    if (segment) PLUNREGISTERBLOCK(segment);
    scripttest::stopRuntime(heap, ctx);
    g_reports = nullptr;
    ql::value::resetStateForTesting();
  }

  static void report(PLCONTEXT* c, const ql::script::ErrorPlace& place) {
    std::string text;
    const char* p = nullptr;
    DWORD n = 0;
    if (c->err.vMessage != VALUE_EMPTY && ql::value::stringView(c, c->err.vMessage, &p, &n))
      text = ql::platform::cp1252::toUtf8(std::string(p, n));
    if (g_reports) g_reports->push_back(Reported{c->err.wClass, c->err.wCode, place.offset, place.opcode, text});
  }

  // Assembles the text (failing the test on an assembly error) and
  // registers the block.
  void load(const std::string& text) {
    if (segment) PLUNREGISTERBLOCK(segment);
    segment = 0;
    ql::script::AssembledBlock b = ql::script::assemble(text);
    ASSERT_TRUE(b.ok()) << b.error;
    block = b.bytes;
    WORD status = 0;
    segment = PLREGISTERBLOCK(block.data(), static_cast<DWORD>(block.size()), &status);
    ASSERT_NE(segment, 0) << status;
  }
  // Compiles the text and registers its block; false (with the message in
  // the failure) when it does not compile.
  bool compileAndLoad(const std::string& text) {
    COMPILERESULT r{};
    if (!COMPILERCOMPILETEXT(&r, text.c_str(), CF_CODE)) {
      ADD_FAILURE() << "compile error " << r.wError << ": " << r.szError << "\n" << text;
      return false;
    }
    if (r.hText) GlobalFree(r.hText);
    if (r.hDebug) GlobalFree(r.hDebug);
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(r.hCode));
    block.assign(p, p + r.cbCode);
    GlobalUnlock(r.hCode);
    GlobalFree(r.hCode);
    if (segment) PLUNREGISTERBLOCK(segment);
    WORD status = 0;
    segment = PLREGISTERBLOCK(block.data(), static_cast<DWORD>(block.size()), &status);
    EXPECT_NE(segment, 0) << status;
    return segment != 0;
  }
  VALUE runHandler(unsigned index = 0) {
    PLEXECRECORD rec{};
    CDBRESETPLERR(&ctx);  // the mark of an earlier failed run
    DWORD code = PLHANDLERADDRESS(segment, index);
    EXPECT_NE(code, 0u);
    return PLEXECUTE(&rec, code);
  }
  // Runs a one-handler block made of `body`.
  VALUE runBody(const std::string& body) {
    load("handler test\n" + body + "\n");
    if (!segment) return 0xDEADBEEF;
    return runHandler(0);
  }
  // The offset, from the block's start, of the n-th instruction (0-based)
  // of handler 0.
  DWORD codeStart(unsigned index = 0) const {
    return DWORD{ql::load16(&block[8])} + ql::load16(&block[20 + 4 * index]) + 29;
  }
  std::string text(VALUE v) {
    const char* p = nullptr;
    DWORD n = 0;
    if (!ql::value::stringView(&ctx, v, &p, &n)) return "<not a string>";
    return std::string(p, n);
  }
  double doubleOf(VALUE v) {
    BYTE b[8] = {};
    EXPECT_TRUE(VALUEVALUE(&ctx, b, v));
    double d = 0;
    std::memcpy(&d, b, 8);
    return d;
  }
  // The machine is back at rest after a run.
  void expectAtRest() {
    EXPECT_EQ(ql::script::executorLevel(), 0);
    EXPECT_EQ(ql::script::stackPointer(), ql::script::kStackSize);
    EXPECT_EQ(heap->nFrames, 1);
    EXPECT_EQ(ctx.nFrame, 0);
  }
};

}  // namespace exectest
