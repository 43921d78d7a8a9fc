// Commands that talk to the user and the system: beep, pause, the request
// and ask dialogs, run, and playsound.
//
// The dialogs are platform dialogs built in memory (so, headless, the input
// script answers them: `press "Oui"`, `settext 101 "Zoé"`). `request T with
// A or B or C` shows T and up to three buttons (OK alone without any) and
// answers the text of the button pressed; `ask T with D` an edit field with
// D, OK and Annuler, and answers the text typed (the empty value on Annuler);
// `ask password T` the same with the typing hidden. `run` starts a program
// from its words as an argument vector, never through a shell: the first
// word is a program on the search path (a bare name) or a DOS path inside
// the drive map; host paths are refused (4/8402). `playsound` plays a WAV
// file of the drive map through the platform (platform/sound.h).
#include "script/builtin_shell.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/crypto.h"
#include "platform/dlgtemplate.h"
#include "platform/dospath.h"
#include "platform/kernel.h"
#include "platform/sound.h"
#include "platform/user.h"
#include "script/builtin_args.h"
#include "script/builtin_families.h"
#include "script/script_files.h"

extern char** environ;

namespace ql::script {

namespace {

constexpr WORD ERR_RUN = 8404;          // "Impossible de lancer le programme: %s."
constexpr DWORD kTicksPerSecond = 60;
constexpr DWORD kSleepMs = 10;
constexpr DWORD kMaxPauseTicks = 60 * 60 * 60;
constexpr WORD kIdEdit = 101, kIdText = 100, kIdFirstButton = 1;
constexpr int kMaxButtons = 3;
const char* const kCaption = "Quillon";
const char* const kOk = "OK";
const char* const kCancel = "Annuler";
const char* const kButton = "BUTTON";
const char* const kEdit = "EDIT";
const char* const kStatic = "STATIC";

std::vector<std::string>& soundLog() {
  static std::vector<std::string> log;
  return log;
}

// ---- a dialog built in memory through the platform's template builder
struct Control {
  int x, y, cx, cy;
  WORD id;
  DWORD style;
  const char* cls;  // a predefined class: "BUTTON", "EDIT", "STATIC", "LISTBOX"
  std::string text;
};

std::vector<BYTE> dialogTemplate(int cx, int cy, const std::vector<Control>& controls) {
  ql::platform::user::DlgTemplate t;
  t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME | WS_VISIBLE;
  t.cx = cx;
  t.cy = cy;
  t.caption = kCaption;
  for (const Control& c : controls) {
    ql::platform::user::DlgItem item;
    item.x = c.x, item.y = c.y, item.cx = c.cx, item.cy = c.cy, item.id = c.id;
    item.style = c.style | WS_CHILD | WS_VISIBLE;
    item.className = c.cls;
    item.text.text = c.text;
    t.items.push_back(std::move(item));
  }
  return ql::platform::user::buildDialogTemplate(t);
}

struct DialogState {
  std::string typed;
};

// The state of the one dialog up (they are modal and never nest here).
DialogState*& currentDialog() {
  static DialogState* state = nullptr;
  return state;
}

BOOL dialogProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM) {
  DialogState* state = currentDialog();
  if (msg == WM_INITDIALOG) return TRUE;
  if (msg == WM_COMMAND && wParam != kIdEdit && wParam != kIdText) {
    if (wParam == IDOK && state && GetDlgItem(dialog, kIdEdit)) {
      char buf[256] = {};
      GetDlgItemText(dialog, kIdEdit, buf, sizeof buf);
      state->typed = buf;
      ql::platform::host::wipe(buf);  // may be a password
    }
    EndDialog(dialog, static_cast<int>(wParam));
    return TRUE;
  }
  return FALSE;
}

int runDialog(const std::vector<Control>& controls, int cx, int cy, DialogState* state) {
  std::vector<BYTE> t = dialogTemplate(cx, cy, controls);
  DialogState* outer = currentDialog();
  currentDialog() = state;
  int r = PlatformDialogBoxSized(0, t.data(), static_cast<DWORD>(t.size()), GetActiveWindow(), dialogProc, 0);
  currentDialog() = outer;
  return r;
}

constexpr int kWidth = 200, kTextHeight = 40, kButtonWidth = 50, kButtonHeight = 14, kGap = 6;

DWORD request(BuiltinCall& call) {
  BuiltinArgs a;
  std::string text;
  if (!a.take(call) || !argText(call, a.value(0), &text)) return VALUE_EMPTY;
  std::vector<std::string> buttons;
  for (unsigned i = 1; i <= kMaxButtons; ++i) {
    std::string b;
    if (!argText(call, a.value(i), &b)) return VALUE_EMPTY;
    if (!b.empty()) buttons.push_back(b);
  }
  if (buttons.empty()) buttons.push_back(kOk);
  std::vector<Control> c{{kGap, kGap, kWidth - 2 * kGap, kTextHeight, kIdText, SS_LEFT, kStatic, text}};
  int x = kGap;
  for (size_t i = 0; i < buttons.size(); ++i, x += kButtonWidth + kGap)
    c.push_back({x, kTextHeight + 2 * kGap, kButtonWidth, kButtonHeight, static_cast<WORD>(kIdFirstButton + i),
                 static_cast<DWORD>((i == 0 ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON) | WS_TABSTOP), kButton, buttons[i]});
  DialogState s;
  int r = runDialog(c, kWidth, kTextHeight + kButtonHeight + 3 * kGap, &s);
  // Escape or no answer: the last button, the cautious one.
  size_t chosen = r >= kIdFirstButton && r < kIdFirstButton + static_cast<int>(buttons.size())
                      ? static_cast<size_t>(r - kIdFirstButton)
                      : buttons.size() - 1;
  return newText(call.ctx, buttons[chosen]);
}

VALUE askFor(BuiltinCall& call, const std::string& prompt, const std::string& initial, bool password) {
  std::string typed;
  if (!askText(prompt, initial, password, &typed)) return VALUE_EMPTY;
  return newText(call.ctx, typed);
}

DWORD ask(BuiltinCall& call) {
  BuiltinArgs a;
  std::string prompt, initial;
  if (!a.take(call) || !argText(call, a.value(0), &prompt) || !argText(call, a.value(1), &initial)) return VALUE_EMPTY;
  return askFor(call, prompt, initial, false);
}

DWORD askPassword(BuiltinCall& call) {
  BuiltinArgs a;
  std::string prompt;
  if (!a.take(call) || !argText(call, a.value(0), &prompt)) return VALUE_EMPTY;
  return askFor(call, prompt, std::string(), true);
}

DWORD beep(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  double n = 1;
  if (a.value(0) != VALUE_EMPTY && !argNumber(call, a.value(0), &n)) return 0;
  // At most this many beeps; a count that is no finite number beeps none.
  constexpr double kMostBeeps = 100;
  const int count = n >= 1 && n <= kMostBeeps ? static_cast<int>(n) : (n > kMostBeeps ? int(kMostBeeps) : 0);
  for (int i = 0; i < count; ++i) MessageBeep(0);
  return 0;
}

// pause N and pause N ticks (two numbers, one routine): N ticks; messages
// keep flowing meanwhile.
DWORD pause(BuiltinCall& call) {
  BuiltinArgs a;
  if (!a.take(call)) return 0;
  DWORD ticks = outsideAccess() ? std::min<DWORD>(a.dword(0), kMaxPauseTicks) : 0;
  DWORD end = GetTickCount() + ticks * 1000 / kTicksPerSecond;
  while (static_cast<LONG>(end - GetTickCount()) > 0) {
    MSG m;
    while (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
    }
    LONG left = static_cast<LONG>(end - GetTickCount());
    if (left > 0) PlatformSleep(std::min<DWORD>(kSleepMs, static_cast<DWORD>(left)));
  }
  return 0;
}

DWORD runProgram(BuiltinCall& call) {
  BuiltinArgs a;
  std::string line;
  if (!a.take(call) || !argText(call, a.value(0), &line)) return 0;
  std::vector<std::string> argv = splitCommandLine(line);
  if (argv.empty()) {
    raiseText(call.ctx, 4, ERR_RUN, line);
    return 0;
  }
  std::string program = argv[0];
  if (!outsideAccess()) {
    raiseText(call.ctx, 4, ERR_OUTSIDEDRIVES, program);
    return 0;
  }
  bool bare = program.find_first_of("/\\:") == std::string::npos;
  if (!bare) {
    std::string dosForm, host;
    if (!scriptPath(call.ctx, program, &dosForm, &host)) return 0;
    program = host;
  }
  std::vector<char*> args;
  for (std::string& s : argv) args.push_back(s.data());
  args[0] = program.data();
  args.push_back(nullptr);
  pid_t pid = 0;
  int rc = bare ? posix_spawnp(&pid, program.c_str(), nullptr, nullptr, args.data(), environ)
                : posix_spawn(&pid, program.c_str(), nullptr, nullptr, args.data(), environ);
  if (rc != 0) {
    raiseText(call.ctx, 4, ERR_RUN, argv[0]);
    return 0;
  }
  reapLater(pid);
  return 0;
}

// playsound(name, wait) -> true when the file is a WAV sound that plays:
// through the display's audio, to its end when `wait` is true; the headless
// display checks the file and plays nothing. Every sound asked for is logged.
DWORD playSound(BuiltinCall& call) {
  BuiltinArgs a;
  std::string name, dosForm, host;
  if (!a.take(call) || !argText(call, a.value(0), &name)) return 0;
  constexpr size_t kMaxLogged = 256;  // the latest sounds asked for
  if (soundLog().size() >= kMaxLogged) soundLog().erase(soundLog().begin());
  soundLog().push_back(name);
  if (name.empty()) return 0;
  if (!scriptPath(call.ctx, name, &dosForm, &host)) return 0;
  return PlatformPlaySound(host.c_str(), a.word(1) ? SND_SYNC : SND_ASYNC) ? 1 : 0;
}

constexpr BuiltinEntry kShell[] = {
    {19, beep},         {36, pause},       {216, pause},       {43, request},
    {18, ask},          {209, askPassword}, {46, runProgram},  {316, playSound},
};

}  // namespace

bool askText(const std::string& prompt, const std::string& initial, bool password, std::string* out) {
  std::vector<Control> c{
      {kGap, kGap, kWidth - 2 * kGap, kTextHeight / 2, kIdText, SS_LEFT, kStatic, prompt},
      {kGap, kTextHeight / 2 + kGap, kWidth - 2 * kGap, 12, kIdEdit,
       static_cast<DWORD>(WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | (password ? ES_PASSWORD : 0)), kEdit, initial},
      {kGap, kTextHeight + 2 * kGap, kButtonWidth, kButtonHeight, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, kButton, kOk},
      {2 * kGap + kButtonWidth, kTextHeight + 2 * kGap, kButtonWidth, kButtonHeight, IDCANCEL,
       BS_PUSHBUTTON | WS_TABSTOP, kButton, kCancel},
  };
  DialogState s;
  int r = runDialog(c, kWidth, kTextHeight + kButtonHeight + 3 * kGap, &s);
  if (r == IDOK) *out = s.typed;
  ql::platform::host::wipe(s.typed);  // a password leaves one copy only, the caller's
  return r == IDOK;
}

std::vector<std::string> splitCommandLine(const std::string& line) {
  std::vector<std::string> out;
  std::string cur;
  bool quoted = false, any = false;
  for (char c : line) {
    if (c == '"') {
      quoted = !quoted;
      any = true;
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any) out.push_back(cur);
      cur.clear();
      any = false;
    } else {
      cur += c;
      any = true;
    }
  }
  if (any) out.push_back(cur);
  return out;
}

void reapLater(int pid) {
  // Children that ended are collected now and then so none stays a zombie.
  static std::vector<int> children;
  children.push_back(pid);
  std::erase_if(children, [](int p) { return waitpid(p, nullptr, WNOHANG) == p; });
}

const std::vector<std::string>& soundsPlayed() { return soundLog(); }

void installShellCommands() {
  for (const BuiltinEntry& e : kShell) setBuiltin(e.number, e.fn);
}

}  // namespace ql::script
