// Finding folder entries: wildcards, DOS attributes of host entries, and the
// find-first/next the library's lists and file queries stand on.
#include <dirent.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "dosfs.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"

namespace ql::dossvc {
namespace {

// The extended attribute that keeps an entry's H, S and A bits.
constexpr const char* kAttrName = "user.quillon.dosattrib";
// Only these three bits go into or come out of the attribute. Read-only is taken from the owner's
// write permission and the directory bit from the file type, so neither can contradict the host.
constexpr unsigned kStoredBits = kHidden | kSystem | kArchive;

bool isSep(char c) { return c == '\\' || c == '/'; }

// What an entry reads as when nothing is stored: a file "a.txt" gets A, a folder nothing, and a
// leading dot adds H, so ".rc" gets A and H.
unsigned defaultBits(bool dir, std::string_view name) {
  unsigned a = dir ? 0u : unsigned{kArchive};
  if (!name.empty() && name.front() == '.') a |= kHidden;
  return a;
}

// Stored H/S/A bits, or -1 when the entry keeps none.
int storedBits(const std::string& host) {
  char buf[16];
  // One byte is held back because getxattr does not terminate the value. A value too long for the
  // buffer makes the call fail, which reads as nothing stored.
  ssize_t n = ::getxattr(host.c_str(), kAttrName, buf, sizeof buf - 1);
  if (n <= 0) return -1;
  buf[n] = 0;
  unsigned v = 0;
  if (std::sscanf(buf, "%x", &v) != 1) return -1;
  return static_cast<int>(v & kStoredBits);
}

unsigned attributesFrom(const struct stat& st, const std::string& host, std::string_view name) {
  bool dir = S_ISDIR(st.st_mode);
  unsigned a = dir ? unsigned{kDirectory} : 0u;
  if (!dir && !(st.st_mode & S_IWUSR)) a |= kReadOnly;
  // Here st describes a link only when its target could not be read. getxattr would follow the
  // link too, so the defaults are used.
  int stored = S_ISLNK(st.st_mode) ? -1 : storedBits(host);
  a |= stored >= 0 ? static_cast<unsigned>(stored) : defaultBits(dir, name);
  // A stored value may date from when the entry had another name, so the dot rule is applied over
  // it as well.
  if (!name.empty() && name.front() == '.') a |= kHidden;
  return a;
}

// The part of a name a '?' run may stop short in: up to the next dot or end.
bool onlyQuestionsToPart(std::string_view p, size_t i) {
  for (; i < p.size() && p[i] != '.'; ++i)
    if (p[i] != '?') return false;
  return true;
}

// Matches the whole name, ignoring case, by filling a table instead of backtracking, so several
// stars cost no more than pattern length times name length.
bool matchCore(std::string_view p, std::string_view n) {
  const size_t P = p.size(), N = n.size();
  // reach[i * (N + 1) + j]: the first i pattern characters can match the first j name characters.
  std::vector<char> reach((P + 1) * (N + 1), 0);
  auto at = [&](size_t i, size_t j) -> char& { return reach[i * (N + 1) + j]; };
  at(0, 0) = 1;
  for (size_t i = 0; i <= P; ++i) {
    for (size_t j = 0; j <= N; ++j) {
      // Every step leads to a later cell of this row or to the next row, so a cell is final when
      // it is read. The last row has no pattern character left, hence the test before p[i].
      if (!at(i, j) || i == P) continue;
      char c = p[i];
      if (c == '*') {
        at(i + 1, j) = 1;
        if (j < N) at(i, j + 1) = 1;
      } else if (c == '?') {
        if (j < N) at(i + 1, j + 1) = 1;
        if ((j == N || n[j] == '.') && onlyQuestionsToPart(p, i)) at(i + 1, j) = 1;
      } else if (j < N && platform::cp1252::toUpper(static_cast<uint8_t>(c)) == platform::cp1252::toUpper(static_cast<uint8_t>(n[j]))) {
        at(i + 1, j + 1) = 1;
      }
    }
  }
  return at(P, N) != 0;
}

// A host name may hold characters that a DOS path cannot carry; a backslash, for instance, would
// read as a folder separator. findEntries leaves such entries out.
bool addressable(std::string_view name) {
  for (unsigned char c : name)
    if (c < 0x20 || c == 0x7F || c == '\\' || c == ':') return false;
  return true;
}

}  // namespace

bool wildMatch(std::string_view pattern, std::string_view name) {
  if (pattern == "*" || pattern == "*.*") return true;
  bool nameHasDot = name.find('.') != std::string_view::npos;
  // For a name without a dot, a final ".*" or "." in the pattern may match nothing: "READ*.*"
  // finds "README", and "*." finds names without an extension.
  if (!nameHasDot && pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*")
    if (matchCore(pattern.substr(0, pattern.size() - 2), name)) return true;
  if (!nameHasDot && pattern.size() >= 2 && pattern.back() == '.')
    if (matchCore(pattern.substr(0, pattern.size() - 1), name)) return true;
  return matchCore(pattern, name);
}

// Follows links, and falls back to the link itself when its target cannot be read. The result 0
// can mean a missing entry or a file with no bits set.
unsigned attributesOf(const std::string& host, std::string_view name) {
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0 && ::lstat(host.c_str(), &st) != 0) return 0;
  return attributesFrom(st, host, name);
}

// Stores H, S and A only; other bits in attrs, read-only among them, are ignored here and have to
// be handled by the caller.
UINT storeAttributes(const std::string& host, std::string_view name, unsigned attrs) {
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0) return platform::dos::fromErrno(errno);
  bool dir = S_ISDIR(st.st_mode);
  unsigned want = attrs & kStoredBits;
  bool dotName = !name.empty() && name.front() == '.';
  if (dotName && !(want & kHidden)) return platform::dos::kAccessDenied;  // such names are always hidden
  // The default set is kept by having no attribute at all, so it also works on file systems
  // without extended attributes. ENODATA only means that there was nothing to remove.
  if (want == defaultBits(dir, name)) {
    if (::removexattr(host.c_str(), kAttrName) != 0 && errno != ENODATA && errno != ENOTSUP)
      return platform::dos::fromErrno(errno);
    return platform::dos::kOk;
  }
  char buf[8];
  // Hex text, as storedBits reads it. A file whose A bit is cleared gets "00", which reads back as
  // 0 and not as the -1 that would bring the default A back.
  int n = std::snprintf(buf, sizeof buf, "%02x", want);
  if (::setxattr(host.c_str(), kAttrName, buf, static_cast<size_t>(n), 0) != 0)
    return errno == ENOTSUP ? UINT{platform::dos::kAccessDenied} : platform::dos::fromErrno(errno);
  return platform::dos::kOk;
}

std::string attributeLetters(unsigned attrs) {
  static const struct { unsigned bit; char letter; } order[] = {
      {kReadOnly, 'R'}, {kHidden, 'H'}, {kSystem, 'S'}, {kVolume, 'V'}, {kDirectory, 'D'}, {kArchive, 'A'}};
  std::string s;
  for (const auto& o : order)
    if (attrs & o.bit) s += o.letter;
  return s;
}

// Clears out first and returns kOk only when at least one entry is in it. H, S and D in mask admit
// entries that have those bits; without them such entries are left out.
UINT findEntries(std::string_view pattern, unsigned mask, std::vector<Entry>& out) {
  out.clear();
  size_t cut = 0;
  if (pattern.size() >= 2 && pattern[1] == ':') cut = 2;
  // The separator stays with the folder: "C:\BOOKS\*.TXT" splits into "C:\BOOKS\" and "*.TXT",
  // while "C:*.TXT" has no separator and splits after the colon.
  for (size_t i = pattern.size(); i > cut; --i)
    if (isSep(pattern[i - 1])) {
      cut = i;
      break;
    }
  std::string folder(pattern.substr(0, cut));
  std::string_view last = pattern.substr(cut);
  if (last.empty()) return platform::dos::kPathNotFound;
  if (last == "." || last == "..") return platform::dos::kFileNotFound;
  if (folder.empty()) folder.push_back('.');
  else if (folder.size() == 2 && folder[1] == ':') folder += ".";

  Located dir;
  if (UINT err = locate(folder, true, dir)) return err;
  struct stat st{};
  if (!dir.exists || ::stat(dir.host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return platform::dos::kPathNotFound;

  DIR* d = ::opendir(dir.host.c_str());
  if (!d) return platform::dos::fromErrno(errno);
  // Fetched once for the whole scan, because each call reads the profile and resolves the folders
  // again.
  const std::vector<std::string> system = systemFolders();
  while (dirent* e = ::readdir(d)) {
    std::string_view hostName = e->d_name;
    if (hostName == "." || hostName == "..") continue;
    std::string name = platform::cp1252::fromUtf8(hostName);
    if (!addressable(name) || !wildMatch(last, name)) continue;
    // Built from the host's own bytes, since the converted name may not lead back to the same
    // file.
    std::string host = (dir.host == "/" ? "" : dir.host) + "/" + std::string(hostName);
    struct stat es{};
    if (::lstat(host.c_str(), &es) != 0) continue;
    if (S_ISLNK(es.st_mode)) {
      // A link shows as what it leads to; one that leads outside the drives,
      // or nowhere, is not listed.
      char buf[PATH_MAX];
      struct stat ts{};
      if (!::realpath(host.c_str(), buf) || !insideDrives(buf) || ::stat(buf, &ts) != 0) continue;
      es = ts;
    } else if (S_ISDIR(es.st_mode) && inSystemFolder(host, system)) {
      continue;  // the folders that steer the system are not shown
    }
    Entry entry;
    entry.name = name;
    entry.attrs = attributesFrom(es, host, name);
    entry.size = S_ISDIR(es.st_mode) ? 0 : static_cast<uint64_t>(es.st_size);
    entry.mtime = es.st_mtime;
    // Skips an entry with an H, S or D bit that mask lacks. With mask kDirectory, files and
    // folders pass but hidden ones do not; R and A never exclude anything.
    if (entry.attrs & (kHidden | kSystem | kDirectory) & ~mask) continue;
    out.push_back(std::move(entry));
  }
  ::closedir(d);
  // readdir promises no order. The second comparison fixes the order of names that differ only in
  // case, which a host folder can hold side by side.
  std::sort(out.begin(), out.end(), [](const Entry& a, const Entry& b) {
    int c = platform::cp1252::compareNoCase(a.name, b.name);
    return c != 0 ? c < 0 : a.name < b.name;
  });
  return out.empty() ? platform::dos::kFileNotFound : platform::dos::kOk;
}

}  // namespace ql::dossvc
