// Profile routines of the KERNEL layer over cached, line-preserving documents.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <map>

#include "files_internal.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::platform::dos::detail {
namespace {

// A profile larger than this is not read (and therefore never rewritten).
constexpr off_t kMaxProfileBytes = 64 << 20;

// The four stamp fields identify the file state that doc was parsed from. The document is shared
// and const, so a caller can go on using its copy after the entry is replaced or erased.
struct Cached {
  dev_t dev = 0;
  ino_t ino = 0;
  off_t size = 0;
  timespec mtime{};
  std::shared_ptr<const profile::Document> doc;
};

std::map<std::string, Cached>& cache() {
  static std::map<std::string, Cached> c;
  return c;
}

// Every part of the stamp must match, the modification time down to the nanosecond. A file swapped
// in by rename normally differs by inode even when its size is unchanged.
bool sameFile(const Cached& c, const struct stat& st) {
  return c.dev == st.st_dev && c.ino == st.st_ino && c.size == st.st_size &&
         c.mtime.tv_sec == st.st_mtim.tv_sec && c.mtime.tv_nsec == st.st_mtim.tv_nsec;
}

void remember(const std::string& host, const struct stat& st, std::shared_ptr<const profile::Document> doc) {
  Cached& c = cache()[host];
  c.dev = st.st_dev;
  c.ino = st.st_ino;
  c.size = st.st_size;
  c.mtime = st.st_mtim;
  c.doc = std::move(doc);
}

// Appends until end of file. The limit is tested again here because the file can grow after
// loadProfile has checked its size.
bool readAll(int fd, std::string& out) {
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<size_t>(n));
    if (out.size() > static_cast<size_t>(kMaxProfileBytes)) return false;
  }
}

// A write may accept only part of the data, so the loop resumes at the first unwritten byte.
bool writeAll(int fd, const std::string& data) {
  size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

// Returns an empty document when the file does not exist, but null when it exists and cannot be
// read. Callers depend on the difference: write() may create a missing profile but must not
// replace an unreadable one.
std::shared_ptr<const profile::Document> loadProfile(const std::string& host) {
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) {
      cache().erase(host);
      return std::make_shared<const profile::Document>();
    }
    return nullptr;
  }
  if (!S_ISREG(st.st_mode) || st.st_size > kMaxProfileBytes) return nullptr;
  auto it = cache().find(host);
  if (it != cache().end() && sameFile(it->second, st)) return it->second.doc;
  int fd = ::open(host.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return nullptr;
  std::string bytes;
  bool ok = readAll(fd, bytes);
  struct stat after{};
  // The stamp is taken from the open descriptor, since the path may have come to name another file
  // after the stat above.
  ok = ok && ::fstat(fd, &after) == 0;
  ::close(fd);
  if (!ok) return nullptr;
  auto doc = std::make_shared<const profile::Document>(profile::Document::parse(bytes));
  remember(host, after, doc);
  return doc;
}

// The new text goes to a temporary file that is then renamed over the target, so a reader opening
// the path sees either the old contents or the new, and a failure before the rename leaves the old
// file as it was.
bool storeProfile(const std::string& host, const profile::Document& doc) {
  pathBatchRecheck();  // the drive map may be what changes
  // A profile that is a symbolic link is rewritten where the link points.
  std::string target = host;
  if (char* real = ::realpath(host.c_str(), nullptr)) {
    target = real;
    std::free(real);
  }
  size_t slash = target.find_last_of('/');
  std::string dir = slash == std::string::npos ? "." : (slash == 0 ? "/" : target.substr(0, slash));
  struct stat old{};
  bool hadFile = ::stat(target.c_str(), &old) == 0;
  // The temporary file sits beside the target because rename cannot cross file systems.
  std::string tmpl = target + ".XXXXXX";
  // mkstemp fills in the X characters in place, so it needs a writable, NUL-terminated buffer.
  std::vector<char> name(tmpl.begin(), tmpl.end());
  name.push_back('\0');
  int fd = ::mkstemp(name.data());
  if (fd < 0) {
    setLastError(fromErrno(errno));
    return false;
  }
  mode_t mode;
  if (hadFile) {
    mode = old.st_mode & 07777;
  } else {
    // The mask can only be read by setting it, so it is put back at once. A mask of 022 gives a
    // new file mode 0644.
    mode_t mask = ::umask(0);
    ::umask(mask);
    mode = 0666 & ~mask;
  }
  std::string bytes = doc.serialize();
  // Data is flushed before the rename, so the name does not come to point at contents not yet
  // written out.
  bool ok = ::fchmod(fd, mode) == 0 && writeAll(fd, bytes) && ::fsync(fd) == 0;
  // Saved now because close and unlink may overwrite errno.
  int err = ok ? 0 : errno;
  // close stands first so that it runs even after a failure. If only close fails, err stays 0 and
  // EIO is reported below.
  ok = ::close(fd) == 0 && ok;
  if (ok && ::rename(name.data(), target.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(name.data());
    setLastError(fromErrno(err ? err : EIO));
    return false;
  }
  struct stat st{};
  // Stamped after the rename, under the same key loadProfile uses, so the next load can skip
  // parsing.
  if (::stat(host.c_str(), &st) == 0) remember(host, st, std::make_shared<const profile::Document>(doc));
  return true;
}

void dropProfileCache() { cache().clear(); }

}  // namespace ql::platform::dos::detail

namespace {

using ql::platform::profile::Document;
namespace detail = ql::platform::dos::detail;

// Copies up to size - 1 bytes (stopping at a NUL) and terminates; the count copied.
int copyOut(const std::string& s, LPSTR out, int size) {
  // Requires size of at least 1, which GetPrivateProfileString checks.
  size_t len = std::strlen(s.c_str());
  size_t n = std::min(len, static_cast<size_t>(size - 1));
  std::memcpy(out, s.data(), n);
  out[n] = '\0';
  return static_cast<int>(n);
}

// Each name NUL-terminated, the list ended by one more NUL. A list that does not
// fit is cut at size - 2 bytes and ended with two NULs; the count is then size - 2.
int copyList(const std::vector<std::string>& names, LPSTR out, int size) {
  if (size < 2) {
    out[0] = '\0';
    return 0;
  }
  std::string list;
  for (const auto& n : names) {
    list.append(n.c_str());
    list.push_back('\0');
  }
  // Names "A" and "BC" make 5 bytes and need a size of 6. With size 5, three bytes are copied (A,
  // NUL, B), two NULs follow and 3 is returned.
  if (list.size() + 1 > static_cast<size_t>(size)) {
    std::memcpy(out, list.data(), static_cast<size_t>(size - 2));
    out[size - 2] = '\0';
    out[size - 1] = '\0';
    return size - 2;
  }
  std::memcpy(out, list.data(), list.size());
  out[list.size()] = '\0';
  // An empty list still ends in two NULs.
  if (list.empty() && size >= 2) out[1] = '\0';
  return static_cast<int>(list.size());
}

std::shared_ptr<const Document> open(LPCSTR file) {
  std::string host;
  if (!file) return nullptr;
  if (UINT err = detail::profilePath(file, host)) {
    ql::platform::dos::setLastError(err);
    return nullptr;
  }
  return detail::loadProfile(host);
}

// Leading decimal digits with an optional minus sign, kept in 16 bits as the
// unsigned result of the Win16 routine. No digits give 0.
UINT parseInt(const std::string& v) {
  size_t i = 0;
  bool neg = false;
  if (i < v.size() && (v[i] == '-' || v[i] == '+')) neg = v[i++] == '-';
  uint32_t n = 0;
  // Masking at each digit keeps the value modulo 65536 without overflow: "70000" gives 4464, "-1"
  // gives 65535 and "12ab" gives 12.
  for (; i < v.size() && v[i] >= '0' && v[i] <= '9'; ++i) n = (n * 10 + static_cast<uint32_t>(v[i] - '0')) & 0xFFFFu;
  return static_cast<UINT>(neg ? (0x10000u - n) & 0xFFFFu : n);
}

// A null key removes the whole section, and a null value removes the one key.
BOOL write(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  if (!file) return FALSE;
  if (!section) return key || value ? FALSE : TRUE;  // all null: nothing is buffered to flush
  std::string host;
  if (UINT err = detail::profilePath(file, host)) {
    ql::platform::dos::setLastError(err);
    return FALSE;
  }
  // Null means the file is there but unreadable; going on from an empty document would lose its
  // contents.
  auto current = detail::loadProfile(host);
  if (!current) {
    ql::platform::dos::setLastError(ql::platform::dos::kAccessDenied);
    return FALSE;
  }
  // The cached document is shared, so the edit is made on a copy.
  Document doc = *current;
  bool changed;
  if (!key)
    changed = doc.removeSection(section);
  else if (!value)
    changed = doc.removeKey(section, key);
  else if (!doc.set(section, key, value))
    return FALSE;
  else
    changed = true;
  // Removing something that was not there succeeds without touching or creating the file.
  if (!changed) return TRUE;
  return detail::storeProfile(host, doc) ? TRUE : FALSE;
}

}  // namespace

extern "C" {

int GetPrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size, LPCSTR file) {
  if (!out || size <= 0) return 0;
  // Copied before out is written, so def may point into the output buffer.
  std::string fallback = def ? def : "";
  auto doc = section ? open(file) : nullptr;
  if (!doc) return copyOut(fallback, out, size);
  if (!key) {
    // A missing section yields the default, while a section without keys yields an empty list.
    if (!doc->hasSection(section)) return copyOut(fallback, out, size);
    return copyList(doc->keys(section), out, size);
  }
  const std::string* v = doc->find(section, key);
  // A key present with an empty value returns the empty string, not the default.
  return copyOut(v ? *v : fallback, out, size);
}

UINT GetPrivateProfileInt(LPCSTR section, LPCSTR key, int def, LPCSTR file) {
  UINT fallback = static_cast<UINT>(def);
  if (!section || !key) return fallback;
  auto doc = open(file);
  if (!doc) return fallback;
  const std::string* v = doc->find(section, key);
  // An empty value counts as missing here, but text without leading digits gives 0, not the
  // default.
  if (!v || v->empty()) return fallback;
  return parseInt(*v);
}

BOOL WritePrivateProfileString(LPCSTR section, LPCSTR key, LPCSTR value, LPCSTR file) {
  return write(section, key, value, file);
}

int GetProfileString(LPCSTR section, LPCSTR key, LPCSTR def, LPSTR out, int size) {
  return GetPrivateProfileString(section, key, def, out, size, "WIN.INI");
}

UINT GetProfileInt(LPCSTR section, LPCSTR key, int def) { return GetPrivateProfileInt(section, key, def, "WIN.INI"); }

BOOL WriteProfileString(LPCSTR section, LPCSTR key, LPCSTR value) {
  return write(section, key, value, "WIN.INI");
}

}  // extern "C"
