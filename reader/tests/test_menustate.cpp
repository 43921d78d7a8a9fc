// Menu state, help texts, command variants and refusals, script-changed
// menus, and the save question of a changed book, on a started reader.
#include <gtest/gtest.h>

#include <string>

#include "reader/commands.h"
#include "reader/menubar.h"
#include "reader/menuscript.h"
#include "reader/menustate.h"
#include "reader/statusbar.h"
#include "reader/tests/reader_fixture.h"
#include "script/evaluate.h"

namespace {

TEST(MenuVariants, TablesOfVariantsAndHelpStrings) {
  ql::reader::resetShellForTesting();
  struct Case {
    WORD command, variant, help;
  };
  const Case cases[] = {
      {75, 75, 75},        // Save: itself
      {67, 67, 67},        // Undo: nothing was undone, so no Redo
      {0xF4A0, 0xF400, 0xF400},
      {230, 230, 228},     // ViewerTemplate3
      {251, 251, 249},     // file3
      {495, 495, 156},     // an OLE verb
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MENUCOMMANDVARIANT(c.command), c.variant) << c.command;
    EXPECT_EQ(MENUHELPSTRINGID(c.command), c.help) << c.command;
  }
  ql::reader::shell().fPreviewMode = 1;
  EXPECT_EQ(MENUHELPSTRINGID(70), 4020);  // Exit closes the preview then
  ql::reader::shell().fPreviewMode = 0;
  EXPECT_EQ(MENUHELPSTRINGID(70), 70);
}

TEST(MenuRefusals, AuthorLevelAndOtherVersions) {
  ql::reader::resetShellForTesting();
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  struct Case {
    WORD command;
    BOOL handled;
    WORD error;
  };
  const Case cases[] = {
      {54, TRUE, 8274},   // Author: authoring is not part of this reader
      {65, TRUE, 8021},  {160, TRUE, 8021}, {239, TRUE, 8021},
      {49, TRUE, 8274},  {258, TRUE, 8274},
      {90, TRUE, 0},     {136, TRUE, 0},    // help commands do nothing
      {81, FALSE, 0},    {79, FALSE, 0},    // First is the runtime's; Command opens the command window
  };
  for (const Case& c : cases) {
    ctx->err = {};
    EXPECT_EQ(MENUCOMMANDREFUSED(ctx, c.command), c.handled) << c.command;
    EXPECT_EQ(ctx->err.wCode, c.error) << c.command;
  }
  ctx->err = {};
}

TEST(MenuCommands, SendMailWithoutAMailLibrary) {
  ql::reader::resetShellForTesting();
  PLCONTEXT* ctx = &ql::reader::shell().ctx;
  ctx->err = {};
  EXPECT_TRUE(SENDMAILDEFAULT(ctx, 0, nullptr, 0));
  EXPECT_EQ(ctx->err.wCode, 189);
  ctx->err = {};
}

class MenuStateTest : public readertest::ReaderTest {
 protected:
  MENUBARREC* bar() { return MENUBARGET(MBS_MAIN, main()); }
  HMENU fileMenu() { return MENUFINDMENU(main(), "file"); }
};

TEST_F(MenuStateTest, HelpTextsGoToTheStatusBar) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  ASSERT_TRUE(STATUSBARSHOW(v, TRUE, FALSE));
  WORD open = MENUFINDITEMBYNAME(bar(), "Open");
  ASSERT_TRUE(open);
  SendMessage(v->hwndFrame, WM_MENUSELECT, open, MAKELONG(MF_HILITE, fileMenu()));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "Ouvre un autre livre");
  // A pop-up without a help text of its own: its menu number's string.
  SendMessage(v->hwndFrame, WM_MENUSELECT, fileMenu(), MAKELONG(MF_POPUP | MF_HILITE, GetMenu(v->hwndFrame)));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "Create, open, import, export, and manage files.");
  // A system command and the system menu.
  SendMessage(v->hwndFrame, WM_MENUSELECT, 0xF000, MAKELONG(MF_SYSMENU | MF_HILITE, 1));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "Changes the size of the window.");
  // A script-added item has neither help nor command number: nothing shows.
  ASSERT_TRUE(MENUADDITEM(v, "file", "Tout &autre", -1));
  UINT added = MENUFINDITEMIN(v, "file", "Toutautre");
  ASSERT_TRUE(added);
  SendMessage(v->hwndFrame, WM_MENUSELECT, added, MAKELONG(MF_HILITE, fileMenu()));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "");
  // The menu closed: the transient text goes.
  SendMessage(v->hwndFrame, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
  EXPECT_FALSE(ql::reader::statusBarTempText(v).size());
  SendMessage(v->hwndFrame, WM_MENUSELECT, open, MAKELONG(MF_HILITE, fileMenu()));
  SendMessage(v->hwndFrame, WM_MENUSELECT, 0, MAKELONG(0xFFFF, 0));
  EXPECT_EQ(ql::reader::statusBarTempText(v), "");
}

TEST_F(MenuStateTest, UndoIsGreyedWithoutAnUndoLogAndEnterMenuReachesScripts) {
  ASSERT_TRUE(start(makeBook("two.qln", 2,
                             {{1, "to handle enterMenu c, n\n  if c = \"Fichier\" and n = \"file\" then\n    go to page 2\n  end if\nend"}})));
  pump();
  VIEWERREC* v = main();
  HMENU file = fileMenu();
  ASSERT_TRUE(MENUADDITEM(v, "file", "&Undo", -1));
  UINT undo = MENUFINDITEMIN(v, "file", "Undo");
  ASSERT_TRUE(undo);
  SendMessage(v->hwndFrame, WM_INITMENUPOPUP, file, MAKELONG(0, 0));
  pump();
  char caption[64] = {};
  GetMenuString(file, undo, caption, sizeof caption, MF_BYCOMMAND);
  EXPECT_STREQ(caption, "Impossible d'annuler");
  EXPECT_TRUE(GetMenuState(file, undo, MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_FALSE(MENUCOMMANDENABLED(file, undo));
  EXPECT_TRUE(MENUCOMMANDENABLED(file, MENUFINDITEMBYNAME(bar(), "Open")));
  // The Edit commands follow the page: Select All can always run, Cut
  // needs a selection.
  ASSERT_TRUE(MENUADDITEM(v, "file", "SelectAll", -1));
  ASSERT_TRUE(MENUADDITEM(v, "file", "Cut", -1));
  SendMessage(v->hwndFrame, WM_INITMENUPOPUP, file, MAKELONG(0, 0));
  pump();
  EXPECT_FALSE(GetMenuState(file, MENUFINDITEMIN(v, "file", "SelectAll"), MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(GetMenuState(file, MENUFINDITEMIN(v, "file", "Cut"), MF_BYCOMMAND) & MF_GRAYED);
  EXPECT_TRUE(MENUCOMMANDENABLED(file, 70));   // Exit always may run
  EXPECT_FALSE(MENUCOMMANDENABLED(file, 57));  // Cut: no item carries it
  // DoHelp runs only while a Contents item is enabled: this bar has none.
  EXPECT_FALSE(MENUCOMMAND(ql::reader::kCommandDoHelp, v, FALSE));
  // An Align submenu is greyed: nothing is selected to align.
  ASSERT_TRUE(MENUADDMENU(v, "&Outils", -1));
  HMENU tools = MENUFINDMENU(v, "Outils");
  ASSERT_TRUE(tools);
  HMENU align = CreatePopupMenu();
  ASSERT_TRUE(AppendMenu(tools, MF_POPUP | MF_STRING, align, "&Align"));
  SendMessage(v->hwndFrame, WM_INITMENUPOPUP, tools, MAKELONG(3, 0));
  EXPECT_TRUE(GetMenuState(tools, 0, MF_BYPOSITION) & MF_GRAYED);
  // EnterMenu carried the caption-derived name and the stored name.
  EXPECT_EQ(v->dwPageNumber, 2u);
}

TEST_F(MenuStateTest, ScriptMenusAddFindStateAndRemove) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  const int before = GetMenuItemCount(GetMenu(v->hwndFrame));
  ASSERT_TRUE(MENUADDMENU(v, "&Extra", -1));
  EXPECT_EQ(GetMenuItemCount(GetMenu(v->hwndFrame)), before + 1);
  ASSERT_TRUE(MENUADDITEM(v, "extra", "&Un", -1));
  ASSERT_TRUE(MENUADDITEM(v, "Extra", "&Deux", 0));  // at the top
  HMENU extra = MENUFINDMENU(v, "EXTRA");
  ASSERT_TRUE(extra);
  EXPECT_EQ(GetMenuItemID(extra, 0), MENUFINDITEMIN(v, "extra", "deux"));
  EXPECT_FALSE(MENUADDITEM(v, "nosuchmenu", "x", -1));
  EXPECT_FALSE(MENUADDMENU(v, "", -1));

  EXPECT_TRUE(MENUSETITEMSTATE(v, "extra", "un", 0, 1));
  UINT st = MENUGETITEMSTATE(v, "extra", "un");
  EXPECT_TRUE(st & MF_GRAYED);
  EXPECT_TRUE(st & MF_CHECKED);
  EXPECT_EQ(MENUGETITEMSTATE(v, "extra", "trois"), 0xFFFFu);

  // Choosing the item sends MenuItemSelected, then its own name.
  UINT un = MENUFINDITEMIN(v, "extra", "un");
  MENUSETITEMSTATE(v, "extra", "un", 1, -1);
  EXPECT_TRUE(MENUCOMMAND(static_cast<WORD>(un), v, FALSE));

  EXPECT_TRUE(MENUREMOVEITEM(v, "extra", "un"));
  EXPECT_FALSE(MENUFINDITEMIN(v, "extra", "un"));
  EXPECT_FALSE(MENUITEMFROMID(bar(), static_cast<WORD>(un)));
  EXPECT_TRUE(MENUREMOVEITEM(v, "extra", nullptr));
  EXPECT_EQ(GetMenuItemCount(GetMenu(v->hwndFrame)), before);
  EXPECT_TRUE(bar()->bFlags & MBF_CHANGED);
}

TEST_F(MenuStateTest, ScriptCommandsChangeItemsAndMenus) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, v->vPage) != FALSE; };
  ASSERT_TRUE(run("add menuitem \"&Un\" to menu \"Page\""));
  ASSERT_TRUE(MENUFINDITEMIN(v, "page", "un"));
  struct Step {
    const char* text;
    UINT on, off;
  };
  const Step steps[] = {
      {"disable menuitem \"Un\" in menu \"Page\"", MF_GRAYED, 0},
      {"enable menuitem \"Un\" in menu \"Page\"", 0, MF_GRAYED},
      {"check menuitem \"Un\" in menu \"Page\"", MF_CHECKED, 0},
      {"uncheck menuitem \"Un\"", 0, MF_CHECKED},  // found in whichever menu holds it
      // Deactivated: not choosable, but drawn as it is; activate undoes it.
      {"deactivate menuitem \"Un\" in menu \"Page\"", MF_DISABLED, MF_GRAYED},
      {"activate menuitem \"Un\" in menu \"Page\"", 0, MF_DISABLED | MF_GRAYED},
      {"disable menuitem \"Un\"", MF_GRAYED, 0},
      {"activate menuitem \"Un\"", 0, MF_DISABLED | MF_GRAYED},
  };
  for (const Step& s : steps) {
    ASSERT_TRUE(run(s.text)) << s.text;
    UINT st = MENUGETITEMSTATE(v, "page", "un");
    if (s.on) {
      EXPECT_TRUE(st & s.on) << s.text;
    }
    if (s.off) {
      EXPECT_FALSE(st & s.off) << s.text;
    }
  }
  // By position: Première is the Page menu's first item.
  ASSERT_TRUE(run("check menuitem 1 in menu \"Page\""));
  EXPECT_TRUE(MENUGETITEMSTATE(v, "page", "Premi\xE8re") & MF_CHECKED);
  // A menu of the bar greyed, then removed.
  ASSERT_TRUE(run("disable menu \"Page\""));
  EXPECT_TRUE(GetMenuState(GetMenu(v->hwndFrame), 1, MF_BYPOSITION) & MF_GRAYED);
  ASSERT_TRUE(run("remove menuitem \"Un\" in menu \"Page\""));
  EXPECT_FALSE(MENUFINDITEMIN(v, "page", "un"));
  ASSERT_TRUE(run("remove menu \"Page\""));
  EXPECT_FALSE(MENUFINDMENU(v, "page"));
  // What is not there is an error, reported.
  EXPECT_FALSE(run("check menuitem \"Nothing\" in menu \"Fichier\""));
  EXPECT_EQ(countLog("messagebox \"Erreur\" \"Commande ou expression non g\xE9r\xE9" "e par cette version de Quillon.\""), 1);
  PLERRRESET();
}

TEST_F(MenuStateTest, RemoveSeparatorCountsTheSeparatorsOfTheMenu) {
  ASSERT_TRUE(start(makeBook("two.qln", 2)));
  pump();
  VIEWERREC* v = main();
  auto run = [&](const char* text) { return PLEXECUTETEXT(text, 0, v->vPage) != FALSE; };
  ASSERT_TRUE(MENUADDMENU(v, "&Extra", -1));
  HMENU extra = MENUFINDMENU(v, "extra");
  ASSERT_TRUE(extra);
  // Un, -, Deux, -, Trois: the second separator is the fourth item.
  ASSERT_TRUE(MENUADDITEM(v, "extra", "&Un", -1));
  ASSERT_TRUE(AppendMenu(extra, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(MENUADDITEM(v, "extra", "&Deux", -1));
  ASSERT_TRUE(AppendMenu(extra, MF_SEPARATOR, 0, nullptr));
  ASSERT_TRUE(MENUADDITEM(v, "extra", "&Trois", -1));
  ASSERT_TRUE(run("remove separator 2 in menu \"Extra\""));
  ASSERT_EQ(GetMenuItemCount(extra), 4);
  EXPECT_TRUE(GetMenuState(extra, 1, MF_BYPOSITION) & MF_SEPARATOR);
  EXPECT_EQ(GetMenuItemID(extra, 3), MENUFINDITEMIN(v, "extra", "trois"));
  ASSERT_TRUE(run("remove separator 1 in menu \"Extra\""));
  ASSERT_EQ(GetMenuItemCount(extra), 3);
  EXPECT_FALSE(GetMenuState(extra, 1, MF_BYPOSITION) & MF_SEPARATOR);
  // No separator left, a count below one, no menu named: refused, nothing removed.
  for (const char* bad : {"remove separator 1 in menu \"Extra\"", "remove separator 0 in menu \"Extra\"",
                          "remove separator 1 in menu \"Nothing\""}) {
    EXPECT_FALSE(run(bad)) << bad;
    PLERRRESET();
  }
  EXPECT_EQ(GetMenuItemCount(extra), 3);
}

class CloseQueryTest : public readertest::ReaderTest {};

TEST_F(CloseQueryTest, AnswersWithoutAskingFollowTheSaveMode) {
  struct Case {
    WORD mode, status;
    int answer;
  };
  const Case cases[] = {
      {ql::reader::kSaveAsk, 0, IDNO},                 // unchanged: nothing to ask
      {ql::reader::kSaveNever, 1, IDNO},
      {ql::reader::kSaveAlways, 1, IDYES},
  };
  for (const Case& c : cases) EXPECT_EQ(BOOKQUERYSAVE(c.mode, c.status, "b.qln", TRUE), c.answer) << c.mode;
  EXPECT_EQ(countLog("messagebox"), 0);
  // Changed and "ask": the question, whose unanswered box is cautious.
  int r = BOOKQUERYSAVE(ql::reader::kSaveAsk, 1, "b.qln", TRUE);
  EXPECT_EQ(countLog("messagebox \"\" \"Sauvegarder les derni\xE8res modifications dans: b.qln?\""), 1);
  EXPECT_NE(r, IDYES);
}

TEST_F(CloseQueryTest, TheOleUpdateQuestionNamesTheBookAndOffersCancelWhenAllowed) {
  ASSERT_TRUE(start(makeBook("main.qln", 1)));
  pump();
  const char question[] = "Il se peut qu'il existe des objets ouverts devant \xEAtre mis \xE0 jour dans ";
  VLPROMPTFOROLEUPDATE(path("other.qln").c_str(), TRUE);
  EXPECT_EQ(countLog(std::string("messagebox \"\" \"") + question + "other.qln."), 1) << "the file's name";
  VLPROMPTFOROLEUPDATE("", FALSE);
  EXPECT_EQ(countLog(std::string("messagebox \"\" \"") + question + "main.qln."), 1)
      << "the main book's name for an empty one";
  EXPECT_EQ(countLog("style 0x2023"), 1) << "Yes, No and Cancel with a question";
  EXPECT_EQ(countLog("style 0x2024"), 1) << "Yes and No";
}

TEST_F(CloseQueryTest, AnUnchangedBookClosesWithoutAQuestion) {
  std::string file = makeBook("two.qln", 2);
  std::string before = readertest::readAll(file);
  ASSERT_TRUE(start(file));
  pump();
  EXPECT_EQ(BOOKQUERYCLOSE(main(), TRUE), ql::reader::kCloseGoOn);
  EXPECT_TRUE(BOOKQUERYQUIT());
  EXPECT_EQ(countLog("messagebox"), 0);
  // New replaces it by an untitled book of one page; the file stays as it was.
  ASSERT_TRUE(BOOKNEW(main()));
  pump();
  char caption[128] = {};
  GetWindowText(ql::reader::shell().hwndMain, caption, sizeof caption);
  EXPECT_STREQ(caption, "Quillon - (Sans titre)");
  EXPECT_EQ(main()->dwPageNumber, 1u);
  EXPECT_TRUE(ql::reader::shell().fUntitled);
  EXPECT_EQ(readertest::readAll(file), before);
}

}  // namespace
