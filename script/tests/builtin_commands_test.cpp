// The standard built-ins that reach outside the runtime: the request and
// ask dialogs answered by the headless display's input script, `run` as an
// argument vector, linked library routines, the pointer functions over known
// blocks, and the stand-in of built-ins not present yet. Built-ins are
// called from assembled code, as compiled code calls them.
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "exec_fixture.h"
#include "platform/user.h"
#include "ql30utl/units.h"
#include "script/builtin_families.h"
#include "script/builtin_shell.h"
#include "script/language.h"
#include "script/evaluate.h"
#include "script/linked.h"
#include "script/script_files.h"
#include "platform/kernel.h"

namespace {

using exectest::ExecTest;

class Commands : public ExecTest {
 protected:
  void SetUp() override {
    ExecTest::SetUp();
    if (HasFatalFailure()) return;
    ASSERT_TRUE(PlatformInitDisplay("headless", 640, 480));
    ql::script::installLanguage();
  }
  void TearDown() override {
    PlatformLoadInputScript("", nullptr, 0);
    ExecTest::TearDown();
  }
  VALUE str(const std::string& s) {
    VALUE v = 0;
    EXPECT_TRUE(VALUENEWSTRING(&ctx, &v, s.data(), static_cast<UINT>(s.size())));
    return v;
  }
  static std::string push(VALUE v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "PUSHID 0x%08X\n", v);
    return buf;
  }
  // Calls a callee-removes built-in answering a value with these arguments.
  VALUE call(unsigned builtin, const std::vector<VALUE>& args) {
    std::string body = "ENTER 0\n";
    for (VALUE v : args) body += push(v);
    body += "CALLBIPD " + std::to_string(builtin) + "\nRETD";
    return runBody(body);
  }
  std::string asText(VALUE v) {
    VALUE t = 0;
    return VALUETOSTRING(&ctx, &t, v) ? text(t) : "<no text>";
  }
  std::string answer(const std::string& script, unsigned builtin, const std::vector<VALUE>& args) {
    EXPECT_TRUE(PlatformLoadInputScript(script.c_str(), nullptr, 0));
    VALUE v = call(builtin, args);
    return v == VALUE_EMPTY ? "<empty>" : text(v);
  }
};

constexpr unsigned kRequest = 43, kAsk = 18, kAskPassword = 209, kRun = 46, kDllFunctions = 490;

TEST_F(Commands, DialogsAnswerWhatTheUserChose) {
  VALUE q = str("Continuer ?"), yes = str("Oui"), no = str("Non"), later = str("Plus tard");
  struct Case {
    const char* what;
    std::string script;
    unsigned builtin;
    std::vector<VALUE> args;
    std::string want;
  } cases[] = {
      {"the button pressed", "press \"Non\"\n", kRequest, {q, yes, no, VALUE_EMPTY}, "Non"},
      {"three buttons", "press \"Plus tard\"\n", kRequest, {q, yes, no, later}, "Plus tard"},
      {"OK alone without buttons", "press OK\n", kRequest, {q, VALUE_EMPTY, VALUE_EMPTY, VALUE_EMPTY}, "OK"},
      {"unanswered: the last, cautious button", "", kRequest, {q, yes, no, VALUE_EMPTY}, "Non"},
      {"the text typed", "settext 101 \"Zo\xC3\xA9\"\npress OK\n", kAsk, {q, str("Anne")}, "Zo\xE9"},
      {"the default kept", "press OK\n", kAsk, {q, str("Anne")}, "Anne"},
      {"cancelled: empty", "settext 101 \"x\"\npress Annuler\n", kAsk, {q, str("Anne")}, "<empty>"},
      {"a password", "settext 101 \"s3cret\"\npress OK\n", kAskPassword, {q}, "s3cret"},
  };
  for (const Case& c : cases) EXPECT_EQ(answer(c.script, c.builtin, c.args), c.want) << c.what;
  EXPECT_TRUE(reports.empty());
}

TEST_F(Commands, RunStartsAProgramFromAnArgumentVectorNeverAShell) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("qlrun." + std::to_string(::getpid()));
  fs::create_directories(dir);
  // Through a shell this would make two files, a and b.
  std::string line = "touch " + (dir / "a;touch").string() + " " + (dir / "b").string();
  runBody("ENTER 0\n" + push(str(line)) + "PUSHIB 0\nCALLBIP " + std::to_string(kRun) + "\nRET");
  EXPECT_TRUE(reports.empty());
  for (int i = 0; i < 200 && !fs::exists(dir / "b"); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(fs::exists(dir / "a;touch"));
  EXPECT_TRUE(fs::exists(dir / "b"));
  EXPECT_FALSE(fs::exists(dir / "a"));
  fs::remove_all(dir);

  // A host path is not a program a script may name; an unknown program fails.
  struct {
    std::string line;
    WORD code;
    std::string message;
  } refused[] = {
      {"/bin/sh -c true", 8402, "Ce chemin est en dehors des lecteurs accessibles aux scripts: /bin/sh."},
      {"no-such-program-of-quillon", 8404, "Impossible de lancer le programme: no-such-program-of-quillon."},
      {"", 8404, "Impossible de lancer le programme: ."},
  };
  for (const auto& r : refused) {
    reports.clear();
    runBody("ENTER 0\n" + push(str(r.line)) + "PUSHIB 0\nCALLBIP " + std::to_string(kRun) + "\nRET");
    ASSERT_EQ(reports.size(), 1u) << r.line;
    EXPECT_EQ(reports[0].wCode, r.code);
    EXPECT_EQ(reports[0].message, r.message);
  }
  EXPECT_EQ(ql::script::splitCommandLine("a \"b c\"  d\"e f\""), (std::vector<std::string>{"a", "b c", "de f"}));
}

TEST_F(Commands, LinkedRoutinesOfACompanionLibraryAreCalledWithTheirTypes) {
  ql::script::LinkedFunction f{"QL30DOS", "fileExists", "FILEEXISTS", ql::script::kLtInt, {ql::script::kLtString}};
  ASSERT_TRUE(ql::script::linkFunction(&ctx, f)) << ctx.err.wCode;
  const ql::script::LinkedFunction* linked = ql::script::linkedFunction("FILEEXISTS");
  ASSERT_NE(linked, nullptr);
  VALUE r = 0;
  ASSERT_TRUE(ql::script::callLinked(&ctx, *linked, {str("q:\\no\\such\\file.txt")}, &r));
  EXPECT_EQ(asText(r), "-15");  // the routine read the text: drive Q: is invalid (DOS error 15)
  EXPECT_EQ(asText(call(kDllFunctions, {str("ql30dos")})), "fileExists");
  EXPECT_EQ(ql::script::linkedLibraries(), std::vector<std::string>{"QL30DOS"});
  EXPECT_EQ(asText(runBody("ENTER 0\nPUSHIB 128\nCALLBIPD 124\nRETD")), "QL30DOS");  // sysLinkedDLLs
  EXPECT_EQ(asText(runBody("ENTER 0\nPUSHIB 1\nCALLBIPD 124\nRETD")), "");          // arglist: its own
  EXPECT_EQ(ql::script::unlinkLibrary("ql30dos"), 1u);
  EXPECT_EQ(ql::script::linkedFunction("fileExists"), nullptr);

  struct {
    ql::script::LinkedFunction f;
    WORD code;
  } refused[] = {
      {{"QL30DOS", "nope", "NOSUCHROUTINE", ql::script::kLtInt, {}}, ql::script::ERR_NOFUNCTION},
      {{"/usr/lib/libc.so.6", "x", "abs", ql::script::kLtInt, {ql::script::kLtInt}}, ql::script::ERR_NOLIBRARY},
      {{"QL30DOS", "p", "FILEEXISTS", ql::script::kLtPointer, {}}, ql::script::ERR_POINTERTYPE},
  };
  for (const auto& x : refused) {
    CDBRESETPLERR(&ctx);
    EXPECT_FALSE(ql::script::linkFunction(&ctx, x.f)) << x.f.scriptName;
    EXPECT_EQ(ctx.err.wCode, x.code) << x.f.scriptName;
  }
  CDBRESETPLERR(&ctx);
}

// A global block holding the bytes; its script address (handle:0).
DWORD globalBlock(const void* bytes, size_t n, HGLOBAL* out) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, static_cast<DWORD>(n));
  std::memcpy(GlobalLock(h), bytes, n);
  GlobalUnlock(h);
  *out = h;
  return MAKELONG(0, h);
}

TEST_F(Commands, PointerFunctionsReachOnlyKnownBlocks) {
  const BYTE data[8] = {0x41, 0x42, 0, 0, 0x78, 0x56, 0x34, 0x12};
  HGLOBAL h = 0;
  DWORD a = globalBlock(data, sizeof data, &h);
  ASSERT_NE(h, HGLOBAL(0));
  // pointerX(offset, address [, value]): the implicit word says a value was given.
  // The missing value is zeros of its type's size, as the compiler pushes it.
  auto read = [&](unsigned builtin, WORD offset, DWORD address) {
    std::string none = builtin == 108 ? "PUSHIB 0\n" : "PUSHID 0\n";
    std::string callOp = builtin == 108 ? "CALLBIPW " : "CALLBIPD ";
    return runBody("ENTER 0\nPUSHIB 0\nPUSHIW " + std::to_string(offset) + "\n" + push(address) + none + callOp +
                   std::to_string(builtin) + "\nRETD");
  };
  EXPECT_EQ(read(112, 4, a), 0x12345678u);  // pointerdword
  EXPECT_EQ(text(read(116, 0, a)), "AB");    // pointerstring
  EXPECT_TRUE(reports.empty());
  runBody("ENTER 0\nPUSHIB 1\nPUSHIW 1\n" + push(a) + "PUSHID 0x00000043\nCALLBIPD 111\nRETD");  // pointerlong writes
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  EXPECT_EQ(p[1], 0x43);
  EXPECT_EQ(p[2], 0);
  GlobalUnlock(h);
  // Reals go through the result slot reserved before the arguments.
  const double reals[2] = {2.5, 0};
  HGLOBAL hr = 0;
  DWORD realsAt = globalBlock(reals, sizeof reals, &hr);
  VALUE d = runBody("ENTER 0\nNEWFRAME\nDROP -8\nPUSHIB 0\nPUSHIB 0\n" + push(realsAt) +
                    "PUSHID 0\nPUSHID 0\nPUSHSPADDR 16\nCALLBIP 114\nDBLTOVAL\nLEAVEVAL");  // pointerdouble
  EXPECT_EQ(asText(d), "2.5");
  GlobalFree(hr);

  const DWORD size = GlobalSize(h);
  struct {
    unsigned builtin;
    WORD offset;
    DWORD address;
  } refused[] = {
      {112, static_cast<WORD>(size - 3), a},  // runs past the block's end
      {108, static_cast<WORD>(size), a},      // one past the end
      {108, 0, 0x7FFE0000},                   // a handle no block has
      {108, 0, 0},
  };
  for (const auto& r : refused) {
    reports.clear();
    read(r.builtin, r.offset, r.address);
    ASSERT_EQ(reports.size(), 1u) << r.offset;
    EXPECT_EQ(reports[0].wCode, ql::script::ERR_BADPOINTER);
  }
  EXPECT_EQ(reports[0].message, "Cette adresse n'est pas dans un bloc connu de Quillon: 0000:0000.");
  // A text that does not end inside its block is refused too.
  std::vector<BYTE> open(GlobalSize(h), 'x');
  HGLOBAL ho = 0;
  DWORD b = globalBlock(open.data(), open.size(), &ho);
  reports.clear();
  read(116, 0, b);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, ql::script::ERR_BADPOINTER);
  GlobalFree(ho);
  GlobalFree(h);
  reports.clear();
  read(108, 0, a);
  EXPECT_EQ(reports.size(), 1u);  // freed: no longer reachable
}

TEST_F(Commands, BuiltinsNotPresentYetNameTheirWord) {
  struct {
    const char* body;
    const char* word;
  } cases[] = {
      {"ENTER 0\nPUSHID 0x04000001\nCALLBIP 17\nRET", "align"},     // a command of a part not built
      {"ENTER 0\nPUSHID 0x04000001\nCALLBIP 38\nRET", "print"},      // a command
      {"ENTER 0\nPUSHIB 0\nCALLBIP 44\nRET", "restore menubar"},  // a form without a word
      // Numbers nothing in the language reaches name themselves, even beside a
      // family that has a word (the sort built-ins are 221 and 223-226).
      {"ENTER 0\nPUSHIB 0\nCALLBIPW 222\nRETD", "fonction intégrée 222"},
      {"ENTER 0\nCALLBIPD 170\nRETD", "fonction intégrée 170"},
      {"ENTER 0\nPUSHIB 0\nCALLBIPD 239\nRETD", "fonction intégrée 239"},
      // The array-typed numbers around fill (260) and dimensions (261): the
      // compiler makes and reads arrays through 267-269, never through these.
      {"ENTER 0\nPUSHIB 0\nPUSHIB 0\nCALLBICD 248 4\nRETD", "fonction intégrée 248"},
      // Long-typed: `local long` arithmetic compiles to the number built-ins.
      {"ENTER 0\nPUSHID 0\nPUSHID 0\nCALLBIPW 185\nRETD", "fonction intégrée 185"},
  };
  for (const auto& c : cases) {
    reports.clear();
    runBody(c.body);
    ASSERT_EQ(reports.size(), 1u) << c.word;
    EXPECT_EQ(reports[0].wCode, ql::script::ERR_NOTAVAILABLE);
    EXPECT_EQ(reports[0].message, std::string("Ce terme Quilltalk n'est pas valide: ") + c.word + ".");
  }
  EXPECT_EQ(ql::script::builtinWord(189), "sqrt");
  EXPECT_EQ(ql::script::builtinWord(26), "openfile");
  EXPECT_EQ(ql::script::builtinWord(260), "fill");
}

}  // namespace

namespace {

// With outside access off (fuzzing arbitrary scripts), nothing outside the
// runtime is reached: no program, no file, no library, no wait.
TEST_F(Commands, WithoutOutsideAccessNothingOutsideIsReached) {
  ql::script::setOutsideAccess(false);
  runBody("ENTER 0\n" + push(str("true")) + "PUSHIB 0\nCALLBIP 46\nRET");
  std::string dos, host;
  bool path = ql::script::scriptPath(&ctx, "c:\\x.txt", &dos, &host);
  CDBRESETPLERR(&ctx);
  ql::script::LinkedFunction f{"QL30DOS", "fileExists", "FILEEXISTS", ql::script::kLtInt, {ql::script::kLtString}};
  bool linked = ql::script::linkFunction(&ctx, f);
  CDBRESETPLERR(&ctx);
  DWORD before = GetTickCount();
  runBody("ENTER 0\nPUSHID 600\nCALLBIP 36\nRET");  // pause 600 ticks: none
  DWORD waited = GetTickCount() - before;
  ql::script::setOutsideAccess(true);
  ASSERT_EQ(reports.size(), 1u);
  EXPECT_EQ(reports[0].wCode, 8402);
  EXPECT_FALSE(path);
  EXPECT_FALSE(linked);
  EXPECT_LT(waited, 1000u);
}

}  // namespace

namespace {

// Window conversions follow the window's place on the screen.
TEST_F(Commands, CoordinatesConvertThroughTheWindowsPlace) {
  HDC screen = GetDC(0);
  GDIMETRICS saved{};
  GETGDIMETRICS(&saved);
  INITMETRICS(screen, 0, 0, MAKELONG(0, 100));  // the screen at 100 percent, as the reader starts
  HWND w = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 100, 50, 200, 100, 0, 0, 0, nullptr);
  ASSERT_NE(w, HWND(0));
  VALUE handle = 0;
  ASSERT_TRUE(VALUENEWLONG(&ctx, &handle, static_cast<LONG>(w)));
  struct {
    unsigned builtin;
    const char* points;
    const char* want;
  } cases[] = {
      {430, "10,20", "110,70"},             // clientToScreen
      {431, "110,70,300,150", "10,20,200,100"},  // screenToClient
      {334, "196,98", "1440,720"},          // screenToPageUnits: 96 pixels an inch
      {335, "1440,720", "196,98"},          // pageUnitsToScreen
      {445, "0,0", "100,50"},               // frameToScreen: a popup without border
      {446, "100,50", "0,0"},               // screenToFrame
  };
  for (const auto& c : cases) EXPECT_EQ(asText(call(c.builtin, {str(c.points), handle})), c.want) << c.builtin;
  // windowfrompoint(P): the window under a screen point, 0 where none is.
  EXPECT_EQ(asText(runBody("ENTER 0\nPUSHID " + std::to_string(MAKELONG(150, 60)) + "\nCALLBIPD 325\nRETD")),
            std::to_string(w));
  EXPECT_EQ(asText(runBody("ENTER 0\nPUSHID " + std::to_string(MAKELONG(630, 470)) + "\nCALLBIPD 325\nRETD")), "0");
  EXPECT_TRUE(reports.empty());
  DestroyWindow(w);
  RESTOREGDIMETRICS(&saved);
  ReleaseDC(0, screen);
}

}  // namespace

namespace {

// pause counts ticks, sixtieths of a second, or seconds.
TEST_F(Commands, PauseWaitsTicksOrSeconds) {
  struct {
    const char* command;
    DWORD atLeast, below;  // milliseconds
  } cases[] = {{"pause 6 ticks", 95, 1000}, {"pause 6", 95, 1000}, {"pause 0.25 seconds", 245, 1500}};
  for (const auto& c : cases) {
    auto start = std::chrono::steady_clock::now();
    ql::script::runText(&ctx, c.command, false);
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(ms, c.atLeast) << c.command;
    EXPECT_LT(ms, c.below) << c.command;
  }
  EXPECT_TRUE(reports.empty());
}

// On a driven clock the wait is exact: N ticks are N sixtieths of a second
// of the clock the pause reads, seconds are a thousand milliseconds each.
DWORD g_fakeNow = 0;
DWORD fakeNow() { return g_fakeNow; }
void advanceFakeNow(DWORD ms) {
  constexpr DWORD kForever = 0xFFFFFFFFu;  // a wait with no end: the clock stands
  if (ms != kForever) g_fakeNow += ms;
}

TEST_F(Commands, PauseWaitsItsTicksOnTheClockItReads) {
  struct {
    const char* command;
    DWORD waited;  // milliseconds of the driven clock
  } cases[] = {{"pause 6 ticks", 100}, {"pause 2 ticks", 33}, {"pause 30", 500}, {"pause 0", 0},
               {"pause 0.25 seconds", 250}, {"pause 2 seconds", 2000}};
  PlatformSetTickSource(fakeNow);
  PlatformSetWaitHook(advanceFakeNow);
  for (const auto& c : cases) {
    g_fakeNow = 1000;
    ql::script::runText(&ctx, c.command, false);
    EXPECT_EQ(g_fakeNow - 1000, c.waited) << c.command;
  }
  PlatformSetWaitHook(nullptr);
  PlatformSetTickSource(nullptr);
  EXPECT_TRUE(reports.empty());
}

}  // namespace

namespace {

// popupmenu(P, menu, items): the item the user chose, as "number,caption".
TEST_F(Commands, PopupMenuAnswersTheItemChosen) {
  VALUE at = MAKELONG(100, 100), items = str("Ouvrir,,Fermer" "\r\n" "Quitter");
  const int line = GetSystemMetrics(SM_CYMENU);
  auto click = [&](int item) {  // a click on the item of that line of the menu
    return "wait 10\nclick 120 " + std::to_string(100 + 1 + item * line + line / 2) + "\n";
  };
  struct {
    std::string script;
    std::string want;
  } cases[] = {
      {click(0), "1,Ouvrir"},
      {"wait 10\nkey ESCAPE\n", ""},
      {"", ""},  // nobody answers: no choice
  };
  for (const auto& c : cases) {
    ASSERT_TRUE(PlatformLoadInputScript(c.script.c_str(), nullptr, 0));
    EXPECT_EQ(asText(call(343, {at, VALUE_EMPTY, items})), c.want) << c.script;
  }
  EXPECT_TRUE(reports.empty());
}

}  // namespace

namespace {

// keystate follows the keys the queue has delivered.
TEST_F(Commands, KeystateFollowsTheKeyboard) {
  auto shift = [&] { return runBody("ENTER 0\nPUSHIB 16\nCALLBIPW 87\nRETD") & 0xFFFF; };
  auto play = [](const char* script) {
    ASSERT_TRUE(PlatformLoadInputScript(script, nullptr, 0));
    MSG m;
    for (int i = 0; i < 40; ++i) {
      while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) DispatchMessage(&m);
      PlatformSleep(5);
    }
  };
  HWND w = CreateWindow("STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, 0, 0, 0, nullptr);
  SetActiveWindow(w);
  SetFocus(w);
  EXPECT_EQ(shift(), 0u);
  play("keydown SHIFT\n");
  EXPECT_EQ(shift() & 1u, 1u);  // down
  play("keyup SHIFT\n");
  EXPECT_EQ(shift() & 1u, 0u);  // up again
  play("keydown SHIFT\nkeyup SHIFT\n");  // toggled back, as the other tests find it
  DestroyWindow(w);
}

}  // namespace

namespace {

// References made up by code (a book's code is outside data) name nothing.
TEST_F(Commands, MadeUpReferencesAreNoObjects) {
  for (VALUE v : {VALUE(0x6C05FFFF), VALUE(0x6801FFFF), VALUE(0x6C04ABCD), VALUE(0x7000FFFF), VALUE(0x68000000)})
    EXPECT_EQ(asText(runBody("ENTER 0\n" + push(v) + "CALLBIPW 337\nFROMCW 128\nRETD")), "false") << std::hex << v;
}

}  // namespace

namespace {

// clipboardFormats() lists what the clipboard holds, in its order.
TEST_F(Commands, ClipboardFormatsListWhatTheClipboardHolds) {
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  HGLOBAL text = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(text), "abc", 4);
  GlobalUnlock(text);
  SetClipboardData(CF_TEXT, text);
  CloseClipboard();
  EXPECT_EQ(asText(call(423, {})), std::to_string(CF_TEXT));
  ASSERT_TRUE(OpenClipboard(0));
  EmptyClipboard();
  CloseClipboard();
  EXPECT_EQ(asText(call(423, {})), "");
}

}  // namespace
