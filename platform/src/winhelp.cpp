// Windows Help requests: recorded, and shown as a message.
#include "platform/winhelp.h"

#include <cstdio>
#include <cstring>

#include "platform/user.h"

namespace ql::platform::winhelp {
namespace {

// The log is built on first use, so it exists even if a request arrives during static
// initialisation. Callers get a reference to the one shared vector.
std::vector<Request>& requests() {
  static std::vector<Request> log;
  return log;
}

// Longest key or macro text read from a caller's buffer.
constexpr size_t kMaxText = 1024;

// Commands that show nothing, such as HELP_QUIT or HELP_SETWINPOS, succeed without a message box.
BOOL messageSink(const Request& request) {
  if (!showsHelp(request.command)) return TRUE;
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the
  // following "e" would become part of the escape.
  std::string text = "Aide demand\xE9" "e : " + describe(request);
  // A handle that is no longer a window is replaced by 0, so the message still appears, without an
  // owner.
  HWND owner = IsWindow(request.hwnd) ? request.hwnd : 0;
  MessageBox(owner, text.c_str(), "Aide", MB_OK | MB_ICONINFORMATION);
  return TRUE;
}

Sink g_sink = messageSink;

// WinHelp uses this to decide whether dwData is a pointer to text, and describe to decide whether
// to print that text, so both must agree.
bool takesText(UINT command) {
  return command == HELP_KEY || command == HELP_PARTIALKEY || command == HELP_MULTIKEY ||
         command == HELP_COMMAND;
}

// Backslashes escape quotes and backslashes, so the end of the text stays unambiguous: a"b becomes
// "a\"b".
std::string quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

}  // namespace

// Null restores the message box. The previous sink is returned so that a caller can put it back.
Sink setSink(Sink sink) {
  Sink old = g_sink;
  g_sink = sink ? sink : messageSink;
  return old;
}

BOOL acceptQuietly(const Request&) { return TRUE; }

bool showsHelp(UINT command) {
  switch (command) {
    case HELP_CONTEXT: case HELP_INDEX: case HELP_HELPONHELP: case HELP_CONTEXTPOPUP:
    case HELP_FORCEFILE: case HELP_KEY: case HELP_COMMAND: case HELP_PARTIALKEY: case HELP_MULTIKEY:
      return true;
    default:
      return false;
  }
}

std::string commandName(UINT command) {
  switch (command) {
    case HELP_CONTEXT: return "HELP_CONTEXT";
    case HELP_QUIT: return "HELP_QUIT";
    case HELP_INDEX: return "HELP_INDEX";
    case HELP_HELPONHELP: return "HELP_HELPONHELP";
    case HELP_SETINDEX: return "HELP_SETINDEX";
    case HELP_CONTEXTPOPUP: return "HELP_CONTEXTPOPUP";
    case HELP_FORCEFILE: return "HELP_FORCEFILE";
    case HELP_KEY: return "HELP_KEY";
    case HELP_COMMAND: return "HELP_COMMAND";
    case HELP_PARTIALKEY: return "HELP_PARTIALKEY";
    case HELP_MULTIKEY: return "HELP_MULTIKEY";
    case HELP_SETWINPOS: return "HELP_SETWINPOS";
    default: {
      char buf[16];
      std::snprintf(buf, sizeof buf, "0x%04X", static_cast<unsigned>(command));
      return buf;
    }
  }
}

// Gives file, command and argument, for example "app.hlp HELP_CONTEXT 12". The number is the
// fallback when there is neither text nor window placement.
std::string describe(const Request& request) {
  std::string out = request.file + " " + commandName(request.command) + " ";
  if (takesText(request.command)) return out + quoted(request.text);
  if (request.hasWinInfo) {
    const HELPWININFO& w = request.winInfo;
    char buf[64];
    // Five ints of at most 11 characters, 8 characters of separators and the terminator just fit
    // in 64 bytes.
    std::snprintf(buf, sizeof buf, "%d,%d,%d,%d max %d", w.x, w.y, w.dx, w.dy, w.wMax);
    return out + buf;
  }
  return out + std::to_string(request.data);
}

const std::vector<Request>& log() { return requests(); }
void clearLog() { requests().clear(); }

}  // namespace ql::platform::winhelp

extern "C" BOOL WinHelp(HWND hwnd, LPCSTR helpFile, UINT command, DWORD dwData) {
  using namespace ql::platform::winhelp;
  // Quitting needs no file; everything else names one.
  if (command != HELP_QUIT && (!helpFile || !*helpFile)) return FALSE;
  Request r;
  r.hwnd = hwnd;
  r.file = helpFile ? helpFile : "";
  r.command = command;
  r.data = dwData;
  if (takesText(command) || command == HELP_SETWINPOS) {
    const void* p = PlatformPtrFromLParam(static_cast<LPARAM>(dwData));
    if (!p) return FALSE;
    if (command == HELP_SETWINPOS) {
      std::memcpy(&r.winInfo, p, sizeof r.winInfo);
      if (r.winInfo.wStructSize < static_cast<SHORT>(sizeof(HELPWININFO))) return FALSE;
      r.hasWinInfo = true;
    } else {
      const char* s = static_cast<const char*>(p);
      // Reading stops at the terminator or after kMaxText bytes, so longer text is cut to 1024.
      r.text.assign(s, strnlen(s, kMaxText));
    }
  }
  // The sink sees its own copy: it may ask for help again (and grow the log).
  size_t index = requests().size();
  requests().push_back(r);
  BOOL ok = g_sink(r);
  requests()[index].accepted = ok != 0;
  return ok ? TRUE : FALSE;
}
