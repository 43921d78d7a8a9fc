// Path arguments of scripts: the work buffer, the name check, and the
// confinement of every path to the folders of the drive map.
#include <dlfcn.h>
#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <cstring>
#include <vector>

#include "dosfs.h"
#include "platform/gmem.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::dossvc {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

// Plain ASCII letters only, since these are the drive letters; accented letters never name a
// drive.
bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// realpath(3) as a string; empty with errno set on failure.
std::string realPath(const std::string& host) {
  char buf[PATH_MAX];
  if (!::realpath(host.c_str(), buf)) return {};
  return buf;
}

// Both paths must already be resolved, as this compares text only. The character after the root
// must be a slash, so "/x/c" covers "/x/c/a" but not "/x/cd"; the root counts as under itself.
bool underRoot(const std::string& real, const std::string& root) {
  if (root == "/") return true;
  if (real.size() < root.size() || real.compare(0, root.size(), root) != 0) return false;
  return real.size() == root.size() || real[root.size()] == '/';
}

// Folders that steer the system itself and that scripts must not reach even
// when a drive holds them: the configuration folder (the drive map lives
// there), the installation's library folder and the library folders the
// user lists under [Quillon] LibraryPath.
std::vector<std::string> protectedFolders() {
  std::vector<std::string> dirs;
  if (std::string r = realPath(platform::dos::configFolder()); !r.empty()) dirs.push_back(r);
  Dl_info info{};
  // dladdr names the loaded library that contains GlobalAlloc, and its folder is the one to
  // protect.
  if (::dladdr(reinterpret_cast<void*>(&GlobalAlloc), &info) && info.dli_fname) {
    std::string lib = realPath(info.dli_fname);
    size_t slash = lib.find_last_of('/');
    // A library lying directly in "/" adds nothing, because protecting "/" would put every path
    // out of reach.
    if (slash != std::string::npos && slash > 0) dirs.push_back(lib.substr(0, slash));
  }
  char list[1024];
  GetPrivateProfileString("Quillon", "LibraryPath", "", list, sizeof list, "QUILLON.INI");
  std::string_view rest = list;
  // Takes one folder at a time up to the next semicolon and trims spaces, so "C:\LIBS; D:\X" gives
  // two folders and empty pieces are skipped.
  while (!rest.empty()) {
    size_t semi = rest.find(';');
    std::string_view d = rest.substr(0, semi);
    rest = semi == std::string_view::npos ? std::string_view() : rest.substr(semi + 1);
    while (!d.empty() && d.front() == ' ') d.remove_prefix(1);
    while (!d.empty() && d.back() == ' ') d.remove_suffix(1);
    if (d.empty()) continue;
    std::string host = platform::dos::resolve(d);
    // Entries are kept in resolved form, which underRoot needs; a listed folder that does not
    // exist drops out.
    if (std::string r = host.empty() ? std::string() : realPath(host); !r.empty()) dirs.push_back(r);
  }
  return dirs;
}

bool inProtected(const std::string& real) {
  for (const auto& p : protectedFolders())
    if (underRoot(real, p)) return true;
  return false;
}

}  // namespace

// The same test as inProtected on a list fetched beforehand, for callers that check many entries
// in a row.
bool inSystemFolder(const std::string& real, const std::vector<std::string>& folders) {
  for (const auto& p : folders)
    if (underRoot(real, p)) return true;
  return false;
}

std::vector<std::string> systemFolders() { return protectedFolders(); }

// The arguments of underRoot are swapped here: this asks whether a protected folder lies at or
// below host. Moving such a parent would carry the protected folder away with it.
bool holdsProtected(const std::string& host) {
  for (const auto& p : protectedFolders())
    if (underRoot(p, host)) return true;
  return false;
}

// Null gives an empty text and success, so callers test for empty themselves. Text over kMaxPath
// is refused, never cut, since a shortened path could name another file.
bool workPath(LPCSTR text, std::string& out) {
  out.clear();
  if (!text) return true;
  size_t n = std::strlen(text);
  if (n > kMaxPath) return false;
  char buf[kMaxPath + 1];
  std::memcpy(buf, text, n + 1);
  // Upper-casing expects ANSI text, so it has to come before the conversion to OEM. Both work in
  // place, byte for byte, and n stays valid.
  AnsiUpperBuff(buf, static_cast<UINT>(n));
  AnsiToOemBuff(buf, buf, static_cast<UINT>(n));
  out.assign(buf, n);
  return true;
}

bool hasWildcards(std::string_view s) { return s.find_first_of("*?") != std::string_view::npos; }

// Checks the text alone and touches no file. Wildcards are allowed only in the last part, and only
// with wildLast.
UINT checkName(std::string_view path, bool wildLast) {
  if (path.empty() || path.size() > kMaxPath) return platform::dos::kPathNotFound;
  if (path.front() == '/') return platform::dos::kPathNotFound;  // host paths are not for scripts
  size_t start = 0;
  if (path.size() >= 2 && path[1] == ':') {
    if (!isLetter(path[0])) return platform::dos::kPathNotFound;
    start = 2;
  }
  size_t lastSep = std::string_view::npos;
  for (size_t i = start; i < path.size(); ++i) {
    unsigned char c = static_cast<unsigned char>(path[i]);
    // The scan starts after the drive prefix, so a colon found here is a stray one, as in
    // "C:\DIR:X\A.TXT".
    if (c < 0x20 || c == 0x7F || c == '"' || c == '<' || c == '>' || c == '|' || c == ':')
      return platform::dos::kPathNotFound;
    if (isSep(path[i])) lastSep = i;
  }
  std::string_view folder = lastSep == std::string_view::npos ? path.substr(0, start) : path.substr(0, lastSep);
  std::string_view last = lastSep == std::string_view::npos ? path.substr(start) : path.substr(lastSep + 1);
  if (hasWildcards(folder)) return platform::dos::kPathNotFound;
  if (!wildLast && hasWildcards(last)) return platform::dos::kPathNotFound;
  return platform::dos::kOk;
}

// Expects a resolved path, since links or ".." in it would defeat the comparison. Protected
// folders are refused first, even when a drive contains them.
bool insideDrives(const std::string& real) {
  if (real.empty() || inProtected(real)) return false;
  for (char d = 'A'; d <= 'Z'; ++d) {
    std::string root;
    if (platform::dos::driveRoot(d, root) != platform::dos::kOk) continue;
    // A drive's folder may itself be reached through a link, so it is resolved before comparing.
    // Drives whose folder is missing are passed over.
    std::string realRoot = realPath(root);
    if (!realRoot.empty() && underRoot(real, realRoot)) return true;
  }
  return false;
}

// Turns a DOS path into a host path within the drives. A missing last name is no error: the result
// is kOk with exists false, so a caller can create it. A missing folder on the way gives
// kPathNotFound.
UINT locate(std::string_view dosPath, bool follow, Located& out) {
  out = Located{};
  std::string host, form;
  if (UINT err = platform::dos::resolve(dosPath, host, &form)) return err;
  if (form.size() < 3 || form[1] != ':' || form[2] != '\\') return platform::dos::kPathNotFound;
  out.dos = form;
  out.isRoot = form.size() == 3;
  struct stat st{};
  // The root has no parent on its drive to check, so it is resolved directly and only tested
  // against the protected folders.
  if (out.isRoot) {
    std::string real = realPath(host);
    if (real.empty()) return platform::dos::kPathNotFound;
    if (inProtected(real)) return platform::dos::kAccessDenied;
    out.host = real;
    out.exists = true;
    return platform::dos::kOk;
  }
  size_t slash = host.find_last_of('/');
  std::string parent = slash == 0 ? "/" : host.substr(0, slash);
  std::string name = host.substr(slash + 1);
  // Only the parent is resolved. The last name stays as written, so that without follow a link
  // stands for itself and can be moved or deleted as a link.
  std::string realParent = realPath(parent);
  if (realParent.empty()) {
    // errno still comes from realpath; no other call may be put between the two.
    if (errno == ENOENT || errno == ENOTDIR) return platform::dos::kPathNotFound;
    return platform::dos::fromErrno(errno);
  }
  if (!insideDrives(realParent)) return platform::dos::kAccessDenied;
  std::string named = (realParent == "/" ? "" : realParent) + "/" + name;
  out.exists = ::lstat(named.c_str(), &st) == 0;
  out.host = named;
  // The parent can be allowed while the name itself is a protected folder, so the full path is
  // tested too.
  if (inProtected(named)) return platform::dos::kAccessDenied;
  if (follow && out.exists && S_ISLNK(st.st_mode)) {
    std::string real = realPath(named);
    if (real.empty()) {
      out.exists = false;  // a link that leads nowhere names no file
      return platform::dos::kOk;
    }
    // The target needs its own check, because a link within a drive can point anywhere. Only then
    // does it replace the host path.
    if (!insideDrives(real)) return platform::dos::kAccessDenied;
    out.host = real;
  }
  return platform::dos::kOk;
}

// Looks at the first character alone, so "d:\" gives 'D'; null, empty text or a non-letter gives
// 0.
char driveLetter(LPCSTR text) {
  if (!text || !isLetter(text[0])) return 0;
  char c = text[0];
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
}

DWORD textResult(std::string_view text) {
  HGLOBAL h = ql::platform::gmem::textBlock(text);
  return h ? MAKELONG(h, 0) : errorResult(-20);
}

// The 16-bit casts keep the sign pattern in the high word: -3 becomes 0xFFFD there, with 0 in the
// low word.
DWORD errorResult(int code) { return MAKELONG(0, static_cast<WORD>(static_cast<int16_t>(code))); }

// Separators go between lines only, with none at the end; an empty list gives an empty text.
std::string joinLines(const std::vector<std::string>& lines) {
  std::string s;
  for (size_t i = 0; i < lines.size(); ++i) {
    if (i) s += "\r\n";
    s += lines[i];
  }
  return s;
}

}  // namespace ql::dossvc
