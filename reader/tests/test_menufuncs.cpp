// The menu functions of scripts on a started reader: the state of menus and
// items as texts, new captions and help texts, and what is not there.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "reader/libtext.h"
#include "reader/menubar.h"
#include "reader/menuscript.h"
#include "reader/statusbar.h"
#include "reader/tests/reader_fixture.h"
#include "script/evaluate.h"

namespace {

class MenuFunctionsTest : public readertest::ReaderTest {
 protected:
  void SetUp() override {
    readertest::ReaderTest::SetUp();
    ASSERT_TRUE(start(makeBook("two.qln", 2, {{1, "to get pushed\n  push \"a\" onto L\n  push \"b\" onto L\n"
                                                   "  push \"c\" onto L\n  return L\nend"}})));
    pump();
  }
  static std::optional<std::string> eval(const std::string& e) { return ql::reader::evaluateText(e, 256); }
  bool run(const char* text) { return PLEXECUTETEXT(text, 0, main()->vPage) != FALSE; }
};

TEST_F(MenuFunctionsTest, QueriesAnswerTheStateOfItemsAndMenus) {
  ASSERT_TRUE(run("disable menuitem \"Save\" in menu \"file\"\ncheck menuitem \"Open\" in menu \"file\"\n"
                  "disable menu \"Page\""));
  struct Case {
    const char* expr;
    const char* answer;
  };
  const Case cases[] = {
      {"menustate(\"Open\" in menu \"file\")", "enabled,checked"},
      {"menustate(\"Save\")", "disabled,unchecked"},  // found in whichever menu holds it
      {"menustate(\"Page\")", "disabled"},            // a menu of the bar has no check
      {"menustate(\"Fichier\")", "enabled"},          // named by its caption too
      {"menuitemchecked(\"Ouvrir\" in menu \"Fichier\")", "true"},
      {"menuitemchecked(\"Save\")", "false"},
      {"menuitemenabled(\"Save\" in menu \"file\")", "false"},
      {"menuitemenabled(\"open\")", "true"},
      {"menuitemchecked(1 in menu \"file\")", "true"},  // Ouvrir is the first item
      {"menuenabled(\"Page\")", "false"},
      {"menuenabled(\"file\")", "true"},
  };
  for (const Case& c : cases) EXPECT_EQ(eval(c.expr).value_or("(error)"), c.answer) << c.expr;
  // A window by its handle; one that is no viewer's is refused.
  const std::string frame = std::to_string(main()->hwndFrame);
  EXPECT_EQ(eval("menuenabled(\"Page\", " + frame + ")").value_or("(error)"), "false");
  EXPECT_FALSE(eval("menuenabled(\"Page\", 9999)"));
}

// `in menu` clauses name the menus that hold the item, innermost first.
TEST_F(MenuFunctionsTest, PathsReachMenusInsideMenus) {
  HMENU file = MENUFINDMENU(main(), "file");
  HMENU sub = CreatePopupMenu();
  constexpr UINT kTwo = 0x7700;
  ASSERT_TRUE(AppendMenu(sub, MF_STRING | MF_CHECKED, kTwo, "&Deux"));
  ASSERT_TRUE(AppendMenu(file, MF_POPUP | MF_STRING, sub, "&Plus"));
  EXPECT_EQ(eval("menustate(\"Deux\" in menu \"Plus\" in menu \"file\")").value_or("(error)"), "enabled,checked");
  EXPECT_EQ(eval("menuitemchecked(\"Deux\")").value_or("(error)"), "true");  // searched through every menu
  EXPECT_EQ(eval("menuenabled(\"Plus\" in menu \"file\")").value_or("(error)"), "true");
  EXPECT_FALSE(eval("menustate(\"Deux\" in menu \"file\")"));             // not directly in it
  EXPECT_FALSE(eval("menustate(\"Deux\" in menu \"file\" in menu \"Plus\")"));  // the wrong way round
  EXPECT_EQ(eval("setmenuitemname(\"Deux\" in menu \"Plus\" in menu \"file\", \"&Trois\")").value_or(""), "&Deux");
  char caption[32] = {};
  GetMenuString(sub, kTwo, caption, sizeof caption, MF_BYCOMMAND);
  EXPECT_STREQ(caption, "&Trois");
  EXPECT_TRUE(GetMenuState(sub, kTwo, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(MenuFunctionsTest, WhatIsNotThereOrOfTheOtherKindIsAnError) {
  const char* refused[] = {
      "menustate(\"Nothing\")",
      "menuitemchecked(\"Open\" in menu \"Nothing\")",
      "menuenabled(\"Open\")",         // an item, not a menu
      "menuitemenabled(\"Page\")",     // a menu, not an item
      "menuitemchecked(99 in menu \"file\")",
      "menustate(\"Open\" at author)",  // the author level's bar is not part of this reader
      "setmenuname(\"Open\", \"x\")",
      "setmenuitemname(\"Page\", \"x\")",
  };
  for (const char* e : refused) EXPECT_FALSE(eval(e)) << e;
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  ctx->err = {};
  EXPECT_FALSE(run("get menustate(\"Nothing\")"));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Commande ou expression non g\xE9r\xE9" "e par cette version de Quillon.\""), 1);
  PLERRRESET();
}

TEST_F(MenuFunctionsTest, RenamingKeepsStateAndRecordName) {
  VIEWERREC* v = main();
  HMENU bar = GetMenu(v->hwndFrame);
  char before[64] = {};
  GetMenuString(bar, 1, before, sizeof before, MF_BYPOSITION);
  // The setters answer what was there.
  EXPECT_EQ(eval("setmenuname(\"Page\", \"&Feuilles\")").value_or("(error)"), before);
  char caption[64] = {};
  GetMenuString(bar, 1, caption, sizeof caption, MF_BYPOSITION);
  EXPECT_STREQ(caption, "&Feuilles");
  EXPECT_TRUE(GetSubMenu(bar, 1));  // still the pop-up it was
  EXPECT_EQ(eval("menuenabled(\"Feuilles\")").value_or(""), "true");
  EXPECT_TRUE(MENUFINDMENU(v, "Page"));  // the record's name still finds it

  ASSERT_TRUE(run("check menuitem \"Open\" in menu \"file\"\ndisable menuitem \"Open\" in menu \"file\""));
  HMENU file = MENUFINDMENU(v, "file");
  UINT open = MENUFINDITEMIN(v, "file", "Open");
  char old[64] = {};
  GetMenuString(file, open, old, sizeof old, MF_BYCOMMAND);
  EXPECT_EQ(eval("setmenuitemname(\"Open\" in menu \"file\", \"&Lire un livre\")").value_or("(error)"), old);
  GetMenuString(file, open, caption, sizeof caption, MF_BYCOMMAND);
  EXPECT_STREQ(caption, "&Lire un livre");
  EXPECT_EQ(MENUFINDITEMIN(v, "file", "Open"), open);  // same command, same record
  EXPECT_EQ(eval("menustate(\"Lireunlivre\")").value_or(""), "disabled,checked");
}

TEST_F(MenuFunctionsTest, HelpTextsReachTheStatusBar) {
  VIEWERREC* v = main();
  ASSERT_TRUE(STATUSBARSHOW(v, TRUE, FALSE));
  MENUBARREC* bar = MENUBARGET(MBS_MAIN, v);
  HMENU file = MENUFINDMENU(v, "file");
  WORD open = MENUFINDITEMBYNAME(bar, "Open");
  ASSERT_TRUE(open);
  EXPECT_EQ(eval("setmenuitemhelptext(\"Open\", \"Lit un livre\")").value_or("(error)"), "Ouvre un autre livre");
  SendMessage(v->hwndFrame, WM_MENUSELECT, open, MAKELONG(MF_HILITE, file));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "Lit un livre");
  EXPECT_EQ(eval("setmenuhelptext(\"file\", \"Les livres\")").value_or("(error)"), "");
  SendMessage(v->hwndFrame, WM_MENUSELECT, file, MAKELONG(MF_POPUP | MF_HILITE, GetMenu(v->hwndFrame)));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "Les livres");
  SendMessage(v->hwndFrame, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
}

// restore menubar undoes what scripts did to the bar.
TEST_F(MenuFunctionsTest, RestoreMenuBarBringsTheReadersBarBack) {
  VIEWERREC* v = main();
  ASSERT_TRUE(run("add menu \"&Outils\"\ncheck menuitem \"Open\" in menu \"file\"\nremove menu \"Page\""));
  ASSERT_EQ(eval("setmenuname(\"file\", \"Livres\")").value_or("(error)"), "&Fichier");
  ASSERT_TRUE(MENUFINDMENU(v, "Outils"));
  ASSERT_TRUE(run("restore menubar"));
  EXPECT_FALSE(MENUFINDMENU(v, "Outils"));
  EXPECT_TRUE(MENUFINDMENU(v, "Page"));
  EXPECT_EQ(eval("menustate(\"Open\")").value_or("(error)"), "enabled,unchecked");
  HMENU bar = GetMenu(v->hwndFrame);
  ASSERT_TRUE(bar);
  EXPECT_EQ(bar, MENUBARGET(MBS_MAIN, v)->hMenu);  // the frame shows the new bar
  char caption[32] = {};
  GetMenuString(bar, 0, caption, sizeof caption, MF_BYPOSITION);
  EXPECT_STREQ(caption, "&Fichier");
  EXPECT_FALSE(run("restore menubar at author"));
  PLERRRESET();
}

// The menu commands take their menu path from the language's own push, so
// the reader leaves push to lists: a list built in a book's script keeps
// every element.
TEST_F(MenuFunctionsTest, PushBuildsListsWhileTheReaderRuns) {
  EXPECT_EQ(eval("pushed()").value_or("(error)"), "c,b,a");
}

}  // namespace
