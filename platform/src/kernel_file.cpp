// DOS files of the KERNEL layer: the file table, OpenFile and the _l routines,
// share modes as advisory locks, temporary files and drive queries.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstring>
#include <vector>

#include "files_internal.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::platform::dos {
namespace {

// Handles 0-4 are the standard DOS devices; files get 5 and up.
constexpr HFILE kFirstHandle = 5;
constexpr HFILE kLastHandle = 254;

struct FileEntry {
  bool used = false;
  int fd = -1;       // host descriptor, -1 for a memory file
  int lockFd = -1;   // descriptor holding the share locks when fd cannot
  bool canRead = false;
  bool canWrite = false;
  std::vector<uint8_t> bytes;  // memory file
  uint64_t pos = 0;            // memory file position
};

std::array<FileEntry, kLastHandle + 1>& table() {
  static std::array<FileEntry, kLastHandle + 1> t;
  return t;
}

HFILE freeHandle() {
  for (HFILE h = kFirstHandle; h <= kLastHandle; ++h)
    if (!table()[static_cast<size_t>(h)].used) return h;
  return HFILE_ERROR;
}

FileEntry* entry(HFILE h) {
  if (h < kFirstHandle || h > kLastHandle) return nullptr;
  FileEntry& e = table()[static_cast<size_t>(h)];
  return e.used ? &e : nullptr;
}

void release(FileEntry& e) {
  if (e.fd >= 0) ::close(e.fd);
  if (e.lockFd >= 0) ::close(e.lockFd);
  e = FileEntry{};
}

// ---- Share modes ------------------------------------------------------------------
// Every open holds shared advisory locks (open file description locks, so two
// opens in one process see each other) on marker bytes far beyond any data:
// one for each access it has and one for each access it denies. An open is
// refused with a sharing violation when another open denies an access it
// wants, or has an access it denies.
constexpr off_t kMarkBase = static_cast<off_t>(1) << 62;
enum Mark { kHasRead = 0, kHasWrite = 1, kDeniesRead = 2, kDeniesWrite = 3 };

// Locks `count` markers from m at once (one range; the locks go at close).
bool lockMarks(int fd, Mark m, int count) {
  struct flock fl{};
  fl.l_type = F_RDLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkBase + m;
  fl.l_len = count;
  return ::fcntl(fd, F_OFD_SETLK, &fl) == 0;
}

// True when another open file description holds any of `count` markers from m.
bool markHeldElsewhere(int fd, Mark m, int count = 1) {
  struct flock fl{};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  fl.l_start = kMarkBase + m;
  fl.l_len = count;
  if (::fcntl(fd, F_OFD_GETLK, &fl) != 0) return false;
  return fl.l_type != F_UNLCK;
}

// The markers of a set (bit m for marker m), each run of neighbours in one
// call: `act(first, count)`; stops at the first run act answers false for.
template <typename Act>
bool forEachRun(unsigned set, Act act) {
  for (int m = 0; m < 4;) {
    if (!(set & (1u << m))) {
      ++m;
      continue;
    }
    int n = 1;
    while (m + n < 4 && (set & (1u << (m + n)))) ++n;
    if (!act(static_cast<Mark>(m), n)) return false;
    m += n;
  }
  return true;
}

// Takes the markers of an open and checks it against the others. Returns 0 or
// kSharingViolation. File systems without locks accept every open.
UINT applyShare(int fd, bool wantRead, bool wantWrite, UINT share) {
  bool denyRead = share == OF_SHARE_EXCLUSIVE || share == OF_SHARE_DENY_READ;
  bool denyWrite = share == OF_SHARE_EXCLUSIVE || share == OF_SHARE_DENY_WRITE;
  auto bit = [](bool on, Mark m) { return on ? 1u << m : 0u; };
  const unsigned held = bit(wantRead, kHasRead) | bit(wantWrite, kHasWrite) | bit(denyRead, kDeniesRead) |
                        bit(denyWrite, kDeniesWrite);
  // What others must not hold: a denial of what this open wants, an access it denies.
  const unsigned clash = bit(wantRead, kDeniesRead) | bit(wantWrite, kDeniesWrite) | bit(denyRead, kHasRead) |
                         bit(denyWrite, kHasWrite);
  bool unlockable = false;
  if (!forEachRun(held, [&](Mark m, int n) {
        if (lockMarks(fd, m, n)) return true;
        unlockable = errno == EINVAL || errno == ENOLCK || errno == EOPNOTSUPP;
        return false;
      }))
    return unlockable ? kOk : kSharingViolation;
  if (!forEachRun(clash, [&](Mark m, int n) { return !markHeldElsewhere(fd, m, n); })) return kSharingViolation;
  return kOk;
}

// ---- Opening --------------------------------------------------------------------------

struct Opened {
  HFILE handle = HFILE_ERROR;
  UINT error = 0;
};

// Opens an existing (or, with create, a new or emptied) host file with a Win16
// access and share mode and gives it a handle.
Opened openHost(const std::string& host, UINT style, bool create) {
  Opened r;
  HFILE h = freeHandle();
  if (h == HFILE_ERROR) {
    r.error = kTooManyOpenFiles;
    return r;
  }
  UINT access = style & 3;
  UINT share = style & 0x70;
  bool wantRead = create || access == OF_READ || access == OF_READWRITE;
  bool wantWrite = create || access == OF_WRITE || access == OF_READWRITE;
  if (access == 3) {
    r.error = kInvalidAccess;
    return r;
  }
  int flags = O_CLOEXEC | O_NOCTTY | (wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY);
  if (create) flags |= O_CREAT;
  int fd = ::open(host.c_str(), flags, 0666);
  if (fd < 0) {
    r.error = errno == ENOENT ? missingError(host) : fromErrno(errno);
    return r;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    r.error = kAccessDenied;
    return r;
  }
  int lockFd = -1;
  int markFd = fd;
  if (!wantRead) {
    // Shared locks need a descriptor open for reading.
    lockFd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    markFd = lockFd;
  }
  if (markFd >= 0) {
    if (UINT err = applyShare(markFd, wantRead, wantWrite, share)) {
      ::close(fd);
      if (lockFd >= 0) ::close(lockFd);
      r.error = err;
      return r;
    }
  }
  if (create && ::ftruncate(fd, 0) != 0) {
    r.error = fromErrno(errno);
    ::close(fd);
    if (lockFd >= 0) ::close(lockFd);
    return r;
  }
  FileEntry& e = table()[static_cast<size_t>(h)];
  e.used = true;
  e.fd = fd;
  e.lockFd = lockFd;
  e.canRead = wantRead;
  e.canWrite = wantWrite;
  r.handle = h;
  return r;
}

bool isFile(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string programFolderDos() {
  char buf[4096];
  ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
  if (n <= 0) return {};
  std::string exe(buf, static_cast<size_t>(n));
  size_t slash = exe.find_last_of('/');
  return toDos(slash == 0 ? "/" : exe.substr(0, slash));
}

// The folders OF_SEARCH looks in after the one given: the current directory,
// the Windows directory (the system directory is the same folder), the
// program's folder, then the folders of [Quillon] SearchPath= in QUILLON.INI.
std::vector<std::string> searchFolders() {
  std::vector<std::string> dirs;
  dirs.push_back(currentDirectory(currentDrive()));
  dirs.push_back(toDos(configFolder()));
  if (std::string p = programFolderDos(); !p.empty()) dirs.push_back(p);
  char list[1024];
  GetPrivateProfileString("Quillon", "SearchPath", "", list, sizeof list, "QUILLON.INI");
  std::string_view rest = list;
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view d = rest.substr(0, semi);
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    if (!d.empty()) dirs.emplace_back(d);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
  }
  return dirs;
}

std::string lastComponent(std::string_view name) {
  size_t cut = name.find_last_of("\\/:");
  return std::string(cut == std::string_view::npos ? name : name.substr(cut + 1));
}

BYTE fixedDisk(char drive);

HFILE fail(OFSTRUCT* of, UINT err) {
  if (of) of->nErrCode = err;
  setLastError(err);
  return HFILE_ERROR;
}

bool isRemote(const std::string& host);

// The DOS form into the OFSTRUCT, with whether its drive is fixed; `root`,
// when known, is the drive's host root (saves looking the drive up again).
bool storePath(OFSTRUCT* of, const std::string& dosForm, const std::string& root = {}) {
  if (dosForm.size() > kMaxDosPath) return false;
  std::memcpy(of->szPathName, dosForm.c_str(), dosForm.size() + 1);
  const bool onDrive = dosForm.size() >= 2 && dosForm[1] == ':';
  of->fFixedDisk = !onDrive ? 1 : !root.empty() ? (isRemote(root) ? 0 : 1) : fixedDisk(dosForm[0]);
  return true;
}

}  // namespace

bool isHeldOpen(const std::string& hostPath) {
  int probe = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (probe < 0) return false;
  bool busy = markHeldElsewhere(probe, kHasRead, 2);  // either access
  ::close(probe);
  return busy;
}

bool deniesAccess(const std::string& hostPath, bool read, bool write) {
  int probe = ::open(hostPath.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (probe < 0) return false;
  bool denied = (read && markHeldElsewhere(probe, kDeniesRead)) || (write && markHeldElsewhere(probe, kDeniesWrite));
  ::close(probe);
  return denied;
}

namespace {

BYTE fixedDisk(char drive) { return GetDriveType(drive - 'A') == DRIVE_REMOTE ? 0 : 1; }

bool fileSystemIsRemote(const std::string& host);

// Within a run of path work the answer for the last root asked stands.
bool isRemote(const std::string& host) {
  static unsigned run = 0;
  static std::string root;
  static bool remote = false;
  const unsigned now = detail::pathBatch();
  if (now && now == run && host == root) return remote;
  const bool r = fileSystemIsRemote(host);
  if (now) {
    run = now;
    root = host;
    remote = r;
  }
  return r;
}

bool fileSystemIsRemote(const std::string& host) {
  struct statfs sf{};
  if (::statfs(host.c_str(), &sf) != 0) return false;
  switch (static_cast<unsigned long>(sf.f_type)) {
    case 0x6969UL:      // NFS
    case 0x517BUL:      // SMB
    case 0xFF534D42UL:  // CIFS
    case 0xFE534D42UL:  // SMB2
    case 0x5346414FUL:  // AFS
    case 0x73757245UL:  // Coda
    case 0x01021997UL:  // 9P
    case 0x00C36400UL:  // Ceph
      return true;
    default:
      return false;
  }
}

}  // namespace

HFILE openMemoryFile(std::vector<uint8_t> bytes) {
  HFILE h = freeHandle();
  if (h == HFILE_ERROR) {
    setLastError(kTooManyOpenFiles);
    return HFILE_ERROR;
  }
  FileEntry& e = table()[static_cast<size_t>(h)];
  e.used = true;
  e.canRead = true;
  e.bytes = std::move(bytes);
  return h;
}

int hostDescriptor(HFILE f) {
  FileEntry* e = entry(f);
  return e ? e->fd : -1;
}

void detail::closeAllFiles() {
  for (auto& e : table())
    if (e.used) release(e);
}

}  // namespace ql::platform::dos

using namespace ql::platform::dos;

extern "C" {

HFILE OpenFile(LPCSTR name, OFSTRUCT* of, UINT style) {
  OFSTRUCT local{};
  if (!of) of = &local;
  std::string given;
  if (style & OF_REOPEN) {
    const void* nul = std::memchr(of->szPathName, 0, sizeof of->szPathName);
    given.assign(of->szPathName, nul ? static_cast<const char*>(nul) - of->szPathName : sizeof of->szPathName);
  } else if (name) {
    given = name;
  }
  std::memset(of, 0, sizeof *of);
  of->cBytes = sizeof(OFSTRUCT);
  if (given.empty()) return fail(of, kFileNotFound);

  std::string dosForm;
  std::string root;
  if (style & OF_PARSE) {
    if (UINT err = detail::qualifyOnRoot(given, dosForm, root)) return fail(of, err);
    if (!storePath(of, dosForm, root)) return fail(of, kPathNotFound);
    setLastError(kOk);
    return 0;
  }

  std::string host;
  if (UINT err = detail::resolveOnRoot(given, host, &dosForm, root)) return fail(of, err);
  bool create = (style & OF_CREATE) != 0;
  if ((style & OF_SEARCH) && !create && !(style & OF_DELETE) && !isFile(host)) {
    // The given folder first, then the search folders with the bare name.
    std::string bare = lastComponent(given);
    for (const auto& dir : searchFolders()) {
      std::string candidate = dir;
      if (!candidate.empty() && candidate.back() != '\\' && candidate.back() != '/') candidate += '\\';
      candidate += bare;
      std::string h, f;
      std::string r;
      if (detail::resolveOnRoot(candidate, h, &f, r) == kOk && isFile(h)) {
        host = h;
        dosForm = f;
        root = r;
        break;
      }
    }
  }
  if (!storePath(of, dosForm, root)) return fail(of, kPathNotFound);

  if (style & OF_DELETE) {
    // A file that is open elsewhere is not deleted under it.
    int probe = ::open(host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (probe >= 0) {
      bool busy = markHeldElsewhere(probe, kHasRead, 2);  // either access
      ::close(probe);
      if (busy) return fail(of, kSharingViolation);
    }
    if (::unlink(host.c_str()) != 0) return fail(of, errno == ENOENT ? missingError(host) : fromErrno(errno));
    setLastError(kOk);
    return 1;
  }
  Opened o = openHost(host, style, create);
  if (o.handle == HFILE_ERROR) return fail(of, o.error);
  if (style & OF_EXIST) {
    _lclose(o.handle);
  }
  setLastError(kOk);
  return o.handle;
}

HFILE _lopen(LPCSTR path, int mode) {
  OFSTRUCT of{};
  return OpenFile(path, &of, static_cast<UINT>(mode) & 0x73);
}

HFILE _lcreat(LPCSTR path, int attribute) {
  if (!path || !*path) {
    setLastError(kFileNotFound);
    return HFILE_ERROR;
  }
  std::string host;
  if (UINT err = resolve(path, host, nullptr)) {
    setLastError(err);
    return HFILE_ERROR;
  }
  bool existed = ::access(host.c_str(), F_OK) == 0;
  Opened o = openHost(host, OF_READWRITE | OF_SHARE_COMPAT, true);
  if (o.handle == HFILE_ERROR) {
    setLastError(o.error);
    return HFILE_ERROR;
  }
  // A read-only attribute makes a new file read-only; this handle stays writable.
  if ((attribute & 1) && !existed) ::fchmod(hostDescriptor(o.handle), 0444);
  setLastError(kOk);
  return o.handle;
}

LONG _hread(HFILE f, void* buf, LONG bytes) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  if (!e->canRead || bytes < 0 || (!buf && bytes > 0)) {
    setLastError(kAccessDenied);
    return HFILE_ERROR;
  }
  if (e->fd < 0) {
    uint64_t avail = e->pos < e->bytes.size() ? e->bytes.size() - e->pos : 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(avail, static_cast<uint64_t>(bytes)));
    if (n) std::memcpy(buf, e->bytes.data() + e->pos, n);
    e->pos += n;
    return static_cast<LONG>(n);
  }
  size_t done = 0;
  while (done < static_cast<size_t>(bytes)) {
    ssize_t n = ::read(e->fd, static_cast<char*>(buf) + done, static_cast<size_t>(bytes) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setLastError(fromErrno(errno));
      return HFILE_ERROR;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<LONG>(done);
}

LONG PlatformFileSize(HFILE f) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  if (e->fd < 0) return static_cast<LONG>(std::min<uint64_t>(e->bytes.size(), 0x7FFFFFFF));
  struct stat st{};
  if (::fstat(e->fd, &st) != 0) {
    setLastError(fromErrno(errno));
    return HFILE_ERROR;
  }
  if (st.st_size > 0x7FFFFFFF) {
    setLastError(kInvalidParameter);
    return HFILE_ERROR;
  }
  return static_cast<LONG>(st.st_size);
}

LONG PlatformReadAt(HFILE f, LONG offset, void* buf, LONG bytes) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  if (!e->canRead || offset < 0 || bytes < 0 || (!buf && bytes > 0)) {
    setLastError(!e->canRead ? kAccessDenied : kInvalidParameter);
    return HFILE_ERROR;
  }
  if (e->fd < 0) {
    const uint64_t at = static_cast<uint64_t>(offset);
    uint64_t avail = at < e->bytes.size() ? e->bytes.size() - at : 0;
    size_t n = static_cast<size_t>(std::min<uint64_t>(avail, static_cast<uint64_t>(bytes)));
    if (n) std::memcpy(buf, e->bytes.data() + at, n);
    return static_cast<LONG>(n);
  }
  size_t done = 0;
  while (done < static_cast<size_t>(bytes)) {
    ssize_t n = ::pread(e->fd, static_cast<char*>(buf) + done, static_cast<size_t>(bytes) - done,
                        static_cast<off_t>(offset) + static_cast<off_t>(done));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      setLastError(fromErrno(errno));
      return HFILE_ERROR;
    }
    if (n == 0) break;
    done += static_cast<size_t>(n);
  }
  return static_cast<LONG>(done);
}

LONG _hwrite(HFILE f, const void* buf, LONG bytes) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  if (!e->canWrite || e->fd < 0 || bytes < 0 || (!buf && bytes > 0)) {
    setLastError(kAccessDenied);
    return HFILE_ERROR;
  }
  if (bytes == 0) {
    // A write of no bytes sets the file's end at the current position.
    off_t pos = ::lseek(e->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(e->fd, pos) != 0) {
      setLastError(fromErrno(errno));
      return HFILE_ERROR;
    }
    return 0;
  }
  size_t done = 0;
  while (done < static_cast<size_t>(bytes)) {
    ssize_t n = ::write(e->fd, static_cast<const char*>(buf) + done, static_cast<size_t>(bytes) - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      setLastError(fromErrno(n < 0 ? errno : ENOSPC));
      // A short write reports what was written, as DOS does; nothing at all is an error.
      return done ? static_cast<LONG>(done) : HFILE_ERROR;
    }
    done += static_cast<size_t>(n);
  }
  return static_cast<LONG>(done);
}

UINT _lread(HFILE f, void* buf, UINT bytes) {
  LONG n = _hread(f, buf, bytes);
  return n < 0 ? static_cast<UINT>(0xFFFF) : static_cast<UINT>(n);
}

UINT _lwrite(HFILE f, const void* buf, UINT bytes) {
  LONG n = _hwrite(f, buf, bytes);
  return n < 0 ? static_cast<UINT>(0xFFFF) : static_cast<UINT>(n);
}

LONG _llseek(HFILE f, LONG offset, int origin) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  if (origin < 0 || origin > 2) {
    setLastError(kInvalidFunction);
    return HFILE_ERROR;
  }
  if (e->fd < 0) {
    int64_t base = origin == 0 ? 0 : origin == 1 ? static_cast<int64_t>(e->pos) : static_cast<int64_t>(e->bytes.size());
    int64_t pos = base + offset;
    if (pos < 0 || pos > 0x7FFFFFFF) {
      setLastError(kInvalidParameter);
      return HFILE_ERROR;
    }
    e->pos = static_cast<uint64_t>(pos);
    return static_cast<LONG>(pos);
  }
  static constexpr int kWhence[3] = {SEEK_SET, SEEK_CUR, SEEK_END};
  off_t before = ::lseek(e->fd, 0, SEEK_CUR);
  off_t pos = ::lseek(e->fd, offset, kWhence[origin]);
  if (pos < 0 || pos > 0x7FFFFFFF) {
    // Positions past 2 GiB have no 32-bit form: stay where the file was.
    if (pos > 0 && before >= 0) ::lseek(e->fd, before, SEEK_SET);
    setLastError(pos < 0 ? fromErrno(errno) : static_cast<UINT>(kInvalidParameter));
    return HFILE_ERROR;
  }
  return static_cast<LONG>(pos);
}

HFILE _lclose(HFILE f) {
  FileEntry* e = entry(f);
  if (!e) {
    setLastError(kInvalidHandle);
    return HFILE_ERROR;
  }
  release(*e);
  return 0;
}

int GetTempFileName(BYTE drive, LPCSTR prefix, UINT unique, LPSTR out) {
  if (!out) return 0;
  constexpr BYTE kForceDrive = 0x80;
  std::string folder;
  if ((drive & kForceDrive) && (drive & 0x7F)) {
    std::string dos = std::string(1, static_cast<char>(drive & 0x7F)) + ":\\";
    if (UINT err = resolve(dos, folder, nullptr)) {
      setLastError(err);
      return 0;
    }
  } else {
    folder = tempFolder();
  }
  std::string pre = prefix ? std::string(prefix).substr(0, 3) : std::string();
  auto nameFor = [&](UINT n) {
    char tail[16];
    std::snprintf(tail, sizeof tail, "%04X.TMP", static_cast<unsigned>(n));
    return "~" + pre + tail;
  };
  std::string dosFolder = toDos(folder);
  auto finish = [&](UINT n) -> int {
    std::string dos = dosFolder;
    if (dos.back() != '\\' && dos.back() != '/') dos += (dos[0] == '/' ? '/' : '\\');
    dos += nameFor(n);
    if (dos.size() > kMaxDosPath) {
      setLastError(kPathNotFound);
      return 0;
    }
    std::memcpy(out, dos.c_str(), dos.size() + 1);
    setLastError(kOk);
    return n;
  };
  if (unique) return finish(unique);
  // Exclusive creation of a name that does not exist yet.
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  UINT start = static_cast<UINT>((static_cast<unsigned>(ts.tv_nsec) ^ static_cast<unsigned>(::getpid())) & 0xFFFF);
  for (unsigned i = 0; i < 0x10000; ++i) {
    UINT n = static_cast<UINT>((start + i) & 0xFFFF);
    if (!n) continue;
    std::string host = folder + "/" + ql::platform::cp1252::toUtf8(nameFor(n));
    int fd = ::open(host.c_str(), O_CREAT | O_EXCL | O_WRONLY | O_CLOEXEC, 0600);
    if (fd >= 0) {
      ::close(fd);
      return finish(n);
    }
    if (errno != EEXIST) {
      setLastError(fromErrno(errno));
      return 0;
    }
  }
  setLastError(kFileExists);
  return 0;
}

UINT GetDriveType(int drive) {
  if (drive < 0 || drive > 25) return 0;
  std::string root;
  if (driveRoot(static_cast<char>('A' + drive), root)) return 0;
  return isRemote(root) ? DRIVE_REMOTE : DRIVE_FIXED;
}

static UINT copyFolder(LPSTR out, UINT size) {
  std::string dos = toDos(configFolder());
  if (!out || size <= dos.size()) return static_cast<UINT>(dos.size() + 1);
  std::memcpy(out, dos.c_str(), dos.size() + 1);
  return static_cast<UINT>(dos.size());
}

UINT GetWindowsDirectory(LPSTR out, UINT size) { return copyFolder(out, size); }
UINT GetSystemDirectory(LPSTR out, UINT size) { return copyFolder(out, size); }

UINT PlatformGetLastDosError(void) { return lastError(); }

}  // extern "C"
