// The selection commands of scripts (select, unselect, align) on a started
// reader: what the window's selection holds after each, and their refusals
// (with edit's and insert's: the author level's script editor and graphics
// in text).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "reader/editing.h"
#include "reader/libtext.h"
#include "reader/shell.h"
#include "reader/tests/reader_fixture.h"
#include "reader/viewer.h"
#include "render/select.h"
#include "script/evaluate.h"

namespace {

using readertest::ObjectSpec;
constexpr WORD kUndo = 67;

class ScriptSelection : public readertest::ReaderTest {
 protected:
  bool run(const std::string& text) { return PLEXECUTETEXT(text.c_str(), 0, main()->vPage) != FALSE; }
  // The text of the error box the last command showed ("" for none).
  std::string error() {
    pump();
    std::string text;
    const std::string head = "messagebox \"Erreur\" \"";
    for (const std::string& l : readertest::g_log)
      if (l.rfind(head, 0) == 0 && text.empty()) text = l.substr(head.size(), l.find('"', head.size()) - head.size());
    readertest::g_log.clear();
    return ql::platform::cp1252::toUtf8(text);
  }
  // The ids of the selected objects, in selection order.
  std::vector<DWORD> selectedIds() {
    std::vector<DWORD> ids;
    const WORD instance = static_cast<WORD>(main()->hClient);
    const size_t n = ql::render::selectionOf(instance).size();
    for (size_t i = 0; i < n; ++i) {
      CDBSTATUS st = 0;
      ids.push_back(CDBSENDSELECT(&st, instance, SEL_IDOF, static_cast<DWORD>(i), 0));
    }
    return ids;
  }
  bool pageSelected() { return (ql::render::selectionFlags(static_cast<WORD>(main()->hClient)) & 1) != 0; }
  // A book of one page with the rectangles 7, 9 and 11 apart, started.
  bool startThree(const char* file) {
    ObjectSpec a{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
    ObjectSpec b{8, {3600, 1440, 5040, 2880}, 0, 0xFF00, "", 9};
    ObjectSpec c{8, {1440, 3600, 2880, 5040}, 0, 0xFF0000, "", 11};
    if (!start(makeBook(file, 1, {}, {{1, a}, {1, b}, {1, c}}))) return false;
    pump();
    return true;
  }
  static std::string bounds(int id) {
    return ql::reader::evaluateText("bounds of rectangle id " + std::to_string(id), 256).value_or("(error)");
  }
};

TEST_F(ScriptSelection, SelectMakesTheObjectTheSelectionAndUnselectTakesItOut) {
  ObjectSpec low{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
  ObjectSpec high{8, {2160, 2160, 4320, 4320}, 0, 0xFF00, "", 9};
  ASSERT_TRUE(start(makeBook("select.qln", 1, {}, {{1, low}, {1, high}})));
  pump();
  struct Step {
    const char* command;
    std::vector<DWORD> after;
  };
  const Step steps[] = {
      {"select rectangle id 7", {7}},
      {"select rectangle id 9", {9}},      // the selection is replaced, not extended
      {"select rectangle id 9", {9}},      // once only
      {"unselect rectangle id 7", {9}},    // not selected: nothing changes
      {"unselect rectangle id 9", {}},
      {"unselect rectangle id 9", {}},
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(run(s.command)) << s.command << " " << error();
    EXPECT_EQ(selectedIds(), s.after) << s.command;
  }
  // The page itself, and back to an object.
  ASSERT_TRUE(run("select this page")) << error();
  EXPECT_TRUE(pageSelected());
  EXPECT_TRUE(selectedIds().empty());
  ASSERT_TRUE(run("select rectangle id 7")) << error();
  EXPECT_FALSE(pageSelected());
  EXPECT_EQ(selectedIds(), std::vector<DWORD>{7});
  ASSERT_TRUE(run("unselect this page")) << error();
  EXPECT_EQ(selectedIds(), std::vector<DWORD>{7}) << "the page was not selected";
}

TEST_F(ScriptSelection, WhatCannotBeSelectedIsRefused) {
  ObjectSpec box{8, {1440, 1440, 2880, 2880}, 0, 0xFF, "", 7};
  ASSERT_TRUE(start(makeBook("refuse.qln", 2, {}, {{1, box}, {2, box}})));
  pump();
  ASSERT_TRUE(run("select rectangle id 7")) << error();
  struct Case {
    const char* command;
    const char* error;
  };
  const Case cases[] = {
      {"select \"nothing\"", "Ce n'est pas un objet: nothing."},
      {"select this book", "Cette opération ne s'applique qu'aux objets graphiques."},
      {"unselect this book", "Cette opération ne s'applique qu'aux objets graphiques."},
      // on a page no window shows
      {"select rectangle id 7 of page 2",
       "Cet objet ne se trouve pas dans la page, l'arrière-plan ou le groupe dont les objets sont sélectionnés."},
      {"put rectangle id 7 into r\nhide r\nselect r", "Un objet masqué ne peut pas être sélectionné."},
      // the script editor belongs to the author level
      {"edit script of rectangle id 7",
       "Le script contient une commande ne pouvant être exécutée qu'au niveau Auteur."},
      {"insert graphic \"bitmap 1\" after char 2 of field 1",
       "Le script contient une commande ne pouvant être exécutée qu'au niveau Auteur."},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(run(c.command)) << c.command;
    EXPECT_EQ(error(), c.error) << c.command;
  }
}

TEST_F(ScriptSelection, AlignLinesTheSelectionUpAndUndoPutsItBack) {
  // Each object notes that it was told it moved.
  auto noting = [](const char* mark) {
    return std::string("to handle moved\n  set syserror to syserror & \"") + mark + ";\"\nend\n";
  };
  ObjectSpec a{8, {1440, 1440, 2880, 2880}, 0, 0xFF, noting("7"), 7};
  ObjectSpec b{8, {2160, 3000, 5040, 4000}, 0, 0xFF00, noting("9"), 9};
  ASSERT_TRUE(start(makeBook("align.qln", 1, {}, {{1, a}, {1, b}})));
  pump();
  VIEWERREC* v = main();
  CDBSTATUS st = 0;
  // Both selected: the union of their bounds is 1440,1440,5040,4000.
  CDBSENDSELECT(&st, static_cast<WORD>(v->hClient), SEL_ALL, 0, 0);
  ASSERT_EQ(selectedIds().size(), 2u);
  struct Case {
    const char* command;
    const char* seven;
    const char* nine;
  };
  const Case cases[] = {
      {"align alignright", "3600,1440,5040,2880", "2160,3000,5040,4000"},
      {"align alignleft", "2160,1440,3600,2880", "2160,3000,5040,4000"},
      {"align alignbottom", "2160,2560,3600,4000", "2160,3000,5040,4000"},
      {"align aligntop", "2160,2560,3600,4000", "2160,2560,5040,3560"},
      {"align 3", "2160,2560,3600,4000", "2160,3000,5040,4000"},  // bottom, by number
      {"align alignhorizontal", "2880,2560,4320,4000", "2160,3000,5040,4000"},  // centres on one x
      {"align verticalcenters", "2880,2560,4320,4000", "2160,2780,5040,3780"},  // on one y
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run("set syserror to empty"));
    ASSERT_TRUE(run(c.command)) << c.command << " " << error();
    EXPECT_EQ(bounds(7), c.seven) << c.command;
    EXPECT_EQ(bounds(9), c.nine) << c.command;
    // Both selected objects hear Moved, once each.
    const std::string heard = ql::reader::evaluateText("syserror", 256).value_or("(error)");
    EXPECT_EQ(heard.size(), 4u) << c.command << " " << heard;
    EXPECT_NE(heard.find("7;"), std::string::npos) << c.command << " " << heard;
    EXPECT_NE(heard.find("9;"), std::string::npos) << c.command << " " << heard;
  }
  // Undo puts the last one back.
  ASSERT_TRUE(READEREDITCOMMAND(v, kUndo));
  EXPECT_EQ(bounds(9), "2160,3000,5040,4000");
  // A rule outside 0-5, or nothing selected, is refused.
  EXPECT_FALSE(run("align 6"));
  EXPECT_EQ(error(), "Ce terme Quilltalk n'est pas valide: 6.");
  CDBSENDSELECT(&st, static_cast<WORD>(v->hClient), SEL_NONE, 0, 0);
  ASSERT_TRUE(run("set syserror to empty"));
  EXPECT_FALSE(run("align alignleft"));
  EXPECT_EQ(error(), "Aucun objet n'est sélectionné. Sélectionnez un objet et réessayez.");
  EXPECT_EQ(ql::reader::evaluateText("syserror", 256).value_or("(error)"), "") << "a refused align moves nothing";
}

// A select that is refused (a hidden object, an object of a group) leaves
// the selection as it was: the page itself, or the objects selected before.
TEST_F(ScriptSelection, ARefusedSelectKeepsTheSelection) {
  ASSERT_TRUE(startThree("keep.qln"));
  ASSERT_TRUE(run("hide rectangle id 11")) << error();
  struct Case {
    const char* before;  // what makes the selection first
    const char* refused;
    const char* error;
  };
  const Case cases[] = {
      {"select rectangle id 7", "select rectangle id 11", "Un objet masqué ne peut pas être sélectionné."},
      {"select this page", "select rectangle id 11", "Un objet masqué ne peut pas être sélectionné."},
      {"select rectangle id 7, rectangle id 9", "select rectangle id 9, rectangle id 11",
       "Un objet masqué ne peut pas être sélectionné."},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(run(c.before)) << c.before << " " << error();
    const std::vector<DWORD> ids = selectedIds();
    const bool page = pageSelected();
    EXPECT_FALSE(run(c.refused)) << c.refused;
    EXPECT_EQ(error(), c.error) << c.refused;
    EXPECT_EQ(selectedIds(), ids) << c.before;
    EXPECT_EQ(pageSelected(), page) << c.before;
  }
  // A member of a group is selected with its group, never alone.
  VIEWERREC* v = main();
  CDBSTATUS st = 0;
  const WORD instance = static_cast<WORD>(v->hClient);
  CDBSENDSELECT(&st, instance, SEL_NONE, 0, 0);
  ASSERT_TRUE(run("select rectangle id 7")) << error();
  ASSERT_TRUE(run("extend select rectangle id 9")) << error();
  CDBSENDSELECT(&st, instance, SEL_GROUP, 0, 0);
  ASSERT_EQ(st, 0);
  const std::vector<WORD> group = ql::render::selectionOf(instance);
  ASSERT_EQ(group.size(), 1u);
  EXPECT_FALSE(run("select rectangle id 9"));
  EXPECT_EQ(error(), "Cet objet ne se trouve pas dans la page, l'arrière-plan ou le groupe dont les objets sont sélectionnés.");
  EXPECT_EQ(ql::render::selectionOf(instance), group);
  // With the group open, its members join the selection one by one.
  CDBSENDSELECT(&st, instance, SEL_OPENGROUP, group[0], 0);
  ASSERT_EQ(st, 0);
  EXPECT_TRUE(run("extend select rectangle id 7, rectangle id 9")) << error();
  EXPECT_EQ(ql::render::selectionOf(instance).size(), 2u);
}

// `select L` with a list of several: the selection becomes all of them;
// an item that is no object refuses the whole and changes nothing.
TEST_F(ScriptSelection, SelectOfAListSelectsEachObject) {
  ASSERT_TRUE(startThree("list.qln"));
  struct Step {
    const char* command;
    bool ok;
    std::vector<DWORD> after;  // sorted
  };
  const Step steps[] = {
      {"select rectangle id 7, rectangle id 9", true, {7, 9}},
      {"select rectangle id 11, rectangle id 9", true, {9, 11}},  // replaced, not extended
      {"select rectangle id 7, rectangle id 7", true, {7}},
      {"select rectangle id 9, \"nothing\"", false, {7}},
      {"select rectangle id 11, this page", false, {7}},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(run(s.command), s.ok) << s.command << " " << error();
    std::vector<DWORD> ids = selectedIds();
    std::sort(ids.begin(), ids.end());
    EXPECT_EQ(ids, s.after) << s.command;
  }
}

}  // namespace
