// Protected books in the reader: a script's `go` to a protected book, the
// Open command and the start-up book ask for its password (after
// `syspasswords` and a `with password`) before any of the book is shown,
// and a changed protected book is saved on closing only when its password
// is given again.
#include <string>

#include "reader/commands.h"
#include "reader/tests/reader_fixture.h"
#include "script/bookpassword.h"
#include "store/objtext.h"
#include "script/passhash.h"

namespace {

using readertest::ReaderTest;

// Gives the book file `file` the password (stored as its form).
void protectBook(const std::string& file, const std::string& password) {
  CDBSTATUS st = 0;
  CDBINIT(&st);
  CDBHANDLE c = CDBCREATEINSTANCE(&st, readertest::noNotify, 1, 0);
  ASSERT_TRUE(c) << int(st);
  ASSERT_TRUE(CDBFILEOPEN(&st, c, file.c_str())) << int(st);
  DWORD ref = CDBCREATEBOOKREF(&st, c, nullptr);
  ASSERT_TRUE(ql::script::setBookPassword(&st, ref, password)) << int(st);
  CDBDEREFVALUE(ref);
  ASSERT_TRUE(CDBFILESAVE(&st, 1, c)) << int(st);
  CDBFILECLOSE(&st, c, TRUE);
  CDBDESTROYINSTANCE(&st, c);
}

std::string caption() {
  char text[128] = {};
  GetWindowText(ql::reader::shell().hwndMain, text, sizeof text);
  return text;
}

// A button at the n-th place (0 to 3) of a page's top row, and the client
// point at its middle.
ObjectSpec button(int n, const std::string& statement, DWORD id) {
  const auto left = static_cast<int16_t>(1440 + 2160 * n);
  return ObjectSpec{8, {left, 1440, static_cast<int16_t>(left + 1440), 2880}, 0, 0xFF, "to handle buttonClick\n  " + statement + "\nend\n", id};
}
int buttonX(int n) { return (2160 + 2160 * n) / 15; }  // twips to pixels
constexpr int kButtonY = 2160 / 15;
// The input-script line of a click at a client point of the main window.
std::string clickAt(int x) {
  POINT p{static_cast<int16_t>(x), kButtonY};
  ClientToScreen(ql::reader::shell().lpMainViewer->hwndClient, &p);
  return "click " + std::to_string(p.x) + " " + std::to_string(p.y) + "\n";
}

TEST_F(ReaderTest, GoingToAProtectedBookAsksForItsPasswordFirst) {
  const std::string firstPath = path("first.qln"), lockedPath = path("locked.qln");
  std::string locked = makeBook("locked.qln", 2, {}, {{1, button(0, "go to book \"" + firstPath + "\"", 1)}});
  protectBook(locked, "pw");
  const std::string go = "go to book \"" + lockedPath + "\"";
  std::string first = makeBook("first.qln", 1, {},
                               {{1, button(0, go, 1)},
                                {1, button(1, go, 2)},
                                {1, button(2, go + " with password \"pw\"", 3)},
                                {1, button(3, go, 4)}});
  ASSERT_TRUE(start(first));
  pump();
  struct {
    const char* what;
    int button;
    std::string answers, caption;
    int wrongBoxes;
  } cases[] = {
      {"wrong password", 0, "settext 101 \"PW\"\npress OK\npress OK\n", "Quillon - first.qln", 1},
      {"prompt cancelled", 1, "press Annuler\n", "Quillon - first.qln", 0},
      {"given with the go", 2, "", "Quillon - locked.qln", 0},
      {"typed", 3, "settext 101 \"pw\"\npress OK\n", "Quillon - locked.qln", 0},
  };
  for (const auto& c : cases) {
    ql::script::forgetUnlockedBooks();
    readertest::g_log.clear();
    // The click comes from the input script, so that its answers wait for the prompt.
    ASSERT_TRUE(PlatformLoadInputScript((clickAt(buttonX(c.button)) + c.answers).c_str(), nullptr, 0));
    pump();
    EXPECT_EQ(caption(), c.caption) << c.what;
    EXPECT_EQ(countLog("messagebox \"Erreur\" \"Ce mot de passe est incorrect.\""), c.wrongBoxes) << c.what;
    if (caption() != "Quillon - first.qln") {  // back through the locked book's button
      ASSERT_TRUE(PlatformLoadInputScript("", nullptr, 0));
      click(buttonX(0), kButtonY);
      ASSERT_EQ(caption(), "Quillon - first.qln") << c.what;
    }
  }
  PlatformLoadInputScript("", nullptr, 0);
}

TEST_F(ReaderTest, AProtectedBookIsSavedOnClosingOnlyWithItsPassword) {
  const std::string form = ql::script::passwordForm("pw");
  struct {
    const char* what;
    std::string answers;
    const char* password;
    WORD result;
  } cases[] = {
      {"unprotected", "press Yes\n", nullptr, TRUE},
      {"a text that is no form", "press Yes\n", "Author", TRUE},
      {"password given", "press Yes\nsettext 101 \"pw\"\npress OK\n", form.c_str(), TRUE},
      {"wrong password", "press Yes\nsettext 101 \"p\"\npress OK\n", form.c_str(), FALSE},
      {"prompt unanswered", "press Yes\n", form.c_str(), FALSE},
      {"not saved at all", "press No\n", form.c_str(), FALSE},
  };
  ql::reader::shell().fAskSaveBooks = 1;
  for (const auto& c : cases) {
    ASSERT_TRUE(PlatformLoadInputScript(c.answers.c_str(), nullptr, 0));
    EXPECT_EQ(VLCDBSAVEBOOK("C:\\BOOKS\\TOUR.QLN", 1, c.password), c.result) << c.what;
  }
  PlatformLoadInputScript("", nullptr, 0);
}

}  // namespace

namespace {

TEST_F(ReaderTest, OpeningAProtectedBookFromTheMenuAsksForItsPassword) {
  std::string locked = makeBook("locked.qln", 1);
  protectBook(locked, "pw");
  ASSERT_TRUE(start(makeBook("first.qln", 1)));
  pump();
  struct {
    const char* what;
    std::string password;
    const char* caption;
  } cases[] = {
      {"wrong", "nope", "Quillon - first.qln"},
      {"right", "pw", "Quillon - locked.qln"},
  };
  for (const auto& c : cases) {
    // The Open command: the file dialog, then the password prompt (a wrong
    // password's box last).
    const std::string answers = "wait 10\nsettext 1152 \"" + locked + "\"\npress OK\nwait 10\nsettext 101 \"" + c.password +
                                "\"\npress OK\npress OK\n";
    ASSERT_TRUE(PlatformLoadInputScript(answers.c_str(), nullptr, 0));
    PostMessage(ql::reader::shell().hwndMain, WM_COMMAND, ql::reader::kCommandOpenBook, 0);
    pump();
    EXPECT_EQ(caption(), c.caption) << c.what;
  }
  PlatformLoadInputScript("", nullptr, 0);
}

TEST_F(ReaderTest, TheMainWindowsBookIsTheShellsToCheck) {
  std::string other = makeBook("other.qln", 1);
  protectBook(other, "pw");
  ASSERT_TRUE(start(makeBook("first.qln", 1)));
  pump();
  EXPECT_TRUE(ql::reader::isMainWindowBook(main()->vBook));
  ql::reader::Shell& s = ql::reader::shell();
  DWORD ref = 0;
  ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &ref, other.c_str()));
  EXPECT_FALSE(ql::reader::isMainWindowBook(ref));
  // A reference to a protected book of another window's making asks; refused, it is released.
  ASSERT_TRUE(PlatformLoadInputScript("", nullptr, 0));
  CDBREFVALUE(ref);
  EXPECT_FALSE(PLBOOKREFCHECK(&s.ctx, ref));
  EXPECT_EQ(s.ctx.err.wClass, 1) << "the prompt went unanswered";
  PLERRRESET();
  CDBDEREFVALUE(ref);
}

// Whoever sends the viewer to a protected book (a script's `set currentpage
// of` a viewer, the find dialog, the status bar), the password comes first.
TEST_F(ReaderTest, SendingAViewerToAProtectedBookAsksForItsPassword) {
  std::string locked = makeBook("locked.qln", 2);
  protectBook(locked, "pw");
  ASSERT_TRUE(start(makeBook("first.qln", 1)));
  pump();
  ql::reader::Shell& s = ql::reader::shell();
  struct {
    const char* what;
    std::string answers;
    BOOL result;
    WORD errClass;
    const char* caption;
  } cases[] = {
      {"prompt unanswered", "", FALSE, 1, "Quillon - first.qln"},
      {"wrong password", "settext 101 \"PW\"\npress OK\n", FALSE, 2, "Quillon - first.qln"},
      {"typed", "settext 101 \"pw\"\npress OK\n", TRUE, 0, "Quillon - locked.qln"},
  };
  for (const auto& c : cases) {
    ql::script::forgetUnlockedBooks();
    DWORD ref = 0;
    ASSERT_TRUE(CDBVALUENEWBOOKREF(&s.ctx, &ref, locked.c_str())) << c.what;
    ASSERT_TRUE(PlatformLoadInputScript(c.answers.c_str(), nullptr, 0));
    EXPECT_EQ(VIEWERGOTO(ref, main()), c.result) << c.what;
    EXPECT_EQ(s.ctx.err.wClass, c.errClass) << c.what;
    EXPECT_EQ(caption(), c.caption) << c.what;
    PLERRRESET();
    CDBDEREFVALUE(ref);
  }
  PlatformLoadInputScript("", nullptr, 0);
}

// A script reads nothing of a protected book through a reference of its own
// making (a book expression, an object text naming the book) before the
// password is given.
TEST_F(ReaderTest, AScriptsReferenceToAProtectedBookAsksForItsPassword) {
  const std::string lockedPath = path("locked.qln");
  std::string locked = makeBook("locked.qln", 2);
  protectBook(locked, "pw");
  ASSERT_TRUE(start(makeBook("first.qln", 1, {}, {{1, button(0, "get the name of page 2 of book \"" + lockedPath + "\"", 1)}})));
  pump();
  struct {
    const char* what;
    std::string answers;
    int prompts, wrongBoxes;
  } cases[] = {
      {"prompt unanswered", "", 1, 0},
      {"wrong password", "settext 101 \"PW\"\npress OK\npress OK\n", 1, 1},
  };
  for (const auto& c : cases) {
    ql::script::forgetUnlockedBooks();
    readertest::g_log.clear();
    ASSERT_TRUE(PlatformLoadInputScript((clickAt(buttonX(0)) + c.answers).c_str(), nullptr, 0));
    pump();
    EXPECT_EQ(countLog("dialog \"Quillon\" open"), c.prompts) << c.what;
    EXPECT_EQ(countLog("messagebox \"Erreur\" \"Ce mot de passe est incorrect.\""), c.wrongBoxes) << c.what;
  }

  // Object texts naming the book: a refused password is the script's error
  // (class 1 when the prompt is cancelled, 2/4003 when the password is wrong),
  // not a text that names no object.
  ql::reader::Shell& s = ql::reader::shell();
  using FromText = BOOL (*)(PLCONTEXT*, DWORD*, LPCSTR, UINT);
  const std::string book = "Livre \"" + locked + "\"";
  const struct {
    const char* kind;
    FromText from;
    std::string text;
    WORD classIfTyped, codeIfTyped;  // the button names no object: its text's error
  } texts[] = {
      {"book", CDBVALUEBOOKFROMSTRING, book, 0, 0},
      {"page", CDBVALUELAYERFROMSTRING, "page 2 of " + book, 0, 0},
      {"button", CDBVALUEGRAPHICFROMSTRING, "button id 99 of page 2 of " + book, 4, ql::store::ERR_NOTGRAPHIC},
  };
  const struct {
    const char* what;
    const char* answers;
    WORD errClass, errCode;
    bool typed;
  } answers[] = {
      {"cancelled", "", 1, 0, false},
      {"wrong", "settext 101 \"PW\"\npress OK\n", 2, ql::script::kIdWrongPassword, false},
      {"right", "settext 101 \"pw\"\npress OK\n", 0, 0, true},
  };
  for (const auto& t : texts) {
    for (const auto& a : answers) {
      ql::script::forgetUnlockedBooks();
      PLERRRESET();
      ASSERT_TRUE(PlatformLoadInputScript(a.answers, nullptr, 0));
      DWORD ref = 0;
      BOOL ok = t.from(&s.ctx, &ref, t.text.c_str(), static_cast<UINT>(t.text.size()));
      const WORD wantClass = a.typed ? t.classIfTyped : a.errClass, wantCode = a.typed ? t.codeIfTyped : a.errCode;
      EXPECT_EQ(ok, wantClass ? FALSE : TRUE) << t.kind << ", " << a.what;
      EXPECT_EQ(s.ctx.err.wClass, wantClass) << t.kind << ", " << a.what;
      EXPECT_EQ(s.ctx.err.wCode, wantCode) << t.kind << ", " << a.what;
      if (ok) CDBDEREFVALUE(ref);
    }
  }
  PLERRRESET();
  PlatformLoadInputScript("", nullptr, 0);
}

TEST_F(ReaderTest, AProtectedStartUpBookAsksForItsPassword) {
  std::string locked = makeBook("locked.qln", 1);
  protectBook(locked, "pw");
  ASSERT_TRUE(PlatformLoadInputScript("wait 10\nsettext 101 \"pw\"\npress OK\n", nullptr, 0));
  ASSERT_TRUE(start(locked));
  pump();
  EXPECT_EQ(caption(), "Quillon - locked.qln");
  EXPECT_EQ(countLog("dialog \"Quillon\" open"), 1) << "the prompt";
  PlatformLoadInputScript("", nullptr, 0);
}

}  // namespace
