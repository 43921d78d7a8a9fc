// The DDE bridge between programs: each listening process binds a datagram
// socket named by its process id in a folder that only its user may enter
// ($XDG_RUNTIME_DIR/quillon-dde, else /tmp/quillon-dde-UID, mode 0700 and
// owned by the user, else nothing listens). A frame carries one DDE message
// from a window of the sender to a window of the receiver.
//
// Frame (little-endian): magic "QDDE", version, the message (or the end of
// an initiate), a sequence number, the sender's process id, the sender's
// and the receiver's window, the two words of lParam, what each word is (a
// plain word, an atom sent by its name, a block sent by its bytes, or a
// block of the receiver's own given back), then the names and bytes.
//
// Windows of other programs are proxies here: hidden windows of a task of
// their own, one per (process, window). What a window here posts or sends
// to a proxy goes to that program. Atoms and blocks handed to the other
// program are given up here as the DDE rules say the receiver takes them;
// blocks that arrive are new shared blocks, and the ones the other side
// hands back (the commands of an execute) are freed here. A word naming a
// block of ours is taken only in the acknowledgement answering an execute
// a window here sent that program, and only for that execute's commands:
// another program can never make a window here take or free any other
// block of ours. Frames that are short, too long, of an unknown kind, for
// no window, or naming blocks that are not what they claim are dropped.
// When a program is gone, its proxies, its task and everything kept for it
// go with it.
#include "platform/dde.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>
#include <dirent.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "platform/kernel.h"
#include "platform/user.h"
#include "user_internal.h"

namespace ql::platform::dde {
namespace {

using ql::platform::user::sendMsg;
using ql::platform::user::topLevelWindows;
using ql::platform::user::win;

constexpr uint32_t kMagic = 0x45444451;  // "QDDE"
constexpr WORD kVersion = 1;
constexpr WORD kInitiateDone = 0x7F01;
constexpr size_t kHeader = 28;
constexpr size_t kMaxName = 255;
constexpr size_t kMaxBlock = 65000;
constexpr size_t kMaxFrame = kHeader + 2 * (4 + kMaxBlock);
// How long an initiate waits for the other programs, in all.
constexpr DWORD kInitiateWaitMs = 1500;
// Proxy windows take tasks from here, one per program.
constexpr WORD kProxyTaskBase = 0x6000;
constexpr WORD kProxyTasks = 0x1000;
constexpr char kProxyClass[] = "QLDDEProxy";

enum : BYTE { kWord = 0, kAtom = 1, kBlock = 2, kOwnBlock = 3 };

struct Peer {
  uint32_t pid = 0;
  HTASK task = 0;
};

struct State {
  int fd = -1;
  std::string folder, path;
  uint32_t seq = 0;
  std::map<std::pair<uint32_t, HWND>, HWND> proxies;  // (process, its window) -> proxy
  std::map<HWND, std::pair<uint32_t, HWND>> remoteOf;  // proxy -> (process, its window)
  std::map<uint32_t, HTASK> tasks;
  // Blocks made here from another program's execute: ours -> theirs.
  std::map<std::pair<uint32_t, HGLOBAL>, HGLOBAL> borrowed;
  // Data a window here sent that the other program frees once it
  // acknowledges it: (program, our sender) -> our blocks, oldest first (a
  // sender may hand over more before the first is acknowledged; each
  // acknowledgement answers the oldest).
  std::multimap<std::pair<uint32_t, HWND>, HGLOBAL> handedOver;
  // The last data block that came from a program's window to a window here,
  // ours to free if the window here refuses it: (program, proxy) -> block.
  std::map<std::pair<uint32_t, HWND>, HGLOBAL> lastCopy;
  // The commands of executes sent to another program and not yet
  // acknowledged: (program, our sender) -> the commands' block.
  std::multimap<std::pair<uint32_t, HWND>, HGLOBAL> executing;
  // An initiate being answered here for another program.
  uint32_t answeringPid = 0, answeringSeq = 0;
  bool inBroadcast = false;
};

State& st() {
  static State s;
  return s;
}

// ---- Frames ---------------------------------------------------------------------------------

struct Word {
  BYTE kind = kWord;
  WORD value = 0;
  std::string bytes;  // a name or a block's bytes
};

struct Frame {
  WORD message = 0;
  uint32_t seq = 0, pid = 0;
  HWND from = 0, to = 0;
  Word lo, hi;
};

void put16(std::string& b, WORD v) {
  b.push_back(static_cast<char>(v & 0xFF));
  b.push_back(static_cast<char>(v >> 8));
}
void put32(std::string& b, uint32_t v) {
  put16(b, static_cast<WORD>(v & 0xFFFF));
  put16(b, static_cast<WORD>(v >> 16));
}

std::string encode(const Frame& f) {
  std::string b;
  put32(b, kMagic);
  put16(b, kVersion);
  put16(b, f.message);
  put32(b, f.seq);
  put32(b, f.pid);
  put16(b, f.from);
  put16(b, f.to);
  put16(b, f.lo.value);
  put16(b, f.hi.value);
  b.push_back(static_cast<char>(f.lo.kind));
  b.push_back(static_cast<char>(f.hi.kind));
  put16(b, 0);
  for (const Word* w : {&f.lo, &f.hi}) {
    if (w->kind == kAtom) {
      put16(b, static_cast<WORD>(w->bytes.size()));
      b += w->bytes;
    } else if (w->kind == kBlock) {
      put32(b, static_cast<uint32_t>(w->bytes.size()));
      b += w->bytes;
    }
  }
  return b;
}

bool decode(const BYTE* p, size_t n, Frame* f) {
  if (n < kHeader || n > kMaxFrame) return false;
  if (ql::load32(p) != kMagic || ql::load16(p + 4) != kVersion) return false;
  f->message = ql::load16(p + 6);
  f->seq = ql::load32(p + 8);
  f->pid = ql::load32(p + 12);
  f->from = ql::load16(p + 16);
  f->to = ql::load16(p + 18);
  f->lo.value = ql::load16(p + 20);
  f->hi.value = ql::load16(p + 22);
  f->lo.kind = p[24];
  f->hi.kind = p[25];
  if (f->message != kInitiateDone && (f->message < WM_DDE_FIRST || f->message > WM_DDE_LAST)) return false;
  size_t at = kHeader;
  for (Word* w : {&f->lo, &f->hi}) {
    if (w->kind > kOwnBlock) return false;
    if (w->kind == kAtom) {
      if (at + 2 > n) return false;
      size_t len = ql::load16(p + at);
      at += 2;
      if (len == 0 || len > kMaxName || at + len > n) return false;
      w->bytes.assign(reinterpret_cast<const char*>(p + at), len);
      if (w->bytes.find('\0') != std::string::npos) return false;
      at += len;
    } else if (w->kind == kBlock) {
      if (at + 4 > n) return false;
      size_t len = ql::load32(p + at);
      at += 4;
      if (len > kMaxBlock || at + len > n) return false;
      w->bytes.assign(reinterpret_cast<const char*>(p + at), len);
      at += len;
    }
  }
  return at == n;
}

std::string socketPath(uint32_t pid) { return st().folder + "/" + std::to_string(pid); }

void dropPeer(uint32_t pid);

bool sendFrame(uint32_t pid, const Frame& f) {
  State& s = st();
  if (s.fd < 0) return false;
  std::string bytes = encode(f);
  sockaddr_un to{};
  to.sun_family = AF_UNIX;
  std::string path = socketPath(pid);
  if (path.size() >= sizeof to.sun_path) return false;
  std::memcpy(to.sun_path, path.c_str(), path.size() + 1);
  ssize_t n = ::sendto(s.fd, bytes.data(), bytes.size(), 0, reinterpret_cast<sockaddr*>(&to), sizeof to);
  if (n == static_cast<ssize_t>(bytes.size())) return true;
  if (errno == ECONNREFUSED || errno == ENOENT) {
    ::unlink(path.c_str());  // a program that ended without taking its socket away
    dropPeer(pid);
  }
  return false;
}

// ---- Proxies -------------------------------------------------------------------------------

LRESULT proxyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);

// The task of another program's proxies: the lowest one no other program
// here holds (tasks of programs gone are taken again).
HTASK taskOf(uint32_t pid) {
  State& s = st();
  auto it = s.tasks.find(pid);
  if (it != s.tasks.end()) return it->second;
  WORD t = kProxyTaskBase;
  for (bool taken = true; taken && t < kProxyTaskBase + kProxyTasks; ) {
    taken = false;
    for (auto& held : s.tasks)
      if (held.second == t) taken = true;
    if (taken) ++t;
  }
  if (t >= kProxyTaskBase + kProxyTasks) return 0;
  s.tasks[pid] = static_cast<HTASK>(t);
  return static_cast<HTASK>(t);
}

// Forgets a proxy that is no longer a window (destroyed by other means).
void forgetProxy(HWND w) {
  State& s = st();
  auto r = s.remoteOf.find(w);
  if (r == s.remoteOf.end()) return;
  s.proxies.erase(r->second);
  s.remoteOf.erase(r);
}

HWND proxyFor(uint32_t pid, HWND remote) {
  State& s = st();
  auto it = s.proxies.find({pid, remote});
  if (it != s.proxies.end()) {
    if (IsWindow(it->second)) return it->second;
    forgetProxy(it->second);
  }
  HTASK task = taskOf(pid);
  if (!task) return 0;
  WNDCLASS known{};
  if (!GetClassInfo(0, kProxyClass, &known)) {
    WNDCLASS wc{};
    wc.lpfnWndProc = proxyProc;
    wc.lpszClassName = kProxyClass;
    RegisterClass(&wc);
  }
  HTASK mine = PlatformSetCurrentTask(task);
  HWND w = CreateWindow(kProxyClass, "", WS_POPUP, 0, 0, 0, 0, 0, 0, 0, nullptr);
  PlatformSetCurrentTask(mine);
  if (!w) return 0;
  s.proxies[{pid, remote}] = w;
  s.remoteOf[w] = {pid, remote};
  return w;
}

// A conversation that ends takes the executes of its window here still
// waiting for an answer: none comes, and the commands stay its sender's.
void endExecutes(uint32_t pid, HWND ours) { st().executing.erase({pid, ours}); }

void dropPeer(uint32_t pid) {
  State& s = st();
  std::vector<HWND> gone;
  for (auto& [key, w] : s.proxies)
    if (key.first == pid) gone.push_back(w);
  for (HWND w : gone) {
    forgetProxy(w);
    if (IsWindow(w)) DestroyWindow(w);
  }
  for (auto it = s.borrowed.begin(); it != s.borrowed.end();) {
    if (it->first.first == pid) {
      GlobalFree(it->first.second);
      it = s.borrowed.erase(it);
    } else {
      ++it;
    }
  }
  // Data handed over and not yet acknowledged: no answer will come, and no
  // one here frees it but the bridge that gave it away.
  auto ofPeer = [pid](const auto& entry) { return entry.first.first == pid; };
  for (const auto& [key, block] : s.handedOver)
    if (key.first == pid && GlobalSize(block)) GlobalFree(block);
  std::erase_if(s.handedOver, ofPeer);
  std::erase_if(s.lastCopy, ofPeer);
  std::erase_if(s.executing, ofPeer);
  s.tasks.erase(pid);
}

std::string atomText(ATOM a) {
  char buf[kMaxName + 1] = {};
  UINT n = a ? GlobalGetAtomName(a, buf, sizeof buf) : 0;
  return std::string(buf, n);
}

std::string blockBytes(HGLOBAL h) {
  const char* p = h ? static_cast<const char*>(GlobalLock(h)) : nullptr;
  if (!p) return {};
  std::string b(p, std::min<size_t>(GlobalSize(h), kMaxBlock));
  GlobalUnlock(h);
  return b;
}

// A word of lParam that names an atom goes as its name; the atom is the
// receiver's to delete, so it is deleted here once sent.
Word atomWord(ATOM a) {
  Word w;
  if (a >= 0xC000) {
    w.kind = kAtom;
    w.bytes = atomText(a);
    if (w.bytes.empty()) w.kind = kWord;
  }
  w.value = a;
  return w;
}

// What a window here says to a window of another program.
LRESULT proxyProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  State& s = st();
  auto it = s.remoteOf.find(hwnd);
  if (it == s.remoteOf.end() || msg < WM_DDE_FIRST || msg > WM_DDE_LAST)
    return DefWindowProc(hwnd, msg, wParam, lParam);
  const auto [pid, remote] = it->second;
  Frame f;
  f.message = static_cast<WORD>(msg);
  f.pid = static_cast<uint32_t>(::getpid());
  f.from = static_cast<HWND>(wParam);
  f.to = remote;
  const WORD lo = LOWORD(lParam), hi = HIWORD(lParam);
  std::vector<ATOM> sentAtoms;
  std::vector<HGLOBAL> given;  // blocks the receiver takes
  HGLOBAL handOver = 0;          // data the receiver releases when it acknowledges it
  switch (msg) {
    case WM_DDE_ACK:
      f.lo.value = lo;
      if (s.answeringPid == pid) {  // the answer to an initiate: two atoms
        f.seq = s.answeringSeq;
        f.lo = atomWord(lo);
        f.hi = atomWord(hi);
        sentAtoms = {lo, hi};
      } else if (auto b = s.borrowed.find({pid, static_cast<HGLOBAL>(hi)}); b != s.borrowed.end()) {
        // The commands of an execute go back as the sender's own block.
        f.hi.kind = kOwnBlock;
        f.hi.value = b->second;
        GlobalFree(b->first.second);
        s.borrowed.erase(b);
      } else {
        f.hi = atomWord(hi);
        sentAtoms = {hi};
      }
      break;
    case WM_DDE_DATA:
    case WM_DDE_POKE:
    case WM_DDE_ADVISE: {
      f.lo.kind = kBlock;
      f.lo.bytes = blockBytes(static_cast<HGLOBAL>(lo));
      f.hi = atomWord(hi);
      sentAtoms = {hi};
      if (msg != WM_DDE_ADVISE && f.lo.bytes.size() >= 2) {
        constexpr WORD kRelease = 0x2000, kAckReq = 0x8000;
        WORD flags = static_cast<WORD>(static_cast<BYTE>(f.lo.bytes[0]) | static_cast<BYTE>(f.lo.bytes[1]) << 8);
        // Data the receiver releases without a word is gone from here at
        // once; data it releases on acknowledging goes when that comes.
        if ((flags & kRelease) && msg == WM_DDE_DATA && !(flags & kAckReq)) given.push_back(static_cast<HGLOBAL>(lo));
        else if (flags & kRelease) handOver = static_cast<HGLOBAL>(lo);
      }
      break;
    }
    case WM_DDE_EXECUTE:
      f.hi.kind = kBlock;
      f.hi.bytes = blockBytes(static_cast<HGLOBAL>(hi));
      f.hi.value = hi;
      s.executing.emplace(std::pair{pid, static_cast<HWND>(wParam)}, static_cast<HGLOBAL>(hi));
      break;
    case WM_DDE_REQUEST:
    case WM_DDE_UNADVISE:
      f.lo.value = lo;
      f.hi = atomWord(hi);
      sentAtoms = {hi};
      break;
    default:  // terminate
      if (msg == WM_DDE_TERMINATE) endExecutes(pid, static_cast<HWND>(wParam));
      break;
  }
  bool sent = sendFrame(pid, f);
  // Data that went is the other program's to release when it acknowledges
  // it. The window that posted data believes it handed over (a post only
  // queues it for the proxy): when it could not go, no one else will free it.
  if (sent && handOver) s.handedOver.emplace(std::pair{pid, static_cast<HWND>(wParam)}, handOver);
  if (!sent && handOver && GlobalSize(handOver)) GlobalFree(handOver);
  if (!sent && msg == WM_DDE_EXECUTE) {  // no answer will come for it
    auto [first, last] = s.executing.equal_range({pid, static_cast<HWND>(wParam)});
    for (auto e = first; e != last; ++e)
      if (e->second == static_cast<HGLOBAL>(hi)) {
        s.executing.erase(e);
        break;
      }
  }
  for (ATOM a : sentAtoms)
    if (a >= 0xC000) GlobalDeleteAtom(a);
  for (HGLOBAL h : given) GlobalFree(h);  // released by the receiver without a word, gone or not
  // A window here that refuses data from the other program leaves the copy
  // made for it here: it goes now; accepted data was freed by the window.
  if (msg == WM_DDE_ACK) {
    auto c = s.lastCopy.find({pid, hwnd});
    if (c != s.lastCopy.end()) {
      if (!(lo & 0x8000) && GlobalSize(c->second)) GlobalFree(c->second);
      s.lastCopy.erase(c);
    }
  }
  return sent ? TRUE : FALSE;
}

HGLOBAL newBlock(const std::string& bytes) {
  HGLOBAL h = GlobalAlloc(GMEM_DDESHARE | GMEM_MOVEABLE, static_cast<DWORD>(bytes.size() ? bytes.size() : 1));
  if (!h) return 0;
  if (void* p = GlobalLock(h)) {
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(h);
    return h;
  }
  GlobalFree(h);
  return 0;
}

// The local form of a word that came: atoms added (the receiver deletes
// them), blocks made. False when the word cannot be made.
bool localWord(uint32_t pid, const Word& w, WORD* out, bool borrow) {
  switch (w.kind) {
    case kWord: *out = w.value; return true;
    case kAtom: *out = GlobalAddAtom(w.bytes.c_str()); return *out != 0;
    case kBlock: {
      HGLOBAL h = newBlock(w.bytes);
      if (!h) return false;
      if (borrow) st().borrowed[{pid, h}] = static_cast<HGLOBAL>(w.value);
      *out = h;
      return true;
    }
    default: return false;  // blocks of ours are taken by ownBlock alone
  }
}

// The block of ours another program's acknowledgement names: only the
// commands of an execute a window here sent to that program, which the
// acknowledgement ends. False for any other word naming a block of ours.
bool ownBlock(const Frame& f, WORD* out) {
  if (f.message != WM_DDE_ACK || f.hi.kind != kOwnBlock) return false;
  auto [first, last] = st().executing.equal_range({f.pid, f.to});
  for (auto it = first; it != last; ++it) {
    if (it->second != static_cast<HGLOBAL>(f.hi.value)) continue;
    st().executing.erase(it);
    if (!GlobalSize(static_cast<HGLOBAL>(f.hi.value))) return false;
    *out = f.hi.value;
    return true;
  }
  return false;
}

// Answers an initiate from another program: the windows here hear it from
// a proxy of its window, and each answer goes back at once.
void answerInitiate(const Frame& f) {
  State& s = st();
  HWND proxy = proxyFor(f.pid, f.from);
  if (proxy && f.lo.kind != kBlock && f.hi.kind != kBlock) {
    WORD app = 0, topic = 0;
    if (localWord(f.pid, f.lo, &app, false) && localWord(f.pid, f.hi, &topic, false)) {
      uint32_t savedPid = s.answeringPid, savedSeq = s.answeringSeq;
      s.answeringPid = f.pid;
      s.answeringSeq = f.seq;
      for (HWND h : topLevelWindows())
        if (win(h) && !s.remoteOf.count(h)) sendMsg(h, WM_DDE_INITIATE, proxy, MAKELONG(app, topic));
      s.answeringPid = savedPid;
      s.answeringSeq = savedSeq;
    }
    if (app >= 0xC000) GlobalDeleteAtom(app);
    if (topic >= 0xC000) GlobalDeleteAtom(topic);
  }
  Frame done;
  done.message = kInitiateDone;
  done.seq = f.seq;
  done.pid = static_cast<uint32_t>(::getpid());
  sendFrame(f.pid, done);
}

// Delivers one frame; an answer to the initiate `waitingSeq` of `client` is
// sent at once (the initiate is still being made), others are posted.
void deliver(const Frame& f, HWND client, uint32_t waitingSeq) {
  if (f.message == kInitiateDone) return;
  if (f.message == WM_DDE_INITIATE) {
    answerInitiate(f);
    return;
  }
  if (!IsWindow(f.to) || st().remoteOf.count(f.to)) return;
  HWND proxy = proxyFor(f.pid, f.from);
  if (!proxy) return;
  WORD lo = 0, hi = 0;
  const bool borrow = f.message == WM_DDE_EXECUTE;
  if (!localWord(f.pid, f.lo, &lo, false)) return;
  if (f.hi.kind == kOwnBlock ? !ownBlock(f, &hi) : !localWord(f.pid, f.hi, &hi, borrow)) {
    if (f.lo.kind == kAtom && lo) GlobalDeleteAtom(lo);
    if (f.lo.kind == kBlock && lo) GlobalFree(static_cast<HGLOBAL>(lo));
    return;
  }
  LPARAM lParam = MAKELONG(lo, hi);
  State& s = st();
  if (f.message == WM_DDE_TERMINATE) {
    endExecutes(f.pid, f.to);
    // A partner that ends the conversation without acknowledging data it
    // was given leaves it to the giver: no acknowledgement will free it.
    auto [first, last] = s.handedOver.equal_range({f.pid, f.to});
    for (auto h = first; h != last; ++h)
      if (GlobalSize(h->second)) GlobalFree(h->second);
    s.handedOver.erase(first, last);
  }
  if (f.message == WM_DDE_POKE || f.message == WM_DDE_DATA) s.lastCopy[{f.pid, proxy}] = static_cast<HGLOBAL>(lo);
  if (f.message == WM_DDE_ACK) {
    // Data a window here handed over: released by the other side when it took it.
    auto h = s.handedOver.find({f.pid, f.to});  // the oldest of that sender's
    if (h != s.handedOver.end()) {
      if ((lo & 0x8000) && GlobalSize(h->second)) GlobalFree(h->second);
      s.handedOver.erase(h);
    }
  }
  if (f.message == WM_DDE_ACK && f.seq && f.seq == waitingSeq && f.to == client)
    sendMsg(f.to, WM_DDE_ACK, proxy, lParam);
  else
    PostMessage(f.to, f.message, proxy, lParam);
}

// Reads one frame if one is there. Every look at the queue of a listening
// program comes here, so the buffer is made once, not at each look.
bool readFrame(Frame* f) {
  State& s = st();
  if (s.fd < 0) return false;
  static std::vector<BYTE> buf(kMaxFrame + 1);
  for (;;) {
    ssize_t n = ::recv(s.fd, buf.data(), buf.size(), MSG_DONTWAIT);
    if (n < 0) return false;
    if (decode(buf.data(), static_cast<size_t>(n), f)) return true;
    // A frame that does not read is dropped; look at the next.
  }
}

bool safeFolder(const std::string& folder) {
  ::mkdir(folder.c_str(), 0700);
  struct stat sb{};
  if (::lstat(folder.c_str(), &sb) != 0) return false;
  return S_ISDIR(sb.st_mode) && sb.st_uid == ::getuid() && (sb.st_mode & 077) == 0;
}

}  // namespace

bool listening() { return st().fd >= 0; }

void poll() {
  if (!listening()) return;
  Frame f;
  while (readFrame(&f)) deliver(f, 0, 0);
}

bool waitReadable(DWORD ms) {
  State& s = st();
  if (s.fd < 0) return false;
  pollfd p{s.fd, POLLIN, 0};
  int timeout = ms == 0xFFFFFFFFu ? -1 : static_cast<int>(std::min<DWORD>(ms, 0x7FFFFFFF));
  return ::poll(&p, 1, timeout) > 0;
}

void broadcastInitiate(HWND client, LPARAM atoms) {
  State& s = st();
  if (!listening() || s.inBroadcast) return;
  s.inBroadcast = true;
  Frame f;
  f.message = WM_DDE_INITIATE;
  f.seq = ++s.seq ? s.seq : ++s.seq;
  f.pid = static_cast<uint32_t>(::getpid());
  f.from = client;
  f.lo = atomWord(LOWORD(atoms));
  f.hi = atomWord(HIWORD(atoms));
  std::vector<uint32_t> waiting;
  if (DIR* d = ::opendir(s.folder.c_str())) {
    while (dirent* e = ::readdir(d)) {
      char* end = nullptr;
      unsigned long pid = std::strtoul(e->d_name, &end, 10);
      if (!end || *end || pid == 0 || pid == static_cast<unsigned long>(::getpid())) continue;
      if (sendFrame(static_cast<uint32_t>(pid), f)) waiting.push_back(static_cast<uint32_t>(pid));
    }
    ::closedir(d);
  }
  auto start = std::chrono::steady_clock::now();
  while (!waiting.empty()) {
    auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    if (spent >= kInitiateWaitMs) break;
    if (!waitReadable(static_cast<DWORD>(kInitiateWaitMs - spent))) break;
    Frame in;
    while (readFrame(&in)) {
      if (in.message == kInitiateDone && in.seq == f.seq)
        waiting.erase(std::remove(waiting.begin(), waiting.end(), in.pid), waiting.end());
      else
        deliver(in, client, f.seq);
    }
  }
  s.inBroadcast = false;
}

}  // namespace ql::platform::dde

extern "C" {

BOOL PlatformDdeListen(void) {
  auto& s = ql::platform::dde::st();
  if (s.fd >= 0) return TRUE;
  const char* runtime = std::getenv("XDG_RUNTIME_DIR");
  std::string folder = runtime && *runtime ? std::string(runtime) + "/quillon-dde"
                                           : "/tmp/quillon-dde-" + std::to_string(::getuid());
  if (!ql::platform::dde::safeFolder(folder)) return FALSE;
  s.folder = folder;
  s.path = folder + "/" + std::to_string(::getpid());
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (s.path.size() >= sizeof addr.sun_path) return FALSE;
  std::memcpy(addr.sun_path, s.path.c_str(), s.path.size() + 1);
  int fd = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return FALSE;
  ::unlink(s.path.c_str());
  if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    ::close(fd);
    return FALSE;
  }
  ::chmod(s.path.c_str(), 0600);
  s.fd = fd;
  static bool registered = false;
  if (!registered) {
    std::atexit(PlatformDdeStop);
    registered = true;
  }
  return TRUE;
}

void PlatformDdeStop(void) {
  auto& s = ql::platform::dde::st();
  if (s.fd < 0) return;
  ::close(s.fd);
  s.fd = -1;
  ::unlink(s.path.c_str());
  std::vector<uint32_t> peers;
  for (auto& [key, w] : s.proxies) peers.push_back(key.first);
  for (uint32_t p : peers) ql::platform::dde::dropPeer(p);
}

LPCSTR PlatformDdeFolder(void) { return ql::platform::dde::st().folder.c_str(); }

}  // extern "C"
