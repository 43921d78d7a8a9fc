// DDE conversations: the conversation windows and their records, the client
// transactions with their local waits, and the server side with its queue
// of deferred messages.
//
// Invariants: every conversation window has one record in g_convs until the
// window is destroyed. A client record waiting for a result points at the
// caller's result word (on the caller's stack) only while the caller waits.
// Atoms and blocks follow the DDE rules: the receiver of an atom in a
// message deletes it; a block posted is the receiver's once acknowledged
// (or at once for data that asks no acknowledgement).
#include "reader/dde.h"

#include <algorithm>
#include <cstring>
#include <deque>
#include <map>
#include <memory>
#include <vector>

#include "platform/kernel.h"
#include "reader/shell.h"
#include "script/executor.h"

namespace ql::reader {
namespace {

constexpr char kClassName[] = "VorlanDDEClass";
// The window is created without WS_VISIBLE, so the size never shows.
constexpr int kConvSize = 100;
// More ending or idle conversations than these make the least recently used go.
constexpr size_t kMaxEnding = 5, kMaxIdle = 10;
// The normal kind ends at the next DDETERMINATE without a name, the open kind survives that call,
// and the last makes finishTransaction end the conversation instead of leaving it idle.
constexpr WORD kKeepNormal = 0, kKeepOpen = 1, kKeepEndAfter = 2;
// Item names are read into a buffer grown by 32 bytes up to this size.
constexpr size_t kItemStep = 32, kItemMax = 4095;

// A client goes from Initiating to Transaction, then between Idle and Transaction as it is reused,
// and last to Ending while terminates are unanswered. Serving is the one state of a server.
enum class State { Initiating, Transaction, Idle, Ending, Serving };

// A data or poke block of a partner: its flags, its format and its text
// (up to its first zero). False for no block or one shorter than its header.
struct DdeBlock {
  WORD flags = 0, format = 0;
  std::string text;
};
bool readDdeBlock(HGLOBAL block, DdeBlock* out) {
  const DWORD size = block ? GlobalSize(block) : 0;
  const BYTE* p = size >= kDdeHeaderBytes ? static_cast<const BYTE*>(GlobalLock(block)) : nullptr;
  if (!p) return false;
  out->flags = ql::load16(p);
  out->format = ql::load16(p + 2);
  const char* text = reinterpret_cast<const char*>(p + kDdeHeaderBytes);
  // The search for the zero stops at the end of the block, as a partner's text may lack one. A
  // block of just 4 bytes gives an empty text.
  out->text.assign(text, strnlen(text, size - kDdeHeaderBytes));
  GlobalUnlock(block);
  return true;
}


struct Pending {  // a message a server deferred while a handler ran
  UINT message;
  WPARAM wParam;
  LPARAM lParam;
};

// Shared by the conversation and the reply given to the handler, so it outlives the window. Once
// progress has left Waiting, a late or second reply does nothing.
struct ServerRequest {  // the message a server handler is answering
  enum Progress { Waiting, Cancelled, Answered } progress = Waiting;
  HWND conv = 0;
  UINT message = 0;
  HWND client = 0;
  WORD lo = 0, hi = 0;
};

struct Conv {
  bool server = false;
  State state = State::Initiating;
  // A partner of 0 means that nobody is left to send a terminate to, and the destroy handlers rely
  // on this.
  HWND self = 0, parent = 0, partner = 0;
  // Client.
  WORD* result = nullptr;
  // Like the result word, this points into the waiting caller's stack, and finishTransaction
  // clears both.
  std::string* output = nullptr;
  std::vector<HWND> waiting;  // sent a terminate, no answer yet
  UINT transaction = 0;       // the message of the transaction in progress
  HGLOBAL data = 0;           // commands of an execute, data of a poke
  WORD keep = kKeepNormal;
  std::string application, topic;
  // Taken from g_useCounter when a transaction starts; a lower value means used longer ago, and 0
  // means never connected.
  DWORD stamp = 0;
  // Server.
  DdeHandlers handlers;
  std::deque<Pending> queue;
  // Set while a handler owes its reply; messages other than a terminate are queued as long as it
  // is set.
  std::shared_ptr<ServerRequest> current;
};

// The records are held by pointer, so a Conv stays in place while others come and go. WM_DESTROY
// erases the entry, which ends every Conv pointer or reference to that window.
std::map<HWND, std::unique_ptr<Conv>> g_convs;
DWORD g_useCounter = 0;
bool g_idleFlag = false;
bool g_classRegistered = false;
HINSTANCE g_instance = 0;

// Null once the window is destroyed. Code that has dispatched messages looks its conversation up
// again here instead of trusting an old pointer.
Conv* convOf(HWND w) {
  auto it = g_convs.find(w);
  return it == g_convs.end() ? nullptr : it->second.get();
}

void stamp(Conv& c) { c.stamp = ++g_useCounter; }

bool equalNoCase(const std::string& a, const std::string& b) { return lstrcmpi(a.c_str(), b.c_str()) == 0; }

// Posting never gives up while the target exists: the queue is pumped
// between tries. False when the target is gone.
void pumpOnce() {
  // Takes one message, or sleeps until one arrives. Dispatching can run this module's own window
  // procedure, so conversations may change or vanish meanwhile.
  MSG m;
  if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
    TranslateMessage(&m);
    DispatchMessage(&m);
  } else {
    WaitMessage();
  }
}

bool post(HWND to, UINT message, HWND from, LPARAM lParam) {
  while (!PostMessage(to, message, from, lParam)) {
    if (!IsWindow(to)) return false;
    pumpOnce();
  }
  return true;
}

// Waits until the result word leaves the waiting value. A wait that nothing
// can ever end (no window to answer, no input) ends as a lost conversation.
void waitFor(WORD* result, HWND conv) {
  // The word is changed from inside the dispatch, by clientAck, clientData, clientTerminate or
  // clientDestroyed.
  while (*result == kDdeWaiting) {
    MSG m;
    if (PeekMessage(&m, 0, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessage(&m);
      continue;
    }
    // Reached only with an empty queue, so an answer that was already posted is taken before a
    // vanished partner counts as a loss.
    Conv* c = convOf(conv);
    if (!c || (c->partner && !IsWindow(c->partner)) || !WaitMessage()) {
      // Tested again because PeekMessage also delivers sent messages, such as the terminate of
      // serverDestroyed, and these may have set the result already.
      if (*result == kDdeWaiting) *result = kDdeLost;
    }
  }
}

// 0 stands both for an empty name and for a failure, so callers look at the string again to tell
// the two apart.
ATOM addAtom(const char* s) { return s && *s ? GlobalAddAtom(s) : 0; }

std::string atomName(ATOM a) {
  if (!a) return {};
  std::vector<char> buf(kItemStep);
  for (;;) {
    UINT n = GlobalGetAtomName(a, buf.data(), static_cast<int>(buf.size()));
    // A name that fills the buffer may have been cut off. With 32 bytes, 30 characters are
    // accepted (31 < 32), but 31 make the buffer grow to 64 and the name is read again.
    if (size_t{n} + 1 < buf.size() || buf.size() >= kItemMax) return std::string(buf.data(), n);
    buf.resize(std::min<size_t>(buf.size() + kItemStep, kItemMax));
  }
}

HWND makeWindow(HWND parent, bool server) {
  WNDCLASS known{};
  HINSTANCE inst = g_instance ? g_instance : shell().hInstApp;
  // A class that is already registered for this instance is used as it is.
  if (!g_classRegistered && !GetClassInfo(inst, kClassName, &known)) registerDdeClass(inst);
  HWND w = CreateWindow(kClassName, "", WS_CHILD, 0, 0, kConvSize, kConvSize, parent, 0, inst, nullptr);
  if (!w) return 0;
  auto c = std::make_unique<Conv>();
  c->server = server;
  c->self = w;
  c->parent = parent;
  c->state = server ? State::Serving : State::Initiating;
  // The record is entered after CreateWindow returns, so messages sent during creation find none
  // and go to DefWindowProc.
  g_convs[w] = std::move(c);
  return w;
}

// DestroyWindow sends WM_DESTROY, whose handling erases the record, so the reference passed in is
// dead when this returns.
void destroy(Conv& c) { DestroyWindow(c.self); }

// Ends a client conversation: terminate to the partner, then wait for its
// answer (the window goes once every partner has answered).
void beginEnding(Conv& c) {
  if (c.partner) {
    HWND p = c.partner;
    // Cleared before the post, so that a later destroy does not send this partner a second
    // terminate.
    c.partner = 0;
    if (IsWindow(p) && post(p, WM_DDE_TERMINATE, c.self, 0)) c.waiting.push_back(p);
  }
  c.state = State::Ending;
  // With nobody left to answer, no terminate would ever come to close the window, so it goes now.
  if (c.waiting.empty()) destroy(c);
}

// Returns a copy of the list, because destroying a conversation erases it from g_convs and would
// break a loop over the map itself.
std::vector<Conv*> clientsOf(HWND parent) {
  std::vector<Conv*> v;
  for (auto& [w, c] : g_convs)
    if (!c->server && c->parent == parent) v.push_back(c.get());
  return v;
}

// Keeps the number of ending and idle conversations of a parent in bounds;
// true when one was destroyed (the caller looks again).
bool trimConversations(HWND parent) {
  std::vector<Conv*> ending, idle;
  for (Conv* c : clientsOf(parent)) {
    if (c->state == State::Ending) ending.push_back(c);
    if (c->state == State::Idle) idle.push_back(c);
  }
  auto oldest = [](std::vector<Conv*>& v) {
    // Conversations that found no partner were never stamped; with their 0 they go before those
    // that were in use.
    return *std::min_element(v.begin(), v.end(), [](Conv* a, Conv* b) { return a->stamp < b->stamp; });
  };
  if (ending.size() > kMaxEnding) {
    // Only one goes in each call, since the collected pointers may be stale afterwards. With 6
    // ending conversations, the oldest is destroyed and 5 remain.
    destroy(*oldest(ending));
    return true;
  }
  if (idle.size() > kMaxIdle) {
    destroy(*oldest(idle));
    return true;
  }
  return false;
}

Conv* findIdle(HWND parent, const std::string& app, const std::string& topic) {
  // An empty name lets any server answer, so it cannot tell which idle conversation is meant; such
  // a call connects anew.
  if (app.empty() || topic.empty()) return nullptr;
  for (Conv* c : clientsOf(parent))
    if (c->state == State::Idle && equalNoCase(c->application, app) && equalNoCase(c->topic, topic)) return c;
  return nullptr;
}

// Finds or makes the client conversation of a transaction; null with
// *result set when none can be had.
Conv* connect(HWND parent, LPCSTR application, LPCSTR topic, WORD* result) {
  std::string app = application ? application : "", top = topic ? topic : "";
  for (;;) {
    if (Conv* c = findIdle(parent, app, top)) {
      c->state = State::Transaction;
      stamp(*c);
      return c;
    }
    if (!trimConversations(parent)) break;
  }
  ATOM aApp = addAtom(app.c_str()), aTopic = addAtom(top.c_str());
  // An atom of 0 is an error only if its name is not empty; an empty name goes out as 0 on
  // purpose.
  if ((!app.empty() && !aApp) || (!top.empty() && !aTopic)) {
    if (aApp) GlobalDeleteAtom(aApp);
    if (aTopic) GlobalDeleteAtom(aTopic);
    *result = kDdeNoMemory;
    return nullptr;
  }
  HWND w = makeWindow(parent, false);
  Conv* c = w ? convOf(w) : nullptr;
  if (!c) {
    if (aApp) GlobalDeleteAtom(aApp);
    if (aTopic) GlobalDeleteAtom(aTopic);
    *result = kDdeNoMemory;
    return nullptr;
  }
  c->application = app;
  c->topic = top;
  // The send returns after the windows have handled it, and servers send their acknowledgement
  // from within it. By then clientAck has chosen the partner, and no wait is needed here.
  SendMessage(HWND_BROADCAST, WM_DDE_INITIATE, w, MAKELONG(aApp, aTopic));
  if (aApp) GlobalDeleteAtom(aApp);
  if (aTopic) GlobalDeleteAtom(aTopic);
  // The window may have been destroyed during the broadcast, and then c is dead; this test has to
  // come before c is read.
  if (!convOf(w)) {
    *result = kDdeNoServer;
    return nullptr;
  }
  if (!c->partner) {
    *result = kDdeNoServer;
    c->state = State::Ending;
    // Servers that were turned away may still owe the answer to their terminate; the window then
    // stays until clientTerminate has the last one.
    if (c->waiting.empty()) destroy(*c);
    return nullptr;
  }
  c->state = State::Transaction;
  stamp(*c);
  return c;
}

// After a client transaction: kept idle for reuse, or ended.
void finishTransaction(Conv& c) {
  // The caller's result word goes out of scope soon, so a late answer must find no pointer to it.
  c.result = nullptr;
  c.output = nullptr;
  c.transaction = 0;
  c.data = 0;
  // A conversation the partner has ended is already in Ending and closes by itself.
  if (c.state != State::Transaction) return;
  // One idle conversation for each application and topic is enough, as findIdle returns the first
  // match; a second one is ended.
  bool another = false;
  for (Conv* o : clientsOf(c.parent))
    if (o != &c && o->state == State::Idle && equalNoCase(o->application, c.application) &&
        equalNoCase(o->topic, c.topic))
      another = true;
  if (c.keep != kKeepEndAfter && !another && c.partner) {
    c.state = State::Idle;
    g_idleFlag = true;
  } else {
    beginEnding(c);
  }
}

// Runs a client transaction: connect, post, wait, finish.
template <class Post>
WORD transact(HWND parent, LPCSTR app, LPCSTR topic, UINT message, std::string* output, Post&& postIt) {
  WORD result = kDdeWaiting;
  Conv* c = connect(parent, app, topic, &result);
  if (!c) return result;
  // The handle is kept because posting and waiting can dispatch messages that destroy the
  // conversation; c is not used after them without a new lookup.
  HWND w = c->self;
  c->result = &result;
  c->output = output;
  c->transaction = message;
  if (!postIt(*c)) {
    if (Conv* still = convOf(w)) {
      still->result = nullptr;
      finishTransaction(*still);
    }
    // If the conversation was lost while the post was being retried, that result is reported;
    // otherwise the failure counts as lack of memory.
    return result == kDdeWaiting ? kDdeNoMemory : result;
  }
  waitFor(&result, w);
  if (Conv* still = convOf(w)) finishTransaction(*still);
  return result;
}

HGLOBAL shareText(const char* text, size_t header, WORD flags) {
  size_t n = text ? std::strlen(text) : 0;
  // For "abc" with a header of 4 this takes 8 bytes: flags, format, three characters and the zero.
  // Execute passes a header of 0, and its block is text only.
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, static_cast<DWORD>(header + n + 1));
  if (!h) return 0;
  auto* p = static_cast<BYTE*>(GlobalLock(h));
  if (!p) {
    GlobalFree(h);
    return 0;
  }
  if (header) {
    ql::store16(p, flags);
    ql::store16(p + 2, CF_TEXT);
  }
  if (n) std::memcpy(p + header, text, n);
  p[header + n] = 0;
  GlobalUnlock(h);
  return h;
}

// ---- Client messages ----------------------------------------------------------------------

void clientAck(Conv& c, HWND from, LPARAM lParam) {
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  // Here the two words are the application and topic atoms of the answering server, ours to
  // delete.
  if (c.state == State::Initiating) {
    if (lo) GlobalDeleteAtom(lo);
    if (hi) GlobalDeleteAtom(hi);
    // The first server of another task becomes the partner. Later ones, and those in the reader's
    // own task, get a terminate and are remembered until they answer it.
    if (!c.partner && GetWindowTask(from) != GetCurrentTask()) {
      c.partner = from;
    } else if (post(from, WM_DDE_TERMINATE, c.self, 0)) {
      c.waiting.push_back(from);
    }
    return;
  }
  // An acknowledgement from a stranger, or one that comes after the transaction is over, is
  // dropped.
  if (from != c.partner || !c.result) return;
  const bool positive = (lo & kDdeAckPositive) != 0;
  // Execute and poke answer the status with bit 15 inverted: 0x8000 (positive) becomes 0, which is
  // kDdeOk, and 0x4000 (busy) becomes 0xC000, a refusal.
  switch (c.transaction) {
    case WM_DDE_EXECUTE:
      // The partner hands the command block back in the high word, whether it accepted the
      // commands or not.
      if (hi) GlobalFree(static_cast<HGLOBAL>(hi));
      *c.result = static_cast<WORD>(lo ^ kDdeAckPositive);
      break;
    case WM_DDE_REQUEST:
      // A request that succeeds is answered with data, so an acknowledgement is always a refusal.
      // A status of 0x4005 gives 0xC005: refused, busy, return code 5.
      if (hi) GlobalDeleteAtom(hi);
      *c.result = static_cast<WORD>(kDdeRefused | (lo & (kDdeAckBusy | kDdeAckReturnCode)));
      break;
    case WM_DDE_POKE:
      if (hi) GlobalDeleteAtom(hi);
      if (!positive && c.data) GlobalFree(c.data);  // a refused poke's data is ours again
      *c.result = static_cast<WORD>(lo ^ kDdeAckPositive);
      break;
    default: break;
  }
  // The block is freed or the partner's by now, so the handle is forgotten.
  c.data = 0;
}

void clientData(Conv& c, HWND from, LPARAM lParam) {
  auto block = static_cast<HGLOBAL>(LOWORD(lParam));
  const ATOM item = HIWORD(lParam);
  if (from != c.partner || !c.result || c.transaction != WM_DDE_REQUEST) {
    // Late or unasked data: give it back as the rules say.
    if (item) GlobalDeleteAtom(item);
    DdeBlock late;
    if (readDdeBlock(block, &late) && (late.flags & kDdeFlagRelease)) GlobalFree(block);
    return;
  }
  DdeBlock data;
  if (!readDdeBlock(block, &data)) {
    if (item) GlobalDeleteAtom(item);
    *c.result = kDdeRefused;
    return;
  }
  const WORD flags = data.flags;
  if (c.output) *c.output = data.text;
  *c.result = kDdeOk;
  // With an acknowledgement the item atom travels back and the partner deletes it; without one it
  // is deleted here.
  if (flags & kDdeFlagAckReq) {
    post(from, WM_DDE_ACK, c.self, MAKELONG(kDdeAckPositive, item));
  } else if (item) {
    GlobalDeleteAtom(item);
  }
  if (flags & kDdeFlagRelease) GlobalFree(block);
}

void clientTerminate(Conv& c, HWND from) {
  auto it = std::find(c.waiting.begin(), c.waiting.end(), from);
  if (it != c.waiting.end()) {
    c.waiting.erase(it);
    // Outside Ending this was only a server turned away at the initiate, and the conversation with
    // the chosen partner goes on.
    if (c.state == State::Ending && c.waiting.empty()) destroy(c);
    return;
  }
  if (from != c.partner) return;
  // The partner ended the conversation: answer, and give up a wait.
  c.partner = 0;
  // The partner is already cleared, so the destroy below does not send a second terminate.
  post(from, WM_DDE_TERMINATE, c.self, 0);
  if (c.result && *c.result == kDdeWaiting) *c.result = kDdeLost;
  // If a transaction is waiting, transact finds no record afterwards and returns the result set
  // above.
  if (c.waiting.empty()) destroy(c);
  else c.state = State::Ending;
}

void clientDestroyed(Conv& c) {
  if (c.result && *c.result == kDdeWaiting) *c.result = kDdeLost;
  // A single try, not post(), because pumping messages in the middle of WM_DESTROY could re-enter
  // this conversation.
  if (c.partner && IsWindow(c.partner)) PostMessage(c.partner, WM_DDE_TERMINATE, c.self, 0);
}

// ---- Server messages ----------------------------------------------------------------------

// The reader cannot start a script while one runs.
bool readerBusy() { return ql::script::executorLevel() != 0; }

void handleServer(Conv& c, UINT message, WPARAM wParam, LPARAM lParam);

void runQueue(HWND w) {
  for (;;) {
    // Looked up anew in each round, since the message just handled may have ended the
    // conversation. The loop also stops when a handler has not replied yet; its reply calls
    // runQueue again.
    Conv* c = convOf(w);
    if (!c || c->current || c->queue.empty()) return;
    Pending p = c->queue.front();
    c->queue.pop_front();
    // The partner equals the queued sender, because handleServer drops messages from others before
    // it queues.
    handleServer(*c, p.message, static_cast<WPARAM>(c->partner), p.lParam);
  }
}

// The second word gives the client back what it sent there, an item atom or a command block, for
// it to release.
void refuse(Conv& c, WORD status, WORD second) { post(c.partner, WM_DDE_ACK, c.self, MAKELONG(status, second)); }

void handleServer(Conv& c, UINT message, WPARAM wParam, LPARAM lParam) {
  const auto from = static_cast<HWND>(wParam);
  if (from != c.partner) return;  // only the partner speaks here
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  // A terminate does not wait in the queue: it cancels the running request and drops what is
  // queued behind it.
  if (message == WM_DDE_TERMINATE) {
    // Marked before the conversation lets go of it, as the handler's reply holds the same request
    // and must find it cancelled.
    if (c.current) c.current->progress = ServerRequest::Cancelled;
    c.current.reset();
    c.queue.clear();
    HWND p = c.partner;
    // Cleared so that serverDestroyed sends no further terminate.
    c.partner = 0;
    post(p, WM_DDE_TERMINATE, c.self, 0);
    destroy(c);
    return;
  }
  if (c.current) {
    c.queue.push_back({message, wParam, lParam});
    return;
  }
  auto req = std::make_shared<ServerRequest>();
  req->conv = c.self;
  req->message = message;
  req->client = from;
  req->lo = lo;
  req->hi = hi;
  // The replies below keep the handle and not c, because a handler may answer after the window is
  // gone.
  HWND self = c.self;
  switch (message) {
    // Only single transactions are served; requests for continuous updates are refused.
    case WM_DDE_ADVISE:
    case WM_DDE_UNADVISE:
      refuse(c, 0, hi);
      return;
    case WM_DDE_EXECUTE: {
      auto commands = static_cast<HGLOBAL>(hi);
      const char* text = commands ? static_cast<const char*>(GlobalLock(commands)) : nullptr;
      if (readerBusy() || !text || !c.handlers.execute) {
        if (text) GlobalUnlock(commands);
        refuse(c, 0, hi);
        return;
      }
      std::string cmd(text, strnlen(text, GlobalSize(commands)));
      GlobalUnlock(commands);
      // Set before the handler is called, which may reply at once; set later, it would stay behind
      // and block the queue.
      c.current = req;
      c.handlers.execute(cmd, [req, self](WORD status) {
        if (req->progress != ServerRequest::Waiting) return;
        req->progress = ServerRequest::Answered;
        Conv* cc = convOf(self);
        if (!cc) return;
        // Cleared before runQueue, which returns at once while a request is current.
        cc->current.reset();
        // Handlers use 0 for success, the message uses bit 15: 0 goes out as 0x8000, and
        // kDdeRefused goes out as 0.
        post(req->client, WM_DDE_ACK, self, MAKELONG(static_cast<WORD>(status ^ kDdeAckPositive), req->hi));
        runQueue(self);
      });
      return;
    }
    case WM_DDE_REQUEST: {
      if (readerBusy() || lo != CF_TEXT || !c.handlers.request) {
        refuse(c, 0, hi);
        return;
      }
      c.current = req;
      c.handlers.request(atomName(hi), [req, self](const char* text, WORD status) {
        if (req->progress != ServerRequest::Waiting) return;
        req->progress = ServerRequest::Answered;
        Conv* cc = convOf(self);
        if (!cc) return;
        cc->current.reset();
        // The block carries the release flag and asks for no acknowledgement, so the client frees
        // it and deletes the item atom.
        HGLOBAL block = text ? shareText(text, kDdeHeaderBytes, kDdeFlagResponse | kDdeFlagRelease) : 0;
        if (block) {
          // The post fails only when the client is gone; nobody else will free the block then.
          if (!post(req->client, WM_DDE_DATA, self, MAKELONG(block, req->hi))) GlobalFree(block);
        } else {
          // Also reached when the block cannot be made. The mask keeps bit 15 clear whatever the
          // handler passed: 0xC005 goes out as 0x4005.
          WORD refusal = static_cast<WORD>(status & (kDdeAckBusy | kDdeAckReturnCode));
          post(req->client, WM_DDE_ACK, self, MAKELONG(refusal, req->hi));
        }
        runQueue(self);
      });
      return;
    }
    case WM_DDE_POKE: {
      auto block = static_cast<HGLOBAL>(lo);
      DdeBlock poked;
      if (readerBusy() || !readDdeBlock(block, &poked) || poked.format != CF_TEXT || !c.handlers.poke) {
        refuse(c, 0, hi);
        return;
      }
      const WORD flags = poked.flags;
      // Lives only until handleServer returns; a handler that replies later has to copy the text
      // it is given.
      const std::string& data = poked.text;
      c.current = req;
      c.handlers.poke(atomName(hi), data, [req, self, block, flags](WORD status) {
        if (req->progress != ServerRequest::Waiting) return;
        req->progress = ServerRequest::Answered;
        Conv* cc = convOf(self);
        if (!cc) return;
        cc->current.reset();
        const bool ok = (status & kDdeRefused) == 0;
        // An accepted block with the release flag is the server's to free. A refused one stays
        // with the client, which frees it in clientAck.
        if (ok && (flags & kDdeFlagRelease)) GlobalFree(block);
        post(req->client, WM_DDE_ACK, self, MAKELONG(static_cast<WORD>(status ^ kDdeAckPositive), req->hi));
        runQueue(self);
      });
      return;
    }
    default: return;
  }
}

void serverDestroyed(Conv& c) {
  if (c.current) c.current->progress = ServerRequest::Cancelled;
  c.current.reset();
  c.queue.clear();
  if (!c.partner || !IsWindow(c.partner)) return;
  HWND p = c.partner;
  // Cleared before the send, so a terminate that comes back during it is ignored as not from the
  // partner.
  c.partner = 0;
  // Sent and not posted, so the partner has handled it before this window is gone.
  SendMessage(p, WM_DDE_TERMINATE, c.self, 0);
}

}  // namespace

bool registerDdeClass(HINSTANCE instance) {
  if (g_classRegistered) return true;
  // Remembered for makeWindow, which must create its windows with the instance that owns the
  // class.
  g_instance = instance;
  WNDCLASS wc{};
  wc.lpfnWndProc = DDEWNDPROC;
  wc.hInstance = instance;
  wc.lpszClassName = kClassName;
  // RegisterClass fails when the class exists already; finding it then counts as success.
  g_classRegistered = RegisterClass(&wc) != 0 || GetClassInfo(instance, kClassName, &wc);
  return g_classRegistered;
}

size_t ddeConversationCount(HWND parent) {
  size_t n = 0;
  for (auto& [w, c] : g_convs)
    if (c->parent == parent) ++n;
  return n;
}

bool ddeIdleConversations() { return g_idleFlag; }

}  // namespace ql::reader

using namespace ql::reader;

extern "C" {

LRESULT DDEWNDPROC(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Conv* c = convOf(window);
  // WM_DDE_INITIATE lies just below this range, so conversation windows leave initiates to
  // DefWindowProc.
  const bool dde = message >= WM_DDE_TERMINATE && message <= WM_DDE_EXECUTE;
  if (!c || !(dde || message == WM_DESTROY)) return DefWindowProc(window, message, wParam, lParam);
  if (message == WM_DESTROY) {
    if (c->server) serverDestroyed(*c);
    else clientDestroyed(*c);
    // Erasing frees the record, so c must not be touched after this.
    g_convs.erase(window);
    return 0;
  }
  if (c->server) {
    handleServer(*c, message, wParam, lParam);
    return 0;
  }
  const auto from = static_cast<HWND>(wParam);
  switch (message) {
    case WM_DDE_ACK: clientAck(*c, from, lParam); break;
    case WM_DDE_DATA: clientData(*c, from, lParam); break;
    case WM_DDE_TERMINATE: clientTerminate(*c, from); break;
    default: break;
  }
  return 0;
}

WORD DDEEXECUTE(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR commands) {
  return transact(parent, application, topic, WM_DDE_EXECUTE, nullptr, [&](Conv& c) {
    HGLOBAL h = shareText(commands ? commands : "", 0, 0);
    if (!h) return false;
    c.data = h;
    if (!post(c.partner, WM_DDE_EXECUTE, c.self, MAKELONG(0, h))) {
      // The block was never delivered, so it is still ours.
      GlobalFree(h);
      return false;
    }
    return true;
  });
}

WORD DDEREQUEST(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR item, HLOCAL* output) {
  std::string text;
  // The text can live on this stack because transact returns only after the wait is over and the
  // pointer to it is cleared.
  WORD r = transact(parent, application, topic, WM_DDE_REQUEST, &text, [&](Conv& c) {
    ATOM a = addAtom(item);
    // An empty item is sent as atom 0; a named item without an atom ends as kDdeNoMemory.
    if (item && *item && !a) return false;
    if (!post(c.partner, WM_DDE_REQUEST, c.self, MAKELONG(CF_TEXT, a))) {
      if (a) GlobalDeleteAtom(a);
      return false;
    }
    return true;
  });
  if (r != kDdeOk || !output) return r;
  HLOCAL h = LocalAlloc(LMEM_MOVEABLE, static_cast<UINT>(text.size() + 1));
  char* p = h ? static_cast<char*>(LocalLock(h)) : nullptr;
  // The partner has answered, but the caller cannot be given the text; *output is left as it was.
  if (!p) {
    if (h) LocalFree(h);
    return kDdeNoMemory;
  }
  std::memcpy(p, text.c_str(), text.size() + 1);
  LocalUnlock(h);
  *output = h;
  return kDdeOk;
}

WORD DDEPOKE(HWND parent, LPCSTR application, LPCSTR topic, LPCSTR item, LPCSTR text) {
  return transact(parent, application, topic, WM_DDE_POKE, nullptr, [&](Conv& c) {
    // The release flag leaves the freeing to the partner if it accepts the data.
    HGLOBAL h = shareText(text ? text : "", kDdeHeaderBytes, kDdeFlagRelease);
    ATOM a = addAtom(item);
    if (!h || (item && *item && !a)) {
      if (h) GlobalFree(h);
      if (a) GlobalDeleteAtom(a);
      return false;
    }
    c.data = h;
    if (!post(c.partner, WM_DDE_POKE, c.self, MAKELONG(h, a))) {
      GlobalFree(h);
      if (a) GlobalDeleteAtom(a);
      c.data = 0;
      return false;
    }
    return true;
  });
}

void DDETERMINATE(HWND parent, LPCSTR application, LPCSTR topic, BOOL all) {
  const std::string app = application ? application : "", top = topic ? topic : "";
  for (Conv* c : clientsOf(parent)) {
    // A running transaction is not cut off, as its caller still waits; the mark makes
    // finishTransaction end the conversation afterwards.
    if (c->state == State::Transaction && all) {
      if (c->keep != kKeepEndAfter) c->keep = kKeepEndAfter;
      continue;
    }
    if (c->state != State::Idle) continue;
    // A named pair is ended even if DDEKEEP marked it. Without a name and without `all`, as in an
    // idle pass, the kept ones stay and the other idle ones end.
    bool end = all || (!app.empty() ? equalNoCase(c->application, app) && equalNoCase(c->topic, top)
                                    : c->keep != kKeepOpen);
    if (end) beginEnding(*c);
  }
  // Cleared even if kept conversations remain; the next transaction that ends idle sets it again.
  g_idleFlag = false;
}

void DDEKEEP(HWND parent, LPCSTR application, LPCSTR topic) {
  const std::string app = application ? application : "", top = topic ? topic : "";
  // Only an idle conversation can be marked. The mark then lasts through later transactions until
  // a DDETERMINATE with `all` meets it in one.
  for (Conv* c : clientsOf(parent))
    if (c->state == State::Idle && equalNoCase(c->application, app) && equalNoCase(c->topic, top) &&
        c->keep != kKeepEndAfter)
      c->keep = kKeepOpen;
}

LRESULT DDEACCEPTINITIATE(HWND parent, HWND client, LPCSTR application, LPCSTR topic,
                          const DdeHandlers& handlers) {
  if (!IsWindow(client)) return 0;
  ATOM aApp = addAtom(application), aTopic = addAtom(topic);
  if ((application && *application && !aApp) || (topic && *topic && !aTopic)) {
    if (aApp) GlobalDeleteAtom(aApp);
    if (aTopic) GlobalDeleteAtom(aTopic);
    return 0;
  }
  HWND w = makeWindow(parent, true);
  Conv* c = w ? convOf(w) : nullptr;
  if (!c) {
    if (aApp) GlobalDeleteAtom(aApp);
    if (aTopic) GlobalDeleteAtom(aTopic);
    return 0;
  }
  // Partner and handlers are in place before the acknowledgement, because the client may start to
  // use the conversation as soon as it has that.
  c->partner = client;
  c->handlers = handlers;
  c->application = application ? application : "";
  c->topic = topic ? topic : "";
  // Sent, because the client looks for its partner as soon as its broadcast returns. The atoms
  // pass to the client, which deletes them.
  return SendMessage(client, WM_DDE_ACK, w, MAKELONG(aApp, aTopic));
}

}  // extern "C"
