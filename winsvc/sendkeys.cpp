// SENDKEYS: key texts become key events that a journal playback hook hands
// to the system's input queue. Playback reaches only this program's own
// windows: the platform's input queue belongs to the process.
#include <cstring>
#include <string>
#include <vector>

#include "internal.h"
#include "keys.h"
#include "platform/cp1252.h"
#include "platform/user.h"
#include "winsvc/winsvc.h"

namespace ql::winsvc {
namespace {

// Turns key texts into key events and plays them through a journal playback hook. Parser fills a
// list of presses, releases and pauses, and SENDKEYS moves that list into the single shared
// Playback before setting the hook. The hook then reads the current event on HC_GETNEXT and moves
// past it on HC_SKIP, removing itself after the last one. Whoever waits for the end must keep
// handling messages meanwhile.
struct NamedKey {
  const char* name;
  BYTE vk;
};

// Key names and their virtual keys; "WAIT" is the pause.
const NamedKey kKeys[] = {
    {"keyLeftButton", 1}, {"keyRightButton", 2}, {"keyCancel", 3}, {"keyMiddleButton", 4}, {"keyBack", 8},
    {"keyTab", 9}, {"keyClear", 12}, {"keyEnter", 13}, {"keyShift", 16}, {"keyControl", 17}, {"keyMenu", 18},
    {"keyPause", 19}, {"keyCapital", 20}, {"keyKana", 21}, {"keyRomanji", 22}, {"keyZenkaku", 23},
    {"keyHiraGana", 24}, {"keyKanji", 25}, {"keyEscape", 27}, {"keyConvert", 28}, {"keyNonConvert", 29},
    {"keyAccept", 30}, {"keyModeChange", 31}, {"keySpace", 32}, {"keyPrior", 33}, {"keyNext", 34},
    {"keyEnd", 35}, {"keyHome", 36}, {"keyLeftArrow", 37}, {"keyUpArrow", 38}, {"keyRightArrow", 39},
    {"keyDownArrow", 40}, {"keySelect", 41}, {"keyPrint", 42}, {"keyExecute", 43}, {"keyCopy", 44},
    {"keyInsert", 45}, {"keyDelete", 46}, {"keyHelp", 47}, {"keyMultiply", 106}, {"keyAdd", 107},
    {"keySeparator", 108}, {"keySubtract", 109}, {"keyDecimal", 110}, {"keyDivide", 111},
    {"keyNumLock", 144}, {"keyScrollLock", 145}, {"keySemicolon", 186}, {"keyEqual", 187}, {"keyComma", 188},
    {"keyDash", 189}, {"keyPoint", 190}, {"keySlash", 191}, {"keyBackQuote", 192}, {"keyLeftBracket", 219},
    {"keyBackSlash", 220}, {"keyRightBracket", 221}, {"keyQuote", 222},
};

// The virtual key of a name ("keyF12", "key7", "keyNumpad3" included), or 0.
BYTE keyOfName(std::string_view name) {
  for (const auto& k : kKeys)
    if (platform::cp1252::equalNoCase(name, k.name)) return k.vk;
  if (name.size() < 4 || !platform::cp1252::equalNoCase(name.substr(0, 3), "key")) return 0;
  std::string_view rest = name.substr(3);
  if (rest.size() == 1) {
    // Letters and digits have their upper-case character code as virtual key: "keya" gives 65 and
    // "key7" gives 55.
    uint8_t c = platform::cp1252::toUpper(static_cast<uint8_t>(rest[0]));
    if ((c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z')) return c;
    return 0;
  }
  // Accepts one or two digits within the range and gives -1 for the rest, so that 0 stays a valid
  // answer for "keyNumpad0".
  auto number = [](std::string_view s, int lo, int hi) {
    if (s.empty() || s.size() > 2) return -1;
    int v = 0;
    for (char c : s) {
      if (c < '0' || c > '9') return -1;
      v = v * 10 + (c - '0');
    }
    return v >= lo && v <= hi ? v : -1;
  };
  if (rest.size() >= 2 && (rest[0] == 'F' || rest[0] == 'f')) {
    int n = number(rest.substr(1), 1, 16);
    // F1 is 112, so "keyF12" gives 123, while "keyF17" is out of range and ends as 0.
    if (n > 0) return static_cast<BYTE>(111 + n);
  }
  if (rest.size() == 7 && platform::cp1252::equalNoCase(rest.substr(0, 6), "Numpad")) {
    int n = number(rest.substr(6), 0, 9);
    if (n >= 0) return static_cast<BYTE>(96 + n);
  }
  return 0;
}

// A recursive descent over the text, with i_ as the one reading position. A method that meets an
// error returns its code at once, and the callers pass it up unchanged. Codes are 1 for an
// unclosed brace, 2 for a bad name or count, 3 for an unclosed group, 4 for a zero count and 5 for
// too many events.
class Parser {
 public:
  Parser(std::string_view text, std::vector<KeyEvent>& out) : t_(text), out_(out) {}

  int run() {
    out_.clear();
    while (i_ < t_.size()) {
      if (int e = item()) return e;
    }
    return out_.size() > kMaxKeyEvents ? 5 : 0;
  }

 private:
  void key(BYTE vk, bool down) {
    out_.push_back(KeyEvent{down ? KeyEvent::kDown : KeyEvent::kUp, vk, 0});
  }
  void press(BYTE vk, bool shift) {
    // Under an outer "+" Shift is already down. Wrapping the key again would release Shift early,
    // and the rest of the group would lose it.
    bool wrap = shift && shiftDepth_ == 0;
    if (wrap) key(16, true);
    key(vk, true);
    key(vk, false);
    if (wrap) key(16, false);
  }
  void character(char c, int times) {
    // VkKeyScan gives the virtual key in the low byte and the shift state in the high byte, where
    // bit 0 is Shift. A character that no key produces falls back to its upper-case code.
    UINT scan = VkKeyScan(static_cast<BYTE>(c));
    BYTE vk = LOBYTE(static_cast<WORD>(scan));
    bool shift = (HIBYTE(static_cast<WORD>(scan)) & 1) != 0;
    if (scan == 0xFFFF || vk == 0xFF) vk = static_cast<BYTE>(platform::cp1252::toUpper(static_cast<uint8_t>(c)));
    for (int n = 0; n < times; ++n) press(vk, shift);
  }

  // One key, a braced name or a group, with the modifiers before it.
  int item() {
    // Modifiers and groups nest; deeper than the event buffer could ever
    // take is refused as too many events.
    if (depth_ >= 1025) return 5;
    ++depth_;
    int e = itemAt();
    --depth_;
    return e;
  }

  int itemAt() {
    char c = t_[i_];
    if (c == '+' || c == '^' || c == '%') {
      ++i_;
      BYTE vk = c == '+' ? 16 : c == '^' ? 17 : 18;
      key(vk, true);
      if (vk == 16) ++shiftDepth_;
      // A modifier holds for exactly one item, which may be a group or another modifier: "%^x"
      // presses 18, 17 and 88 and releases them in reverse. At the end of the text the modifier is
      // pressed and released alone.
      int e = i_ < t_.size() ? item() : 0;
      if (vk == 16) --shiftDepth_;
      key(vk, false);
      return e;
    }
    if (c == '(') {
      ++i_;
      while (i_ < t_.size() && t_[i_] != ')')
        if (int e = item()) return e;
      if (i_ >= t_.size()) return 3;
      ++i_;
      return 0;
    }
    if (c == '{') return braced();
    ++i_;
    if (c == '~') {
      press(13, false);
      return 0;
    }
    // A ")" or "}" that closes nothing also arrives here and is typed as a character.
    character(c, 1);
    return 0;
  }

  int braced() {
    // "{}}" is the closing brace itself.
    size_t start = i_ + 1;
    size_t close = t_.find('}', start + (start < t_.size() && t_[start] == '}' ? 1 : 0));
    if (close == std::string_view::npos) return 1;
    std::string_view inner = t_.substr(start, close - start);
    i_ = close + 1;
    int times = 1;
    bool counted = false;
    size_t blank = inner.find(' ');
    // A blank in first place is not a separator, so "{ }" types a blank.
    if (blank != std::string_view::npos && blank > 0) {
      std::string_view n = inner.substr(blank + 1);
      inner = inner.substr(0, blank);
      long v = 0;
      if (n.empty()) return 2;
      for (char d : n) {
        if (d < '0' || d > '9') return 2;
        v = v * 10 + (d - '0');
        // Checked inside the loop, which keeps v small however many digits follow.
        if (v > 100000) return 5;
      }
      times = static_cast<int>(v);
      counted = true;
    }
    // For WAIT the number is milliseconds, not a repeat count. It is handled before the zero test,
    // so "{WAIT 0}" is accepted.
    if (platform::cp1252::equalNoCase(inner, "WAIT")) {
      out_.push_back(KeyEvent{KeyEvent::kPause, 0, counted ? static_cast<DWORD>(times) : 1000u});
      return 0;
    }
    if (counted && times == 0) return 4;
    if (inner.empty()) return 2;
    if (inner.size() == 1) {
      // Stops just past the limit, which is enough for run() to answer 5 without building up to
      // 100000 presses.
      for (int n = 0; n < times && out_.size() <= kMaxKeyEvents; ++n) character(inner[0], 1);
      return 0;
    }
    BYTE vk = keyOfName(inner);
    if (!vk) return 2;
    for (int n = 0; n < times && out_.size() <= kMaxKeyEvents; ++n) press(vk, false);
    return 0;
  }

  std::string_view t_;
  std::vector<KeyEvent>& out_;
  size_t i_ = 0;
  int shiftDepth_ = 0;
  int depth_ = 0;
};

// The playback in progress.
struct Playback {
  std::vector<KeyEvent> events;
  // Index of the first event not yet skipped; HC_GETNEXT leaves it alone.
  size_t next = 0;
  HHOOK hook = 0;
  bool altDown = false;
};
Playback& playback() {
  static Playback p;
  return p;
}

void stopPlayback() {
  Playback& p = playback();
  // The hook must go before the reset, which forgets its handle.
  if (p.hook) UnhookWindowsHookEx(p.hook);
  p = Playback{};
}

}  // namespace

int parseKeys(std::string_view text, std::vector<KeyEvent>& out) { return Parser(text, out).run(); }

bool playbackRunning() { return playback().hook != 0; }

}  // namespace ql::winsvc

using namespace ql::winsvc;

extern "C" {

LRESULT JRNLPLAYBACKHOOK(int code, WPARAM wParam, LPARAM lParam) {
  Playback& p = playback();
  if (code == HC_GETNEXT) {
    EVENTMSG* em = static_cast<EVENTMSG*>(PlatformPtrFromLParam(lParam));
    DWORD delay = 0;
    // The system may ask for the same event several times, so the pauses are summed with a local
    // index and p.next stays put.
    size_t k = p.next;
    while (k < p.events.size() && p.events[k].kind == KeyEvent::kPause) delay += p.events[k++].ms;
    if (!em || k >= p.events.size()) return 0;
    const KeyEvent& e = p.events[k];
    bool down = e.kind == KeyEvent::kDown;
    // Alt's own press counts as a system key too, and so does its release, because altDown changes
    // only when the event is skipped.
    bool alt = p.altDown || (e.vk == 18 && down);
    em->message = static_cast<UINT>(alt ? (down ? WM_SYSKEYDOWN : WM_SYSKEYUP) : (down ? WM_KEYDOWN : WM_KEYUP));
    // The low byte holds the virtual key and the next byte its scan code.
    em->paramL = static_cast<UINT>(e.vk | (MapVirtualKey(e.vk, 0) << 8));
    em->paramH = 1;
    em->time = 0;
    return static_cast<LRESULT>(delay);
  }
  if (code == HC_SKIP) {
    while (p.next < p.events.size() && p.events[p.next].kind == KeyEvent::kPause) ++p.next;
    if (p.next < p.events.size()) {
      const KeyEvent& e = p.events[p.next];
      if (e.vk == 18) p.altDown = e.kind == KeyEvent::kDown;
      ++p.next;
    }
    while (p.next < p.events.size() && p.events[p.next].kind == KeyEvent::kPause) ++p.next;
    // Pauses after the last key have been passed over by now, so they delay nothing.
    if (p.next >= p.events.size()) stopPlayback();
    return 0;
  }
  return CallNextHookEx(p.hook, code, wParam, lParam);
}

SHORT SENDKEYS(LPCSTR keys, SHORT wait) {
  // One playback at a time: an earlier one finishes first.
  MSG msg;
  int spins = 0;
  while (playbackRunning() && spins++ < 1000000) {
    if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessage(&msg);
    } else if (!WaitMessage()) {
      stopPlayback();  // nothing can ever end the wait
    }
  }
  std::vector<KeyEvent> events;
  if (int e = parseKeys(keys ? keys : "", events)) return static_cast<SHORT>(e);
  bool anyKey = false;
  for (const auto& e : events) anyKey = anyKey || e.kind != KeyEvent::kPause;
  // Pauses alone give the hook nothing to hand over, so none is set.
  if (!anyKey) return 0;
  Playback& p = playback();
  // The list and position must be ready before the hook is set, since the hook procedure reads
  // them.
  p.events = std::move(events);
  p.next = 0;
  p.hook = SetWindowsHookEx(WH_JOURNALPLAYBACK, JRNLPLAYBACKHOOK, libraryInstance(), 0);
  if (!p.hook) {
    // Clears the events again, leaving no playback behind for the next call.
    p = Playback{};
    return 6;
  }
  if (wait) {
    spins = 0;
    while (playbackRunning() && spins++ < 1000000) {
      if (PeekMessage(&msg, 0, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
      } else if (!WaitMessage()) {
        stopPlayback();
      }
    }
  }
  return 0;
}

}  // extern "C"
