#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "help_fixture.h"
#include "ql30utl/report.h"

namespace {

using helpt::HelpTest;

std::string keywordAt(const std::string& line, const std::string& mark, int offset = 0,
                      std::vector<const char*> earlier = {}) {
  size_t at = line.find(mark);
  EXPECT_NE(at, std::string::npos) << mark;
  char out[ql::utl::help::kKeywordSize];
  std::memset(out, 'z', sizeof out);
  ql::utl::help::keywordInText(line.c_str(), static_cast<int>(at) + offset, earlier.data(),
                          static_cast<int>(earlier.size()), out);
  return out;
}

TEST(KeywordText, WordUnderTheCaretWidensIntoItsCompound) {
  struct Case {
    const char* line;
    const char* mark;  // the caret sits on this text's first character plus offset
    int offset;
    const char* want;
  } cases[] = {
      {"if x > 3 then", "if", 1, "IF/THEN/ELSE"},
      {"if x > 3 then", "then", 2, "IF/THEN/ELSE"},
      {"do", "do", 0, "DO/UNTIL"},
      {"until count = 10", "until", 4, "DO/UNTIL"},
      {"conditions", "cond", 3, "CONDITIONS/WHEN/ELSE"},
      {"  when x = 1", "when", 0, "CONDITIONS/WHEN/ELSE"},
      {"end if", "end", 0, "IF/THEN/ELSE"},
      {"end conditions", "end", 1, "CONDITIONS/WHEN/ELSE"},
      {"if a is not in b then", "is", 0, "IS NOT IN"},
      {"if a is not in b then", "not", 1, "IS NOT IN"},
      {"if a is not in b then", "in b", 0, "IS NOT IN"},
      {"if a Is NoT b then", "NoT", 2, "IS NOT"},
      {"if a is in b", "in", 1, "IS IN"},
      {"if a is b", "is", 0, "is"},
      {"put x in y", "in", 0, "in"},
      {"to handle buttonClick", "handle", 3, "TO HANDLE"},
      {"to handle buttonClick", "to", 0, "TO HANDLE"},
      {"to get name", "get", 0, "TO GET"},
      {"send buttonClick to page 1", "send", 0, "send"},
      {"send to x", "to", 1, "SEND TO"},
      {"save as \"a.qln\"", "as", 0, "SAVE AS"},
      {"save changes", "save", 2, "SAVE CHANGES"},
      {"stop spooler", "spooler", 4, "STOP SPOOLER"},
      {"start spooler", "start", 0, "START SPOOLER"},
      {"add menuItem \"x\" to menu \"y\"", "menuItem", 0, "ADD MENUITEM"},
      {"remove menu \"y\"", "remove", 0, "REMOVE MENU"},
      {"check menuitem 3", "check", 0, "CHECK MENUITEM"},
      {"put 3 into x", "into", 2, "into"},
      {"put abc1def into x", "1", 0, "abc1def"},     // a digit in a word: back to its start
      {"x <= 3", "<=", 0, "<="},
      {"x <= 3", "=", 0, "="},                       // not a letter: the word starts at the caret
      {"put (a, b)", "(", 0, ""},                    // a separator under the caret
      {"put x", " x", 0, ""},
      {"put \xC9t\xE9 into x", "t\xE9", 1, "\xC9t\xE9"},  // accented letters belong to words
  };
  for (const Case& k : cases) EXPECT_EQ(keywordAt(k.line, k.mark, k.offset), k.want) << k.line << " @" << k.mark;
  char out[ql::utl::help::kKeywordSize] = "junk";
  ql::utl::help::keywordInText("put x", 5, nullptr, 0, out);  // past the end of the line
  EXPECT_STREQ(out, "");
  ql::utl::help::keywordInText("put x", -1, nullptr, 0, out);
  EXPECT_STREQ(out, "");
  ql::utl::help::keywordInText(nullptr, 0, nullptr, 0, out);
  EXPECT_STREQ(out, "");
}

TEST(KeywordText, KeywordsOfFortyCharactersOrMoreComeBackEmpty) {
  std::string w39(39, 'a'), w40(40, 'b'), w175(175, 'c');
  EXPECT_EQ(keywordAt("put " + w39 + " into x", "a", 20), w39);
  EXPECT_EQ(keywordAt("put " + w40 + " into x", "b", 20), "");
  EXPECT_EQ(keywordAt(w175, "c", 174), "");
  // The words around a long word are read without harm.
  EXPECT_EQ(keywordAt(w175 + " is not " + w175, "is", 0), "IS NOT");
}

TEST(KeywordText, ElseNamesTheBlockItBelongsTo) {
  struct Case {
    std::vector<const char*> earlier;  // nearest line first
    const char* line;
    const char* want;
  } cases[] = {
      {{}, "if x then put 1 else put 2", "IF/THEN/ELSE"},
      {{"  when 1", "conditions x"}, "  else", "CONDITIONS/WHEN/ELSE"},
      {{"  put 2", "if x then"}, "else", "IF/THEN/ELSE"},
      // An inner block closed before the ELSE does not own it.
      {{"  end if", "    put 1", "  if y then", "conditions"}, "else", "CONDITIONS/WHEN/ELSE"},
      {{"  end conditions", "    when 2", "  conditions", "if x then"}, "else", "IF/THEN/ELSE"},
      {{"end", "if a then", "when 3"}, "else", "CONDITIONS/WHEN/ELSE"},
      {{}, "else", "IF/THEN/ELSE"},  // nothing to go by
  };
  for (const Case& k : cases) {
    std::string line = k.line;
    EXPECT_EQ(keywordAt(line, "else", 1, k.earlier), k.want) << k.line << " after " << k.earlier.size();
  }
}

// The script windows: a command window with a one-line "Edit", a script
// editor with a multi-line "BufEdit" (an edit control under its own class).
class KeywordWindows : public HelpTest {
 protected:
  void SetUp() override {
    HelpTest::SetUp();
    for (const char* name : {"QLNCommand", "ScriptEditor", "QlOtherFrame"}) {
      WNDCLASS wc{};
      wc.lpfnWndProc = DefWindowProc;
      wc.lpszClassName = name;
      RegisterClass(&wc);
    }
    WNDCLASS edit{};
    ASSERT_TRUE(GetClassInfo(0, "EDIT", &edit));
    edit.lpszClassName = "BufEdit";
    edit.hInstance = 0;
    RegisterClass(&edit);
  }
  HWND frame(const char* cls) {
    return track(CreateWindow(cls, "frame", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 400, 300, 0, 0, 0, nullptr));
  }
  HWND edit(HWND parent, const char* cls, const char* text, DWORD style = 0) {
    // Lines are not wrapped: one script line is one line of the control.
    HWND e = track(CreateWindow(cls, text, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL | style, 0, 0, 300, 200, parent,
                                0, 0, nullptr));
    return e;
  }
  static void caret(HWND e, int at) { SendMessage(e, EM_SETSEL, 0, MAKELONG(at, at)); }
  int ask(HWND top, HWND focus, std::string* keyword) {
    char out[ql::utl::help::kKeywordSize];
    std::memset(out, 'z', sizeof out);
    int r = ql::utl::help::scriptKeyword(top, focus, out);
    *keyword = out;
    return r;
  }
};

TEST_F(KeywordWindows, OnlyScriptTextWindowsGiveKeywords) {
  struct Case {
    const char* frameClass;
    const char* editClass;
    int want;
  } cases[] = {
      {"QLNCommand", "EDIT", 4},   {"ScriptEditor", "BufEdit", 4}, {"QLNCommand", "BufEdit", 1},
      {"ScriptEditor", "EDIT", 1}, {"QlOtherFrame", "EDIT", 1},      {"QlOtherFrame", "BufEdit", 1},
  };
  for (const Case& k : cases) {
    HWND f = frame(k.frameClass);
    HWND e = edit(f, k.editClass, "if a is not in b then", ES_MULTILINE);
    caret(e, 10);
    std::string kw;
    EXPECT_EQ(ask(f, e, &kw), k.want) << k.frameClass << "/" << k.editClass;
    EXPECT_EQ(kw, k.want == 4 ? "IS NOT IN" : "") << k.frameClass << "/" << k.editClass;
  }
  // An edit control without a parent is no script window either.
  HWND lone = track(CreateWindow("EDIT", "if", WS_POPUP, 0, 0, 100, 30, 0, 0, 0, nullptr));
  std::string kw;
  EXPECT_EQ(ask(lone, lone, &kw), 1);
}

TEST_F(KeywordWindows, CaretLineIsReadFromTheControl) {
  HWND f = frame("ScriptEditor");
  std::string text = "to handle buttonClick\r\n  if x then\r\n    put 1\r\n  else\r\n    save as y\r\nend buttonClick";
  HWND e = edit(f, "BufEdit", text.c_str(), ES_MULTILINE);
  struct Case {
    const char* mark;
    int offset;
    const char* want;
  } cases[] = {
      {"handle", 2, "TO HANDLE"}, {"then", 0, "IF/THEN/ELSE"}, {"else", 3, "IF/THEN/ELSE"},
      {"as y", 0, "SAVE AS"},     {"put", 1, "put"},           {"buttonClick\r", 6, "buttonClick"},
  };
  for (const Case& k : cases) {
    caret(e, static_cast<int>(text.find(k.mark)) + k.offset);
    std::string kw;
    EXPECT_EQ(ask(f, e, &kw), 4) << k.mark;
    EXPECT_EQ(kw, k.want) << k.mark;
  }
  // The one-line command window reads its text.
  HWND c = frame("QLNCommand");
  HWND line = edit(c, "EDIT", "stop spooler");
  caret(line, 8);
  std::string kw;
  EXPECT_EQ(ask(c, line, &kw), 4);
  EXPECT_EQ(kw, "STOP SPOOLER");
}

struct Reported {};
std::string g_report;
void throwingSink(const char*, const char* text, UINT) {
  g_report = text;
  throw Reported{};
}

TEST_F(KeywordWindows, WindowsThatDoNotExistAreReported) {
  ql::utl::ReportSink old = ql::utl::setReportSink(throwingSink);
  HWND f = frame("QLNCommand");
  HWND e = edit(f, "EDIT", "if");
  HWND gone = track(CreateWindow("EDIT", "", WS_POPUP, 0, 0, 10, 10, 0, 0, 0, nullptr));
  DestroyWindow(gone);
  std::string kw;
  EXPECT_THROW(ask(f, gone, &kw), Reported);
  EXPECT_EQ(g_report, "Expression IsWindow (hwndFocus), File gdimgr/qlnf1, Line 205\n");
  EXPECT_THROW(ask(gone, e, &kw), Reported);
  EXPECT_EQ(g_report, "Expression IsWindow (hwndActive), File gdimgr/qlnf1, Line 206\n");
  ql::utl::setReportSink(old);
}

TEST_F(KeywordWindows, F1ShowsKeywordHelpOrContextHelp) {
  HWND f = frame("ScriptEditor");
  HWND e = edit(f, "BufEdit", "do\r\n  put 1\r\nuntil done", ES_MULTILINE);
  SetActiveWindow(f);
  SetFocus(e);
  caret(e, 0);
  EXPECT_TRUE(PROCESSVALIDF1());
  EXPECT_EQ(helpt::requests(), std::vector<std::string>{"QL30.HLP HELP_PARTIALKEY \"DO/UNTIL\""});
  EXPECT_EQ(ql::platform::winhelp::log()[0].hwnd, f);

  // A keyword too long to name still opens the search, with an empty key.
  ql::platform::winhelp::clearLog();
  SetWindowText(e, std::string(45, 'q').c_str());
  caret(e, 3);
  EXPECT_TRUE(PROCESSVALIDF1());
  EXPECT_EQ(helpt::requests(), std::vector<std::string>{"QL30.HLP HELP_PARTIALKEY \"\""});

  // Another window: context help when there is a context, else nothing.
  HWND other = frame("QlOtherFrame");
  HWND plain = edit(other, "EDIT", "if");
  SetActiveWindow(other);
  SetFocus(plain);
  ql::platform::winhelp::clearLog();
  EXPECT_FALSE(PROCESSVALIDF1());
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
  CXTHELPSETCONTEXT(1, 717);
  EXPECT_TRUE(PROCESSVALIDF1());
  EXPECT_EQ(helpt::requests(),
            std::vector<std::string>{"QL30.HLP HELP_CONTEXT " + std::to_string(helpt::shippedNumber(2, 1, 717))});
  // No focus window: no help at all.
  ql::platform::winhelp::clearLog();
  SetFocus(0);
  EXPECT_FALSE(PROCESSVALIDF1());
  EXPECT_TRUE(ql::platform::winhelp::log().empty());
}

HHOOK g_hook = 0;
int g_f1 = 0;
LRESULT f1Hook(int code, WPARAM vk, LPARAM lParam) {
  // Key down (bit 31 clear) of F1: help, and the key goes no further.
  if (code == HC_ACTION && vk == VK_F1 && !(lParam & 0x80000000)) {
    ++g_f1;
    if (PROCESSVALIDF1()) return 1;
  }
  return CallNextHookEx(g_hook, code, vk, lParam);
}

TEST_F(KeywordWindows, F1KeyThroughAKeyboardHook) {
  HWND f = frame("QLNCommand");
  HWND e = edit(f, "EDIT", "put x is in y");
  SetActiveWindow(f);
  SetFocus(e);
  caret(e, 9);
  g_f1 = 0;
  g_hook = SetWindowsHookEx(WH_KEYBOARD, f1Hook, 0, 0);
  ASSERT_NE(g_hook, 0u);
  char err[128] = "";
  ASSERT_TRUE(PlatformLoadInputScript("key F1\nkey A\n", err, sizeof err)) << err;
  MSG m;
  while (GetMessage(&m, 0, 0, 0)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  }
  UnhookWindowsHookEx(g_hook);
  EXPECT_EQ(g_f1, 1);
  EXPECT_EQ(helpt::requests(), std::vector<std::string>{"QL30.HLP HELP_PARTIALKEY \"IS IN\""});
  // F1 was taken by the hook; the other key reached the control.
  char text[64];
  GetWindowText(e, text, sizeof text);
  EXPECT_EQ(std::string(text), "put x is ain y");
}

}  // namespace
