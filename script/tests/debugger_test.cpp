// The running handler's variables, read and set by name while it runs (from
// a built-in it calls), and where it stands in its text.
#include "send_fixture.h"
#include "exec_fixture.h"
#include "script/debugger.h"
#include "store/hcache.h"

namespace {

using sendtest::Sends;

constexpr unsigned kBeep = 19;  // the built-in the handlers below call as their probe

const char* const kScript =
    "to handle other\n  beep 1\nend\n"
    "to handle run a, b\n"
    "  system shared\n"
    "  local total\n"
    "  shared = \"g\"\n"
    "  total = a + b\n"
    "  beep 1\n"
    "  shared = total & \"!\"\n"
    "end\n"
    "to get shared\n  system shared\n  return shared\nend\n";

struct Probe {
  std::vector<COMPILERVARIABLE> seen;
  std::vector<std::string> texts;  // of each value seen, made while the handler ran
  WORD group = ql::script::kNoGroup;
  bool setTotal = false, setUnknown = true, setShared = true;
  COMPILERDEBUGINFO where{};
  bool whereOk = false;
};
Probe* g_probe = nullptr;

DWORD probe(ql::script::BuiltinCall& call) {
  Probe& p = *g_probe;
  p.seen = ql::script::runningVariables(call.ctx, kScript);
  p.texts.clear();
  for (const COMPILERVARIABLE& v : p.seen) {
    VALUE t = 0;
    const char* s = nullptr;
    DWORD n = 0;
    bool ok = VALUETOSTRING(call.ctx, &t, v.value) && ql::value::stringView(call.ctx, t, &s, &n);
    p.texts.push_back(ok ? std::string(s, n) : "<no text>");
  }
  VALUE v = 0;
  VALUENEWFROMLONG(call.ctx, &v, 40);
  p.setTotal = ql::script::setRunningVariable(call.ctx, kScript, "TOTAL", v);
  p.setUnknown = ql::script::setRunningVariable(call.ctx, kScript, "nothere", v);
  p.setShared = ql::script::setRunningVariable(call.ctx, kScript, "shared", v);
  ql::script::RunningHandler h;
  if (ql::script::runningHandler(&h)) {
    p.group = h.group;
    // The statement the handler stands at: the probe's own call.
    p.whereOk = COMPILERDEBUG(kScript, h.group, h.pc, &p.where);
  }
  return 0;
}

class Debugger : public Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    before_ = ql::script::setBuiltin(kBeep, probe);
    g_probe = &probe_;
  }
  void TearDown() override {
    ql::script::setBuiltin(kBeep, before_);
    g_probe = nullptr;
    Sends::TearDown();
  }
  std::string valueText(const char* name) {
    for (size_t i = 0; i < probe_.seen.size(); ++i)
      if (std::string(probe_.seen[i].szName) == name) return probe_.texts[i];
    return "<none>";
  }
  ql::script::Builtin before_ = nullptr;
  Probe probe_;
};

TEST_F(Debugger, TheRunningHandlersVariablesAreReadAndSetByName) {
  script(page(), kScript);
  send("run", PLSEND_MESSAGE, {number(2), number(3)}, pageRef_);
  ASSERT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(probe_.group, 1);
  ASSERT_EQ(probe_.seen.size(), 4u);
  // Parameters first, in their order, then the handler's own names.
  EXPECT_STREQ(probe_.seen[0].szName, "a");
  EXPECT_EQ(probe_.seen[0].bWhere, CV_PARAMETER);
  EXPECT_STREQ(probe_.seen[1].szName, "b");
  EXPECT_EQ(valueText("a"), "2");
  EXPECT_EQ(valueText("b"), "3");
  EXPECT_EQ(valueText("total"), "5");
  EXPECT_EQ(valueText("shared"), "g");
  for (const COMPILERVARIABLE& v : probe_.seen) {
    if (std::string(v.szName) == "shared") {
      EXPECT_EQ(v.bWhere, CV_SYSTEM);
    }
  }
  // The set reached the handler: it went on with total 40.
  EXPECT_TRUE(probe_.setTotal);
  EXPECT_FALSE(probe_.setUnknown);
  EXPECT_FALSE(probe_.setShared);  // system variables are not set through the frame
  EXPECT_EQ(text(send("shared", PLSEND_GET, {}, pageRef_)), "40!");
  ASSERT_TRUE(probe_.whereOk);
  EXPECT_STREQ(probe_.where.szHandler, "run");
  EXPECT_EQ(probe_.where.wVariables, 4);
  EXPECT_EQ(probe_.where.wLine, 9);  // beep 1
  EXPECT_EQ(std::string(kScript + probe_.where.wTextPos, probe_.where.wTextLen), "beep 1");
  // Past the handler's end: its last statement.
  COMPILERDEBUGINFO last{};
  ASSERT_TRUE(COMPILERDEBUG(kScript, 1, 0xFFFF, &last));
  EXPECT_EQ(std::string(kScript + last.wTextPos, last.wTextLen), "shared = total & \"!\"");
}

TEST_F(Debugger, AnotherHandlerOrNoneGivesNothing) {
  script(page(), kScript);
  // No handler runs: nothing to read.
  EXPECT_TRUE(ql::script::runningVariables(&ctx, kScript).empty());
  ql::script::RunningHandler h;
  EXPECT_FALSE(ql::script::runningHandler(&h));
  // A group the text does not have, and a text that does not compile.
  std::vector<COMPILERVARIABLE> out(4);
  EXPECT_EQ(COMPILERGETVARIABLES(&ctx, 0, kScript, 9, out.data(), 4), 0);
  EXPECT_EQ(COMPILERGETVARIABLES(&ctx, 0, "to handle x\n  if\nend\n", 0, out.data(), 4), 0);
  EXPECT_FALSE(COMPILERSETVARIABLE(&ctx, 0, kScript, 9, "a", VALUE_EMPTY));
  COMPILERDEBUGINFO where{};
  EXPECT_FALSE(COMPILERDEBUG(kScript, 9, 0, &where));
  // A frame at the stack's very end: its slots lie outside and read 0,
  // and a set there changes nothing.
  std::vector<BYTE> stack(16, 0xAB);
  PLCONTEXT small{};
  small.lpStack = stack.data();
  small.cbStack = static_cast<DWORD>(stack.size());
  ASSERT_EQ(COMPILERGETVARIABLES(&small, 14, kScript, 1, out.data(), 4), 4);
  EXPECT_EQ(out[0].value, 0u);  // parameter a at +12: past the end
  EXPECT_FALSE(COMPILERSETVARIABLE(&small, 14, kScript, 1, "a", VALUE_EMPTY));
  EXPECT_EQ(stack[15], 0xAB);
  // The handler with no variables of its own.
  send("other", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_EQ(probe_.group, 0);
  EXPECT_TRUE(probe_.seen.empty());
  EXPECT_FALSE(probe_.setTotal);
}

}  // namespace

namespace {

// The break hook: where it stopped, and what it does there (a debugger
// that takes the breakpoint away gives the instruction its opcode back).
struct BreakLog {
  std::vector<DWORD> offsets;
  BYTE* restoreAt = nullptr;
  BYTE restoreTo = 0;
};
BreakLog* g_breaks = nullptr;
void logBreak(PLCONTEXT*, const ql::script::ErrorPlace& at) {
  g_breaks->offsets.push_back(at.offset);
  if (g_breaks->restoreAt) *g_breaks->restoreAt = g_breaks->restoreTo;
}

class Breaks : public exectest::ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    g_breaks = &log;
    ql::script::setBreakHook(logBreak);
  }
  void TearDown() override {
    ql::script::setBreakHook(nullptr);
    g_breaks = nullptr;
    ExecTest::TearDown();
  }
  BreakLog log;
};

TEST_F(Breaks, TheHookSeesTheBreakThenTheCoveredInstructionRuns) {
  // A break byte over PUSHID's opcode: the hook runs there, gives the
  // opcode back, and PUSHID runs as if nothing had stopped it.
  load("handler test\nENTER 0\nPUSHID 0x08000005\nRETD\n");
  const DWORD at = codeStart(1);
  const BYTE push = block[at];
  block[at] = CS_BREAK_OPCODE;
  log.restoreAt = &block[at];
  log.restoreTo = push;
  EXPECT_EQ(runHandler(), VALUEFROMINT(5));
  EXPECT_EQ(log.offsets, std::vector<DWORD>{at});
  EXPECT_TRUE(reports.empty());
  // Taken away, it stops nothing more.
  EXPECT_EQ(runHandler(), VALUEFROMINT(5));
  EXPECT_EQ(log.offsets.size(), 1u);

  // A break byte that covers nothing is passed over, the hook told each time.
  log = BreakLog{};
  EXPECT_EQ(runBody("ENTER 0\nBREAK\nPUSHID 0x08000007\nBREAK\nRETD"), VALUEFROMINT(7));
  EXPECT_EQ(log.offsets.size(), 2u);
  EXPECT_TRUE(reports.empty());
  // Without a hook the code runs all the same.
  ql::script::setBreakHook(nullptr);
  EXPECT_EQ(runBody("ENTER 0\nBREAK\nPUSHID 0x08000009\nRETD"), VALUEFROMINT(9));
}

// A breakpoint takes no step of a budget: the covered instruction counts
// once, so a budgeted run stops where it stops without the breakpoint.
TEST_F(Breaks, ABreakpointCountsNoStepOfABudget) {
  load("handler test\nENTER 0\nPUSHID 0x08000005\nRETD\n");
  ASSERT_TRUE(segment);
  const DWORD at = codeStart(1);  // PUSHID
  const BYTE push = block[at];
  for (uint64_t budget = 1; budget < 6; ++budget) {
    std::string seen[2];
    for (bool armed : {false, true}) {
      log = BreakLog{};
      block[at] = armed ? CS_BREAK_OPCODE : push;
      log.restoreAt = &block[at];
      log.restoreTo = push;
      reports.clear();
      ql::script::setStepBudget(budget);
      VALUE v = runHandler();
      ql::script::setStepBudget(0);
      seen[armed] = reports.empty() ? std::to_string(v) : "stopped " + std::to_string(reports[0].wClass);
      if (armed) {
        EXPECT_EQ(log.offsets.size(), 1u) << "budget " << budget;
      }
    }
    EXPECT_EQ(seen[1], seen[0]) << "budget " << budget;
  }
  block[at] = push;
}

}  // namespace
