// Messages sent to the objects of a book: the handler is found in the
// object's script or above it, runs with its arguments and answers its
// result; what no script handles falls to the system defaults.
#include "send_fixture.h"
#include "script/shell_hooks.h"
#include "script/sysbooks.h"
#include <cstdio>
#include "script/assembler.h"
#include "store/hcache.h"

namespace {

using sendtest::Sends;

TEST_F(Sends, PageHandlesItsOwnAndPassesTheRestToTheBook) {
  script(page(), "to get twice x\n  return x * 2\nend\nto get where\n  return \"page\"\nend\n");
  script(book(), "to get where\n  return \"book\"\nend\nto get onlybook a, b\n  return a & \"-\" & b\nend\n");

  EXPECT_EQ(text(send("twice", PLSEND_GET, {number(21)}, pageRef_)), "42");
  EXPECT_EQ(text(send("WHERE", PLSEND_GET, {}, pageRef_)), "page");  // names match without case
  EXPECT_EQ(text(send("where", PLSEND_GET, {}, bookRef_)), "book");
  // Not in the page's script: the book's handler answers, with both arguments.
  EXPECT_EQ(text(send("onlybook", PLSEND_GET, {number(1), number(2)}, pageRef_)), "1-2");
  // Missing arguments are the empty value.
  EXPECT_EQ(text(send("onlybook", PLSEND_GET, {number(7)}, pageRef_)), "7-");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST_F(Sends, AHandlerSendsOnThroughTheSendInstruction) {
  // The page's message handler sends a second message to itself; only the
  // book handles that one. Both leave what they saw in globals.
  script(page(), "to handle ping n\n  system seen\n  seen = n\n  pong n + 1\nend\n");
  script(book(),
         "to handle pong m\n  system seen\n  seen = seen & \",\" & m\nend\n"
         "to get seen\n  system seen\n  return seen\nend\n");
  send("ping", PLSEND_MESSAGE, {number(5)}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "5,6");
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST_F(Sends, ASendToAnotherObjectMakesItSelfUntilItsHandlerReturns) {
  // "to book" names runtime variable 5, which the shell keeps at the current book.
  ql::script::setRuntimeVariable(5, bookRef_);
  script(page(),
         "to handle ping\n  send probe to book\n  after\nend\n"
         "to handle echo\n  system seen\n  seen = \"page\"\nend\n"
         "to handle after\n  system seen\n  seen = seen & \"+page\"\nend\n");
  script(book(),
         "to handle probe\n  echo\nend\n"
         "to handle echo\n  system seen\n  seen = \"book\"\nend\n"
         "to handle after\n  system seen\n  seen = seen & \"+book\"\nend\n"
         "to get seen\n  system seen\n  return seen\nend\n");
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  // The book's probe sent echo to itself; back in the page's ping, self is the page again.
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "book+page");
  EXPECT_EQ(ql::script::runtimeVariable(4), VALUE_EMPTY);
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
}

TEST_F(Sends, SelfComesBackWhenTheCalledHandlerFails) {
  ql::script::setRuntimeVariable(5, bookRef_);
  script(page(), "to handle ping\n  send boom to book\nend\n");
  script(book(), "to handle boom\n  x = 0\n  x = 1 / x\nend\n");
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8110);
  EXPECT_EQ(ql::script::runtimeVariable(4), VALUE_EMPTY);
  EXPECT_EQ(ql::script::executorLevel(), 0);
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
}

TEST_F(Sends, ANamedForwardGoesOnAboveTheHandlersObject) {
  script(page(), "to handle hello n\n  system seen\n  seen = \"page\" & n\n  forward hello n + 1\nend\n");
  script(book(),
         "to handle hello n\n  system seen\n  seen = seen & \"+book\" & n\nend\n"
         "to handle zorkle\n  forward zorkle\nend\n"
         "to get seen\n  system seen\n  return seen\nend\n");
  send("hello", PLSEND_MESSAGE, {number(1)}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "page1+book2");
  // A plain forward passes the running message on with the handler's own arguments.
  script(page(), "to handle hello n\n  system seen\n  seen = \"plain\" & n\n  forward\nend\n");
  send("hello", PLSEND_MESSAGE, {number(7)}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "plain7+book7");
  // Above the book nothing handles it, and it is no system message.
  reports.clear();
  send("zorkle", PLSEND_MESSAGE, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 4);
  EXPECT_EQ(reports[0].wCode, 8029);
  EXPECT_EQ(ql::script::runtimeVariable(3), VALUE_EMPTY);
  EXPECT_EQ(ql::script::runtimeVariable(4), VALUE_EMPTY);
}

TEST_F(Sends, MessagesNothingHandlesFallToTheSystem) {
  script(book(), "to handle known\nend\n");
  struct Case {
    const char* name;
    WORD kind;
    WORD wClass, wCode;  // 0: no error
  } const cases[] = {
      {"known", PLSEND_MESSAGE, 0, 0},
      {"idle", PLSEND_MESSAGE, 0, 0},             // a system message with nothing to do by default
      {"nosuchmessage", PLSEND_MESSAGE, 4, 8029},  // no handler, no default
      {"next", PLSEND_MESSAGE, 4, 8017},           // its default belongs to the shell, not built here
      {"nosuchfunction", PLSEND_FUNCTION, 0, 0},   // a function nothing handles: null, no error
      {"nosuchproperty", PLSEND_GET, 4, 8029},
      {"nosuchproperty", PLSEND_SET, 4, 8029},
  };
  for (const Case& c : cases) {
    reports.clear();
    VALUE v = send(c.name, c.kind, {}, pageRef_);
    EXPECT_EQ(v, VALUE_EMPTY) << c.name;
    if (!c.wClass) {
      EXPECT_TRUE(reports.empty()) << c.name << ": " << reports[0].wClass << "/" << reports[0].wCode;
    } else {
      ASSERT_EQ(reports.size(), 1u) << c.name;
      EXPECT_EQ(reports[0].wClass, c.wClass) << c.name;
      EXPECT_EQ(reports[0].wCode, c.wCode) << c.name;
    }
  }
  // By number: 1 is Idle, which has nothing to do; 124 has no name in the message table.
  reports.clear();
  PLEXECRECORD rec{};
  EXPECT_EQ(PLSENDMESSAGE(&rec, MAKELONG(PLSEND_MESSAGE, 1), 0, nullptr, pageRef_), VALUE_EMPTY);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  PLSENDMESSAGE(&rec, MAKELONG(PLSEND_MESSAGE, 124), 0, nullptr, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 2);
  EXPECT_EQ(reports[0].wCode, 8178);
  // A target that is no object.
  reports.clear();
  send("known", PLSEND_MESSAGE, {}, number(3));
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 3);
  EXPECT_EQ(reports[0].wCode, 8151);
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST_F(Sends, SendsGiveBackEveryUseOfTheObjectsTheyReach) {
  ql::script::setRuntimeVariable(5, bookRef_);
  script(page(), "to handle ping\n  send probe to book\n  forward\nend\nto handle bad\n  send boom to book\nend\n");
  script(book(), "to handle probe\n  echo\nend\nto handle echo\nend\nto handle ping\nend\n"
                 "to handle boom\n  x = 0\n  x = 1 / x\nend\n");
  const CDBLAYER* l = ql::store::layerOf(LOWORD(pageRef_));
  ASSERT_NE(l, nullptr);
  WORD pageUses = l->nUses;
  WORD bookUses = ql::store::bookEntryOf(LOWORD(bookRef_))->nRefs;
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  send("bad", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_EQ(reports.size(), 1u);  // the division
  // The caches of found handlers keep one use of what they hold until the
  // store purges them.
  HCACHEPURGE();
  EXPECT_EQ(l->nUses, pageUses);
  EXPECT_EQ(ql::store::bookEntryOf(LOWORD(bookRef_))->nRefs, bookUses);
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
}

TEST_F(Sends, SelfChangedInsideARecursiveCallComesBackAndEveryUseIsGivenBack) {
  // f calls itself on self; the innermost call makes the book self and
  // returns from inside the block, so only the closing of its frame brings
  // the caller's self back. Repeated calls of one site reach the handler
  // through the site's cached answer, fused and plain alike.
  ql::script::setRuntimeVariable(5, bookRef_);
  script(page(), "to get tag\n  return \"page\"\nend\n");
  script(book(),
         "to get tag\n  return \"book\"\nend\n"
         "to get f n\n  if n < 1 then\n    in book\n      return tag of self\n    end\n  end\n"
         "  return f(n - 1) & tag of self\nend\n");
  const CDBLAYER* l = ql::store::layerOf(LOWORD(pageRef_));
  ASSERT_NE(l, nullptr);
  const WORD pageUses = l->nUses;
  const WORD bookUses = ql::store::bookEntryOf(LOWORD(bookRef_))->nRefs;
  for (int fused = 0; fused < 2; ++fused) {
    ql::script::setFusedSteps(fused != 0);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(text(send("f", PLSEND_GET, {number(4)}, pageRef_)), "bookpagepagepagepage");
    EXPECT_EQ(ql::script::runtimeVariable(4), VALUE_EMPTY);
  }
  ql::script::setFusedSteps(true);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  HCACHEPURGE();
  EXPECT_EQ(l->nUses, pageUses);
  EXPECT_EQ(ql::store::bookEntryOf(LOWORD(bookRef_))->nRefs, bookUses);
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
}

TEST_F(Sends, RepeatedSendsFollowTheScriptsAsTheyChange) {
  script(page(), "to get f x\n  return x + 1\nend\n");
  script(book(), "to get f x\n  return x + 100\nend\nto get g\n  return f(1) & f(2)\nend\n");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(text(send("f", PLSEND_GET, {number(1)}, pageRef_)), "2");
  EXPECT_EQ(text(send("g", PLSEND_GET, {}, pageRef_)), "23");
  // A new page script: the next send runs the new handler.
  script(page(), "to get f x\n  return x * 10\nend\n");
  EXPECT_EQ(text(send("f", PLSEND_GET, {number(1)}, pageRef_)), "10");
  EXPECT_EQ(text(send("g", PLSEND_GET, {}, pageRef_)), "1020");
  // The page's handler gone: the book's answers.
  script(page(), "to get other\n  return 0\nend\n");
  EXPECT_EQ(text(send("f", PLSEND_GET, {number(1)}, pageRef_)), "101");
  // Names match without case through the cache too.
  EXPECT_EQ(text(send("F", PLSEND_GET, {number(2)}, pageRef_)), "102");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
}

TEST_F(Sends, ACallInALoopFollowsAHandlerThatAppearsOnTheWay) {
  // g calls f of self on every turn; the page (self) has no f at first, so
  // the book's answers. Once the page has one, the same call must reach it
  // although no block of the page has been loaded yet.
  script(page(), "to get other\n  return 0\nend\n");
  script(book(), "to get f x\n  return x + 100\nend\nto get g n\n  s = \"\"\n  step i from 1 to n\n"
                 "    s = s & f(i) & \",\"\n  end\n  return s\nend\n");
  EXPECT_EQ(text(send("g", PLSEND_GET, {number(3)}, pageRef_)), "101,102,103,");
  script(page(), "to get f x\n  return x * 10\nend\n");
  EXPECT_EQ(text(send("g", PLSEND_GET, {number(3)}, pageRef_)), "10,20,30,");
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
}

TEST_F(Sends, RecursiveCallsStopAtTheSameInstructionUnderAStepBudget) {
  // fib through sends, with fusing on and off, stopped by budgets that end
  // inside the sends, the calls and the handlers' first instructions.
  script(book(), "to get fib n\n  if n < 2 then\n    return n\n  end\n  return fib(n - 1) + fib(n - 2)\nend\n");
  EXPECT_EQ(text(send("fib", PLSEND_GET, {number(10)}, pageRef_)), "55");
  for (uint64_t budget = 1; budget < 160; ++budget) {
    std::string seen[2];
    for (int fused = 0; fused < 2; ++fused) {
      reports.clear();
      ql::script::setFusedSteps(fused != 0);
      ql::script::setStepBudget(budget);
      seen[fused] = text(send("fib", PLSEND_GET, {number(6)}, pageRef_));
      ql::script::setStepBudget(0);
      ql::script::setFusedSteps(true);
      for (const auto& r : reports)
        seen[fused] += " | " + std::to_string(r.wClass) + "/" + std::to_string(r.wCode) + " at " +
                       std::to_string(r.place.offset) + " op " + std::to_string(r.place.opcode);
    }
    EXPECT_EQ(seen[1], seen[0]) << "budget " << budget;
    EXPECT_NE(seen[0].find(" | 1/0 at "), std::string::npos) << seen[0];  // fib(6) takes more
  }
  EXPECT_EQ(text(send("fib", PLSEND_GET, {number(6)}, pageRef_)), "8");
}

TEST_F(Sends, SendsByNumberToTheSystemAndToTheViewersTarget) {
  script(book(),
         "to handle idle n\n  system seen\n  seen = seen & \"idle\" & n\nend\n"
         "to handle probe\n  system seen\n  seen = seen & \"probe\"\nend\n"
         "to get seen\n  system seen\n  return seen\nend\n");
  // Message 1 is Idle: SENDNUM takes the argument bytes and target from the
  // stack, SEND6D its argument bytes from the code; SEND76 sends to the
  // viewer's target (runtime variable 2).
  char head[64];
  std::snprintf(head, sizeof head, "handler ping hash %u\n", ql::script::handlerHash("ping", 0));
  std::string code = std::string(head) +
                     "ENTER 0\nNEWFRAME\n"
                     "PUSHID 0x08000001\nPUSHID 0\nPUSHIW 0\nPUSHIW 4\nSENDNUM 0 1\nPUSHIW 4\nCALL\n"
                     "PUSHID 0x08000002\nPUSHID 0\nSEND6D 0 1 4\nPUSHIW 4\nCALL\n"
                     "PUSHCODEF name\nPUSHIW 0\nSEND76 0 " + std::to_string(ql::script::handlerHash("probe", 0)) +
                     "\nPUSHIW 0\nCALL\nLEAVE\nname:\n.string \"probe\"\n";
  ql::script::AssembledBlock b = ql::script::assemble(code);
  ASSERT_TRUE(b.ok()) << b.error;
  CDBSCRIPTCOPY c = scripttest::copyOf(b.bytes, "to handle ping\nend\n");
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::setObjectScript(&st, page(), &c));
  ql::store::freeScriptCopy(&c);
  ql::script::setRuntimeVariable(2, bookRef_);
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "idle1idle2probe");
  ql::script::setRuntimeVariable(2, VALUE_EMPTY);

  // `send probe to system` passes over every object's script: nothing in
  // the system answers probe.
  script(page(), "to handle probe\n  system seen\n  seen = \"page\"\nend\nto handle ping\n  send probe to system\nend\n");
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 4);
  EXPECT_EQ(reports[0].wCode, 8029);
  EXPECT_EQ(reports[0].place.opcode, 0x70);  // SEND70
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "idle1idle2probe");
}

TEST_F(Sends, SystemBooksAnswerAfterTheHierarchyAndForwardOnInTheirOrder) {
  // Two more books, each with a client of its own, serve as system books.
  CDBHANDLE c1 = bookClient(1), c2 = bookClient(1);
  CDBSTATUS st = 0;
  DWORD sys1 = CDBCREATEBOOKREF(&st, c1, nullptr), sys2 = CDBCREATEBOOKREF(&st, c2, nullptr);
  ASSERT_EQ(CDBREFKIND(sys1), VK_BOOKREF);
  script(book_(c1), "to handle probe\n  system seen\n  seen = seen & \"sys1\"\n  forward\nend\n"
                    "to get where\n  return \"sys1\"\nend\n");
  script(book_(c2), "to handle probe\n  system seen\n  seen = seen & \"+sys2\"\nend\n"
                    "to get where\n  return \"sys2\"\nend\nto get only2\n  return 2\nend\n");
  script(book(), "to get seen\n  system seen\n  return seen\nend\nto get where\n  return \"book\"\nend\n"
                 "to handle ping\n  send probe to system\nend\n");
  ASSERT_TRUE(ql::script::setSystemBooks({sys1, sys2}));
  // The target's own hierarchy comes first; then the books in order.
  EXPECT_EQ(text(send("where", PLSEND_GET, {}, pageRef_)), "book");
  EXPECT_EQ(text(send("only2", PLSEND_GET, {}, pageRef_)), "2");
  // A forward from system book 1 goes on with book 2 (and one from book 2
  // would go to the system's defaults).
  send("probe", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "sys1+sys2");
  // A send to the system, or to no object, passes over the hierarchy.
  send("ping", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_EQ(text(send("where", PLSEND_GET, {}, VALUE_EMPTY)), "sys1");
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "sys1+sys2sys1+sys2");
  // A forward to the system from a system book's handler goes on after that
  // book too (it would find itself again).
  script(book_(c1), "to handle again\n  system seen\n  seen = \"1\"\n  forward to system\nend\n");
  script(book_(c2), "to handle again\n  system seen\n  seen = seen & \"2\"\nend\n"
                    "to get where\n  return \"sys2\"\nend\nto get only2\n  return 2\nend\n");
  send("again", PLSEND_MESSAGE, {}, pageRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(text(send("seen", PLSEND_GET, {}, pageRef_)), "12");
  // Resuming after the last book leaves nothing to search.
  ql::script::setResumeAfterBook(sys2);
  EXPECT_EQ(send("where", PLSEND_GET, {}, VALUE_EMPTY), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8029);
  // Without system books the send falls to the defaults again.
  reports.clear();
  ASSERT_TRUE(ql::script::setSystemBooks({}));
  EXPECT_EQ(send("only2", PLSEND_GET, {}, pageRef_), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  // Only books can be system books.
  EXPECT_FALSE(ql::script::setSystemBooks({pageRef_}));
  CDBDEREFVALUE(sys1);
  CDBDEREFVALUE(sys2);
}

TEST_F(Sends, ScriptsSetAndReadTheSystemBooksByTheirPaths) {
  std::string path = makeBook("sysbook.qln");
  auto str = [&](const std::string& t) {
    VALUE v = VALUE_EMPTY;
    EXPECT_TRUE(VALUENEWSTRING(&ctx, &v, t.data(), static_cast<DWORD>(t.size())));
    return v;
  };
  script(book(), "to handle setup p\n  set sysbooks to p\nend\nto get books\n  return sysbooks\nend\n");
  send("setup", PLSEND_MESSAGE, {str(path)}, bookRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  ASSERT_EQ(ql::script::systemBooks().size(), 1u);
  const CDBBOOKENTRY* e = ql::store::bookEntryOf(LOWORD(ql::script::systemBooks()[0]));
  ASSERT_NE(e, nullptr);
  EXPECT_EQ(text(send("books", PLSEND_GET, {}, bookRef_)), std::string(e->szPath.data()));
  // A book that does not open is the store's error; the list stays.
  send("setup", PLSEND_MESSAGE, {str(path + "," + path + ".missing")}, bookRef_);
  EXPECT_EQ(reports.size(), 1u);
  EXPECT_EQ(ql::script::systemBooks().size(), 1u);
  // The empty text lets them all go.
  reports.clear();
  send("setup", PLSEND_MESSAGE, {VALUE_EMPTY}, bookRef_);
  EXPECT_TRUE(reports.empty());
  EXPECT_TRUE(ql::script::systemBooks().empty());
}

TEST_F(Sends, AnErrorInTheHandlerIsReportedAndTheSendAnswersNull) {
  script(page(), "to get broken\n  x = 0\n  return 1 / x\nend\n");
  EXPECT_EQ(send("broken", PLSEND_GET, {}, pageRef_), VALUE_EMPTY);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8110);
  EXPECT_EQ(ql::script::executorLevel(), 0);
}

TEST(SendTables, SystemMessagesWithANativeDefault) {
  unsigned count = 0;
  for (unsigned n = 0; n <= 262; ++n) count += ql::script::hasNativeDefault(n) ? 1 : 0;
  EXPECT_EQ(count, 174u);
  EXPECT_FALSE(ql::script::hasNativeDefault(1));
  EXPECT_TRUE(ql::script::hasNativeDefault(85));
}

}  // namespace

namespace {

TEST_F(Sends, ViewerTargetsAndForwardsByNameReachTheirObjects) {
  script(page(), "to get tag\n  return \"page\"\nend\nto handle ring\n  system rung\n  rung = \"page\"\nend\n");
  script(book(),
         "to get tag\n  return \"book\"\nend\n"
         "to get whoAsked\n  return tag of self\nend\n"
         "to get rung\n  system rung\n  return rung\nend\n");
  // Runtime variable 2 is the viewer's target, 1 its second target.
  ql::script::setRuntimeVariable(2, pageRef_);
  ql::script::setRuntimeVariable(1, bookRef_);
  PLEXECRECORD rec{};
  EXPECT_EQ(text(PLSENDBYNAME(&rec, "tag", PLSEND_GET, 0, nullptr)), "page");
  PLSENDTOVIEWERTARGET(&rec, MAKELONG(PLSEND_MESSAGE, 0), 0, nullptr);  // a number with no name
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8178);
  reports.clear();
  // The book's handler, forwarded to from the page, runs with the page as self.
  EXPECT_EQ(text(PLFORWARDBYNAME(&rec, "whoAsked", PLSEND_GET, 0, nullptr, pageRef_, bookRef_)), "page");
  EXPECT_EQ(text(PLSENDBYNAMEARGS(&rec, "whoAsked", PLSEND_GET, 0, nullptr, bookRef_)), "book");
  EXPECT_TRUE(reports.empty()) << reports[0].message;
  ql::script::setRuntimeVariable(2, VALUE_EMPTY);
  ql::script::setRuntimeVariable(1, VALUE_EMPTY);
}

}  // namespace

namespace {

// A script stored as the compiler stores it, with its block's format word
// turned back to an older one.
void storeOldFormat(void* object, const char* text, const char* storedText = nullptr) {
  COMPILERESULT r{};
  ASSERT_TRUE(COMPILERCOMPILETEXT(&r, text, CF_CODE));
  if (storedText) {  // the text kept with the block is another one
    GlobalFree(r.hText);
    std::vector<BYTE> packed = ql::cmp::packText(storedText);
    r.hText = scripttest::toGlobal(packed.data(), packed.size());
    r.cbText = static_cast<WORD>(packed.size());
  }
  BYTE* b = static_cast<BYTE*>(GlobalLock(r.hCode));
  ql::store16(b, 0x0220);
  GlobalUnlock(r.hCode);
  CDBSCRIPTCOPY c;
  c.hBlock = r.hCode;
  c.cbBlock = r.cbCode;
  c.hText = r.hText;
  c.cbText = r.cbText;
  CDBSTATUS st = 0;
  ASSERT_TRUE(ql::store::setObjectScript(&st, object, &c)) << int(st);
  ql::store::freeScriptCopy(&c);
}

TEST_F(Sends, ABlockOfAnOlderFormatIsCompiledAgainFromItsText) {
  storeOldFormat(page(), "to get answer\n  return 6 * 7\nend\n");
  EXPECT_EQ(text(send("answer", PLSEND_GET, {}, pageRef_)), "42");
  EXPECT_TRUE(reports.empty()) << reports[0].wCode;
  // The new block was stored: the next search finds it as it is.
  ql::store::setScriptRecompiler(nullptr);
  EXPECT_EQ(text(send("answer", PLSEND_GET, {}, pageRef_)), "42");
  EXPECT_TRUE(reports.empty()) << reports[0].wCode;
  // Without anyone to compile it again, an old block is status 121.
  storeOldFormat(page(), "to get answer\n  return 1\nend\n");
  send("answer", PLSEND_GET, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 2);
  EXPECT_EQ(reports[0].wCode, 121);
  ql::script::installSends();
  // A stored text that does not compile keeps the old block: status 121.
  reports.clear();
  storeOldFormat(page(), "to get answer\n  return 1\nend\n", "to get answer\n  return (\nend\n");
  send("answer", PLSEND_GET, {}, pageRef_);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 121);
}

}  // namespace

namespace {

TEST(SendStubs, EmptyDefaultsHaveTheReturnStub) {
  EXPECT_EQ(PLSYSMSGSTUB(1), ql::script::kStubRetStub);  // Idle: nothing to do
  EXPECT_EQ(PLSYSMSGSTUB(263), 0u);
  // Next and message 225 have stubs of their own, running their defaults.
  EXPECT_NE(PLSYSMSGSTUB(85), 0u);
  EXPECT_NE(PLSYSMSGSTUB(85), ql::script::kStubRetStub);
  EXPECT_NE(PLSYSMSGSTUB(225), PLSYSMSGSTUB(85));
}

std::vector<std::string> g_defaultsRun;
BOOL recordDefault(PLCONTEXT*, WORD number, const char* name, WORD count, const VALUE*, VALUE) {
  g_defaultsRun.push_back(std::to_string(number) + " " + name + " " + std::to_string(count));
  return TRUE;
}

TEST_F(Sends, TheStubOfANativeDefaultRunsItWhenCalled) {
  ql::script::ShellCommandHooks hooks;
  hooks.runDefault = recordDefault;
  ql::script::setShellCommandHooks(hooks);
  g_defaultsRun.clear();
  PLEXECRECORD rec{};
  VALUE arg = number(4);
  PLEXECUTEARGS(&rec, PLSYSMSGSTUB(85), 1, &arg, FALSE);
  PLEXECUTEARGS(&rec, PLSYSMSGSTUB(1), 0, nullptr, FALSE);  // the empty stub: nothing
  EXPECT_EQ(PLEXECUTEARGS(&rec, PLSYSMSGSTUB(225), 0, nullptr, TRUE), VALUE_EMPTY);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(g_defaultsRun, (std::vector<std::string>{"85 Next 1", "225  0"}));
  EXPECT_EQ(ql::script::executorLevel(), 0);
  ql::script::setShellCommandHooks({});
}

}  // namespace

namespace {

// The sort statement's calls, as fakes of the sort routines see them.
std::vector<std::string> g_sortCalls;
DWORD fakeBegin(ql::script::BuiltinCall& c) {
  WORD keys = c.pop16(), first = c.pop16(), range = c.pop16();
  g_sortCalls.push_back("begin " + std::to_string(range) + " " + std::to_string(first) + " " + std::to_string(keys));
  return 77;
}
DWORD fakeAdd(ql::script::BuiltinCall& c) {
  WORD flags = c.pop16();
  VALUE key = c.pop32();
  DWORD rec = c.pop32();
  c.pop16();
  WORD page = c.pop16();
  VALUE t = 0;
  std::string text;
  const char* p = nullptr;
  DWORD n = 0;
  if (VALUETOSTRING(c.ctx, &t, key) && ql::value::stringView(c.ctx, t, &p, &n)) text.assign(p, n);
  g_sortCalls.push_back("key " + std::to_string(page) + " " + text + " " + std::to_string(flags) + " " +
                        std::to_string(rec));
  return 0;
}
DWORD fakeSort(ql::script::BuiltinCall& c) {
  DWORD rec = c.pop32();
  WORD keys = c.pop16();
  g_sortCalls.push_back("sort " + std::to_string(keys) + " " + std::to_string(rec));
  return rec;
}
DWORD fakeApply(ql::script::BuiltinCall& c) {
  DWORD rec = c.pop32();
  g_sortCalls.push_back("apply " + std::to_string(rec));
  return rec;
}
DWORD fakeEnd(ql::script::BuiltinCall& c) {
  g_sortCalls.push_back("end " + std::to_string(c.pop32()));
  return 0;
}

TEST_F(Sends, TheSortStatementAddsEachPagesKeysWithThatPageShown) {
  ql::script::installPageCommands();  // page N of this book
  ql::script::setBuiltin(221, fakeBegin);
  ql::script::setBuiltin(225, fakeAdd);
  ql::script::setBuiltin(58, fakeSort);
  ql::script::setBuiltin(223, fakeApply);
  ql::script::setBuiltin(224, fakeEnd);
  ql::script::setRuntimeVariable(5, bookRef_);
  ql::script::setRuntimeVariable(7, pageRef_);
  // Each page answers its own key (a user property of the page).
  for (WORD i = 1; i <= 3; ++i) {
    CDBSTATUS st = 0;
    DWORD ref = CDBCREATEPAGEREF(&st, bookRef_, FINDPAGE_POSITION, i - 1);  // positions count from 0
    ASSERT_NE(ref, CDBREF_NULL);
    script(ql::store::layerOf(LOWORD(ref))->lpObject, "to get key\n  return " + std::to_string(i) + "\nend\n");
    CDBDEREFVALUE(ref);
  }
  script(book(), "to handle sortThem\n  sort pages 2 to 3 by descending number key of this page, \"k\" & key of this page\nend\n"
                 "to handle sortAll\n  sort by key of this page\nend\n");
  g_sortCalls.clear();
  send("sortThem", PLSEND_MESSAGE, {}, bookRef_);
  EXPECT_TRUE(reports.empty()) << reports[0].wClass << "/" << reports[0].wCode << " " << reports[0].message;
  EXPECT_EQ(g_sortCalls, (std::vector<std::string>{"begin 1 2 2", "key 2 2 3 77", "key 2 k2 0 77", "key 3 3 3 77",
                                                   "key 3 k3 0 77", "sort 2 77", "apply 77", "end 77"}));
  // All pages of the book without a range; this page is the shown one again after.
  g_sortCalls.clear();
  send("sortAll", PLSEND_MESSAGE, {}, bookRef_);
  EXPECT_EQ(g_sortCalls, (std::vector<std::string>{"begin 0 1 1", "key 1 1 0 77", "key 2 2 0 77", "key 3 3 0 77",
                                                   "sort 1 77", "apply 77", "end 77"}));
  EXPECT_EQ(LOWORD(ql::script::runtimeVariable(7)), LOWORD(pageRef_));
  for (unsigned n : {221u, 225u, 58u, 223u, 224u}) ql::script::setBuiltin(n, nullptr);
  ql::script::setRuntimeVariable(7, VALUE_EMPTY);
  ql::script::setRuntimeVariable(5, VALUE_EMPTY);
}

}  // namespace
