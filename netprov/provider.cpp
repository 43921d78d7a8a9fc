// The network access provider's request server: opening, reading, writing,
// closing and testing files for the store, and the companion program's loop.
#include "netprov/provider.h"

#include <sys/socket.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "platform/dospath.h"

namespace ql::netprov {
namespace {

// Turns the DOS path into a host path and cuts off its last part until statvfs accepts what is
// left: for a file not yet created in /a/b, the second try asks about /a/b. The answer is 0 if no
// part of the path works.
uint64_t hostFreeSpace(const char* dosPath) {
  std::string host = ql::platform::dos::resolve(dosPath ? dosPath : "");
  // The free space of the folder that holds the file (the file may not exist yet).
  for (;;) {
    struct statvfs sv {};
    if (!host.empty() && statvfs(host.c_str(), &sv) == 0)
      return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
    auto slash = host.find_last_of('/');
    if (slash == std::string::npos || host.empty()) return 0;
    // A slash at index 0 is kept, so /new becomes / and not an empty string.
    host.resize(slash ? slash : 1);
    // The root is answered here because cutting it again would give the root once more, and the
    // loop would not end.
    if (host == "/") {
      if (statvfs("/", &sv) == 0) return static_cast<uint64_t>(sv.f_bavail) * sv.f_frsize;
      return 0;
    }
  }
}

FreeSpaceFn g_freeSpace = hostFreeSpace;
WriteHook g_writeHook = nullptr;

// All ones in curPos means the file position is not known, which makes the next transfer seek
// first.
void closeHandle(NETFILEREQ& req) {
  if (req.handle() != -1) {
    _lclose(req.handle());
    req.setHandle(-1);
  }
  req.setCurPos(0xFFFFFFFFu);
}

// Opens, creates or deletes by the mode stored in the request; without OF_REOPEN the answer is -1.
// The OFSTRUCT is copied out and written back after each OpenFile call, also on failure, so the
// caller sees what OpenFile put there.
LONG openFile(NETFILEREQ& req) {
  WORD mode = req.mode();
  if (!(mode & OF_REOPEN)) {
    req.setHandle(-1);
    return -1;
  }
  closeHandle(req);
  OFSTRUCT of = req.ofstruct();
  if (mode & OF_DELETE) {
    // Delete and create are done once. Their bits leave the stored mode, because transfer calls
    // this method again for a request with no handle and would otherwise delete or empty the file
    // a second time.
    req.setMode(static_cast<WORD>(mode & ~OF_DELETE));
    HFILE r = OpenFile(of.szPathName, &of, OF_REOPEN | OF_DELETE);
    req.setOfstruct(of);
    return r;
  }
  if (mode & OF_CREATE) {
    HFILE h = OpenFile(of.szPathName, &of, OF_REOPEN | OF_CREATE);
    req.setOfstruct(of);
    if (h == HFILE_ERROR) {
      req.setHandle(-1);
      return -1;
    }
    // The handle from creating is closed, and the file is opened again below with the rest of the
    // caller's mode.
    _lclose(h);
    req.setHandle(-1);
    mode = static_cast<WORD>(mode & ~OF_CREATE);
    req.setMode(mode);
  }
  HFILE h = OpenFile(of.szPathName, &of, mode);
  req.setOfstruct(of);
  req.setHandle(static_cast<int16_t>(h == HFILE_ERROR ? -1 : h));
  return req.handle();
}

// Reads or writes count bytes at pos and returns how many were moved. The request opens its file
// on demand. A result short of count also sets an error in the request.
LONG transfer(WORD code, NETFILEREQ& req) {
  req.setDone(0);
  if (req.handle() == -1 && openFile(req) == -1) {
    req.setError(11);
    return 0;
  }
  const DWORD pos = req.pos(), count = req.count();
  // The seek is skipped when the file already stands at pos, as it does when one full transfer
  // follows another.
  if (req.curPos() != pos) {
    LONG at = _llseek(req.handle(), static_cast<LONG>(pos), 0);
    if (at == -1) {
      req.setError(11);
      req.setCurPos(0xFFFFFFFFu);
      return 0;
    }
    req.setCurPos(static_cast<DWORD>(at));
  }
  auto* buf = static_cast<uint8_t*>(req.buffer);
  // Runs after the file is open and positioned but before the first byte is written.
  if (code == NETREQ_WRITE && g_writeHook) g_writeHook(req);
  DWORD total = 0;
  // Without a buffer nothing moves, so total stays 0 and any count above 0 ends in the error
  // branch.
  if (buf) {
    while (total < count) {
      // Pieces of at most 1 MB: a save of a large book takes few calls, and
      // a short transfer is still found piece by piece.
      constexpr DWORD kPiece = 1u << 20;
      DWORD piece = count - total < kPiece ? count - total : kPiece;
      LONG n = code == NETREQ_READ ? _hread(req.handle(), buf + total, static_cast<LONG>(piece))
                                   : _hwrite(req.handle(), buf + total, static_cast<LONG>(piece));
      if (n <= 0) break;
      total += static_cast<DWORD>(n);
      // A short piece ends the transfer without one more call. A count of 2.5 MB takes three
      // calls: 1 MB, 1 MB and 0.5 MB.
      if (static_cast<DWORD>(n) < piece) break;
    }
  }
  req.setDone(total);
  if (total == count) {
    req.setCurPos(req.curPos() + total);
    return static_cast<LONG>(total);
  }
  req.setError(11);
  // After a short transfer the position is not relied on, which also lets the seek to the end
  // below move it freely.
  req.setCurPos(0xFFFFFFFFu);
  if (code == NETREQ_WRITE) {
    LONG end = _llseek(req.handle(), 0, 2);
    uint64_t want = static_cast<uint64_t>(pos) + count;
    if (end >= 0 && static_cast<uint64_t>(end) < want) {
      uint64_t free = freeSpace(req.path());
      // Error 10 replaces 11 if the file's size plus the free space cannot reach the wanted end.
      // With end 1000, pos 900 and count 500, the write needs 1400: 300 free bytes give 10, 500
      // leave 11.
      if (static_cast<uint64_t>(end) + free < want) req.setError(10);
    }
  }
  return static_cast<LONG>(total);
}

}  // namespace

void setWriteHook(WriteHook hook) { g_writeHook = hook; }
// Null brings back the host's own answer.
void setFreeSpaceSource(FreeSpaceFn fn) { g_freeSpace = fn ? fn : hostFreeSpace; }
uint64_t freeSpace(const char* dosPath) { return g_freeSpace(dosPath); }

namespace {
// The store sends its in-process requests here.
const bool g_registered = (ql::store::setInProcessProvider({serve, freeSpace}), true);
}  // namespace

// Entry point for requests made in the same process and for those read from the channel. The path
// is used only by NETREQ_EXISTS; the other requests take theirs from the OFSTRUCT. An unknown code
// gives 0.
LONG serve(WORD code, NETFILEREQ& req, const char* path) {
  switch (code) {
    case NETREQ_OPEN: return openFile(req);
    case NETREQ_READ:
    case NETREQ_WRITE: return transfer(code, req);
    case NETREQ_CLOSE: closeHandle(req); return 1;
    case NETREQ_EXISTS: {
      if (!path) return 0;
      char copy[256];
      // strncpy adds no terminator when the path fills all 255 places, so the last byte is set by
      // hand.
      std::strncpy(copy, path, 255);
      copy[255] = 0;
      OFSTRUCT of{};
      return OpenFile(copy, &of, OF_EXIST) != HFILE_ERROR ? 1 : 0;
    }
    default: return 0;
  }
}

// Sends magic and version, then needs a 4-byte reply with both words non-zero. After that it
// answers one request at a time: a 6-byte head with code and length, the request record, then the
// data. The loop ends when a read or write fails or a length is out of range.
int runOnChannel(int fd) {
  uint8_t hello[8];
  ql::store32(hello, kHelloMagic);
  ql::store32(hello + 4, kVersion);
  uint8_t welcome[4];
  if (!writeAll(fd, hello, sizeof hello) || !readAll(fd, welcome, sizeof welcome)) return 0;
  DWORD binding = ql::load32(welcome);
  if (LOWORD(binding) == 0 || HIWORD(binding) == 0) return 0;

  std::vector<uint8_t> data;
  for (;;) {
    uint8_t head[6];
    if (!readAll(fd, head, sizeof head)) break;  // the library is gone
    WORD code = ql::load16(head);
    uint32_t n = ql::load32(head + 2);
    // Checked before the subtraction below, which would wrap around for a length under kSize.
    if (n < NETFILEREQ::kSize || n > NETFILEREQ::kSize + kMaxTransfer) break;
    NETFILEREQ req;
    if (!readAll(fd, req.raw.data(), NETFILEREQ::kSize)) break;
    data.resize(n - NETFILEREQ::kSize);
    if (!data.empty() && !readAll(fd, data.data(), data.size())) break;

    LONG result = 0;
    std::vector<uint8_t> out;
    if (code == NETREQ_EXISTS) {
      // The path arrives without a terminator.
      data.push_back(0);
      result = serve(code, req, reinterpret_cast<const char*>(data.data()));
    } else if (code == NETREQ_READ) {
      // Refused before the buffer is sized by it; the error goes back as a normal answer and the
      // loop goes on.
      if (req.count() > kMaxTransfer) {
        req.setDone(0);
        req.setError(11);
      } else {
        out.resize(req.count());
        req.buffer = out.data();
        result = serve(code, req, nullptr);
        // Only the bytes really read are sent back, so a short read gives a shorter answer.
        out.resize(req.done() <= out.size() ? req.done() : 0);
      }
    } else if (code == NETREQ_WRITE) {
      if (req.count() != data.size()) {
        req.setDone(0);
        req.setError(11);
      } else {
        req.buffer = data.data();
        result = serve(code, req, nullptr);
      }
    } else {
      result = serve(code, req, nullptr);
    }
    req.buffer = nullptr;
    uint8_t answer[8];
    ql::store32(answer, static_cast<uint32_t>(result));
    // The length covers the record and the data, not these 8 bytes.
    ql::store32(answer + 4, static_cast<uint32_t>(NETFILEREQ::kSize + out.size()));
    if (!writeAll(fd, answer, sizeof answer) || !writeAll(fd, req.raw.data(), NETFILEREQ::kSize) ||
        (!out.empty() && !writeAll(fd, out.data(), out.size())))
      break;
  }
  // Files still open when the library goes away are closed with the process.
  return 0;
}

}  // namespace ql::netprov
