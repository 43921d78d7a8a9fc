// The file layer's requests: binding the provider (in this process, as the
// companion program over a channel, or none), sending each request to it, and
// the transfers and queries built on them.
#include "store/netfile.h"

#include <dlfcn.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <poll.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "store/netchannel.h"
#include "store/status.h"

extern "C" WORD ISCDROMDRIVE(WORD drive);
extern char** environ;

OFSTRUCT NETFILEREQ::ofstruct() const {
  OFSTRUCT of;
  std::memcpy(&of, raw.data(), sizeof of);
  of.szPathName[OFS_MAXPATHNAME - 1] = 0;
  return of;
}

void NETFILEREQ::setOfstruct(const OFSTRUCT& of) { std::memcpy(raw.data(), &of, sizeof of); }

namespace ql::store {
namespace {

constexpr char kIoMessage[] = "QlnNet IO Message";

struct Binding {
  bool bound = false;
  bool forced = false;
  ProviderMode mode = ProviderMode::InProcess;
  HWND window = 0;
  UINT message = 0;
  int channel = -1;
  pid_t child = -1;
};
Binding g_bind;
InProcessProvider g_inProcess;

ProviderMode modeFromProfile() {
  char value[32];
  GetPrivateProfileString("Quillon", "NetProvider", "inprocess", value, sizeof value, "QUILLON.INI");
  if (ql::platform::cp1252::equalNoCase(value, "program")) return ProviderMode::Program;
  if (ql::platform::cp1252::equalNoCase(value, "none")) return ProviderMode::None;
  return ProviderMode::InProcess;
}

// The companion program sits beside the program that runs, or in the bin
// folder beside this library's folder.
std::string providerProgram() {
  std::vector<std::string> candidates;
  char exe[4096];
  ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
  if (n > 0) {
    exe[n] = 0;
    std::string dir(exe);
    candidates.push_back(dir.substr(0, dir.find_last_of('/')) + "/qlnnet3");
  }
  Dl_info info{};
  if (dladdr(reinterpret_cast<void*>(&CDBNETCOMINIT), &info) && info.dli_fname) {
    std::string lib(info.dli_fname);
    std::string dir = lib.substr(0, lib.find_last_of('/'));
    candidates.push_back(dir + "/qlnnet3");
    candidates.push_back(dir.substr(0, dir.find_last_of('/')) + "/bin/qlnnet3");
  }
  for (const auto& c : candidates)
    if (access(c.c_str(), X_OK) == 0) return c;
  return {};
}

bool waitReadable(int fd, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) == 1;
}

bool startProgram() {
  std::string program = providerProgram();
  if (program.empty()) return false;
  int sv[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sv) != 0) return false;
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_adddup2(&fa, sv[1], 3);  // the channel is fd 3 in the provider
  std::vector<std::string> envStore;
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "QUILLON_NET_CHANNEL=", 20) != 0) envStore.emplace_back(*e);
  envStore.emplace_back("QUILLON_NET_CHANNEL=3");
  envStore.emplace_back("QUILLON_NET_PARENT=" + std::to_string(getpid()));
  std::vector<char*> envp;
  for (auto& s : envStore) envp.push_back(s.data());
  envp.push_back(nullptr);
  char arg0[] = "qlnnet3", arg1[] = "Quillon";
  char* argv[] = {arg0, arg1, nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, program.c_str(), &fa, nullptr, argv, envp.data());
  posix_spawn_file_actions_destroy(&fa);
  close(sv[1]);
  if (rc != 0) {
    close(sv[0]);
    return false;
  }
  // The provider says hello and registers itself, as it would with CDBNETCOMINIT.
  uint8_t hello[8];
  if (!waitReadable(sv[0], 5000) || !channel::readAll(sv[0], hello, sizeof hello) ||
      ql::load32(hello) != channel::kHelloMagic) {
    close(sv[0]);
    kill(pid, SIGTERM);
    waitpid(pid, nullptr, 0);
    return false;
  }
  g_bind.channel = sv[0];
  g_bind.child = pid;
  DWORD reply = CDBNETCOMINIT(static_cast<HWND>(pid & 0x7FFF ? pid & 0x7FFF : 1));
  uint8_t welcome[4];
  ql::store32(welcome, reply);
  if (!channel::writeAll(sv[0], welcome, sizeof welcome)) {
    resetProvider();
    return false;
  }
  return true;
}

LONG sendProgram(WORD code, NETFILEREQ& req, const char* path) {
  std::vector<uint8_t> msg(6 + NETFILEREQ::kSize);
  size_t extra = 0;
  const uint8_t* extraData = nullptr;
  if (code == NETREQ_EXISTS) {
    extra = std::strlen(path);
    extraData = reinterpret_cast<const uint8_t*>(path);
  } else if (code == NETREQ_WRITE) {
    if (req.count() > channel::kMaxTransfer) return 0;
    extra = req.count();
    extraData = static_cast<const uint8_t*>(req.buffer);
  }
  ql::store16(msg.data(), code);
  ql::store32(msg.data() + 2, static_cast<uint32_t>(NETFILEREQ::kSize + extra));
  std::memcpy(msg.data() + 6, req.raw.data(), NETFILEREQ::kSize);
  int fd = g_bind.channel;
  uint8_t answer[8];
  if (!channel::writeAll(fd, msg.data(), msg.size()) || (extra && !channel::writeAll(fd, extraData, extra)) ||
      !channel::readAll(fd, answer, sizeof answer)) {
    resetProvider();
    req.setError(11);
    return code == NETREQ_OPEN ? -1 : 0;
  }
  LONG result = static_cast<LONG>(ql::load32(answer));
  uint32_t n = ql::load32(answer + 4);
  std::array<uint8_t, NETFILEREQ::kSize> back{};
  if (n < NETFILEREQ::kSize || !channel::readAll(fd, back.data(), back.size())) {
    resetProvider();
    req.setError(11);
    return code == NETREQ_OPEN ? -1 : 0;
  }
  size_t data = n - NETFILEREQ::kSize;
  // The answer may only fill what was asked for.
  if (code != NETREQ_READ ? data != 0 : data > req.count() || data != ql::load32(&back[NETFILEREQ::kDone])) {
    resetProvider();
    req.setError(11);
    return 0;
  }
  if (data && !channel::readAll(fd, req.buffer, data)) {
    resetProvider();
    req.setError(11);
    return 0;
  }
  if (code != NETREQ_EXISTS) req.raw = back;
  return result;
}

// Sends one request to the bound provider.
LONG request(WORD code, NETFILEREQ& req, const char* path = nullptr) {
  if (!g_bind.bound && !NETPROVIDERSTART()) return code == NETREQ_OPEN ? -1 : 0;
  if (g_bind.mode == ProviderMode::Program) return sendProgram(code, req, path);
  if (!g_inProcess.serve) return code == NETREQ_OPEN ? -1 : 0;
  return g_inProcess.serve(code, req, path);
}

BOOL transferResult(BYTE* status, NETFILEREQ& req, DWORD want, LONG got) {
  if (static_cast<DWORD>(got) == want && req.done() == want) return TRUE;
  if (status) *status = req.error() == 10 ? CDBSTATUS_DISK_FULL : CDBSTATUS_IO_ERROR;
  return FALSE;
}

BOOL transfer(BYTE* status, NETFILEREQ* req, WORD code, DWORD pos, const void* buffer, DWORD count) {
  if (status) *status = 0;
  if (!req) {
    if (status) *status = CDBSTATUS_IO_ERROR;
    return FALSE;
  }
  req->setPos(pos);
  req->setCount(count);
  req->buffer = const_cast<void*>(buffer);
  req->setError(0);
  LONG got = request(code, *req);
  req->buffer = nullptr;
  return transferResult(status, *req, count, got);
}

}  // namespace

ProviderMode providerMode() { return g_bind.forced ? g_bind.mode : modeFromProfile(); }

void setProviderMode(ProviderMode mode) {
  resetProvider();
  g_bind.forced = true;
  g_bind.mode = mode;
}

InProcessProvider setInProcessProvider(InProcessProvider provider) {
  InProcessProvider old = g_inProcess;
  g_inProcess = provider;
  return old;
}

void resetProvider() {
  if (g_bind.channel >= 0) close(g_bind.channel);
  if (g_bind.child > 0) waitpid(g_bind.child, nullptr, 0);
  bool forced = g_bind.forced;
  ProviderMode mode = g_bind.mode;
  g_bind = Binding{};
  g_bind.forced = forced;
  g_bind.mode = mode;
}

}  // namespace ql::store

using namespace ql::store;

extern "C" {

DWORD CDBNETCOMINIT(HWND provider) {
  static ATOM message = 0;
  if (!message) message = GlobalAddAtom(kIoMessage);
  HINSTANCE self = GetModuleHandle("QL30BAS");
  if (!self) self = 1;
  g_bind.window = provider;
  g_bind.message = message;
  g_bind.bound = provider && message;
  return MAKELONG(self, message);
}

BOOL NETPROVIDERSTART(void) {
  if (g_bind.bound) return TRUE;
  g_bind.mode = providerMode();
  switch (g_bind.mode) {
    case ProviderMode::None: return FALSE;
    case ProviderMode::InProcess: CDBNETCOMINIT(1); return g_bind.bound;
    case ProviderMode::Program: return startProgram() && g_bind.bound;
  }
  return FALSE;
}

BOOL NETPROVIDERREADY(BYTE* status) {
  if (g_bind.bound || NETPROVIDERSTART()) return TRUE;
  if (status) *status = CDBSTATUS_NO_NETWORK;
  return FALSE;
}

BOOL NETFILEUSEPROVIDER(BYTE* status, NETFILEREQ* req) {
  if (!req || !NETPROVIDERREADY(status)) {
    if (status && !*status) *status = CDBSTATUS_NO_NETWORK;
    return FALSE;
  }
  req->setFlags(static_cast<BYTE>((req->flags() | NETF_PROVIDER) & ~NETF_CDROM));
  req->setFlags2(0);
  char letter = req->path()[0];
  if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 32);
  if (letter >= 'A' && letter <= 'Z' && req->path()[1] == ':') {
    if (ISCDROMDRIVE(static_cast<WORD>(letter - 'A')))
      req->setFlags(req->flags() | NETF_CDROM);
    else if (GetDriveType(letter - 'A') == DRIVE_REMOTE)
      req->setFlags2(req->flags2() | NETF2_REMOTE);
  }
  return TRUE;
}

BOOL NETFILESETPATH(NETFILEREQ* req, LPCSTR path) {
  if (!req || !path) return FALSE;
  if (std::strlen(path) >= OFS_MAXPATHNAME) return FALSE;
  OFSTRUCT of{};
  char oem[OFS_MAXPATHNAME];
  AnsiToOem(path, oem);
  req->setFlags(static_cast<BYTE>(req->flags() & ~(NETF_READWRITE | NETF_WORKFILE)));
  req->setHandle(-1);
  if (OpenFile(oem, &of, OF_PARSE) == HFILE_ERROR) return FALSE;
  OemToAnsi(of.szPathName, of.szPathName);
  req->setOfstruct(of);
  return TRUE;
}

BOOL NETFILEMAKETEMP(BYTE* status, NETFILEREQ* req) {
  if (status) *status = 0;
  if (!req) return FALSE;
  char name[OFS_MAXPATHNAME + 16];
  req->setFlags(static_cast<BYTE>((req->flags() | NETF_WORKFILE) & ~NETF_READWRITE));
  req->setHandle(-1);
  if (!GetTempFileName(0, "OBJ", 0, name) || !NETFILESETPATH(req, name)) {
    if (status) *status = CDBSTATUS_NO_WORK_FILE;
    return FALSE;
  }
  req->setFlags(static_cast<BYTE>((req->flags() | NETF_WORKFILE) & ~NETF_READWRITE));
  if (!NETFILEUSEPROVIDER(status, req)) return FALSE;
  if (!NETFILEEXISTS(req)) {
    if (status) *status = CDBSTATUS_NO_WORK_FILE;
    return FALSE;
  }
  return TRUE;
}

BOOL NETFILEOPEN(NETFILEREQ* req, WORD extraMode) {
  if (!req) return FALSE;
  if (LOWORD(NETFILEISREADONLY(req))) {
    req->setMode(static_cast<WORD>(0x8020 | extraMode));
    req->setFlags(static_cast<BYTE>(req->flags() & ~NETF_READWRITE));
  } else {
    req->setMode(static_cast<WORD>(0x8022 | extraMode));
    req->setFlags(req->flags() | NETF_READWRITE);
  }
  return request(NETREQ_OPEN, *req) != -1 && req->handle() != -1;
}

BOOL NETFILECREATE(NETFILEREQ* req) { return NETFILEOPEN(req, OF_CREATE); }

// A delete answers through the open request; the file is gone when it succeeded.
BOOL NETFILEDELETE(NETFILEREQ* req) {
  if (!req) return FALSE;
  req->setMode(static_cast<WORD>(0x8022 | OF_DELETE));
  return request(NETREQ_OPEN, *req) != -1;
}

BOOL NETFILEEXISTS(NETFILEREQ* req) {
  if (!req) return FALSE;
  if (!g_bind.bound && !NETPROVIDERSTART()) return FALSE;  // without a provider the file counts as absent
  return request(NETREQ_EXISTS, *req, req->path()) != 0;
}

void NETFILECLOSE(NETFILEREQ* req) {
  if (req) request(NETREQ_CLOSE, *req);
}

DWORD NETFILEISREADONLY(NETFILEREQ* req) {
  if (!req) return 0;
  BOOL readOnly = FALSE;
  if (req->handle() != -1) {
    readOnly = !(req->flags() & NETF_READWRITE);
  } else {
    std::string host = ql::platform::dos::resolve(req->path());
    // A writable file (the common case) is told by one look; only a refusal
    // asks whether the file is there at all.
    readOnly = !host.empty() && access(host.c_str(), W_OK) != 0 && access(host.c_str(), F_OK) == 0;
    if (!readOnly && (req->flags2() & NETF2_REMOTE)) {
      WORD saved = req->mode();
      req->setMode(0x8012);
      if (request(NETREQ_OPEN, *req) == -1) {
        req->setMode(0x8020);
        if (request(NETREQ_OPEN, *req) != -1) readOnly = TRUE;
      }
      if (req->handle() != -1) request(NETREQ_CLOSE, *req);
      req->setMode(saved);
    }
  }
  BYTE f2 = static_cast<BYTE>(req->flags2() & ~NETF2_READONLY);
  req->setFlags2(readOnly ? (f2 | NETF2_READONLY) : f2);
  return readOnly ? 1 : 0;
}

BOOL NETFILEREAD(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, WORD count) {
  return transfer(status, req, NETREQ_READ, pos, buffer, count);
}
BOOL NETFILEWRITE(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, WORD count) {
  return transfer(status, req, NETREQ_WRITE, pos, buffer, count);
}
BOOL NETFILEREADFAR(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, WORD count) {
  return transfer(status, req, NETREQ_READ, pos, buffer, count);
}
BOOL NETFILEWRITEFAR(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, WORD count) {
  return transfer(status, req, NETREQ_WRITE, pos, buffer, count);
}
BOOL NETFILEREADHUGE(BYTE* status, NETFILEREQ* req, DWORD pos, void* buffer, DWORD count) {
  return transfer(status, req, NETREQ_READ, pos, buffer, count);
}
BOOL NETFILEWRITEHUGE(BYTE* status, NETFILEREQ* req, DWORD pos, const void* buffer, DWORD count) {
  return transfer(status, req, NETREQ_WRITE, pos, buffer, count);
}

DWORD DOSGETFREESPACE(char driveLetter) {
  char root[4] = {driveLetter, ':', '\\', 0};
  uint64_t free = ql::store::g_inProcess.freeSpace ? ql::store::g_inProcess.freeSpace(root) : 0;
  return free > 0xFFFFFFFFull ? 0xFFFFFFFFu : static_cast<DWORD>(free);
}

}  // extern "C"
