// The nameless message 225 (the window's own procedure, for the handler a
// pass-on delivery ran), function calls of messages whose default answers
// them, and sends limited to the built-in defaults.
#include "send_fixture.h"
#include "script/shell_hooks.h"
#include "script/assembler.h"
#include "store/members.h"
#include "store/script.h"
#include <cstdio>

namespace {

using sendtest::Sends;

constexpr unsigned kBeep = 19;  // the built-in the scripts below call as their probe
constexpr WORD kAllowDrag = 196, kNext = 85;

struct DefaultRun {
  WORD number;
  std::vector<std::string> args;
};
std::vector<DefaultRun>* g_runs = nullptr;
PLCONTEXT* g_ctx = nullptr;

std::string textOf(PLCONTEXT* ctx, VALUE v) {
  VALUE t = 0;
  const char* p = nullptr;
  DWORD n = 0;
  if (!VALUETOSTRING(ctx, &t, v) || !ql::value::stringView(ctx, t, &p, &n)) return "<no text>";
  return std::string(p, n);
}

// The shell: records each default it runs; 225 and AllowDrag answer 77.
BOOL fakeDefault(PLCONTEXT* ctx, WORD number, const char*, WORD count, const VALUE* args, VALUE) {
  DefaultRun run{number, {}};
  for (WORD i = 0; i < count; ++i) run.args.push_back(textOf(ctx, args[i]));
  g_runs->push_back(run);
  if (number == ql::script::kPassOnMessage || number == kAllowDrag) {
    VALUE v = 0;
    VALUENEWFROMLONG(ctx, &v, 77);
    ql::script::answerDefault(v);
  }
  return TRUE;
}

// The probe: a send of 225 by number from native code while the handler runs.
std::string g_probeAnswer;
DWORD probe(ql::script::BuiltinCall& call) {
  call.pop32();  // beep's count
  PLEXECRECORD rec{};
  VALUE arg = 0;
  VALUENEWFROMLONG(call.ctx, &arg, 3);
  VALUE v = PLSENDMESSAGE(&rec, MAKELONG(PLSEND_FUNCTION, ql::script::kPassOnMessage), 1, &arg, VALUE_EMPTY);
  g_probeAnswer = textOf(call.ctx, v);
  return 0;
}

class PassOn : public Sends {
 protected:
  void SetUp() override {
    Sends::SetUp();
    if (HasFatalFailure()) return;
    g_runs = &runs;
    g_ctx = &ctx;
    ql::script::ShellCommandHooks h;
    h.runDefault = fakeDefault;
    ql::script::setShellCommandHooks(h);
  }
  void TearDown() override {
    ql::script::setShellCommandHooks({});
    PLBUILTINONLY = FALSE;
    g_runs = nullptr;
    Sends::TearDown();
  }
  // Sends `name` as a pass-on delivery does: the mark on around the send.
  void deliver(const char* name, std::vector<VALUE> args = {}) {
    const ql::script::PassOnMark before = ql::script::setPassOnMark(true);
    send(name, PLSEND_MESSAGE, std::move(args), pageRef_);
    ql::script::restorePassOnMark(before);
  }
  std::vector<DefaultRun> runs;
};

TEST_F(PassOn, TheDeliveredHandlersUnansweredMessageGoesToTheWindowOnce) {
  script(page(), "to handle delivered n\n  nobody n, 2\n  nobody n\nend\n");
  deliver("delivered", {number(5)});
  // The first unanswered message ran the window's procedure with its
  // arguments; the second is the ordinary error.
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].number, ql::script::kPassOnMessage);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"5", "2"}));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);
  // Without the mark, the first is already an error.
  runs.clear();
  reports.clear();
  send("delivered", PLSEND_MESSAGE, {number(5)}, pageRef_);
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);
}

TEST_F(PassOn, TheDeliveredHandlerPassesOnWithNoticesAroundIt) {
  // An object on the page is told of the message: the handler then runs
  // inside the forwarding loop, and is still the one the delivery ran.
  BYTE* object = nullptr;
  sendtest::makeGraphic(page(), OBJTYPE_BUTTON, {100, 100, 600, 400}, "b", &object);
  script(object, "notifybefore delivered n\n  beep 1\nend\n");
  script(page(), "to handle delivered n\n  nobody n\n  nobody n\nend\n");
  ql::script::Builtin before = ql::script::setBuiltin(kBeep, [](ql::script::BuiltinCall& c) -> DWORD {
    c.pop32();
    g_runs->push_back({0, {"notice"}});
    return 0;
  });
  deliver("delivered", {number(4)});
  ql::script::setBuiltin(kBeep, before);
  ASSERT_EQ(runs.size(), 2u);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"notice"}));
  EXPECT_EQ(runs[1].number, ql::script::kPassOnMessage);
  EXPECT_EQ(runs[1].args, (std::vector<std::string>{"4"}));
  ASSERT_EQ(reports.size(), 1u);  // the second is the ordinary error: the mark served once
  EXPECT_EQ(reports[0].wCode, 8029);
}

TEST_F(PassOn, ANestedHandlerIsNotTheDeliveredOne) {
  // Only the handler the delivery ran passes on: one it sends to is deeper.
  script(page(), "to handle delivered\n  inner\nend\nto handle inner\n  nobody\nend\n");
  deliver("delivered");
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);
}

TEST_F(PassOn, Message225ByNumberAnswersTheWindowsResult) {
  ql::script::Builtin before = ql::script::setBuiltin(kBeep, probe);
  script(page(), "to handle delivered\n  beep 1\nend\n");
  g_probeAnswer.clear();
  deliver("delivered");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].number, ql::script::kPassOnMessage);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"3"}));
  EXPECT_EQ(g_probeAnswer, "77");  // the function call answers the procedure's result
  ql::script::setBuiltin(kBeep, before);

  // Outside a pass-on, 225 is a number without a name, as message or function.
  runs.clear();
  for (WORD kind : {PLSEND_MESSAGE, PLSEND_FUNCTION}) {
    reports.clear();
    PLEXECRECORD rec{};
    EXPECT_EQ(PLSENDMESSAGE(&rec, MAKELONG(kind, ql::script::kPassOnMessage), 0, nullptr, pageRef_), VALUE_EMPTY);
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_EQ(reports[0].wClass, 2);
    EXPECT_EQ(reports[0].wCode, 8178);
  }
  EXPECT_TRUE(runs.empty());
}

TEST_F(PassOn, Message225FromCodeAndItsStubAnswer) {
  // The delivered handler sends 225 by number (SENDNUM) with one argument,
  // then calls the stub of 225 (SYSMSGVAL) itself and returns what it answers.
  char head[64];
  std::snprintf(head, sizeof head, "handler delivered hash %u\n", ql::script::handlerHash("delivered", 0));
  const std::string code = std::string(head) +
                           "ENTER 0\nNEWFRAME\n"
                           "PUSHID 0x08000009\nPUSHID 0\nPUSHIW 0\nPUSHIW 4\nSENDNUM 0 225\nPUSHIW 4\nCALL\n"
                           "LEAVE\n";
  ql::script::AssembledBlock b = ql::script::assemble(code);
  ASSERT_TRUE(b.ok()) << b.error;
  CDBSCRIPTCOPY c = scripttest::copyOf(b.bytes, "to handle delivered\nend\n");
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::setObjectScript(&st, page(), &c));
  ql::store::freeScriptCopy(&c);
  deliver("delivered");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode;
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].number, ql::script::kPassOnMessage);
  EXPECT_EQ(runs[0].args, (std::vector<std::string>{"9"}));
  // Not delivered: the number has no name.
  runs.clear();
  send("delivered", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_TRUE(runs.empty());
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8178);

  // The stub of 225 answers what the default gave.
  runs.clear();
  reports.clear();
  PLEXECRECORD rec{};
  CDBRESETPLERR(&ctx);  // the failed send's mark
  VALUE v = PLEXECUTEARGS(&rec, PLSYSMSGSTUB(ql::script::kPassOnMessage), 0, nullptr, TRUE);
  EXPECT_EQ(text(v), "77");
  ASSERT_EQ(runs.size(), 1u);
}

TEST_F(PassOn, AFunctionCallOfAllowDragNobodyAnswersRunsItsDefault) {
  PLEXECRECORD rec{};
  EXPECT_EQ(text(PLSENDMESSAGE(&rec, MAKELONG(PLSEND_FUNCTION, kAllowDrag), 0, nullptr, pageRef_)), "77");
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].number, kAllowDrag);
  // A script's answer comes first; another function nobody answers is
  // nothing, without an error.
  runs.clear();
  script(page(), "to get allowdrag\n  return 0\nend\n");
  EXPECT_EQ(text(PLSENDMESSAGE(&rec, MAKELONG(PLSEND_FUNCTION, kAllowDrag), 0, nullptr, pageRef_)), "0");
  EXPECT_EQ(VALUE_EMPTY, PLSENDMESSAGE(&rec, MAKELONG(PLSEND_FUNCTION, kNext), 0, nullptr, pageRef_));
  EXPECT_TRUE(runs.empty());
  EXPECT_TRUE(reports.empty());
}

TEST_F(PassOn, BuiltInOnlySendsByNumberToTheDefaults) {
  script(page(), "to handle next\n  system seen\n  seen = \"script\"\nend\n"
                 "to get seen\n  system seen\n  return seen\nend\n");
  PLEXECRECORD rec{};
  PLBUILTINONLY = TRUE;
  PLSENDMESSAGE(&rec, MAKELONG(PLSEND_MESSAGE, kNext), 0, nullptr, pageRef_);
  ASSERT_EQ(runs.size(), 1u);
  EXPECT_EQ(runs[0].number, kNext);
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "");
  PLBUILTINONLY = FALSE;
  PLSENDMESSAGE(&rec, MAKELONG(PLSEND_MESSAGE, kNext), 0, nullptr, pageRef_);
  EXPECT_EQ(runs.size(), 1u);
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "script");
  EXPECT_TRUE(reports.empty());
}

}  // namespace
