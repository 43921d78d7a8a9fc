// The reader in DDE conversations: as a server for the application
// "Quillon", whose execute, request and poke become the script messages
// RemoteCommand, RemoteGet and RemoteSet sent to the current page (their
// defaults run the commands, evaluate the item, put the data into it); and
// as a client through the script commands `executeremote`, `getremote`,
// `setremote`, `keepremote`, `closeremote`, with `respondremote` answering
// a RemoteGet from a handler.
//
// Poked data never becomes code: it reaches the statement that stores it as
// a literal spelled with the language's own quote, cr and lf constants.
#include <cstring>
#include <optional>
#include <string>

#include "platform/kernel.h"
#include "reader/dde.h"
#include "reader/libtext.h"
#include "reader/shell.h"
#include "reader/viewer.h"
#include "script/evaluate.h"
#include "script/executor.h"
#include "values/value.h"

namespace ql::reader {
namespace {

constexpr char kApplication[] = "Quillon";
constexpr char kSystemTopic[] = "System";
// System messages of the server side.
constexpr WORD kMsgRemoteCommand = 35, kMsgRemoteGet = 36, kMsgRemoteSet = 37;
// Built-ins of the client commands.
constexpr unsigned kBiCloseRemote = 0, kBiKeepRemote = 1, kBiSetRemote = 7, kBiExecuteRemote = 10,
                   kBiGetRemote = 11, kBiRespondRemote = 12;
// A failed remote command is a script error carrying its own text.
constexpr WORD kErrTextClass = 3, kErrText = 8022;
// The longest answer a request carries (a field's text at most).
constexpr WORD kMaxAnswer = 32001;
// Literal pieces stay well inside what the compiler takes in one literal.
constexpr size_t kLiteralPiece = 200;

// The answer of the RemoteGet being handled, once a handler or the default gave one.
std::optional<std::string> g_response;
bool g_remoteFailed = false;

std::string atomText(ATOM a) {
  char buf[256] = {};
  if (a) GlobalGetAtomName(a, buf, sizeof buf);
  return buf;
}


std::string bookName() {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  return v ? v->szName : "";
}

bool topicMatches(const std::string& topic) {
  if (topic.empty() || lstrcmpi(topic.c_str(), kSystemTopic) == 0) return true;
  std::string name = bookName();
  if (name.empty()) return false;
  if (lstrcmpi(topic.c_str(), name.c_str()) == 0) return true;
  size_t dot = name.rfind('.');
  return dot != std::string::npos && lstrcmpi(topic.c_str(), name.substr(0, dot).c_str()) == 0;
}

VALUE textValue(PLCONTEXT* ctx, const std::string& s) {
  VALUE v = VALUE_EMPTY;
  if (!s.empty() && !VALUENEWSTRING(ctx, &v, s.data(), static_cast<UINT>(s.size()))) return VALUE_EMPTY;
  return v;
}

// Sends a remote message to the current page; false when nothing could run.
bool sendRemote(WORD message, const std::string& a, const std::string* b) {
  VIEWERREC* v = ql::reader::currentOrMainViewer();
  PLCONTEXT* ctx = script::runtimeContext();
  if (!v || !ctx || v->vPage == kNullRef) return false;
  VALUE args[2] = {textValue(ctx, a), b ? textValue(ctx, *b) : VALUE_EMPTY};
  VIEWERCALLSCRIPT(MAKELONG(0, message), b ? 2 : 1, args, v->vPage, v);
  return true;
}

// Text as an expression of the language that can only be that text.
std::string literalOf(const std::string& text) {
  std::string out, piece;
  auto flush = [&] {
    if (piece.empty()) return;
    if (!out.empty()) out += " & ";
    out += '"' + piece + '"';
    piece.clear();
  };
  auto join = [&](const char* word) {
    flush();
    if (!out.empty()) out += " & ";
    out += word;
  };
  for (char ch : text) {
    if (ch == '"') join("quote");
    else if (ch == '\r') join("cr");
    else if (ch == '\n') join("lf");
    else {
      piece += ch;
      if (piece.size() >= kLiteralPiece) flush();
    }
  }
  flush();
  return out.empty() ? "\"\"" : out;
}

DdeHandlers serverHandlers() {
  DdeHandlers h;
  h.execute = [](const std::string& commands, const DdeReply& reply) {
    g_remoteFailed = false;
    bool ran = sendRemote(kMsgRemoteCommand, commands, nullptr);
    reply(ran && !g_remoteFailed ? kDdeOk : kDdeRefused);
  };
  h.request = [](const std::string& item, const DdeTextReply& reply) {
    g_response.reset();
    sendRemote(kMsgRemoteGet, item, nullptr);
    std::optional<std::string> answer = std::move(g_response);
    g_response.reset();
    reply(answer ? answer->c_str() : nullptr, answer ? kDdeOk : kDdeRefused);
  };
  h.poke = [](const std::string& item, const std::string& data, const DdeReply& reply) {
    g_remoteFailed = false;
    bool ran = sendRemote(kMsgRemoteSet, item, &data);
    reply(ran && !g_remoteFailed ? kDdeOk : kDdeRefused);
  };
  return h;
}

// ---- The client commands ---------------------------------------------------------------

std::string textOf(script::BuiltinCall& c, DWORD word) {
  if (word == VALUE_EMPTY || word == kNullRef) return {};
  const char* p = nullptr;
  DWORD n = 0;
  if (!c.text(word, &p, &n)) return {};
  return std::string(p ? p : "", n);
}

void remoteError(PLCONTEXT* ctx, WORD result, const std::string& app, const std::string& topic) {
  std::string who = (app.empty() ? std::string("?") : app) + "|" + (topic.empty() ? std::string("?") : topic);
  std::string text;
  if (result == kDdeNoServer) text = "Aucun programme ne r\xE9pond \xE0 " + who + ".";
  else if (result == kDdeLost) text = "La conversation avec " + who + " s'est termin\xE9" "e.";
  else if (result == kDdeNoMemory) text = "M\xE9moire insuffisante pour la conversation avec " + who + ".";
  else text = who + " a refus\xE9 la demande (" + std::to_string(result & kDdeAckReturnCode) + ").";
  VALUE v = textValue(ctx, text);
  CDBSETPLERR(ctx, kErrTextClass, kErrText, v);
}

HWND clientParent() { return shell().hwndMain; }

DWORD executeRemote(script::BuiltinCall& c) {
  DWORD topic = c.pop32(), app = c.pop32(), command = c.pop32();
  if (c.ctx->err.wClass) return 0;
  std::string a = textOf(c, app), t = textOf(c, topic), cmd = textOf(c, command);
  WORD r = DDEEXECUTE(clientParent(), a.c_str(), t.c_str(), cmd.c_str());
  if (r != kDdeOk) remoteError(c.ctx, r, a, t);
  return 0;
}

DWORD getRemote(script::BuiltinCall& c) {
  DWORD topic = c.pop32(), app = c.pop32(), item = c.pop32();
  if (c.ctx->err.wClass) return VALUE_EMPTY;
  std::string a = textOf(c, app), t = textOf(c, topic), i = textOf(c, item);
  HLOCAL h = 0;
  WORD r = DDEREQUEST(clientParent(), a.c_str(), t.c_str(), i.c_str(), &h);
  if (r != kDdeOk) {
    remoteError(c.ctx, r, a, t);
    return VALUE_EMPTY;
  }
  std::string text;
  if (const char* p = h ? static_cast<const char*>(LocalLock(h)) : nullptr) {
    text = p;
    LocalUnlock(h);
  }
  if (h) LocalFree(h);
  return textValue(c.ctx, text);
}

DWORD setRemote(script::BuiltinCall& c) {
  DWORD topic = c.pop32(), app = c.pop32(), data = c.pop32(), item = c.pop32();
  if (c.ctx->err.wClass) return 0;
  std::string a = textOf(c, app), t = textOf(c, topic), i = textOf(c, item), d = textOf(c, data);
  WORD r = DDEPOKE(clientParent(), a.c_str(), t.c_str(), i.c_str(), d.c_str());
  if (r != kDdeOk) remoteError(c.ctx, r, a, t);
  return 0;
}

DWORD keepRemote(script::BuiltinCall& c) {
  DWORD topic = c.pop32(), app = c.pop32();
  if (c.ctx->err.wClass) return 0;
  DDEKEEP(clientParent(), textOf(c, app).c_str(), textOf(c, topic).c_str());
  return 0;
}

DWORD closeRemote(script::BuiltinCall& c) {
  DWORD topic = c.pop32(), app = c.pop32();
  if (c.ctx->err.wClass) return 0;
  std::string a = textOf(c, app), t = textOf(c, topic);
  DDETERMINATE(clientParent(), a.empty() ? nullptr : a.c_str(), t.c_str(), a.empty() && t.empty());
  return 0;
}

DWORD respondRemote(script::BuiltinCall& c) {
  VALUE list = c.pop32();
  c.pop32();  // the value slot the compiler supplies
  if (c.ctx->err.wClass) return 0;
  VALUE s = VALUE_EMPTY;
  if (!VALUETOSTRING(c.ctx, &s, list)) return 0;
  const char* p = VALUESTRINGPOINTER(c.ctx, s);
  g_response = std::string(p ? p : "", p ? VALUESTRINGLENGTH(c.ctx, s) : 0);
  if (s != list) VALUEFREE(c.ctx, s);
  return 0;
}

}  // namespace

void ddeServeInitiate(HWND mainWindow, HWND client, LPARAM atoms) {
  std::string app = atomText(LOWORD(atoms)), topic = atomText(HIWORD(atoms));
  if (!app.empty() && lstrcmpi(app.c_str(), kApplication) != 0) return;
  if (!topicMatches(topic)) return;
  if (topic.empty()) topic = bookName().empty() ? kSystemTopic : bookName();
  DDEACCEPTINITIATE(mainWindow, client, kApplication, topic.c_str(), serverHandlers());
}

bool ddeRunDefault(PLCONTEXT* ctx, WORD number, WORD count, const VALUE* args) {
  auto arg = [&](WORD i) -> std::string {
    if (i >= count) return {};
    VALUE s = VALUE_EMPTY;
    if (!VALUETOSTRING(ctx, &s, args[i])) return {};
    const char* p = VALUESTRINGPOINTER(ctx, s);
    std::string t(p ? p : "", p ? VALUESTRINGLENGTH(ctx, s) : 0);
    if (s != args[i]) VALUEFREE(ctx, s);
    return t;
  };
  switch (number) {
    case kMsgRemoteCommand:
      if (!PLEXECUTETEXT(arg(0).c_str(), 5, VALUE_EMPTY)) g_remoteFailed = true;
      return true;
    case kMsgRemoteGet:
      if (!g_response) g_response = evaluateText(arg(0), kMaxAnswer);
      return true;
    case kMsgRemoteSet: {
      std::string statement = "put " + literalOf(arg(1)) + " into " + arg(0);
      if (!PLEXECUTETEXT(statement.c_str(), 5, VALUE_EMPTY)) g_remoteFailed = true;
      return true;
    }
    default: return false;
  }
}

void installRemoteCommands() {
  script::setBuiltin(kBiExecuteRemote, executeRemote);
  script::setBuiltin(kBiGetRemote, getRemote);
  script::setBuiltin(kBiSetRemote, setRemote);
  script::setBuiltin(kBiKeepRemote, keepRemote);
  script::setBuiltin(kBiCloseRemote, closeRemote);
  script::setBuiltin(kBiRespondRemote, respondRemote);
}

}  // namespace ql::reader
