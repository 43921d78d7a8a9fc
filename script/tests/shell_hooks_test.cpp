// Page changes and shell defaults seen from scripts: `go` moves through the
// pages of a book through the shell's routine (here a test one that views
// the page in the store), raises a clear error when no shell is there, and
// a system message nothing handles runs the shell's default.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "ql30cmp/compile.h"
#include "script/builtin_families.h"
#include "script/executor.h"
#include "script/operators.h"
#include "script/send.h"
#include "script/shell_hooks.h"
#include "script/sysprops.h"
#include "store/layer.h"
#include "store/tests/script_fixture.h"
#include "values/heap.h"
#include "script/tests/object_script_fixture.h"
#include "script/tests/runtime_fixture.h"

namespace {

struct Reported {
  WORD wClass, wCode;
  std::string message;
};
std::vector<Reported>* g_reports = nullptr;

// What the test shell saw.
struct ShellLog {
  CDBHANDLE client = 0;
  std::vector<int> shown;  // page positions shown, 1 = the first
  std::vector<std::string> defaults;  // "NUMBER NAME ARGCOUNT"
  int defaultTargetKind = 0;
  bool knowsDefaults = true;
};
ShellLog* g_shell = nullptr;

int positionOf(DWORD pageRef) {
  const CDBLAYER* l = ql::store::layerOf(LOWORD(pageRef));
  return l ? l->iPage + 1 : 0;
}

BOOL testGoTo(PLCONTEXT*, DWORD ref) {
  CDBSTATUS st = 0;
  if (HIWORD(ref) != CDBPAGEREF_TAG || !CDBVIEWPAGEVALUE(&st, g_shell->client, ref, 1)) return FALSE;
  g_shell->shown.push_back(positionOf(ref));
  DWORD book = CDBBOOKOFVALUE(&st, ref);
  DWORD bkgnd = CDBCREATEBKGNDREF(&st, ref);
  ql::script::setShownLayer(book, bkgnd, ref);
  CDBDEREFVALUE(book);
  CDBDEREFVALUE(bkgnd);
  return TRUE;
}

BOOL testDefault(PLCONTEXT*, WORD number, const char* name, WORD count, const VALUE*, VALUE target) {
  if (!g_shell->knowsDefaults) return FALSE;
  g_shell->defaults.push_back(std::to_string(number) + " " + name + " " + std::to_string(count));
  g_shell->defaultTargetKind = VALUEKIND(target);
  return TRUE;
}

class PageCommands : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (HasFatalFailure()) return;
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    ql::script::installOperators();
    ql::script::installSends();
    ql::script::installPageCommands();
    g_reports = &reports;
    shell.client = client_;
    g_shell = &shell;
    ql::script::ShellHooks hooks;
    hooks.reportError = [](PLCONTEXT* c, const ql::script::ErrorPlace&) {
      std::string text;
      const char* p = nullptr;
      DWORD n = 0;
      if (c->err.vMessage != VALUE_EMPTY && ql::value::stringView(c, c->err.vMessage, &p, &n))
        text = ql::platform::cp1252::toUtf8(std::string(p, n));
      if (g_reports) g_reports->push_back(Reported{c->err.wClass, c->err.wCode, text});
    };
    ql::script::setShellHooks(hooks);
    withShell();
    // The book shows its first page.
    CDBSTATUS st = 0;
    first_ = CDBCREATEPAGEREF(&st, bookRef_, CDBNAV_FIRST, 0);
    ASSERT_TRUE(testGoTo(&ctx, first_));
    shell.shown.clear();
  }
  void TearDown() override {
    if (heap) {
      ql::script::setShownLayer(0, 0, 0);
      if (first_) CDBDEREFVALUE(first_);
      ql::script::setShellCommandHooks({});
      scripttest::stopRuntime(heap, ctx);
    }
    g_reports = nullptr;
    g_shell = nullptr;
    ScriptTest::TearDown();
  }
  static void withShell() {
    ql::script::ShellCommandHooks h;
    h.goTo = testGoTo;
    h.runDefault = testDefault;
    ql::script::setShellCommandHooks(h);
  }
  void script(void* object, const std::string& text) { scripttest::storeCompiledScript(object, text); }
  // Runs one statement as the body of a book handler, sent to the book.
  void run(const std::string& statement) {
    script(book(), "to handle doit\n  " + statement + "\nend\n");
    PLEXECRECORD rec{};
    CDBRESETPLERR(&ctx);
    PLSENDBYNAMEARGS(&rec, "doit", PLSEND_MESSAGE, 0, nullptr, bookRef_);
  }
  // Names the page (pages true) or background at a book-wide position.
  void nameLayer(bool pages, WORD position, const char* name) {
    CDBSTATUS st = 0;
    BYTE e[13];
    ASSERT_TRUE(ql::store::layerEntry(&st, book(), pages, position, e));
    auto* layer = static_cast<BYTE*>(OBJLOCK(&st, file(), ql::load32(e + 8)));
    ASSERT_NE(layer, nullptr);
    std::strcpy(reinterpret_cast<char*>(layer + LAYER_NAME), name);
    OBJUNLOCK(&st, layer);
  }
  std::string firstReport() const {
    return reports.empty() ? "" : std::to_string(reports[0].wClass) + "/" + std::to_string(reports[0].wCode) + " " +
                                      reports[0].message;
  }

  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  std::vector<Reported> reports;
  ShellLog shell;
  DWORD first_ = 0;
};

TEST_F(PageCommands, GoMovesThroughTheBooksPages) {
  // The book has three pages and shows the first. Each step starts where the
  // one before left the book.
  const struct {
    const char* statement;
    int shown;
  } steps[] = {
      {"go to next page", 2},     {"go to next page", 3},  {"go to next page", 1},  // round to the first
      {"go to previous page", 3}, {"go to first page", 1}, {"go to last page", 3},
      {"go to page 2", 2},        {"go next page", 3},     {"go to prev page", 2},
  };
  for (const auto& s : steps) {
    shell.shown.clear();
    run(s.statement);
    ASSERT_TRUE(reports.empty()) << s.statement << ": " << firstReport();
    ASSERT_EQ(shell.shown, std::vector<int>{s.shown}) << s.statement;
    EXPECT_EQ(viewed(client_).iPage + 1, s.shown) << s.statement;
  }
}

TEST_F(PageCommands, FlipShowsPagesInTurn) {
  ql::script::installObjectCommands();
  // The book has three pages; each step starts where the one before left it.
  const struct {
    const char* statement;
    std::vector<int> shown;
  } steps[] = {
      {"flip 1", {2}},         {"flip 5 pages", {3}},  // the last page ends it
      {"flip -4 pages", {2, 1}},                             // backwards, to the first
      {"flip all pages", {2, 3, 1}},                         // every page, round to where it started
      {"go to page 2", {2}},        {"flip all", {3, 1, 2}}, {"flip", {3, 1, 2}},
      {"flip 0", {}},
  };
  for (const auto& s : steps) {
    shell.shown.clear();
    run(s.statement);
    ASSERT_TRUE(reports.empty()) << s.statement << ": " << firstReport();
    EXPECT_EQ(shell.shown, s.shown) << s.statement;
  }
  run("flip \"abc\" pages");
  EXPECT_EQ(firstReport().substr(0, 6), "3/8144") << firstReport();
}

TEST_F(PageCommands, GoFindsAPageByItsIdnumber) {
  CDBSTATUS st = 0;
  DWORD third = CDBCREATEPAGEREF(&st, bookRef_, FINDPAGE_POSITION, 2);
  ASSERT_NE(third, CDBREF_NULL);
  DWORD id = idnumberOf(*ql::store::layerOf(LOWORD(third)));
  CDBDEREFVALUE(third);
  run("go to page id " + std::to_string(id));
  EXPECT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(shell.shown, std::vector<int>{3});
}

TEST_F(PageCommands, GoFindsAPageByItsName) {
  nameLayer(true, 2, "Intro");
  run("go to page \"intro\"");
  EXPECT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(shell.shown, std::vector<int>{3});
}

TEST_F(PageCommands, APageTheBookLacksIsAnErrorAndNothingIsShown) {
  run("go to page 9");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 2);
  EXPECT_TRUE(shell.shown.empty());
  EXPECT_EQ(viewed(client_).iPage, 0);
}

TEST_F(PageCommands, BackgroundsAreFoundByIdnumberNameAndTheLayerTheyStandBehind) {
  // A fourth page with a background of its own, named "Second".
  addPage(client_, 3, true);
  nameLayer(false, 1, "Second");
  CDBSTATUS st = 0;
  auto bkgndKey = [&](WORD position) {
    DWORD page = CDBCREATEPAGEREF(&st, bookRef_, FINDPAGE_POSITION, position);
    EXPECT_NE(page, CDBREF_NULL);
    DWORD key = ql::store::layerOf(ql::store::layerOf(LOWORD(page))->hBkgndLayer)->dwKey;
    CDBDEREFVALUE(page);
    return key;
  };
  const DWORD id1 = bkgndKey(0), id2 = bkgndKey(3);
  ASSERT_NE(id1, id2);
  // The idnumber of the background an expression names; 0 with its error.
  auto backgroundFrom = [&](const std::string& expr) -> DWORD {
    script(book(), "to get bk\n  return " + expr + "\nend\n");
    reports.clear();
    PLEXECRECORD rec{};
    CDBRESETPLERR(&ctx);
    VALUE v = PLSENDBYNAMEARGS(&rec, "bk", PLSEND_GET, 0, nullptr, bookRef_);
    DWORD ref = ql::script::referenceOf(&ctx, v);
    if (!reports.empty() || !ref || HIWORD(ref) != CDBBKGNDREF_TAG) return 0;
    return ql::store::layerOf(LOWORD(ref))->dwKey + 1;  // +1: idnumbers start at 0
  };
  const struct {
    std::string expr;
    DWORD background;  // id + 1, or 0 for an error of that class
    WORD errorClass;
  } cases[] = {
      {"background id " + std::to_string(id2) + " of this book", id2 + 1, 0},
      {"background id " + std::to_string(id1), id1 + 1, 0},
      {"background \"second\"", id2 + 1, 0},             // any case
      {"background \"Second\" of page 2", id2 + 1, 0},   // looked for in the page's book
      {"background of page 4", id2 + 1, 0},
      {"background of page 1", id1 + 1, 0},
      {"background of this book", id1 + 1, 0},           // the page shown is the first
      {"background of this background", id1 + 1, 0},
      {"background id 999", 0, 2},
      {"background \"nope\"", 0, 2},
      {"background \"\"", 0, 2},                        // an empty name names none
      {"background \"\" of page 4", 0, 2},
      {"background of 5", 0, 3},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(backgroundFrom(c.expr), c.background) << c.expr << ": " << firstReport();
    if (c.errorClass) {
      ASSERT_EQ(reports.size(), 1u) << c.expr;
      EXPECT_EQ(reports[0].wClass, c.errorClass) << c.expr;
    }
  }
  // A book's background follows the page shown.
  reports.clear();
  run("go to page 4");
  ASSERT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(backgroundFrom("background of this book"), id2 + 1);
  // A book whose shown page is not one of its own: its first page's.
  ql::script::setShownLayer(bookRef_, 0, 0);
  EXPECT_EQ(backgroundFrom("background of this book"), id1 + 1) << firstReport();
  EXPECT_TRUE(reports.empty()) << firstReport();
}

TEST_F(PageCommands, WithoutAShellGoIsAClearErrorNamingIt) {
  ql::script::setShellCommandHooks({});
  run("go to next page");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 4);
  EXPECT_EQ(reports[0].wCode, 8017);
  EXPECT_NE(reports[0].message.find("go"), std::string::npos) << reports[0].message;
  EXPECT_EQ(viewed(client_).iPage, 0);  // the page did not change
}

TEST_F(PageCommands, WithoutShownLayerVariablesTheContextsCurrentPageServes) {
  // A shell that keeps only the context's current page: the page commands
  // take this page and this book from the context.
  ql::script::setShownLayer(0, 0, 0);
  ctx.vCurPage = first_;
  const struct {
    const char* statement;
    int shown;
  } steps[] = {{"go to next page", 2}, {"go to last page", 3}, {"go to page 2", 2}, {"go to previous page", 3}};  // each from the first page
  for (const auto& s : steps) {
    shell.shown.clear();
    run(s.statement);
    EXPECT_TRUE(reports.empty()) << s.statement << ": " << firstReport();
    EXPECT_EQ(shell.shown, std::vector<int>{s.shown}) << s.statement;
    ql::script::setShownLayer(0, 0, 0);  // the test shell sets them on each page shown
  }
  ctx.vCurPage = VALUE_NULLREF;
}

TEST_F(PageCommands, WithNoPageShownNextPageNamesNoObject) {
  ql::script::setShownLayer(bookRef_, 0, 0);
  run("go to next page");
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wClass, 3);
  EXPECT_EQ(reports[0].wCode, 8151);
  EXPECT_TRUE(shell.shown.empty());
}

TEST_F(PageCommands, AMessageNothingHandlesRunsTheShellsDefault) {
  // From native code and from a script's send, with its arguments.
  PLEXECRECORD rec{};
  VALUE arg = 0;
  ASSERT_TRUE(VALUENEWFROMLONG(&ctx, &arg, 5));
  PLSENDBYNAMEARGS(&rec, "Next", PLSEND_MESSAGE, 1, &arg, pageRef_);
  run("send next to this page");
  EXPECT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(shell.defaults, (std::vector<std::string>{"85 Next 1", "85 next 0"}));
  EXPECT_EQ(shell.defaultTargetKind, VK_LAYEROBJ);
  // A handler in the script takes the message before the default.
  script(page(), "to handle next\n  go to last page\nend\n");
  shell.defaults.clear();
  PLSENDBYNAMEARGS(&rec, "next", PLSEND_MESSAGE, 0, nullptr, pageRef_);
  EXPECT_TRUE(shell.defaults.empty());
  EXPECT_EQ(shell.shown, std::vector<int>{3});
}

TEST_F(PageCommands, APlainForwardGivesTheDefaultTheHandlersArguments) {
  // menuItemSelected (199) passes its menu item on to the shell's default.
  script(page(), "to handle menuItemSelected item, extra\n  forward\nend\n"
                 "to handle next\n  forward next 1, 2, 3\nend\n");
  PLEXECRECORD rec{};
  VALUE arg = 0;
  ASSERT_TRUE(VALUENEWSTRING(&ctx, &arg, "Ouvrir", 6));
  PLSENDBYNAMEARGS(&rec, "menuItemSelected", PLSEND_MESSAGE, 1, &arg, pageRef_);
  // A named forward passes what it names.
  PLSENDBYNAMEARGS(&rec, "next", PLSEND_MESSAGE, 0, nullptr, pageRef_);
  EXPECT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(shell.defaults, (std::vector<std::string>{"199 menuItemSelected 1", "85 next 3"}));
}

std::string g_passwordsAtGo;
DWORD g_bookForPasswords = 0;
BOOL passwordGoTo(PLCONTEXT* ctx, DWORD ref) {
  // What a book opening would try: the reader's passwords while the go runs.
  VALUE v = ql::script::sendFromBuiltin(ctx, "pw", PLSEND_GET, 0, nullptr, g_bookForPasswords);
  const char* p = nullptr;
  DWORD n = 0;
  g_passwordsAtGo = ql::value::stringView(ctx, v, &p, &n) ? std::string(p, n) : "<none>";
  return testGoTo(ctx, ref);
}

TEST_F(PageCommands, GoWithAPasswordOffersItForTheGoOnly) {
  ql::script::installSystemProperties();  // syspasswords
  ql::script::ShellCommandHooks h;
  h.goTo = passwordGoTo;
  h.runDefault = testDefault;
  ql::script::setShellCommandHooks(h);
  g_bookForPasswords = bookRef_;
  script(book(), "to get pw\n  return syspasswords\nend\nto handle doit\n  set syspasswords to \"a,b\"\n"
                 "  go to page 2 with password \"secret\"\nend\n");
  PLEXECRECORD rec{};
  CDBRESETPLERR(&ctx);
  PLSENDBYNAMEARGS(&rec, "doit", PLSEND_MESSAGE, 0, nullptr, bookRef_);
  EXPECT_TRUE(reports.empty()) << firstReport();
  EXPECT_EQ(shell.shown, std::vector<int>{2});
  EXPECT_EQ(g_passwordsAtGo, "secret");
  VALUE after = PLSENDBYNAMEARGS(&rec, "pw", PLSEND_GET, 0, nullptr, bookRef_);
  const char* p = nullptr;
  DWORD n = 0;
  ASSERT_TRUE(ql::value::stringView(&ctx, after, &p, &n));
  EXPECT_EQ(std::string(p, n), "a,b");
}

TEST_F(PageCommands, NavigationDefaultsPassOverSkippedPages) {
  // The shell has no defaults of its own, only pages to show; the second
  // page is marked to be skipped.
  skip(client_, 1);
  shell.knowsDefaults = false;
  const struct {
    const char* message;
    int shown;
  } steps[] = {{"Next", 3}, {"Next", 1}, {"Previous", 3}, {"Previous", 1}, {"Last", 3}, {"First", 1}};
  for (bool withDefaults : {true, false}) {
    if (!withDefaults) {
      ql::script::ShellCommandHooks h;
      h.goTo = testGoTo;
      ql::script::setShellCommandHooks(h);
    }
    for (const auto& s : steps) {
      shell.shown.clear();
      PLEXECRECORD rec{};
      PLSENDBYNAMEARGS(&rec, s.message, PLSEND_MESSAGE, 0, nullptr, pageRef_);
      ASSERT_TRUE(reports.empty()) << s.message << ": " << firstReport();
      EXPECT_EQ(shell.shown, std::vector<int>{s.shown}) << s.message << " " << withDefaults;
    }
  }
  // From a script's send as well.
  shell.shown.clear();
  run("send next to this page");
  EXPECT_EQ(shell.shown, std::vector<int>{3});
}

TEST_F(PageCommands, ADefaultTheShellLacksIsAClearError) {
  for (bool shellThere : {true, false}) {
    reports.clear();
    shell.knowsDefaults = false;
    if (!shellThere) ql::script::setShellCommandHooks({});
    PLEXECRECORD rec{};
    PLSENDBYNAMEARGS(&rec, "PrintPages", PLSEND_MESSAGE, 0, nullptr, pageRef_);
    ASSERT_EQ(reports.size(), 1u) << shellThere;
    EXPECT_EQ(reports[0].wClass, 4);
    EXPECT_EQ(reports[0].wCode, 8017);
    EXPECT_NE(reports[0].message.find("PrintPages"), std::string::npos) << reports[0].message;
  }
}

}  // namespace
