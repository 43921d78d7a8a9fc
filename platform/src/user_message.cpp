// The message queue: sending and posting, the retrieval loop (posted
// messages, input, paint, timers), translation and dispatch, registered
// messages, timers, hooks and the pointer and procedure tokens.
#include <algorithm>
#include <chrono>
#include <thread>
#include <cstring>
#include <unordered_map>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {

// Pointer tokens: 0x7F000001.. wrapping within the low 24 bits.
std::unordered_map<LPARAM, const void*>& ptrTokens() {
  // Created on first use and never freed, so tokens can still be looked up while static
  // destructors run.
  static auto* m = new std::unordered_map<LPARAM, const void*>;
  return *m;
}
uint32_t g_nextPtr = 1;

// Procedure tokens: 0x7E000001.., stable for the process.
std::vector<WNDPROC>& procs() {
  static auto* v = new std::vector<WNDPROC>;
  return *v;
}
// Pointer, procedure and timer tokens differ in their top byte (0x7F, 0x7E, 0x7D), so a value of
// one kind cannot equal one of another.
constexpr LONG kProcBase = 0x7E000000;
constexpr LONG kTimerBase = 0x7D000000;
uint32_t g_nextTimerToken = 1;

// A range of 0 to 0 means no filter; otherwise both ends are included.
bool inRange(UINT msg, UINT first, UINT last) {
  if (first == 0 && last == 0) return true;
  return msg >= first && msg <= last;
}

// Without a filter even messages that have no window pass. With one, the window itself and its
// descendants pass.
bool windowPasses(HWND target, HWND filter) {
  if (!filter) return true;
  return target == filter || IsChild(filter, target);
}

// Makes a task current for the life of the scope and puts the former one back on exit, so nested
// calls unwind in order. It does nothing for task 0 or a task that is already current.
struct TaskScope {
  HTASK old = 0;
  bool active = false;
  explicit TaskScope(HTASK t) {
    if (t && t != GetCurrentTask()) {
      old = PlatformSetCurrentTask(t);
      active = true;
    }
  }
  ~TaskScope() {
    if (active) PlatformSetCurrentTask(old);
  }
};

// The one place where sending and dispatch enter a window procedure. The procedure may destroy its
// own window, so proc and hwnd are copied first and w is not touched after the call.
LRESULT callProc(Window* w, UINT msg, WPARAM wParam, LPARAM lParam, bool sent) {
  State& s = state();
  WNDPROC proc = w->proc;
  HWND hwnd = w->hwnd;
  // This must be worked out before TaskScope switches tasks; afterwards the window's task would be
  // the current one and InSendMessage could not tell a send from another task.
  bool otherTask = sent && w->task != GetCurrentTask();
  TaskScope scope(w->task);
  // Dispatched messages push an entry too (false), so a dispatch nested inside a sent message
  // hides the outer send until it returns.
  s.sendStack.push_back(otherTask);
  // While depth is above zero collectGarbage leaves the graveyard alone, because procedures
  // further up the stack may still be using what lies there.
  ++s.depth;
  LRESULT r = proc ? proc(hwnd, msg, wParam, lParam) : 0;
  --s.depth;
  s.sendStack.pop_back();
  return r;
}


Timer* findTimer(HWND hwnd, UINT id) {
  for (Timer& t : state().timers)
    if (t.hwnd == hwnd && t.id == id) return &t;
  return nullptr;
}

// The signed difference keeps the test right when the tick count wraps: with when = 0xFFFFFFFB and
// now = 5 the difference is 10, so the time has come. It holds for times less than 2^31 ms apart.
bool due(DWORD now, DWORD when) { return static_cast<int32_t>(now - when) >= 0; }

// WM_TIMER is never queued; it is made here from the timer table when asked for. A timer that has
// run out several times therefore gives one message, not a backlog.
bool takeTimer(MSG* out, HWND filter, UINT first, UINT last, bool remove) {
  if (!inRange(WM_TIMER, first, last)) return false;
  DWORD now = GetTickCount();
  Timer* best = nullptr;
  for (Timer& t : state().timers) {
    if (!due(now, t.due)) continue;
    if (filter && !windowPasses(t.hwnd, filter)) continue;
    if (t.hwnd && !win(t.hwnd)) continue;
    // The timer that fell due first wins; on a tie the one set earlier does, by its sequence
    // number.
    if (!best || static_cast<int32_t>(t.due - best->due) < 0 || (t.due == best->due && t.seq < best->seq))
      best = &t;
  }
  if (!best) return false;
  *out = MSG{};
  out->hwnd = best->hwnd;
  out->message = WM_TIMER;
  out->wParam = static_cast<WPARAM>(best->id);
  // A nonzero lParam tells DispatchMessage to call the timer's own procedure instead of the
  // window's.
  out->lParam = best->proc ? best->token : 0;
  // The next period counts from now, not from the old due time: with a period of 100, a timer due
  // at 1000 but taken at 1350 is next due at 1450. A peek without removal leaves it due.
  if (remove) best->due = now + std::max<UINT>(best->elapse, 1);
  return true;
}

// Erasing shifts the indexes that running chains rely on, so removed hooks stay in the list until
// no hook procedure is active.
void purgeHooks() {
  State& s = state();
  if (s.hookDepth) return;
  s.hooks.erase(std::remove_if(s.hooks.begin(), s.hooks.end(), [](const Hook& h) { return h.removed; }), s.hooks.end());
}

// Hooks apply newest first; a hook set for task 0 sees every task.
std::vector<HTASK> g_chainTask;

// Calls just the first match below index, so with index 3 it tries 2, 1, 0. Older hooks run when
// that hook calls CallNextHookEx, which comes back here with the hook's own index. Through any, a
// caller can tell a result of 0 from no hook at all.
LRESULT runChainFrom(size_t index, int type, int code, WPARAM wParam, LPARAM lParam, HTASK task, bool* any) {
  State& s = state();
  for (size_t i = index; i-- > 0;) {
    // A copy, since the hook procedure may install another hook and make the vector reallocate.
    Hook h = s.hooks[i];
    if (h.removed || h.type != type || (h.task && task && h.task != task)) continue;
    if (any) *any = true;
    ++s.hookDepth;
    // Remembered so that CallNextHookEx goes on filtering by the task the chain was started for,
    // even if another task is current by then.
    g_chainTask.push_back(task);
    LRESULT r = h.proc(code, wParam, lParam);
    g_chainTask.pop_back();
    --s.hookDepth;
    purgeHooks();
    return r;
  }
  return 0;
}

void (*g_waitHook)(DWORD) = nullptr;

// The order of the steps is the priority: posted messages, quit, input, paint, then timers. Each
// source applies the filter, and the first with a match ends the search.
bool peekCore(MSG* msg, HWND hwnd, UINT first, UINT last, bool remove) {
  State& s = state();
  backend().poll();
  ql::platform::dde::poll();  // messages that other programs sent
  // Posted messages first.
  for (auto it = s.posted.begin(); it != s.posted.end(); ++it) {
    if (!inRange(it->message, first, last)) continue;
    if (hwnd && !windowPasses(it->hwnd, hwnd)) continue;
    *msg = *it;
    if (remove) s.posted.erase(it);
    return true;
  }
  // Quit is a flag, tested after the posted queue, so messages already posted that match the
  // filter come out first. The window filter does not hold it back.
  if (s.quit && inRange(WM_QUIT, first, last)) {
    *msg = MSG{};
    msg->message = WM_QUIT;
    msg->wParam = static_cast<WPARAM>(s.quitCode);
    if (remove) s.quit = false;
    return true;
  }
  if (nextInputMessage(msg, hwnd, first, last, remove)) return true;
  HWND paint = 0;
  // WM_PAINT has no queue entry to take away, so remove plays no part here; the message comes
  // again for as long as findPaintWindow reports a window.
  if (inRange(WM_PAINT, first, last) && findPaintWindow(hwnd, &paint)) {
    *msg = MSG{};
    msg->hwnd = paint;
    msg->message = WM_PAINT;
    return true;
  }
  if (takeTimer(msg, hwnd, first, last, remove)) return true;
  caretTick(GetTickCount());
  return false;
}

// Messages made up during retrieval start out zeroed and get their time and cursor position here;
// posted ones normally carry theirs from the moment of posting. Both values are kept for
// GetMessageTime and GetMessagePos.
void stamp(MSG* msg) {
  State& s = state();
  if (!msg->time) msg->time = GetTickCount();
  if (!msg->pt.x && !msg->pt.y) {
    POINT p;
    GetCursorPos(&p);
    msg->pt = p;
  }
  s.lastTime = static_cast<LONG>(msg->time);
  s.lastPos = MAKELONG(static_cast<WORD>(msg->pt.x), static_cast<WORD>(msg->pt.y));
}

// The hook gets a token for the caller's own message, so its changes reach the program. The token
// is dead once this returns.
void getMessageHook(MSG* msg) {
  if (!hookInstalled(WH_GETMESSAGE)) return;
  LPARAM tok = PlatformLParamFromPtr(msg);
  bool any = false;
  callHooks(WH_GETMESSAGE, HC_ACTION, 0, tok, GetCurrentTask(), &any);
  PlatformReleaseLParam(tok);
}

// How often a program on a screen looks for other programs' DDE messages.
constexpr DWORD kBridgeLookMs = 50;

// One idle wait: until the next timer, caret blink or input. False when
// nothing can ever come.
bool idleWait() {
  // Drawing done so far is shown before the program blocks.
  presentIfDirty();
  bool anyTimer = false, anyCaret = false;
  DWORD t = nextTimerDue(&anyTimer);
  DWORD c = caretNextDue(&anyCaret);
  // All bits set means no deadline; each source below can only shorten the wait.
  DWORD ms = 0xFFFFFFFFu;
  DWORD now = GetTickCount();
  auto consider = [&](bool any, DWORD when) {
    if (!any) return;
    // A time already past must give 0, because the unsigned subtraction would wrap: when = 990 and
    // now = 1000 would ask for a wait of nearly 50 days.
    DWORD left = due(now, when) ? 0 : when - now;
    ms = std::min(ms, left);
  };
  consider(anyTimer, t);
  if (journalPlaying()) ms = std::min<DWORD>(ms, 10);
  // On the headless display a blinking caret cannot end a wait: when it is
  // all that is left, the wait ends the loop as if nothing were pending.
  bool headless = std::strcmp(backend().name(), "headless") == 0;
  if (!(headless && ms == 0xFFFFFFFFu && !backend().inputPending())) consider(anyCaret, c);
  // A screen's event wait knows nothing of other programs: a listening
  // program looks for their messages this often.
  if (!headless && ql::platform::dde::listening()) ms = std::min<DWORD>(ms, kBridgeLookMs);
  return backend().wait(ms);
}

}  // namespace

// Returns a copy, so a broadcast can walk it while window procedures create or destroy windows.
std::vector<HWND> topLevelWindows() { return desktop()->children; }

// Calls the procedure directly, past the queue. It leaves collectGarbage to SendMessage, so
// internal callers do not trigger the cleanup themselves.
LRESULT sendMsg(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  Window* w = win(hwnd);
  if (!w) return 0;
  if (hookInstalled(WH_CALLWNDPROC)) {
    // The record the hook sees: lParam, wParam, message, window.
    struct {
      LPARAM lParam;
      WPARAM wParam;
      UINT message;
      HWND hwnd;
    } rec{lParam, wParam, msg, hwnd};
    LPARAM tok = PlatformLParamFromPtr(&rec);
    bool any = false;
    callHooks(WH_CALLWNDPROC, HC_ACTION, 1, tok, w->task, &any);
    PlatformReleaseLParam(tok);
    // The hook may have destroyed the window, so the handle is looked up again and the old pointer
    // dropped.
    if (!(w = win(hwnd))) return 0;
  }
  return callProc(w, msg, wParam, lParam, true);
}

// The token lives only for the length of the call: a receiver has to turn it back into a pointer
// before it returns and must not keep it.
LRESULT sendPtr(HWND hwnd, UINT msg, WPARAM wParam, const void* p) {
  LPARAM tok = PlatformLParamFromPtr(p);
  LRESULT r = sendMsg(hwnd, msg, wParam, tok);
  PlatformReleaseLParam(tok);
  return r;
}

void removeWindowMessages(HWND hwnd) {
  auto& q = state().posted;
  q.erase(std::remove_if(q.begin(), q.end(), [hwnd](const MSG& m) { return m.hwnd == hwnd; }), q.end());
}

bool hookInstalled(int type) {
  for (const Hook& h : state().hooks)
    if (!h.removed && h.type == type) return true;
  return false;
}

// Starting at the size of the list makes the newest hook the first candidate.
LRESULT callHooks(int type, int code, WPARAM wParam, LPARAM lParam, HTASK task, bool* any) {
  if (any) *any = false;
  return runChainFrom(state().hooks.size(), type, code, wParam, lParam, task, any);
}

LRESULT callHooksPtr(int type, int code, WPARAM wParam, const void* p, HTASK task, bool* any) {
  LPARAM tok = PlatformLParamFromPtr(p);
  LRESULT r = callHooks(type, code, wParam, tok, task, any);
  PlatformReleaseLParam(tok);
  return r;
}

void collectGarbage() {
  State& s = state();
  if (s.depth == 0) s.graveyard.clear();
}

// When any comes back false the returned value means nothing; the flag is needed because 0 is a
// valid tick count.
DWORD nextTimerDue(bool* any) {
  *any = false;
  DWORD best = 0;
  for (const Timer& t : state().timers) {
    if (t.hwnd && !win(t.hwnd)) continue;
    if (!*any || static_cast<int32_t>(t.due - best) < 0) best = t.due;
    *any = true;
  }
  return best;
}

void timersOfWindowGone(HWND hwnd) {
  auto& v = state().timers;
  v.erase(std::remove_if(v.begin(), v.end(), [hwnd](const Timer& t) { return t.hwnd == hwnd; }), v.end());
}

// An installed wait hook takes over completely and sees the endless wait unchanged; the other two
// paths cut it to one second, so the caller regains control from time to time.
void sleepOrHook(DWORD ms) {
  if (g_waitHook) {
    g_waitHook(ms);
    return;
  }
  if (ms == 0xFFFFFFFFu) ms = 1000;
  // A listening program wakes when another program speaks.
  if (ql::platform::dde::listening()) {
    ql::platform::dde::waitReadable(ms);
    return;
  }
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}
bool waitHookSet() { return g_waitHook != nullptr; }
void callWaitHook(DWORD ms) {
  if (g_waitHook) g_waitHook(ms);
}

}  // namespace ql::platform::user

using namespace ql::platform::user;

extern "C" {

// ---- Tokens ---------------------------------------------------------------------------
LPARAM PlatformLParamFromPtr(const void* p) {
  // Null maps to 0, which is never handed out as a token and so turns back into null. The same
  // pointer passed twice gets two tokens, and releasing one leaves the other working.
  if (!p) return 0;
  auto& m = ptrTokens();
  for (;;) {
    LPARAM t = static_cast<LPARAM>(0x7F000000u | (g_nextPtr & 0x00FFFFFFu));
    g_nextPtr = (g_nextPtr + 1) & 0x00FFFFFFu;
    if (!g_nextPtr) g_nextPtr = 1;
    // After the counter wraps, tokens still in use are passed over.
    if (t == 0x7F000000 || m.count(t)) continue;
    m[t] = p;
    return t;
  }
}
void* PlatformPtrFromLParam(LPARAM token) {
  auto& m = ptrTokens();
  auto it = m.find(token);
  // A released or unknown token gives null instead of an old pointer.
  return it == m.end() ? nullptr : const_cast<void*>(it->second);
}
void PlatformReleaseLParam(LPARAM token) { ptrTokens().erase(token); }

LONG PlatformProcToLong(WNDPROC proc) {
  if (!proc) return 0;
  auto& v = procs();
  // A procedure seen before gets its old token back. Entries are never removed, since a token is
  // the position in this list plus one.
  for (size_t i = 0; i < v.size(); ++i)
    if (v[i] == proc) return kProcBase + static_cast<LONG>(i + 1);
  v.push_back(proc);
  return kProcBase + static_cast<LONG>(v.size());
}
WNDPROC PlatformLongToProc(LONG value) {
  auto& v = procs();
  LONG i = value - kProcBase;
  // For example 0x7E000003 gives 3 and reads entry 2, provided at least three procedures are
  // known. An ordinary number outside that range gives null.
  if (i < 1 || static_cast<size_t>(i) > v.size()) return nullptr;
  return v[static_cast<size_t>(i - 1)];
}

// ---- Sending and posting -----------------------------------------------------------------
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // Each handle is checked again, because a window reached earlier may have destroyed this one.
    for (HWND h : topLevelWindows())
      if (win(h)) sendMsg(h, msg, wParam, lParam);
    // An initiate also reaches the other programs that listen.
    if (msg == WM_DDE_INITIATE) ql::platform::dde::broadcastInitiate(static_cast<HWND>(wParam), lParam);
    collectGarbage();
    return 0;
  }
  LRESULT r = sendMsg(hwnd, msg, wParam, lParam);
  collectGarbage();
  return r;
}

BOOL PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  if (hwnd == HWND_BROADCAST) {
    for (HWND h : topLevelWindows()) PostMessage(h, msg, wParam, lParam);
    return TRUE;
  }
  if (hwnd && !win(hwnd)) return FALSE;
  MSG m{};
  m.hwnd = hwnd;
  m.message = msg;
  m.wParam = wParam;
  m.lParam = lParam;
  // Time and cursor position are those of posting, not of retrieval.
  m.time = GetTickCount();
  POINT p;
  GetCursorPos(&p);
  m.pt = p;
  s.posted.push_back(m);
  return TRUE;
}

BOOL PostAppMessage(HTASK task, UINT msg, WPARAM wParam, LPARAM lParam) {
  (void)task;   // one queue serves every task of the process
  return PostMessage(0, msg, wParam, lParam);
}

// Only sets a flag, so a second call before the quit is retrieved just replaces the exit code.
void PostQuitMessage(int exitCode) {
  State& s = state();
  s.quit = true;
  s.quitCode = exitCode;
}

BOOL PeekMessage(MSG* msg, HWND hwnd, UINT first, UINT last, UINT remove) {
  MSG tmp;
  MSG* out = msg ? msg : &tmp;
  if (!peekCore(out, hwnd, first, last, (remove & PM_REMOVE) != 0)) {
    // A program that polls in a loop may never reach idleWait, so its drawing is shown here
    // whenever nothing is pending.
    presentIfDirty();
    return FALSE;
  }
  stamp(out);
  getMessageHook(out);
  return TRUE;
}

BOOL GetMessage(MSG* msg, HWND hwnd, UINT first, UINT last) {
  MSG tmp;
  MSG* out = msg ? msg : &tmp;
  for (;;) {
    if (peekCore(out, hwnd, first, last, true)) {
      stamp(out);
      getMessageHook(out);
      // Tested after the hook has run, so a hook that changes the message to or from WM_QUIT
      // decides whether the loop ends.
      return out->message != WM_QUIT;
    }
    if (!idleWait()) {
      // Nothing can ever arrive: end the loop as a quit would.
      *out = MSG{};
      out->message = WM_QUIT;
      return FALSE;
    }
  }
}

BOOL WaitMessage(void) {
  MSG m;
  // Only looks: a message found here stays for the next GetMessage or PeekMessage.
  if (peekCore(&m, 0, 0, 0, false)) return TRUE;
  return idleWait() ? TRUE : FALSE;
}

// Looks at the innermost running procedure alone, and is true when its message was sent from
// another task.
BOOL InSendMessage(void) {
  const auto& st = state().sendStack;
  return !st.empty() && st.back() ? TRUE : FALSE;
}

DWORD GetMessagePos(void) { return state().lastPos; }
LONG GetMessageTime(void) { return state().lastTime; }
LONG GetMessageExtraInfo(void) { return 0; }

// Reads the state as it stands and, unlike GetInputState, does not poll the display first.
DWORD GetQueueStatus(UINT flags) {
  (void)flags;
  MSG m;
  DWORD st = 0;
  State& s = state();
  if (!s.posted.empty()) st |= 0x0008;   // QS_POSTMESSAGE
  if (inputWaiting()) st |= 0x0001 | 0x0002;
  HWND p = 0;
  if (findPaintWindow(0, &p)) st |= 0x0020;
  bool any = false;
  DWORD t = nextTimerDue(&any);
  if (any && static_cast<int32_t>(GetTickCount() - t) >= 0) st |= 0x0010;
  (void)m;
  return st;
}

BOOL GetInputState(void) {
  backend().poll();
  return inputWaiting() ? TRUE : FALSE;
}

// Key-down to character translation with the US keyboard layout. Where the
// display sends typed characters itself (composed by the host's layout),
// keys give only the characters that are commands: Enter, Tab, Backspace,
// Escape and Control combinations, and everything typed with Alt.
BOOL TranslateMessage(const MSG* msg) {
  if (!msg) return FALSE;
  if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
  UINT vk = msg->wParam;
  // A negative key state means the key is held; the low bit, used for the locks below, means it is
  // switched on.
  bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
  bool caps = (GetKeyState(VK_CAPITAL) & 1) != 0, num = (GetKeyState(VK_NUMLOCK) & 1) != 0;
  int ch = -1;
  if (vk >= 'A' && vk <= 'Z') {
    // Control with a letter gives codes 1 to 26: Ctrl+C is 'C' - 'A' + 1 = 3. Without Control,
    // Shift and Caps Lock cancel out, so both together give a small letter.
    if (ctrl) ch = static_cast<int>(vk - 'A' + 1);
    else ch = (shift != caps) ? static_cast<int>(vk) : static_cast<int>(vk - 'A' + 'a');
  } else if (vk >= '0' && vk <= '9') {
    // Indexed by digit and starting with zero: Shift+2 picks entry 2, '@'.
    static const char shifted[] = ")!@#$%^&*(";
    if (!ctrl) ch = shift ? shifted[vk - '0'] : static_cast<int>(vk);
  } else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) {
    if (num) ch = static_cast<int>('0' + vk - VK_NUMPAD0);
  } else {
    switch (vk) {
      case VK_SPACE: ch = ' '; break;
      case VK_RETURN: ch = ctrl ? '\n' : '\r'; break;
      case VK_BACK: ch = ctrl ? 0x7F : 8; break;
      case VK_TAB: if (!ctrl) ch = 9; break;
      case VK_ESCAPE: ch = 27; break;
      case VK_MULTIPLY: ch = '*'; break;
      case VK_ADD: ch = '+'; break;
      case VK_SUBTRACT: ch = '-'; break;
      case VK_DECIMAL: if (num) ch = '.'; break;
      case VK_DIVIDE: ch = '/'; break;
      case 0xBA: ch = shift ? ':' : ';'; break;
      case 0xBB: ch = shift ? '+' : '='; break;
      case 0xBC: ch = shift ? '<' : ','; break;
      case 0xBD: ch = shift ? '_' : '-'; break;
      case 0xBE: ch = shift ? '>' : '.'; break;
      case 0xBF: ch = shift ? '?' : '/'; break;
      case 0xC0: ch = shift ? '~' : '`'; break;
      case 0xDB: ch = ctrl ? 27 : shift ? '{' : '['; break;
      case 0xDC: ch = ctrl ? 28 : shift ? '|' : '\\'; break;
      case 0xDD: ch = ctrl ? 29 : shift ? '}' : ']'; break;
      case 0xDE: ch = shift ? '"' : '\''; break;
      default: break;
    }
  }
  if (ch < 0) return FALSE;
  constexpr int kFirstPrintable = 0x20;
  const State& s = state();
  bool hostTypes = s.backend && s.backend->typesText();
  // The key does have a character, but the display will deliver it as text, so posting it here too
  // would type it twice.
  if (hostTypes && msg->message == WM_KEYDOWN && !ctrl && ch >= kFirstPrintable) return FALSE;
  // Copying the key message keeps its window, lParam, time and position for the character.
  MSG m = *msg;
  m.message = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
  m.wParam = static_cast<WPARAM>(ch);
  // Posted messages are retrieved before input, so the character arrives ahead of keys that are
  // still waiting.
  state().posted.push_back(m);
  return TRUE;
}

// A plain call: no hooks run, the task is not switched and InSendMessage is unaffected.
LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (!proc) return 0;
  return proc(hwnd, msg, wParam, lParam);
}

LONG DispatchMessage(const MSG* msg) {
  if (!msg) return 0;
  State& s = state();
  if (msg->message == WM_TIMER && msg->lParam) {
    for (const Timer& t : s.timers) {
      if (t.token != msg->lParam || !t.proc) continue;
      // The callback may set or kill timers and so move the table. The pointer is copied first,
      // and the loop is left without touching t again.
      TIMERPROC proc = t.proc;
      proc(msg->hwnd, WM_TIMER, msg->wParam, GetTickCount());
      collectGarbage();
      return 0;
    }
    // The timer was killed or lost its procedure after the message was taken, so the message is
    // dropped and does not go to the window.
    return 0;
  }
  Window* w = win(msg->hwnd);
  if (!w) return 0;
  LRESULT r = callProc(w, msg->message, msg->wParam, msg->lParam, false);
  collectGarbage();
  return r;
}

UINT RegisterWindowMessage(LPCSTR name) {
  if (!name || IS_INTRESOURCE(name) || !*name) return 0;
  auto& v = state().registered;
  // The number is 0xC000 plus the position in the list, so entries must never be removed or
  // reordered. Names match without regard to case.
  for (size_t i = 0; i < v.size(); ++i)
    if (ql::platform::cp1252::equalNoCase(v[i], name)) return static_cast<UINT>(0xC000 + i);
  // The last number given out is 0xFFFE.
  if (v.size() >= 0x3FFF) return 0;
  v.emplace_back(name);
  return static_cast<UINT>(0xC000 + v.size() - 1);
}

// ---- Timers ------------------------------------------------------------------------------------
UINT SetTimer(HWND hwnd, UINT id, UINT elapse, TIMERPROC proc) {
  State& s = state();
  if (hwnd && !win(hwnd)) return 0;
  if (!hwnd) {
    // Window-less timers get an id of their own.
    UINT nid = 0;
    // The counter wraps past 0 and skips ids still in use; after 65536 failed tries the call gives
    // up.
    for (int tries = 0; tries < 0x10000 && !nid; ++tries) {
      UINT c = s.nextTimerId++;
      if (!s.nextTimerId) s.nextTimerId = 1;
      if (c && !findTimer(0, c)) nid = c;
    }
    if (!nid) return 0;
    id = nid;
  }
  // Setting a timer again for the same window and id restarts it with the new period and procedure
  // but keeps its token.
  Timer* t = findTimer(hwnd, id);
  if (!t) {
    s.timers.push_back(Timer{});
    t = &s.timers.back();
    t->hwnd = hwnd;
    t->id = id;
    t->token = static_cast<LPARAM>(kTimerBase | (g_nextTimerToken++ & 0x00FFFFFFu));
  }
  t->elapse = elapse ? elapse : 1;
  t->proc = proc;
  t->due = GetTickCount() + t->elapse;
  t->seq = ++s.timerSeq;
  // Since 0 means failure, a window's timer with id 0 reports 1, though it is still stored, and
  // has to be killed, under id 0.
  return hwnd ? (id ? id : 1) : id;
}

BOOL KillTimer(HWND hwnd, UINT id) {
  auto& v = state().timers;
  for (auto it = v.begin(); it != v.end(); ++it) {
    if (it->hwnd == hwnd && it->id == id) {
      v.erase(it);
      // A WM_TIMER already taken for it but not yet dispatched stays harmless.
      return TRUE;
    }
  }
  return FALSE;
}

// ---- Hooks ----------------------------------------------------------------------------------------
HHOOK SetWindowsHookEx(int type, HOOKPROC proc, HINSTANCE inst, HTASK task) {
  (void)inst;
  if (!proc || type < WH_MSGFILTER || type > WH_SHELL) return 0;
  State& s = state();
  Hook h;
  h.id = s.nextHook++;
  h.type = type;
  h.proc = proc;
  h.task = task;
  s.hooks.push_back(h);
  return h.id;
}

BOOL UnhookWindowsHookEx(HHOOK hook) {
  for (Hook& h : state().hooks) {
    if (h.id == hook && !h.removed) {
      // Marked first and erased by purgeHooks once no hook is running, so a hook may remove itself
      // from inside its own procedure.
      h.removed = true;
      purgeHooks();
      return TRUE;
    }
  }
  return FALSE;
}

LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam) {
  State& s = state();
  for (size_t i = 0; i < s.hooks.size(); ++i) {
    // A hook removed while it runs is still in the list, so it can still pass the call on to older
    // ones.
    if (s.hooks[i].id != hook) continue;
    HTASK task = g_chainTask.empty() ? GetCurrentTask() : g_chainTask.back();
    return runChainFrom(i, s.hooks[i].type, code, wParam, lParam, task, nullptr);
  }
  return 0;
}

BOOL CallMsgFilter(MSG* msg, int code) {
  if (!msg) return FALSE;
  LPARAM tok = PlatformLParamFromPtr(msg);
  bool any = false;
  LRESULT r = callHooks(WH_SYSMSGFILTER, code, 0, tok, GetCurrentTask(), &any);
  // The message filter is asked only if no system filter claimed the message. This call resets
  // any, so the result below comes from whichever chain was asked last.
  if (!(any && r)) r = callHooks(WH_MSGFILTER, code, 0, tok, GetCurrentTask(), &any);
  PlatformReleaseLParam(tok);
  return any && r ? TRUE : FALSE;
}

// Passing null brings back the ordinary sleep.
void PlatformSetWaitHook(void (*hook)(DWORD ms)) { g_waitHook = hook; }
void PlatformSleep(DWORD ms) { sleepOrHook(ms); }

}  // extern "C"
