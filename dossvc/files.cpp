// Files and folders: existence, size, dates, attributes, copy, move, delete,
// and making and removing folders.
#include <errno.h>
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "dossvc/dossvc.h"
#include "dosfs.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::dossvc {
namespace {

SHORT neg(UINT err) { return static_cast<SHORT>(-static_cast<int>(err)); }

// The entry FILEEXISTS found last, for GETFILEDATE and GETFILESIZE.
Entry& lastFound() {
  // One entry is shared by all callers. A failed search leaves the earlier entry in place, so it
  // may be read only after FILEEXISTS has returned 1.
  static Entry e;
  return e;
}

// The name part of a host path.
std::string baseName(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

std::string folderOf(const std::string& host) {
  size_t slash = host.find_last_of('/');
  return slash == 0 ? "/" : host.substr(0, slash);
}

// A single entry named by a script (no wildcards): checked and located.
UINT single(LPCSTR text, bool follow, Located& at, UINT wildError) {
  std::string p;
  if (!workPath(text, p)) return platform::dos::kPathNotFound;
  // Wildcards in the last component pass this check so that the test below can answer them with
  // the caller's own code, such as file not found for a source and path not found for a
  // destination.
  if (UINT err = checkName(p, true)) return err;
  std::string_view last = p;
  size_t cut = last.find_last_of("\\/:");
  if (cut != std::string_view::npos) last = last.substr(cut + 1);
  if (hasWildcards(last)) return wildError;
  // Success does not mean that the entry exists: callers must look at `at.exists`.
  return locate(p, follow, at);
}

UINT writeAll(int fd, const char* p, size_t n) {
  while (n > 0) {
    ssize_t w = ::write(fd, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return platform::dos::fromErrno(errno);
    }
    p += w;
    n -= static_cast<size_t>(w);
  }
  return platform::dos::kOk;
}

// Copies an open file into a new file beside `destHost` and returns its
// name in `temp`. The new file gets `mode`.
UINT copyToTemp(int src, const std::string& destHost, mode_t mode, std::string& temp) {
  // The temporary file lies in the destination's folder so that a rename can put it in place
  // within one file system. On success the caller must rename or unlink it; on failure it is
  // removed and `temp` is empty. `src` stays open either way.
  temp = folderOf(destHost) + "/.~qlcopy.XXXXXX";
  int out = ::mkstemp(temp.data());
  if (out < 0) {
    temp.clear();
    return platform::dos::fromErrno(errno);
  }
  UINT err = ::fchmod(out, mode) == 0 ? UINT{platform::dos::kOk} : platform::dos::fromErrno(errno);
  char block[4096];
  while (!err) {
    ssize_t r = ::read(src, block, sizeof block);
    if (r < 0) {
      if (errno == EINTR) continue;
      err = platform::dos::fromErrno(errno);
      break;
    }
    if (r == 0) break;
    err = writeAll(out, block, static_cast<size_t>(r));
  }
  // The data is flushed before the caller gives the file its final name, so a late write error
  // shows up while the destination is still untouched.
  if (!err && ::fsync(out) != 0) err = platform::dos::fromErrno(errno);
  if (::close(out) != 0 && !err) err = platform::dos::fromErrno(errno);
  if (err) {
    ::unlink(temp.c_str());
    temp.clear();
  }
  return err;
}

mode_t newFileMode() {
  // umask() reports the old mask only while setting a new one, so a second call puts it back. With
  // a mask of 022 the result is 0666 & ~022 = 0644.
  mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

// Opens an existing regular file for reading without blocking on special files.
UINT openSource(const Located& at, int& fd, struct stat& st) {
  fd = -1;
  if (!at.exists) return platform::dos::missingError(at.host);
  fd = ::open(at.host.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) return errno == ENOENT ? platform::dos::missingError(at.host) : platform::dos::fromErrno(errno);
  // The type is checked on the open descriptor, so it is that of the very file that will be read.
  // O_NONBLOCK has kept the open from waiting on a pipe without a writer.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    fd = -1;
    return platform::dos::kAccessDenied;
  }
  if (platform::dos::deniesAccess(at.host, true, false)) {
    ::close(fd);
    fd = -1;
    return platform::dos::kSharingViolation;  // another handle denies reading
  }
  int flags = ::fcntl(fd, F_GETFL);
  if (flags >= 0) ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
  return platform::dos::kOk;
}

bool isCurrentDirectory(const std::string& dosForm) {
  if (dosForm.size() < 3) return false;
  // The path is compared with the current directory of its own drive, which need not be the
  // current drive, and without regard to case.
  std::string cur = platform::dos::currentDirectory(dosForm[0]);
  return lstrcmpi(cur.c_str(), dosForm.c_str()) == 0;
}

}  // namespace
}  // namespace ql::dossvc

using namespace ql::dossvc;
namespace dos = ql::platform::dos;

extern "C" {

// Returns 1 for a match, -18 for text that does not fit or fails the name check, -2 for an empty
// path, and otherwise the negated search error. With wildcards the first matching file in name
// order is kept.
SHORT FILEEXISTS(LPCSTR path) {
  std::string p;
  if (!workPath(path, p)) return -18;
  if (p.empty()) return -2;
  if (checkName(p, true)) return -18;
  std::vector<Entry> found;
  if (UINT err = findEntries(p, kHidden | kSystem | kReadOnly, found)) return neg(err);
  for (const Entry& e : found)
    if (!(e.attrs & kDirectory)) {
      lastFound() = e;
      return 1;
    }
  return -2;
}

LONG GETFILESIZE(LPCSTR path) {
  SHORT r = FILEEXISTS(path);
  if (r != 1) return r;
  uint64_t size = lastFound().size;
  return size > 0x7FFFFFFFu ? 0x7FFFFFFF : static_cast<LONG>(size);
}

DWORD GETFILEDATE(LPCSTR path) {
  SHORT r = FILEEXISTS(path);
  if (r != 1) return errorResult(r);
  WORD d, t;
  // Seconds come out in steps of two: a local time of 7 March 1995, 14:05:33 is given as "03/07/95
  // 14:05:32".
  toDosDateTime(lastFound().mtime, d, t);
  return textResult(formatDosDateTime(d, t));
}

// Returns 1 when the date is set, -4 for date or time text that does not parse, 0 when the file
// cannot be located or opened, and a negated DOS error when the time cannot be stored.
SHORT SETFILEDATE(LPCSTR path, LPCSTR date, LPCSTR time) {
  time_t when;
  if (!parseDateTime(date ? date : "", time ? time : "", when)) return -4;
  Located at;
  if (single(path, true, at, dos::kFileNotFound)) return 0;
  int fd;
  struct stat st{};
  if (openSource(at, fd, st)) return 0;
  struct timespec times[2];
  // UTIME_OMIT leaves the access time as it is. A descriptor opened for reading is enough, because
  // setting times depends on owning the file.
  times[0].tv_nsec = UTIME_OMIT;
  times[0].tv_sec = 0;
  times[1].tv_sec = when;
  times[1].tv_nsec = 0;
  UINT err = ::futimens(fd, times) == 0 ? UINT{dos::kOk} : dos::fromErrno(errno);
  ::close(fd);
  return err ? neg(err) : 1;
}

DWORD GETFILEATTRIBUTES(LPCSTR path) {
  if (!path || !path[0]) return errorResult(-2);
  Located at;
  if (UINT err = single(path, true, at, dos::kFileNotFound)) return errorResult(neg(err));
  if (!at.exists) return errorResult(neg(dos::missingError(at.host)));
  return textResult(attributeLetters(attributesOf(at.host, baseName(at.host))));
}

SHORT SETFILEATTRIBUTES(LPCSTR path, LPCSTR letters) {
  if (!path || !path[0]) return -2;
  if (!letters || !letters[0]) return -4;
  unsigned want = 0;
  // The letters give the complete new set: "RA" is 0x01 | 0x20 = 0x21, and H and S are cleared.
  // Any other character, a blank included, ends with 0 before the file is touched.
  for (const char* c = letters; *c; ++c) {
    switch (*c) {
      case 'A': case 'a': want |= kArchive; break;
      case 'H': case 'h': want |= kHidden; break;
      case 'R': case 'r': want |= kReadOnly; break;
      case 'S': case 's': want |= kSystem; break;
      default: return 0;
    }
  }
  Located at;
  if (UINT err = single(path, true, at, dos::kFileNotFound)) return neg(err);
  if (!at.exists) return neg(dos::missingError(at.host));
  if (at.isRoot) return -5;
  struct stat st{};
  if (::stat(at.host.c_str(), &st) != 0) return neg(dos::fromErrno(errno));
  std::string name = baseName(at.host);
  bool dir = S_ISDIR(st.st_mode);
  // The write permission carries R (files only); the other bits are stored
  // while the entry may still be written.
  mode_t mode = st.st_mode & 07777;
  // With R, 0644 becomes 0444; without it, 0444 becomes 0644, as only the owner's write bit comes
  // back.
  mode_t newMode = (want & kReadOnly) ? (mode & ~static_cast<mode_t>(0222)) : (mode | S_IWUSR);
  // Clearing R has to make the file writable before storeAttributes runs, while setting R has to
  // wait until after it. When storing fails, an early change of mode is undone.
  bool chmodFirst = !dir && !(want & kReadOnly);
  if (chmodFirst && newMode != mode && ::chmod(at.host.c_str(), newMode) != 0) return neg(dos::fromErrno(errno));
  if (UINT err = storeAttributes(at.host, name, want)) {
    if (chmodFirst && newMode != mode) ::chmod(at.host.c_str(), mode);
    return neg(err);
  }
  if (!dir && !chmodFirst && newMode != mode && ::chmod(at.host.c_str(), newMode) != 0)
    return neg(dos::fromErrno(errno));
  return 1;
}

SHORT COPYFILE(LPCSTR source, LPCSTR destination) {
  if (!source || !source[0]) return -2;
  if (!destination || !destination[0]) return -3;
  Located from, to;
  if (UINT err = single(source, true, from, dos::kFileNotFound)) return neg(err);
  // The destination is not followed: when it is a symbolic link, the final rename replaces the
  // link and leaves its target alone.
  if (UINT err = single(destination, false, to, dos::kPathNotFound)) return neg(err);
  if (to.isRoot) return -5;
  int src;
  struct stat ss{};
  // The source is opened before the destination is examined because its device and inode numbers
  // are compared below. Each return before the copy is finished must close `src`.
  if (UINT err = openSource(from, src, ss)) return neg(err);
  mode_t mode = newFileMode();
  struct stat ds{};
  if (to.exists) {
    struct stat ls{};
    ::lstat(to.host.c_str(), &ls);
    bool followed = ::stat(to.host.c_str(), &ds) == 0;
    bool same = followed && ds.st_dev == ss.st_dev && ds.st_ino == ss.st_ino;
    bool blocked = same || (followed && S_ISDIR(ds.st_mode)) || (S_ISREG(ls.st_mode) && !(ls.st_mode & S_IWUSR));
    if (blocked) {
      ::close(src);
      return -5;  // onto itself, onto a folder, or onto a read-only file
    }
    if (dos::isHeldOpen(to.host)) {
      ::close(src);
      return neg(dos::kSharingViolation);
    }
    if (S_ISREG(ls.st_mode)) mode = ls.st_mode & 07777;
  } else {
    struct stat ps{};
    if (::stat(folderOf(to.host).c_str(), &ps) != 0 || !S_ISDIR(ps.st_mode)) {
      ::close(src);
      return -3;
    }
  }
  std::string temp;
  UINT err = copyToTemp(src, to.host, mode, temp);
  ::close(src);
  if (err) return neg(err);
  if (::rename(temp.c_str(), to.host.c_str()) != 0) {
    err = dos::fromErrno(errno);
    ::unlink(temp.c_str());
    return neg(err);
  }
  return 1;
}

SHORT MOVEFILE(LPCSTR source, LPCSTR destination) {
  if (!source || !source[0]) return -2;
  if (!destination || !destination[0]) return -3;
  Located from, to;
  if (UINT err = single(source, false, from, dos::kFileNotFound)) return neg(err);
  if (UINT err = single(destination, false, to, dos::kPathNotFound)) return neg(err);
  if (!from.exists) return neg(dos::missingError(from.host));
  if (from.isRoot || to.isRoot || holdsProtected(from.host)) return -5;
  // This test has to precede the next one, which would report the move of an entry onto itself as
  // an existing file.
  if (from.host == to.host) return 1;  // the same entry, spelt another way
  if (to.exists) return neg(dos::kFileExists);
  // A folder cannot go inside itself.
  if (to.host.size() > from.host.size() && to.host.compare(0, from.host.size(), from.host) == 0 &&
      to.host[from.host.size()] == '/')
    return -5;
  struct stat ls{};
  ::lstat(from.host.c_str(), &ls);
  if (S_ISDIR(ls.st_mode) && isCurrentDirectory(from.dos)) return -16;
  if (dos::isHeldOpen(from.host)) return neg(dos::kSharingViolation);
  // The kernel itself refuses an existing target here, which also covers a name created after
  // locate looked.
  if (::renameat2(AT_FDCWD, from.host.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) == 0) return 1;
  int e = errno;
  if (e == EINVAL || e == ENOSYS) {
    // File systems without the no-replace rename: check, then rename.
    struct stat ts{};
    // lstat also sees a symbolic link whose target is missing; such a name counts as taken.
    if (::lstat(to.host.c_str(), &ts) == 0) return neg(dos::kFileExists);
    if (::rename(from.host.c_str(), to.host.c_str()) == 0) return 1;
    e = errno;
  }
  if (e == EEXIST || e == ENOTEMPTY) return neg(dos::kFileExists);
  if (e != EXDEV) return neg(e == ENOENT ? dos::missingError(to.host) : dos::fromErrno(e));
  // Another file system: files are copied and the source removed; folders stay.
  if (!S_ISREG(ls.st_mode)) return neg(dos::kNotSameDevice);
  int src;
  struct stat ss{};
  if (UINT err = openSource(from, src, ss)) return neg(err);
  std::string temp;
  UINT err = copyToTemp(src, to.host, ls.st_mode & 07777, temp);
  ::close(src);
  if (err) return neg(err);
  // link, like the no-replace rename, fails when the name exists, so neither way overwrites a
  // file.
  if (::renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, to.host.c_str(), RENAME_NOREPLACE) != 0 &&
      ::link(temp.c_str(), to.host.c_str()) != 0) {
    err = errno == EEXIST ? UINT{dos::kFileExists} : dos::fromErrno(errno);
    ::unlink(temp.c_str());
    return neg(err);
  }
  ::unlink(temp.c_str());  // left only when the link fallback made the name
  // When the source cannot be removed, the new copy is deleted so that the file stays in one
  // place. The error is saved first, since the second unlink may change errno.
  if (::unlink(from.host.c_str()) != 0) {
    err = dos::fromErrno(errno);
    ::unlink(to.host.c_str());
    return neg(err);
  }
  return 1;
}

SHORT REMOVEFILE(LPCSTR path) {
  if (!path || !path[0]) return -2;
  Located at;
  if (UINT err = single(path, false, at, dos::kFileNotFound)) return neg(err);
  if (!at.exists) return neg(dos::missingError(at.host));
  struct stat ls{};
  if (::lstat(at.host.c_str(), &ls) != 0) return neg(dos::fromErrno(errno));
  if (S_ISDIR(ls.st_mode)) return -5;
  // unlink depends on the permissions of the folder, not of the file, so the read-only rule has to
  // be kept here. The host would delete an open file as well, hence the next test.
  if (S_ISREG(ls.st_mode) && !(ls.st_mode & S_IWUSR)) return -5;  // read-only
  if (dos::isHeldOpen(at.host)) return neg(dos::kSharingViolation);
  if (::unlink(at.host.c_str()) != 0) return neg(dos::fromErrno(errno));
  return 1;
}

SHORT CREATEDIRECTORY(LPCSTR path) {
  if (!path || !path[0]) return -3;
  Located at;
  if (UINT err = single(path, false, at, dos::kPathNotFound)) return neg(err);
  if (at.exists) return -5;
  if (::mkdir(at.host.c_str(), 0777) != 0) {
    if (errno == EEXIST) return -5;
    return neg(errno == ENOENT ? UINT{dos::kPathNotFound} : dos::fromErrno(errno));
  }
  return 1;
}

SHORT REMOVEDIRECTORY(LPCSTR path) {
  if (!path || !path[0]) return -3;
  Located at;
  if (UINT err = single(path, false, at, dos::kPathNotFound)) return neg(err);
  if (at.isRoot) return -5;
  struct stat ls{};
  // lstat does not follow links, so a symbolic link to a folder gives -3, as a plain file or a
  // missing entry does.
  if (!at.exists || ::lstat(at.host.c_str(), &ls) != 0 || !S_ISDIR(ls.st_mode)) return -3;
  if (isCurrentDirectory(at.dos)) return -16;
  if (::rmdir(at.host.c_str()) != 0) return neg(dos::fromErrno(errno));
  return 1;
}

}  // extern "C"
