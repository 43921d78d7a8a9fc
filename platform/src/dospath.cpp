// The DOS path layer: drive map, case-insensitive resolution, the reverse
// mapping and DOS error codes.
#include <dirent.h>
#include <errno.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <map>
#include <vector>

#include "files_internal.h"
#include "folder_watch.h"
#include "platform/cp1252.h"
#include "platform/dospath.h"
#include "platform/kernel.h"

namespace ql::platform::dos {
namespace {

bool isSep(char c) { return c == '\\' || c == '/'; }

bool isLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

char upperLetter(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::vector<std::string> split(std::string_view s) {
  std::vector<std::string> parts;
  size_t i = 0;
  while (i < s.size()) {
    while (i < s.size() && isSep(s[i])) ++i;
    size_t j = i;
    while (j < s.size() && !isSep(s[j])) ++j;
    if (j > i) parts.emplace_back(s.substr(i, j - i));
    i = j;
  }
  return parts;
}

// "." and ".." applied; ".." at the root stays at the root.
void applyDots(std::vector<std::string>& parts) {
  std::vector<std::string> out;
  for (auto& p : parts) {
    if (p == ".") continue;
    if (p == "..") {
      if (!out.empty()) out.pop_back();
      continue;
    }
    out.push_back(std::move(p));
  }
  parts = std::move(out);
}

std::string joinHost(const std::vector<std::string>& parts) {
  std::string s;
  for (const auto& p : parts) s += "/" + p;
  return s.empty() ? "/" : s;
}

bool isDirectory(const std::string& host) {
  struct stat st{};
  return ::stat(host.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string withoutTrailingSlash(std::string s) {
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

// Per-process current drive and directories (components under the root).
struct CurrentDirs {
  char drive = 'C';
  std::array<std::vector<std::string>, 26> dirs;
};
CurrentDirs& current() {
  static CurrentDirs c;
  return c;
}

std::map<HTASK, UINT>& lastErrors() {
  static std::map<HTASK, UINT> m;
  return m;
}

}  // namespace

// ---- Folders ------------------------------------------------------------------

std::string homeFolder() {
  const char* h = std::getenv("HOME");
  if (h && h[0] == '/') return withoutTrailingSlash(h);
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir && pw->pw_dir[0] == '/')
    return withoutTrailingSlash(pw->pw_dir);
  return "/";
}

bool detail::makeFolders(const std::string& path, unsigned mode) {
  if (isDirectory(path)) return true;
  std::string partial;
  for (const auto& p : split(path)) {
    partial += "/" + p;
    if (::mkdir(partial.c_str(), static_cast<mode_t>(mode)) != 0 && errno != EEXIST) return false;
  }
  return isDirectory(path);
}

namespace {
std::string configFolderPath() {
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string base = (x && x[0] == '/') ? withoutTrailingSlash(x) : homeFolder() + "/.config";
  return base + "/quillon";
}
}  // namespace

std::string configFolder() {
  std::string dir = configFolderPath();
  detail::makeFolders(dir, 0700);
  return dir;
}

std::string tempFolder() {
  const char* x = std::getenv("XDG_CACHE_HOME");
  std::string base = (x && x[0] == '/') ? withoutTrailingSlash(x) : homeFolder() + "/.cache";
  std::string dir = base + "/quillon/temp";
  constexpr mode_t kPrivate = 0700;
  struct stat st{};
  // A private folder as it should be needs nothing more than that look.
  if (::stat(dir.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & 07777) == kPrivate) return dir;
  if (detail::makeFolders(dir, kPrivate)) ::chmod(dir.c_str(), kPrivate);
  return dir;
}

// ---- Drives ---------------------------------------------------------------------

namespace {

// The 26 drive roots as the section [Drives] of QUILLON.INI maps them. The
// table is made again only when what it was made from changes: the profile's
// contents (loadProfile answers the same document while the file is
// unchanged), the config folder (a QUILLON.INI that appears or goes changes
// its time stamp) or the home and config folders named by the environment.
// While there is no QUILLON.INI, a watch of the config folder stands in for
// its time stamp: a path resolution then looks at no folder to know the table
// still holds (one read of an empty event queue), and falls back to the stat
// when the watch cannot be had.
struct DriveTable {
  std::string home, configEnv;
  struct timespec configStamp{};
  bool configSeen = false;
  std::string iniPath;
  std::shared_ptr<const profile::Document> doc;
  bool iniFound = false;
  std::array<std::string, 26> roots;  // empty: the drive is not mapped
  bool valid = false;
};

std::string driveRootFrom(const profile::Document& doc, char key) {
  char name[2] = {key, 0};
  const std::string* v = doc.find("Drives", name);
  if (!v || v->empty()) return key == 'C' ? homeFolder() : std::string();
  std::string value = cp1252::toUtf8(*v);
  if (value == "~")
    value = homeFolder();
  else if (value.rfind("~/", 0) == 0)
    value = homeFolder() + value.substr(1);
  else if (value.front() != '/')
    value = homeFolder() + "/" + value;
  std::vector<std::string> parts = split(value);
  applyDots(parts);
  return joinHost(parts);
}

struct BatchState {
  int depth = 0;
  unsigned run = 0;
  bool tableChecked = false;  // the drive table was checked during this run
};
BatchState g_batch;

const DriveTable& checkedDriveTable(bool asChecked);

const DriveTable& driveTable() {
  if (g_batch.depth && g_batch.tableChecked) return checkedDriveTable(true);
  const DriveTable& t = checkedDriveTable(false);
  g_batch.tableChecked = g_batch.depth > 0;
  return t;
}

const DriveTable& checkedDriveTable(bool asChecked) {
  static DriveTable t;
  if (asChecked && t.valid) return t;
  static detail::FolderWatch configWatch;
  const char* x = std::getenv("XDG_CONFIG_HOME");
  std::string home = homeFolder(), configEnv = x ? x : "";
  std::string dir = configFolderPath();
  // With no QUILLON.INI and a quiet config folder the table stands as made.
  if (t.valid && !t.iniFound && home == t.home && configEnv == t.configEnv && configWatch.unchanged(dir)) return t;
  configWatch.arm(dir);
  struct stat ds{};
  bool seen = ::stat(dir.c_str(), &ds) == 0 && S_ISDIR(ds.st_mode);
  if (!seen) seen = detail::makeFolders(dir, 0700) && ::stat(dir.c_str(), &ds) == 0;
  bool sameFolder = t.valid && home == t.home && configEnv == t.configEnv && seen == t.configSeen &&
                    (!seen || (ds.st_mtim.tv_sec == t.configStamp.tv_sec &&
                               ds.st_mtim.tv_nsec == t.configStamp.tv_nsec));
  if (!sameFolder) {
    t.home = home;
    t.configEnv = configEnv;
    t.configSeen = seen;
    t.configStamp = ds.st_mtim;
    if (detail::profilePath("QUILLON.INI", t.iniPath) != 0) t.iniPath.clear();
    t.valid = false;
  }
  // With no QUILLON.INI the folder's time stamp tells of one that appears.
  if (t.valid && !t.iniFound && sameFolder) return t;
  std::shared_ptr<const profile::Document> doc;
  struct stat is{};
  t.iniFound = !t.iniPath.empty() && ::stat(t.iniPath.c_str(), &is) == 0;
  if (t.iniFound) doc = detail::loadProfile(t.iniPath);
  if (!doc) doc = std::make_shared<const profile::Document>();  // missing or unreadable: no mapping
  if (t.valid && doc == t.doc) return t;
  t.doc = doc;
  for (int i = 0; i < 26; ++i) t.roots[static_cast<size_t>(i)] = driveRootFrom(*doc, static_cast<char>('A' + i));
  t.valid = true;
  return t;
}

}  // namespace

PathBatch::PathBatch() {
  if (g_batch.depth++ == 0) {
    if (++g_batch.run == 0) g_batch.run = 1;
    g_batch.tableChecked = false;
  }
}

PathBatch::~PathBatch() {
  if (--g_batch.depth == 0) g_batch.tableChecked = false;
}

unsigned detail::pathBatch() { return g_batch.depth ? g_batch.run : 0; }

void detail::pathBatchRecheck() { g_batch.tableChecked = false; }

UINT driveRoot(char letter, std::string& hostRoot) {
  if (!isLetter(letter)) return kInvalidDrive;
  const std::string& root = driveTable().roots[static_cast<size_t>(upperLetter(letter) - 'A')];
  if (root.empty()) return kInvalidDrive;
  hostRoot = root;
  return kOk;
}

bool driveExists(char letter) {
  std::string root;
  return driveRoot(letter, root) == kOk;
}

char currentDrive() { return current().drive; }

UINT setCurrentDrive(char letter) {
  if (!driveExists(letter)) return kInvalidDrive;
  current().drive = upperLetter(letter);
  return kOk;
}

std::string currentDirectory(char letter) {
  if (!isLetter(letter)) return {};
  char d = upperLetter(letter);
  std::string s(1, d);
  s += ":\\";
  const auto& parts = current().dirs[static_cast<size_t>(d - 'A')];
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

UINT setCurrentDirectory(std::string_view dosPath) {
  std::string host, form;
  UINT err = resolve(dosPath, host, &form);
  if (err) return err;
  if (!isDirectory(host)) return kPathNotFound;
  if (form.size() < 3 || form[1] != ':') return kPathNotFound;  // a host path outside every drive
  current().dirs[static_cast<size_t>(form[0] - 'A')] = split(std::string_view(form).substr(3));
  return kOk;
}

// ---- Qualifying and resolving ---------------------------------------------------------

namespace {

// Splits a DOS path into its drive and its components under the drive's root;
// the root is given too, from the one drive-table look-up this makes.
UINT parseDos(std::string_view dos, char& drive, std::vector<std::string>& parts, std::string* root = nullptr) {
  drive = current().drive;
  std::string_view rest = dos;
  if (dos.size() >= 2 && dos[1] == ':') {
    if (!isLetter(dos[0])) return kInvalidDrive;
    drive = upperLetter(dos[0]);
    rest = dos.substr(2);
  }
  const std::string& mapped = driveTable().roots[static_cast<size_t>(drive - 'A')];
  if (mapped.empty()) return kInvalidDrive;
  if (root) *root = mapped;
  parts.clear();
  if (rest.empty() || !isSep(rest.front())) parts = current().dirs[static_cast<size_t>(drive - 'A')];
  for (auto& p : split(rest)) parts.push_back(std::move(p));
  applyDots(parts);
  return kOk;
}

std::string dosJoin(char drive, const std::vector<std::string>& parts) {
  std::string s(1, drive);
  s += ":\\";
  for (size_t i = 0; i < parts.size(); ++i) {
    if (i) s += '\\';
    s += parts[i];
  }
  return s;
}

// What a folder entry found by matchEntry is: unknown until asked, else
// whether it is a folder (a link is followed).
enum class EntryKind { Unknown, Folder, Other };

// The entry of a folder that a Windows-1252 component names: the exact
// spelling first, else the first match without regard to case in byte order.
// When the exact spelling is there, its lstat also tells whether it is a
// folder (a link needs a stat), so a walk down a path costs one stat per
// component.
bool matchEntry(const std::string& dir, const std::string& comp, std::string& found,
                EntryKind* kind = nullptr) {
  std::string exact = cp1252::toUtf8(comp);
  struct stat st{};
  if (::lstat((dir + "/" + exact).c_str(), &st) == 0) {
    found = exact;
    if (kind) *kind = S_ISLNK(st.st_mode) ? EntryKind::Unknown : S_ISDIR(st.st_mode) ? EntryKind::Folder : EntryKind::Other;
    return true;
  }
  if (kind) *kind = EntryKind::Unknown;
  DIR* d = ::opendir(dir.c_str());
  if (!d) return false;
  bool hit = false;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name == "." || name == "..") continue;
    if (!cp1252::equalNoCase(cp1252::fromUtf8(name), comp)) continue;
    if (!hit || name < std::string_view(found)) found = std::string(name);
    hit = true;
  }
  ::closedir(d);
  return hit;
}

// The common case in one look: when the path spelt exactly as given is there,
// the kernel's walk has found every folder on the way under the same
// spelling, which is what the walk of matchEntry would have found.
bool resolveExact(const std::string& root, const std::vector<std::string>& parts, std::string& hostPath) {
  if (parts.empty()) return false;
  std::string host = root == "/" ? std::string() : root;
  for (const auto& comp : parts) {
    host += '/';
    host += cp1252::toUtf8(comp);
  }
  struct stat st{};
  if (::lstat(host.c_str(), &st) != 0) return false;
  hostPath = std::move(host);
  return true;
}

}  // namespace

UINT detail::qualifyOnRoot(std::string_view dosPath, std::string& dosForm, std::string& root) {
  root.clear();
  if (dosPath.empty()) return kPathNotFound;
  if (dosPath.front() == '/') {
    std::vector<std::string> parts = split(dosPath);
    applyDots(parts);
    dosForm = toDos(cp1252::toUtf8(joinHost(parts)));
    return kOk;
  }
  char drive;
  std::vector<std::string> parts;
  if (UINT err = parseDos(dosPath, drive, parts, &root)) return err;
  dosForm = dosJoin(drive, parts);
  return kOk;
}

UINT qualify(std::string_view dosPath, std::string& dosForm) {
  std::string root;
  return detail::qualifyOnRoot(dosPath, dosForm, root);
}

UINT detail::profilePath(std::string_view name, std::string& host) {
  if (name.empty() || name == "." || name == "..") return kFileNotFound;
  if (name.find_first_of("\\/:") != std::string_view::npos) return resolve(name, host, nullptr);
  std::string dir = configFolder();
  std::string entry;
  if (!matchEntry(dir, std::string(name), entry)) entry = cp1252::toUtf8(name);
  host = dir + "/" + entry;
  return kOk;
}

UINT resolve(std::string_view dosPath, std::string& hostPath, std::string* dosForm) {
  std::string root;
  return detail::resolveOnRoot(dosPath, hostPath, dosForm, root);
}

UINT detail::resolveOnRoot(std::string_view dosPath, std::string& hostPath, std::string* dosForm, std::string& root) {
  root.clear();
  if (dosPath.empty()) return kPathNotFound;
  if (dosPath.front() == '/') {
    hostPath = cp1252::toUtf8(dosPath);
    if (dosForm) *dosForm = toDos(hostPath);
    return kOk;
  }
  char drive;
  std::vector<std::string> parts;
  std::string host;
  if (UINT err = parseDos(dosPath, drive, parts, &host)) return err;
  root = host;
  if (resolveExact(host, parts, hostPath)) {
    if (dosForm) {
      for (auto& comp : parts) comp = cp1252::fromUtf8(cp1252::toUtf8(comp));
      *dosForm = dosJoin(drive, parts);
    }
    return kOk;
  }
  bool inFolder = isDirectory(host);
  std::vector<std::string> spelt;
  for (const auto& comp : parts) {
    std::string name;
    EntryKind kind = EntryKind::Unknown;
    if (inFolder && matchEntry(host, comp, name, &kind)) {
      spelt.push_back(cp1252::fromUtf8(name));
    } else {
      name = cp1252::toUtf8(comp);
      spelt.push_back(comp);
    }
    host = (host == "/" ? "" : host) + "/" + name;
    if (&comp != &parts.back() && inFolder)
      inFolder = kind == EntryKind::Unknown ? isDirectory(host) : kind == EntryKind::Folder;
  }
  hostPath = host;
  if (dosForm) *dosForm = dosJoin(drive, spelt);
  return kOk;
}

std::string resolve(std::string_view dosPath, UINT* error) {
  std::string host;
  UINT err = resolve(dosPath, host, nullptr);
  if (error) *error = err;
  return err ? std::string() : host;
}

std::string toDos(std::string_view hostPath) {
  std::string host(hostPath);
  if (host.empty() || host.front() != '/') {
    char buf[4096];
    std::string cwd = ::getcwd(buf, sizeof buf) ? buf : "/";
    host = cwd + "/" + host;
  }
  std::vector<std::string> hostParts = split(host);
  char best = 0;
  size_t bestLen = 0;
  const DriveTable& drives = driveTable();
  for (char d = 'A'; d <= 'Z'; ++d) {
    const std::string& root = drives.roots[static_cast<size_t>(d - 'A')];
    if (root.empty()) continue;
    std::vector<std::string> rootParts = split(root);
    if (rootParts.size() > hostParts.size()) continue;
    if (!std::equal(rootParts.begin(), rootParts.end(), hostParts.begin())) continue;
    if (!best || rootParts.size() > bestLen) {
      best = d;
      bestLen = rootParts.size();
    }
  }
  if (!best) return cp1252::fromUtf8(host);
  std::vector<std::string> rest;
  for (size_t i = bestLen; i < hostParts.size(); ++i) rest.push_back(cp1252::fromUtf8(hostParts[i]));
  return dosJoin(best, rest);
}

// ---- Errors ---------------------------------------------------------------------------------

UINT fromErrno(int err) {
  switch (err) {
    case 0: return kOk;
    case ENOENT: return kFileNotFound;
    case ENOTDIR:
    case ENAMETOOLONG:
    case ELOOP: return kPathNotFound;
    case EMFILE:
    case ENFILE: return kTooManyOpenFiles;
    case EACCES:
    case EPERM:
    case EROFS:
    case EISDIR:
    case ENOTEMPTY:
    case ETXTBSY: return kAccessDenied;
    case EBADF: return kInvalidHandle;
    case ENOMEM: return kNotEnoughMemory;
    case ENXIO:
    case ENODEV: return kInvalidDrive;
    case EXDEV: return kNotSameDevice;
    case EAGAIN:
    case EBUSY: return kSharingViolation;
    case ENOLCK: return kLockViolation;
    case ENOSPC:
    case EDQUOT:
    case EFBIG: return kDiskFull;
    case EEXIST: return kFileExists;
    case EINVAL: return kInvalidParameter;
    default: return kGeneralFailure;
  }
}

UINT missingError(const std::string& hostPath) {
  size_t slash = hostPath.find_last_of('/');
  std::string parent = slash == std::string::npos || slash == 0 ? "/" : hostPath.substr(0, slash);
  return isDirectory(parent) ? kFileNotFound : kPathNotFound;
}

void setLastError(UINT code) { lastErrors()[GetCurrentTask()] = code; }

UINT lastError() {
  auto it = lastErrors().find(GetCurrentTask());
  return it == lastErrors().end() ? 0 : it->second;
}

void resetForTests() {
  detail::dropProfileCache();
  detail::closeAllFiles();
  current() = CurrentDirs{};
  lastErrors().clear();
}

}  // namespace ql::platform::dos
