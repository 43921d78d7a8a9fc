// Protected books: the password form (what the form accepts
// and refuses), where a book keeps it, and the check of a book reference
// with its prompt answered by the headless display's input script.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/user.h"
#include "script/bookpassword.h"
#include "script/executor.h"
#include "script/operators.h"
#include "script/passhash.h"
#include "script/send.h"
#include "script/sysprops.h"
#include "store/propids.h"
#include "store/tests/script_fixture.h"
#include "script/tests/object_script_fixture.h"
#include "script/tests/runtime_fixture.h"

namespace {

using ql::script::PasswordAnswer;

TEST(PasswordForm, AcceptsItsPasswordOnlyAndHoldsNoClearText) {
  std::string form = ql::script::passwordForm("s3cret");
  EXPECT_TRUE(ql::script::isPasswordForm(form));
  EXPECT_EQ(form.find("s3cret"), std::string::npos);
  EXPECT_TRUE(ql::script::passwordFormAccepts(form, "s3cret"));
  for (const char* wrong : {"", "S3CRET", "s3cre", "s3cret ", "s3cret\n"})
    EXPECT_FALSE(ql::script::passwordFormAccepts(form, wrong)) << wrong;
  // Each form has its own salt: the same password gives another text.
  EXPECT_NE(ql::script::passwordForm("s3cret"), form);

  // Texts of another shape are no form and accept nothing, whatever they hold.
  const std::string salt(32, '0'), hash(64, '0');
  for (const std::string& bad :
       {std::string(), std::string("s3cret"), "QLP1$" + salt + "$20000$" + hash.substr(1),
        "QLP1$" + salt.substr(2) + "$20000$" + hash, "QLP1$" + salt + "$$" + hash, "QLP1$" + salt + "$0$" + hash,
        "QLP1$" + salt + "$99999999$" + hash, "QLP1$" + salt + "$100001$" + hash, "QLP1$" + salt + "$12x$" + hash, "QLP1$" + salt + "$20000$" + hash + "0",
        "QLP2$" + salt + "$20000$" + hash, "QLP1$" + std::string(32, 'G') + "$20000$" + hash}) {
    EXPECT_FALSE(ql::script::isPasswordForm(bad)) << bad;
    EXPECT_FALSE(ql::script::passwordFormAccepts(bad, "s3cret")) << bad;
  }
}

struct Reported {
  WORD wClass, wCode;
};
std::vector<Reported>* g_reports = nullptr;
bool g_isMain = false;

class ProtectedBook : public scripttest::ScriptTest {
 protected:
  void SetUp() override {
    ScriptTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    scripttest::startRuntime(heap, ctx);
    if (HasFatalFailure()) return;
    ql::script::installOperators();
    ql::script::installSends();
    ql::script::installSystemProperties();
    ql::script::forgetUnlockedBooks();
    g_reports = &reports;
    ql::script::ShellHooks hooks;
    hooks.reportError = [](PLCONTEXT* c, const ql::script::ErrorPlace&) {
      if (g_reports) g_reports->push_back(Reported{c->err.wClass, c->err.wCode});
    };
    ql::script::setShellHooks(hooks);
  }
  void TearDown() override {
    PlatformLoadInputScript("", nullptr, 0);
    ql::script::setMainBookTest(nullptr);
    ql::script::forgetUnlockedBooks();
    if (heap) scripttest::stopRuntime(heap, ctx);
    g_reports = nullptr;
    ScriptTest::TearDown();
  }
  std::string thirdText() {
    char buf[256] = {};
    CDBSTATUS st = 0;
    CDBGETVALUE(&st, bookRef_, GOPROP_BOOKTEXT, MAKELONG(3, sizeof buf), reinterpret_cast<OBJARG>(buf));
    return buf;
  }
  void protect(const std::string& password) {
    CDBSTATUS st = 0;
    ASSERT_TRUE(ql::script::setBookPassword(&st, bookRef_, password)) << int(st);
  }
  void setPasswords(const std::string& list) {
    scripttest::storeCompiledScript(book(), "to handle setpw\n  set syspasswords to \"" + list + "\"\nend\n");
    PLEXECRECORD rec{};
    PLSENDBYNAMEARGS(&rec, "setpw", PLSEND_MESSAGE, 0, nullptr, bookRef_);
  }
  // The check of a new use of the book, the prompt answered by `input`;
  // the use is given back when the check lets the book be used.
  BOOL check(const std::string& input) {
    EXPECT_TRUE(PlatformLoadInputScript(input.c_str(), nullptr, 0));
    CDBRESETPLERR(&ctx);
    DWORD use = CDBREFVALUE(bookRef_);
    BOOL ok = PLBOOKREFCHECK(&ctx, use);
    if (ok) CDBDEREFVALUE(use);
    return ok;
  }

  HEAP* heap = nullptr;
  PLCONTEXT ctx{};
  std::vector<Reported> reports;
};

TEST_F(ProtectedBook, KeepsOnlyTheFormInItsThirdText) {
  EXPECT_EQ(ql::script::bookPasswordForm(bookRef_), "");
  protect("s3cret");
  std::string form = thirdText();
  EXPECT_TRUE(ql::script::isPasswordForm(form));
  EXPECT_EQ(form.find("s3cret"), std::string::npos);
  EXPECT_EQ(ql::script::bookPasswordForm(bookRef_), form);
  protect("");
  EXPECT_EQ(thirdText(), "");
  // A third text that is no form protects nothing.
  CDBSTATUS st = 0;
  ASSERT_TRUE(CDBSETVALUE(&st, bookRef_, GOPROP_BOOKTEXT, 3, reinterpret_cast<OBJARG>("s3cret")));
  EXPECT_EQ(ql::script::bookPasswordForm(bookRef_), "");
  EXPECT_TRUE(check(""));
}

TEST_F(ProtectedBook, TheCheckTriesTheSystemPasswordsThenAsks) {
  EXPECT_TRUE(check(""));  // unprotected: nothing is asked (an unanswered prompt cancels)
  protect("s3cret");
  struct {
    const char* what;
    std::string passwords, input;
    BOOL ok;
    WORD errClass, errCode;
  } cases[] = {
      {"among the system passwords", "x,s3cret", "", TRUE, 0, 0},
      {"typed", "x", "settext 101 \"s3cret\"\npress OK\n", TRUE, 0, 0},
      {"typed wrong", "", "settext 101 \"secret\"\npress OK\n", FALSE, 2, 4003},
      {"prompt cancelled", "", "settext 101 \"s3cret\"\npress Annuler\n", FALSE, 1, 0},
      {"nobody answers", "", "", FALSE, 1, 0},
  };
  for (const auto& c : cases) {
    ql::script::forgetUnlockedBooks();
    setPasswords(c.passwords);
    EXPECT_EQ(check(c.input), c.ok) << c.what;
    EXPECT_EQ(ctx.err.wClass, c.errClass) << c.what;
    EXPECT_EQ(ctx.err.wCode, c.errCode) << c.what;
  }
  // A refusal gave the use back: the book still has the fixture's own.
  EXPECT_NE(ql::store::bookEntryOf(LOWORD(bookRef_)), nullptr);
}

TEST_F(ProtectedBook, AnUnlockedBookAsksAgainOnlyForANewPassword) {
  protect("s3cret");
  ASSERT_TRUE(check("settext 101 \"s3cret\"\npress OK\n"));
  EXPECT_TRUE(check(""));  // unlocked for the run
  protect("other");
  EXPECT_FALSE(check(""));
  EXPECT_TRUE(check("settext 101 \"other\"\npress OK\n"));
  // The main window's book is the shell's to check.
  ql::script::forgetUnlockedBooks();
  ql::script::setMainBookTest([](DWORD) { return g_isMain; });
  g_isMain = true;
  EXPECT_TRUE(check(""));
  g_isMain = false;
  EXPECT_FALSE(check(""));
}

TEST_F(ProtectedBook, AskPasswordNeverRemembers) {
  std::string form = ql::script::passwordForm("pw");
  ASSERT_TRUE(PlatformLoadInputScript("settext 101 \"pw\"\npress OK\n", nullptr, 0));
  EXPECT_EQ(ql::script::askPassword(form, "A.QLN"), PasswordAnswer::Accepted);
  ASSERT_TRUE(PlatformLoadInputScript("", nullptr, 0));
  EXPECT_EQ(ql::script::askPassword(form, "A.QLN"), PasswordAnswer::Cancelled);
}

}  // namespace
