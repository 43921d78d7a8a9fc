// Script dialogs run on the headless display, answered by the input script:
// the controls filled from the value list, the events sent to the host as
// expressions, the result list, and the ways a dialog ends.
#include <gtest/gtest.h>

#include <cstdlib>

#include "../internal.h"
#include "dialog_fixture.h"

using namespace dlgtest;

namespace {

const std::string kButton = "0x50010000";        // child, visible, tab stop, push button
const std::string kCheck = "0x50010003";         // automatic check box
const std::string kEdit = "0x50810080";          // bordered, auto scroll
const std::string kMultiEdit = "0x50810084";     // multi-line
const std::string kList = "0x50810001";          // notify
const std::string kMultiList = "0x50810009";     // notify, multiple selection
const std::string kDropList = "0x50010003";      // drop-down list
const std::string kStatic = "0x50000000";

// A dialog of every kind of control.
std::string form() {
  // The count in the header must match the controls that follow, here nine. Their order is also
  // the tab order: 102 stands before 101, so TAB goes from the number edit to the multi-line one.
  // The classes are the standard Windows codes: 0x80 button, 0x81 edit, 0x82 static, 0x83 list
  // box, 0x85 combo box.
  return header(9, "Form") + control(5, 5, 80, 12, 102, kEdit, "0x81", "") +
         control(5, 20, 80, 30, 101, kMultiEdit, "0x81", "") + control(5, 55, 80, 12, 103, kCheck, "0x80", "Agree") +
         control(5, 70, 80, 40, 104, kList, "0x83", "") + control(90, 5, 80, 60, 105, kDropList, "0x85", "") +
         control(90, 70, 80, 10, 106, kStatic, "0x82", "") + control(90, 85, 80, 40, 107, kMultiList, "0x83", "") +
         control(5, 130, 40, 14, 1, kButton, "0x80", "OK") + control(50, 130, 40, 14, 2, kButton, "0x80", "Cancel");
}

std::string formValues() {
  // Each entry is a name, a kind letter joined to the control identifier, and a value, with \x01
  // between entries. A name that begins with a hex digit needs a literal of its own: "\x01agree"
  // would be read as the character 0x1A followed by "gree".
  return std::string("count,I102,12\x01note,E101,first\x01") + "agree,B103,F\x01" + "pick,L104,a\r\n&b\r\nc\x01" +
         "size,C105,small\r\n&medium\r\nlarge\x01" + "label,S106,Hello\x01" + "many,L107,x\r\n&y\r\n&z\x01" +
         "ok,B1,\x01" + "cancel,B2,";
}

// A name that is not in the results comes back as "#-30", so a missing entry can be compared like
// any other value.
std::string valueOf(const std::string& results, const char* name) { return text(GETVALUE(results.c_str(), name)); }

// Reads the number after the first bracket: "QLNDialogCommand(5, 1, ..." gives 5. Without a
// bracket npos + 1 wraps to 0, the parse starts at the first letter and the result is 0.
unsigned dialogOf(const std::string& expr) { return static_cast<unsigned>(std::strtoul(expr.c_str() + expr.find('(') + 1, nullptr, 10)); }

}  // namespace

TEST_F(DialogTest, ControlsFilledAnsweredAndReturned) {
  // TAB moves from 102 to the multi-line edit and selects its text, so typing "two" replaces
  // "first". RETURN there starts a new line and does not press OK.
  script("wait 10\nsettext 102 \"42\"\nkey TAB\ntext \"two\"\nkey RETURN\ntext \"lines\"\npress 103\nselect 104 \"c\"\n"
         "select 105 \"large\"\npress OK\n");
  std::string r = text(DIALOGCALLBACK(host_, form().c_str(), formValues().c_str(), "card \"Main\""));
  // A list box returns its chosen texts, then their positions counted from 1, each followed by a
  // comma: y and z of x, y, z give "y\r\nz,2,3,". The combo box returns only its text. The label
  // is not in the result list, hence -30, and only the button that closed the dialog is TRUE.
  struct Case {
    const char* name;
    std::string want;
  } cases[] = {
      {"count", "42"},          {"note", "two\r\nlines"}, {"agree", "TRUE,"}, {"pick", "c,3,"},
      {"size", "large"},        {"label", "#-30"},        {"many", "y\r\nz,2,3,"},
      {"ok", "TRUE,"},          {"cancel", "FALSE,"},
  };
  for (const Case& c : cases) EXPECT_EQ(valueOf(r, c.name), c.want) << c.name;

  std::vector<std::string> init = heardStarting("QLNDialogInit(");
  ASSERT_EQ(init.size(), 1u);
  EXPECT_NE(init[0].find(") of card \"Main\""), std::string::npos) << init[0];
  unsigned d = dialogOf(init[0]);
  std::vector<std::string> commands = heardStarting("QLNDialogCommand(");
  ASSERT_FALSE(commands.empty());
  const std::string last = commands.back();
  // Searching backwards from position 0 matches only at the start, so this checks the dialog
  // number and control 1 together. The notification that follows is left open.
  EXPECT_EQ(last.rfind(cat("QLNDialogCommand(", d, ", 1, "), 0), 0u) << last;
  EXPECT_NE(last.find(", \"ok\") of card \"Main\""), std::string::npos) << last;
  EXPECT_EQ(heardStarting(cat("QLNDialogDestroy(", d, ") of card")).size(), 1u);
}

TEST_F(DialogTest, ValuesOnOpeningComeBackUnchanged) {
  script("wait 10\npress OK\n");
  std::string r = text(DIALOG(form().c_str(), formValues().c_str()));
  EXPECT_EQ(valueOf(r, "count"), "12");
  EXPECT_EQ(valueOf(r, "note"), "first");
  // The values keep their meaning but not their form: F comes back as "FALSE,", and the list with
  // &b marked comes back as "b,2,".
  EXPECT_EQ(valueOf(r, "agree"), "FALSE,");
  EXPECT_EQ(valueOf(r, "pick"), "b,2,");
  EXPECT_EQ(valueOf(r, "size"), "medium");
  // Without a host nothing is reported.
  EXPECT_TRUE(host().heard.empty());
}

TEST_F(DialogTest, WaysADialogEnds) {
  const std::string def = header(3) + control(5, 5, 40, 14, 1, kButton, "0x80", "OK") +
                          control(50, 5, 40, 14, 2, kButton, "0x80", "Cancel") +
                          control(95, 5, 40, 14, 110, kButton, "0x80", "Go") +
                          "";
  // A button's value decides what pressing it does: T ends the dialog as OK and F as cancelled.
  // With no input at all the dialog is cancelled too.
  struct Case {
    const char* what;
    const char* input;
    const char* goValue;
    bool ok;
  } cases[] = {
      {"OK", "wait 10\npress OK\n", "", true},
      {"Cancel", "wait 10\npress Cancel\n", "", false},
      {"button valued T", "wait 10\npress Go\n", "T", true},
      {"button valued F", "wait 10\npress Go\n", "F", false},
      {"unanswered", "", "", false},
  };
  for (const Case& c : cases) {
    std::string values = std::string("ok,B1,\x01" "cancel,B2,\x01go,B110,") + c.goValue;
    script(c.input);
    std::string r = text(DIALOGCALLBACK(host_, def.c_str(), values.c_str(), "me"));
    if (c.ok) {
      // The result list tells which button closed the dialog. With the value T it was Go, so go is
      // TRUE and ok is FALSE; with an empty value it was OK, and the two are the other way round.
      EXPECT_EQ(valueOf(r, "ok"), std::string(c.goValue[0] ? "FALSE," : "TRUE,")) << c.what;
      EXPECT_EQ(valueOf(r, "go"), std::string(c.goValue[0] ? "TRUE," : "FALSE,")) << c.what;
    } else {
      EXPECT_EQ(r, "#-1") << c.what;
    }
  }
}

TEST_F(DialogTest, AScriptAnswerOfZeroKeepsTheDialogOpen) {
  // Only commands of control 1 hold ", 1, " and get the answer 0. Those of Cancel carry 2 and get
  // 1, so the dialog can still end.
  host().answer = [](const std::string& e) -> WORD { return e.find(", 1, ") != std::string::npos ? 0 : 1; };
  script("wait 10\npress OK\n");
  const std::string def = header(2) + control(5, 5, 40, 14, 1, kButton, "0x80", "OK") +
                          control(50, 5, 40, 14, 2, kButton, "0x80", "Cancel");
  // OK was refused by the script; the unanswered dialog then cancels.
  EXPECT_EQ(text(DIALOGCALLBACK(host_, def.c_str(), "ok,B1,\x01" "cancel,B2,", "me")), "#-1");
  // Without this check the -1 above could also come from a press of OK that never reached the
  // host.
  EXPECT_FALSE(heardStarting("QLNDialogCommand(").empty());
}

TEST_F(DialogTest, DoubleClickInAListEndsAsOkUnlessNoDismiss) {
  for (const char* title : {"Names", "NoDismiss"}) {
    // The title is the list box's own text, and it alone decides whether a double click closes the
    // dialog. There is no OK button, so an OK result can only come from the list.
    const std::string def = header(2) + control(5, 5, 80, 60, 104, kList, "0x83", title) +
                            control(5, 70, 40, 14, 2, kButton, "0x80", "Cancel");
    // Once the dialog is up, a double click on the list's first item.
    host().answer = [](const std::string& e) -> WORD {
      // The click needs screen coordinates, which exist only once the dialog is up, so the input
      // is loaded from inside the init event. The small offsets from the list's corner land on its
      // first item.
      if (e.rfind("QLNDialogInit(", 0) == 0) {
        RECT rc{};
        GetWindowRect(GetDlgItem(static_cast<HWND>(dialogOf(e)), 104), &rc);
        std::string input = cat("wait 10\ndblclick ", rc.left + 8, " ", rc.top + 6, "\n");
        PlatformLoadInputScript(input.c_str(), nullptr, 0);
      }
      return 1;
    };
    std::string r = text(DIALOGCALLBACK(host_, def.c_str(), "pick,L104,a\r\nb\x01" "cancel,B2,", "me"));
    if (std::string(title) == "NoDismiss") {
      // The double click closed nothing, the input ran out and the dialog was cancelled.
      EXPECT_EQ(r, "#-1");
    } else {
      EXPECT_EQ(valueOf(r, "pick"), "a,1,") << r;
    }
  }
}

TEST_F(DialogTest, NumberEditsTakeDigitsAndALeadingMinus) {
  const std::string def = header(2) + control(5, 5, 80, 12, 102, kEdit, "0x81", "") +
                          control(5, 70, 40, 14, 1, kButton, "0x80", "OK");
  // Beeps are compared as a difference, so any counted earlier do not matter.
  DWORD beeps = PlatformBeepCount();
  // The letter and the second minus are refused with a beep each, leaving -123. BACK removes the
  // 3, and RETURN presses OK with -12.
  script("wait 10\ntext \"-1a2-3\"\nkey BACK\nkey RETURN\n");
  std::string r = text(DIALOGCALLBACK(host_, def.c_str(), "count,I102,\x01ok,B1,", "me"));
  EXPECT_EQ(valueOf(r, "count"), "-12");
  EXPECT_EQ(PlatformBeepCount() - beeps, 2u);
}

TEST_F(DialogTest, ScriptsWorkOnTheRunningDialogsControls) {
  std::vector<std::string> seen;
  // The work is done inside the init event because the controls can be found by name only while
  // their dialog runs. Other events get 1, so that OK can close it.
  host().answer = [&seen](const std::string& e) -> WORD {
    if (e.rfind("QLNDialogInit(", 0) != 0) return 1;
    HWND d = static_cast<HWND>(dialogOf(e));
    seen.push_back(std::to_string(CONTROLNAMETOID(d, "pick")));
    seen.push_back(std::to_string(CONTROLNAMETOID(d, "nobody")));
    seen.push_back(text(CONTROLIDTONAME(d, 105)));
    SETLISTBOXITEMS(d, "pick", "one\r\n&two\r\nthree");
    // The new item is the fourth, and its position is the result. Deleting "one" then moves the
    // others up, so "three" is second when it is selected below and the final result reads
    // "three,2,".
    seen.push_back(std::to_string(ADDLISTBOXITEM(d, "pick", "four")));
    DELETELISTBOXITEM(d, "pick", "one");
    seen.push_back(text(GETLISTBOXITEMS(d, "pick")));
    SETNLISTBOXSELECTION(d, "many", "1,3");
    seen.push_back(text(GETNLISTBOXSELECTION(d, "many")));
    SETLISTBOXSELECTION(d, "pick", "three");
    seen.push_back(text(GETLISTBOXSELECTION(d, "pick")));
    SETCOMBOBOXITEMS(d, "size", "s\r\n&m");
    seen.push_back(text(GETCONTROLTEXT(d, "size")));
    ENABLECONTROL(d, "note", FALSE);
    seen.push_back(std::to_string(ISCONTROLENABLED(d, "note")));
    SETBUTTONCHECK(d, "agree", TRUE);
    seen.push_back(std::to_string(ISBUTTONCHECKED(d, "agree")));
    SETCONTROLTEXT(d, "label", "Bye");
    seen.push_back(text(GETCONTROLTEXT(d, "label")));
    SETDIALOGFOCUS(d, "count");
    seen.push_back(text(GETDIALOGFOCUS(d)));
    seen.push_back(std::to_string(SETCONTROLTEXT(d, "nobody", "x")));
    return 0;  // the focus stays where the script put it
  };
  script("wait 10\npress OK\n");
  std::string r = text(DIALOGCALLBACK(host_, form().c_str(), formValues().c_str(), "me"));
  // 0xFFE2 is -30 as an unsigned 16-bit word, the form in which CONTROLNAMETOID returns "not
  // found". SETCONTROLTEXT returns the same code signed, as the last entry shows.
  std::vector<std::string> want = {"104", std::to_string(0xFFE2), "size", "4", "two\r\nthree\r\nfour", "1,3,",
                                   "three", "m", "0", "1", "Bye", "count", "-30"};
  EXPECT_EQ(seen, want);
  EXPECT_EQ(valueOf(r, "pick"), "three,2,");
  EXPECT_EQ(valueOf(r, "agree"), "TRUE,");
  // Outside a running dialog the controls are not found.
  EXPECT_EQ(CONTROLNAMETOID(host_, "pick"), 0xFFE2);
  EXPECT_EQ(text(GETCONTROLTEXT(0, "pick")), "#-30");
}

TEST_F(DialogTest, AnEleventhDialogIsRefused) {
  std::vector<std::string> results;
  const std::string def = header(1) + control(5, 5, 40, 14, 2, kButton, "0x80", "Cancel");
  host().answer = [&](const std::string& e) -> WORD {
    // Each init event opens the next dialog before its own call returns, so they nest. The
    // eleventh is refused before it sends an init event, and that ends the recursion.
    if (e.rfind("QLNDialogInit(", 0) == 0)
      results.push_back(text(DIALOGCALLBACK(host_, def.c_str(), "cancel,B2,", "me")));
    return 1;
  };
  EXPECT_EQ(text(DIALOGCALLBACK(host_, def.c_str(), "cancel,B2,", "me")), "#-1");
  // Ten dialogs ran one inside the other; the eleventh had no record.
  ASSERT_EQ(results.size(), 10u);
  // Results are stored as the calls return, innermost first, so the refusal is at the front. The
  // nine after it are dialogs that got no input and were cancelled; the outermost is checked
  // directly above.
  EXPECT_EQ(results.front(), "#-20");
  for (size_t i = 1; i < results.size(); ++i) EXPECT_EQ(results[i], "#-1");
  // All records are free again.
  host().answer = nullptr;
  // The host's answer hook is cleared first, as otherwise this dialog would start the nesting
  // again.
  EXPECT_EQ(text(DIALOGCALLBACK(host_, def.c_str(), "cancel,B2,", "me")), "#-1");
}

TEST_F(DialogTest, BadArgumentsAndFieldsGiveErrors) {
  struct Case {
    // An empty definition counts as a bad argument. One with a header that is not a number, or
    // with an unknown class, counts as bad definition text.
    const char* what;
    std::string def, values;
    std::string want;
  } cases[] = {
      {"no definition", "", "", "#-3"},
      {"bad definition", "x,1,2", "", "#-10"},
      {"class that does not exist", header(1) + control(5, 5, 40, 14, 2, kButton, "NoSuchClass", "x"), "", "#-10"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(text(DIALOGCALLBACK(host_, c.def.c_str(), c.values.c_str(), "me")), c.want) << c.what;
  // The object text of 300 characters is over the limit of 255, and the call gives -3.
  EXPECT_EQ(text(DIALOGCALLBACK(host_, header(0).c_str(), "", std::string(300, 'o').c_str())), "#-3");

  // Value lists that do not fit the dialog: missing fields, unknown kinds,
  // identifiers of no control. The dialog still runs.
  const std::string def = header(2) + control(5, 5, 40, 14, 1, kButton, "0x80", "OK") +
                          control(5, 25, 80, 12, 102, kEdit, "0x81", "");
  script("wait 10\npress OK\n");
  std::string r = text(DIALOGCALLBACK(host_, def.c_str(), "\x01\x01,\x01x\x01y,Q102,v\x01z,L999,a\r\n&b\x01ok,B1", "me"));
  // The code is 0 and not -30, so y, with its unknown kind, and z, with no control 999, are still
  // in the result list but have no text. The entry ok came without a value field and still works
  // as a button.
  EXPECT_EQ(valueOf(r, "y"), "#0");
  EXPECT_EQ(valueOf(r, "z"), "#0");
  EXPECT_EQ(valueOf(r, "ok"), "TRUE,");
}
