// The headless display: the screen is an off-screen surface and input comes
// from a timed script (see docs/platform.md, "Display backends").
#include <cctype>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/kernel.h"
#include "user_ctl.h"
#include "user_internal.h"

namespace ql::platform::user {
namespace {

// Turns a text script into a timed list of input and plays it to the window layer in place of a
// real mouse and keyboard. loadScript() splits and checks the lines, expands commands into entries
// stamped with a running time, and replaces the old list once the whole text has parsed. After
// that poll() hands over the entries that have come due, raw events through queueInput() and
// dialog answers through scriptAnswer(), while wait() sleeps no longer than the next entry allows.
// An entry with an empty verb is an event, any other an answer. Both kinds share next_, so they
// leave strictly in script order.
struct Scripted {
  DWORD at = 0;   // ms from the script's start
  RawEvent ev;
  std::string verb, target, text;   // an answer to the active dialog
};

struct KeyName {
  const char* name;
  UINT vk;
};
const KeyName kKeys[] = {
    {"BACK", VK_BACK},     {"BACKSPACE", VK_BACK}, {"TAB", VK_TAB},         {"RETURN", VK_RETURN},
    {"ENTER", VK_RETURN},  {"SHIFT", VK_SHIFT},    {"CONTROL", VK_CONTROL}, {"CTRL", VK_CONTROL},
    {"MENU", VK_MENU},     {"ALT", VK_MENU},       {"PAUSE", VK_PAUSE},     {"CAPITAL", VK_CAPITAL},
    {"CAPSLOCK", VK_CAPITAL}, {"ESCAPE", VK_ESCAPE}, {"ESC", VK_ESCAPE},    {"SPACE", VK_SPACE},
    {"PRIOR", VK_PRIOR},   {"PAGEUP", VK_PRIOR},   {"NEXT", VK_NEXT},       {"PAGEDOWN", VK_NEXT},
    {"END", VK_END},       {"HOME", VK_HOME},      {"LEFT", VK_LEFT},       {"UP", VK_UP},
    {"RIGHT", VK_RIGHT},   {"DOWN", VK_DOWN},      {"INSERT", VK_INSERT},   {"DELETE", VK_DELETE},
    {"HELP", VK_HELP},     {"NUMLOCK", VK_NUMLOCK}, {"SCROLL", VK_SCROLL},
};

constexpr long kMaxWheelNotches = 100;

// Base 0 lets a script write hex or octal: "0x1B" is 27 and "010" is 8. Trailing characters or a
// value outside lo..hi fail, and *out is then left alone.
bool parseInt(const std::string& s, long lo, long hi, long* out) {
  if (s.empty()) return false;
  char* end = nullptr;
  long v = std::strtol(s.c_str(), &end, 0);
  if (!end || *end || v < lo || v > hi) return false;
  *out = v;
  return true;
}

// The order of the tests settles clashes: names first, then a single letter or digit, then F1 to
// F24, and last a plain key code. So "5" is the digit key (0x35), while "0x05" is key code 5.
bool parseKey(const std::string& word, UINT* vk) {
  std::string u = cp1252::upper(word);
  for (const KeyName& k : kKeys)
    if (u == k.name) {
      *vk = k.vk;
      return true;
    }
  if (u.size() == 1 && ((u[0] >= 'A' && u[0] <= 'Z') || (u[0] >= '0' && u[0] <= '9'))) {
    *vk = static_cast<UINT>(u[0]);
    return true;
  }
  if (u.size() >= 2 && u[0] == 'F') {
    long n;
    // "F10" leaves "10", which gives VK_F1 + 9. "F25" fails here and again as a number below, so
    // the key is unknown.
    if (parseInt(u.substr(1), 1, 24, &n)) {
      *vk = static_cast<UINT>(VK_F1 + n - 1);
      return true;
    }
  }
  long n;
  if (parseInt(word, 1, 254, &n)) {
    *vk = static_cast<UINT>(n);
    return true;
  }
  return false;
}

// An omitted button counts as left. The numbers 0, 1 and 2 are the same ones the SDL display puts
// into its button events.
bool parseButton(const std::string& w, int* b) {
  if (w.empty() || w == "left") *b = 0;
  else if (w == "right") *b = 1;
  else if (w == "middle") *b = 2;
  else return false;
  return true;
}

// Splits a line into words; a double-quoted word keeps its spaces and takes
// the escapes \" \\ \n \t.
bool splitLine(const std::string& line, std::vector<std::string>& words, std::string& err) {
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    // A # starts a comment only where a word could begin; inside a word or quotes it is an
    // ordinary character.
    if (i >= line.size() || line[i] == '#') break;
    std::string w;
    if (line[i] == '"') {
      ++i;
      bool closed = false;
      while (i < line.size()) {
        char c = line[i++];
        if (c == '"') {
          closed = true;
          break;
        }
        if (c == '\\' && i < line.size()) {
          char e = line[i++];
          // \n becomes a carriage return, the character the Enter key types. An escape not listed
          // above gives the character itself.
          w += e == 'n' ? '\r' : e == 't' ? '\t' : e;
        } else {
          w += c;
        }
      }
      if (!closed) {
        err = "unterminated string";
        return false;
      }
    } else {
      while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    }
    // A quoted empty string still counts as a word, so `settext 5 ""` has its three words and sets
    // an empty text.
    words.push_back(w);
  }
  return true;
}

class Headless final : public Backend {
 public:
  Headless(int w, int h) : width_(w), height_(h) {}
  const char* name() const override { return "headless"; }

  void poll() override {
    if (next_ >= events_.size()) return;
    DWORD now = GetTickCount() - start_;
    // The signed difference stays right when the tick count wraps around: 5 ms before the due time
    // it is -5 and the loop stops. Entries are stored in order of time, so nothing behind the
    // first one that is not due needs a look.
    while (next_ < events_.size() && static_cast<int32_t>(now - events_[next_].at) >= 0) {
      if (!events_[next_].verb.empty()) {
        // An answer waits until the input and the answer before it have been taken.
        if (inputWaiting() || scriptAnswerPending()) break;
        // next_ moves on before the answer is handed over, so the same entry cannot be given twice
        // if that call leads back into poll().
        Scripted a = events_[next_++];
        scriptAnswer(a.verb, a.target, a.text);
        continue;
      }
      RawEvent e = events_[next_].ev;
      // The event carries its planned time, not the time of this poll, so a late poll keeps the
      // script's spacing between events.
      e.time = start_ + events_[next_].at;
      ++next_;
      queueInput(e);
    }
  }

  // Sleeps until the earlier of the caller's limit and the next entry: with an entry 200 ms away,
  // a wait of 500 becomes 200. False means that an endless wait could not end, because the script
  // is used up and nothing listens for DDE.
  bool wait(DWORD ms) override {
    DWORD until = ms;
    if (next_ < events_.size()) {
      DWORD now = GetTickCount() - start_;
      DWORD at = events_[next_].at;
      // An overdue entry must give 0 here, since the unsigned at - now would otherwise become a
      // huge wait.
      DWORD left = static_cast<int32_t>(now - at) >= 0 ? 0 : at - now;
      until = std::min(until, left);
    }
    // Nothing can ever arrive, unless another program may speak.
    if (until == 0xFFFFFFFFu && !ql::platform::dde::listening()) return false;
    sleepOrHook(until);
    return true;
  }

  // Counts entries that are not due yet as well as due ones; those already handed over no longer
  // count.
  bool inputPending() const override { return next_ < events_.size(); }

  // On a bad line the error names its number and the script loaded before stays in force, because
  // events_ is replaced only after the last line.
  bool loadScript(const std::string& text, std::string& error) override {
    std::vector<Scripted> out;
    DWORD t = 0;
    // The pointer's place carries over from line to line, so `down`, `wheel` and `key` happen
    // where the last move or click left it.
    int x = 0, y = 0;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    auto add = [&](RawEvent e) {
      e.x = x;
      e.y = y;
      out.push_back(Scripted{t, e});
    };
    auto fail = [&](const std::string& why) {
      error = "line " + std::to_string(lineNo) + ": " + why;
      return false;
    };
    auto key = [&](UINT vk, bool down) {
      RawEvent e;
      e.kind = down ? EvKind::KeyDown : EvKind::KeyUp;
      e.vk = vk;
      e.scan = MapVirtualKey(vk, 0);
      add(e);
    };
    while (std::getline(in, line)) {
      ++lineNo;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      std::vector<std::string> w;
      std::string err;
      if (!splitLine(line, w, err)) return fail(err);
      if (w.empty()) continue;
      const std::string& cmd = w[0];
      long a = 0, b = 0;
      if (cmd == "wait") {
        if (w.size() != 2 || !parseInt(w[1], 0, 600000, &a)) return fail("wait takes a time in ms (0-600000)");
        t += static_cast<DWORD>(a);
      } else if (cmd == "move" || cmd == "click" || cmd == "dblclick") {
        if (w.size() < 3 || w.size() > 4 || !parseInt(w[1], 0, width_ - 1, &a) || !parseInt(w[2], 0, height_ - 1, &b))
          return fail(cmd + " takes X Y inside the screen");
        int button = 0;
        if (cmd != "move" && !parseButton(w.size() == 4 ? w[3] : "", &button)) return fail("unknown button");
        if (cmd == "move" && w.size() == 4) return fail("move takes X Y");
        x = static_cast<int>(a);
        y = static_cast<int>(b);
        RawEvent e;
        e.kind = EvKind::MouseMove;
        add(e);
        int times = cmd == "dblclick" ? 2 : cmd == "click" ? 1 : 0;
        // A dblclick yields one move and two down/up pairs, all with the same time t, so no delay
        // separates the two presses.
        for (int i = 0; i < times; ++i) {
          e.kind = EvKind::ButtonDown;
          e.button = button;
          add(e);
          e.kind = EvKind::ButtonUp;
          add(e);
        }
      } else if (cmd == "wheel") {
        // Notches at the pointer: positive turns away from the user (up).
        if (w.size() != 2 || !parseInt(w[1], -kMaxWheelNotches, kMaxWheelNotches, &a) || a == 0)
          return fail("wheel takes a nonzero number of notches (-100 to 100)");
        RawEvent e;
        e.kind = EvKind::Wheel;
        e.delta = static_cast<int>(a) * WHEEL_DELTA;
        add(e);
      } else if (cmd == "down" || cmd == "up") {
        int button = 0;
        if (w.size() > 2 || !parseButton(w.size() == 2 ? w[1] : "", &button)) return fail("unknown button");
        RawEvent e;
        e.kind = cmd == "down" ? EvKind::ButtonDown : EvKind::ButtonUp;
        e.button = button;
        add(e);
      } else if (cmd == "key" || cmd == "keydown" || cmd == "keyup") {
        UINT vk = 0;
        if (w.size() != 2 || !parseKey(w[1], &vk)) return fail("unknown key");
        if (cmd != "keyup") key(vk, true);
        if (cmd != "keydown") key(vk, false);
      } else if (cmd == "text") {
        if (w.size() != 2) return fail("text takes one quoted string");
        // Characters that a key can type become key strokes. The others, including everything from
        // 0x80 up, go in as a Char event with no key behind it.
        for (unsigned char c : cp1252::fromUtf8(w[1])) {
          UINT scan = c < 0x80 ? VkKeyScan(c) : 0xFFFF;
          if (scan == 0xFFFF) {
            RawEvent e;
            e.kind = EvKind::Char;
            e.ch = c;
            add(e);
            continue;
          }
          // VkKeyScan gives the key in the low byte and the modifiers above it. On a US layout 'A'
          // is 0x0141, which becomes Shift down, A down, A up, Shift up.
          bool shift = scan & 0x100, ctrl = scan & 0x200;
          if (shift) key(VK_SHIFT, true);
          if (ctrl) key(VK_CONTROL, true);
          key(scan & 0xFF, true);
          key(scan & 0xFF, false);
          if (ctrl) key(VK_CONTROL, false);
          if (shift) key(VK_SHIFT, false);
        }
      } else if (cmd == "press") {
        if (w.size() != 2) return fail("press takes a button's id or text");
        // Answers skip add(), as they hold a verb and a target instead of an event and a pointer
        // position.
        Scripted ans;
        ans.at = t;
        ans.verb = cmd;
        ans.target = cp1252::fromUtf8(w[1]);
        out.push_back(ans);
      } else if (cmd == "settext" || cmd == "select") {
        if (w.size() != 3) return fail(cmd + " takes a control's id or text and a quoted string");
        Scripted ans;
        ans.at = t;
        ans.verb = cmd;
        ans.target = cp1252::fromUtf8(w[1]);
        ans.text = cp1252::fromUtf8(w[2]);
        out.push_back(ans);
      } else if (cmd == "quit") {
        if (w.size() != 1) return fail("quit takes nothing");
        RawEvent e;
        e.kind = EvKind::Quit;
        add(e);
      } else {
        return fail("unknown command '" + cmd + "'");
      }
      // Checked after each line, so the list can pass the limit by one line's entries before it is
      // refused.
      if (out.size() > 1000000) return fail("script too long");
    }
    events_ = std::move(out);
    next_ = 0;
    // Script times count from the moment of loading, not from the program's start.
    start_ = GetTickCount();
    return true;
  }

 private:
  int width_, height_;
  std::vector<Scripted> events_;
  size_t next_ = 0;
  DWORD start_ = 0;
};

}  // namespace

std::unique_ptr<Backend> makeHeadless(int width, int height) { return std::make_unique<Headless>(width, height); }

}  // namespace ql::platform::user
